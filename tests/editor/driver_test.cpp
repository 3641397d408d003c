// The editor's per-step driver: the selection rectangle's starts, cancels
// and clicks, keys gated by the attribute box, layer keys, the player under
// M, save and load, Shift copy and paste, a modal dialog; the level reset's
// and the shutdown's handling of the editor's edits.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "engine/core/console_variable.h"
#include "engine/core/game_message_window.h"
#include "engine/core/object_group.h"
#include "platform/file_io.h"
#include "tests/editor/editor_fixture.h"

namespace fs = std::filesystem;

namespace {

using DriverTest = EditorTest;

TEST_F(DriverTest, TheRectangleStartsOnlyOffThePaletteAndTheSelection) {
  Start();
  GameObjectStub& s = AddStub(Vector2(-25, -25));
  // Over the palette (its first entry is on it too).
  dialog.tilePick = 0;
  Step(F().At(Vector2(0, 0)).Press({EditorAction_Right}));
  EXPECT_FALSE(editor.rectangleSelecting);
  Step(F().At(Vector2(0, 0)).Release({EditorAction_Right}));
  dialog.tilePick = -1;
  // Over the selection: the selection can be dragged with the right button.
  editor.selection = {&s};
  Step(F().At(s.GetPosition()).Press({EditorAction_Right}));
  EXPECT_FALSE(editor.rectangleSelecting);
  EXPECT_EQ(editor.selection.size(), 1u);
  Step(F().At(s.GetPosition() + Vector2(1, 0), Vector2(1, 0)).Hold({EditorAction_Right}));
  EXPECT_FLOAT_EQ(s.x, -24);
  Step(F().At(s.GetPosition()).Release({EditorAction_Right}));
  // Elsewhere it starts and drops the selection.
  Step(F().At(Vector2(5, 5)).Press({EditorAction_Right}));
  EXPECT_TRUE(editor.rectangleSelecting);
  EXPECT_TRUE(editor.selection.empty());
  // The left button cancels it without selecting anything.
  Step(F().At(Vector2(-30, -30)).Hold({EditorAction_Right}).Press({EditorAction_Left}));
  EXPECT_FALSE(editor.rectangleSelecting);
  EXPECT_FALSE(editor.HasSelection());
}

TEST_F(DriverTest, ARectangleIsFinishedOrCancelledInTheStepItStarts) {
  Start();
  editor.SetLayer(2);
  GameObjectStub& s = AddStub(Vector2(-25, -25));
  // A right press with the left button held starts and cancels at once.
  Step(F().At(s.GetPosition()).Hold({EditorAction_Left}).Press({EditorAction_Right}));
  EXPECT_FALSE(editor.rectangleSelecting);
  EXPECT_FALSE(editor.HasSelection());
  Step(F().At(s.GetPosition()).Release({EditorAction_Left}));
  // A right click whose press and release fall between two steps finishes
  // at once and selects the record under it.
  Step(F().At(s.GetPosition() + Vector2(0.5f, 0.5f)).Click({EditorAction_Right}));
  EXPECT_FALSE(editor.rectangleSelecting);
  EXPECT_EQ(editor.selection, std::vector<GameObjectStub*>{&s});
}

TEST_F(DriverTest, KeysAreTextWhileTheAttributeBoxHasTheFocus) {
  Start();
  struct Case {
    const char* name;
    int action;
    std::function<bool(DriverTest&)> changed;
  };
  const std::vector<Case> cases = {
      {"G toggles the grid", EditorAction_Grid, [](DriverTest&) { return !g_showGrid; }},
      {"B toggles block edit", EditorAction_BlockEdit, [](DriverTest&) { return g_blockEdit; }},
      {"3 selects the records", EditorAction_StubLayer, [](DriverTest& t) { return !t.editor.tileMode; }},
      {"D steps the tile set", EditorAction_Forward, [](DriverTest& t) { return t.editor.currentTileSet == 1; }},
      {"Delete empties the clipboard", EditorAction_Delete,
       [](DriverTest& t) { return t.editor.stubClipboard.empty(); }},
  };
  for (bool focused : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (focused ? ", focused" : ""));
      g_showGrid = true;
      g_blockEdit = false;
      editor.SetLayer(0);
      editor.currentTileSet = 0;
      editor.stubClipboard.assign(1, GameObjectStub{});
      dialog.focused = focused;
      Step(F().At(Vector2(1000, 1000)).Press({c.action}));
      EXPECT_EQ(c.changed(*this), !focused);
    }
  }
}

