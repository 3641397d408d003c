// A tap of the jump key on a slow frame: Space down and up between two
// fixed steps jumps as a press held over exactly one step does (a jump
// started, driven for one step), and as W and Up, the other jump keys, do.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>

#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "tests/support/booted_game.h"

namespace {

class TapJump : public BootedGame {
 protected:
  void Key(int scancode, bool down) { host.DispatchEvent(platform::FakeHost::KeyEvent(scancode, down)); }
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
  const float held = Rise([&] {
    Key(SDL_SCANCODE_SPACE, true);
    Step();
    Key(SDL_SCANCODE_SPACE, false);
  });
  ASSERT_GT(held, 0.5f) << "a press held over one step does not jump";
  for (int scancode : {SDL_SCANCODE_SPACE, SDL_SCANCODE_W, SDL_SCANCODE_UP}) {
    SCOPED_TRACE(scancode);
    const int jumps = PlayCount(sound_ids::kJump);
    const float tapped = Rise([&] {
      Key(scancode, true);
      Key(scancode, false);
    });
    EXPECT_EQ(PlayCount(sound_ids::kJump) - jumps, 1);
    EXPECT_NEAR(tapped, held, 0.05f * held);
  }
}

}  // namespace
