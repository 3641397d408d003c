// End-to-end run: a window destroyed from outside (xdotool windowclose, as a
// desktop that logs out does) ends the program as a close request does: exit
// 0 and the trace's summary written.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e_run.h"

namespace {

using e2e::ReadFile;

class WindowDestroyedRun : public e2e::RunFolderTest {
 protected:
  WindowDestroyedRun() : RunFolderTest("vorlassa_window_destroyed_") {}
};

TEST_F(WindowDestroyedRun, EndsAsACloseRequestWithTheSummaryWritten) {
  SKIP_WITHOUT_XVFB();
  const std::string script =
      e2e::StartProgram("-trace:trace.txt") +
      e2e::WaitUntil("grep -q '^present frame=20$' trace.txt", 60, 92) +
      "xdotool windowclose $win\n"
      "i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 120 ]; do sleep 0.5; i=$((i+1)); done\n"
      "if kill -0 $pid 2>/dev/null; then kill -KILL $pid; wait $pid; exit 91; fi\n"
      "wait $pid\nexit $?\n";
  const int code = Run(script, 180);
  const std::string trace = ReadFile(Path("trace.txt"));
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 92) << "the program drew no frames:\n" << trace;
  ASSERT_NE(code, 91) << "the program went on without its window";
  EXPECT_EQ(code, 0) << Stderr();
  EXPECT_NE(trace.find("EngineShutdown"), std::string::npos) << trace.substr(trace.size() > 2000 ? trace.size() - 2000 : 0);
  EXPECT_NE(trace.find("\nsummary "), std::string::npos) << "no summary";
  EXPECT_NE(trace.find(" exit=0 "), std::string::npos) << "the summary's exit code";
}

}  // namespace
