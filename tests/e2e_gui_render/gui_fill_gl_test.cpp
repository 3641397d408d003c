// The GUI's plain fills drawn untextured, read back from the real GL device
// against the white-textured quads they replace: the death, spawn and pause
// fade over the whole screen and the dialog's button fills, over a picture
// of coloured bands, under the lighting states the GUI meets. Also the
// vignette's own blend put back after its mesh. Needs a display (Xvfb with
// Mesa's software renderer); without one every test skips, unless
// REQUIRE_GL=1 makes that a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/application.h"
#include "engine/core/game_camera.h"
#include "engine/render/dialog_resources.h"
#include "engine/render/game_render.h"
#include "engine/render/screen_lists.h"
#include "game/control/game_gui.h"
#include "tests/support/hidden_gl_context.h"
#include "tests/support/hidden_gl_render.h"
#include "tests/support/saved_globals.h"

namespace {

constexpr int kFillWidth = 160;
constexpr int kFillHeight = 96;

HiddenGlContext& FillGl() {
  static HiddenGlContext gl({kFillWidth, kFillHeight});
  return gl;
}

struct GuiFillGlTest : ::testing::Test {
  SavedGlobals saved;
  std::unique_ptr<HiddenGlRender> gl;
  gfx::Device* device = nullptr;  // owned by gl
  GameRender* render = nullptr;   // owned by gl

  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(FillGl());
    saved.SaveAll(g_render, g_screenWidth, g_screenHeight, gRenderPass, gRenderNormalMapPass, gRenderSpecularPass);
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    std::string error;
    gl = MakeHiddenGlRender(FillGl(), kFillWidth, kFillHeight, &error, {.expectNoErrors = true});
    ASSERT_TRUE(gl) << error;
    device = gl->device.get();
    render = gl->render.get();
    g_screenWidth = kFillWidth;
    g_screenHeight = kFillHeight;
  }
  void TearDown() override {
    if (gl) {
      DialogResourceManager::GetInstance().ReleaseLines();
      gl.reset();
    }
    saved.Restore();
  }

  // The frame's state when the GUI draws (normal blending, the given
  // lighting) over vertical bands of colour, read back top row first.
  std::vector<unsigned char> Draw(bool lighting, uint32_t ambient, const std::function<void()>& draw) {
    return DrawAndReadBack(*device, *render, kFillWidth, kFillHeight, 0xFF000000u, [&] {
      std::vector<gfx::ColorVertex> bands;
      const uint32_t colours[] = {0xFFFFFFFFu, 0xFF000000u, 0xFF7F4020u, 0xFF20C0E0u, 0xFF808080u};
      for (int i = 0; i < 5; ++i) {
        AppendScreenRect(bands, static_cast<float>(i * kFillWidth / 5), 0.0f,
                         static_cast<float>((i + 1) * kFillWidth / 5), static_cast<float>(kFillHeight), colours[i]);
      }
      DrawColouredScreenList(bands);
      device->SetRenderState(gfx::RenderState::Lighting, lighting ? 1 : 0);
      device->SetRenderState(gfx::RenderState::Ambient, ambient);
      draw();
    });
  }
};

int ChangedPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  int n = 0;
  for (std::size_t k = 0; k + 3 < a.size() && k + 3 < b.size(); k += 4) {
    n += a[k] != b[k] || a[k + 1] != b[k + 1] || a[k + 2] != b[k + 2];
  }
  return n;
}

struct LightingCase {
  const char* name;
  bool lighting;
  uint32_t ambient;
};

// The GUI draws with lighting on and a white ambient; the others show that
// the untextured colours follow the device's state as the textured quad did.
const LightingCase kLightingCases[] = {
    {"lighting on, white ambient (the GUI's frame)", true, 0x00FFFFFFu},
    {"lighting on, tinted ambient", true, 0x00C08040u},
    {"lighting off: an untextured quad shows white", false, 0x00FFFFFFu},
};

