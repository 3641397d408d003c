// End-to-end runs of the real program driven by key presses sent with
// xdotool inside the same Xvfb display: screenshots, the editor's quit and
// world save, and the console.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/gfx/image_io.h"
#include "tests/support/e2e_pixels.h"
#include "tests/support/e2e_run.h"

namespace {

using e2e::Quote;
using e2e::ReadFile;

std::string StartGame(const std::string& options = "") { return e2e::StartProgram(options); }
std::string Key(const std::string& key) { return e2e::PressKey(key); }

// Waits up to 30 s for a file to exist.
std::string WaitFor(const std::string& file) { return e2e::AwaitFile(file, 30) + "sleep 1\n"; }

struct Png {
  bool ok = false;
  uint32_t width = 0, height = 0;
};

Png ReadPngHeader(const std::string& bytes) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  Png png;
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) return png;
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
  };
  png.ok = true;
  png.width = be32(16);
  png.height = be32(20);
  return png;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class PlayRun : public e2e::RunFolderTest {
 protected:
  PlayRun() : RunFolderTest("vorlassa_play_") {}
};

TEST_F(PlayRun, F5TwiceWritesTwoNumberedScreenshots) {
  const int code = Run(StartGame() + Key("F5") + Key("F5") + WaitFor(e2e::ScreenshotFile(1)) + e2e::kStopProgram);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_EQ(code, 0) << Stderr();
  for (const char* name : {"snapshots/snapshot_0000.png", "snapshots/snapshot_0001.png"}) {
    const std::string bytes = ReadFile(Path(name));
    const Png png = ReadPngHeader(bytes);
    ASSERT_TRUE(png.ok) << name << " is missing or not a PNG (" << bytes.size() << " bytes)";
    EXPECT_EQ(png.width, 1280u) << name;
    EXPECT_EQ(png.height, 720u) << name;
  }
  // The second picture holds the frame: not the all-black of an unread or
  // cleared-to-nothing back buffer.
  gfx::Image image;
  ASSERT_TRUE(e2e::LoadScreenshot(dir_, 1, image));
  bool anyLit = false;
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    anyLit |= image.rgba[i] != 0 || image.rgba[i + 1] != 0 || image.rgba[i + 2] != 0;
  }
  EXPECT_TRUE(anyLit) << "the screenshot is all black";
  EXPECT_TRUE(ReadFile(Path("snapshots/snapshot_0002.png")).empty()) << "two presses wrote more than two files";
}

// Ends the program the way closing its window does (SDL turns SIGTERM into
// a quit event) and waits for its exit status.
const char* const kQuitAndAwaitExit =
    "kill -TERM $pid\n"
    "i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 60 ]; do sleep 0.5; i=$((i+1)); done\n"
    "if kill -0 $pid 2>/dev/null; then kill -KILL $pid; wait $pid; exit 91; fi\n"
    "wait $pid\nexit $?\n";

// With devMode on, F4 enters the editor; quitting from there writes the world
// (version 11 first) into the working folder, quitting from play does not.
TEST_F(PlayRun, QuitInEditorSavesWorld) {
  struct Case {
    const char* keys;
    bool saved;
  };
  for (const Case& c : {Case{"F4", true}, Case{"", false}}) {
    SCOPED_TRACE(std::string("keys: '") + c.keys + "'");
    e2e::RunShell("rm -f " + Quote(Path("terrain.2dt")));
    WriteFile(Path("autoexec.cfg"), "devMode 1\n");
    const int code = Run(StartGame() + (*c.keys ? Key(c.keys) : std::string()) + kQuitAndAwaitExit);
    ASSERT_NE(code, 90) << "no window appeared";
    ASSERT_NE(code, 91) << "the program did not end on the quit request";
    EXPECT_EQ(code, 0) << Stderr();
    const std::string world = ReadFile(Path("terrain.2dt"));
    if (!c.saved) {
      EXPECT_TRUE(world.empty()) << "quitting from play wrote the world file";
      continue;
    }
    ASSERT_FALSE(world.empty()) << "no terrain.2dt written";
    EXPECT_EQ(static_cast<unsigned char>(world[0]), 11u) << "world file version";
  }
}

