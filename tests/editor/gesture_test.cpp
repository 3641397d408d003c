// The editor driven as a user drives it, one fixed step at a time: panning
// with the middle button or Tab and the left button, and what Tab stops
// (painting, dragging a block, the rectangle, the release's checkpoint);
// Ctrl+X and Insert; Ctrl+Z and Ctrl+Y held down, through the input
// manager's auto-repeat and the step that reads it.
#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/game_camera.h"
#include "engine/core/game_input.h"
#include "engine/core/object_group.h"
#include "platform/window_message.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/fake_host.h"

namespace {

class GestureTest : public EditorTest {
 public:
  GestureTest() {
    // The camera joins the object group, which deletes it once destroyed.
    camera = new GameCamera(XForm2(), 1.0f, 100.0f, 1.0f, 100.0f);
    g_camera = camera;
  }
  ~GestureTest() override {
    g_camera = nullptr;
    camera->Destroy();
    g_objectGroup.DeleteDestroyed();
  }
  Vector2 CameraPosition() const { return camera->GetXFormLocal().GetPosition(); }
  std::vector<int> held;  // kept down through a case

  // A frame with the given actions pressed, held or released.
  static EditorInput Frame(const Vector2& at, const Vector2& delta, const std::vector<int>& held,
                           const std::vector<int>& pressed = {}, const std::vector<int>& released = {}) {
    EditorInput in = F().At(at, delta);
    for (int a : held) in.actions[a].held = true;
    for (int a : pressed) in.actions[a] = {true, true, false, true};
    for (int a : released) in.actions[a] = {false, false, true, false};
    return in;
  }

