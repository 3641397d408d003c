/*
 * Boots the engine on a fake host with a recording control and a spy GUI, then drives frames,
 * focus changes and window messages through it. Both spies append to the fixture's log, so a test
 * can compare the order of callbacks as well as the engine globals left behind. Boot calls
 * PreInitEngine, creates the two spies, then hands them to EngineInit, and EngineShutdown later
 * deletes them. The started flag tells TearDown whether a shutdown is still due, so a test that
 * shuts down by itself has to clear it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/control/application.h"
#include "engine/core/game_console.h"
#include "engine/core/game_gui_base.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/text_helper.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_input.h"
#include "engine/terrain/game_terrain.h"
#include "tests/engine_control/control_fixture.h"
#include "tests/support/booted_game.h"

namespace {

// The log is borrowed and the destructor still writes to it, so it must outlive the GUI. The
// handles flag is the answer MsgProc gives, and a test may change it after Boot.
class SpyGui : public GameGuiBase {
 public:
  explicit SpyGui(std::vector<std::string>* log, bool handles = false) : log(log), handles(handles) {}
  ~SpyGui() override { log->push_back("~Gui"); }
  void Init() override { log->push_back("Gui::Init"); }
  void OnResetDevice() override { log->push_back("Gui::OnResetDevice"); }
  void Update() override { log->push_back("Gui::Update"); }
  bool MsgProc(const platform::WindowMessage& m) override {
    log->push_back("Gui::MsgProc " + std::to_string(m.msg));
    return handles;
  }
  std::vector<std::string>* log;
  bool handles;
};

class ApplicationTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    // OpenAL Soft reads this variable when it picks a backend; the null driver lets sound start on
    // a machine without an audio device. It has to be set before Boot.
    setenv("ALSOFT_DRIVERS", "null", 1);
    // ResetEngineLoopState does not cover this global, so it is set here and again in TearDown to
    // keep one test's start-up arguments from reaching the next.
    g_startFullscreen = true;
  }
  void TearDown() override {
    // Shutdown comes first, while the host and the log still exist. It leaves g_input null, so the
    // delete in the base TearDown then does nothing.
    if (started) EngineShutdown();
    g_startFullscreen = true;
    ControlFixture::TearDown();
  }

  // The program's stages with a recording control and a spy GUI.
  void Boot(std::vector<std::string> args = {"-windowed"}) {
    ASSERT_EQ(PreInitEngine(args), 0);
    EXPECT_EQ(g_gameControl, nullptr);
    control = new RecordingControl(&log);
    gui = new SpyGui(&log);
    ASSERT_EQ(EngineInit(control, gui, nullptr), 0);
    // Set last: a failed ASSERT above returns from Boot early, and TearDown then skips the
    // shutdown of an engine that did not start.
    started = true;
  }

  RecordingControl* control = nullptr;
  SpyGui* gui = nullptr;
  bool started = false;
};

TEST_F(ApplicationTest, StartUpRunsDeviceCallbacksInsideEngineInitThenTheFirstReset) {
  Boot();
  // RecordingControl logs InitDeviceObjects before it calls the base method, so that entry
  // precedes the loads and bindings made within it. The GUI's reset callback follows the control's
  // objects, and the game reset comes last, in mode 0.
  const std::vector<std::string> expected = {
      "Gui::Init",     "InitDeviceObjects", "LoadSounds", "LoadTextures",
      "SetupBindings", "Gui::OnResetDevice", "Reset mode=0",
  };
  EXPECT_EQ(log, expected);
  EXPECT_EQ(g_gameControl, control);
  EXPECT_EQ(g_gameGui, gui);
  EXPECT_NE(g_sound, nullptr);
  EXPECT_NE(g_input, nullptr);
  EXPECT_NE(g_physics, nullptr);
  EXPECT_NE(g_textHelper, nullptr);
  EXPECT_EQ(g_screenWidth, 1280);
  EXPECT_EQ(g_screenHeight, 720);
  EXPECT_NE(TarvikMath::randomSeed, 0u);
}

TEST_F(ApplicationTest, ShutdownLeavesEveryGlobalNullAndDeviceCallbacksFindNoControl) {
  Boot();
  log.clear();
  // Cleared before the call so that TearDown does not shut the engine down a second time.
  started = false;
  EngineShutdown();
  // The control released its device objects once, before it was deleted;
  // the later lost/destroy callbacks must not reach it again.
  EXPECT_EQ(std::count(log.begin(), log.end(), "ReleaseDeviceObjects"), 1);
  EXPECT_EQ(log.back(), "~Gui");
  EXPECT_EQ(g_gameControl, nullptr);
  EXPECT_EQ(g_gameGui, nullptr);
  EXPECT_EQ(g_sound, nullptr);
  EXPECT_EQ(g_input, nullptr);
  EXPECT_EQ(g_physics, nullptr);
  EXPECT_EQ(g_camera, nullptr);
  EXPECT_EQ(g_terrain, nullptr);
  EXPECT_EQ(g_textHelper, nullptr);
}

TEST_F(ApplicationTest, FirstFrameCountsAsOneTwentyNinth) {
  Boot();
  // One millisecond is far below a step of 1/58 s, so both steps must come from the length
  // substituted for the first frame.
  host.Frame(0.001);
  EXPECT_EQ(control->stepCount, 2);  // 1/29 = 2 x 1/58 in float
}

TEST_F(ApplicationTest, UnfocusedOutsideEditorSleepsAndDoesNotStep) {
  Boot();
  host.Frame(0.001);
  const int steps = control->stepCount;
  // Drops sleeps from start-up and the first frame, leaving exactly one entry of 100 for each of
  // the three unfocused frames. With focus, each of those frames would be long enough for two
  // steps.
  host.state().sleeps.clear();
  host.SetFocus(false);
  host.Frames(3, kFixedStep * 2);
  EXPECT_EQ(control->stepCount, steps);
  EXPECT_EQ(host.state().sleeps, (std::vector<int>{100, 100, 100}));
  EXPECT_TRUE(g_application.focusLost);
}

TEST_F(ApplicationTest, UnfocusedEditorKeepsStepping) {
  Boot();
  host.Frame(0.001);
  control->mode = GameMode_Editor;
  const int steps = control->stepCount;
  host.SetFocus(false);
  host.Frame(kFixedStep);
  EXPECT_GT(control->stepCount, steps);
}

TEST_F(ApplicationTest, RegainingFocusReloadsOnlyWhenAsked) {
  for (bool reload : {true, false}) {
    Boot();
    // Not part of ResetEngineLoopState, so the test puts it back to true at its end.
    g_reloadAssetsOnFocus = reload;
    host.Frame(0.001);
    host.SetFocus(false);
    // Stamped with the focus messages' own times (here the pump's, which
    // comes after the frame's advance), on the messages' clock.
    const int frameMs = static_cast<int>(std::lround(kFixedStep * 1000.0f));
    int pumped = static_cast<int>(host.state().milli) + frameMs;
    host.Frame(kFixedStep);
    EXPECT_EQ(g_application.focusChangeTime, pumped);
    // Boot has already logged a LoadSounds; clearing here leaves the count to the return of focus.
    log.clear();
    host.Advance(0.5);
    host.SetFocus(true);
    pumped = static_cast<int>(host.state().milli) + frameMs;
    host.Frame(kFixedStep);
    EXPECT_EQ(std::count(log.begin(), log.end(), "LoadSounds"), reload ? 1 : 0) << reload;
    EXPECT_FALSE(g_application.focusLost);
    EXPECT_EQ(g_application.focusChangeTime, pumped);
    // The loop boots twice within one test, so it repeats the work of TearDown by hand. The log is
    // cleared last because the shutdown writes to it too.
    EngineShutdown();
    started = false;
    ResetEngineLoopState();
    log.clear();
  }
  g_reloadAssetsOnFocus = true;
}

TEST_F(ApplicationTest, UnfocusedFirstFrameKeepsTheFirstFrameFlag) {
  Boot();
  // A frame without focus must not use up the first-frame rule. The total of 2 steps at the end
  // shows that the unfocused frame ran none and the focused one still counted as 1/29 s.
  host.SetFocus(false);
  host.Frame(0.001);
  EXPECT_TRUE(g_application.firstFrame);
  host.SetFocus(true);
  host.Frame(0.001);
  EXPECT_EQ(control->stepCount, 2);
}

TEST_F(ApplicationTest, VsyncCommandFlagsOnlyARealChange) {
  struct Case {
    bool current;
    const char* arg;
    bool changed;
  } cases[] = {{true, "0", true}, {true, "1", false}, {false, "1", true}};
  for (const Case& c : cases) {
    // No Boot is needed, as the command works on g_application alone. With vsync on, "0" differs
    // and raises the flag, while "1" matches and leaves it down.
    g_application.vsync = c.current;
    g_application.vsyncChanged = false;
    std::istringstream args(c.arg);
    VsyncCommand(args);
    EXPECT_EQ(g_application.vsyncChanged, c.changed) << c.current << c.arg;
    EXPECT_EQ(g_application.vsync, std::string(c.arg) == "1");
  }
}

TEST_F(ApplicationTest, MessagesReachNothingBeforeAControlExists) {
  platform::WindowMessage down;
  down.msg = platform::WM_LBUTTONDOWN;
  EXPECT_FALSE(MsgProc(down));
  EXPECT_TRUE(log.empty());
}

TEST_F(ApplicationTest, UnhandledButtonsCaptureAndReleaseTheMouse) {
  Boot();
  // The rows run in order on one engine, and capture carries over between them. The double click
  // therefore still sees the capture taken by the right button, and the wheel sees it released.
  struct Case {
    uint32_t msg;
    bool captureAfter;
  } cases[] = {
      {platform::WM_LBUTTONDOWN, true},
      {platform::WM_LBUTTONUP, false},
      {platform::WM_RBUTTONDOWN, true},
      {platform::WM_LBUTTONDBLCLK, true},  // double clicks change nothing
      {platform::WM_RBUTTONUP, false},
      {platform::WM_MOUSEWHEEL, false},
  };
  for (const Case& c : cases) {
    platform::WindowMessage m;
    m.msg = c.msg;
    EXPECT_FALSE(MsgProc(m));
    EXPECT_EQ(host.state().capture, c.captureAfter) << c.msg;
  }
}

TEST_F(ApplicationTest, HandledButtonDoesNotCapture) {
  Boot();
  gui->handles = true;
  platform::WindowMessage m;
  m.msg = platform::WM_LBUTTONDOWN;
  EXPECT_TRUE(MsgProc(m));
  EXPECT_FALSE(host.state().capture);
}

TEST_F(ApplicationTest, KeyboardProcStoresKeyStates) {
  Boot();
  KeyboardProc(platform::VK_F5, true, false);
  EXPECT_TRUE(g_input->keyDown[platform::VK_F5]);
  EXPECT_TRUE(g_input->keyPressed[platform::VK_F5]);
  KeyboardProc(platform::VK_F5, false, false);
  EXPECT_FALSE(g_input->keyDown[platform::VK_F5]);
  // No step runs between the two calls, so a tap shorter than a step can still be noticed by the
  // next one.
  EXPECT_TRUE(g_input->keyPressed[platform::VK_F5]);  // pressed stays until the step
}

// Keys reach the console queued and are typed on the next update; by then a
// quickly typed Shift is already released, so each key carries its own state.
TEST_F(ApplicationTest, QueuedKeyTypesWithTheModifiersItWasPressedWith) {
  struct Case {
    int scancode;
    uint16_t mod;
    const char* typed;
  };
  const Case cases[] = {
      {SDL_SCANCODE_S, KMOD_LSHIFT, "S"},
      {SDL_SCANCODE_S, KMOD_RSHIFT, "S"},
      {SDL_SCANCODE_S, 0, "s"},
      {SDL_SCANCODE_S, KMOD_CAPS, "S"},
      {SDL_SCANCODE_S, KMOD_CAPS | KMOD_LSHIFT, "s"},
      {SDL_SCANCODE_1, KMOD_LSHIFT, "!"},
  };
  Boot();
  GameConsole& console = GameConsole::GetInstance();
  // The live modifier state is emptied on both sides, so the typed character can come only from
  // the modifiers stored with the key event.
  SDL_SetModState(KMOD_NONE);
  host.state().modState = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scancode " << c.scancode << " mod " << c.mod);
    console.keyQueue.clear();
    console.inputLine.clear();
    console.SetActive(true);
    host.Key(c.scancode, true, c.mod);
    // The release is queued ahead of the frame, so Shift is already up when the key gets typed.
    // Masking with KMOD_CAPS keeps Caps Lock on in the release event.
    if (c.mod & KMOD_SHIFT) host.Key(SDL_SCANCODE_LSHIFT, false, c.mod & KMOD_CAPS);
    host.Frame(kFixedStep);
    EXPECT_EQ(console.inputLine, c.typed);
  }
  // The console is a singleton that outlives this test, so it is left closed and empty.
  console.SetActive(false);
  console.inputLine.clear();
}

TEST_F(ApplicationTest, ForceVsyncSeedsTheFlag) {
  Boot({"-windowed", "-forcevsync:0"});
  EXPECT_FALSE(g_application.vsync);
  // A value from the command line is the starting state, not a change, so nothing is left to apply
  // after the first frame.
  EXPECT_FALSE(g_application.vsyncChanged);
  EXPECT_EQ(host.GetDeviceSettings().presentInterval, 0);
}

TEST_F(ApplicationTest, VsyncChangeIsAppliedAfterTheFrameWithoutAReset) {
  Boot();
  ASSERT_EQ(host.GetAppliedSwapInterval(), 1);
  log.clear();
  std::istringstream off("0");
  // The command only changes the setting and raises the flag; the frame that follows applies the
  // interval and clears the flag.
  VsyncCommand(off);
  host.Frame(kFixedStep);
  EXPECT_EQ(host.GetAppliedSwapInterval(), 0);
  EXPECT_FALSE(g_application.vsyncChanged);
  EXPECT_EQ(std::count(log.begin(), log.end(), "InitDeviceObjects"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "ReleaseDeviceObjects"), 0);
}

TEST_F(ApplicationTest, CursorHiddenOnlyInActivePlay) {
  Boot();
  // The last row repeats the first after two visible ones, which shows that the cursor is hidden
  // again and not just once.
  struct Case {
    int mode;
    bool paused;
    bool visible;
  } cases[] = {
      {GameMode_Play, false, false},  // no camera: the cursor counts as over the view
      {GameMode_Play, true, true},
      {GameMode_Editor, false, true},
      {GameMode_Play, false, false},
  };
  for (const Case& c : cases) {
    control->mode = c.mode;
    control->paused = c.paused;
    host.Frame(0.001);
    EXPECT_EQ(host.state().cursorVisible, c.visible) << c.mode << c.paused;
  }
}

TEST_F(ApplicationTest, WindowResizeRebuildsDeviceObjectsAtTheNewSize) {
  Boot();
  host.Frame(0.001);
  log.clear();
  host.Resize(800, 600);
  host.Frame(kFixedStep);
  const std::vector<std::string> expected = {"ReleaseDeviceObjects", "InitDeviceObjects", "LoadSounds",
                                             "LoadTextures", "Gui::OnResetDevice"};
  std::vector<std::string> lifecycle;
  for (const std::string& line : log)
    if (line.rfind("Gui::MsgProc", 0) != 0) lifecycle.push_back(line);  // the WM_SIZE message
  // The frame may go on to log steps and GUI updates, so only the beginning is compared.
  // SetupBindings is absent because bindings survive a rebuild.
  ASSERT_GE(lifecycle.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lifecycle.begin(), lifecycle.begin() + expected.size()), expected);
  EXPECT_EQ(g_screenWidth, 800);
  EXPECT_EQ(g_screenHeight, 600);
  EXPECT_NE(g_textHelper, nullptr);
}

}  // namespace
