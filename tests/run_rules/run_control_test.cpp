// The game's level reset and its per-step rules on a headless game: music,
// camera limits, the respawn position, the front layer, the won state and the
// countdown at a reset; restart, pause, leaving the title screen, slow
// motion, the title zoom and "escapeTest" in the fixed step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/console_variable.h"
#include "engine/render/terrain_render.h"
#include "game/player/player.h"
#include "game/control/save_file.h"
#include "tests/run_rules/run_fixture.h"
#include "tests/support/game_control_access.h"

namespace {

constexpr int kRestart = 15;
constexpr int kSlowMotion = 57;
constexpr int kPause = 59;
constexpr int kLeaveTitle = 60;
const char* const kIntroMissing = "Could not find music file \"intro.ogg\"";
const char* const kEndMissing = "Could not find music file \"end.ogg\"";

using RunResetTest = RunFixture;

TEST_F(RunResetTest, ResetPerRunState) {
  struct Case {
    const char* name;
    bool title;
    int mode;          // at the reset
    int previousMode;  // the mode the last reset ended in
    bool musicOn;      // "musicEnable"
    bool introMusic;   // "intro.ogg" playing in a loop, else no music
    bool zoomSet;      // zoom := 175 (the editor keeps its zoom)
    XForm2 respawn;
  };
  // The built-in world's start and the save record's start.
  const Case cases[] = {
      {"title screen", true, GameMode_Play, GameMode_Play, true, true, true, XForm2(2396, 2411, 0)},
      {"play stops the title's music", false, GameMode_Play, GameMode_Play, true, false, true, XForm2(-890, 2099, 0)},
      {"title screen with the music off", true, GameMode_Play, GameMode_Play, false, false, true,
       XForm2(2396, 2411, 0)},
      {"title screen again", true, GameMode_Play, GameMode_Play, true, true, true, XForm2(2396, 2411, 0)},
      {"editor", true, GameMode_Editor, GameMode_Play, true, false, false, XForm2()},
      {"leaving the editor", false, GameMode_Play, GameMode_Editor, true, false, true, XForm2()},
  };
  WriteMusicFile("intro.ogg");
  Boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_musicEnable = c.musicOn;
    ControlState(*control).titleMode = c.title;
    control->mode = c.mode;
    control->previousMode = c.previousMode;
    ControlState(*control).score = 12;
    ControlState(*control).skyBrightness = 0.7f;
    ControlState(*control).aimOffset = Vector2(3, 4);
    g_camera->zoom = 60.0f;
    g_camera->focusOffset = Vector2(5, 5);
    g_terrain->layerRenderers[0]->SetRenderGroup(7);
    GameMessageWindow::GetInstance().Clear();
    // In and out of the editor the car comes back where the old one stood.
    const Vector2 oldCar = g_player->GetXFormWorld().GetPosition();

    control->Reset();

    EXPECT_TRUE(RedLines().empty());
    EXPECT_EQ(MusicPlaying("intro.ogg", true), c.introMusic);
    if (!c.introMusic) { EXPECT_FALSE(g_sound->music.IsLoaded()); }
    EXPECT_EQ(control->IsTitleScreen(), c.title && c.mode != GameMode_Editor);
    EXPECT_FLOAT_EQ(g_camera->minZoom, 175.0f);
    EXPECT_FLOAT_EQ(g_camera->maxZoom, 175.0f);
    EXPECT_FLOAT_EQ(g_camera->zoom, c.zoomSet ? 175.0f : 60.0f);
    EXPECT_EQ(g_camera->focusOffset, Vector2());
    EXPECT_EQ(ControlState(*control).aimOffset, Vector2());
    EXPECT_FLOAT_EQ(g_camera->aspect, 1.6f);
    EXPECT_FLOAT_EQ(g_camera->gameplayAspect, 1.6f);
    EXPECT_FLOAT_EQ(ControlState(*control).skyBrightness, 0.0f);
    EXPECT_EQ(ControlState(*control).score, 0);
    EXPECT_EQ(static_cast<GameTerrainLayerRender*>(g_terrain->layerRenderers[0])->depth, 1000);
    EXPECT_EQ(g_terrain->layerRenderers[0]->GetRenderGroup(), 1000);
    EXPECT_EQ(control->previousMode, c.mode);
    const bool fromEditor = c.mode == GameMode_Editor || c.previousMode == GameMode_Editor;
    const XForm2 want = fromEditor ? XForm2(oldCar, 0.0f) : c.respawn;
    // Where the car actually went.
    ASSERT_NE(g_player, nullptr);
    const XForm2 got = g_player->GetXFormWorld();
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
    EXPECT_NEAR(got.angle, 0.0f, 1e-4f);
  }
}

