// What GameGui::Render draws over play on the booted game, through a
// recording device: the HUD icons by the car's upgrades, the corner map's
// cells per size class of the window, and nothing of either on the title.
#include <gtest/gtest.h>

#include <memory>

#include "engine/control/application.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "game/control/game_control.h"
#include "game/control/game_gui.h"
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
    for (int id : {GameGui::kMissileTexture, GameGui::kBounceTexture, GameGui::kLongShotTexture}) {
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
    EXPECT_EQ(IconDraws(GameGui::kMissileTexture), c.icons);
    EXPECT_EQ(IconDraws(GameGui::kBounceTexture), c.icons);
    EXPECT_EQ(IconDraws(GameGui::kLongShotTexture), c.icons);
    EXPECT_EQ(ExploredCellsDrawn(), c.explored);
  }

  // Each icon only with its upgrade.
  g_player->maxMissiles = 0;
  g_player->longShotCount = 0;
  Frame(1280, 720);
  EXPECT_EQ(IconDraws(GameGui::kMissileTexture), 0);
  EXPECT_EQ(IconDraws(GameGui::kBounceTexture), 1);
  EXPECT_EQ(IconDraws(GameGui::kLongShotTexture), 0);

  // Paused: the full map, every explored cell of the 32 x 32 grid.
  control->paused = true;
  Frame(1280, 720);
  EXPECT_EQ(ExploredCellsDrawn(), 9);
}

}  // namespace
