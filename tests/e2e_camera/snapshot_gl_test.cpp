// Screenshots through the real GL device in a hidden 1280 x 720 X window:
// a request made in the step of frame N saves frame N as drawn. Needs a
// display (Xvfb with Mesa's software renderer is enough); without one the
// test skips, unless REQUIRE_GL=1 makes that a failure.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/game_camera.h"
#include "engine/core/snapshot.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/game_render.h"
#include "platform/gfx/device.h"
#include "platform/gfx/image_io.h"
#include "tests/support/hidden_gl_render.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

TEST(SnapshotGl, ARequestInTheStepSavesThatFrameAsDrawn) {
  // Closed at the end of the test; no alpha, as the game's window.
  HiddenGlContext gl({kWidth, kHeight, /*noAlphaChannel=*/true});
  SKIP_WITHOUT_HIDDEN_GL(gl);
  SDL_Window* window = gl.Window();

  const fs::path dir = fs::temp_directory_path() / "vorlassa_snapshot_gl";
  fs::remove_all(dir);
  SetSnapshotFolder((dir / "snapshots").string());
  ClearSnapshotRequests();
  {
    std::string error;
    auto render = MakeHiddenGlRender(gl, kWidth, kHeight, &error);
    ASSERT_TRUE(render) << error;
    gfx::Device& device = *render->device;
    gfx::SetDevice(&device);
    device.SetPrePresentHook([] { CaptureSnapshots(); });
    device.SetPresentFunction([window] { SDL_GL_SwapWindow(window); });

    // Frames 0..2 are red, green and blue with a white top stripe; the
    // request comes in the step, before the frame's drawing starts, so a
    // capture at request time would see the previous frame.
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int frame = 0; frame < 3; ++frame) {
      if (frame > 0) SaveSnapshot();  // frame 0 takes no screenshot
      if (frame == 2) SaveSnapshot();  // two requests in one frame give two files
      device.BeginScene();
      device.Clear(gfx::kClearTarget, colours[frame]);
      // Covers rows [0, 10) of the full width.
      RenderScreenQuad({kWidth / 2.0f, 5.0f}, {kWidth / 2.0f, 5.0f}, Color(1, 1, 1, 1), Color(0, 0, 0, 0));
      device.EndScene();
      device.Present();
    }
    EXPECT_EQ(device.MisuseCount(), 0) << device.LastMisuse();
    render->ReleaseRender();
    gfx::SetDevice(nullptr);
  }

  struct Expect {
    const char* name;
    unsigned char r, g, b;
  } expected[] = {
      {"snapshot_0000.png", 0, 255, 0},
      {"snapshot_0001.png", 0, 0, 255},
      {"snapshot_0002.png", 0, 0, 255},
  };
  for (const Expect& e : expected) {
    gfx::Image image;
    ASSERT_TRUE(gfx::DecodeImageFile((dir / "snapshots" / e.name).string(), &image)) << e.name;
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    const auto at = [&](int x, int y) { return &image.rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4]; };
    for (int y : {0, 9}) {
      EXPECT_NEAR(at(kWidth / 2, y)[0], 255, 2) << e.name << " stripe row " << y;
      EXPECT_NEAR(at(kWidth / 2, y)[2], 255, 2) << e.name << " stripe row " << y;
    }
    for (int y : {10, kHeight / 2, kHeight - 1}) {
      const unsigned char* px = at(kWidth / 2, y);
      EXPECT_NEAR(px[0], e.r, 2) << e.name << " row " << y;
      EXPECT_NEAR(px[1], e.g, 2) << e.name << " row " << y;
      EXPECT_NEAR(px[2], e.b, 2) << e.name << " row " << y;
      EXPECT_EQ(px[3], 255) << e.name;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "snapshots" / "snapshot_0003.png"));
  SetSnapshotFolder("snapshots");
  fs::remove_all(dir);
}

}  // namespace
