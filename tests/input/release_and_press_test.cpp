// A held key or button let go and pressed again between the same two steps:
// the step reports the release of the old hold and the press of the new one,
// so that a gesture ending on the release ends before the next one starts.
#include <string>
#include <vector>

#include "tests/input/input_fixture.h"

namespace {

using namespace platform;

constexpr int kBounceAction = 1;

class ReleaseAndPressTest : public InputFixture {};

// The messages of one code: the W key, or a mouse button.
struct BounceCode {
  const char* name;
  int binding;
  int sdlButton;  // 0: the W key
};

// What arrives between two steps.
enum BounceMsg { Down, Up, Repeat, DoubleClickDown };

TEST_F(ReleaseAndPressTest, ALetGoAndPressAgainBetweenStepsIsAReleaseAndAPress) {
  struct Flags {
    bool held, pressed, released;
  };
  struct Case {
    const char* name;
    bool heldBefore;          // held over the step before
    std::vector<BounceMsg> between;  // then these, between two steps
    Flags step, next;          // the step after them, and the one after that
  };
  const Case cases[] = {
      {"held, up and down: released and pressed, held on", true, {Up, Down}, {true, true, true}, {true, false, false}},
      {"held, up, down, up: released and a quick press, held for the step", true, {Up, Down, Up}, {true, true, true},
       {false, false, true}},
      {"held, up: released only", true, {Up}, {false, false, true}, {}},
      {"held, nothing: held only", true, {}, {true, false, false}, {true, false, false}},
      {"up, down, up, down: a press, no release", false, {Down, Up, Down}, {true, true, false}, {true, false, false}},
  };
  const BounceCode codes[] = {
      {"W key", 'W', 0},
      {"left button", VK_LBUTTON, SDL_BUTTON_LEFT},
      {"right button", VK_RBUTTON, SDL_BUTTON_RIGHT},
      {"middle button", VK_MBUTTON, SDL_BUTTON_MIDDLE},
  };
  for (const BounceCode& code : codes) {
    SCOPED_TRACE(code.name);
    in().actions[kBounceAction].codes = {code.binding};
    auto send = [&](BounceMsg m) {
      const bool down = m != Up;
      if (code.sdlButton == 0) {
        Key(SDL_SCANCODE_W, down, 0, m == Repeat);
      } else {
        Button(code.sdlButton, down, m == DoubleClickDown ? 2 : 1);
      }
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      in().Reset();
      Step();
      if (c.heldBefore) {
        send(Down);
        Step();
        ASSERT_TRUE(in().actions[kBounceAction].held);
        Step();
      }
      for (BounceMsg m : c.between) send(m);
      Step();
      const GameInputAction& a = in().actions[kBounceAction];
      EXPECT_EQ(a.held, c.step.held);
      EXPECT_EQ(a.pressed, c.step.pressed);
      EXPECT_EQ(a.released, c.step.released);
      Step();
      EXPECT_EQ(a.held, c.next.held) << "in the next step";
      EXPECT_EQ(a.pressed, c.next.pressed) << "in the next step";
      EXPECT_EQ(a.released, c.next.released) << "in the next step";
    }
  }
}

TEST_F(ReleaseAndPressTest, WhatIsNoLetGoDoesNotEndTheHold) {
  struct Case {
    const char* name;
    std::vector<int> bindings;
    std::vector<std::pair<int, BounceMsg>> between;  // (sdl button or 0 for W, message)
    bool released, pressed;
  };
  const Case cases[] = {
      {"a key's auto-repeat", {'W'}, {{0, Repeat}, {0, Repeat}}, false, false},
      {"a second code let go and pressed again while the first stays down",
       {'W', VK_LBUTTON},
       {{SDL_BUTTON_LEFT, Up}, {SDL_BUTTON_LEFT, Down}},
       false, true},  // a button-down message always presses
      {"both codes let go and pressed again", {'W', VK_LBUTTON},
       {{SDL_BUTTON_LEFT, Up}, {0, Up}, {0, Down}, {SDL_BUTTON_LEFT, Down}}, true, true},
      {"the second click of a double-click after a hold", {VK_LBUTTON},
       {{SDL_BUTTON_LEFT, Up}, {SDL_BUTTON_LEFT, DoubleClickDown}}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in().Reset();
    in().actions[kBounceAction].codes = c.bindings;
    Key(SDL_SCANCODE_W, true);
    Button(SDL_BUTTON_LEFT, true);
    Step();
    Step();
    ASSERT_TRUE(in().actions[kBounceAction].held);
    for (const auto& [button, m] : c.between) {
      if (button == 0) {
        Key(SDL_SCANCODE_W, m != Up, 0, m == Repeat);
      } else {
        Button(button, m != Up, m == DoubleClickDown ? 2 : 1);
      }
    }
    Step();
    EXPECT_TRUE(in().actions[kBounceAction].held);
    EXPECT_EQ(in().actions[kBounceAction].released, c.released);
    EXPECT_EQ(in().actions[kBounceAction].pressed, c.pressed);
    Key(SDL_SCANCODE_W, false);
    Button(SDL_BUTTON_LEFT, false);
  }
}

// The new hold repeats as a fresh press does: a pulse at once, the next 21
// steps later.
TEST_F(ReleaseAndPressTest, TheNewHoldRepeatsFromItsPress) {
  in().AddBinding(kBounceAction, 'D');
  Key(SDL_SCANCODE_D, true);
  for (int i = 0; i < 10; ++i) Step();
  Key(SDL_SCANCODE_D, false);
  Key(SDL_SCANCODE_D, true);
  std::vector<int> pulses;
  for (int step = 0; step < 25; ++step) {
    Step();
    if (in().actions[kBounceAction].repeat) pulses.push_back(step);
  }
  EXPECT_EQ(pulses, (std::vector<int>{0, 21}));
}

}  // namespace
