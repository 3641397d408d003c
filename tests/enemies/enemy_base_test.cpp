// The enemy base on a plain test kind (a free circle): the named ids, the
// damage rule, the shared ricochet limiter, the standard and large deaths,
// the collision filter, "destroyAllEnemies" and the line of sight.
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "engine/terrain/game_terrain.h"
#include "game/actors/debris.h"
#include "game/actors/projectile.h"
#include "game/control/resource_ids.h"
#include "game/level/pickups.h"
#include "tests/enemies/enemy_arena.h"

namespace {

// The plainest enemy: a dynamic circle of radius 5 without gravity.
class TestEnemy : public GameEnemy {
 public:
  // The record carries type 0 and handle 0, and the enemy is built directly, not through the type
  // registry. Density 1 makes the body dynamic, and gravity scale 0 keeps it where a test puts it
  // while steps run, which the position and line-of-sight checks need.
  TestEnemy(const Vector2& pos) : GameEnemy(ArenaStub(0, pos)) {
    CreatePhysicsBody(XForm2(pos, 0.0f));
    ShapeDef def;
    def.SetAsCircle(5.0f);
    def.density = 1.0f;
    shape = AddPhysicsShape(def);
    GetPhysicsBody()->SetGravityScale(0.0f);
  }
  // Kept so that the filter test can hand the enemy's own shape to ShouldCollide.
  PhysicsShape* shape = nullptr;
};

// A body-less shot of the player's side.
class TestShot : public GameProjectile {
 public:
  // It has no shape to offer, so the filter test passes a null shape with it and the answer has to
  // come from the object itself.
  TestShot() : GameProjectile(XForm2(Vector2(0, 50), 0.0f)) { team = GameTeam_Player; }
};

// Returns a snapshot of the live pickups, so callers may destroy them while looping over it. The
// pointers are borrowed from the object group, so take a fresh list after a step.
std::vector<SmallPickup*> Pickups() {
  std::vector<SmallPickup*> out;
  for (GameObject* o : g_objectGroup.GetObjects())
    if (auto* p = dynamic_cast<SmallPickup*>(o); p && !p->IsDestroyed()) out.push_back(p);
  return out;
}

// Returns the id of the first entry with this name, or -1 if there is none, so a name missing from
// the table shows up as a failed comparison with the constant.
int FindId(const GameResourceEntry* table, int count, const char* name) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(table[i].name, name) == 0) return table[i].id;
  return -1;
}

TEST(EnemyIdsTest, EveryNamedIdMatchesTheResourceTables) {
  using namespace texture_ids;
  using namespace sound_ids;
  // Each constant is paired with the resource name it stands for. The lookup goes by name, so
  // renumbering a table without its constant, or the other way round, fails here.
  const std::pair<const char*, int> textures[] = {
      {"smoke", kSmoke}, {"dot", kDot}, {"carWheel", kCarWheel}, {"roundBug", kRoundBug},
      {"roundBug2", kRoundBug2}, {"roundBug3", kRoundBug3}, {"roundBug3Top", kRoundBug3Top},
      {"roundBug4", kRoundBug4}, {"roundBug5", kRoundBug5}, {"roundBug5Top", kRoundBug5Top},
      {"roundBug6", kRoundBug6}, {"roundBug7", kRoundBug7}, {"roundBug8", kRoundBug8},
      {"roundBugEyes", kRoundBugEyes}, {"turret", kTurret}, {"turretLight", kTurretLight},
      {"turretGun", kTurretGun}, {"turret2", kTurret2}, {"turretBullet2", kTurretBullet2},
      {"bouncer", kBouncer}, {"bouncer2", kBouncer2}, {"bouncer3", kBouncer3}, {"bouncerEyes", kBouncerEyes},
      {"flyingBug", kFlyingBug}, {"flyingBug2", kFlyingBug2}, {"flyingBug2Eyes", kFlyingBug2Eyes},
      {"metroid", kMetroid}, {"droppingEnemy", kDroppingEnemy}, {"droppingEnemyOpen", kDroppingEnemyOpen},
      {"droppingEnemy2", kDroppingEnemy2}, {"droppingEnemyOpen2", kDroppingEnemyOpen2},
      {"jumpingEnemy", kJumpingEnemy}, {"jumpingEnemy2", kJumpingEnemy2},
      {"jumpingEnemyEyes", kJumpingEnemyEyes}, {"jumpingEnemy2Eyes", kJumpingEnemy2Eyes}, {"boss", kBoss},
      {"bossCage", kBossCage}, {"bossBack", kBossBack}};
  for (const auto& [name, id] : textures) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FindId(kGameTextures, static_cast<int>(std::size(kGameTextures)), name), id);
  }
  const std::pair<const char*, int> soundIds[] = {
      {"droidWeaponFire", kDroidWeaponFire}, {"explosionSound", kExplosionSound},
      {"explosionBigSound", kExplosionBigSound}, {"jump", kJump}, {"door", kDoor}, {"ricochet", kRicochet},
      {"rocketShot", kRocketShot}, {"playerDie", kPlayerDie}};
  for (const auto& [name, id] : soundIds) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FindId(kGameSounds, static_cast<int>(std::size(kGameSounds)), name), id);
  }
}

