// The GUI's draws through the real GL device, read back as pixels: a map
// cell from a small map texture (upright, the right patch, blending put
// back), and the dialog's text in the Liberation fonts (the HUD's squares
// and middle dots are real glyphs, not missing-glyph boxes). Needs a display
// (Xvfb with Mesa's software renderer); without one every test skips,
// unless REQUIRE_GL=1 makes that a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/dialog_resources.h"
#include "engine/render/game_render.h"
#include "game/control/game_gui.h"
#include "tests/support/hidden_gl_render.h"

namespace {

constexpr int kSize = 128;

HiddenGlContext& Gl() {
  static HiddenGlContext gl({kSize, kSize});
  return gl;
}

struct GuiGlTest : ::testing::Test {
  std::unique_ptr<HiddenGlRender> gl;
  gfx::Device* device = nullptr;  // owned by gl
  GameRender* render = nullptr;   // owned by gl

  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(Gl());
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    std::string error;
    gl = MakeHiddenGlRender(Gl(), kSize, kSize, &error, {.expectNoErrors = true});
    ASSERT_TRUE(gl) << error;
    device = gl->device.get();
    render = gl->render.get();
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    device->Clear(gfx::kClearTarget, 0xFF000000u);
  }
  void TearDown() override {
    if (!gl) return;
    DialogResourceManager::GetInstance().ReleaseLines();
    gl.reset();
  }
  // Draws into a target of the back buffer's size, read back top row first.
  std::vector<unsigned char> Draw(const std::function<void()>& draw) {
    const gfx::Target target = device->CreateRenderTarget(kSize, kSize);
    EXPECT_TRUE(target);
    if (!target) return std::vector<unsigned char>(kSize * kSize * 4);
    device->SetRenderTarget(0, target);
    device->Clear(gfx::kClearTarget, 0xFF000000u);
    EXPECT_TRUE(device->BeginScene());
    draw();
    device->EndScene();
    device->SetRenderTarget(0, device->GetBackBuffer());
    std::vector<unsigned char> px = device->ReadPixels(target);
    device->ReleaseRenderTarget(target);
    return px;
  }
  static const unsigned char* At(const std::vector<unsigned char>& px, int x, int y) {
    return &px[(static_cast<std::size_t>(y) * kSize + x) * 4];
  }
  static int Lit(const std::vector<unsigned char>& px, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += At(px, x, y)[0] > 128;
    return n;
  }
};

