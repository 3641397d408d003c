// The horizontal bouncer's patrol and shots, the fire ball's rest and throw,
// the ball bouncer's hanging back and closing in.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/actors/weapon.h"
#include "game/enemies/bouncers.h"
#include "game/control/resource_ids.h"
#include "tests/enemies/enemy_arena.h"

namespace {

using namespace texture_ids;
using namespace sound_ids;
using BouncersTest = EnemyArena;

TEST_F(BouncersTest, HorizontalBouncerPatrolsBetweenTheWallsAtItsHeight) {
  AddPlayer(Vector2(0, -110));
  auto* b = Spawn<GameHorizontalBouncer>(16, Vector2(0, 0), "0");
  float minX = 0, maxX = 0, maxDrift = 0;
  int turns = 0;
  float direction = b->rollDirection;
  for (int i = 0; i < 70 * 58; ++i) {
    Step();
    const Vector2 p = b->GetXFormWorld().GetPosition();
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    maxDrift = std::max(maxDrift, std::fabs(p.y));
    if (b->rollDirection != direction) {
      ++turns;
      EXPECT_EQ(b->rollDirection, p.x > 0 ? -1.0f : 1.0f) << "away from the wall it met, at x " << p.x;
    }
    direction = b->rollDirection;
    EXPECT_LE(b->GetSpeed(), 10.5f);
  }
  EXPECT_LT(minX, -125.0f) << "reaches the left wall";
  EXPECT_GT(maxX, 125.0f) << "and the right one";
  EXPECT_GE(turns, 2);
  EXPECT_LT(maxDrift, 0.01f);
}

TEST_F(BouncersTest, HorizontalBouncerKeepsItsHeightWhenPushed) {
  AddPlayer(Vector2(0, -110));
  auto* b = Spawn<GameHorizontalBouncer>(16, Vector2(-50, 20), "1", 1e30f);
  Step();
  for (const float push : {400.0f, -400.0f}) {
    SCOPED_TRACE(push);
    b->SetVelocity(Vector2(0, push));
    Step();
    EXPECT_FLOAT_EQ(b->GetPhysicsXForm().y, 20.0f);
    EXPECT_FLOAT_EQ(b->GetPhysicsXForm().angle, 0.0f);
    EXPECT_FLOAT_EQ(b->GetVelocity().y, 0.0f);
  }
}

// The horizontal bouncer is a heavy block: a loose box as heavy as the car
// (mass 100) that runs into it at 60 is thrown back or stopped, whichever
// way the bouncer rolls, and the bouncer goes on at its patrol speed.
TEST_F(BouncersTest, HorizontalBouncerIsNotShovedByALooseBox) {
  struct Case {
    const char* name;
    float rollDirection;
  };
  const Case cases[] = {{"rolling toward the box", -1.0f}, {"rolling away from it", 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddPlayer(Vector2(0, -110));
    auto* b = Spawn<GameHorizontalBouncer>(16, Vector2(-50, 20), "0");
    b->rollDirection = c.rollDirection;
    auto* box = new ArenaBlock(Vector2(-100, 20), Vector2(5, 5), 1.0f);
    box->SetHasGravity(false);
    box->SetLinearDamping(0.0f);
    box->SetVelocity(Vector2(60, 0));
    const float start = b->GetPhysicsXForm().x;
    float boxSpeed = 60.0f;
    for (int i = 0; i < 58; ++i) {
      Step();
      boxSpeed = std::min(boxSpeed, box->GetVelocity().x);
      EXPECT_LE(b->GetSpeed(), 10.5f);
    }
    EXPECT_LT(boxSpeed, 15.0f) << "the box met the bouncer and did not push through";
    EXPECT_LT(b->GetPhysicsXForm().x - start, 10.5f) << "no faster than its own patrol";
    EXPECT_EQ(b->rollDirection, c.rollDirection) << "only static things turn it";
  }
}

// The horizontal bouncer's box is 4.5 + 0.5 u half wide with u its first
// draw, its mass 500 times that of a box of the default density; its first
// direction is +1 when the next draw's lowest bit is set, else -1.
TEST_F(BouncersTest, HorizontalBouncerSizeAndFirstDirectionComeFromItsDraws) {
  struct Case {
    std::string name;
    uint32_t seed;
  };
  const Case cases[] = {{"seed 1", 1u}, {"seed 2", 2u}, {"seed 12345", 12345u}, {"seed 0x9E3779B9", 0x9E3779B9u},
                        {"seed 0xDEADBEEF", 0xDEADBEEFu}};
  AddPlayer(Vector2(0, -110));
  bool seenLeft = false, seenRight = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TarvikMath::randomSeed = c.seed;
    const float h = 4.5f + 0.5f * TarvikMath::NextRandomUnit();
    const float direction = (TarvikMath::NextRandom() & 1u) != 0 ? 1.0f : -1.0f;
    TarvikMath::randomSeed = c.seed;
    auto* b = Spawn<GameHorizontalBouncer>(16, Vector2(-50, 20), "0");
    EXPECT_FLOAT_EQ(b->halfSize.x, h);
    EXPECT_EQ(b->halfSize.y, b->halfSize.x);
    EXPECT_EQ(b->rollDirection, direction);
    const b2Fixture* f = b->GetPhysicsBody()->GetFixtureList();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetNext(), nullptr) << "one shape";
    b2AABB box;
    f->GetShape()->ComputeAABB(&box, b2Transform(b2Vec2(0, 0), b2Rot(0)), 0);
    EXPECT_NEAR(box.upperBound.x - box.lowerBound.x, 2 * h, 0.05f);
    EXPECT_NEAR(box.upperBound.y - box.lowerBound.y, 2 * h, 0.05f);
    EXPECT_NEAR(b->GetPhysicsBody()->GetMass(), 500.0f * g_defaultDensity * 4 * h * h, 0.5f);
    (direction > 0 ? seenRight : seenLeft) = true;
    b->Destroy();
    Step();
  }
  EXPECT_TRUE(seenLeft && seenRight) << "the seeds start it both ways";
}

