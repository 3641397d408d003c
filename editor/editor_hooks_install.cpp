// The editor's answers to the loop's EditorHooks, installed at static
// initialisation so that engine/control never includes the editor.
#include "editor/game_editor.h"
#include "editor/game_editor_gui.h"
#include "engine/control/editor_hooks.h"

namespace {

class ProgramEditorHooks final : public EditorHooks {
 public:
  ProgramEditorHooks() { SetEditorHooks(this); }

  void Init() override {
    g_editor.Init();
    g_editorGui.Init();
    g_editor.AnnounceKeptWorlds();
  }
  void Shutdown(bool inEditor) override { g_editor.Shutdown(inEditor); }
  void OnResetDevice() override { g_editorGui.OnResetDevice(); }
  void Update() override { g_editor.Update(); }
  void UpdateGui() override { g_editorGui.Update(); }
  void Render() override { g_editor.Render(); }
  void RenderGui(float elapsed) override { g_editorGui.Render(elapsed); }
  bool MsgProc(const platform::WindowMessage& message) override { return g_editorGui.MsgProc(message); }
  bool TakesKey(int vk) override { return g_editorGui.TakesKey(vk); }
  void ClearFocus() override { g_editorGui.ClearFocus(); }
  void CommitForReset() override {
    // A reset also closes an open file prompt, as leaving the editor does.
    g_editorGui.CancelPrompt();
    g_editor.CancelRectangleSelection();
    g_editor.CommitSelection();
  }
  void NoteAutoSave(bool saved) override { g_editor.NoteAutoSave(saved); }
  bool MayReloadWorld() override { return g_editor.MayReloadWorld(); }
};

ProgramEditorHooks s_programEditorHooks;

}  // namespace
