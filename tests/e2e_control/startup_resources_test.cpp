// End-to-end run of the real program in an empty working folder: it starts
// with the game's control, sets the device up (every texture, sound and the
// font from the built-in resources), runs for a few seconds and quits cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/e2e_run.h"

namespace {

using e2e::Lines;
using e2e::ReadFile;

class ControlRun : public e2e::RunFolderTest {
 protected:
  ControlRun() : RunFolderTest("vorlassa_control_") {}
};

TEST_F(ControlRun, StartsInAnEmptyFolderWithEveryBuiltInResource) {
  SKIP_WITHOUT_XVFB();
  const int code = Run("\"$VORLASSA\" -windowed -forcevsync:0 -quitafterframe:300 -trace:trace.txt 2>stderr.txt\n");
  const std::string err = Stderr();
  const std::string trace = ReadFile(Path("trace.txt"));
  std::printf("stderr:\n%s\n", err.c_str());
  ASSERT_NE(code, 124) << "the run hung";
  ASSERT_EQ(code, 0) << err;
  ASSERT_FALSE(trace.empty()) << "the program exited 0 without writing a trace; stderr:\n" << err;
  // The device was set up (that is where the resources load) and the run ended normally.
  EXPECT_NE(trace.find("OnResetDevice"), std::string::npos) << trace;
  EXPECT_NE(trace.find("present frame=299"), std::string::npos) << "fewer frames than asked";
  EXPECT_NE(trace.find("EngineShutdown"), std::string::npos) << trace;

  for (const std::string& line : Lines(err)) {
    EXPECT_EQ(line.find("Could not find texture"), std::string::npos) << line;
    const bool soundMissing = line.find("Sound \"") != std::string::npos && line.find("not found") != std::string::npos;
    EXPECT_FALSE(soundMissing) << line;
    EXPECT_EQ(line.find("Count not find font data file"), std::string::npos) << line;
  }
  // Nothing was written into the working folder but what the test asked for.
  EXPECT_TRUE(ReadFile(Path("vorla.sav")).empty());
}

}  // namespace