TEST_F(DriverTest, LayerKeysAndSetLayer) {
  Start();
  struct Case {
    const char* name;
    int action;
    bool tileMode;
    int layer;
  };
  const Case cases[] = {
      {"key 1 selects the background layer 1", EditorAction_Layer1, true, 1},
      {"key 2 selects the foreground layer 0", EditorAction_Layer0, true, 0},
      {"key 3 selects the records and keeps the layer", EditorAction_StubLayer, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Step(F().At(Vector2(1000, 1000)).Press({c.action}));
    EXPECT_EQ(editor.tileMode, c.tileMode);
    EXPECT_EQ(editor.currentLayer, c.layer);
    EXPECT_EQ(editor.EditedTileLayer(), c.tileMode ? c.layer : -1);
  }
  editor.SetLayer(1);
  editor.SetLayer(7);
  EXPECT_FALSE(editor.tileMode);
  EXPECT_EQ(editor.currentLayer, 1);
}

TEST_F(DriverTest, MMovesThePlayerAndTheStartAndSnapsOnRelease) {
  Start();
  EditorTestControl control;
  g_gameControl = &control;
  // Without a player M moves nothing; the release still checkpoints.
  T().startPosition = Vector2(1, 2);
  Step(F().At(Vector2(3, 4)).Press({EditorAction_MovePlayer}));
  EXPECT_EQ(T().startPosition, Vector2(1, 2));
  const int slot = editor.undoCurrent;
  Step(F().At(Vector2(3, 4)).Release({EditorAction_MovePlayer}));
  EXPECT_EQ(editor.undoCurrent, slot + 1);
  // With one it follows the cursor, then lands on the 2.5-unit grid.
  control.hasPlayer = true;
  Step(F().At(Vector2(3.6f, -1.4f)).Press({EditorAction_MovePlayer}));
  EXPECT_EQ(control.player.GetXFormLocal().GetPosition(), Vector2(3.6f, -1.4f));
  EXPECT_EQ(T().startPosition, Vector2(3.6f, -1.4f));
  control.player.UpdateTransforms();  // the step's transform update
  Step(F().At(Vector2(3.6f, -1.4f)).Release({EditorAction_MovePlayer}));
  EXPECT_FLOAT_EQ(control.player.GetPosWorld().x, 2.5f);
  EXPECT_FLOAT_EQ(control.player.GetPosWorld().y, -2.5f);
  g_gameControl = nullptr;
}

TEST_F(DriverTest, ShiftCopyAndPasteNeedAPatchUnderTheCursor) {
  Start();
  Tile(1, 1).set1 = 5;
  AddStub(Vector2(-25, -25));
  // Outside the world nothing happens.
  Step(F().At(Vector2(100, 0)).Hold({EditorAction_Ctrl, EditorAction_Shift}).Press({EditorAction_Copy}));
  EXPECT_FALSE(editor.HasSelection());
  EXPECT_FALSE(editor.tileClipboard.Exists());
  // Over a patch: the whole patch with its records.
  Step(F().At(Vector2(-5, -5)).Hold({EditorAction_Ctrl, EditorAction_Shift}).Press({EditorAction_Copy}));
  ASSERT_TRUE(editor.floatingBlock.Exists());
  EXPECT_EQ(editor.floatingBlock.width, 4);
  EXPECT_EQ(editor.floatingBlock.layerCount, 2);
  EXPECT_EQ(editor.selection.size(), 1u);
  ASSERT_TRUE(editor.tileClipboard.Exists());
  EXPECT_EQ(editor.stubClipboard.size(), 1u);
  // Shift paste outside the world does nothing; over a patch it goes to its centre.
  Step(F().At(Vector2(100, 0)).Hold({EditorAction_Ctrl, EditorAction_Shift}).Press({EditorAction_Paste}));
  EXPECT_EQ(StubCount(), 1);
  Step(F().At(Vector2(25, 25)).Hold({EditorAction_Ctrl, EditorAction_Shift}).Press({EditorAction_Paste}));
  EXPECT_EQ(StubCount(), 2);
  EXPECT_FLOAT_EQ(editor.floatingBlock.position.x, 0);
  EXPECT_FLOAT_EQ(editor.floatingBlock.position.y, 0);
  editor.CommitSelection();
  EXPECT_EQ(Tile(5, 5).set1, 5);
  EXPECT_EQ(Tile(1, 1).set1, 5);
  // Over patch (1, 0) the block is that patch: tiles 4..7, 0..3, its corner at (0, -40).
  Step(F().At(Vector2(15, -25)).Hold({EditorAction_Ctrl, EditorAction_Shift}).Press({EditorAction_Copy}));
  ASSERT_TRUE(editor.floatingBlock.Exists());
  EXPECT_FLOAT_EQ(editor.floatingBlock.position.x, 0);
  EXPECT_FLOAT_EQ(editor.floatingBlock.position.y, -40);
}

TEST_F(DriverTest, SaveAndLoadKeys) {
  Start();
  g_terrainFilename = "world.2dt";
  Tile(2, 2).set1 = 9;
  editor.dirty = true;
  Step(F().At(Vector2(0, 0)).Hold({EditorAction_Ctrl}).Press({EditorAction_Save}));
  ASSERT_TRUE(fs::exists("world.2dt"));
  // Edits, then Ctrl+L: the edits are checkpointed first, so undo brings them back.
  Tile(2, 2).set1 = 4;
  editor.dirty = true;
  Step(F().At(Vector2(0, 0)).Hold({EditorAction_Ctrl}).Press({EditorAction_Load}));
  EXPECT_EQ(Tile(2, 2).set1, 9);
  const auto& lines = GameMessageWindow::GetInstance().GetLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2].text, "Loaded world file...");
  EXPECT_EQ(lines.back().text, "world.2dt");
  editor.Undo();
  EXPECT_EQ(Tile(2, 2).set1, 4);
  // A save that cannot be written prints the terrain's red line and no cyan line.
  g_terrainFilename = "no/such/folder/world.2dt";
  const std::size_t before = lines.size();
  world.messages.errors.clear();
  Step(F().At(Vector2(0, 0)).Hold({EditorAction_Ctrl}).Press({EditorAction_Save}));
  EXPECT_EQ(world.messages.errors.size(), 1u);
  EXPECT_EQ(lines.size(), before);
}

