// The end-to-end runner itself: its display takes every client however the
// run's clients come and go, a start without a window says why, and a
// screenshot whose presses are all lost lets the script go on.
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

// TakeScreenshot against a stand-in xdotool (it records each press and the
// newest presented frame then) and a trace that presents a frame every
// 20 ms: the picture arrives at a given press, or never.
TEST_F(RunnerTest, ScreenshotPressesAgainOnlyAfterLostPressesAndGivesUpAfterThree) {
  struct Case {
    const char* name;
    int pictureAtPress;  // 0: every press is lost
    int presses;
  };
  const Case cases[] = {
      {"the first press takes it", 1, 1},
      {"the second press takes it", 2, 2},
      {"every press is lost", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunShell("rm -rf " + Quote(Path("bin")) + " " + Quote(Path("trace.txt")) + " " + Quote(Path("presses.txt")) +
             " && mkdir -p " + Quote(Path("bin")));
    std::ofstream(Path("bin/xdotool"))
        << "#!/bin/sh\n"
           "f=$(sed -n 's/^present frame=//p' trace.txt | tail -n 1)\n"
           "echo \"$* $f\" >> presses.txt\n"
           "[ \"$(wc -l < presses.txt)\" = \"$PICTURE_AT\" ] && echo 'Snapshot snapshots/snapshot_0001.png' >> trace.txt\n"
           "exit 0\n";
    RunShell("chmod +x " + Quote(Path("bin/xdotool")));
    const std::string script =
        "( i=0; while :; do echo \"OnFrameMove frame=$i\" >> trace.txt; echo \"present frame=$i\" >> trace.txt; "
        "i=$((i+1)); sleep 0.02; done ) &\nwriter=$!\n"
        "i=0; until grep -q '^present' trace.txt 2>/dev/null || [ $i -ge 100 ]; do sleep 0.05; i=$((i+1)); done\n" +
        e2e::TakeScreenshot(1, "mark.txt") +
        "sed -n 's/^present frame=//p' trace.txt | tail -n 1 > end_frame.txt\n"
        "kill $writer; wait $writer 2>/dev/null; exit 0\n";
    std::ofstream(Path("shot.sh")) << script;
    const int code = RunShell("cd " + Quote(dir_) + " && PATH=" + Quote(Path("bin")) + ":$PATH PICTURE_AT=" +
                              std::to_string(c.pictureAtPress) + " timeout 90 sh shot.sh");
    ASSERT_EQ(code, 0) << "the screenshot's wait did not end";
    const std::vector<std::string> presses = Lines(ReadFile(Path("presses.txt")));
    ASSERT_EQ(static_cast<int>(presses.size()), c.presses);
    std::vector<long> pressFrames;
    for (const std::string& p : presses) {
      ASSERT_EQ(p.rfind("key F5 ", 0), 0u) << p;
      pressFrames.push_back(std::atol(p.c_str() + 7));
    }
    for (std::size_t i = 1; i < pressFrames.size(); ++i)
      EXPECT_GE(pressFrames[i], pressFrames[i - 1] + 5) << "pressed again before five frames without the picture";
    const long endFrame = std::atol(ReadFile(Path("end_frame.txt")).c_str());
    const std::vector<std::string> trace = Lines(ReadFile(Path("trace.txt")));
    const long mark = std::atol(ReadFile(Path("mark.txt")).c_str());
    if (c.pictureAtPress > 0) {
      ASSERT_GT(mark, 0);
      ASSERT_LE(mark, static_cast<long>(trace.size()));
      EXPECT_EQ(trace[mark - 1], "Snapshot snapshots/snapshot_0001.png");
    } else {
      // Given up soon after the third press, not at a wall-clock limit (30 s
      // without a frame, 60 s in all: 1500 and 3000 frames here). The
      // stand-in presents a frame every 20 ms of wall time whatever the load,
      // while the wait's polls slow down on a loaded machine, so "soon" has
      // the room of a few seconds.
      EXPECT_LT(endFrame, pressFrames.back() + 250) << "waited on after the third lost press";
      EXPECT_GE(mark, static_cast<long>(pressFrames.back()) * 2) << "the mark is the trace's length at the end";
    }
  }
}

}  // namespace
