// End-to-end run of the pickups and the booster: the test writes a local
// world with a small pickup spawner beside the start, an energy tank ahead
// of it and a speed booster further on; the real program under Xvfb leaves
// the title with Space, waits parked, then drives right with D. The frame
// trace's player field (x, y, energy) shows the spawner's pickups, the tank
// and the booster's push.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/terrain/placed_objects.h"
#include "platform/gfx/image_io.h"
#include "tests/support/e2e_pixels.h"
#include "tests/support/e2e_run.h"
#include "tests/support/placed_records.h"

namespace {

using e2e::ReadFile;

struct Frame {
  long long gameTime = 0;
  float x = 0, y = 0, energy = 0;
};

// The OnFrameMove lines with a player, in order.
std::vector<Frame> ParseTrace(const std::string& text) {
  std::vector<Frame> frames;
  for (const e2e::TraceFrame& f : e2e::TraceFrames(text)) {
    if (f.hasGameTime && f.hasPlayer) frames.push_back({f.gameTime, f.px, f.py, f.energy});
  }
  return frames;
}

GameObjectStub Record(int type, float x, float y, const char* text, float sx, float sy) {
  return PlacedRecord(type, Vector2(x, y), Vector2(sx, sy), text);
}

// Mean speed along x from the last frame at or before x0 to the first at or
// after x1: a span that holds [x0, x1] however few frames a slow machine
// draws inside it.
float SpeedBetween(const std::vector<Frame>& frames, float x0, float x1) {
  const Frame* first = nullptr;
  const Frame* last = nullptr;
  for (const Frame& f : frames) {
    if (f.x <= x0) {
      first = &f;
    } else if (first && f.x >= x1) {
      last = &f;
      break;
    }
  }
  if (!first || !last || last->gameTime == first->gameTime) return -1.0f;
  return (last->x - first->x) / (static_cast<float>(last->gameTime - first->gameTime) / 1000.0f);
}

class PickupsRun : public e2e::RunFolderTest {
 protected:
  PickupsRun() : RunFolderTest("vorlassa_pickups_") {}
};

TEST_F(PickupsRun, SpawnerTankAndBooster) {
  ASSERT_TRUE(WriteBuiltinWorldWith(Path("terrain.2dt"), {Record(22, -860, 2110, "0", 8, 8), Record(5, -700, 2100, "2", 1, 1),
                                               Record(14, -560, 2100, "", 50, 10)}));
  {
    std::ofstream cfg(Path("autoexec.cfg"));
    cfg << "lightEnable 0\n";
  }
  // Parked for 7 s of game time, then D until the car is well past the
  // booster (at most 8 s of game time), so that a slow machine drives as far.
  const std::string script =
      e2e::GameClockFunctions() + e2e::StartInPlay() +
      "wait_game 7000\n"
      "px() { last | sed -n 's/.* player=\\([-0-9.]*\\),.*/\\1/p'; }\n"
      "xdotool keydown d; s=$(now)\n"
      "while [ $(( $(now) - s )) -lt 8000 ] && "
      "awk -v x=\"$(px)\" 'BEGIN{exit !(x == \"\" || x < -440)}'; do next_frame || break; done\n"
      "xdotool keyup d\n"
      "wait_game 300\n" +
      e2e::kStopProgram;
  const int code = Run(script, 200);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 88) << "the title was never left";
  ASSERT_EQ(code, 0);
  const std::string err = Stderr();
  EXPECT_EQ(err.find("Command not found"), std::string::npos) << err;
  EXPECT_EQ(err.find("not found"), std::string::npos) << err;

  const std::vector<Frame> frames = ParseTrace(ReadFile(Path("trace.txt")));
  ASSERT_FALSE(frames.empty()) << "no frames with a player in the trace";
  float parkedEnergy = 0.0f, beforeTank = -1.0f, afterTank = 0.0f;
  for (const Frame& f : frames) {
    if (f.x < -870.0f) parkedEnergy = std::max(parkedEnergy, f.energy);
    if (f.x > -760.0f && f.x < -725.0f) beforeTank = f.energy;  // collected from 13 units
    if (f.x > -690.0f) afterTank = std::max(afterTank, f.energy);
  }
  EXPECT_GE(parkedEnergy, 60.0f) << "the spawner's pickups while parked";
  ASSERT_GE(beforeTank, 0.0f) << "the car never reached the tank";
  EXPECT_GE(afterTank - beforeTank, 100.0f) << "the energy tank";
  const float before = SpeedBetween(frames, -640, -620);
  const float after = SpeedBetween(frames, -500, -480);
  ASSERT_GT(before, 0.0f) << "the car never reached the booster";
  ASSERT_GT(after, 0.0f) << "the car never left the booster";
  EXPECT_GE(after - before, 70.0f) << "before " << before << " after " << after;
}

