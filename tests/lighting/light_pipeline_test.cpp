// The pipeline over the recording device: budgets and culling, the
// light-map camera, target creation under injected failures, the missing
// texture rule, the debug views, the dumps, the cone mask's slices and the
// state the frame is left in.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>

#include "engine/core/console_variable.h"
#include "engine/core/game_message_window.h"
#include "platform/gfx/image_io.h"
#include "tests/lighting/lighting_fixture.h"

namespace {

using TarvikMath::PI;
using TarvikMath::TWO_PI;

struct LightPipelineTest : LightingTest {
  // Draws into the final light map textured with `texture`.
  int FinalDrawsWith(uint32_t texture) const {
    int n = 0;
    for (const auto* d : DrawsInto(Id(GameLight::Targets().finalLightMap)))
      if (d->state.textures[0] == texture) ++n;
    return n;
  }
  uint32_t MaskId() const { return Id(render->diffuseTextures[5].texture); }
};

TEST_F(LightPipelineTest, BudgetsCountVisibleLightsOnly) {
  g_backgroundLightEnable = false;  // its composite draws the light texture too
  struct Case {
    const char* name;
    int count;
    bool shadows;
    float alpha;
    int dynamicDrawn, simpleDrawn;
    int offScreen = 0;  // lights beyond the view among them
    float radius = 30.0f;
  };
  const Case cases[] = {
      {"40 dynamic lights on screen: 32 drawn", 40, true, 1.0f, 32, 0},
      {"130 simple lights: 128 drawn", 130, false, 1.0f, 0, 128},
      {"alpha 0: neither drawn nor counted", 5, false, 0.0f, 0, 0},
      {"radius 0: neither drawn nor counted", 5, false, 1.0f, 0, 0, 0, 0.0f},
      {"off-screen dynamic lights take no place in the budget", 32, true, 1.0f, 32, 0, 40},
      {"off-screen simple lights take no place in the budget", 128, false, 1.0f, 0, 128, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<GameLight*> lights;
    // The view is +-133 x +-75 around the origin: a radius of 30 at x 400
    // is well beyond it. Off-screen lights are made between the others and
    // after them, so that the group visits some before the budget is full
    // in either order of its walk.
    for (int i = 0; i < std::max(c.count, c.offScreen); ++i) {
      if (i < c.offScreen) lights.push_back(AddLight(Vector2(400.0f, -50.0f + i), 30, c.shadows));
      if (i < c.count) {
        lights.push_back(AddLight(Vector2(-50.0f + i, 10.0f), c.radius, c.shadows, Color(1, 1, 1, c.alpha)));
      }
    }
    Settle();
    rec->ClearRecords();
    Frame();
    EXPECT_EQ(GameLight::dynamicLightCount, c.dynamicDrawn);
    EXPECT_EQ(GameLight::simpleLightCount, c.simpleDrawn);
    EXPECT_EQ(FinalDrawsWith(MaskId()), c.simpleDrawn);
    // Every dynamic light draws its own texture (one of the light pair, or
    // its tile of the atlas pair).
    const LightTargets& t = GameLight::Targets();
    EXPECT_EQ(FinalDrawsWith(Id(t.lightTexture)) + FinalDrawsWith(Id(t.lightSwap)) +
                  FinalDrawsWith(Id(t.lightAtlas)) + FinalDrawsWith(Id(t.lightAtlasSwap)),
              c.dynamicDrawn);
    // The lights drawn are the ones on screen (the quads centred within
    // x -50..82, the off-screen ones at 400).
    for (const auto* d : DrawsInto(Id(t.finalLightMap))) EXPECT_LT(d->state.world.m[3][0], 200.0f);
    for (GameLight* l : lights) l->Kill();
    Settle();
  }
}

// A light adds its colour, alpha x fade x "lightAlphaScale", through a
// source-alpha / one blend in the final map's own view (180 high: the
// zoom of 150 x "finalLightTextureCameraScale" 1.2).
TEST_F(LightPipelineTest, LightsAddTheirFadedColourInTheFinalMapsView) {
  g_backgroundLightEnable = false;
  g_emissiveLightEnable = false;
  g_lightAlphaScale = 0.5f;
  SavedGlobals clock;
  clock.SaveAll(GameTimer::gameTime, GameTimer::timeSinceStep);
  GameTimer::timeSinceStep = 0.0f;
  GameTimer::gameTime = 1000;
  GameLight* light = AddLight(Vector2(20, -10), 40, false, Color(1.0f, 0.5f, 0.25f, 0.8f));
  light->fadeTimer.Set(0.5f);
  light->fadeActive = true;
  GameTimer::gameTime = 1250;  // half way: fade 0.5
  Settle();
  rec->ClearRecords();
  Frame();
  std::vector<const RecordingBackend::DrawRecord*> draws;
  for (const auto* d : DrawsInto(Id(GameLight::Targets().finalLightMap)))
    if (d->state.textures[0] == MaskId()) draws.push_back(d);
  ASSERT_EQ(draws.size(), 1u);
  const gfx::ResolvedDraw& d = draws[0]->state;
  EXPECT_NEAR(d.material.diffuse.a, 0.2f, 1e-5f);  // 0.8 x 0.5 x 0.5
  EXPECT_NEAR(d.material.diffuse.g, 0.5f, 1e-5f);
  EXPECT_EQ(d.srcBlend, gfx::kBlendSrcAlpha);
  EXPECT_EQ(d.destBlend, gfx::kBlendOne);
  EXPECT_NEAR(d.world.m[0][0], 40.0f, 1e-4f);
  EXPECT_NEAR(d.world.m[3][0], 20.0f, 1e-4f);
  EXPECT_NEAR(d.world.m[3][1], -10.0f, 1e-4f);
  EXPECT_NEAR(d.projection.m[1][1], 2.0f / 180.0f, 1e-6f);
  EXPECT_EQ(d.pixelShader, 0u);

  // Normal mapping switched on draws the light through its shader, and
  // switched off again at run time (its buffers still there) without it.
  g_normalMappingEnable = true;
  GameLight::InitDeviceObjects();
  ASSERT_TRUE(GameLight::Targets().shadowLightShader);
  for (const bool normals : {true, false}) {
    SCOPED_TRACE(normals ? "normal mapping on" : "normal mapping off at run time");
    g_normalMappingEnable = normals;
    rec->ClearRecords();
    Frame();
    int shaded = 0, plain = 0;
    for (const auto* f : DrawsInto(Id(GameLight::Targets().finalLightMap))) {
      if (f->state.pixelShader != 0u) ++shaded;
      if (f->state.textures[0] == MaskId() && f->state.pixelShader == 0u) ++plain;
    }
    EXPECT_EQ(shaded, normals ? 1 : 0);
    EXPECT_EQ(plain, normals ? 0 : 1);
  }

  // Through the shader: the normal buffer on stage 0, the specular buffer
  // on 1 and the light's texture on 2; "normalMatrix" maps the quad onto
  // the buffers' view (half 160 x 90 around the origin): scale 40 / 160 and
  // 40 / 90, offset 0.5 + 20 / 320 - 0.125 and 0.5 + 10 / 180 - 0.2222;
  // "lightHeight" the height over the radius, 40 / 40.
  g_normalMappingEnable = true;
  rec->ClearRecords();
  Frame();
  const LightTargets& t = GameLight::Targets();
  const RecordingBackend::DrawRecord* shadedDraw = nullptr;
  for (const auto* f : DrawsInto(Id(t.finalLightMap)))
    if (f->state.pixelShader != 0u) shadedDraw = f;
  ASSERT_NE(shadedDraw, nullptr);
  EXPECT_EQ(shadedDraw->state.textures[0], Id(t.normalBuffer));
  EXPECT_EQ(shadedDraw->state.textures[1], Id(t.specularBuffer));
  EXPECT_EQ(shadedDraw->state.textures[2], MaskId());
  auto constant = [&](const char* name) -> const gfx::UniformValue* {
    for (const auto& u : shadedDraw->constants)
      if (u.info.name == name) return &u;
    return nullptr;
  };
  const gfx::UniformValue* matrix = constant("normalMatrix");
  ASSERT_NE(matrix, nullptr);
  EXPECT_NEAR(matrix->values[0], 0.25f, 1e-5f);
  EXPECT_NEAR(matrix->values[5], 0.4444444f, 1e-5f);
  EXPECT_NEAR(matrix->values[12], 0.4375f, 1e-5f);
  EXPECT_NEAR(matrix->values[13], 0.3333333f, 1e-5f);
  const gfx::UniformValue* height = constant("lightHeight");
  ASSERT_NE(height, nullptr);
  EXPECT_NEAR(height->values[0], 1.0f, 1e-6f);
  const gfx::UniformValue* colour = constant("lightColor");
  ASSERT_NE(colour, nullptr);
  EXPECT_NEAR(colour->values[1], 0.5f, 1e-6f);
  EXPECT_NEAR(colour->values[3], 0.2f, 1e-6f);

  // With the render core's normal-map program the buffers are drawn first,
  // each cleared: the normal (0, 0, 1) and opaque black.
  ASSERT_TRUE(render->LoadPixelShader("normalMapShader.psh", &render->normalMapShader, &render->normalMapConstants));
  rec->ClearRecords();
  Frame();
  int normalClears = 0, specularClears = 0;
  for (const auto& c : rec->clears) {
    normalClears += c.target == Id(t.normalBuffer) && c.argb == 0xFF8080FFu;
    specularClears += c.target == Id(t.specularBuffer) && c.argb == 0xFF000000u;
  }
  EXPECT_EQ(normalClears, 1);
  EXPECT_EQ(specularClears, 1);
}

// 128 + 127 x the normalised component, truncated; alpha 255 x alpha,
// clamped; a vector without a length encodes as 0.
TEST_F(LightPipelineTest, NormalColoursEncodeTheUnitVector) {
  struct Case {
    const char* name;
    float x, y, z, alpha;
    uint32_t argb;
  };
  const Case cases[] = {
      {"(3, 0, 4) is (0.6, 0, 0.8): 204, 128, 229; alpha 127", 3, 0, 4, 0.5f, 0x7FCC80E5u},
      {"straight down: green 1", 0, -2, 0, 1, 0xFF800180u},
      {"no length: all 128, alpha clamped to 255", 0, 0, 0, 2, 0xFF808080u},
      {"NaN: all 128, a negative alpha 0", std::nanf(""), 0, 1, -1, 0x00808080u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GameLight::EncodeNormalColor(c.x, c.y, c.z, c.alpha), c.argb);
  }
}

TEST_F(LightPipelineTest, ConesAreCulledByWhereTheyPoint) {
  struct Case {
    const char* name;
    Vector2 at;
    float angle;
    bool drawn;
    float radius = 40.0f;
    float fade = 0.0f;
  };
  // The view is +-133 x +-75 around the origin (angle 0 points along +y
  // unless the game's x-axis convention is on; both are tried through
  // FromAngle of the light's own angle).
  const Vector2 pointIn = -Vector2(160.0f, 0.0f);
  const float towardsView = Vector2::GetAngle(Vector2(1.0f, 0.0f));
  const float awayFromView = Vector2::GetAngle(Vector2(-1.0f, 0.0f));
  // A light 2000 units left of the view reaches it with a radius of 2100,
  // but its fan of rays (1500 long) ends before the view: only the camera
  // inside the cone, with the line to it crossing the view's edge, lights it.
  const Vector2 far = -Vector2(2000.0f, 0.0f);
  const float sideways = Vector2::GetAngle(Vector2(0.0f, 1.0f));
  const Case cases[] = {
      {"just outside, pointing in", pointIn, towardsView, true},
      {"circle touching the view, pointing away", pointIn, awayFromView, false},
      {"far away, the camera inside the cone", far, towardsView, true, 2100.0f},
      {"far away, the camera outside the cone", far, sideways, false, 2100.0f},
      // The camera 0.5 off the facing: outside the cone of 0.3, inside its
      // soft edge up to 0.7.
      {"far away, the camera inside the soft edge", far, towardsView + 0.5f, true, 2100.0f, 0.4f},
      {"far away, the camera beyond the soft edge", far, towardsView + 0.5f, false, 2100.0f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameLight* light = AddLight(c.at, c.radius, false);
    light->cone = 0.3f;
    light->coneFade = c.fade;
    light->SetXFormWorld(XForm2(c.at, c.angle));
    light->SetXFormLast(XForm2(c.at, c.angle));
    Settle();
    Frame();
    EXPECT_EQ(GameLight::dynamicLightCount, c.drawn ? 1 : 0);
    light->Kill();
    Settle();
  }
}

TEST_F(LightPipelineTest, SegmentsAgainstTheViewRectangle) {
  camera->PrepareForRender(XForm2(0, 0, 0), 150.0f);  // +-133.3 x +-75
  struct Case {
    const char* name;
    Line2 segment;
    bool crosses;
  };
  const Case cases[] = {
      {"inside only", Line2(Vector2(-10, 0), Vector2(10, 0)), false},
      {"through the left edge", Line2(Vector2(-200, 0), Vector2(0, 0)), true},
      {"across the whole view", Line2(Vector2(0, -300), Vector2(0, 300)), true},
      {"outside, parallel", Line2(Vector2(-300, 100), Vector2(300, 100)), false},
      {"past a corner", Line2(Vector2(140, 60), Vector2(120, 90)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GameLight::SegmentIntersectsCamera(c.segment), c.crosses);
  }
}

TEST_F(LightPipelineTest, LightMapCameraWidensSnapsAndSizesTheFinalMap) {
  // Aspect fix: 4:3 with a gameplay aspect of 1.6 shows 1.2 x the height.
  camera->aspect = 4.0f / 3.0f;
  camera->gameplayAspect = 1.6f;
  Vector2 half;
  GameLight::GetLightMapCamera(Vector2(512, 512), &half);
  EXPECT_NEAR(half.y, 150.0f * 1.2f * 1.2f * 0.5f, 1e-3f);
  control->mode = GameMode_Editor;
  GameLight::GetLightMapCamera(Vector2(512, 512), &half);
  EXPECT_NEAR(half.y, 150.0f * 1.2f * 0.5f, 1e-3f);
  control->mode = GameMode_Play;
  camera->aspect = 16.0f / 9.0f;
  camera->gameplayAspect = 0.0f;

  // Snapping toward zero onto multiples of the step: the view is 180 high
  // (zoom 150 x 1.2) and 320 wide, so on a 512 map at shadow scale 3 the
  // steps are 320 x 3 / 512 = 1.875 and 180 x 3 / 512 = 1.0546875.
  struct Snap {
    const char* name;
    Vector2 at, snapped;
  };
  const Snap snaps[] = {
      {"positive: 53 and 54 steps", Vector2(100.37f, 57.9f), Vector2(99.375f, 56.953125f)},
      {"negative near 0: toward zero, not down", Vector2(-0.4f, -0.3f), Vector2(0.0f, 0.0f)},
      {"negative: -65 and -73 steps", Vector2(-123.4f, -77.7f), Vector2(-121.875f, -76.9921875f)},
  };
  for (const Snap& s : snaps) {
    SCOPED_TRACE(s.name);
    camera->SetXFormWorld(XForm2(s.at, 0));
    camera->SetXFormLast(XForm2(s.at, 0));
    const XForm2 xf = GameLight::GetLightMapCamera(Vector2(512, 512));
    EXPECT_NEAR(xf.x, s.snapped.x, 1e-3f);
    EXPECT_NEAR(xf.y, s.snapped.y, 1e-3f);
  }
  // A zero scale is used as 0.1 (finite results).
  g_shadowMapScale = 0.0f;
  g_finalLightTextureCameraScale = -1.0f;
  const XForm2 xf = GameLight::GetLightMapCamera(Vector2(0, 512), &half);
  EXPECT_TRUE(std::isfinite(xf.x) && std::isfinite(xf.y) && std::isfinite(half.x));

  struct Size {
    const char* name;
    int width, height;
    float setting;
    int expectWidth, expectHeight;
  };
  const Size sizes[] = {
      {"1366x768: half, rounded down to 4", 1366, 768, 0, 680, 384},
      {"1280x720", 1280, 720, 0, 640, 360},
      {"a set size is square", 1280, 720, 300, 300, 300},
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.name);
    device.Reset(s.width, s.height);
    g_finalLightTextureSize = s.setting;
    GameLight::InitDeviceObjects();
    int width = 0, height = 0;
    device.GetTargetSize(GameLight::Targets().finalLightMap, &width, &height);
    EXPECT_EQ(width, s.expectWidth);
    EXPECT_EQ(height, s.expectHeight);
  }
}

TEST_F(LightPipelineTest, CreationFailuresSwitchTheirFeatureOffAndLeaveNoDrawIntoMissingTargets) {
  GameLight::ReleaseDeviceObjects();
  const int baseTargets = device.LiveCount(gfx::ResourceKind::RenderTarget);
  const int baseShaders = device.LiveCount(gfx::ResourceKind::PixelShader);
  struct Case {
    const char* name;
    int failAt;
    const char* message;
    bool lights, emissive, normals;
  };
  const Case cases[] = {
      {"light texture", 1, "Light map texture failed to create!   Lights disabled.", false, true, true},
      {"light swap", 2, "Light swap texture failed to create!   Lights disabled.", false, true, true},
      {"shadow map", 3, "Shadow map texture failed to create!   Lights disabled.", false, true, true},
      {"shadow swap", 4, "Shadow map swap texture failed to create!   Lights disabled.", false, true, true},
      {"emissive map: the lights go on", 5, "Emissive map texture failed to create!   Emissive lights disabled.", true,
       false, true},
      {"emissive swap: the lights go on", 6,
       "Emissive map swap texture failed to create!   Emissive lights disabled.", true, false, true},
      {"second shadow map (the swap message)", 7, "Shadow map swap texture failed to create!   Lights disabled.",
       false, true, true},
      {"final light map", 8, "Final light map texture failed to create. Lights disabled!", false, true, true},
      {"normal buffer", 9, "Normal map texture failed to create. Normal mapping disabled!", true, true, false},
      {"specular buffer", 10, "Normal map texture failed to create. Normal mapping disabled!", true, true, false},
  };
  render->normalMapShader = gfx::PixelShader{};  // the material passes stay off; the buffers still count
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_lightEnable = g_emissiveLightEnable = g_normalMappingEnable = true;
    GameMessageWindow::GetInstance().Clear();
    device.FailNth(gfx::FailOp::CreateRenderTarget, c.failAt);
    GameLight::InitDeviceObjects();
    device.ClearFailures();
    EXPECT_TRUE(HasMessage(c.message));
    EXPECT_EQ(g_lightEnable, c.lights);
    EXPECT_EQ(g_emissiveLightEnable, c.emissive);
    EXPECT_EQ(g_normalMappingEnable, c.normals);
    // The next frame, and one with everything switched on again without a
    // reset, touch no missing target.
    const int misuse = device.MisuseCount();
    Frame();
    g_lightEnable = g_emissiveLightEnable = true;
    Frame();
    EXPECT_EQ(device.MisuseCount(), misuse) << device.LastMisuse();
    GameLight::ReleaseDeviceObjects();
    EXPECT_EQ(device.LiveCount(gfx::ResourceKind::RenderTarget), baseTargets);
    EXPECT_EQ(device.LiveCount(gfx::ResourceKind::PixelShader), baseShaders);
  }
  g_normalMappingEnable = true;
  for (int cycle = 0; cycle < 3; ++cycle) {
    GameLight::InitDeviceObjects();
    GameLight::ReleaseDeviceObjects();
  }
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::RenderTarget), baseTargets);
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::PixelShader), baseShaders);
}