using EnemyBaseTest = EnemyArena;

TEST_F(EnemyBaseTest, DamageRuleOverWindowVulnerabilityAmountAndType) {
  struct Case {
    const char* name;
    bool inWindow;
    bool vulnerable;
    float amount;
    int type;
    float health;     // afterwards
    int soundPlayed;  // 0: none
    bool killed;
  };
  using namespace texture_ids;
  using namespace sound_ids;
  // The rows rely on a new enemy having 30 health: a hit of 10 leaves 20, a hit of 30 leaves 0 and
  // kills, and a hit that doesn't count leaves 30.
  const Case cases[] = {
      {"a hit of 10 hurts and plays the hit sound", true, true, 10, 0, 20, kExplosionSound, false},
      {"a missile hit plays the hit sound too", true, true, 10, 1, 20, kExplosionSound, false},
      {"a mining-laser hit hurts silently", true, true, 10, 2, 20, 0, false},
      {"an explosion hurts silently", true, true, 10, 3, 20, 0, false},
      {"a hit of the whole health kills with the big sound only", true, true, 30, 0, 0, kExplosionBigSound, true},
      {"0 of type 0 is silent", true, true, 0, 0, 30, 0, false},
      {"0 of type 2 ricochets", true, true, 0, 2, 30, kRicochet, false},
      {"-1 of type 1 is silent", true, true, -1, 1, 30, 0, false},
      {"invulnerable: a hit ricochets", true, false, 10, 0, 30, kRicochet, false},
      {"invulnerable: an explosion is silent", true, false, 10, 3, 30, 0, false},
      {"invulnerable: 0 of type 2 ricochets", true, false, 0, 2, 30, kRicochet, false},
      {"outside the window nothing counts", false, true, 30, 0, 30, 0, false},
      {"outside the window no ricochet", false, false, 10, 2, 30, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The limiter is shared by the enemies and the clock moves just one step per row. Without the
    // reset, a ricochet row would be silenced by the one shortly before it.
    enemy::ResetRicochetLimiter();
    // 51 units beyond the window's edge: the radius-50 circle misses it.
    const Vector2 pos = c.inWindow ? Vector2(0, 0) : Vector2(kHalf + 51.0f, 0);
    auto* e = new TestEnemy(pos);
    e->vulnerable = c.vulnerable;
    // The recorder counts from the start of the test, so each row compares against the counts
    // taken just before its hit.
    const int before = sounds.Total();
    std::map<int, int> counts;
    for (int id : {kExplosionSound, kExplosionBigSound, kRicochet}) counts[id] = sounds.Plays(id);
    e->ApplyDamage(c.amount, nullptr, c.type);
    EXPECT_FLOAT_EQ(e->health, c.health);
    EXPECT_EQ(e->IsDestroyed(), c.killed);
    // The total over the game's sounds must rise by exactly one, or not at all. That is what
    // proves a deadly hit plays the big sound without the hit sound as well.
    EXPECT_EQ(sounds.Total() - before, c.soundPlayed ? 1 : 0);
    if (c.soundPlayed) {
      EXPECT_EQ(sounds.Plays(c.soundPlayed) - counts[c.soundPlayed], 1);
    }
    // Rows inside the window use the same spot, so the old enemy goes before the next one is made.
    e->Destroy();
    Step();
  }
}

TEST_F(EnemyBaseTest, OneRicochetLimiterForAllEnemies) {
  auto* a = new TestEnemy(Vector2(-30, 0));
  auto* b = new TestEnemy(Vector2(30, 0));
  // Neither enemy can be hurt, so each hit takes the ricochet path and the same two enemies last
  // through the test.
  a->vulnerable = b->vulnerable = false;
  struct Hit {
    int step;
    GameEnemy* target;
    int ricochets;  // total so far
  };
  // Step 8 is 136 ms after step 0 (skipped), step 9 is 153 ms (plays).
  const Hit hits[] = {{0, a, 1}, {8, b, 1}, {9, b, 2}};
  int step = 0;
  for (const Hit& h : hits) {
    SCOPED_TRACE(h.step);
    // The table holds absolute step numbers, so the clock advances by the difference: 0, then 8,
    // then 1 steps.
    Step(h.step - step);
    step = h.step;
    h.target->ApplyDamage(5, nullptr, 0);
    EXPECT_EQ(sounds.Plays(sound_ids::kRicochet), h.ricochets);
  }
}

TEST_F(EnemyBaseTest, KilledTwiceInOneStepDiesOnce) {
  auto* e = new TestEnemy(Vector2(0, 0));
  e->Kill();
  // Counted between the two kills with no step in between, so the second kill meets an enemy that
  // is already destroyed but still in memory. Any extra sound, debris or pickup can then only come
  // from that second call.
  const int debris = CountOf<GameDebris>();
  const size_t pickups = Pickups().size();
  e->Kill();
  EXPECT_EQ(sounds.Plays(sound_ids::kExplosionBigSound), 1);
  EXPECT_EQ(CountOf<GameDebris>(), debris);
  EXPECT_EQ(Pickups().size(), pickups);
  // Nothing else in this test leaves debris, so the count is that of one standard death: 4 to 9
  // pieces.
  EXPECT_GE(debris, 4);
  EXPECT_LE(debris, 9);
}

TEST_F(EnemyBaseTest, DropTableOverContactDamageAndThePlayersStores) {
  ArenaPlayer* player = AddPlayer(Vector2(0, -100));
  struct Case {
    float contactDamage;
    bool missilesFull;
    bool energyFull;
  };
  int dropsSeen = 0;
  for (float cd : {5.0f, 10.0f, 20.0f})
    for (bool missilesFull : {true, false})
      for (bool energyFull : {true, false}) {
        for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
          SCOPED_TRACE(testing::Message() << "contact " << cd << " missiles full " << missilesFull
                                          << " energy full " << energyFull << " seed " << seed);
          // The stores are set again for each kill: missiles at 5 or 2 of 5, health at the maximum
          // or half of it. These decide which kinds the drop may choose from.
          player->maxMissiles = 5;
          player->missiles = missilesFull ? 5 : 2;
          player->health = energyFull ? player->maxHealth : player->maxHealth / 2;
          auto* e = new TestEnemy(Vector2(20, 0));
          e->contactDamage = cd;
          e->SetVelocity(Vector2(3, 4));
          // The step runs before the velocity is read, so the value is the one the enemy has when
          // it dies, and the pickup has to inherit it.
          Step();
          const int handle = e->GetHandle();
          const Vector2 velocity = e->GetVelocity();
          // Pickups left from an earlier round would be counted as this kill's drop.
          for (SmallPickup* p : Pickups()) p->Destroy();
          // Seeded directly before the kill, so random numbers drawn while the enemy was made or
          // stepped can't change the outcome.
          TarvikMath::randomSeed = seed;
          e->Kill();
          const std::vector<SmallPickup*> drops = Pickups();
          if (cd >= 20) {
            ASSERT_EQ(drops.size(), 1u);
          }
          ASSERT_LE(drops.size(), 1u);
          // A standard death must not enter the enemy's handle in the terrain's list of removed
          // objects.
          EXPECT_FALSE(g_terrain && g_terrain->IsRemoved(handle));
          if (drops.empty()) continue;
          ++dropsSeen;
          // Kind 1 is missiles, 0 small energy and 8 big energy, which starts at contact damage
          // 10. With contact 10, full missiles give kind 8 even if energy is full too; short
          // missiles with full energy give 1; both short allow either 1 or 8.
          const int energy = cd >= 10 ? 8 : 0;
          const int kind = drops[0]->kind;
          if (missilesFull)
            EXPECT_EQ(kind, energy);
          else if (energyFull)
            EXPECT_EQ(kind, 1);
          else
            EXPECT_TRUE(kind == 1 || kind == energy);
          EXPECT_NEAR(drops[0]->GetVelocity().x, velocity.x, 1e-3f);
          EXPECT_NEAR(drops[0]->GetVelocity().y, velocity.y, 1e-3f);
          Step();
        }
      }
  // The loops make 96 kills. The 32 at contact 20 always drop, so passing 48 takes at least 17
  // drops from the other 64, where about 32 are expected.
  EXPECT_GT(dropsSeen, 12 * 4);  // some of the seeds drop below 20 too
}

