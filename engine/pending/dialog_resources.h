// Stand-in for the dialog layer's resource manager until the GUI dialogs
// land: empty device hooks.
#pragma once

class DialogResourceManager {
 public:
  static DialogResourceManager& GetInstance();

  bool OnCreateDevice();
  bool OnResetDevice();
  void OnLostDevice();
  void OnDestroyDevice();

 private:
  DialogResourceManager() = default;
};
