// The tile tool: strokes, region paint and erase, Shift lines, palette and
// atlas keys, flood and erase fill, and the floating block (lift, drag,
// snap, commit, copy, paste).
#include <cmath>
#include <functional>

#include "engine/render/debug_render.h"
#include "tests/editor/editor_fixture.h"

namespace {

using TileTest = EditorTest;

TEST_F(TileTest, StrokesCutTheTilesTheyCross) {
  // Row 0 spans y -40..-30; patch (0, 0) holds tiles 0..3, patch (1, 0) tiles 4..7.
  struct Case {
    const char* name;
    std::function<void(TileTest&)> setUp;
    Vector2 from, to;
    std::function<void(TileTest&)> check;
    int changes;  // 1 the world and dirty change, 0 neither, -1 not checked
  };
  const std::vector<Case> cases = {
      {"left to right across empty tiles: the set below the line, empty above", nullptr, {-39, -35}, {-1, -35},
       [](TileTest& t) {
         for (int x = 1; x <= 2; ++x) {
           EXPECT_TRUE(t.Tile(x, 0).IsSplit());
           EXPECT_EQ(t.T().GetTileSetAtPos(t.TileCentre(x, 0) - Vector2(0, 3), 0), 5);
           EXPECT_EQ(t.T().GetTileSetAtPos(t.TileCentre(x, 0) + Vector2(0, 3), 0), 0);
         }
       },
       1},
      {"right to left: the set above", nullptr, {-1, -35}, {-39, -35},
       [](TileTest& t) {
         EXPECT_EQ(t.T().GetTileSetAtPos(t.TileCentre(1, 0) + Vector2(0, 3), 0), 5);
         EXPECT_EQ(t.T().GetTileSetAtPos(t.TileCentre(1, 0) - Vector2(0, 3), 0), 0);
       },
       1},
      {"over region 1 holding the set: only the split changes",
       [](TileTest& t) { t.Tile(1, 0) = TileWord(0x4C, 5, 3); }, {-39, -35}, {-1, -35},
       [](TileTest& t) {
         EXPECT_NE(t.Tile(1, 0).split, 0x4C);
         EXPECT_EQ(t.Tile(1, 0).set1, 5);
         EXPECT_EQ(t.Tile(1, 0).set2, 3);
       },
       1},
      {"over another set: it moves to region 2", [](TileTest& t) { t.Tile(1, 0) = TileWord(0, 3); }, {-39, -35},
       {-1, -35},
       [](TileTest& t) {
         EXPECT_EQ(t.Tile(1, 0).set1, 5);
         EXPECT_EQ(t.Tile(1, 0).set2, 3);
       },
       1},
      {"a segment that only touches a corner leaves the tile", nullptr, {-35, -25}, {-25, -35},
       [](TileTest& t) { EXPECT_EQ(t.Tile(1, 1), GameTerrainTile{}); }, -1},
      {"a segment across a patch border reaches both patches", nullptr, {-15, -35}, {15, -35},
       [](TileTest& t) {
         EXPECT_TRUE(t.Tile(3, 0).IsSplit());
         EXPECT_TRUE(t.Tile(4, 0).IsSplit());
       },
       1},
      {"outside the world nothing changes", nullptr, {50, -35}, {90, -35}, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) Tile(x, y) = GameTerrainTile{};
    if (c.setUp) c.setUp(*this);
    const std::vector<uint8_t> before = T().Encode();
    editor.dirty = false;
    editor.PaintSegment(c.from, c.to, 5);
    if (c.check) c.check(*this);
    if (c.changes >= 0) {
      EXPECT_EQ(editor.dirty, c.changes == 1);
      EXPECT_EQ(T().Encode() != before, c.changes == 1);
    }
  }
}

TEST_F(TileTest, DraggingTheLeftButtonStrokesTheMousePath) {
  Start();
  editor.currentTileSet = 4;
  Step(F().At(Vector2(-39, -35)).Press({EditorAction_Left}));
  for (float x = -35; x <= -5; x += 4) Step(F().At(Vector2(x, -35), Vector2(4, 0)).Hold({EditorAction_Left}));
  EXPECT_TRUE(editor.dirty);
  Step(F().At(Vector2(-5, -35)).Release({EditorAction_Left}));
  EXPECT_FALSE(editor.dirty);
  EXPECT_EQ(editor.undoCurrent, 2);
  EXPECT_EQ(T().GetTileSetAtPos(TileCentre(2, 0) - Vector2(0, 3), 0), 4);
}

TEST_F(TileTest, RegionPaintAndEraseWithBlockEdit) {
  Start();
  GameDebugRender::Clear();
  g_blockEdit = true;
  editor.currentTileSet = 9;
  // A vertical split 0xE6 from A (top middle) down to B (bottom middle):
  // region 2, strictly left of A->B, is the right half; region 1 the left.
  Tile(1, 1) = TileWord(0xE6, 2, 3);
  const Vector2 centre = TileCentre(1, 1);
  Step(F().At(centre - Vector2(3, 0)).Press({EditorAction_Left}));
  EXPECT_EQ(Tile(1, 1), TileWord(0xE6, 9, 3));
  EXPECT_TRUE(editor.dirty);
  editor.currentTileSet = 4;
  Step(F().At(centre + Vector2(3, 0)).Press({EditorAction_Left}));
  EXPECT_EQ(Tile(1, 1), TileWord(0xE6, 9, 4));
  // Shift with the left button erases the whole tile, and draws no line.
  Step(F().At(centre).Hold({EditorAction_Left, EditorAction_Shift}));
  EXPECT_EQ(Tile(1, 1), GameTerrainTile{});
  EXPECT_EQ(GameDebugRender::GetLineCount(), 0);
}

// A drag painting regions (block edit, or Alt) paints every region its
// step's part of the path crossed: across split tiles both halves, and
// within one tile both ends, however few steps saw the cursor.
TEST_F(TileTest, RegionPaintCoversEveryRegionTheDragCrossed) {
  Start();
  g_blockEdit = true;
  editor.currentTileSet = 9;
  const auto split = [this] {
    for (int x = 0; x < 4; ++x) Tile(x, 1) = TileWord(0xE6, 2, 3);
  };
  struct Case {
    const char* name;
    Vector2 from, to;
    int firstPainted, lastPainted;  // tiles of row 1 painted whole
  };
  const float t = GameTerrain::tileSize;
  const Vector2 c1 = TileCentre(1, 1), c3 = TileCentre(3, 1);
  const Case cases[] = {
      {"right along the row", c1 - Vector2(t * 0.3f, 0), c3 + Vector2(t * 0.3f, 0), 1, 3},
      {"left along the row, slanting", c3 + Vector2(t * 0.3f, t * 0.2f), c1 - Vector2(t * 0.3f, t * 0.2f), 1, 3},
      {"across one tile's split", c1 - Vector2(t * 0.3f, 0), c1 + Vector2(t * 0.3f, 0), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    split();
    Step(F().At(c.from).Hold({EditorAction_Left}));
    Step(F().At(c.to, c.to - c.from).Hold({EditorAction_Left}));
    for (int x = 0; x < 4; ++x) {
      SCOPED_TRACE(x);
      const bool whole = x >= c.firstPainted && x <= c.lastPainted;
      EXPECT_EQ(Tile(x, 1), whole ? TileWord(0xE6, 9, 9) : TileWord(0xE6, 2, 3));
    }
  }
}

TEST_F(TileTest, ShiftLinesJoinTheClicks) {
  Start();
  editor.currentTileSet = 6;
  GameDebugRender::Clear();
  const Vector2 p0(-39, -35), p1(-1, -35), p2(-1, -1);
  Step(F().At(p0).Press({EditorAction_Shift}));
  EXPECT_EQ(editor.lineAnchor, p0);
  Step(F().At(p1).Hold({EditorAction_Shift}).Press({EditorAction_Left}));
  Step(F().At(p1).Hold({EditorAction_Shift}).Release({EditorAction_Left}));
  Step(F().At(p2).Hold({EditorAction_Shift}).Press({EditorAction_Left}));
  EXPECT_EQ(editor.lineAnchor, p2);
  // Two lines: along row 0, then up column 3.
  EXPECT_TRUE(Tile(1, 0).IsSplit());
  EXPECT_TRUE(Tile(3, 1).IsSplit());
  EXPECT_FALSE(Tile(1, 1).IsSplit());
  // The guide line is drawn every step.
  EXPECT_EQ(GameDebugRender::GetLineCount(), 4);
}

TEST_F(TileTest, PaletteAndAtlasKeysWrap) {
  Start();
  struct Case {
    const char* name;
    int start;
    int action;
    bool ctrl;
    int expected;
  };
  const Case cases[] = {
      {"A from 0 goes to the last entry", 0, EditorAction_Back, false, 95},
      {"D from the last entry goes to 0", 95, EditorAction_Forward, false, 0},
      {"W from 3 goes to the last row", 3, EditorAction_Up, false, 83},
      {"S from 90 goes to the first row", 90, EditorAction_Down, false, 10},
      {"D from an eyedropped 200 ends at 0", 200, EditorAction_Forward, false, 0},
      {"with Ctrl nothing", 3, EditorAction_Back, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.currentTileSet = c.start;
    F f;
    f.At(Vector2(1000, 1000)).Press({c.action});
    if (c.ctrl) f.Hold({EditorAction_Ctrl});
    Step(f);
    EXPECT_EQ(editor.currentTileSet, c.expected);
  }
  for (int action : {EditorAction_AtlasUp, EditorAction_AtlasDown}) {
    Step(F().At(Vector2(1000, 1000)).Press({action}));
    EXPECT_EQ(editor.currentAtlasCell, 0);
  }
}

TEST_F(TileTest, FloodFillStaysInThePatchAndInItsMaterial) {
  Start();
  editor.currentTileSet = 7;
  // Patch (0, 0) empty, patch (1, 0) empty: the fill stops at the border.
  Step(F().At(TileCentre(1, 1)).Press({EditorAction_FillOrPlace}));
  for (int x = 0; x < 8; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(Tile(x, 2).set1, x < 4 ? 7 : 0);
  }
  EXPECT_EQ(editor.undoCurrent, 2);
  // Its own set changes nothing but still checkpoints.
  const std::vector<uint8_t> before = T().Encode();
  Step(F().At(TileCentre(1, 1)).Press({EditorAction_FillOrPlace}));
  EXPECT_EQ(T().Encode(), before);
  EXPECT_EQ(editor.undoCurrent, 3);
  // Erase fill empties the connected area.
  Step(F().At(TileCentre(2, 2)).Press({EditorAction_EraseOrDelete}));
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) EXPECT_TRUE(Tile(x, y).IsEmpty());
}

TEST_F(TileTest, FloodFillTestsOnlyTheRegionItEnters) {
  // A patch of rock with one empty tile above a tile split vertically, rock
  // in region 1 and air in region 2: filling the empty tile keeps the rock.
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) Tile(x, y) = TileWord(0, 17);
  Tile(1, 3) = GameTerrainTile{};
  Tile(1, 2) = TileWord(0xE6, 17, 0);
  editor.currentTileSet = 7;
  editor.input = F().At(TileCentre(1, 3));
  editor.FloodFill();
  EXPECT_EQ(Tile(1, 3), TileWord(0, 7));
  EXPECT_EQ(Tile(1, 2), TileWord(0xE6, 17, 7));
  EXPECT_EQ(Tile(0, 0).set1, 17);
}

TEST_F(TileTest, AFillStaysInTheRegionItStartedIn) {
  // Patch (0, 0): column 0 one cave (or rock), column 1 a wall of tiles split
  // vertically by 0xE6 (A top middle, B bottom middle: region 1 is the left
  // half, region 2 the right half), columns 2 and 3 a separate cave (or
  // rock) behind the wall's right half. The fill starts in column 0.
  struct Case {
    const char* name;
    int material;  // of columns 0, 2 and 3
    GameTerrainTile wall;
    int fillSet;  // 0: erase fill
    GameTerrainTile nearAfter, wallAfter;
  };
  const Case cases[] = {
      {"air filled with another set: the wall keeps its split", 0, TileWord(0xE6, 0, 17), 7, TileWord(0, 7),
       TileWord(0xE6, 7, 17)},
      {"air filled with the wall's rock closes the cave: the wall unsplits, the far cave stays", 0,
       TileWord(0xE6, 0, 17), 17, TileWord(0, 17), TileWord(0, 17, 0)},
      {"rock erased up to a wall of rock and air: the wall empties, the far rock stays", 17, TileWord(0xE6, 17, 0), 0,
       TileWord(0, 0), TileWord(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) Tile(x, y) = TileWord(0, c.material);
      Tile(1, y) = c.wall;
    }
    editor.currentTileSet = c.fillSet;
    editor.input = F().At(TileCentre(0, 1));
    if (c.fillSet == 0) {
      editor.EraseFill();
    } else {
      editor.FloodFill();
    }
    for (int y = 0; y < 4; ++y) {
      SCOPED_TRACE(y);
      EXPECT_EQ(Tile(0, y), c.nearAfter);
      EXPECT_EQ(Tile(1, y), c.wallAfter);
      EXPECT_EQ(Tile(2, y), TileWord(0, c.material));
      EXPECT_EQ(Tile(3, y), TileWord(0, c.material));
    }
  }
}

TEST_F(TileTest, LiftingTakesWholeTilesOutOfTheTerrain) {
  struct Case {
    const char* name;
    GameRect rect;
    bool block;
    GameRect after;
    int width, height;
  };
  const Case cases[] = {
      {"an unaligned rectangle is widened to whole tiles", {-33, -27, -12, -18}, true, {-40, -30, -10, -10}, 3, 2},
      {"corners in any order", {-12, -18, -33, -27}, true, {-40, -30, -10, -10}, 3, 2},
      {"a diagonal below the square root of 0.1 lifts nothing", {1, 1, 1.2f, 1.2f}, false, {1, 1, 1.2f, 1.2f}, 0, 0},
      {"partly outside: the tiles inside", {-60, -60, -25, -25}, true, {-40, -40, -20, -20}, 2, 2},
      {"beside the world: no block", {50, -20, 60, 0}, false, {40, -20, 40, 10}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) Tile(x, y) = TileWord(0, 1 + x + 8 * y);
    editor.floatingBlock.Free();
    editor.dirty = false;  // the last case discarded its block
    GameRect rect = c.rect;
    editor.CopyTilesToFloatingBlock(rect, true);
    EXPECT_EQ(editor.floatingBlock.Exists(), c.block);
    EXPECT_FLOAT_EQ(rect.minX, c.after.minX);
    EXPECT_FLOAT_EQ(rect.minY, c.after.minY);
    EXPECT_FLOAT_EQ(rect.maxX, c.after.maxX);
    EXPECT_FLOAT_EQ(rect.maxY, c.after.maxY);
    if (!c.block) continue;
    EXPECT_EQ(editor.floatingBlock.width, c.width);
    EXPECT_EQ(editor.floatingBlock.height, c.height);
    EXPECT_EQ(editor.floatingBlock.layerCount, 2);
    const int x0 = static_cast<int>((rect.minX + 40) / 10), y0 = static_cast<int>((rect.minY + 40) / 10);
    EXPECT_EQ(editor.floatingBlock.At(0, 0, 0).set1, 1 + x0 + 8 * y0);
    EXPECT_TRUE(Tile(x0, y0).IsEmpty());
    EXPECT_FALSE(editor.dirty);
    editor.DiscardFloatingBlock();
  }
}

TEST_F(TileTest, TheBlockFollowsTheMouseAndLandsSnapped) {
  Start();
  Tile(1, 1) = TileWord(0, 3);
  Tile(2, 2) = TileWord(0, 4);
  GameRect rect{-25, -25, -15, -15};
  editor.CopyTilesToFloatingBlock(rect, true);
  // Dragged by (+3T, -2T) plus a little, unsnapped while the button is held.
  const Vector2 at = TileCentre(1, 1);
  Step(F().At(at).Press({EditorAction_Left}));
  Step(F().At(at + Vector2(31, -18), Vector2(31, -18)).Hold({EditorAction_Left}));
  EXPECT_FLOAT_EQ(editor.floatingBlock.position.x, -30 + 31);
  EXPECT_FLOAT_EQ(editor.floatingBlock.position.y, -30 - 18);
  Step(F().At(at + Vector2(31, -18)).Release({EditorAction_Left}));
  EXPECT_FLOAT_EQ(editor.floatingBlock.position.x, 0);
  EXPECT_FLOAT_EQ(editor.floatingBlock.position.y, -50);
  // Row -1 lies outside the world: its words are dropped.
  editor.CommitSelection();
  EXPECT_FALSE(editor.floatingBlock.Exists());
  EXPECT_EQ(Tile(5, 0), TileWord(0, 4));
  EXPECT_TRUE(Tile(4, 0).IsEmpty());
  EXPECT_TRUE(Tile(1, 1).IsEmpty());
  EXPECT_TRUE(editor.dirty);
}

TEST_F(TileTest, SnappingRoundsToTheNearestTileOnBothSidesOfTheOrigin) {
  // The block at the world origin O = (-40, -40) plus an offset.
  struct Case {
    float offset;
    float snapped;
  };
  for (const Case& c : {Case{14.9f, 10}, Case{15.1f, 20}, Case{-4.9f, 0}, Case{-5.1f, -10}}) {
    SCOPED_TRACE(c.offset);
    editor.floatingBlock.Free();
    editor.floatingBlock = TileBlock{1, 1, 1, 0, {TileWord(0, 1)}, Vector2(-40 + c.offset, -40)};
    EXPECT_FLOAT_EQ(editor.GetFloatingBlockSnapOffset().x, c.snapped - c.offset);
  }
  editor.floatingBlock.Free();
}

TEST_F(TileTest, PastingUsesTheEditedLayerAndTheCursor) {
  Tile(1, 1, 1) = TileWord(0, 8);
  editor.SetLayer(1);
  GameRect rect{-25, -25, -21, -21};
  editor.CopyTilesToFloatingBlock(rect, false);
  ASSERT_TRUE(editor.floatingBlock.Exists());
  EXPECT_EQ(editor.floatingBlock.firstLayer, 1);
  editor.CopyFloatingBlock();
  editor.CommitSelection();
  editor.SetLayer(0);
  struct Case {
    const char* name;
    bool crossLayer;
    bool corner;
    int layer;  // where the word lands
  };
  const Case cases[] = {
      {"cross-layer paste goes into the edited layer", true, false, 0},
      {"without it the word goes back to its layer", false, false, 1},
      {"to the corner: the upper-left tile centred on the cursor", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_enableCrossLayerPaste = c.crossLayer;
    g_pasteToCorner = c.corner;
    for (int l = 0; l < 2; ++l) Tile(5, 5, l) = GameTerrainTile{};
    const Vector2 q = TileCentre(5, 5);
    editor.PasteFloatingBlock(editor.GetPastePosition(q));
    EXPECT_EQ(editor.floatingBlock.firstLayer, c.layer);
    EXPECT_TRUE(editor.IsInFloatingBlock(q));
    editor.CommitFloatingBlock();
    EXPECT_EQ(Tile(5, 5, c.layer), TileWord(0, 8));
  }
  // The clipboard is unchanged: a second paste works, the first one commits.
  EXPECT_TRUE(editor.tileClipboard.Exists());
  editor.PasteFloatingBlock(editor.GetPastePosition(TileCentre(6, 6)));
  editor.PasteFloatingBlock(editor.GetPastePosition(TileCentre(7, 7)));
  editor.CommitFloatingBlock();
  EXPECT_EQ(Tile(6, 6, 0), TileWord(0, 8));
  EXPECT_EQ(Tile(7, 7, 0), TileWord(0, 8));
  // A block of all layers keeps its layers.
  Tile(0, 0, 0) = TileWord(0, 1);
  Tile(0, 0, 1) = TileWord(0, 2);
  rect = {-39, -39, -31, -31};
  editor.CopyTilesToFloatingBlock(rect, true);
  editor.CopyFloatingBlock();
  editor.CommitSelection();
  g_enableCrossLayerPaste = true;
  editor.SetLayer(1);
  editor.PasteFloatingBlock(editor.GetPastePosition(TileCentre(2, 6)));
  editor.CommitFloatingBlock();
  EXPECT_EQ(Tile(2, 6, 0), TileWord(0, 1));
  EXPECT_EQ(Tile(2, 6, 1), TileWord(0, 2));
}

TEST_F(TileTest, TheEyedropperReadsTheBlockOrTheTerrain) {
  Start();
  Tile(1, 1) = TileWord(0, 12);
  Tile(1, 1).atlas = 5;
  editor.currentTileSet = 0;
  Step(F().At(TileCentre(1, 1)).Hold({EditorAction_Ctrl}).Press({EditorAction_Left}));
  EXPECT_EQ(editor.currentTileSet, 12);
  EXPECT_EQ(editor.currentAtlasCell, 5);
  editor.currentAtlasCell = 0;
  Tile(3, 3) = TileWord(0, 44);
  Tile(3, 3).atlas = 6;
  GameRect rect{-11, -11, -9, -9};
  editor.CopyTilesToFloatingBlock(rect, true);
  Step(F().At(TileCentre(3, 3)).Hold({EditorAction_Ctrl}).Press({EditorAction_Left}));
  EXPECT_EQ(editor.currentTileSet, 44);
  EXPECT_EQ(editor.currentAtlasCell, 0);
}

// Over a lifted 3 x 3 block the eyedropper reads the block tile under the
// cursor, in the edited layer when the block holds it, else in its one
// stored layer. Every tile holds its own set: (x, y) on layer l holds
// 10 y + x + 40 l.
TEST_F(TileTest, TheEyedropperReadsTheBlockTileUnderTheCursor) {
  struct Case {
    const char* name;
    bool allLayers;  // the block holds both layers, else the edited layer only
    int layer;       // edited while lifting and picking
    Vector2 at;
    int set;
  };
  const Case cases[] = {
      {"the lower-left tile", true, 0, TileCentre(1, 1), 11},
      {"the middle row, right column", true, 0, TileCentre(3, 2), 23},
      {"the top row, middle column", true, 0, TileCentre(2, 3), 32},
      {"the top row in the edited layer 1", true, 1, TileCentre(2, 3), 72},
      {"on the block's top edge: the top row", true, 0, Vector2(-15, 0), 32},
      {"on the block's right edge: the right column", true, 0, Vector2(0, -15), 23},
      {"a block of layer 1 only, edited in layer 1", false, 1, TileCentre(3, 2), 63},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int l = 0; l < 2; ++l)
      for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 3; ++y) Tile(x, y, l) = TileWord(0, 10 * y + x + 40 * l);
    editor.SetLayer(c.layer);
    GameRect rect{-29, -29, -1, -1};  // tiles 1..3 both ways
    editor.CopyTilesToFloatingBlock(rect, c.allLayers);
    ASSERT_EQ(editor.floatingBlock.height, 3);
    editor.currentTileSet = 0;
    Step(F().At(c.at).Hold({EditorAction_Ctrl}).Press({EditorAction_Left}));
    EXPECT_EQ(editor.currentTileSet, c.set);
    EXPECT_TRUE(editor.floatingBlock.Exists()) << "the pick keeps the block";
    editor.CommitFloatingBlock();
  }
}

