// Stand-in for the debug console until it lands: every call is a no-op and
// "autoexec.cfg" is not read.
#pragma once

#include <string>

class GameConsole {
 public:
  static GameConsole& GetInstance();

  // Runs a console script; false when it could not be read.
  bool ParseFile(const std::string& fileName, bool silentWhenMissing);
  void PrintWelcome();
  void Update(float elapsed);
  void OnKeyDown(int vk);
  void Render();
  bool IsOpen() const { return false; }

 private:
  GameConsole() = default;
};