TEST_F(LightPipelineTest, ShaderFailuresSwitchNormalMappingOff) {
  struct Case {
    const char* name;
    int failAt;  // counted from the first lighting shader: each missing local file counts one call
    const char* message;
    bool normals;
  };
  const Case cases[] = {
      {"shadow light shader", 2, "Shadow light shader failed to create. Normal mapping disabled!", false},
      {"background light shader", 4, "Background light shader failed to create. Normal mapping disabled!", false},
      {"vision shader: ignored", 6, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_normalMappingEnable = true;
    GameMessageWindow::GetInstance().Clear();
    device.FailNth(gfx::FailOp::LoadPixelShader, c.failAt);
    GameLight::InitDeviceObjects();
    device.ClearFailures();
    EXPECT_EQ(g_normalMappingEnable, c.normals);
    if (c.message) {
      EXPECT_TRUE(HasMessage(c.message));
    } else {
      // No red line either.
      EXPECT_TRUE(GameMessageWindow::GetInstance().GetLines().empty());
    }
  }
}

TEST_F(LightPipelineTest, MissingMaskOrCircleStopsTheLightingAndThePictureIsNotMultiplied) {
  struct Case {
    const char* name;
    GameTextureID removed;
    const char* message;
  };
  const Case cases[] = {{"lightMask", 5, "Light mask texture not found. Lighting disabled!"},
                        {"circle", 2, "Circle texture not found. Lighting disabled!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_lightEnable = true;
    GameTextureSlot slot = render->diffuseTextures[c.removed];
    render->diffuseTextures[c.removed] = GameTextureSlot{};
    GameMessageWindow::GetInstance().Clear();
    rec->ClearRecords();
    Frame();
    EXPECT_FALSE(g_lightEnable);
    EXPECT_TRUE(HasMessage(c.message));
    EXPECT_TRUE(DrawsInto(0).empty());
    render->diffuseTextures[c.removed] = slot;
  }
}

TEST_F(LightPipelineTest, DebugViewsReplaceTheCompositeWithOneTexture) {
  g_normalMappingEnable = true;
  GameLight::InitDeviceObjects();
  const LightTargets& t = GameLight::Targets();
  const float shadowHalf = 150.0f * 1.2f * 0.5f * 3.0f;
  struct Case {
    const char* name;
    int view;
    const char* line;
    bool replaces;
    int target;  // 0 final, 2 normal, 3 specular, 4 shadow, 5 emissive
    float halfHeight;
  };
  const Case cases[] = {
      {"0: the multiply", 0, "Show Texture: 0 None", false, 0, 90.0f},
      {"1: the final map", 1, "Show Texture: 1 Final", true, 0, 90.0f},
      {"2: normals", 2, "Show Texture: 2 Normals", true, 2, 90.0f},
      {"3: specular", 3, "Show Texture: 3 Specular", true, 3, 90.0f},
      {"4: the shadow map, scaled", 4, "Show Texture: 4 ShadowMap", true, 4, shadowHalf},
      {"5: the emissive map, square", 5, "Show Texture: 5 Emissive", true, 5, 150.0f * 16.0f / 9.0f * 1.2f * 0.5f},
      {"9: the final map", 9, "Show Texture: 1 Final", true, 0, 90.0f},
      {"-1: prints Final, shows the multiply", -1, "Show Texture: 1 Final", false, 0, 90.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleVariableTable::GetInstance().TakePendingLines();
    ConsoleVariableTable::GetInstance().ExecuteLine("lightShowTexture " + std::to_string(c.view));
    const auto lines = ConsoleVariableTable::GetInstance().TakePendingLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, c.line);
    EXPECT_EQ(GameLight::showTexture, c.view);
    rec->ClearRecords();
    Frame();
    const auto backBuffer = DrawsInto(0);
    ASSERT_FALSE(backBuffer.empty());
    const auto& last = backBuffer.back()->state;
    EXPECT_EQ(last.srcBlend, c.replaces ? gfx::kBlendSrcAlpha : gfx::kBlendZero);
    EXPECT_EQ(last.destBlend, c.replaces ? gfx::kBlendInvSrcAlpha : gfx::kBlendSrcColor);
    const gfx::Target expected = c.target == 2   ? t.normalBuffer
                                 : c.target == 3 ? t.specularBuffer
                                 : c.target == 4 ? t.shadowMap
                                 : c.target == 5 ? t.emissiveMap
                                                 : t.finalLightMap;
    EXPECT_EQ(last.textures[0], Id(expected));
    EXPECT_NEAR(last.world.m[1][1], c.halfHeight, 0.05f);
    if (c.view == 3) {
      // No background light, glow or vision after the lights.
      EXPECT_TRUE(DrawsInto(Id(t.emissiveMap)).empty());
      EXPECT_TRUE(DrawsInto(Id(t.lightTexture)).empty());
    }
  }
  ConsoleVariableTable::GetInstance().ExecuteLine("lightShowTexture");
  EXPECT_EQ(GameLight::showTexture, 0);
  ConsoleVariableTable::GetInstance().ExecuteLine("lightShowTexture 99999999999");
  EXPECT_EQ(GameLight::showTexture, INT_MAX);
}

struct DumpTest : LightPipelineTest {
  std::string folder, previous;
  void SetUp() override {
    LightPipelineTest::SetUp();
    folder = (std::filesystem::temp_directory_path() /
              ("vorlassa_light_dumps_" + std::to_string(::getpid())))
                 .string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    // The recording device knows a target's content by its last clear or
    // copy; the single-draw programs rewrite whole targets it cannot follow
    // (the shadowed light's texture is then never cleared), so the dumps
    // are checked on the fixed-function passes.
    GameLight::forceLiteralPasses = true;
  }
  void TearDown() override {
    GameLight::forceLiteralPasses = false;
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    LightPipelineTest::TearDown();
  }
  bool Exists(const char* name) const { return std::filesystem::exists(folder + "/" + name); }
};

TEST_F(DumpTest, EachPassWritesItsOwnTargetAtItsSize) {
  g_shadowSaveTextures = true;
  g_emissiveBackgroundColor = Color(0.2f, 0.4f, 0.6f, 1.0f);
  g_ambientLightColor = Color(0.1f, 0.3f, 0.5f, 1.0f);
  AddLight(Vector2(10, 10), 40, true);
  Settle();
  Frame();
  struct Case {
    const char* name;
    int width, height;
    uint32_t rgb;  // the target's clear colour
  };
  const Case cases[] = {
      {"shadowMapBuffer.jpg", 512, 512, 0xFFFFFF},
      {"shadowMapBuffer2.jpg", 512, 512, 0xFFFFFF},
      {"shadowMap.jpg", 256, 256, 0xFFFFFF},
      {"shadowMapBackground.jpg", 256, 256, 0xFFFFFF},
      {"shadowMapEmissive.jpg", 512, 512, 0x336699},
      {"shadowMapFinal.jpg", 640, 360, 0x000000},  // the previous frame: never cleared yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::Image image;
    ASSERT_TRUE(gfx::DecodeImageFile(folder + "/" + c.name, &image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    const int r = (c.rgb >> 16) & 0xFF, g = (c.rgb >> 8) & 0xFF, b = c.rgb & 0xFF;
    EXPECT_NEAR(image.rgba[0], r, 4);
    EXPECT_NEAR(image.rgba[1], g, 4);
    EXPECT_NEAR(image.rgba[2], b, 4);
  }
  EXPECT_FALSE(Exists("visionMap.png"));
  EXPECT_FALSE(Exists("visionShadowMapBuffer.jpg"));
  EXPECT_FALSE(Exists("normalMapBuffer.jpg"));
  // The second frame's final dump holds the first frame's ambient clear.
  Frame();
  gfx::Image image;
  ASSERT_TRUE(gfx::DecodeImageFile(folder + "/shadowMapFinal.jpg", &image));
  EXPECT_NEAR(image.rgba[0], 26, 4);
  EXPECT_NEAR(image.rgba[2], 128, 4);

  // The vision pass writes its two files.
  g_visionPassEnable = true;
  Frame();
  EXPECT_TRUE(Exists("visionMap.png"));
  EXPECT_TRUE(Exists("visionShadowMapBuffer.jpg"));
}

TEST_F(DumpTest, UnwritableDumpsLeaveNoFileAndTheFrameGoesOn) {
  g_shadowSaveTextures = true;
  device.FailAll(gfx::FailOp::SaveImage);
  Frame();
  Frame();
  device.ClearFailures();
  EXPECT_FALSE(Exists("shadowMapBuffer.jpg"));
  EXPECT_FALSE(Exists("shadowMapFinal.jpg"));
  EXPECT_FALSE(DrawsInto(0).empty());
}

TEST_F(LightPipelineTest, ConeMaskMultipliesEachSliceOnce) {
  struct Case {
    const char* name;
    float cone, fade, outside;
    int slices;
    float firstLevel, lastFadeLevel;
  };
  const Case cases[] = {
      {"quarter turn, no fade: dark slices over the back half", PI / 2, 0.0f, 0.0f, 4, 0.0f, 0.0f},
      {"pi/4 with a pi/4 fade: 32 + dark + 32", PI / 4, PI / 4, 0.2f, 32 + 4 + 32, 1.0f, 0.2f},
      {"a cone of pi or more: fades only", PI, 0.5f, 0.0f, 32 + 32, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameLight* light = AddLight(Vector2(), 50, false);
    light->cone = c.cone;
    light->coneFade = c.fade;
    light->coneOutsideLevel = c.outside;
    rec->ClearRecords();
    light->RenderConeMask(0.0f);
    const RecordingBackend::DrawRecord* strip = nullptr;
    for (const auto& d : rec->draws)
      if (d.state.fvf == gfx::kFvfColorVertex && d.state.type == gfx::PrimitiveType::TriangleStrip) strip = &d;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->state.srcBlend, gfx::kBlendZero);
    EXPECT_EQ(strip->state.destBlend, gfx::kBlendSrcColor);
    ASSERT_EQ(strip->VertexCount(), 5 * c.slices);
    auto level = [&](int v) { return static_cast<float>(strip->ColorVertexAt(v).color & 0xFF) / 255.0f; };
    EXPECT_NEAR(level(0), c.firstLevel, 1.0f / 255.0f);
    if (c.fade > 0.0f) {
      EXPECT_NEAR(level(5 * 31 + 3), c.lastFadeLevel, 1.0f / 255.0f);
    }
    // The rim lies twice the texture's half size out, beyond its corners
    // (at 1.414), so each slice darkens the texture out to its edge.
    for (int s = 0; s < c.slices; ++s) {
      const auto& rim = strip->ColorVertexAt(5 * s + 2);
      EXPECT_NEAR(std::hypot(rim.x, rim.y), 2.0f, 1e-4f);
    }
    // Every slice's joins are degenerate: origin twice, last rim twice.
    for (int s = 0; s < c.slices; ++s) {
      const auto& o1 = strip->ColorVertexAt(5 * s);
      const auto& o2 = strip->ColorVertexAt(5 * s + 1);
      const auto& r2 = strip->ColorVertexAt(5 * s + 3);
      const auto& r3 = strip->ColorVertexAt(5 * s + 4);
      EXPECT_EQ(o1.x, o2.x);
      EXPECT_EQ(o1.y, o2.y);
      EXPECT_EQ(r2.x, r3.x);
      EXPECT_EQ(r2.y, r3.y);
    }
    light->Kill();
  }
  GameLight* full = AddLight(Vector2(), 50, false);
  rec->ClearRecords();
  full->RenderConeMask(0.0f);
  EXPECT_TRUE(rec->draws.empty());
}

TEST_F(LightPipelineTest, CastScalesReadBackAtTheirMinimumAndTheFrameStateIsRestored) {
  g_shadowCastScale = 1.0f;
  g_backgroundLightCastScale = 0.5f;
  g_visionCastScale = -3.0f;
  g_visionPassEnable = true;
  g_backgroundLightPassCount = 1000000;  // capped at use
  AddLight(Vector2(10, 10), 40, true);
  Settle();
  Frame();
  EXPECT_FLOAT_EQ(g_shadowCastScale, 1.05f);
  EXPECT_FLOAT_EQ(g_backgroundLightCastScale, 1.05f);
  EXPECT_FLOAT_EQ(g_visionCastScale, 1.05f);
  EXPECT_EQ(g_backgroundLightPassCount, 1000000);
  // Stage 0 is texture x diffuse again after the frame, whatever it was.
  using gfx::TextureStageState;
  device.SetTextureStageState(0, TextureStageState::ColorOp, gfx::kTopSelectArg1);
  device.SetTextureStageState(0, TextureStageState::AlphaOp, gfx::kTopSelectArg1);
  device.SetTextureStageState(0, TextureStageState::ColorArg2, gfx::kTaCurrent);
  device.SetTextureStageState(0, TextureStageState::AlphaArg2, gfx::kTaCurrent);
  GameLight::GlobalUpdate();
  EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::ColorOp), gfx::kTopModulate);
  EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::AlphaOp), gfx::kTopModulate);
  EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::ColorArg2), gfx::kTaDiffuse);
  EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::AlphaArg2), gfx::kTaDiffuse);
  EXPECT_EQ(gRenderPass, RenderPass::Color);
  EXPECT_FALSE(gRenderNormalMapPass);
  EXPECT_FALSE(gRenderSpecularPass);
  EXPECT_EQ(device.GetRenderTarget(0), device.GetBackBuffer());
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::DestBlend), gfx::kBlendInvSrcAlpha);
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::Ambient), 0x00FFFFFFu);
  EXPECT_FALSE(device.GetTexture(1));
  EXPECT_FALSE(device.GetTexture(2));
  EXPECT_FALSE(device.GetPixelShader());
  EXPECT_FALSE(device.InScene());
  EXPECT_EQ(device.MisuseCount(), 0) << device.LastMisuse();
  EXPECT_EQ(rec->sceneErrors, 0);
}

