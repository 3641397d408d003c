// The level editor as the loop, the frame and the level reset see it: the
// tools' step and the dialog's step, the overlay and dialog drawing, window
// messages in editor mode, and its duties at reset and shutdown. The editor
// installs its answers at start-up (editor/editor_hooks_install.cpp), so
// this floor includes nothing from editor/; until then (and in programs
// without the editor) every call does nothing and a reset may reload.
#pragma once

#include "platform/window_message.h"

class EditorHooks {
 public:
  virtual ~EditorHooks() = default;
  // Engine start-up: the editor state, then its dialog.
  virtual void Init() {}
  // Program exit (commit, auto-save, undo files), before the terrain goes.
  virtual void Shutdown(bool inEditor) {}
  virtual void OnResetDevice() {}
  // The fixed step in editor mode: the tools first, the dialog at the end.
  virtual void Update() {}
  virtual void UpdateGui() {}
  // The world overlay, and the dialog over everything.
  virtual void Render() {}
  virtual void RenderGui(float elapsed) {}
  // True when the dialog handled the message.
  virtual bool MsgProc(const platform::WindowMessage& message) { return false; }
  // A key that goes down now belongs to the dialog's text entry (an open
  // file prompt, the focused attribute box): the editor never sees it.
  virtual bool TakesKey(int vk) { return false; }
  // Leaving the editor: the dialog's focus goes.
  virtual void ClearFocus() {}
  // A level reset: the rectangle is cancelled and the selection committed.
  virtual void CommitForReset() {}
  // The reset's auto-save result; whether the reset may reload the file
  // (false: the file is older than the edits, and the editor has put back
  // the world as it left it, or kept the world when it cannot).
  virtual void NoteAutoSave(bool saved) {}
  virtual bool MayReloadWorld() { return true; }
};

EditorHooks& GetEditorHooks();
// Null puts the no-op hooks back.
void SetEditorHooks(EditorHooks* hooks);
