// End-to-end run of the enemies in the real program: the test writes a
// local world with enemies that neither shoot nor chase near the start
// (two hanging dropping enemies, a patrolling bouncer, a fire ball) and bad
// records further off, then runs the program twice with the same script:
// once as it is (A) and once with "destroyAllEnemies 1" (C). The dropping
// enemies show in A's screenshot and not in C's, the ground does not change,
// and A's two screenshots differ more than C's (the bouncer and the fire
// ball move). Both runs hold the sky still, so that only the enemies move
// between a run's two screenshots, however far apart in game time a slow
// machine takes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

using e2e::Quote;
using e2e::ReadFile;

// Where leaving the title without a save puts the car.
constexpr float kStartX = -890.0f, kStartY = 2099.0f;

GameObjectStub Record(int type, float dx, float dy, const char* text, float angle = 0.0f, float sx = 10.0f,
                      float sy = 10.0f) {
  return PlacedRecord(type, Vector2(kStartX + dx, kStartY + dy), Vector2(sx, sy), text, angle);
}

std::vector<GameObjectStub> Records() {
  return {
      // Near the car: nothing that shoots or chases.
      Record(12, 60, 35, "0"),    // hanging, never triggered (|dx| > 35)
      Record(12, -70, 45, "1"),
      Record(16, 0, 70, "0"),     // patrols at 10 units per second
      Record(19, -110, 0, ""),    // thrown about 70 up
      // Off screen, bad records.
      Record(4, 220, 5, "2147483648", 1e30f),
      Record(32, -220, 20, "-305", 0.0f, -20.0f, -3.0f),
      Record(19, -250, 0, "999999999"),
      Record(12, -300, 40, "abc"),
  };
}

struct Shot {
  gfx::Image image;
  bool ok = false;
};

class EnemiesRun : public testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) return;
    for (const std::string& d : dirs_) e2e::RunShell("rm -rf " + Quote(d));
  }

  // One run in a fresh folder; the script's exit status.
  int Run(const std::string& name, const std::string& autoexec, std::string& dir) {
    dir = e2e::MakeTestFolder("vorlassa_enemies_" + name + "_");
    dirs_.push_back(dir);
    if (!WriteBuiltinWorldWith(dir + "/terrain.2dt", Records())) return -2;
    {
      std::ofstream cfg(dir + "/autoexec.cfg");
      cfg << autoexec;
    }
    // The sky is held still: the clouds do not drift (their particles only
    // fade and turn slowly), and the moon's orbit is stopped from the console
    // once its speed variable exists (the moon's first update registers it).
    // The screenshots' game times follow the machine's frame rate, and a
    // moving moon and drifting clouds moved farther between them on a slow
    // machine than the enemies that the pictures judge.
    const std::string answered =
        "i=0; while ! grep -q 'moonOrbitSpeed = 0' stderr.txt && [ $i -lt 60 ]; do sleep 0.5; i=$((i+1)); done\n";
    const std::string script =
        "VORLASSA=" + Quote(VORLASSA_EXE) + "\n" + e2e::StartInPlay() +
        // The mouse at the window centre: the aim offset decays to 0.
        "xdotool mousemove --window $win 640 360\n" + e2e::ReadTraceGameTime("trace.txt", "t0") +
        e2e::PressKey("grave") + "xdotool type --delay 80 'moonOrbitSpeed 0'\nsleep 0.5\n" +
        e2e::PressKey("Return") + answered + e2e::PressKey("grave") +
        e2e::WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "$t0 + 10000"), 120, 81) +
        e2e::TakeScreenshot(0, "mark0.txt") + e2e::ReadTraceGameTime("trace.txt", "t1") +
        e2e::WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "$t1 + 1000"), 60, 82) +
        e2e::TakeScreenshot(1, "mark1.txt") +
        // Still running when stopped.
        "kill -0 $pid 2>/dev/null || exit 92\n" +
        e2e::kStopProgram;
    const int code = e2e::RunUnderXvfb(dir, script, 240);
    std::printf("stderr (%s):\n%s\n", dir.c_str(), ReadFile(dir + "/stderr.txt").c_str());
    return code;
  }

  static Shot Load(const std::string& dir, int n) {
    Shot s;
    s.ok = e2e::LoadScreenshot(dir, n, s.image) && s.image.width == 1280 && s.image.height == 720;
    return s;
  }

  std::vector<std::string> dirs_;
};

// Red message lines, less the missing title music's that a clean folder shows.
int RedMessages(const std::string& err) {
  int n = 0;
  for (std::size_t at = err.find("message [red]"); at != std::string::npos; at = err.find("message [red]", at + 1)) {
    const std::size_t end = err.find('\n', at);
    if (err.compare(at, end - at, "message [red] Could not find music file \"intro.ogg\"") != 0) ++n;
  }
  return n;
}

bool Differs(const gfx::Image& a, const gfx::Image& b, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4;
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(a.rgba[at + c]) - int(b.rgba[at + c])) > 40) return true;
  return false;
}

// Whether a's pixel at (x, y) differs from every pixel of b within `reach`
// pixels of it: with a reach of 1 a picture shifted by under a pixel (the
// camera still settling, so placed a little differently at another game
// time) counts as the same.
bool DiffersAround(const gfx::Image& a, const gfx::Image& b, int x, int y, int reach) {
  const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4;
  for (int ny = std::max(0, y - reach); ny <= std::min(b.height - 1, y + reach); ++ny) {
    for (int nx = std::max(0, x - reach); nx <= std::min(b.width - 1, x + reach); ++nx) {
      const std::size_t other = (static_cast<std::size_t>(ny) * b.width + nx) * 4;
      bool differs = false;
      for (int c = 0; c < 3; ++c) differs |= std::abs(int(a.rgba[at + c]) - int(b.rgba[other + c])) > 40;
      if (!differs) return false;
    }
  }
  return true;
}

