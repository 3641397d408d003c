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
