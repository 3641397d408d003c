#include "editor/game_editor_gui.h"

#include "editor/game_editor.h"

GameEditorGui g_editorGui;

GameEditor& GameEditorGui::Editor() { return editor ? *editor : g_editor; }

void GameEditorGui::Init() { Editor().SetDialog(this); }
void GameEditorGui::OnResetDevice() {}
void GameEditorGui::Update() {}
void GameEditorGui::Render(float) {}
bool GameEditorGui::MsgProc(const platform::WindowMessage&) { return false; }

void GameEditorGui::ClearFocus() {
  if (focused) DropAttributeFocus();
}

void GameEditorGui::DropAttributeFocus() {
  focused = false;
  // Editing the text ends with a checkpoint, as the box losing the focus does.
  Editor().SaveUndoCheckpoint(false);
}

void GameEditorGui::RefreshAttributeBox() {
  const GameObjectStub* stub = Editor().GetSelectedStubType();
  attributeText = stub ? std::string(stub->text) : std::string();
  attributeEdited = false;
}

void GameEditorGui::SetAttributeText(const std::string& text) {
  attributeText = text;
  attributeEdited = true;
}

int GameEditorGui::GetTilePaletteRows() { return TilePaletteRows(); }
int GameEditorGui::GetObjectPaletteRows() { return ObjectPaletteRows(); }
