/*
 * Feeds frame times to a recording control and checks how they turn into fixed steps of 1/58 s,
 * what stays in the accumulator, and how the real and game clocks move. Most tests call Update,
 * Step or Render directly; the message tests go through the fake host, whose frame callback calls
 * Update while key messages are handed out step by step. Later groups press debug actions through
 * a replaceable input source and compare the order of work inside a step. The loop's settings and
 * clocks are globals, so table tests reset them between rows, and the shared log is cleared where
 * its exact content matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/control/game_control_base.h"
#include "engine/core/game_gui_base.h"
#include "engine/core/game_object.h"
#include "engine/core/object_group.h"
#include "engine/core/game_timer.h"
#include "engine/core/profiler.h"
#include "engine/core/snapshot.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/game_terrain.h"

#include <cstdio>
#include <filesystem>
#include "engine/core/game_input.h"
#include "tests/engine_control/control_fixture.h"

namespace {

class UpdateTest : public ControlFixture {};

// One row of the frame time table. The frames run in order on a single control, and the two time
// scales multiply the clamped frame time.
struct TimingCase {
  const char* name;
  std::vector<float> frames;
  // Goes into the control's own timeScale member, while timeScaleVar below goes into the global
  // g_timeScale.
  float timeScaleField = 1.0f;
  float timeScaleVar = 1.0f;
  bool paused = false;
  int expectedSteps;
  double expectedAccumulator;
  // Interpolation factor expected after the last frame; a negative value skips the check.
  float expectedF;
};

// Vsync off (no refresh rate): the clamp, the time scales and the pause.
TEST_F(UpdateTest, FrameTimeTableWithoutVsync) {
  // In the first row one second is cut to 0.066667 s, three steps take 0.051724 s and 0.014943 s
  // remains, giving a factor of 1 - 58 * 0.014943 = 0.1333. The doubled rows reach 0.1 s, above
  // 1/15 s, which shows that the clamp is applied before the time scales.
  const TimingCase cases[] = {
      {"one second clamps to 1/15", {1.0f}, 1, 1, false, 3, 0.014942532, 0.1333333f},
      {"float 1/58 runs one step", {kFixedStep}, 1, 1, false, 1, 0.0, 1.0f},
      {"timeScale 0 runs none", {0.05f, 0.05f}, 1, 0, false, 0, 0.0, 1.0f},
      {"field 2 doubles", {0.05f}, 2, 1, false, 5, 0.1 - 5 * double(kFixedStep), -1.0f},
      {"variable 2 doubles", {0.05f}, 1, 2, false, 5, 0.1 - 5 * double(kFixedStep), -1.0f},
      {"paused still steps with f = 1", {0.05f}, 1, 1, true, 2, 0.05 - 2 * double(kFixedStep), 1.0f},
  };
  for (const TimingCase& c : cases) {
    ResetEngineLoopState();
    RecordingControl control(&log);
    control.timeScale = c.timeScaleField;
    g_timeScale = c.timeScaleVar;
    control.paused = c.paused;
    for (float dt : c.frames) control.Update(dt);
    EXPECT_EQ(control.stepCount, c.expectedSteps) << c.name;
    EXPECT_NEAR(control.accumulator, c.expectedAccumulator, 1e-6) << c.name;
    if (c.expectedF >= 0.0f) {
      EXPECT_NEAR(GameControlBase::frameInterpolation, c.expectedF, 1e-4f) << c.name;
    }
    // Both clocks count whole milliseconds, and a step of 17.24 ms adds 17. A paused step moves
    // the real clock but not the game clock.
    EXPECT_EQ(GameTimer::realTime, 17 * c.expectedSteps) << c.name;
    EXPECT_EQ(GameTimer::gameTime, c.paused ? 0 : 17 * c.expectedSteps) << c.name;
  }
}

// Typed time scales that once stalled or froze the loop: each frame runs at
// most 64 steps and leaves less than one step behind; a negative or undefined
// scaled frame adds nothing, so steps resume with the next positive scale.
TEST_F(UpdateTest, TypedTimeScalesNeverStallTheLoop) {
  // A run of equal frames at one typed scale. Phases share one control, so damage done by a bad
  // scale would show up in the next phase.
  struct Phase {
    float timeScale;
    int frames;
    float dt;
  };
  struct Case {
    const char* name;
    std::vector<Phase> phases;
    int lastFrameSteps;  // steps of the last frame
    // A negative value means that the exact leftover is not checked, only its range.
    double lastAccumulator;
  };
  // At scale 10 the clamped 1/15 s becomes 0.6667 s, or 38.67 steps, so 38 run and the cap of 64
  // stays out of it. At -5, three seconds of frames would build a debt of 15 s if they were added;
  // since they add nothing, the next 0.02 s runs a step at once and leaves 0.00276 s.
  const Case cases[] = {
      {"1e30 runs 64 steps a frame", {{1e30f, 3, 1.0f / 60}}, 64, -1.0},
      {"3e38 by the clamped frame runs 64 steps", {{3e38f, 2, 1.0f}}, 64, -1.0},
      {"an infinite scale runs 64 steps", {{INFINITY, 2, 1.0f / 60}}, 64, 0.0},
      {"NaN runs nothing and poisons nothing", {{NAN, 5, 1.0f / 60}, {1.0f, 1, 0.02f}}, 1, 0.02 - kFixedStep},
      {"-5 for three seconds, then 1 steps at once", {{-5.0f, 180, 1.0f / 60}, {1.0f, 1, 0.02f}}, 1,
       0.02 - kFixedStep},
      {"10 is untouched: a clamped frame runs 38", {{10.0f, 1, 1.0f}}, 38, 10.0 * 0.06666667f - 38 * double(kFixedStep)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEngineLoopState();
    RecordingControl control(&log);
    // Holds the step count from before the latest Update, so after the loops the difference is the
    // steps of the last frame alone.
    int before = 0;
    for (const Phase& p : c.phases) {
      g_timeScale = p.timeScale;
      for (int i = 0; i < p.frames; ++i) {
        before = control.stepCount;
        control.Update(p.dt);
        EXPECT_LE(control.stepCount - before, kMaxStepsPerFrame);
        EXPECT_GE(control.accumulator, 0.0);
        EXPECT_LT(control.accumulator, double(kFixedStep));
      }
      // The variable keeps what was typed; only the accumulator is guarded.
      EXPECT_TRUE(g_timeScale == p.timeScale || std::isnan(p.timeScale));
    }
    EXPECT_EQ(control.stepCount - before, c.lastFrameSteps);
    if (c.lastAccumulator >= 0.0) {
      EXPECT_NEAR(control.accumulator, c.lastAccumulator, 1e-5);
    }
  }
}

TEST_F(UpdateTest, PauseFreezesGameClockAndLeftover) {
  RecordingControl control(&log);
  // One step of 0.01724 s runs and 0.01276 s is left over. The paused frame brings the accumulator
  // to 0.04276 s, enough for two more steps, yet timeSinceStep keeps its value from before the
  // pause.
  control.Update(0.03f);
  const float leftover = GameTimer::timeSinceStep;
  EXPECT_NEAR(leftover, 0.03f - kFixedStep, 1e-6f);
  control.paused = true;
  control.Update(0.03f);  // two more steps run, but only the real clock moves
  EXPECT_EQ(control.stepCount, 3);
  EXPECT_EQ(GameTimer::gameTime, 17);
  EXPECT_EQ(GameTimer::realTime, 51);
  EXPECT_EQ(GameTimer::timeSinceStep, leftover);
  EXPECT_EQ(GameControlBase::frameInterpolation, 1.0f);
}

TEST_F(UpdateTest, GameClockInsideStepLagsByOne) {
  RecordingControl control(&log);
  // 3.5 steps are about 0.0603 s, just under the clamp of 1/15 s, so three steps run. The game
  // clock advances after UpdateGame, which is why the first call still sees 0.
  control.Update(kFixedStep * 3.5f);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "UpdateGame gameTime=0");
  EXPECT_EQ(log[1], "UpdateGame gameTime=17");
  EXPECT_EQ(log[2], "UpdateGame gameTime=34");
}

TEST_F(UpdateTest, StepThatPausesSkipsItsOwnClockTick) {
  RecordingControl control(&log);
  // The pause is set inside the first step, before that step moves the game clock, so the clock
  // stays at 0. Pausing does not end the loop: the second step still runs and the real clock
  // reaches 2 * 17 = 34.
  control.onUpdateGame = [](RecordingControl& c) { c.paused = true; };
  control.Update(kFixedStep * 2.5f);
  EXPECT_EQ(control.stepCount, 2);
  EXPECT_EQ(GameTimer::gameTime, 0);
  EXPECT_EQ(GameTimer::realTime, 34);
}

TEST_F(UpdateTest, SmoothingAt60HzSettlesOnePeriodPerFrame) {
  StartHost(60, true, true);
  // Smoothing depends on vsync being in effect, so the numbers below mean nothing without this.
  ASSERT_TRUE(IsVsyncEnabled());
  RecordingControl control(&log);
  control.Update(0.0165f);
  // A whole period of 0.016667 s is consumed for a frame of 0.0165 s, and the remainder of about
  // -0.000167 s is carried into the next frame.
  EXPECT_NEAR(control.frameDeltaRemainder, 0.0165f - 1.0f / 60, 1e-6f);
  for (int i = 0; i < 120; ++i) {
    // Time consumed so far is the steps already run plus what waits in the accumulator. Comparing
    // this sum before and after a frame gives the smoothed frame time, whether or not a step ran.
    const double before = control.accumulator + control.stepCount * double(kFixedStep);
    control.Update(1.0f / 60);
    const double consumed = control.accumulator + control.stepCount * double(kFixedStep) - before;
    EXPECT_NEAR(consumed, 1.0 / 60, 1e-6) << i;
    EXPECT_LE(control.frameDeltaRemainder, 0.0f);
    EXPECT_GE(control.frameDeltaRemainder, -1.0f / 60);
  }
}

TEST_F(UpdateTest, SmoothingOfExactPeriodFirstFrameTakesTwo) {
  StartHost(60, true, true);
  RecordingControl control(&log);
  // One period would bring the remainder to exactly 0, and a second is taken as well, leaving
  // -1/60. The next frame of 1/60 s cancels that debt and consumes a single period, so the extra
  // one is not repeated.
  control.Update(1.0f / 60);
  EXPECT_NEAR(control.accumulator + control.stepCount * double(kFixedStep), 2.0 / 60, 1e-6);
  const double before = control.accumulator + control.stepCount * double(kFixedStep);
  control.Update(1.0f / 60);
  EXPECT_NEAR(control.accumulator + control.stepCount * double(kFixedStep) - before, 1.0 / 60, 1e-6);
}

TEST_F(UpdateTest, RefreshRateAsFrameDeltaUsesOnePeriod) {
  StartHost(50, true, true);
  g_useRefreshRateAsFrameDelta = true;
  RecordingControl control(&log);
  // The measured 0.06 s would be three periods at 50 Hz, but this setting replaces it with a
  // single period of 0.02 s.
  control.Update(0.06f);
  EXPECT_NEAR(control.accumulator + control.stepCount * double(kFixedStep), 1.0 / 50, 1e-6);
}

TEST_F(UpdateTest, UnappliedSwapIntervalMeansNoSmoothing) {
  StartHost(60, false, true);  // the driver refuses the interval
  EXPECT_FALSE(IsVsyncEnabled());
  RecordingControl control(&log);
  // Vsync was requested but is not in effect, so the raw 0.005 s goes into the accumulator.
  // Smoothing would have put a whole 1/60 s there.
  control.Update(0.005f);
  EXPECT_EQ(control.stepCount, 0);
  EXPECT_NEAR(control.accumulator, 0.005, 1e-7);
  EXPECT_EQ(control.frameDeltaRemainder, 0.0f);
}

// ---------------------------------------------------------------- step messages

// The loop over the fake host: each frame pumps its events, and each step
// takes its messages first. Records the step each message reached.
class StepMessagesTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    // StartHost asserts inside a helper, which ends only the helper; the wrapper makes a failure
    // end SetUp too. Vsync is off so that smoothing does not alter the frame times.
    ASSERT_NO_FATAL_FAILURE(StartHost(0, true, false));
    control = std::make_unique<RecordingControl>(&log);
    platform::Callbacks c;
    // The callbacks capture the fixture and look up the control when called, so a test may replace
    // the control without installing them again.
    c.onFrameMove = [this](double, float elapsed) { control->Update(elapsed); };
    c.keyboard = [](int, bool, bool, bool, bool) { return false; };
    c.msgProc = [this](const platform::WindowMessage& m) {
      // Only key changes are recorded, so other window messages cannot disturb the counts.
      if (m.msg == platform::WM_KEYDOWN || m.msg == platform::WM_KEYUP) stepOfChange.push_back(control->stepCount);
      return false;
    };
    host.SetCallbacks(c);
  }
  // Each tap queues two changes, a press and a release, so n taps make 2n key messages.
  void Taps(int n) {
    for (int i = 0; i < n; ++i) {
      host.Key(SDL_SCANCODE_A, true);
      host.Key(SDL_SCANCODE_A, false);
    }
  }
  int StepsOfFrame(double dt) {
    const int before = control->stepCount;
    host.Frame(dt);
    return control->stepCount - before;
  }

  std::unique_ptr<RecordingControl> control;
  // For each key message handed over: the steps run before it.
  std::vector<int> stepOfChange;
};

TEST_F(StepMessagesTest, ASlowFrameRunsExtraStepsForWaitingMessagesWithinItsWallTime) {
  struct Case {
    const char* name;
    double frame;
    float timeScale;
    int changes;
    int stepsOfFirstFrame;
  } cases[] = {
      // The clock gives 3 steps (1/15 s); 1/3 s of wall time holds 19.
      {"3 frames a second", 1.0 / 3.0, 1.0f, 20, 19},
      // Fewer messages than the wall time holds: one step each, no more.
      {"3 frames a second, few messages", 1.0 / 3.0, 1.0f, 6, 6},
      {"58 frames a second", double(kFixedStep) * (1.0 + 1e-6), 1.0f, 4, 1},
      // A second at a time scale of 10: 580 steps of wall time, 64 at most.
      {"one second at time scale 10", 1.0, 10.0f, 100, kMaxStepsPerFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets fresh clocks and an empty accumulator. For the first row, 1/3 s * 58 = 19.33,
    // so 19 steps fit and one of the 20 changes has to wait.
    ResetEngineLoopState();
    control = std::make_unique<RecordingControl>(&log);
    g_timeScale = c.timeScale;
    stepOfChange.clear();
    host.Frame(0.02);  // a step: the loop takes its messages step by step from now on
    Taps(c.changes / 2);
    EXPECT_EQ(StepsOfFrame(c.frame), c.stepsOfFirstFrame);
    // A step takes at most one key change, so the messages handed over cannot outnumber the steps.
    EXPECT_LE(static_cast<int>(stepOfChange.size()), c.stepsOfFirstFrame);
    // The rest waits for the next frames, none dropped, one change a step.
    for (int i = 0; i < 200 && static_cast<int>(stepOfChange.size()) < c.changes; ++i) host.Frame(c.frame);
    ASSERT_EQ(static_cast<int>(stepOfChange.size()), c.changes);
    // Strictly rising step numbers prove that no two changes reached the same step, so a press and
    // its release are both visible to the game.
    for (size_t i = 1; i < stepOfChange.size(); ++i) EXPECT_GT(stepOfChange[i], stepOfChange[i - 1]) << i;
  }
}

TEST_F(StepMessagesTest, AFrameWithoutAStepKeepsItsMessagesForTheNextStep) {
  // One step runs and leaves 0.00276 s. Adding 5 ms gives 0.00776 s, too little for a step, and 15
  // ms more gives 0.02276 s, enough for exactly one.
  host.Frame(0.02);
  Taps(1);
  const int steps = control->stepCount;
  EXPECT_EQ(StepsOfFrame(0.005), 0);  // a fast machine: 5 ms, no step
  EXPECT_TRUE(stepOfChange.empty());
  EXPECT_EQ(StepsOfFrame(0.015), 1);
  // Only the press has arrived; its release waits for a later step.
  EXPECT_EQ(stepOfChange, (std::vector<int>{steps}));
}

TEST_F(StepMessagesTest, AtTimeScaleZeroNoStepRunsAndQuittingStillWorks) {
  host.Frame(0.02);
  // With no steps to take them, messages held back for a step would wait forever, and the quit
  // request behind them too.
  g_timeScale = 0.0f;
  const int steps = control->stepCount;
  Taps(3);
  host.Quit();
  // The limit of 50 in the loop keeps a quit that never arrives from hanging the test.
  int frames = 0;
  while (host.Frame(0.1) && frames < 50) ++frames;
  EXPECT_EQ(control->stepCount, steps);
  EXPECT_LT(frames, 10);
  EXPECT_EQ(stepOfChange.size(), 6u);  // handed over at once, none dropped
  EXPECT_EQ(host.QueuedEventCount(), 0u);
}

// ---------------------------------------------------------------- debug keys

class DebugKeyTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    // The base TearDown deletes this object.
    g_input = new GameInput();
  }
  // Presses `action` in the next step only.
  static void PressNext(int action) {
    // The callback captures nothing, so the action reaches it through a static. Setting it to -1
    // after the first use keeps later steps from pressing the action again.
    static int pending;
    pending = action;
    SetGameInputActionSource([](GameInput& input) {
      if (pending >= 0) input.actions[pending].pressed = true;
      pending = -1;
    });
  }
};

TEST_F(DebugKeyTest, DevModeGatesFunctionKeys) {
  struct Case {
    bool devMode;
    int action;
    bool debugInfo;
    bool profiler;
    int mode;
    int resets;
    int rebuilds;
  } cases[] = {
      {false, 10, false, false, 0, 0, 0},  // F1
      {false, 12, false, false, 0, 0, 0},  // F3
      {false, 9, false, false, 0, 0, 0},   // F4
      {false, 14, false, false, 0, 0, 0},  // F6
      {true, 10, true, false, 0, 0, 0},
      {true, 12, false, false, 0, 0, 1},
      {true, 9, false, false, 1, 1, 0},
      {true, 14, false, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ResetEngineLoopState();
    // ResetEngineLoopState leaves this global alone, so a row that turns the profiler on would
    // otherwise affect the next one.
    g_profilerEnable = false;
    g_devMode = c.devMode;
    log.clear();
    RecordingControl control(&log);
    PressNext(c.action);
    control.Step(kFixedStep);
    EXPECT_EQ(g_debugInfoEnable, c.debugInfo) << c.action << " dev " << c.devMode;
    EXPECT_EQ(g_profilerEnable, c.profiler) << c.action << " dev " << c.devMode;
    EXPECT_EQ(control.mode, c.mode) << c.action << " dev " << c.devMode;
    EXPECT_EQ(std::count(log.begin(), log.end(), "Reset mode=" + std::to_string(c.mode)), c.resets);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ReleaseDeviceObjects"), c.rebuilds);
  }
  g_profilerEnable = false;
}

TEST_F(DebugKeyTest, F5RequestsAShotWithoutDevMode) {
  // Requests sit in a global queue, so it is emptied before and after to keep the tests
  // independent.
  ClearSnapshotRequests();
  RecordingControl control(&log);
  PressNext(13);
  control.Step(kFixedStep);
  EXPECT_EQ(PendingSnapshotCount(), 1);
  ClearSnapshotRequests();
}

TEST_F(DebugKeyTest, AutomaticShotsEveryTenSecondsOfGameTimeOutsideTheEditor) {
  ClearSnapshotRequests();
  g_autoScreenShotTime = 10.0f;
  RecordingControl control(&log);
  std::vector<int> shotSteps;
  for (int i = 0; i < 1200; ++i) {
    const int before = PendingSnapshotCount();
    control.Update(kFixedStep);
    if (PendingSnapshotCount() > before) shotSteps.push_back(control.stepCount);
  }
  // Step n sees a game time of 17 * (n - 1) ms. The first step shoots at 0; step 589 sees 9996 and
  // step 590 sees 10013, the first to reach 10 s. The next interval counts from that shot: 20013
  // is first passed by step 1179 at 20026.
  EXPECT_EQ(shotSteps, (std::vector<int>{1, 590, 1179}));
  ClearSnapshotRequests();

  control.mode = GameMode_Editor;
  // 700 steps are longer than the 589 between two shots, so at least one would fall in this
  // stretch outside the editor.
  for (int i = 0; i < 700; ++i) control.Update(kFixedStep);
  EXPECT_EQ(PendingSnapshotCount(), 0);
  g_autoScreenShotTime = 0.0f;
}

TEST_F(DebugKeyTest, F4ResetsInsideTheStepAndTheRestRunsInTheNewMode) {
  g_devMode = true;
  RecordingControl control(&log);
  PressNext(9);
  control.Step(kFixedStep);
  // The reset comes ahead of UpdateGame in the same step, so the game rules already see the new
  // mode. The second step adds its entries from index 2 on.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Reset mode=1");
  EXPECT_EQ(log[1], "UpdateGame gameTime=0");
  EXPECT_EQ(control.previousMode, GameMode_Editor);
  PressNext(9);
  control.Step(kFixedStep);
  EXPECT_EQ(control.mode, GameMode_Play);
  EXPECT_EQ(log[2], "Reset mode=0");
}

TEST_F(DebugKeyTest, F3ReleasesBeforeItRebuilds) {
  g_devMode = true;
  RecordingControl control(&log);
  PressNext(12);
  control.Step(kFixedStep);
  ASSERT_GE(log.size(), 2u);
  // The old objects must be released before new ones take their place, so the order matters here
  // and not just the counts.
  EXPECT_EQ(log[0], "ReleaseDeviceObjects");
  EXPECT_EQ(log[1], "InitDeviceObjects");
}

TEST_F(DebugKeyTest, BindingsInstalledOnceOverResets) {
  RecordingControl control(&log);
  // Device objects are rebuilt on each call, but bindings are set up on the first one only, so
  // later rebuilds do not install them again.
  for (int i = 0; i < 3; ++i) control.InitDeviceObjects();
  EXPECT_EQ(std::count(log.begin(), log.end(), "SetupBindings"), 1);
  EXPECT_EQ(g_input->actions[9].codes, std::vector<int>{0x73});    // F4
  EXPECT_EQ(g_input->actions[3].codes, std::vector<int>{2});       // right mouse
  EXPECT_EQ(g_input->actions[2].codes, std::vector<int>{4});       // middle mouse
  EXPECT_EQ(g_input->actions[29].codes, std::vector<int>{'Z'});
  EXPECT_TRUE(g_input->actions[15].codes.empty());
}

// ---------------------------------------------------------------- reset, render

TEST_F(ControlFixture, ResetClearsPauseAndStampsLevelStart) {
  RecordingControl control(&log);
  // Reset does not rewind the game clock; it copies the current value into levelStartTime.
  GameTimer::gameTime = 1234;
  control.paused = true;
  control.mode = GameMode_Editor;
  control.Reset();
  EXPECT_FALSE(control.paused);
  EXPECT_TRUE(control.resetPending);
  EXPECT_EQ(control.levelStartTime, 1234);
  EXPECT_EQ(control.previousMode, GameMode_Editor);
  EXPECT_FALSE(control.firstReset);
  // The pending flag outlives Reset itself and is cleared by the following step.
  control.Step(kFixedStep);
  EXPECT_FALSE(control.resetPending);
}

TEST_F(ControlFixture, LeavingTheEditorSavesTheWorldOnlyWithAutoSave) {
  // The file name is global, so it is restored after both rows.
  const std::string saved = g_terrainFilename;
  for (bool autoSave : {false, true}) {
    const std::string path = ::testing::TempDir() + "core_reset_" + (autoSave ? "on" : "off") + ".2dt";
    // A file left by an earlier run would make the existence checks below pass or fail wrongly.
    std::remove(path.c_str());
    g_terrainFilename = path;
    g_autoSaveTerrain = autoSave;
    {
      RecordingControl control(&log);
      control.mode = GameMode_Editor;
      control.Reset();  // creates the terrain; previous mode becomes the editor
      ASSERT_NE(g_terrain, nullptr);
      EXPECT_FALSE(std::filesystem::exists(path));
      control.mode = GameMode_Play;
      control.Reset();
      // Saving needs both the change from the editor to play and the auto-save flag; without the
      // flag no file appears.
      EXPECT_EQ(std::filesystem::exists(path), autoSave) << autoSave;
      control.Reset();  // previous mode play: no further save needed
    }
    EXPECT_EQ(g_terrain, nullptr);  // the control's destructor deleted it with the objects
    std::remove(path.c_str());
  }
  g_terrainFilename = saved;
}

TEST_F(ControlFixture, RenderInterpolationByMode) {
  struct Case {
    int mode;
    bool paused;
    bool interpolation;
    float f;
  } cases[] = {
      {GameMode_Play, false, true, 1.0f - 58.0f * 0.01f},
      {GameMode_Play, true, true, 1.0f},
      {GameMode_Play, false, false, 1.0f},
      {GameMode_Editor, false, true, 0.0f},
  };
  for (const Case& c : cases) {
    ResetEngineLoopState();
    RecordingControl control(&log);
    control.mode = c.mode;
    control.paused = c.paused;
    // Set directly so that no step has to run: 1 - 58 * 0.01 = 0.42, which makes the interpolation
    // time 0.42 / 58, about 0.00724 s. A pause or disabled interpolation gives 1, and the editor
    // gives 0.
    control.accumulator = 0.01;
    g_enableFrameInterpolation = c.interpolation;
    control.Render();
    EXPECT_NEAR(GameControlBase::frameInterpolation, c.f, 1e-5f) << c.mode << c.paused;
    EXPECT_NEAR(GameControlBase::interpolationTime, c.f * kFixedStep, 1e-6f);
    EXPECT_EQ(control.renderFrameCount, 1);
  }
}

TEST_F(ControlFixture, GameplayActiveOnlyInUnpausedPlay) {
  RecordingControl control(&log);
  // A new control starts in play mode and unpaused, so no set-up is needed for the active case.
  EXPECT_TRUE(control.IsGameplayActive());
  control.paused = true;
  EXPECT_FALSE(control.IsGameplayActive());
  control.paused = false;
  control.mode = GameMode_Editor;
  EXPECT_FALSE(control.IsGameplayActive());
}

}  // namespace

namespace {

// A root object that logs what the step does to it.
class SpyObject : public GameObject {
 public:
  explicit SpyObject(std::vector<std::string>* log) : log(log) {}
  ~SpyObject() override = default;
  // The base Update is not called, so this object only marks its place in the trace;
  // UpdateTransforms below does call the base.
  void Update() override { log->push_back("object Update"); }
  void UpdateTransforms() override {
    log->push_back("object UpdateTransforms");
    GameObject::UpdateTransforms();
  }
  std::vector<std::string>* log;
};

class LoggingGui : public GameGuiBase {
 public:
  explicit LoggingGui(std::vector<std::string>* log) : log(log) {}
  void Update() override { log->push_back("Gui::Update"); }
  std::vector<std::string>* log;
};

// Lets the captureless input callback reach the log of the running test; SetUp points it there
// before each test.
std::vector<std::string>* s_inputLog = nullptr;

class StepOrderTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    g_input = new GameInput();
    s_inputLog = &log;
    SetGameInputActionSource([](GameInput&) { s_inputLog->push_back("input Update"); });
  }
  void TearDown() override {
    // The GUI lives on the test's stack, so the global pointer is cleared before anything else is
    // torn down.
    g_gameGui = nullptr;
    g_objectGroup.DeleteAll();
    ControlFixture::TearDown();
  }
};

TEST_F(StepOrderTest, TraceInPlayEditorAndPause) {
  // In the editor, objects only refresh their transforms and the GUI is not updated. A pause skips
  // the objects entirely, while input, the game rules and the GUI go on.
  struct Case {
    const char* name;
    int mode;
    bool paused;
    std::vector<std::string> trace;
  } cases[] = {
      {"play", GameMode_Play, false,
       {"input Update", "object UpdateTransforms", "object Update", "UpdateGame gameTime=0", "Gui::Update"}},
      {"editor", GameMode_Editor, false, {"input Update", "object UpdateTransforms", "UpdateGame gameTime=0"}},
      {"paused", GameMode_Play, true, {"input Update", "UpdateGame gameTime=0", "Gui::Update"}},
  };
  for (const Case& c : cases) {
    g_objectGroup.DeleteAll();
    LoggingGui gui(&log);
    g_gameGui = &gui;
    RecordingControl control(&log);
    control.mode = c.mode;
    control.paused = c.paused;
    // The pointer is not kept: the step finds the object through g_objectGroup, which also deletes
    // it.
    new SpyObject(&log);
    // Cleared after the set-up so that the trace holds nothing but the step.
    log.clear();
    control.Step(kFixedStep);
    EXPECT_EQ(log, c.trace) << c.name;
    EXPECT_EQ(control.stepCount, 1);
    g_gameGui = nullptr;
  }
}

TEST_F(StepOrderTest, PendingResetRefreshesTransformsOnceAfterTheGameRules) {
  LoggingGui gui(&log);
  g_gameGui = &gui;
  RecordingControl control(&log);
  control.paused = true;  // only the pending reset moves transforms
  // Set directly rather than through Reset, which would clear the pause. A paused step otherwise
  // leaves transforms alone, so the single refresh must come from this flag, and it runs after
  // UpdateGame so that positions changed there are included.
  control.resetPending = true;
  new SpyObject(&log);
  log.clear();
  control.Step(kFixedStep);
  const std::vector<std::string> expected = {"input Update", "UpdateGame gameTime=0",
                                             "object UpdateTransforms", "Gui::Update"};
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(control.resetPending);
}

}  // namespace
