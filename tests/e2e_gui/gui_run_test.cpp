// End-to-end runs of the real program's GUI under Xvfb: the title screen and
// its menu in screenshots, the "showHud" switch, leaving the title with
// "New Game", the Quit, Full Screen and Website buttons clicked with
// xdotool, the built-in text decal and a help block's text once shot.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/gfx/image_io.h"
#include "tests/support/e2e_pixels.h"
#include "tests/support/e2e_run.h"

namespace {

using e2e::Box;
using e2e::DifferingShare;
using e2e::Quote;
using e2e::ReadFile;
using e2e::WhitePixels;

// Starts the program with -trace:trace.txt, `env` set for it ("NAME=value").
std::string StartGame(const std::string& env = "") {
  return (env.empty() ? std::string() : "export " + env + "\n") + e2e::StartProgram("-trace:trace.txt");
}

std::string Key(const std::string& key) { return e2e::PressKey(key); }
std::string Type(const std::string& text) { return "xdotool type --delay 80 " + Quote(text) + "\nsleep 0.5\n"; }
std::string ClickAt(int x, int y) {
  return "xdotool mousemove --window $win " + std::to_string(x) + " " + std::to_string(y) +
         " click 1\nsleep 1\n";
}
// Waits (up to 60 s) until the trace's game clock reaches ms: on a loaded
// machine the game clock falls behind the wall clock. Needs -trace:trace.txt.
std::string WaitGameTime(int ms) {
  return "i=0; while [ $i -lt 120 ]; do t=$(grep -o 'gameTime=[0-9]*' trace.txt 2>/dev/null | tail -n 1 | cut -d= -f2); "
         "[ -n \"$t\" ] && [ \"$t\" -ge " + std::to_string(ms) + " ] && break; sleep 0.5; i=$((i+1)); done\n";
}
// Screenshots are renamed into place once whole, so the file's presence is
// the wait.
std::string Shot(int n) { return Key("F5") + e2e::AwaitFile(e2e::ScreenshotFile(n), 30); }
// A console command typed into the console, which is then closed.
std::string Console(const std::string& line) { return Key("grave") + Type(line) + Key("Return") + Key("grave"); }
// Waits until the play zoom is reached and the camera has stopped moving
// over the last ten frames of the trace. The zoom-in takes game time: on a
// loaded machine at two frames a second that is most of a minute of wall
// clock, so the bound is as long as the world run's wait for the same zoom.
std::string WaitSettledCamera(int failCode) {
  return e2e::WaitUntil("[ \"$(grep -o 'camera=[^ ]*' trace.txt | tail -n 1)\" = "
                        "\"$(grep -o 'camera=[^ ]*' trace.txt | tail -n 10 | head -n 1)\" ] && "
                        "grep -o 'camera=[^ ]*' trace.txt | tail -n 1 | grep -q ',175.000$'",
                        90, failCode);
}
const char* const kStop = "kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 0\n";
// A shell condition: the newest trace lines are of play, not the title screen.
const std::string kInPlay = "tail -n 3 trace.txt 2>/dev/null | grep -q ' title=0'";

const Box kTitleBox{522, 20, 758, 84};
const int kTitleButtonX[] = {36, 356, 676, 996};
Box TitleButton(int slot) { return {kTitleButtonX[slot], 664, kTitleButtonX[slot] + 245, 709}; }
// The title view's ground under the car, between the slope and the wall.
const Box kTitleGround{300, 445, 1220, 560};

void WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

class GuiRun : public e2e::RunFolderTest {
 protected:
  GuiRun() : RunFolderTest("vorlassa_gui_") {}
  int Run(const std::string& script, int timeout = 150) { return RunFolderTest::Run(script, timeout); }
  bool Load(int n, gfx::Image& image) { return e2e::LoadScreenshot(dir_, n, image); }
};

// The title fades in between 2 and 6 s of the credits clock and the menu
// shows; "showHud 0" hides the whole dialog but not the world; "New Game"
// leaves the title screen and its menu. (In play the world's first text
// decal, "Vorlassa", lies in the title's box, so that box is not counted.)
TEST_F(GuiRun, TitleScreenMenuAndShowHud) {
  const int code = Run(StartGame() + WaitGameTime(8000) + Shot(0) + Console("showHud 0") + Shot(1) + Console("showHud 1") +
                       ClickAt(158, 687) + e2e::ReadTraceGameTime("trace.txt", "tc") +
                       e2e::WaitUntil(kInPlay + " && " + e2e::TraceGameTimeAtLeast("trace.txt", "$tc + 2000"), 60, 81) +
                       Shot(2) + kStop);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 81) << "New Game did not leave the title screen";
  ASSERT_EQ(code, 0);
  gfx::Image a, b, c;
  ASSERT_TRUE(Load(0, a));
  ASSERT_TRUE(Load(1, b));
  ASSERT_TRUE(Load(2, c));
  ASSERT_EQ(a.width, 1280);
  ASSERT_EQ(a.height, 720);

