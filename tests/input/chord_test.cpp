// What the hand typed, whatever the steps see: a modifier counts for a key
// or button that went down while the modifier was down (latched at the key
// or button message), so a chord whose keys came and went between two steps
// is still the chord; a press no step saw held is held for one step; keys
// typed into the console never reach the actions, even when the console
// closes again before the next step.
#include <string>
#include <vector>

#include "engine/core/game_console.h"
#include "tests/input/input_fixture.h"
#include "tests/support/input_script.h"

namespace {

using namespace platform;

constexpr int kAction = 1;

using Event = ScriptEvent;

class ChordTest : public InputFixture {
 protected:
  void Play(const std::vector<Event>& script) {
    for (const Event& e : script) {
      switch (e.kind) {
        case Event::KeyDown: Key(e.code, true); break;
        case Event::KeyUp: Key(e.code, false); break;
        case Event::ButtonDown: Button(e.code, true); break;
        case Event::ButtonUp: Button(e.code, false); break;
        case Event::StepHere: Step(); break;
      }
    }
  }
};

TEST_F(ChordTest, AModifierCountsForWhatWentDownWhileItWasDown) {
  const int ctrl = SDL_SCANCODE_LCTRL, shift = SDL_SCANCODE_RSHIFT, alt = SDL_SCANCODE_LALT;
  const int z = SDL_SCANCODE_Z;
  struct Case {
    const char* name;
    int binding;
    std::vector<Event> script;  // a step follows it
    uint8_t modifiers;          // pressModifiers of the press in that step
  };
  const Case cases[] = {
      {"Ctrl and Z down and up between two steps", 'Z', {Event::Down(ctrl), Event::Down(z), Event::Up(z), Event::Up(ctrl)}, GameInputModifier_Ctrl},
      {"Ctrl let go before Z, all between two steps", 'Z', {Event::Down(ctrl), Event::Down(z), Event::Up(ctrl), Event::Up(z)},
       GameInputModifier_Ctrl},
      {"Ctrl held over a step, let go before the next with Z tapped under it", 'Z',
       {Event::Down(ctrl), Event::Step(), Event::Down(z), Event::Up(ctrl), Event::Up(z)}, GameInputModifier_Ctrl},
      {"Ctrl held over a step, Z held over the step under it", 'Z', {Event::Down(ctrl), Event::Step(), Event::Down(z)},
       GameInputModifier_Ctrl},
      {"Ctrl tapped, then Z: a plain Z", 'Z', {Event::Down(ctrl), Event::Up(ctrl), Event::Down(z), Event::Up(z)}, 0},
      {"Z down, then Ctrl: a plain Z", 'Z', {Event::Down(z), Event::Down(ctrl), Event::Up(z), Event::Up(ctrl)}, 0},
      {"Ctrl let go a step before Z goes down", 'Z', {Event::Down(ctrl), Event::Step(), Event::Up(ctrl), Event::Down(z)}, 0},
      {"a Ctrl+Z, then a plain Z two steps later", 'Z',
       {Event::Down(ctrl), Event::Down(z), Event::Up(z), Event::Up(ctrl), Event::Step(), Event::Step(), Event::Down(z)},
       0},
      {"Ctrl, Shift and Alt together", 'Z', {Event::Down(ctrl), Event::Down(shift), Event::Down(alt), Event::Down(z), Event::Up(z), Event::Up(alt), Event::Up(shift), Event::Up(ctrl)},
       GameInputModifier_Ctrl | GameInputModifier_Shift | GameInputModifier_Alt},
      {"Shift with a quick left click", VK_LBUTTON, {Event::Down(shift), Event::Press(SDL_BUTTON_LEFT), Event::Up(shift), Event::Lift(SDL_BUTTON_LEFT)},
       GameInputModifier_Shift},
      {"Alt with a right click, Alt held over a step", VK_RBUTTON,
       {Event::Down(alt), Event::Step(), Event::Press(SDL_BUTTON_RIGHT), Event::Up(alt), Event::Lift(SDL_BUTTON_RIGHT)}, GameInputModifier_Alt},
      {"Ctrl with a middle button held", VK_MBUTTON, {Event::Down(ctrl), Event::Press(SDL_BUTTON_MIDDLE), Event::Up(ctrl)},
       GameInputModifier_Ctrl},
      {"Ctrl pressed after the left button", VK_LBUTTON, {Event::Press(SDL_BUTTON_LEFT), Event::Down(ctrl), Event::Lift(SDL_BUTTON_LEFT)},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recreate();
    in().AddBinding(kAction, c.binding);
    Play(c.script);
    Step();
    const GameInputAction& a = in().actions[kAction];
    ASSERT_TRUE(a.pressed);
    EXPECT_EQ(a.pressModifiers, c.modifiers);
    EXPECT_EQ(a.PressedWith(GameInputModifier_Ctrl), (c.modifiers & GameInputModifier_Ctrl) != 0);
    // The latch is the press's only: the next step has no press and no modifiers.
    Step();
    EXPECT_FALSE(a.pressed);
    EXPECT_EQ(a.pressModifiers, 0);
  }
}

TEST_F(ChordTest, TheModifiersAreTrackedWhateverTakesTheKeys) {
  in().AddBinding(kAction, 'Z');
  // Ctrl goes down while the console is open: no action sees it, yet it is
  // down for a Z pressed once the console has closed.
  s_consoleOpen = true;
  Key(SDL_SCANCODE_RCTRL, true);
  s_consoleOpen = false;
  Key(SDL_SCANCODE_Z, true);
  Step();
  EXPECT_TRUE(in().actions[kAction].PressedWith(GameInputModifier_Ctrl));
  Key(SDL_SCANCODE_Z, false);
  Key(SDL_SCANCODE_RCTRL, false);
  EXPECT_EQ(in().modifiersDown, 0);
  // A text entry takes Shift: it is still down for the next click.
  in().AddBinding(2, VK_LBUTTON);
  in().OnKeyMessage(VK_SHIFT, true, true);
  Button(SDL_BUTTON_LEFT, true);
  Step();
  EXPECT_TRUE(in().actions[2].PressedWith(GameInputModifier_Shift));
  // A focus loss forgets them, and what they latched: a Ctrl+Z whose
  // step never came, then a plain Z.
  in().Reset();
  EXPECT_EQ(in().modifiersDown, 0);
  Key(SDL_SCANCODE_RCTRL, true);
  Key(SDL_SCANCODE_Z, true);
  Key(SDL_SCANCODE_Z, false);
  Key(SDL_SCANCODE_RCTRL, false);
  in().Reset();
  Key(SDL_SCANCODE_Z, true);
  Step();
  EXPECT_TRUE(in().actions[kAction].pressed);
  EXPECT_EQ(in().actions[kAction].pressModifiers, 0);
}

TEST_F(ChordTest, APadPressTakesTheModifiersDownAtItsStep) {
  UsePad({2, 8});
  in().AddBinding(kAction, GameInputCode_GamepadButton0 + 2);
  Key(SDL_SCANCODE_LSHIFT, true);
  padScript->state.button[2] = 0x80;
  Step();
  EXPECT_TRUE(in().actions[kAction].pressed);
  EXPECT_EQ(in().actions[kAction].pressModifiers, GameInputModifier_Shift);
}

TEST_F(ChordTest, APressNoStepSawHeldIsHeldForOneStep) {
  struct Code {
    const char* name;
    int binding;
    int sdlButton;  // 0: the Space key
  };
  const Code codes[] = {
      {"Space", VK_SPACE, 0},
      {"left button", VK_LBUTTON, SDL_BUTTON_LEFT},
      {"right button", VK_RBUTTON, SDL_BUTTON_RIGHT},
      {"middle button", VK_MBUTTON, SDL_BUTTON_MIDDLE},
  };
  for (const Code& code : codes) {
    SCOPED_TRACE(code.name);
    Recreate();
    in().AddBinding(kAction, code.binding);
    auto send = [&](bool down, int clicks = 1) {
      if (code.sdlButton == 0) {
        Key(SDL_SCANCODE_SPACE, down);
      } else {
        Button(code.sdlButton, down, clicks);
      }
    };
    const GameInputAction& a = in().actions[kAction];
    // A tap: held and pressed in one step, released in the next, as a press
    // held over exactly one step is.
    send(true);
    send(false);
    Step();
    EXPECT_TRUE(a.held && a.pressed && !a.released && a.repeat);
    Step();
    EXPECT_TRUE(!a.held && !a.pressed && a.released);
    Step();
    EXPECT_TRUE(!a.held && !a.pressed && !a.released);
    // Two taps in two following intervals: the second is a new press,
    // ending the first's hold.
    send(true);
    send(false);
    Step();
    send(true);
    send(false);
    Step();
    EXPECT_TRUE(a.held && a.pressed && a.released && a.repeat);
    Step();
    EXPECT_TRUE(!a.held && a.released);
    // A tap, then a press held on: held throughout, pressed again.
    send(true);
    send(false);
    Step();
    send(true);
    Step();
    EXPECT_TRUE(a.held && a.pressed && a.released);
    Step();
    EXPECT_TRUE(a.held && !a.pressed && !a.released);
    send(false);
    Step();
    if (code.sdlButton == 0) continue;
    // The second click of a quick double click, down and up unseen.
    send(true);
    Step();
    send(false);
    Step();
    send(true, 2);
    send(false, 2);
    Step();
    EXPECT_TRUE(a.held && a.pressed && a.doubleClicked);
    Step();
    EXPECT_TRUE(!a.held && a.released);
  }
}

// Every press counts: two taps between two steps are two presses of one
// step, as they are two steps' presses at a faster pace. A key's
// auto-repeat is no press, and a step without a press counts none.
TEST_F(ChordTest, EveryPressBetweenTwoStepsCounts) {
  struct Case {
    const char* name;
    int binding;
    int sdlButton;  // 0: the D key
  };
  const Case cases[] = {
      {"D", 'D', 0},
      {"left button", VK_LBUTTON, SDL_BUTTON_LEFT},
      {"right button", VK_RBUTTON, SDL_BUTTON_RIGHT},
      {"middle button", VK_MBUTTON, SDL_BUTTON_MIDDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recreate();
    in().AddBinding(kAction, c.binding);
    auto send = [&](bool down, int clicks = 1, bool repeat = false) {
      if (c.sdlButton == 0) {
        Key(SDL_SCANCODE_D, down, 0, repeat);
      } else {
        Button(c.sdlButton, down, clicks);
      }
    };
    const GameInputAction& a = in().actions[kAction];
    send(true);
    send(false);
    Step();
    EXPECT_EQ(a.pressCount, 1);
    Step();
    EXPECT_EQ(a.pressCount, 0);
    // Two taps, the second a double click's for the buttons.
    send(true);
    send(false);
    send(true, 2);
    send(false, 2);
    Step();
    EXPECT_TRUE(a.pressed);
    EXPECT_EQ(a.pressCount, 2);
    Step();
    // Three presses, the last held on: three now, none while it is held.
    for (int i = 0; i < 2; ++i) {
      send(true);
      send(false);
    }
    send(true);
    Step();
    EXPECT_EQ(a.pressCount, 3);
    if (c.sdlButton == 0) send(true, 1, true);
    Step();
    EXPECT_TRUE(a.held && !a.pressed);
    EXPECT_EQ(a.pressCount, 0);
    // Let go and pressed again under one step: one new press.
    send(false);
    send(true);
    Step();
    EXPECT_TRUE(a.pressed);
    EXPECT_EQ(a.pressCount, 1);
    send(false);
    Step();
    EXPECT_EQ(a.pressCount, 0);
  }
}

// The console is the real one here: keys pass the keyboard callback, which
// gives them to the input manager and then to the console.
class ConsoleKeysTest : public ChordTest {
 protected:
  void SetUp() override {
    ChordTest::SetUp();
    g_input->consoleActive = [] { return GameConsole::GetInstance().IsActive(); };
    GameConsole& c = GameConsole::GetInstance();
    c.active = false;
    c.keyQueue.clear();
    c.inputLine.clear();
    c.textEntryFocused = nullptr;
  }
  void TearDown() override {
    GameConsole& c = GameConsole::GetInstance();
    c.active = false;
    c.keyQueue.clear();
    c.inputLine.clear();
    ChordTest::TearDown();
  }
};

TEST_F(ConsoleKeysTest, KeysTypedIntoTheConsoleNeverActAtAnyPace) {
  const int tilde = SDL_SCANCODE_GRAVE, r = SDL_SCANCODE_R, d = SDL_SCANCODE_D;
  struct Case {
    const char* name;
    std::vector<Event> script;  // a step follows it
    bool rPressed;               // R acted on the game
    const char* line;            // the console's input line after its update
  };
  const Case cases[] = {
      {"~, r, ~ between two steps", {Event::Down(tilde), Event::Up(tilde), Event::Down(r), Event::Up(r), Event::Down(tilde), Event::Up(tilde)}, false, "r"},
      {"~, r held, ~, then r let go", {Event::Down(tilde), Event::Up(tilde), Event::Down(r), Event::Down(tilde), Event::Up(tilde), Event::Up(r)}, false, "r"},
      {"~, r, a step, ~", {Event::Down(tilde), Event::Up(tilde), Event::Down(r), Event::Up(r), Event::Step(), Event::Down(tilde), Event::Up(tilde)}, false, "r"},
      {"r, then ~ opens the console: the r was the game's", {Event::Down(r), Event::Up(r), Event::Down(tilde), Event::Up(tilde)}, true, ""},
      {"r after ~ closes the console is the game's", {Event::Down(tilde), Event::Up(tilde), Event::Down(tilde), Event::Up(tilde), Event::Down(r), Event::Up(r)},
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recreate();
    g_input->consoleActive = [] { return GameConsole::GetInstance().IsActive(); };
    GameConsole::GetInstance().inputLine.clear();
    in().AddBinding(kAction, 'R');
    in().AddBinding(2, 'D');
    // D is held from before, as a car driving on.
    Key(d, true);
    Step();
    ASSERT_TRUE(in().actions[2].held);
    bool rPressed = false;
    for (const Event& e : c.script) {
      if (e.kind == Event::StepHere) {
        Step();
        rPressed |= in().actions[kAction].pressed || in().actions[kAction].held;
      } else {
        Play({e});
      }
    }
    Step();
    rPressed |= in().actions[kAction].pressed || in().actions[kAction].held;
    EXPECT_EQ(rPressed, c.rPressed);
    GameConsole::GetInstance().Update(0.016f);
    EXPECT_EQ(GameConsole::GetInstance().inputLine, c.line);
    // D was let go when the console opened; when it closed again before
    // the step, D stays up until its next key-down.
    bool opened = false;
    for (const Event& e : c.script) opened |= e.kind == Event::KeyDown && e.code == tilde;
    EXPECT_EQ(in().actions[2].held, !opened);
    Key(d, false);
    GameConsole::GetInstance().active = false;
  }
}

}  // namespace
