// The real program's door in play: a small local world with an ordinary door
// right of the new game's start, shot with the blaster. Screenshots before,
// just after and 4 s after the shot show the door's blue band, the open
// doorway, and the band again once the door has closed behind the shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/terrain/world_file_codec.h"
#include "platform/gfx/image_io.h"
#include "tests/support/e2e_pixels.h"
#include "tests/support/e2e_run.h"
#include "tools/worldgen/world_generator.h"

namespace {

using e2e::ReadFile;

// The door: 10 x 80 standing on the ground (2090 .. 2170), 50 right of the
// start, with background rock behind it so that its blue shows over grey.
constexpr float kDoorX = -840.0f, kDoorY = 2130.0f, kDoorHalfX = 5.0f, kDoorHalfY = 40.0f;
constexpr const char* kWorld =
    "start -890 2099\n"
    "fill 0 \"rock_grey\" rect -2560 -2560 2560 2090\n"
    "fill 1 \"rock_grey solid back\" rect -2560 -2560 2560 2080\n"
    "fill 1 \"rock_grey solid back\" rect -900 2080 -780 2220\n"
    "fill 0 \"soil\" poly 2000 2090 2560 2090 2560 2400 2310 2400\n"
    "border \"rock_grey\" 2\n"
    "obj GameDoor 30001 -840 2130 0 5 40 \"0\"\n";

// Mean of (b - r) over a world rectangle of the screenshot.
double BlueExcess(const gfx::Image& image, const e2e::TraceCamera& c, float x0, float y0, float x1, float y1) {
  const float scale = static_cast<float>(image.height) / c.zoom;
  const int px0 = std::max(0, static_cast<int>(image.width * 0.5f + (x0 - c.x) * scale));
  const int px1 = std::min(image.width, static_cast<int>(image.width * 0.5f + (x1 - c.x) * scale));
  const int py0 = std::max(0, static_cast<int>(image.height * 0.5f - (y1 - c.y) * scale));
  const int py1 = std::min(image.height, static_cast<int>(image.height * 0.5f - (y0 - c.y) * scale));
  double sum = 0;
  int n = 0;
  for (int y = py0; y < py1; ++y) {
    for (int x = px0; x < px1; ++x) {
      const unsigned char* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      sum += static_cast<int>(p[2]) - static_cast<int>(p[0]);
      ++n;
    }
  }
  return n ? sum / n : -1000.0;
}

class DoorRun : public e2e::RunFolderTest {
 protected:
  DoorRun() : RunFolderTest("vorlassa_door_") {}
};

TEST_F(DoorRun, OpensToAShotAndClosesAgain) {
  {
    WorldSplitTableScope tables;
    const WorldBuild build = BuildWorldFromSource(kWorld);
    ASSERT_TRUE(build.errors.empty()) << build.errors.front();
    const std::vector<uint8_t> bytes = EncodeWorld(build.world);
    std::ofstream(Path("terrain.2dt"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
  }
  // No clouds drifting over the band.
  std::ofstream(Path("autoexec.cfg")) << "particleEnable 0\n";

  // Every wait is on the game clock; each picture's mark is its line in the
  // trace, so that the camera of that frame places the band. The cursor
  // rests on the door by the trace's camera from the start of play until the
  // view has zoomed in and the camera has come to rest, before the first
  // picture and the button.
  const std::string at = std::to_string(kDoorX) + " " + std::to_string(kDoorY);
  const std::string script =
      e2e::GameClockFunctions() + e2e::AimFunctions() + e2e::StartInPlay() + "aim_at " + at + "\n" +
      e2e::TakeScreenshot(0, "shot0.txt") +
      // Held for a few steps: the game reads the button once per step.
      "xdotool mousedown 1\nhold_aim " + at + " 300\nxdotool mouseup 1\nwait_game 300\n" +
      e2e::TakeScreenshot(1, "shot1.txt") + "wait_game 4000\n" + e2e::TakeScreenshot(2, "shot2.txt") +
      e2e::kStopProgram;
  // At one frame a second the game clock runs at a fifteenth of the wall
  // clock's pace (four steps a frame at most): the wall-clock limit, near
  // the e2e runs' 300 s, is for a program that hangs.
  const int code = Run(script, 280);
  const std::string err = Stderr();
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 88) << "the title was never left";
  ASSERT_EQ(code, 0);
  // No refused shape, no duplicate handle, no other red line than the
  // missing title music of a clean folder.
  EXPECT_EQ(err.find("console [light red]"), std::string::npos);
  std::string reds = err;
  for (std::size_t at; (at = reds.find("message [red] Could not find music file \"intro.ogg\"")) != std::string::npos;)
    reds.erase(at, 10);
  EXPECT_EQ(reds.find("message [red]"), std::string::npos);

  const std::string trace = ReadFile(Path("trace.txt"));
  const auto mark = [&](int i) {
    char name[16];
    std::snprintf(name, sizeof name, "shot%d.txt", i);
    return static_cast<std::size_t>(std::atoll(ReadFile(Path(name)).c_str()));
  };
  // The shots came between the first two pictures, aimed at the door.
  const std::vector<e2e::TraceShot> shots = e2e::BlasterShots(trace);
  ASSERT_FALSE(shots.empty()) << "the blaster never fired";
  EXPECT_GT(shots.front().line, mark(0)) << "a shot before the first picture";
  EXPECT_LT(shots.back().line, mark(1)) << "a shot after the second picture";
  EXPECT_NEAR(shots.front().aimX, kDoorX, kDoorHalfX - 1) << "the shot was not aimed at the door";
  EXPECT_NEAR(shots.front().aimY, kDoorY, kDoorHalfY - 1) << "the shot was not aimed at the door";
  double band[3], beside[3];
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    gfx::Image image;
    ASSERT_TRUE(e2e::LoadScreenshot(dir_, i, image)) << e2e::ScreenshotFile(i);
    e2e::TraceCamera c;
    ASSERT_TRUE(e2e::CameraAtLine(trace, c, mark(i))) << "no camera in the trace";
    // A unit inside the box's edges: the camera may move a little while a
    // shot is taken.
    band[i] = BlueExcess(image, c, kDoorX - kDoorHalfX + 1, kDoorY - kDoorHalfY + 1, kDoorX + kDoorHalfX - 1,
                         kDoorY + kDoorHalfY - 1);
    // The background rock just left of the door, where nothing moves.
    beside[i] = BlueExcess(image, c, kDoorX - 40, kDoorY - 20, kDoorX - 15, kDoorY + 20);
    std::printf("shot %d: camera %.1f,%.1f band %.1f beside %.1f\n", i, c.x, c.y, band[i], beside[i]);
  }
  EXPECT_GT(band[0], beside[0] + 20) << "the closed door's blue";
  EXPECT_LT(band[1], band[0] - 15) << "the door did not open to the shot";
  EXPECT_GT(band[2], band[1] + 15) << "the door did not close again";
  EXPECT_NEAR(beside[1], beside[0], 6);
  EXPECT_NEAR(beside[2], beside[0], 6);
}

}  // namespace
