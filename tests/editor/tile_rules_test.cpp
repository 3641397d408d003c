// Tile tool rules an editor user meets: a click or a stroke that cuts no
// tile adds no undo step, Ctrl on the palette picks the entry and not the
// tile under it, a fill started in a split tile fills only the half
// clicked and never enters another material's half, and a block snapped
// along one axis takes its records along and lands on its own tiles only.
#include "tests/editor/editor_fixture.h"

namespace {

using TileRulesTest = EditorTest;

TEST_F(TileRulesTest, AStrokeThatCutsNoTileAddsNoUndoStep) {
  struct Case {
    const char* name;
    Vector2 from, to;
  };
  const Case cases[] = {
      {"a click in place", {-25, -25}, {-25, -25}},
      {"a drag within one tile", {-27, -27}, {-23, -22}},
  };
  Start();
  editor.currentTileSet = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> before = T().Encode();
    const int slot = editor.undoCurrent;
    Step(F().At(c.from).Press({EditorAction_Left}));
    Step(F().At(c.to, c.to - c.from).Hold({EditorAction_Left}));
    Step(F().At(c.to).Release({EditorAction_Left}));
    EXPECT_EQ(T().Encode(), before);
    EXPECT_FALSE(editor.dirty);
    EXPECT_EQ(editor.undoCurrent, slot);
  }
}

TEST_F(TileRulesTest, CtrlOnThePalettePicksTheEntryAndNotTheTileUnderIt) {
  Start();
  Tile(4, 4) = TileWord(0, 3);  // under the cursor, beneath the palette
  const Vector2 under = TileCentre(4, 4);
  {
    editor.currentTileSet = 0;
    dialog.tilePick = 21;
    Step(F().At(under).Hold({EditorAction_Ctrl}).Press({EditorAction_Left}));
    Step(F().At(under).Hold({EditorAction_Ctrl, EditorAction_Left}));
    EXPECT_EQ(editor.currentTileSet, 21);
    Step(F().At(under).Hold({EditorAction_Ctrl}).Release({EditorAction_Left}));
    dialog.tilePick = -1;
    // Off the palette the same gesture takes the tile.
    Step(F().At(under).Hold({EditorAction_Ctrl}).Press({EditorAction_Left}));
    Step(F().At(under).Hold({EditorAction_Ctrl}).Release({EditorAction_Left}));
    EXPECT_EQ(editor.currentTileSet, 3);
  }
}

TEST_F(TileRulesTest, AFillStartedInASplitTileFillsTheHalfClicked) {
  // Tile (1, 1) split by 0xE6: region 1 its left half (set 4), region 2 its
  // right half (set 5); its neighbours are empty.
  struct Case {
    const char* name;
    Vector2 at;
    GameTerrainTile after;
  };
  const Case cases[] = {
      {"the left half", {-27.5f, -25}, TileWord(0xE6, 7, 5)},
      {"the right half", {-22.5f, -25}, TileWord(0xE6, 4, 7)},
  };
  Start();
  editor.currentTileSet = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tile(1, 1) = TileWord(0xE6, 4, 5);
    Step(F().At(c.at).Press({EditorAction_FillOrPlace}));
    EXPECT_EQ(Tile(1, 1), c.after);
    EXPECT_TRUE(Tile(0, 1).IsEmpty());
    EXPECT_TRUE(Tile(2, 1).IsEmpty());
  }
}

TEST_F(TileRulesTest, AFillNeverEntersTheHalfOfAnotherMaterial) {
  // Patch (0, 0): columns 2 and 3 air, column 1 a wall split by 0xE6 with
  // air in its left half and rock (17) in its right half, column 0 air. A
  // fill of the air on the right meets the wall's rock half and stops.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) Tile(x, y) = GameTerrainTile{};
    Tile(1, y) = TileWord(0xE6, 0, 17);
  }
  editor.currentTileSet = 7;
  editor.input = F().At(TileCentre(3, 1));
  editor.FloodFill();
  for (int y = 0; y < 4; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Tile(3, y), TileWord(0, 7));
    EXPECT_EQ(Tile(2, y), TileWord(0, 7));
    EXPECT_EQ(Tile(1, y), TileWord(0xE6, 0, 17)) << "the fill entered the rock";
    EXPECT_TRUE(Tile(0, y).IsEmpty());
  }
}

TEST_F(TileRulesTest, ABlockSnappedAlongOneAxisTakesItsRecords) {
  struct Case {
    const char* name;
    Vector2 drag;  // less than half a tile: the block snaps back
  };
  const Case cases[] = {{"dragged along x", {3, 0}}, {"dragged along y", {0, 3}}};
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.CommitSelection();
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row) T().GetPatch(col, row)->stubs.clear();
    GameObjectStub& s = AddStub(TileCentre(1, 1));
    Tile(1, 1) = TileWord(0, 6);
    Tile(1, 1, 1) = TileWord(0, 8);
    Tile(2, 1) = TileWord(0, 9);  // beside the block: the commit leaves it
    // A right drag lifts tile (1, 1) with its record; a left drag moves both.
    Step(F().At(Vector2(-29, -29)).Press({EditorAction_Right}));
    Step(F().At(Vector2(-21, -21), Vector2(8, 8)).Release({EditorAction_Right}));
    ASSERT_TRUE(editor.floatingBlock.Exists());
    ASSERT_EQ(editor.selection.size(), 1u);
    const Vector2 at = TileCentre(1, 1);
    Step(F().At(at).Press({EditorAction_Left}));
    Step(F().At(at + c.drag, c.drag).Hold({EditorAction_Left}));
    EXPECT_EQ(s.GetPosition(), TileCentre(1, 1) + c.drag);
    Step(F().At(at + c.drag).Release({EditorAction_Left}));
    EXPECT_EQ(editor.floatingBlock.position, Vector2(-30, -30));
    EXPECT_EQ(s.GetPosition(), TileCentre(1, 1)) << "the record stayed where the drag left it";
    editor.CommitSelection();
    EXPECT_EQ(Tile(1, 1), TileWord(0, 6));
    EXPECT_EQ(Tile(1, 1, 1), TileWord(0, 8));
    EXPECT_EQ(Tile(2, 1), TileWord(0, 9));
    EXPECT_TRUE(Tile(1, 2).IsEmpty());
  }
}

}  // namespace