TEST_F(LightPipelineTest, EditorModeComputesAndAppliesNothing) {
  AddLight(Vector2(10, 10), 40, true);
  Settle();
  control->mode = GameMode_Editor;
  rec->ClearRecords();
  Frame();
  control->mode = GameMode_Play;
  EXPECT_TRUE(rec->draws.empty());
  EXPECT_TRUE(rec->clears.empty());
}


struct AmbientPassTest : LightPipelineTest {
  // Draws into the final light map textured with the light pair (the
  // background light's composite).
  std::vector<const RecordingBackend::DrawRecord*> BackgroundComposites() const {
    std::vector<const RecordingBackend::DrawRecord*> out;
    const LightTargets& t = GameLight::Targets();
    for (const auto* d : DrawsInto(Id(t.finalLightMap)))
      if (d->state.textures[0] == Id(t.lightTexture) || d->state.textures[0] == Id(t.lightSwap)) out.push_back(d);
    return out;
  }
  // Draws into the light pair while the background light runs.
  int BackgroundPassDraws() const {
    const LightTargets& t = GameLight::Targets();
    return static_cast<int>(DrawsInto(Id(t.lightTexture)).size() + DrawsInto(Id(t.lightSwap)).size());
  }
};

TEST_F(AmbientPassTest, BackgroundLightPassesAndComposite) {
  g_emissiveLightEnable = false;
  struct Case {
    const char* name;
    int passes;
    float blurSize;
    Color color;
    int expectPassDraws;   // one caster draw, then one per two passes and one for an odd last (programs)
    int expectComposites;  // quads into the final map
    bool literal = false;  // the fixed-function passes
    // Programs that did not compile: 1 the paired passes, 2 the single pass as well.
    int missing = 0;
    Vector2 direction = Vector2(-1, -1);
  };
  const Case cases[] = {
      {"ten passes in five paired draws, a soft composite of four copies in one program draw", 10, 0.005f,
       Color(1, 1, 1, 0.8f), 6, 1},
      {"the fixed path draws one add per pass and its soft composite is four quads", 10, 0.005f,
       Color(1, 1, 1, 0.8f), 11, 4, true},
      {"a pass count of 0 runs one pass", 0, 0.005f, Color(1, 1, 1, 0.8f), 2, 1},
      {"two passes are one paired draw", 2, 0.005f, Color(1, 1, 1, 0.8f), 2, 1},
      {"a huge pass count is capped at 64: 32 paired draws", 1000000, 0.005f, Color(1, 1, 1, 0.8f), 33, 1},
      {"an odd count ends with a single pass; blur size 0: a single composite quad", 3, 0.0f,
       Color(1, 1, 1, 0.8f), 3, 1},
      {"colour alpha 0 adds nothing", 3, 0.0f, Color(1, 1, 1, 0.0f), 3, 0},
      {"colour alpha 0 adds nothing through the soft composite either", 3, 0.005f, Color(1, 1, 1, 0.0f), 3, 0},
      {"without the paired program each pass is one program draw", 10, 0.005f, Color(1, 1, 1, 0.8f), 11, 1, false,
       1},
      {"without either pass program the fixed path runs", 10, 0.005f, Color(1, 1, 1, 0.8f), 11, 1, false, 2},
      // Straight down 512: the pass at shift s samples s texels away (2, 4,
      // 6, ... with cast scale 2), beyond the paired program's 4 from the
      // third pass on, so passes 3..10 run singly.
      {"a long direction: one pair, then single passes", 10, 0.005f, Color(1, 1, 1, 0.8f), 1 + 1 + 8, 1, false, 0,
       Vector2(0, -512)},
  };
  LightTargets& t = GameLight::Targets();
  const gfx::PixelShader pair = t.backgroundPairProgram, single = t.backgroundPassProgram;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_backgroundLightPassCount = c.passes;
    g_backgroundLightBlurSize = c.blurSize;
    g_backgroundLightColor = c.color;
    g_backgroundLightDirection = c.direction;
    GameLight::forceLiteralPasses = c.literal;
    t.backgroundPairProgram = c.missing >= 1 ? gfx::PixelShader{} : pair;
    t.backgroundPassProgram = c.missing >= 2 ? gfx::PixelShader{} : single;
    rec->ClearRecords();
    Frame();
    t.backgroundPairProgram = pair;
    t.backgroundPassProgram = single;
    EXPECT_EQ(BackgroundPassDraws(), c.expectPassDraws);
    // The fixed passes blend over the bound target and copy the state into
    // its partner between passes; the programs only exchange the two.
    EXPECT_EQ(rec->copies.size(), c.literal || c.missing == 2 ? 10u : 0u);
    EXPECT_EQ(static_cast<int>(BackgroundComposites().size()), c.expectComposites);
    for (const auto* d : BackgroundComposites()) {
      EXPECT_EQ(d->state.srcBlend, gfx::kBlendOne);
      EXPECT_EQ(d->state.destBlend, gfx::kBlendOne);
      const bool soft = c.blurSize != 0.0f && !c.literal;
      EXPECT_EQ(d->state.pixelShader != 0u, soft);
    }
  }
  GameLight::forceLiteralPasses = false;
}

