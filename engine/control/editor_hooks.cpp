/*
 * Holds the installed editor hooks, with a do-nothing object standing in for none.
 */
#include "engine/control/editor_hooks.h"

namespace {
EditorHooks s_noEditor;
EditorHooks* s_editorHooks = nullptr;
}  // namespace

EditorHooks& GetEditorHooks() { return s_editorHooks ? *s_editorHooks : s_noEditor; }
void SetEditorHooks(EditorHooks* hooks) { s_editorHooks = hooks; }
