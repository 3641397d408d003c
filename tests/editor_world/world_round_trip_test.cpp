// The built-in world through the editor of the running game: loaded as the
// game loads it, the editor entered from play with F4 and the world saved
// unchanged from there, then loaded back and saved again. Entering the
// editor is a level reset: with "autoSaveTerrain" on it reloads the world
// (here the built-in one), start position included, and the save is the
// generator's output byte for byte; with it off the world stays as played
// and the start position is where the car stood, the one field that differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/game_editor.h"
#include "engine/control/application.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_object.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "platform/window_message.h"
#include "tests/support/booted_game.h"
#include "tools/worldgen/world_generator.h"

namespace {

// Bytes [1, 9) of a world file: the start position's x and y (float32).
constexpr std::size_t kStartPositionAt = 1;
constexpr std::size_t kStartPositionEnd = 9;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Vector2 StartPositionOf(const std::vector<uint8_t>& file) {
  float xy[2] = {};
  if (file.size() >= kStartPositionEnd) std::memcpy(xy, file.data() + kStartPositionAt, sizeof xy);
  return {xy[0], xy[1]};
}

// How many bytes differ outside the start position, and where the first and
// last of them lie (empty when none do).
std::string DifferencesOutsideStart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  std::size_t first = a.size(), last = 0, count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i] || (i >= kStartPositionAt && i < kStartPositionEnd)) continue;
    first = std::min(first, i);
    last = i;
    ++count;
  }
  if (count == 0) return "";
  return std::to_string(count) + " bytes differ, from byte " + std::to_string(first) + " to " + std::to_string(last);
}

class WorldRoundTrip : public BootedGame {
 protected:
  void SetUp() override {
    BootedGame::SetUp();
    saved.SaveAll(g_devMode, g_autoSaveTerrain, g_terrainFilename);
    g_devMode = true;
  }
  std::vector<uint8_t> SaveFromEditor(const std::string& path) {
    g_editor.SaveWorldAs(path);
    return ReadBytes(path);
  }
  void RunRoundTrip(std::vector<uint8_t>& first, Vector2& played);

  const std::vector<uint8_t> generated = GenerateBuiltinWorldBytes();
};

// Saves the world unchanged from the editor entered after a new game, and
// then again after loading that file back; returns the first file and the
// car's position before F4.
void WorldRoundTrip::RunRoundTrip(std::vector<uint8_t>& first, Vector2& played) {
  LeaveTitle();
  Step(120);  // the car settles on the start; the objects around it spawn and run
  ASSERT_NE(control->GetPlayer(), nullptr);
  played = control->GetPlayer()->GetXFormWorld().GetPosition();
  ToggleEditor();
  ASSERT_EQ(control->mode, GameMode_Editor) << "F4 did not open the editor";
  Step(30);  // editor steps without input change nothing

  first = SaveFromEditor("editor_saved.2dt");
  ASSERT_EQ(first.size(), generated.size());
  EXPECT_EQ(DifferencesOutsideStart(first, generated), "");

  // The saved file loads clean in the editor and saves again to the same bytes.
  g_terrainFilename = "editor_saved.2dt";
  g_editor.LoadWorld();
  ASSERT_TRUE(g_terrain->GetLastLoadOutcome("editor_saved.2dt").has_value());
  EXPECT_EQ(*g_terrain->GetLastLoadOutcome("editor_saved.2dt"), TerrainLoadOutcome::Clean);
  Step(5);
  EXPECT_EQ(SaveFromEditor("editor_saved_again.2dt"), first);
}

// Entering the editor reloads the built-in world, start position included.
TEST_F(WorldRoundTrip, WithAutoSaveEveryByteIsTheGenerators) {
  g_autoSaveTerrain = true;
  std::vector<uint8_t> file;
  Vector2 played;
  RunRoundTrip(file, played);
  if (HasFatalFailure()) return;
  EXPECT_EQ(file, generated);
}

// The world stays as played: the start position is where the car settled,
// a little below the start it was put at.
TEST_F(WorldRoundTrip, WithoutAutoSaveOnlyTheStartDiffersAndItIsTheCars) {
  g_autoSaveTerrain = false;
  std::vector<uint8_t> file;
  Vector2 played;
  RunRoundTrip(file, played);
  if (HasFatalFailure()) return;
  const Vector2 start = StartPositionOf(file);
  EXPECT_EQ(start.x, played.x);
  EXPECT_EQ(start.y, played.y);
  EXPECT_NE(start.y, kWorldGenStart.y);
  EXPECT_NEAR(start.y, kWorldGenStart.y, 2.0f);
}

}  // namespace