  EXPECT_GE(WhitePixels(a, kTitleBox), 2000) << "the title \"Vorlassa\" is not shown";
  EXPECT_LE(WhitePixels(b, kTitleBox), 100) << "showHud 0 leaves the title";
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_GE(WhitePixels(a, TitleButton(slot)), 100) << "a title button's text is missing";
    EXPECT_LE(WhitePixels(b, TitleButton(slot)), 20) << "showHud 0 leaves a button";
    EXPECT_LE(WhitePixels(c, TitleButton(slot)), 20) << "a title button stays after New Game";
  }
  // The world under the dialog is the same with and without it. Only the
  // ground below the car is compared: the sky beside the slope at the left
  // holds drifting clouds and the moon moves between the two shots.
  EXPECT_LE(DifferingShare(a, b, kTitleGround), 0.02) << "showHud 0 changed the world";
}

// Space leaves the title screen: the menu goes and the HUD shows the
// player's energy ("ENERGY··50" has 512 white pixels at 26 px).
TEST_F(GuiRun, SpaceLeavesTheTitleForTheHud) {
  const int code = Run(e2e::StartInPlay("", 81) + WaitGameTime(6000) + Shot(0) + kStop);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 81) << "Space did not leave the title screen";
  ASSERT_EQ(code, 0);
  gfx::Image image;
  ASSERT_TRUE(Load(0, image));
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_LE(WhitePixels(image, TitleButton(slot)), 20) << "a title button stays in play";
  }
  EXPECT_GE(WhitePixels(image, {25, 47, 175, 73}), 300) << "no energy text";
}

// In play, Escape pauses: the pause row of four buttons shows and the full
// map covers the middle of the view; a second Escape goes back to play, and
// "escapeTest 100" shows the countdown line ("Self Destruct!  1:39" at 64 px
// has about 7000 white pixels) above the bottom edge.
TEST_F(GuiRun, PauseRowFullMapAndCountdownLine) {
  const int code = Run(e2e::StartInPlay("", 81) + WaitSettledCamera(85) + Shot(0) +
                       Key("Escape") + e2e::WaitUntil("tail -n 1 trace.txt | grep -q 'paused=1'", 30, 82) + Shot(1) +
                       Key("Escape") + e2e::WaitUntil("tail -n 1 trace.txt | grep -q 'paused=0'", 30, 83) +
                       Console("escapeTest 100") + e2e::WaitUntil("tail -n 1 trace.txt | grep -q 'countdown=[0-9]'", 30, 84) +
                       Shot(2) + kStop);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 81) << "Space did not leave the title screen";
  ASSERT_NE(code, 82) << "Escape did not pause";
  ASSERT_NE(code, 83) << "the second Escape did not go back to play";
  ASSERT_NE(code, 84) << "escapeTest did not start the countdown";
  ASSERT_NE(code, 85) << "the play camera never settled";
  ASSERT_EQ(code, 0);
  gfx::Image play, paused, countdown;
  ASSERT_TRUE(Load(0, play));
  ASSERT_TRUE(Load(1, paused));
  ASSERT_TRUE(Load(2, countdown));
  ASSERT_EQ(paused.width, 1280);
  ASSERT_EQ(paused.height, 720);

  const int pauseX[] = {7, 327, 647, 967};
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const Box button{pauseX[slot], 664, pauseX[slot] + 303, 709};
    EXPECT_GE(WhitePixels(paused, button), 100) << "a pause button's text is missing";
    EXPECT_LE(WhitePixels(play, button), 20) << "a pause button shows in play";
    EXPECT_LE(WhitePixels(countdown, {button.x0, 670, button.x1, 709}), 20)
        << "the pause row stays after the second Escape";
  }
  // The full map's cells (20 px at 720 high, x 310..950, y 15..655) replace
  // the world in the middle of the view.
  EXPECT_GE(DifferingShare(play, paused, {420, 120, 860, 560}), 0.8) << "no full map over the view";

  EXPECT_GE(WhitePixels(countdown, {380, 600, 900, 664}), 4000) << "no countdown line";
  EXPECT_LE(WhitePixels(play, {380, 600, 900, 664}), 100) << "white in the countdown's place before it ran";
}