  GameCamera* camera = nullptr;
};

TEST_F(GestureTest, PanningAndWhatTabStops) {
  // A drag of (20, 3) from the centre of tile (1, 1) across tile (2, 1) with
  // block edit on, so a left drag without Tab paints set 9 over the tile's
  // set 3 where it presses, and no case strokes through tile (2, 1).
  struct Case {
    const char* name;
    std::vector<int> modifiers;  // held through the gesture
    int button;
    bool overBlock;  // tile (1, 1) lifted into a floating block first
    Vector2 pan;     // the camera's move: minus the cursor's
    int tileSet;     // of tile (1, 1) afterwards (-1: lifted into a block)
    bool blockMoved;
    bool rectangle;  // a selection rectangle is being dragged
    bool checkpoint;  // the release wrote a slot
  };
  const Case cases[] = {
      {"the middle button pans and paints nothing", {}, EditorAction_Middle, false, {-20, -3}, 3, false, false,
       false},
      {"Tab with the left button pans, paints nothing, and its release takes no checkpoint", {EditorAction_Tab},
       EditorAction_Left, false, {-20, -3}, 3, false, false, false},
      {"Ctrl with the left button picks the tile set and paints nothing", {EditorAction_Ctrl}, EditorAction_Left,
       false, {0, 0}, 3, false, false, true},
      {"the left button alone paints, does not pan, and its release checkpoints", {}, EditorAction_Left, false,
       {0, 0}, 9, false, false, true},
      {"Tab with the right button starts no rectangle and does not pan", {EditorAction_Tab}, EditorAction_Right,
       false, {0, 0}, 3, false, false, true},
      {"the right button alone starts a rectangle, which lifts the tile", {}, EditorAction_Right, false, {0, 0}, -1,
       false, true, true},
      {"Tab with the left button over a floating block pans and leaves the block", {EditorAction_Tab},
       EditorAction_Left, true, {-20, -3}, -1, false, false, false},
      {"the left button over a floating block drags it and not the view", {}, EditorAction_Left, true, {0, 0}, -1,
       true, false, false},
  };
  Start();
  g_blockEdit = true;
  editor.currentTileSet = 9;
  const Vector2 p = TileCentre(1, 1), d(20, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.CommitSelection();
    editor.rectangleSelecting = false;
    editor.currentTileSet = 9;
    for (int x = 0; x < 4; ++x) Tile(x, 1) = GameTerrainTile{};
    Tile(1, 1).set1 = 3;
    camera->SetXFormLocal(XForm2());
    Vector2 blockAt;
    if (c.overBlock) {
      GameRect rect{-29, -29, -21, -21};
      editor.CopyTilesToFloatingBlock(rect, true);
      ASSERT_TRUE(editor.floatingBlock.Exists());
      blockAt = editor.floatingBlock.position;
    }
    editor.dirty = true;
    const int slot = editor.undoCurrent;
    std::vector<int> held = c.modifiers;
    Step(Frame(p, Vector2(), held, {c.button}));
    held.push_back(c.button);
    Step(Frame(p + d, d, held));
    EXPECT_EQ(editor.rectangleSelecting, c.rectangle);
    if (c.overBlock) {
      const Vector2 moved = editor.floatingBlock.position - blockAt;
      EXPECT_EQ(moved, c.blockMoved ? d : Vector2()) << moved.x << ", " << moved.y;
    }
    held.pop_back();
    Step(Frame(p + d, Vector2(), held, {}, {c.button}));
    EXPECT_EQ(CameraPosition(), c.pan) << CameraPosition().x << ", " << CameraPosition().y;
    if (c.tileSet >= 0) { EXPECT_EQ(Tile(1, 1).set1, c.tileSet); }
    // The one painting case paints every tile its drag crossed; no other
    // case paints any.
    EXPECT_EQ(Tile(2, 1).IsEmpty(), c.tileSet != 9) << "tile (2, 1), which the drag crossed";
    EXPECT_EQ(editor.undoCurrent != slot, c.checkpoint);
  }
}

// A drag held on by one button keeps its whole move when the other button
// goes down (over the block) in the next step.
TEST_F(GestureTest, ADragHeldOnKeepsTheWholeMoveWhenTheOtherButtonGoesDown) {
  Start();
  Tile(3, 1).set1 = 6;
  GameRect rect{-9, -29, -1, -21};
  editor.CopyTilesToFloatingBlock(rect, true);
  ASSERT_TRUE(editor.floatingBlock.Exists());
  Step(F().At(Vector2(-5, -25)).Press({EditorAction_Left}));
  Step(F().At(Vector2(5, -25), Vector2(10, 0)).Hold({EditorAction_Left}));
  Step(F().At(Vector2(25, -25), Vector2(20, 0)).Hold({EditorAction_Left}));
  Step(F().At(Vector2(25, -25)).Hold({EditorAction_Left}).Press({EditorAction_Right}));
  EXPECT_EQ(editor.floatingBlock.position, Vector2(20, -30));
}

TEST_F(GestureTest, CtrlXCutsTheSelectionAndUndoBringsItBack) {
  Tile(1, 1).set1 = 3;
  AddStub(Vector2(-25, -25));
  Start();
  // Ctrl+X with nothing selected changes nothing (Delete would empty the clipboards).
  editor.stubClipboard.assign(1, GameObjectStub{});
  const int slot = editor.undoCurrent;
  Step(F().At(Vector2(-25, -25)).Hold({EditorAction_Ctrl}).Press({EditorAction_Cut}));
  EXPECT_EQ(editor.stubClipboard.size(), 1u);
  EXPECT_EQ(editor.undoCurrent, slot);
  // A right drag selects the tile and the record together.
  Step(F().At(Vector2(-29, -29)).Press({EditorAction_Right}));
  Step(F().At(Vector2(-21, -21), Vector2(8, 8)).Hold({EditorAction_Right}));
  Step(F().At(Vector2(-21, -21)).Release({EditorAction_Right}));
  ASSERT_TRUE(editor.floatingBlock.Exists());
  ASSERT_EQ(editor.selection.size(), 1u);
  Step(F().At(Vector2(-21, -21)).Hold({EditorAction_Ctrl}).Press({EditorAction_Cut}));
  EXPECT_FALSE(editor.HasSelection());
  EXPECT_TRUE(Tile(1, 1).IsEmpty());
  EXPECT_EQ(StubCount(), 0);
  ASSERT_TRUE(editor.tileClipboard.Exists());
  EXPECT_EQ(editor.tileClipboard.At(0, 0, 0).set1, 3);
  EXPECT_EQ(editor.stubClipboard.size(), 1u);
  EXPECT_EQ(editor.undoCurrent, slot + 1);
  Step(F().At(Vector2(-21, -21)).Hold({EditorAction_Ctrl}).Press({EditorAction_Undo}));
  EXPECT_EQ(Tile(1, 1).set1, 3);
  EXPECT_EQ(StubCount(), 1);
}

TEST_F(GestureTest, InsertPastesAsCtrlVDoes) {
  // The clipboards hold tile (1, 1) (set 3) and a record at its centre, or
  // the record alone; the paste goes to the cursor at the centre of tile
  // (5, 5). Before it, tile (2, 2) (set 8) floats as a block, or a record
  // at (-5, -5) is selected, or nothing is.
  enum Before { kNothing, kBlock, kRecord };
  struct Case {
    const char* name;
    bool insert;  // else Ctrl+V
    bool tiles;
    Before before;
    int slots;  // checkpoints the paste takes
  };
  const Case cases[] = {
      {"Insert with tiles over a selected record: the selection is dropped and checkpointed", true, true, kRecord, 1},
      {"Ctrl+V with tiles over a floating block: the block is written back first", false, true, kBlock, 1},
      {"Ctrl+V with tiles and nothing selected: no checkpoint while the pasted block floats", false, true, kNothing,
       0},
      {"Insert with a record only over a floating block: written back, then the paste checkpointed", true, false,
       kBlock, 1},
      {"Ctrl+V with a record only", false, false, kNothing, 1},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.CommitSelection();
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) Tile(x, y) = GameTerrainTile{};
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row) T().GetPatch(col, row)->stubs.clear();
    GameObjectStub record;
    record.x = record.y = -25;
    editor.stubClipboard.assign(1, record);
    editor.tileClipboard.Free();
    if (c.tiles) {
      editor.tileClipboard.width = editor.tileClipboard.height = editor.tileClipboard.layerCount = 1;
      editor.tileClipboard.tiles.assign(1, GameTerrainTile{});
      editor.tileClipboard.tiles[0].set1 = 3;
      editor.tileClipboard.position = Vector2(-30, -30);
    }
    Tile(2, 2).set1 = 8;
    if (c.before == kBlock) {
      GameRect rect{-19, -19, -11, -11};
      editor.CopyTilesToFloatingBlock(rect, true);
      ASSERT_TRUE(editor.floatingBlock.Exists());
    }
    if (c.before == kRecord) editor.SelectStub(&AddStub(Vector2(-5, -5)));
    editor.dirty = false;
    const int slot = editor.undoCurrent;
    const EditorInput in = c.insert ? EditorInput(F().At(TileCentre(5, 5)).Press({EditorAction_Insert}))
                                    : EditorInput(F().At(TileCentre(5, 5)).Hold({EditorAction_Ctrl}).Press(
                                          {EditorAction_Paste}));
    Step(in);
    EXPECT_EQ(editor.undoCurrent - slot, c.slots);
    EXPECT_EQ(Tile(2, 2).set1, 8) << "the floating block was not written back";
    ASSERT_EQ(editor.selection.size(), 1u);
    // The record's centre (the clipboard's one record) lands on the cursor.
    EXPECT_EQ(editor.selection.front()->GetPosition(), Vector2(15, 15));
    EXPECT_EQ(editor.floatingBlock.Exists(), c.tiles);
    editor.CommitSelection();
    EXPECT_EQ(Tile(5, 5).set1, c.tiles ? 3 : 0);
  }
}

