// The running game after the editor's auto-save was refused ("terrainFilename"
// in a folder that does not exist): play digs the world and the car drives
// off, restarts, the editor is entered and left, and the session ends the
// way the program's entry ends it (the loop returns, then the engine shuts
// down). The world file never receives the played world: it holds the
// world as the editor left it (a moved floating block committed), or it is
// not written and the world kept beside it, named on stderr, is that world.
// Every reset in between puts that world back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "editor/game_editor.h"
#include "engine/control/application.h"
#include "engine/control/game_control_base.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "platform/window_message.h"
#include "tests/support/booted_game.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRefusedPath = "no/such/world.2dt";
constexpr int kRestartAction = 15;  // R

std::vector<uint8_t> ReadWorldBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where two world files part, for the failure message.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return "byte " + std::to_string(i) + " differs";
  }
  return "equal";
}

bool AnyUndoFile() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("temp", ec)) {
    if (entry.path().filename().string().starts_with("terrain_")) return true;
  }
  return false;
}

class RefusedAutoSave : public BootedGame {
 public:
  using BootedGame::control;
  using BootedGame::Press;
  using BootedGame::Step;
  using BootedGame::ToggleEditor;

  void SetUp() override {
    // The editor's state lives for the process: each run starts its own ring.
    g_editor.undoOldest = g_editor.undoNewest = g_editor.undoCurrent = 0;
    g_editor.ringStarted = false;
    g_editor.presentUnstored = false;
    BootedGame::SetUp();
    saved.SaveAll(g_devMode, g_autoSaveTerrain, g_terrainFilename);
    g_devMode = true;
    g_autoSaveTerrain = true;
  }
  void TearDown() override {
    g_editor.NoteAutoSave(true);
    BootedGame::TearDown();
  }

  // A tile by its offset from the tile of the start the editor was opened with.
  GameTerrainTile& TileNearStart(int dx, int dy) { return *g_terrain->GetTileByCoords(startX + dx, startY + dy, 0); }
  // A new game, the editor, a painted tile and a lifted block moved two
  // tiles and left floating, then F4 with the save refused. The world as
  // the editor left it is `edited`.
  void EditAndLeaveWithTheSaveRefused() {
    LeaveTitle();
    Step(60);
    ToggleEditor();
    ASSERT_EQ(control->mode, GameMode_Editor) << "F4 did not open the editor";
    Step(3);
    g_terrain->WorldToTile(g_terrain->startPosition, startX, startY);
    g_terrainFilename = kRefusedPath;
    GameTerrainTile& painted = TileNearStart(-4, 6);
    painted = GameTerrainTile{};
    painted.set1 = 6;
    g_editor.dirty = true;
    const Vector2 corner = g_terrain->TileToWorld(startX + 3, startY + 4) + Vector2(1, 1);
    GameRect rect{corner.x, corner.y, corner.x + 25, corner.y + 25};
    TileNearStart(3, 4) = GameTerrainTile{};
    TileNearStart(3, 4).set1 = 5;
    g_editor.CopyTilesToFloatingBlock(rect, true);
    ASSERT_TRUE(g_editor.floatingBlock.Exists());
    g_editor.floatingBlock.position += Vector2(20, 0);
    ToggleEditor();
    ASSERT_EQ(control->mode, GameMode_Play);
    ASSERT_FALSE(fs::exists(kRefusedPath));
    ASSERT_FALSE(g_editor.floatingBlock.Exists());
    // The edits are there: the painted tile, and the block where it floated
    // (two tiles right of where it was lifted).
    ASSERT_EQ(TileNearStart(-4, 6).set1, 6);
    ASSERT_EQ(TileNearStart(5, 4).set1, 5) << "the block was not committed where it floated";
    ASSERT_TRUE(TileNearStart(3, 4).IsEmpty());
    edited = g_terrain->Encode();
  }
  // Play changes the world in memory: the painted tile is dug away, another
  // near the start too, and the car stands somewhere else.
  void DigAndDrive() {
    TileNearStart(-4, 6) = GameTerrainTile{};
    TileNearStart(1, -1) = GameTerrainTile{};
    Step(5);
    ASSERT_NE(g_player, nullptr);
    g_player->SetPosWorld(g_player->GetXFormWorld().GetPosition() + Vector2(37, 25));
    Step(5);
    played = PlayedWorld();
    ASSERT_FALSE(played == edited);
  }
  void ExpectTheEditedWorld(const char* after) {
    EXPECT_TRUE(g_terrain->Encode() == edited) << after << " did not put back the world as the editor left it";
  }
  // What a save would write now: the world in memory, the car's place as
  // the start.
  std::vector<uint8_t> PlayedWorld() {
    const Vector2 before = g_terrain->startPosition;
    if (g_player) g_terrain->startPosition = g_player->GetXFormWorld().GetPosition();
    std::vector<uint8_t> bytes = g_terrain->Encode();
    g_terrain->startPosition = before;
    return bytes;
  }

