/*
 * Covers terrain queries by position and by tile coordinates, the console commands that change the
 * terrain, and the tile set table that tiles index into. The lookup tests use the full-size grid,
 * because float rounding at its edges decides what counts as inside. The command tests feed whole
 * lines to the console table, with g_terrain set to the fixture's terrain and recording hooks in
 * the editor's place, then read the last message and the tiles. Tile set tests check the global
 * table and rebuild local copies to test numbering.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/control/application.h"
#include "engine/core/console_variable.h"
#include "engine/terrain/tile_sets.h"
#include "engine/terrain/tile_texture_ids.h"
#include "tests/terrain/terrain_test_support.h"

namespace {

// The real dimensions: 32 x 16 tiles of 10 units, lower-left at -2560.
class LookupTest : public ::testing::Test {
 protected:
  // 512 tiles a side on two layers.
  SmallTerrain terrain{{32, 16, 2}};
};

TEST_F(LookupTest, BoundariesAndInvalidNumbers) {
  const float inf = std::numeric_limits<float>::infinity();
  // Floats just below 2560 are 1/4096 apart, but near 5120 they are 1/2048 apart. Adding 2560 to
  // this value therefore rounds to exactly 5120, which is outside, while the next float down gives
  // 5120 - 1/2048 and lands in tile 511.
  const float justBelowTop = std::nextafter(2560.0f, 0.0f);
  const float twoBelowTop = std::nextafter(justBelowTop, 0.0f);
  // Shifted by 2560 this is a tiny negative number, which truncation alone would turn into tile 0,
  // so the sign has to be tested before the conversion.
  const float belowBottom = std::nextafter(-2560.0f, -3000.0f);
  struct Case {
    float x, y;
    bool inside;
    int tx, ty;
  } cases[] = {
      {-2560.0f, -2560.0f, true, 0, 0},
      {2560.0f, 0.0f, false, 0, 0},          // the upper and right boundary are outside
      {0.0f, 2560.0f, false, 0, 0},
      {justBelowTop, 0.0f, false, 0, 0},     // rounds onto the boundary in float
      {twoBelowTop, 0.0f, true, 511, 256},
      {belowBottom, 0.0f, false, 0, 0},
      {0.0f, 0.0f, true, 256, 256},
      {-0.001f, 9.999f, true, 255, 256},
      {NAN, 0.0f, false, 0, 0},
      {0.0f, inf, false, 0, 0},
      {-inf, 0.0f, false, 0, 0},
      {1e30f, 0.0f, false, 0, 0},
      {0.0f, -1e30f, false, 0, 0},
  };
  // The row at x = -0.001 checks the order of shift and truncation: 2559.999 / 10 gives tile 255,
  // while truncating first would give 256.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    // Values that no row expects, so coordinates left unwritten cannot pass as a correct answer.
    int tx = -7, ty = -7;
    GameTerrainTile* tile = terrain->GetTileAndCoords({c.x, c.y}, 0, tx, ty);
    EXPECT_EQ(tile != nullptr, c.inside);
    EXPECT_EQ(terrain->GetTileAtPos({c.x, c.y}, 1) != nullptr, c.inside);
    EXPECT_EQ(terrain->GetPatchAtPos({c.x, c.y}) != nullptr, c.inside);
    if (c.inside) {
      EXPECT_EQ(tx, c.tx);
      EXPECT_EQ(ty, c.ty);
      EXPECT_EQ(tile, terrain->GetTileByCoords(c.tx, c.ty, 0));
    } else {
      // Outside the world these queries answer as for an empty, unsplit tile, so callers may ask
      // without checking the position first.
      EXPECT_EQ(terrain->GetTileSetAtPos({c.x, c.y}, 0), 0);
      EXPECT_FALSE(terrain->IsInSecondRegion({c.x, c.y}, 0));
    }
  }
  GameTerrainPatch* patch = terrain->GetPatch(0, 0);
  // A patch's own lookup covers its area alone, here -2560 up to but not including -2400.
  EXPECT_EQ(patch->GetTileAtPos({NAN, -2555.0f}, 0), nullptr);
  EXPECT_EQ(patch->GetTileAtPos({-2400.0f, -2555.0f}, 0), nullptr);  // the next patch
  EXPECT_NE(patch->GetTileAtPos({-2400.1f, -2555.0f}, 0), nullptr);
}

TEST_F(LookupTest, CoordinatesOutsideTheGrid) {
  EXPECT_EQ(terrain->GetTileByCoords(-1, 0, 0), nullptr);  // -1 / 16 truncates to patch 0
  EXPECT_EQ(terrain->GetTileByCoords(0, -1, 0), nullptr);
  // 32 patches of 16 tiles make 511 the last valid coordinate.
  EXPECT_EQ(terrain->GetTileByCoords(512, 0, 0), nullptr);
  EXPECT_EQ(terrain->GetTileByCoords(0, 0, 2), nullptr);
  EXPECT_EQ(terrain->GetPatch(32, 0), nullptr);
  EXPECT_EQ(terrain->GetPatch(0, -1), nullptr);
  // Patches at col + row W, tiles at y + P (x + P layer).
  EXPECT_EQ(terrain->GetTileByCoords(17, 35, 1), &terrain->GetPatch(1, 2)->TileAt(1, 3, 1));
  // 17 is 16 + 1 and 35 is 2 * 16 + 3, hence patch (1, 2) and tile (1, 3). On layer 1 that is
  // index 3 + 16 * 17 = 275 in the patch's array.
  EXPECT_EQ(&terrain->GetPatch(1, 2)->TileAt(1, 3, 1),
            &terrain->GetPatch(1, 2)->GetTiles()[3 + 16 * (1 + 16 * 1)]);
  // The result is the tile's lower-left corner, not its centre: -2560 + 10 and -2560 + 20.
  EXPECT_EQ(terrain->TileToWorld(1, 2), Vector2(-2550.0f, -2540.0f));
}

TEST_F(LookupTest, RegionsOfASplitTile) {
  GameTerrainTile* t = terrain->GetTileByCoords(256, 256, 0);  // (0..10, 0..10)
  t->split = 0x80;  // diagonal from (0,0) to (10,10)
  t->set1 = 17;
  t->set2 = 9;
  // Below the diagonal lies region 1, above it region 2.
  EXPECT_EQ(terrain->GetTileSetAtPos({8, 2}, 0), 17);
  EXPECT_EQ(terrain->GetTileSetAtPos({2, 8}, 0), 9);
  EXPECT_EQ(terrain->GetTileSetAtPos({5, 5}, 0), 17);  // the line belongs to region 1
  terrain->SetTileSetAtPos({2, 8}, 0, 300);            // stored as a byte
  // 300 - 256 = 44. A write changes just the region that holds the position, so set1 is still 17
  // here.
  EXPECT_EQ(t->set2, 44);
  terrain->SetTileSetAtPos({8, 2}, 0, 3);
  EXPECT_EQ(t->set1, 3);
}

TEST_F(LookupTest, ClearKeepsStartAndRemovedSet) {
  terrain->startPosition = {3, 4};
  terrain->AddRemovedObject(17);
  // Added twice on purpose: the handle must be kept once, as the size of 1 below shows.
  terrain->AddRemovedObject(17);
  terrain->nextObjectHandle = 500;
  terrain->GetPatch(3, 3)->TileAt(0, 0, 0).set1 = 4;
  terrain->GetPatch(3, 3)->stubs.emplace_back();
  terrain->GetPatch(3, 3)->objectsSpawned = true;
  terrain->Clear();
  EXPECT_EQ(terrain->startPosition, Vector2(3, 4));
  EXPECT_EQ(terrain->removedObjects.size(), 1u);
  // The terrain's counter, moved to 500 above, and the static one in GameObject both restart at
  // the same value.
  EXPECT_EQ(terrain->nextObjectHandle, 10000);
  EXPECT_EQ(GameObject::nextHandle, 10000);
  EXPECT_TRUE(terrain->GetPatch(3, 3)->TileAt(0, 0, 0).IsEmpty());
  EXPECT_TRUE(terrain->GetPatch(3, 3)->stubs.empty());
  EXPECT_FALSE(terrain->GetPatch(3, 3)->objectsSpawned);
}

// ---- console commands ----

struct HookRecorder : TerrainEditorHooks {
  // Hook calls in the order they arrive, so tests can check sequence as well as number.
  std::vector<std::string> calls;
  bool floating = false;
  void CancelRectangleSelection() override { calls.push_back("cancel"); }
  void CommitSelection() override { calls.push_back("commit"); }
  void SaveUndoCheckpoint(bool) override { calls.push_back("checkpoint"); }
  bool HasFloatingBlock() override { return floating; }
};

class ConsoleCommandTest : public ::testing::Test {
 protected:
  ConsoleCommandTest() {
    // The commands find their terrain through this global, so it must be set before a line is run.
    g_terrain = terrain.terrain.get();
    SetTerrainEditorHooks(&hooks);
  }
  // Runs before the members are destroyed, so the terrain code is not left with a pointer to dead
  // hooks.
  ~ConsoleCommandTest() override { SetTerrainEditorHooks(nullptr); }
  void Run(const char* line) { ConsoleVariableTable::GetInstance().ExecuteLine(line); }

  SmallTerrain terrain;
  HookRecorder hooks;
};

TEST_F(ConsoleCommandTest, ReplaceTile) {
  Run("replaceTile 5 7");
  EXPECT_EQ(terrain.messages.console.back(), "Replaced 0 tiles 5 with 7.");
  GameTerrainTile& both = terrain->GetPatch(1, 0)->TileAt(2, 3, 1);
  // Both regions match, yet the tile counts once below: the report gives tiles, not regions.
  both = {0x80, 5, 5, 0};
  GameTerrainTile& one = terrain->GetPatch(0, 1)->TileAt(0, 0, 0);
  // An unsplit tile whose second set has no area; that byte is still compared and replaced.
  one = {0, 6, 5, 0};
  Run("replaceTile 5 5");
  EXPECT_EQ(terrain.messages.console.back(), "Replaced 2 tiles 5 with 5.");
  Run("replaceTile 5");
  // The missing number reads as -1, which is stored in the tile's byte as 255.
  EXPECT_EQ(terrain.messages.console.back(), "Replaced 2 tiles 5 with -1.");
  EXPECT_EQ(both.set1, 255);
  EXPECT_EQ(both.set2, 255);
  EXPECT_EQ(one.set1, 6);
  // Both tiles now hold 255, the low byte of 511, so comparing after a cut to a byte would wrongly
  // report two.
  Run("replaceTile 511 1");  // only byte values can match
  EXPECT_EQ(terrain.messages.console.back(), "Replaced 0 tiles 511 with 1.");
  // A checkpoint is taken for each command, even when nothing gets replaced.
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"checkpoint", "checkpoint", "checkpoint", "checkpoint"}));
  hooks.calls.clear();
  // With a floating block the replacement still happens, but no checkpoint is taken.
  hooks.floating = true;
  Run("replaceTile 6 1");
  EXPECT_TRUE(hooks.calls.empty());
  EXPECT_EQ(one.set1, 1);
}

// Commands receive the rest of their line unchanged and read it with plain
// stream extraction: no separators are skipped, and a failed number fails
// every later one (reading as -1 for "replaceTile").
TEST_F(ConsoleCommandTest, CommandsReadTheirArgumentsWithPlainExtraction) {
  // The vsync command writes to global state, so the whole of it is put back after the loop.
  const ApplicationState savedApplication = g_application;
  GameTerrainTile& tile = terrain->GetPatch(0, 0)->TileAt(1, 1, 0);
  struct Case {
    const char* name;
    const char* line;
    const char* console;  // the command's report, null for "vsync"
    int set1After;        // the tile's first byte after the line (it holds 5 before)
    bool vsyncAfter;      // vsync is on before
  } cases[] = {
      {"two numbers replace", "replaceTile 5 7", "Replaced 1 tiles 5 with 7.", 7, true},
      {"a comma fails the second number", "replaceTile 5,7", "Replaced 1 tiles 5 with -1.", 255, true},
      {"a word fails both numbers", "replaceTile x 7", "Replaced 0 tiles -1 with -1.", 5, true},
      {"an equals sign fails both numbers", "replaceTile = 5 7", "Replaced 0 tiles -1 with -1.", 5, true},
      {"vsync reads 0", "vsync 0", nullptr, 5, false},
      {"vsync skips no equals sign", "vsync = 0", nullptr, 5, true},
      {"vsync skips no parenthesis", "vsync (0)", nullptr, 5, true},
      {"vsync takes only 0 or 1", "vsync 2", nullptr, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything a line can change is reset for each case, because earlier cases overwrite the
    // tile and switch vsync off.
    tile = {0, 5, 0, 0};
    g_application.vsync = true;
    g_application.vsyncChanged = false;
    // Emptied so that the message checked below must come from this line and not from the previous
    // case.
    terrain.messages.console.clear();
    Run(c.line);
    if (c.console) {
      ASSERT_FALSE(terrain.messages.console.empty());
      EXPECT_EQ(terrain.messages.console.back(), c.console);
    }
    EXPECT_EQ(tile.set1, c.set1After);
    EXPECT_EQ(g_application.vsync, c.vsyncAfter);
    // The change flag has to follow a real switch; a rejected argument such as 2 must leave it
    // down.
    EXPECT_EQ(g_application.vsyncChanged, !c.vsyncAfter);
  }
  g_application = savedApplication;
}

TEST_F(ConsoleCommandTest, ClearTerrainClearsThroughTheEditorWhichMayRefuse) {
  // The editor stores the edits first and refuses when it cannot (its own
  // tests state the order); without one the command clears.
  struct Refusing : HookRecorder {
    bool refuse = true;
    int clears = 0;
    bool ClearWorld() override {
      ++clears;
      // When not refusing, the hook behaves as in an editor that does not override it.
      return refuse ? false : TerrainEditorHooks::ClearWorld();
    }
  } editor;
  SetTerrainEditorHooks(&editor);
  // One record is enough to tell whether a clear took place.
  terrain->GetPatch(0, 0)->stubs.emplace_back();
  terrain.messages.console.clear();
  Run("clearTerrain");
  EXPECT_EQ(editor.clears, 1);
  EXPECT_FALSE(terrain->GetPatch(0, 0)->stubs.empty()) << "a refused clear cleared";
  // A refusal may print something of its own or nothing; just the success message is ruled out.
  EXPECT_TRUE(terrain.messages.console.empty() || terrain.messages.console.back() != "Terrain cleared.");
  editor.refuse = false;
  Run("clearTerrain");
  EXPECT_TRUE(terrain->GetPatch(0, 0)->stubs.empty());
  EXPECT_EQ(terrain.messages.console.back(), "Terrain cleared.");
  // Besides setting up the last case, this detaches the local editor before it goes out of scope.
  SetTerrainEditorHooks(nullptr);
  terrain->GetPatch(0, 0)->stubs.emplace_back();
  Run("clearTerrain");
  EXPECT_TRUE(terrain->GetPatch(0, 0)->stubs.empty()) << "without an editor the command clears";
}

TEST_F(ConsoleCommandTest, LoadRunsTheEditorHooksFirst) {
  TempFolder folder;
  // Neither the fresh folder nor the finder can supply a world, so the hooks are seen to run even
  // when there is nothing to load.
  GameTerrain::SetResourceFinder([](std::string_view) { return std::span<const unsigned char>(); });
  terrain->LoadFile(folder.File("none.2dt"));
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"cancel", "commit"}));
}

// ---- tile sets ----

TEST(TileSets, BuiltInTable) {
  EXPECT_EQ(tileSetCount, 81);
  EXPECT_EQ(g_tileSets, g_tileSetTable.data());
  EXPECT_STREQ(g_tileSetTable[0].name, "clear");
  EXPECT_EQ(g_tileSetTable[0].flags, 0);
  EXPECT_STREQ(g_tileSetTable[80].name, "rock_blue4 solid back");
  // The entry after the last set has no name, which is what ends the count.
  EXPECT_EQ(g_tileSetTable[81].name, nullptr);
  // The same material twice, once solid and once not.
  EXPECT_STREQ(g_tileSetTable[22].name, "rock_red5");
  EXPECT_STREQ(g_tileSetTable[54].name, "rock_red5");
  EXPECT_EQ(g_tileSetTable[22].flags, 1);
  EXPECT_EQ(g_tileSetTable[54].flags, 0);
  // The name suffixes follow the fields.
  for (int i = 0; i < 81; ++i) {
    const TileSetInfo& t = g_tileSetTable[i];
    const std::string name = t.name;
    // The length is compared first because the sizes are unsigned: for a name shorter than the
    // suffix the subtraction would wrap around.
    auto ends = [&](const std::string& s) { return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0; };
    if (ends(" no collis")) {
      EXPECT_EQ(t.flags, 0) << name;
    }
    if (ends(" dig")) {
      EXPECT_TRUE(t.kind == 4 && t.flags == 3) << name;
    }
    if (ends(" weak")) {
      EXPECT_TRUE(t.kind == 5 && t.flags == 3) << name;
    }
    if (ends(" solid back")) {
      EXPECT_EQ(t.backgroundColor.a, 1.0f) << name;
    }
    EXPECT_TRUE(t.texture == 0 || (t.texture >= 74 && t.texture <= 121)) << name;
    EXPECT_EQ(t.spawnCallback, nullptr);
  }
  EXPECT_EQ(g_tileSetTable[9].kind, TileSetKind_Lava);
  EXPECT_EQ(g_tileSetTable[60].kind, TileSetKind_Water);
  EXPECT_EQ(g_tileSetTable[65].texture, 108);  // tile_rock_blue3
  EXPECT_STREQ(TileTextureName(g_tileSetTable[65].texture), "tile_rock_blue3");
}

TEST(TileSets, FinishNumbersCountsAndResets) {
  TileSetTable table;
  BuildTileSetTable(table);
  // Slot 200 lies beyond the first unnamed slot, 81, so it must not be counted and has to be
  // reset.
  table[200].name = "stray";
  EXPECT_EQ(FinishTileSetTable(table), 81);
  EXPECT_EQ(table[80].index, 80);
  EXPECT_EQ(table[200].name, nullptr);  // beyond the count: a default record
  EXPECT_EQ(table[200].index, -1);
  EXPECT_EQ(table[200].flags, 1);
  EXPECT_EQ(table[200].foregroundColor, Color(1, 1, 1, 1));
  // A copy taken between two runs, to show that finishing a finished table changes nothing.
  const TileSetTable once = table;
  EXPECT_EQ(FinishTileSetTable(table), 81);
  for (int i = 0; i < kTileSetTableSize; ++i) {
    EXPECT_EQ(once[i].name, table[i].name);
    EXPECT_EQ(once[i].index, table[i].index);
    EXPECT_EQ(once[i].flags, table[i].flags);
    EXPECT_EQ(once[i].backgroundColor, table[i].backgroundColor);
  }
  // An unnamed record inside the range ends the count there.
  table[40].name = nullptr;
  // Sets 41 to 80 were named but now lie past the end, so they are reset like the stray one.
  EXPECT_EQ(FinishTileSetTable(table), 40);
  EXPECT_EQ(table[41].name, nullptr);
  EXPECT_EQ(table[39].index, 39);
}

TEST(TileSets, SolidityDiffers) {
  GameTerrainTile t{0x80, 17, 0, 0};  // solid rock beside "clear"
  EXPECT_TRUE(t.SolidityDiffers());
  t.set2 = 9;  // lava: not solid either
  // The solid flag is compared, not the set number: going from 0 to 9 leaves the answer the same.
  EXPECT_TRUE(t.SolidityDiffers());
  t.set2 = 200;  // default record: solid
  EXPECT_FALSE(t.SolidityDiffers());
}

}  // namespace
