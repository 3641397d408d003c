// The rolling enemy: clinging to floors, ceilings, walls and round a block,
// the off-window freeze, shells and plates, the leap and the mini-boss.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "engine/core/game_timer.h"
#include "game/actors/debris.h"
#include "game/actors/projectile.h"
#include "game/control/resource_ids.h"
#include "game/enemies/rolling_enemy.h"
#include "game/player/player_weapons.h"
#include "tests/enemies/enemy_arena.h"

namespace {

struct Box {
  Vector2 centre, half;
};

// A static world box with a solid shape and a sensor copy.
class SurfaceBlock : public GameObject {
 public:
  explicit SurfaceBlock(const Vector2& centre) : GameObject(XForm2(centre, 0.0f)) {
    CreatePhysicsBody(XForm2(centre, 0.0f));
    ShapeDef def;
    def.SetAsBox(5, 5);
    def.density = 0.0f;
    solid = AddPhysicsShape(def);
    def.isSensor = true;
    sensor = AddPhysicsShape(def);
  }
  PhysicsShape* solid = nullptr;
  PhysicsShape* sensor = nullptr;
};

// A body-less projectile on the world's team.
class WorldShot : public GameProjectile {
 public:
  WorldShot() : GameProjectile(XForm2(Vector2(0, 50), 0.0f)) { team = GameTeam_None; }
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
  // A fresh arena with a mini-boss and a player held in the air (no gravity).
  RollingEnemy* FreshMiniBoss(const char* kind, const Vector2& at, const Vector2& playerAt) {
    TearDown();
    SetUp();
    AddPlayer(playerAt)->SetHasGravity(false);
    return Roller(at, kind);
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
  using namespace texture_ids;
  using namespace sound_ids;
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

// A hurting hit turns the roller round one time in four, whatever the
// generator's state; a hit of 0 (the mining laser's too) and a ricochet off
// a shell never do.
TEST_F(RollingEnemyTest, AHitTurnsItRoundOneTimeInFour) {
  constexpr int kHits = 2000;
  for (const uint32_t seed : {1u, 20260217u, 0xDEADBEEFu}) {
    SCOPED_TRACE(seed);
    RollingEnemy* r = Roller(Vector2(0, -115));
    TarvikMath::SeedRandom(seed);
    int turns = 0;
    for (int i = 0; i < kHits; ++i) {
      const float before = r->rollDirection;
      r->ApplyDamage(0.001f, nullptr, 0);
      turns += r->rollDirection != before;
    }
    ASSERT_GT(r->health, 0.0f) << "the hits killed it";
    EXPECT_NEAR(static_cast<double>(turns) / kHits, 0.25, 0.04) << turns << " turns in " << kHits << " hits";
    const float direction = r->rollDirection;
    for (int i = 0; i < 200; ++i) {
      r->ApplyDamage(0.0f, nullptr, 0);
      r->ApplyDamage(0.0f, nullptr, GameDamage_MiningLaser);
    }
    EXPECT_EQ(r->rollDirection, direction) << "a hit of 0 turned it";
    r->Destroy();
    RollingEnemy* shelled = Roller(Vector2(0, -115), "2");
    const float shellDirection = shelled->rollDirection;
    for (int i = 0; i < 200; ++i) shelled->ApplyDamage(5.0f, nullptr, 0);
    EXPECT_EQ(shelled->rollDirection, shellDirection) << "a ricochet turned it";
    shelled->Destroy();
    Step();
  }
}

// What each kind is made with; other numbers act as kind 0. The mini-bosses
// are large, hit harder, are solid to the car, watch the player, carry a
// faint light and launch rollers of kind 1 (kind 4) or 5 (kind 6) every 2 s.
TEST_F(RollingEnemyTest, KindTable) {
  struct Case {
    const char* kind;
    bool canJump, hasShell, hasPlates, vulnerable;
    float health, contactDamage;
    bool miniBoss;
    int launches;  // the launcher's object attribute
  };
  const Case cases[] = {
      {"0", false, false, false, true, 30, 5, false, 0},  {"1", true, false, false, true, 50, 8, false, 0},
      {"2", false, true, false, true, 30, 5, false, 0},   {"3", true, false, false, true, 100, 15, false, 0},
      {"4", false, false, false, true, 400, 20, true, 1}, {"5", true, true, false, true, 50, 8, false, 0},
      {"6", false, false, false, true, 800, 20, true, 5}, {"7", false, false, true, true, 30, 5, false, 0},
      {"8", true, false, true, true, 50, 8, false, 0},    {"9", true, false, false, false, 30, 8, false, 0},
      {"42", false, false, false, true, 30, 5, false, 0},
  };
  AddPlayer(Vector2(60, -100));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    RollingEnemy* r = Roller(Vector2(0, -100), c.kind);
    EXPECT_EQ(r->canJump, c.canJump);
    EXPECT_EQ(r->hasShell, c.hasShell);
    EXPECT_EQ(r->hasPlates, c.hasPlates);
    EXPECT_EQ(r->vulnerable, c.vulnerable);
    EXPECT_FLOAT_EQ(r->health, c.health);
    EXPECT_FLOAT_EQ(r->maxHealth, c.health);
    EXPECT_FLOAT_EQ(r->contactDamage, c.contactDamage);
    EXPECT_FLOAT_EQ(r->knockBack, c.miniBoss ? 8000.0f : 1500.0f);
    EXPECT_EQ(r->solidToPlayer, c.miniBoss);
    EXPECT_EQ(r->checkLineOfSight, c.miniBoss || c.canJump);
    EXPECT_EQ(r->trailEmitter == nullptr, c.miniBoss);
    int lights = 0;
    for (GameObject* child : r->GetChildren())
      if (auto* light = dynamic_cast<GameLight*>(child)) {
        ++lights;
        EXPECT_FLOAT_EQ(light->radius, 30.0f);
        EXPECT_FLOAT_EQ(light->color.a, 0.2f);
        EXPECT_FALSE(light->shadows);
      }
    EXPECT_EQ(lights, c.miniBoss ? 1 : 0);
    auto* launcher = dynamic_cast<ObjectSpawnerWeapon*>(r->weapon);
    EXPECT_EQ(launcher != nullptr, c.miniBoss);
    if (c.miniBoss && launcher) {
      EXPECT_FLOAT_EQ(r->radius, c.health == 400 ? 20.0f : 30.0f);
      EXPECT_FLOAT_EQ(r->shotDelay, 2.0f);
      EXPECT_EQ(launcher->objectType, 4);
      EXPECT_EQ(launcher->objectAttribute, c.launches);
      EXPECT_FLOAT_EQ(launcher->def.speed, 140.0f);
    } else {
      EXPECT_GE(r->radius, 4.5f);
      EXPECT_LE(r->radius, 4.9f);
    }
    r->Destroy();
    Step();
  }
}

TEST_F(RollingEnemyTest, LeapPlaysOneJumpPerLeapAndClingsAgain) {
  AddPlayer(Vector2(60, -114));
  RollingEnemy* r = Roller(Vector2(0, -115), "1");
  int leaps = 0, thrustSteps = 0, maxThrust = 0, clingsAfterLeap = 0;
  float previous = 0.0f, maxRise = 0.0f;
  bool inLeap = false;
  for (int i = 0; i < 40 * 58; ++i) {
    const int jumps = sounds.Plays(sound_ids::kJump);
    Step();
    // The charge as the step saw it: the clock moves on after the step.
    const float e =
        r->jumpStart == GameTimer::NOT_SET ? 0.0f : SecondsSince(r->jumpStart) - kFixedStepMs / 1000.0f;
    const bool crossed = previous <= 2.5f && e > 2.5f;
    SCOPED_TRACE(i);
    EXPECT_EQ(sounds.Plays(sound_ids::kJump) - jumps, crossed ? 1 : 0);
    if (crossed) {
      ++leaps;
      inLeap = true;
      thrustSteps = 0;
    }
    if (inLeap) maxRise = std::max(maxRise, r->GetXFormWorld().y - (kFloorTop + r->radius));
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
  // 0.2 s of 500 up against 130 of gravity: some 14 units of rise.
  EXPECT_GT(maxRise, 8.0f) << "the leap's thrust lifts it off the floor";
}

// The leap's thrust pushes along the body's own "up", the way its charge has
// turned it: in each thrust step the push, less gravity and damping, points
// where its top faced.
TEST_F(RollingEnemyTest, LeapThrustsAlongTheBodysUp) {
  AddPlayer(Vector2(60, -114));
  RollingEnemy* r = Roller(Vector2(0, -115), "1");
  int thrustSteps = 0;
  float worst = 0.0f;
  for (int i = 0; i < 40 * 58 && thrustSteps < 30; ++i) {
    const Vector2 v0 = r->GetVelocity();
    const float angle0 = r->GetXFormWorld().angle;
    const bool lifted = r->GetXFormWorld().y > kFloorTop + r->radius + 2.0f;
    Step();
    const float e =
        r->jumpStart == GameTimer::NOT_SET ? 0.0f : SecondsSince(r->jumpStart) - kFixedStepMs / 1000.0f;
    if (!(e > 2.55f && e < 2.7f) || !lifted) continue;
    ++thrustSteps;
    const Vector2 push = (r->GetVelocity() - v0) * 58.0f - Vector2(0, -130) + v0;
    const Vector2 up = Vector2::FromAngle(angle0 + TarvikMath::PI / 2);
    worst = std::max(worst, std::fabs(TarvikMath::CapAngle(Vector2::GetAngle(push.GetNormalized()) -
                                                           Vector2::GetAngle(up))));
  }
  ASSERT_GT(thrustSteps, 3) << "thrust steps off the floor were seen";
  EXPECT_LT(worst, 0.05f);
}

// While it charges, the body turns its "up" toward the launch direction
// swayed by sin(10 x game seconds): the turning push is -10 x
// dot(own x axis, FromAngle(jumpAngle + sin(10 t))).
TEST_F(RollingEnemyTest, ChargingBodySwaysTowardTheLaunchDirection) {
  struct Case {
    int gameTime;  // ms, when the update runs
    float turn;    // rad/s one step later: 10 x sin(sin(10 t)) / 58 with jumpAngle pi/2
  };
  const Case cases[] = {{157, 0.14508f}, {314, 0.00027f}, {471, -0.14508f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameTime);
    TearDown();
    SetUp();
    RollingEnemy* r = Roller(Vector2(-100, kFloorTop + 5.0f));
    r->SetAngularDamping(0.0f);
    const Vector2 at(-100, kFloorTop + r->radius);
    GameTimer::gameTime = c.gameTime;
    r->jumpStart = c.gameTime - 1000;  // a second into the charge
    r->jumpAngle = TarvikMath::PI / 2;
    r->SetPhysicsPosAndAngle(at, 0.0f);
    r->SetVelocity(Vector2(0, 0));
    r->SetAngularVelocity(0.0f);
    Step();  // the update pushes; the next step's physics turns
    ASSERT_NE(r->jumpStart, GameTimer::NOT_SET) << "still charging";
    r->SetPhysicsPosAndAngle(at, 0.0f);
    r->SetAngularVelocity(0.0f);
    Step();
    EXPECT_NEAR(r->GetAngularVelocity(), c.turn, 0.01f);
  }
}

// The mini-boss casts its own line of sight: the player's shot in the way
// keeps it watching, a neutral one hides the player.
TEST_F(RollingEnemyTest, MiniBossSeesThePlayerPastThePlayersOwnShot) {
  for (const ShotInSightCase& c : kShotInSightCases) {
    SCOPED_TRACE(c.name);
    RollingEnemy* boss = FreshMiniBoss("4", Vector2(0, -100), Vector2(0, 60));
    new ArenaShot(Vector2(0, -20), c.team);
    Step(2);
    EXPECT_EQ(boss->canSeePlayer, c.seen);
  }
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
    const int dies = sounds.Plays(sound_ids::kPlayerDie);
    r->Kill();
    EXPECT_TRUE(r->IsDestroyed());
    EXPECT_EQ(sounds.Plays(sound_ids::kPlayerDie) - dies, c.large ? 1 : 0);
    Step();
  }
}

// Without a player the clinging kinds keep rolling on the floor and never
// charge; the mini-bosses only regenerate (no aim, no shot timer, no launch).
TEST_F(RollingEnemyTest, WithoutAPlayerTheyRollAndTheMiniBossesOnlyHeal) {
  // The mini-bosses on the left, the small kinds (who pass through each
  // other) between them and the block.
  std::vector<RollingEnemy*> rollers;
  int small = 0;
  for (int k = 0; k < 10; ++k) {
    const Vector2 at = k == 6 ? Vector2(-105, kFloorTop + 30.5f)
                       : k == 4 ? Vector2(-50, kFloorTop + 20.5f)
                                : Vector2(-20.0f + 10.0f * small++, kFloorTop + 5.5f);
    rollers.push_back(Roller(at, std::to_string(k).c_str()));
  }
  for (RollingEnemy* r : rollers)
    if (r->IsMiniBoss()) r->health = 100.0f;
  std::vector<float> travelled(rollers.size(), 0.0f);
  for (int i = 0; i < 200; ++i) {
    std::vector<Vector2> before;
    for (RollingEnemy* r : rollers) before.push_back(r->GetXFormWorld().GetPosition());
    Step();
    for (size_t j = 0; j < rollers.size(); ++j) {
      ASSERT_EQ(rollers[j]->jumpStart, GameTimer::NOT_SET) << "kind " << rollers[j]->kind;
      travelled[j] += (rollers[j]->GetXFormWorld().GetPosition() - before[j]).Length();
    }
  }
  for (size_t i = 0; i < rollers.size(); ++i) {
    RollingEnemy* r = rollers[i];
    SCOPED_TRACE(r->kind);
    ASSERT_FALSE(r->IsDestroyed());
    if (r->IsMiniBoss()) {
      EXPECT_NEAR(r->health, 120.0f, 1e-2f) << "0.1 a step for 200 steps";
      EXPECT_FALSE(r->shotTimer.IsSet());
      EXPECT_TRUE(r->spawnedHandles.empty());
    } else {
      EXPECT_LT(DistanceToBoxes(r->GetXFormWorld().GetPosition(), boxes) - r->radius, 0.9f * r->radius)
          << "clings";
      EXPECT_GT(travelled[i], 10.0f) << "rolled";
    }
  }
}

// A probe's hit sets the surface normal outright after a lost surface
// (firstContact), else moves it a tenth of the way: 0.9 x old + 0.1 x hit,
// normalised.
TEST_F(RollingEnemyTest, SurfaceNormalIsSmoothedATenthPerProbe) {
  struct Case {
    const char* name;
    bool firstContact;
    Vector2 after;
  };
  // From (1, 0) toward the floor's (0, 1): (0.9, 0.1) / 0.905539.
  const Case cases[] = {{"the first contact takes the hit's normal", true, Vector2(0, 1)},
                        {"later ones a tenth of it", false, Vector2(0.993884f, 0.110432f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RollingEnemy* r = Roller(Vector2(-100, kFloorTop + 5.0f));
    const Vector2 at(-100, kFloorTop + r->radius);
    Step(3);
    r->SetPhysicsPosAndAngle(at, 0.0f);
    r->SetVelocity(Vector2(0, 0));
    r->SetAngularVelocity(0.0f);
    r->surfaceNormal = Vector2(1, 0);
    r->firstContact = c.firstContact;
    Step();
    EXPECT_NEAR(r->surfaceNormal.x, c.after.x, 1e-3f);
    EXPECT_NEAR(r->surfaceNormal.y, c.after.y, 1e-3f);
    EXPECT_FALSE(r->firstContact);
    r->Destroy();
    Step();
  }
}

// A solid world contact counts as a surface found; a sensor, a missing
// shape, a projectile, the player and another enemy do not.
TEST_F(RollingEnemyTest, ASolidWorldContactCountsAsASurface) {
  ArenaPlayer* player = AddPlayer(Vector2(60, -100));
  auto* block = new SurfaceBlock(Vector2(0, 0));
  auto* shot = new WorldShot();
  RollingEnemy* mate = Roller(Vector2(-60, -115));
  struct Case {
    const char* name;
    GameObject* other;
    PhysicsShape* shape;
    bool counts;
  };
  const Case cases[] = {
      {"a world block's solid shape", block, block->solid, true},
      {"its sensor", block, block->sensor, false},
      {"no shape", block, nullptr, false},
      {"a projectile of the world's team", shot, block->solid, false},
      {"the player's hull", player, player->hullShape, false},
      {"another enemy", mate, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RollingEnemy* r = Roller(Vector2(0, 60));
    Step(3);
    r->surfaceHandle = 0;
    r->surfaceContactTime = GameTimer::NOT_SET;
    r->CollisionPersist(c.other, ContactPoint{}, nullptr, c.shape);
    EXPECT_EQ(r->surfaceHandle, c.counts ? c.other->GetHandle() : 0);
    EXPECT_EQ(r->surfaceContactTime, c.counts ? GameTimer::gameTime : GameTimer::NOT_SET);
    r->Destroy();
    Step();
  }
}

// A leaper starts its charge only while the player is seen, alive, within
// ballistic reach and more than 15 and less than 100 units away (at any
// distance once it is hurt); the start chance is one in 60 per step.
TEST_F(RollingEnemyTest, LeapChargeStartsOnlyBetween15And100Units) {
  struct Case {
    const char* name;
    bool onPlatform;  // the player 80 below the roller, else level with it
    float distance;
    bool hurt;
    bool charges;
  };
  const Case cases[] = {
      {"14 away on the floor: too close", false, 14, false, false},
      {"16 away on the floor", false, 16, false, true},
      {"99 away and below", true, 99, false, true},
      {"101 away and below: too far", true, 101, false, false},
      {"101 away but hurt", true, 101, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // A narrow post whose top is 80 above the floor: the rays past its
    // edge reach the floor below.
    if (c.onPlatform) new ArenaBlock(Vector2(-100, -45), Vector2(2, 5));
    const float top = c.onPlatform ? -40.0f : kFloorTop;
    RollingEnemy* r = Roller(Vector2(-100, top + 5.0f), "1");
    const Vector2 at(-100, top + r->radius);
    if (c.hurt) r->health = 40.0f;
    const float playerY = kFloorTop + 5.0f;
    const float dy = at.y - playerY;
    const Vector2 playerAt(at.x + std::sqrt(c.distance * c.distance - dy * dy), playerY);
    ArenaPlayer* player = AddPlayer(playerAt);
    bool charged = false;
    bool seen = false;
    for (int i = 0; i < 6 * 58 && !charged; ++i) {
      r->SetPhysicsPosAndAngle(at, 0.0f);
      r->SetVelocity(Vector2(0, 0));
      r->SetAngularVelocity(0.0f);
      player->SetPhysicsPosAndAngle(playerAt, 0.0f);
      player->SetVelocity(Vector2(0, 0));
      Step();
      seen = seen || r->canSeePlayer;
      charged = r->jumpStart != GameTimer::NOT_SET;
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(charged, c.charges);
  }
}

// A mini-boss tries a launch shotDelay plus up to 0.8 s after its last
// attempt: 2 s with none of its launches alive, 4 s with some; with five
// alive the attempt launches nothing.
TEST_F(RollingEnemyTest, MiniBossWaitsLongerWhileItsLaunchesLive) {
  struct Case {
    const char* name;
    int alive;
    float delay;  // the next attempt's, before its random part
    bool launches;
  };
  const Case cases[] = {
      {"none alive", 0, 2.0f, true},
      {"three alive", 3, 4.0f, true},
      {"five alive: no launch", 5, 4.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RollingEnemy* boss = FreshMiniBoss("4", Vector2(0, -100), Vector2(60, -60));
    Step(5);
    ASSERT_TRUE(boss->canSeePlayer);
    for (int i = 0; i < c.alive; ++i)
      boss->spawnedHandles.push_back(Roller(Vector2(-120 + 12.0f * i, -115))->GetHandle());
    boss->shotTimer.Set(0.0f, 1.0f);  // the attempt is due
    const int rockets = sounds.Plays(sound_ids::kRocketShot);
    Step();
    EXPECT_FALSE(boss->shotTimer.IsSet());
    EXPECT_FLOAT_EQ(boss->shotDelay, c.delay);
    EXPECT_EQ(boss->spawnedHandles.size(), static_cast<size_t>(c.alive + (c.launches ? 1 : 0)));
    EXPECT_EQ(sounds.Plays(sound_ids::kRocketShot) - rockets, c.launches ? 1 : 0);
    for (int i = 0; i < 5 * 58 && !boss->shotTimer.IsSet(); ++i) Step();
    ASSERT_TRUE(boss->shotTimer.IsSet());
    EXPECT_GE(boss->shotTimer.duration, static_cast<int>(c.delay * 1000));
    EXPECT_LE(boss->shotTimer.duration, static_cast<int>(c.delay * 1000) + 800);
  }
}

// A mini-boss regains 0.1 health per step up to its maximum, follows the
// player's side while it is healthy and the player seen, and heads home
// below a quarter of its health or when the player is dead.
TEST_F(RollingEnemyTest, MiniBossHealsAndRetreatsHomeWhenWeak) {
  struct Case {
    const char* name;
    float health;
    bool playerDead;
    bool wall;          // between the boss and the player
    float playerX;      // home is at -45
    float healthAfter;  // one step later
    float direction;    // of its run: +1 toward the player, -1 toward home
  };
  const Case cases[] = {
      {"healthy: follows the player (seen, 105 from home)", 101, false, false, 60, 101.1f, 1},
      {"the player hidden 105 from home: home", 300, false, true, 60, 300.1f, -1},
      {"below a quarter (99.1 of 400): home", 99, false, false, 60, 99.1f, -1},
      // A dead player is not seen either; 75 from home an unseen one would
      // still be followed.
      {"the player dead 75 from home: home", 300, true, false, 30, 300.1f, -1},
      {"the health stops at its maximum", 399.95f, false, false, 60, 400.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RollingEnemy* boss = FreshMiniBoss("4", Vector2(0, -100), Vector2(c.playerX, -60));
    if (c.playerDead) g_player->health = 0.0f;
    if (c.wall) new ArenaBlock(Vector2(30, -80), Vector2(2, 30));
    boss->home.x = -45.0f;  // home lies to the left, the player to the right
    boss->health = c.health;
    Step();
    EXPECT_NEAR(boss->health, c.healthAfter, 1e-3f);
    Step(10);
    // The push is 40 toward the player, (home - x) / 90 x 40 toward home (20
    // from 45 away); under the damping of 1 that is about 6.3 or 3.2 after
    // these 11 steps.
    const float vx = boss->GetVelocity().x * c.direction;
    if (c.direction > 0) {
      EXPECT_GT(vx, 5.0f);
      EXPECT_LT(vx, 7.5f);
    } else {
      EXPECT_GT(vx, 2.2f);
      EXPECT_LT(vx, 4.2f);
    }
  }
}

// Kind 4 launches rollers of kinds 0 and 1, kind 6 of kinds 5 and 2.
TEST_F(RollingEnemyTest, MiniBossesLaunchTheirOwnKinds) {
  struct Case {
    const char* kind;
    std::set<int> launched;
  };
  for (const Case& c : {Case{"4", {0, 1}}, Case{"6", {2, 5}}}) {
    SCOPED_TRACE(c.kind);
    RollingEnemy* boss = FreshMiniBoss(c.kind, Vector2(0, -85), Vector2(60, -40));
    Step(5);
    std::map<int, int> kinds;
    int towardThePlayer = 0;
    for (int i = 0; i < 20; ++i) {
      for (int h : boss->spawnedHandles)
        if (GameObject* o = enemy::LiveObject(h)) o->Destroy();
      boss->spawnedHandles.clear();
      boss->shotTimer.Set(0.0f, 1.0f);
      Step();
      ASSERT_EQ(boss->spawnedHandles.size(), 1u);
      auto* launched = dynamic_cast<RollingEnemy*>(enemy::LiveObject(boss->spawnedHandles[0]));
      ASSERT_NE(launched, nullptr);
      ++kinds[launched->kind];
      if (launched->GetVelocity().x > 0.0f) ++towardThePlayer;
    }
    std::set<int> seen;
    for (const auto& [kind, count] : kinds) {
      seen.insert(kind);
      EXPECT_GE(count, 3) << "kind " << kind << ": one chance in two each";
    }
    EXPECT_EQ(seen, c.launched);
    // Aimed up to the player's side, shaken by up to 0.6 rad.
    EXPECT_EQ(towardThePlayer, 20);
  }
}

}  // namespace