TEST_F(RunResetTest, ResetClearsTheWinAndStopsTheCountdown) {
  Boot();
  ControlState(*control).titleMode = false;
  control->SetGameWon(true);
  ASSERT_TRUE(control->IsGameWon());
  ControlState(*control).selfDestructTimer.startTime = GameTimer::gameTime;
  ControlState(*control).selfDestructTimer.duration = 10000;
  GameMessageWindow::GetInstance().Clear();
  GameTimer::gameTime += 1000;

  control->Reset();
  EXPECT_FALSE(control->IsGameWon());
  EXPECT_EQ(control->GetWinTime(), GameTimer::gameTime);  // the change back is recorded too
  EXPECT_FALSE(control->GetSelfDestructTimer().IsSet());
  EXPECT_FLOAT_EQ(control->GetSelfDestructTimeLeft(), 0.0f);
  // A missing file is told and the reset goes on; its own music step stops
  // what there is.
  EXPECT_TRUE(AnyRedLine(kEndMissing));
  EXPECT_FALSE(g_sound->music.IsLoaded());
  ASSERT_NE(g_player, nullptr);
}

TEST_F(RunResetTest, WinningRecordsTimesOnceAndLoopsTheEndMusic) {
  WriteMusicFile("end.ogg");
  Boot();
  ControlState(*control).titleMode = false;
  control->Reset();
  ASSERT_FALSE(g_sound->music.IsLoaded());
  ControlState(*control).runStartTime = GameTimer::gameTime - 61500;
  GameMessageWindow::GetInstance().Clear();
  control->SetGameWon(true);
  EXPECT_TRUE(control->IsGameWon());
  EXPECT_EQ(control->GetWinTime(), GameTimer::gameTime);
  EXPECT_FLOAT_EQ(control->GetFinishTime(), 61.5f);
  EXPECT_EQ(g_player->slowMotionTime, GameTimer::gameTime) << "the win starts the time-scale ramp";
  ASSERT_TRUE(MusicPlaying("end.ogg", true));
  const int stream = g_sound->music.stream;

  // A second win later changes nothing, the music included.
  const int winTime = control->GetWinTime();
  GameTimer::gameTime += 5000;
  control->SetGameWon(true);
  EXPECT_EQ(control->GetWinTime(), winTime);
  EXPECT_FLOAT_EQ(control->GetFinishTime(), 61.5f);
  EXPECT_EQ(g_sound->music.stream, stream);
  EXPECT_EQ(audio->streams.at(stream).plays, 1) << "not started again";
  EXPECT_TRUE(RedLines().empty());
}

TEST_F(RunResetTest, ALoadingResetTakesTheRunFromTheSave) {
  SaveFileContents c;
  c.record.savePositionX = 100.0f;
  c.record.savePositionY = 200.0f;
  c.record.energy = 80.0f;
  c.runTime = 100.0f;
  c.removedObjects = {20010};
  WriteSave(c);
  Boot();
  EXPECT_TRUE(control->HasContinuableSave());
  EXPECT_FALSE(ControlState(*control).loadSaveOnReset);
  ControlState(*control).titleMode = false;
  ControlState(*control).loadSaveOnReset = true;
  control->Reset();
  EXPECT_EQ(control->GetCurrentSave(), c.record);
  EXPECT_NEAR(control->GetRunTime(), 100.0f, 1e-3f);
  EXPECT_TRUE(g_terrain->IsRemoved(20010));
  // The load came before the respawn: the car stands at the save's
  // position, upright (the record's pi / 2 is not used).
  ASSERT_NE(g_player, nullptr);
  EXPECT_NEAR(g_player->GetXFormWorld().x, 100.0f, 1.0f);
  EXPECT_NEAR(g_player->GetXFormWorld().y, 200.0f, 1.0f);
  EXPECT_NEAR(g_player->GetXFormWorld().angle, 0.0f, 1e-4f);
}

// The engine's reset takes the world's start from the old car, which must
// still exist then: leaving the editor respawns where the car was left.
TEST_F(RunResetTest, LeavingTheEditorRespawnsWhereTheOldCarStood) {
  Boot();
  ControlState(*control).titleMode = false;
  control->Reset();
  g_player->SetXFormWorld(XForm2(321.0f, 654.0f, 0.0f));
  control->mode = GameMode_Editor;
  control->Reset();
  control->mode = GameMode_Play;
  control->Reset();
  EXPECT_NEAR(g_terrain->startPosition.x, 321.0f, 0.5f);
  EXPECT_NEAR(g_player->GetXFormWorld().x, 321.0f, 0.5f);
  EXPECT_NEAR(g_player->GetXFormWorld().y, 654.0f, 0.5f);
}

using RunStepTest = RunFixture;