TEST_F(DriverTest, CtrlLOfAFileThatIsNoCompleteWorldFileIsRefusedAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(DriverTest&)> make;  // what lies at "terrainFilename"
  };
  const std::vector<Case> cases = {
      {"a text file", [](DriverTest&) { std::ofstream("world.2dt") << "not a world\n"; }},
      {"a world file cut in half",
       [](DriverTest& t) {
         std::vector<uint8_t> bytes = t.T().Encode();
         bytes.resize(bytes.size() / 2);
         ::WriteBytes("world.2dt", bytes);
       }},
      {"a folder in the file's place", [](DriverTest&) { fs::create_directory("world.2dt"); }},
  };
  Start();
  g_terrainFilename = "world.2dt";
  const auto& lines = GameMessageWindow::GetInstance().GetLines();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("world.2dt");
    c.make(*this);
    Tile(2, 2).set1 = 4;
    editor.dirty = true;
    const int current = editor.undoCurrent, newest = editor.undoNewest;
    const std::size_t lineCount = lines.size();
    world.messages.errors.clear();
    Step(F().At(Vector2(0, 0)).Hold({EditorAction_Ctrl}).Press({EditorAction_Load}));
    EXPECT_EQ(Tile(2, 2).set1, 4) << "the world was replaced";
    EXPECT_TRUE(editor.dirty) << "the edit no longer counts as unstored";
    EXPECT_EQ(editor.undoCurrent, current) << "the ring moved";
    EXPECT_EQ(editor.undoNewest, newest) << "the redo states were dropped";
    EXPECT_FALSE(SlotExists(current)) << "a checkpoint was written";
    EXPECT_TRUE(world.messages.AnyErrorContains("World not loaded from \"world.2dt\"")) << world.messages.errors.size();
    EXPECT_EQ(lines.size(), lineCount) << "a cyan line claims the load";
  }
  // A complete world file is loaded, the edits checkpointed first.
  fs::remove_all("world.2dt");
  Tile(2, 2).set1 = 9;
  ASSERT_TRUE(T().SaveFile("world.2dt"));
  Tile(2, 2).set1 = 4;
  Step(F().At(Vector2(0, 0)).Hold({EditorAction_Ctrl}).Press({EditorAction_Load}));
  EXPECT_EQ(Tile(2, 2).set1, 9);
  editor.Undo();
  EXPECT_EQ(Tile(2, 2).set1, 4);
}

TEST_F(DriverTest, ALoadWithNothingChangedStoresNoSecondCopyOfTheState) {
  g_terrainFilename = "world.2dt";
  Tile(2, 2).set1 = 9;
  ASSERT_TRUE(T().SaveFile("world.2dt"));
  Tile(2, 2) = GameTerrainTile{};
  Start();
  Tile(2, 2).set1 = 4;
  editor.dirty = true;
  editor.SaveUndoCheckpoint(true);
  // Nothing changed since that checkpoint: two undos go back two states.
  Step(F().At(Vector2(0, 0)).Hold({EditorAction_Ctrl}).Press({EditorAction_Load}));
  ASSERT_EQ(Tile(2, 2).set1, 9);
  editor.Undo();
  EXPECT_EQ(Tile(2, 2).set1, 4);
  editor.Undo();
  EXPECT_TRUE(Tile(2, 2).IsEmpty());
}

