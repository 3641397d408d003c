// A tap of the jump key on a slow frame: Space down and up between two
// fixed steps come to the loop in steps of their own, so the tap jumps as a
// press held over exactly one step does (a jump started, driven for one
// step), and as W and Up, the other jump keys, do.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>

#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "tests/support/booted_game.h"

namespace {

class TapJump : public BootedGame {
 protected:
  void Key(int scancode, bool down) { host.PushEvent(platform::FakeHost::KeyEvent(scancode, down)); }
  // The window system's events into the host's queue: a frame that runs no step.
  void Pump() { host.Frame(0.0); }
  // The car's highest rise over the 40 steps after `press` ran, then 120
  // steps to land and settle.
  float Rise(const std::function<void()>& press) {
    const float y0 = g_player->GetXFormWorld().GetPosition().y;
    press();
    float top = y0;
    for (int i = 0; i < 40; ++i) {
      Step();
      top = std::max(top, g_player->GetXFormWorld().GetPosition().y);
    }
    Step(120);
    return top - y0;
  }
};

TEST_F(TapJump, ATapBetweenTwoStepsJumpsAsAOneStepPressDoes) {
  LeaveTitleAndSettle(120);
  ASSERT_NE(g_player, nullptr);
  Pump();  // the first frame, which counts as 1/29 s, out of the way
  const float held = Rise([&] {
    Key(SDL_SCANCODE_SPACE, true);
    Pump();
    Step();
    Key(SDL_SCANCODE_SPACE, false);
    Pump();
  });
  ASSERT_GT(held, 0.5f) << "a press held over one step does not jump";
  for (int scancode : {SDL_SCANCODE_SPACE, SDL_SCANCODE_W, SDL_SCANCODE_UP}) {
    SCOPED_TRACE(scancode);
    const int jumps = PlayCount(sound_ids::kJump);
    const float tapped = Rise([&] {
      Key(scancode, true);
      Key(scancode, false);
      Pump();
    });
    EXPECT_EQ(PlayCount(sound_ids::kJump) - jumps, 1);
    EXPECT_NEAR(tapped, held, 0.05f * held);
  }
}

}  // namespace