TEST_F(GuiFillGlTest, FadeMatchesTheWhiteTexturedQuad) {
  GameGui::DrawLists lists;
  for (const LightingCase& l : kLightingCases) {
    for (const float alpha : {0.02f, 0.37f, 0.5f, 0.97f, 1.0f}) {
      SCOPED_TRACE(std::string(l.name) + ", alpha " + std::to_string(alpha));
      const auto none = Draw(l.lighting, l.ambient, [] {});
      const auto former = Draw(l.lighting, l.ambient, [&] {
        g_render->DrawScreenSpace(MakeSpriteMatrix(0, 0, kFillWidth, kFillHeight), g_render->quad,
                                  Color(1, 1, 1, alpha), 0);
      });
      int draws = 0;
      uint32_t ops[2] = {}, opsAfter[2] = {}, lightingAfter = 0;
      const auto untextured = Draw(l.lighting, l.ambient, [&] {
        ops[0] = device->GetTextureStageState(0, gfx::TextureStageState::ColorOp);
        ops[1] = device->GetTextureStageState(0, gfx::TextureStageState::AlphaOp);
        const int before = device->DrawCallCount();
        GameGui::DrawScreenFade(lists, alpha);
        draws = device->DrawCallCount() - before;
        opsAfter[0] = device->GetTextureStageState(0, gfx::TextureStageState::ColorOp);
        opsAfter[1] = device->GetTextureStageState(0, gfx::TextureStageState::AlphaOp);
        lightingAfter = device->GetRenderState(gfx::RenderState::Lighting);
      });
      EXPECT_LE(LargestChannelDifference(former, untextured), 1);
      EXPECT_EQ(draws, 1);
      EXPECT_EQ(ops[0], opsAfter[0]) << "texture stage not put back";
      EXPECT_EQ(ops[1], opsAfter[1]) << "texture stage not put back";
      EXPECT_EQ(lightingAfter, l.lighting ? 1u : 0u) << "lighting not put back";
      // Not an empty comparison: the fade reaches every band.
      EXPECT_GT(ChangedPixels(none, former), kFillWidth * kFillHeight / 2);
    }
  }
  // Nothing to draw at alpha 0 (and for a NaN).
  const int before = device->DrawCallCount();
  Draw(true, 0x00FFFFFFu, [&] {
    GameGui::DrawScreenFade(lists, 0.0f);
    GameGui::DrawScreenFade(lists, std::nanf(""));
  });
  EXPECT_EQ(device->DrawCallCount() - before, 1) << "only the background was to be drawn";
}

TEST_F(GuiFillGlTest, DialogFillsMatchTheWhiteTexturedQuad) {
  struct FillCase {
    const char* name;
    ui::Rect rect;
    uint32_t argb;
  };
  // The button states' fills (normal, disabled, mouse-over, pressed) and a
  // solid one, at odd places, one reaching past the screen's edge.
  const FillCase cases[] = {
      {"normal", {7, 13, 61, 29}, 0x80333333u},   {"disabled", {40, 50, 90, 40}, 0xC8808080u},
      {"mouse over", {33, 1, 31, 94}, 0xA0505050u}, {"pressed", {100, 20, 46, 46}, 0xC0202020u},
      {"opaque", {130, 70, 60, 60}, 0xFF4080C0u},
  };
  ui::Canvas& canvas = DialogResourceManager::GetInstance().GetCanvas();
  for (const LightingCase& l : kLightingCases) {
    for (const FillCase& c : cases) {
      SCOPED_TRACE(std::string(l.name) + ", " + c.name);
      const auto none = Draw(l.lighting, l.ambient, [] {});
      const Color colour(static_cast<float>((c.argb >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((c.argb >> 8) & 0xFF) / 255.0f, static_cast<float>(c.argb & 0xFF) / 255.0f,
                         static_cast<float>(c.argb >> 24) / 255.0f);
      const Vector2 half(0.5f * static_cast<float>(c.rect.w), 0.5f * static_cast<float>(c.rect.h));
      const auto former = Draw(l.lighting, l.ambient, [&] {
        RenderScreenQuad(Vector2(static_cast<float>(c.rect.x) + half.x, static_cast<float>(c.rect.y) + half.y), half,
                         colour, Color(0, 0, 0, 0));
      });
      const auto untextured = Draw(l.lighting, l.ambient, [&] { canvas.FillRect(c.rect, c.argb); });
      EXPECT_LE(LargestChannelDifference(former, untextured), 1);
      EXPECT_GT(ChangedPixels(none, former), std::min(c.rect.w, 20) * std::min(c.rect.h, 20));
    }
  }
  // A hidden button's fill (alpha 0) draws nothing.
  const int before = device->DrawCallCount();
  Draw(true, 0x00FFFFFFu, [&] { canvas.FillRect({10, 10, 40, 40}, 0x00FFFFFFu); });
  EXPECT_EQ(device->DrawCallCount() - before, 1) << "only the background was to be drawn";
}

// The vignette's mesh blends with its own source factor; the frame's blend
// is back for whatever draws next.
TEST_F(GuiFillGlTest, VignettePutsTheBlendBack) {
  GameGui::DrawLists lists;
  uint32_t src = 0, dest = 0;
  const auto none = Draw(true, 0x00FFFFFFu, [] {});
  const auto drawn = Draw(true, 0x00FFFFFFu, [&] {
    GameGui::DrawVignette(lists, 80, 48, 80, 48);
    src = device->GetRenderState(gfx::RenderState::SrcBlend);
    dest = device->GetRenderState(gfx::RenderState::DestBlend);
  });
  EXPECT_EQ(src, static_cast<uint32_t>(gfx::kBlendSrcAlpha));
  EXPECT_EQ(dest, static_cast<uint32_t>(gfx::kBlendInvSrcAlpha));
  EXPECT_GT(ChangedPixels(none, drawn), 100) << "the corners were not darkened";
}

}  // namespace