TEST_F(AmbientPassTest, EmissiveGlowUsesASquareViewAndPutsTheCameraBack) {
  g_backgroundLightEnable = false;
  g_emissiveBackgroundColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
  camera->gameplayAspect = 1.6f;
  rec->ClearRecords();
  Frame();
  EXPECT_FLOAT_EQ(camera->aspect, 16.0f / 9.0f);
  EXPECT_FLOAT_EQ(camera->gameplayAspect, 1.6f);
  const LightTargets& t = GameLight::Targets();
  // The glow lands in the final light map additively, as a square.
  int glows = 0;
  for (const auto* d : DrawsInto(Id(t.finalLightMap))) {
    if (d->state.textures[0] != Id(t.emissiveMap)) continue;
    ++glows;
    EXPECT_EQ(d->state.destBlend, gfx::kBlendOne);
    EXPECT_NEAR(d->state.world.m[0][0], d->state.world.m[1][1], 1e-3f);
  }
  EXPECT_EQ(glows, 1);
  // The emissive pass cleared one of the pair (the blur exchanges them) to
  // the background colour.
  bool cleared = false;
  for (const auto& c : rec->clears)
    if ((c.target == Id(t.emissiveMap) || c.target == Id(t.emissiveSwap)) &&
        c.argb == Color::ToDeviceColor(g_emissiveBackgroundColor))
      cleared = true;
  EXPECT_TRUE(cleared);
}