TEST_F(DriverTest, LoadingWhileABlockFloatsKeepsTheMovedBlockReachableByUndo) {
  g_terrainFilename = "world.2dt";
  Tile(1, 1).set1 = 5;
  ASSERT_TRUE(T().SaveFile("world.2dt"));
  Start();
  // A right drag over tile (1, 1) lifts it; a left drag moves it two tiles right.
  Step(F().At(Vector2(-29, -29)).Press({EditorAction_Right}));
  Step(F().At(Vector2(-21, -21), Vector2(8, 8)).Hold({EditorAction_Right}));
  Step(F().At(Vector2(-21, -21)).Release({EditorAction_Right}));
  ASSERT_TRUE(editor.floatingBlock.Exists());
  Step(F().At(Vector2(-25, -25)).Press({EditorAction_Left}));
  Step(F().At(Vector2(-5, -25), Vector2(20, 0)).Hold({EditorAction_Left}));
  Step(F().At(Vector2(-5, -25)).Release({EditorAction_Left}));
  ASSERT_TRUE(editor.floatingBlock.Exists());
  // A record placed while the block floats.
  Step(F().At(Vector2(15, 15)).Press({EditorAction_StubLayer}));
  Step(F().At(Vector2(15, 15)).Press({EditorAction_FillOrPlace}));
  ASSERT_EQ(StubCount(), 1);
  Step(F().At(Vector2(15, 15)).Hold({EditorAction_Ctrl}).Press({EditorAction_Load}));
  EXPECT_EQ(Tile(1, 1).set1, 5);
  EXPECT_EQ(StubCount(), 0);
  // Undo gives back the world as it was when Ctrl+L was pressed.
  Step(F().At(Vector2(15, 15)).Hold({EditorAction_Ctrl}).Press({EditorAction_Undo}));
  EXPECT_TRUE(Tile(1, 1).IsEmpty());
  EXPECT_EQ(Tile(3, 1).set1, 5);
  EXPECT_EQ(StubCount(), 1);
}

TEST_F(DriverTest, DestroyUninstallsOnlyTheEditorThatIsInstalled) {
  GameEditor second;
  second.Init();
  editor.Destroy();
  EXPECT_EQ(&GetTerrainEditorHooks(), &second);
  second.Destroy();
  EXPECT_NE(&GetTerrainEditorHooks(), &second);
  editor.Init();
}

TEST_F(DriverTest, ASnapStepTooLargeForAFloatDoesNotSnap) {
  // 3e38 tiles of 10 units overflow to infinity: no position or size snapping.
  g_editorSnapToGridSize = 3e38f;
  GameObjectStub& s = AddStub(Vector2(-23.3f, -21.7f), 1, Vector2(1.3f, 1.3f));
  editor.SelectStub(&s);
  Start();
  EXPECT_FLOAT_EQ(s.x, -23.3f);
  EXPECT_FLOAT_EQ(s.y, -21.7f);
  EXPECT_FLOAT_EQ(s.sx, 1.3f);
}

TEST_F(DriverTest, ClearingTheTerrainKeepsTheEditsReachableByUndo) {
  Start();
  Tile(2, 2).set1 = 4;
  editor.dirty = true;
  ASSERT_TRUE(ConsoleVariableTable::GetInstance().ExecuteLine("clearTerrain"));
  EXPECT_TRUE(Tile(2, 2).IsEmpty());
  editor.Undo();
  EXPECT_EQ(Tile(2, 2).set1, 4);
}

TEST_F(DriverTest, AModalDialogStopsTheEditor) {
  Start();
  editor.currentTileSet = 5;
  dialog.modal = true;
  Step(F().At(TileCentre(1, 1)).Press({EditorAction_FillOrPlace}));
  EXPECT_TRUE(Tile(1, 1).IsEmpty());
  dialog.modal = false;
  Step(F().At(TileCentre(1, 1)).Press({EditorAction_FillOrPlace}));
  EXPECT_FALSE(Tile(1, 1).IsEmpty());
}

// ---- the reset and the shutdown, with the program's editor ----

class EditorLifecycleTest : public ::testing::Test {
 public:
  EditorLifecycleTest() {
    saved.SaveAll(g_terrainFilename, g_autoSaveTerrain, g_gameControl, g_camera);
    g_camera = nullptr;
    g_gameControl = &control;
    g_autoSaveTerrain = true;
    g_terrainFilename = "world.2dt";
    g_editor.Init();
  }
  ~EditorLifecycleTest() override {
    g_editor.Destroy();
    g_editor.undoOldest = g_editor.undoNewest = g_editor.undoCurrent = 0;
    g_editor.ringStarted = false;
    g_editor.NoteAutoSave(true);
  }
  GameTerrainTile& Tile(int tx, int ty) { return *world->GetTileByCoords(tx, ty, 0); }
  // Leaves the editor: the reset auto-saves and reloads.
  void LeaveEditor() {
    control.previousMode = GameMode_Editor;
    control.mode = GameMode_Play;
    control.Reset();
  }

  SavedGlobals saved;
  WorkingFolder folder;
  SmallTerrain world;
  EditorTestControl control;
};

