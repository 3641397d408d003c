// The flying enemy and the metroid: hover choice, turning, shot timing,
// kinds, the metroid's first sighting, pulse, repulsion and neighbour search.
#include <algorithm>
#include <cmath>

#include "game/actors/weapon.h"
#include "game/control/resource_ids.h"
#include "game/enemies/flying_enemies.h"
#include "tests/enemies/enemy_arena.h"

namespace {

constexpr float kStepTurn = 1.0f / 58.0f;

class FlyingEnemiesTest : public EnemyArena {
 protected:
  // Four walls 8 units around a point: every ray from inside is blocked.
  void BoxIn(const Vector2& c) {
    new ArenaBlock(c + Vector2(0, 10), Vector2(12, 2));
    new ArenaBlock(c + Vector2(0, -10), Vector2(12, 2));
    new ArenaBlock(c + Vector2(10, 0), Vector2(2, 12));
    new ArenaBlock(c + Vector2(-10, 0), Vector2(2, 12));
  }
  // Puts an enemy back where it is held, at rest, keeping its own angle: its
  // rules then run from the same place in every step.
  static void Hold(GameObject* e, const Vector2& at) {
    e->SetPhysicsPosAndAngle(at, e->GetPhysicsXForm().angle);
    e->SetVelocity(Vector2(0, 0));
    e->SetAngularVelocity(0.0f);
  }
  // Steps while holding the enemy and the player (whom the shots push) and
  // counts the enemy's shots.
  int ShotsWhileHeld(GameEnemy* e, const Vector2& at, int steps) {
    int shots = 0, last = e->weapon->lastFireTime;
    const Vector2 playerAt = g_player->GetXFormWorld().GetPosition();
    for (int i = 0; i < steps; ++i) {
      Hold(e, at);
      Hold(g_player, playerAt);
      Step();
      if (e->weapon->lastFireTime != last) ++shots;
      last = e->weapon->lastFireTime;
    }
    return shots;
  }
};

TEST_F(FlyingEnemiesTest, BoxedInKeepsItsFirstOffsetAndDoesNotMove) {
  AddPlayer(Vector2(0, -110));
  BoxIn(Vector2(0, 40));
  auto* f = Spawn<FlyingEnemy>(2, Vector2(0, 40));
  EXPECT_FALSE(f->hasHoverOffset);
  EXPECT_NEAR(f->hoverOffset.y, 150.0f, 1e-3f);
  for (int i = 0; i < 300; ++i) {
    Step();
    ASSERT_FALSE(f->hasHoverOffset);
  }
  EXPECT_NEAR(f->hoverOffset.x, 0.0f, 1e-3f);
  EXPECT_NEAR(f->hoverOffset.y, 150.0f, 1e-3f);
  EXPECT_NEAR((f->GetXFormWorld().GetPosition() - Vector2(0, 40)).Length(), 0.0f, 1e-3f);
}

TEST_F(FlyingEnemiesTest, AHitPicksANewOffsetAndHurts) {
  AddPlayer(Vector2(0, -110));
  auto* f = Spawn<FlyingEnemy>(2, Vector2(0, 0));
  ASSERT_TRUE(f->hasHoverOffset) << "in the open the first candidate is free";
  const Vector2 before = f->hoverOffset;
  f->ApplyDamage(10, nullptr, 0);
  EXPECT_GT((f->hoverOffset - before).Length(), 1e-3f);
  EXPECT_FLOAT_EQ(f->health, 20.0f);
  // The dodge comes before the damage: a killing hit draws the death's
  // random numbers (debris, drop) only after the offset's, so the offset is
  // the one a plain choice makes from the same seed.
  TarvikMath::randomSeed = 777u;
  f->ApplyDamage(20, nullptr, 0);
  ASSERT_TRUE(f->IsDestroyed());
  const Vector2 dodged = f->hoverOffset;
  Step();
  auto* twin = Spawn<FlyingEnemy>(2, Vector2(0, 0));
  TarvikMath::randomSeed = 777u;
  ASSERT_TRUE(twin->PickHoverOffset());
  EXPECT_NEAR(dodged.x, twin->hoverOffset.x, 1e-4f);
  EXPECT_NEAR(dodged.y, twin->hoverOffset.y, 1e-4f);
}

// In the open every hover offset is a first candidate: 40 to 80 units from
// the player (metroid 10 to 50) within 1.8 rad of straight up.
TEST_F(FlyingEnemiesTest, HoverOffsetsLieInTheirKindsRange) {
  AddPlayer(Vector2(0, -40));
  struct Case {
    const char* name;
    bool metroid;
    float lo, hi;
  };
  for (const Case c : {Case{"flying enemy", false, 40, 80}, Case{"metroid", true, 10, 50}}) {
    SCOPED_TRACE(c.name);
    GameEnemy* e = c.metroid ? static_cast<GameEnemy*>(Spawn<Metroid>(17, Vector2(0, 60)))
                             : Spawn<FlyingEnemy>(2, Vector2(0, 60));
    float lo = 1e9f, hi = 0.0f, widest = 0.0f;
    for (int i = 0; i < 400; ++i) {
      auto* m = dynamic_cast<Metroid*>(e);
      auto* f = dynamic_cast<FlyingEnemy*>(e);
      ASSERT_TRUE(m ? m->PickHoverOffset() : f->PickHoverOffset()) << "the open arena blocks no candidate";
      const Vector2 offset = m ? m->hoverOffset : f->hoverOffset;
      lo = std::min(lo, offset.Length());
      hi = std::max(hi, offset.Length());
      widest = std::max(widest, std::acos(std::clamp(offset.GetNormalized().y, -1.0f, 1.0f)));
    }
    EXPECT_GE(lo, c.lo);
    EXPECT_LT(lo, c.lo + 1.0f);
    EXPECT_LE(hi, c.hi);
    EXPECT_GT(hi, c.hi - 1.0f);
    EXPECT_LE(widest, 1.8f + 1e-4f) << "from straight up";
    EXPECT_GT(widest, 1.7f);
    e->Destroy();
    Step();
  }
}

// Both kinds turn toward their aim by at most 1/58 rad per step, in either
// sense, and then hold it: the flying enemy's aim is the player, the
// metroid's the player's direction plus a quarter turn (its gun points down).
TEST_F(FlyingEnemiesTest, TurnsTowardItsAimAtMostOneFiftyEighthRadPerStepEitherWay) {
  struct Case {
    const char* name;
    bool metroid;
    float startOff;  // start angle minus the aim
  };
  const Case cases[] = {
      {"flying enemy, aim 1.6 rad below its angle: turns down", false, 1.6f},
      {"flying enemy, aim 1.6 rad above its angle: turns up", false, -1.6f},
      {"metroid, aim 1.6 rad below", true, 1.6f},
      {"metroid, aim 1.6 rad above", true, -1.6f},
  };
  const Vector2 at(0, 0), playerAt(40, -60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddPlayer(playerAt);
    GameEnemy* e = c.metroid ? static_cast<GameEnemy*>(Spawn<Metroid>(17, at)) : Spawn<FlyingEnemy>(2, at);
    // Seen from the enemy; the metroid's aim is a quarter turn on.
    const float toPlayer = Vector2::GetAngle((playerAt - at).GetNormalized());
    const float aim = c.metroid ? toPlayer + TarvikMath::PI / 2 : toPlayer;
    e->SetPhysicsPosAndAngle(at, aim + c.startOff);
    const float expected = c.startOff > 0 ? -kStepTurn : kStepTurn;
    float lastTurn = 1.0f;
    for (int i = 0; i < 130; ++i) {
      Hold(e, at);
      Hold(g_player, playerAt);  // its shots push the player
      const float before = e->GetPhysicsXForm().angle;
      Step();
      const float turn = TarvikMath::CapAngle(e->GetPhysicsXForm().angle - before);
      // 1.6 rad is 93 steps of 1/58; the flying enemy leads its shot
      // against gravity (its aim lies up to 0.3 rad off the line to the
      // player), so the full turns are checked for the first 60.
      if (i < 60) {
        ASSERT_NEAR(turn, expected, 1e-4f) << "step " << i;
      }
      lastTurn = turn;
    }
    EXPECT_LT(std::fabs(lastTurn), 1e-3f) << "holds the aim once it is reached";
    EXPECT_LT(std::fabs(TarvikMath::CapAngle(e->GetPhysicsXForm().angle - aim)), c.metroid ? 0.02f : 0.35f);
    e->Destroy();
    g_player->Destroy();
    g_player = nullptr;
    Step();
  }
}

// A flying enemy in the open with the player in sight decides to shoot
// with one chance in 20 per step once its nose is on the aim and fires
// shotDelay (1 s) later; otherwise only stray shots (one chance in 150 per
// step); beyond 150 units it never decides.
TEST_F(FlyingEnemiesTest, FlyingEnemyShootsOnItsTimerWhileItSeesThePlayer) {
  struct Case {
    const char* name;
    Vector2 enemy, player;
    bool wall, dead;
    int minShots, maxShots;  // over 60 s
  };
  // In sight: about 45 (0.34 s of waiting, then 1 s of delay); strays only:
  // about 16 (2.6 s of waiting, then 1 s of delay). A dead player is seen
  // but not led, so only strays are fired at it.
  const Case cases[] = {
      {"in sight at 60", Vector2(0, 0), Vector2(0, -60), false, false, 32, 60},
      {"a wall between: stray shots only", Vector2(0, 0), Vector2(0, -60), true, false, 4, 26},
      {"the player dead: stray shots only", Vector2(0, 0), Vector2(0, -60), false, true, 4, 26},
      {"160 away: never", Vector2(0, 60), Vector2(0, -100), false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ArenaPlayer* player = AddPlayer(c.player);
    if (c.dead) player->health = 0.0f;
    if (c.wall) new ArenaBlock((c.enemy + c.player) * 0.5f, Vector2(30, 3));
    auto* f = Spawn<FlyingEnemy>(2, c.enemy);
    const int shots = ShotsWhileHeld(f, c.enemy, 60 * 58);
    EXPECT_GE(shots, c.minShots);
    EXPECT_LE(shots, c.maxShots);
    EXPECT_EQ(sounds.Plays(sound_ids::kDroidWeaponFire) > 0, shots > 0) << "its shots sound";
  }
  // The shot follows the decision by shotDelay.
  TearDown();
  SetUp();
  AddPlayer(Vector2(0, -60));
  auto* f = Spawn<FlyingEnemy>(2, Vector2(0, 0));
  int started = GameTimer::NOT_SET;
  for (int i = 0; i < 10 * 58 && f->weapon->lastFireTime == GameTimer::NOT_SET; ++i) {
    Hold(f, Vector2(0, 0));
    Step();
    if (started == GameTimer::NOT_SET && f->shotTimer.IsSet()) started = f->shotTimer.startTime;
  }
  ASSERT_NE(started, GameTimer::NOT_SET);
  ASSERT_NE(f->weapon->lastFireTime, GameTimer::NOT_SET);
  // The timer runs out in the first step at or past 1 s.
  EXPECT_GE(f->weapon->lastFireTime - started, 1000);
  EXPECT_LE(f->weapon->lastFireTime - started, 1000 + 2 * kFixedStepMs);
}

// A metroid pulls its trigger itself: with one chance in 20 per step within
// 40 units, else one in 150; never while it does not see the player or the
// player is dead. Its gun fires at most once a second.
TEST_F(FlyingEnemiesTest, MetroidFiresOnlyWhileItSeesTheLivingPlayer) {
  struct Case {
    const char* name;
    Vector2 player;
    bool wall, dead;
    int minShots, maxShots;  // over 60 s
  };
  // Within 40: about 45 (1 s of cool-down, then 0.34 s of waiting); beyond:
  // about 20 (2.6 s of waiting).
  const Case cases[] = {
      {"in sight at 30", Vector2(0, -30), false, false, 32, 60},
      {"in sight at 100", Vector2(0, -100), false, false, 5, 30},
      {"hidden", Vector2(0, -30), true, false, 0, 0},
      {"the player dead", Vector2(0, -30), false, true, 0, 0},
  };
  const Vector2 at(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ArenaPlayer* player = AddPlayer(c.player);
    if (c.dead) player->health = 0.0f;
    if (c.wall) new ArenaBlock(Vector2(0, -16), Vector2(20, 2));
    auto* m = Spawn<Metroid>(17, at);
    const int shots = ShotsWhileHeld(m, at, 60 * 58);
    EXPECT_GE(shots, c.minShots);
    EXPECT_LE(shots, c.maxShots);
  }
}

TEST_F(FlyingEnemiesTest, KindTable) {
  struct Case {
    const char* text;
    int kind;
    float damage, speed, health, contactDamage;
    const ParticleSystemDef* trail;
  };
  const Case cases[] = {
      {"0", 0, 5, 80, 30, 5, &g_enemyShotTrailYellow},
      {"1", 1, 8, 95, 50, 8, &g_enemyShotTrailRed},
      {"7", 0, 5, 80, 30, 5, &g_enemyShotTrailYellow},
      {"abc", 0, 5, 80, 30, 5, &g_enemyShotTrailYellow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* f = Spawn<FlyingEnemy>(2, Vector2(0, 0), c.text);
    EXPECT_EQ(f->kind, c.kind);
    ASSERT_NE(f->weapon, nullptr);
    EXPECT_FLOAT_EQ(f->weapon->def.damage, c.damage);
    EXPECT_FLOAT_EQ(f->weapon->def.speed, c.speed);
    EXPECT_FLOAT_EQ(f->health, c.health);
    EXPECT_FLOAT_EQ(f->contactDamage, c.contactDamage);
    EXPECT_EQ(f->weapon->def.projectileTrail, c.trail);
    f->Destroy();
    Step();
  }
}

// Without a player neither kind runs its update: no eye or pulse phase, no
// turn, no steering, no shot and no line of sight (the base update is not
// reached either).
TEST_F(FlyingEnemiesTest, NoPlayerNoUpdate) {
  auto* f = Spawn<FlyingEnemy>(2, Vector2(0, 0), "1");
  auto* m = Spawn<Metroid>(17, Vector2(30, 0));
  f->health = 10.0f;  // hurt: its eyes would pulse
  m->health = 10.0f;
  f->hasHoverOffset = m->hasHoverOffset = m->engaged = true;
  f->canSeePlayer = m->canSeePlayer = true;
  const float fAngle = f->GetXFormWorld().angle, mAngle = m->GetXFormWorld().angle;
  const int fFired = f->weapon->lastFireTime, mFired = m->weapon->lastFireTime;
  Step(100);
  for (GameEnemy* e : {static_cast<GameEnemy*>(f), static_cast<GameEnemy*>(m)}) {
    EXPECT_FALSE(e->IsDestroyed());
    EXPECT_LT(e->GetVelocity().Length(), 1e-4f) << "no steering (and no gravity)";
    EXPECT_FALSE(e->shotTimer.IsSet());
    EXPECT_TRUE(e->canSeePlayer) << "the base update's ray never ran";
  }
  EXPECT_FLOAT_EQ(f->eyePhase, 0.0f);
  EXPECT_FLOAT_EQ(m->pulsePhase, 0.0f);
  EXPECT_FLOAT_EQ(f->GetXFormWorld().angle, fAngle);
  EXPECT_FLOAT_EQ(m->GetXFormWorld().angle, mAngle);
  EXPECT_EQ(f->weapon->lastFireTime, fFired);
  EXPECT_EQ(m->weapon->lastFireTime, mFired);
}

// While it sees the player the hover offset shrinks by 5 units a second
// (0.0862069 per step) to a floor of 35 (flying enemy) or 25 (metroid); the
// floor also lifts a shorter offset. Unseen, it stays.
TEST_F(FlyingEnemiesTest, HoverOffsetShrinksToItsFloorWhileThePlayerIsSeen) {
  struct Case {
    const char* name;
    bool metroid, wall;
    float before, after;
  };
  const Case cases[] = {
      {"flying enemy: 60 shrinks by one step", false, false, 60.0f, 59.913793f},
      {"flying enemy: stops at 35", false, false, 35.05f, 35.0f},
      {"flying enemy: 20 is lifted to 35", false, false, 20.0f, 35.0f},
      {"flying enemy unseen: stays", false, true, 60.0f, 60.0f},
      {"metroid: 40 shrinks by one step", true, false, 40.0f, 39.913793f},
      {"metroid: stops at 25", true, false, 25.05f, 25.0f},
      {"metroid: 10 is lifted to 25", true, false, 10.0f, 25.0f},
      {"metroid unseen: stays", true, true, 40.0f, 40.0f},
  };
  const Vector2 at(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddPlayer(Vector2(0, -60));
    if (c.wall) new ArenaBlock(Vector2(0, -30), Vector2(30, 3));
    GameEnemy* e = c.metroid ? static_cast<GameEnemy*>(Spawn<Metroid>(17, at)) : Spawn<FlyingEnemy>(2, at);
    Hold(e, at);
    Step();  // the line of sight
    ASSERT_EQ(e->canSeePlayer, !c.wall);
    Vector2& offset = c.metroid ? static_cast<Metroid*>(e)->hoverOffset : static_cast<FlyingEnemy*>(e)->hoverOffset;
    // One chance in 50 a step picks a new offset (of another direction):
    // such a step is tried again from another seed.
    bool measured = false;
    for (uint32_t seed = 1; seed <= 5 && !measured; ++seed) {
      offset = Vector2(0, c.before);
      TarvikMath::randomSeed = seed;
      Hold(e, at);
      Step();
      if (std::fabs(offset.x) > 1e-6f) continue;
      measured = true;
      EXPECT_NEAR(offset.y, c.after, 1e-4f);
    }
    EXPECT_TRUE(measured);
  }
}

// Steering: the wished velocity (toward the target, plus the player's) is
// capped at 100 (flying enemy) or 80 (metroid), the push toward it at 50 or
// 60, and the speed at 100 or 80.
TEST_F(FlyingEnemiesTest, SteeringCapsTheWishThePushAndTheSpeed) {
  struct Case {
    const char* name;
    bool metroid;
    Vector2 velocity;      // before the step
    Vector2 change;        // of the velocity over the step
    float speedAfterMax;   // 0: not checked
  };
  // The target lies 200 to the right. From rest the push alone shows: 50/58
  // or 60/58 per step. Moving up at the cap, the capped wish (cap, 0) minus
  // the velocity (0, cap) turns the push 45 degrees down (uncapped, the
  // wish (200, 0) would turn it 27 degrees).
  const float r = std::sqrt(0.5f);
  const Case cases[] = {
      {"flying enemy from rest", false, Vector2(0, 0), Vector2(50.0f / 58, 0), 0},
      {"flying enemy moving up", false, Vector2(0, 100), Vector2(r, -r) * (50.0f / 58), 0},
      {"flying enemy too fast", false, Vector2(300, 0), Vector2(), 100.0f},
      {"metroid from rest", true, Vector2(0, 0), Vector2(60.0f / 58, 0), 0},
      {"metroid moving up", true, Vector2(0, 80), Vector2(r, -r) * (60.0f / 58), 0},
      {"metroid too fast", true, Vector2(300, 0), Vector2(), 80.0f},
  };
  const Vector2 at(-100, 0), playerAt(0, -100), target(100, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddPlayer(playerAt);
    GameEnemy* e = c.metroid ? static_cast<GameEnemy*>(Spawn<Metroid>(17, at)) : Spawn<FlyingEnemy>(2, at);
    Hold(e, at);
    Step();  // the line of sight: the metroid engages
    Vector2& offset = c.metroid ? static_cast<Metroid*>(e)->hoverOffset : static_cast<FlyingEnemy*>(e)->hoverOffset;
    if (c.metroid) {
      static_cast<Metroid*>(e)->hasHoverOffset = static_cast<Metroid*>(e)->engaged = true;
    } else {
      static_cast<FlyingEnemy*>(e)->hasHoverOffset = true;
    }
    e->SetLinearDamping(0.0f);  // the change is then the push alone
    bool measured = false;
    for (uint32_t seed = 1; seed <= 5 && !measured; ++seed) {
      // A step runs the physics (with the push of the update before) and
      // then the update: the first step decides the push from the held
      // state, the second applies it.
      TarvikMath::randomSeed = seed;
      for (int i = 0; i < 2; ++i) {
        offset = target - playerAt;
        Hold(e, at);
        Hold(g_player, playerAt);
        e->SetVelocity(c.velocity);
        Step();
      }
      // A new offset (one chance in 50) turns it elsewhere: try again.
      if (std::fabs(Vector2::Dot(offset.GetNormalized(), Vector2(r, r))) < 0.999f) continue;
      measured = true;
      const Vector2 v = e->GetVelocity();
      if (c.speedAfterMax > 0) {
        EXPECT_NEAR(v.Length(), c.speedAfterMax, 1e-3f);
      } else {
        EXPECT_NEAR(v.x - c.velocity.x, c.change.x, 0.02f);
        EXPECT_NEAR(v.y - c.velocity.y, c.change.y, 0.02f);
      }
    }
    EXPECT_TRUE(measured);
  }
}

TEST_F(FlyingEnemiesTest, MetroidChasesOnlyAfterItsFirstSighting) {
  ArenaPlayer* player = AddPlayer(Vector2(80, -110));
  new ArenaBlock(Vector2(80, -60), Vector2(30, 5));  // between the metroid and the player
  auto* m = Spawn<Metroid>(17, Vector2(80, 0));
  for (int i = 0; i < 120; ++i) {
    Step();
    ASSERT_FALSE(m->engaged);
  }
  EXPECT_LT(m->GetVelocity().Length(), 0.01f) << "no chase before it has seen the player";
  player->SetPhysicsPosAndAngle(Vector2(-60, -110), 0.0f);
  Step(5);
  EXPECT_TRUE(m->engaged);
  player->SetPhysicsPosAndAngle(Vector2(80, -110), 0.0f);
  const Vector2 at = m->GetXFormWorld().GetPosition();
  Step(120);
  EXPECT_TRUE(m->engaged) << "the latch holds";
  EXPECT_GT((m->GetXFormWorld().GetPosition() - at).Length(), 5.0f) << "chases also when hidden";
}

// Both flying kinds are made with their guns on the player, wherever it is,
// so that a first shot never flies the wrong way.
TEST_F(FlyingEnemiesTest, GunPointsAtThePlayerFromTheStart) {
  struct Case {
    const char* name;
    int type;
    Vector2 player;
  };
  const Case cases[] = {{"flying enemy, the player below left", 2, {-100, -100}},
                        {"flying enemy, the player to the right", 2, {120, 0}},
                        {"metroid, the player below left", 17, {-100, -100}},
                        {"metroid, the player to the right", 17, {120, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddPlayer(c.player)->SetHasGravity(false);
    auto* e = SpawnFromStub<GameEnemy>(ArenaStub(c.type, Vector2(0, 0)));
    Step(2);
    const Vector2 toPlayer = g_player->GetXFormWorld().GetPosition() - e->GetXFormWorld().GetPosition();
    const float aim = Vector2::GetAngle(toPlayer.GetNormalized());
    EXPECT_NEAR(TarvikMath::CapAngle(e->weapon->GetXFormWorld().angle - aim), 0.0f, 0.1f);
  }
}

// A knock sets a flyer spinning; its angular damping makes the spin die out
// within a second, and the turn toward its aim then brings the gun back on
// the player. Undamped, the spin outruns the turn of 1/58 rad per step for
// good.
TEST_F(FlyingEnemiesTest, AKnockedFlyersSpinDiesOutAndItsGunComesBackOnThePlayer) {
  struct Case {
    const char* name;
    int type;
  };
  const Case cases[] = {{"metroid", 17}, {"flying enemy", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddPlayer(Vector2(-100, -100))->SetHasGravity(false);
    auto* e = SpawnFromStub<GameEnemy>(ArenaStub(c.type, Vector2(0, 0)));
    Step(2);
    const Vector2 playerAt = g_player->GetXFormWorld().GetPosition();
    // Held in place, free to turn.
    const auto steps = [&](int n) {
      for (int i = 0; i < n; ++i) {
        e->SetPhysicsPosAndAngle(Vector2(0, 0), e->GetPhysicsXForm().angle);
        e->SetVelocity(Vector2(0, 0));
        Hold(g_player, playerAt);
        Step();
      }
    };
    // The gun's steady aim at the held player (the flying enemy leads its
    // falling shots, the metroid aims straight).
    steps(2 * 58);
    const float steady = e->weapon->GetXFormWorld().angle;
    e->SetAngularVelocity(20.0f);
    // A damping of 10 leaves a third of the spin after a tenth of a second
    // (5 would leave 0.6 of it, 20 a sixth).
    steps(6);
    EXPECT_GT(e->GetAngularVelocity(), 0.25f * 20.0f);
    EXPECT_LT(e->GetAngularVelocity(), 0.5f * 20.0f);
    steps(52);
    EXPECT_LT(std::fabs(e->GetAngularVelocity()), 0.5f) << "still spinning a second after the knock";
    steps(4 * 58);
    EXPECT_LT(std::fabs(e->GetAngularVelocity()), 0.05f);
    EXPECT_NEAR(TarvikMath::CapAngle(e->weapon->GetXFormWorld().angle - steady), 0.0f, 0.05f)
        << "the gun is off the player";
  }
}

TEST_F(FlyingEnemiesTest, MetroidPulseFollowsHealthBelowItsMaximum) {
  AddPlayer(Vector2(0, -110));
  struct Case {
    float health, step;
  };
  for (const Case c : {Case{150, 1.0f / 58}, Case{15, 3.5f / 58}, Case{0, 6.0f / 58}}) {
    SCOPED_TRACE(c.health);
    auto* m = Spawn<Metroid>(17, Vector2(0, 0));
    m->health = c.health;
    const float before = m->pulsePhase;
    m->Update();
    EXPECT_NEAR(m->pulsePhase - before, c.step, 1e-4f);
    m->Destroy();
    Step();
  }
}

// The search takes the nearest other metroid, whatever else is nearer and
// wherever the searcher stands.
TEST_F(FlyingEnemiesTest, NeighbourSearchTakesTheNearestOtherMetroid) {
  AddPlayer(Vector2(0, -110));
  auto* self = Spawn<Metroid>(17, Vector2(100, 0));
  auto* nearer = Spawn<Metroid>(17, Vector2(120, 0));  // 20 away
  Spawn<Metroid>(17, Vector2(70, 0));                  // 30 away
  Spawn<FlyingEnemy>(2, Vector2(105, 0));              // 5 away, not a metroid
  self->neighbourSearchTime = GameTimer::NOT_SET;
  EXPECT_EQ(self->FindNearestMetroid(), nearer);
  EXPECT_EQ(self->neighbourHandle, nearer->GetHandle());
}

TEST_F(FlyingEnemiesTest, MetroidsPushApartAndSearchOnceASecond) {
  AddPlayer(Vector2(0, -110));
  new ArenaBlock(Vector2(0, -60), Vector2(60, 5));  // hidden: not engaged
  auto* a = Spawn<Metroid>(17, Vector2(0, 0));
  auto* b = Spawn<Metroid>(17, Vector2(0.5f, 0));
  a->neighbourSearchTime = b->neighbourSearchTime = GameTimer::NOT_SET;
  a->hasHoverOffset = b->hasHoverOffset = true;
  Step(2);  // the first update's push moves them in the second step's physics
  ASSERT_FALSE(a->engaged);
  EXPECT_NEAR(a->GetVelocity().x, -1000.0f / 58, 2.0f);
  EXPECT_NEAR(b->GetVelocity().x, 1000.0f / 58, 2.0f);
  EXPECT_EQ(a->neighbourHandle, b->GetHandle());
  // The neighbour goes; the cached handle answers null until the next search.
  const int searched = a->neighbourSearchTime;
  auto* c = Spawn<Metroid>(17, Vector2(-100, 0));
  b->Destroy();
  EXPECT_EQ(a->FindNearestMetroid(), nullptr);
  EXPECT_EQ(a->neighbourSearchTime, searched) << "no second scan within the second";
  Step(60);
  EXPECT_EQ(a->FindNearestMetroid(), c);
}

}  // namespace
