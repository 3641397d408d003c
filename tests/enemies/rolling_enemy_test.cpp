// The rolling enemy: clinging to floors, ceilings, walls and round a block,
// the off-window freeze, shells and plates, the leap and the mini-boss.
#include <algorithm>
#include <cmath>

#include "game/actors/debris.h"
#include "game/enemies/enemy_ids.h"
#include "game/enemies/rolling_enemy.h"
#include "tests/enemies/enemy_arena.h"

namespace {

struct Box {
  Vector2 centre, half;
};

// Distance from a point to the nearest of the boxes.
float DistanceToBoxes(const Vector2& p, const std::vector<Box>& boxes) {
  float best = 1e9f;
  for (const Box& b : boxes) {
    const float dx = std::max(std::fabs(p.x - b.centre.x) - b.half.x, 0.0f);
    const float dy = std::max(std::fabs(p.y - b.centre.y) - b.half.y, 0.0f);
    best = std::min(best, std::sqrt(dx * dx + dy * dy));
  }
  return best;
}

class RollingEnemyTest : public EnemyArena {
 protected:
  RollingEnemy* Roller(const Vector2& pos, const char* kind = "0", float angle = 0.0f) {
    GameObjectStub stub = ArenaStub(4, pos, kind, angle);
    auto* r = dynamic_cast<RollingEnemy*>(stub.GetObjectTypeInfo().Create(stub));
    EXPECT_NE(r, nullptr);
    return r;
  }
  // The arena's rock: floor, ceiling, both walls and the block on the floor.
  const std::vector<Box> boxes{{Vector2(0, -140), Vector2(kHalf, 20)},  {Vector2(0, 140), Vector2(kHalf, 20)},
                               {Vector2(-150, 0), Vector2(10, kHalf)}, {Vector2(150, 0), Vector2(10, kHalf)},
                               {Vector2(80, -100), Vector2(20, 20)}};
};

TEST_F(RollingEnemyTest, ClingsToEverySurfaceFor30Seconds) {
  struct Case {
    const char* name;
    Vector2 start;
    float angle;
    bool block;
  };
  const Case cases[] = {
      {"on the floor", Vector2(0, -115), 0.0f, false},
      {"under the ceiling, upside down", Vector2(0, 115), TarvikMath::PI, false},
      {"on the right wall", Vector2(135, 0), TarvikMath::PI / 2, false},
      {"on top of the block", Vector2(80, -75), 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    RollingEnemy* r = Roller(c.start, "0", c.angle);
    float maxGap = 0.0f, maxSpeed = 0.0f;
    int quadrantChanges = 0, lastQuadrant = -1;
    for (int i = 0; i < 30 * 58; ++i) {
      Step();
      const Vector2 p = r->GetXFormWorld().GetPosition();
      if (i > 58) {  // after settling
        // A fall (off the ceiling, off a wall) shows as a gap far beyond
        // the probes' reach on the way down.
        maxGap = std::max(maxGap, DistanceToBoxes(p, boxes) - r->radius);
        maxSpeed = std::max(maxSpeed, r->GetSpeed());
      }
      const Vector2 rel = p - Vector2(80, -100);
      const int q = std::fabs(rel.x) > std::fabs(rel.y) ? (rel.x > 0 ? 0 : 2) : (rel.y > 0 ? 1 : 3);
      if (q != lastQuadrant) ++quadrantChanges;
      lastQuadrant = q;
    }
    EXPECT_LT(maxGap, 0.9f * r->radius);
    EXPECT_LE(maxSpeed, 11.5f);
    if (c.block) {
      EXPECT_GE(quadrantChanges, 3) << "goes round the block's corners";
    }
  }
}

TEST_F(RollingEnemyTest, OffWindowItFreezesAndResumes) {
  RollingEnemy* r = Roller(Vector2(0, -115));
  Step(60);
  MoveCamera(Vector2(1000, 0));
  Step();
  const Vector2 stopped = r->GetXFormWorld().GetPosition();
  Step(120);
  EXPECT_EQ(r->GetVelocity().Length(), 0.0f);
  EXPECT_NEAR((r->GetXFormWorld().GetPosition() - stopped).Length(), 0.0f, 0.05f);
  EXPECT_FALSE(r->HasFlag(GameObjectFlag_Gravity));
  MoveCamera(Vector2(0, 0));
  Step(60);
  EXPECT_TRUE(r->HasFlag(GameObjectFlag_Gravity));
  EXPECT_GT((r->GetXFormWorld().GetPosition() - stopped).Length(), 1.0f) << "rolls on from where it stopped";
}

TEST_F(RollingEnemyTest, ShellsAndPlates) {
  using namespace enemy_ids;
  struct Hit {
    float amount;
    int type;
  };
  struct Case {
    const char* name;
    const char* kind;
    std::vector<Hit> hits;
    float health;
    int ricochets;
    int breaks;  // explosionBigSound plays
    int kindAfter;
    bool shellAfter, platesAfter;
  };
  const Case cases[] = {
      {"shell: every ordinary hit ricochets, unlimited", "2", {{5, 0}, {5, 1}, {5, 3}}, 30, 3, 0, 2, true, false},
      {"shell: mining laser breaks it without damage, then hits hurt", "2", {{10, 2}, {5, 0}}, 25, 0, 1, 2, false,
       false},
      {"jumping shell kind as well", "5", {{5, 0}, {10, 2}}, 50, 1, 1, 5, false, false},
      {"plates: 9 damages", "7", {{9, 0}}, 21, 0, 0, 7, false, true},
      {"plates: 10 breaks them, kind 7 becomes 0", "7", {{10, 0}}, 30, 0, 1, 0, false, false},
      {"plates: type 2 breaks them, kind 8 becomes 1", "8", {{1, 2}}, 50, 0, 1, 1, false, false},
      {"kind 9 never loses health, limited ricochets", "9", {{5, 0}, {50, 0}}, 30, 1, 0, 9, false, false},
      {"kind 42 acts as 0 and keeps its number", "42", {{10, 0}}, 20, 0, 0, 42, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enemy::ResetRicochetLimiter();
    RollingEnemy* r = Roller(Vector2(0, -115), c.kind);
    const int ric = sounds.Plays(kRicochet), big = sounds.Plays(kExplosionBigSound);
    for (const Hit& h : c.hits) r->ApplyDamage(h.amount, nullptr, h.type);
    EXPECT_FLOAT_EQ(r->health, c.health);
    EXPECT_EQ(sounds.Plays(kRicochet) - ric, c.ricochets);
    EXPECT_EQ(sounds.Plays(kExplosionBigSound) - big, c.breaks);
    EXPECT_EQ(r->kind, c.kindAfter);
    EXPECT_EQ(r->hasShell, c.shellAfter);
    EXPECT_EQ(r->hasPlates, c.platesAfter);
    r->Destroy();
    Step();
  }
}

TEST_F(RollingEnemyTest, LeapPlaysOneJumpPerLeapAndClingsAgain) {
  AddPlayer(Vector2(60, -114));
  RollingEnemy* r = Roller(Vector2(0, -115), "1");
  int leaps = 0, thrustSteps = 0, maxThrust = 0, clingsAfterLeap = 0;
  float previous = 0.0f;
  bool inLeap = false;
  for (int i = 0; i < 40 * 58; ++i) {
    const int jumps = sounds.Plays(enemy_ids::kJump);
    Step();
    // The charge as the step saw it: the clock moves on after the step.
    const float e =
        r->jumpStart == GameTimer::NOT_SET ? 0.0f : ElapsedSince(r->jumpStart) - kFixedStepMs / 1000.0f;
    const bool crossed = previous <= 2.5f && e > 2.5f;
    SCOPED_TRACE(i);
    EXPECT_EQ(sounds.Plays(enemy_ids::kJump) - jumps, crossed ? 1 : 0);
    if (crossed) {
      ++leaps;
      inLeap = true;
      thrustSteps = 0;
    }
    if (inLeap && e > 2.5f && e < 2.7f) {
      ++thrustSteps;
      EXPECT_FLOAT_EQ(r->trailEmitter->GetDef().emitInterval, 0.1f);
    }
    if (inLeap && r->jumpStart == GameTimer::NOT_SET) {
      maxThrust = std::max(maxThrust, thrustSteps);
      inLeap = false;
    }
    if (!inLeap && leaps > 0 && r->trailEmitter->GetDef().emitInterval == 0.0f) ++clingsAfterLeap;
    previous = e;
  }
  EXPECT_GE(leaps, 1);
  EXPECT_GE(maxThrust, 10);
  EXPECT_LE(maxThrust, 13);
  EXPECT_GT(clingsAfterLeap, 0) << "clings again after landing";
}

TEST_F(RollingEnemyTest, MiniBossKeepsFiveLaunchesAndStaysHome) {
  ArenaPlayer* player = AddPlayer(Vector2(0, -112));
  RollingEnemy* boss = Roller(Vector2(0, -100), "4");
  ASSERT_TRUE(boss->IsMiniBoss());
  EXPECT_TRUE(boss->solidToPlayer);
  int maxAlive = 0;
  float maxAway = 0.0f;
  for (int i = 0; i < 60 * 58 && !boss->IsDestroyed(); ++i) {
    // The player paces 150 either side of home, out of the launches' way.
    const float x = 150.0f * std::sin(static_cast<float>(i) / 300.0f);
    player->SetPhysicsPosAndAngle(Vector2(x, -60), 0.0f);
    player->health = player->maxHealth;
    const size_t before = boss->spawnedHandles.size();
    Step();
    int alive = 0;
    for (int h : boss->spawnedHandles)
      if (auto* o = dynamic_cast<GameActor*>(enemy::LiveObject(h)); o && !o->IsDead()) ++alive;
    maxAlive = std::max(maxAlive, alive);
    if (boss->spawnedHandles.size() > before && before == 5) ADD_FAILURE() << "launched with five alive";
    maxAway = std::max(maxAway, std::fabs(boss->GetXFormWorld().GetPosition().x));
  }
  EXPECT_LE(maxAlive, 5);
  EXPECT_LE(maxAway, 105.0f);
  EXPECT_GT(boss->spawnedHandles.size(), 0u);
}

TEST_F(RollingEnemyTest, MiniBossesDieTheLargeDeathOthersTheStandardOne) {
  struct Case {
    const char* kind;
    bool large;
  };
  for (const Case c : {Case{"0", false}, Case{"4", true}, Case{"6", true}}) {
    SCOPED_TRACE(c.kind);
    RollingEnemy* r = Roller(Vector2(0, -100), c.kind);
    const int dies = sounds.Plays(enemy_ids::kPlayerDie);
    r->Kill();
    EXPECT_TRUE(r->IsDestroyed());
    EXPECT_EQ(sounds.Plays(enemy_ids::kPlayerDie) - dies, c.large ? 1 : 0);
    Step();
  }
}

TEST_F(RollingEnemyTest, NoPlayerNoCrash) {
  for (const char* kind : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) Roller(Vector2(0, -100), kind);
  Step(200);
  SUCCEED();
}

}  // namespace
