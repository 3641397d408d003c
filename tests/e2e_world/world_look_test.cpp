// End-to-end look of the built-in world in the real program under Xvfb, with
// the game's own settings (lighting on): the title screen shows the car on
// its plateau at the title spot with the sky behind it, Space starts a new
// game at the start, where the car, the sky and the HUD share one picture,
// and holding D drives the car to the right. The car is found on screen from
// the trace line written when each picture was taken: its player= and
// camera= fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "platform/gfx/image_io.h"
#include "tests/support/e2e_pixels.h"
#include "tests/support/e2e_run.h"

namespace {

using e2e::Box;
using e2e::Quote;
using e2e::ReadFile;
using e2e::TraceCamera;
using e2e::WaitUntil;

constexpr float kTitleX = 2396.0f, kTitleY = 2411.0f;
constexpr float kStartX = -890.0f, kStartY = 2099.0f;
// "ENERGY··50" of the HUD at the top left, white.
constexpr Box kEnergyText{25, 47, 175, 73};

// The car's paint under the night's light: a dark to bright orange. Sky,
// moon, clouds and stars are blue, grey or white; the rock is black.
bool Orange(const unsigned char* p) { return p[0] >= 40 && p[0] > p[1] + 10 && p[1] > p[2] + 10 && 2 * p[2] < p[0]; }
bool SkyBlue(const unsigned char* p) { return p[2] > p[0] + 15; }

template <typename Match>
int Count(const gfx::Image& image, const Box& b, Match match) {
  int n = 0;
  for (int y = std::max(b.y0, 0); y <= b.y1 && y < image.height; ++y)
    for (int x = std::max(b.x0, 0); x <= b.x1 && x < image.width; ++x)
      n += match(&image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4]) ? 1 : 0;
  return n;
}

int Colours(const gfx::Image& image) {
  std::set<uint32_t> colours;
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    colours.insert(uint32_t(image.rgba[i]) << 16 | uint32_t(image.rgba[i + 1]) << 8 | image.rgba[i + 2]);
  return static_cast<int>(colours.size());
}

// The player= field of a frame line: false for "none" or none at all.
bool ParsePlayer(const std::string& line, float& x, float& y) {
  const std::size_t at = line.find(" player=");
  return at != std::string::npos && std::sscanf(line.c_str() + at, " player=%f,%f", &x, &y) == 2;
}

// One picture with the frame line written when it appeared.
struct Shot {
  gfx::Image image;
  TraceCamera camera;
  float carX = 0, carY = 0;
  int sx = 0, sy = 0;  // the car's centre on screen
  float scale = 0;     // pixels per world unit

  bool Load(const std::string& png, const std::string& line) {
    if (!gfx::DecodeImageFile(png, &image) || !camera.Parse(line) || !ParsePlayer(line, carX, carY)) return false;
    camera.ToScreen(carX, carY, image.width, image.height, sx, sy);
    scale = static_cast<float>(image.height) / camera.zoom;
    return true;
  }
  // A box of the car's size (about 20 x 12 units) around a screen point.
  Box CarBox(int x, int y) const {
    const int w = static_cast<int>(11.0f * scale), up = static_cast<int>(8.0f * scale),
              down = static_cast<int>(5.0f * scale);
    return {x - w, y - up, x + w, y + down};
  }
};

// Checks that the car is drawn where the camera puts it: its orange fills
// part of its box, and (besideToo) boxes of the same size next to it on the
// same row, one and two box widths away, hold next to none.
void ExpectCarOnScreen(const Shot& shot, bool besideToo = true) {
  const Box box = shot.CarBox(shot.sx, shot.sy);
  const int atCar = Count(shot.image, box, Orange);
  const int area = (box.x1 - box.x0 + 1) * (box.y1 - box.y0 + 1);
  const int width = box.x1 - box.x0 + 1;
  std::printf("car at %d, %d (zoom %.1f): %d orange pixels of %d\n", shot.sx, shot.sy, shot.camera.zoom, atCar, area);
  // The body's side is about a tenth of the box (wheels, glass and gun are not orange).
  EXPECT_GE(atCar, area / 20) << "no car at " << shot.sx << ", " << shot.sy;
  if (!besideToo) return;
  for (int side : {-2, -1, 1, 2}) {
    const int beside = Count(shot.image, shot.CarBox(shot.sx + side * width, shot.sy), Orange);
    EXPECT_LE(beside, atCar / 10) << "orange " << side * width << " px beside the car";
  }
}

// Checks the sky above the car: mostly blue, between the car and the top.
void ExpectSkyAbove(const Shot& shot) {
  const Box above{shot.sx - 300, std::max(0, shot.sy - 300), shot.sx + 300, shot.sy - 80};
  const int area = (above.x1 - above.x0 + 1) * (above.y1 - above.y0 + 1);
  const double share = static_cast<double>(Count(shot.image, above, SkyBlue)) / area;
  std::printf("sky share above the car: %.2f\n", share);
  EXPECT_GE(share, 0.6) << "the view above the car is not sky";
}

class WorldLook : public e2e::RunFolderTest {
 protected:
  WorldLook() : RunFolderTest("vorlassa_worldlook_") {}
  bool Load(int n, Shot& shot) const {
    char name[64];
    std::snprintf(name, sizeof name, "%04d", n);
    return shot.Load(Path(std::string("snapshots/snapshot_") + name + ".png"),
                     ReadFile(Path(std::string("line") + name + ".txt")));
  }
};

