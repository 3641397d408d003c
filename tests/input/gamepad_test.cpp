// The controller through a scripted pad source: axis mapping, dead zone,
// triggers, the digital pad's emulated right stick, enable and failed reads.
#include <cmath>

#include "platform/event_translator.h"
#include "tests/input/input_fixture.h"

namespace {

// Checks how raw pad values become stick positions, trigger values and held actions. The two
// GamepadAxis tests call the mapping functions directly and need no fixture. The others write to
// padScript->state, which the scripted pad hands over on a successful poll, then call Step and
// read the actions and the stick getters. UsePad installs a new script and rebuilds the input
// manager, so bindings have to be added after it.
class GamepadTest : public InputFixture {};

constexpr platform::PadCaps kDigital{2, 8};
constexpr platform::PadCaps kTwinStick{5, 10};

// The expected values measure from the centre 32767.5 and stretch the range outside the dead zone
// to reach 1. For 49151, 16383.5 / 32767.5 is 0.49999, and (0.49999 - 0.25) / 0.75 gives 0.333323.
// 40000 is only 0.2207 from the centre and reads 0. A dead zone of 1 leaves no range to stretch,
// so the result must be 0 and not the NaN of a division by zero.
TEST(GamepadAxis, DeadZoneMapping) {
  struct Case {
    int value;
    float deadzone;
    float expected;
  } cases[] = {
      {0, 0.25f, -1.0f},         {16383, 0.25f, -0.333364f}, {32767, 0.25f, 0.0f}, {32768, 0.25f, 0.0f},
      {65535, 0.25f, 1.0f},      {49151, 0.25f, 0.333323f},  {0, 0.0f, -1.0f},     {65535, 1.0f, 0.0f},
      {0, 1.0f, 0.0f},           {65535, 1.5f, 0.0f},        {40000, 0.25f, 0.0f},
  };
  for (const Case& c : cases) {
    const float a = GameInput::MapAxis(c.value, c.deadzone);
    EXPECT_FALSE(std::isnan(a)) << c.value << " d=" << c.deadzone;
    EXPECT_NEAR(a, c.expected, 1e-5f) << c.value << " d=" << c.deadzone;
  }
  // Inside the dead zone reads exactly zero.
  EXPECT_EQ(GameInput::MapAxis(32767, 0.25f), 0.0f);
}

// A signed stick value is shifted by 32768, so -32768 gives 0 and -1 gives 32767. Both triggers
// share axis 2: the left one pulls it up to 65535, the right one down to 0, and both together
// cancel out to 32767, the same as neither.
TEST(GamepadAxis, MappedControllerSynthesis) {
  struct Case {
    int16_t lt, rt;
    int z;
  } cases[] = {{0, 0, 32767}, {32767, 0, 65535}, {0, 32767, 0}, {32767, 32767, 32767}};
  const int16_t sticks[4] = {-32768, 32767, 0, -1};
  bool buttons[10] = {};
  buttons[4] = buttons[7] = true;
  for (const Case& c : cases) {
    platform::PadState s;
    platform::SynthesizePadState(sticks, c.lt, c.rt, buttons, s);
    EXPECT_EQ(s.axis[2], c.z) << c.lt << " " << c.rt;
    EXPECT_EQ(s.axis[0], 0);
    EXPECT_EQ(s.axis[1], 65535);
    EXPECT_EQ(s.axis[3], 32768);
    EXPECT_EQ(s.axis[4], 32767);
    EXPECT_EQ(s.axis[5], platform::kPadAxisCentre);
    EXPECT_EQ(s.button[4], 0x80);
    EXPECT_EQ(s.button[7], 0x80);
    EXPECT_EQ(s.button[0], 0);
  }
}

TEST_F(GamepadTest, SticksAndTriggersOfATwinStickPad) {
  UsePad(kTwinStick);
  // Action 10 + i shows code 256 + i: ten buttons, then the four directions and the two triggers.
  for (int code = 256; code < 272; ++code) in().AddBinding(code - 256 + 10, code);
  padScript->state.axis[0] = 65535;  // right
  padScript->state.axis[1] = 0;      // pushed away: up
  padScript->state.axis[2] = 65535;  // left trigger full
  padScript->state.axis[3] = 0;
  padScript->state.axis[4] = 65535;
  padScript->state.button[9] = 0x80;
  Step();
  EXPECT_EQ(in().GetGamepadLeftStick(), Vector2(1.0f, 1.0f));
  EXPECT_EQ(in().GetGamepadRightStick(), Vector2(-1.0f, -1.0f));
  EXPECT_EQ(in().GetGamepadLeftTrigger(), 1.0f);
  EXPECT_EQ(in().GetGamepadRightTrigger(), 0.0f);
  EXPECT_FALSE(in().IsDigitalGamepad());
  // The direction codes follow the left stick alone: the right stick is pushed left and down here,
  // yet those two entries are false.
  const bool expectHeld[16] = {false, false, false, false, false, false, false, false, false, true,
                               /*up*/ true, /*down*/ false, /*right*/ true, /*left*/ false, /*LT*/ true, /*RT*/ false};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(in().actions[10 + i].held, expectHeld[i]) << "code " << 256 + i;
  padScript->state.axis[2] = 0;  // right trigger full
  Step();
  EXPECT_EQ(in().GetGamepadLeftTrigger(), 0.0f);
  EXPECT_EQ(in().GetGamepadRightTrigger(), 1.0f);
}

// Each read of the right stick moves the emulated value, with no Step between reads. While button
// 3 is down a read adds 0.1, so the tenth call reaches 1 and later ones stay there. After the
// release a read keeps 95 percent, and a value that would fall below 0.01 becomes exactly 0, which
// from 1 takes 90 calls.
TEST_F(GamepadTest, EmulatedRightStickAdvancesPerCall) {
  UsePad(kDigital);
  padScript->state.button[3] = 0x80;
  Step();
  ASSERT_TRUE(in().IsDigitalGamepad());
  float x = 0.0f;
  for (int call = 1; call <= 12; ++call) {
    x = in().GetGamepadRightStick().x;
    EXPECT_NEAR(x, std::fmin(0.1f * call, 1.0f), 1e-5f) << call;
  }
  padScript->state.button[3] = 0;
  Step();
  int calls = 0;
  float last = x;
  // The cap of 200 ends the loop if the value never reaches 0; the check after the loop then
  // fails.
  while (last != 0.0f && calls < 200) {
    const float next = in().GetGamepadRightStick().x;
    if (next != 0.0f) {
      EXPECT_NEAR(next, last * 0.95f, 1e-5f);
    } else {
      EXPECT_LT(last * 0.95f, 0.01f);
    }
    last = next;
    ++calls;
  }
  EXPECT_EQ(last, 0.0f);
  // Buttons 4 and 5 are the triggers of a digital pad.
  padScript->state.button[5] = 0x80;
  Step();
  EXPECT_EQ(in().GetGamepadRightTrigger(), 1.0f);
  EXPECT_EQ(in().GetGamepadLeftTrigger(), 0.0f);
}

TEST_F(GamepadTest, DisabledFromTheStartReadsNothing) {
  // The flag goes off before UsePad builds the input manager, so not even a first poll may happen.
  g_gamepadEnable = false;
  UsePad(kTwinStick);
  in().AddBinding(1, 256);
  in().AddBinding(2, 270);
  padScript->state.button[0] = 0x80;
  padScript->state.axis[2] = 65535;
  Step();
  EXPECT_EQ(padScript->polls, 0);
  EXPECT_FALSE(in().actions[1].held);
  EXPECT_FALSE(in().actions[2].held);
  EXPECT_EQ(in().GetGamepadLeftTrigger(), 0.0f);
}

TEST_F(GamepadTest, SwitchedOffKeepsTheLastButtonsButZeroesTheSticks) {
  UsePad(kTwinStick);
  in().AddBinding(1, 260);
  padScript->state.button[4] = 0x80;
  padScript->state.axis[0] = 65535;
  Step();
  ASSERT_TRUE(in().actions[1].held);
  g_gamepadEnable = false;
  // The script lets the button go as well, so a held action can only come from the state kept from
  // the last poll.
  padScript->state.button[4] = 0;
  Step();
  EXPECT_TRUE(in().actions[1].held);
  EXPECT_EQ(in().GetGamepadLeftStick(), Vector2());
}

TEST_F(GamepadTest, FailedReadKeepsTheLastState) {
  UsePad(kTwinStick);
  in().AddBinding(1, 256);
  padScript->state.button[0] = 0x80;
  Step();
  padScript->pollSucceeds = false;
  // A poll that used the new state despite the failure would show the button up.
  padScript->state.button[0] = 0;
  Step();
  EXPECT_TRUE(in().actions[1].held);
  // Before any successful read nothing is usable.
  padScript->state.button[0] = 0x80;
  // Recreate keeps the script, so polls still fail, but the new manager has neither an earlier
  // state nor any bindings.
  Recreate();
  in().AddBinding(1, 256);
  Step();
  EXPECT_FALSE(in().IsGamepadUsable());
  EXPECT_FALSE(in().actions[1].held);
}

TEST_F(GamepadTest, ButtonMessagesMakeATapBetweenTwoPollsAPress) {
  // The Start button (7) goes down and up between two polls, which both
  // find it up: its messages, handed over a step apart, press and release.
  UsePad(kTwinStick);
  in().AddBinding(1, 263);
  Step();
  const auto translated = [](bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    const platform::TranslatedEvent t = platform::TranslateEvent(e, 0, 0);
    EXPECT_EQ(t.messages.size(), 1u);
    // EXPECT_EQ does not leave the lambda, and front() on an empty vector is undefined, so an
    // empty list yields a blank message.
    return t.messages.empty() ? platform::WindowMessage{} : t.messages.front();
  };
  const platform::WindowMessage down = translated(true);
  EXPECT_EQ(down.msg, platform::WM_PADBUTTONDOWN);
  in().OnPadMessage(down.vk, true);
  Step();
  EXPECT_TRUE(in().actions[1].pressed);
  EXPECT_TRUE(in().actions[1].held);
  in().OnPadMessage(translated(false).vk, false);
  Step();
  EXPECT_TRUE(in().actions[1].released);
  // The script never showed the button down, so the press came from the messages alone.
  EXPECT_EQ(padScript->state.button[7], 0);
}

TEST_F(GamepadTest, PadThatFailsToOpenIsInert) {
  UsePad(kTwinStick);
  padScript->opens = false;
  // UsePad built its manager while opens was still true; this one meets the failing Open.
  Recreate();
  // All sixteen codes share action 1, so any one of them that fired would show.
  for (int code = 256; code < 272; ++code) in().AddBinding(1, code);
  padScript->state.button[0] = 0x80;
  Step();
  EXPECT_EQ(padScript->polls, 0);
  EXPECT_FALSE(in().actions[1].held);
  EXPECT_EQ(in().GetGamepadRightStick(), Vector2());
}

}  // namespace
