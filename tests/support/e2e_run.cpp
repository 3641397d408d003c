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
  // -noreset: by default the server resets whenever its last client leaves,
  // and a reset drops every client still in its connection handshake. A
  // run's clients come and go all the time (each xdotool call is one, and the
  // program between its starts), so a start that connected while the last
  // xdotool call was leaving lost its display ("x11 not available"). The
  // server's own messages go to xvfb.log in the run's folder.
  return RunShell("cd " + Quote(dir) + " && SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null " +
                  "timeout -k 10 " + std::to_string(timeoutSeconds) + " xvfb-run -a -e " + kServerLog +
                  " -s \"-screen 0 1280x1024x24 -noreset\" sh run.sh");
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
         // Why no window came, for the test to name: the program ended (its
         // stderr says why), or it runs without a window; and whether the
         // display still takes a client.
         "if [ -z \"$win\" ]; then\n"
         "  if kill -0 $pid 2>/dev/null; then kill $pid; wait $pid; w=\"the program was still running without a window\"\n"
         "  else wait $pid; w=\"the program ended with status $? before a window showed\"; fi\n"
         "  xdpyinfo >/dev/null 2>&1 && w=\"$w; the display takes clients\" || w=\"$w; the display refuses clients\"\n"
         "  echo \"$w\" > " + std::string(kStartFailure) + "; exit 90\n"
         "fi\n"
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
  const std::string written = "grep -q '^Snapshot " + file + "$' trace.txt";
  // The newest presented frame's number; a frame presents once its picture
  // (if it took one) is written, so five presents after a press without the
  // picture mean that the press was lost.
  const std::string presented =
      "$(tail -n 12 trace.txt | sed -n 's/^present frame=\\([0-9]*\\)$/\\1/p' | tail -n 1)";
  // The fixed steps run since the trace had $shot_l lines: a frame line
  // without a steps field counts one. A press is read by a step, not a
  // frame: a fast machine presents frames that run none.
  const std::string stepsSince =
      "$(tail -n +$((shot_l + 1)) trace.txt | awk '/^OnFrameMove /{ if (match($0, / steps=[0-9]+/)) "
      "s += substr($0, RSTART + 7, RLENGTH - 7); else s++ } END { print s + 0 }')";
  // Its variables start with "shot_", clear of the scripts' own. A press is
  // lost when five frames were presented and five steps run after it
  // without the picture; the wait ends when the third press is lost too,
  // when no frame is presented for 30 s (a stopped program) and, whatever
  // the trace shows, after 60 s.
  return "shot_p=" + presented + "; shot_l=$(wc -l < trace.txt); xdotool key F5; shot_t=1; shot_i=0; shot_n=0; shot_pq=\n"
         "until " + written + "; do [ $shot_i -ge 600 ] || [ $shot_n -ge 1200 ] && break; sleep 0.05\n"
         "  shot_n=$((shot_n+1)); shot_q=" + presented + "\n"
         "  if [ \"${shot_q:-0}\" -ge $(( ${shot_p:-0} + 5 )) ] && [ " + stepsSince + " -ge 5 ] && ! " + written + "; then\n"
         "    [ $shot_t -ge 3 ] && break; shot_p=$shot_q; shot_l=$(wc -l < trace.txt); xdotool key F5; shot_t=$((shot_t+1)); fi\n"
         "  [ \"$shot_q\" = \"$shot_pq\" ] && shot_i=$((shot_i+1)) || shot_i=0; shot_pq=$shot_q\n"
         "done\n"
         "shot_m=$(grep -n '^Snapshot " + file + "$' trace.txt | head -n 1 | cut -d: -f1)\n"
         "echo ${shot_m:-$(wc -l < trace.txt)} > " + markFile + "\n";
}

std::string GameClockFunctions() {
  return std::string(kFrameLinePattern) + "last() { " + kNewestFrameLine + "; }\n" +
         "now() { n=$(last | sed -n 's/.* gameTime=\\([0-9]*\\).*/\\1/p'); echo ${n:-0}; }\n"
         "frame() { n=$(last | sed -n 's/^OnFrameMove frame=\\([0-9]*\\) .*/\\1/p'); echo ${n:-0}; }\n"
         // Polled often: a key hold of a quarter second must not grow by a
         // poll. Only a clock that stands still for 30 s (a stopped program)
         // ends the wait early: on a loaded machine game time runs at a
         // fraction of the wall clock's pace.
         // Their variables are local: the scripts' own loops count with
         // names such as n and i.
         "wait_game() { local ws wp wi wn; ws=$(now); wp=$ws; wi=0; while [ $((wp - ws)) -lt $1 ] && [ $wi -lt 600 ]; do "
         "sleep 0.05; wn=$(now); if [ \"$wn\" = \"$wp\" ]; then wi=$((wi+1)); else wi=0; wp=$wn; fi; done; }\n"
         "next_frame() { local nf ni; nf=$(frame); ni=0; while [ \"$(frame)\" = \"$nf\" ] && [ $ni -lt 600 ]; do "
         "sleep 0.05; ni=$((ni+1)); done; [ $ni -lt 600 ]; }\n"
         "hold_game() { xdotool keydown $1; wait_game $2; xdotool keyup $1; }\n";
}