TEST_F(GestureTest, ACommittedBlockLeavesNothingToPressOn) {
  Start();
  GameRect rect{-29, -29, -21, -21};
  editor.CopyTilesToFloatingBlock(rect, true);
  ASSERT_EQ(editor.floatingBlock.position, Vector2(-30, -30));
  editor.CommitSelection();
  // The block's old corner is no longer a selection: a right press there starts a rectangle.
  Step(F().At(Vector2(-30, -30)).Press({EditorAction_Right}));
  EXPECT_TRUE(editor.rectangleSelecting);
}

TEST_F(GestureTest, RecordsCarriedByAnEarlierBlockAreNotSparedByALaterOne) {
  AddStub(TileCentre(1, 1));
  GameObjectStub& other = AddStub(TileCentre(5, 5));
  Start();
  // Tile (1, 1) and its record are lifted together and put back.
  Step(F().At(Vector2(-29, -29)).Press({EditorAction_Right}));
  Step(F().At(Vector2(-21, -21)).Release({EditorAction_Right}));
  ASSERT_EQ(editor.selection.size(), 1u);
  editor.CommitSelection();
  ASSERT_EQ(StubCount(), 2);
  // Then the tile alone (Alt), and another record selected with it: the
  // dropped selection replaces the record it lands on.
  Step(F().At(Vector2(-29, -29)).Hold({EditorAction_Alt}).Press({EditorAction_Right}));
  Step(F().At(Vector2(-21, -21)).Hold({EditorAction_Alt}).Release({EditorAction_Right}));
  ASSERT_TRUE(editor.floatingBlock.Exists());
  ASSERT_TRUE(editor.selection.empty());
  editor.SelectStub(&other);
  editor.CommitSelection();
  EXPECT_EQ(StubCount(), 1);
  EXPECT_EQ(&T().GetPatch(1, 1)->stubs.front(), &other);
}