// "Quit" on the title screen ends the program with exit code 0 within 5 s.
TEST_F(GuiRun, QuitButtonEndsTheProgram) {
  const int code = Run(StartGame() + WaitGameTime(3000) + ClickAt(1119, 687) +
                       "i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 8 ]; do sleep 0.5; i=$((i+1)); done\n"
                       "if kill -0 $pid 2>/dev/null; then kill $pid; wait $pid; exit 91; fi\n"
                       "wait $pid\nexit $?\n");
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 91) << "the program did not end after the click on Quit";
  EXPECT_EQ(code, 0);
}

// "Full Screen" goes to desktop full screen; the host's Alt+Return brings
// the window back. Without a window manager nothing honours the request and
// the X window keeps its 1280 x 720 size, so the game goes on drawing at that
// size while flagged full screen (the trace's toggles and summary tell).
TEST_F(GuiRun, FullScreenButtonEntersFullScreen) {
  // Each toggle's reset is the line after its lost device; the size events
  // that follow it get a second of game time to arrive.
  const auto toggled = [](int n) {
    return e2e::WaitUntil("[ \"$(grep -A1 'OnLostDevice toggle' trace.txt | grep -c OnResetDevice)\" -ge " +
                              std::to_string(n) + " ]",
                          30, 85 + n) +
           e2e::ReadTraceGameTime("trace.txt", "tr") +
           e2e::WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "$tr + 1000"), 30, 88);
  };
  const int code = Run(StartGame() + WaitGameTime(3000) + ClickAt(799, 687) + toggled(1) +
                       Shot(0) + Key("alt+Return") + toggled(2) + Shot(1) + kStop);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 86) << "the click did not toggle full screen";
  ASSERT_NE(code, 87) << "Alt+Return did not toggle back";
  ASSERT_NE(code, 88) << "the game clock stood still after a toggle";
  ASSERT_EQ(code, 0);
  gfx::Image full, windowed;
  ASSERT_TRUE(Load(0, full));
  ASSERT_TRUE(Load(1, windowed));
  const std::string trace = ReadFile(Path("trace.txt"));
  const size_t first = trace.find("OnLostDevice toggle");
  ASSERT_NE(first, std::string::npos) << "the click did not toggle full screen";
  EXPECT_NE(trace.find("OnLostDevice toggle", first + 1), std::string::npos) << "Alt+Return did not toggle back";
  EXPECT_EQ(full.width, 1280);
  EXPECT_EQ(full.height, 720) << "the full-screen picture is not the window's real size";
  EXPECT_EQ(windowed.width, 1280);
  EXPECT_EQ(windowed.height, 720) << "did not leave full screen";
  EXPECT_NE(trace.find("windowed=1 backBuffer=1280x720"), std::string::npos) << "did not leave full screen";
}

// "Website" opens the game's address through the host (no browser here).
TEST_F(GuiRun, WebsiteButtonOpensTheAddress) {
  const int code =
      Run(StartGame("VORLASSA_NO_BROWSER=1") + WaitGameTime(3000) + ClickAt(479, 687) +
          e2e::WaitUntil("grep -q 'OpenUrl https://' trace.txt", 10, 81) + kStop);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 81) << "no OpenUrl line in the trace";
  ASSERT_EQ(code, 0);
  const std::string trace = ReadFile(Path("trace.txt"));
  EXPECT_NE(trace.find("OpenUrl https://"), std::string::npos) << "no OpenUrl line in the trace";
}