TEST_F(BouncersTest, HorizontalBouncerKinds) {
  struct Case {
    const char* text;
    float health, contactDamage, speedCap;
    bool armed;
    float acceleration;  // per second squared, from rest up to the cap
  };
  const Case cases[] = {
      {"0", 50, 5, 10, false, 30}, {"1", 80, 8, 20, false, 50}, {"2", 100, 15, 20, true, 50},
      {"7", 50, 5, 20, false, 50}, {"abc", 50, 5, 10, false, 30},
  };
  AddPlayer(Vector2(0, -110));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* b = Spawn<GameHorizontalBouncer>(16, Vector2(-50, 20), c.text);
    EXPECT_FLOAT_EQ(b->health, c.health);
    EXPECT_FLOAT_EQ(b->contactDamage, c.contactDamage);
    EXPECT_EQ(b->weapon != nullptr, c.armed);
    float top = 0;
    for (int i = 0; i < 5 * 58; ++i) {
      Step();
      // The push of each update acts in the next physics step: nine pushes
      // in ten steps, a little less for the damping.
      if (i == 9) EXPECT_NEAR(b->GetSpeed(), c.acceleration * 9 / 58, 0.2f) << "after 10 steps from rest";
      top = std::max(top, b->GetSpeed());
    }
    EXPECT_NEAR(top, c.speedCap, 0.5f);
    b->Destroy();
    Step();
  }
}

TEST_F(BouncersTest, ArmedBouncerDropsAShotEverySecondOrSoOnlyInTheWindow) {
  AddPlayer(Vector2(0, -110));
  Spawn<GameHorizontalBouncer>(16, Vector2(-50, 60), "2");
  Step(58);
  const int before = sounds.Plays(kDroidWeaponFire);
  Step(20 * 58);
  const int shots = sounds.Plays(kDroidWeaponFire) - before;
  EXPECT_GE(shots, 13) << "at most 1.5 s apart";
  EXPECT_LE(shots, 21) << "at least 1 s apart";
  MoveCamera(Vector2(2000, 0));
  Step(58);
  const int outside = sounds.Plays(kDroidWeaponFire);
  Step(10 * 58);
  EXPECT_EQ(sounds.Plays(kDroidWeaponFire), outside);
}

