// Action states from synthetic key and mouse events, one fixed step at a time.
#include <string>
#include <vector>

#include "engine/core/game_camera.h"
#include "engine/core/object_group.h"
#include "tests/input/input_fixture.h"

namespace {

using platform::VK_F5;

constexpr int kA = 1;  // test action ids
constexpr int kB = 2;

struct Flags {
  bool held, pressed, released, doubleClicked, repeat;
};

void ExpectFlags(const GameInputAction& a, const Flags& f, const std::string& where) {
  EXPECT_EQ(a.held, f.held) << where;
  EXPECT_EQ(a.pressed, f.pressed) << where;
  EXPECT_EQ(a.released, f.released) << where;
  EXPECT_EQ(a.doubleClicked, f.doubleClicked) << where;
  EXPECT_EQ(a.repeat, f.repeat) << where;
}

class ActionStateTest : public InputFixture {};

// The loop hands a key's down and up to steps of their own; handed over
// together (as when no step could run), the tap is a press without a hold.
TEST_F(ActionStateTest, KeyTappedBetweenStepsIsPressedWithoutHeld) {
  in().AddBinding(kA, 'W');
  Key(SDL_SCANCODE_W, true);
  Key(SDL_SCANCODE_W, false);
  Step();
  ExpectFlags(in().actions[kA], {false, true, false, false, false}, "tap");
  Step();
  ExpectFlags(in().actions[kA], {false, false, false, false, false}, "after tap");
}

TEST_F(ActionStateTest, HoldAndRelease) {
  in().AddBinding(kA, 'W');
  Key(SDL_SCANCODE_W, true);
  Step();
  ExpectFlags(in().actions[kA], {true, true, false, false, true}, "down");
  Key(SDL_SCANCODE_W, true, 0, true);  // OS auto-repeat cannot make a held action pressed
  Step();
  ExpectFlags(in().actions[kA], {true, false, false, false, false}, "held");
  Key(SDL_SCANCODE_W, false);
  Step();
  ExpectFlags(in().actions[kA], {false, false, true, false, false}, "up");
}

TEST_F(ActionStateTest, RepeatPulsesAtZeroTwentyOneThenEverySix) {
  in().AddBinding(kA, 'D');
  for (int round = 0; round < 2; ++round) {  // the counter restarts after a release
    Key(SDL_SCANCODE_D, true);
    std::vector<int> pulses;
    for (int step = 0; step < 40; ++step) {
      Step();
      if (in().actions[kA].repeat) pulses.push_back(step);
    }
    EXPECT_EQ(pulses, (std::vector<int>{0, 21, 27, 33, 39})) << "round " << round;
    Key(SDL_SCANCODE_D, false);
    Step();
    EXPECT_EQ(in().actions[kA].repeatCounter, 0);
  }
}

TEST_F(ActionStateTest, KeyAndMouseOnOneAction) {
  in().AddBinding(kA, 'X');
  in().AddBinding(kA, platform::VK_LBUTTON);
  // Key held, then the mouse goes down: a button-down always sets pressed.
  Key(SDL_SCANCODE_X, true);
  Step();
  Button(SDL_BUTTON_LEFT, true);
  Step();
  EXPECT_TRUE(in().actions[kA].held);
  EXPECT_TRUE(in().actions[kA].pressed);
  Key(SDL_SCANCODE_X, false);
  Button(SDL_BUTTON_LEFT, false);
  Step();
  EXPECT_TRUE(in().actions[kA].released);
  // Mouse held, then the key goes down: not pressed again.
  Button(SDL_BUTTON_LEFT, true);
  Step();
  Key(SDL_SCANCODE_X, true);
  Step();
  EXPECT_TRUE(in().actions[kA].held);
  EXPECT_FALSE(in().actions[kA].pressed);
}

TEST_F(ActionStateTest, MouseButtonsUseEngineCodes) {
  // SDL numbers middle 2 and right 3; the engine's codes are right 2, middle 4.
  struct Case {
    int sdlButton;
    int code;
  } cases[] = {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 4}};
  for (const Case& c : cases) {
    Recreate();
    for (int code : {1, 2, 4}) in().AddBinding(code, code);
    Button(c.sdlButton, true);
    Step();
    for (int code : {1, 2, 4}) EXPECT_EQ(in().actions[code].held, code == c.code) << c.sdlButton << " " << code;
  }
  // Side buttons reach no action.
  Recreate();
  for (int code = 0; code < 8; ++code) in().AddBinding(kA, code);
  Button(SDL_BUTTON_X1, true);
  Button(SDL_BUTTON_X2, true);
  Step();
  EXPECT_FALSE(in().actions[kA].held);
}