// Pixels of the surface signs' yellow (1, 0.85, 0.1): strong red and green,
// little blue; the car's orange has too little green, the stars too much blue.
int SignYellowPixels(const gfx::Image& image, const e2e::Box& b) {
  int n = 0;
  for (int y = std::max(b.y0, 0); y <= b.y1 && y < image.height; ++y) {
    for (int x = std::max(b.x0, 0); x <= b.x1 && x < image.width; ++x) {
      const unsigned char* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      n += p[0] >= 200 && p[1] >= 160 && p[2] <= 110;
    }
  }
  return n;
}

// The built-in world's first decal ("Vorlassa\nDrive east" at (-890, 2114.5),
// 4.4 units a line, just over the car) is drawn in the world once the title
// menu is gone, in the surface signs' yellow over the lit picture (the
// dialog off, so no GUI text is counted). Space leaves the title without a
// click: under Xvfb the host's cursor keeps the place of the last click
// (SDL's global mouse state is refreshed by button events only there), and
// a click low in the window makes the camera lead downward. Where the decal
// lands on screen follows from the camera of the trace's last frame, taken
// once the play zoom and the camera have settled.
TEST_F(GuiRun, BuiltInTextDecalShows) {
  WriteText(Path("autoexec.cfg"), "lightEnable 0\n");
  const int code = Run(e2e::StartInPlay("", 81) + WaitSettledCamera(82) +
                       Console("showHud 0") + Shot(0) + "grep '^OnFrameMove' trace.txt | tail -n 1 > last.txt\n" +
                       kStop);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 81) << "Space did not leave the title screen";
  ASSERT_NE(code, 82) << "the play camera never settled";
  ASSERT_EQ(code, 0);
  gfx::Image image;
  ASSERT_TRUE(Load(0, image));
  ASSERT_EQ(image.width, 1280);
  ASSERT_EQ(image.height, 720);
  e2e::TraceCamera camera;
  ASSERT_TRUE(camera.Parse(ReadFile(Path("last.txt")))) << ReadFile(Path("last.txt"));
  int sx = 0, sy = 0;
  camera.ToScreen(-890.0f, 2114.5f, image.width, image.height, sx, sy);
  ASSERT_TRUE(sx > 250 && sx < 1030 && sy > 100 && sy < 620) << "the decal lies off screen at " << sx << ", " << sy;
  // Two lines of about 18 px, about 90 px wide, around the decal's place.
  EXPECT_GE(SignYellowPixels(image, {sx - 60, sy - 22, sx + 60, sy + 22}), 300)
      << "the decal's text is not drawn around " << sx << ", " << sy;
  // Over it, between the signs beside it, only the sky.
  EXPECT_LE(SignYellowPixels(image, {sx - 60, sy - 90, sx + 60, sy - 35}), 20) << "yellow where no text is";
}

