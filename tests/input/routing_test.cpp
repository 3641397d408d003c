// The engine's default bindings, and mouse messages routed through the
// window-message handler into the input manager.
#include <vector>

#include "engine/core/game_gui_base.h"
#include "tests/input/input_fixture.h"

namespace {

using namespace platform;

// GetPlayer answers null, so nothing routed in these tests can count on a player being there.
class RoutingControl : public GameControlBase {
 public:
  GameObject* GetPlayer() override { return nullptr; }
};

// Stands in for the GUI's side of the routing: MsgProc ignores the message and returns the flag,
// so a test decides beforehand whether the GUI takes what comes next.
class SwitchGui : public GameGuiBase {
 public:
  bool MsgProc(const WindowMessage&) override { return handles; }
  bool handles = false;
};

class RoutingTest : public InputFixture {
 protected:
  // The base fixture is set up first, then the globals are pointed at this fixture's own members.
  // TearDown goes the other way, so neither global is left pointing at a destroyed member.
  void SetUp() override {
    InputFixture::SetUp();
    g_gameControl = &control;
    g_gameGui = &gui;
  }
  void TearDown() override {
    g_gameGui = nullptr;
    g_gameControl = nullptr;
    InputFixture::TearDown();
  }
  RoutingControl control;
  SwitchGui gui;
};

TEST_F(RoutingTest, EngineDefaultBindings) {
  control.SetupBindings();
  // The index is the action number, and an empty list means the action has no key. A key may serve
  // several actions: 'Z' is at 26 and 29, 'X' at 23 and 30, 'S' at 32 and 40.
  const std::vector<int> expected[46] = {
      {},          {VK_LBUTTON}, {VK_MBUTTON}, {VK_RBUTTON}, {VK_CONTROL}, {VK_SHIFT}, {VK_MENU},   {VK_TAB},
      {VK_SPACE},  {VK_F4},      {VK_F1},      {VK_F2},      {VK_F3},      {VK_F5},    {VK_F6},     {},
      {VK_UP},     {VK_DOWN},    {VK_RIGHT},   {VK_LEFT},    {'3'},        {'1'},      {'2'},       {'X'},
      {'C'},       {'V'},        {'Z'},        {'Y'},        {'M'},        {'Z'},      {'X'},       {'W'},
      {'S'},       {'A'},        {'D'},        {},           {},           {},         {'E'},       {'Q'},
      {'S'},       {'L'},        {VK_INSERT},  {VK_DELETE},  {'G'},        {'B'},
  };
  for (int a = 0; a < GameInput::kActionCount; ++a) {
    // Actions from 46 up to kActionCount must have no codes, so a default binding added past the
    // table fails here.
    const std::vector<int> want = a < 46 ? expected[a] : std::vector<int>{};
    EXPECT_EQ(in().actions[a].codes, want) << "action " << a;
  }
}

// One notch is worth 120 and is added once whatever the GUI answers, then again if the GUI
// declines: 1.0 gives 240, or 120 when taken. Half a notch declined gives 60 twice, so 120. Since
// 240 is followed by -240 and not by 0, the wheel value covers one step and does not add up across
// cases.
TEST_F(RoutingTest, WheelCountsTwiceUnlessTheGuiTakesIt) {
  struct Case {
    float preciseY;
    bool flipped;
    bool guiHandles;
    float wheel;
  } cases[] = {
      {1.0f, false, false, 240.0f}, {-1.0f, false, false, -240.0f}, {1.0f, true, false, -240.0f},
      {0.5f, false, false, 120.0f}, {1.0f, false, true, 120.0f},
  };
  for (const Case& c : cases) {
    gui.handles = c.guiHandles;
    const TranslatedEvent t = TranslateEvent(FakeHost::WheelEvent(c.preciseY, c.flipped), 0, 0);
    for (const WindowMessage& m : t.messages) MsgProc(m);
    Step();
    EXPECT_EQ(in().wheel, c.wheel) << c.preciseY << " flipped=" << c.flipped << " gui=" << c.guiHandles;
  }
}

TEST_F(RoutingTest, ButtonsTheGuiTakesNeverReachTheInput) {
  // Action 1 serves as the probe: the left button's state is read through its held and released
  // flags.
  in().AddBinding(1, VK_LBUTTON);
  gui.handles = true;
  for (const WindowMessage& m : TranslateEvent(FakeHost::ButtonEvent(SDL_BUTTON_LEFT, true), 0, 0).messages) MsgProc(m);
  Step();
  EXPECT_FALSE(in().actions[1].held);
  // A drag from the world released over the GUI must still release the button.
  gui.handles = false;
  for (const WindowMessage& m : TranslateEvent(FakeHost::ButtonEvent(SDL_BUTTON_LEFT, true), 0, 0).messages) MsgProc(m);
  Step();
  ASSERT_TRUE(in().actions[1].held);
  for (const WindowMessage& m : TranslateEvent(FakeHost::ButtonEvent(SDL_BUTTON_LEFT, false), 0, 0).messages) MsgProc(m);
  Step();
  EXPECT_TRUE(in().actions[1].released);
}

// A button held over the world and let go over the GUI (a control, an open
// prompt, anything that takes the up): the input still sees it go up, and
// the capture taken at its press ends.
TEST_F(RoutingTest, AButtonUpTheGuiTakesStillReleasesTheButton) {
  struct Case {
    const char* name;
    int sdlButton, binding;
  } cases[] = {
      {"left", SDL_BUTTON_LEFT, VK_LBUTTON},
      {"right", SDL_BUTTON_RIGHT, VK_RBUTTON},
      {"middle", SDL_BUTTON_MIDDLE, VK_MBUTTON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in().Reset();
    // Assigning the list replaces earlier codes, so in each round action 1 answers to this case's
    // button alone.
    in().actions[1].codes = {c.binding};
    gui.handles = false;
    for (const WindowMessage& m : TranslateEvent(FakeHost::ButtonEvent(c.sdlButton, true), 0, 0).messages) MsgProc(m);
    Step();
    ASSERT_TRUE(in().actions[1].held);
    ASSERT_TRUE(host.state().capture);
    gui.handles = true;
    for (const WindowMessage& m : TranslateEvent(FakeHost::ButtonEvent(c.sdlButton, false), 0, 0).messages) MsgProc(m);
    Step();
    EXPECT_TRUE(in().actions[1].released);
    EXPECT_FALSE(in().actions[1].held);
    EXPECT_FALSE(host.state().capture);
    // A further step without messages shows that the button is really up, and not just reported as
    // released for one step.
    Step();
    EXPECT_FALSE(in().actions[1].held) << "the button stays down after the GUI took its release";
  }
}

}  // namespace