std::string AimFunctions() {
  return std::string(
      "cam() { last | sed -n 's/.* camera=\\([-0-9.]*\\),\\([-0-9.]*\\),\\([-0-9.]*\\).*/\\1 \\2 \\3/p'; }\n"
      "point_at() { set -- $1 $2 $(cam)\n"
      "  [ -n \"$5\" ] || return 0\n"
      "  mx=$(awk -v x=$1 -v cx=$3 -v z=$5 'BEGIN{printf \"%d\", 640 + (x - cx) * 720 / z + 0.5}')\n"
      "  my=$(awk -v y=$2 -v cy=$4 -v z=$5 'BEGIN{printf \"%d\", 360 - (y - cy) * 720 / z + 0.5}')\n"
      "  xdotool mousemove --window $win $mx $my; }\n"
      // Two frames per placement: the first may have read its input before
      // the move. The camera leans toward the cursor and comes to rest in
      // about five seconds of game time.
      "aim_at() { local ak an ac0 ac; ak=0; an=0; ac0=\n"
      "  while [ $ak -lt 3 ] && [ $an -lt 400 ]; do\n"
      "    point_at $1 $2; next_frame && next_frame || return; ac=$(cam)\n"
      "    if awk -v a=\"$ac\" -v b=\"$ac0\" 'BEGIN{n=split(a,p,\" \"); m=split(b,q,\" \"); dx=p[1]-q[1]; dy=p[2]-q[2]; "
      "exit !(n==3 && m==3 && p[3]==q[3] && dx*dx+dy*dy<0.01)}'; then ak=$((ak+1)); else ak=0; fi\n"
      "    ac0=$ac; an=$((an+1))\n"
      "  done; }\n"
      "hold_aim() { local as; as=$(now); while [ $(( $(now) - as )) -lt $3 ]; do point_at $1 $2; next_frame || break; done; }\n");
}

std::string PointAtWorld(float x, float y) {
  return std::string(kFrameLinePattern) + "set -- $(" + kNewestFrameLine + " | sed 's/.*camera=\\([^ ]*\\).*/\\1/' | tr ',' ' ')\n" +
         "if [ -n \"$3\" ]; then\n"
         "  mx=$(awk -v cx=$1 -v z=$3 'BEGIN{printf \"%d\", 640 + (" + std::to_string(x) + " - cx) * 720 / z}')\n"
         "  my=$(awk -v cy=$2 -v z=$3 'BEGIN{printf \"%d\", 360 - (" + std::to_string(y) + " - cy) * 720 / z}')\n"
         "  xdotool mousemove --window $win $mx $my\n"
         "fi\n";
}

std::string StartFailure(const std::string& dir) {
  std::string why = ReadFile(dir + "/" + kStartFailure);
  if (!why.empty() && why.back() == '\n') why.pop_back();
  if (why.empty()) return "";
  const std::string server = ReadFile(dir + "/" + kServerLog);
  return "no window: " + why + (server.empty() ? "" : "\nX server log:\n" + server);
}

int RunFolderTest::Run(const std::string& script, int timeoutSeconds) {
  RunShell("rm -f " + Quote(Path(kStartFailure)) + " " + Quote(Path(kServerLog)));
  const int code = RunUnderXvfb(dir_, "VORLASSA=" + Quote(VORLASSA_EXE) + "\n" + script, timeoutSeconds);
  std::printf("stderr:\n%s\n", Stderr().c_str());
  if (code == 90) std::printf("%s\n", StartFailure(dir_).c_str());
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

std::vector<TraceShot> BlasterShots(const std::string& text) {
  std::vector<TraceShot> shots;
  std::istringstream in(text);
  std::string line;
  for (std::size_t n = 1; std::getline(in, line); ++n) {
    TraceShot shot;
    shot.line = n;
    if (std::sscanf(line.c_str(), "BlasterShot gameTime=%lld aim=%f,%f", &shot.gameTime, &shot.aimX, &shot.aimY) == 3)
      shots.push_back(shot);
  }
  return shots;
}

}  // namespace e2e