TEST_F(AmbientPassTest, VisionMapOnlyWithoutADebugViewAndARadius) {
  g_visionPassEnable = true;
  struct Case {
    const char* name;
    int view;
    float radius;
    bool built;
  };
  const Case cases[] = {
      {"built and multiplied", 0, 150.0f, true},
      {"a debug view stops it", 4, 150.0f, false},
      {"no radius, no map", 0, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameLight::showTexture = c.view;
    g_visionRadius = c.radius;
    rec->ClearRecords();
    Frame();
    int visionPasses = 0;
    for (const auto& d : rec->draws)
      if (d.state.projection.m[0][0] == 2.0f / (2.0f * c.radius)) ++visionPasses;
    EXPECT_EQ(visionPasses > 0, c.built);
    // The multiply centred on the focus with the vision radius.
    const auto back = DrawsInto(0);
    ASSERT_FALSE(back.empty());
    const bool multiplied = back.back()->state.destBlend == gfx::kBlendSrcColor &&
                            std::fabs(back.back()->state.world.m[1][1] - c.radius) < 1e-3f;
    EXPECT_EQ(multiplied, c.built);
  }
}


// Both screen-wide maps are built before either is added, so the two
// composites land in one bind of the final light map.
TEST_F(AmbientPassTest, BothMapsAreBuiltBeforeTheirCompositesShareOneBindOfTheFinalMap) {
  struct Case {
    const char* name;
    bool background, emissive, literal;
    int composites;
  };
  const Case cases[] = {
      {"both, through the programs", true, true, false, 2},
      {"both, fixed-function passes (four background copies)", true, true, true, 5},
      {"the background light alone", true, false, false, 1},
      {"the emissive glow alone", false, true, false, 1},
      {"neither: no draw into the final map", false, false, false, 0},
  };
  const LightTargets& t = GameLight::Targets();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_backgroundLightEnable = c.background;
    g_emissiveLightEnable = c.emissive;
    GameLight::forceLiteralPasses = c.literal;
    rec->ClearRecords();
    Frame();
    const uint32_t finalMap = Id(t.finalLightMap);
    const uint32_t maps[] = {Id(t.lightTexture), Id(t.lightSwap), Id(t.emissiveMap), Id(t.emissiveSwap)};
    int lastMapDraw = -1, firstComposite = -1, lastComposite = -1, composites = 0;
    for (int i = 0; i < static_cast<int>(rec->draws.size()); ++i) {
      const gfx::ResolvedDraw& d = rec->draws[i].state;
      if (std::find(std::begin(maps), std::end(maps), d.target) != std::end(maps)) lastMapDraw = i;
      if (d.target == finalMap) {
        if (firstComposite < 0) firstComposite = i;
        lastComposite = i;
        ++composites;
      }
    }
    EXPECT_EQ(composites, c.composites);
    if (composites == 0) continue;
    // Every composite after the last draw into either map, back to back.
    EXPECT_LT(lastMapDraw, firstComposite);
    EXPECT_EQ(lastComposite - firstComposite + 1, composites);
    for (int i = firstComposite; i <= lastComposite; ++i) {
      EXPECT_EQ(rec->draws[i].state.srcBlend, gfx::kBlendOne);
      EXPECT_EQ(rec->draws[i].state.destBlend, gfx::kBlendOne);
    }
  }
  GameLight::forceLiteralPasses = false;
}


