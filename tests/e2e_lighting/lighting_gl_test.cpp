// The lighting passes through the real GL device, read back as pixels: a
// dynamic light without casters equals the simple light's fall-off, an
// occluder's shadow, the blur kernel, the cone mask's level, the emissive
// background and the final multiply over the picture. Needs a display (Xvfb
// with Mesa's software renderer is enough); without one every test skips,
// unless REQUIRE_GL=1 makes that a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/core/game_camera.h"
#include "engine/core/object_group.h"
#include "engine/render/game_render.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_internal.h"
#include "tests/support/gl_light_scene.h"
#include "tests/support/saved_globals.h"

namespace {

using TarvikMath::PI;

using Block = ShadowBox;

// The scene with a 128-texel emissive target and the pipeline's targets made.
struct LightGlTest : GlLightSceneTest {
  void SetUp() override {
    GlLightSceneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved.SaveAll(g_emissiveBackgroundColor, g_emissiveBlurAlpha, g_emissiveBlurPassCount, g_emissiveTextureSize);
    g_emissiveTextureSize = 128.0f;
    GameLight::InitDeviceObjects();
  }

  GameLight* Light(const Vector2& at, float radius, bool shadows) {
    auto* light = new GameLight(XForm2(at, 0.0f), nullptr, Color(1, 1, 1, 1), radius, shadows);
    light->SetXFormWorld(XForm2(at, 0.0f));
    light->SetXFormLast(XForm2(at, 0.0f));
    return light;
  }
  std::vector<unsigned char> Read(gfx::Target t, int* width) { return device->ReadPixels(t, width); }
  // The frame's shadow maps, the first blurred as its first reader blurs it.
  static void ShadowMaps() {
    lighting::RenderShadowMapCasters();
    lighting::BlurShadowMap();
  }
  // The frame's ambient lights with the background light alone on, or the
  // emissive glow alone.
  static void AmbientAlone(bool background) {
    SavedGlobals switches;
    switches.SaveAll(g_backgroundLightEnable, g_emissiveLightEnable);
    g_backgroundLightEnable = background;
    g_emissiveLightEnable = !background;
    GameLight::RenderAmbientLights();
  }
  static int At(const std::vector<unsigned char>& px, int width, int x, int y, int channel = 0) {
    return px[(static_cast<std::size_t>(y) * width + x) * 4 + channel];
  }
  // The fall-off alone: lightMask drawn over a whole target of the size.
  std::vector<unsigned char> MaskReference(int size) {
    const gfx::Target t = device->CreateRenderTarget(size, size);
    device->SetRenderTarget(0, t);
    device->Clear(gfx::kClearTarget, 0xFFFFFFFFu);
    device->SetTransform(gfx::TransformType::View, gfx::Mat4::Identity());
    device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::Identity());
    device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendZero);
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendSrcColor);
    GameLight::SetLightFiltering(true);
    GameLight::DrawTextureQuad(render->GetTexture(5), Color(1, 1, 1, 1), XForm2(), Vector2(1, 1));
    int w = 0;
    std::vector<unsigned char> px = Read(t, &w);
    device->SetRenderTarget(0, device->GetBackBuffer());
    device->ReleaseRenderTarget(t);
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    return px;
  }
};

TEST_F(LightGlTest, DynamicLightWithoutCastersEqualsTheSimpleFallOff) {
  ASSERT_TRUE(render->GetTexture(5));
  GameLight* light = Light(Vector2(0, 0), 100, true);
  ShadowMaps();
  light->RenderDynamicLight();
  int w = 0;
  const std::vector<unsigned char> px = Read(GameLight::Targets().lightTexture, &w);
  const std::vector<unsigned char> ref = MaskReference(256);
  ASSERT_EQ(px.size(), ref.size());
  int worst = 0;
  for (std::size_t i = 0; i < px.size(); ++i) worst = std::max(worst, std::abs(int(px[i]) - int(ref[i])));
  EXPECT_LE(worst, 3);
  EXPECT_GT(At(px, w, 128, 128), 200);  // bright in the middle
}

