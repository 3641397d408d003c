// End-to-end smoke run of the real program under Xvfb with Mesa's software
// OpenGL: 30 frames at a constant 1/58 s, judged by exit status and the
// host's trace file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/e2e_run.h"

namespace {

constexpr int kFrames = 30;

using e2e::Lines;
using e2e::Quote;
using e2e::ReadFile;
using e2e::RunShell;

std::string FirstWord(const std::string& line) { return line.substr(0, line.find(' ')); }

// key=value fields of one trace line ("renderer" keeps its quotes off).
std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> out;
  size_t i = line.find(' ');
  while (i != std::string::npos && i < line.size()) {
    ++i;
    const size_t eq = line.find('=', i);
    if (eq == std::string::npos) break;
    const std::string key = line.substr(i, eq - i);
    size_t end;
    std::string value;
    if (eq + 1 < line.size() && line[eq + 1] == '"') {
      end = line.find('"', eq + 2);
      value = line.substr(eq + 2, end - eq - 2);
      if (end != std::string::npos) ++end;
    } else {
      end = line.find(' ', eq + 1);
      value = line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
    }
    out[key] = value;
    i = end;
  }
  return out;
}

class SmokeRun : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "vorlassa_smoke_" + std::to_string(getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(RunShell("rm -rf " + Quote(dir_) + " && mkdir -p " + Quote(dir_)), 0);
  }
  void TearDown() override {
    if (!HasFailure()) RunShell("rm -rf " + Quote(dir_));
  }
  std::string dir_;
};

// Runs the smoke command; fills the trace text and stderr; returns the exit status.
int RunSmoke(const std::string& dir, std::string* traceText, std::string* errText) {
  const std::string trace = dir + "/smoke.trace";
  const std::string err = dir + "/stderr.txt";
  const std::string command =
      "cd " + Quote(dir) + " && SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null " +
      "timeout -k 10 120 xvfb-run -a -s \"-screen 0 1280x1024x24\" " + Quote(VORLASSA_EXE) +
      " -windowed -forcevsync:0 -constantframetime:0.017241379 -quitafterframe:" + std::to_string(kFrames) +
      " -trace:" + Quote(trace) + " 2>" + Quote(err);
  const int code = RunShell(command);
  *traceText = ReadFile(trace);
  *errText = ReadFile(err);
  std::printf("stderr:\n%s\n", errText->c_str());
  return code;
}

TEST_F(SmokeRun, ThirtyFramesHeadless) {
  SKIP_WITHOUT_XVFB();
  std::string text, errText;
  const int code = RunSmoke(dir_, &text, &errText);
  ASSERT_EQ(code, 0) << "124 means the run hung; stderr:\n" << errText << "\ntrace:\n" << text;
  ASSERT_FALSE(text.empty()) << "the program exited 0 without writing a trace; stderr:\n" << errText;

  // Callback order; other lines (the stand-ins' first calls) are listed only.
  static const char* const kKnown[] = {"IsDeviceAcceptable", "ModifyDeviceSettings", "OnCreateDevice",
                                       "OnResetDevice",      "OnFrameMove",          "OnFrameRender",
                                       "present",            "MainLoop",             "EngineShutdown",       "OnLostDevice",
                                       "OnDestroyDevice",    "summary",              "failure"};
  std::vector<std::string> order;
  std::vector<std::string> lines;
  std::string others;
  for (const std::string& line : Lines(text)) {
    const std::string word = FirstWord(line);
    bool known = false;
    for (const char* k : kKnown) known |= word == k;
    if (known) {
      order.push_back(word);
      lines.push_back(line);
    } else {
      others += "  " + line + "\n";
    }
  }
  std::printf("not built yet (stand-ins called):\n%s", others.c_str());

  std::vector<std::string> expected = {"IsDeviceAcceptable", "ModifyDeviceSettings", "OnCreateDevice",
                                       "OnResetDevice"};
  for (int i = 0; i < kFrames; ++i) {
    expected.push_back("OnFrameMove");
    expected.push_back("OnFrameRender");
    expected.push_back("present");
  }
  for (const char* tail : {"MainLoop", "EngineShutdown", "OnLostDevice", "OnDestroyDevice", "summary"}) expected.push_back(tail);
  ASSERT_EQ(order, expected) << text;

  auto summary = Fields(lines.back());
  EXPECT_EQ(summary["frames"], std::to_string(kFrames));
  EXPECT_EQ(summary["windowed"], "1");
  EXPECT_EQ(summary["backBuffer"], "1280x720");
  int major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(summary["gl"].c_str(), "%d.%d", &major, &minor), 2) << lines.back();
  EXPECT_TRUE(major > 3 || (major == 3 && minor >= 3)) << summary["gl"];
  EXPECT_EQ(summary["core"], "1");
  EXPECT_FALSE(summary["renderer"].empty());
  EXPECT_EQ(summary["swapInterval"], "0");
  EXPECT_EQ(summary["vsync"], "0");
  EXPECT_EQ(summary["refresh"], "0");
  EXPECT_EQ(summary["unfocusedFrames"], "0");
  EXPECT_EQ(summary["glErrors"], "0");
  EXPECT_EQ(summary["exit"], "0");

  // Every frame took the constant 1/58 s.
  for (const std::string& line : lines) {
    if (FirstWord(line) != "OnFrameMove") continue;
    const auto f = Fields(line);
    EXPECT_EQ(std::strtof(f.at("elapsed").c_str(), nullptr), 1.0f / 58.0f) << line;
    EXPECT_EQ(f.at("unfocused"), "0") << line;
  }
}

