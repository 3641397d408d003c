// The editor fed as the window system feeds it: SDL events through the
// event translation and the engine's keyboard callback and message handler
// (the dialog first, the input manager after), then the input manager's step
// and the editor's. The test's own dialog (fake fonts) takes the editor's
// messages and keys.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "editor/game_editor_gui.h"
#include "engine/control/application.h"
#include "engine/control/editor_hooks.h"
#include "engine/core/game_input.h"
#include "platform/event_translator.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/fake_host.h"
#include "tests/ui/ui_fakes.h"

// The editor's window messages and keys go to the test's dialog.
class DialogHooks : public EditorHooks {
 public:
  explicit DialogHooks(GameEditorGui& gui) : gui(gui) {}
  bool MsgProc(const platform::WindowMessage& message) override { return gui.MsgProc(message); }
  bool TakesKey(int vk) override { return gui.TakesKey(vk); }
  GameEditorGui& gui;
};

class RoutedInputTest : public EditorTest {
 protected:
  RoutedInputTest() {
    saved.SaveAll(g_screenWidth, g_screenHeight);
    saved.Save(g_input);
    g_screenWidth = 1280;
    g_screenHeight = 720;
    g_input = &input;
    g_gameControl = &control;
    control.mode = GameMode_Editor;
    control.SetupBindings();
    gui.editor = &editor;
    gui.Init();
    programHooks = &GetEditorHooks();
    SetEditorHooks(&hooks);
    // Keys go through the host's dispatch: the keyboard callback, then the messages.
    host.SetCallbacks(GetEngineCallbacks());
    // Escape reaches the dialog in step order, as in play (the steps here run
    // without the loop that hands over the keys acting at once).
    host.SetHotkeyHandling(true, false, false);
    // The first step of the process writes slot 0; the cursor starts off every control.
    MoveCursor(640, 300);
    Step();
  }
  ~RoutedInputTest() override {
    SetEditorHooks(programHooks);
    ui::Dialog::ClearFocus();
    editor.SetDialog(nullptr);
    g_input = nullptr;
  }

  // The pointer moves: SDL's motion message, and where the window system has it now.
  void MoveCursor(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = x - host.state().cursor.x;
    e.motion.yrel = y - host.state().cursor.y;
    host.PushEvent(e);
    host.state().cursor = {x, y};
  }
  // One fixed step as the loop runs it: the host hands over the step's
  // messages, then the input manager and the editor step.
  void Step() {
    host.PumpEvents();
    host.DeliverStepMessages();
    input.Update();
    editor.Update();
  }
  // Steps until every message sent so far is handed over, then one more.
  void Drain() {
    for (int i = 0; i < 100 && (host.QueuedEventCount() > 0 || !host.state().events.empty()); ++i) Step();
    Step();
  }
  void Deliver(bool down, int sdlButton = SDL_BUTTON_LEFT) {
    const platform::Point p = host.state().cursor;
    host.PushEvent(platform::FakeHost::ButtonEvent(sdlButton, down, 1, p.x, p.y));
  }
  // A left click at (x, y): down and up between two steps, or down over one
  // step and up before the next.
  void Click(int x, int y, bool quick) {
    MoveCursor(x, y);
    Deliver(true);
    if (!quick) Step();
    Deliver(false);
    Drain();
  }
  // A key as SDL gives it: down (with the text it types), or up.
  void Key(int scancode, bool down, const char* text = nullptr) {
    host.PushEvent(platform::FakeHost::KeyEvent(scancode, down));
    if (down && text) host.PushEvent(platform::FakeHost::TextEvent(text));
  }
  // Each character typed, down and up, all between the same two steps.
  void Type(const std::string& text) {
    for (char c : text) {
      const std::string one(1, c);
      Key(ScancodeOf(c), true, one.c_str());
      Key(ScancodeOf(c), false);
    }
  }
  // Letters and digits only.
  static int ScancodeOf(char c) {
    if (c >= 'a' && c <= 'z') return SDL_SCANCODE_A + (c - 'a');
    if (c == '0') return SDL_SCANCODE_0;
    return SDL_SCANCODE_1 + (c - '1');
  }
  // The centre of a control, in window pixels.
  static platform::Point Centre(const ui::Dialog& d, int id) {
    const ui::Rect r = const_cast<ui::Dialog&>(d).GetControl(id)->GetRect();
    return {d.GetX() + r.x + r.w / 2, d.GetY() + r.y + r.h / 2};
  }
  std::string World() {
    const std::vector<uint8_t> bytes = T().Encode();
    return std::string(bytes.begin(), bytes.end());
  }

  platform::FakeHost host;
  GameInput input;
  EditorTestControl control;
  uitest::FakeResources res;
  GameEditorGui gui{&res};
  DialogHooks hooks{gui};
  EditorHooks* programHooks = nullptr;
};

