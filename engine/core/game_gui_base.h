// GameGuiBase: the engine's view of the game GUI. The game derives GameGui
// from it; the engine holds one instance behind g_gameGui.
#pragma once

#include "platform/window_message.h"

class GameGuiBase {
 public:
  GameGuiBase() = default;
  virtual ~GameGuiBase() = default;

  GameGuiBase(const GameGuiBase&) = delete;
  GameGuiBase& operator=(const GameGuiBase&) = delete;

  virtual void Init() {}
  virtual void OnResetDevice() {}
  virtual void Update() {}
  virtual void Render(float elapsed) {}
  // True when the GUI handled the message.
  virtual bool MsgProc(const platform::WindowMessage& message) { return false; }
};

// The one GUI; null before the engine installs it and after shutdown.
extern GameGuiBase* g_gameGui;
