// Helpers for end-to-end runs of the real program: shell quoting, whole-file
// reads, a fresh working folder per test, a scripted run under Xvfb, the
// script lines every run needs (start, leave the title, screenshots, waits
// on the trace's game clock) and RunFolderTest, the fixture that ties them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/hidden_gl_context.h"

namespace e2e {

// Single-quoted for sh.
std::string Quote(const std::string& s);
// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);
// The text's lines, without their line ends.
std::vector<std::string> Lines(const std::string& text);
// std::system; the exit status, or -1 when the shell did not exit normally.
int RunShell(const std::string& command);

// Runs `script` (sh) under a fresh Xvfb display of 1280x1024x24 that never
// resets (clients may come and go at any moment), with the working folder
// `dir`, the software renderer and the null sound driver set, and $VORLASSA
// naming the program. The server's messages go to kServerLog in `dir`. The
// whole run is killed after `timeoutSeconds`. Returns the script's exit
// status (124: timed out).
int RunUnderXvfb(const std::string& dir, const std::string& script, int timeoutSeconds = 120);
inline constexpr const char* kServerLog = "xvfb.log";
// The line a start without a window (exit 90) leaves in the run's folder.
inline constexpr const char* kStartFailure = "start_failure.txt";
// Why the run in `dir` got no window, with the X server's log ("" when
// its starts all had one).
std::string StartFailure(const std::string& dir);

// Creates an empty folder under the test temp folder, named after the test.
std::string MakeTestFolder(const std::string& prefix);

// The fields the runs read from one "OnFrameMove" line of a -trace file.
struct TraceFrame {
  bool hasGameTime = false;
  long long gameTime = 0;
  bool hasPlayer = false;  // player=x,y,energy (not "none")
  float px = 0, py = 0, energy = 0;
  bool hasCamera = false;  // camera=x,y,zoom
  float cx = 0, cy = 0, zoom = 0;
  bool title = false;  // title=1: the title screen
};
// Reads `line` into `frame`; false when it is not an OnFrameMove line.
bool ParseTraceFrame(const std::string& line, TraceFrame& frame);
// The OnFrameMove lines among the first `maxLines` lines of a trace, in order.
std::vector<TraceFrame> TraceFrames(const std::string& text, std::size_t maxLines = std::string::npos);

// The "BlasterShot" lines of a trace: where each of the player's blaster
// shots was aimed (the cursor's world point in the step it was fired), with
// the line's number (from 1) for a comparison with a screenshot's mark.
struct TraceShot {
  std::size_t line = 0;
  long long gameTime = 0;
  float aimX = 0, aimY = 0;
};
std::vector<TraceShot> BlasterShots(const std::string& text);

// Script lines for RunUnderXvfb. StartProgram starts $VORLASSA windowed in the
// background with the extra arguments (stderr to stderr.txt), waits for its
// window to be shown (after the first level reset) and gives it the keyboard
// focus; $pid and $win are set afterwards (exit 90: no window, with the
// cause in kStartFailure).
std::string StartProgram(const std::string& extraArgs = "");
// One key press, then a pause long enough for several frames of software GL.
std::string PressKey(const std::string& key);
// Waits up to `seconds` for the shell condition to hold; otherwise stops the
// program and exits with failCode.
std::string WaitUntil(const std::string& condition, int seconds, int failCode);
// Shell: sets $var to the game time of the last frame line of a -trace file (0 before one).
std::string ReadTraceGameTime(const std::string& traceFile, const std::string& var);
// A shell condition: the trace's game time has reached `ms` (a number or a
// shell arithmetic expression such as "$t0 + 7000"). Waiting on game time
// rather than wall time keeps a run on a loaded machine in step.
std::string TraceGameTimeAtLeast(const std::string& traceFile, const std::string& ms);
// True when xvfb-run and Xvfb are installed, so a run can have a display.
bool XvfbAvailable();

// The n-th F5 screenshot's name in a run's working folder
// ("snapshots/snapshot_0003.png").
std::string ScreenshotFile(int n);
// StartProgram with -trace:<traceFile> and the extra arguments, then space
// until the newest trace lines show title=0: a press that comes while the
// title is still loading is lost, so each of four tries waits up to 10 s and
// presses again. Exits with failCode when play never began.
std::string StartInPlay(const std::string& extraArgs = "", int failCode = 88,
                        const std::string& traceFile = "trace.txt");
// Waits up to `seconds` for `file` to exist and hold something; the script
// goes on either way (the test then finds what is missing).
std::string AwaitFile(const std::string& file, int seconds);
// F5, then a wait for the trace's "Snapshot" line of the n-th screenshot;
// F5 again (three presses at most) only when five frames were presented
// after a press without it. The script goes on when the third press is lost
// too, when no frame is presented for 30 s, or after 60 s. The line number of that "Snapshot" line (the
// trace's line count when it is missing) goes into `markFile`: the last
// frame line before it is the frame of the picture (its camera).
std::string TakeScreenshot(int n, const std::string& markFile);
// Shell functions on trace.txt that follow the game clock rather than the
// wall clock, so that a loaded machine still plays the same game: last (the
// newest whole frame line; the program may be writing the one after it),
// now (its game time, 0 before one), frame (its frame number), wait_game MS,
// next_frame (a wait for the next frame line; false after 30 s without one)
// and hold_game KEY MS (the key held down over MS of game time). A wait ends
// early only when the game clock stands still for 30 s.
std::string GameClockFunctions();
// Shell functions that aim the mouse at a world point on the 1280 x 720
// window from the trace's camera (with GameClockFunctions): cam (the newest
// frame's "x y zoom"), point_at X Y (the pointer onto the point), aim_at X Y
// (point_at every other frame until the camera, which leans toward the
// cursor, moved less than half a pixel over three placements in a row) and hold_aim X Y MS (point_at every frame for MS of game time, while
// a button is held).
std::string AimFunctions();
// Moves the pointer onto the world point, placed by the camera= field of
// the newest whole frame line in the 1280 x 720 window; nothing before one.
std::string PointAtWorld(float x, float y);

// Stops the program (its exit status is not judged) and ends the script with 0.
inline constexpr const char* kStopProgram = "kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 0\n";
// Waits up to 30 s for the program to end by itself; the script exits with
// its status (91: still running, then stopped).
inline constexpr const char* kAwaitExit =
    "i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 60 ]; do sleep 0.5; i=$((i+1)); done\n"
    "if kill -0 $pid 2>/dev/null; then kill $pid; wait $pid; exit 91; fi\n"
    "wait $pid\nexit $?\n";

// The fixture of a test that runs the real program: a fresh working folder
// per test (kept when the test failed, for a look at what the run left),
// names in it, and a scripted run there under Xvfb with $VORLASSA set.
class RunFolderTest : public testing::Test {
 protected:
  // `prefix` names the test's folders ("vorlassa_door_").
  explicit RunFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override { dir_ = MakeTestFolder(prefix_); }
  void TearDown() override {
    if (!HasFailure()) RunShell("rm -rf " + Quote(dir_));
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Stderr() const { return ReadFile(Path("stderr.txt")); }
  // RunUnderXvfb in the folder with $VORLASSA naming the program built with
  // the tests; the program's stderr is printed afterwards.
  int Run(const std::string& script, int timeoutSeconds = 120);

  std::string dir_;

 private:
  std::string prefix_;
};

}  // namespace e2e

// In a test body: the one reason an end-to-end run may skip is that no
// display can be had (no Xvfb) while REQUIRE_GL is unset; under REQUIRE_GL=1
// that fails too. Every other shortfall of a run is a failure.
#define SKIP_WITHOUT_XVFB()                                                   \
  do {                                                                        \
    if (!e2e::XvfbAvailable()) {                                              \
      if (HiddenGlRequired()) FAIL() << "no display: xvfb-run or Xvfb is missing"; \
      GTEST_SKIP() << "no display: xvfb-run or Xvfb is missing";             \
    }                                                                         \
  } while (0)
