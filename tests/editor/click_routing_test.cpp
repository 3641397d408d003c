// Clicks on the editor's screen parts as the window system delivers them:
// SDL button events through the event translation and the engine's message
// handler (the dialog first, the input manager after), then the input
// manager's step and the editor's. A click whose press and release fall
// between two steps (a normal click on a slow frame) acts where it lands, as
// one held over a step does, and never edits the world under the palette, a
// toolbar button or the file prompt.
#include <string>
#include <vector>

#include "engine/core/game_camera.h"
#include "engine/core/object_group.h"
#include "tests/editor/routed_input_fixture.h"

namespace {

class ClickRoutingTest : public RoutedInputTest {};

// 1280 x 720: the tile palette's cells are 18.75 pixels square from
// (976, 557.5), the object palette's 37.5 from (976, 482.5).
constexpr int kTileEntry21X = 976 + 5 * 19 + 4, kTileEntry21Y = 558 + 19 + 9;  // row 1, column 5
constexpr int kObjectEntry3X = 976 + 3 * 37 + 18, kObjectEntry3Y = 483 + 18;    // row 0, column 3

TEST_F(ClickRoutingTest, AClickOnThePalettePicksAndLeavesTheWorldUnderIt) {
  // The world under the palette (the cursor maps to (0, 0) without a camera)
  // holds a record there and tile (4, 4) of set 3; a Shift line would run
  // from (-25, -25).
  struct Case {
    const char* name;
    bool quick;
    bool tileMode;
    bool shift;
    bool blockEdit;
    bool floatingBlock;  // tile (1, 1) lifted before the click
    int tileSet, objectType;  // current after the click
  };
  const Case cases[] = {
      {"a quick click on a tile entry picks it", true, true, false, false, false, 21, 1},
      {"a held click on a tile entry picks it", false, true, false, false, false, 21, 1},
      // Shift picks no entry, but the press still belongs to the palette.
      {"a quick Shift click draws no line under the palette", true, true, true, false, false, 0, 1},
      {"a held Shift click with block edit erases nothing", false, true, true, true, false, 0, 1},
      {"a quick click beside a floating block keeps it floating", true, true, false, false, true, 21, 1},
      {"a quick click on an object entry picks it and selects nothing under it", true, false, false, false, false,
       0, 3},
      {"a quick click on an object entry keeps the block floating", true, false, false, false, true, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.CommitSelection();
    editor.SaveUndoCheckpoint(true);
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row) T().GetPatch(col, row)->stubs.clear();
    AddStub(Vector2(0.5f, 0.5f));
    Tile(4, 4).set1 = 3;
    Tile(1, 1).set1 = 6;
    editor.SetLayer(c.tileMode ? 0 : 2);
    editor.currentTileSet = 0;
    editor.currentObjectType = 1;
    g_blockEdit = c.blockEdit;
    if (c.floatingBlock) {
      GameRect rect{-29, -29, -21, -21};
      editor.CopyTilesToFloatingBlock(rect, true);
      ASSERT_TRUE(editor.floatingBlock.Exists());
    }
    if (c.shift) input.OnKeyMessage(platform::VK_SHIFT, true);
    Step();
    editor.lineAnchor = Vector2(-25, -25);
    const std::string world = World();
    const int slot = editor.undoCurrent;

    if (c.tileMode) {
      Click(kTileEntry21X, kTileEntry21Y, c.quick);
    } else {
      Click(kObjectEntry3X, kObjectEntry3Y, c.quick);
    }
    if (c.shift) input.OnKeyMessage(platform::VK_SHIFT, false);
    EXPECT_EQ(editor.currentTileSet, c.tileSet);
    EXPECT_EQ(editor.currentObjectType, c.objectType);
    EXPECT_TRUE(World() == world) << "the world under the palette changed";
    EXPECT_EQ(editor.undoCurrent, slot) << "the click wrote an undo slot";
    EXPECT_EQ(editor.floatingBlock.Exists(), c.floatingBlock);
    EXPECT_TRUE(editor.selection.empty());
    EXPECT_FALSE(editor.tilePalettePicking || editor.objectPalettePicking) << "the pick outlived the release";
  }
}

// The cursor moved on after the button went down, before the step: the
// palette is picked (or not) where the press was.
TEST_F(ClickRoutingTest, APressPicksThePaletteWhereItWentDownNotWhereTheCursorWent) {
  struct Case {
    const char* name;
    bool tileMode;
    bool onPalette;  // the press on an entry and the cursor off it at the step, or the reverse
    int button;
    int tileSet, objectType;  // current after the click
    bool rectangle;           // a right press started a selection rectangle
  };
  const Case cases[] = {
      {"a left press on a tile entry, the cursor gone", true, true, SDL_BUTTON_LEFT, 21, 1, false},
      {"a left press beside the palette, the cursor on a tile entry", true, false, SDL_BUTTON_LEFT, 0, 1, false},
      {"a left press on an object entry, the cursor gone", false, true, SDL_BUTTON_LEFT, 0, 3, false},
      {"a left press beside the palette, the cursor on an object entry", false, false, SDL_BUTTON_LEFT, 0, 1, false},
      {"a right press on a tile entry starts no rectangle", true, true, SDL_BUTTON_RIGHT, 0, 1, false},
      {"a right press beside the palette starts one", true, false, SDL_BUTTON_RIGHT, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.currentTileSet = 0;
    editor.currentObjectType = 1;
    editor.SetLayer(c.tileMode ? 0 : 2);
    const int entryX = c.tileMode ? kTileEntry21X : kObjectEntry3X, entryY = c.tileMode ? kTileEntry21Y : kObjectEntry3Y;
    MoveCursor(c.onPalette ? entryX : 640, c.onPalette ? entryY : 300);
    Step();
    Deliver(true, c.button);
    MoveCursor(c.onPalette ? 640 : entryX, c.onPalette ? 300 : entryY);
    if (c.button == SDL_BUTTON_RIGHT) {
      Step();
      EXPECT_EQ(editor.rectangleSelecting, c.rectangle);
    }
    Deliver(false, c.button);
    Drain();
    EXPECT_EQ(editor.currentTileSet, c.tileSet);
    EXPECT_EQ(editor.currentObjectType, c.objectType);
    editor.CommitSelection();
  }
}

TEST_F(ClickRoutingTest, AQuickClickOnAToolbarButtonOrThePromptActsThereOnly) {
  ASSERT_TRUE(T().SaveFile("other.2dt", SaveKind::Explicit));
  Tile(4, 4).set1 = 3;
  editor.dirty = true;
  editor.SaveUndoCheckpoint(true);
  GameRect rect{-29, -29, -21, -21};
  Tile(1, 1).set1 = 6;
  editor.CopyTilesToFloatingBlock(rect, true);
  const std::string world = World();
  const int slot = editor.undoCurrent;

  const platform::Point grid = Centre(gui.dialog, kEdGrid);
  g_showGrid = true;
  Click(grid.x, grid.y, true);
  EXPECT_FALSE(g_showGrid) << "the Grid button did not take the click";

  gui.ShowLoadFileDialog();
  ASSERT_TRUE(gui.IsModal());
  ASSERT_EQ(gui.Prompt().files, std::vector<std::string>{"other.2dt"});
  gui.PromptNameBox()->SetValue("x");
  const platform::Point listed = Centre(gui.promptDialog, kPromptFirstFile);
  Click(listed.x, listed.y, true);
  EXPECT_EQ(gui.PromptNameBox()->GetValue(), "other.2dt");
  const platform::Point cancel = Centre(gui.promptDialog, kPromptCancel);
  Click(cancel.x, cancel.y, true);
  EXPECT_FALSE(gui.IsModal());

  EXPECT_TRUE(World() == world) << "a click meant for the dialog changed the world";
  EXPECT_EQ(editor.undoCurrent, slot);
  EXPECT_TRUE(editor.floatingBlock.Exists()) << "a click meant for the dialog dropped the block";
}

// A gesture whose button or key goes up where the editor cannot see it: over
// the file prompt opened meanwhile (a click on Save As with the right button
// or M held), or while the window has lost the focus (the input manager is
// reset every frame then). Once the editor runs again the button is up, the
// rectangle selects nothing and follows the cursor no more, and the move of
// the player keeps its undo step.
TEST_F(ClickRoutingTest, AGestureLetGoWhereTheEditorCannotSeeItEndsThere) {
  enum class Lost { OverThePromptThenEscape, OverThePromptThenCancel, AtAFocusLoss };
  struct Case {
    const char* name;
    bool rectangle;  // the right button's rectangle, else M
    Lost lost;
  };
  const Case cases[] = {
      {"a rectangle let go over the prompt, closed with Escape", true, Lost::OverThePromptThenEscape},
      {"a rectangle let go over the prompt, closed with Cancel", true, Lost::OverThePromptThenCancel},
      {"a rectangle dropped at a focus loss", true, Lost::AtAFocusLoss},
      {"M let go over the prompt, closed with Escape", false, Lost::OverThePromptThenEscape},
      {"M let go over the prompt, closed with Cancel", false, Lost::OverThePromptThenCancel},
      {"M dropped at a focus loss", false, Lost::AtAFocusLoss},
  };
  control.hasPlayer = true;
  const int button = EditorAction_Right, m = EditorAction_MovePlayer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.CommitSelection();
    editor.SetLayer(0);
    // The cursor maps to (0, 0), in tile (4, 4), without a camera.
    Tile(4, 4).set1 = 3;
    editor.dirty = true;
    MoveCursor(640, 300);
    Step();
    const std::string world = World();
    if (c.rectangle) {
      Deliver(true, SDL_BUTTON_RIGHT);
    } else {
      Key(SDL_SCANCODE_M, true);
    }
    Step();
    Step();
    ASSERT_TRUE(c.rectangle ? editor.rectangleSelecting : input.actions[m].held);
    const int slot = editor.undoCurrent;
    if (c.lost == Lost::AtAFocusLoss) {
      input.Reset();
    } else {
      const platform::Point save = Centre(gui.dialog, kEdSave);
      Click(save.x, save.y, true);
      ASSERT_TRUE(gui.IsModal());
      if (c.rectangle) {
        Deliver(false, SDL_BUTTON_RIGHT);
      } else {
        Key(SDL_SCANCODE_M, false);
      }
      Step();
      if (c.lost == Lost::OverThePromptThenEscape) {
        Key(SDL_SCANCODE_ESCAPE, true);
        Key(SDL_SCANCODE_ESCAPE, false);
        Drain();
      } else {
        const platform::Point cancel = Centre(gui.promptDialog, kPromptCancel);
        Click(cancel.x, cancel.y, true);
      }
      ASSERT_FALSE(gui.IsModal());
    }
    MoveCursor(640, 300);
    Drain();
    EXPECT_FALSE(input.actions[button].held) << "the right button still counts as held";
    EXPECT_FALSE(input.actions[m].held) << "M still counts as held";
    EXPECT_FALSE(editor.rectangleSelecting) << "the rectangle still follows the cursor";
    EXPECT_FALSE(editor.floatingBlock.Exists()) << "tiles were lifted";
    EXPECT_FALSE(editor.HasSelection());
    EXPECT_EQ(World(), world) << "the world under the rectangle changed";
    const int taken = (editor.undoCurrent - slot + kUndoSlotCount) % kUndoSlotCount;
    EXPECT_EQ(taken, c.rectangle ? 0 : 1) << "undo steps taken after the gesture went up";
  }
}

// The mouse moved quickly, the left button went down, and the cursor moved
// on, all between two steps: the stroke is cut from the pixel where the
// button went down (the press message's), not from where the last step saw
// the cursor.
TEST_F(ClickRoutingTest, AStrokeStartsAtThePixelWhereTheButtonWentDown) {
  // A camera at the origin showing the whole world.
  GameCamera* camera = new GameCamera(XForm2(), 1.0f, 160.0f, 1.0f, 100.0f);
  g_camera = camera;
  camera->PrepareForRender(XForm2(), 160.0f);
  const auto world = [&](int x, int y) {
    return camera->ClientToWorld(static_cast<float>(x), static_cast<float>(y), g_screenWidth, g_screenHeight);
  };
  const int y = 300, before = 460, press = 644, after = 820;
  int tx, ty, pressTile, afterTile, beforeTile;
  ASSERT_TRUE(T().WorldToTile(world(before, y), beforeTile, ty));
  ASSERT_TRUE(T().WorldToTile(world(press, y), pressTile, ty));
  ASSERT_TRUE(T().WorldToTile(world(after, y), afterTile, tx));
  ASSERT_GE(pressTile - beforeTile, 2);
  ASSERT_GE(afterTile - pressTile, 2);
  MoveCursor(before, y);
  Step();
  Step();
  MoveCursor(press, y);
  Deliver(true);
  MoveCursor(after, y);
  Step();
  Deliver(false);
  Step();
  Step();
  for (int x = beforeTile + 1; x < pressTile; ++x) EXPECT_TRUE(Tile(x, ty).IsEmpty()) << "tile " << x << " was cut";
  for (int x = pressTile + 1; x < afterTile; ++x) EXPECT_TRUE(Tile(x, ty).IsSplit()) << "tile " << x << " not cut";
  g_camera = nullptr;
  camera->Destroy();
  g_objectGroup.DeleteDestroyed();
}

}  // namespace
