#include "tests/support/e2e_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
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

std::string ScreenshotFile(int n) {
  char name[64];
  std::snprintf(name, sizeof name, "snapshots/snapshot_%04d.png", n);
  return name;
}

namespace {

// The newest frame line with a whole camera field (the program may be
// writing the last line). The trace's end is read first: a frame writes
// three lines, and a whole trace of a long run takes a while to scan at
// every poll; the whole file only when its end holds too few frame lines.
const char* const kNewestFrameLine =
    "{ tail -n 60 trace.txt 2>/dev/null | grep -E \"$FRAME_RE\" | tail -n 2 | head -n 1 | grep . || "
    "grep -E \"$FRAME_RE\" trace.txt 2>/dev/null | tail -n 2 | head -n 1; }";
const char* const kFrameLinePattern =
    "FRAME_RE='^OnFrameMove .* camera=[-0-9.]+,[-0-9.]+,[-0-9.]+( |$)'\n";

}  // namespace

std::string StartInPlay(const std::string& extraArgs, int failCode, const std::string& traceFile) {
  const std::string inPlay = "tail -n 3 " + traceFile + " 2>/dev/null | grep -q ' title=0'";
  return StartProgram("-trace:" + traceFile + " " + extraArgs) + "t=0; until " + inPlay + "; do [ $t -ge 4 ] && " +
         "{ kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit " + std::to_string(failCode) + "; }; " +
         "xdotool key --delay 120 space; i=0; while ! " + inPlay +
         " && [ $i -lt 40 ]; do sleep 0.25; i=$((i+1)); done; t=$((t+1)); done\n";
}

std::string AwaitFile(const std::string& file, int seconds) {
  return "i=0; while [ ! -s " + file + " ] && [ $i -lt " + std::to_string(seconds * 2) +
         " ]; do sleep 0.5; i=$((i+1)); done\n";
}

std::string TakeScreenshot(int n, const std::string& markFile) {
  const std::string file = ScreenshotFile(n);
  return "t=0; while [ ! -s " + file + " ] && [ $t -lt 3 ]; do xdotool key F5; i=0; while [ ! -s " + file +
         " ] && [ $i -lt 40 ]; do sleep 0.25; i=$((i+1)); done; t=$((t+1)); done\nwc -l < trace.txt > " + markFile +
         "\n";
}

std::string GameClockFunctions() {
  return std::string(kFrameLinePattern) + "last() { " + kNewestFrameLine + "; }\n" +
         "now() { n=$(last | sed -n 's/.* gameTime=\\([0-9]*\\).*/\\1/p'); echo ${n:-0}; }\n"
         // Polled often: a key hold of a quarter second must not grow by a poll.
         "wait_game() { s=$(now); i=0; while [ $(( $(now) - s )) -lt $1 ] && [ $i -lt 1200 ]; do "
         "sleep 0.05; i=$((i+1)); done; }\n"
         "hold_game() { xdotool keydown $1; wait_game $2; xdotool keyup $1; }\n";
}

std::string PointAtWorld(float x, float y) {
  return std::string(kFrameLinePattern) + "set -- $(" + kNewestFrameLine + " | sed 's/.*camera=\\([^ ]*\\).*/\\1/' | tr ',' ' ')\n" +
         "if [ -n \"$3\" ]; then\n"
         "  mx=$(awk -v cx=$1 -v z=$3 'BEGIN{printf \"%d\", 640 + (" + std::to_string(x) + " - cx) * 720 / z}')\n"
         "  my=$(awk -v cy=$2 -v z=$3 'BEGIN{printf \"%d\", 360 - (" + std::to_string(y) + " - cy) * 720 / z}')\n"
         "  xdotool mousemove --window $win $mx $my\n"
         "fi\n";
}

int RunFolderTest::Run(const std::string& script, int timeoutSeconds) {
  const int code = RunUnderXvfb(dir_, "VORLASSA=" + Quote(VORLASSA_EXE) + "\n" + script, timeoutSeconds);
  std::printf("stderr:\n%s\n", Stderr().c_str());
  return code;
}

bool XvfbAvailable() {
  return RunShell("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") == 0;
}

bool ParseTraceFrame(const std::string& line, TraceFrame& frame) {
  if (line.rfind("OnFrameMove ", 0) != 0) return false;
  frame = TraceFrame{};
  const std::size_t g = line.find(" gameTime=");
  if (g != std::string::npos) {
    frame.hasGameTime = true;
    frame.gameTime = std::atoll(line.c_str() + g + 10);
  }
  const std::size_t p = line.find(" player=");
  if (p != std::string::npos && line.compare(p + 8, 4, "none") != 0) {
    frame.hasPlayer = std::sscanf(line.c_str() + p + 8, "%f,%f,%f", &frame.px, &frame.py, &frame.energy) == 3;
  }
  const std::size_t c = line.find(" camera=");
  if (c != std::string::npos) {
    frame.hasCamera = std::sscanf(line.c_str() + c + 8, "%f,%f,%f", &frame.cx, &frame.cy, &frame.zoom) == 3;
  }
  frame.title = line.find(" title=1") != std::string::npos;
  return true;
}

std::vector<TraceFrame> TraceFrames(const std::string& text, std::size_t maxLines) {
  std::vector<TraceFrame> frames;
  std::istringstream in(text);
  std::string line;
  TraceFrame f;
  for (std::size_t n = 0; n < maxLines && std::getline(in, line); ++n) {
    if (ParseTraceFrame(line, f)) frames.push_back(f);
  }
  return frames;
}

}  // namespace e2e