TEST_F(EditorLifecycleTest, AFailedAutoSaveKeepsTheEditsInTheWorld) {
  ASSERT_TRUE(world->SaveFile("world.2dt"));
  const std::vector<uint8_t> file = ReadBytes("world.2dt");
  Tile(1, 1).set1 = 6;
  // "world.2dt" becomes a folder's name: the auto-save cannot replace it.
  fs::remove("world.2dt");
  fs::create_directory("world.2dt");
  world.messages.errors.clear();
  LeaveEditor();
  EXPECT_EQ(Tile(1, 1).set1, 6);
  EXPECT_TRUE(world.messages.AnyErrorContains("World not reloaded: the edits could not be saved to \"world.2dt\"."));
  // Later resets keep it too, until a save succeeds.
  control.previousMode = control.mode = GameMode_Play;
  control.Reset();
  EXPECT_EQ(Tile(1, 1).set1, 6);
  fs::remove("world.2dt");
  LeaveEditor();
  EXPECT_EQ(Tile(1, 1).set1, 6);
  EXPECT_NE(ReadBytes("world.2dt"), file);
  control.previousMode = control.mode = GameMode_Play;
  Tile(1, 1).set1 = 2;
  control.Reset();
  EXPECT_EQ(Tile(1, 1).set1, 6);
}

TEST_F(EditorLifecycleTest, ShutdownCommitsTheBlockAndKeepsTheWorldWhenTheSaveFails) {
  g_editor.Update(F().At(Vector2(1000, 1000)));
  ASSERT_TRUE(fs::exists(GameEditor::UndoSlotPath(0)));
  Tile(1, 1).set1 = 6;
  GameRect rect{-25, -25, -21, -21};
  g_editor.CopyTilesToFloatingBlock(rect, true);
  ASSERT_TRUE(Tile(1, 1).IsEmpty());
  g_editor.Shutdown(true);
  EXPECT_EQ(Tile(1, 1).set1, 6);
  ASSERT_TRUE(fs::exists("world.2dt"));
  EXPECT_EQ(ReadBytes("world.2dt"), world->Encode());
  EXPECT_FALSE(fs::exists(GameEditor::UndoSlotPath(0)));

  // A save that fails keeps its newest slot, holding the edits, out of the
  // ring: in the working folder, since the world file's folder is missing.
  g_editor.Init();
  g_editor.Update(F().At(Vector2(1000, 1000)));
  const int newest = g_editor.undoCurrent;
  Tile(2, 2).set1 = 7;
  g_editor.dirty = true;
  g_terrainFilename = "no/such/folder/world.2dt";
  testing::internal::CaptureStderr();
  g_editor.Shutdown(true);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the edits are kept in \"world.kept-1.2dt\""), std::string::npos) << err;
  ASSERT_TRUE(fs::exists("world.kept-1.2dt"));
  EXPECT_EQ(ReadBytes("world.kept-1.2dt"), world->Encode());
  EXPECT_FALSE(fs::exists(GameEditor::UndoSlotPath(newest)));
}