TEST_F(ActionStateTest, DoubleClicks) {
  in().AddBinding(kA, platform::VK_LBUTTON);
  Button(SDL_BUTTON_LEFT, true, 1);
  Step();
  ExpectFlags(in().actions[kA], {true, true, false, false, true}, "first click");
  Button(SDL_BUTTON_LEFT, false, 1);
  Step();
  ExpectFlags(in().actions[kA], {false, false, true, false, false}, "first release");
  // The double-click message sets no press of its own: the hold makes it one.
  Button(SDL_BUTTON_LEFT, true, 2);
  Step();
  ExpectFlags(in().actions[kA], {true, true, false, true, true}, "second click");
  EXPECT_TRUE(in().actions[kA].doubleClickHeld);
  Step();
  EXPECT_FALSE(in().actions[kA].doubleClicked);
  EXPECT_TRUE(in().actions[kA].doubleClickHeld);  // while held
  Button(SDL_BUTTON_LEFT, false, 2);
  Step();
  EXPECT_FALSE(in().actions[kA].doubleClickHeld);
  // The third click of a series is a plain press again.
  Click(SDL_BUTTON_LEFT, 3);
  Step();
  EXPECT_FALSE(in().actions[kA].doubleClicked);
  EXPECT_TRUE(in().actions[kA].pressed);
}

TEST_F(ActionStateTest, DoubleClickWhileAKeyHoldsTheAction) {
  in().AddBinding(kA, 'C');
  in().AddBinding(kA, platform::VK_RBUTTON);
  Key(SDL_SCANCODE_C, true);
  Step();
  Button(SDL_BUTTON_RIGHT, true, 2);
  Step();
  EXPECT_TRUE(in().actions[kA].doubleClicked);
  EXPECT_FALSE(in().actions[kA].pressed);
}

TEST_F(ActionStateTest, ConsoleSwallowsAllKeysButFunctionKeysAndEscape) {
  in().AddBinding(kA, 'A');
  in().AddBinding(kA, 'B');
  in().AddBinding(kB, VK_F5);
  in().AddBinding(3, platform::VK_ESCAPE);
  in().AddBinding(4, platform::VK_MBUTTON);
  in().AddBinding(5, 124);  // F13 is not among the keys that pass
  s_consoleOpen = true;
  Key(SDL_SCANCODE_A, true);
  Key(SDL_SCANCODE_F5, true);
  Key(SDL_SCANCODE_ESCAPE, true);
  Key(SDL_SCANCODE_F13, true);
  Button(SDL_BUTTON_MIDDLE, true);
  Step();
  EXPECT_FALSE(in().actions[kA].held);
  EXPECT_FALSE(in().actions[kA].pressed);
  EXPECT_TRUE(in().actions[kB].pressed);
  EXPECT_TRUE(in().actions[3].pressed);
  EXPECT_TRUE(in().actions[4].pressed);
  EXPECT_FALSE(in().actions[5].held);
  // A key held while the console closes stays up until its next key-down.
  s_consoleOpen = false;
  Step();
  EXPECT_FALSE(in().actions[kA].held);
  Key(SDL_SCANCODE_A, true, 0, true);
  Step();
  EXPECT_TRUE(in().actions[kA].held);
  EXPECT_TRUE(in().actions[kA].pressed);
}

TEST_F(ActionStateTest, FocusLossResetClearsEverything) {
  in().AddBinding(kA, 'S');
  in().AddBinding(kB, platform::VK_LBUTTON);
  Key(SDL_SCANCODE_S, true);
  Button(SDL_BUTTON_LEFT, true);
  platform::WindowMessage wheel;
  wheel.msg = platform::WM_MOUSEWHEEL;
  wheel.wheelDelta = 120;
  in().OnMouseMessage(wheel);
  Step();
  ASSERT_TRUE(in().actions[kA].held);
  in().Reset();
  EXPECT_FALSE(in().keyDown['S']);
  EXPECT_FALSE(in().leftDown);
  EXPECT_EQ(in().wheelAccumulator, 0.0f);
  EXPECT_FALSE(in().actions[kA].held);
  EXPECT_EQ(in().actions[kA].codes, std::vector<int>{'S'});  // bindings stay
  Step();
  ExpectFlags(in().actions[kA], {false, false, false, false, false}, "after reset");
  ExpectFlags(in().actions[kB], {false, false, false, false, false}, "after reset");
}

TEST_F(ActionStateTest, CodesOutsideTheTablesAreInert) {
  // No pad: the controller codes are inert too.
  for (int code : {-1, 0, 256, 265, 266, 271, 272, 300, 1 << 20}) in().AddBinding(kA, code);
  in().AddBinding(-5, 'A');
  in().AddBinding(256, 'A');
  for (int vk = 0; vk < 256; ++vk) KeyboardProc(vk, true, false);
  KeyboardProc(-3, true, false);
  KeyboardProc(999, true, false);
  Step();
  // Code 0 reads the key array entry 0, which the loop above set.
  EXPECT_TRUE(in().actions[kA].held);
  in().actions[kA].codes.erase(in().actions[kA].codes.begin() + 1);
  in().Reset();
  for (int vk = 0; vk < 256; ++vk) KeyboardProc(vk, true, false);
  Step();
  EXPECT_FALSE(in().actions[kA].held);
}

