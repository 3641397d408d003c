// The editor dialog of the tests: an editor test (editor_fixture.h) with a
// GameEditorGui of its own on fake fonts (every code point 10 pixels wide)
// and a canvas that records what is drawn, at 1280 x 720; window messages
// built by kind.
#pragma once

#include <string>

#include "editor/edit_box.h"
#include "editor/game_editor_gui.h"
#include "engine/core/control_hooks.h"
#include "tests/editor/editor_fixture.h"
#include "tests/ui/ui_fakes.h"

inline platform::WindowMessage Mouse(uint32_t msg, int x, int y) {
  platform::WindowMessage m;
  m.msg = msg;
  m.x = x;
  m.y = y;
  return m;
}

inline platform::WindowMessage Char(char32_t c) {
  platform::WindowMessage m;
  m.msg = platform::WM_CHAR;
  m.ch = c;
  return m;
}

inline platform::WindowMessage KeyDown(int vk) {
  platform::WindowMessage m;
  m.msg = platform::WM_KEYDOWN;
  m.vk = vk;
  return m;
}

class DialogTest : public EditorTest {
 public:
  DialogTest() {
    saved.SaveAll(g_screenWidth, g_screenHeight, g_showHelpPopups, g_editorHelpUrl);
    g_screenWidth = 1280;
    g_screenHeight = 720;
    gui.editor = &editor;
    gui.Init();
  }
  ~DialogTest() override {
    ui::Dialog::ClearFocus();
    editor.SetDialog(nullptr);
  }
  ui::Control* C(int id) { return gui.dialog.GetControl(id); }
  void Click(ui::Dialog& d, int x, int y) {
    d.MsgProc(Mouse(platform::WM_MOUSEMOVE, x, y));
    d.MsgProc(Mouse(platform::WM_LBUTTONDOWN, x, y));
    d.MsgProc(Mouse(platform::WM_LBUTTONUP, x, y));
  }
  void ClickControl(ui::Dialog& d, int id) {
    const ui::Rect r = d.GetControl(id)->GetRect();
    Click(d, r.x + r.w / 2, r.y + r.h / 2);
  }
  // A click into the attribute box, the caret at the end of its text.
  void FocusAttributeBoxAtEnd() {
    const ui::Rect box = C(kEdAttributeBox)->GetRect();
    gui.MsgProc(Mouse(platform::WM_LBUTTONDOWN, box.x + 2, box.y + 5));
    gui.MsgProc(Mouse(platform::WM_LBUTTONUP, box.x + 2, box.y + 5));
    ASSERT_TRUE(gui.IsAttributeBoxFocused());
    gui.MsgProc(KeyDown(platform::VK_END));
  }
  void Type(const std::string& text) {
    for (char32_t c : DecodeUtf8Lossless(text)) gui.MsgProc(Char(c));
  }
  void CursorAt(float x, float y) { editor.input.cursor = Vector2(x, y); }

  uitest::FakeResources res;
  GameEditorGui gui{&res};
};