// Hurt, its eyes pulse faster the more it is hurt: the phase moves on by
// 0.5 (1 - health ratio) + 0.05 a step; unhurt they hold still.
TEST_F(BouncersTest, HorizontalBouncerEyesPulseFasterTheMoreItIsHurt) {
  struct Case {
    const char* name;
    float health;  // of 50
    float phasePerStep;
  };
  const Case cases[] = {{"unhurt", 50, 0}, {"at half health", 25, 0.3f}, {"at a tenth", 5, 0.5f}};
  AddPlayer(Vector2(0, -110));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* b = Spawn<GameHorizontalBouncer>(16, Vector2(-50, 20), "0");
    b->health = c.health;
    const float before = b->eyePhase;
    Step(10);
    EXPECT_NEAR(b->eyePhase - before, 10 * c.phasePerStep, 1e-3f);
    b->Destroy();
    Step();
  }
}

// Out of the gameplay window it stands still, and patrols on when it is
// back in the window.
TEST_F(BouncersTest, HorizontalBouncerStandsStillOutsideTheWindow) {
  AddPlayer(Vector2(0, -110));
  auto* b = Spawn<GameHorizontalBouncer>(16, Vector2(-50, 20), "0");
  Step(58);
  ASSERT_GT(b->GetSpeed(), 9.0f);
  MoveCamera(Vector2(2000, 0));
  Step();
  const float x = b->GetPhysicsXForm().x;
  Step(58);
  EXPECT_EQ(b->GetSpeed(), 0.0f);
  EXPECT_FLOAT_EQ(b->GetPhysicsXForm().x, x);
  MoveCamera(Vector2(0, 0));
  Step(58);
  EXPECT_GT(b->GetSpeed(), 9.0f);
}

TEST_F(BouncersTest, HorizontalBouncerStopsOnAHarmlessHit) {
  AddPlayer(Vector2(0, -110));
  auto* b = Spawn<GameHorizontalBouncer>(16, Vector2(-50, 20), "0");
  Step(60);
  ASSERT_GT(b->GetSpeed(), 5.0f);
  b->ApplyDamage(0, nullptr, 0);
  EXPECT_EQ(b->GetSpeed(), 0.0f);
  EXPECT_FLOAT_EQ(b->health, 50.0f);
  b->ApplyDamage(10, nullptr, 0);
  EXPECT_FLOAT_EQ(b->health, 40.0f);
}

TEST_F(BouncersTest, FireBallRestsThenIsThrownByItsStrength) {
  struct Case {
    const char* text;
    float peak;
  };
  const Case cases[] = {{"", 70}, {"0", 70}, {"-3", 70}, {"12", 195}, {"2147483647", 217}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    AddPlayer(Vector2(60, -60));
    const Vector2 home(-60, -110);
    auto* f = Spawn<FloatingEnemy>(19, home, c.text);
    float peak = -1e9f, lowest = 1e9f;
    int restSteps = 0, throws = 0;
    bool wasResting = false;
    for (int i = 0; i < 8 * 58; ++i) {
      Step();
      const float y = f->GetPhysicsXForm().y - home.y;
      const bool resting = f->restStart != GameTimer::NOT_SET;
      if (resting) {
        ++restSteps;
        EXPECT_EQ(f->fireEmitter->GetDef().emitInterval, 0.0f);
        EXPECT_EQ(f->trailEmitter->GetDef().emitInterval, 0.0f);
      } else if (wasResting) {
        ++throws;
        EXPECT_GE(restSteps, 28) << "rests at least 0.5 s";
        restSteps = 0;
      }
      if (throws == 1) peak = std::max(peak, y);
      lowest = std::min(lowest, y);
      EXPECT_FLOAT_EQ(f->GetPhysicsXForm().x, home.x);
      EXPECT_FLOAT_EQ(f->GetPhysicsXForm().angle, 0.0f);
      wasResting = resting;
    }
    EXPECT_GE(throws, 2);
    EXPECT_NEAR(peak, c.peak, 4.0f);
    EXPECT_GT(lowest, -3.0f);
  }
}

