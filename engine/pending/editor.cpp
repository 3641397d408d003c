#include "engine/pending/editor.h"

GameEditor g_editor;
GameEditorGui g_editorGui;

void GameEditor::Update() {}
void GameEditor::Render() {}
void GameEditor::CancelRectangleSelection() {}
void GameEditor::CommitSelection() {}
void GameEditor::DeleteUndoFiles() {}

void GameEditorGui::Init() {}
void GameEditorGui::OnResetDevice() {}
void GameEditorGui::Update() {}
void GameEditorGui::Render(float) {}
bool GameEditorGui::MsgProc(const platform::WindowMessage&) { return false; }
void GameEditorGui::ClearFocus() {}