TEST_F(GuiGlTest, MapCellIsUprightAndPutsBlendingBack) {
  // A 2 x 2 patch map, 8 x 8 pixels, rows top first: the top-left patch
  // (column 0, row 1, the world's top) is red over green; the rest is blue.
  std::vector<unsigned char> rgba(8 * 8 * 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      unsigned char* p = &rgba[(y * 8 + x) * 4];
      const bool patch = x < 4 && y < 4;
      p[0] = patch && y < 2 ? 255 : 0;
      p[1] = patch && y >= 2 ? 255 : 0;
      p[2] = patch ? 0 : 255;
      p[3] = 255;
    }
  }
  gfx::Texture map = device->CreateTexture(8, 8, rgba.data());
  ASSERT_TRUE(map.id);
  device->SetSamplerState(0, gfx::SamplerState::MinFilter, gfx::kFilterPoint);
  device->SetSamplerState(0, gfx::SamplerState::MagFilter, gfx::kFilterPoint);
  gui::CellLook look;
  look.kind = 1;
  look.overlay = false;
  const auto px = Draw([&] { GameGui::DrawMinimapCell(map, 2, 32, 0, 1, 64.0f, 64.0f, look); });
  const unsigned char* top = At(px, 64, 44);
  const unsigned char* bottom = At(px, 64, 84);
  EXPECT_GT(top[0], 200) << "the cell's top is not the patch's top (red)";
  EXPECT_LT(top[2], 50) << "another patch is shown";
  EXPECT_GT(bottom[1], 200) << "the cell's bottom is not the patch's bottom (green)";
  EXPECT_LT(bottom[2], 50);
  EXPECT_EQ(device->GetRenderState(gfx::RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(device->GetTextureStageState(0, gfx::TextureStageState::TextureTransformFlags), gfx::kTtfDisable);

  // An overlay cell draws additively and leaves the normal blend behind.
  look.overlay = true;
  look.color = Color(0, 0, 1, 1);
  const auto added = Draw([&] { GameGui::DrawMinimapCell(map, 2, 32, 0, 1, 64.0f, 64.0f, look); });
  EXPECT_GT(At(added, 64, 44)[0], 200) << "the overlay replaced instead of adding";
  EXPECT_GT(At(added, 64, 44)[2], 200);
  EXPECT_EQ(device->GetRenderState(gfx::RenderState::DestBlend), static_cast<uint32_t>(gfx::kBlendInvSrcAlpha));
  EXPECT_EQ(device->GetRenderState(gfx::RenderState::SrcBlend), static_cast<uint32_t>(gfx::kBlendSrcAlpha));
  device->ReleaseTexture(map);
}

// The batched map draws the same pixels as the cell-by-cell drawing: every
// kind of cell (unexplored, explored kinds 1-4, the player's and the
// target's cell with their pulse overlays) over a lit background, with
// lighting on and off, in a handful of draws.
TEST_F(GuiGlTest, BatchedMapMatchesTheCellByCellDrawing) {
  constexpr int W = 8;
  std::vector<unsigned char> rgba(16 * 16 * 4);
  for (int i = 0; i < 16 * 16; ++i) {
    rgba[i * 4 + 0] = static_cast<unsigned char>(i * 37);
    rgba[i * 4 + 1] = static_cast<unsigned char>(i * 91 + 40);
    rgba[i * 4 + 2] = static_cast<unsigned char>(255 - i * 13);
    rgba[i * 4 + 3] = 255;
  }
  gfx::Texture map = device->CreateTexture(16, 16, rgba.data());
  ASSERT_TRUE(map.id);
  device->SetSamplerState(0, gfx::SamplerState::MinFilter, gfx::kFilterPoint);
  device->SetSamplerState(0, gfx::SamplerState::MagFilter, gfx::kFilterPoint);

  constexpr int c = 7;
  std::vector<GameGui::MapCell> cells;
  for (int i = 0; i < W; ++i) {
    for (int j = 0; j < W; ++j) {
      GameGui::MapCell& cell = cells.emplace_back();
      cell.cx = i;
      cell.cy = j;
      cell.x = static_cast<float>(8 + 2 * c * i);
      cell.y = static_cast<float>(120 - 2 * c * j);
      const int kind = (i * 3 + j * 5) % 6 - 1;  // -1 (outside the grid) to 4
      cell.look = gui::MinimapCellLook(kind >= 0, std::max(kind, 0), i == 2 && j == 5, i == 6 && j == 1, 0.37f);
    }
  }
  // A grey background for the blending to work on.
  auto background = [&] {
    g_render->DrawScreenSpace(MakeSpriteMatrix(64, 64, 64, 64), g_render->quad, Color(0.5f, 0.4f, 0.3f, 1), 0);
  };
  GameGui::DrawLists lists;
  for (const bool lighting : {true, false}) {
    SCOPED_TRACE(lighting ? "lighting on" : "lighting off");
    device->SetRenderState(gfx::RenderState::Lighting, lighting ? 1 : 0);
    device->SetRenderState(gfx::RenderState::Ambient, 0x00FFE0C0u);
    const auto reference = Draw([&] {
      background();
      GameGui::DrawMapCells(lists, map, W, c, cells, false);
    });
    const int before = device->DrawCallCount();
    const auto batched = Draw([&] {
      background();
      GameGui::DrawMapCells(lists, map, W, c, cells, true);
    });
    EXPECT_LE(device->DrawCallCount() - before, 1 + 8) << "the batched map takes too many draws";
    int differing = 0, worst = 0;
    for (std::size_t k = 0; k < reference.size(); ++k) {
      const int d = std::abs(int(reference[k]) - int(batched[k]));
      worst = std::max(worst, d);
      differing += d > 1;
    }
    EXPECT_EQ(differing, 0) << "largest difference " << worst;
    EXPECT_EQ(device->GetRenderState(gfx::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device->GetRenderState(gfx::RenderState::DestBlend), static_cast<uint32_t>(gfx::kBlendInvSrcAlpha));
    EXPECT_EQ(device->GetRenderState(gfx::RenderState::Lighting), lighting ? 1u : 0u);
    // Not an empty picture: cells of the map texture and grey cells show.
    int mapPixels = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) mapPixels += At(reference, x, y)[2] > 200;
    }
    EXPECT_GT(mapPixels, 100);
  }
  device->SetRenderState(gfx::RenderState::Lighting, 1);
  device->SetRenderState(gfx::RenderState::Ambient, 0x00FFFFFFu);
  device->ReleaseTexture(map);
}

