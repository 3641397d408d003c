// The host loop over the scripted window system: callback order, lifecycle
// coalescing, requests, hot keys, timing and exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"

namespace {

using namespace platform;

// Callbacks that log what they receive; answers are configurable.
struct Spy {
  std::vector<std::string> log;
  bool acceptDevice = true;
  bool acceptSettings = true;
  bool createOk = true;
  bool resetOk = true;
  // Counted from 1 against `resets`, which goes up before the comparison. With 2, the reset at
  // start-up passes (1 != 2) and the next one fails; 0 matches none, as the count is at least 1 by
  // then.
  int failResetAt = 0;  // the n-th reset fails (0: none)
  int resets = 0;
  // Copied into the settings on each ModifyDeviceSettings call, so a new value takes effect when
  // the host next asks, not when the test sets it.
  int vsyncInterval = 1;
  // The answer of msgProc: true means handled, which keeps the host's hot keys from acting on the
  // message.
  bool handleMessages = false;
  std::vector<WindowMessage> messages;
  std::vector<float> elapsed;

  // The lambdas hold a pointer to this Spy and read its fields when called. A test can therefore
  // change an answer after SetCallbacks, but a copy of the Spy would neither log nor answer
  // anything.
  Callbacks Make() {
    Callbacks c;
    c.isDeviceAcceptable = [this](const DeviceCaps&) {
      log.push_back("IsDeviceAcceptable");
      return acceptDevice;
    };
    c.modifyDeviceSettings = [this](DeviceSettings& s, bool first) {
      log.push_back(first ? "ModifyDeviceSettings first" : "ModifyDeviceSettings");
      s.presentInterval = vsyncInterval;
      return acceptSettings;
    };
    c.onCreateDevice = [this](const BackBufferDesc& d) {
      log.push_back("OnCreateDevice " + std::to_string(d.width) + "x" + std::to_string(d.height));
      return createOk;
    };
    c.onResetDevice = [this](const BackBufferDesc& d) {
      log.push_back("OnResetDevice " + std::to_string(d.width) + "x" + std::to_string(d.height));
      ++resets;
      return resetOk && resets != failResetAt;
    };
    c.onLostDevice = [this] { log.push_back("OnLostDevice"); };
    c.onDestroyDevice = [this] { log.push_back("OnDestroyDevice"); };
    c.onFrameMove = [this](double, float e) {
      log.push_back("OnFrameMove");
      elapsed.push_back(e);
    };
    c.onFrameRender = [this](double, float) { log.push_back("OnFrameRender"); };
    c.keyboard = [this](int vk, bool down, bool alt, bool shift, bool caps) {
      // Modifiers are appended in the fixed order alt, shift, caps. Tests compare whole strings,
      // so "Keyboard 83 up shift caps" depends on this order and on the single spaces.
      log.push_back("Keyboard " + std::to_string(vk) + (down ? " down" : " up") + (alt ? " alt" : "") +
                    (shift ? " shift" : "") + (caps ? " caps" : ""));
      return false;
    };
    c.msgProc = [this](const WindowMessage& m) {
      char buf[32];
      // Upper-case hex without padding: a key down reads "MsgProc 0x100", a character "MsgProc
      // 0x102". Eight hex digits, the longest case, still fit the buffer.
      std::snprintf(buf, sizeof buf, "MsgProc 0x%X", m.msg);
      log.push_back(buf);
      messages.push_back(m);
      return handleMessages;
    };
    return c;
  }

