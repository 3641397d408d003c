// Debris bursts (counts, draws, speeds; what stops them) and explosions
// (falloff, who is affected, once per step, lifetime).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/debug_render.h"
#include "game/actors/debris.h"
#include "game/actors/explosion.h"
#include "tests/actors/actors_fixture.h"
#include "tests/support/recording_render.h"

namespace {

class DebrisTest : public ActorsTest {
 protected:
  std::vector<GameDebris*> AllDebris() {
    std::vector<GameDebris*> out;
    for (GameObject* o : g_objectGroup.GetObjects())
      if (auto* d = dynamic_cast<GameDebris*>(o); d && !d->IsDestroyed()) out.push_back(d);
    std::sort(out.begin(), out.end(),
              [](GameDebris* a, GameDebris* b) { return a->GetHandle() < b->GetHandle(); });
    return out;
  }
};

// The draw order is r, then u1 u2 u3 per piece; particles are off, so
// nothing else draws. Count n + r mod (floor(1.5 n) - n + 1); angle
// 2 pi u1 - pi, speed (60 u2 + 50) scale plus the source's velocity, radius
// 0.4 u3 + 0.6; team 0 but the source's collision group and handle.
TEST_F(DebrisTest, BurstTable) {
  struct Case {
    std::string name;
    int baseCount;
    float scale;
    int minCount;
    int maxCount;
  };
  const Case cases[] = {
      {"base 1 throws one piece", 1, 1.0f, 1, 1},
      {"base 6 throws 6 to 9", 6, 1.0f, 6, 9},
      {"base 20 throws 20 to 30", 20, 1.0f, 20, 30},
      {"base 20 at double speed", 20, 2.0f, 20, 30},
      {"base 0 throws nothing", 0, 1.0f, 0, 0},
      {"base -2 throws nothing (no division by zero)", -2, 1.0f, 0, 0},
  };
  const uint32_t seeds[] = {12345u, 987654321u, 4242u};
  for (const Case& c : cases) {
    for (uint32_t seed : seeds) {
      SCOPED_TRACE(c.name + ", seed " + std::to_string(seed));
      Target* source = new Target(Vector2(0, 100));
      GiveBox(source, 1, 1, 1);
      source->SetVelocity(Vector2(10, 20));
      source->SetTeam(GameTeam_Enemy);
      source->SetCollisionGroup(7);

      TarvikMath::randomSeed = seed;
      int expectedCount = 0;
      std::vector<float> u;
      if (c.baseCount > 0) {
        const uint32_t r = TarvikMath::NextRandom();
        expectedCount = c.baseCount + static_cast<int>(r % static_cast<uint32_t>(
                                                           c.baseCount * 3 / 2 - c.baseCount + 1));
        for (int i = 0; i < 3 * expectedCount; ++i) u.push_back(TarvikMath::NextRandomUnit());
      }
      const uint32_t after = TarvikMath::randomSeed;
      TarvikMath::randomSeed = seed;

      GameDebris::SpawnBurst(source, c.baseCount, c.scale);
      EXPECT_EQ(TarvikMath::randomSeed, after) << "one draw for the count, three per piece";
      const std::vector<GameDebris*> pieces = AllDebris();
      ASSERT_EQ(static_cast<int>(pieces.size()), expectedCount);
      EXPECT_GE(expectedCount, c.minCount);
      EXPECT_LE(expectedCount, c.maxCount);
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const GameDebris& d = *pieces[i];
        const float angle = TarvikMath::TWO_PI * u[3 * i] - TarvikMath::PI;
        const float speed = (60.0f * u[3 * i + 1] + 50.0f) * c.scale;
        const float size = 0.4f * u[3 * i + 2] + 0.6f;
        EXPECT_FLOAT_EQ(d.radius, size);
        EXPECT_GE(d.radius, 0.6f);
        EXPECT_LE(d.radius, 1.0f);
        const Vector2 own = d.velocity - Vector2(10, 20);
        EXPECT_NEAR(own.Length(), speed, 1e-3f);
        EXPECT_NEAR(own.x, std::cos(angle) * speed, 1e-3f);
        EXPECT_EQ(d.GetTeam(), GameTeam_None);
        EXPECT_EQ(d.GetCollisionGroup(), 7);
        EXPECT_EQ(d.ownerHandle, source->GetHandle());
        EXPECT_EQ(d.digKind, TileSetKind_Weak);
        EXPECT_FLOAT_EQ(d.damage, 0.0f);
        ASSERT_NE(d.GetTrailEmitter(), nullptr);
        EXPECT_FLOAT_EQ(d.GetTrailEmitter()->GetDef().startSize, 0.5f * size) << "sized per piece";
        EXPECT_FLOAT_EQ(d.GetTrailEmitter()->GetDef().endSize, 2.0f * size);
      }
      for (GameDebris* d : pieces) d->Destroy();
      source->Destroy();
      Step();
    }
  }
}

