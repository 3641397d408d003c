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
#include "tests/support/e2e_run.h"

namespace {

using e2e::Quote;
using e2e::ReadFile;

struct Frame {
  long long gameTime = 0;
  float x = 0, y = 0, energy = 0;
};

// The OnFrameMove lines with a player, in order.
std::vector<Frame> ParseTrace(const std::string& text) {
  std::vector<Frame> frames;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("OnFrameMove ", 0) != 0) continue;
    const std::size_t g = line.find(" gameTime=");
    const std::size_t p = line.find(" player=");
    if (g == std::string::npos || p == std::string::npos || line.compare(p + 8, 4, "none") == 0) continue;
    Frame f;
    f.gameTime = std::atoll(line.c_str() + g + 10);
    if (std::sscanf(line.c_str() + p + 8, "%f,%f,%f", &f.x, &f.y, &f.energy) == 3) frames.push_back(f);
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

// Mean speed along x over the frames whose x lies in [x0, x1].
float SpeedBetween(const std::vector<Frame>& frames, float x0, float x1) {
  const Frame* first = nullptr;
  const Frame* last = nullptr;
  for (const Frame& f : frames) {
    if (f.x < x0 || f.x > x1) continue;
    if (!first) first = &f;
    last = &f;
  }
  if (!first || last == first || last->gameTime == first->gameTime) return -1.0f;
  return (last->x - first->x) / (static_cast<float>(last->gameTime - first->gameTime) / 1000.0f);
}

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
  const std::string script =
      "VORLASSA=" + Quote(VORLASSA_EXE) + "\n" +
      "\"$VORLASSA\" -windowed -forcevsync:0 -trace:trace.txt 2>stderr.txt &\n"
      "pid=$!\n"
      "win=$(timeout 60 xdotool search --sync --name Vorlassa | head -n 1)\n"
      "[ -n \"$win\" ] || { kill $pid; wait $pid; exit 90; }\n"
      "sleep 2\n"
      "xdotool windowfocus --sync $win 2>/dev/null || xdotool windowfocus $win\n"
      "sleep 0.5\n"
      "xdotool key --delay 120 space\n"
      "sleep 7\n"
      "xdotool keydown d\n"
      "sleep 4\n"
      "xdotool keyup d\n"
      "sleep 0.5\n"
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

}  // namespace
