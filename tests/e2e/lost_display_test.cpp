// The X server goes away under a running game (the session ends, the server
// is killed): the program must end by itself, with the failure status and a
// line saying why, rather than hang in its exit (Xlib's own handler exits
// through the static destructors, which can wait on the lost server for ever;
// when that wait comes depends on timing, so the run checks the line).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e_run.h"

namespace {

struct LostDisplayRun : e2e::RunFolderTest {
  LostDisplayRun() : RunFolderTest("vorlassa_lost_display_") {}
};

TEST_F(LostDisplayRun, EndsWithTheFailureStatusWhenTheServerGoes) {
  SKIP_WITHOUT_XVFB();
  // A server of the run's own, so that it can be killed under the program.
  const std::string script =
      "Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>display.txt 2>/dev/null &\n"
      "xp=$!\n"
      "i=0; while [ ! -s display.txt ] && [ $i -lt 40 ]; do sleep 0.25; i=$((i+1)); done\n"
      "n=$(head -n 1 display.txt); [ -n \"$n\" ] || { kill $xp; exit 91; }\n"
      "DISPLAY=:$n \"$VORLASSA\" -windowed -forcevsync:0 -trace:trace.txt 2>stderr.txt &\n"
      "pid=$!\n"
      // Frames are being drawn: the window and its context are up.
      "i=0; until grep -q 'gameTime=' trace.txt 2>/dev/null; do\n"
      "  [ $i -ge 120 ] && { kill $pid $xp; wait $pid; exit 92; }; sleep 0.5; i=$((i+1))\n"
      "done\n"
      "sleep 1\n"
      "kill -TERM $xp; wait $xp 2>/dev/null\n"
      "i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 40 ]; do sleep 0.5; i=$((i+1)); done\n"
      "kill -0 $pid 2>/dev/null && { kill -KILL $pid; wait $pid; exit 93; }\n"
      "wait $pid; echo $? > status.txt\n";
  const int code = Run(script, 120);
  ASSERT_NE(code, 91) << "the run's own X server did not start";
  ASSERT_NE(code, 92) << "the program drew no frame on it";
  ASSERT_NE(code, 93) << "the program was still running 20 s after its display went";
  ASSERT_EQ(code, 0);
  EXPECT_EQ(e2e::ReadFile(Path("status.txt")), "1\n");
  EXPECT_NE(Stderr().find("vorlassa: lost the connection to the display"), std::string::npos) << Stderr();
}

}  // namespace