// What the engine's frame does with the constant 1/58 s frames: the first
// frame counts 1/29 s (two steps), every later one exactly one step, and the
// picture is drawn.
TEST_F(SmokeRun, EngineStepsAndClear) {
  SKIP_WITHOUT_XVFB();
  std::string text, errText;
  const int code = RunSmoke(dir_, &text, &errText);
  ASSERT_EQ(code, 0) << errText;
  ASSERT_FALSE(text.empty()) << "the program exited 0 without writing a trace; stderr:\n" << errText;
  std::vector<std::string> frames;
  std::string summaryLine;
  for (const std::string& line : Lines(text)) {
    if (FirstWord(line) == "OnFrameMove") frames.push_back(line);
    if (FirstWord(line) == "summary") summaryLine = line;
  }
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames)) << text;
  auto summary = Fields(summaryLine);
  ASSERT_NE(summary["steps"], "0") << "the engine ran no fixed step: " << summaryLine;

  long long gameTime = 0;
  for (int i = 0; i < kFrames; ++i) {
    const auto f = Fields(frames[i]);
    const int steps = i == 0 ? 2 : 1;
    gameTime += 17 * steps;
    EXPECT_EQ(f.at("steps"), std::to_string(steps)) << frames[i];
    EXPECT_EQ(f.at("gameTime"), std::to_string(gameTime)) << frames[i];
  }
  EXPECT_EQ(summary["steps"], std::to_string(kFrames + 1));
  EXPECT_EQ(summary["gameTime"], "527");
  EXPECT_EQ(summary["f"], "1");
  // Read before the last present. The title screen's first frames zoom in
  // from 0.1 on the car at the title spot, so the centre shows the car, not
  // the clear colour: it must have been read and drawn (not black).
  ASSERT_NE(summary["centre"], "none") << summaryLine;
  EXPECT_NE(summary["centre"], "0,0,0") << summaryLine;
}

// Without a display the program stops at once with exit code 2 and one line
// on stderr.
TEST_F(SmokeRun, NoDisplayExitsWithTwo) {
  const std::string err = dir_ + "/stderr.txt";
  const int code = RunShell("cd " + Quote(dir_) + " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout -k 5 30 " +
                       Quote(VORLASSA_EXE) + " -windowed -quitafterframe:1 -width:abc 2>" + Quote(err));
  const std::string text = ReadFile(err);
  EXPECT_EQ(code, 2) << text;
  // The malformed option and the missing display: one line each.
  EXPECT_EQ(Lines(text).size(), 2u) << text;
  EXPECT_NE(text.find("-width:abc"), std::string::npos) << text;
}

}  // namespace