  int startX = 0, startY = 0;
  std::vector<uint8_t> edited;
  std::vector<uint8_t> played;  // after the last dig
};

struct Ending {
  const char* name;
  std::function<void(RefusedAutoSave&)> play;
  std::function<void()> endSession;  // makes the loop return
  bool folderAtQuit;                 // the missing folder was made meanwhile
};

// The loop ends as the window system, a key or the GUI ends it.
void WindowClosed() { static_cast<platform::FakeHost&>(platform::GetHost()).Quit(); }
void EscapeKey() {
  static_cast<platform::FakeHost&>(platform::GetHost()).Key(SDL_SCANCODE_ESCAPE, true);
}
void QuitRequested() { platform::GetHost().RequestQuit(platform::kExitOk); }

void QuitFromPlay(RefusedAutoSave& t) { t.DigAndDrive(); }
void QuitAfterTwoRestarts(RefusedAutoSave& t) {
  for (int i = 0; i < 2; ++i) {
    t.DigAndDrive();
    t.Press(kRestartAction);
    t.Step();
    t.ExpectTheEditedWorld("R");
  }
  t.DigAndDrive();
}
void EditorInAndOut(RefusedAutoSave& t) {
  t.DigAndDrive();
  t.ToggleEditor();
  ASSERT_EQ(t.control->mode, GameMode_Editor);
  t.ExpectTheEditedWorld("entering the editor");
  t.Step(5);
  t.ToggleEditor();
  ASSERT_EQ(t.control->mode, GameMode_Play);
  // Leaving the editor puts the car at the cursor: the refused save had
  // that as the start.
  t.edited = g_terrain->Encode();
  t.DigAndDrive();
}
void EditorInThenQuit(RefusedAutoSave& t) {
  t.DigAndDrive();
  t.ToggleEditor();
  ASSERT_EQ(t.control->mode, GameMode_Editor);
  t.Step(5);
}

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class RefusedAutoSaveEnding : public RefusedAutoSave, public ::testing::WithParamInterface<Ending> {};

TEST_P(RefusedAutoSaveEnding, TheWorldFileNeverGetsThePlayedWorld) {
  const Ending& e = GetParam();
  EditAndLeaveWithTheSaveRefused();
  if (HasFatalFailure()) return;
  e.play(*this);
  if (HasFatalFailure()) return;
  if (e.folderAtQuit) fs::create_directories("no/such");

  e.endSession();
  EXPECT_EQ(MainLoop(), platform::kExitOk);
  testing::internal::CaptureStderr();
  EngineShutdown();
  const std::string err = testing::internal::GetCapturedStderr();

  const std::vector<uint8_t> file = ReadWorldBytes(kRefusedPath);
  EXPECT_FALSE(file == played) << "the played world was saved";
  if (e.folderAtQuit) {
    EXPECT_TRUE(file == edited) << "the world file is not the world as the editor left it: "
                                << FirstDifference(file, edited);
    EXPECT_FALSE(AnyUndoFile());
    return;
  }
  EXPECT_FALSE(fs::exists(kRefusedPath));
  const std::string kept = "the edits are kept in \"";
  const std::size_t at = err.find(kept);
  ASSERT_NE(at, std::string::npos) << err;
  const std::size_t from = at + kept.size();
  const std::string named = err.substr(from, err.find('"', from) - from);
  EXPECT_TRUE(ReadWorldBytes(named) == edited)
      << named << " does not hold the world as the editor left it: " << FirstDifference(ReadWorldBytes(named), edited);
}

std::string EndingName(const ::testing::TestParamInfo<Ending>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Endings, RefusedAutoSaveEnding,
    ::testing::Values(Ending{"QuitFromPlay_WindowClosed", QuitFromPlay, WindowClosed, false},
                      Ending{"QuitFromPlay_WindowClosed_FolderMade", QuitFromPlay, WindowClosed, true},
                      Ending{"QuitAfterTwoRestarts_QuitButton", QuitAfterTwoRestarts, QuitRequested, false},
                      Ending{"QuitAfterTwoRestarts_QuitButton_FolderMade", QuitAfterTwoRestarts, QuitRequested, true},
                      Ending{"EditorInAndOut_WindowClosed", EditorInAndOut, WindowClosed, false},
                      Ending{"EditorInAndOut_QuitButton_FolderMade", EditorInAndOut, QuitRequested, true},
                      Ending{"EditorInThenEscape", EditorInThenQuit, EscapeKey, false},
                      Ending{"EditorInThenEscape_FolderMade", EditorInThenQuit, EscapeKey, true}),
    EndingName);

}  // namespace
