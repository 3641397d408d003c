// GameGuiBase: the engine's view of a screen overlay with one dialog (the
// game GUI and the level editor's dialog derive from it); the engine holds
// the game's instance behind g_gameGui. MsgProc hands window messages to the
// dialog; a derived Render decides when the dialog takes input (only while
// it is drawn).
#pragma once

#include "platform/ui/dialog.h"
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
  // True when the dialog handled the message.
  virtual bool MsgProc(const platform::WindowMessage& message) { return dialog.MsgProc(message); }
  // The one keyboard focus of every dialog goes (with its focus-out).
  static void ClearFocus() { ui::Dialog::ClearFocus(); }

  ui::Dialog dialog;
};

// The one GUI; null before the engine installs it and after shutdown.
extern GameGuiBase* g_gameGui;