  // Log entries from index `from` on, input callbacks left out.
  std::vector<std::string> WithoutInput(size_t from = 0) const {
    std::vector<std::string> out;
    // rfind with position 0 can match at the start of the entry and nowhere else, so it is a
    // prefix test. A `from` at or past the end gives an empty list.
    for (size_t i = from; i < log.size(); ++i)
      if (log[i].rfind("MsgProc", 0) != 0 && log[i].rfind("Keyboard", 0) != 0) out.push_back(log[i]);
    return out;
  }
  // The same, with the frame callbacks left out too.
  std::vector<std::string> Lifecycle(size_t from = 0) const {
    std::vector<std::string> out;
    // `from` is an index into the full log, so it goes to WithoutInput unchanged and not into the
    // filtered list.
    for (const std::string& e : WithoutInput(from))
      if (e != "OnFrameMove" && e != "OnFrameRender") out.push_back(e);
    return out;
  }
  // Matches whole entries: "OnResetDevice" alone finds nothing, because the logged text carries
  // the size, and "Keyboard 13 down" does not count "Keyboard 13 down alt".
  int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
};

class HostTest : public testing::Test {
 protected:
  // Sets the callbacks but does not start the host, so a test can still change the fake's state or
  // pass its own arguments before start-up.
  void SetUp() override { host.SetCallbacks(spy.Make()); }
  int Start(std::vector<std::string> args = {"-windowed"}, bool windowed = true) {
    const int code = host.Start(args, windowed, 1280, 720);
    // Taken even when Start fails. Entries from this index on come from what the test does
    // afterwards, not from start-up.
    startLog = spy.log.size();
    return code;
  }
  bool HasCall(const std::string& call) const {
    return std::find(host.calls().begin(), host.calls().end(), call) != host.calls().end();
  }

  FakeHost host;
  Spy spy;
  size_t startLog = 0;
};

TEST_F(HostTest, CreateDeviceRunsTheFourCallbacksInOrderAfterTheContext) {
  ASSERT_EQ(Start(), 0);
  // Compares the whole log, so an extra or repeated callback during start-up fails as well as a
  // wrong order.
  EXPECT_EQ(spy.log, (std::vector<std::string>{"IsDeviceAcceptable", "ModifyDeviceSettings first",
                                               "OnCreateDevice 1280x720", "OnResetDevice 1280x720"}));
  // The context exists before the device is judged; the interval is applied
  // before OnCreateDevice.
  const auto& calls = host.calls();
  const auto context = std::find(calls.begin(), calls.end(), "CreateContext");
  const auto interval = std::find(calls.begin(), calls.end(), "SetSwapInterval 1");
  // Both must be found before they are compared: a missing interval would be end(), and the order
  // check below would then pass.
  ASSERT_NE(context, calls.end());
  ASSERT_NE(interval, calls.end());
  EXPECT_LT(context, interval);
  EXPECT_TRUE(host.HasSettings());
  EXPECT_EQ(host.GetAppliedSwapInterval(), 1);
  EXPECT_TRUE(host.IsVsyncEnabled());
}

TEST_F(HostTest, WindowCreationRunsNoCallback) {
  char arg0[] = "vorlassa";
  char* argv[] = {arg0, nullptr};
  // Init and CreateWindow are called one by one, since Start would go on to the device and its
  // callbacks.
  ASSERT_EQ(host.Init(1, argv), 0);
  ASSERT_EQ(host.CreateWindow("Vorlassa"), 0);
  EXPECT_TRUE(spy.log.empty());
  EXPECT_TRUE(HasCall("CreateWindow Vorlassa 1280x720"));
  EXPECT_EQ(host.GetDisplayRefreshRate(), 0);
}

TEST_F(HostTest, LoopFrameOrderAndShutdownOrder) {
  ASSERT_EQ(Start({"-windowed", "-quitafterframe:3"}), 0);
  EXPECT_EQ(host.MainLoop(), 0);
  EXPECT_TRUE(host.state().windowShown);
  EXPECT_EQ(host.state().presents, 3);
  host.Shutdown();
  // Copied after Shutdown so that the lost and destroy callbacks are part of the tail. Three
  // frames give three move and render pairs, then one of each.
  std::vector<std::string> tail(spy.log.begin() + startLog, spy.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"OnFrameMove", "OnFrameRender", "OnFrameMove", "OnFrameRender",
                                            "OnFrameMove", "OnFrameRender", "OnLostDevice", "OnDestroyDevice"}));
  // Context, window and video go after the device callbacks, in that order.
  const auto& calls = host.calls();
  const auto end = std::vector<std::string>(calls.end() - 3, calls.end());
  EXPECT_EQ(end, (std::vector<std::string>{"DestroyContext", "DestroyWindow", "StopVideo"}));
  host.Shutdown();  // a second call does nothing
  EXPECT_EQ(spy.Count("OnDestroyDevice"), 1);
}

