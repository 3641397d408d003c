// GameGui over the real engine start-up on a fake host: the dialog built by
// Init, Update over a control in given states, and the buttons' actions
// through mouse clicks that go the whole way (event translator, MsgProc,
// dialog, callback).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/application.h"
#include "engine/core/game_timer.h"
#include "game/control/game_control.h"
#include "game/control/game_gui.h"
#include "tests/control/started_engine.h"
#include "tests/support/booted_game.h"
#include "tests/support/game_control_access.h"
#include "tests/support/save_files.h"
#include "tests/support/saved_globals.h"
#include "tests/ui/ui_fakes.h"

namespace {

class GameGuiTest : public StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Start(/*withGui=*/true));
    host.Frames(2, 0.017);
  }
  void TearDown() override {
    g_showHud = true;
    g_showHelpMessages = true;
    StartedEngineTest::TearDown();
  }

  ui::Control* C(int id) { return gui->dialog.GetControl(id); }
  // A left click at (x, y), then frames until the loop has handed it over.
  void Click(int x, int y) {
    host.Button(SDL_BUTTON_LEFT, true, 1, x, y);
    host.Button(SDL_BUTTON_LEFT, false, 1, x, y);
    host.FramesUntilDelivered(0.017);
  }
  static int Centre(const ui::Control* c, bool y) {
    return y ? c->GetRect().y + c->GetRect().h / 2 : c->GetRect().x + c->GetRect().w / 2;
  }
  void ClickButton(int id) {
    ui::Control* b = C(id);
    ASSERT_NE(b, nullptr);
    Click(Centre(b, false), Centre(b, true));
  }
  bool Called(const std::string& call) const {
    return std::find(host.calls().begin(), host.calls().end(), call) != host.calls().end();
  }

};

TEST_F(GameGuiTest, InitBuildsTheTitleScreen) {
  EXPECT_EQ(GetGameGui(), gui);
  const int buttons[] = {kGuiNewGame, kGuiContinue, kGuiWebsite, kGuiFullScreen, kGuiQuit};
  const char* const texts[] = {"New Game", "Continue", "Website", "Full Screen", "Quit"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(texts[i]);
    ASSERT_NE(gui->dialog.GetButton(buttons[i]), nullptr);
    EXPECT_EQ(C(buttons[i])->GetText(), texts[i]);
  }
  // No save: "New Game" shown at the first slot, "Continue" hidden and disabled.
  EXPECT_TRUE(C(kGuiNewGame)->IsVisible());
  EXPECT_FALSE(C(kGuiContinue)->IsVisible());
  EXPECT_FALSE(C(kGuiContinue)->IsEnabled());
  EXPECT_EQ(C(kGuiNewGame)->GetRect().x, 36);
  EXPECT_EQ(C(kGuiQuit)->GetRect().x, 996);
  EXPECT_EQ(C(kGuiQuit)->GetRect().y, 664);
  EXPECT_EQ(C(kGuiTitle)->GetText(), "Vorlassa");
  EXPECT_EQ(C(kGuiTitle)->GetRect().x, 640);
  EXPECT_EQ(C(kGuiMessage)->GetFormat(), ui::kFormatCentreWrapped);
  EXPECT_EQ(C(kGuiMessage)->GetRect().w, 1180);
  EXPECT_EQ(C(kGuiEnergy)->GetText(), "") << "no HUD on the title screen";

  // Every static's font, format and place on the 1280 x 720 window.
  struct Static {
    const char* name;
    int id, font;
    uint32_t format;
    int x, y;
  };
  const Static statics[] = {
      {"title", kGuiTitle, 3, ui::kFormatCentre, 640, 20},
      {"ticker", kGuiTicker, 1, ui::kFormatCentre, 640, 85},
      {"energy tanks", kGuiTanks, 1, ui::kFormatLeft, 15, 15},
      {"energy", kGuiEnergy, 1, ui::kFormatLeft, 25, 47},
      {"missiles", kGuiMissiles, 1, ui::kFormatLeft, 25, 79},
      {"long shots", kGuiLongShot, 1, ui::kFormatLeft, 135, 111},
      {"bounces", kGuiBounce, 1, ui::kFormatLeft, 64, 111},
      {"message line: (1280 - 1180) / 2, 0.75 h", kGuiMessage, 2, ui::kFormatCentreWrapped, 50, 540},
      {"countdown: h - 120", kGuiCountdown, 3, ui::kFormatCentre, 640, 600},
      {"You Win!", kGuiWin, 2, ui::kFormatCentre, 640, 20},
      {"finishing time", kGuiFinishTime, 1, ui::kFormatCentre, 640, 85},
      {"closing credits", kGuiCredits, 1, ui::kFormatCentre, 640, 145},
  };
  for (const Static& c : statics) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(gui->dialog.GetStatic(c.id), nullptr);
    EXPECT_EQ(C(c.id)->GetFont(), c.font);
    EXPECT_EQ(C(c.id)->GetFormat(), c.format);
    EXPECT_EQ(C(c.id)->GetRect().x, c.x);
    EXPECT_EQ(C(c.id)->GetRect().y, c.y);
  }
  for (int id : buttons) {
    SCOPED_TRACE(id);
    const ui::Button* b = gui->dialog.GetButton(id);
    EXPECT_EQ(b->GetFont(), 1);
    EXPECT_EQ(b->GetFillColor(ui::ControlState::Normal), 0x80333333u);
    EXPECT_EQ(b->GetFillColor(ui::ControlState::Disabled), 0xC8808080u);
    EXPECT_EQ(b->GetFillColor(ui::ControlState::Hidden), 0u);
  }
}