// The chances of the standard drop, over 200 seeds: a drop with one chance
// in two below 20 contact damage; with both energy and missiles short,
// missiles or energy with one chance in two each.
TEST_F(EnemyBaseTest, DropChancesOverSeeds) {
  ArenaPlayer* player = AddPlayer(Vector2(0, -100));
  // Missiles and energy are both short for the whole test, so each drop has a real choice between
  // the two.
  player->maxMissiles = 5;
  player->missiles = 2;
  player->health = player->maxHealth / 2;
  struct Case {
    const char* name;
    float contactDamage;
    int minDrops, maxDrops, minMissiles, maxMissiles;  // of 200
  };
  // Of 200 kills at contact 5, about 100 should drop and about 50 of those be missiles; the ranges
  // allow 25 and 20 either way. At contact 20 the 200 drops are certain and about 100 are
  // missiles, give or take 25.
  const Case cases[] = {
      {"contact 5: half of them drop, half of those missiles", 5, 75, 125, 30, 70},
      {"contact 20: every one drops, half of them missiles", 20, 200, 200, 75, 125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int drops = 0, missiles = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      auto* e = new TestEnemy(Vector2(20, 0));
      e->contactDamage = c.contactDamage;
      // Fixed seeds give the same draws on each run, so the ranges allow for an uneven sequence
      // and not for chance failures. A change in how many random numbers a death draws, or in
      // their order, can shift the counts.
      TarvikMath::randomSeed = seed * 7919u;
      e->Kill();
      for (SmallPickup* p : Pickups()) {
        ++drops;
        if (p->kind == 1) ++missiles;
        EXPECT_TRUE(p->kind == 1 || p->kind == (c.contactDamage >= 10 ? 8 : 0));
        // Destroyed at once, so the next kill's list holds its own drop and nothing older.
        p->Destroy();
      }
      Step();
    }
    EXPECT_GE(drops, c.minDrops);
    EXPECT_LE(drops, c.maxDrops);
    EXPECT_GE(missiles, c.minMissiles);
    EXPECT_LE(missiles, c.maxMissiles);
  }
}

