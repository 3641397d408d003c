// The pacing the table relies on: at 58 frames a second every frame runs
// one fixed step; at 15, 5 and 2 a frame is clamped to 1/15 s, so it runs
// 3 or 4 steps and the game clock gains 1/15 s a frame whatever the wall
// clock did; and a gesture's events reach the first step of the frame
// their time falls in. The hand's events reach the host as SDL would hand
// them over: a button down with SDL's click count, the window's focus and
// the pad as the batch leaves them, and the host's clock deciding the
// frame of each event.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "engine/core/game_input.h"
#include "platform/window_message.h"
#include "engine/core/game_timer.h"
#include "game/control/game_control.h"
#include "tests/frame_rate/paced_game.h"

namespace {

// A host with no engine: its message handler records what each frame hands over.
struct RecordingHost {
  RecordingHost() {
    platform::Callbacks c;
    c.onFrameMove = [this](double, float) {
      ++frame;
      // The frame's own wait (a sleeping loop); the host's idle sleep
      // without a device does not count.
      if (sleepMs > 0) host.Advance(sleepMs / 1000.0);
      focusedInFrame.push_back(host.state().focused);
    };
    c.msgProc = [this](const platform::WindowMessage& m) {
      messages.push_back({m.msg, frame + 1});
      return false;
    };
    host.SetCallbacks(c);
    host.state().sleepAdvancesClock = false;
  }
  // The frames (from 1) in which messages of this number came.
  std::vector<int> FramesOf(uint32_t msg) const {
    std::vector<int> out;
    for (const auto& [m, f] : messages)
      if (m == msg) out.push_back(f);
    return out;
  }
  platform::FakeHost host;
  int frame = 0;
  int sleepMs = 0;
  std::vector<std::pair<uint32_t, int>> messages;
  std::vector<bool> focusedInFrame;
};

TEST(PacedPlayerTest, ButtonDownsCarrySdlsClickCount) {
  RecordingHost r;
  paced::PacedPlayer player(r.host, 58);
  paced::Script s;
  // A double click, its third click, a click after the double-click time,
  // and one too far from the last.
  s.Move(100, 100).Down(paced::kLeftButton).At(50).Up(paced::kLeftButton);
  s.At(200).Move(110, 105).Down(paced::kLeftButton).At(250).Up(paced::kLeftButton);
  s.At(400).Down(paced::kLeftButton).At(450).Up(paced::kLeftButton);
  s.At(1000).Down(paced::kLeftButton).At(1050).Up(paced::kLeftButton);
  s.At(1200).Move(150, 105).Down(paced::kLeftButton).At(1250).Up(paced::kLeftButton);
  // Another button does not count on the left's clicks.
  s.At(1300).Down(paced::kRightButton).At(1320).Up(paced::kRightButton);
  ASSERT_TRUE(player.Play(s));
  std::vector<uint32_t> downs;
  for (const auto& [m, f] : r.messages)
    if (m == platform::WM_LBUTTONDOWN || m == platform::WM_LBUTTONDBLCLK || m == platform::WM_RBUTTONDOWN ||
        m == platform::WM_RBUTTONDBLCLK)
      downs.push_back(m);
  EXPECT_EQ(downs, (std::vector<uint32_t>{platform::WM_LBUTTONDOWN, platform::WM_LBUTTONDBLCLK,
                                          platform::WM_LBUTTONDOWN, platform::WM_LBUTTONDOWN,
                                          platform::WM_LBUTTONDOWN, platform::WM_RBUTTONDOWN}));
}

TEST(PacedPlayerTest, AFrameThatSleepsMovesTheLaterEventsOn) {
  for (int sleep : {0, 100}) {
    RecordingHost r;
    r.sleepMs = sleep;
    paced::PacedPlayer player(r.host, 58);
    paced::Script s;
    s.Move(10, 10).At(50).Move(20, 20).At(300).Move(30, 30);
    ASSERT_TRUE(player.Play(s));
    // Frames of 17.24 ms; with 100 ms of sleep in each, 117.24 ms, the
    // sleep coming after the frame took its events.
    const std::vector<int> expected = sleep ? std::vector<int>{1, 2, 4} : std::vector<int>{1, 3, 18};
    EXPECT_EQ(r.FramesOf(platform::WM_MOUSEMOVE), expected) << sleep << " ms of sleep a frame";
  }
}

TEST(PacedPlayerTest, TheWindowsStateIsTheBatchsEnd) {
  RecordingHost r;
  paced::PacedPlayer player(r.host, 5);
  paced::Script s;
  // Lost and back within one frame; lost over the next; back in the third.
  s.Focus(false).At(20).Focus(true).At(250).Focus(false).At(450).Focus(true);
  s.At(460).PadDown(4).At(470).PadDown(5).At(480).PadUp(4);
  ASSERT_TRUE(player.Play(s));
  EXPECT_EQ(r.focusedInFrame, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(r.FramesOf(platform::WM_KILLFOCUS), (std::vector<int>{1, 2}));
  EXPECT_EQ(r.FramesOf(platform::WM_SETFOCUS), (std::vector<int>{1, 3}));
  EXPECT_EQ(r.host.state().pad.button[4], 0);
  EXPECT_EQ(r.host.state().pad.button[5], 0x80);
}

TEST(PacedPlayerTest, FramesRunTheStepsTheLoopsClampGives) {
  for (const paced::Pace& pace : paced::kPaces) {
    PacedGame game;
    game.Begin(PacedGame::Start::Play, nullptr);
    paced::PacedPlayer player(game.host, pace.framesPerSecond);
    ASSERT_TRUE(player.Frame());  // the loop's first frame counts as 1/29 s
    const int firstStep = game.control->stepCount;
    std::vector<int> perFrame;
    for (int i = 0; i < 60; ++i) {
      const int before = game.control->stepCount;
      ASSERT_TRUE(player.Frame());
      perFrame.push_back(game.control->stepCount - before);
    }
    const int steps = game.control->stepCount - firstStep;
    for (int n : perFrame) {
      if (pace.framesPerSecond == 58) {
        EXPECT_EQ(n, 1) << pace.name;
      } else {
        EXPECT_TRUE(n == 3 || n == 4) << pace.name << ": " << n << " steps in a frame";
      }
    }
    // 60 frames of 1/58 s, or of 1/15 s after the clamp.
    const double gameSeconds = pace.framesPerSecond == 58 ? 60.0 / 58.0 : 60.0 / 15.0;
    EXPECT_NEAR(steps, gameSeconds * 58.0, 1.0) << pace.name;
    game.End();
  }
}

TEST(PacedPlayerTest, AnEventReachesTheFirstStepOfItsFrame) {
  for (const paced::Pace& pace : paced::kPaces) {
    PacedGame game;
    game.Begin(PacedGame::Start::Play, nullptr);
    paced::PacedPlayer player(game.host, pace.framesPerSecond);
    ASSERT_TRUE(player.Idle(4));
    // J goes down 5 ms into a gesture, K 5 ms into its second frame (keys
    // that play leaves alone): K first shows one frame's steps after J.
    int jAt = -1, kAt = -1;
    SetGameInputActionSource([&](GameInput& in) {
      if (jAt < 0 && in.keyDown['J']) jAt = g_gameControl->stepCount;
      if (kAt < 0 && in.keyDown['K']) kAt = g_gameControl->stepCount;
    });
    const int firstStep = game.control->stepCount + 1;
    paced::Script s;
    s.At(5).Down(SDL_SCANCODE_J).At(1000 / pace.framesPerSecond + 5).Down(SDL_SCANCODE_K);
    ASSERT_TRUE(player.Play(s));
    SetGameInputActionSource({});
    EXPECT_EQ(jAt, firstStep) << pace.name;
    if (pace.framesPerSecond == 58) {
      EXPECT_EQ(kAt - jAt, 1) << pace.name;
    } else {
      EXPECT_TRUE(kAt - jAt == 3 || kAt - jAt == 4) << pace.name << ": " << kAt - jAt;
    }
    game.End();
  }
}

}  // namespace