TEST_F(LightGlTest, AnOccluderCastsAShadowOnItsFarSide) {
  new Block(Vector2(30, 0), Vector2(5, 20));
  GameLight* light = Light(Vector2(0, 0), 100, true);
  g_objectGroup.DeleteDestroyed();
  g_objectGroup.BuildRenderList();
  ShadowMaps();
  light->RenderDynamicLight();
  int w = 0;
  const std::vector<unsigned char> px = Read(GameLight::Targets().lightTexture, &w);
  // x = +60 (behind the block) against x = -60 (open side): 128 +- 77 texels.
  const int behind = At(px, w, 128 + 77, 128), open = At(px, w, 128 - 77, 128);
  EXPECT_LT(behind * 3, open) << "behind " << behind << " open " << open;
  EXPECT_GT(open, 40);
}

TEST_F(LightGlTest, BlurSpreadsOneTexelOverItsFourNeighbours) {
  gfx::Target a = device->CreateRenderTarget(16, 16), b = device->CreateRenderTarget(16, 16);
  device->SetRenderTarget(0, a);
  device->Clear(gfx::kClearTarget, 0xFF000000u);
  device->SetTransform(gfx::TransformType::View, gfx::Mat4::Identity());
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::Identity());
  // Texel (8, 7) from the top: x in [0, 1/8], y in [0, 1/8] in device units.
  GameLight::DrawTextureQuad(gfx::Texture{}, Color(1, 1, 1, 1), XForm2(1.0f / 16.0f, 1.0f / 16.0f, 0.0f),
                             Vector2(1.0f / 16.0f, 1.0f / 16.0f));
  const gfx::Target original = a;
  GameLight::BlurTexture(a, b, Vector2(16, 16), 0.25f, Vector2(1, 1), 1);
  EXPECT_NE(a, original);  // the result is in the texture handle after the swap
  int w = 0;
  const std::vector<unsigned char> px = Read(a, &w);
  EXPECT_NEAR(At(px, w, 8, 7), 128, 2);
  for (const auto& n : {std::pair{7, 7}, std::pair{9, 7}, std::pair{8, 6}, std::pair{8, 8}}) {
    EXPECT_NEAR(At(px, w, n.first, n.second), 32, 2);
  }
  EXPECT_NEAR(At(px, w, 7, 6), 0, 2);
  EXPECT_NEAR(At(px, w, 9, 8), 0, 2);
  device->SetRenderTarget(0, device->GetBackBuffer());
  device->ReleaseRenderTarget(a);
  device->ReleaseRenderTarget(b);
}

TEST_F(LightGlTest, ConeMaskLeavesItsOutsideLevelOnceNotSquared) {
  GameLight* light = Light(Vector2(0, 0), 100, false);
  light->cone = PI / 2.0f;
  light->coneOutsideLevel = 0.5f;
  light->RenderDynamicLight();
  int w = 0;
  const std::vector<unsigned char> px = Read(GameLight::Targets().lightTexture, &w);
  // Facing direction and its opposite, 40 texels from the centre, on both axes.
  const int a = At(px, w, 128, 88), b = At(px, w, 128, 168), c = At(px, w, 88, 128), d = At(px, w, 168, 128);
  const int lit = std::max(std::max(a, b), std::max(c, d));
  const int dark = std::min(std::min(a, b), std::min(c, d));
  EXPECT_GT(lit, 100);
  EXPECT_NEAR(dark, (lit + 1) / 2, 2) << "lit " << lit;
}

TEST_F(LightGlTest, BackgroundLightFillsOpenSpaceAndFadesIntoCasters) {
  // A block right of the view's centre: 32 x 57 texels of half size in the
  // light texture (320 x 180 world units over 256 x 256 texels).
  new Block(Vector2(60, 0), Vector2(40, 40));
  g_objectGroup.DeleteDestroyed();
  g_objectGroup.BuildRenderList();
  ShadowMaps();
  AmbientAlone(true);
  int w = 0;
  const std::vector<unsigned char> px = Read(GameLight::Targets().lightTexture, &w);
  const int open = At(px, w, 40, 128), deep = At(px, w, 176, 128);
  const int edge = std::max(std::max(At(px, w, 150, 128), At(px, w, 202, 128)),
                            std::max(At(px, w, 176, 80), At(px, w, 176, 176)));
  EXPECT_GT(open, 200);
  EXPECT_LT(deep * 2, open) << "deep " << deep << " open " << open;
  EXPECT_GT(edge, deep + 10) << "edge " << edge << " deep " << deep;
}