TEST_F(HostTest, ManyResizeEventsInOneFrameGiveOneLostReset) {
  ASSERT_EQ(Start(), 0);
  host.Resize(1000, 700);
  host.Resize(1100, 700);
  host.Resize(1200, 800);
  host.Frame(0.01);
  EXPECT_EQ(spy.Lifecycle(startLog), (std::vector<std::string>{"OnLostDevice", "OnResetDevice 1200x800"}));
  // Back to a size it already has: no reset.
  const size_t mark = spy.log.size();
  // The size is compared when the frame runs, not per event: the buffer is 1200x800 before and
  // after, so the 900x600 in between leaves no trace.
  host.Resize(900, 600);
  host.Resize(1200, 800);
  host.Frame(0.01);
  EXPECT_TRUE(spy.Lifecycle(mark).empty());
}

TEST_F(HostTest, MinimisedOrEmptyDrawableGetsNoResetAndNoRender) {
  ASSERT_EQ(Start(), 0);
  host.state().zeroWhenMinimised = true;
  host.SetMinimised(true);
  // An event carrying an empty size must not be taken as a real change, or a 0x0 reset would
  // follow.
  host.PushEvent(FakeHost::WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0));
  host.Frames(3, 0.1);
  const std::vector<std::string> tail = spy.WithoutInput(startLog);
  // Frame move still runs (the engine takes its unfocused path); no render, no present.
  EXPECT_EQ(tail, (std::vector<std::string>{"OnFrameMove", "OnFrameMove", "OnFrameMove"}));
  EXPECT_EQ(host.state().presents, 0);
  // Restored at the old size: still no reset.
  host.SetMinimised(false);
  host.Frame(0.1);
  EXPECT_TRUE(spy.Lifecycle(startLog).empty());
  // A total over the whole test: it was 0 after the three minimised frames, so the first frame
  // after restoring has presented.
  EXPECT_EQ(host.state().presents, 1);
}

TEST_F(HostTest, ToggleIsDeferredAndReturnsToTheWindowedSize) {
  // A full-screen start; the engine then sets the size for leaving it.
  ASSERT_EQ(Start({}, /*windowed=*/false), 0);
  host.SetWindowedModeSize(1280, 720);
  EXPECT_FALSE(host.IsWindowed());
  EXPECT_TRUE(host.state().grab);  // clipped in full screen
  // The full-screen buffer takes the fake display's 1920x1080 and not the 1280x720 passed to
  // Start.
  EXPECT_EQ(host.GetBackBufferSize().width, 1920);
  host.Frame(0.01);  // the SIZE_CHANGED of entering full screen: no change, no reset
  size_t mark = spy.log.size();

  host.RequestToggleFullScreen();
  EXPECT_TRUE(spy.Lifecycle(mark).empty()) << "a toggle must wait for the loop";
  host.Frame(0.01);
  EXPECT_EQ(spy.Lifecycle(mark), (std::vector<std::string>{"OnLostDevice", "OnResetDevice 1280x720"}));
  EXPECT_TRUE(host.IsWindowed());
  EXPECT_FALSE(host.state().grab);
  host.Frame(0.01);  // the window's own size events change nothing
  // Counts over the whole log, so it also shows that entering full screen at start-up caused no
  // loss.
  EXPECT_EQ(spy.Count("OnLostDevice"), 1);

  mark = spy.log.size();
  host.RequestToggleFullScreen();
  host.Frame(0.01);
  // Going back uses the display's size again; the windowed size set above serves the other
  // direction.
  EXPECT_EQ(spy.Lifecycle(mark), (std::vector<std::string>{"OnLostDevice", "OnResetDevice 1920x1080"}));
  EXPECT_TRUE(host.state().grab);
}

