// GameEditorGui: the editor's screen dialog. Until its dialog layer lands it
// has no controls: it handles no window message and draws nothing, and as
// the tools' EditorDialog it holds the attribute text of the one selected
// record, answers no palette under the mouse and never has the focus, so the
// editor works from the keyboard and the mouse alone.
#pragma once

#include <string>

#include "editor/editor_dialog.h"
#include "platform/window_message.h"

class GameEditor;

class GameEditorGui : public EditorDialog {
 public:
  // Becomes the dialog of g_editor.
  void Init();
  void OnResetDevice();
  void Update();
  void Render(float elapsed);
  // True when the dialog handled the message.
  bool MsgProc(const platform::WindowMessage& message);
  // The focused control loses the focus (leaving the editor).
  void ClearFocus();

  // ---- EditorDialog ----
  bool IsAttributeBoxFocused() override { return focused; }
  void DropAttributeFocus() override;
  std::string GetAttributeText() override { return attributeText; }
  bool IsAttributeTextEdited() override { return attributeEdited; }
  void RefreshAttributeBox() override;
  int PickTilePalette() override { return -1; }
  int PickObjectPalette() override { return -1; }
  int GetTilePaletteRows() override;
  int GetObjectPaletteRows() override;
  bool IsModal() override { return false; }

  // Text typed into the attribute box.
  void SetAttributeText(const std::string& text);

  // The editor whose selection the box shows (g_editor unless a test says).
  GameEditor* editor = nullptr;

 private:
  GameEditor& Editor();
  bool focused = false;
  std::string attributeText;
  bool attributeEdited = false;
};

extern GameEditorGui g_editorGui;