// Console values out of range reach the background light's first pass as
// the nearest sane value: a cast scale within +-512 (NaN as the 1.05 the
// passes raise it to), a finite direction no longer than 512, (-1, -1) for
// a zero or non-finite one. Through the programs and the fixed passes.
TEST_F(LightGlTest, BackgroundLightTakesBadCastScalesAndDirectionsAsTheNearestSaneValue) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  new Block(Vector2(60, 0), Vector2(40, 40));
  g_objectGroup.DeleteDestroyed();
  g_objectGroup.BuildRenderList();
  SavedGlobals savedBackground;
  savedBackground.SaveAll(g_backgroundLightPassCount, g_backgroundLightCastScale, g_backgroundLightDirection,
                          GameLight::forceLiteralPasses);
  g_backgroundLightPassCount = 4;
  auto picture = [&](float castScale, const Vector2& direction) {
    g_backgroundLightCastScale = castScale;
    g_backgroundLightDirection = direction;
    ShadowMaps();
    AmbientAlone(true);
    int w = 0;
    return Read(GameLight::Targets().lightTexture, &w);
  };
  struct Case {
    const char* name;
    float castScale;
    Vector2 direction;
    float saneCastScale;
    Vector2 saneDirection;
  };
  const Case cases[] = {
      {"a NaN cast scale is the minimum 1.05", nan, Vector2(-1, -1), 1.05f, Vector2(-1, -1)},
      {"an infinite cast scale is 512", inf, Vector2(-0.02f, 0.01f), 512.0f, Vector2(-0.02f, 0.01f)},
      {"1e30 is 512", 1e30f, Vector2(-0.02f, 0.01f), 512.0f, Vector2(-0.02f, 0.01f)},
      {"minus infinity is -512", -inf, Vector2(-0.02f, 0.01f), -512.0f, Vector2(-0.02f, 0.01f)},
      {"-1e30 is -512", -1e30f, Vector2(-0.02f, 0.01f), -512.0f, Vector2(-0.02f, 0.01f)},
      {"a zero direction is the default (-1, -1)", 2.0f, Vector2(0, 0), 2.0f, Vector2(-1, -1)},
      {"a NaN direction is the default", 2.0f, Vector2(nan, 0.5f), 2.0f, Vector2(-1, -1)},
      {"an infinite direction is the default", 2.0f, Vector2(0.0f, -inf), 2.0f, Vector2(-1, -1)},
      {"a direction of 1e30 is cut to a length of 512", 2.0f, Vector2(1e30f, 0.0f), 2.0f, Vector2(512, 0)},
      // 512 / sqrt(2) = 362.0387 along each axis.
      {"a diagonal direction of 1e30 keeps its angle", 2.0f, Vector2(1e30f, -1e30f), 2.0f,
       Vector2(362.0387f, -362.0387f)},
  };
  for (const bool literal : {false, true}) {
    GameLight::forceLiteralPasses = literal;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (literal ? ", fixed passes" : ", programs"));
      const std::vector<unsigned char> bad = picture(c.castScale, c.direction);
      EXPECT_TRUE(std::isfinite(g_backgroundLightCastScale));
      EXPECT_TRUE(std::isfinite(g_backgroundLightDirection.x) && std::isfinite(g_backgroundLightDirection.y));
      const std::vector<unsigned char> sane = picture(c.saneCastScale, c.saneDirection);
      ASSERT_EQ(bad.size(), sane.size());
      int worst = 0;
      for (std::size_t i = 0; i < bad.size(); ++i) worst = std::max(worst, std::abs(bad[i] - sane[i]));
      EXPECT_LE(worst, 1);
    }
  }
}

// A caster of the vision pass (pass 4), as the terrain's front layer is.
class SightBlock : public Block {
 public:
  using Block::Block;
  void RenderPass4() override { Render(); }
};