TEST_F(EditorLifecycleTest, QuittingFromPlayAfterAFailedAutoSaveSavesOrKeepsTheWorld) {
  struct Case {
    const char* name;
    bool folderAtQuit;  // the missing folder has been made by the time of the quit
  };
  for (const Case& c : {Case{"the save at quit fails again: the newest slot is kept aside and named", false},
                        Case{"the save at quit succeeds: the edits are in the file, the undo files go", true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all("no");
    fs::remove_all("temp");
    g_editor.Init();
    g_editor.undoOldest = g_editor.undoNewest = g_editor.undoCurrent = 0;
    g_editor.ringStarted = false;
    // "terrainFilename" names a file in a folder that does not exist.
    g_terrainFilename = "no/such/world.2dt";
    g_editor.Update(F().At(Vector2(1000, 1000)));
    g_editor.currentTileSet = 6;
    g_editor.Update(F().At(Vector2(-25, -25)).Press({EditorAction_FillOrPlace}));
    ASSERT_EQ(Tile(1, 1).set1, 6);
    const std::string newest = GameEditor::UndoSlotPath(1);
    ASSERT_TRUE(fs::exists(newest));
    LeaveEditor();
    ASSERT_FALSE(fs::exists("no/such/world.2dt"));
    ASSERT_EQ(Tile(1, 1).set1, 6);
    if (c.folderAtQuit) fs::create_directories("no/such");
    testing::internal::CaptureStderr();
    g_editor.Shutdown(false);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.folderAtQuit) {
      EXPECT_EQ(ReadBytes("no/such/world.2dt"), world->Encode());
      EXPECT_FALSE(fs::exists(newest));
      EXPECT_EQ(err.find("kept"), std::string::npos) << err;
    } else {
      ASSERT_TRUE(fs::exists("world.kept-1.2dt"));
      EXPECT_EQ(ReadBytes("world.kept-1.2dt"), world->Encode());
      EXPECT_FALSE(fs::exists(newest));
      EXPECT_NE(err.find("The world was not saved to \"no/such/world.2dt\"; the edits are kept in \"world.kept-1.2dt\""),
                std::string::npos)
          << err;
    }
  }
}

TEST_F(EditorLifecycleTest, AQuitFromPlayWithTheEditsSavedWritesNothingAndRemovesTheUndoFiles) {
  g_editor.Update(F().At(Vector2(1000, 1000)));
  g_editor.currentTileSet = 6;
  g_editor.Update(F().At(Vector2(-25, -25)).Press({EditorAction_FillOrPlace}));
  ASSERT_TRUE(fs::exists(GameEditor::UndoSlotPath(1)));
  LeaveEditor();
  const std::vector<uint8_t> file = ReadBytes("world.2dt");
  ASSERT_FALSE(file.empty()) << "F4 did not save";
  // Play changes the world in memory (a dig); the quit must not save that.
  Tile(1, 1).set1 = 3;
  testing::internal::CaptureStderr();
  g_editor.Shutdown(false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadBytes("world.2dt"), file) << "the quit saved the played world";
  EXPECT_FALSE(fs::exists(GameEditor::UndoSlotPath(0)));
  EXPECT_FALSE(fs::exists(GameEditor::UndoSlotPath(1)));
}

TEST_F(EditorLifecycleTest, ASaveOrALoadAfterARefusedAutoSaveLetsTheResetReloadTheFileAgain) {
  struct Case {
    const char* name;
    int key;  // with Ctrl, "terrainFilename" then naming "good.2dt"
    int setAfter;
  };
  for (const Case& c : {Case{"Ctrl+S: the world is in the file", EditorAction_Save, 6},
                        Case{"Ctrl+L: the world is the file's", EditorAction_Load, 5}}) {
    SCOPED_TRACE(c.name);
    g_editor.NoteAutoSave(true);
    Tile(1, 1).set1 = 5;
    ASSERT_TRUE(world->SaveFile("good.2dt"));
    g_terrainFilename = "no/such/world.2dt";
    control.previousMode = control.mode = GameMode_Editor;
    g_editor.Update(F().At(Vector2(1000, 1000)));
    Tile(1, 1).set1 = 6;
    g_editor.dirty = true;
    LeaveEditor();
    ASSERT_EQ(Tile(1, 1).set1, 6);
    ASSERT_FALSE(g_editor.MayReloadWorld()) << "the refused auto-save was not noted";
    control.previousMode = GameMode_Play;
    control.mode = GameMode_Editor;
    control.Reset();
    g_terrainFilename = "good.2dt";
    g_editor.Update(F().At(Vector2(1000, 1000)).Hold({EditorAction_Ctrl}).Press({c.key}));
    ASSERT_EQ(Tile(1, 1).set1, c.setAfter);
    world.messages.errors.clear();
    EXPECT_TRUE(g_editor.MayReloadWorld());
    EXPECT_TRUE(world.messages.errors.empty());
  }
}

// A disk with no room left: every write of a save fails.
ssize_t NoSpaceWrite(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}

TEST_F(EditorLifecycleTest, EveryPathThatReplacesTheWorldKeepsTheEditsSomewhereTheUserIsTold) {
  // Each path runs with the world file's save refused ("terrainFilename" in
  // a folder that does not exist) and, where stated, the undo files' writes
  // too. Afterwards the edit (patch (0, 0) filled with set 6, not yet
  // checkpointed) is in memory with a red line, one undo away, or in the
  // kept file that stderr names. Only a clear that went through the
  // console says so on the console.
  enum Where { kMemory, kUndo, kNamedFile };
  struct Case {
    const char* name;
    bool undoWritesFail;
    std::function<void(EditorLifecycleTest&)> act;
    Where where;
    const char* stderrHas;  // with kNamedFile
    bool saysCleared = false;
  };
  // The edit lifted into a floating block first: its tiles are empty in the
  // world until the block is written back.
  auto lifted = [](void (*then)()) {
    return [then](EditorLifecycleTest& t) {
      GameRect rect{-25, -25, -21, -21};
      g_editor.CopyTilesToFloatingBlock(rect, true);
      ASSERT_TRUE(g_editor.floatingBlock.Exists());
      ASSERT_TRUE(t.Tile(1, 1).IsEmpty());
      then();
    };
  };
  auto ctrl = [](int action) {
    return [action](EditorLifecycleTest&) {
      g_editor.Update(F().At(Vector2(1000, 1000)).Hold({EditorAction_Ctrl}).Press({action}));
    };
  };
  auto reset = [](GameMode from, GameMode to) {
    return [from, to](EditorLifecycleTest& t) {
      t.LeaveEditor();
      t.control.previousMode = from;
      t.control.mode = to;
      t.control.Reset();
    };
  };
  const std::vector<Case> cases = {
      {"Ctrl+S refused", false, ctrl(EditorAction_Save), kMemory, nullptr},
      {"Ctrl+L: the edits are stored first", false, ctrl(EditorAction_Load), kUndo, nullptr},
      {"Ctrl+L with the undo files refused too: the load is refused", true, ctrl(EditorAction_Load), kMemory,
       nullptr},
      {"Clear: the edits are stored first", false, [](EditorLifecycleTest&) { g_editor.ClearWorld(); }, kUndo,
       nullptr},
      {"Clear with the undo files refused too: the clear is refused", true,
       [](EditorLifecycleTest&) { g_editor.ClearWorld(); }, kMemory, nullptr},
      {"Clear with the edit in a floating block: the block is written back and stored first", false,
       lifted([] { g_editor.ClearWorld(); }), kUndo, nullptr},
      {"clearTerrain: the edits are stored first", false,
       [](EditorLifecycleTest&) { ConsoleVariableTable::GetInstance().ExecuteLine("clearTerrain"); }, kUndo, nullptr,
       true},
      {"clearTerrain with the undo files refused too: the clear is refused", true,
       [](EditorLifecycleTest&) { ConsoleVariableTable::GetInstance().ExecuteLine("clearTerrain"); }, kMemory,
       nullptr},
      {"F4 to play with the auto-save refused", false, [](EditorLifecycleTest& t) { t.LeaveEditor(); }, kMemory,
       nullptr},
      {"F4 back to the editor after that", false, reset(GameMode_Play, GameMode_Editor), kMemory, nullptr},
      {"a level reset in play after that", false, reset(GameMode_Play, GameMode_Play), kMemory, nullptr},
      {"quit from the editor with the auto-save refused", false,
       [](EditorLifecycleTest&) { g_editor.Shutdown(true); }, kNamedFile, "the edits are kept in"},
      {"quit from play after F4, the save refused again", false,
       [](EditorLifecycleTest& t) {
         t.LeaveEditor();
         g_editor.Shutdown(false);
       },
       kNamedFile, "the edits are kept in"},
      {"quit from the editor with the undo files refused too", true,
       [](EditorLifecycleTest&) { g_editor.Shutdown(true); }, kMemory,
       "its last edits could not be stored in the undo files; the world before them is kept in"},
  };
  platform::FileSyscalls full = platform::RealFileSyscalls();
  full.write = &NoSpaceWrite;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("temp");
    g_terrainFilename = "no/such/world.2dt";
    control.previousMode = control.mode = GameMode_Editor;
    g_editor.Init();
    g_editor.undoOldest = g_editor.undoNewest = g_editor.undoCurrent = 0;
    g_editor.ringStarted = false;
    g_editor.NoteAutoSave(true);
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) Tile(x, y) = GameTerrainTile{};
    g_editor.Update(F().At(Vector2(1000, 1000)));
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) Tile(x, y).set1 = 6;
    g_editor.dirty = true;
    if (c.undoWritesFail) GameTerrain::SetSaveSyscalls(&full);
    world.messages.errors.clear();
    world.messages.console.clear();
    testing::internal::CaptureStderr();
    c.act(*this);
    const std::string err = testing::internal::GetCapturedStderr();
    GameTerrain::SetSaveSyscalls(nullptr);
    if (c.stderrHas) { EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err; }
    const auto& console = world.messages.console;
    EXPECT_EQ(std::find(console.begin(), console.end(), "Terrain cleared.") != console.end(), c.saysCleared);
    switch (c.where) {
      case kMemory:
        EXPECT_EQ(Tile(1, 1).set1, 6);
        EXPECT_FALSE(world.messages.errors.empty());
        break;
      case kUndo:
        EXPECT_NE(Tile(1, 1).set1, 6);
        g_editor.Undo();
        EXPECT_EQ(Tile(1, 1).set1, 6);
        break;
      case kNamedFile: {
        const std::string kept = "kept in \"";
        const std::size_t at = err.find(kept);
        ASSERT_NE(at, std::string::npos) << err;
        const std::size_t from = at + kept.size();
        const std::string named = err.substr(from, err.find('"', from) - from);
        EXPECT_EQ(ReadBytes(named), world->Encode()) << named;
        break;
      }
    }
  }
}

