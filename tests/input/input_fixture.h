// Shared fixture of the input tests: a fake host (cursor, focus), a scripted
// pad, and helpers that feed hand-built SDL events through the real event
// translation into the keyboard callback and the mouse handler.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "engine/control/application.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_input.h"
#include "engine/core/game_timer.h"
#include "platform/controller.h"
#include "platform/event_translator.h"
#include "tests/support/fake_host.h"

// What the scripted pad does; the test owns it and may change it at any time.
struct PadScript {
  bool opens = true;
  bool pollSucceeds = true;
  platform::PadCaps caps{2, 8};
  platform::PadState state;
  int polls = 0;
};

class ScriptedPad : public platform::PadSource {
 public:
  explicit ScriptedPad(PadScript* script) : script(script) {}
  bool Open() override { return script && script->opens; }
  bool Poll(platform::PadState& state) override {
    ++script->polls;
    if (!script->pollSucceeds) return false;
    state = script->state;
    return true;
  }
  platform::PadCaps Caps() const override { return script->caps; }
  void Close() override {}

 private:
  PadScript* script;
};

class InputFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    // No pad unless a test asks for one (never the real SDL source).
    GameInput::SetPadSourceFactory([this]() -> std::unique_ptr<platform::PadSource> {
      return std::make_unique<ScriptedPad>(padScript.get());
    });
    Recreate();
  }
  void TearDown() override {
    delete g_input;
    g_input = nullptr;
    GameInput::SetPadSourceFactory({});
    ResetGlobals();
  }

  static void ResetGlobals() {
    GameTimer::gameTime = 0;
    GameTimer::timeSinceStep = 0.0f;
    GameControlBase::frameInterpolation = 1.0f;
    g_application = {};
    g_gamepadDeadzone = 0.25f;
    g_gamepadEnable = true;
    g_enableGamepadRightStickEmulation = true;
    g_enableGamepadTriggerEmulation = true;
    g_gamepadRightStickEmulationSpeed = 0.1f;
    s_consoleOpen = false;
  }

  // A fresh input manager (with the pad script as it stands, or none).
  void Recreate() {
    delete g_input;
    g_input = new GameInput();
    g_input->consoleActive = [] { return s_consoleOpen; };
  }
  void UsePad(const platform::PadCaps& caps) {
    padScript = std::make_unique<PadScript>();
    padScript->caps = caps;
    Recreate();
  }
  GameInput& in() { return *g_input; }

  static void Key(int scancode, bool down, uint16_t mod = 0, bool repeat = false) {
    const platform::TranslatedEvent t =
        platform::TranslateEvent(platform::FakeHost::KeyEvent(scancode, down, mod, repeat), mod, 0);
    if (t.isKey) KeyboardProc(t.vk, t.down, t.altDown);
  }
  static void Button(int sdlButton, bool down, int clicks = 1) {
    const platform::TranslatedEvent t =
        platform::TranslateEvent(platform::FakeHost::ButtonEvent(sdlButton, down, clicks), 0, 0);
    for (const platform::WindowMessage& m : t.messages) g_input->OnMouseMessage(m);
  }
  static void Click(int sdlButton, int clicks) {
    Button(sdlButton, true, clicks);
    Button(sdlButton, false, clicks);
  }
  void Step() { g_input->Update(); }

  platform::FakeHost host;
  std::unique_ptr<PadScript> padScript;
  static inline bool s_consoleOpen = false;
};