TEST_F(BouncersTest, FireBallCannotBeHurtAndDoesNotSpin) {
  AddPlayer(Vector2(60, -60));
  auto* f = Spawn<FloatingEnemy>(19, Vector2(-60, -110));
  EXPECT_GE(f->GetPhysicsBody()->GetAngularDamping(), 0.0f);
  EXPECT_EQ(f->GetRenderGroup(), -100);
  EXPECT_FLOAT_EQ(f->contactDamage, 10.0f) << "what a touch costs the player";
  Step(12 * 58);
  EXPECT_EQ(f->GetPhysicsBody()->GetAngularVelocity(), 0.0f);
  const int ricochets = sounds.Plays(kRicochet);
  f->ApplyDamage(50, nullptr, 0);
  EXPECT_FLOAT_EQ(f->health, f->maxHealth);
  EXPECT_EQ(sounds.Plays(kRicochet), ricochets + 1);
  EXPECT_FALSE(f->IsDestroyed());
}

TEST_F(BouncersTest, BallBouncerHangsBackWhileAimedAtAndClosesInOtherwise) {
  ArenaPlayer* player = AddPlayer(Vector2(20, 0));
  player->SetHasGravity(false);  // holds still in the middle of the arena
  auto* b = Spawn<GameBouncer>(23, Vector2(-60, 0));
  ASSERT_NE(player->weapon, nullptr);
  struct Phase {
    const char* name;
    bool aimAtIt;  // the player's weapon follows the bouncer, or points away from it
    float minDistance, maxDistance, meanDistance, meanTolerance;
  };
  const Phase phases[] = {
      {"aimed at: hangs back about 76.5", true, 60, 95, 76.5f, 8},
      // Gravity (130) against the pull of 10 per unit hangs it 13 below the
      // target: about 14 from the player on average.
      {"aimed away: closes in to 5 beyond the player", false, 0, 20, 13.9f, 4},
      {"aimed at again", true, 60, 95, 76.5f, 8},
  };
  auto aim = [&](bool atIt) {
    const Vector2 toIt = b->GetXFormWorld().GetPosition() - player->GetXFormWorld().GetPosition();
    player->weapon->SetXFormLocal(XForm2(Vector2(), Vector2::GetAngle((atIt ? toIt : -toIt).GetNormalized())));
  };
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.name);
    for (int i = 0; i < 8 * 58; ++i) {
      aim(p.aimAtIt);
      Step();
    }
    float lo = 1e9f, hi = 0, sum = 0;
    for (int i = 0; i < 2 * 58; ++i) {
      aim(p.aimAtIt);
      Step();
      const float d = (b->GetXFormWorld().GetPosition() - player->GetXFormWorld().GetPosition()).Length();
      lo = std::min(lo, d);
      hi = std::max(hi, d);
      sum += d;
      EXPECT_LE(b->GetSpeed(), 45.5f);
    }
    EXPECT_GE(lo, p.minDistance);
    EXPECT_LE(hi, p.maxDistance);
    EXPECT_NEAR(sum / (2 * 58), p.meanDistance, p.meanTolerance);
  }
}

