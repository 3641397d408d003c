// Helpers for end-to-end runs of the real program: shell quoting, whole-file
// reads, a fresh working folder per test and a scripted run under Xvfb.
#pragma once

#include <string>

#include "tests/support/hidden_gl_context.h"

namespace e2e {

// Single-quoted for sh.
std::string Quote(const std::string& s);
// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);
// std::system; the exit status, or -1 when the shell did not exit normally.
int RunShell(const std::string& command);

// Runs `script` (sh) under a fresh Xvfb display of 1280x1024x24, with the
// working folder `dir`, the software renderer and the null sound driver set,
// and $VORLASSA naming the program. The whole run is killed after
// `timeoutSeconds`. Returns the script's exit status (124: timed out).
int RunUnderXvfb(const std::string& dir, const std::string& script, int timeoutSeconds = 120);

// Creates an empty folder under the test temp folder, named after the test.
std::string MakeTestFolder(const std::string& prefix);

// Script lines for RunUnderXvfb. StartProgram starts $VORLASSA windowed in the
// background with the extra arguments (stderr to stderr.txt), waits for its
// window to be shown (after the first level reset) and gives it the keyboard
// focus; $pid and $win are set afterwards (exit 90: no window).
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

namespace e2e {

}  // namespace e2e
