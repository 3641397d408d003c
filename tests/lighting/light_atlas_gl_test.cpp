// The dynamic lights' atlas through the real GL device, read back: a frame
// whose lights share their passes in tiles of one atlas pair gives the
// final light map of the frame that draws each light alone, and a viewport
// keeps a draw inside its rectangle. Needs a display (Xvfb with Mesa's
// software renderer is enough); without one every test skips, unless
// REQUIRE_GL=1 makes that a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/object_group.h"
#include "engine/render/game_render.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_internal.h"
#include "tests/support/gl_light_scene.h"

namespace {

using TarvikMath::PI;

using Caster = ShadowBox;

// The scene without the background light or the emissive glow, over a dim
// ambient.
struct LightAtlasGlTest : GlLightSceneTest {
  void SetUp() override {
    GlLightSceneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved.SaveAll(g_maxDynamicLights, lighting::perLightPasses);
    g_backgroundLightEnable = false;
    g_emissiveLightEnable = false;
    g_ambientLightColor = Color(0.05f, 0.05f, 0.05f, 1.0f);
  }

  // The pipeline's targets made for a budget of `tiles` dynamic lights.
  void MakeTargets(int tiles) {
    g_maxDynamicLights = tiles;
    GameLight::InitDeviceObjects();
    const LightTargets& t = GameLight::Targets();
    ASSERT_TRUE(t.lightAtlas) << "no atlas for " << tiles << " lights";
    // Rows of eight: the tiles' rows are placed as well as their columns.
    EXPECT_EQ(t.atlasColumns, std::min(tiles, 8));
    EXPECT_EQ(t.atlasRows, (tiles + 7) / 8);
  }

