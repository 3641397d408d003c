// The map icons as they land in the real map texture: a world-space draw into
// the map target whose row 0 is the world's top edge, read back through the
// GL device. Needs a display (Xvfb with Mesa is enough); without one the test
// skips, unless REQUIRE_GL=1 makes that a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "tests/support/fake_host.h"
#include "tests/support/hidden_gl_render.h"

namespace {

// One context for the whole process.
HiddenGlContext& Gl() {
  static HiddenGlContext gl({64, 64});
  return gl;
}

struct Texel {
  int r, g, b;
};

TEST(MapTextureGl, IconsLandAtTheirWorldRowsCountedFromTheTop) {
  SKIP_WITHOUT_HIDDEN_GL(Gl());
  platform::FakeHost host;
  // The game's settings first (normal mapping off), then the render core.
  // The game's grid: 5120 units across, 5 units per texel of the 1024 map.
  auto control = std::make_unique<GameControl>();
  g_gameControl = control.get();
  std::string error;
  auto render = MakeHiddenGlRender(Gl(), 64, 64, &error, {.onScreen = EverythingOnScreen});
  ASSERT_TRUE(render) << error;
  gfx::Device& device = *render->device;
  auto terrain = std::make_unique<GameTerrain>(Vector2(-2560.0f, -2560.0f), false);
  ASSERT_EQ(g_terrain, terrain.get());
  auto add = [&](int type, float x, float y, const char* text) {
    GameObjectStub stub;
    stub.type = type;
    stub.x = x;
    stub.y = y;
    stub.sx = stub.sy = 10.0f;
    stub.SetText(text);
    terrain->GetPatchAtPos(Vector2(x, y))->stubs.push_back(stub);
  };
  add(6, -1000.0f, 1000.0f, "1");   // red door, high up
  add(6, 2000.0f, -1500.0f, "2");   // white door, low down
  add(20, 0.0f, 2000.0f, "");       // yellow save point near the top

  GameTerrainRender::RenderMapTexture();
  const gfx::Target map = GameTerrainRender::GetMapTexture();
  ASSERT_TRUE(map);
  int width = 0, height = 0;
  const std::vector<unsigned char> px = device.ReadPixels(map, &width, &height);
  ASSERT_EQ(width, 1024);
  ASSERT_EQ(height, 1024);
  auto at = [&](float x, float y) {
    const int column = static_cast<int>((x + 2560.0f) / 5.0f);
    const int row = static_cast<int>((2560.0f - y) / 5.0f);  // from the top
    const std::size_t i = (static_cast<std::size_t>(row) * width + column) * 4;
    return Texel{px[i], px[i + 1], px[i + 2]};
  };
  struct Probe {
    const char* what;
    float x, y;
    Texel expected;
  };
  const Probe probes[] = {
      {"red door", -1000.0f, 1000.0f, {255, 0, 0}},
      {"white door", 2000.0f, -1500.0f, {255, 255, 255}},
      {"save point", 0.0f, 2000.0f, {255, 255, 0}},
      // Where a top-down mix-up would put the red door: nothing there.
      {"mirrored red door", -1000.0f, -1000.0f, {0, 0, 0}},
      {"open space", 1000.0f, 0.0f, {0, 0, 0}},
  };
  for (const Probe& p : probes) {
    const Texel t = at(p.x, p.y);
    EXPECT_NEAR(t.r, p.expected.r, 3) << p.what;
    EXPECT_NEAR(t.g, p.expected.g, 3) << p.what;
    EXPECT_NEAR(t.b, p.expected.b, 3) << p.what;
  }

  GameTerrainRender::ReleaseDeviceObjects();
  terrain.reset();
  g_gameControl = nullptr;
  control.reset();
  render->ReleaseRender();
  EXPECT_EQ(device.MisuseCount(), 0);
}

}  // namespace