TEST_F(LightGlTest, VisionMapIsDarkBehindACaster) {
  new SightBlock(Vector2(40, 0), Vector2(5, 20));
  g_objectGroup.DeleteDestroyed();
  g_objectGroup.BuildRenderList();
  saved.SaveAll(g_visionPassEnable);
  g_visionPassEnable = true;
  GameLight::RenderVision();
  int w = 0;
  const std::vector<unsigned char> px = Read(GameLight::Targets().lightTexture, &w);
  // 100 world units each side of the focus (the map spans +-150 over 256).
  const int behind = At(px, w, 128 + 85, 128), open = At(px, w, 128 - 85, 128);
  EXPECT_GT(open, 100);
  EXPECT_LT(behind * 2, open) << "behind " << behind << " open " << open;
}

TEST_F(LightGlTest, FinalMultiplyAndEmissiveBackground) {
  g_backgroundLightEnable = false;
  struct Case {
    const char* name;
    Color ambient;
    bool emissive;
    int expected;
  };
  const Case cases[] = {
      {"ambient white leaves the picture", Color(1, 1, 1, 1), false, 200},
      {"ambient 0.5 halves it", Color(0.5f, 0.5f, 0.5f, 1), false, 100},
      {"emissive background 0.5 adds half a light", Color(0, 0, 0, 1), true, 100},
  };
  const gfx::Target picture = device->CreateRenderTarget(512, 288);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_ambientLightColor = c.ambient;
    g_emissiveLightEnable = c.emissive;
    g_emissiveBackgroundColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
    g_emissiveBlurAlpha = 0.25f;
    g_emissiveBlurPassCount = 2;
    GameLight::GlobalUpdate();
    device->SetRenderTarget(0, picture);
    device->Clear(gfx::kClearTarget, 0xFFC8C8C8u);  // 200
    camera->PrepareForRenderInterpolated();
    GameLight::GlobalRender();
    int w = 0;
    const std::vector<unsigned char> px = Read(picture, &w);
    EXPECT_NEAR(At(px, w, 256, 144), c.expected, 4);
    EXPECT_NEAR(At(px, w, 20, 20), c.expected, 4);
    device->SetRenderTarget(0, device->GetBackBuffer());
  }
  device->ReleaseRenderTarget(picture);
}


// The single-draw programs against the fixed-function sequences they stand
// for, on a scene with casters: within 3/255, and only a few texels above 2.
struct FusedGlTest : LightGlTest {
  // worstAllowed: the stretch's nine multiplies carry the rasteriser's own
  // filter-weight rounding of the magnified quad, which a program's
  // computed coordinates do not share exactly (up to 6/255 at soft shadow
  // edges, on about 0.01% of the values).
  template <typename Pass>
  void Compare(const char* name, Pass pass, gfx::Target (*result)(), int worstAllowed = 3) {
    SCOPED_TRACE(name);
    GameLight::forceLiteralPasses = true;
    pass();
    int w = 0;
    const std::vector<unsigned char> literal = Read(result(), &w);
    GameLight::forceLiteralPasses = false;
    pass();
    const std::vector<unsigned char> fused = Read(result(), &w);
    ASSERT_EQ(literal.size(), fused.size());
    int worst = 0, above2 = 0;
    for (std::size_t i = 0; i < literal.size(); ++i) {
      const int d = std::abs(int(literal[i]) - int(fused[i]));
      worst = std::max(worst, d);
      above2 += d > 2;
    }
    EXPECT_LE(worst, worstAllowed);
    EXPECT_LE(above2, static_cast<int>(literal.size() / 2000) + 8) << "worst " << worst;
  }
};

