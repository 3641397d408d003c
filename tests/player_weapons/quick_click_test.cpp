// A click shorter than a step: the button goes down and up before the next
// fixed step reads the input. The real loop on the fake host carries the
// messages, so a click at a low frame rate must still fire.
#include <gtest/gtest.h>

#include <SDL.h>

#include "tests/player_weapons/player_weapons_fixture.h"

namespace {

class QuickClickTest : public PlayerWeaponsTest {
 protected:
  // Down and up in one message batch, then the loop runs a few frames of
  // one fixed step each.
  void QuickClick(int sdlButton) {
    host.Button(sdlButton, true, 1, kCursorX, kCursorY);
    host.Button(sdlButton, false, 1, kCursorX, kCursorY);
    host.Frames(6, 1.0 / 58.0);
  }
  // Right of the car and a little above: in reach of both weapons.
  static constexpr int kCursorX = 900;
  static constexpr int kCursorY = 300;
};

TEST_F(QuickClickTest, DownAndUpBetweenTwoStepsFiresOneBlasterShotAndOneMissile) {
  StartAndSettle();
  g_player->missiles = g_player->maxMissiles = 5;
  SetCursor(kCursorX, kCursorY);
  host.Frames(30, 1.0 / 58.0);  // the blaster cools and settles on its aim
  ASSERT_TRUE(MadeSince<PlayerBlasterProjectile>(1).empty());

  int mark = Mark();
  QuickClick(SDL_BUTTON_LEFT);
  EXPECT_EQ(MadeSince<PlayerBlasterProjectile>(mark).size(), 1u) << "a left click fires one shot";
  EXPECT_TRUE(MadeSince<PlayerMissileProjectile>(mark).empty());

  host.Frames(30, 1.0 / 58.0);  // past the blaster's period
  mark = Mark();
  QuickClick(SDL_BUTTON_RIGHT);
  EXPECT_EQ(MadeSince<PlayerMissileProjectile>(mark).size(), 1u) << "a right click fires one missile";
  EXPECT_TRUE(MadeSince<PlayerBlasterProjectile>(mark).empty());
  EXPECT_EQ(g_player->missiles, 4);

  // Two quick clicks half a second apart fire two missiles (the launcher's
  // period is 0.5 s).
  host.Frames(30, 1.0 / 58.0);
  QuickClick(SDL_BUTTON_RIGHT);
  host.Frames(30, 1.0 / 58.0);
  QuickClick(SDL_BUTTON_RIGHT);
  EXPECT_EQ(g_player->missiles, 2);
}

}  // namespace
