// The plant maker: growing along its rays, the spring and wind, contact and
// explosion pushes, damage per plant in reach, drawing per pass and kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/actors/explosion.h"
#include "game/level/plant_maker.h"
#include "tests/level_objects/level_fixture.h"

namespace {

constexpr float kHalfPi = 1.5707963f;

class PlantMakerTest : public LevelObjectsTest {
 protected:
  // A maker pointing up (rays run downwards) above the floor at y = 0.
  PlantMaker* MakerOnFloor(const char* text, float sizeY = 5.7f, Vector2 at = {0, 5}, float angle = kHalfPi) {
    return Spawn<PlantMaker>(Stub(13, at, {10, sizeY}, text, angle));
  }
  // The draws of one ray that hits, for a kind without flowers.
  static float ReplayHit(int kind) {
    const float jitter = TarvikMath::RandomBetween(-0.02f, 0.02f);
    TarvikMath::RandomBetween(-0.2f, 0.2f);
    PlantMaker::MakePlant(Vector2(), 0.0f, kind);
    return jitter;
  }
};

TEST_F(PlantMakerTest, RaysSpanTheBoxWithJitterOnAllButTheFirst) {
  Floor();
  const uint32_t seed = TarvikMath::randomSeed;
  float jitter[5];
  for (float& j : jitter) j = ReplayHit(2);
  TarvikMath::randomSeed = seed;
  auto* maker = MakerOnFloor("2");
  ASSERT_NE(maker, nullptr);
  ASSERT_EQ(maker->plants.size(), 5u);
  // Rays run along local y = (-1, 0): root x = -s * size y.
  EXPECT_NEAR(maker->plants[0].x, 5.7f, 1e-4f);
  EXPECT_NEAR(maker->plants[4].x, -(0.6f + 0.8f * jitter[4]) * 5.7f, 1e-4f);
  for (const Plant& p : maker->plants) EXPECT_NEAR(p.y, 0.0f, 1e-3f);
  EXPECT_EQ(maker->GetRenderGroup(), 50);
  EXPECT_FALSE(maker->HasGravity());
  EXPECT_EQ(maker->GetPhysicsBody()->GetType(), b2_staticBody);
}

TEST_F(PlantMakerTest, AverageNormalCountsTheRaysThatMissed) {
  // A floor ending at x = 5.5: with the maker tilted by 0.3 rad, rays 0 and 1
  // miss and ray 2 is the first to hit.
  new LevelTestBody(Vector2(-2.25f, -5.0f), Vector2(7.75f, 5.0f), 0.0f);
  const float angle = kHalfPi + 0.3f;
  const uint32_t seed = TarvikMath::randomSeed;
  TarvikMath::RandomBetween(-0.02f, 0.02f);
  TarvikMath::RandomBetween(-0.02f, 0.02f);
  TarvikMath::RandomBetween(-0.02f, 0.02f);
  const float growth = TarvikMath::RandomBetween(-0.2f, 0.2f);
  TarvikMath::randomSeed = seed;
  auto* maker = Spawn<PlantMaker>(Stub(13, {0, 10}, {12, 5.7f}, "2", angle));
  ASSERT_NE(maker, nullptr);
  ASSERT_FALSE(maker->plants.empty());
  EXPECT_NEAR(maker->plants[0].x, 4.29f, 0.1f) << "not ray 2";
  const Vector2 N(0, 1);
  const Vector2 m = (3.0f * N + N / 3.0f) / 4.0f;
  const Vector2 v = (2.0f * Vector2::FromAngle(angle) + m) / 3.0f;
  EXPECT_NEAR(maker->plants[0].angle, Vector2::GetAngle(v) + growth, 1e-4f);
}

TEST_F(PlantMakerTest, KindComesFromTheFirstNumber) {
  struct Case {
    const char* name;
    const char* text;
    int kind;
  };
  const Case cases[] = {{"three", "3", 3}, {"empty", "", 0}, {"letters", "abc", 0}, {"other kinds kept", "9", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* maker = MakerOnFloor(c.text);
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker->kind, c.kind);
    EXPECT_EQ(maker->GetEmitter() != nullptr, c.kind == 1);
    maker->Destroy();
    Step();
  }
}

TEST_F(PlantMakerTest, GrowthSeesOnlyTheStaticSolidWorld) {
  // Rock from y = 0 to 10 around the rays' start, a floor at y = -10 below
  // it, a dynamic box and a static sensor on that floor.
  new LevelTestBody(Vector2(0, 5), Vector2(20, 5), 0.0f);
  new LevelTestBody(Vector2(0, -15), Vector2(20, 5), 0.0f);
  new LevelTestBody(Vector2(-2, -8), Vector2(3, 2), 1.0f);
  auto* sensorOwner = new LevelTestBody(Vector2(3, -8), Vector2(2, 2), 0.0f);
  g_physics->DestroyShape(sensorOwner->shape);
  ShapeDef sensor;
  sensor.SetAsBox(2, 2);
  sensor.isSensor = true;
  sensorOwner->AddPhysicsShape(sensor);

  auto* maker = Spawn<PlantMaker>(Stub(13, {0, -2}, {11, 5.7f}, "2", kHalfPi));
  ASSERT_NE(maker, nullptr);
  ASSERT_EQ(maker->plants.size(), 5u);
  for (const Plant& p : maker->plants) EXPECT_NEAR(p.y, -10.0f, 1e-3f) << "x " << p.x;

  // Once built, the sensor box reports moving bodies only.
  auto* moving = new LevelTestBody(Vector2(100, 100), Vector2(1, 1), 1.0f);
  auto* fixed = new LevelTestBody(Vector2(120, 100), Vector2(1, 1), 0.0f);
  EXPECT_TRUE(maker->ShouldCollide(moving, nullptr, moving->shape));
  EXPECT_FALSE(maker->ShouldCollide(fixed, nullptr, fixed->shape));
  EXPECT_FALSE(maker->ShouldCollide(moving, nullptr, nullptr)) << "rays naming a caster pass the box";
}

TEST_F(PlantMakerTest, SpringWindAndClampOnScreenAndAFreezeOffScreen) {
  Floor();
  auto* grass = MakerOnFloor("0");
  auto* kite = MakerOnFloor("4", 5.7f, {50, 5});
  ASSERT_FALSE(grass->plants.empty());
  ASSERT_FALSE(kite->plants.empty());

  grass->plants[0].angularVelocity = 1.0f;
  Plant& k = kite->plants[0];
  k.angle = k.restAngle;
  k.angularVelocity = 0.1f;
  Step();
  EXPECT_FLOAT_EQ(grass->plants[0].angularVelocity, 0.15f);
  EXPECT_NEAR(k.angularVelocity, 0.095f, 1e-6f);

  for (int i = 0; i < 200; ++i) {
    Step();
    for (const Plant& p : grass->plants) ASSERT_LE(std::fabs(p.angularVelocity), 0.15f);
  }

  // Off screen: no spring, wind, contact or explosion.
  SetView(Vector2(2000, 2000));
  const std::vector<Plant> before = grass->plants;
  Step(5);
  ContactPoint touch;
  touch.position = Vector2(before[0].x, before[0].y);
  touch.velocity = Vector2(100, 0);
  grass->CollisionPersist(kite, touch, nullptr, nullptr);
  grass->ApplyExplosion(touch.position, 50, 1000);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(grass->plants[i].angle, before[i].angle);
    EXPECT_EQ(grass->plants[i].angularVelocity, before[i].angularVelocity);
  }
}