// Escape quits the program only in the editor (in play it is the pause key);
// quitting from the editor saves the world.
TEST_F(PlayRun, EscapeInEditorQuits) {
  WriteFile(Path("autoexec.cfg"), "devMode 1\n");
  const int code = Run(StartGame() + Key("Escape") + "kill -0 $pid || exit 92\n" + Key("F4") + Key("Escape") +
                       e2e::kAwaitExit);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 92) << "Escape in play ended the program";
  ASSERT_NE(code, 91) << "Escape in the editor did not end the program";
  EXPECT_EQ(code, 0) << Stderr();
  const std::string world = ReadFile(Path("terrain.2dt"));
  ASSERT_FALSE(world.empty()) << "no terrain.2dt written";
  EXPECT_EQ(static_cast<unsigned char>(world[0]), 11u);
}

// A cut-short world file in the working folder is rejected with a message;
// the program plays the built-in world, ends normally and leaves the file alone.
TEST_F(PlayRun, TruncatedWorldFileFallsBack) {
  const std::string truncated("\x0b\x00\x00\x00\x01\x02\x03", 7);
  WriteFile(Path("terrain.2dt"), truncated);
  const int code = Run("\"$VORLASSA\" -windowed -forcevsync:0 -quitafterframe:20 2>stderr.txt\n");
  EXPECT_EQ(code, 0) << Stderr();
  EXPECT_NE(Stderr().find("Using built in terrain"), std::string::npos) << Stderr();
  EXPECT_EQ(ReadFile(Path("terrain.2dt")), truncated) << "the rejected file was changed";
}

// "~" opens the console over the game, typed lines run as commands (echoed
// and answered on the console log, which also goes to stderr) and "~" closes
// it again. devMode typed there enables F4, which the closed console lets
// through: the editor's exit then writes the world file.
TEST_F(PlayRun, ConsoleRunsTypedCommand) {
  // No clouds drifting over the corners the test compares.
  WriteFile(Path("autoexec.cfg"), "particleEnable 0\n");
  // The title view zooms in over its first 6 s of game time: the pictures are
  // compared after it.
  const int code = Run(e2e::StartProgram("-trace:trace.txt") +
                       e2e::WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "7500"), 90, 81) + Key("F5") +
                       Key("grave") +
                       "xdotool type --delay 80 'devmode 1'\nsleep 0.5\n" +
                       Key("Return") + Key("F5") + Key("grave") + Key("F4") + Key("F5") +
                       WaitFor(e2e::ScreenshotFile(2)) + kQuitAndAwaitExit);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 91) << "the program did not end on the quit request";
  EXPECT_EQ(code, 0) << Stderr();

  const std::string err = Stderr();
  EXPECT_NE(err.find("console [blue] devmode 1\n"), std::string::npos) << "typed line not echoed";
  EXPECT_NE(err.find("console [green] devMode = 1\n"), std::string::npos) << "no answer";
  EXPECT_EQ(err.find("Command not found"), std::string::npos) << err;

  gfx::Image before, open, after;
  ASSERT_TRUE(e2e::LoadScreenshot(dir_, 0, before));
  ASSERT_TRUE(e2e::LoadScreenshot(dir_, 1, open));
  ASSERT_TRUE(e2e::LoadScreenshot(dir_, 2, after));
  EXPECT_NE(open.rgba, before.rgba) << "the open console does not show";
  EXPECT_NE(open.rgba, after.rgba) << "the console did not close";
  // The console drops down from the top: the top-left pixel changes, the
  // bottom-left one stays the game's.
  const size_t bottomLeft = static_cast<size_t>(open.height - 1) * open.width * 4;
  EXPECT_NE(0, std::memcmp(&open.rgba[0], &before.rgba[0], 3));
  // The sky behind changes with the run clock, so the bottom-left pixel is
  // told apart from the console's panel (the top-left one) instead.
  int panelDifference = 0;
  for (int c = 0; c < 3; ++c) panelDifference += std::abs(open.rgba[bottomLeft + c] - open.rgba[c]);
  EXPECT_GT(panelDifference, 30) << "the console covers the bottom of the screen";

  const std::string world = ReadFile(Path("terrain.2dt"));
  ASSERT_FALSE(world.empty()) << "devMode set in the console did not enable the editor key";
  EXPECT_EQ(static_cast<unsigned char>(world[0]), 11u);
}

