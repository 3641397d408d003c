// Keys a text entry takes at their press (the editor's file prompt and
// attribute box): invisible to the actions from that press until the key's
// release, whatever repeats arrive meanwhile; a key the game already holds
// stays held through a taken repeat.
#include <limits>
#include <vector>

#include "tests/input/input_fixture.h"

namespace {

class TakenKeysTest : public InputFixture {};

TEST_F(TakenKeysTest, ATakenKeyStaysUpForTheActionsUntilItsRelease) {
  constexpr int kZ = 'Z';
  // One key message, or a step and what the action shows after it.
  struct Event {
    enum Kind { Down, TakenDown, Up, Step, Reset } kind;
    bool held = false, pressed = false, released = false;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  using E = Event;
  const Case cases[] = {
      {"taken, then repeats and the release: never held, pressed or released",
       {{E::TakenDown}, {E::Step}, {E::Down}, {E::TakenDown}, {E::Step}, {E::Up}, {E::Step}}},
      {"taken and released between two steps: no press",
       {{E::TakenDown}, {E::Up}, {E::Step}}},
      {"after the release the next press is the game's",
       {{E::TakenDown}, {E::Up}, {E::Step}, {E::Down}, {E::Step, true, true, false}}},
      {"held by the game, a taken repeat: still held, released at its key-up",
       {{E::Down}, {E::Step, true, true, false}, {E::TakenDown}, {E::Step, true, false, false},
        {E::Up}, {E::Step, false, false, true}}},
      {"a reset forgets the take",
       {{E::TakenDown}, {E::Reset}, {E::Down}, {E::Step, true, true, false}}},
  };
  in().AddBinding(29, kZ);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in().Reset();
    int step = 0;
    for (const Event& e : c.events) {
      switch (e.kind) {
        case E::Down: in().OnKeyMessage(kZ, true); break;
        case E::TakenDown: in().OnKeyMessage(kZ, true, true); break;
        case E::Up: in().OnKeyMessage(kZ, false); break;
        case E::Reset: in().Reset(); break;
        case E::Step:
          Step();
          ++step;
          EXPECT_EQ(in().actions[29].held, e.held) << "after step " << step;
          EXPECT_EQ(in().actions[29].pressed, e.pressed) << "after step " << step;
          EXPECT_EQ(in().actions[29].released, e.released) << "after step " << step;
          break;
      }
    }
  }
}

// A key message whose code lies outside the key table (a device or layout
// the host does not map) is dropped: no key goes down, none is pressed, and
// none of the tables beside the key states is written.
TEST_F(TakenKeysTest, AKeyCodeOutsideTheTableActsOnNoKey) {
  const int last = GameInput::kKeyCount - 1;
  in().AddBinding(30, 0);
  in().AddBinding(31, last);
  for (const int vk : {-1, GameInput::kKeyCount, GameInput::kKeyCount + 7, std::numeric_limits<int>::max(),
                       std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(vk);
    in().Reset();
    in().OnKeyMessage(vk, true);
    in().OnKeyMessage(vk, true, true);
    Step();
    in().OnKeyMessage(vk, false);
    Step();
    for (const int action : {30, 31}) {
      EXPECT_FALSE(in().actions[action].held) << "action " << action;
      EXPECT_FALSE(in().actions[action].pressed) << "action " << action;
    }
    EXPECT_FALSE(in().keyDown[0] || in().keyDown[last] || in().keyPressed[0] || in().keyTaken[0]);
  }
}

}  // namespace