TEST_F(HostTest, CommandLineBeatsTheRequestedMode) {
  // Start asks for full screen at 1280x720, and the arguments override both the mode and the size.
  ASSERT_EQ(Start({"-windowed", "-width:1024", "-height:600"}, /*windowed=*/false), 0);
  EXPECT_TRUE(host.IsWindowed());
  EXPECT_EQ(host.GetBackBufferSize().width, 1024);
  EXPECT_EQ(host.GetBackBufferSize().height, 600);
}

TEST_F(HostTest, IsWindowedAnswersBeforeTheWindowExists) {
  char arg0[] = "vorlassa";
  char arg1[] = "-windowed";
  char* argv[] = {arg0, arg1, nullptr};
  // Init alone has read the arguments; no window or device has been made at this point.
  ASSERT_EQ(host.Init(2, argv), 0);
  EXPECT_TRUE(host.IsWindowed());
}

TEST_F(HostTest, VsyncReapplyAfterTheFrameWithoutLostReset) {
  ASSERT_EQ(Start(), 0);
  spy.vsyncInterval = 0;
  host.RequestSettingsReapply();
  host.Frame(0.01);
  std::vector<std::string> tail(spy.log.begin() + startLog, spy.log.end());
  // The settings callback comes after the render and without "first". As the tail is complete, it
  // also rules out a lost and reset pair.
  EXPECT_EQ(tail, (std::vector<std::string>{"OnFrameMove", "OnFrameRender", "ModifyDeviceSettings"}));
  EXPECT_EQ(host.GetAppliedSwapInterval(), 0);
  EXPECT_FALSE(host.IsVsyncEnabled());
  // Asked again with the same interval: the callback runs, nothing is applied.
  const size_t callsBefore = host.calls().size();
  host.RequestSettingsReapply();
  host.Frame(0.01);
  // Searches from callsBefore on, because the earlier reapply had already put interval 0 into
  // effect.
  EXPECT_EQ(std::count(host.calls().begin() + callsBefore, host.calls().end(), "SetSwapInterval 0"), 0);
  EXPECT_EQ(spy.Count("OnLostDevice"), 0);
}

TEST_F(HostTest, FailingSwapIntervalKeepsTheAppliedValue) {
  // Must be set before Start, which is when the first interval is applied.
  host.state().swapIntervalWorks = false;
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(host.GetDeviceSettings().presentInterval, 1);  // requested
  EXPECT_EQ(host.GetAppliedSwapInterval(), 0);             // really in effect
  EXPECT_FALSE(host.IsVsyncEnabled());
}

TEST_F(HostTest, KeyboardCallbackFirstThenMsgProcThenHotKeys) {
  ASSERT_EQ(Start(), 0);
  host.Key(SDL_SCANCODE_ESCAPE, true);
  host.Frame(0.01);
  std::vector<std::string> tail(spy.log.begin() + startLog, spy.log.end());
  // Stops the test here if entries are missing, since tail[0] and tail[1] are read next.
  ASSERT_GE(tail.size(), 2u);
  EXPECT_EQ(tail[0], "Keyboard 27 down");
  EXPECT_EQ(tail[1], "MsgProc 0x100");
  // Escape-quits is on by default: the frame is not run.
  EXPECT_TRUE(host.QuitRequested());
  EXPECT_EQ(spy.Count("OnFrameMove"), 0);
}

