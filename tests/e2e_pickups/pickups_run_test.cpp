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
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/builtin_resources.h"
#include "engine/terrain/placed_objects.h"
#include "engine/terrain/world_file_codec.h"
#include "platform/gfx/image_io.h"
#include "tests/support/e2e_run.h"

namespace {

using e2e::Quote;
using e2e::ReadFile;

struct Frame {
  long long gameTime = 0;
  float x = 0, y = 0, energy = 0;
  float cx = 0, cy = 0, zoom = 0;
};

// The OnFrameMove lines with a player, in order, from the first maxLines
// lines.
std::vector<Frame> ParseTrace(const std::string& text, std::size_t maxLines = std::string::npos) {
  std::vector<Frame> frames;
  std::istringstream in(text);
  std::string line;
  std::size_t n = 0;
  while (std::getline(in, line) && n++ < maxLines) {
    if (line.rfind("OnFrameMove ", 0) != 0) continue;
    const std::size_t g = line.find(" gameTime=");
    const std::size_t p = line.find(" player=");
    if (g == std::string::npos || p == std::string::npos || line.compare(p + 8, 4, "none") == 0) continue;
    Frame f;
    f.gameTime = std::atoll(line.c_str() + g + 10);
    if (std::sscanf(line.c_str() + p + 8, "%f,%f,%f", &f.x, &f.y, &f.energy) != 3) continue;
    const std::size_t c = line.find(" camera=");
    if (c != std::string::npos) std::sscanf(line.c_str() + c + 8, "%f,%f,%f", &f.cx, &f.cy, &f.zoom);
    frames.push_back(f);
  }
  return frames;
}

// The built-in world with extra records in the patches holding their points,
// handles from 40001 up.
bool WriteWorld(const std::string& path, std::vector<GameObjectStub> records) {
  const auto builtin = FindBuiltinResource("terrain.2dt");
  if (builtin.empty()) return false;
  WorldDecodeResult decoded =
      DecodeWorld(std::span<const uint8_t>(builtin.data(), builtin.size()), WorldDims{32, 16, 2});
  if (!decoded.HeaderAccepted()) return false;
  WorldData& world = decoded.world;
  int handle = 40001;
  for (GameObjectStub& r : records) {
    r.handle = handle++;
    const int col = static_cast<int>(std::floor((r.x + 2560.0f) / 160.0f));
    const int row = static_cast<int>(std::floor((r.y + 2560.0f) / 160.0f));
    world.patches[static_cast<std::size_t>(col + 32 * row)].stubs.push_back(r);
  }
  world.header.nextObjectHandle = std::max(world.header.nextObjectHandle, handle + 1);
  const std::vector<uint8_t> bytes = EncodeWorld(world);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

GameObjectStub Record(int type, float x, float y, const char* text, float sx, float sy) {
  GameObjectStub s;
  s.type = type;
  s.x = x;
  s.y = y;
  s.sx = sx;
  s.sy = sy;
  s.SetText(text);
  return s;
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

// Space until the trace shows the car at the start (the title's car stands
// far to the right; a press that comes too early is lost).
const char* const kLeaveTitle =
    "n=0\n"
    "while [ $n -lt 8 ]; do\n"
    "  xdotool key --delay 120 space\n"
    "  sleep 1\n"
    "  x=$(grep -o 'player=[^,]*' trace.txt | tail -n 1 | cut -d= -f2)\n"
    "  awk -v x=\"$x\" 'BEGIN{exit !(x != \"\" && x < 0)}' && break\n"
    "  n=$((n+1))\n"
    "done\n";

// The program with the trace, shown and focused, then out of the title.
std::string StartInPlay() {
  return "VORLASSA=" + Quote(VORLASSA_EXE) + "\n" + e2e::StartProgram("-trace:trace.txt") + std::string(kLeaveTitle);
}

// Game-clock helpers: the newest whole frame line (the program may be
// writing the last one), its game time, and a wait of $1 ms of game time (at
// most 60 s), so that a slow machine plays the same game.
const char* const kGameClock =
    "last() { grep -E '^OnFrameMove .* camera=[-0-9.]+,[-0-9.]+,[-0-9.]+( |$)' trace.txt 2>/dev/null | "
    "tail -n 2 | head -n 1; }\n"
    "now() { n=$(last | sed -n 's/.* gameTime=\\([0-9]*\\).*/\\1/p'); echo ${n:-0}; }\n"
    "wait_game() { s=$(now); i=0; while [ $(( $(now) - s )) -lt $1 ] && [ $i -lt 300 ]; do "
    "sleep 0.2; i=$((i+1)); done; }\n";

class PickupsRun : public testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::MakeTestFolder("vorlassa_pickups_"); }
  void TearDown() override {
    if (!HasFailure()) e2e::RunShell("rm -rf " + Quote(dir_));
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(PickupsRun, SpawnerTankAndBooster) {
  ASSERT_TRUE(WriteWorld(Path("terrain.2dt"), {Record(22, -860, 2110, "0", 8, 8), Record(5, -700, 2100, "2", 1, 1),
                                               Record(14, -560, 2100, "", 50, 10)}));
  {
    std::ofstream cfg(Path("autoexec.cfg"));
    cfg << "lightEnable 0\n";
  }
  // Parked for 7 s of game time, then D until the car is well past the
  // booster (at most 8 s of game time), so that a slow machine drives as far.
  const std::string script =
      std::string(kGameClock) + StartInPlay() +
      "wait_game 7000\n"
      "px() { last | sed -n 's/.* player=\\([-0-9.]*\\),.*/\\1/p'; }\n"
      "xdotool keydown d; s=$(now); i=0\n"
      "while [ $(( $(now) - s )) -lt 8000 ] && [ $i -lt 300 ] && "
      "awk -v x=\"$(px)\" 'BEGIN{exit !(x == \"\" || x < -440)}'; do sleep 0.2; i=$((i+1)); done\n"
      "xdotool keyup d\n"
      "wait_game 300\n"
      "kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 0\n";
  const int code = e2e::RunUnderXvfb(dir_, script, 200);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_EQ(code, 0);
  const std::string err = ReadFile(Path("stderr.txt"));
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

// Wood pixels within 18 px of the world point's place in a screenshot, the
// camera taken from the last frame line before the shot.
int WoodNear(const std::string& png, const std::vector<Frame>& frames, float wx, float wy) {
  gfx::Image image;
  if (frames.empty() || frames.back().zoom <= 0.0f || !gfx::DecodeImageFile(png, &image)) return -1;
  const Frame& f = frames.back();
  const float scale = 720.0f / f.zoom;
  const int sx = static_cast<int>(640.0f + (wx - f.cx) * scale);
  const int sy = static_cast<int>(360.0f - (wy - f.cy) * scale);
  int n = 0;
  for (int y = std::max(0, sy - 18); y < std::min(image.height, sy + 18); ++y) {
    for (int x = std::max(0, sx - 18); x < std::min(image.width, sx + 18); ++x) {
      const unsigned char* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      n += Wood(p[0], p[1], p[2]) ? 1 : 0;
    }
  }
  return n;
}

// A crate beside the start, shot apart with the blaster: wood where it
// stood before, next to none after.
TEST_F(PickupsRun, CrateShotApart) {
  constexpr float kCrateX = -820.0f, kCrateY = 2095.0f;
  ASSERT_TRUE(WriteWorld(Path("terrain.2dt"), {Record(1, kCrateX, kCrateY, "", 5, 5)}));
  {
    std::ofstream cfg(Path("autoexec.cfg"));
    cfg << "lightEnable 0\n";
  }
  // The cursor onto the crate from the newest camera field, again and
  // again: the run rules' aim offset moves the camera toward the cursor (it
  // settles in about a second), so one placement drifts off. The point is
  // inside the crate's lower left, so that the arc through it meets the
  // crate's face even when the placement is a few units off.
  constexpr float kAimX = kCrateX - 2.0f, kAimY = kCrateY - 2.0f;
  const std::string aim =
      "aim() { set -- $(last | sed 's/.*camera=\\([^ ]*\\).*/\\1/' | tr ',' ' ')\n"
      "  [ -n \"$3\" ] || return 0\n"
      "  mx=$(awk -v cx=$1 -v z=$3 'BEGIN{printf \"%d\", 640 + (" + std::to_string(kAimX) +
      " - cx) * 720 / z}')\n"
      "  my=$(awk -v cy=$2 -v z=$3 'BEGIN{printf \"%d\", 360 - (" + std::to_string(kAimY) +
      " - cy) * 720 / z}')\n"
      "  xdotool mousemove --window $win $mx $my; }\n"
      // Keeps the cursor on the crate for $1 ms of game time.
      "aim_for() { s=$(now); i=0; while [ $(( $(now) - s )) -lt $1 ] && [ $i -lt 150 ]; do "
      "aim; sleep 0.2; i=$((i+1)); done; }\n";
  auto awaitShot = [](const std::string& file, const std::string& mark) {
    return "t=0; while [ ! -s snapshots/" + file + " ] && [ $t -lt 3 ]; do xdotool key F5; i=0; "
           "while [ ! -s snapshots/" + file + " ] && [ $i -lt 40 ]; do sleep 0.25; i=$((i+1)); done; "
           "t=$((t+1)); done\n"
           "wc -l < trace.txt > " + mark + "\n";
  };
  const std::string script =
      std::string(kGameClock) + StartInPlay() + aim +
      "wait_game 7000\n" +
      awaitShot("snapshot_0000.png", "shot0.txt") +
      "aim_for 2500\n"
      "xdotool mousedown 1\naim_for 1500\nxdotool mouseup 1\nwait_game 2500\n" +
      awaitShot("snapshot_0001.png", "shot1.txt") +
      "kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 0\n";
  const int code = e2e::RunUnderXvfb(dir_, script, 200);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_EQ(code, 0);
  const std::string err = ReadFile(Path("stderr.txt"));
  EXPECT_EQ(err.find("Command not found"), std::string::npos) << err;
  EXPECT_EQ(err.find("not found"), std::string::npos) << err;

  const std::string trace = ReadFile(Path("trace.txt"));
  const auto mark = [&](const char* name) {
    return static_cast<std::size_t>(std::atoll(ReadFile(Path(name)).c_str()));
  };
  const int before = WoodNear(Path("snapshots/snapshot_0000.png"), ParseTrace(trace, mark("shot0.txt")), kCrateX, kCrateY);
  const int after = WoodNear(Path("snapshots/snapshot_0001.png"), ParseTrace(trace, mark("shot1.txt")), kCrateX, kCrateY);
  ASSERT_GE(before, 0) << "first screenshot or camera missing";
  ASSERT_GE(after, 0) << "second screenshot or camera missing";
  EXPECT_GE(before, 150) << "the crate's wood before the shots";
  EXPECT_LT(after, 20) << "the crate is still there";
}

}  // namespace
