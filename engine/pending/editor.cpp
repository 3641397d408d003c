/*
 * Defines the two global editor objects, whose hooks do nothing; only the render window carries a
 * real answer.
 */
#include "engine/pending/editor.h"

#include "engine/terrain/game_terrain.h"

GameEditor g_editor;
GameEditorGui g_editorGui;

void GameEditor::Update() {}
void GameEditor::Render() {}
void GameEditor::CancelRectangleSelection() {}
void GameEditor::CommitSelection() {}
void GameEditor::DeleteUndoFiles() {}
GameEditor::PatchWindow GameEditor::GetRenderWindow(int, int) const {
  // The range is inclusive: a width of 16 would give 0 to 15 on both axes.
  const int last = GameTerrain::gridWidth - 1;
  return {0, 0, last, last};
}

void GameEditorGui::Init() {}
void GameEditorGui::OnResetDevice() {}
void GameEditorGui::Update() {}
void GameEditorGui::Render(float) {}
bool GameEditorGui::MsgProc(const platform::WindowMessage&) { return false; }
void GameEditorGui::ClearFocus() {}
