// The host's message queue: which messages each step's delivery hands over,
// the state of the stream at each message (modifiers, cursor, focus), what
// acts at once, and the bounds that keep a loop without steps working.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/event_translator.h"
#include "tests/support/fake_host.h"

namespace {

using namespace platform;

SDL_Event Motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event PadButton(int button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = static_cast<Uint8>(button);
  return e;
}

SDL_Event QuitEvent() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

// A short name of a message: "A+" key down, "A-" up, "A+r" a repeat,
// "L+"/"R-" buttons, "m10" a move to x 10, "c:a" a character, "pad0+".
std::string Label(const WindowMessage& m) {
  switch (m.msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return std::string(1, static_cast<char>(m.vk)) + "+" + (m.repeat ? "r" : "");
    case WM_KEYUP:
    case WM_SYSKEYUP: return std::string(1, static_cast<char>(m.vk)) + "-";
    case WM_CHAR: return "c:" + std::string(1, static_cast<char>(m.ch));
    case WM_MOUSEMOVE: return "m" + std::to_string(m.x);
    case WM_LBUTTONDOWN: return "L+";
    case WM_LBUTTONUP: return "L-";
    case WM_RBUTTONDOWN: return "R+";
    case WM_RBUTTONUP: return "R-";
    case WM_MOUSEWHEEL: return "w";
    case WM_PADBUTTONDOWN: return "pad" + std::to_string(m.vk) + "+";
    case WM_PADBUTTONUP: return "pad" + std::to_string(m.vk) + "-";
    case WM_SIZE: return "size";
    default: return "?";
  }
}

using Steps = std::vector<std::vector<std::string>>;

class MessageQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    Callbacks c;
    c.keyboard = [this](int, bool, bool, bool, bool) { return keysAreText; };
    c.msgProc = [this](const WindowMessage& m) {
      if (steps.empty()) steps.emplace_back();
      steps.back().push_back(Label(m));
      messages.push_back(m);
      return false;
    };
    c.onResetDevice = [this](const BackBufferDesc&) {
      if (!steps.empty()) steps.back().push_back("reset");
      return true;
    };
    // A loop of `stepsPerFrame` steps, each taking its messages first.
    c.onFrameMove = [this](double, float) {
      for (int i = 0; i < stepsPerFrame; ++i) {
        steps.emplace_back();
        host.DeliverStepMessages();
      }
    };
    host.SetCallbacks(c);
    ASSERT_EQ(host.Start(), 0);
    host.Frame(0.01);  // the loop has started taking its messages
    steps.clear();
    messages.clear();
  }

  // The steps that took anything.
  Steps Taken() const {
    Steps out;
    for (const auto& s : steps)
      if (!s.empty()) out.push_back(s);
    return out;
  }

  FakeHost host;
  Steps steps;
  std::vector<WindowMessage> messages;
  int stepsPerFrame = 64;
  bool keysAreText = false;
};

