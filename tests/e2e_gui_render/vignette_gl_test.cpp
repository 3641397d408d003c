// The vignette drawn as a mesh of vertex alphas against the textured quad it
// stands for (the vignette texture at colour (0, 0, 0, 0.2) over the
// gameplay-aspect quad), read back from the real GL device at the screen
// shapes the game meets: a 16:9 window filled, a 4:3 window with the 16:9
// gameplay aspect (the quad letterboxed), a 16:9 window with a 4:3 gameplay
// aspect (pillarboxed); and nothing drawn with "showVignette 0". Needs a
// display (Xvfb with Mesa's software renderer); without one every test
// skips, unless REQUIRE_GL=1 makes that a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/application.h"
#include "engine/core/game_camera.h"
#include "engine/core/object_group.h"
#include "engine/render/game_render.h"
#include "game/control/game_control.h"
#include "game/control/game_gui.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "tests/support/hidden_gl_render.h"
#include "tests/support/saved_globals.h"

namespace {

HiddenGlContext& VignetteGl() {
  static HiddenGlContext gl({64, 64});
  return gl;
}

// The largest difference in a colour channel the mesh may make against the
// textured quad: the vertex alphas are bytes and the mesh steps linearly
// where the texture is sampled bilinearly.
constexpr int kMaxDifference = 2;

struct Shape {
  const char* name;
  int width, height;
  float gameplayAspect;
  // The quad the vignette covers: the gameplay-aspect rectangle, centred.
  float halfX, halfY;
};

struct VignetteGlTest : ::testing::Test {
  SavedGlobals saved;
  std::unique_ptr<HiddenGlRender> gl;
  gfx::Device* device = nullptr;  // owned by gl
  GameRender* render = nullptr;   // owned by gl

  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(VignetteGl());
    saved.SaveAll(g_render, g_camera, g_player, g_gameControl, g_screenWidth, g_screenHeight, g_showHud,
                  g_showVignette, gRenderPass, gRenderNormalMapPass, gRenderSpecularPass);
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    g_player = nullptr;
    g_gameControl = nullptr;
    g_showHud = false;  // the vignette alone: no dialog, no map
    g_showVignette = true;
  }
  void TearDown() override {
    g_objectGroup.DeleteAll();  // the cameras
    Release();
    saved.Restore();
  }
  // The camera the vignette takes its aspects from (owned by the object group).
  static void SetCamera(float aspect, float gameplayAspect) {
    g_objectGroup.DeleteAll();
    g_camera = new GameCamera(XForm2(Vector2(0, 0), 0.0f), 50, 175, 1, 1000);
    g_camera->aspect = aspect;
    g_camera->gameplayAspect = gameplayAspect;
  }
  void Release() {
    gl.reset();
    device = nullptr;
    render = nullptr;
  }
  void MakeDevice(int w, int h) {
    Release();
    std::string error;
    gl = MakeHiddenGlRender(VignetteGl(), w, h, &error, {.expectNoErrors = true});
    ASSERT_TRUE(gl) << error;
    device = gl->device.get();
    render = gl->render.get();
    ASSERT_TRUE(render->LoadTexture("vignette", texture_ids::kVignette));
    g_screenWidth = w;
    g_screenHeight = h;
  }
  // The frame's state when the GUI draws: lighting on, normal blending.
  std::vector<unsigned char> Draw(int w, int h, uint32_t background, const std::function<void()>& draw) {
    return DrawAndReadBack(*device, *render, w, h, background, [&] {
      device->SetRenderState(gfx::RenderState::Lighting, 1);
      draw();
    });
  }
};


