// A world file that is not there, under a name other than the default one:
// the game plays the built-in world and one red line names the missing
// file, at a start, through the editor's Load prompt and through Ctrl+L;
// the editor's exit then saves the built-in world under that name, never a
// clear one. The default name stays silent: it is missing until the first
// save.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/game_editor.h"
#include "editor/game_editor_gui.h"
#include "engine/control/application.h"
#include "engine/core/builtin_resources.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "platform/host.h"
#include "platform/window_message.h"
#include "tests/support/booted_game.h"

namespace fs = std::filesystem;

namespace {

// The world's bytes after its start position (bytes 1 to 8), which a save
// replaces with the player's place.
std::vector<uint8_t> AfterStart(std::vector<uint8_t> bytes) {
  bytes.erase(bytes.begin(), bytes.begin() + std::min<std::size_t>(9, bytes.size()));
  return bytes;
}

std::vector<uint8_t> BuiltInWorld() {
  const std::span<const unsigned char> data = FindBuiltinResource(kBuiltInWorldName);
  return AfterStart({data.begin(), data.end()});
}

class MissingWorldFile : public BootedGame {
 public:
  void SetUp() override {
    g_editor.undoOldest = g_editor.undoNewest = g_editor.undoCurrent = 0;
    g_editor.ringStarted = false;
    saved.SaveAll(g_devMode, g_autoSaveTerrain, g_terrainFilename);
    // As "terrainFilename mine.2dt" in autoexec.cfg.
    g_terrainFilename = "mine.2dt";
    BootedGame::SetUp();
    g_devMode = true;
    g_autoSaveTerrain = true;
  }
  int MissingLines() {
    const std::vector<std::string> lines = NewMessageLines();
    return static_cast<int>(
        std::count(lines.begin(), lines.end(), "Terrain file \"mine.2dt\" not found.  Using built in terrain."));
  }
  // Something of the built-in world changed in the editor.
  void Edit() {
    GameTerrainTile& tile = *g_terrain->GetTileByCoords(100, 100, 0);
    tile = GameTerrainTile{};
    tile.set1 = 6;
    g_editor.dirty = true;
    ASSERT_NE(AfterStart(g_terrain->Encode()), BuiltInWorld());
  }
};

TEST_F(MissingWorldFile, GivesTheBuiltInWorldWithOneLineAtAStartALoadAndCtrlL) {
  ASSERT_FALSE(fs::exists("mine.2dt"));
  EXPECT_EQ(AfterStart(g_terrain->Encode()), BuiltInWorld()) << "the start did not play the built-in world";
  EXPECT_EQ(MissingLines(), 1) << "the start does not name the missing file once";

  LeaveTitle();
  Step(30);
  ToggleEditor();
  ASSERT_EQ(control->mode, GameMode_Editor);
  // The Load prompt, its suggestion the missing name: Return.
  Edit();
  g_editorGui.ShowLoadFileDialog();
  ASSERT_TRUE(g_editorGui.IsModal());
  platform::WindowMessage ret;
  ret.msg = platform::WM_KEYDOWN;
  ret.vk = platform::VK_RETURN;
  g_editorGui.MsgProc(ret);
  EXPECT_FALSE(g_editorGui.IsModal()) << "the prompt refused a name no file has";
  EXPECT_EQ(AfterStart(g_terrain->Encode()), BuiltInWorld()) << "Load did not give the built-in world";
  EXPECT_EQ(MissingLines(), 2);
  // Ctrl+L runs the editor's load of "terrainFilename".
  Edit();
  EXPECT_TRUE(g_editor.LoadWorld());
  EXPECT_EQ(AfterStart(g_terrain->Encode()), BuiltInWorld()) << "Ctrl+L did not give the built-in world";
  EXPECT_EQ(MissingLines(), 3);
  EXPECT_EQ(g_terrainFilename, "mine.2dt");
  Step(3);

  // The exit, in the editor, as the program entry ends a session: the
  // auto-save writes the built-in world.
  platform::GetHost().RequestQuit(platform::kExitOk);
  EXPECT_EQ(MainLoop(), platform::kExitOk);
  EngineShutdown();
  std::ifstream in("mine.2dt", std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(AfterStart(file), BuiltInWorld()) << "the exit did not save the built-in world (" << file.size()
                                               << " bytes)";
}

}  // namespace