TEST_F(HostTest, HotKeysOnlyWhenUnhandledAndNotOnRepeat) {
  struct Row {
    bool handled;
    bool repeat;
    bool escapeQuits;
    bool quits;
  };
  // The first row is the case that quits. Each later row changes one condition from it, handled,
  // repeat or the Escape switch, and that alone must prevent the quit.
  const Row rows[] = {{false, false, true, true},
                      {true, false, true, false},
                      {false, true, true, false},
                      {false, false, false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "handled " << r.handled << " repeat " << r.repeat << " on " << r.escapeQuits);
    // A new host and spy for each row, so the first row's quit request and logged key cannot carry
    // over.
    FakeHost h;
    Spy s;
    s.handleMessages = r.handled;
    h.SetCallbacks(s.Make());
    ASSERT_EQ(h.Start(), 0);
    h.SetHotkeyHandling(true, r.escapeQuits, false);
    h.Key(SDL_SCANCODE_ESCAPE, true, 0, r.repeat);
    h.Frame(0.01);
    EXPECT_EQ(h.QuitRequested(), r.quits);
    // The key reaches the engine in every case (Escape is also the pause key).
    EXPECT_EQ(s.Count("Keyboard 27 down"), 1);
  }
}

TEST_F(HostTest, AltEnterTogglesOnceAndIgnoresRepeats) {
  ASSERT_EQ(Start(), 0);
  host.Key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
  host.Key(SDL_SCANCODE_RETURN, true, KMOD_LALT, /*repeat=*/true);
  host.Key(SDL_SCANCODE_RETURN, true, KMOD_LALT, /*repeat=*/true);
  host.Frame(0.01);
  // Three toggles would also end in full screen, so the mode alone could not show that the two
  // repeats were ignored.
  EXPECT_EQ(spy.Count("OnLostDevice"), 1);
  EXPECT_FALSE(host.IsWindowed());
  EXPECT_EQ(spy.Count("Keyboard 13 down alt"), 3);  // repeats still reach the keyboard callback

  // Switched off: nothing.
  host.SetHotkeyHandling(false, false, false);
  host.Key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
  host.Frame(0.01);
  EXPECT_EQ(spy.Count("OnLostDevice"), 1);
  // Pause does nothing at the host.
  host.Key(SDL_SCANCODE_PAUSE, true);
  host.Frame(0.01);
  EXPECT_FALSE(host.QuitRequested());
}

TEST_F(HostTest, KeyboardCallbackGetsTheModifiersOfTheKeyEventNotTheLiveState) {
  ASSERT_EQ(Start(), 0);
  // The live state disagrees with every event: each key must keep its own.
  host.state().modState = KMOD_LSHIFT;
  host.Key(SDL_SCANCODE_S, true, KMOD_LSHIFT);
  host.Key(SDL_SCANCODE_S, true, KMOD_CAPS);
  // No modifiers on the event while the live state holds shift: reading the live state would log
  // "down shift" here.
  host.Key(SDL_SCANCODE_S, true, 0);
  // The right shift key must report as shift just like the left one, and a release carries its
  // modifiers too.
  host.Key(SDL_SCANCODE_S, false, KMOD_RSHIFT | KMOD_CAPS);
  host.Frame(0.01);
  std::vector<std::string> keys;
  for (size_t i = startLog; i < spy.log.size(); ++i)
    if (spy.log[i].rfind("Keyboard", 0) == 0) keys.push_back(spy.log[i]);
  EXPECT_EQ(keys, (std::vector<std::string>{"Keyboard 83 down shift", "Keyboard 83 down caps", "Keyboard 83 down",
                                            "Keyboard 83 up shift caps"}));
}

TEST_F(HostTest, TextReachesMsgProcOnly) {
  ASSERT_EQ(Start(), 0);
  host.PushEvent(FakeHost::TextEvent("hi"));
  host.Frame(0.01);
  // One character message for each letter of "hi".
  EXPECT_EQ(spy.Count("MsgProc 0x102"), 2);
  for (const std::string& e : spy.log) EXPECT_EQ(e.rfind("Keyboard", 0), std::string::npos) << e;
}