TEST_F(ActionStateTest, WheelCountsPerStep) {
  platform::WindowMessage m;
  m.msg = platform::WM_MOUSEWHEEL;
  m.wheelDelta = 120;
  in().OnMouseMessage(m);
  m.wheelDelta = -240;
  in().OnMouseMessage(m);
  Step();
  EXPECT_EQ(in().wheel, -120.0f);
  Step();
  EXPECT_EQ(in().wheel, 0.0f);
}

// ---------------------------------------------------------------- editor clicks

class EditorControl : public GameControlBase {
 public:
  GameObject* GetPlayer() override { return nullptr; }
};

class EditorClickTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    control.mode = GameMode_Editor;
    g_gameControl = &control;
  }
  void TearDown() override {
    g_gameControl = nullptr;
    InputFixture::TearDown();
  }
  EditorControl control;
};

TEST_F(EditorClickTest, ClicksRightAfterAFocusChangeAreDropped) {
  struct Case {
    const char* name;
    int mode;
    int stampAgoMs;  // -1: never stamped
    bool leftAndRightKept;
  } cases[] = {
      {"editor, stamp unset", GameMode_Editor, -1, true},
      {"editor, 0.1 s", GameMode_Editor, 100, false},
      {"editor, 0.3 s", GameMode_Editor, 300, true},
      {"play, 0.1 s", GameMode_Play, 100, true},
  };
  for (const Case& c : cases) {
    Recreate();
    control.mode = c.mode;
    // Judged on the messages' clock: the clicks are stamped 10 s, whatever
    // the game clock says.
    GameTimer::gameTime = 90000;
    g_application.focusChangeTime = c.stampAgoMs < 0 ? GameTimer::NOT_SET : 10000 - c.stampAgoMs;
    for (const auto& [button, clicks] : {std::pair{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 1}}) {
      SDL_Event e = platform::FakeHost::ButtonEvent(button, true, clicks);
      e.button.timestamp = 10000;
      for (const platform::WindowMessage& m : platform::TranslateEvent(e, 0, 0).messages) g_input->OnMouseMessage(m);
    }
    EXPECT_EQ(in().leftDown, c.leftAndRightKept) << c.name;
    EXPECT_EQ(in().leftPressed, c.leftAndRightKept) << c.name;
    EXPECT_EQ(in().rightDown, c.leftAndRightKept) << c.name;
    EXPECT_EQ(in().rightDoubleClick, c.leftAndRightKept) << c.name;
    EXPECT_TRUE(in().middleDown) << c.name;
    EXPECT_TRUE(in().middlePressed) << c.name;
  }
}

// ---------------------------------------------------------------- cursor

class CursorTest : public InputFixture {
 protected:
  void TearDown() override {
    g_camera = nullptr;
    g_objectGroup.DeleteAll();
    InputFixture::TearDown();
  }
};

TEST_F(CursorTest, FirstUpdateAfterResetHasNoWorldDelta) {
  g_camera = new GameCamera(XForm2(0.0f, 0.0f), 50.0f, 150.0f, 1.0f, 1000.0f);
  host.state().cursor = {960, 180};
  Step();
  // Identity projection: the cursor maps onto -1..1 around the camera.
  EXPECT_NEAR(in().GetMouseWorldPosition().x, 0.5f, 1e-5f);
  EXPECT_NEAR(in().GetMouseWorldPosition().y, 0.5f, 1e-5f);
  EXPECT_EQ(in().cursorDelta, Vector2(960.0f, 180.0f));  // pixel delta from (0, 0)
  EXPECT_EQ(in().GetMouseWorldDelta(), Vector2());
  host.state().cursor = {320, 180};
  Step();
  EXPECT_NEAR(in().GetMouseWorldDelta().x, -1.0f, 1e-5f);
  EXPECT_EQ(in().cursorDelta, Vector2(-640.0f, 0.0f));
  GameControlBase::frameInterpolation = 0.25f;
  EXPECT_NEAR(in().GetInterpolatedMouseWorldPosition().x, 0.25f * 0.5f + 0.75f * -0.5f, 1e-5f);
  EXPECT_NEAR(in().GetInterpolatedMouseViewOffset().x, 0.25f * 0.5f + 0.75f * -0.5f, 1e-5f);
  in().Reset();
  host.state().cursor = {100, 100};
  Step();
  EXPECT_EQ(in().GetMouseWorldDelta(), Vector2());
}

TEST_F(CursorTest, NoCameraReadsZero) {
  host.state().cursor = {100, 50};
  Step();
  EXPECT_EQ(in().cursor, Vector2(100.0f, 50.0f));
  EXPECT_EQ(in().GetMouseWorldPosition(), Vector2());
  EXPECT_EQ(in().GetInterpolatedMouseWorldPosition(), Vector2());
}

}  // namespace