TEST_F(GuiGlTest, HudGlyphsAreRealGlyphs) {
  ui::Dialog dialog;
  dialog.Init(&DialogResourceManager::GetInstance());
  dialog.SetFont(0, "Arial", 26);
  ui::Static* squares = dialog.AddStatic(8, "\u25A0 \u25A1 ", 4, 4, 0, 0);
  squares->SetFormat(ui::kFormatLeft);
  ui::Static* energy = dialog.AddStatic(9, "ENERGY\u00B7\u00B750", 4, 60, 0, 0);
  energy->SetFormat(ui::kFormatLeft);
  const auto px = Draw([&] { dialog.Render(0); });
  const int w = dialog.MeasureText(0, "\u25A0 ");
  ASSERT_GT(w, 10);
  // The filled square is lit in its middle (a missing glyph is a hollow box).
  int filledCentre = 0;
  for (int x = 4 + w / 4; x < 4 + w / 2; ++x) filledCentre += At(px, x, 4 + 14)[0] > 128;
  EXPECT_GT(filledCentre, 2) << "U+25A0 does not draw a filled square";
  EXPECT_GT(Lit(px, 4, 60, 4 + dialog.MeasureText(0, "ENERGY\u00B7\u00B750"), 60 + 25), 100);
  // The middle dots are small: between "ENERGY" and "50" little is lit.
  const int start = 4 + dialog.MeasureText(0, "ENERGY");
  const int end = 4 + dialog.MeasureText(0, "ENERGY\u00B7\u00B7");
  const int dots = Lit(px, start, 60, end - 1, 60 + 25);
  EXPECT_GT(dots, 0) << "the middle dots are missing";
  EXPECT_LT(dots, 40) << "the middle dots draw as boxes";
  EXPECT_EQ(device->GetRenderState(gfx::RenderState::AlphaBlendEnable), 1u) << "the dialog left blending off";
}

// Button text is clipped to the button on the device: an unplaced (0 x 0)
// button lights nothing, and a button narrower than its text lights pixels
// only inside itself, on both sides of the text's middle.
TEST_F(GuiGlTest, ButtonTextStaysInsideTheButton) {
  ui::Dialog dialog;
  dialog.Init(&DialogResourceManager::GetInstance());
  dialog.SetFont(0, "Arial", 26);
  dialog.AddButton(17, "Clear", 0, 0, 0, 0);
  dialog.AddButton(3, "Full Screen", 40, 60, 48, 46);
  const auto px = Draw([&] { dialog.Render(0); });
  EXPECT_EQ(Lit(px, 0, 0, kSize - 1, 59), 0) << "text above the narrow button (the unplaced one's?)";
  EXPECT_EQ(Lit(px, 0, 60, 39, 105), 0) << "text left of the button";
  EXPECT_EQ(Lit(px, 88, 60, kSize - 1, 105), 0) << "text right of the button";
  EXPECT_GT(Lit(px, 40, 60, 63, 105), 20) << "the left half of the button shows no text";
  EXPECT_GT(Lit(px, 64, 60, 87, 105), 20) << "the right half of the button shows no text";
  EXPECT_EQ(device->GetRenderState(gfx::RenderState::AlphaBlendEnable), 1u);
}

}  // namespace