TEST_F(FusedGlTest, ProgramsEqualTheFixedFunctionPasses) {
  const LightTargets& t = GameLight::Targets();
  ASSERT_TRUE(t.stretchProgram && t.blurProgram && t.backgroundPassProgram) << "a program did not compile";
  new Block(Vector2(30, 0), Vector2(5, 20));
  new Block(Vector2(-20, 30), Vector2(15, 4));
  GameLight* light = Light(Vector2(0, 0), 100, true);
  g_objectGroup.DeleteDestroyed();
  g_objectGroup.BuildRenderList();
  Compare("shadow map blur", [] { ShadowMaps(); }, [] { return GameLight::Targets().shadowMap; });
  ShadowMaps();
  Compare("shadow stretch", [&] { light->RenderDynamicLight(); }, [] { return GameLight::Targets().lightTexture; },
          6);
  {
    // Without the fall-off forms of the last pass its plain form runs and
    // the fall-off is drawn after it.
    LightTargets& targets = GameLight::Targets();
    const gfx::PixelShader falloff = targets.stretchFalloffProgram, fetchFalloff = targets.stretchFetchFalloffProgram;
    targets.stretchFalloffProgram = targets.stretchFetchFalloffProgram = gfx::PixelShader{};
    Compare("shadow stretch, the fall-off drawn apart", [&] { light->RenderDynamicLight(); },
            [] { return GameLight::Targets().lightTexture; }, 6);
    targets.stretchFalloffProgram = falloff;
    targets.stretchFetchFalloffProgram = fetchFalloff;
  }
  // Two passes run in one draw: even and odd counts, the cap, a shift
  // capped where it leaves the target, and a direction too far for the
  // paired draw (single passes then).
  struct BackgroundCase {
    const char* name;
    int passes;
    float castScale;
    Vector2 direction;
  };
  const BackgroundCase backgrounds[] = {
      {"background passes: ten in five paired draws", 10, 2.0f, Vector2(-1, -1)},
      {"background passes: three, the last alone", 3, 2.0f, Vector2(-1, -1)},
      {"background passes: one", 1, 2.0f, Vector2(-1, -1)},
      {"background passes: a huge count, capped at 64", 100000, 2.0f, Vector2(-1, -1)},
      {"background passes: a huge cast scale, the shift capped", 4, 1e6f, Vector2(0.02f, -0.03f)},
      {"background passes: sideways, shifts along the rows", 6, 3.0f, Vector2(1.5f, 0.0f)},
      {"background passes: a direction beyond the paired draw's range", 4, 2.0f, Vector2(3000.0f, 0.0f)},
  };
  SavedGlobals savedBackground;
  savedBackground.SaveAll(g_backgroundLightPassCount, g_backgroundLightCastScale, g_backgroundLightDirection);
  for (const BackgroundCase& c : backgrounds) {
    g_backgroundLightPassCount = c.passes;
    g_backgroundLightCastScale = c.castScale;
    g_backgroundLightDirection = c.direction;
    Compare(c.name, [] { AmbientAlone(true); }, [] { return GameLight::Targets().lightTexture; },
            2);
  }
  savedBackground.Restore();
  // The soft composite's four copies, added over a grey final map.
  Compare("background composite", [this] {
    device->SetRenderTarget(0, GameLight::Targets().finalLightMap);
    device->Clear(gfx::kClearTarget, 0xFF303030u);
    AmbientAlone(true);
  }, [] { return GameLight::Targets().finalLightMap; });
  // Blurs over a few bright blocks and a texel-wide line at the edge: the
  // emissive glow's (taps three quarters of a texel away, texel fetches)
  // and the vision map's (a texel and a half away, filtered reads).
  struct BlurCase {
    const char* name;
    float alpha, size;
    int passes;
  };
  const BlurCase blurs[] = {{"emissive blur", 0.5f, 1.5f, 2}, {"vision blur", 0.25f, 3.0f, 2}};
  static gfx::Target blurred;
  gfx::Target a = device->CreateRenderTarget(64, 48), b = device->CreateRenderTarget(64, 48);
  for (const BlurCase& c : blurs) {
    Compare(c.name, [&] {
      device->SetRenderTarget(0, a);
      device->Clear(gfx::kClearTarget, 0xFF102030u);
      device->SetTransform(gfx::TransformType::View, gfx::Mat4::Identity());
      device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::Identity());
      GameLight::SetLightFiltering(false);
      device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
      device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
      GameLight::DrawTextureQuad(gfx::Texture{}, Color(1, 0.8f, 0.3f, 1), XForm2(-0.5f, 0.2f, 0.0f),
                                 Vector2(0.2f, 0.3f));
      GameLight::DrawTextureQuad(gfx::Texture{}, Color(0.4f, 1, 0.9f, 1), XForm2(0.6f, -0.5f, 0.0f),
                                 Vector2(0.4f, 0.1f));
      GameLight::DrawTextureQuad(gfx::Texture{}, Color(1, 1, 1, 1), XForm2(0.97f, 0.0f, 0.0f),
                                 Vector2(1.0f / 64, 1.0f));
      GameLight::SetLightFiltering(true);
      GameLight::BlurTexture(a, b, Vector2(64, 48), c.alpha, Vector2(c.size, c.size), c.passes);
      blurred = a;
    }, [] { return blurred; });
  }
  device->SetRenderTarget(0, device->GetBackBuffer());
  device->ReleaseRenderTarget(a);
  device->ReleaseRenderTarget(b);
  GameLight::forceLiteralPasses = false;
}


