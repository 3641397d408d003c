// The real program's sky over a run on the title screen: the moon's orbit
// speed set from the console, then a sky point of screenshots taken over
// about two orbits goes through night and day colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/image_io.h"
#include "tests/support/e2e_pixels.h"
#include "tests/support/e2e_run.h"

namespace {


// One shot before the speed changes, then one every 0.6 s of game time for
// 15 s: about two orbits at 1 rad/s. The game clock spaces them, so that a
// loaded machine still sees both orbits.
constexpr int kShots = 26;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// The median of the 3 x 3 pixels around (x, y), per channel.
Rgb Median3x3(const gfx::Image& image, int x, int y) {
  std::array<std::vector<int>, 3> channels;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const size_t at = (static_cast<size_t>(y + dy) * image.width + (x + dx)) * 4;
      for (int c = 0; c < 3; ++c) channels[c].push_back(image.rgba[at + c]);
    }
  }
  int out[3];
  for (int c = 0; c < 3; ++c) {
    std::nth_element(channels[c].begin(), channels[c].begin() + 4, channels[c].end());
    out[c] = channels[c][4];
  }
  return {out[0], out[1], out[2]};
}

class SkyRun : public e2e::RunFolderTest {
 protected:
  SkyRun() : RunFolderTest("vorlassa_sky_") {}
};

// The sky is read at one point up and left of the title screen's car, which
// is open sky at the title spot of the built-in world: inside the circle the
// moon's and the sun's discs run on (140 units around a point 60 below the
// camera, 576 pixels around (640, 607); their discs of 25 units never reach
// it, their additive halos may brighten it), clear of the title text, the
// message window and the menu, and of the vignette's darker corners. The
// right edge of the view holds a rock wall once the title camera has risen.
constexpr int kSkyX = 400, kSkyY = 300;

TEST_F(SkyRun, MoonOrbitSpeedFromTheConsoleTurnsNightToDayAndBack) {
  // No clouds drifting over the sample point.
  std::FILE* f = std::fopen(Path("autoexec.cfg").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("particleEnable 0\n", f);
  std::fclose(f);

  // The first shot waits for the title view to finish zooming in (6 s of
  // game time): before that the view is a close-up of the title spot's
  // ground, not sky.
  std::string script = e2e::GameClockFunctions() + e2e::StartProgram("-trace:trace.txt") +
                       "wait_game 7000\n" +
                       "xdotool key F5\n" + e2e::AwaitFile(e2e::ScreenshotFile(0), 30) +
                       "xdotool key --delay 120 grave\nsleep 1\n"
                       "xdotool type --delay 80 'moonOrbitSpeed 1'\nsleep 0.5\n"
                       "xdotool key --delay 120 Return\nsleep 0.5\n"
                       "xdotool key --delay 120 grave\nsleep 1\n";
  script += "for i in $(seq " + std::to_string(kShots - 1) + "); do xdotool key F5; wait_game 600; done\n";
  script += e2e::AwaitFile(e2e::ScreenshotFile(kShots - 1), 30) + "sleep 1\n";
  script += e2e::kStopProgram;
  // 22 s of game time, and at one frame a second the game clock runs at a
  // fifteenth of the wall clock's pace (four steps a frame at most): the
  // wall-clock limit, near the e2e runs' 300 s, is for a program that hangs.
  const int code = Run(script, 280);
  const std::string err = Stderr();
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_EQ(code, 0);
  EXPECT_NE(err.find("console [green] moonOrbitSpeed = 1"), std::string::npos) << "the speed was not set";
  EXPECT_EQ(err.find("Command not found"), std::string::npos);

  std::vector<Rgb> sky;
  for (int i = 0; i < kShots; ++i) {
    SCOPED_TRACE(i);
    gfx::Image image;
    ASSERT_TRUE(e2e::LoadScreenshot(dir_, i, image)) << e2e::ScreenshotFile(i);
    ASSERT_GT(image.width, kSkyX + 1);
    ASSERT_GT(image.height, kSkyY + 1);
    sky.push_back(Median3x3(image, kSkyX, kSkyY));
    std::printf("shot %d: %d %d %d\n", i, sky.back().r, sky.back().g, sky.back().b);
    // Day, night and every dusk between are blue skies: a grey or brown
    // sample is rock or a close-up, not the sky.
    EXPECT_GT(sky.back().b, sky.back().r + 15) << "not sky";
  }
  // Before the speed change, seven seconds into the run, the moon is up:
  // night blue, about (16, 4, 57).
  EXPECT_GT(sky[0].b, sky[0].r + 20);
  EXPECT_LE(sky[0].g, 40);
  EXPECT_LE(sky[0].b, 110);
  const bool day = std::any_of(sky.begin() + 1, sky.end(), [](const Rgb& c) { return c.g >= 100 && c.b >= 200; });
  const bool night = std::any_of(sky.begin() + 1, sky.end(), [](const Rgb& c) { return c.b <= 100 && c.g <= 40; });
  EXPECT_TRUE(day) << "no day sky in any shot";
  EXPECT_TRUE(night) << "no night sky in any shot";
}

}  // namespace
