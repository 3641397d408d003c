// What GameGui::Render draws over play on the booted game, through a
// recording device: the HUD icons by the car's upgrades, the corner map's
// cells per size class of the window, and nothing of either on the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "engine/control/application.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "game/control/game_control.h"
#include "game/control/game_gui.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "tests/support/booted_game.h"
#include "tests/support/recording_backend.h"

namespace {

class GuiRenderRun : public BootedGame {
 protected:
  void SetUp() override {
    BootedGame::SetUp();
    saved.SaveAll(g_render, g_screenWidth, g_screenHeight);
    device.SetAbortOnMisuse(false);
    render = std::make_unique<GameRender>(&device);
    render->InitDeviceObjects();
    // One marked texel per icon texture, so that its draws can be told apart.
    for (int id : {texture_ids::kMissile, texture_ids::kBounceShot, texture_ids::kLongShot}) {
      const unsigned char px[4] = {static_cast<unsigned char>(id), 1, 2, 3};
      render->diffuseTextures[id].texture = device.CreateTexture(1, 1, px);
    }
    g_render = render.get();
  }
  void TearDown() override {
    GameTerrainRender::ReleaseDeviceObjects();
    g_render = nullptr;
    BootedGame::TearDown();
    render.reset();
  }

  // The draws of one frame of the GUI in a window of w x h.
  void Frame(int w, int h) {
    g_screenWidth = w;
    g_screenHeight = h;
    rec->ClearRecords();
    gui->Render(0.017f);
  }
  int IconDraws(int textureId) const {
    int n = 0;
    for (const auto& d : rec->draws) {
      const RecordingBackend::TextureInfo* t = rec->Texture(d.state.textures[0]);
      n += t && t->rgba.size() == 4 && t->rgba[0] == textureId && t->rgba[1] == 1;
    }
    return n;
  }
  // Explored cells drawn: 6 vertices each of the map texture (a target).
  int ExploredCellsDrawn() const {
    int vertices = 0;
    for (const auto& d : rec->draws) {
      const RecordingBackend::TextureInfo* t = rec->Texture(d.state.textures[0]);
      if (t && t->target && d.state.fvf == gfx::kFvfUnitVertex) vertices += d.VertexCount();
    }
    return vertices / 6;
  }

