// Ray-cast bullets hand shape-less contact records to what they hit: the
// car's hull and wheels must take them like any other contact.
#include <gtest/gtest.h>

#include <string>

#include "tests/player_weapons/player_weapons_fixture.h"

namespace {

class BulletRecordsTest : public PlayerWeaponsTest {};

TEST_F(BulletRecordsTest, HullAndWheelsTakeShapelessRecords) {
  StartAndSettle();
  struct Case {
    std::string name;
    Vector2 from;   // offset from the car
    float angle;
  };
  const Case cases[] = {
      {"from above onto the hull", {0, 40}, -TarvikMath::HALF_PI},
      {"from the right at wheel height", {40, -6}, TarvikMath::PI},
      {"from the left at wheel height", {-40, -6}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_player->lastDamageTime = GameTimer::gameTime - 10000;  // out of the grace time
    const float energy = g_player->health;
    GameBullet* b = new GameBullet(XForm2(CarPosition() + c.from, c.angle), nullptr, 300.0f,
                                   nullptr, 4.0f, 0.5f, 0);
    b->SetHasGravity(false);
    for (int i = 0; i < 30 && !b->IsDestroyed(); ++i) Step();
    EXPECT_TRUE(b->IsDestroyed()) << "stopped by the car";
    EXPECT_LT(g_player->health, energy) << "the player took the hit";
    Step(40);
  }
}

}  // namespace
