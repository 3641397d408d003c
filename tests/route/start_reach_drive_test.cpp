// A scripted drive of the real car in the built-in world, off the first
// road: a new car backed up west from the start over the crystal hill into
// the pool, then driven forward out of the pool and back to the start. The
// energy the crystals take is lost only after their warning has been in
// view, the car climbs out of the pool without a jump, and a jump carries it
// over the crystals as the warning says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "game/player/player.h"
#include "tests/route/vehicle_calibration.h"
#include "tests/support/player_actions.h"
#include "tools/worldgen/world_generator.h"

namespace {

constexpr float kDriveStartX = -890.0f;
// The crystal hill's warning (its record in the built-in world) and the
// pool's floor (from -1460 to -1340, 40 under the ground at 2090, its sides
// one per tile).
constexpr int kWarningHandle = 37100;
constexpr float kPoolMiddleX = -1400.0f;
constexpr float kHillEastFoot = -1050.0f;
constexpr float kHillWestFoot = -1250.0f;
constexpr float kPoolFloorTop = 2050.0f;
// The play view around the car, as the world checker takes it.
constexpr float kDriveViewHalfWidth = 140.0f;
constexpr float kDriveViewBelowCar = 67.5f;
constexpr float kDriveViewAboveCar = 107.5f;
// About 10 s each way, at the 58 steps a second of the fixed step.
constexpr int kDriveLegSteps = 600;
constexpr int kPoolSettleSteps = 90;

Vector2 DrivenCar() { return g_player->GetXFormWorld().GetPosition(); }

std::optional<Vector2> WarningPosition() {
  const WorldData world = GenerateBuiltinWorld();
  for (const WorldPatchData& p : world.patches)
    for (const GameObjectStub& s : p.stubs)
      if (s.handle == kWarningHandle) return Vector2(s.x, s.y);
  return std::nullopt;
}

bool InView(const Vector2& at) {
  const Vector2 c = DrivenCar();
  return std::fabs(at.x - c.x) <= kDriveViewHalfWidth && at.y >= c.y - kDriveViewBelowCar &&
         at.y <= c.y + kDriveViewAboveCar;
}

using StartReachDrive = VehicleCalibration;

TEST_F(StartReachDrive, BackingUpWestIntoThePoolAndDrivingBackOut) {
  LeaveTitleAndSettle(kPoolSettleSteps);
  ASSERT_TRUE(g_player && g_player->IsCarBuilt());
  const float energyAtStart = g_player->health;
  const std::optional<Vector2> warning = WarningPosition();
  ASSERT_TRUE(warning) << "no crystal warning in the world";

  // West, backing up, until the car rests in the pool.
  bool warningSeen = false, lostEnergy = false;
  Hold(kActionBack);
  for (int i = 0; i < kDriveLegSteps && DrivenCar().x > kPoolMiddleX; ++i) {
    Step();
    if (!lostEnergy && g_player->health < energyAtStart) {
      lostEnergy = true;
      std::printf("energy first lost at (%.0f, %.0f), %.0f of %.0f left\n", static_cast<double>(DrivenCar().x),
                  static_cast<double>(DrivenCar().y), static_cast<double>(g_player->health),
                  static_cast<double>(energyAtStart));
      EXPECT_TRUE(warningSeen) << "energy lost before the crystals' warning was in view";
    }
    warningSeen |= InView(*warning);
  }
  Release(kActionBack);
  // Brakes to a standstill on the pool's floor.
  Hold(kActionBrake);
  for (int i = 0; i < kDriveLegSteps && std::fabs(g_player->GetVelocity().x) > 1.0f; ++i) Step();
  Release(kActionBrake);
  Step(kPoolSettleSteps);
  EXPECT_LT(DrivenCar().x, kPoolMiddleX + 60.0f) << "the car did not reach the pool";
  EXPECT_LT(DrivenCar().y, kPoolFloorTop + 20.0f) << "the car is not down in the pool";
  EXPECT_TRUE(warningSeen);
  EXPECT_TRUE(lostEnergy) << "the crystals no longer hurt: their warning can go";
  const float energyInPool = g_player->health;

  // East again without a jump: up the pool's side, over the hill, home.
  Hold(kActionForward);
  for (int i = 0; i < kDriveLegSteps && DrivenCar().x < kDriveStartX; ++i) Step();
  Release(kActionForward);
  EXPECT_GE(DrivenCar().x, kDriveStartX) << "the car stayed at (" << DrivenCar().x << ", " << DrivenCar().y << ")";
  EXPECT_FALSE(g_player->IsDead());
  std::printf("energy: %.0f at the start, %.0f in the pool, %.0f back at the start\n",
              static_cast<double>(energyAtStart), static_cast<double>(energyInPool),
              static_cast<double>(g_player->health));
}

// The warning's advice holds: a jump held from the hill's foot carries the
// car over the crystals unhurt.
TEST_F(StartReachDrive, AJumpOverTheCrystalsCostsNothing) {
  LeaveTitleAndSettle(kPoolSettleSteps);
  ASSERT_TRUE(g_player && g_player->IsCarBuilt());
  const float energyAtStart = g_player->health;
  Hold(kActionBack);
  for (int i = 0; i < kDriveLegSteps && DrivenCar().x > kHillWestFoot; ++i) {
    if (DrivenCar().x < kHillEastFoot - 10.0f) Hold(kActionJump);
    Step();
  }
  EXPECT_LE(DrivenCar().x, kHillWestFoot);
  EXPECT_EQ(g_player->health, energyAtStart);
}

}  // namespace