// The fraction of the pixels of a box (centre, half size) that differ from
// every pixel within `reach` of them in the other picture.
float DifferingFraction(const gfx::Image& a, const gfx::Image& b, int cx, int cy, int half, int reach = 0) {
  int n = 0, total = 0;
  for (int y = std::max(0, cy - half); y < std::min(a.height, cy + half); ++y) {
    for (int x = std::max(0, cx - half); x < std::min(a.width, cx + half); ++x) {
      ++total;
      n += DiffersAround(a, b, x, y, reach) ? 1 : 0;
    }
  }
  return total ? static_cast<float>(n) / static_cast<float>(total) : 0.0f;
}

// Differing pixels in the rectangle [x0, x1) x [y0, y1), clipped.
int DifferingPixels(const gfx::Image& a, const gfx::Image& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(a.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(a.width, x1); ++x) n += Differs(a, b, x, y) ? 1 : 0;
  return n;
}

TEST_F(EnemiesRun, DroppingEnemiesShowAndDestroyAllEnemiesRemovesThem) {
  SKIP_WITHOUT_XVFB();
  const std::string base = "godMode 1\nlightEnable 0\ncloudSpeed 0\n";
  std::string dirA, dirC;
  const int codeA = Run("A", base, dirA);
  const int codeC = Run("C", base + "destroyAllEnemies 1\n", dirC);
  ASSERT_NE(codeA, 90) << "no window appeared (A)";
  ASSERT_NE(codeC, 90) << "no window appeared (C)";
  ASSERT_EQ(codeA, 0) << "A: 88 still on the title, 81/82 no frames in time, 92 the program had ended";
  ASSERT_EQ(codeC, 0) << "C: 88 still on the title, 81/82 no frames in time, 92 the program had ended";
  for (const std::string& dir : {dirA, dirC}) {
    SCOPED_TRACE(dir);
    const std::string err = ReadFile(dir + "/stderr.txt");
    EXPECT_EQ(err.find("console [light red]"), std::string::npos) << err;
    EXPECT_EQ(RedMessages(err), 0) << err;
    EXPECT_NE(err.find("console [green] moonOrbitSpeed = 0"), std::string::npos) << "the moon was not stopped";
  }
  const Shot a0 = Load(dirA, 0), a1 = Load(dirA, 1), c0 = Load(dirC, 0), c1 = Load(dirC, 1);
  ASSERT_TRUE(a0.ok && a1.ok && c0.ok && c1.ok) << "four 1280 x 720 screenshots";

  // The camera of A's last frame (the car stands parked): at zoom 175 on
  // 720 rows 4.11 px per unit, centred on the car + (0, 20).
  e2e::TraceCamera camera;
  ASSERT_TRUE(e2e::CameraAtLine(ReadFile(dirA + "/trace.txt"), camera)) << "no camera in A's trace";
  const float cx = camera.x, cy = camera.y, zoom = camera.zoom;
  EXPECT_NEAR(cx, kStartX, 3.0f);
  EXPECT_NEAR(cy, kStartY + 20.0f, 3.0f);
  EXPECT_NEAR(zoom, 175.0f, 1.0f);
  const float scale = 720.0f / zoom;
  auto screen = [&](float dx, float dy, int& x, int& y) {
    x = static_cast<int>(std::lround(640.0f + (kStartX + dx - cx) * scale));
    y = static_cast<int>(std::lround(360.0f - (kStartY + dy - cy) * scale));
  };
  struct Box {
    const char* name;
    float dx, dy;  // from the start
  };
  const Box enemies[] = {{"dropping enemy 0", 60, 35}, {"dropping enemy 1", -70, 45}};
  for (const Box& b : enemies) {
    SCOPED_TRACE(b.name);
    int x = 0, y = 0;
    screen(b.dx, b.dy, x, y);
    const float f = DifferingFraction(a0.image, c0.image, x, y, 15);
    std::printf("%s at (%d, %d): %.3f of the box differs\n", b.name, x, y, f);
    EXPECT_GE(f, 0.3f);
  }
  // Rock 40 units left of and 80 below the camera centre.
  int rx = 0, ry = 0;
  screen(cx - kStartX - 40.0f, cy - kStartY - 80.0f, rx, ry);
  // The two runs take their pictures at somewhat different game times, and
  // the camera, still settling by a thousandth of a unit, places the ground's
  // fine texture a fraction of a pixel apart: a pixel counts as changed only
  // when nothing within a pixel of it matches.
  EXPECT_LT(DifferingFraction(a0.image, c0.image, rx, ry, 20, 1), 0.01f) << "the ground is the same";
  // What moves between the two shots along the bouncer's row and the fire
  // ball's column.
  int bx = 0, by = 0, fx = 0, fy = 0;
  screen(0, 70, bx, by);
  screen(-110, 40, fx, fy);
  auto moving = [&](const Shot& s0, const Shot& s1) {
    return DifferingPixels(s0.image, s1.image, 0, by - 30, 1280, by + 30) +
           DifferingPixels(s0.image, s1.image, fx - 30, fy - 200, fx + 30, fy + 200);
  };
  const int movingA = moving(a0, a1);
  const int movingC = moving(c0, c1);
  std::printf("moving pixels: A %d, C %d\n", movingA, movingC);
  EXPECT_GE(movingA, movingC + 1000) << "the bouncer and the fire ball move in A";
}

}  // namespace