TEST_F(PlantMakerTest, ReachOfDoubledKindsIsTheFinalLength) {
  for (int kind : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(kind);
    const Plant p = PlantMaker::MakePlant(Vector2(), 0, kind);
    const float doubled = kind == 1 || kind == 4;
    EXPECT_NEAR(p.reachSquared, doubled ? p.length * p.length : 4 * p.length * p.length, 1e-4f);
    EXPECT_EQ(p.stemTexture, kind == 1 ? 56 : 0);
  }
}

TEST_F(PlantMakerTest, DamageIsPerPlantInReachPerPersistRecord) {
  Floor();
  auto* maker = Spawn<PlantMaker>(Stub(13, {0, 10}, {12, 5.7f}, "4", kHalfPi));
  ASSERT_NE(maker, nullptr);
  // Three long plants under the car: every contact point is in their reach.
  maker->plants.resize(3);
  for (Plant& p : maker->plants) {
    p.x = 0;
    p.y = 0;
    p.angle = p.restAngle = kHalfPi;
    p.length = 10;  // contact reach sqrt(0.8 x 400) = 17.9 around (0, 10)
    p.reachSquared = 400;
  }
  auto* car = new PlayerStandIn(Vector2(0, 2.5f));
  Step(30);  // settle on the floor, asleep or not
  std::vector<int> perStep;
  for (int i = 0; i < 5; ++i) {
    const int before = car->damageCalls;
    Step();
    perStep.push_back(car->damageCalls - before);
  }
  for (int calls : perStep) {
    // 3 plants x 8 persist records (2 points x 4 sub-steps) of the hull.
    EXPECT_EQ(calls, 24);
  }
  EXPECT_FLOAT_EQ(car->damageTotal, 8.0f * car->damageCalls);
}