TEST_F(HostTest, ElapsedTimeMeasuredClampedAtZeroOrConstant) {
  ASSERT_EQ(Start(), 0);
  host.Frame(5.0);
  host.Frame(0.25);
  host.state().time -= 1.0;  // a clock stepping back gives 0, not a negative frame
  // Runs the iteration directly, because Frame takes a time step of its own and the clock has to
  // stay set back.
  host.RunIteration();
  ASSERT_EQ(spy.elapsed.size(), 3u);
  EXPECT_FLOAT_EQ(spy.elapsed[1], 0.25f);
  EXPECT_EQ(spy.elapsed[2], 0.0f);

  FakeHost h;
  Spy s;
  h.SetCallbacks(s.Make());
  // The nine decimals are meant to parse to the very float 1.0f / 58.0f; the loop below compares
  // exactly, so fewer digits could fail.
  ASSERT_EQ(h.Start({"-windowed", "-constantframetime:0.017241379", "-quitafterframe:4"}), 0);
  h.state().time = 3.0;
  EXPECT_EQ(h.MainLoop(), 0);
  ASSERT_EQ(s.elapsed.size(), 4u);
  for (float e : s.elapsed) EXPECT_EQ(e, 1.0f / 58.0f);
}

TEST_F(HostTest, FpsCountsRealTime) {
  // A constant frame time of 1 s separates the two clocks: 32 frames would be 32 s by frame time,
  // or 1 fps, but are 1 s of real time, or 32 fps. Steps of 1/32 add up exactly in binary, so the
  // refresh is not missed by rounding.
  ASSERT_EQ(Start({"-windowed", "-constantframetime:1"}), 0);
  host.Frames(16, 1.0 / 32);  // 0.5 s: not yet refreshed
  EXPECT_EQ(host.GetFPS(), 0.0f);
  host.Frames(16, 1.0 / 32);  // 1 s of real time in 32 frames, whatever the frame time says
  EXPECT_FLOAT_EQ(host.GetFPS(), 32.0f);
}

TEST_F(HostTest, QuitEventEndsTheLoopWithZeroAndQuitKeepsTheFirstCode) {
  ASSERT_EQ(Start(), 0);
  host.Quit();
  EXPECT_EQ(host.MainLoop(), 0);
  EXPECT_EQ(spy.Count("OnFrameMove"), 0);

  FakeHost h;
  // No callback is set at all, and start-up must still succeed.
  h.SetCallbacks(Callbacks{});
  ASSERT_EQ(h.Start(), 0);
  // The first code wins: a later request with 0 must not turn a failure into success.
  h.RequestQuit(5);
  h.RequestQuit(0);
  EXPECT_EQ(h.MainLoop(), 5);
}