// A huge time scale typed in the console no longer hangs the program: each
// frame runs its 64 steps and drops the rest, the picture keeps coming, and
// "timeScale 1" brings the normal pace back at once.
TEST_F(PlayRun, HugeTimeScaleKeepsFramesComingAndOneRestoresThePace) {
  SKIP_WITHOUT_XVFB();
  // Waits up to 30 s for the console's answer on stderr.
  const auto answered = [](const std::string& text) {
    return "i=0; while ! grep -q '" + text + "' stderr.txt && [ $i -lt 60 ]; do sleep 0.5; i=$((i+1)); done\n";
  };
  // The huge scale holds until a frame has run the bound's steps, scale 1
  // until more than ten frames have come after the last such frame.
  const int code = Run(StartGame(" -trace:trace.txt") + Key("grave") + "xdotool type --delay 80 'timescale 1e30'\nsleep 0.5\n" +
                       Key("Return") + answered("timeScale = 1e+30") +
                       e2e::WaitUntil("grep -q '^OnFrameMove .* steps=64 ' trace.txt", 30, 82) +
                       "xdotool type --delay 80 'timescale 1'\nsleep 0.5\n" + Key("Return") +
                       answered("timeScale = 1$") + Key("grave") +
                       e2e::WaitUntil("awk '/^OnFrameMove / { if (/ steps=64 /) n = 0; else n++ } END { exit !(n > 10) }' "
                                      "trace.txt",
                                      30, 83) +
                       kQuitAndAwaitExit);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 82) << "no frame ran the huge scale's 64 steps";
  ASSERT_NE(code, 83) << "frames stopped coming after the huge scale";
  ASSERT_NE(code, 91) << "the program did not end on the quit request: it hung";
  EXPECT_EQ(code, 0) << Stderr();
  const std::string err = Stderr();
  EXPECT_NE(err.find("timeScale = 1e+30"), std::string::npos) << "the huge scale was not taken";
  // Frames with the bound's 64 steps, then frames at the normal pace again.
  const std::string trace = ReadFile(Path("trace.txt"));
  ASSERT_FALSE(trace.empty()) << "no trace written";
  int boundFrames = 0, framesAfter = 0, stepsAfter = 0;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("OnFrameMove ", 0) != 0) continue;
    const std::size_t at = line.find(" steps=");
    ASSERT_NE(at, std::string::npos) << line;
    const int steps = std::atoi(line.c_str() + at + 7);
    EXPECT_LE(steps, 64) << line;
    if (steps == 64) {
      ++boundFrames;
      framesAfter = stepsAfter = 0;
    } else if (boundFrames > 0) {
      ++framesAfter;
      stepsAfter += steps;
    }
  }
  EXPECT_GT(boundFrames, 0) << "no frame ran the huge scale's 64 steps";
  EXPECT_GT(framesAfter, 5) << "frames stopped coming after the huge scale";
  EXPECT_GT(stepsAfter, 0) << "steps did not resume at scale 1";
  EXPECT_LT(stepsAfter, 64 * framesAfter / 4) << "the pace did not come back to normal";
}

// With the cache off the terrain is drawn tile by tile around the camera.
// After Space the car stands at the new game's start over the ground, and
// once the view has zoomed in (6 s of game time) the bottom of the
// screenshot is textured terrain, not the clear colour.
TEST_F(PlayRun, ScreenshotShowsTexturedTerrainAtTheStart) {
  WriteFile(Path("autoexec.cfg"), "terrainCacheEnable 0\n");
  // The second of two pictures, so that a slow start cannot catch a frame
  // drawn before the console variables took effect.
  const int code = Run(e2e::StartInPlay() + e2e::ReadTraceGameTime("trace.txt", "t0") +
                       e2e::WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "$t0 + 7000"), 90, 81) + Key("F5") +
                       Key("F5") + WaitFor(e2e::ScreenshotFile(1)) + e2e::kStopProgram);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 88) << "the title was never left";
  ASSERT_EQ(code, 0) << Stderr();
  gfx::Image image;
  ASSERT_TRUE(e2e::LoadScreenshot(dir_, 1, image));
  ASSERT_GT(image.height, 1);
  std::size_t terrain = 0, pixels = 0;
  std::set<uint32_t> colours;
  for (int y = image.height / 2 + 60; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const unsigned char* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      ++pixels;
      if (p[0] != 128 || p[1] != 128 || p[2] != 128) ++terrain;
      colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  }
  EXPECT_GT(terrain, pixels / 2) << "the ground is mostly the clear colour";
  EXPECT_GT(colours.size(), 4u) << "the terrain is drawn flat, without its textures";
}

}  // namespace