// The step's count of level resets, seen through the reset's stamp.
int ResetStamp() { return g_gameControl->levelStartTime; }

TEST_F(RunStepTest, RestartResetsAndEndsTheStepOutsideTheEditor) {
  Boot();
  ControlState(*control).titleMode = false;
  Step();  // registers "escapeTest"
  ConsoleVariable* escape = ConsoleVariableTable::GetInstance().FindVariable("escapeTest");
  ASSERT_NE(escape, nullptr);
  float& escapeTest = *static_cast<float*>(escape->GetAddress());
  Steps(3);

  // R with pause and a countdown request in the same step: only the reset.
  escapeTest = 3.0f;
  const int before = ResetStamp();
  Step({kRestart, kPause});
  EXPECT_NE(ResetStamp(), before);
  EXPECT_FALSE(control->paused);
  EXPECT_FALSE(control->GetSelfDestructTimer().IsSet());
  EXPECT_FLOAT_EQ(escapeTest, 3.0f);
  Step();  // the next step takes the request
  EXPECT_TRUE(control->GetSelfDestructTimer().IsSet());
  EXPECT_FLOAT_EQ(escapeTest, 0.0f);

  // R on the title screen resets too (and restarts the title music).
  ControlState(*control).titleMode = true;
  GameMessageWindow::GetInstance().Clear();
  Steps(2);
  int stamp = ResetStamp();
  Step({kRestart});
  EXPECT_NE(ResetStamp(), stamp);
  EXPECT_TRUE(AnyRedLine(kIntroMissing));

  // In the editor R does nothing.
  control->mode = GameMode_Editor;
  Step();
  stamp = ResetStamp();
  Steps(2);
  Step({kRestart});
  EXPECT_EQ(ResetStamp(), stamp);
}

TEST_F(RunStepTest, PauseTogglesOnlyInPlay) {
  struct Case {
    const char* name;
    bool title;
    int mode;
    bool pausedAfter;
  };
  const Case cases[] = {
      {"play", false, GameMode_Play, true},
      {"title screen", true, GameMode_Play, false},
      {"editor", false, GameMode_Editor, false},
  };
  Boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control->mode = c.mode;
    ControlState(*control).titleMode = c.title;
    control->paused = false;
    ControlState(*control).saveExists = false;
    Step({kPause});
    EXPECT_EQ(control->paused, c.pausedAfter);
  }
  control->mode = GameMode_Play;
  ControlState(*control).titleMode = false;
  control->paused = true;
  Step({kPause});
  EXPECT_FALSE(control->paused);
}