// Exit codes are pinned: scripts rely on them.
TEST(HostExitCodes, OnePerStartUpFailure) {
  struct Row {
    const char* what;
    int code;
  };
  // `what` is both the trace label and the key the ifs below compare with, so a renamed row would
  // silently test the normal path. Everything that leaves no usable device shares code 3, and a
  // failed reset gives 9 whether it is the first or a later one.
  const Row rows[] = {{"no video", 2},      {"window", 6},       {"context", 3},  {"old GL", 3},
                      {"compat profile", 3}, {"refused", 3},     {"settings", 3}, {"create", 8},
                      {"reset", 9},         {"later reset", 9}, {"ok", 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string what = r.what;
    FakeHost host;
    Spy spy;
    FakeWindowState& s = host.state();
    if (what == "no video") s.startVideoResult = kExitNoVideo;
    if (what == "window") s.createWindowResult = kExitWindowFailed;
    if (what == "context") s.createContextResult = kExitNoDevice;
    // Makes the context 3.2, which the host must refuse as too old.
    if (what == "old GL") s.caps.glMinor = 2, s.caps.glMajor = 3;
    if (what == "compat profile") s.caps.coreProfile = false;
    spy.acceptDevice = what != "refused";
    spy.acceptSettings = what != "settings";
    spy.createOk = what != "create";
    spy.resetOk = what != "reset";
    if (what == "later reset") spy.failResetAt = 2;
    host.SetCallbacks(spy.Make());
    // The result is not checked here, since the code must also come out of MainLoop after a failed
    // start.
    host.Start();
    // Differs from the starting 1280x720, so it forces the second reset, the one set to fail.
    if (what == "later reset") host.Resize(1000, 600);
    host.SetHotkeyHandling(true, false, false);
    // The successful row has no failure to end its loop, so it needs a quit event.
    if (what == "ok") host.Quit();
    EXPECT_EQ(host.MainLoop(), r.code);
    host.Shutdown();
    // A failed reset is shut down cleanly: no Lost for a device not reset,
    // Destroy for one created.
    if (what == "reset" || what == "later reset") {
      EXPECT_EQ(spy.Count("OnDestroyDevice"), 1);
      // The later failure follows one good reset, which is lost once before the second try; the
      // failed reset itself adds no further loss.
      EXPECT_EQ(spy.Count("OnLostDevice"), what == "later reset" ? 1 : 0);
    }
    if (what == "create") {
      EXPECT_EQ(spy.Count("OnDestroyDevice"), 0);
      EXPECT_EQ(spy.Count("OnResetDevice 1280x720"), 0);
    }
  }
}

TEST_F(HostTest, TraceFileRecordsCallbacksAndSummary) {
  const std::string path = testing::TempDir() + "host_trace_test.trace";
  ASSERT_EQ(Start({"-windowed", "-quitafterframe:2", "-trace:" + path}), 0);
  long long steps = 0;
  // Called once a frame, so steps is 2 and then 4, and the game time 34 and then 68. The lambda
  // refers to the local `steps`, which must live as long as the host may call it.
  host.SetTraceStatsProvider([&] {
    steps += 2;
    TraceStats stats{steps, steps * 17, 1.0f, false};
    // The first frame without a player, the second with one.
    stats.hasPlayer = steps > 2;
    // Filled in on both frames, yet the first must print player=none: hasPlayer decides, not the
    // values.
    stats.playerX = -890.25f;
    stats.playerY = 2098.5f;
    stats.playerEnergy = 50.0f;
    stats.cameraX = -890.0f;
    stats.cameraY = 2100.0f;
    stats.cameraZoom = 150.0f;
    return stats;
  });
  host.TraceLine("pending camera");
  EXPECT_EQ(host.MainLoop(), 0);
  // Must come before the file is read, because the lost, destroy and summary lines are written
  // during shutdown.
  host.Shutdown();
  std::ifstream in(path);
  std::vector<std::string> lines;
  // Keeps the first word of each line. Without a space find gives npos, and substr then keeps the
  // whole line.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(lines, (std::vector<std::string>{"IsDeviceAcceptable", "ModifyDeviceSettings", "OnCreateDevice",
                                             "OnResetDevice", "pending", "OnFrameMove", "OnFrameRender", "present",
                                             "OnFrameMove", "OnFrameRender", "present", "MainLoop", "OnLostDevice",
                                             "OnDestroyDevice", "summary"}));
  std::ifstream again(path);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string all((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  // The frame line gives the steps of that frame, 4 - 2 = 2, next to the running game time of 4 *
  // 17 = 68; the summary checked below has the total of 4 steps.
  EXPECT_NE(all.find("OnFrameMove frame=2 elapsed=0 steps=2 gameTime=68 f=1 unfocused=0"), std::string::npos) << all;
  // The newline in the expected text pins the end of the line, so a field added after countdown
  // fails here.
  EXPECT_NE(all.find("unfocused=0 player=none camera=-890.000,2100.000,150.000 title=0 paused=0 won=0 countdown=-1.00\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("unfocused=0 player=-890.250,2098.500,50.000 camera=-890.000,2100.000,150.000 title=0 paused=0 won=0 countdown=-1.00\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("summary frames=2 windowed=1 backBuffer=1280x720 gl=4.5 core=1"), std::string::npos) << all;
  EXPECT_NE(all.find("steps=4 gameTime=68"), std::string::npos) << all;
  std::remove(path.c_str());
}

}  // namespace