// A piece falls through a dynamic box, the player and a static sensor box
// that reaches into the ground, stops on the ground and cuts the weak kind-5
// rock there; the boxes are neither pushed nor hurt.
TEST_F(DebrisTest, PassesMovableObjectsAndSensorsAndCutsTheGround) {
  g_gravity = Vector2(0, -130);
  TileAt(16, 16) = Word(0, kWeak5, 0);
  BuildTerrainBodies();
  Target* box = new Target(Vector2(5, 30));
  GiveBox(box, 3, 3, 1);
  box->SetHasGravity(false);
  FakePlayer* player = new FakePlayer(Vector2(5, 20));
  GiveBox(player, 3, 3, 1);
  player->SetHasGravity(false);
  control->player = player;
  Target* sensor = new Target(Vector2(5, 12));  // y 8 to 16, the ground's top at 10
  GiveBox(sensor, 4, 4, 0, true);

  GameDebris* d = new GameDebris(XForm2(5, 45, -TarvikMath::HALF_PI), nullptr, 100.0f, 1.0f);
  for (int i = 0; i < 60 && !d->IsDestroyed(); ++i) Step();
  ASSERT_TRUE(d->IsDestroyed());
  EXPECT_NEAR(d->GetXFormWorld().y, 10.0f, 0.05f);
  EXPECT_NE(TileAt(16, 16), Word(0, kWeak5, 0)) << "a notch was cut";
  EXPECT_TRUE(box->hits.empty());
  EXPECT_TRUE(player->hits.empty());
  EXPECT_TRUE(sensor->hits.empty());
  EXPECT_EQ(box->GetVelocity(), Vector2());
  EXPECT_EQ(player->GetVelocity(), Vector2());
}

// A piece is drawn as a filled circle of 1.3 times its radius, black at
// alpha byte 128, around its position.
TEST_F(DebrisTest, DrawnAsAHalfBlackCircleOfOnePointThreeRadii) {
  RecordingRender rec;
  GameDebris* d = new GameDebris(XForm2(5, 45, 0.7f), nullptr, 100.0f, 2.0f);
  g_render->triangleCount = 0;
  d->Render();
  int shaded = 0;
  for (int i = 0; i < g_render->triangleCount; ++i) {
    SCOPED_TRACE(i);
    const ColorVertex& v = g_render->triangleVertices[i];
    EXPECT_NEAR((Vector2(v.x, v.y) - Vector2(5, 45)).Length(), 2.6f, 1e-3f);
    // The strip's joining vertices are transparent.
    if (v.color != 0u) {
      EXPECT_EQ(v.color, 0x80000000u);
      ++shaded;
    }
  }
  EXPECT_GE(shaded, 12) << "the twelve corners";
  g_render->triangleCount = 0;
}

// Ordinary rock stops a piece without a cut.
TEST_F(DebrisTest, OrdinaryRockStopsWithoutACut) {
  TileAt(16, 16) = Word(0, kRock, 0);
  BuildTerrainBodies();
  GameDebris* d = new GameDebris(XForm2(5, 45, -TarvikMath::HALF_PI), nullptr, 100.0f, 1.0f);
  for (int i = 0; i < 60 && !d->IsDestroyed(); ++i) Step();
  ASSERT_TRUE(d->IsDestroyed());
  EXPECT_EQ(TileAt(16, 16), Word(0, kRock, 0));
}

// ---------------------------------------------------------------- explosions

