// Keys typed into the debug console during play, as the window system
// delivers them on a slow frame: "~", "r", "~" all before the next step
// must not restart the level (the console closes again before any step
// sees it open); an "r" typed once the console has closed does.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/game_console.h"
#include "game/control/resource_ids.h"
#include "tests/support/booted_game.h"

namespace {

class ConsoleKeysInPlay : public BootedGame {
 protected:
  void TearDown() override {
    GameConsole::GetInstance().active = false;
    GameConsole::GetInstance().inputLine.clear();
    BootedGame::TearDown();
  }
  void Tap(int scancode) {
    host.DispatchEvent(platform::FakeHost::KeyEvent(scancode, true));
    host.DispatchEvent(platform::FakeHost::KeyEvent(scancode, false));
  }
};

TEST_F(ConsoleKeysInPlay, AnRTypedIntoTheConsoleNeverRestartsTheLevel) {
  LeaveTitleAndSettle(30);
  // Each start of play, a restart too, plays the start-up sound once.
  const int starts = PlayCount(sound_ids::kStartup);
  Tap(SDL_SCANCODE_GRAVE);
  Tap(SDL_SCANCODE_R);
  Tap(SDL_SCANCODE_GRAVE);
  Step(3);
  EXPECT_EQ(PlayCount(sound_ids::kStartup), starts) << "the level restarted";
  GameConsole::GetInstance().Update(0.016f);
  EXPECT_EQ(GameConsole::GetInstance().inputLine, "r");
  // The console closed: the next r is the game's.
  Tap(SDL_SCANCODE_R);
  Step(3);
  EXPECT_EQ(PlayCount(sound_ids::kStartup), starts + 1) << "R no longer restarts";
}

}  // namespace
