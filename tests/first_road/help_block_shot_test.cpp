// The help blocks on the goal route, shot the way their text says: the real
// car stands on the road beside each block, the cursor rests on the block and
// the blaster fires; the block's text shows in the popup with the car still
// on its wheels (no jump). The world checker's model of that shot (its speed,
// the gravity it falls with, the gun's height above the floor) is compared
// with the real game's here, so the checker's rule and the game agree.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"
#include "game/control/game_control.h"
#include "game/level/text_objects.h"
#include "tests/player_weapons/player_weapons_fixture.h"
#include "tools/worldgen/world_checker.h"

namespace {

class HelpBlockShot : public PlayerWeaponsTest {
 protected:
  void Restart() {
    held.clear();
    TearDown();
    SetUp();
  }

  GameHelpBlock* Block(int handle) const {
    return dynamic_cast<GameHelpBlock*>(g_objectGroup.GetObjectFromHandle(handle));
  }
  bool PopupShows(const GameHelpBlock& block) const {
    return g_popupMessage && std::string(g_popupMessage->text) == block.text && g_popupMessage->GetFade() > 0.0f;
  }
};

// The checker's shot is the real one: the blaster's speed, the world's
// gravity and the gun's height over the floor of a car at rest.
TEST_F(HelpBlockShot, TheCheckersShotIsTheBlastersShot) {
  StartAndSettle();
  EXPECT_FLOAT_EQ(Blaster()->def.speed, kCheckedShotSpeed);
  EXPECT_FLOAT_EQ(-GamePhysics::GetGravity(CarPosition()).y, kCheckedShotGravity);
  EXPECT_FLOAT_EQ(GamePhysics::GetGravity(CarPosition()).x, 0.0f);
  // The start's soil floor has its top at 2090.
  EXPECT_NEAR(Blaster()->GetXFormWorld().GetPosition().y - kGroundTop, kCheckedGunAboveFloor, 0.5f);
}

// Each help block of a route, from a place on the road on the side the route
// comes from (the floors: the surface road at 2090, the mining laser's room
// at -950, the booster room at -1270; the car rests 8 above them).
TEST_F(HelpBlockShot, EachRouteBlockShowsItsTextToAPlainShotFromTheRoad) {
  struct Case {
    const char* name;
    int handle;
    Vector2 road;
  };
  const Case cases[] = {
      {"the blaster's block, from 50 west of it", 37012, {-230.0f, 2098.0f}},
      {"the blaster's block, from 30 west of it", 37012, {-210.0f, 2098.0f}},
      {"the restart block, from 60 west of it", 37013, {240.0f, 2098.0f}},
      {"the restart block, from 40 east of it", 37013, {340.0f, 2098.0f}},
      {"the mining laser's block, from the laser's room east of it", 37016, {1040.0f, -942.0f}},
      {"the boosters' block, from the booster room east of it", 37017, {-600.0f, -1262.0f}},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) Restart();
    first = false;
    LeaveTitleAt(c.road);
    ASSERT_NE(g_player, nullptr);
    Step(60);
    GameHelpBlock* block = Block(c.handle);
    ASSERT_NE(block, nullptr) << "no help block " << c.handle << " near the car";
    const Vector2 at = block->GetXFormWorld().GetPosition();
    const float restY = CarPosition().y;
    EXPECT_NEAR(restY, c.road.y, 2.0f) << "the car does not rest on the road";
    // The camera follows the cursor a little: point again until the gun has turned.
    for (int i = 0; i < 60; ++i) {
      PointCursorAt(at);
      Step();
    }
    ASSERT_FALSE(PopupShows(*block));
    Blaster()->heat = 0.0f;
    Hold(kActionBlaster);
    bool shown = false;
    for (int i = 0; i < 90 && !shown; ++i) {
      PointCursorAt(at);
      Step();
      shown = PopupShows(*block);
      EXPECT_NEAR(CarPosition().y, restY, 2.0f) << "the car left the road";
    }
    Release(kActionBlaster);
    EXPECT_TRUE(shown) << "no shot reached the block at (" << at.x << ", " << at.y << ") from (" << CarPosition().x
                       << ", " << CarPosition().y << ")";
  }
}

}  // namespace
