#include "tests/support/e2e_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace e2e {

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int RunUnderXvfb(const std::string& dir, const std::string& script, int timeoutSeconds) {
  const std::string path = dir + "/run.sh";
  {
    std::ofstream out(path, std::ios::binary);
    out << script;
  }
  return RunShell("cd " + Quote(dir) + " && SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null " +
                  "timeout -k 10 " + std::to_string(timeoutSeconds) +
                  " xvfb-run -a -s \"-screen 0 1280x1024x24\" sh run.sh");
}

std::string MakeTestFolder(const std::string& prefix) {
  const std::string dir = testing::TempDir() + prefix + std::to_string(getpid()) + "_" +
                          testing::UnitTest::GetInstance()->current_test_info()->name();
  RunShell("rm -rf " + Quote(dir) + " && mkdir -p " + Quote(dir));
  return dir;
}

bool XvfbAvailable() {
  return RunShell("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") == 0;
}

}  // namespace e2e