// On flat normals and a black specular buffer the built-in shaders give
// what the fixed path gives, so switching normal mapping on changes only
// what has normal maps.
TEST_F(LightGlTest, NormalMappedLightOnFlatNormalsEqualsTheFixedPath) {
  g_emissiveLightEnable = false;
  g_ambientLightColor = Color(0, 0, 0, 1);
  const float savedBlur = g_backgroundLightBlurSize;
  g_backgroundLightBlurSize = 0.0f;  // the shaded composite is one quad, as the unblurred one
  GameLight* light = Light(Vector2(10, 5), 60, false);
  g_objectGroup.DeleteDestroyed();
  auto finalMap = [&](bool normalMapping, bool background) {
    g_normalMappingEnable = normalMapping;
    g_backgroundLightEnable = background;
    render->InitDeviceObjects();
    GameLight::InitDeviceObjects();
    EXPECT_EQ(g_normalMappingEnable, normalMapping) << "a built-in shader did not compile";
    if (normalMapping) {
      EXPECT_TRUE(GameLight::Targets().shadowLightShader && GameLight::Targets().normalBuffer);
    }
    g_objectGroup.BuildRenderList();
    GameLight::GlobalUpdate();
    int w = 0;
    return Read(GameLight::Targets().finalLightMap, &w);
  };
  for (bool background : {false, true}) {
    SCOPED_TRACE(background ? "with the background light" : "one light");
    const std::vector<unsigned char> fixed = finalMap(false, background);
    const std::vector<unsigned char> shaded = finalMap(true, background);
    ASSERT_EQ(fixed.size(), shaded.size());
    int worst = 0, lit = 0;
    for (std::size_t i = 0; i < fixed.size(); ++i) {
      worst = std::max(worst, std::abs(int(fixed[i]) - int(shaded[i])));
      lit += fixed[i] > 20;
    }
    // The fixed path's per-vertex colour and the program's per-pixel one
    // round apart by up to 4/255 on the brightest texels.
    EXPECT_LE(worst, 4);
    EXPECT_GT(lit, 100);  // the light is in the map at all
  }
  g_backgroundLightBlurSize = savedBlur;
  light->Kill();
}


// A square whose normal map holds one normal: drawn white in the colour
// pass, the normal in the normal-map pass (through the render core's
// normal-map shader, unturned at angle 0).
class NormalPlate : public GameObject {
 public:
  static constexpr GameTextureID kTexture = 60;
  NormalPlate(const Vector2& at, float half) : GameObject(XForm2(at, 0.0f)), half_(half) {
    SetXFormWorld(XForm2(at, 0.0f));
    SetXFormLast(XForm2(at, 0.0f));
  }
  void Render() override { g_render->DrawQuad(GetXFormWorld(), Vector2(half_, half_), Color(1, 1, 1, 1), kTexture); }

 private:
  float half_;
};

// Fills the plate texture's slots: white diffuse, the normal encoded.
void LoadPlateTextures(GameRender& render, gfx::Device& device, float nx, float ny, float nz) {
  const uint32_t encoded = GameLight::EncodeNormalColor(nx, ny, nz, 1.0f);
  const unsigned char normal[4] = {static_cast<unsigned char>(encoded >> 16), static_cast<unsigned char>(encoded >> 8),
                                   static_cast<unsigned char>(encoded), 255};
  std::vector<unsigned char> white(4 * 4 * 4, 255), normals;
  for (int i = 0; i < 16; ++i) normals.insert(normals.end(), normal, normal + 4);
  for (auto* slot : {&render.diffuseTextures[NormalPlate::kTexture], &render.normalTextures[NormalPlate::kTexture]}) {
    if (slot->texture) device.ReleaseTexture(slot->texture);
  }
  render.diffuseTextures[NormalPlate::kTexture] = {"plate", device.CreateTexture(4, 4, white.data())};
  render.normalTextures[NormalPlate::kTexture] = {"plate_n", device.CreateTexture(4, 4, normals.data())};
}

