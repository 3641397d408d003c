// Screen text on the real GL device draws only the inked part of each line's
// cell, and that changes no pixel: white lines over black, read back, equal
// the rasterised line's coverage at every pixel of the cell (and nothing
// outside it, or outside a clip rectangle), for lines with blank columns and
// rows around their ink. Needs a display (Xvfb with Mesa's software
// renderer); without one every test skips, unless REQUIRE_GL=1 makes that a
// failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/dialog_resources.h"
#include "engine/render/game_render.h"
#include "engine/render/screen_text.h"
#include "tests/support/hidden_gl_render.h"
#include "tests/support/saved_globals.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 96;

HiddenGlContext& ScreenTextGl() {
  static HiddenGlContext gl({64, 64});
  return gl;
}

struct ScreenTextGlTest : ::testing::Test {
  SavedGlobals saved;
  std::unique_ptr<HiddenGlRender> gl;
  gfx::Device* device = nullptr;  // owned by gl

  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(ScreenTextGl());
    saved.SaveAll(g_render, gRenderPass, gRenderNormalMapPass, gRenderSpecularPass);
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    std::string error;
    gl = MakeHiddenGlRender(ScreenTextGl(), kWidth, kHeight, &error, {.expectNoErrors = true});
    ASSERT_TRUE(gl) << error;
    device = gl->device.get();
  }
  void TearDown() override {
    gl.reset();
    saved.Restore();
  }
};

TEST_F(ScreenTextGlTest, InkedPartDrawsTheWholeLinesPixels) {
  ui::TtfFontSet& fonts = DialogResourceManager::GetInstance().TtfFonts();
  const int font = fonts.AddFont("Arial Bold", 46);
  ASSERT_TRUE(fonts.IsAvailable(font));
  struct Case {
    const char* name;
    const char* line;
    bool clipped;
  };
  const Case cases[] = {
      {"leading spaces (the missile count)", "     3 / 5", false},
      {"capitals only: blank rows under the baseline", "ENERGY", false},
      {"descenders and a trailing space", "jumpy g ", false},
      {"only spaces: nothing drawn", "    ", false},
      {"cut by a clip rectangle across the ink", "Wide glyphs", true},
  };
  constexpr int x = 13, y = 17;
  const ui::Rect clip{x + 30, y + 10, 60, 20};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int w = 0, h = 0;
    std::vector<unsigned char> raster;
    const bool inked = fonts.RasterLine(font, c.line, 0, 0, 0, 0, w, h, raster);
    ASSERT_TRUE(inked);

    ScreenText text(fonts);
    const gfx::Target target = device->CreateRenderTarget(kWidth, kHeight);
    ASSERT_TRUE(target);
    device->SetRenderTarget(0, target);
    device->Clear(gfx::kClearTarget, 0xFF000000u);
    ASSERT_TRUE(device->BeginScene());
    text.Begin();
    EXPECT_TRUE(text.DrawLine(font, c.line, x, y, 0xFFFFFFFFu, c.clipped ? &clip : nullptr));
    text.End();
    device->EndScene();
    device->SetRenderTarget(0, device->GetBackBuffer());
    const std::vector<unsigned char> px = device->ReadPixels(target);
    device->ReleaseRenderTarget(target);
    text.Release();

    int worst = 0, lit = 0;
    for (int py = 0; py < kHeight; ++py) {
      for (int pxX = 0; pxX < kWidth; ++pxX) {
        const int cx = pxX - x, cy = py - y;
        const bool inCell = cx >= 0 && cx < w && cy >= 0 && cy < h;
        const bool inClip = !c.clipped || (pxX >= clip.x && pxX < clip.x + clip.w && py >= clip.y &&
                                           py < clip.y + clip.h);
        const int expected = inCell && inClip ? raster[(static_cast<std::size_t>(cy) * w + cx) * 4 + 3] : 0;
        const int got = px[(static_cast<std::size_t>(py) * kWidth + pxX) * 4];
        worst = std::max(worst, std::abs(got - expected));
        lit += got > 128;
      }
    }
    EXPECT_LE(worst, 1) << "the drawn line differs from its rasterised pixels";
    if (std::string(c.line).find_first_not_of(' ') == std::string::npos) {
      EXPECT_EQ(lit, 0);
    } else {
      EXPECT_GT(lit, 20) << "nothing drawn";
    }
  }
}

}  // namespace
