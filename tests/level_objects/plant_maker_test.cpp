// The plant maker: growing along its rays, the spring and wind, contact and
// explosion pushes, damage per plant in reach, drawing per pass and kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdlib>

#include "game/actors/explosion.h"
#include "game/level/plant_maker.h"
#include "tests/level_objects/level_fixture.h"
#include "tests/support/game_control_access.h"

namespace {

constexpr float kHalfPi = 1.5707963f;

class PlantMakerTest : public LevelObjectsTest {
 protected:
  // A maker pointing up (rays run downwards) above the floor at y = 0.
  PlantMaker* MakerOnFloor(const char* text, float sizeY = 5.7f, Vector2 at = {0, 5}, float angle = kHalfPi) {
    return Spawn<PlantMaker>(Stub(13, at, {10, sizeY}, text, angle));
  }
  // Replaces the maker's plants with upright ones rooted at the given x on
  // the floor: half length 2 (so the point L along it is (x, 2)), reach
  // (2L)^2 = 16, at rest, still.
  static void UprightPlants(PlantMaker* maker, std::initializer_list<float> xs) {
    maker->plants.clear();
    for (float x : xs) {
      Plant p;
      p.x = x;
      p.angle = p.restAngle = kHalfPi;
      p.length = 2.0f;
      p.width = 0.4f;
      p.reachSquared = 16.0f;
      maker->plants.push_back(p);
    }
  }
  static PhysicsShape* SensorOf(PlantMaker* maker) { return maker->GetPhysicsBody()->GetFixtureList(); }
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
  ASSERT_GE(kite->plants.size(), 2u);
  Plant& k = kite->plants[0];
  k.angle = k.restAngle;
  k.angularVelocity = 0.1f;
  // Kites feel no wind: the spring alone pulls one bent 0.1 past its rest.
  Plant& bent = kite->plants[1];
  bent.angle = bent.restAngle + 0.1f;
  bent.angularVelocity = 0.0f;
  Step();
  EXPECT_FLOAT_EQ(grass->plants[0].angularVelocity, 0.15f);
  EXPECT_NEAR(k.angularVelocity, 0.095f, 1e-6f);
  // 0.95 x 0.005 x -0.1, back toward the rest angle.
  EXPECT_NEAR(bent.angularVelocity, -4.75e-4f, 1e-7f);
  EXPECT_NEAR(bent.angle, bent.restAngle + 0.1f - 4.75e-4f, 1e-6f);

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

TEST_F(PlantMakerTest, PlantSizesColoursAndFlowersByKindStayInTheirRanges) {
  struct Channel {
    float lo, hi;  // 0..255
  };
  struct Case {
    const char* name;
    int kind;
    float minL, maxL;  // half length
    float minW, maxW;  // half width over half length
    Channel stem[4];   // red, green, blue, alpha
    int minFlowers, maxFlowers;  // of 400
  };
  // L from 1 to 4 and W from 0.15 to 0.25 of it; kind 1 doubles both
  // (the ratio stays), kind 4 takes 0.7 of W before doubling both. Grass
  // flowers 1 in 8 (50 of 400 on average, 25..75 beyond four deviations),
  // blue plants 1 in 15 (27 on average, 10..45).
  const Case cases[] = {
      {"grass", 0, 1, 4, 0.15f, 0.25f, {{20, 80}, {60, 200}, {10, 50}, {150, 150}}, 25, 75},
      {"burning grass doubled", 1, 2, 8, 0.15f, 0.25f, {{255, 255}, {60, 255}, {0, 60}, {255, 255}}, 0, 0},
      {"red", 2, 1, 4, 0.15f, 0.25f, {{60, 200}, {20, 80}, {10, 50}, {150, 150}}, 0, 0},
      {"blue", 3, 1, 4, 0.15f, 0.25f, {{50, 130}, {80, 180}, {200, 240}, {150, 150}}, 10, 45},
      {"kites", 4, 2, 8, 0.105f, 0.175f, {{120, 200}, {120, 200}, {120, 200}, {150, 150}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float lowL = 1e9f, highL = 0, lowW = 1e9f, highW = 0;
    int flowers = 0;
    for (int i = 0; i < 400; ++i) {
      const Plant p = PlantMaker::MakePlant(Vector2(), 0.0f, c.kind);
      const float stem[4] = {p.stemColor.r, p.stemColor.g, p.stemColor.b, p.stemColor.a};
      for (int ch = 0; ch < 4; ++ch) {
        EXPECT_GE(stem[ch] * 255, c.stem[ch].lo - 1e-3f) << "channel " << ch;
        EXPECT_LE(stem[ch] * 255, c.stem[ch].hi + 1e-3f) << "channel " << ch;
      }
      if (p.petalCount > 0) {
        // A flower: 4 to 7 opaque petals 0.7 to 2 long and 0.2 to 0.35 of
        // that wide, on a stem 1.5 times longer and 0.7 times narrower.
        ++flowers;
        EXPECT_GE(p.petalCount, 4);
        EXPECT_LE(p.petalCount, 7);
        EXPECT_FLOAT_EQ(p.petalColor.a, 1.0f);
        EXPECT_FLOAT_EQ(p.centreColor.a, 1.0f);
        EXPECT_GE(p.petalLength, 0.7f);
        EXPECT_LE(p.petalLength, 2.0f);
        EXPECT_GE(p.petalWidth / p.petalLength, 0.2f - 1e-5f);
        EXPECT_LE(p.petalWidth / p.petalLength, 0.35f + 1e-5f);
        EXPECT_GE(p.length, 1.5f - 1e-4f);
        EXPECT_LE(p.length, 6.0f + 1e-4f);
        // W / L from 0.15 x 0.7 / 1.5 to 0.25 x 0.7 / 1.5.
        EXPECT_GE(p.width / p.length, 0.07f - 1e-5f);
        EXPECT_LE(p.width / p.length, 0.116667f + 1e-5f);
        continue;
      }
      lowL = std::min(lowL, p.length);
      highL = std::max(highL, p.length);
      lowW = std::min(lowW, p.width / p.length);
      highW = std::max(highW, p.width / p.length);
    }
    EXPECT_GE(flowers, c.minFlowers);
    EXPECT_LE(flowers, c.maxFlowers);
    const float spanL = c.maxL - c.minL, spanW = c.maxW - c.minW;
    EXPECT_GE(lowL, c.minL - 1e-4f);
    EXPECT_LE(highL, c.maxL + 1e-4f);
    EXPECT_GE(lowW, c.minW - 1e-4f);
    EXPECT_LE(highW, c.maxW + 1e-4f);
    // And they fill their ranges.
    EXPECT_LT(lowL, c.minL + 0.05f * spanL);
    EXPECT_GT(highL, c.maxL - 0.05f * spanL);
    EXPECT_LT(lowW, c.minW + 0.05f * spanW);
    EXPECT_GT(highW, c.maxW - 0.05f * spanW);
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

TEST_F(PlantMakerTest, PlantsDrawByKindAndPass) {
  Floor();
  enum Stem { Nothing, Batched, Kite, Textured };
  struct Case {
    const char* name;
    const char* kind;
    RenderPass pass;
    Stem stem;
    float k;  // every colour's scale, alpha included
  };
  const Case cases[] = {
      {"grass in colour", "0", RenderPass::Color, Batched, 1.0f},
      {"grass does not glow", "0", RenderPass::Emissive, Nothing, 0},
      {"burning grass: textured stems", "1", RenderPass::Color, Textured, 1.0f},
      {"burning grass glows at 0.6", "1", RenderPass::Emissive, Textured, 0.6f},
      {"red plants in colour", "2", RenderPass::Color, Batched, 1.0f},
      {"red plants glow at 0.8", "2", RenderPass::Emissive, Batched, 0.8f},
      {"blue plants glow at 0.6", "3", RenderPass::Emissive, Batched, 0.6f},
      {"kites in colour", "4", RenderPass::Color, Kite, 1.0f},
      {"kites do not glow", "4", RenderPass::Emissive, Nothing, 0},
      {"other kinds glow at 0.6", "7", RenderPass::Emissive, Batched, 0.6f},
      {"no shadow", "2", RenderPass::Shadow, Nothing, 0},
  };
  struct Point {
    float x, y;
  };
  // Two upright plants: A at (0, 0) with L 2, W 0.5 and a flower of four
  // petals (length 1, width 0.25, phase pi/2); B at (10, 0) with L 1, W 0.25.
  // Upright, a plant's local (a, b) lies at root + (-b, a). Each filled quad
  // is a strip of its points 0, 1, 3, 2 between two blank vertices each side.
  const Point stemA[4] = {{0.5f, -0.2f}, {0.5f, 3.8f}, {-0.5f, -0.2f}, {-0.5f, 3.8f}};  // x -0.1L..1.9L
  const Point stemB[4] = {{10.25f, -0.1f}, {10.25f, 1.9f}, {9.75f, -0.1f}, {9.75f, 1.9f}};
  const Point kiteA[4] = {{0.5f, 0}, {0, -0.4f}, {0, 4}, {-0.5f, 0}};  // (0, -W), (-0.2L, 0), (2L, 0), (0, W)
  const Point kiteB[4] = {{10.25f, 0}, {10, -0.2f}, {10, 2}, {9.75f, 0}};
  // Petal j turns by j pi/2 + pi/2 at the tip (0, 4) and reaches outwards.
  const Point petalCentres[4] = {{0, 3}, {1, 4}, {0, 5}, {-1, 4}};
  auto average = [](const RecordingBackend::DrawRecord& d, int first) {
    Point p{0, 0};
    for (int i = 0; i < 4; ++i) {
      p.x += d.ColorVertexAt(first + i).x / 4;
      p.y += d.ColorVertexAt(first + i).y / 4;
    }
    return p;
  };
  // A grass picture of its own, to tell it from the untextured white.
  const unsigned char white[4] = {255, 255, 255, 255};
  render->diffuseTextures[56].texture = device.CreateTexture(1, 1, white);
  render->diffuseTextures[56].name = "grass";
  const uint32_t grass = device.BackendIdOf(render->GetTexture(56));
  ASSERT_NE(grass, 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* maker = MakerOnFloor(c.kind);
    ASSERT_NE(maker, nullptr);
    UprightPlants(maker, {0, 10});
    for (Plant& p : maker->plants) {
      p.stemColor = Color(0.5f, 1, 0.25f, 0.5f);
      p.stemTexture = c.stem == Textured ? 56 : 0;
    }
    Plant& a = maker->plants[0];
    a.width = 0.5f;
    a.petalCount = 4;
    a.petalLength = 1;
    a.petalWidth = 0.25f;
    a.petalPhase = kHalfPi;
    a.petalColor = Color(1, 0.5f, 0, 1);
    a.centreColor = Color(0, 0.5f, 1, 1);
    Plant& b = maker->plants[1];
    b.length = 1;
    b.width = 0.25f;

    rec->ClearRecords();
    gRenderPass = c.pass;
    device.SetRenderState(gfx::RenderState::Ambient, 0);  // as each pass starts
    if (c.pass == RenderPass::Shadow) maker->RenderPass2();
    else maker->Render();
    const std::size_t drawnInside = rec->draws.size();
    render->FlushTriangles();
    gRenderPass = RenderPass::Color;
    if (c.stem == Nothing) {
      EXPECT_TRUE(rec->draws.empty());
      maker->Destroy();
      Step();
      continue;
    }
    const bool glowing = c.pass == RenderPass::Emissive;
    if (glowing) { EXPECT_EQ(drawnInside, rec->draws.size()) << "the glow's batch goes out inside its scope"; }
    EXPECT_EQ(device.GetRenderState(gfx::RenderState::Ambient), 0u) << "the glow ends with the maker";
    const float k = c.k;
    const uint32_t stemColor = Color::ToDeviceColor(Color(0.5f * k, k, 0.25f * k, 0.5f * k));
    // Textured stems are sprites of their own, the rest share one batch.
    ASSERT_EQ(rec->draws.size(), c.stem == Textured ? 3u : 1u);
    const auto& batch = rec->draws.back();
    EXPECT_FALSE(batch.state.lighting) << "vertex colours as they are: in the emissive pass, a glow";
    int v = 0;  // the batch's next quad
    auto expectStem = [&](const Point (&corners)[4]) {
      for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const gfx::ColorVertex& cv = batch.ColorVertexAt(v + 2 + i);
        EXPECT_NEAR(cv.x, corners[i].x, 1e-4f);
        EXPECT_NEAR(cv.y, corners[i].y, 1e-4f);
        EXPECT_EQ(cv.color, stemColor);
      }
      v += 8;
    };
    if (c.stem == Textured) {
      struct Sprite {
        Point at;
        float l, w;
      };
      // Centred 0.9 L up the stem, the half length along the plant.
      const Sprite sprites[2] = {{{0, 1.8f}, 2, 0.5f}, {{10, 0.9f}, 1, 0.25f}};
      for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& d = rec->draws[i].state;
        EXPECT_NEAR(d.world.m[3][0], sprites[i].at.x, 1e-4f);
        EXPECT_NEAR(d.world.m[3][1], sprites[i].at.y, 1e-4f);
        EXPECT_NEAR(d.world.m[0][1], sprites[i].l, 1e-4f);
        EXPECT_NEAR(d.world.m[1][0], -sprites[i].w, 1e-4f);
        ExpectNearColor(d.material.diffuse, Color(0.5f * k, k, 0.25f * k, 0.5f * k));
        EXPECT_EQ(d.textures[0], grass);
        EXPECT_EQ(d.ambient, glowing ? 0x00FFFFFFu : 0u);
      }
    } else {
      expectStem(c.stem == Kite ? kiteA : stemA);
    }
    for (int j = 0; j < 4; ++j) {
      SCOPED_TRACE(j);
      const Point p = average(batch, v + 2);
      EXPECT_NEAR(p.x, petalCentres[j].x, 1e-4f);
      EXPECT_NEAR(p.y, petalCentres[j].y, 1e-4f);
      EXPECT_EQ(batch.ColorVertexAt(v + 2).color, Color::ToDeviceColor(Color(k, 0.5f * k, 0, k)));
      v += 8;
    }
    // The flower's centre: a box of half size 2 x 0.25 on the tip.
    const Point centre = average(batch, v + 2);
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 4.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(batch.ColorVertexAt(v + 2).x - centre.x), 0.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(batch.ColorVertexAt(v + 2).y - centre.y), 0.5f, 1e-4f);
    EXPECT_EQ(batch.ColorVertexAt(v + 2).color, Color::ToDeviceColor(Color(0, 0.5f * k, k, k)));
    v += 8;
    if (c.stem != Textured) expectStem(c.stem == Kite ? kiteB : stemB);
    EXPECT_EQ(batch.VertexCount(), v) << "nothing more";
    maker->Destroy();
    Step();
  }
}

TEST_F(PlantMakerTest, ExplosionHookReachesMakersInsideTheBlastBox) {
  Floor();
  auto* inside = MakerOnFloor("2", 5.7f, {0, 5});
  auto* outside = MakerOnFloor("2", 5.7f, {100, 5});
  UprightPlants(inside, {0});
  UprightPlants(outside, {100});
  PlantMaker::ApplyExplosionToMakers(GameRect{-30, -30, 30, 30}, Vector2(5, 2), 10, 1000);
  // Half way out of the blast on its left, the plant leans away from it
  // (counter-clockwise): (1 - 5/10) x 1 x 3 x 1e-7 x 1000.
  EXPECT_NEAR(inside->plants[0].angularVelocity, 1.5e-4f, 1e-9f);
  EXPECT_EQ(outside->plants[0].angularVelocity, 0.0f) << "not inside the box";

  // A real explosion calls the hook with its circle's box, its centre, radius
  // and impulse as the strength.
  inside->plants[0].angularVelocity = 0.0f;
  new GameExplosion(XForm2(-5, 2, 0), 1000, 10, 0, 0);
  EXPECT_NEAR(inside->plants[0].angularVelocity, -1.5e-4f, 1e-9f);
  EXPECT_EQ(outside->plants[0].angularVelocity, 0.0f);
}

TEST_F(PlantMakerTest, ExplosionBendsPlantsAwayFromItsCentreByDistanceAndKind) {
  Floor();
  struct Case {
    const char* name;
    const char* kind;
    Vector2 centre;
    float radius;
    float push;
  };
  // The plant's point L along it is q = (0, 2) and its side direction
  // (-1, 0); d = q - centre:
  // w += (1 - |d| / r) x (d / |d| . side) x 3 x factor x strength 1000.
  const Case cases[] = {
      {"from the right: it leans left, counter-clockwise", "0", {5, 2}, 10, 1.5e-4f},
      {"from the left: it leans right, clockwise", "0", {-5, 2}, 10, -1.5e-4f},
      {"a quarter of the radius out", "0", {2.5f, 2}, 10, 2.25e-4f},
      {"from below along the stem: no turn", "0", {0, -3}, 10, 0.0f},
      {"beyond the radius", "0", {5, 2}, 4.9f, 0.0f},
      {"kind 1 pushes half as hard", "1", {5, 2}, 10, 0.75e-4f},
      {"kind 2", "2", {5, 2}, 10, 1.5e-4f},
      {"kind 3", "3", {5, 2}, 10, 1.5e-4f},
      {"kind 4 a tenth", "4", {5, 2}, 10, 0.15e-4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* maker = MakerOnFloor(c.kind);
    UprightPlants(maker, {0});
    maker->ApplyExplosion(c.centre, c.radius, 1000);
    EXPECT_NEAR(maker->plants[0].angularVelocity, c.push, 1e-9f);
    maker->Destroy();
    Step();
  }
}

TEST_F(PlantMakerTest, ContactsPushPlantsByTheOthersMotionAndMassAndHurtByKind) {
  Floor();
  auto* light = new LevelTestBody(Vector2(200, 100), Vector2(1, 1), 1.0f);    // mass 4
  auto* heavy = new LevelTestBody(Vector2(220, 100), Vector2(1, 1), 100.0f);  // mass 400
  auto* car = new PlayerStandIn(Vector2(240, 100));
  ASSERT_NEAR(light->GetMass(), 4.0f, 1e-4f);
  struct Case {
    const char* name;
    const char* kind;
    GameObject* other;
    Vector2 velocity;
    bool ownShapeFirst;
    Vector2 at;
    float push;  // of each plant in reach
    float damage;  // per plant in reach
  };
  // Plants at x = 0 and 0.5 are in reach of (0, 2), the one at 10 is not.
  // w += factor x (u . side) x min(mass, 150), side (-1, 0).
  const Case cases[] = {
      {"a light body moving right bends it right, clockwise", "0", light, {1000, 0}, true, {0, 2}, -4e-4f, 0},
      {"the maker as the second shape: the motion is turned round", "0", light, {1000, 0}, false, {0, 2}, 4e-4f, 0},
      {"motion along the stem: no push", "0", light, {0, 1000}, true, {0, 2}, 0, 0},
      {"a heavy body counts as 150", "0", heavy, {1000, 0}, true, {0, 2}, -1.5e-2f, 0},
      {"3.5 from the point is in reach", "0", light, {1000, 0}, true, {0, 5.5f}, -4e-4f, 0},
      {"kind 1 pushes half as hard", "1", light, {1000, 0}, true, {0, 2}, -2e-4f, 0},
      {"kind 4 a tenth", "4", light, {1000, 0}, true, {0, 2}, -4e-5f, 0},
      {"kind 1 burns the car 2.5 a plant", "1", car, {0, 0}, true, {0, 2}, 0, 2.5f},
      {"kind 4 cuts the car 8 a plant", "4", car, {0, 0}, true, {0, 2}, 0, 8},
      {"kind 0 is harmless", "0", car, {0, 0}, true, {0, 2}, 0, 0},
      {"kind 2 is harmless", "2", car, {0, 0}, true, {0, 2}, 0, 0},
      {"kind 3 is harmless", "3", car, {0, 0}, true, {0, 2}, 0, 0},
      {"a body other than the car is not hurt", "1", light, {0, 0}, true, {0, 2}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* maker = MakerOnFloor(c.kind);
    UprightPlants(maker, {0, 0.5f, 10});
    ContactPoint contact;
    contact.position = c.at;
    contact.velocity = c.velocity;
    contact.shape1 = c.ownShapeFirst ? SensorOf(maker) : nullptr;
    car->damageCalls = 0;
    car->damageTotal = 0;
    maker->CollisionPersist(c.other, contact, SensorOf(maker), nullptr);
    EXPECT_NEAR(maker->plants[0].angularVelocity, c.push, 1e-9f);
    EXPECT_NEAR(maker->plants[1].angularVelocity, c.push, 1e-9f);
    EXPECT_EQ(maker->plants[2].angularVelocity, 0.0f) << "out of reach";
    const bool hurts = c.damage > 0;
    EXPECT_EQ(car->damageCalls, hurts ? 2 : 0);
    EXPECT_FLOAT_EQ(car->damageTotal, 2 * c.damage);
    maker->Destroy();
    Step();
  }
  // 3.6 from the point is out of reach (3.6^2 = 12.96 > 0.8 x 16).
  auto* maker = MakerOnFloor("0");
  UprightPlants(maker, {0});
  ContactPoint far;
  far.position = Vector2(0, 5.6f);
  far.velocity = Vector2(1000, 0);
  maker->CollisionPersist(light, far, SensorOf(maker), nullptr);
  EXPECT_EQ(maker->plants[0].angularVelocity, 0.0f);
}

TEST_F(PlantMakerTest, WindSwaysByKind) {
  Floor();
  struct Case {
    const char* name;
    const char* kind;
    float amplitude;
  };
  // At run time 0 a plant at x + y = 10 pi feels sin(0.05 x 10 pi) = 1:
  // w = -0.95 x A x r, r in [0.9, 1].
  const Case cases[] = {{"grass", "0", 0.002f}, {"burning grass", "1", 0.001f}, {"red", "2", 0.001f},
                        {"blue", "3", 0.001f},  {"kites feel none", "4", 0.0f},  {"other kinds", "7", 0.001f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* maker = MakerOnFloor(c.kind);
    UprightPlants(maker, {31.415926f});
    maker->Update();
    const float w = maker->plants[0].angularVelocity;
    EXPECT_LE(w, -0.95f * 0.9f * c.amplitude + 1e-9f);
    EXPECT_GE(w, -0.95f * c.amplitude - 1e-9f);
    if (c.amplitude == 0.0f) {
      EXPECT_EQ(w, 0.0f);
    }
    maker->Destroy();
    Step();
  }
  // Half a wave later in time (2t = pi) the wind blows the other way.
  ControlState(*control).runStartTime = GameTimer::gameTime - 1571;
  auto* grass = MakerOnFloor("0");
  UprightPlants(grass, {31.415926f});
  grass->Update();
  EXPECT_GE(grass->plants[0].angularVelocity, 0.95f * 0.9f * 0.002f - 1e-5f);
  EXPECT_LE(grass->plants[0].angularVelocity, 0.95f * 0.002f + 1e-5f);
}

TEST_F(PlantMakerTest, SensorBoxReachesNineUnitsPastTheRaysStartAndThreeBehind) {
  Floor();
  auto* maker = Spawn<PlantMaker>(Stub(13, {0, 50}, {10, 5.7f}, "0", 0.0f));
  ASSERT_NE(maker, nullptr);
  int shapes = 0;
  for (b2Fixture* f = maker->GetPhysicsBody()->GetFixtureList(); f; f = f->GetNext()) ++shapes;
  ASSERT_EQ(shapes, 1);
  const b2Fixture* box = SensorOf(maker);
  EXPECT_TRUE(GamePhysics::IsSensor(box));
  EXPECT_FLOAT_EQ(box->GetFriction(), 0.2f);
  EXPECT_FLOAT_EQ(box->GetRestitution(), 0.0f);
  EXPECT_FLOAT_EQ(box->GetDensity(), 0.0f);
  EXPECT_EQ(box->GetFilterData().categoryBits, 1);
  EXPECT_EQ(box->GetFilterData().maskBits, 0xFFFF);
  EXPECT_EQ(box->GetFilterData().groupIndex, 0);
  // Half extents (10 + 6, 5.7) centred at (3, 0): x from -13 to 19.
  const auto* poly = static_cast<const b2PolygonShape*>(box->GetShape());
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (int i = 0; i < poly->m_count; ++i) {
    minX = std::min(minX, poly->m_vertices[i].x);
    maxX = std::max(maxX, poly->m_vertices[i].x);
    minY = std::min(minY, poly->m_vertices[i].y);
    maxY = std::max(maxY, poly->m_vertices[i].y);
  }
  EXPECT_NEAR(minX, -13.0f, 1e-4f);
  EXPECT_NEAR(maxX, 19.0f, 1e-4f);
  EXPECT_NEAR(minY, -5.7f, 1e-4f);
  EXPECT_NEAR(maxY, 5.7f, 1e-4f);
}

TEST_F(PlantMakerTest, BurningGrassCarriesARisingGlowOverItsInnerEightyPercent) {
  Floor();
  auto* maker = MakerOnFloor("1");  // half size 10 x 5.7
  GameParticleEmitter* glow = maker->GetEmitter();
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->GetParent(), maker);
  EXPECT_EQ(glow->GetRenderGroup(), 51);
  const ParticleSystemDef& d = glow->GetDef();
  ExpectNearColor(d.startColorA, Color(1, 0, 0, 1));
  ExpectNearColor(d.startColorB, Color(1, 1, 0, 1));
  ExpectNearColor(d.endColorA, Color(1, 0, 0, 0));
  ExpectNearColor(d.endColorB, Color(1, 1, 0, 0));
  EXPECT_FLOAT_EQ(d.gravityScale, -0.1f) << "rises";
  EXPECT_EQ(d.flags, ParticleFlag_Additive);
  EXPECT_FLOAT_EQ(d.particleLifetime, 1.0f);

  // x is drawn first, then y, each over 0.8 of the half size.
  const uint32_t seed = TarvikMath::randomSeed;
  const float x = 0.8f * TarvikMath::RandomBetween(-10.0f, 10.0f);
  const float y = 0.8f * TarvikMath::RandomBetween(-5.7f, 5.7f);
  TarvikMath::randomSeed = seed;
  maker->Update();
  EXPECT_FLOAT_EQ(glow->GetXFormLocal().x, x);
  EXPECT_FLOAT_EQ(glow->GetXFormLocal().y, y);
  EXPECT_FLOAT_EQ(glow->GetDef().emitInterval, 0.05f);
  float maxX = 0.0f, maxY = 0.0f;
  for (int i = 0; i < 300; ++i) {
    maker->Update();
    maxX = std::max(maxX, std::fabs(glow->GetXFormLocal().x));
    maxY = std::max(maxY, std::fabs(glow->GetXFormLocal().y));
  }
  EXPECT_LE(maxX, 8.0f);
  EXPECT_LE(maxY, 0.8f * 5.7f + 1e-5f);
  EXPECT_GT(maxX, 7.2f);
  EXPECT_GT(maxY, 0.72f * 5.7f);

  // Its circle of radius max(10, 5.7) just off screen while the maker's of
  // radius |(10, 5.7)| = 11.51 is not: the glow stops, the plants still sway.
  SetView(Vector2(kViewHalfWidth + 11.0f, 0));
  maker->Update();
  EXPECT_FLOAT_EQ(glow->GetDef().emitInterval, 0.0f);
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