// A normal tilted toward the light brightens the surface beyond what the
// flat path gives; the same tilt on the light's other side, away from it,
// darkens it. Two plates left and right of the light, both turned toward +x.
TEST_F(LightGlTest, NormalTiltedTowardTheLightBrightensThatSide) {
  g_emissiveLightEnable = false;
  g_backgroundLightEnable = false;
  g_ambientLightColor = Color(0, 0, 0, 1);
  const Vector2 at(10, 5);
  GameLight* light = Light(at, 60, false);
  light->height = 20.0f;  // low over the plane, so a tilt turns the surface well toward or away from it
  const float d = 20.0f;
  auto* toward = new NormalPlate(at + Vector2(-d, 0), 6.0f);  // left of the light, facing right: toward it
  auto* away = new NormalPlate(at + Vector2(d, 0), 6.0f);     // right of the light, facing right: away
  g_objectGroup.DeleteDestroyed();
  LoadPlateTextures(*render, *device, 0.6f, 0.0f, 0.8f);

  struct Map {
    std::vector<unsigned char> px;
    int width = 0;
  };
  auto finalMap = [&](bool normalMapping) {
    g_normalMappingEnable = normalMapping;
    render->InitDeviceObjects();
    GameLight::InitDeviceObjects();
    EXPECT_EQ(g_normalMappingEnable, normalMapping) << "a built-in shader did not compile";
    g_objectGroup.BuildRenderList();
    GameLight::GlobalUpdate();
    Map m;
    m.px = Read(GameLight::Targets().finalLightMap, &m.width);
    return m;
  };
  const Map fixed = finalMap(false);
  const Map shaded = finalMap(true);
  ASSERT_EQ(fixed.px.size(), shaded.px.size());
  ASSERT_GT(fixed.width, 0);
  const int height = static_cast<int>(fixed.px.size() / 4 / fixed.width);

  // The final map's texel of a world point (its view: centre, half size;
  // rows run down).
  Vector2 half;
  const XForm2 view = GameLight::GetLightMapCamera(Vector2(float(fixed.width), float(height)), &half);
  auto texel = [&](const Vector2& p) {
    const int x = static_cast<int>((p.x - view.x + half.x) / (2.0f * half.x) * fixed.width);
    const int y = static_cast<int>((view.y + half.y - p.y) / (2.0f * half.y) * height);
    return std::pair<int, int>(x, y);
  };
  struct Probe {
    const char* name;
    Vector2 where;
    int fixed = 0, shaded = 0;
  };
  Probe probes[] = {{"toward the light", toward->GetXFormWorld().GetPosition()},
                    {"away from the light", away->GetXFormWorld().GetPosition()},
                    {"flat, above the light", at + Vector2(0, d)}};
  for (Probe& p : probes) {
    const auto [x, y] = texel(p.where);
    ASSERT_TRUE(x >= 0 && y >= 0 && x < fixed.width && y < height) << p.name;
    p.fixed = At(fixed.px, fixed.width, x, y);
    p.shaded = At(shaded.px, shaded.width, x, y);
    std::printf("%s: fixed %d shaded %d\n", p.name, p.fixed, p.shaded);
  }
  // The same distance from the light: the flat path lights all three alike.
  EXPECT_NEAR(probes[0].fixed, probes[1].fixed, 10);
  EXPECT_GT(probes[0].fixed, 40);
  EXPECT_GT(probes[0].shaded, probes[0].fixed + 20) << probes[0].name;
  EXPECT_LT(probes[1].shaded, probes[1].fixed - 20) << probes[1].name;
  EXPECT_NEAR(probes[2].shaded, probes[2].fixed, 4) << probes[2].name;
  toward->Kill();
  away->Kill();
  light->Kill();
}


// A light whose halo glows in the emissive pass.
GameLight* HaloLight(const Vector2& at, float radius, float halo) {
  auto* light = new GameLight(XForm2(at, 0.0f), nullptr, Color(1, 0.8f, 0.6f, 1), radius, false);
  light->SetXFormWorld(XForm2(at, 0.0f));
  light->SetXFormLast(XForm2(at, 0.0f));
  light->halo = halo;
  return light;
}