// Aimed at, a ball bouncer dodges sideways away from the line of fire: with
// the aim passing just left of it, it swerves right, and the other way round.
TEST_F(BouncersTest, BallBouncerSwervesAwayFromTheLineOfFire) {
  struct Case {
    const char* name;
    float tilt;  // of the aim from straight at the bouncer, anticlockwise
    float side;  // the sign of its sideways velocity
  };
  const Case cases[] = {{"the aim passes on its left: to the right", 0.1f, 1.0f},
                        {"the aim passes on its right: to the left", -0.1f, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ArenaPlayer* player = AddPlayer(Vector2(0, -60));
    player->SetHasGravity(false);
    // Launched straight at the player, so that it needs no turn.
    auto* b = Spawn<GameBouncer>(23, Vector2(0, 60), "", -TarvikMath::PI / 2);
    player->weapon->SetXFormLocal(XForm2(Vector2(), TarvikMath::PI / 2 + c.tilt));
    Step(4);
    EXPECT_GT(c.side * b->GetVelocity().x, 5.0f) << "a dodge of 450 x 0.5 for three steps";
  }
}

TEST_F(BouncersTest, BallBouncerTargets) {
  const Vector2 player(0, 0);
  struct Case {
    const char* name;
    Vector2 own, aim;
    float distance;  // of the target from the player, on the bouncer's side when positive
  };
  const Case cases[] = {
      {"aimed straight at", Vector2(-30, 0), Vector2(-1, 0), 76.47f},
      {"aimed sideways", Vector2(-30, 0), Vector2(0, 1), -5},
      {"aimed away", Vector2(-30, 0), Vector2(1, 0), -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector2 t = GameBouncer::TargetFor(c.own, player, c.aim);
    EXPECT_NEAR(t.x, -c.distance, 0.05f);
    EXPECT_NEAR(t.y, 0.0f, 1e-4f);
  }
}

// The ball's radius is 2 + 2u with u the second of its draws (the first is
// not used): between 2 and 4, the same in both half extents and in its one
// circle shape. Seeds are picked so that the draws cover both ends.
TEST_F(BouncersTest, BallBouncerRadiusLiesBetweenTwoAndFourAndIsItsCircle) {
  // The unit value of the second draw from a seed.
  auto secondDraw = [](uint32_t seed) {
    TarvikMath::randomSeed = seed;
    TarvikMath::NextRandom();
    return TarvikMath::NextRandomUnit();
  };
  struct Case {
    std::string name;
    uint32_t seed;
  };
  std::vector<Case> cases;
  auto firstSeed = [&](const char* name, auto accept) {
    for (uint32_t seed = 1; seed < 100000; ++seed) {
      if (accept(secondDraw(seed))) {
        cases.push_back({name, seed});
        return;
      }
    }
    ADD_FAILURE() << "no seed for " << name;
  };
  firstSeed("a draw near 0: radius near 2", [](float u) { return u < 0.01f; });
  firstSeed("a draw near 1: radius near 4", [](float u) { return u > 0.99f; });
  firstSeed("a draw near the middle", [](float u) { return std::fabs(u - 0.5f) < 0.01f; });
  for (uint32_t seed : {0x9E3779B9u, 0x2545F491u, 0xDEADBEEFu}) cases.push_back({"seed " + std::to_string(seed), seed});
  float smallest = 5.0f, largest = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float expected = 2.0f + 2.0f * secondDraw(c.seed);
    TarvikMath::randomSeed = c.seed;
    auto* b = Spawn<GameBouncer>(23, Vector2(-60, 0));
    ASSERT_NE(b, nullptr);
    const float r = b->halfSize.x;
    EXPECT_FLOAT_EQ(r, expected) << "2 + 2 x the second draw";
    EXPECT_GE(r, 2.0f);
    EXPECT_LE(r, 4.0f);
    EXPECT_EQ(b->halfSize.y, r);
    const b2Fixture* f = b->GetPhysicsBody()->GetFixtureList();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetNext(), nullptr) << "one shape";
    ASSERT_EQ(f->GetType(), b2Shape::e_circle);
    EXPECT_FLOAT_EQ(f->GetShape()->m_radius, r);
    EXPECT_FLOAT_EQ(static_cast<const b2CircleShape*>(f->GetShape())->m_p.Length(), 0.0f) << "centred";
    smallest = std::min(smallest, r);
    largest = std::max(largest, r);
    b->Destroy();
    Step();
  }
  EXPECT_LT(smallest, 2.05f);
  EXPECT_GT(largest, 3.95f);
}

TEST_F(BouncersTest, BallBouncerIsFragileAndBouncy) {
  AddPlayer(Vector2(20, 0));
  auto* b = Spawn<GameBouncer>(23, Vector2(-60, 0), "", TarvikMath::PI / 2);
  EXPECT_NEAR(b->GetVelocity().y, 10.0f, 1e-3f) << "first flight along the record's angle";
  const b2Fixture* f = b->GetPhysicsBody()->GetFixtureList();
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->GetRestitution(), 0.9f);
  b->ApplyDamage(0, nullptr, 0);
  EXPECT_FALSE(b->IsDestroyed());
  MoveCamera(Vector2(2000, 0));
  b->ApplyDamage(5, nullptr, 0);
  EXPECT_FALSE(b->IsDestroyed()) << "off the window damage does not count";
  MoveCamera(Vector2(0, 0));
  b->ApplyDamage(1, nullptr, 0);
  EXPECT_TRUE(b->IsDestroyed()) << "health 1: the first real hit kills";
  EXPECT_EQ(sounds.Plays(kExplosionBigSound), 1);
}

}  // namespace
