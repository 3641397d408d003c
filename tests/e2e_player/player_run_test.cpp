// End-to-end run of the player's car: the real program under Xvfb leaves the
// title with Space, drives right with D, brakes with S and fires the blaster
// with the mouse, first with quick clicks (down and up within a frame), then
// held. The frame trace gives the car's and the camera's positions and the
// shots the quick clicks fired; the screenshots must show the orange car and,
// while the button is held, the yellow blaster trails in the sky above and to
// the right of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/image_io.h"
#include "tests/support/e2e_pixels.h"
#include "tests/support/e2e_run.h"

namespace {

using e2e::ReadFile;

// Where the new car rests on the start (the save position, 2099, settled).
constexpr float kRestY = 2098.6f;
constexpr float kStartX = -890.0f;

using e2e::TraceFrame;

// The OnFrameMove lines with a camera field, in order, from the first
// maxLines lines.
std::vector<TraceFrame> ParseTrace(const std::string& text, std::size_t maxLines = std::string::npos) {
  std::vector<TraceFrame> frames = e2e::TraceFrames(text, maxLines);
  std::erase_if(frames, [](const TraceFrame& f) { return !f.hasGameTime || !f.hasCamera; });
  return frames;
}

// The car's screen position in the 1280 x 720 window.
void ScreenPosition(const TraceFrame& f, float& sx, float& sy) {
  const float scale = 720.0f / f.zoom;
  sx = 640.0f + (f.px - f.cx) * scale;
  sy = 360.0f - (f.py - f.cy) * scale;
}

template <typename Match>
int CountPixels(const gfx::Image& image, int x0, int y0, int x1, int y1, Match match) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
      const unsigned char* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      n += match(p[0], p[1], p[2]) ? 1 : 0;
    }
  }
  return n;
}

bool CarPaint(int r, int g, int b) { return r > 180 && g > 80 && g < 190 && b < 90; }
bool BrightYellow(int r, int g, int b) { return r > 200 && g > 150 && b < 170 && r - b > 60; }
// Stars are at most about 6 px across at zoom 175.
constexpr int kMinStreakExtent = 15;

// Pixels of the region that match and belong to a streak: a 4-connected
// patch of matching pixels at least `minExtent` pixels long or high. The
// merged sky has yellow stars, single sprites a few pixels across; a blaster
// trail is a line many times longer.
// With `before`, a pixel counts only where `before` did not match at it.
template <typename Match>
int StreakPixels(const gfx::Image& image, int x0, int y0, int x1, int y1, int minExtent, Match match,
                 const gfx::Image* before = nullptr) {
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  x1 = std::min(image.width, x1);
  y1 = std::min(image.height, y1);
  if (x1 <= x0 || y1 <= y0) return 0;
  const int w = x1 - x0, h = y1 - y0;
  std::vector<signed char> state(static_cast<std::size_t>(w) * h, 0);  // 1 matches, -1 visited
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = &image.rgba[(static_cast<std::size_t>(y + y0) * image.width + x + x0) * 4];
      bool hit = match(p[0], p[1], p[2]);
      if (hit && before && before->width == image.width && before->height == image.height) {
        const unsigned char* q = &before->rgba[(static_cast<std::size_t>(y + y0) * image.width + x + x0) * 4];
        hit = !match(q[0], q[1], q[2]);
      }
      state[static_cast<std::size_t>(y) * w + x] = hit ? 1 : 0;
    }
  }
  int total = 0;
  std::vector<int> stack;
  for (int start = 0; start < w * h; ++start) {
    if (state[start] != 1) continue;
    int n = 0, minX = w, maxX = -1, minY = h, maxY = -1;
    stack.assign(1, start);
    state[start] = -1;
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      const int x = i % w, y = i / w;
      ++n;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
      const int next[4] = {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1, y + 1 < h ? i + w : -1};
      for (int j : next) {
        if (j >= 0 && state[j] == 1) {
          state[j] = -1;
          stack.push_back(j);
        }
      }
    }
    if (std::max(maxX - minX, maxY - minY) + 1 >= minExtent) total += n;
  }
  return total;
}

class PlayerRun : public e2e::RunFolderTest {
 protected:
  PlayerRun() : RunFolderTest("vorlassa_player_") {}
};

