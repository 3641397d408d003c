// The car on the built-in world's flat start (soil, top face y 2090): how it
// rests, drives, brakes and jumps, through the real loop of the booted game.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>

#include "engine/core/game_physics.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "tests/support/player_actions.h"
#include "tests/support/booted_game.h"

namespace {

// Each test boots its own game, leaves the title, lets the car settle, then holds or releases
// actions and steps the loop, reading the player's state in between. Time is counted in steps, and
// heights and distances are measured from the settled car, so settling has to come first.
constexpr float kGroundTop = 2090.0f;

class VehicleTest : public BootedGame {
 protected:
  // A new game, and the car settled on the ground.
  void StartAndSettle() { LeaveTitleAndSettle(90); }
  Vector2 Position() const { return g_player->GetXFormWorld().GetPosition(); }
};

TEST_F(VehicleTest, RestsOnItsWheelsWithBothSuspensionsAtTheLowerLimit) {
  StartAndSettle();
  // y grows upward: the car's origin comes to rest about 8.56 above the soil.
  EXPECT_NEAR(Position().y - kGroundTop, 8.56f, 0.05f);
  for (CarWheel* w : {g_player->leftWheel, g_player->rightWheel}) {
    ASSERT_NE(w->suspensionJoint, nullptr);
    EXPECT_NEAR(static_cast<b2PrismaticJoint*>(w->suspensionJoint)->GetJointTranslation(), -0.5f, 0.01f);
  }
  EXPECT_LT(g_player->GetSpeed(), 0.05f);
  // The hull's centre of mass lies 5 below its origin; it turns against a
  // strong damping of 15, glides with 0.05 and never falls asleep.
  b2Body* hull = g_player->GetPhysicsBody();
  EXPECT_NEAR(hull->GetLocalCenter().y, -5.0f, 1e-4f);
  EXPECT_NEAR(g_physics->GetLinearDamping(hull), 0.05f, 1e-6f);
  EXPECT_NEAR(g_physics->GetAngularDamping(hull), 15.0f, 1e-6f);
  EXPECT_FALSE(hull->IsSleepingAllowed());
  EXPECT_TRUE(hull->IsAwake());
}

TEST_F(VehicleTest, DrivesRightReachesThirdGearAndBrakesToAStop) {
  StartAndSettle();
  const float x0 = Position().x;
  Hold(kActionForward);
  Step(20);
  EXPECT_FLOAT_EQ(g_player->throttle, 1.0f);
  // With the 20 steps above this makes 174 steps of throttle, 3 s at 58 steps a second.
  Step(154);
  const float moved = Position().x - x0;
  EXPECT_GT(moved, 300.0f);
  EXPECT_LT(moved, 450.0f);
  EXPECT_GT(g_player->GetVelocity().x, 160.0f);
  EXPECT_LT(g_player->GetVelocity().x, 240.0f);
  EXPECT_FLOAT_EQ(g_player->gear, 3.0f);

  Release(kActionForward);
  Hold(kActionBrake);
  int steps = 0;
  // The cap keeps a car that never stops from looping forever; steps then ends at 100 and fails
  // the check below.
  while (std::fabs(g_player->GetVelocity().x) >= 1.0f && steps < 100) {
    Step();
    ++steps;
  }
  EXPECT_LT(steps, 100) << "still at " << g_player->GetVelocity().x;
}

TEST_F(VehicleTest, ThrottleCoastsDownWhenReleased) {
  StartAndSettle();
  Hold(kActionForward);
  Step(20);
  Release(kActionForward);
  int steps = 0;
  while (g_player->throttle > 0.0f && steps < 100) {
    Step();
    ++steps;
  }
  // From full throttle, 44 steps to zero average about 0.023 a step.
  EXPECT_NEAR(steps, 44, 1);
}

TEST_F(VehicleTest, HeldJumpRisesFarTappedJumpBarely) {
  struct Case {
    const char* name;
    int heldSteps;
    bool boosters;
    float minRise, maxRise;
  };
  // top starts at y0, so the rise is never negative; the tap's minimum of -1 lets even a rise of 0
  // pass the strict comparison.
  for (const Case& c : {Case{"held 30 steps", 30, false, 40, 70}, Case{"tapped one step", 1, false, -1, 5},
                        Case{"boosters held", 150, true, 120, 180}}) {
    SCOPED_TRACE(c.name);
    StartAndSettle();
    g_player->hasJumpBoosters = c.boosters;
    const float y0 = Position().y;
    float top = y0;
    int boostSteps = 0;
    Hold(kActionJump);
    for (int i = 0; i < 150; ++i) {
      // Released before step i runs, so 30 means steps 0 to 29 see the input. At 150 the loop ends
      // first, and the release after it applies.
      if (i == c.heldSteps) Release(kActionJump);
      const float fuel = g_player->boosterFuel;
      Step();
      // Counts just the steps that burn fuel; a refill or unchanged fuel adds nothing.
      if (g_player->boosterFuel < fuel) ++boostSteps;
      top = std::max(top, Position().y);
    }
    Release(kActionJump);
    EXPECT_GT(top - y0, c.minRise);
    EXPECT_LT(top - y0, c.maxRise);
    if (c.boosters) {
      EXPECT_NEAR(boostSteps, 84, 1);
    }
    // Reboots so that no case inherits the last one's position or fuel; the final SetUp leaves a
    // game for the fixture's own TearDown.
    TearDown();
    SetUp();
  }
}

}  // namespace