TEST_F(PlantMakerTest, PassesAndKindsDrawAsTheirGlowAllows) {
  Floor();
  struct Case {
    const char* name;
    const char* kind;
    RenderPass pass;
    bool draws;
    float k;
  };
  const Case cases[] = {
      {"grass in colour", "0", RenderPass::Color, true, 1.0f},
      {"grass does not glow", "0", RenderPass::Emissive, false, 0},
      {"red plants glow at 0.8", "2", RenderPass::Emissive, true, 0.8f},
      {"blue plants glow at 0.6", "3", RenderPass::Emissive, true, 0.6f},
      {"kites do not glow", "4", RenderPass::Emissive, false, 0},
      {"kites in colour", "4", RenderPass::Color, true, 1.0f},
      {"no shadow", "2", RenderPass::Shadow, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* maker = MakerOnFloor(c.kind);
    ASSERT_FALSE(maker->plants.empty());
    rec->ClearRecords();
    gRenderPass = c.pass;
    if (c.pass == RenderPass::Shadow) maker->RenderPass2();
    else maker->Render();
    render->FlushTriangles();
    EXPECT_EQ(!rec->draws.empty(), c.draws);
    if (c.draws) {
      // The first stem's colour, all four channels scaled.
      const uint32_t expected = Color::ToDeviceColor(maker->plants[0].stemColor * c.k);
      ASSERT_FALSE(rec->draws.empty());
      const auto& d = rec->draws[0];
      ASSERT_GE(d.VertexCount(), 3);
      EXPECT_EQ(d.ColorVertexAt(2).color, expected);
      // One batch for every stem of the maker.
      EXPECT_EQ(rec->draws.size(), 1u);
    }
    gRenderPass = RenderPass::Color;
    maker->Destroy();
    Step();
  }
}

TEST_F(PlantMakerTest, ExplosionHookReachesMakersInsideTheBlastBox) {
  Floor();
  auto* inside = MakerOnFloor("2", 5.7f, {0, 5});
  auto* outside = MakerOnFloor("2", 5.7f, {100, 5});
  const float w0 = inside->plants[0].angularVelocity;
  const float w1 = outside->plants[0].angularVelocity;
  PlantMaker::ApplyExplosionToMakers(GameRect{-30, -30, 30, 30}, Vector2(10, 2), 30, 1000);
  const float pushed = inside->plants[0].angularVelocity;
  EXPECT_NE(pushed, w0);
  EXPECT_EQ(outside->plants[0].angularVelocity, w1);

  // A real explosion calls the hook with its circle's box.
  new GameExplosion(XForm2(10, 2, 0), 1000, 30, 0, 0);
  EXPECT_NE(inside->plants[0].angularVelocity, pushed);
  EXPECT_EQ(outside->plants[0].angularVelocity, w1);
}

TEST_F(PlantMakerTest, AMakerStillAliveAtExitLeavesCleanly) {
  // The object group is torn down after every static built once the program
  // runs, and deletes the objects left in it at exit: a maker among them
  // must not reach anything already gone (a memory checker sees the read).
  EXPECT_EXIT(
      {
        g_objectGroup.DeleteAll();
        g_physics = nullptr;
        new PlantMaker(Stub(13, {0, 0}, {10, 5}, "0"));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
