// The crate (damage, lava, death, drop, stream-out) and the speed booster
// (the push factor, who is pushed, the gain of a car coasting through).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/core/game_physics.h"
#include "game/actors/explosion.h"
#include "tests/pickups/pickups_fixture.h"

namespace {

// A projectile stand-in: only its kind matters to the crate.
class FakeShot : public GameObject {
 public:
  bool IsProjectile() const override { return true; }
};

// Records the accelerations a booster gives it.
class SpyPart : public GameObject {
 public:
  SpyPart(const Vector2& p, bool part_) : GameObject(XForm2(p, 0)), part(part_) {}
  bool IsPlayerPart() const override { return part; }
  void ApplyAcceleration(const Vector2& a) override {
    last = a;
    ++pushes;
  }
  bool part;
  Vector2 last;
  int pushes = 0;
};

class CrateTest : public PickupsTest {
 protected:
  GameCrate* PlaceCrate(const Vector2& offset, int handle = 0) {
    return Spawn<GameCrate>(MakeStub(1, CarPosition() + offset, "7", Vector2(-5, 5), 0, handle));
  }
  // A seed whose next two draws have these lowest bits.
  static uint32_t SeedWithBits(uint32_t first, uint32_t second) {
    for (uint32_t s = 1;; ++s) {
      TarvikMath::randomSeed = s;
      const uint32_t a = TarvikMath::NextRandom() & 1u;
      const uint32_t b = TarvikMath::NextRandom() & 1u;
      if (a == first && b == second) return s;
    }
  }
};

// Three plain shots of 10 break it, each shot dying on the crate; a charged
// shot of 50 at once; damage without a projectile counts too.
TEST_F(CrateTest, DamageTable) {
  StartAndSettle();
  struct Case {
    std::string name;
    std::vector<float> hits;
    int deadAfter;  // hit index that kills, -1 never
  };
  const Case cases[] = {
      {"three plain shots", {10, 10, 10}, 2},
      {"two plain shots leave it standing", {10, 10}, -1},
      {"a charged shot", {50}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameCrate* crate = PlaceCrate(Vector2(0, 200));
    EXPECT_FLOAT_EQ(crate->health, 30.0f);
    EXPECT_FLOAT_EQ(crate->maxHealth, 30.0f);
    EXPECT_EQ(crate->GetTeam(), 0);
    EXPECT_FLOAT_EQ(crate->size.x, 5.0f) << "absolute size";
    for (std::size_t i = 0; i < c.hits.size(); ++i) {
      FakeShot* shot = new FakeShot();
      crate->ApplyDamage(c.hits[i], shot, 0);
      EXPECT_TRUE(shot->IsDestroyed()) << "hit " << i;
      EXPECT_EQ(crate->IsDestroyed(), c.deadAfter >= 0 && static_cast<int>(i) >= c.deadAfter) << "hit " << i;
    }
    if (!crate->IsDestroyed()) crate->Kill();
    Step();
  }
  GameCrate* crate = PlaceCrate(Vector2(0, 200));
  crate->ApplyDamage(30, nullptr, 0);
  EXPECT_TRUE(crate->IsDestroyed());
}

// A missile flying into a crate breaks it and explodes exactly once (the
// crate kills it, then its own hit would again).
TEST_F(CrateTest, MissileExplodesOnce) {
  StartAndSettle();
  GameCrate* crate = PlaceCrate(Vector2(60, 0));
  Step(30);
  ASSERT_FALSE(crate->IsDestroyed());
  ASSERT_NE(g_player->secondaryWeapon, nullptr);
  const int mark = Mark();
  new PlayerMissileProjectile(*g_player->secondaryWeapon, XForm2(crate->GetPosWorld() + Vector2(-25, 0), 0));
  // Explosions are short-lived: note every one seen after each step.
  std::set<int> explosions;
  auto note = [&] {
    for (GameExplosion* e : MadeSince<GameExplosion>(mark)) explosions.insert(e->GetHandle());
  };
  for (int i = 0; i < 60 && !crate->IsDestroyed(); ++i) {
    Step();
    note();
  }
  EXPECT_TRUE(crate->IsDestroyed());
  Step();
  note();
  EXPECT_EQ(explosions.size(), 1u);
}

// Its centre in lava: dies at once, with smoke, fire, the flash light and
// sound 6.
TEST_F(CrateTest, BreaksInLava) {
  StartAndSettle();
  GameCrate* crate = PlaceCrate(Vector2(60, 3));
  Step();
  ASSERT_FALSE(crate->IsDestroyed());
  FillTiles(CarPosition().x + 40, 2080, CarPosition().x + 80, 2110, kLavaSet);
  const int sounds = PlayCount(sound_ids::kExplosionBigSound);
  const int mark = Mark();
  Step();
  EXPECT_TRUE(crate->IsDestroyed());
  EXPECT_EQ(PlayCount(sound_ids::kExplosionBigSound) - sounds, 1);
  // Free ones: a dropped pickup brings its own children.
  auto roots = [](const auto& objects) {
    int n = 0;
    for (const GameObject* o : objects) n += o->GetParent() ? 0 : 1;
    return n;
  };
  EXPECT_EQ(roots(MadeSince<GameParticleEmitter>(mark)), 2) << "smoke and fire";
  EXPECT_EQ(roots(MadeSince<GameLight>(mark)), 1) << "the flash";
}

// The drop with seeded draws; the pickup takes the crate's velocity.
TEST_F(CrateTest, DropTable) {
  StartAndSettle();
  struct Case {
    std::string name;
    uint32_t first, second;
    bool missilesShort;
    int kind;  // -1 none
  };
  const Case cases[] = {
      {"first bit 1: nothing", 1, 0, true, -1},
      {"0 with a full rack: energy", 0, 1, false, 0},
      {"0, short, then 1: missiles", 0, 1, true, 1},
      {"0, short, then 0: energy", 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_player->maxMissiles = 5;
    g_player->missiles = c.missilesShort ? 1 : 5;
    GameCrate* crate = PlaceCrate(Vector2(0, 200));
    crate->SetVelocity(Vector2(12, -3));
    TarvikMath::randomSeed = SeedWithBits(c.first, c.second);
    const int mark = Mark();
    crate->Kill();
    const auto drops = MadeSince<SmallPickup>(mark);
    ASSERT_EQ(drops.size(), c.kind < 0 ? 0u : 1u);
    if (c.kind >= 0) {
      EXPECT_EQ(drops[0]->kind, c.kind);
      EXPECT_NEAR(drops[0]->GetVelocity().x, 12.0f, 1e-3f);
      EXPECT_NEAR(drops[0]->GetVelocity().y, -3.0f, 1e-3f);
      drops[0]->Kill();
    }
    Step();
  }
}

// Streamed out it leaves without effects; its record brings it back.
TEST_F(CrateTest, StreamedOutAndBack) {
  StartAndSettle();
  const Vector2 at = CarPosition() + Vector2(60, 3);
  GameTerrainPatch* patch = g_terrain->GetPatchAtPos(at);
  ASSERT_NE(patch, nullptr);
  patch->stubs.push_back(MakeStub(1, at, "", Vector2(5, 5), 0, 40030));
  patch->SetObjectsSpawned(false);
  patch->SetObjectsSpawned(true);
  GameObject* crate = g_objectGroup.GetObjectFromHandle(40030);
  ASSERT_NE(dynamic_cast<GameCrate*>(crate), nullptr);
  const int sounds = PlayCount(sound_ids::kExplosionBigSound);
  const int mark = Mark();
  crate->StreamOut();
  Step();
  EXPECT_EQ(g_objectGroup.GetObjectFromHandle(40030), nullptr);
  EXPECT_EQ(PlayCount(sound_ids::kExplosionBigSound), sounds);
  EXPECT_TRUE(MadeSince<SmallPickup>(mark).empty());
  EXPECT_TRUE(MadeSince<GameParticleEmitter>(mark).empty());
  EXPECT_FALSE(g_terrain->IsRemoved(40030));
  patch->SetObjectsSpawned(false);
  patch->SetObjectsSpawned(true);
  EXPECT_TRUE(IsAlive(40030));
}

class SpeedBoosterTest : public PickupsTest {};

TEST_F(SpeedBoosterTest, PushFactorTable) {
  struct Case {
    float x, factor;
  };
  for (const Case& c : {Case{-50, 1}, Case{0, 1}, Case{25, 0.5f}, Case{50, 0}, Case{60, 0}}) {
    SCOPED_TRACE(c.x);
    EXPECT_FLOAT_EQ(SpeedBooster::PushFactor(50, c.x), c.factor);
  }
}

// Who a persisting record pushes, and where to.
TEST_F(SpeedBoosterTest, WhoIsPushed) {
  StartAndSettle();
  const Vector2 base = CarPosition() + Vector2(0, 300);
  struct Case {
    std::string name;
    float angle;
    Vector2 partOffset;
    bool isPart;
    bool carAlive;
    Vector2 push;  // (0, 0): none
  };
  const Case cases[] = {
      {"a part in the back half: full push along +x", 0, Vector2(-20, 0), true, true, Vector2(23, 0)},
      {"25 ahead of the middle: half", 0, Vector2(25, 0), true, true, Vector2(11.5f, 0)},
      {"a booster facing up pushes up", TarvikMath::PI / 2, Vector2(0, 25), true, true, Vector2(0, 11.5f)},
      {"not a player part (a crate, a detached wheel)", 0, Vector2(0, 0), false, true, Vector2()},
      {"a wrecked car", 0, Vector2(0, 0), true, false, Vector2()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeedBooster* b = Spawn<SpeedBooster>(MakeStub(14, base, "9", Vector2(50, -10), c.angle));
    EXPECT_FLOAT_EQ(b->size.y, 10.0f);
    SpyPart* spy = new SpyPart(base + c.partOffset, c.isPart);
    const float health = g_player->health;
    if (!c.carAlive) g_player->health = 0.0f;
    b->CollisionPersist(spy, ContactPoint(), nullptr, nullptr);
    g_player->health = health;
    const bool pushed = c.push.x != 0.0f || c.push.y != 0.0f;
    EXPECT_EQ(spy->pushes, pushed ? 1 : 0);
    if (pushed) {
      EXPECT_NEAR(spy->last.x, c.push.x, 1e-3f);
      EXPECT_NEAR(spy->last.y, c.push.y, 1e-3f);
    }
    b->Kill();
    spy->Kill();
    Step();
  }
}

// A car coasting through a booster of half length 50 at 100-110 u/s leaves
// it at least 1.7 times as fast (every persisting record pushes).
TEST_F(SpeedBoosterTest, CoastingCarGainsSpeed) {
  StartAndSettle();
  const float startX = CarPosition().x;
  const Vector2 centre(startX + 190.0f, CarPosition().y);
  Spawn<SpeedBooster>(MakeStub(14, centre, "", Vector2(50, 10)));
  Hold(kActionForward);
  for (int i = 0; i < 600 && g_player->GetVelocity().x < 105.0f; ++i) Step();
  Release(kActionForward);
  ASSERT_LT(CarPosition().x, centre.x - 60.0f) << "too slow to reach the speed before the booster";
  float entry = 0.0f, exit = 0.0f;
  for (int i = 0; i < 300 && exit == 0.0f; ++i) {
    Step();
    const float x = CarPosition().x;
    if (entry == 0.0f && x > centre.x - 62.0f) entry = g_player->GetVelocity().x;
    if (x > centre.x + 60.0f) exit = g_player->GetVelocity().x;
  }
  ASSERT_GT(entry, 95.0f);
  ASSERT_LT(entry, 115.0f);
  EXPECT_GE(exit, 1.7f * entry);
}

}  // namespace