// The large death's pickups with a player, over 20 seeds of 10 pickups:
// while missiles are short two in three are missiles; the rest (and all of
// them while missiles are full) are small or big energy, one in two each.
TEST_F(EnemyBaseTest, LargeDeathPickupChancesWithAPlayer) {
  ArenaPlayer* player = AddPlayer(Vector2(0, -100));
  player->maxMissiles = 5;
  struct Case {
    const char* name;
    int missiles;
    int minMissiles, maxMissiles;  // of 200
  };
  // Two thirds of 200 is about 133, and the range allows 20 either way. With full missiles not a
  // single one may appear.
  const Case cases[] = {
      {"missiles short: two in three", 2, 113, 153},
      {"missiles full: none", 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player->missiles = c.missiles;
    std::map<int, int> kinds;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      auto* e = new TestEnemy(Vector2(10, 20));
      TarvikMath::randomSeed = seed * 7919u;
      e->LargeDeath(10, 12, 1.5f, 15, 1);
      for (SmallPickup* p : Pickups()) {
        ++kinds[p->kind];
        p->Destroy();
      }
      Step();
    }
    // Reading a kind that never dropped gives 0 from the map, so the sum is valid even if one is
    // absent. A total of 200 also confirms that each of the 20 deaths left its 10 pickups.
    const int energy = kinds[0] + kinds[8];
    EXPECT_EQ(energy + kinds[1], 200) << "no other kind";
    EXPECT_GE(kinds[1], c.minMissiles);
    EXPECT_LE(kinds[1], c.maxMissiles);
    // The bounds follow the energy actually dropped: 67 energy pickups allow 20 to 46 big ones,
    // 200 allow 60 to 140.
    EXPECT_GE(kinds[8], energy * 3 / 10) << "big energy about half of the energy";
    EXPECT_LE(kinds[8], energy * 7 / 10);
  }
}

