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

std::string StartProgram(const std::string& extraArgs) {
  return "\"$VORLASSA\" -windowed -forcevsync:0 " + extraArgs + " 2>stderr.txt &\n"
         "pid=$!\n"
         // Polled: a search can fail on a window that vanishes while it runs.
         "win=; i=0\n"
         "while [ -z \"$win\" ] && [ $i -lt 120 ] && kill -0 $pid 2>/dev/null; do\n"
         "  win=$(xdotool search --onlyvisible --name Vorlassa 2>/dev/null | head -n 1)\n"
         "  [ -n \"$win\" ] || sleep 0.5; i=$((i+1))\n"
         "done\n"
         "[ -n \"$win\" ] || { kill $pid; wait $pid; exit 90; }\n"
         "sleep 2\n"
         "xdotool windowfocus --sync $win 2>/dev/null || xdotool windowfocus $win\n"
         "sleep 0.5\n";
}

std::string PressKey(const std::string& key) { return "xdotool key --delay 120 " + key + "\nsleep 1\n"; }

std::string WaitUntil(const std::string& condition, int seconds, int failCode) {
  return "i=0; until " + condition + "; do [ $i -ge " + std::to_string(seconds * 2) +
         " ] && { kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit " + std::to_string(failCode) +
         "; }; sleep 0.5; i=$((i+1)); done\n";
}

std::string ReadTraceGameTime(const std::string& traceFile, const std::string& var) {
  return var + "=$(grep -o 'gameTime=[0-9]*' " + traceFile + " 2>/dev/null | tail -n 1 | cut -d= -f2); " + var +
         "=${" + var + ":-0}\n";
}

std::string TraceGameTimeAtLeast(const std::string& traceFile, const std::string& ms) {
  return "{ " + ReadTraceGameTime(traceFile, "gt") + " [ \"$gt\" -ge $((" + ms + ")) ]; }";
}

bool XvfbAvailable() {
  return RunShell("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") == 0;
}

}  // namespace e2e
