// The sky: the pure day/night values, the moon's writes and drawing, the
// clouds and stars following the player's height.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/console_variable.h"
#include "engine/render/lighting/game_light.h"
#include "game/level/sky.h"
#include "tests/level_objects/level_fixture.h"
#include "tests/support/game_control_access.h"

namespace {

constexpr float kPi = 3.14159265f;
// Run times that put the moon at the bottom (day) and at the top (night).
const float kDayTime = (1.5f * kPi - 0.5f) / 0.05f;
const float kNightTime = (0.5f * kPi - 0.5f) / 0.05f;

TEST(SkyValuesTest, TableOverRunTimeAndHeight) {
  SavedGlobals saved;
  saved.Save(TarvikMath::angleFromXAxis);
  TarvikMath::angleFromXAxis = true;
  struct Case {
    const char* name;
    float time;
    float height;
    Vector2 direction;
    float light;
    Color clear;
    float emissive;
  };
  const Color grey(0.1f, 0.1f, 0.1f, 1);
  const Case cases[] = {
      {"start, below the sky band", 0, 1869, {0, -0.5f}, 0.25f, grey, 0},
      {"start, at the band's foot", 0, 1870, {0, -0.5f}, 0.25f, grey, 0},
      {"start, at the band's top", 0, 2070, {0.8776f - 1.5f * 0.7996f * 0.8776f, 0.4794f - 1.5f * 0.7996f * 0.4794f},
       0.5202f, Color(0.1201f, 0.1002f, 0.3603f, 1), 0.5f},
      {"start, above the band", 0, 2071, {0.8776f - 1.5f * 0.7996f * 0.8776f, 0.4794f - 1.5f * 0.7996f * 0.4794f},
       0.5202f, Color(0.1201f, 0.1002f, 0.3603f, 1), 0.5f},
      {"day high up", kDayTime, 2100, {0, -1}, 1.0f, Color(0.4f, 0.5f, 1, 1), 0.5f},
      {"night high up", kNightTime, 2100, {0, -0.5f}, 0.4f, Color(0.05f, 0, 0.2f, 1), 0.5f},
      {"day low down", kDayTime, 1000, {0, -0.5f}, 0.25f, grey, 0},
      {"halfway up at night", kNightTime, 1970, {0, -0.5f}, 0.25f + 0.5f * 0.15f,
       Color(0.075f, 0.05f, 0.15f, 1), 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SkyValues s = ComputeSky(c.time, 0.05f, c.height);
    EXPECT_NEAR(s.lightDirection.x, c.direction.x, 1e-3f);
    EXPECT_NEAR(s.lightDirection.y, c.direction.y, 1e-3f);
    EXPECT_NEAR(s.lightLevel, c.light, 1e-3f);
    ExpectNearColor(s.clearColor, c.clear, 1e-3f);
    ExpectNearColor(s.emissiveColor, Color(c.emissive, c.emissive, c.emissive, 1), 1e-3f);
  }
  const SkyValues start = ComputeSky(0, 0.05f, 2100);
  EXPECT_NEAR(start.orbit.x, 0.8776f, 1e-4f);
  EXPECT_NEAR(start.orbit.y, 0.4794f, 1e-4f);
  EXPECT_NEAR(start.night, 0.7996f, 1e-4f);
  EXPECT_NEAR(start.skyFactor, 0.7397f, 1e-4f);
  const uint32_t bytes = Color::ToDeviceColor(start.clearColor);
  EXPECT_EQ((bytes >> 16) & 0xFF, 31u);
  EXPECT_EQ((bytes >> 8) & 0xFF, 26u);
  EXPECT_EQ(bytes & 0xFF, 92u);

  // Nothing non-finite gets out.
  for (float bad : {NAN, INFINITY}) {
    const SkyValues s = ComputeSky(3.0f, bad, bad);
    EXPECT_TRUE(std::isfinite(s.lightDirection.x) && std::isfinite(s.lightDirection.y));
    EXPECT_TRUE(std::isfinite(s.clearColor.r) && std::isfinite(s.lightLevel));
    ExpectNearColor(s.clearColor, grey, 1e-3f);
  }
}

class SkyTest : public LevelObjectsTest {
 protected:
  void SetUp() override {
    LevelObjectsTest::SetUp();
    saved.SaveAll(g_backgroundLightDirection, g_backgroundLightColor, g_emissiveBackgroundColor, g_moonOrbitSpeed,
                  g_cloudSpeed);
  }
};

// Takes a variable out of the console table for a while; it goes back at
// the end of the scope.
class HiddenVariable {
 public:
  explicit HiddenVariable(const char* name) : variable(ConsoleVariableTable::GetInstance().FindVariable(name)) {
    if (variable) ConsoleVariableTable::GetInstance().RemoveVariable(variable);
  }
  ~HiddenVariable() {
    if (variable) ConsoleVariableTable::GetInstance().AddVariable(variable);
  }
  HiddenVariable(const HiddenVariable&) = delete;
  HiddenVariable& operator=(const HiddenVariable&) = delete;
  ConsoleVariable* const variable;
};

TEST_F(SkyTest, MoonRegistersItsSpeedOnFirstUseAndWritesTheSky) {
  auto& table = ConsoleVariableTable::GetInstance();
  const bool registeredEarlier = table.FindVariable("moonOrbitSpeed") != nullptr;
  if (!registeredEarlier) {
    EXPECT_FALSE(table.ExecuteLine("moonOrbitSpeed 0.05"));
  }

  SetView(Vector2(0, 2100));
  ControlState(*control).runStartTime = GameTimer::gameTime;
  auto* moon = new GameMoon();
  EXPECT_EQ(moon->GetParent(), g_camera);
  EXPECT_EQ(moon->GetRenderGroup(), -900);
  Step();
  ASSERT_NE(table.FindVariable("moonOrbitSpeed"), nullptr);
  EXPECT_TRUE(table.ExecuteLine("moonOrbitSpeed 0.05"));

  const SkyValues s = ComputeSky(control->GetRunTime(), 0.05f, 2100);
  EXPECT_NEAR(control->GetSkyBrightness(), s.skyFactor, 1e-5f);
  EXPECT_NEAR(g_backgroundLightDirection.x, s.lightDirection.x, 1e-5f);
  EXPECT_NEAR(g_backgroundLightDirection.y, s.lightDirection.y, 1e-5f);
  ExpectNearColor(g_backgroundLightColor, Color(s.lightLevel, s.lightLevel, s.lightLevel, 1), 1e-5f);
  ExpectNearColor(g_emissiveBackgroundColor, s.emissiveColor, 1e-5f);
  ExpectNearColor(backBufferClearColor, s.clearColor, 1e-5f);
  EXPECT_NEAR(moon->GetXFormLocal().x, s.orbit.x, 1e-5f);
  EXPECT_NEAR(moon->GetXFormLocal().y, s.orbit.y, 1e-5f);

  // A non-finite speed freezes the orbit at its start instead of spreading NaN.
  g_moonOrbitSpeed = NAN;
  Step();
  EXPECT_TRUE(std::isfinite(g_backgroundLightDirection.x));
  EXPECT_TRUE(std::isfinite(backBufferClearColor.b));
  EXPECT_TRUE(std::isfinite(moon->GetXFormLocal().x));
}

TEST_F(SkyTest, MoonFindsTheLightingOnceNotByNameEveryStep) {
  // The moon's steps run many times a frame under a large time scale: after
  // its first step it no longer asks the console table for the lighting.
  SetView(Vector2(0, 1000));
  new GameMoon();
  Step();
  HiddenVariable direction("backgroundLightDirection");
  HiddenVariable color("backgroundLightColor");
  HiddenVariable emissive("emissiveBackgroundColor");
  ASSERT_NE(direction.variable, nullptr);
  g_backgroundLightDirection = Vector2(9, 9);
  g_backgroundLightColor = Color(9, 9, 9, 9);
  g_emissiveBackgroundColor = Color(9, 9, 9, 9);
  Step();
  // Below the sky band: the straight (0, -0.5) light of level 0.25 and no
  // extra emissive light.
  EXPECT_NEAR(g_backgroundLightDirection.x, 0.0f, 1e-6f);
  EXPECT_NEAR(g_backgroundLightDirection.y, -0.5f, 1e-6f);
  ExpectNearColor(g_backgroundLightColor, Color(0.25f, 0.25f, 0.25f, 1), 1e-6f);
  ExpectNearColor(g_emissiveBackgroundColor, Color(0, 0, 0, 1), 1e-6f);
}

TEST_F(SkyTest, MoonDrawsOnlyHighUpAndOnlyInTheColourAndEmissivePasses) {
  auto* moon = new GameMoon();
  struct Case {
    const char* name;
    float height;
    RenderPass pass;
    bool draws;
  };
  const Case cases[] = {
      {"below 1950, colour pass", 1949, RenderPass::Color, false},
      {"high up, colour pass", 2100, RenderPass::Color, true},
      {"high up, emissive pass", 2100, RenderPass::Emissive, true},
      {"high up, shadow pass", 2100, RenderPass::Shadow, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetView(Vector2(0, c.height));
    Step();
    rec->ClearRecords();
    gRenderPass = c.pass;
    device.SetRenderState(gfx::RenderState::Ambient, 0);  // as each pass starts
    moon->Render();
    EXPECT_EQ(!rec->draws.empty(), c.draws);
    // Both bodies glow into the emissive map.
    for (const auto& d : rec->draws) EXPECT_EQ(d.state.ambient, c.pass == RenderPass::Emissive ? 0x00FFFFFFu : 0u);
    EXPECT_EQ(device.GetRenderState(gfx::RenderState::Ambient), 0u) << "the glow ends with the moon";
    EXPECT_EQ(device.GetRenderState(gfx::RenderState::DestBlend), gfx::kBlendInvSrcAlpha) << "normal blending after";
  }
  gRenderPass = RenderPass::Color;
}

TEST_F(SkyTest, MoonAndSunDrawTheirHalosAndDiscsOppositeEachOther) {
  auto* moon = new GameMoon();
  struct Quad {
    Vector2 at;  // from the camera
    float half;
    Color color;
    bool additive;
  };
  struct Case {
    const char* name;
    float height;
    Quad quads[4];
  };
  // The orbit direction u = (0.998749, 0.05), just over the horizon:
  // M = Percent(-0.3, 0.1, 0.05) = 0.875, S = Percent(-0.3, 0.1, -0.05) =
  // 0.625, K = S / 2. The moon sits 140 u below the view's centre by 60, the
  // sun at -140 u, 60 down as well; V = Percent(1950, 2070, height).
  const Vector2 moonAt(139.825f, 7.0f - 60.0f), sunAt(-139.825f, -7.0f - 60.0f);
  const Case cases[] = {
      {"high up, V = 1",
       2100,
       {{moonAt, 125, {1, 1, 1, 0.16f * 0.875f}, true},
        {moonAt, 25, {1, 1, 1, 0.875f}, false},
        {sunAt, 175, {0.3125f, 0.3125f, 0.28125f, 0.3125f}, true},
        {sunAt, 25, {0.625f, 0.625f, 0.5625f, 0.625f}, true}}},
      {"half way up the band, V = 0.5",
       2010,
       {{moonAt, 125, {1, 1, 1, 0.07f}, true},
        {moonAt, 25, {1, 1, 1, 0.4375f}, false},
        {sunAt, 175, {0.3125f, 0.3125f, 0.28125f, 0.15625f}, true},
        {sunAt, 25, {0.625f, 0.625f, 0.5625f, 0.3125f}, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetView(Vector2(0, c.height));
    Step();
    moon->SetXFormLocal(XForm2(0.998749f, 0.05f, 0.0f));
    rec->ClearRecords();
    moon->Render();
    ASSERT_EQ(rec->draws.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const Quad& q = c.quads[i];
      const auto& d = rec->draws[i].state;
      EXPECT_NEAR(d.world.m[3][0], q.at.x, 1e-2f);
      EXPECT_NEAR(d.world.m[3][1], c.height + q.at.y, 1e-2f);
      EXPECT_NEAR(d.world.m[0][0], q.half, 1e-3f);
      EXPECT_NEAR(d.world.m[1][1], q.half, 1e-3f);
      ExpectNearColor(d.material.diffuse, q.color, 1e-4f);
      EXPECT_EQ(d.destBlend == gfx::kBlendOne, q.additive);
    }
  }
}

class CloudTest : public SkyTest {
 protected:
  int Clouds(CloudSystem* s) {
    int n = 0;
    for (int i = 0; i < 4; ++i) n += s->GetCloud(i) != nullptr;
    return n;
  }
};

TEST_F(CloudTest, CloudsAndStarsFollowTheHeightWithHysteresis) {
  ControlState(*control).skyBrightness = 0.74f;
  SetView(Vector2(0, 1940));
  auto* system = new CloudSystem(Vector2(1, 0.1f));
  EXPECT_EQ(system->GetParent(), g_camera);
  EXPECT_EQ(system->GetRenderGroup(), -1000);
  struct Case {
    const char* name;
    float height;
    int clouds;
    bool starField;
    bool shootingStars;
  };
  const Case walk[] = {
      {"below the clouds", 1940, 0, false, false},
      {"among the clouds", 2030, 4, false, false},
      {"above the stars' start", 2090, 4, true, true},
      {"back down to 2010: shooting stars go, the field stays", 2010, 4, true, false},
      {"at 1950 exactly the clouds and the field stay", 1950, 4, true, false},
      {"below 1950 everything goes", 1940, 0, false, false},
  };
  for (const Case& c : walk) {
    SCOPED_TRACE(c.name);
    // Clouds that drift beyond 300 units are replaced only above 2020:
    // keep them near the centre so the count shows the height rule alone.
    for (int i = 0; i < 4; ++i) {
      if (GameParticleEmitter* cloud = system->GetCloud(i)) cloud->SetXFormLocal(XForm2());
    }
    SetView(Vector2(0, c.height));
    Step();
    EXPECT_EQ(Clouds(system), c.clouds);
    EXPECT_EQ(system->GetStarField() != nullptr, c.starField);
    EXPECT_EQ(system->GetShootingStars() != nullptr, c.shootingStars);
  }
  // A bright day sky has no stars even high up.
  ControlState(*control).skyBrightness = 0.3f;
  SetView(Vector2(0, 2090));
  Step();
  EXPECT_EQ(Clouds(system), 4);
  EXPECT_EQ(system->GetStarField(), nullptr);
}

TEST_F(CloudTest, CloudsMadeHighUpSpreadAlongADiagonalFainterWithDistance) {
  SetView(Vector2(0, 2100));
  // A point of the 100 x 50 ellipse, moved by one r in [-200, 200) along
  // both axes: x - y stays within |(1, -0.5)| x 100 = 111.8 of the centre,
  // x + y within 400 + 111.8.
  float lowest = 1e9f, highest = -1e9f;
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    TarvikMath::randomSeed = seed * 7919u;
    auto* system = new CloudSystem(Vector2(1, 0.1f));
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      GameParticleEmitter* cloud = system->GetCloud(i);
      ASSERT_NE(cloud, nullptr);
      const XForm2 at = cloud->GetXFormLocal();
      EXPECT_LE(std::fabs(at.x - at.y), 111.9f);
      EXPECT_LE(std::fabs(at.x + at.y), 511.9f);
      lowest = std::min(lowest, at.x + at.y);
      highest = std::max(highest, at.x + at.y);
      // Depth i / 3: the far clouds at half the near ones' 0.7 alpha, drawn
      // in group -800, the nearest in -790.
      const float alpha[4] = {0.35f, 0.466667f, 0.583333f, 0.7f};
      EXPECT_NEAR(cloud->GetDef().startColorA.a, alpha[i], 1e-5f);
      EXPECT_NEAR(cloud->GetDef().startColorB.a, alpha[i], 1e-5f);
      EXPECT_EQ(cloud->GetRenderGroup(), i == 3 ? -790 : -800);
    }
    system->Destroy();
    Step();
  }
  EXPECT_LT(lowest, -250.0f);
  EXPECT_GT(highest, 250.0f);
}

TEST_F(CloudTest, CloudsDriftByDepthAndReenterFromTheRight) {
  SetView(Vector2(0, 2100));
  auto* system = new CloudSystem(Vector2(1, 0.1f));
  ASSERT_EQ(Clouds(system), 4);
  // Start from the centre, well inside the 300-unit range.
  for (int i = 0; i < 4; ++i) system->GetCloud(i)->SetXFormLocal(XForm2());
  struct Case {
    const char* name;
    int index;
    float cloudSpeed;
    float perStep;
  };
  const Case cases[] = {{"farthest cloud", 0, 1.0f, 0.04f},
                        {"nearest cloud", 3, 1.0f, 0.25f},
                        {"nearest at double speed", 3, 2.0f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_cloudSpeed = c.cloudSpeed;
    GameParticleEmitter* cloud = system->GetCloud(c.index);
    ASSERT_NE(cloud, nullptr);
    const float before = cloud->GetXFormLocal().x;
    Step(10);
    EXPECT_NEAR(cloud->GetXFormLocal().x, before - 10 * c.perStep, 1e-3f);
  }
  g_cloudSpeed = 1.0f;  // the default again for the parallax below

  // The player's motion moves clouds against it (parallax).
  GameParticleEmitter* near = system->GetCloud(3);
  const float before = near->GetXFormLocal().x;
  SetView(Vector2(10, 2100));
  Step();
  EXPECT_NEAR(near->GetXFormLocal().x, before - 0.25f * 10 - 0.25f, 1e-3f);

  // A cloud beyond 300 units leaves and a new one enters at local x + 290.
  GameParticleEmitter* far = system->GetCloud(0);
  far->SetXFormLocal(XForm2(310, 0, 0));
  Step();
  GameParticleEmitter* fresh = system->GetCloud(0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, far);
  EXPECT_GE(fresh->GetXFormLocal().x, 290 - 100 - 0.05f);
  EXPECT_LE(fresh->GetXFormLocal().x, 290 + 100);
  EXPECT_LE(std::fabs(fresh->GetXFormLocal().y), 50.0f);
}

}  // namespace
