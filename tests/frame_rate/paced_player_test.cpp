// The pacing the table relies on: at 58 frames a second every frame runs
// one fixed step; at 15, 5 and 2 a frame is clamped to 1/15 s, so it runs
// 3 or 4 steps and the game clock gains 1/15 s a frame whatever the wall
// clock did; and a gesture's events reach the first step of the frame
// their time falls in.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "engine/core/game_input.h"
#include "engine/core/game_timer.h"
#include "game/control/game_control.h"
#include "tests/frame_rate/paced_game.h"

namespace {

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
