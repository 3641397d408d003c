// The flying enemy and the metroid: hover choice, turning, shot timing,
// kinds, the metroid's first sighting, pulse, repulsion and neighbour search.
#include <cmath>

#include "game/actors/weapon.h"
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
}

TEST_F(FlyingEnemiesTest, TurnsAtMostOneFiftyEighthRadPerStep) {
  ArenaPlayer* player = AddPlayer(Vector2(0, -110));
  auto* f = Spawn<FlyingEnemy>(2, Vector2(0, 0));
  for (int i = 0; i < 600; ++i) {
    player->SetPhysicsPosAndAngle(Vector2(TarvikMath::RandomBetween(-100, 100), -110), 0.0f);
    Step();
    // The enemy's own turn, apart from what contacts do to the body.
    const float before = f->GetPhysicsXForm().angle;
    f->Update();
    EXPECT_LE(std::fabs(TarvikMath::CapAngle(f->GetPhysicsXForm().angle - before)), kStepTurn + 1e-4f);
  }
}

TEST_F(FlyingEnemiesTest, KindTable) {
  struct Case {
    const char* text;
    int kind;
    float damage, speed, health;
    const ParticleSystemDef* trail;
  };
  const Case cases[] = {
      {"0", 0, 5, 80, 30, &g_enemyShotTrailYellow}, {"1", 1, 8, 95, 50, &g_enemyShotTrailRed},
      {"7", 0, 5, 80, 30, &g_enemyShotTrailYellow}, {"abc", 0, 5, 80, 30, &g_enemyShotTrailYellow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* f = Spawn<FlyingEnemy>(2, Vector2(0, 0), c.text);
    EXPECT_EQ(f->kind, c.kind);
    ASSERT_NE(f->weapon, nullptr);
    EXPECT_FLOAT_EQ(f->weapon->def.damage, c.damage);
    EXPECT_FLOAT_EQ(f->weapon->def.speed, c.speed);
    EXPECT_FLOAT_EQ(f->health, c.health);
    EXPECT_EQ(f->weapon->def.projectileTrail, c.trail);
    f->Destroy();
    Step();
  }
}

TEST_F(FlyingEnemiesTest, NoPlayerNoUpdate) {
  auto* f = Spawn<FlyingEnemy>(2, Vector2(0, 0), "1");
  auto* m = Spawn<Metroid>(17, Vector2(30, 0));
  Step(100);
  EXPECT_FALSE(f->IsDestroyed());
  EXPECT_FALSE(m->IsDestroyed());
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