TEST_F(GameGuiTest, UpdateOverTheRunState) {
  // Title fades in over the credits clock; ticker entry 0 half faded in.
  ControlState(*control).creditsStartTime = GameTimer::gameTime - 7500;
  GameTimer::timeSinceStep = 0;
  gui->Update();
  EXPECT_EQ(C(kGuiTitle)->GetTextColor(), 0xFFFFFFFFu);
  EXPECT_EQ(C(kGuiTicker)->GetTextColor(), 0x7FFFFFFFu);
  EXPECT_EQ(C(kGuiTicker)->GetText(), gui::TickerText(0));

  // The win screen.
  ControlState(*control).gameWon = true;
  ControlState(*control).winTime = GameTimer::gameTime - 3000;
  ControlState(*control).finishTime = 3725;
  gui->Update();
  EXPECT_EQ(C(kGuiFinishTime)->GetText(), "Time: 1:02:05");
  EXPECT_EQ(C(kGuiWin)->GetTextColor(), 0x7FFFFFFFu);
  EXPECT_EQ(C(kGuiCredits)->GetTextColor(), 0x7FFFFFFFu);
  ControlState(*control).gameWon = false;
  gui->Update();
  EXPECT_EQ(C(kGuiWin)->GetTextColor(), 0x00FFFFFFu);

  // The countdown.
  EXPECT_FALSE(C(kGuiCountdown)->IsVisible());
  ControlState(*control).selfDestructTimer.Set(75);
  gui->Update();
  EXPECT_TRUE(C(kGuiCountdown)->IsVisible());
  EXPECT_EQ(C(kGuiCountdown)->GetText(), "Self Destruct!  1:15");
  EXPECT_EQ(C(kGuiCountdown)->GetTextColor(), 0xFFFFFFFFu);
  ControlState(*control).selfDestructTimer.Clear();

  // In play: title and ticker hidden; the menu only while paused, in a row.
  ControlState(*control).titleMode = false;
  gui->Update();
  EXPECT_FALSE(C(kGuiTitle)->IsVisible());
  EXPECT_FALSE(C(kGuiNewGame)->IsVisible());
  for (int id = kGuiContinue; id <= kGuiQuit; ++id) EXPECT_FALSE(C(id)->IsVisible());
  EXPECT_TRUE(C(kGuiContinue)->IsEnabled()) << "enabled off the title screen";
  control->paused = true;
  gui->Update();
  const int pauseX[] = {7, 327, 647, 967};
  for (int id = kGuiContinue; id <= kGuiQuit; ++id) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(C(id)->IsVisible());
    EXPECT_EQ(C(id)->GetRect().x, pauseX[id - kGuiContinue]);
    EXPECT_EQ(C(id)->GetRect().w, 304);
  }
}