TEST_F(MessageQueueTest, EachStepTakesTheMovesBeforeAChangeOrThatChangeAlone) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    bool keysAreText;
    Steps expected;
  };
  const Case cases[] = {
      {"a stroke: its press and release each in a step of their own, the moves between them held",
       {Motion(10, 5), FakeHost::ButtonEvent(SDL_BUTTON_LEFT, true, 1, 10, 5), Motion(20, 5), Motion(30, 5),
        FakeHost::ButtonEvent(SDL_BUTTON_LEFT, false, 1, 30, 5), Motion(40, 5)},
       false,
       {{"m10"}, {"L+"}, {"m20", "m30"}, {"L-"}, {"m40"}}},
      {"a chord sent at one moment is one change a step",
       {FakeHost::KeyEvent(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL), FakeHost::KeyEvent(SDL_SCANCODE_Z, true, KMOD_LCTRL),
        FakeHost::KeyEvent(SDL_SCANCODE_Z, false, KMOD_LCTRL), FakeHost::KeyEvent(SDL_SCANCODE_LCTRL, false)},
       false,
       {{"\x11+"}, {"Z+", "c:\x1a"}, {"Z-"}, {"\x11-"}}},
      {"two clicks of one button, and two buttons, are four steps",
       {FakeHost::ButtonEvent(SDL_BUTTON_LEFT, true), FakeHost::ButtonEvent(SDL_BUTTON_RIGHT, true),
        FakeHost::ButtonEvent(SDL_BUTTON_RIGHT, false), FakeHost::ButtonEvent(SDL_BUTTON_LEFT, false)},
       false,
       {{"L+"}, {"R+"}, {"R-"}, {"L-"}}},
      {"a key's auto-repeats and its text go with its down",
       {FakeHost::KeyEvent(SDL_SCANCODE_A, true), FakeHost::TextEvent("a"),
        FakeHost::KeyEvent(SDL_SCANCODE_A, true, 0, true), FakeHost::KeyEvent(SDL_SCANCODE_A, false)},
       false,
       {{"A+", "c:a", "A+r"}, {"A-"}}},
      {"keys a text entry takes make no steps of their own",
       {FakeHost::KeyEvent(SDL_SCANCODE_A, true), FakeHost::TextEvent("a"), FakeHost::KeyEvent(SDL_SCANCODE_A, false),
        FakeHost::KeyEvent(SDL_SCANCODE_A, true), FakeHost::TextEvent("a"), FakeHost::KeyEvent(SDL_SCANCODE_A, false)},
       true,
       {{"A+", "c:a", "A-", "A+", "c:a", "A-"}}},
      {"a pad button tapped between two polls is a press and a release",
       {PadButton(SDL_CONTROLLER_BUTTON_START, true), PadButton(SDL_CONTROLLER_BUTTON_START, false)},
       false,
       {{"pad7+"}, {"pad7-"}}},
      {"the wheel goes with the moves",
       {Motion(10, 5), FakeHost::WheelEvent(1.0f), Motion(20, 5), FakeHost::KeyEvent(SDL_SCANCODE_A, true)},
       false,
       {{"m10", "w", "m20"}, {"A+"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keysAreText = c.keysAreText;
    steps.clear();
    for (const SDL_Event& e : c.events) host.PushEvent(e);
    host.Frame(0.1);
    EXPECT_EQ(Taken(), c.expected);
    EXPECT_EQ(host.QueuedEventCount(), 0u);
  }
}

TEST_F(MessageQueueTest, WhatActsAtOnceWaitsForTheStepsBeforeItAndRunsBeforeTheRest) {
  // A stroke, Alt+Enter and a key after it, in one frame: the stroke's steps
  // run, the device reset comes at the next iteration's start, then the key.
  host.PushEvent(FakeHost::ButtonEvent(SDL_BUTTON_LEFT, true));
  host.PushEvent(Motion(50, 5));
  host.PushEvent(FakeHost::ButtonEvent(SDL_BUTTON_LEFT, false, 1, 50, 5));
  host.PushEvent(FakeHost::KeyEvent(SDL_SCANCODE_RETURN, true, KMOD_LALT));
  host.PushEvent(FakeHost::KeyEvent(SDL_SCANCODE_B, true));
  host.Frame(0.1);
  EXPECT_EQ(Taken(), (Steps{{"L+"}, {"m50"}, {"L-"}}));
  EXPECT_FALSE(host.StepMessagesWaiting());  // only Alt+Enter at the head
  steps.clear();
  steps.emplace_back();
  host.Frame(0.1);
  EXPECT_EQ(Taken(), (Steps{{"\r+", "reset"}, {"B+"}}));

  // A quit after a key: the key's step runs, then the loop ends; what came
  // after the quit is never handed over.
  host.Frame(0.1);  // the new size's message
  steps.clear();
  host.PushEvent(FakeHost::KeyEvent(SDL_SCANCODE_A, true));
  host.PushEvent(QuitEvent());
  host.PushEvent(FakeHost::KeyEvent(SDL_SCANCODE_C, true));
  EXPECT_TRUE(host.Frame(0.1));
  EXPECT_EQ(Taken(), (Steps{{"A+"}}));
  EXPECT_FALSE(host.Frame(0.1));
}

TEST_F(MessageQueueTest, OnlyTheHotKeysActAtOnceOtherKeysGoByTheSteps) {
  // A key after a key, each in one frame: a hot key waits at the queue's
  // head for the next iteration, every other key is handed over by the steps.
  struct Case {
    const char* name;
    SDL_Event key;
    bool escapeQuits;
    bool actsAtOnce;
  };
  const Case cases[] = {
      {"Alt+Enter resets the device", FakeHost::KeyEvent(SDL_SCANCODE_RETURN, true, KMOD_LALT), true, true},
      {"Enter without Alt is a key", FakeHost::KeyEvent(SDL_SCANCODE_RETURN, true), true, false},
      {"Enter let go under Alt is a key", FakeHost::KeyEvent(SDL_SCANCODE_RETURN, false, KMOD_LALT), true, false},
      {"Escape let go is a key", FakeHost::KeyEvent(SDL_SCANCODE_ESCAPE, false), true, false},
      {"Escape where it does not quit is a key", FakeHost::KeyEvent(SDL_SCANCODE_ESCAPE, true), false, false},
      {"Alt+Escape is a key", FakeHost::KeyEvent(SDL_SCANCODE_ESCAPE, true, KMOD_LALT), true, false},
      // Last: the quit ends the loop.
      {"Escape where it quits", FakeHost::KeyEvent(SDL_SCANCODE_ESCAPE, true), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.SetHotkeyHandling(true, c.escapeQuits, true);
    host.PushEvent(FakeHost::KeyEvent(SDL_SCANCODE_A, true));
    host.PushEvent(c.key);
    ASSERT_TRUE(host.Frame(0.1));
    EXPECT_EQ(host.QueuedEventCount(), c.actsAtOnce ? 1u : 0u);
    EXPECT_FALSE(host.StepMessagesWaiting());
    // Drain: the hot key at the head, then a reset's new size.
    host.Frame(0.1);
    host.Frame(0.1);
  }
}

TEST_F(MessageQueueTest, MessagesCarryTheModifiersAndButtonsOfTheirOwnMoment) {
  // The window system reports the batch's end (nothing held); each message
  // has the state the events before it left.
  host.PushEvent(FakeHost::ButtonEvent(SDL_BUTTON_RIGHT, true));
  host.PushEvent(FakeHost::KeyEvent(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT));
  host.PushEvent(FakeHost::ButtonEvent(SDL_BUTTON_LEFT, true));
  host.PushEvent(FakeHost::ButtonEvent(SDL_BUTTON_LEFT, false));
  host.PushEvent(FakeHost::KeyEvent(SDL_SCANCODE_LSHIFT, false));
  host.PushEvent(FakeHost::ButtonEvent(SDL_BUTTON_RIGHT, false));
  host.state().modState = 0;
  host.state().mouseButtons = 0;
  host.Frame(0.1);
  std::vector<std::pair<std::string, uint32_t>> seen;
  for (const WindowMessage& m : messages)
    if (IsMouseButtonMessage(m.msg)) seen.emplace_back(Label(m), m.buttons);
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"R+", MK_RBUTTON},
      {"L+", MK_RBUTTON | MK_LBUTTON | MK_SHIFT},
      {"L-", MK_RBUTTON | MK_SHIFT},
      {"R-", 0},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(MessageQueueTest, CursorAndFocusReadAsTheMessagesHandedOverLeaveThem) {
  stepsPerFrame = 0;  // a frame that runs no step
  host.state().cursor = {400, 300};  // the window system's: the batch's end
  host.PushEvent(Motion(100, 10));
  host.PushEvent(FakeHost::ButtonEvent(SDL_BUTTON_LEFT, true, 1, 120, 10));
  host.PushEvent(Motion(130, 10));
  host.SetFocus(false);
  host.Frame(0.001);
  const uint32_t pumped = host.state().milli;
  EXPECT_EQ(host.QueuedEventCount(), 4u);  // kept for the next step
  EXPECT_TRUE(host.HasKeyboardFocus());    // the loss is not handed over yet
  host.DeliverStepMessages();
  EXPECT_EQ(host.GetCursorClientPos().x, 100);
  host.DeliverStepMessages();
  EXPECT_EQ(host.GetCursorClientPos().x, 120);
  host.DeliverStepMessages();
  // No mouse message queued: the window system's reading (in the fake the
  // batch's end it was told).
  EXPECT_EQ(host.GetCursorClientPos().x, 400);
  EXPECT_TRUE(host.HasKeyboardFocus());
  host.Frame(0.001);  // the focus loss acts at the iteration's start
  EXPECT_FALSE(host.HasKeyboardFocus());
  EXPECT_EQ(host.FocusChangeTime(), pumped);
}

TEST_F(MessageQueueTest, TheQueueStaysBoundedAndDropsNothing) {
  stepsPerFrame = 0;
  const int pushed = static_cast<int>(HostCore::kMaxQueuedEvents) + 100;
  for (int i = 0; i < pushed; ++i) host.PushEvent(Motion(i, 0));
  host.Frame(0.001);
  EXPECT_LE(host.QueuedEventCount(), HostCore::kMaxQueuedEvents);
  // The oldest went at once; the rest come with the next steps, in order.
  while (host.DeliverStepMessages()) {
  }
  ASSERT_EQ(static_cast<int>(messages.size()), pushed);
  for (int i = 0; i < pushed; ++i) ASSERT_EQ(messages[static_cast<size_t>(i)].x, i);
}

TEST_F(MessageQueueTest, ALoopThatRunsNoStepStillGetsItsMessagesAndQuits) {
  stepsPerFrame = 0;  // a time scale of 0
  host.PushEvent(FakeHost::KeyEvent(SDL_SCANCODE_A, true));
  host.PushEvent(FakeHost::KeyEvent(SDL_SCANCODE_A, false));
  host.PushEvent(QuitEvent());
  // Short frames without a step keep the messages for the next step...
  EXPECT_TRUE(host.Frame(0.01));
  EXPECT_TRUE(host.Frame(0.01));
  EXPECT_EQ(host.QueuedEventCount(), 3u);
  // ...until none has run for a quarter of a second: then all go at once.
  int frames = 0;
  while (host.Frame(0.05) && frames < 20) ++frames;
  EXPECT_LT(frames, 8);
  EXPECT_TRUE(host.QuitRequested());
  EXPECT_EQ(messages.size(), 2u);
}

}  // namespace
