// Stand-in for the level editor and its dialog until they land: no-ops; the
// dialog handles no message.
#pragma once

#include "platform/window_message.h"

class GameEditor {
 public:
  // Per-step tools (editor mode).
  void Update();
  void Render();
  // Ends a rectangle selection being dragged.
  void CancelRectangleSelection();
  void CommitSelection();
  // Deletes the undo ring's temporary world files.
  void DeleteUndoFiles();
  // The patch range the editor draws around a patch; the whole grid until the
  // editor's window setting exists.
  struct PatchWindow {
    int firstColumn, firstRow, lastColumn, lastRow;
  };
  PatchWindow GetRenderWindow(int column, int row) const;
  // Object records are being edited (not tiles) with this type current; the
  // light preview draws its lines only then. False until the editor lands.
  bool IsEditingObjectsOfType(int typeId) const { return false; }
};

class GameEditorGui {
 public:
  void Init();
  void OnResetDevice();
  void Update();
  void Render(float elapsed);
  // True when the dialog handled the message.
  bool MsgProc(const platform::WindowMessage& message);
  // The focused control loses the focus (leaving the editor).
  void ClearFocus();
};

extern GameEditor g_editor;
extern GameEditorGui g_editorGui;