  // The final light map of one frame, through the atlas or light by light.
  std::vector<unsigned char> FinalMap(bool perLight) {
    lighting::perLightPasses = perLight;
    g_objectGroup.BuildRenderList();
    GameLight::GlobalUpdate();
    lighting::perLightPasses = false;
    int w = 0;
    std::vector<unsigned char> px = device->ReadPixels(GameLight::Targets().finalLightMap, &w);
    device->SetRenderTarget(0, device->GetBackBuffer());
    return px;
  }
};

GameLight* AddLight(const Vector2& at, float radius, bool shadows, const Color& colour, float angle = 0.0f) {
  auto* light = new GameLight(XForm2(at, angle), nullptr, colour, radius, shadows);
  light->SetXFormWorld(XForm2(at, angle));
  light->SetXFormLast(XForm2(at, angle));
  return light;
}

// n lights over the view (+-133 x +-75): a row of overlapping ones, some
// on or past the view's edges, every seventh outside the final light map's
// view (+-160 x +-90) with its square reaching in, every third a cone (one
// in four of those without shadows), some with a central spot, in varied
// colours.
void AddLights(int n) {
  for (int i = 0; i < n; ++i) {
    const float x = -140.0f + static_cast<float>((i * 37) % 281);
    const float y = -80.0f + static_cast<float>((i * 53) % 161);
    const bool edge = i % 5 == 4;
    const bool outside = i % 7 == 6;
    Vector2 at = edge ? Vector2(i % 2 ? 135.0f : -135.0f, y) : Vector2(x, y);
    // Every other one above the view lies past the shadow maps' square
    // (+-480 x +-270) and reaches into the view from there.
    const bool far = i % 14 == 13;
    if (outside) at = i % 2 ? Vector2(x * 0.5f, far ? 300.0f : 130.0f) : Vector2(-200.0f, y);
    const Color colour(0.3f + 0.1f * static_cast<float>(i % 7), 1.0f - 0.08f * static_cast<float>(i % 9),
                       0.5f + 0.05f * static_cast<float>(i % 10), 0.6f + 0.04f * static_cast<float>(i % 10));
    const bool cone = i % 3 == 2 && !outside;
    const float radius = far ? 320.0f : outside ? 110.0f : 40.0f + static_cast<float>((i * 17) % 70);
    GameLight* light = AddLight(at, radius, !(cone && i % 4 == 0), colour, 0.7f * static_cast<float>(i));
    if (cone) {
      light->cone = PI / 3.0f;
      light->coneFade = i % 2 ? PI / 8.0f : 0.0f;
      light->coneOutsideLevel = 0.1f;
    }
    if (i % 4 == 1) light->overbright = 6.0f;
  }
}

void AddCasters() {
  new Caster(Vector2(30, 0), Vector2(5, 20));
  new Caster(Vector2(-60, 25), Vector2(25, 6));
  new Caster(Vector2(100, -40), Vector2(8, 8));
  new Caster(Vector2(-120, -50), Vector2(4, 30));
}

int LargestDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

TEST_F(LightAtlasGlTest, TheAtlasFrameEqualsTheFrameOfLightsDrawnAlone) {
  struct Case {
    const char* name;
    int lights;
    int tiles;  // the budget the atlas is made for
  };
  const Case cases[] = {
      {"one light", 1, 40},
      {"two lights", 2, 40},
      {"ten lights", 10, 40},
      {"forty lights in one atlas", 40, 40},
      // The frame's budget raised past the atlas: batches of 16, 16 and 8.
      {"forty lights in three batches", 40, 16},
      // A last batch of one light alone.
      {"seventeen lights, the last alone", 17, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTargets(c.tiles);
    g_maxDynamicLights = 40;
    AddCasters();
    AddLights(c.lights);
    g_objectGroup.DeleteDestroyed();
    ASSERT_TRUE(lighting::AtlasActive());
    const std::vector<unsigned char> atlas = FinalMap(false);
    const int drawn = GameLight::dynamicLightCount;
    const std::vector<unsigned char> alone = FinalMap(true);
    EXPECT_EQ(GameLight::dynamicLightCount, drawn);
    // A cone at the view's edge may point away from it: at most one in ten.
    EXPECT_GE(drawn, c.lights - c.lights / 10);
    EXPECT_LE(LargestDifference(atlas, alone), 1);
    // The lights add something: a frame of nothing would compare equal too.
    int brightest = 0;
    for (std::size_t i = 0; i < atlas.size(); i += 4) brightest = std::max(brightest, int(atlas[i + 1]));
    EXPECT_GT(brightest, 100);
    NewWorld();
    GameLight::ReleaseDeviceObjects();
  }
}

// A 256 x 256 light mask whose texels (0xAARRGGBB) come from their distance
// from the centre (in texels) and their column and row.
using MaskTexel = uint32_t (*)(float distance, int x, int y);
gfx::Texture MakeMask(gfx::Device* device, MaskTexel texel) {
  const int size = 256;
  std::vector<unsigned char> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(static_cast<float>(x) + 0.5f - 128.0f, static_cast<float>(y) + 0.5f - 128.0f);
      unsigned char* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      const uint32_t argb = texel(d, x, y);
      p[0] = static_cast<unsigned char>(argb >> 16);
      p[1] = static_cast<unsigned char>(argb >> 8);
      p[2] = static_cast<unsigned char>(argb);
      p[3] = static_cast<unsigned char>(argb >> 24);
    }
  }
  return device->CreateTexture(size, size, rgba.data());
}

