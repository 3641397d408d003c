// End-to-end run of Alt+Enter on a bare X server (no window manager, as under
// Xvfb): nothing honours the full-screen request, so the window keeps its
// size while SDL reports the screen's. The game must still draw for the
// window it really has: device reset, screenshot and back buffer all at the
// X window's own size.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/gfx/image_io.h"
#include "tests/support/e2e_run.h"

namespace {

using e2e::Quote;
using e2e::ReadFile;

struct WindowSize {
  int width = 0, height = 0;
};

// "Width:" and "Height:" of xwininfo's report.
WindowSize ParseXwininfo(const std::string& text) {
  WindowSize s;
  const size_t w = text.find("Width:");
  const size_t h = text.find("Height:");
  if (w != std::string::npos) std::sscanf(text.c_str() + w, "Width: %d", &s.width);
  if (h != std::string::npos) std::sscanf(text.c_str() + h, "Height: %d", &s.height);
  return s;
}

// The size of the last "OnResetDevice WxH" line.
WindowSize LastReset(const std::string& trace) {
  WindowSize s;
  const size_t at = trace.rfind("OnResetDevice ");
  if (at != std::string::npos) std::sscanf(trace.c_str() + at, "OnResetDevice %dx%d", &s.width, &s.height);
  return s;
}

class FullScreenRun : public e2e::RunFolderTest {
 protected:
  FullScreenRun() : RunFolderTest("vorlassa_fullscreen_") {}
};

TEST_F(FullScreenRun, UnhonouredFullScreenDrawsAtTheWindowsRealSize) {
  SKIP_WITHOUT_XVFB();
  const std::string script =
      "VORLASSA=" + Quote(VORLASSA_EXE) + "\n" + e2e::StartProgram("-trace:trace.txt") +
      "xdotool key --delay 120 alt+Return\n" +
      // The toggle's reset is the line after its lost device; the size events
      // that follow it get thirty more frames to arrive.
      e2e::WaitUntil("grep -A1 'OnLostDevice toggle' trace.txt | grep -q OnResetDevice", 60, 92) +
      "n0=$(grep -c '^OnFrameMove' trace.txt)\n" +
      e2e::WaitUntil("[ \"$(grep -c '^OnFrameMove' trace.txt)\" -ge $((n0 + 30)) ]", 60, 94) +
      "xwininfo -id $win >window.txt\n" +
      e2e::PressKey("F5") + e2e::WaitUntil("[ -s snapshots/snapshot_0000.png ]", 30, 93) +
      "sleep 1\n"
      "kill -TERM $pid\n"
      "i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 60 ]; do sleep 0.5; i=$((i+1)); done\n"
      "if kill -0 $pid 2>/dev/null; then kill -KILL $pid; wait $pid; exit 91; fi\n"
      "wait $pid\nexit $?\n";
  const int code = e2e::RunUnderXvfb(dir_, script, 180);
  const std::string trace = ReadFile(Path("trace.txt"));
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 92) << "Alt+Enter brought no device reset:\n" << trace;
  ASSERT_NE(code, 93) << "F5 wrote no screenshot";
  ASSERT_NE(code, 94) << "the frames stopped after the toggle";
  ASSERT_EQ(code, 0) << ReadFile(Path("stderr.txt"));

  const WindowSize window = ParseXwininfo(ReadFile(Path("window.txt")));
  ASSERT_GT(window.width, 0) << ReadFile(Path("window.txt"));
  ASSERT_GT(window.height, 0);

  const WindowSize reset = LastReset(trace);
  EXPECT_EQ(reset.width, window.width) << trace;
  EXPECT_EQ(reset.height, window.height) << trace;
  const std::string summary = "windowed=0 backBuffer=" + std::to_string(window.width) + "x" +
                              std::to_string(window.height);
  EXPECT_NE(trace.find(summary), std::string::npos) << "expected \"" << summary << "\" in the summary:\n" << trace;

  gfx::Image image;
  ASSERT_TRUE(gfx::DecodeImageFile(Path("snapshots/snapshot_0000.png"), &image));
  EXPECT_EQ(image.width, window.width);
  EXPECT_EQ(image.height, window.height);
}

}  // namespace