TEST_F(EnemyBaseTest, FlashLightOnlyWithLightEnable) {
  // The dark round comes first, so a flash from the lit round can't be counted in it.
  for (bool lights : {false, true}) {
    SCOPED_TRACE(lights);
    g_lightEnable = lights;
    (new TestEnemy(Vector2(0, 0)))->Kill();
    // The flash, not the lights of what the death leaves behind.
    int flashes = 0;
    // A radius of exactly 100 is what tells the flash from other lights, so changing the flash's
    // radius makes this search find nothing.
    for (GameObject* o : g_objectGroup.GetObjects())
      if (auto* l = dynamic_cast<GameLight*>(o); l && !l->IsDestroyed() && l->radius == 100.0f) {
        ++flashes;
        EXPECT_EQ(l->overbright, 8.0f);
        EXPECT_TRUE(l->fadeActive && l->fadePulse);
      }
    EXPECT_EQ(flashes, lights ? 1 : 0);
    Step();
  }
}

TEST_F(EnemyBaseTest, LargeDeathDropsItsPickupsInTheRadius) {
  struct Case {
    int count;
    float radius;
  };
  for (const Case c : {Case{7, 12}, Case{10, 12}, Case{15, 25}}) {
    SCOPED_TRACE(c.count);
    // Clears the previous case's pickups, since the count below takes in the whole arena.
    for (SmallPickup* p : Pickups()) p->Destroy();
    Step();
    auto* e = new TestEnemy(Vector2(10, 20));
    const int dies = sounds.Plays(sound_ids::kPlayerDie);
    // Debris from an earlier case may still be alive, so only the increase is held to the 30 to 45
    // range.
    const int debrisBefore = CountOf<GameDebris>();
    e->LargeDeath(c.count, c.radius, 1.5f, 15, 1);
    EXPECT_TRUE(e->IsDestroyed());
    EXPECT_EQ(sounds.Plays(sound_ids::kPlayerDie) - dies, 1);
    const int debris = CountOf<GameDebris>() - debrisBefore;
    EXPECT_GE(debris, 30);
    EXPECT_LE(debris, 45);
    const auto drops = Pickups();
    ASSERT_EQ(static_cast<int>(drops.size()), c.count);
    for (SmallPickup* p : drops) {
      // Measured before any step runs, while the pickups are still where the death put them. The
      // small margin is for float rounding.
      EXPECT_LE((p->GetXFormWorld().GetPosition() - Vector2(10, 20)).Length(), c.radius + 1e-3f);
      EXPECT_TRUE(p->kind == 0 || p->kind == 8) << "no player: energy only";
    }
    // Called again in the same step, while the destroyed enemy still exists.
    e->LargeDeath(c.count, c.radius, 1.5f, 15, 1);
    EXPECT_EQ(static_cast<int>(Pickups().size()), c.count) << "a second death does nothing";
    Step();
  }
}