// Light masks of other shapes (a replaced "lightMask"): a light's square
// in the final map shows its own light only, up to its edges, also in a
// second frame whose lights moved over tiles the first one left filled.
// The composite's filter reads across the square's edge: a light drawn
// alone wraps to its own texture's other side, a tile must not read its
// neighbour.
TEST_F(LightAtlasGlTest, AnyLightMaskGivesTheFrameOfLightsDrawnAlone) {
  struct Case {
    const char* name;
    MaskTexel texel;
    // Whether the lights still share the atlas (a mask black on the
    // square's two outer rings) or each is drawn alone.
    bool shared;
  };
  const Case cases[] = {
      // Full until 100 texels, then black.
      {"hard disc", [](float d, int, int) -> uint32_t { return d < 100.0f ? 0xFFFFFFFFu : 0xFF000000u; }, true},
      // Lit to the square's edges.
      {"lit corners", [](float d, int, int) -> uint32_t { return d < 60.0f ? 0xFFFFFFFFu : 0xFFA0A0A0u; }, false},
      // Lit to the corners but for the two outer rings of texels.
      {"black outer rings", [](float d, int x, int y) -> uint32_t {
         const bool ring = x < 2 || y < 2 || x > 253 || y > 253;
         return ring ? 0xFF000000u : d < 60.0f ? 0xFFFFFFFFu : 0xFFA0A0A0u;
       },
       true},
      // A small disc and one texel on the second ring lit blue only, fully
      // transparent (the fall-off multiplies by the colour alone).
      {"one blue edge texel", [](float d, int x, int y) -> uint32_t {
         return x == 1 && y == 250 ? 0x000000FFu : d < 40.0f ? 0xFFFFFFFFu : 0xFF000000u;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTargets(16);
    GameTextureSlot& slot = render->diffuseTextures[5];
    const gfx::Texture builtIn = slot.texture;
    slot.texture = MakeMask(device, c.texel);
    ASSERT_TRUE(slot.texture);
    AddCasters();
    AddLights(10);
    g_objectGroup.DeleteDestroyed();
    EXPECT_LE(LargestDifference(FinalMap(false), FinalMap(true)), 1) << "first frame";
    EXPECT_EQ(GameLight::Targets().maskEdgeBlack, c.shared);
    // Every light moved: tiles now hold other lights than last frame.
    for (GameObject* o : g_objectGroup.GetObjects()) {
      auto* light = dynamic_cast<GameLight*>(o);
      if (!light) continue;
      const XForm2 moved(light->GetXFormWorld().GetPosition() + Vector2(23.0f, -11.0f), light->GetXFormWorld().angle);
      light->SetXFormWorld(moved);
      light->SetXFormLast(moved);
      light->radius *= 1.3f;
    }
    const std::vector<unsigned char> atlas = FinalMap(false);
    EXPECT_LE(LargestDifference(atlas, FinalMap(true)), 1) << "second frame";
    int brightest = 0;
    for (std::size_t i = 0; i < atlas.size(); i += 4) brightest = std::max(brightest, int(atlas[i + 1]));
    EXPECT_GT(brightest, 100);
    device->ReleaseTexture(slot.texture);
    slot.texture = builtIn;
    NewWorld();
    GameLight::ReleaseDeviceObjects();
  }
}

// The textures reloaded (a focus change, a key) with another mask: it is
// checked again.
TEST_F(LightAtlasGlTest, AReloadedMaskIsCheckedAgain) {
  MakeTargets(16);
  GameTextureSlot& slot = render->diffuseTextures[5];
  render->ReleaseTextures();
  render->LoadTexture("circle", 2);
  slot.texture = MakeMask(device, [](float d, int, int) -> uint32_t { return d < 100.0f ? 0xFFFFFFFFu : 0xFF000000u; });
  AddCasters();
  AddLights(10);
  g_objectGroup.DeleteDestroyed();
  FinalMap(false);
  ASSERT_TRUE(GameLight::Targets().maskEdgeBlack);
  render->ReleaseTextures();
  render->LoadTexture("circle", 2);
  slot.texture = MakeMask(device, [](float d, int, int) -> uint32_t { return d < 60.0f ? 0xFFFFFFFFu : 0xFFA0A0A0u; });
  EXPECT_LE(LargestDifference(FinalMap(false), FinalMap(true)), 1);
  EXPECT_FALSE(GameLight::Targets().maskEdgeBlack);
  render->ReleaseTextures();
  render->LoadTexture("lightMask", 5);
  render->LoadTexture("circle", 2);
}

// A faint light in the tile beside a light whose spot fills its square:
// what reaches the final map around the faint light is its own light only.
TEST_F(LightAtlasGlTest, ALightBesideABrightOneGetsNoneOfItsLight) {
  MakeTargets(4);
  AddCasters();
  GameLight* faint = AddLight(Vector2(-80, 0), 50, true, Color(0.1f, 0.1f, 0.1f, 1.0f));
  GameLight* bright = AddLight(Vector2(80, 0), 50, true, Color(1, 1, 1, 1));
  bright->overbright = 80.0f;
  g_objectGroup.DeleteDestroyed();
  const std::vector<unsigned char> both = FinalMap(false);
  bright->color.a = 0.0f;  // not drawn at all
  const std::vector<unsigned char> faintAlone = FinalMap(true);
  bright->color.a = 1.0f;
  faint->color.a = 0.0f;
  const std::vector<unsigned char> brightAlone = FinalMap(true);
  // The final map is 256 x 144 over +-160 x +-90: the faint light's square
  // is x 0..96, the bright one's 160..256 (columns from the left).
  const int width = 256;
  int worstFaint = 0, worstBright = 0;
  for (int y = 0; y < 144; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int ch = 0; ch < 3; ++ch) {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4 + ch;
        if (x < 120) worstFaint = std::max(worstFaint, std::abs(int(both[i]) - int(faintAlone[i])));
        if (x >= 136) worstBright = std::max(worstBright, std::abs(int(both[i]) - int(brightAlone[i])));
      }
    }
  }
  EXPECT_LE(worstFaint, 1);
  EXPECT_LE(worstBright, 1);
}