class ExplosionTest : public ActorsTest {
 protected:
  // A heavy box whose near face lies at distance d to the right of the origin.
  Target* BoxAt(float d, float y = 0.0f) {
    Target* t = new Target(Vector2(d + 2.0f, y));
    GiveBox(t, 2, 2, 10);
    t->SetHasGravity(false);
    return t;
  }
};

// Impulse 500000, radius 30, damage 10: damage 10 (1 - d / 30) of type 3
// with the player as attacker, push in proportion; nothing at 31. The push
// is a force of the next physics step: dv = F dt / m. The touched point is
// the box's surface, which the library keeps 0.01 outside the polygon.
TEST_F(ExplosionTest, FalloffTable) {
  FakePlayer* player = new FakePlayer(Vector2(0, -200));
  control->player = player;
  struct Case {
    std::string name;
    float d;
    bool touched;
    float damage;
    float push;
  };
  const Case cases[] = {
      {"at the centre: full damage", 0.0f, true, 10.0f, 1.0f},
      {"half way: half", 15.0f, true, 5.0f, 0.5f},
      {"at the rim: almost nothing", 29.9f, true, 10.0f / 300.0f, 1.0f / 300.0f},
      {"outside: untouched", 31.0f, false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Target* box = BoxAt(c.d);
    const float mass = box->GetMass();
    GameExplosion* e = new GameExplosion(XForm2(0, 0, 0), 500000.0f, 30.0f, 10.0f, 0.0f);
    EXPECT_EQ(e->attackerHandle, player->GetHandle());
    EXPECT_EQ(e->GetTeam(), GameTeam_Player);
    Step();
    EXPECT_TRUE(e->IsDestroyed()) << "duration 0: gone after its first update";
    if (c.touched) {
      ASSERT_EQ(box->hits.size(), 1u) << "once per object per step";
      EXPECT_NEAR(box->hits[0].amount, c.damage, 0.005f);
      EXPECT_EQ(box->hits[0].attacker, player);
      EXPECT_EQ(box->hits[0].type, GameDamage_Explosion);
    } else {
      EXPECT_TRUE(box->hits.empty());
    }
    Step();  // the force acts in the next physics step
    const float full = 500000.0f / 58.0f / mass;
    EXPECT_NEAR(box->GetVelocity().Length(), c.push * full, 0.02f * full + 1e-3f);
    if (c.d > 0.0f && c.touched) {
      EXPECT_GT(box->GetVelocity().x, 0.0f);
    }
    box->Destroy();
    Step();
  }
}

// The debug circles and lines of an explosion show only with
// "explosionDebug", which is off unless asked for.
TEST_F(ExplosionTest, DebugDrawingOnlyWhenAskedFor) {
  const bool wasDebug = g_explosionDebug;
  EXPECT_FALSE(g_explosionDebug);
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "explosionDebug on" : "explosionDebug off");
    g_explosionDebug = debug;
    GameDebugRender::Clear();
    Target* box = BoxAt(15.0f);
    new GameExplosion(XForm2(0, 0, 0), 500000.0f, 30.0f, 10.0f, 0.0f);
    Step();
    EXPECT_EQ(GameDebugRender::GetCircleCount() > 0, debug);
    EXPECT_EQ(GameDebugRender::GetLineCount() > 0, debug);
    box->Destroy();
    Step();
  }
  g_explosionDebug = wasDebug;
  GameDebugRender::Clear();
}

// A touched point within 0.001 of the centre has no direction of its own:
// the full push goes straight up. Just beyond that it points away from the
// centre. The box lies far outside the blast, so only the contact handed in
// here pushes it.
TEST_F(ExplosionTest, APointAtTheCentreIsPushedStraightUp) {
  struct Case {
    std::string name;
    Vector2 point;
    Vector2 direction;
  };
  for (const Case& c : {Case{"at the centre: up", {0, 0}, {0, 1}},
                        Case{"0.002 to the right: away from the centre", {0.002f, 0}, {1, 0}}}) {
    SCOPED_TRACE(c.name);
    Target* box = BoxAt(100.0f);
    GameExplosion* e = new GameExplosion(XForm2(0, 0, 0), 500000.0f, 30.0f, 10.0f, 0.0f);
    ContactPoint contact;
    contact.position = c.point;
    e->CollisionPersist(box, contact, nullptr, nullptr);
    ASSERT_EQ(box->hits.size(), 1u);
    EXPECT_NEAR(box->hits[0].amount, 10.0f, 1e-3f);
    Step();  // the force acts in this physics step
    const float full = 500000.0f / 58.0f / box->GetMass();
    EXPECT_NEAR(box->GetVelocity().x, c.direction.x * full, 1e-3f * full);
    EXPECT_NEAR(box->GetVelocity().y, c.direction.y * full, 1e-3f * full);
    box->Destroy();
    Step();
  }
}