// Both deaths leave the enemy's own particle emitters behind, detached and
// left to finish their particles in place, while the enemy goes.
TEST_F(EnemyBaseTest, DeathsLeaveTheEmittersToFinishInPlace) {
  const ParticleSystemDef jet = ParticleSystemDef::Simple(0, Color(1, 1, 1, 1), Color(1, 1, 1, 1), Color(1, 1, 1, 0),
                                                          Color(1, 1, 1, 0), 2.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f,
                                                          0.05f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f);
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "large death" : "standard death");
    auto* e = new TestEnemy(Vector2(10, 20));
    auto* emitter = new GameParticleEmitter(jet, e, XForm2());
    // Ten steps give the emitter time to release particles. With none alive at the death, it would
    // have nothing to finish and the check below would mean nothing.
    Step(10);
    // The emitter sits on the enemy without an offset, so once detached it must stay at this very
    // point.
    const Vector2 diedAt = e->GetXFormWorld().GetPosition();
    if (large)
      e->LargeDeath(7, 12, 1.5f, 15, 1);
    else
      e->Kill();
    EXPECT_TRUE(e->IsDestroyed());
    // The link has to be cut within the death call itself, before the next step can take the
    // enemy's children along with it.
    EXPECT_EQ(emitter->GetParent(), nullptr);
    Step();
    EXPECT_FALSE(emitter->IsDestroyed()) << "its particles are still alive";
    EXPECT_NEAR((emitter->GetXFormWorld().GetPosition() - diedAt).Length(), 0.0f, 1e-3f) << "where it died";
  }
}