// Crate wood: 9204 of the crate texture's 16384 texels.
bool Wood(int r, int g, int b) { return r >= 90 && r <= 200 && g >= 60 && g <= 150 && b >= 20 && b <= 100 && r > g && g > b; }

// Wood pixels within 18 px of the world point's place in the n-th
// screenshot, placed by the camera of the last frame line before the shot.
int WoodNear(const std::string& dir, int n, const e2e::TraceCamera& camera, float wx, float wy) {
  gfx::Image image;
  if (!e2e::LoadScreenshot(dir, n, image)) return -1;
  const float scale = 720.0f / camera.zoom;
  const int sx = static_cast<int>(640.0f + (wx - camera.x) * scale);
  const int sy = static_cast<int>(360.0f - (wy - camera.y) * scale);
  int wood = 0;
  for (int y = std::max(0, sy - 18); y < std::min(image.height, sy + 18); ++y) {
    for (int x = std::max(0, sx - 18); x < std::min(image.width, sx + 18); ++x) {
      const unsigned char* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      wood += Wood(p[0], p[1], p[2]) ? 1 : 0;
    }
  }
  return wood;
}

// A crate beside the start, shot apart with the blaster: wood where it
// stood before, next to none after.
TEST_F(PickupsRun, CrateShotApart) {
  constexpr float kCrateX = -820.0f, kCrateY = 2095.0f;
  ASSERT_TRUE(WriteBuiltinWorldWith(Path("terrain.2dt"), {Record(1, kCrateX, kCrateY, "", 5, 5)}));
  {
    std::ofstream cfg(Path("autoexec.cfg"));
    cfg << "lightEnable 0\n";
  }
  // The cursor onto the crate by the trace's camera, placed again from the
  // start of play until the view has zoomed in and the camera, which leans
  // toward the cursor, has come to rest; then the picture before, and the
  // cursor placed every frame while the button is held. The point is inside
  // the crate's lower left, so that the arc through it meets the crate's face.
  constexpr float kAimX = kCrateX - 2.0f, kAimY = kCrateY - 2.0f;
  const std::string at = std::to_string(kAimX) + " " + std::to_string(kAimY);
  const std::string script =
      e2e::GameClockFunctions() + e2e::AimFunctions() + e2e::StartInPlay() +
      "aim_at " + at + "\n" +
      e2e::TakeScreenshot(0, "shot0.txt") +
      "xdotool mousedown 1\nhold_aim " + at + " 1500\nxdotool mouseup 1\nwait_game 2500\n" +
      e2e::TakeScreenshot(1, "shot1.txt") +
      "kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 0\n";
  // At one frame a second the game clock runs at a fifteenth of the wall
  // clock's pace (four steps a frame at most): the wall-clock limit, near
  // the e2e runs' 300 s, is for a program that hangs.
  const int code = Run(script, 280);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 88) << "the title was never left";
  ASSERT_EQ(code, 0);
  const std::string err = Stderr();
  EXPECT_EQ(err.find("Command not found"), std::string::npos) << err;
  EXPECT_EQ(err.find("not found"), std::string::npos) << err;

  const std::string trace = ReadFile(Path("trace.txt"));
  const auto mark = [&](const char* name) {
    return static_cast<std::size_t>(std::atoll(ReadFile(Path(name)).c_str()));
  };
  // The shots came between the two pictures, the first (charged: enough
  // for the crate alone) aimed at the point on the crate.
  const std::vector<e2e::TraceShot> shots = e2e::BlasterShots(trace);
  ASSERT_FALSE(shots.empty()) << "the blaster never fired";
  EXPECT_GT(shots.front().line, mark("shot0.txt")) << "a shot before the first picture";
  EXPECT_LT(shots.back().line, mark("shot1.txt")) << "a shot after the second picture";
  EXPECT_NEAR(shots.front().aimX, kAimX, 1.0f) << "the first shot was not aimed at the crate";
  EXPECT_NEAR(shots.front().aimY, kAimY, 1.0f) << "the first shot was not aimed at the crate";
  e2e::TraceCamera camera0, camera1;
  ASSERT_TRUE(e2e::CameraAtLine(trace, camera0, mark("shot0.txt"))) << "no camera before the first screenshot";
  ASSERT_TRUE(e2e::CameraAtLine(trace, camera1, mark("shot1.txt"))) << "no camera before the second screenshot";
  const int before = WoodNear(dir_, 0, camera0, kCrateX, kCrateY);
  const int after = WoodNear(dir_, 1, camera1, kCrateX, kCrateY);
  ASSERT_GE(before, 0) << "first screenshot missing";
  ASSERT_GE(after, 0) << "second screenshot missing";
  EXPECT_GE(before, 150) << "the crate's wood before the shots";
  EXPECT_LT(after, 20) << "the crate is still there";
}

}  // namespace