// After the win "You Win!", the finishing time and the closing credits are
// drawn in every frame of play, fading in over 6 s and then staying whole:
// the GUI's drawing after each frame is read on a recording canvas.
TEST_F(GameGuiTest, WinScreenTextsAreDrawnFadingInOverSixSecondsAndStay) {
  uitest::FakeResources drawn;
  for (int i = 0; i < 8; ++i) drawn.fonts.fonts.push_back({"any", 20});
  ui::Resources* own = gui->dialog.GetResources();
  gui->dialog.Init(&drawn);
  ControlState(*control).titleMode = false;
  ControlState(*control).runStartTime = GameTimer::gameTime - 3725 * 1000;
  control->SetGameWon(true);
  const char* const lines[] = {"You Win!", "Time: 1:02:05", "Built with Tarvik Engine and Box2D",
                               "Thanks for playing!", "debug console with ~ or level edit with F4"};
  struct Moment {
    int secondsAgo;
    uint32_t alphaMin, alphaMax;
  };
  const Moment moments[] = {{3, 0x78, 0x86}, {6, 0xFF, 0xFF}, {60, 0xFF, 0xFF}, {3600, 0xFF, 0xFF}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.secondsAgo);
    ControlState(*control).winTime = GameTimer::gameTime - m.secondsAgo * 1000;
    drawn.canvas.ops.clear();
    // Frames until a few steps have run: the win's slow motion leaves many
    // frames without a step at first.
    const int start = GameTimer::gameTime;
    int rendered = 0;
    while (GameTimer::gameTime - start < 60 && rendered < 1000) {
      host.Frame(0.017);
      gui->Render(0.017f);  // the fake host has no device: its frames do not draw
      ++rendered;
    }
    const std::vector<uitest::RecordingCanvas::Op> texts = drawn.canvas.Texts();
    for (const char* line : lines) {
      SCOPED_TRACE(line);
      int frames = 0;
      uint32_t alpha = 0;
      for (const auto& op : texts) {
        if (op.text.find(line) == std::string::npos) continue;
        ++frames;
        alpha = op.argb >> 24;
      }
      EXPECT_EQ(frames, rendered) << "not drawn in each frame";
      EXPECT_GE(alpha, m.alphaMin);
      EXPECT_LE(alpha, m.alphaMax);
    }
  }
  for (int id : {kGuiWin, kGuiFinishTime, kGuiCredits}) EXPECT_TRUE(C(id)->IsVisible()) << id;
  gui->dialog.Init(own);
}

TEST_F(GameGuiTest, MessageLine) {
  gui->SetMessage("Your blasters bounce one extra time for each bounce upgrade.");
  GameTimer::timeSinceStep = 0;
  GameTimer::gameTime += 2000;
  gui->Update();
  EXPECT_EQ(C(kGuiMessage)->GetText(), gui->MessageText());
  EXPECT_EQ(C(kGuiMessage)->GetTextColor(), 0xBEFFFFFFu);
  g_showHelpMessages = false;
  gui->Update();
  EXPECT_EQ(C(kGuiMessage)->GetTextColor(), 0x00FFFFFFu);
  g_showHelpMessages = true;
  gui->Update();
  EXPECT_EQ(C(kGuiMessage)->GetTextColor(), 0xBEFFFFFFu) << "shows again within the 5 s";
  gui->ClearMessage();
  gui->Update();
  EXPECT_EQ(C(kGuiMessage)->GetTextColor(), 0x00FFFFFFu);
  EXPECT_EQ(C(kGuiMessage)->GetText(), gui->MessageText()) << "the line keeps its text while invisible";
}