// Draws land in the viewport's rectangle only, counted from the target's
// top row as the picture reads back; binding the target again restores the
// whole target.
TEST_F(LightAtlasGlTest, AViewportClipsDrawsToItsRectangle) {
  const gfx::Target target = device->CreateRenderTarget(16, 8);
  device->SetRenderTarget(0, target);
  device->Clear(gfx::kClearTarget, 0xFF000000u);
  device->SetTransform(gfx::TransformType::View, gfx::Mat4::Identity());
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::Identity());
  ASSERT_TRUE(device->SetViewport(gfx::Viewport{4, 1, 8, 4}));
  // A quad twice the device square: only the clip volume bounds it.
  GameLight::DrawTextureQuad(gfx::Texture{}, Color(1, 1, 1, 1), XForm2(), Vector2(2, 2));
  // The top-left quarter of the viewport alone.
  GameLight::DrawTextureQuad(gfx::Texture{}, Color(1, 0, 0, 1), XForm2(-0.5f, 0.5f, 0.0f), Vector2(0.5f, 0.5f));
  int w = 0;
  std::vector<unsigned char> px = device->ReadPixels(target, &w);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      const std::size_t i = (static_cast<std::size_t>(y) * 16 + x) * 4;
      const bool inside = x >= 4 && x < 12 && y >= 1 && y < 5;
      const bool corner = x >= 4 && x < 8 && y >= 1 && y < 3;
      EXPECT_EQ(px[i], inside ? 255 : 0);
      EXPECT_EQ(px[i + 1], inside && !corner ? 255 : 0);
    }
  }
  device->SetRenderTarget(0, target);
  EXPECT_EQ(device->GetViewport(), (gfx::Viewport{0, 0, 16, 8}));
  device->SetRenderTarget(0, device->GetBackBuffer());
  device->ReleaseRenderTarget(target);
}

// A scissor keeps a draw's pixels inside its rectangle, counted from the
// target's top row, without moving the draw (the viewport still maps it);
// binding the target again removes it.
TEST_F(LightAtlasGlTest, AScissorCutsDrawsWithoutMovingThem) {
  const gfx::Target target = device->CreateRenderTarget(16, 8);
  device->SetRenderTarget(0, target);
  device->Clear(gfx::kClearTarget, 0xFF000000u);
  device->SetTransform(gfx::TransformType::View, gfx::Mat4::Identity());
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::Identity());
  ASSERT_TRUE(device->SetScissor(gfx::Viewport{4, 1, 8, 4}));
  // The target's left half: columns 0..7.
  GameLight::DrawTextureQuad(gfx::Texture{}, Color(1, 1, 1, 1), XForm2(-0.5f, 0.0f, 0.0f), Vector2(0.5f, 1.0f));
  int w = 0;
  std::vector<unsigned char> px = device->ReadPixels(target, &w);
  ASSERT_EQ(w, 16);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      const std::size_t i = (static_cast<std::size_t>(y) * 16 + x) * 4;
      EXPECT_EQ(px[i], x >= 4 && x < 8 && y >= 1 && y < 5 ? 255 : 0);
    }
  }
  device->SetRenderTarget(0, target);
  EXPECT_EQ(device->GetScissor(), gfx::Viewport{});
  device->SetRenderTarget(0, device->GetBackBuffer());
  device->ReleaseRenderTarget(target);
}

}  // namespace
