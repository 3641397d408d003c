// The end-to-end runner itself: its display takes every client however the
// run's clients come and go, and a start without a window says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/e2e_run.h"

namespace {

using e2e::Lines;
using e2e::Quote;
using e2e::ReadFile;
using e2e::RunShell;

struct RunnerTest : e2e::RunFolderTest {
  RunnerTest() : RunFolderTest("vorlassa_runner_") {}
};

// Short-lived clients one after another, as a run's xdotool calls are, while
// more connect: a server that resets when its last client leaves drops the
// ones still connecting, as a start of the program was once dropped.
TEST_F(RunnerTest, DisplayTakesEveryClientWhileOthersComeAndGo) {
  SKIP_WITHOUT_XVFB();
  const std::string script =
      "( for i in $(seq 300); do xdotool getmouselocation >/dev/null 2>&1; done ) &\n"
      "fails=0; for i in $(seq 300); do xdpyinfo >/dev/null 2>&1 || fails=$((fails+1)); done\n"
      "wait; echo $fails > fails.txt\n";
  ASSERT_EQ(Run(script, 200), 0);
  EXPECT_EQ(ReadFile(Path("fails.txt")), "0\n") << "connections refused out of 300";
}

// A program that ends before its window shows: the run ends with 90 and the
// cause (its status, the display still answering) is left for the test.
TEST_F(RunnerTest, StartWithoutAWindowNamesTheCause) {
  SKIP_WITHOUT_XVFB();
  const std::string standIn = Path("no_window.sh");
  std::ofstream(standIn) << "#!/bin/sh\necho 'vorlassa: no video: x11 not available' >&2\nexit 1\n";
  RunShell("chmod +x " + Quote(standIn));
  const int code = e2e::RunUnderXvfb(dir_, "VORLASSA=" + Quote(standIn) + "\n" + e2e::StartProgram() + e2e::kStopProgram);
  ASSERT_EQ(code, 90);
  const std::string why = e2e::StartFailure(dir_);
  EXPECT_NE(why.find("the program ended with status 1 before a window showed"), std::string::npos) << why;
  EXPECT_NE(why.find("the display takes clients"), std::string::npos) << why;
  EXPECT_NE(Stderr().find("x11 not available"), std::string::npos);
}

}  // namespace