// Never the player, static objects, projectiles or sensor shapes; a crate
// asleep inside is damaged and woken.
TEST_F(ExplosionTest, WhoIsAffected) {
  FakePlayer* player = new FakePlayer(Vector2(-10, 0));
  GiveBox(player, 2, 2, 10);
  player->SetHasGravity(false);
  control->player = player;
  Target* wall = new Target(Vector2(0, 10));
  GiveBox(wall, 2, 2, 0);
  Target* ghost = new Target(Vector2(0, -10));
  GiveBox(ghost, 2, 2, 10, true);
  ghost->SetHasGravity(false);
  Target* shooter = new Target(Vector2(0, 100));
  GameWeaponDef def;
  def.speed = 0.0f;
  def.radius = 1.0f;
  GameWeapon* weapon = new GameWeapon(XForm2(), shooter, def, XForm2());
  GameObject* shot = weapon->LaunchProjectile(XForm2(10, 10, 0));
  shot->SetHasGravity(false);
  Target* crate = BoxAt(8.0f, -8.0f);
  Step(70);
  crate->GetPhysicsBody()->SetAwake(false);
  ASSERT_FALSE(crate->GetPhysicsBody()->IsAwake());

  new GameExplosion(XForm2(0, 0, 0), 500000.0f, 30.0f, 10.0f, 0.0f);
  Step(2);
  EXPECT_TRUE(player->hits.empty());
  EXPECT_EQ(player->GetVelocity(), Vector2());
  EXPECT_TRUE(wall->hits.empty());
  EXPECT_TRUE(ghost->hits.empty());
  EXPECT_EQ(ghost->GetVelocity(), Vector2());
  EXPECT_EQ(shot->GetVelocity(), Vector2());
  ASSERT_EQ(crate->hits.size(), 1u);
  EXPECT_TRUE(crate->GetPhysicsBody()->IsAwake());
  EXPECT_GT(crate->GetVelocity().Length(), 1.0f);
}

// A lasting explosion hits each object once in every step, with no player
// the attacker is null; radius 0 gets no circle and touches nothing.
TEST_F(ExplosionTest, LastingExplosionsAndBadRadius) {
  Target* box = BoxAt(5.0f);
  GameExplosion* e = new GameExplosion(XForm2(0, 0, 0), 0.0f, 30.0f, 1.0f, 0.1f);
  const int handle = e->GetHandle();
  EXPECT_EQ(e->attackerHandle, 0);
  Step(4);
  EXPECT_FALSE(e->IsDestroyed());
  EXPECT_EQ(box->hits.size(), 4u) << "once per step";
  EXPECT_EQ(box->hits[0].attacker, nullptr);
  EXPECT_EQ(box->GetVelocity(), Vector2()) << "no impulse, no push";
  Step(4);
  EXPECT_EQ(g_objectGroup.GetObjectFromHandle(handle), nullptr) << "gone after 0.1 s";

  box->hits.clear();
  GameExplosion* flat = new GameExplosion(XForm2(0, 0, 0), 500000.0f, 0.0f, 10.0f, 0.05f);
  const int flatHandle = flat->GetHandle();
  ASSERT_NE(flat->GetPhysicsBody(), nullptr);
  EXPECT_EQ(flat->GetPhysicsBody()->GetFixtureList(), nullptr) << "the circle is refused";
  Step(5);
  EXPECT_EQ(g_objectGroup.GetObjectFromHandle(flatHandle), nullptr);
  EXPECT_TRUE(box->hits.empty());
}

}  // namespace
