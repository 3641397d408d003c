// End-to-end run of the built-in world: the real program under Xvfb leaves
// the title with Space for a new game at the start, then plays 3000 frames
// of random input from a fixed seed (drive, brake, jump, the three weapons)
// and quits by itself; it must exit 0 with no red line in its log but the
// missing title music's, and the car must have moved away from the start.
// A small window keeps software GL fast enough for 3000 frames on a loaded
// machine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "tests/support/e2e_run.h"
#include "tests/support/hidden_gl_context.h"

namespace {

using e2e::Quote;
using e2e::ReadFile;

constexpr int kFrames = 3000;
constexpr unsigned kSeed = 21;
constexpr float kCarStartX = -890.0f;

// Random key holds and mouse clicks, as shell lines.
std::string RandomInput(unsigned seed, int events) {
  static const char* const kKeys[] = {"d", "d", "d", "a", "s", "space", "w", "ctrl"};
  std::mt19937 random(seed);
  std::string script;
  for (int i = 0; i < events; ++i) {
    const int pick = static_cast<int>(random() % 10);
    const double hold = 0.1 + static_cast<double>(random() % 8) / 10.0;
    char line[160];
    if (pick < 8) {
      std::snprintf(line, sizeof(line), "xdotool keydown %s; sleep %.1f; xdotool keyup %s\n", kKeys[pick], hold,
                    kKeys[pick]);
    } else {
      std::snprintf(line, sizeof(line), "xdotool mousemove --window $win %d %d click %d; sleep %.1f\n",
                    300 + static_cast<int>(random() % 700), 100 + static_cast<int>(random() % 500), pick == 8 ? 1 : 3,
                    hold);
    }
    script += "kill -0 $pid 2>/dev/null || break\n";
    script += line;
  }
  return script;
}

TEST(WorldPlay, RandomInputFor3000FramesEndsCleanly) {
  SKIP_WITHOUT_XVFB();
  const std::string dir = e2e::MakeTestFolder("vorlassa_world_");
  std::string script = "VORLASSA=" + Quote(VORLASSA_EXE) + "\n" + e2e::StartProgram("-width:320 -height:240 -trace:trace.txt -constantframetime:0.017241379 -quitafterframe:" +
                                         std::to_string(kFrames));
  script += e2e::PressKey("space");
  script += "for round in 1 2 3 4 5 6 7 8; do\n" + RandomInput(kSeed, 40) + "done\n";
  script += "wait $pid; echo $? > exit.txt\n";
  // The run ends at its last frame; the limit only stops a hung program. Two
  // cores shared with another run take about 550 s for the 3000 frames.
  ASSERT_EQ(e2e::RunUnderXvfb(dir, script, 880), 0) << ReadFile(dir + "/stderr.txt");

  EXPECT_EQ(ReadFile(dir + "/exit.txt"), "0\n");
  std::istringstream log(ReadFile(dir + "/stderr.txt"));
  std::string line;
  while (std::getline(log, line))
    if (line.find("[red]") != std::string::npos && line.find("Could not find music file") == std::string::npos)
      ADD_FAILURE() << "red line: " << line;

  // The car appeared at the start and moved off it.
  const std::string trace = ReadFile(dir + "/trace.txt");
  bool started = false;
  float farthest = 0.0f;
  for (const e2e::TraceFrame& f : e2e::TraceFrames(trace)) {
    // The title screen shows the car at the title spot; play starts after it.
    if (!f.hasPlayer || f.title) continue;
    const float x = f.px, y = f.py;
    if (!started) {
      started = true;
      EXPECT_NEAR(x, kCarStartX, 2.0f);
      EXPECT_NEAR(y, 2099.0f, 2.0f);
    }
    farthest = std::max(farthest, std::fabs(x - kCarStartX));
  }
  EXPECT_TRUE(started) << "no frame with a player";
  EXPECT_GT(farthest, 20.0f);
  if (!HasFailure()) e2e::RunShell("rm -rf " + Quote(dir));
}

}  // namespace
