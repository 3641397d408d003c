// "Continue" and the level reset on the booted game: the title offers
// "Continue" only for a save the load continues, "Continue" resets the level
// and loads the save, a save refused at the title's reset takes "Continue"
// back with one red line and the file untouched, and two resets in a row
// leave the same objects with no handle handed out twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/game_console.h"
#include "engine/core/object_group.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "game/control/game_gui.h"
#include "game/control/save_file.h"
#include "game/player/player.h"
#include "tests/support/booted_game.h"
#include "tests/support/game_control_access.h"
#include "tests/support/save_files.h"

namespace {

std::vector<uint8_t> FileBytes() {
  std::ifstream in(kSaveFileName, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A save of a run that went somewhere: more energy and capacity than a new
// game's, missiles, and a spot in the built-in world away from the start.
SaveFileContents PlayedSave(const Vector2& at) {
  SaveFileContents c;
  c.record.energy = 80.0f;
  c.record.maxEnergy = 300.0f;
  c.record.missiles = 4;
  c.record.maxMissiles = 5;
  c.record.explored[5 * 32 + 7] = 2;
  c.record.savePositionX = at.x;
  c.record.savePositionY = at.y;
  c.runTime = 125.5f;
  return c;
}

// The new game's start (the record's default): a place the car stands.
const Vector2 kNewGameStart(-890.0f, 2099.0f);

class ContinueRun : public BootedGame {
 protected:
  ui::Control* C(int id) { return gui->dialog.GetControl(id); }
  Vector2 Car() const { return g_player->GetXFormWorld().GetPosition(); }
  int RedLinesWith(const std::string& text) const {
    int n = 0;
    for (const std::string& line : NewMessageLines()) n += line.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(ContinueRun, ContinueOnTheTitleResetsAndLoadsTheSave) {
  Step(3);
  ASSERT_TRUE(control->IsTitleScreen());
  // A save a few units along from the new game's start (the same ground).
  const Vector2 saved = kNewGameStart + Vector2(40.0f, 0.0f);
  WriteSaveFile(PlayedSave(saved));
  ControlState(*control).saveExists = true;
  gui->OnResetDevice();
  Step();
  ASSERT_TRUE(C(kGuiContinue)->IsVisible());
  ASSERT_TRUE(C(kGuiContinue)->IsEnabled());
  const int titleSpawn = g_player->spawnTime;

  gui->OnGuiEvent(0, kGuiContinue);
  EXPECT_FALSE(control->IsTitleScreen());
  EXPECT_TRUE(ControlState(*control).loadSaveOnReset);
  ASSERT_NE(g_player, nullptr);
  EXPECT_GT(g_player->spawnTime, titleSpawn) << "no reset ran: the title's car is still the player";
  // Where the car actually went, and what it carries: the file's values.
  EXPECT_NEAR(Car().x, saved.x, 1.0f);
  EXPECT_NEAR(Car().y, saved.y, 1.0f);
  EXPECT_FLOAT_EQ(g_player->health, 80.0f);
  EXPECT_FLOAT_EQ(g_player->maxHealth, 300.0f);
  EXPECT_EQ(g_player->missiles, 4);
  EXPECT_EQ(control->GetCurrentSave().explored[5 * 32 + 7], 2);
  EXPECT_NEAR(control->GetRunTime(), 125.5f, 0.02f);
  Step(20);
  EXPECT_NEAR(Car().x, saved.x, 5.0f) << "the loaded car drives off on its own";
}

TEST_F(ContinueRun, ASaveRefusedAtTheTitleTakesContinueBackWithOneRedLine) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* red;
  };
  std::vector<uint8_t> oldVersion = EncodeSaveFile(PlayedSave(kNewGameStart));
  oldVersion[0] = 11;
  // The built-in world is 5120 units wide, centred on the origin.
  const Case cases[] = {
      {"a position outside the world", EncodeSaveFile(PlayedSave(Vector2(2600.0f, 0.0f))), "damaged"},
      {"a position below the world", EncodeSaveFile(PlayedSave(Vector2(0.0f, -2561.0f))), "damaged"},
      {"another version", oldVersion, "no longer valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The title as the start-up probe of a good file left it, then the file
    // changes.
    ControlState(*control).titleMode = true;
    ControlState(*control).loadSaveOnReset = false;
    ControlState(*control).saveExists = true;
    ControlState(*control).refusalReported = false;
    gui->OnResetDevice();
    std::ofstream(kSaveFileName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    const int before = RedLinesWith(c.red);

    control->Reset();  // the title's reset
    Step();
    EXPECT_FALSE(control->HasContinuableSave());
    EXPECT_FALSE(C(kGuiContinue)->IsVisible());
    EXPECT_FALSE(C(kGuiContinue)->IsEnabled());
    EXPECT_TRUE(C(kGuiNewGame)->IsVisible());
    EXPECT_EQ(C(kGuiNewGame)->GetRect().x, 36) << "in the first slot";
    EXPECT_EQ(RedLinesWith(c.red), before + 1);

    // Leaving the title starts a new game; the refusal is not told again.
    LeaveTitle();
    ASSERT_NE(g_player, nullptr);
    EXPECT_NEAR(Car().x, kNewGameStart.x, 1.0f);
    EXPECT_EQ(RedLinesWith(c.red), before + 1);
    EXPECT_EQ(FileBytes(), c.bytes) << "the refused file is left as it was";
  }
}

// Observes the console's lines for one test.
class ConsoleLines {
 public:
  ConsoleLines() {
    GameConsole::GetInstance().logSink = [this](const Color&, const std::string& text) { lines.push_back(text); };
  }
  ~ConsoleLines() { GameConsole::GetInstance().logSink = nullptr; }
  int With(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines;
};

TEST_F(ContinueRun, TwoResetsInARowLeaveTheSameObjectsAndNoHandleTwice) {
  ConsoleLines console;
  LeaveTitleAndSettle(20);
  control->Reset();
  const std::size_t afterFirst = g_objectGroup.GetObjects().size();
  control->Reset();
  EXPECT_EQ(g_objectGroup.GetObjects().size(), afterFirst);
  Step(5);
  control->Reset();
  EXPECT_EQ(g_objectGroup.GetObjects().size(), afterFirst);
  EXPECT_EQ(console.With("already in use"), 0);
}

}  // namespace