// The frame builds both screen-wide maps before adding either: the final
// light map equals the one the separate passes (background light, then the
// emissive glow, each adding on its own) leave, through the programs and
// through the fixed-function passes.
TEST_F(LightGlTest, SharedCompositesEqualTheSeparatePasses) {
  SavedGlobals more;
  more.SaveAll(GameLight::forceLiteralPasses, g_emissiveBlurSize);
  new Block(Vector2(40, 0), Vector2(10, 30));
  new Block(Vector2(-60, 20), Vector2(25, 6));
  HaloLight(Vector2(-30, -20), 60, 12);
  HaloLight(Vector2(70, 40), 40, 20);
  g_objectGroup.DeleteDestroyed();
  g_ambientLightColor = Color(0.1f, 0.1f, 0.1f, 1);
  g_emissiveBackgroundColor = Color(0.05f, 0.1f, 0.05f, 1);
  g_emissiveBlurAlpha = 0.5f;
  g_emissiveBlurSize = 1.5f;
  g_emissiveBlurPassCount = 2;
  auto finalMap = [this](bool background, bool emissive) {
    g_objectGroup.BuildRenderList();
    g_backgroundLightEnable = background;
    g_emissiveLightEnable = emissive;
    GameLight::GlobalUpdate();
    int w = 0;
    return Read(GameLight::Targets().finalLightMap, &w);
  };
  for (bool literal : {false, true}) {
    SCOPED_TRACE(literal ? "fixed-function passes" : "programs");
    GameLight::forceLiteralPasses = literal;
    const std::vector<unsigned char> lightsOnly = finalMap(false, false);
    const std::vector<unsigned char> shared = finalMap(true, true);
    // The lights alone, then each pass adding its own composite.
    finalMap(false, false);
    AmbientAlone(true);
    AmbientAlone(false);
    int w = 0;
    const std::vector<unsigned char> separate = Read(GameLight::Targets().finalLightMap, &w);
    ASSERT_EQ(shared.size(), separate.size());
    int worst = 0, added = 0;
    for (std::size_t i = 0; i < shared.size(); ++i) {
      worst = std::max(worst, std::abs(int(shared[i]) - int(separate[i])));
      added = std::max(added, int(shared[i]) - int(lightsOnly[i]));
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(added, 50) << "the composites added nothing";
  }
  more.Restore();
  device->SetRenderTarget(0, device->GetBackBuffer());
}


// The frame blurs the shadow map only when its first shadowed light needs
// it: that light's texture equals the one drawn after the shadow-map pass
// blurred at once.
TEST_F(LightGlTest, ShadowedLightAfterTheDeferredBlurEqualsTheEagerOne) {
  g_backgroundLightEnable = false;  // it reuses the light texture
  g_emissiveLightEnable = false;
  new Block(Vector2(30, 0), Vector2(5, 20));
  new Block(Vector2(-20, 30), Vector2(15, 4));
  GameLight* light = Light(Vector2(0, 0), 100, true);
  g_objectGroup.DeleteDestroyed();
  g_objectGroup.BuildRenderList();
  GameLight::GlobalUpdate();
  ASSERT_EQ(GameLight::dynamicLightCount, 1);
  int w = 0;
  const std::vector<unsigned char> deferred = Read(GameLight::Targets().lightTexture, &w);
  ShadowMaps();
  light->RenderDynamicLight();
  const std::vector<unsigned char> eager = Read(GameLight::Targets().lightTexture, &w);
  ASSERT_EQ(deferred.size(), eager.size());
  int worst = 0;
  for (std::size_t i = 0; i < eager.size(); ++i) worst = std::max(worst, std::abs(int(eager[i]) - int(deferred[i])));
  EXPECT_LE(worst, 1);
  // The unblurred map casts harder edges: the comparison would see it.
  const int behind = At(eager, w, 128 + 77, 128), open = At(eager, w, 128 - 77, 128);
  EXPECT_LT(behind * 3, open);
  device->SetRenderTarget(0, device->GetBackBuffer());
}

}  // namespace
