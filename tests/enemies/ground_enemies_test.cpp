// The dropping, jumping and wheeled enemies: the drop trigger, the impact on
// weak rock and its burst of shots, the hanging enemy's own ricochets; the
// jumper's rest and hop; the robot's drive and its wheel's lifetime.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/terrain/tile_sets.h"
#include "game/actors/debris.h"
#include "game/actors/projectile.h"
#include "game/control/resource_ids.h"
#include "game/enemies/ground_enemies.h"
#include "game/level/pickups.h"
#include "game/player/player.h"
#include "tests/enemies/enemy_arena.h"

namespace {

using namespace texture_ids;
using namespace sound_ids;

// A world box (team 0) with a solid shape and a sensor copy; dynamic and
// without gravity when given a density, so that a push shows in its velocity.
class WorldBox : public GameObject {
 public:
  WorldBox(const Vector2& centre, float density) : GameObject(XForm2(centre, 0.0f)) {
    CreatePhysicsBody(XForm2(centre, 0.0f));
    ShapeDef def;
    def.SetAsBox(5, 5);
    def.density = density;
    solid = AddPhysicsShape(def);
    def.isSensor = true;
    sensor = AddPhysicsShape(def);
    SetHasGravity(false);
  }
  PhysicsShape* solid = nullptr;
  PhysicsShape* sensor = nullptr;
};

class GroundEnemiesTest : public EnemyArena {
 protected:
  DroppingEnemy* Dropper(const Vector2& pos, const char* kind = "0") {
    return Spawn<DroppingEnemy>(12, pos, kind);
  }
  // Shots owned by an enemy (by handle: the owner may be gone), those that
  // already hit something in their first step included (they stay in the
  // group until the next purge).
  static std::vector<GameBullet*> BulletsOf(int ownerHandle) {
    std::vector<GameBullet*> out;
    for (GameObject* o : g_objectGroup.GetObjects())
      if (auto* b = dynamic_cast<GameBullet*>(o); b && !dynamic_cast<GameDebris*>(o) && b->ownerHandle == ownerHandle)
        out.push_back(b);
    return out;
  }
};

TEST_F(GroundEnemiesTest, DropTrigger) {
  struct Case {
    const char* name;
    Vector2 enemy, player;
    bool wallBetween;
    bool drops;
  };
  const Case cases[] = {
      {"35 to the side drops", Vector2(0, 115), Vector2(35, -114), false, true},
      {"35 to the other side drops", Vector2(0, 115), Vector2(-35, -114), false, true},
      {"36 to the side does not", Vector2(0, 115), Vector2(36, -114), false, false},
      {"straight below behind rock hangs", Vector2(0, 115), Vector2(0, -114), true, false},
      {"the player above hangs", Vector2(0, -60), Vector2(10, 60), false, false},
      {"the player level drops", Vector2(0, 0), Vector2(20, 0), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddPlayer(c.player);
    if (c.wallBetween) new ArenaBlock(Vector2(0, 0), Vector2(30, 2));
    DroppingEnemy* e = Dropper(c.enemy);
    Step(3);
    EXPECT_EQ(!e->IsHanging(), c.drops);
    EXPECT_EQ(e->IsStatic(), !c.drops) << "a hanging enemy is a static body";
    EXPECT_EQ(e->trailEmitter != nullptr, c.drops);
  }
}

TEST_F(GroundEnemiesTest, ImpactOnWeakRockBurstsIntoShots) {
  struct Case {
    const char* name;
    const char* kind;
    int shots;
    float damage;
  };
  const Case cases[] = {{"kind 0", "0", 12, 5}, {"kind 1", "1", 18, 10}, {"other kinds act as 0", "abc", 12, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Off to one side, so that the dive ends on the strip beside the car.
    AddPlayer(Vector2(-16, -114));
    ASSERT_EQ(TileSetAt(Vector2(-5, -125)), kWeakSet);
    ASSERT_EQ(TileSetAt(Vector2(5, -125)), kWeakSet);
    DroppingEnemy* e = Dropper(Vector2(19, 115), c.kind);
    const int handle = e->GetHandle();
    const int big = sounds.Plays(kExplosionBigSound);
    int steps = 0;
    while (!e->IsDestroyed() && steps < 5 * 58) {
      Step();
      ++steps;
    }
    ASSERT_TRUE(e->IsDestroyed()) << "dies on impact";
    EXPECT_TRUE(e->exploded);
    EXPECT_EQ(sounds.Plays(kExplosionBigSound) - big, 1);
    const auto shots = BulletsOf(handle);
    EXPECT_EQ(static_cast<int>(shots.size()), c.shots);
    for (GameBullet* b : shots) {
      EXPECT_FLOAT_EQ(b->damage, c.damage);
      EXPECT_EQ(b->digKind, TileSetKind_Weak);
      if (!b->IsDestroyed()) {
        EXPECT_NEAR(b->velocity.Length(), 90.0f, 4.0f);
      }
    }
    EXPECT_EQ(CountOf<SmallPickup>(), 0) << "an enemy that blew up drops nothing";
    EXPECT_EQ(CountOf<GameDebris>(), 0);
    EXPECT_TRUE(TileSetAt(Vector2(-5, -125)) != kWeakSet || TileSetAt(Vector2(5, -125)) != kWeakSet)
        << "the strip under the impact is dug";
    EXPECT_EQ(TileSetAt(Vector2(-40, -125)), kRockSet) << "ordinary rock stays";
  }
}

TEST_F(GroundEnemiesTest, ShotDownBeforeImpactLeavesDebrisAndOnePickup) {
  AddPlayer(Vector2(100, -100));  // far off: it stays hanging until hit
  DroppingEnemy* e = Dropper(Vector2(0, 60));
  Step();
  ASSERT_TRUE(e->IsHanging());
  e->ApplyDamage(10, nullptr, GameDamage_Normal);
  EXPECT_FALSE(e->IsHanging()) << "a hit drops it at once";
  EXPECT_FALSE(e->IsStatic());
  EXPECT_FLOAT_EQ(e->health, 20.0f);
  e->ApplyDamage(100, nullptr, GameDamage_Normal);
  EXPECT_TRUE(e->IsDestroyed());
  EXPECT_EQ(CountOf<SmallPickup>(), 1);
  const int debris = CountOf<GameDebris>();
  EXPECT_GE(debris, 4);
  EXPECT_LE(debris, 9) << "a burst of 4 to 6 throws up to one and a half times as many";
  EXPECT_TRUE(BulletsOf(e->GetHandle()).empty());
  e->Kill();
  EXPECT_EQ(CountOf<SmallPickup>(), 1) << "a second death adds nothing";
}

// The burst is a ring: its shots leave in every direction, so no half turn
// around the enemy is left without one.
TEST_F(GroundEnemiesTest, BurstShotsLeaveAllAround) {
  AddPlayer(Vector2(100, -100));  // far off: it stays hanging
  for (const char* kind : {"0", "1"}) {
    SCOPED_TRACE(kind);
    DroppingEnemy* e = Dropper(Vector2(0, 60), kind);
    Step();
    const int handle = e->GetHandle();
    e->exploded = true;
    e->Kill();
    std::vector<float> angles;
    for (GameBullet* b : BulletsOf(handle)) angles.push_back(b->GetXFormWorld().angle);
    ASSERT_GE(angles.size(), 12u);
    std::sort(angles.begin(), angles.end());
    float widestGap = angles.front() + 2.0f * TarvikMath::PI - angles.back();
    for (std::size_t i = 1; i < angles.size(); ++i) widestGap = std::max(widestGap, angles[i] - angles[i - 1]);
    EXPECT_LT(widestGap, TarvikMath::PI);
    Step();
  }
}

// Shot down, it leaves energy +10, or missiles with one chance in two while
// the player is short of them: never anything else.
TEST_F(GroundEnemiesTest, ShotDownDropIsEnergyOrMissilesByThePlayersRack) {
  ArenaPlayer* player = AddPlayer(Vector2(100, -100));
  struct Case {
    const char* name;
    int missiles;
    std::set<int> kinds;  // seen over the seeds
  };
  const Case cases[] = {{"a full rack: always energy", 5, {0}}, {"short of missiles: energy or missiles", 2, {0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player->maxMissiles = 5;
    player->missiles = c.missiles;
    std::set<int> kinds;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
      DroppingEnemy* e = Dropper(Vector2(0, 60));
      Step();
      TarvikMath::randomSeed = seed * 7919u;
      e->ApplyDamage(100, nullptr, GameDamage_Normal);
      ASSERT_TRUE(e->IsDestroyed());
      for (GameObject* o : g_objectGroup.GetObjects())
        if (auto* p = dynamic_cast<SmallPickup*>(o); p && !p->IsDestroyed()) {
          kinds.insert(p->kind);
          p->Destroy();
        }
      Step();
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

// The stronger kind dives harder: 190 against 160 along its nose, so in the
// same time after the drop it is 190 / 160 as fast.
TEST_F(GroundEnemiesTest, KindOneDivesHarder) {
  AddPlayer(Vector2(0, -100));
  float speeds[2] = {};
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind);
    DroppingEnemy* e = Dropper(Vector2(0, 100), kind == 0 ? "0" : "1");
    Step(2);
    ASSERT_FALSE(e->IsHanging()) << "the player is straight below";
    Step(15);
    speeds[kind] = e->GetSpeed();
    e->Destroy();
    Step();
  }
  ASSERT_GT(speeds[0], 20.0f);
  EXPECT_NEAR(speeds[1] / speeds[0], 190.0f / 160.0f, 0.03f);
}

// A hit nearly stops a dive for a moment: an ordinary shot or a missile
// caps the speed at 5 and the turn at 0.1 rad/s, the mining laser at 30 and
// 1; an explosion, and a hit of no amount, leave the dive alone.
TEST_F(GroundEnemiesTest, AHitSlowsTheDiveByItsType) {
  struct Case {
    const char* name;
    float amount;
    int type;
    float speed, turn;  // after the hit, from 100 and 3
  };
  const Case cases[] = {
      {"a shot", 1, GameDamage_Normal, 5, 0.1f},
      {"a missile", 1, GameDamage_PlayerMissile, 5, 0.1f},
      {"the mining laser", 1, GameDamage_MiningLaser, 30, 1},
      {"an explosion", 1, GameDamage_Explosion, 100, 3},
      {"a shot of no amount", 0, GameDamage_Normal, 100, 3},
  };
  AddPlayer(Vector2(100, -100));  // far off: it hangs until dropped here
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DroppingEnemy* e = Dropper(Vector2(0, 60));
    Step();
    e->Drop();
    e->SetVelocity(Vector2(0, -100));
    e->SetAngularVelocity(3.0f);
    e->ApplyDamage(c.amount, nullptr, c.type);
    EXPECT_NEAR(e->GetSpeed(), c.speed, 1e-3f);
    EXPECT_NEAR(e->GetAngularVelocity(), c.turn, 1e-4f);
    e->Destroy();
    Step();
  }
}

// A dropping enemy's world contacts count only once the drop is more than
// 0.5 s old and only with a solid shape of the world's team; the first one
// shoves the other object with -velocity x mass x 3000 and the enemy blows
// itself up (100 damage).
TEST_F(GroundEnemiesTest, ImpactArmsHalfASecondAfterTheDropAndShovesOnce) {
  struct Case {
    const char* name;
    int droppedMs;  // before the contact
    int other;      // 0 the world box's solid shape, 1 its sensor, 2 no shape, 3 the player's hull
    bool alreadyExploded;
    bool counts, shoves;
  };
  const Case cases[] = {
      {"exactly 0.5 s after the drop: not yet", 500, 0, false, false, false},
      {"just past 0.5 s: blows up and shoves", 501, 0, false, true, true},
      {"a sensor never counts", 2000, 1, false, false, false},
      {"a missing shape never counts", 2000, 2, false, false, false},
      {"the player never counts", 2000, 3, false, false, false},
      {"a second impact shoves no more", 2000, 0, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ArenaPlayer* player = AddPlayer(Vector2(100, -100));  // far off: it hangs
    auto* box = new WorldBox(Vector2(-100, 60), 1.0f);
    DroppingEnemy* e = Dropper(Vector2(0, 60));
    Step();
    e->Drop();
    e->SetVelocity(Vector2(0.3f, -4.0f));  // slow: the push stays below the engine's speed limit
    e->exploded = c.alreadyExploded;
    e->dropTime = GameTimer::gameTime - c.droppedMs;
    const Vector2 v = e->GetVelocity();
    const float mass = e->GetMass();
    ASSERT_GT(mass, 0.0f) << "dynamic once dropped";
    ContactPoint contact;
    contact.position = box->GetXFormWorld().GetPosition();
    GameObject* other = c.other == 3 ? static_cast<GameObject*>(player) : box;
    PhysicsShape* shape = c.other == 0 ? box->solid : c.other == 1 ? box->sensor : c.other == 3 ? player->hullShape : nullptr;
    e->CollisionAdd(other, contact, nullptr, shape);
    EXPECT_EQ(e->exploded, c.counts || c.alreadyExploded);
    EXPECT_EQ(e->IsDestroyed(), c.counts) << "100 damage of its own";
    Step();
    // The push over one step: F / m x dt, with F = -v x m x 3000.
    const Vector2 expected = c.shoves ? v * (-mass * 3000.0f / box->GetMass() / 58.0f) : Vector2();
    EXPECT_NEAR(box->GetVelocity().x, expected.x, 0.01f * std::fabs(expected.x) + 1e-3f);
    EXPECT_NEAR(box->GetVelocity().y, expected.y, 0.01f * std::fabs(expected.y) + 1e-3f);
  }
}

// A jumping enemy stands on ground when it touches a static object's solid
// shape from above: the contact's normal, turned to point from the other
// object to the enemy, must point up. Both the first contact and a lasting
// one count.
TEST_F(GroundEnemiesTest, JumperGroundIsAStaticSolidShapeBelowIt) {
  AddPlayer(Vector2(60, -60));
  auto* j = Spawn<JumpingEnemy>(24, Vector2(-60, 0));
  PhysicsShape* own = j->GetPhysicsBody()->GetFixtureList();
  auto* rock = new WorldBox(Vector2(-100, 60), 0.0f);
  auto* crate = new WorldBox(Vector2(100, 60), 1.0f);
  struct Case {
    const char* name;
    WorldBox* other;
    bool sensor;
    bool ownFirst;
    Vector2 normal;  // the contact's, from its first shape to its second
    bool persist;
    bool ground;
  };
  const Case cases[] = {
      {"static rock below (the rock first)", rock, false, false, Vector2(0, 1), false, true},
      {"static rock below (the enemy first)", rock, false, true, Vector2(0, -1), false, true},
      {"static rock below, a lasting contact", rock, false, false, Vector2(0, 1), true, true},
      {"static rock above", rock, false, false, Vector2(0, -1), false, false},
      {"static rock above (the enemy first)", rock, false, true, Vector2(0, 1), false, false},
      {"a wall beside it", rock, false, false, Vector2(1, 0), false, false},
      {"the rock's sensor", rock, true, false, Vector2(0, 1), false, false},
      {"a movable crate below", crate, false, false, Vector2(0, 1), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    j->groundTime = GameTimer::NOT_SET;
    PhysicsShape* otherShape = c.sensor ? c.other->sensor : c.other->solid;
    ContactPoint contact;
    contact.shape1 = c.ownFirst ? own : otherShape;
    contact.shape2 = c.ownFirst ? otherShape : own;
    contact.normal = c.normal;
    if (c.persist)
      j->CollisionPersist(c.other, contact, own, otherShape);
    else
      j->CollisionAdd(c.other, contact, own, otherShape);
    EXPECT_EQ(j->groundTime, c.ground ? GameTimer::gameTime : GameTimer::NOT_SET);
  }
  j->groundTime = GameTimer::NOT_SET;
  j->CollisionAdd(rock, ContactPoint{nullptr, nullptr, Vector2(), Vector2(), Vector2(0, 1)}, own, nullptr);
  EXPECT_EQ(j->groundTime, GameTimer::NOT_SET) << "no shape: no ground";
}

TEST_F(GroundEnemiesTest, HangingRicochetsHaveTheirOwnLimiter) {
  AddPlayer(Vector2(100, -100));
  DroppingEnemy* e = Dropper(Vector2(0, 60));
  Step();
  struct Case {
    const char* name;
    bool sharedJustPlayed;
    int stepsBefore;
    int plays;
  };
  const Case cases[] = {
      {"the first plays although the shared limiter just let one through", true, 0, 1},
      {"136 ms later it is skipped", false, 8, 0},
      {"153 ms later it plays", false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Step(c.stepsBefore);
    if (c.sharedJustPlayed) {
      ASSERT_TRUE(enemy::TryRicochet());
    }
    const int before = sounds.Plays(kRicochet);
    e->ApplyDamage(5, nullptr, GameDamage_MiningLaser);
    EXPECT_EQ(sounds.Plays(kRicochet) - before, c.plays);
    EXPECT_TRUE(e->IsHanging()) << "the mining laser only ricochets";
    EXPECT_TRUE(e->IsStatic());
    EXPECT_FLOAT_EQ(e->health, e->maxHealth);
  }
}

TEST_F(GroundEnemiesTest, JumperRestsThenHops) {
  AddPlayer(Vector2(60, -60));
  auto* j = Spawn<JumpingEnemy>(24, Vector2(-60, -110));
  int firstRest = GameTimer::NOT_SET, firstJump = GameTimer::NOT_SET, jumps = 0;
  float maxAngle = 0.0f, maxRise = 0.0f;
  const float restY = -120.0f + j->halfSize;
  for (int i = 0; i < 10 * 58; ++i) {
    const int plays = sounds.Plays(kJump);
    const bool wasJumping = j->IsJumping();
    Step();
    maxAngle = std::max(maxAngle, std::fabs(j->GetXFormWorld().angle));
    if (firstRest == GameTimer::NOT_SET && j->restStart != GameTimer::NOT_SET) firstRest = j->restStart;
    if (!wasJumping && j->IsJumping()) {
      ++jumps;
      EXPECT_EQ(sounds.Plays(kJump) - plays, 1) << "one jump sound per hop";
      EXPECT_GE(j->jumpThrust, 250.0f);
      EXPECT_LE(j->jumpThrust, 350.0f);
      if (firstJump == GameTimer::NOT_SET) firstJump = j->jumpStart;
    } else {
      EXPECT_EQ(sounds.Plays(kJump), plays);
    }
    if (jumps > 0) maxRise = std::max(maxRise, j->GetXFormWorld().y - restY);
  }
  ASSERT_NE(firstJump, GameTimer::NOT_SET);
  const float rested = static_cast<float>(firstJump - firstRest) / 1000.0f;
  EXPECT_GT(rested, 1.5f) << "rests 1.5 s before the first hop";
  EXPECT_LT(rested, 4.0f) << "then one chance in 10 per step";
  EXPECT_GE(jumps, 2) << "lands, rests and hops again";
  EXPECT_GT(maxRise, 5.0f);
  EXPECT_LT(maxAngle, 0.01f) << "held upright every step";
}

TEST_F(GroundEnemiesTest, JumperKeptMovingNeverHops) {
  AddPlayer(Vector2(60, -60));
  auto* j = Spawn<JumpingEnemy>(24, Vector2(-60, -110));
  for (int i = 0; i < 6 * 58; ++i) {
    j->SetVelocity(Vector2((i / 40) % 2 ? 6.0f : -6.0f, 0));
    Step();
    EXPECT_FALSE(j->IsJumping());
  }
  EXPECT_EQ(sounds.Plays(kJump), 0);
}

// A jumper is at rest only while it is both slow (below 4) and steady (its
// velocity changes by less than 1 a step); only rest leads to a hop.
TEST_F(GroundEnemiesTest, JumperRestsOnlyWhenSlowAndSteady) {
  struct Case {
    const char* name;
    bool alternate;  // the velocity flips every step
    float speed;
    bool hops;
  };
  const Case cases[] = {
      {"still in the air: rests and hops", false, 0.0f, true},
      {"steady but at 6: never", false, 6.0f, false},
      {"slow (3) but flipping every step: never", true, 3.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddPlayer(Vector2(60, -60));
    // Held in the air without gravity: only the given velocity moves it.
    auto* j = Spawn<JumpingEnemy>(24, Vector2(-60, 40));
    j->SetHasGravity(false);
    bool hopped = false;
    for (int i = 0; i < 6 * 58 && !hopped; ++i) {
      const float sign = c.alternate && i % 2 ? -1.0f : 1.0f;
      j->SetPhysicsPosAndAngle(Vector2(-60, 40), 0.0f);
      j->SetVelocity(Vector2(sign * c.speed, 0));
      Step();
      hopped = j->IsJumping();
    }
    EXPECT_EQ(hopped, c.hops);
  }
}

TEST_F(GroundEnemiesTest, OnlyTheBigJumperStaysDead) {
  struct Case {
    const char* kind;
    int handle;
    bool removed;
    float health;
  };
  const Case cases[] = {{"0", 501, false, 200}, {"1", 502, true, 1400}, {"7", 503, false, 200}};
  AddPlayer(Vector2(60, -60));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto* j = Spawn<JumpingEnemy>(24, Vector2(-60, -90), c.kind, 0.0f, c.handle);
    EXPECT_FLOAT_EQ(j->maxHealth, c.health);
    j->Kill();
    EXPECT_TRUE(j->IsDestroyed());
    EXPECT_EQ(terrain->IsRemoved(c.handle), c.removed);
    Step();
  }
}

TEST_F(GroundEnemiesTest, ReactivatedPatchBringsBackOnlyStandardDeaths) {
  AddPlayer(Vector2(60, -60));
  AddRecord(ArenaStub(24, Vector2(-60, -90), "0", 0.0f, 601));
  AddRecord(ArenaStub(24, Vector2(-100, -70), "1", 0.0f, 602));
  AddRecord(ArenaStub(12, Vector2(-80, -20), "0", 0.0f, 603));  // the same patch
  RespawnPatchAt(Vector2(-60, -90));
  ASSERT_EQ(CountOf<JumpingEnemy>(), 2);
  ASSERT_EQ(CountOf<DroppingEnemy>(), 1);
  for (int handle : {601, 602, 603}) g_objectGroup.GetObjectFromHandle(handle)->Kill();
  Step();
  RespawnPatchAt(Vector2(-60, -90));
  EXPECT_NE(enemy::LiveObject(601), nullptr) << "the small jumper returns";
  EXPECT_EQ(enemy::LiveObject(602), nullptr) << "the big one stays dead";
  EXPECT_NE(enemy::LiveObject(603), nullptr) << "the dropping enemy returns";
}

TEST_F(GroundEnemiesTest, RobotMotorSpeed) {
  struct Case {
    float offset;  // own x - player x
    float speed;
  };
  const Case cases[] = {{-100, -20}, {-60, -10}, {-40, 0}, {0, 0}, {50, 0}, {60, 10}, {100, 20}, {1e9f, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_FLOAT_EQ(RobotEnemy::MotorSpeedFor(c.offset), c.speed);
  }
  for (const Case& c : {cases[0], cases[2], cases[5]}) {
    SCOPED_TRACE(c.offset);
    TearDown();
    SetUp();
    AddPlayer(Vector2(-20, -60));
    auto* r = Spawn<RobotEnemy>(36, Vector2(-20 + c.offset, -108));
    Step();
    ASSERT_NE(r->GetWheel(), nullptr);
    b2RevoluteJoint* axle = r->GetWheel()->GetAxle();
    ASSERT_NE(axle, nullptr);
    EXPECT_TRUE(axle->IsMotorEnabled());
    EXPECT_NEAR(axle->GetMotorSpeed(), c.speed, 0.5f) << "it has barely moved in one step";
    EXPECT_FLOAT_EQ(axle->GetMaxMotorTorque(), 300000.0f);
  }
}

TEST_F(GroundEnemiesTest, RobotDrivesTowardThePlayerUpright) {
  AddPlayer(Vector2(40, -60));
  auto* r = Spawn<RobotEnemy>(36, Vector2(-120, -108));
  float maxTilt = 0.0f;
  for (int i = 0; i < 30 * 58; ++i) {
    Step();
    maxTilt = std::max(maxTilt, std::fabs(r->GetXFormWorld().angle));
  }
  EXPECT_LT(maxTilt, TarvikMath::PI / 2) << "it sways but never tips";
  EXPECT_GT(r->GetXFormWorld().x, -60.0f) << "drove toward the player";
  EXPECT_LT(r->GetXFormWorld().x, 40.0f) << "and stopped short of it";
  EXPECT_EQ(r->health, r->maxHealth);
}

TEST_F(GroundEnemiesTest, RobotWheelIsOnThePlayersSide) {
  AddPlayer(Vector2(40, -60));
  auto* r = Spawn<RobotEnemy>(36, Vector2(-60, -108));
  CarWheel* wheel = r->GetWheel();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->GetTeam(), GameTeam_Player) << "enemy shots hit it, the player's pass";
  EXPECT_FALSE(wheel->IsPlayerPart()) << "but it is no part of the player";
  wheel->ApplyDamage(10, nullptr, GameDamage_Normal);
  EXPECT_FLOAT_EQ(r->health, 90.0f) << "the wheel passes its damage to the robot";
}

TEST_F(GroundEnemiesTest, RobotAndWheelGoTogether) {
  struct Case {
    const char* name;
    void (*end)(RobotEnemy*);
    bool effects;
  };
  const Case cases[] = {
      {"robot destroyed", [](RobotEnemy* r) { r->Destroy(); }, false},
      {"wheel destroyed first", [](RobotEnemy* r) { r->GetWheel()->Destroy(); }, false},
      {"robot streamed out", [](RobotEnemy* r) { r->StreamOut(); }, false},
      {"robot killed", [](RobotEnemy* r) { r->Kill(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddPlayer(Vector2(40, -60));
    Step();
    const int bodies = physics->GetBodyCount(), joints = physics->GetJointCount();
    auto* r = Spawn<RobotEnemy>(36, Vector2(-60, -108));
    Step(20);
    EXPECT_EQ(physics->GetBodyCount(), bodies + 3) << "box, wheel and hub";
    EXPECT_EQ(physics->GetJointCount(), joints + 2) << "suspension and axle";
    c.end(r);
    Step(2);
    EXPECT_EQ(CountOf<RobotEnemy>(), 0);
    EXPECT_EQ(CountOf<CarWheel>(), 0);
    // What the death leaves (a pickup has a body of its own) is not the
    // robot's: its box, wheel and hub and its two joints are gone.
    int leftBehind = 0;
    for (GameObject* o : g_objectGroup.GetObjects())
      if (o->GetPhysicsBody() && (dynamic_cast<SmallPickup*>(o) || dynamic_cast<GameDebris*>(o))) ++leftBehind;
    EXPECT_EQ(physics->GetBodyCount() - leftBehind, bodies);
    EXPECT_EQ(physics->GetJointCount(), joints);
    EXPECT_EQ(sounds.Plays(kExplosionBigSound), c.effects ? 1 : 0);
  }
}

}  // namespace