// Shell helpers beside the game clock's: the car's x in the newest whole
// frame line.
const char* const kCarX = "px() { last | sed -n 's/.* player=\\([-0-9.]*\\),.*/\\1/p'; }\n";

TEST_F(PlayerRun, DrivesRightAndFiresTheBlasterIntoTheSky) {
  SKIP_WITHOUT_XVFB();
  // The lighting has its own run; the picture here must not depend on it.
  {
    std::FILE* f = std::fopen(Path("autoexec.cfg").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("lightEnable 0\n", f);
    std::fclose(f);
  }
  const std::string script =
      e2e::GameClockFunctions() + kCarX + e2e::StartInPlay() +
      "wait_game 7000\n"
      // D until the car is 200 units on (at most 3 s of game time), then S.
      "xdotool keydown d; s=$(now)\n"
      "while [ $(( $(now) - s )) -lt 3000 ] && "
      "awk -v x=\"$(px)\" 'BEGIN{exit !(x != \"\" && x < -690)}'; do next_frame || break; done\n"
      "xdotool keyup d; hold_game s 1500\n"
      // Aim 200 px right of and 150 px above the car, from the last frame line.
      "line=$(last)\n"
      "set -- $(echo \"$line\" | sed 's/.*player=\\([^ ]*\\) camera=\\([^ ]*\\).*/\\1 \\2/' | tr ',' ' ')\n"
      "mx=$(awk -v x=$1 -v cx=$4 -v z=$6 'BEGIN{printf \"%d\", 640 + (x - cx) * 720 / z + 200}')\n"
      "my=$(awk -v y=$2 -v cy=$5 -v z=$6 'BEGIN{printf \"%d\", 360 - (y - cy) * 720 / z - 150}')\n"
      "xdotool mousemove --window $win $mx $my\n"
      "wait_game 300\n" +
      // The sky before any shot, where the shots will go: the start's signs
      // are yellow too, and lie behind the car by now.
      e2e::TakeScreenshot(0, "shot0.txt") +
      // Quick clicks: down and up at once (well within 20 ms), shorter than a frame
      // of the software renderer, a quarter of a second of game time apart.
      "for i in 1 2 3 4 5; do xdotool mousedown 1 mouseup 1; wait_game 250; done\n" +
      e2e::TakeScreenshot(1, "shotq.txt") + "wait_game 1500\n"
      "xdotool mousedown 1\n"
      "wait_game 1000\n" + e2e::TakeScreenshot(2, "shot1.txt") +
      "xdotool mouseup 1\n"
      "kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null; exit 0\n";
  ASSERT_EQ(Run(script, 150), 0);

  const std::string trace = ReadFile(Path("trace.txt"));
  const std::vector<TraceFrame> frames = ParseTrace(trace);
  ASSERT_FALSE(frames.empty()) << "no frame lines with player and camera fields";

  // The title exit: the first frame with the car at the start.
  std::size_t exit = 0;
  while (exit < frames.size() && !(frames[exit].hasPlayer && std::fabs(frames[exit].px - kStartX) < 50)) ++exit;
  ASSERT_LT(exit, frames.size()) << "the car never appeared at the start";
  const long long settled = frames[exit].gameTime + 2000;

  // Resting from 2 s after the exit until the drive starts, then right.
  int resting = 0;
  float farthest = kStartX;
  bool driving = false;
  for (std::size_t i = exit; i < frames.size(); ++i) {
    const TraceFrame& f = frames[i];
    if (f.gameTime < settled) continue;
    ASSERT_TRUE(f.hasPlayer);
    if (!driving && f.px > kStartX + 3) driving = true;
    if (!driving) {
      EXPECT_NEAR(f.py, kRestY, 3.0f) << "at game time " << f.gameTime;
      ++resting;
    }
    EXPECT_NEAR(f.py, kRestY, 10.0f) << "at game time " << f.gameTime;
    farthest = std::max(farthest, f.px);
  }
  EXPECT_GT(resting, 10);
  EXPECT_GT(farthest - kStartX, 150.0f);

  // Screen positions from the frame line written when each picture appeared.
  auto frameAtMark = [&](const std::string& mark) {
    const std::size_t lines = static_cast<std::size_t>(std::atoll(ReadFile(Path(mark)).c_str()));
    const std::vector<TraceFrame> upTo = ParseTrace(trace, lines);
    return upTo.empty() ? TraceFrame{} : upTo.back();
  };
  const TraceFrame at0 = frameAtMark("shot0.txt");
  const TraceFrame atQ = frameAtMark("shotq.txt");
  const TraceFrame at1 = frameAtMark("shot1.txt");
  ASSERT_TRUE(at0.hasPlayer && at0.zoom > 0);
  ASSERT_TRUE(atQ.hasPlayer && atQ.zoom > 0);
  ASSERT_TRUE(at1.hasPlayer && at1.zoom > 0);

  gfx::Image shot0, shotQ, shot1;
  ASSERT_TRUE(e2e::LoadScreenshot(dir_, 0, shot0));
  ASSERT_TRUE(e2e::LoadScreenshot(dir_, 1, shotQ));
  ASSERT_TRUE(e2e::LoadScreenshot(dir_, 2, shot1));
  float x0, y0, xq, yq, x1, y1;
  ScreenPosition(at0, x0, y0);
  ScreenPosition(atQ, xq, yq);
  ScreenPosition(at1, x1, y1);
  const int cx0 = static_cast<int>(x0), cy0 = static_cast<int>(y0);
  const int cxq = static_cast<int>(xq), cyq = static_cast<int>(yq);
  const int cx1 = static_cast<int>(x1), cy1 = static_cast<int>(y1);

  EXPECT_GE(CountPixels(shot0, cx0 - 80, cy0 - 80, cx0 + 80, cy0 + 80, CarPaint), 300)
      << "car at " << cx0 << ", " << cy0;
  // The sky band above and to the right of the car, clear of the gun, which
  // turns yellow as it heats (its quad reaches about 45 px from the car).
  auto skyStreaks = [](const gfx::Image& image, int cx, int cy) {
    return StreakPixels(image, cx + 60, cy - 340, cx + 460, cy - 60, kMinStreakExtent, BrightYellow);
  };
  const int streaks0 = skyStreaks(shot0, cx0, cy0);
  const int streaksQ = skyStreaks(shotQ, cxq, cyq);
  // A sign of the road may stand in the band when the car stopped farther on
  // (a slow frame lets D act longer): while the view stands where it stood
  // before the shots, the trails are the yellow the first picture lacked.
  const float pixel = at0.zoom / 720.0f;
  const bool sameView = std::fabs(at1.cx - at0.cx) < pixel && std::fabs(at1.cy - at0.cy) < pixel &&
                        std::fabs(at1.zoom - at0.zoom) < 0.01f && cx1 == cx0 && cy1 == cy0;
  const int streaks1 = StreakPixels(shot1, cx1 + 60, cy1 - 340, cx1 + 460, cy1 - 60, kMinStreakExtent, BrightYellow,
                                    sameView ? &shot0 : nullptr);
  std::printf("yellow streak pixels in the sky band: %d before, %d after quick clicks, %d new while firing\n",
              streaks0, streaksQ, streaks1);
  if (!sameView) {
    EXPECT_EQ(streaks0, 0) << "car at " << cx0 << ", " << cy0;
  }
  EXPECT_GE(streaks1, 20) << "car at " << cx1 << ", " << cy1;
  // The quick clicks are judged from the trace: how long the F5 after them
  // takes to show depends on the machine, and by then their shots may have
  // left the picture. Each click, a quarter of a second of game time after
  // the last, fires one shot.
  const std::size_t mark0 = static_cast<std::size_t>(std::atoll(ReadFile(Path("shot0.txt")).c_str()));
  const std::size_t markQ = static_cast<std::size_t>(std::atoll(ReadFile(Path("shotq.txt")).c_str()));
  int quickShots = 0;
  for (const e2e::TraceShot& shot : e2e::BlasterShots(trace)) quickShots += shot.line > mark0 && shot.line <= markQ;
  EXPECT_EQ(quickShots, 5) << "quick clicks fire once each (" << streaksQ << " streak pixels after them)";

  const std::string err = Stderr();
  EXPECT_EQ(err.find("Command not found"), std::string::npos) << err;
  EXPECT_EQ(err.find("Could not find texture"), std::string::npos) << err;
  EXPECT_EQ(err.find("not found"), std::string::npos) << err;
}

}  // namespace