TEST_F(GestureTest, UndoAndRedoWithNothingToLoadStillWriteABlockBack) {
  for (bool undo : {true, false}) {
    SCOPED_TRACE(undo ? "undo before any checkpoint" : "redo with nothing newer");
    if (!undo) Start();
    Tile(1, 1).set1 = 3;
    GameRect rect{-29, -29, -21, -21};
    editor.CopyTilesToFloatingBlock(rect, true);
    ASSERT_TRUE(Tile(1, 1).IsEmpty());
    if (undo) {
      editor.Undo();
    } else {
      editor.Redo();
    }
    EXPECT_FALSE(editor.floatingBlock.Exists());
    EXPECT_EQ(Tile(1, 1).set1, 3);
  }
}

TEST_F(GestureTest, HeldCtrlZAndCtrlYRepeatThroughTheInputManager) {
  platform::FakeHost host;
  GameInput input;
  saved.Save(g_input);
  g_input = &input;
  // The default bindings of the actions involved (a control's own would
  // take the camera with it when it goes).
  input.AddBinding(EditorAction_Ctrl, platform::VK_CONTROL);
  input.AddBinding(EditorAction_Undo, 'Z');
  input.AddBinding(EditorAction_Redo, 'Y');
  input.AddBinding(EditorAction_FillOrPlace, 'Z');
  editor.ringStarted = true;
  // Five states: marker m + 1 in tile (0, 0) at slot m; C = 5.
  for (int m = 0; m < 5; ++m) {
    Tile(0, 0).set1 = static_cast<uint8_t>(m + 1);
    editor.SaveUndoCheckpoint(false);
  }
  // The keys down in the step, as key messages: the ones let go, then the new ones.
  auto stepKeys = [&](std::initializer_list<int> down) {
    const std::vector<int> keys(down);
    for (int k = 0; k < GameInput::kKeyCount; ++k) {
      if (input.keyDown[k] && std::find(keys.begin(), keys.end(), k) == keys.end()) input.OnKeyMessage(k, false);
    }
    for (int k : keys) {
      if (!input.keyDown[k]) input.OnKeyMessage(k, true);
    }
    input.Update();
    editor.Update();
  };
  // The repeat pulses of a held key: at the press, 21 steps later, then every 6.
  std::vector<int> markers;
  for (int i = 0; i < 28; ++i) {
    stepKeys({platform::VK_CONTROL, 'Z'});
    markers.push_back(Tile(0, 0).set1);
  }
  std::vector<int> expected(28, 4);
  for (int i = 21; i < 27; ++i) expected[i] = 3;
  expected[27] = 2;
  EXPECT_EQ(markers, expected);
  // Z with Ctrl is not the fill key: the tile under the cursor stays empty.
  int tx, ty;
  ASSERT_NE(T().GetTileAndCoords(g_input->GetMouseWorldPosition(), 0, tx, ty), nullptr);
  EXPECT_TRUE(Tile(tx, ty).IsEmpty());
  // Ctrl stays down; Y goes down and is held for 21 more steps.
  stepKeys({platform::VK_CONTROL});
  markers.clear();
  for (int i = 0; i < 22; ++i) {
    stepKeys({platform::VK_CONTROL, 'Y'});
    markers.push_back(Tile(0, 0).set1);
  }
  expected.assign(22, 3);
  expected[21] = 4;
  EXPECT_EQ(markers, expected);
  // Without Ctrl, Y is not redo.
  stepKeys({});
  stepKeys({'Y'});
  EXPECT_EQ(Tile(0, 0).set1, 4);
  g_input = nullptr;
}

}  // namespace
