// Ray-cast bullets hand contact records to what they hit: the
// car's hull and wheels must take them like any other contact.
#include <gtest/gtest.h>

#include <string>

#include "engine/terrain/placed_objects.h"
#include "game/level/speed_booster.h"
#include "tests/player_weapons/player_weapons_fixture.h"

namespace {

class BulletRecordsTest : public PlayerWeaponsTest {};

TEST_F(BulletRecordsTest, HullAndWheelsTakeBulletRecords) {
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

// An enemy's shot passes the invisible sensor box of a booster, whether the
// box lies between the enemy and the car or the car stands inside it, and
// hits the car.
TEST_F(BulletRecordsTest, EnemyShotPassesABoostersBoxAndReachesTheCar) {
  StartAndSettle();
  struct Case {
    std::string name;
    float boxOffset;  // box centre from the car along x
    Vector2 halfSize;
  };
  const Case cases[] = {
      {"a box between the enemy and the car", -30.0f, {8, 8}},
      {"the car standing inside a long box", 0.0f, {25, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector2 car = CarPosition();
    GameObjectStub stub;
    stub.x = car.x + c.boxOffset;
    stub.y = car.y;
    stub.sx = c.halfSize.x;
    stub.sy = c.halfSize.y;
    SpeedBooster* booster = new SpeedBooster(stub);
    TestEnemy* enemy = new TestEnemy(car + Vector2(-75, 0));
    g_player->lastDamageTime = GameTimer::gameTime - 10000;  // out of the grace time
    const float energy = g_player->health;
    GameBullet* b = new GameBullet(XForm2(car + Vector2(-60, 0), 0.0f), enemy, 300.0f, nullptr, 4.0f,
                                   0.5f, 0);
    b->SetHasGravity(false);
    const int handle = b->GetHandle();
    for (int i = 0; i < 30 && !b->IsDestroyed(); ++i) Step();
    ASSERT_TRUE(b->IsDestroyed()) << "stopped by something";
    // The hull reaches 7.2 to the left of the car's centre.
    EXPECT_GT(b->GetXFormWorld().x, car.x - 9.0f) << "it died at the car, not at the box";
    EXPECT_LT(g_player->health, energy) << "the player took the hit";
    booster->Destroy();
    enemy->Destroy();
    Step(40);
    EXPECT_EQ(g_objectGroup.GetObjectFromHandle(handle), nullptr);
  }
}

}  // namespace