// The first shadow map is blurred only when something reads it, once, and
// before that reader draws.
TEST_F(LightPipelineTest, TheShadowMapIsBlurredOnceForItsFirstReaderOnly) {
  const LightTargets& t = GameLight::Targets();
  struct Case {
    const char* name;
    int shadowedLights, simpleLights;
    int view;
    float redrawAlpha;
    int blurs;
  };
  const Case cases[] = {
      {"no light: no blur", 0, 0, 0, 0.0f, 0},
      {"simple lights only: no blur", 0, 3, 0, 0.0f, 0},
      {"a shadowed light: blurred before it", 1, 0, 0, 0.0f, 1},
      {"three shadowed lights: blurred once", 3, 2, 0, 0.0f, 1},
      {"the shadow-map view: blurred for the view", 0, 0, 4, 0.0f, 1},
      {"the background light's redraw: blurred before its passes", 0, 0, 0, 0.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameLight::showTexture = c.view;
    g_backgroundLightRedrawAlpha = c.redrawAlpha;
    std::vector<GameLight*> lights;
    for (int i = 0; i < c.shadowedLights; ++i) lights.push_back(AddLight(Vector2(-40.0f + 20.0f * i, 0), 30, true));
    for (int i = 0; i < c.simpleLights; ++i) lights.push_back(AddLight(Vector2(-40.0f + 20.0f * i, 20), 30, false));
    Settle();
    rec->ClearRecords();
    Frame();
    const uint32_t pair[] = {Id(t.shadowMap), Id(t.shadowSwap)};
    auto inPair = [&](uint32_t id) { return id == pair[0] || id == pair[1]; };
    int blurs = 0, blurAt = -1, firstReader = -1;
    for (int i = 0; i < static_cast<int>(rec->draws.size()); ++i) {
      const gfx::ResolvedDraw& d = rec->draws[i].state;
      if (inPair(d.target) && inPair(d.textures[0]) && d.target != d.textures[0]) {
        ++blurs;
        blurAt = i;
      } else if (!inPair(d.target) && d.target != Id(t.shadowMap2) && d.textures[0] == Id(t.shadowMap) &&
                 firstReader < 0) {
        firstReader = i;  // the blurred map (the handle after the exchange) drawn elsewhere
      }
    }
    EXPECT_EQ(blurs, c.blurs);
    if (c.blurs > 0) {
      ASSERT_GE(firstReader, 0) << "nothing read the blurred map";
      EXPECT_LT(blurAt, firstReader);
      EXPECT_EQ(rec->draws[blurAt].state.target, Id(t.shadowMap));
    }
    for (GameLight* l : lights) l->Kill();
    Settle();
  }
}


// The single-draw programs overwrite their whole target and a shadow map
// drawn into a light texture stores its own colour (alpha 1), so those draw
// with blending off (the rasteriser then skips reading the target); every
// other draw of the frame blends as before.
TEST_F(LightPipelineTest, OverwritingDrawsRunWithoutBlendingAndLeaveItOn) {
  const LightTargets& t = GameLight::Targets();
  AddLight(Vector2(0, 0), 40, true);
  Settle();
  rec->ClearRecords();
  Frame();
  // Normal mapping is off: the only shaders are the single-draw programs,
  // and the background light's soft composite, which adds to the final map.
  const uint32_t pairs[] = {Id(t.lightTexture), Id(t.lightSwap), Id(t.shadowMap),
                            Id(t.shadowSwap),   Id(t.emissiveMap), Id(t.emissiveSwap)};
  auto in = [](const auto& ids, uint32_t id) { return std::find(std::begin(ids), std::end(ids), id) != std::end(ids); };
  const uint32_t lightPair[] = {Id(t.lightTexture), Id(t.lightSwap)};
  const uint32_t shadowMaps[] = {Id(t.shadowMap), Id(t.shadowMap2)};
  int programDraws = 0, mapDraws = 0;
  for (const auto& d : rec->draws) {
    const bool program = d.state.pixelShader != 0 && in(pairs, d.state.target);
    const bool map = in(lightPair, d.state.target) && in(shadowMaps, d.state.textures[0]) && !program;
    programDraws += program;
    mapDraws += map;
    EXPECT_EQ(d.state.blendEnable, !program && !map)
        << "target " << d.state.target << " shader " << d.state.pixelShader;
  }
  EXPECT_GT(programDraws, 9);  // the nine stretch passes at least
  EXPECT_EQ(mapDraws, 2);      // the light's casters and the background light's
}

// Draws of a ping-pong chain in the light pair: each reads the other of the
// pair and writes one (the start state drawn before them).
struct ChainTest : LightPipelineTest {
  struct Chain {
    std::vector<const RecordingBackend::DrawRecord*> passes;
    uint32_t startTarget = 0;  // the target of the last pair draw before the first pass
  };
  Chain LightPairChain() const {
    const LightTargets& t = GameLight::Targets();
    const uint32_t a = Id(t.lightTexture), b = Id(t.lightSwap);
    auto inPair = [&](uint32_t id) { return id == a || id == b; };
    Chain chain;
    for (const auto& d : rec->draws) {
      if (!inPair(d.state.target)) continue;
      if (inPair(d.state.textures[0]) && d.state.textures[0] != d.state.target) {
        chain.passes.push_back(&d);
      } else if (chain.passes.empty()) {
        chain.startTarget = d.state.target;
      }
    }
    return chain;
  }
};

// A shadowed light's nine stretch passes (through the programs) each read
// what the one before wrote, the first the start state; only the last
// applies the fall-off (a program of its own), and the final light map
// reads the last pass's target.
TEST_F(ChainTest, AShadowedLightsStretchPassesFormOneChainIntoTheFinalMap) {
  g_backgroundLightEnable = false;
  g_emissiveLightEnable = false;
  AddLight(Vector2(10, 0), 40, true);
  Settle();
  rec->ClearRecords();
  Frame();
  const Chain chain = LightPairChain();
  ASSERT_EQ(chain.passes.size(), 9u);
  EXPECT_NE(chain.startTarget, 0u);
  EXPECT_EQ(chain.passes[0]->state.textures[0], chain.startTarget);
  for (std::size_t k = 1; k < chain.passes.size(); ++k) {
    SCOPED_TRACE("pass " + std::to_string(k));
    EXPECT_EQ(chain.passes[k]->state.textures[0], chain.passes[k - 1]->state.target);
  }
  for (std::size_t k = 1; k + 1 < chain.passes.size(); ++k)
    EXPECT_EQ(chain.passes[k]->state.pixelShader, chain.passes[0]->state.pixelShader);
  EXPECT_NE(chain.passes.back()->state.pixelShader, chain.passes[0]->state.pixelShader);
  EXPECT_NE(chain.passes.back()->state.pixelShader, 0u);
  const LightTargets& t = GameLight::Targets();
  int composites = 0;
  for (const auto* d : DrawsInto(Id(t.finalLightMap))) {
    if (d->state.textures[0] != Id(t.lightTexture) && d->state.textures[0] != Id(t.lightSwap)) continue;
    ++composites;
    EXPECT_EQ(d->state.textures[0], chain.passes.back()->state.target);
  }
  EXPECT_EQ(composites, 1);
}

// The vision map: its start state drawn, copied into the partner, then its
// thirteen stretch passes in one chain from it.
TEST_F(ChainTest, TheVisionStretchStartsFromItsStartState) {
  g_backgroundLightEnable = false;
  g_emissiveLightEnable = false;
  g_visionPassEnable = true;
  rec->ClearRecords();
  Frame();
  const Chain chain = LightPairChain();
  ASSERT_EQ(chain.passes.size(), 13u);
  EXPECT_EQ(chain.passes[0]->state.textures[0], chain.startTarget);
  for (std::size_t k = 1; k < chain.passes.size(); ++k) {
    SCOPED_TRACE("pass " + std::to_string(k));
    EXPECT_EQ(chain.passes[k]->state.textures[0], chain.passes[k - 1]->state.target);
  }
  // The picture is multiplied by the last pass's map.
  const auto back = DrawsInto(0);
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.back()->state.textures[0], chain.passes.back()->state.target);
}