// ---- a refused auto-save with no undo slot holding the edits ----

using NoSlotForTheEditsTest = EditorLifecycleTest;

// The disk is full when the editor is left: the auto-save and the undo
// checkpoint are both refused, so the edits are only in memory and the
// newest slot holds the world before them. Resets keep the world in memory
// (the older slot would lose the edits), and once play has changed it a
// quit from play saves it nowhere, neither in the world file nor in the
// ring, even with room on the disk again; stderr says so.
TEST_F(NoSlotForTheEditsTest, AQuitFromPlaySavesNothingAndSaysSo) {
  g_editor.Update(F().At(Vector2(1000, 1000)));
  ASSERT_TRUE(fs::exists(GameEditor::UndoSlotPath(0)));
  Tile(1, 1).set1 = 6;
  g_editor.dirty = true;
  platform::FileSyscalls full = platform::RealFileSyscalls();
  full.write = &NoSpaceWrite;
  GameTerrain::SetSaveSyscalls(&full);
  LeaveEditor();
  GameTerrain::SetSaveSyscalls(nullptr);
  ASSERT_TRUE(g_editor.presentUnstored);
  ASSERT_FALSE(fs::exists("world.2dt"));
  ASSERT_EQ(Tile(1, 1).set1, 6);
  // A dig in play, then a restart.
  Tile(1, 1).set1 = 3;
  control.previousMode = control.mode = GameMode_Play;
  control.Reset();
  EXPECT_EQ(Tile(1, 1).set1, 3) << "the restart loaded a slot older than the edits";
  testing::internal::CaptureStderr();
  g_editor.Shutdown(false);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists("world.2dt")) << "the played world was saved";
  EXPECT_FALSE(fs::exists(GameEditor::UndoSlotPath(1))) << "the played world went into the ring";
  EXPECT_NE(err.find("its last edits could not be stored in the undo files; the world before them is kept in "
                     "\"world.kept-1.2dt\""),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(GameEditor::UndoSlotPath(0))) << "the kept slot is still in the ring";
}

