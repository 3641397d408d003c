// The modifiers the key messages leave down, whatever takes the keys; keys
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

TEST_F(ChordTest, TheModifiersAreTrackedWhateverTakesTheKeys) {
  // Ctrl goes down while the console is open: no action sees it, yet the
  // hand holds it.
  s_consoleOpen = true;
  Key(SDL_SCANCODE_RCTRL, true);
  s_consoleOpen = false;
  EXPECT_EQ(in().modifiersDown, GameInputModifier_Ctrl);
  Key(SDL_SCANCODE_RCTRL, false);
  EXPECT_EQ(in().modifiersDown, 0);
  // A text entry takes Shift: it is down all the same.
  in().OnKeyMessage(VK_SHIFT, true, true);
  EXPECT_EQ(in().modifiersDown, GameInputModifier_Shift);
  // A focus loss forgets them.
  in().Reset();
  EXPECT_EQ(in().modifiersDown, 0);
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