// Shell helpers over the trace besides the game clock's: a screenshot with
// its frame line, and a camera at rest.
const char* const kShellHelpers =
    // F5 until the picture exists (three tries), then the frame line of that moment.
    "shot() { t=0; while [ ! -s snapshots/snapshot_$1.png ] && [ $t -lt 3 ]; do xdotool key F5; i=0; "
    "while [ ! -s snapshots/snapshot_$1.png ] && [ $i -lt 40 ]; do sleep 0.25; i=$((i+1)); done; t=$((t+1)); done; "
    "last > line$1.txt; }\n"
    // The camera has held still over the last ten frame lines.
    "settled() { a=$(grep -o 'camera=[^ ]*' trace.txt | tail -n 1); "
    "b=$(grep -o 'camera=[^ ]*' trace.txt | tail -n 10 | head -n 1); [ -n \"$a\" ] && [ \"$a\" = \"$b\" ]; }\n";

TEST_F(WorldLook, TitleCarWithTheSkyThenSpaceStartsAtTheStartAndDDrivesItRight) {
  SKIP_WITHOUT_XVFB();
  const std::string script =
      "VORLASSA=" + Quote(VORLASSA_EXE) + "\n" + e2e::GameClockFunctions() + kShellHelpers + e2e::StartProgram("-trace:trace.txt") +
      // The title view zooms in over its first 6 s of game time.
      WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "7000") + " && settled", 120, 81) + "shot 0000\n" +
      // Space until the trace leaves the title (a loaded machine may lose a key).
      "t=0; until last | grep -q ' title=0' || [ $t -ge 4 ]; do xdotool key --delay 120 space; i=0; "
      "while ! last | grep -q ' title=0' && [ $i -lt 40 ]; do sleep 0.25; i=$((i+1)); done; t=$((t+1)); done\n" +
      WaitUntil("last | grep -q ' title=0'", 5, 82) +
      // The play view reaches its zoom of 175 and holds still; the car rests.
      WaitUntil("last | grep -q 'camera=[^ ]*,175.000' && settled", 90, 83) + "shot 0001\n" +
      "hold_game d 3000\nhold_game s 1500\n"
      "wait_game 500\nshot 0002\n"
      "kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 0\n";
  const int code = e2e::RunUnderXvfb(dir_, script, 280);
  const std::string err = ReadFile(Path("stderr.txt"));
  ASSERT_NE(code, 90) << "no window appeared\n" << err;
  ASSERT_NE(code, 81) << "the title view never settled\n" << err;
  ASSERT_NE(code, 82) << "Space did not leave the title screen\n" << err;
  ASSERT_NE(code, 83) << "the play view never settled at its zoom\n" << err;
  ASSERT_EQ(code, 0) << err;

  // The title screen: the car on its plateau at the title spot, the sky behind.
  Shot title;
  ASSERT_TRUE(Load(0, title)) << "no title picture or no frame line for it";
  ASSERT_EQ(title.image.width, 1280);
  ASSERT_EQ(title.image.height, 720);
  EXPECT_NEAR(title.carX, kTitleX, 20.0f);
  EXPECT_NEAR(title.carY, kTitleY, 20.0f);
  const int titleColours = Colours(title.image);
  std::printf("title picture: %d colours\n", titleColours);
  EXPECT_GT(titleColours, 500) << "the title picture is drawn flat";
  ExpectCarOnScreen(title);
  ExpectSkyAbove(title);

  // Space: the first frame in play has the car at the start.
  std::istringstream lines(ReadFile(Path("trace.txt")));
  bool started = false;
  for (std::string line; std::getline(lines, line);) {
    float x = 0, y = 0;
    if (line.rfind("OnFrameMove ", 0) != 0 || line.find(" title=0") == std::string::npos || !ParsePlayer(line, x, y))
      continue;
    EXPECT_NEAR(x, kStartX, 2.0f) << line;
    EXPECT_NEAR(y, kStartY, 2.0f) << line;
    started = true;
    break;
  }
  EXPECT_TRUE(started) << "no frame in play with a car";

  // At the start: the car, the sky and the HUD in one picture.
  Shot start;
  ASSERT_TRUE(Load(1, start)) << "no picture at the start or no frame line for it";
  EXPECT_NEAR(start.carX, kStartX, 2.0f);
  EXPECT_GT(Colours(start.image), 500) << "the play picture is drawn flat";
  ExpectCarOnScreen(start);
  ExpectSkyAbove(start);
  EXPECT_GE(e2e::WhitePixels(start.image, kEnergyText), 300) << "no energy text in the HUD";

  // Three seconds of D drove the car right; it is still drawn where it is
  // (the scenery it stops beside may hold orange: only the car is looked for).
  Shot driven;
  ASSERT_TRUE(Load(2, driven)) << "no picture after the drive or no frame line for it";
  std::printf("driven from %.1f to %.1f\n", start.carX, driven.carX);
  EXPECT_GT(driven.carX - start.carX, 100.0f) << "D did not drive the car right";
  ExpectCarOnScreen(driven, false);
}

}  // namespace