TEST_F(EnemyBaseTest, CollisionFilterBothWays) {
  ArenaPlayer* player = AddPlayer(Vector2(0, 0));
  auto* e = new TestEnemy(Vector2(40, 0));
  auto* mate = new TestEnemy(Vector2(-40, 0));
  auto* shot = new TestShot();
  // Its team is left at the default 0, which makes it the neutral object that the enemy must
  // collide with whatever solidToPlayer says.
  auto* block = new ArenaBlock(Vector2(0, 200), Vector2(1, 1));
  struct Case {
    const char* name;
    bool solidToPlayer;
    GameObject* other;
    const PhysicsShape* otherShape;
    bool collide;
  };
  // The hull and its sensor copy have the same outline, so the filter has to tell them apart by
  // the shape it is given. That lets an enemy pass through the car and still register the touch. A
  // null shape stands for a query without one, as from a ray.
  const Case cases[] = {
      {"same team never", false, mate, mate->shape, false},
      {"same team never, even solid to the player", true, mate, mate->shape, false},
      {"the player's projectile", false, shot, nullptr, true},
      {"the player's solid hull is passed", false, player, player->hullShape, false},
      {"the hull's sensor copy is touched", false, player, player->sensorShape, true},
      {"no shape of the player (ray form)", false, player, nullptr, false},
      {"solid to the player: the hull too", true, player, player->hullShape, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e->solidToPlayer = c.solidToPlayer;
    // The filter is asked directly and no step runs, so the positions of these objects don't
    // matter.
    EXPECT_EQ(e->ShouldCollide(c.other, e->shape, c.otherShape), c.collide);
    EXPECT_TRUE(e->ShouldCollide(block, e->shape, nullptr)) << "a team-0 object always collides";
  }
  // The other order: the player asked about the enemy still lets the
  // physics pair the sensor copy (the player's own filter collides while alive).
  e->solidToPlayer = false;
  // The physics may ask either object first, so the touch needs a yes from the player's side too.
  EXPECT_TRUE(player->ShouldCollide(e, player->sensorShape, e->shape));
}

TEST_F(EnemyBaseTest, DestroyAllEnemiesRemovesQuietly) {
  AddPlayer(Vector2(0, -100));
  // Five enemies at x -60, -30, 0, 30 and 60, far enough apart for their radius of 5 not to touch.
  for (int i = 0; i < 5; ++i) new TestEnemy(Vector2(-60 + 30 * i, 0));
  Step();
  const int debris = CountOf<GameDebris>();
  g_destroyAllEnemies = true;
  Step();
  EXPECT_EQ(CountOf<TestEnemy>(), 0);
  // Covers the whole test, including the step before the switch was turned on.
  EXPECT_EQ(sounds.Total(), 0);
  EXPECT_EQ(CountOf<GameDebris>(), debris);
  EXPECT_TRUE(Pickups().empty());
}

TEST_F(EnemyBaseTest, DelayedTriggerAndLineOfSight) {
  ArenaPlayer* player = AddPlayer(Vector2(0, -100));
  auto* e = new TestEnemy(Vector2(0, 0));
  e->checkLineOfSight = true;
  Step();
  EXPECT_TRUE(e->canSeePlayer) << "the ray reaches the hull's sensor copy";
  // The box spans x -30 to 30 and y -55 to -45, across the straight line from the enemy at the
  // origin to the player at y -100.
  new ArenaBlock(Vector2(0, -50), Vector2(30, 5));
  Step();
  EXPECT_FALSE(e->canSeePlayer) << "a wall between";
  e->shotTimer.Set(0.1f);
  // Ten steps are about 0.17 s, well past the 0.1 s delay, so a timer that is still set was held
  // back and not merely waiting.
  Step(10);
  EXPECT_TRUE(e->shotTimer.IsSet()) << "without a weapon the shot stays pending";
  player->Destroy();
  Step();
  EXPECT_FALSE(e->canSeePlayer) << "no player, nothing seen";
}

// The ray's first hit counts as the player when it is a part of the car or
// anything else of the player's side: the player's own shot flying along the
// line of sight keeps the enemy watching, a neutral box of the same size hides
// the player.
TEST_F(EnemyBaseTest, PlayersShotInTheLineOfSightDoesNotHideThePlayer) {
  AddPlayer(Vector2(0, -100));
  for (const ShotInSightCase& c : kShotInSightCases) {
    SCOPED_TRACE(c.name);
    // A new enemy for each case, so a sighting from the case before can't carry over.
    auto* e = new TestEnemy(Vector2(0, 0));
    e->checkLineOfSight = true;
    // The shot's box covers y -53 to -47 on the line to the player, so the ray meets it before the
    // car. The two cases differ in the shot's team alone.
    auto* shot = new ArenaShot(Vector2(0, -50), c.team);
    Step(2);
    EXPECT_EQ(e->canSeePlayer, c.seen);
    // The shot has to go before the next case, or the ray could meet it instead of the new one at
    // the same point.
    shot->Destroy();
    e->Destroy();
    Step();
  }
}

}  // namespace
