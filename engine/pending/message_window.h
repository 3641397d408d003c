// Stand-in for the output message window until it lands: no-ops.
#pragma once

class GameMessageWindow {
 public:
  static GameMessageWindow& GetInstance();

  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void PrintfError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Update();
  void Render();

 private:
  GameMessageWindow() = default;
};
