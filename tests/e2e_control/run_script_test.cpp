// End-to-end runs of ./run.sh (told which program to start, so it builds
// nothing): the game runs in the player's folder with the music beside it,
// a player's own music file stays, and without a home the run goes to a
// temporary folder named in one line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/e2e_run.h"

namespace {

using e2e::Lines;
using e2e::Quote;
using e2e::ReadFile;

const std::string kRunScript = std::string(VORLASSA_SOURCE_DIR) + "/run.sh";
const std::string kMusic = std::string(VORLASSA_SOURCE_DIR) + "/resources/music/";

class RunScript : public e2e::RunFolderTest {
 protected:
  RunScript() : RunFolderTest("vorlassa_run_script_") {}

  // Runs run.sh with the environment assignments `env` (sh words), the
  // stand-in program that records its working folder and arguments in
  // record.txt, and run.sh's own output in out.txt. The exit status.
  int RunWithStandIn(const std::string& env) {
    const std::string standIn = Path("stand_in.sh");
    {
      std::ofstream script(standIn);
      script << "#!/bin/sh\npwd > " << Quote(Path("record.txt")) << "\necho \"$@\" >> " << Quote(Path("record.txt"))
             << "\n";
    }
    e2e::RunShell("chmod +x " + Quote(standIn));
    return e2e::RunShell("cd / && timeout 60 env -u XDG_DATA_HOME -u HOME " + env + " VORLASSA_RUN_EXE=" +
                         Quote(standIn) + " bash " + Quote(kRunScript) + " -windowed -x > " + Quote(Path("out.txt")) + " 2>&1");
  }
  // The working folder the stand-in ran in.
  std::string StandInFolder() {
    const std::vector<std::string> lines = Lines(ReadFile(Path("record.txt")));
    return lines.empty() ? "" : lines[0];
  }
};

TEST_F(RunScript, GameRunsInThePlayersFolderWithItsMusicAndKeepsThePlayersOwnFile) {
  SKIP_WITHOUT_XVFB();
  // A player's own end.ogg (not even Ogg Vorbis) is theirs: it stays.
  const std::string folder = Path("home/.local/share/vorlassa");
  e2e::RunShell("mkdir -p " + Quote(folder) + " && printf 'my own' > " + Quote(folder + "/end.ogg"));
  const int code = Run("env -u XDG_DATA_HOME HOME=" + Quote(Path("home")) + " VORLASSA_RUN_EXE=\"$VORLASSA\" bash " +
                       Quote(kRunScript) + " -windowed -forcevsync:0 -quitafterframe:60 -trace:trace.txt 2>stderr.txt\n");
  const std::string err = Stderr();
  ASSERT_NE(code, 124) << "the run hung";
  ASSERT_EQ(code, 0) << err;
  // The game's own files went to the player's folder, not to the test's.
  const std::string trace = ReadFile(folder + "/trace.txt");
  EXPECT_NE(trace.find("summary "), std::string::npos) << "no trace in the player's folder";
  EXPECT_TRUE(ReadFile(Path("trace.txt")).empty());
  EXPECT_EQ(ReadFile(folder + "/intro.ogg"), ReadFile(kMusic + "intro.ogg"));
  EXPECT_EQ(ReadFile(folder + "/end.ogg"), "my own");
  // The title's music was found.
  for (const std::string& line : Lines(err)) EXPECT_EQ(line.find("Could not find music file"), std::string::npos) << line;
}

TEST_F(RunScript, FolderFromXdgDataHomeIsMadeAndGetsBothFiles) {
  ASSERT_EQ(RunWithStandIn("HOME=" + Quote(Path("unused")) + " XDG_DATA_HOME=" + Quote(Path("data"))), 0)
      << ReadFile(Path("out.txt"));
  const std::string folder = Path("data/vorlassa");
  EXPECT_EQ(StandInFolder(), folder);
  EXPECT_EQ(Lines(ReadFile(Path("record.txt"))).back(), "-windowed -x");
  EXPECT_EQ(ReadFile(folder + "/intro.ogg"), ReadFile(kMusic + "intro.ogg"));
  EXPECT_EQ(ReadFile(folder + "/end.ogg"), ReadFile(kMusic + "end.ogg"));
  EXPECT_EQ(ReadFile(Path("out.txt")), "");
}

TEST_F(RunScript, WithoutAUsableHomeItRunsInATemporaryFolderItNames) {
  struct Case {
    const char* name;
    std::string env;
    const char* says;
  };
  // A HOME below a plain file cannot hold the folder, even for root.
  e2e::RunShell("printf x > " + Quote(Path("file")));
  const Case cases[] = {
      {"no HOME and no XDG_DATA_HOME", "", "neither XDG_DATA_HOME nor HOME is set"},
      {"a HOME where no folder can be made", "HOME=" + Quote(Path("file/home")), "cannot make or write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RunWithStandIn(c.env), 0) << ReadFile(Path("out.txt"));
    const std::vector<std::string> out = Lines(ReadFile(Path("out.txt")));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(out[0].find(c.says), std::string::npos) << out[0];
    const std::string folder = StandInFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(out[0].find("running in the temporary folder " + folder), std::string::npos) << out[0];
    EXPECT_EQ(ReadFile(folder + "/intro.ogg"), ReadFile(kMusic + "intro.ogg"));
    e2e::RunShell("rm -rf " + Quote(folder));
  }
}

}  // namespace