TEST_F(TileTest, DeleteKeepsTheLiftedTilesInTheClipboardAndXDropsThem) {
  Start();
  Tile(1, 1) = TileWord(0, 3);
  GameRect rect{-25, -25, -21, -21};
  editor.CopyTilesToFloatingBlock(rect, true);
  Step(F().At(Vector2(1000, 1000)).Press({EditorAction_Delete}));
  EXPECT_FALSE(editor.floatingBlock.Exists());
  EXPECT_TRUE(Tile(1, 1).IsEmpty());
  ASSERT_TRUE(editor.tileClipboard.Exists());
  EXPECT_EQ(editor.tileClipboard.At(0, 0, 0), TileWord(0, 3));
  // Delete with nothing selected empties both clipboards.
  editor.stubClipboard.push_back(GameObjectStub{});
  Step(F().At(Vector2(1000, 1000)).Press({EditorAction_Delete}));
  EXPECT_FALSE(editor.tileClipboard.Exists());
  EXPECT_TRUE(editor.stubClipboard.empty());
  // X removes a lifted block from the world.
  Tile(2, 2) = TileWord(0, 3);
  rect = {-15, -15, -11, -11};
  editor.CopyTilesToFloatingBlock(rect, true);
  const int slot = editor.undoCurrent;
  Step(F().At(TileCentre(2, 2)).Press({EditorAction_EraseOrDelete}));
  EXPECT_FALSE(editor.floatingBlock.Exists());
  EXPECT_TRUE(Tile(2, 2).IsEmpty());
  EXPECT_EQ(editor.undoCurrent, slot + 1);
}

}  // namespace