// The second help block of the world, (300, 2125), floats over the road
// east of the glowing plants: the car drives there until it stands just
// west of it, aims the blaster at it and fires from the road. The
// block's text then shows centred on the block, in two lines of about 41 px
// that the view holds whole: white on both sides of the block, where the
// picture before the hit had none.
TEST_F(GuiRun, HelpBlockShowsItsTextWhenShot) {
  constexpr float kBlockX = 300.0f, kBlockY = 2125.0f;
  // $x: the player's x in whole units from the newest frame line.
  const std::string readX = "px() { x=$(last | sed -n 's/.* player=\\([-0-9]*\\).*/\\1/p'); x=${x:-0}; }\n";
  // Points the mouse at the block from the newest frame's camera; the camera
  // leans towards the mouse, so this is done three times.
  const std::string aim = "aim() {\n" + e2e::PointAtWorld(kBlockX, kBlockY) + "wait_game 2000\n}\n";
  // Every hold and pause below is measured on the game clock: on a loaded
  // machine a wall-clock push drives the car a different distance.
  const std::string script =
      e2e::GameClockFunctions() + readX + aim + e2e::StartInPlay("", 81) + "wait_game 2000\n" +
      // Drive east, jumping the low wall before the plants (its west face at
      // x -280) and over the plants, brake, then creep up to the block in
      // pushes (shorter when near, back again when one went too far).
      "xdotool keydown d\n" +
      e2e::WaitUntil("{ px; [ \"$x\" -gt -330 ] && [ \"$x\" -lt -40 ] && hold_game w 400; "
                     "[ \"$x\" -ge 60 ]; }",
                     60, 82) +
      "xdotool keyup d; hold_game s 3000\n"
      "push() { t=250; [ \"$x\" -lt 220 ] || [ \"$x\" -gt 340 ] && t=500; hold_game $1 $t; "
      "hold_game s 1500; wait_game 500; px; n=$((n+1)); }\n"
      "n=0; px\n"
      "while [ $n -lt 30 ] && { [ \"$x\" -lt 255 ] || [ \"$x\" -gt 290 ]; }; do\n"
      "  if [ \"$x\" -lt 255 ]; then push d; else push a; fi\n"
      "done\n"
      "wait_game 1000\naim; aim; aim\npx\n"
      "[ \"$x\" -ge 245 ] && [ \"$x\" -le 300 ] || { kill $pid; wait $pid; exit 83; }\n" +
      Shot(0) + "last > before.txt\n" +
      // Autofire from the road; the block takes the first shot that reaches
      // it. The text shows for 3.75 s at full strength: enough to let the
      // camera come to rest before the picture.
      "xdotool mousedown 1; wait_game 800; xdotool mouseup 1\n"
      // At rest: the camera moved less than 0.05 units (a fifth of a pixel)
      // over the last five frames. The car may still creep along the road
      // for seconds, and a slow machine runs several steps a frame, so an
      // exact match of the printed camera can come after the text has gone.
      "cam() { grep -E '^OnFrameMove .* camera=[-0-9.]+,[-0-9.]+,' trace.txt | tail -n $1 | head -n 1 | "
      "sed 's/.* camera=\\([^ ]*\\).*/\\1/'; }\n" +
      e2e::WaitUntil("awk -v a=\"$(cam 2)\" -v b=\"$(cam 7)\" 'BEGIN{n=split(a,p,\",\"); m=split(b,q,\",\"); "
                     "dx=p[1]-q[1]; dy=p[2]-q[2]; exit !(n==3 && m==3 && dx*dx+dy*dy<0.0025)}'",
                     20, 84) +
      "last > after.txt\nxdotool key F5\n" +
      e2e::AwaitFile(e2e::ScreenshotFile(1), 30) + kStop;
  // The drive and the pushes are timed on the game clock; on two cores
  // shared with another run they take about 220 s of wall clock.
  const int code = Run(script, 280);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 81) << "Space did not leave the title screen";
  ASSERT_NE(code, 82) << "the car never drove east";
  ASSERT_NE(code, 83) << "the car did not stop just west of the help block";
  ASSERT_NE(code, 84) << "the camera did not come to rest after the shots";
  ASSERT_EQ(code, 0);
  struct Picture {
    const char* name;
    int snapshot;
    const char* trace;
  };
  int sides[2][2] = {};
  const Picture shots[] = {{"before the hit", 0, "before.txt"}, {"after the hit", 1, "after.txt"}};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(shots[k].name);
    gfx::Image image;
    ASSERT_TRUE(Load(shots[k].snapshot, image));
    ASSERT_EQ(image.width, 1280);
    e2e::TraceCamera camera;
    ASSERT_TRUE(camera.Parse(ReadFile(Path(shots[k].trace)))) << ReadFile(Path(shots[k].trace));
    int sx = 0, sy = 0;
    camera.ToScreen(kBlockX, kBlockY, image.width, image.height, sx, sy);
    ASSERT_TRUE(sx > 340 && sx < 940 && sy > 80 && sy < 640) << "the block is not in the view's middle: " << sx
                                                              << ", " << sy;
    // Left and right of the block (which flashes white when hit), the rows
    // of the text; the camera may still move a little after the shots.
    sides[k][0] = WhitePixels(image, {sx - 320, sy - 70, sx - 40, sy + 70});
    sides[k][1] = WhitePixels(image, {sx + 40, sy - 70, sx + 320, sy + 70});
  }
  // About 3000 white pixels on each side with the text, none without it.
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "left of the block" : "right of the block");
    EXPECT_LE(sides[0][side], 150) << "white beside the block before it was shot";
    EXPECT_GE(sides[1][side], 1200) << "the help text is not shown (was the block hit?)";
  }
}

}  // namespace