TEST_F(GameGuiTest, ButtonsActThroughMouseClicks) {
  // Website: one call to the host, the game's constant address.
  ClickButton(kGuiWebsite);
  EXPECT_TRUE(Called(std::string("OpenUrl ") + kWebsiteUrl));
  EXPECT_EQ(std::string(kWebsiteUrl).rfind("https://", 0), 0u);

  // Full Screen: a toggle request; after the reset the button reads "Window".
  ClickButton(kGuiFullScreen);
  host.Frames(2, 0.017);
  EXPECT_FALSE(host.IsWindowed());
  EXPECT_EQ(C(kGuiFullScreen)->GetText(), "Window");
  ClickButton(kGuiFullScreen);
  host.Frames(2, 0.017);
  EXPECT_TRUE(host.IsWindowed());
  EXPECT_EQ(C(kGuiFullScreen)->GetText(), "Full Screen");

  // Continue while paused only unpauses.
  ControlState(*control).titleMode = false;
  control->paused = true;
  host.Frame(0.017);
  ClickButton(kGuiContinue);
  EXPECT_FALSE(control->paused);
  EXPECT_FALSE(ControlState(*control).loadSaveOnReset);

  // Continue on the title screen with a save: the save is loaded by a reset
  // (every reset sets the score back to 0; nothing else writes it).
  SaveFileContents save;
  save.record.energy = 80.0f;
  save.record.maxEnergy = 200.0f;
  save.record.savePositionX = -850.0f;
  save.record.savePositionY = 2099.0f;
  save.runTime = 30.0f;
  WriteSaveFile(save);
  ControlState(*control).titleMode = true;
  ControlState(*control).saveExists = true;
  gui->OnResetDevice();
  host.Frame(0.017);
  ASSERT_TRUE(C(kGuiContinue)->IsVisible());
  ControlState(*control).score = 7;
  ClickButton(kGuiContinue);
  EXPECT_FALSE(control->IsTitleScreen());
  EXPECT_TRUE(ControlState(*control).loadSaveOnReset);
  EXPECT_EQ(ControlState(*control).score, 0) << "no reset ran";
  // The save's record (its explored map then marked by the steps since).
  EXPECT_FLOAT_EQ(control->GetCurrentSave().energy, 80.0f) << "the save was not loaded";
  EXPECT_FLOAT_EQ(control->GetCurrentSave().maxEnergy, 200.0f);
  EXPECT_FLOAT_EQ(control->GetCurrentSave().savePositionX, -850.0f);
  EXPECT_NEAR(control->GetRunTime(), 30.0f, 0.1f);

  // New Game leaves the title screen by a reset without the save: the run
  // starts from the record the control holds, its clock from 0.
  ControlState(*control).titleMode = true;
  ControlState(*control).saveExists = false;
  ControlState(*control).currentSave.energy = 77.0f;
  ControlState(*control).runStartTime = GameTimer::gameTime - 9000;
  gui->OnResetDevice();
  host.Frame(0.017);
  ControlState(*control).score = 7;
  ClickButton(kGuiNewGame);
  EXPECT_FALSE(control->IsTitleScreen());
  EXPECT_FALSE(ControlState(*control).loadSaveOnReset);
  EXPECT_EQ(ControlState(*control).score, 0) << "no reset ran";
  EXPECT_FLOAT_EQ(control->GetCurrentSave().energy, 77.0f) << "read from the file";
  EXPECT_LT(control->GetRunTime(), 0.1f);
}

TEST_F(GameGuiTest, AnUndrawnDialogTakesNoClicks) {
  // (The fake host has no device, so the frame does not draw: Render is
  // called here as the frame would.)
  g_showHud = false;
  gui->Render(0.017f);
  EXPECT_FALSE(gui->dialog.IsInputEnabled());
  Click(1119, 687);
  EXPECT_FALSE(host.QuitRequested()) << "an invisible Quit must not quit";
  g_showHud = true;
  gui->Render(0.017f);
  EXPECT_TRUE(gui->dialog.IsInputEnabled());
  // A press on no button is not handled: it reaches the input as before.
  platform::WindowMessage m;
  m.msg = platform::WM_LBUTTONDOWN;
  m.x = 640;
  m.y = 600;
  EXPECT_FALSE(gui->MsgProc(m));
  m.x = 1119;
  m.y = 687;
  EXPECT_TRUE(gui->MsgProc(m));
  m.msg = platform::WM_LBUTTONUP;
  EXPECT_TRUE(gui->MsgProc(m));
  // That was a click on "Quit": quit with exit code 0.
  host.Frame(0.017);
  EXPECT_TRUE(host.QuitRequested());
  EXPECT_EQ(host.GetExitCode(), 0);
}

}  // namespace