// A light's central spot: with a gel the gel texture, white, point-filtered
// and alpha-blended, the filters linear again after it; without one the
// "circle" added. Half size the overbright radius.
TEST_F(LightPipelineTest, TheCentralSpotIsTheGelOrTheCircle) {
  g_backgroundLightEnable = false;
  g_emissiveLightEnable = false;
  Put(render->diffuseTextures[7], 0xFF4080C0u, "gel");
  const uint32_t gelId = Id(render->diffuseTextures[7].texture);
  const uint32_t circleId = Id(render->diffuseTextures[2].texture);
  struct Case {
    const char* name;
    int gel;
    uint32_t texture;
    uint32_t destBlend, filter;
  };
  const Case cases[] = {
      {"a gel: its texture, point-filtered, alpha-blended", 7, gelId, gfx::kBlendInvSrcAlpha, gfx::kFilterPoint},
      {"no gel: the circle, added", 0, circleId, gfx::kBlendOne, gfx::kFilterLinear},
  };
  const LightTargets& t = GameLight::Targets();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameLight* light = AddLight(Vector2(10, 5), 40, false);
    light->cone = 1.0f;  // dynamic without shadows
    light->overbright = 8.0f;
    light->gel = c.gel;
    Settle();
    rec->ClearRecords();
    Frame();
    const auto draws = DrawsInto(Id(t.lightTexture));
    std::size_t spot = draws.size();
    for (std::size_t i = 0; i < draws.size(); ++i)
      if (draws[i]->state.textures[0] == c.texture) spot = i;
    ASSERT_LT(spot, draws.size());
    const gfx::ResolvedDraw& d = draws[spot]->state;
    EXPECT_EQ(d.srcBlend, gfx::kBlendSrcAlpha);
    EXPECT_EQ(d.destBlend, c.destBlend);
    EXPECT_EQ(d.material.diffuse, (gfx::ColorValue{1, 1, 1, 1}));
    EXPECT_EQ(d.samplers[0].minFilter, c.filter);
    EXPECT_EQ(d.samplers[0].magFilter, c.filter);
    // The quad's corners (in its vertices): 10 +- 8 by 5 +- 8.
    const Box box = WorldBox(*draws[spot]);
    EXPECT_NEAR(box.minX, 2.0f, 1e-3f);
    EXPECT_NEAR(box.maxX, 18.0f, 1e-3f);
    EXPECT_NEAR(box.minY, -3.0f, 1e-3f);
    EXPECT_NEAR(box.maxY, 13.0f, 1e-3f);
    // The fall-off after it samples linearly.
    ASSERT_LT(spot + 1, draws.size());
    EXPECT_EQ(draws[spot + 1]->state.samplers[0].minFilter, gfx::kFilterLinear);
    EXPECT_EQ(draws[spot + 1]->state.samplers[0].magFilter, gfx::kFilterLinear);
    light->Kill();
    Settle();
  }
}

