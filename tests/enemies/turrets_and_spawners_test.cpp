// Turret, seeker spawner, seeker and enemy spawner in the arena: the
// turret's blind edge, stun and barrel, the seeker launch, the seeker's
// contacts, and the enemy spawner's attribute table, quota and quiet time.
#include <cmath>
#include <functional>
#include <limits>

#include "game/actors/projectile.h"
#include "game/actors/weapon.h"
#include "game/actors/debris.h"
#include "game/enemies/boss_enemy.h"
#include "game/control/resource_ids.h"
#include "game/level/pickups.h"
#include "game/enemies/flying_enemies.h"
#include "game/enemies/rolling_enemy.h"
#include "game/enemies/turrets_and_spawners.h"
#include "game/player/player_projectiles.h"
#include "tests/enemies/enemy_arena.h"

namespace {

// The stand-in player that notes the damage it is given.
class DamageNotingPlayer : public ArenaPlayer {
 public:
  using ArenaPlayer::ArenaPlayer;
  // Only takes notes: nothing is passed on to ArenaPlayer. Amounts add up over the calls, so a
  // second hit would show in the sum, while attacker and type keep the latest call.
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override {
    damageTaken += amount;
    lastAttacker = attacker;
    lastType = damageType;
  }
  // Also serves as the "was it hit yet" flag: a test steps while this is still exactly 0.
  float damageTaken = 0.0f;
  GameObject* lastAttacker = nullptr;
  int lastType = -1;
};

// A kind that the neighbour search takes, hung on a parent as a child would
// be (no kind is built so, but the search must not take one that is).
template <typename Kind>
class AttachedKind : public Kind {
 public:
  // The parent is written after Kind's constructor has run, and only this side of the link is set.
  // `this->` is required because `parent` comes from a base that depends on the template argument.
  AttachedKind(const GameObjectStub& stub, GameObject* holder) : Kind(stub) { this->parent = holder; }
};

class TurretsAndSpawnersTest : public EnemyArena {
 protected:
  // Collects by dynamic_cast, so derived kinds count too: Live<GameEnemy>() returns enemies of
  // every kind, spawners included. Objects that are destroyed but still in the group are left out.
  // The pointers are good only until a later step purges their objects.
  template <typename T>
  std::vector<T*> Live() {
    std::vector<T*> out;
    for (GameObject* o : g_objectGroup.GetObjects())
      if (auto* t = dynamic_cast<T*>(o); t && !t->IsDestroyed()) out.push_back(t);
    return out;
  }
  // The angle is local to the weapon's parent. It equals a world direction only while the enemy
  // itself is not rotated.
  float WeaponAngle(const GameEnemy* e) const { return e->weapon->GetXFormLocal().angle; }
  // The stand-in player held where it is put (no gravity).
  ArenaPlayer* AddHeldPlayer(const Vector2& pos) {
    ArenaPlayer* p = AddPlayer(pos);
    p->SetHasGravity(false);
    return p;
  }
  // Steps until the condition holds, at most 20 s; false when it never did.
  template <typename F>
  bool StepUntil(F condition) {
    // The condition is tested before each step, so one that already holds costs no step, and once
    // more after the last step.
    for (int i = 0; i < 1200; ++i) {
      if (condition()) return true;
      Step();
    }
    return condition();
  }
};

// ---- GameTurret ----

constexpr Vector2 kTurretAt(-135, 110);

// The turret's and the seeker spawner's glow rises by 0.05 a step while
// they see the player and falls by 0.01 otherwise (the turret's also while
// stunned); the searchlight's alpha is 0.9 (turret) or 0.6 (spawner) times it.
TEST_F(TurretsAndSpawnersTest, GlowRisesWhileWatchingAndFadesOtherwise) {
  struct Case {
    const char* name;
    bool spawner, wall, stunned;
    float glow, alpha;  // one step after 0.5
  };
  // From a glow of 0.5: 0.55 x 0.9 = 0.495 and 0.49 x 0.9 = 0.441 for the turret, 0.55 x 0.6 =
  // 0.33 and 0.49 x 0.6 = 0.294 for the spawner.
  const Case cases[] = {
      {"turret watching", false, false, false, 0.55f, 0.495f},
      {"turret, the player hidden", false, true, false, 0.49f, 0.441f},
      {"turret stunned while the player is in sight", false, false, true, 0.49f, 0.441f},
      {"spawner watching", true, false, false, 0.55f, 0.33f},
      {"spawner, the player hidden", true, true, false, 0.49f, 0.294f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the arena by hand so that no case sees the last one's wall or enemies. The calls
    // stay paired with the framework's own SetUp before the test and TearDown after it.
    TearDown();
    SetUp();
    AddHeldPlayer(Vector2(-60, 0));
    // The block's sizes are half extents, so it covers y -10 to 110 at x -100. The line from the
    // enemy at (-135, 110) to the player at (-60, 0) crosses x -100 at about y 59, well inside it.
    if (c.wall) new ArenaBlock(Vector2(-100, 50), Vector2(2, 60));
    GameEnemy* e = c.spawner ? static_cast<GameEnemy*>(Spawn<GameSeekerSpawner>(8, kTurretAt))
                             : Spawn<GameTurret>(11, kTurretAt);
    // The enemy needs updates before canSeePlayer is settled. What these steps do to the glow does
    // not matter, since it is overwritten below.
    Step(2);
    ASSERT_EQ(e->canSeePlayer, !c.wall);
    // A reference, so that the assignment of 0.5 below reaches the enemy's own field whichever
    // kind it is.
    float& glow = c.spawner ? static_cast<GameSeekerSpawner*>(e)->glow : static_cast<GameTurret*>(e)->glow;
    GameLight* light = c.spawner ? static_cast<GameSeekerSpawner*>(e)->light : static_cast<GameTurret*>(e)->light;
    // Sets the stun timer directly, without the other effects of a missile hit. The cast is not
    // checked against the kind, so only a turret row may set `stunned`.
    if (c.stunned) static_cast<GameTurret*>(e)->stunTimer.Set(4.0f);
    glow = 0.5f;
    Step();
    EXPECT_NEAR(glow, c.glow, 1e-5f);
    EXPECT_NEAR(light->color.a, c.alpha, 1e-5f);
  }
}

// "destroyAllEnemies" removes the stationary kinds and the boss in their next
// update, quietly: no sound, debris, pickup or removed record.
TEST_F(TurretsAndSpawnersTest, DestroyAllEnemiesTakesTheStationaryKindsAndTheBossInOneStep) {
  AddHeldPlayer(Vector2(-60, 0));
  Spawn<GameTurret>(11, kTurretAt);
  Spawn<GameSeekerSpawner>(8, Vector2(135, 110));
  Spawn<GameSeeker>(9, Vector2(0, 60));
  Spawn<GamEnemySpawner>(32, Vector2(-100, -100), "305");
  Spawn<BossEnemy>(25, Vector2(60, 40));
  // Long enough for the enemies to update, but far short of the seeker launch (2.5 s) and the
  // enemy spawner's first launch (6 s), so the count below is exactly the five placed here.
  Step(5);
  ASSERT_EQ(CountOf<GameEnemy>(), 5);
  ExpectAllEnemiesGoQuietlyInOneStep();
}

TEST_F(TurretsAndSpawnersTest, TurretIsBlindMoreThan125UnitsAboveThePlayer) {
  struct Case {
    const char* name;
    float depth;
    bool active;
  };
  // The turret stands at y 110, so the player is put at y -16 and then at y -15. A depth of
  // exactly 125 still counts as seen.
  const Case cases[] = {{"126 below: dark and idle", 126, false}, {"125 below: it watches", 125, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArenaPlayer* player = AddHeldPlayer(Vector2(-60, kTurretAt.y - c.depth));
    auto* t = Spawn<GameTurret>(11, kTurretAt);
    t->glow = 0.5f;
    const float angle = WeaponAngle(t);
    bool countdown = false;
    // 120 steps are enough for the glow to run from 0.5 to either end: 10 steps up at 0.05, or 50
    // steps down at 0.01. The checks below therefore also cover its limits of 1 and 0.
    for (int i = 0; i < 120; ++i) {
      Step();
      // Gathered over the whole run, because the timer is unset again once a countdown has ended
      // and a single look at the end could miss it.
      countdown = countdown || t->burstTimer.IsSet();
    }
    EXPECT_EQ(t->IsBlocked(), !c.active);
    EXPECT_EQ(t->canSeePlayer, c.active);
    EXPECT_EQ(countdown, c.active);
    if (c.active) {
      EXPECT_FLOAT_EQ(t->glow, 1.0f);
      EXPECT_NEAR(t->light->color.a, 0.9f, 1e-5f);
    } else {
      EXPECT_FLOAT_EQ(t->glow, 0.0f);
      EXPECT_FLOAT_EQ(t->light->color.a, 0.0f);
      EXPECT_FLOAT_EQ(WeaponAngle(t), angle) << "no turning";
    }
    // Both are removed and a step is run, so that the next case starts with one turret and one
    // player.
    t->Destroy();
    player->Destroy();
    Step();
  }
}

TEST_F(TurretsAndSpawnersTest, TurretMissileStunsForFourSecondsAndStillRicochets) {
  AddHeldPlayer(Vector2(-60, 0));
  auto* t = Spawn<GameTurret>(11, kTurretAt);
  // A countdown has to be running first, or the check that the missile drops it would prove
  // nothing.
  ASSERT_TRUE(StepUntil([&] { return t->burstTimer.IsSet(); }));
  t->ApplyDamage(20, nullptr, GameDamage_PlayerMissile);
  EXPECT_FALSE(t->burstTimer.IsSet()) << "the pending burst is dropped";
  EXPECT_EQ(sounds.Plays(sound_ids::kRicochet), 1);
  EXPECT_FLOAT_EQ(t->health, 30.0f);
  const float angle = WeaponAngle(t);
  // The first whole number of steps that covers 4 s. The loop runs one step fewer, so the turret
  // must be blocked in each of them, and the two steps after the second hit carry it past the end
  // of the stun.
  const int stunSteps = static_cast<int>(std::ceil(4000.0f / kFixedStepMs));
  for (int i = 0; i < stunSteps - 1; ++i) {
    Step();
    ASSERT_TRUE(t->IsBlocked());
    ASSERT_FALSE(t->burstTimer.IsSet());
    ASSERT_FLOAT_EQ(WeaponAngle(t), angle);
  }
  // Clears the limiter so that it cannot swallow the second ricochet: the sound count then depends
  // only on how the stunned turret handles the hit.
  enemy::ResetRicochetLimiter();
  t->ApplyDamage(5, nullptr, GameDamage_Normal);
  EXPECT_EQ(sounds.Plays(sound_ids::kRicochet), 2) << "stunned, it still ricochets";
  Step(2);
  EXPECT_FALSE(t->IsBlocked());
}

TEST_F(TurretsAndSpawnersTest, TurretBurstStartedInSightCompletesAfterThePlayerHides) {
  AddHeldPlayer(Vector2(-60, 0));
  auto* t = Spawn<GameTurret>(11, kTurretAt);
  // This is the turret's first countdown, so its weapon has not fired yet. That is what lets
  // lastFireTime prove below that the shot came after the wall went up.
  ASSERT_TRUE(StepUntil([&] { return t->burstTimer.IsSet(); }));
  // A wall between the turret and the player.
  new ArenaBlock(Vector2(-100, 50), Vector2(2, 60));
  Step();
  ASSERT_FALSE(t->canSeePlayer);
  const float angle = WeaponAngle(t);
  // Ends when the countdown does. The limit of 120 steps keeps a timer that is never cleared from
  // hanging the test, and the check after the loop then reports it.
  for (int i = 0; i < 120 && t->burstTimer.IsSet(); ++i) {
    Step();
    ASSERT_FLOAT_EQ(WeaponAngle(t), angle) << "the barrel stops while the player is hidden";
  }
  EXPECT_FALSE(t->burstTimer.IsSet());
  Step(2);
  EXPECT_NE(t->weapon->lastFireTime, GameTimer::NOT_SET) << "the burst fired";
  EXPECT_GE(sounds.Plays(sound_ids::kDroidWeaponFire), 1);
}

TEST_F(TurretsAndSpawnersTest, TurretBarrelTurnsSlowlyAndFreezesInTheLastTenth) {
  ArenaPlayer* player = AddHeldPlayer(Vector2(-60, 0));
  auto* t = Spawn<GameTurret>(11, kTurretAt);
  int frozenSteps = 0;
  for (int i = 0; i < 600; ++i) {
    // Moves the player to a new place every 40 steps, the first of them at once, so that the
    // barrel is given new directions to turn to.
    if (i % 40 == 0)
      player->SetPhysicsPosAndAngle(Vector2(TarvikMath::RandomBetween(-120, 120), TarvikMath::RandomBetween(-100, 0)),
                                    0.0f);
    const float before = WeaponAngle(t);
    // Sampled before the step, because the turn measured below is the one made during it.
    const bool frozen = t->burstTimer.IsSet() && t->burstTimer.GetPercent() >= 0.9f;
    Step();
    // The difference is wrapped by CapAngle, so a barrel that crosses the half-turn mark does not
    // read as having swung nearly a full circle.
    const float turn = std::fabs(TarvikMath::CapAngle(WeaponAngle(t) - before));
    ASSERT_LE(turn, 0.01f + 1e-5f) << "step " << i;
    // The timer is tested again after the step: the step in which the countdown ends is left out,
    // since the freeze need not hold once the timer is unset.
    if (frozen && t->burstTimer.IsSet()) {
      ++frozenSteps;
      ASSERT_EQ(turn, 0.0f) << "step " << i;
    }
  }
  // Without this the test could pass with no frozen step ever measured.
  EXPECT_GT(frozenSteps, 0) << "the last tenth of some countdown was seen";
}

// Beyond its shots' reach (speed 100 against gravity 130) the turret cannot
// lob at the player and aims straight at it instead: the barrel follows the
// player there along the direct line.
TEST_F(TurretsAndSpawnersTest, TurretOutOfReachAimsStraightAtThePlayer) {
  ArenaPlayer* player = AddHeldPlayer(Vector2(60, 0));
  auto* t = Spawn<GameTurret>(11, kTurretAt);
  // A shot of speed v from height h reaches v/g x sqrt(v² + 2gh) sideways. The first place is 110
  // below the turret, which gives about 151, and it is 195 away. The second is 70 below, which
  // gives about 129, and it is 235 away. Both are less than 125 below, so the turret still sees
  // the player.
  for (const Vector2 at : {Vector2(60, 0), Vector2(100, 40)}) {
    SCOPED_TRACE(testing::Message() << "player at " << at.x << ", " << at.y);
    player->SetPhysicsPosAndAngle(at, 0.0f);
    // At 0.01 radians a step the barrel can turn up to 1.2 radians in this time.
    Step(120);
    ASSERT_TRUE(t->canSeePlayer);
    float lob = 0.0f;
    // Confirms that no lob angle exists for this place, so the direct aim below cannot be an
    // ordinary lob that happens to match.
    ASSERT_FALSE(GameWeapon::GetAimAngleToPlayer(t, t->weapon->def.speed, lob)) << "out of reach";
    const float straight = Vector2::GetAngle((at - kTurretAt).GetNormalized());
    // The world angle is compared, since `straight` is a direction in the world, and the
    // difference is wrapped so that a full turn apart counts as equal.
    EXPECT_NEAR(TarvikMath::CapAngle(t->weapon->GetXFormWorld().angle - straight), 0.0f, 0.02f);
  }
}

// ---- GameSeekerSpawner and GameSeeker ----

constexpr Vector2 kSpawnerAt(-135, 0);

TEST_F(TurretsAndSpawnersTest, SeekerSpawnerLaunchesASeekerTowardThePlayerAfterItsCountdown) {
  const Vector2 playerAt(-20, -110);
  AddHeldPlayer(playerAt);
  auto* s = Spawn<GameSeekerSpawner>(8, kSpawnerAt);
  // Taken from the timer's own start time at the first step that shows it running, so the 2.5 s
  // are measured from the start of the countdown and not from the spawner's creation.
  int setAt = GameTimer::NOT_SET;
  for (int i = 0; i < 600 && Live<GameSeeker>().empty(); ++i) {
    Step();
    if (setAt == GameTimer::NOT_SET && s->launchTimer.IsSet()) setAt = s->launchTimer.startTime;
  }
  const auto seekers = Live<GameSeeker>();
  ASSERT_EQ(seekers.size(), 1u);
  EXPECT_GE(GameTimer::gameTime - setAt, 2500);
  // Three steps of slack: the launch can only be noticed at a step boundary, after the countdown
  // has run out.
  EXPECT_LE(GameTimer::gameTime - setAt, 2500 + 3 * kFixedStepMs) << "the countdown is 2.5 s";
  EXPECT_GE(s->glow, 0.05f);
  GameSeeker* seeker = seekers[0];
  EXPECT_EQ(seeker->GetTeam(), GameTeam_Enemy);
  const Vector2 toPlayer = (playerAt - kSpawnerAt).GetNormalized();
  const Vector2 v = seeker->GetVelocity();
  EXPECT_NEAR(v.Length(), 33.0f, 2.0f);
  // A dot product above 0.99 allows about 8 degrees between the seeker's flight and the line from
  // the spawner to the player.
  EXPECT_GT(Vector2::Dot(v.GetNormalized(), toPlayer), 0.99f);
}

// Unlike the turret's barrel, the launcher turns straight to the player in
// one step, however far round the player has gone (behind it included).
TEST_F(TurretsAndSpawnersTest, SeekerSpawnerLauncherFacesThePlayerAtOnce) {
  ArenaPlayer* player = AddHeldPlayer(Vector2(-20, -110));
  auto* s = Spawn<GameSeekerSpawner>(8, kSpawnerAt);
  const Vector2 places[] = {{-20, -110}, {-100, 100}, {120, 10}, {-120, -100}, {-60, 100}};
  for (const Vector2& at : places) {
    SCOPED_TRACE(testing::Message() << "player at " << at.x << ", " << at.y);
    player->SetPhysicsPosAndAngle(at, 0.0f);
    Step(2);  // the move reaches the player's transform, then the launcher turns
    // Aims are computed from where the player is now, which the next check ties to the place asked
    // for. A player that had drifted would otherwise look like a launcher error.
    const Vector2 seen = player->GetXFormWorld().GetPosition();
    ASSERT_LT((seen - at).Length(), 0.01f) << "the player is held where it was put";
    const float aim = Vector2::GetAngle((seen - kSpawnerAt).GetNormalized());
    // The local weapon angle can stand in for the world direction here because the spawner is
    // placed unrotated.
    EXPECT_NEAR(TarvikMath::CapAngle(WeaponAngle(s) - aim), 0.0f, 1e-3f);
  }
}

TEST_F(TurretsAndSpawnersTest, SeekerSpawnerMissileStunsWithABang) {
  AddHeldPlayer(Vector2(-20, -110));
  auto* s = Spawn<GameSeekerSpawner>(8, kSpawnerAt);
  ASSERT_TRUE(StepUntil([&] { return s->launchTimer.IsSet(); }));
  // The same missile hit makes a turret ricochet. Here an explosion sound plays instead, and the
  // pending launch is dropped in both kinds' manner, by unsetting the timer.
  s->ApplyDamage(20, nullptr, GameDamage_PlayerMissile);
  EXPECT_EQ(sounds.Plays(sound_ids::kExplosionSound), 1);
  EXPECT_EQ(sounds.Plays(sound_ids::kRicochet), 0);
  EXPECT_FALSE(s->launchTimer.IsSet());
  // The stun must also keep a new countdown from starting, though the player stays in sight: the
  // timer is still unset and no seeker has come out.
  Step(230);  // just under 4 s
  EXPECT_FALSE(s->launchTimer.IsSet());
  EXPECT_TRUE(Live<GameSeeker>().empty());
  // No limiter reset is needed before this hit, since no ricochet has played in this test so far.
  s->ApplyDamage(5, nullptr, GameDamage_Normal);
  EXPECT_EQ(sounds.Plays(sound_ids::kRicochet), 1) << "other hits ricochet";
}

TEST_F(TurretsAndSpawnersTest, SeekerHitsWhatItTouchesAndDiesOnlyInTheWindow) {
  struct Case {
    const char* name;
    bool inWindow;
  };
  for (const Case c : {Case{"in the window it explodes", true}, Case{"outside it survives its own 500", false}}) {
    SCOPED_TRACE(c.name);
    auto* player = new DamageNotingPlayer(Vector2(0, 0));
    player->SetHasGravity(false);
    g_player = player;
    // With the camera at (1000, 1000) the seeker near the origin lies far outside the window.
    MoveCamera(c.inWindow ? Vector2(0, 0) : Vector2(1000, 1000));
    auto* seeker = Spawn<GameSeeker>(9, Vector2(20, 0));
    // Sounds add up over both cases, so the bang is counted as a difference from this value.
    const int bangs = sounds.Plays(sound_ids::kExplosionSound);
    // Stops in the step of the first damage. A sum of exactly 10 then shows that touching the hull
    // and its sensor copy together did not count twice, and the seeker is examined before another
    // step can purge it.
    for (int i = 0; i < 120 && player->damageTaken == 0.0f; ++i) Step();
    EXPECT_FLOAT_EQ(player->damageTaken, 10.0f) << "one hit of its contact damage, on the solid hull";
    EXPECT_EQ(player->lastAttacker, seeker);
    EXPECT_EQ(player->lastType, GameDamage_Normal);
    EXPECT_EQ(seeker->IsDestroyed(), c.inWindow);
    EXPECT_EQ(sounds.Plays(sound_ids::kExplosionSound) - bangs, c.inWindow ? 1 : 0);
    seeker->Destroy();
    player->Destroy();
    // Cleared before the step that purges the player, so that nothing updated in it can reach the
    // old player through the global.
    g_player = nullptr;
    Step();
  }
}

TEST_F(TurretsAndSpawnersTest, SeekerDigsTheWeakFloor) {
  // No player: the seeker coasts down onto the weak strip.
  auto* seeker = Spawn<GameSeeker>(9, Vector2(0, -110));
  // At 30 units a second the 15 units down to the checked tile take about half a second, well
  // within the 60 steps allowed below.
  seeker->SetVelocity(Vector2(0, -30));
  // The tile has to be weak beforehand, or finding it changed afterwards would say nothing about
  // the digging.
  ASSERT_EQ(TileSetAt(Vector2(0, -125)), kWeakSet);
  for (int i = 0; i < 60 && !seeker->IsDestroyed(); ++i) Step();
  EXPECT_TRUE(seeker->IsDestroyed());
  EXPECT_NE(TileSetAt(Vector2(0, -125)), kWeakSet) << "the strip under the impact is dug";
}

TEST_F(TurretsAndSpawnersTest, SeekerFilter) {
  ArenaPlayer* player = AddHeldPlayer(Vector2(0, -100));
  auto* seeker = Spawn<GameSeeker>(9, Vector2(0, 0));
  auto* mate = Spawn<GameSeeker>(9, Vector2(30, 0));
  GameWeaponDef def;
  def.radius = 1.0f;
  // The shot needs a weapon to come from, so one is built on the player with a plain definition.
  // The test takes no steps: it only asks the filter.
  auto* gun = new GameWeapon(XForm2(), player, def, XForm2());
  auto* laser = new DigGunProjectile(*gun, XForm2(Vector2(-30, 0), 0.0f));
  struct Case {
    const char* name;
    GameObject* other;
    const PhysicsShape* shape;
    bool collide;
  };
  // For the laser shot and the fellow seeker the shape is null: the kind of object alone has to
  // settle the answer. The player's two shapes both pass the filter, so it is the contact
  // handling, not the filter, that keeps the sensor copy from doing damage.
  const Case cases[] = {
      {"a mining-laser shot passes", laser, nullptr, false},
      {"a fellow seeker passes", mate, nullptr, false},
      {"the player's solid hull is touched", player, player->hullShape, true},
      {"the hull's sensor copy too (its contact is ignored)", player, player->sensorShape, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(seeker->ShouldCollide(c.other, nullptr, c.shape), c.collide);
  }
  EXPECT_TRUE(seeker->IsVulnerable());
}

TEST_F(TurretsAndSpawnersTest, SeekersPushApart) {
  AddHeldPlayer(Vector2(0, 100));
  auto* a = Spawn<GameSeeker>(9, Vector2(-1, 0));
  auto* b = Spawn<GameSeeker>(9, Vector2(1, 0));
  // Makes the search due at once. Otherwise each seeker would wait for its own moment in its first
  // second, and two steps might pass without a push.
  a->neighbourSearchTime = b->neighbourSearchTime = GameTimer::NOT_SET;
  Step(2);  // the first update's push shows in the second step's physics
  EXPECT_EQ(a->neighbourHandle, b->GetHandle());
  EXPECT_EQ(b->neighbourHandle, a->GetHandle());
  // Apart at 15, together at 50 x 0.01 toward the player above the middle.
  EXPECT_NEAR(a->GetVelocity().x, -14.5f / 58, 0.05f);
  // The player is 100 above and 1 to the side, so the pull of 50 has a sideways part of about 0.5
  // against the push of 15. That leaves 14.5, of which one step adds 14.5 / 58 = 0.25 to the
  // speed. The signs are opposite because each seeker is pushed away from the other.
  EXPECT_NEAR(b->GetVelocity().x, 14.5f / 58, 0.05f);
}

// The search that keeps metroids and seekers apart takes the nearest other
// root one of the kind: a destroyed one (not yet purged) and one hung on a
// parent are passed over, however near; with only those it finds none.
TEST_F(TurretsAndSpawnersTest, NeighbourSearchSkipsDestroyedAndAttached) {
  AddHeldPlayer(Vector2(0, -110));
  auto* holder = new ArenaBlock(Vector2(-100, 100), Vector2(2, 2));
  // The two kinds share no interface for the search, so each row wraps the casts in functions and
  // the loop below can treat both as GameEnemy. The captured holder outlives the rows, as both are
  // locals of this test.
  struct Case {
    const char* name;
    int type;
    std::function<GameEnemy*(const GameObjectStub&)> attached;
    std::function<GameObject*(GameEnemy*)> search;
    std::function<int&(GameEnemy*)> searchTime;
  };
  const Case cases[] = {
      {"metroids", 17, [&](const GameObjectStub& st) -> GameEnemy* { return new AttachedKind<Metroid>(st, holder); },
       [](GameEnemy* e) -> GameObject* { return static_cast<Metroid*>(e)->FindNearestMetroid(); },
       [](GameEnemy* e) -> int& { return static_cast<Metroid*>(e)->neighbourSearchTime; }},
      {"seekers", 9, [&](const GameObjectStub& st) -> GameEnemy* { return new AttachedKind<GameSeeker>(st, holder); },
       [](GameEnemy* e) -> GameObject* { return static_cast<GameSeeker*>(e)->FindNearestSeeker(); },
       [](GameEnemy* e) -> int& { return static_cast<GameSeeker*>(e)->neighbourSearchTime; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* self = SpawnFromStub<GameEnemy>(ArenaStub(c.type, Vector2(0, 0)));
    auto* gone = SpawnFromStub<GameEnemy>(ArenaStub(c.type, Vector2(5, 0)));
    GameEnemy* attached = c.attached(ArenaStub(c.type, Vector2(-10, 0)));
    ASSERT_EQ(attached->GetParent(), holder);
    // No step follows before the searches, so the destroyed one is still in the object group, 5
    // away, and the search itself has to reject it.
    gone->Destroy();
    c.searchTime(self) = GameTimer::NOT_SET;
    EXPECT_EQ(c.search(self), nullptr) << "only a destroyed and an attached one";
    auto* root = SpawnFromStub<GameEnemy>(ArenaStub(c.type, Vector2(0, 40)));
    // The search just made used up this second's turn, so it has to be made due again for the new
    // neighbour to be found.
    c.searchTime(self) = GameTimer::NOT_SET;
    EXPECT_EQ(c.search(self), root) << "the nearest live root one, 40 away";
    for (GameEnemy* e : {self, attached, root}) e->Destroy();
    Step();
  }
}

// ---- GamEnemySpawner ----

TEST_F(TurretsAndSpawnersTest, EnemySpawnerAttributeTable) {
  struct Case {
    const char* text;
    int maxAlive, spawnKind;
    int type;         // created type, 0 for none
    float delay;      // seconds between launches
    int expectAlive;  // after the run
  };
  // The number splits at the hundreds: 305 gives kind 3 and a quota of 5, 1499 gives kind 14 and
  // 99. Division truncates toward zero, so -305 gives -3 and -5. In 38 s a delay of 6 s allows six
  // launches, at about 6, 12 and so on to 36 s. The quota cuts that to 5 for "305", while "1499"
  // reaches 6. Kind 7 has a delay of 12 s: three would fit, but its quota is 2.
  const Case cases[] = {
      {"305", 5, 3, 4, 6, 5},   {"702", 2, 7, 17, 12, 2}, {"5", 5, 0, 4, 6, 5},
      {"100", 0, 1, 0, 6, 0},   {"-305", -5, -3, 0, 6, 0}, {"1499", 99, 14, 4, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Behind the block: the launched enemies do not see the player.
    ArenaPlayer* player = AddHeldPlayer(Vector2(120, -110));
    auto* s = Spawn<GamEnemySpawner>(32, Vector2(-60, 0), c.text);
    EXPECT_EQ(s->maxAlive, c.maxAlive);
    EXPECT_EQ(s->spawnKind, c.spawnKind);
    EXPECT_FLOAT_EQ(s->shotDelay, c.delay);
    std::vector<int> launchTimes;
    const int start = GameTimer::gameTime;
    size_t known = 0;
    const int steps = static_cast<int>(std::ceil(38.0f * 1000.0f / kFixedStepMs));
    for (int i = 0; i < steps; ++i) {
      Step();
      // A negative quota means no launches, the same as 0, hence the lower bound. The cast keeps
      // the comparison signed.
      ASSERT_LE(static_cast<int>(s->spawnedHandles.size()), std::max(c.maxAlive, 0));
      // A longer list means a launch in this step, and the newest handle is at its back. This
      // relies on no launched enemy dying during the run, which would shorten the list.
      if (s->spawnedHandles.size() > known) {
        known = s->spawnedHandles.size();
        launchTimes.push_back(GameTimer::gameTime);
        GameObject* o = g_objectGroup.GetObjectFromHandle(s->spawnedHandles.back());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetTeam(), GameTeam_Enemy);
        if (c.type == 4) {
          auto* r = dynamic_cast<RollingEnemy*>(o);
          ASSERT_NE(r, nullptr);
          // Kinds 1 to 3 are handed on to the rolling enemy. Others that still create one, such as
          // 0 and 14, give it kind 0.
          EXPECT_EQ(r->kind, c.spawnKind >= 1 && c.spawnKind <= 3 ? c.spawnKind : 0);
        }
        if (c.type == 17) {
          EXPECT_NE(dynamic_cast<Metroid*>(o), nullptr);
        }
      }
    }
    EXPECT_EQ(static_cast<int>(s->spawnedHandles.size()), c.expectAlive);
    // One is subtracted for the spawner, which is a GameEnemy itself.
    EXPECT_EQ(CountOf<GameEnemy>() - 1, c.expectAlive) << "every enemy in the arena is one it counts";
    // One launch per delay (the next countdown starts in the step after).
    for (size_t i = 0; i < launchTimes.size(); ++i) {
      SCOPED_TRACE(i);
      // The first launch is timed from the spawner's creation, each later one from the launch
      // before it.
      const int since = launchTimes[i] - (i ? launchTimes[i - 1] : start);
      EXPECT_GE(since, c.delay * 1000.0f);
      EXPECT_LE(since, c.delay * 1000.0f + 3 * kFixedStepMs);
    }
    // Takes the spawner along with its enemies, so the next row's count starts from nothing.
    for (GameEnemy* e : Live<GameEnemy>()) e->Destroy();
    player->Destroy();
    Step();
  }
}

TEST_F(TurretsAndSpawnersTest, EnemySpawnerRefillsAfterADeathOrStreamOut) {
  AddHeldPlayer(Vector2(120, -110));
  auto* s = Spawn<GamEnemySpawner>(32, Vector2(-60, 0), "1");
  // One whole delay of 6 s plus two steps of slack, so each wait below has room for one launch.
  const int period = static_cast<int>(std::ceil(6000.0f / kFixedStepMs)) + 2;
  Step(period);
  ASSERT_EQ(s->spawnedHandles.size(), 1u);
  const int first = s->spawnedHandles[0];
  // A second full delay passes with the first enemy alive. The same handle afterwards shows that
  // it was neither replaced nor joined by another.
  Step(period);
  EXPECT_EQ(s->spawnedHandles.size(), 1u) << "the quota is full";
  EXPECT_EQ(s->spawnedHandles[0], first);
  g_objectGroup.GetObjectFromHandle(first)->Kill();
  Step(period);
  // Still a single entry: the dead enemy's handle has left the list and the new one has taken its
  // place.
  ASSERT_EQ(s->spawnedHandles.size(), 1u);
  const int second = s->spawnedHandles[0];
  EXPECT_NE(second, first) << "a death frees the place";
  g_objectGroup.GetObjectFromHandle(second)->StreamOut();
  Step(period);
  ASSERT_EQ(s->spawnedHandles.size(), 1u);
  EXPECT_NE(s->spawnedHandles[0], second) << "so does a stream-out";
}

TEST_F(TurretsAndSpawnersTest, EnemySpawnerWaitsWhileThePlayerTouchesIt) {
  ArenaPlayer* player = AddHeldPlayer(Vector2(-60, 0));
  auto* s = Spawn<GamEnemySpawner>(32, Vector2(-60, 0), "5");
  // 13 s would have room for two launches at a delay of 6 s, so an empty list comes from the
  // touching and not from a countdown still running.
  Step(static_cast<int>(std::ceil(13000.0f / kFixedStepMs)));
  EXPECT_TRUE(s->spawnedHandles.empty()) << "nothing while the player overlaps the area";
  EXPECT_GE(s->lastTouchTime, GameTimer::gameTime - kFixedStepMs) << "refreshed every step";
  player->SetPhysicsPosAndAngle(Vector2(120, -110), 0.0f);
  // Lets the move take effect, so that the overlap is over before lastTouchTime is set by hand
  // below. A touch in a later step would overwrite it.
  Step();
  // The edge of the quiet half second, at a launch moment.
  struct Case {
    int sinceTouchMs;
    bool launches;
  };
  for (const Case c : {Case{480, false}, Case{520, true}}) {
    SCOPED_TRACE(c.sinceTouchMs);
    const size_t before = s->spawnedHandles.size();
    // Puts the countdown at its end, so a launch is due in the next step and only the time since
    // the last touch decides. Even with that step added, 480 ms stays just under the half second,
    // while 520 ms is past it.
    s->shotTimer.Set(s->shotDelay, s->shotDelay);
    s->lastTouchTime = GameTimer::gameTime - c.sinceTouchMs;
    Step();
    EXPECT_EQ(s->spawnedHandles.size() - before, c.launches ? 1u : 0u);
  }
}

TEST_F(TurretsAndSpawnersTest, EnemySpawnerClampsItsArea) {
  // The stub is filled in by hand and created through its type info, so that the odd sizes reach
  // the constructor: -20 must come out as 20, and 1e8 must be cut to 2560.
  GameObjectStub stub = ArenaStub(32, Vector2(0, 0), "305", 0.0f);
  stub.sx = -20;
  stub.sy = 1e8f;
  auto* s = dynamic_cast<GamEnemySpawner*>(stub.GetObjectTypeInfo().Create(stub));
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->size.x, 20.0f);
  EXPECT_FLOAT_EQ(s->size.y, 2560.0f);
  const b2Fixture* f = s->GetPhysicsBody()->GetFixtureList();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(GamePhysics::IsSensor(f));
  b2AABB box;
  // Starts inside out, with the lower corner above the upper one, so that the first vertex sets
  // both corners.
  box.lowerBound.Set(1e9f, 1e9f);
  box.upperBound.Set(-1e9f, -1e9f);
  // The vertices are in the body's own space, so the body's quarter turn, checked at the end, does
  // not swap the width and height measured here. The cast holds only while the area is built as a
  // polygon.
  const auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
  for (int i = 0; i < poly->m_count; ++i) {
    box.lowerBound = b2Min(box.lowerBound, poly->m_vertices[i]);
    box.upperBound = b2Max(box.upperBound, poly->m_vertices[i]);
  }
  EXPECT_NEAR(box.upperBound.x, 20.0f, 1e-3f);
  EXPECT_NEAR(box.upperBound.y, 2560.0f, 1e-1f);
  EXPECT_EQ(s->GetTeam(), GameTeam_None);
  EXPECT_EQ(s->GetRenderGroup(), 900);
  EXPECT_NEAR(s->GetPhysicsXForm().angle, -TarvikMath::PI / 2, 1e-5f);
}

TEST_F(TurretsAndSpawnersTest, RegisteredUnderTheirIds) {
  struct Row {
    int type;
    const char* className;
    int icon;
    Color color;
  };
  const Row rows[] = {{8, "GameSeekerSpawner", 33, Color(1, 1, 1, 1)},
                      {9, "GameSeeker", 34, Color(1, 1, 1, 1)},
                      {11, "GameTurret", 29, Color(1, 1, 1, 1)},
                      {32, "GamEnemySpawner", 4, Color(0.7f, 0, 1, 1)}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.className);
    // Only the type is filled in, so each kind must also be constructible from a stub that is
    // otherwise at its defaults.
    GameObjectStub stub;
    stub.type = r.type;
    const ObjectTypeInfo& info = stub.GetObjectTypeInfo();
    EXPECT_STREQ(info.className, r.className);
    EXPECT_EQ(info.editorTexture, r.icon);
    EXPECT_EQ(info.editorColor, r.color);
    GameObject* o = info.Create(stub);
    ASSERT_NE(o, nullptr);
    // The registered name alone would not show that the right class is built, so the created
    // object's real type is checked against the id as well.
    const bool right = (r.type == 8 && dynamic_cast<GameSeekerSpawner*>(o)) ||
                       (r.type == 9 && dynamic_cast<GameSeeker*>(o)) || (r.type == 11 && dynamic_cast<GameTurret*>(o)) ||
                       (r.type == 32 && dynamic_cast<GamEnemySpawner*>(o));
    EXPECT_TRUE(right);
    o->Destroy();
  }
}

TEST_F(TurretsAndSpawnersTest, StreamingOutHasNoDeathEffects) {
  AddHeldPlayer(Vector2(-20, -110));
  std::vector<GameEnemy*> enemies = {Spawn<GameTurret>(11, kTurretAt), Spawn<GameSeekerSpawner>(8, kSpawnerAt),
                                     Spawn<GameSeeker>(9, Vector2(40, 40)),
                                     Spawn<GamEnemySpawner>(32, Vector2(60, 60), "5")};
  // Gives the enemies half a second of life first. That is too short for a seeker or an enemy
  // launch, so the list still holds every enemy when the arena is checked for leftovers.
  Step(30);
  // Sounds and removed records from before the stream-out are taken as the baseline, so only what
  // it adds would fail the test.
  const int played = sounds.Total();
  const size_t removed = terrain->removedObjects.size();
  std::vector<int> weapons;
  // Handles are noted while the enemies are still there: after the step their pointers may no
  // longer be read. Those without a weapon are skipped.
  for (GameEnemy* e : enemies)
    if (e->weapon) weapons.push_back(e->weapon->GetHandle());
  for (GameEnemy* e : enemies) e->StreamOut();
  Step();
  EXPECT_EQ(sounds.Total(), played);
  EXPECT_EQ(terrain->removedObjects.size(), removed);
  EXPECT_TRUE(Live<GameEnemy>().empty());
  for (int h : weapons) EXPECT_EQ(enemy::LiveObject(h), nullptr) << "the weapons go with them";
}

TEST_F(TurretsAndSpawnersTest, NoPlayerNothingHappens) {
  auto* t = Spawn<GameTurret>(11, kTurretAt);
  auto* s = Spawn<GameSeekerSpawner>(8, kSpawnerAt);
  auto* seeker = Spawn<GameSeeker>(9, Vector2(0, 0));
  auto* area = Spawn<GamEnemySpawner>(32, Vector2(60, 60), "5");
  std::vector<int> handles;
  // The list type is spelled out because the four pointers have different types and a bare list
  // would not deduce a common one.
  for (GameEnemy* e : std::initializer_list<GameEnemy*>{t, s, seeker, area}) handles.push_back(e->GetHandle());
  // Over 13 s, longer than the turret and launcher countdowns and two enemy spawner delays, so
  // anything that ran without a player would have shown.
  Step(800);
  // Asserted by handle before the pointers are used again below, as a purged enemy must not be
  // read.
  for (int h : handles) ASSERT_NE(enemy::LiveObject(h), nullptr) << "handle " << h << " still lives";
  EXPECT_FALSE(t->burstTimer.IsSet());
  EXPECT_FALSE(s->launchTimer.IsSet());
  EXPECT_TRUE(area->spawnedHandles.empty());
  EXPECT_LT(seeker->GetVelocity().Length(), 1e-3f);
  EXPECT_LT(seeker->GetXFormWorld().GetPosition().Length(), 1e-3f) << "it floats: no gravity";
}

// The turret and the seeker spawner are solid blocks: a crate dropped on
// one comes to rest on its top.
TEST_F(TurretsAndSpawnersTest, TurretAndSeekerSpawnerAreSolid) {
  struct Case {
    const char* name;
    bool spawner;
  };
  for (const Case c : {Case{"turret", false}, Case{"seeker spawner", true}}) {
    SCOPED_TRACE(c.name);
    const Vector2 at(c.spawner ? 60.0f : -60.0f, 0);
    GameEnemy* e = c.spawner ? static_cast<GameEnemy*>(Spawn<GameSeekerSpawner>(8, at)) : Spawn<GameTurret>(11, at);
    // Placed with its underside at 8 above the centre and the enemy's top at 5, so it falls 3
    // units. At rest its centre is 5 + 2 = 7 above the enemy's.
    auto* crate = new ArenaBlock(at + Vector2(0, 10), Vector2(2, 2), 1.0f);
    Step(58);
    EXPECT_NEAR(crate->GetXFormWorld().y, at.y + 5 + 2, 0.2f) << "on top of the 10 x 10 block";
    crate->Destroy();
    e->Destroy();
    Step();
  }
}

// Each seeker's first neighbour search falls at its own moment within its
// first second (the search runs once a second after the last).
TEST_F(TurretsAndSpawnersTest, SeekersStaggerTheirFirstNeighbourSearchOverTheirFirstSecond) {
  int earliest = 1000000, latest = -1;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    // A different seed for each seeker makes the drawn moment vary, and fixed seeds give the same
    // forty moments on every run.
    TarvikMath::randomSeed = seed * 7919u;
    auto* seeker = Spawn<GameSeeker>(9, Vector2(0, 0));
    // How long after its creation the first search is due.
    const int due = seeker->neighbourSearchTime + 1000 - GameTimer::gameTime;
    earliest = std::min(earliest, due);
    latest = std::max(latest, due);
    seeker->Destroy();
    Step();
  }
  EXPECT_GE(earliest, 0);
  EXPECT_LE(latest, 1000);
  // Staying within 0 to 1000 is not enough, as equal moments would pass that too: the gap between
  // earliest and latest shows that they really differ.
  EXPECT_GT(latest - earliest, 800) << "spread over the second";
}

}  // namespace