TEST_F(RunStepTest, LeavingTheTitleScreenWithAndWithoutASave) {
  struct Case {
    const char* name;
    bool validSave;
    bool damagedSave;
  };
  const Case cases[] = {
      {"no save: a fresh run", false, false},
      {"a valid save: Continue", true, false},
      {"a damaged save counts as none", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveFileContents contents;
    contents.record.savePositionX = 300.0f;
    contents.record.savePositionY = -100.0f;
    contents.record.energy = 90.0f;
    contents.runTime = 40.0f;
    if (c.damagedSave) contents.record.energy = -1.0f;
    std::filesystem::remove(kSaveFileName);
    if (c.validSave || c.damagedSave) {
      WriteSave(contents);
    }
    Boot();
    Steps(5);
    ASSERT_TRUE(control->IsTitleScreen());
    const int stamp = ResetStamp();
    // The pad's Start is bound to both: leaving the title screen does not pause.
    Step({kLeaveTitle, kPause});
    EXPECT_FALSE(control->IsTitleScreen());
    EXPECT_FALSE(control->paused);
    EXPECT_NE(ResetStamp(), stamp);
    EXPECT_EQ(ControlState(*control).loadSaveOnReset, c.validSave);
    if (c.validSave) {
      EXPECT_EQ(control->GetCurrentSave(), contents.record);
      EXPECT_NEAR(control->GetRunTime(), 40.0f, 0.05f);
    } else {
      EXPECT_FLOAT_EQ(control->GetCurrentSave().savePositionX, -890.0f);
      EXPECT_FLOAT_EQ(control->GetCurrentSave().savePositionY, 2099.0f);
      EXPECT_FLOAT_EQ(control->GetCurrentSave().energy, 50.0f);
      EXPECT_FLOAT_EQ(control->GetCurrentSave().maxEnergy, 100.0f);
      EXPECT_NEAR(control->GetRunTime(), 0.0f, 0.05f);
    }
    // The next press of Start pauses.
    Step({kPause});
    EXPECT_TRUE(control->paused);
    TearDown();
    SetUp();
  }
}

TEST_F(RunStepTest, StartNewGameIgnoresTheSave) {
  WriteSave(SaveFileContents{});
  Boot();
  ControlState(*control).loadSaveOnReset = true;
  ControlState(*control).currentSave.energy = 77.0f;
  const int stamp = ResetStamp();
  GameTimer::gameTime += 1000;
  control->StartNewGame();
  EXPECT_FALSE(control->IsTitleScreen());
  EXPECT_FALSE(ControlState(*control).loadSaveOnReset);
  EXPECT_NE(ResetStamp(), stamp);
  EXPECT_FLOAT_EQ(control->GetCurrentSave().energy, 77.0f);  // not read from the file
  EXPECT_FLOAT_EQ(control->GetRunTime(), 0.0f);
}

TEST_F(RunStepTest, SlowMotionHeldScalesTimeAndRecovers) {
  Boot();
  ControlState(*control).titleMode = false;
  held = {kSlowMotion};
  Steps(24);
  EXPECT_FLOAT_EQ(control->timeScale, 0.05f);
  held.clear();
  Steps(24);
  EXPECT_FLOAT_EQ(control->timeScale, 1.0f);
}

TEST_F(RunStepTest, TitleZoomEasesInUntilTheEditorIsSeen) {
  Boot();
  // Inside a step the time since the last step reads 0; 3.25 s after the reset
  // the zoom is halfway.
  const int reset = control->levelStartTime;
  while (GameTimer::gameTime - reset < 3250) Step();
  EXPECT_NEAR(g_camera->zoom, 87.55f, 1.0f);
  EXPECT_NEAR(g_camera->focusOffset.y, 5.0f, 0.1f);  // the title view rises

  // While paused the view rectangle follows the zoom all the same.
  ControlState(*control).titleMode = false;
  control->paused = true;
  control->levelStartTime = GameTimer::gameTime - 1000;
  g_camera->lastZoom = 0.0f;
  Step();
  const float zoom = g_camera->zoom;
  EXPECT_LT(zoom, 30.0f);
  EXPECT_NEAR(g_camera->GetViewRect().maxY - g_camera->GetViewRect().minY, zoom, 0.01f);
  control->paused = false;

  // Once the editor has run a step, the ease is over for good.
  control->mode = GameMode_Editor;
  Step();
  EXPECT_EQ(backBufferClearColor, Color(0.5f, 0.5f, 0.5f, 1.0f));
  control->mode = GameMode_Play;
  control->Reset();
  Steps(3);
  EXPECT_FLOAT_EQ(g_camera->zoom, 175.0f);
}

TEST_F(RunStepTest, EscapeTestStartsTheCountdownSafely) {
  Boot();
  ControlState(*control).titleMode = false;
  Step();
  ConsoleVariable* escape = ConsoleVariableTable::GetInstance().FindVariable("escapeTest");
  ASSERT_NE(escape, nullptr);
  EXPECT_EQ(escape->GetType(), ConsoleVariableType_Float);
  float& escapeTest = *static_cast<float*>(escape->GetAddress());
  struct Case {
    const char* name;
    float value;
    bool starts;
    int durationMs;
  };
  const Case cases[] = {
      {"ten seconds", 10.0f, true, 10000},
      {"NaN starts nothing", std::numeric_limits<float>::quiet_NaN(), false, 0},
      {"infinity starts nothing", std::numeric_limits<float>::infinity(), false, 0},
      {"huge is clamped to a million seconds", 1e12f, true, 1000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlState(*control).selfDestructTimer.Clear();
    escapeTest = c.value;
    Step();
    EXPECT_FLOAT_EQ(escapeTest, 0.0f);
    EXPECT_EQ(control->GetSelfDestructTimer().IsSet(), c.starts);
    if (c.starts) {
      EXPECT_EQ(control->GetSelfDestructTimer().duration, c.durationMs);
      EXPECT_EQ(control->GetSelfDestructTimer().startTime, GameTimer::gameTime - kFixedStepMs);
    }
  }

  // Ten seconds: time left counts down; the roll starts under 30 s.
  ControlState(*control).selfDestructTimer.Clear();
  escapeTest = 10.0f;
  Step();
  Steps(57);
  EXPECT_NEAR(control->GetSelfDestructTimeLeft(), 10.0f - 58 * 0.017f, 1e-3f);
  EXPECT_GT(ControlState(*control).rollIntensity, 0.6f);
  // A reset stops it; the roll fades back to level.
  control->Reset();
  EXPECT_FALSE(control->GetSelfDestructTimer().IsSet());
  Steps(100);
  EXPECT_LT(ControlState(*control).rollIntensity, 0.01f);
  EXPECT_NEAR(g_camera->GetXFormLocal().angle, 0.0f, 1e-3f);
}

}  // namespace