TEST_F(VignetteGlTest, MeshMatchesTheTexturedQuadAtEveryScreenShape) {
  const Shape shapes[] = {
      {"16:9 window, 16:9 gameplay: the whole screen", 1280, 720, 16.0f / 9.0f, 640.0f, 360.0f},
      {"4:3 window, 16:9 gameplay: letterboxed", 1024, 768, 16.0f / 9.0f, 512.0f, 288.0f},
      {"16:9 window, 4:3 gameplay: pillarboxed", 1280, 720, 4.0f / 3.0f, 480.0f, 360.0f},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    MakeDevice(s.width, s.height);
    if (HasFatalFailure()) return;
    SetCamera(static_cast<float>(s.width) / static_cast<float>(s.height), s.gameplayAspect);
    GameGui gui;
    const float cx = 0.5f * static_cast<float>(s.width);
    const float cy = 0.5f * static_cast<float>(s.height);
    // White shows the largest differences; grey the blend of a usual picture.
    for (const uint32_t background : {0xFFFFFFFFu, 0xFF7F4020u}) {
      const auto textured = Draw(s.width, s.height, background, [&] {
        g_render->DrawScreenSpace(MakeSpriteMatrix(cx, cy, s.halfX, s.halfY), g_render->quad,
                                  Color(0, 0, 0, 0.2f), texture_ids::kVignette);
      });
      uint32_t ops[2] = {}, opsAfter[2] = {};
      const auto mesh = Draw(s.width, s.height, background, [&] {
        ops[0] = device->GetTextureStageState(0, gfx::TextureStageState::ColorOp);
        ops[1] = device->GetTextureStageState(0, gfx::TextureStageState::AlphaOp);
        gui.Render(0.017f);
        opsAfter[0] = device->GetTextureStageState(0, gfx::TextureStageState::ColorOp);
        opsAfter[1] = device->GetTextureStageState(0, gfx::TextureStageState::AlphaOp);
        EXPECT_EQ(device->GetRenderState(gfx::RenderState::Lighting), 1u) << "lighting not put back";
      });
      EXPECT_EQ(ops[0], opsAfter[0]) << "texture stage not put back";
      EXPECT_EQ(ops[1], opsAfter[1]) << "texture stage not put back";
      ASSERT_EQ(textured.size(), mesh.size());
      EXPECT_LE(LargestChannelDifference(textured, mesh), kMaxDifference);

      // Not an empty comparison: the quad's corners are darkened by a fifth,
      // its middle and (letterboxed) the bars beyond it are left as they were.
      auto at = [&](const std::vector<unsigned char>& px, float x, float y) {
        return int(px[(static_cast<std::size_t>(y) * s.width + static_cast<std::size_t>(x)) * 4]);
      };
      const int bright = static_cast<int>((background >> 16) & 0xFF);
      EXPECT_NEAR(at(mesh, cx - s.halfX + 1, cy - s.halfY + 1), bright * 4 / 5, 2) << "corner not darkened";
      EXPECT_EQ(at(mesh, cx, cy), bright) << "middle darkened";
      if (s.halfY < cy) {
        EXPECT_EQ(at(mesh, cx, cy - s.halfY - 2), bright) << "letterbox bar darkened";
      }
      if (s.halfX < cx) {
        EXPECT_EQ(at(mesh, cx - s.halfX - 2, cy), bright) << "pillarbox bar darkened";
      }
    }
  }
}

// The mesh stands for the built-in image only: an image the player put in
// its place (a local file) is drawn as the textured quad, exactly.
TEST_F(VignetteGlTest, AReplacedImageIsDrawnAsItIs) {
  MakeDevice(640, 360);
  if (HasFatalFailure()) return;
  SetCamera(16.0f / 9.0f, 16.0f / 9.0f);
  GameGui gui;
  GameTextureSlot& slot = render->diffuseTextures[texture_ids::kVignette];
  ASSERT_TRUE(slot.builtin);
  slot.builtin = false;  // as LoadTextureFile leaves it
  const auto textured = Draw(640, 360, 0xFFFFFFFFu, [&] {
    g_render->DrawScreenSpace(MakeSpriteMatrix(320, 180, 320, 180), g_render->quad, Color(0, 0, 0, 0.2f),
                              texture_ids::kVignette);
  });
  const auto drawn = Draw(640, 360, 0xFFFFFFFFu, [&] { gui.Render(0.017f); });
  EXPECT_EQ(LargestChannelDifference(textured, drawn), 0);
}

TEST_F(VignetteGlTest, ShowVignetteOffDrawsNothing) {
  MakeDevice(640, 360);
  if (HasFatalFailure()) return;
  SetCamera(16.0f / 9.0f, 16.0f / 9.0f);
  GameGui gui;
  g_showVignette = false;
  const int before = device->DrawCallCount();
  const auto px = Draw(640, 360, 0xFFFFFFFFu, [&] { gui.Render(0.017f); });
  EXPECT_EQ(device->DrawCallCount(), before);
  EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](unsigned char c) { return c == 255; }));
}

}  // namespace