  // A screen-space sprite's matrix (in clip space) as pixels: centre x and y
  // (y down) and half width and height.
  std::array<float, 4> Pixels(const gfx::Mat4& m) const {
    const float w = static_cast<float>(g_screenWidth), h = static_cast<float>(g_screenHeight);
    return {std::round((m.m[3][0] + 1.0f) * w / 2), std::round((1.0f - m.m[3][1]) * h / 2),
            std::round(m.m[0][0] * w / 2), std::round(m.m[1][1] * h / 2)};
  }
  // The place (x, y, half width, half height) of each draw of an icon.
  std::vector<std::array<float, 4>> IconPlaces(int textureId) const {
    std::vector<std::array<float, 4>> out;
    for (const auto& d : rec->draws) {
      const RecordingBackend::TextureInfo* t = rec->Texture(d.state.textures[0]);
      if (!t || t->rgba.size() != 4 || t->rgba[0] != textureId || t->rgba[1] != 1) continue;
      out.push_back(Pixels(d.state.world));
    }
    return out;
  }
  // Each explored cell drawn: its centre and half size, the corner of the
  // map texture it shows (the smallest u and v of its six vertices), and the
  // span of its texture coordinates.
  std::vector<std::array<float, 6>> ExploredCellTexels() const {
    std::vector<std::array<float, 6>> out;
    for (const auto& d : rec->draws) {
      const RecordingBackend::TextureInfo* t = rec->Texture(d.state.textures[0]);
      if (!t || !t->target || d.state.fvf != gfx::kFvfUnitVertex) continue;
      for (int i = 0; i + 6 <= d.VertexCount(); i += 6) {
        float lo[4] = {1e9f, 1e9f, 1e9f, 1e9f}, hi[4] = {-1e9f, -1e9f, -1e9f, -1e9f};
        for (int k = i; k < i + 6; ++k) {
          const gfx::UnitVertex& v = d.UnitVertexAt(k);
          const float f[4] = {v.x, v.y, v.u, v.v};
          for (int a = 0; a < 4; ++a) lo[a] = std::min(lo[a], f[a]), hi[a] = std::max(hi[a], f[a]);
        }
        out.push_back({(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (hi[0] - lo[0]) / 2, lo[2], lo[3],
                       std::max(hi[2] - lo[2], hi[3] - lo[3])});
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // Centre and half size of each explored cell drawn.
  std::vector<std::array<float, 3>> ExploredCellPlaces() const {
    std::vector<std::array<float, 3>> out;
    for (const auto& c : ExploredCellTexels()) out.push_back({c[0], c[1], c[2]});
    return out;
  }
  // Vertices of the untextured coloured lists in this colour (ARGB).
  int ColouredVertices(uint32_t argb) const {
    int n = 0;
    for (const auto& d : rec->draws) {
      if (d.state.fvf != gfx::kFvfColorVertex) continue;
      for (int i = 0; i < d.VertexCount(); ++i) n += d.ColorVertexAt(i).color == argb;
    }
    return n;
  }
  // Draws whose coloured vertices span the whole window.
  int FullScreenDraws() const {
    int n = 0;
    for (const auto& d : rec->draws) {
      if (d.state.fvf != gfx::kFvfColorVertex || d.VertexCount() != 6) continue;
      float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
      for (int i = 0; i < 6; ++i) {
        const gfx::ColorVertex& v = d.ColorVertexAt(i);
        lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
        lo[1] = std::min(lo[1], v.y), hi[1] = std::max(hi[1], v.y);
      }
      n += lo[0] <= 0 && lo[1] <= 0 && hi[0] >= static_cast<float>(g_screenWidth) &&
           hi[1] >= static_cast<float>(g_screenHeight);
    }
    return n;
  }
  // Vertices drawn added onto the picture (the map cells' pulsing overlays).
  int AdditiveVertices() const {
    int n = 0;
    for (const auto& d : rec->draws) n += d.state.blendEnable && d.state.destBlend == gfx::kBlendOne ? d.VertexCount() : 0;
    return n;
  }
  // The car's dot: an untextured quad of half size 2, then one of half size
  // 1 at the same place; the place, or nothing.
  std::optional<Vector2> Dot() const {
    for (std::size_t i = 0; i + 1 < rec->draws.size(); ++i) {
      const gfx::Mat4& a = rec->draws[i].state.world;
      const gfx::Mat4& b = rec->draws[i + 1].state.world;
      const std::array<float, 4> pa = Pixels(a), pb = Pixels(b);
      if (pa[2] == 2.0f && pa[3] == 2.0f && pb[2] == 1.0f && pb[3] == 1.0f && a.m[3][0] == b.m[3][0] &&
          a.m[3][1] == b.m[3][1]) {
        const float w = static_cast<float>(g_screenWidth), h = static_cast<float>(g_screenHeight);
        return Vector2((a.m[3][0] + 1.0f) * w / 2, (1.0f - a.m[3][1]) * h / 2);
      }
    }
    return std::nullopt;
  }
  // The 3 x 3 cells around (x, y), `step` apart, of half size `half`.
  static std::vector<std::array<float, 3>> Block(float x, float y, float step, float half) {
    std::vector<std::array<float, 3>> out;
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j) out.push_back({x + step * i, y + step * j, half});
    std::sort(out.begin(), out.end());
    return out;
  }

  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 1280, 720};
  std::unique_ptr<GameRender> render;
};

TEST_F(GuiRenderRun, IconsAndCornerMapBySizeClassAndNoneOnTheTitle) {
  Step();
  GameTerrainRender::RenderMapTexture();
  Frame(1280, 720);
  EXPECT_EQ(ExploredCellsDrawn(), 0) << "no map on the title";

  LeaveTitleAndSettle(150);  // past the spawn fade
  GameTerrainRender::RenderMapTexture();
  g_player->maxMissiles = 1;
  g_player->bounceCount = 1;
  g_player->longShotCount = 1;
  struct Case {
    const char* name;
    int w, h;
    int icons;     // draws of each icon
    int explored;  // explored cells of the corner map: the car explored the 3 x 3 around it
  };
  const Case cases[] = {
      {"size class 2: 5 x 5 cells", 1280, 720, 1, 9},
      {"size class 1: 3 x 3 cells", 500, 700, 1, 9},
      {"size class 0: the car's cell alone, no icons", 300, 700, 0, 1},
      {"size class -1: no corner map", 200, 150, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame(c.w, c.h);
    EXPECT_EQ(IconDraws(texture_ids::kMissile), c.icons);
    EXPECT_EQ(IconDraws(texture_ids::kBounceShot), c.icons);
    EXPECT_EQ(IconDraws(texture_ids::kLongShot), c.icons);
    EXPECT_EQ(ExploredCellsDrawn(), c.explored);
  }

  // Where they go. The car stands in patch (10, 29); the corner map's middle
  // cell is at (w - 100, 100) for size class 2 and (w - 60, 60) for class 1,
  // cells 32 pixels apart with half size 16, row numbers growing upward.
  Frame(1280, 720);
  EXPECT_EQ(IconPlaces(texture_ids::kMissile), (std::vector<std::array<float, 4>>{{38, 90, 32, 32}}));
  EXPECT_EQ(IconPlaces(texture_ids::kBounceShot), (std::vector<std::array<float, 4>>{{38, 128, 32, 32}}));
  EXPECT_EQ(IconPlaces(texture_ids::kLongShot), (std::vector<std::array<float, 4>>{{110, 128, 32, 32}}));
  EXPECT_EQ(ExploredCellPlaces(), Block(1180, 100, 32, 16));
  // White sprites.
  for (const auto& d : rec->draws) {
    const RecordingBackend::TextureInfo* t = rec->Texture(d.state.textures[0]);
    if (t && t->rgba.size() == 4 && t->rgba[1] == 1) { EXPECT_EQ(d.state.material.diffuse, (gfx::ColorValue{1, 1, 1, 1})); }
  }
  // Each cell shows its own 1/32 of the map texture, whose row 0 is the
  // world's top: patch (cx, cy) from u = cx / 32, v = 1 - (cy + 1) / 32.
  {
    std::vector<std::array<float, 6>> want;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        want.push_back({1180.0f + 32 * dx, 100.0f - 32 * dy, 16, (10.0f + dx) / 32, 1.0f - (29.0f + dy + 1) / 32,
                        1.0f / 32});
    std::sort(want.begin(), want.end());
    const std::vector<std::array<float, 6>> got = ExploredCellTexels();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      for (int a = 0; a < 6; ++a) EXPECT_NEAR(got[i][a], want[i][a], 1e-4f) << i << " " << a;
  }
  // The 16 unexplored cells of the 5 x 5: a grey quad (0.3, 0.3, 0.3, 0.4)
  // with a white one (1, 1, 1, 0.4) of 0.8 its size inside, six vertices each.
  EXPECT_EQ(ColouredVertices(0x664D4D4Du), 16 * 6);
  EXPECT_EQ(ColouredVertices(0x66FFFFFFu), 16 * 6);
  EXPECT_EQ(FullScreenDraws(), 0) << "past the spawn fade no white covers the screen";
  // The car's cell pulses over the map, one additive quad a frame (the
  // target cell (22, 10) lies outside the corner map).
  EXPECT_EQ(AdditiveVertices(), 6);
  Frame(1280, 720);
  EXPECT_EQ(AdditiveVertices(), 6) << "the next frame draws the overlays of its own cells alone";
  EXPECT_TRUE(gui->dialog.IsInputEnabled());
  // The dot lies inside the middle cell, at the car's place in its patch:
  // the car stands a little left of its patch's middle (x -890 of the
  // patch -960 .. -800), near its floor.
  const std::optional<Vector2> dot = Dot();
  ASSERT_TRUE(dot.has_value());
  EXPECT_GT(dot->x, 1164.0f);
  EXPECT_LT(dot->x, 1180.0f);
  EXPECT_GT(dot->y, 100.0f);
  EXPECT_LT(dot->y, 116.0f);
  Frame(500, 700);
  EXPECT_EQ(ExploredCellPlaces(), Block(440, 60, 32, 16));
  EXPECT_TRUE(gui->dialog.IsInputEnabled());
  Frame(300, 700);
  EXPECT_FALSE(gui->dialog.IsInputEnabled()) << "size class 0 draws no dialog";

  // Each icon only with its upgrade.
  g_player->maxMissiles = 0;
  g_player->longShotCount = 0;
  Frame(1280, 720);
  EXPECT_EQ(IconDraws(texture_ids::kMissile), 0);
  EXPECT_EQ(IconDraws(texture_ids::kBounceShot), 1);
  EXPECT_EQ(IconDraws(texture_ids::kLongShot), 0);

  // Paused: the full map, every explored cell of the 32 x 32 grid.
  // Cells of half size c = trunc(720 / 68) = 10 from x0 = 640 - 320 and
  // y0 = 360 + 320 - 35: cell (10, 29) at (320 + 200, 645 - 580).
  control->paused = true;
  Frame(1280, 720);
  EXPECT_EQ(ExploredCellsDrawn(), 9);
  EXPECT_EQ(ExploredCellPlaces(), Block(520, 65, 20, 10));

  // The car one patch to the right before its step marks more: the explored
  // columns 9 to 11 lie left of the corner map's middle and in it.
  control->paused = false;
  g_player->Respawn(XForm2(-730.0f, 2099.0f, 0.0f));
  Frame(1280, 720);
  EXPECT_EQ(ExploredCellPlaces(), Block(1148, 100, 32, 16));
}

// RenderMinimapCell's one-cell draw (the maps themselves go batched): an
// unexplored cell as its two grey quads, an explored one as its strip of the
// map texture drawn unblended, the device's state put back after.
TEST_F(GuiRenderRun, OneMapCellAloneDrawsItsGreysOrItsStripUnblended) {
  Step();
  GameTerrainRender::RenderMapTexture();
  const gfx::Texture map = GameTerrainRender::GetMapTexture().AsTexture();
  ASSERT_TRUE(map.id);
  g_screenWidth = 1280;
  g_screenHeight = 720;
  gui::CellLook look;
  look.overlay = false;

  look.kind = 0;
  rec->ClearRecords();
  GameGui::DrawMinimapCell(map, 32, 16, 3, 5, 100.0f, 200.0f, look);
  ASSERT_EQ(rec->draws.size(), 2u);
  EXPECT_EQ(rec->draws[0].state.material.diffuse, (gfx::ColorValue{0.3f, 0.3f, 0.3f, 0.4f}));
  EXPECT_EQ(Pixels(rec->draws[0].state.world), (std::array<float, 4>{100, 200, 16, 16}));
  EXPECT_EQ(rec->draws[1].state.material.diffuse, (gfx::ColorValue{1, 1, 1, 0.4f}));
  EXPECT_EQ(Pixels(rec->draws[1].state.world), (std::array<float, 4>{100, 200, 13, 13}));  // 0.8 of 16

  look.kind = 1;
  rec->ClearRecords();
  GameGui::DrawMinimapCell(map, 32, 16, 3, 5, 100.0f, 200.0f, look);
  ASSERT_EQ(rec->draws.size(), 1u);
  const gfx::ResolvedDraw& d = rec->draws[0].state;
  EXPECT_FALSE(d.blendEnable);
  EXPECT_EQ(d.material.diffuse, (gfx::ColorValue{1, 1, 1, 1}));
  // Patch (3, 5) of 32: from u = 3 / 32 and, row 0 being the world's top,
  // v = 1 - 6 / 32, over 1 / 32 each way.
  EXPECT_EQ(d.stages[0].transformFlags, static_cast<uint32_t>(gfx::kTtfCount2));
  EXPECT_FLOAT_EQ(d.stages[0].transformScale.x, 1.0f / 32);
  EXPECT_FLOAT_EQ(d.stages[0].transformScale.y, 1.0f / 32);
  EXPECT_FLOAT_EQ(d.stages[0].transformOffset.x, 3.0f / 32);
  EXPECT_FLOAT_EQ(d.stages[0].transformOffset.y, 1.0f - 6.0f / 32);
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(device.GetTextureStageState(0, gfx::TextureStageState::TextureTransformFlags),
            static_cast<uint32_t>(gfx::kTtfDisable));
}

}  // namespace