// ---- the start position a refused auto-save had ----

// The terrain's start comes from this player, as in the game.
struct PlayerPositionHooks : TerrainGameHooks {
  explicit PlayerPositionHooks(GameObject& p) : player(p) { SetTerrainGameHooks(this); }
  ~PlayerPositionHooks() override { SetTerrainGameHooks(nullptr); }
  std::optional<Vector2> PlayerPosition() override { return player.GetXFormWorld().GetPosition(); }
  GameObject& player;
};

Vector2 StartOf(const std::vector<uint8_t>& file) {
  float xy[2] = {};
  if (file.size() >= 9) std::memcpy(xy, file.data() + 1, sizeof xy);
  return {xy[0], xy[1]};
}

using RefusedSaveStartTest = EditorLifecycleTest;

// M puts the player at the cursor and checkpoints; the snap then moves it
// onto the grid, so the last slot has the start before the snap. The
// refused auto-save had the snapped one: the checkpoint taken then holds
// it, and a quit from play saves it rather than the car's place.
TEST_F(RefusedSaveStartTest, TheSlotAndTheQuitKeepTheStartTheRefusedSaveHad) {
  saved.Save(g_editorSnapToGridSize);
  g_editorSnapToGridSize = 1.0f;
  control.hasPlayer = true;
  PlayerPositionHooks hooks(control.player);
  g_terrainFilename = "no/such/world.2dt";
  g_editor.Update(F().At(Vector2(1000, 1000)));
  g_editor.Update(F().At(Vector2(-23, -27)).Press({EditorAction_MovePlayer}));
  control.player.UpdateTransforms();  // as the loop does after the editor's step
  g_editor.Update(F().At(Vector2(-23, -27)).Release({EditorAction_MovePlayer}));
  const int snapSlot = g_editor.undoCurrent - 1;
  ASSERT_EQ(StartOf(ReadBytes(GameEditor::UndoSlotPath(snapSlot))), Vector2(-23, -27));
  ASSERT_EQ(control.player.GetXFormWorld().GetPosition(), Vector2(-20, -30));
  LeaveEditor();
  const std::string newest = GameEditor::UndoSlotPath(g_editor.undoCurrent - 1);
  EXPECT_EQ(StartOf(ReadBytes(newest)), Vector2(-20, -30)) << newest;
  // The car drives off; the quit saves the start the editor left.
  control.player.SetPosWorld(Vector2(31, 17));
  fs::create_directories("no/such");
  g_editor.Shutdown(false);
  EXPECT_EQ(StartOf(ReadBytes("no/such/world.2dt")), Vector2(-20, -30));
}

// ---- a refused auto-save whose undo slot cannot be read back ----

using UnreadableSlotTest = EditorLifecycleTest;

// The slot the refused auto-save wrote is cut short before the quit: the
// world as the editor left it cannot be put back, so a quit from play saves
// nothing (the world in memory is the played one) and keeps the undo files.
TEST_F(UnreadableSlotTest, AQuitFromPlaySavesNothingWhenTheSlotCannotBeLoaded) {
  g_terrainFilename = "no/such/world.2dt";
  g_editor.Update(F().At(Vector2(1000, 1000)));
  Tile(1, 1).set1 = 6;
  g_editor.dirty = true;
  LeaveEditor();
  const std::string newest = GameEditor::UndoSlotPath(g_editor.undoCurrent - 1);
  ASSERT_TRUE(fs::exists(newest));
  fs::resize_file(newest, 5);
  Tile(1, 1).set1 = 3;  // a dig in play
  fs::create_directories("no/such");
  testing::internal::CaptureStderr();
  g_editor.Shutdown(false);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists("no/such/world.2dt")) << "the played world was saved";
  EXPECT_TRUE(fs::exists(newest)) << "the undo files were removed";
  EXPECT_NE(err.find("The world was not saved"), std::string::npos) << err;
}

}  // namespace