// The emissive map's blur: each pass reads the other of the pair (one
// program draw, or the four fixed taps, white at the blur alpha), and the
// glow added to the final map is the last pass's target.
TEST_F(AmbientPassTest, TheEmissiveBlurRunsItsPassesInOneChain) {
  g_backgroundLightEnable = false;
  g_emissiveBlurPassCount = 2;
  g_emissiveBlurAlpha = 0.3f;
  const LightTargets& t = GameLight::Targets();
  for (const bool literal : {false, true}) {
    SCOPED_TRACE(literal ? "fixed-function taps" : "programs");
    GameLight::forceLiteralPasses = literal;
    rec->ClearRecords();
    Frame();
    const uint32_t a = Id(t.emissiveMap), b = Id(t.emissiveSwap);
    std::vector<const RecordingBackend::DrawRecord*> taps;
    for (const auto& d : rec->draws) {
      const bool intoPair = d.state.target == a || d.state.target == b;
      const bool fromPair = d.state.textures[0] == a || d.state.textures[0] == b;
      if (intoPair && fromPair && d.state.target != d.state.textures[0]) taps.push_back(&d);
    }
    const std::size_t perPass = literal ? 4u : 1u;
    ASSERT_EQ(taps.size(), 2 * perPass);
    EXPECT_EQ(taps[perPass]->state.textures[0], taps[0]->state.target);
    if (literal) {
      for (const auto* d : taps) {
        EXPECT_EQ(d->state.material.diffuse, (gfx::ColorValue{1, 1, 1, 0.3f}));
        EXPECT_EQ(d->state.destBlend, gfx::kBlendOne);
      }
    }
    int glows = 0;
    for (const auto* d : DrawsInto(Id(t.finalLightMap))) {
      if (d->state.textures[0] != a && d->state.textures[0] != b) continue;
      ++glows;
      EXPECT_EQ(d->state.textures[0], taps.back()->state.target);
    }
    EXPECT_EQ(glows, 1);
  }
  GameLight::forceLiteralPasses = false;
}

// Cast scale and direction from the console are made usable and written
// back: a NaN scale is the minimum 1.05, a huge one 512; a zero or
// non-finite direction the default (-1, -1), a long one shortened to 512
// along itself, a short one kept.
TEST_F(AmbientPassTest, BadBackgroundCastScalesAndDirectionsAreWrittenBackUsable) {
  g_emissiveLightEnable = false;
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float scale;
    Vector2 direction;
    float expectScale;
    Vector2 expectDirection;
  };
  const Case cases[] = {
      {"NaN scale, zero direction", std::nanf(""), Vector2(0, 0), 1.05f, Vector2(-1, -1)},
      {"infinite scale, infinite direction", inf, Vector2(inf, 1), 512.0f, Vector2(-1, -1)},
      {"huge scale, NaN direction", 1e9f, Vector2(std::nanf(""), 0), 512.0f, Vector2(-1, -1)},
      {"a long direction keeps its angle at 512", 3.0f, Vector2(3e30f, 4e30f), 3.0f, Vector2(307.2f, 409.6f)},
      {"a short direction is kept", 2.0f, Vector2(3, -4), 2.0f, Vector2(3, -4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_backgroundLightCastScale = c.scale;
    g_backgroundLightDirection = c.direction;
    Frame();
    EXPECT_FLOAT_EQ(g_backgroundLightCastScale, c.expectScale);
    EXPECT_NEAR(g_backgroundLightDirection.x, c.expectDirection.x, 1e-3f);
    EXPECT_NEAR(g_backgroundLightDirection.y, c.expectDirection.y, 1e-3f);
  }
}

// A world object that draws a "circle" quad in the shadow pass alone.
class ShadowCaster : public GameObject {
 public:
  explicit ShadowCaster(const Vector2& at) : GameObject(XForm2(at, 0.0f)) {}
  void Render() override {
    if (gRenderPass == RenderPass::Shadow) g_render->DrawQuad(GetXFormWorld(), Vector2(5, 5), Color(0, 0, 0, 1), 2);
  }
};

// Casters are drawn into the shadow map alpha-blended whatever blend the
// frame before left on the device.
TEST_F(LightPipelineTest, CastersDrawAlphaBlendedIntoTheShadowMap) {
  new ShadowCaster(Vector2(10, 0));  // owned by the group
  Settle();
  lighting::SetBlend(gfx::kBlendOne, gfx::kBlendOne);
  rec->ClearRecords();
  Frame();
  const LightTargets& t = GameLight::Targets();
  const uint32_t circle = Id(render->diffuseTextures[2].texture);
  int casters = 0;
  for (const auto& d : rec->draws) {
    if (d.state.textures[0] != circle) continue;
    if (d.state.target != Id(t.shadowMap) && d.state.target != Id(t.shadowSwap)) continue;
    ++casters;
    EXPECT_EQ(d.state.srcBlend, gfx::kBlendSrcAlpha);
    EXPECT_EQ(d.state.destBlend, gfx::kBlendInvSrcAlpha);
  }
  EXPECT_EQ(casters, 1);
}

}  // namespace
