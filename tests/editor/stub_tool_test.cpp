// The stub tool: selection by clicks and rectangles, dragging across patch
// borders, resizing, rotating, snapping, placing, copying and pasting, the
// attribute text, and records carried by a floating block.
#include <cmath>
#include <cstring>

#include "tests/editor/editor_fixture.h"

namespace {

constexpr float kPi = 3.1415927410125732f;

class StubTest : public EditorTest {
 public:
  StubTest() {
    Start();
    editor.SetLayer(2);  // the object-stub layer
    g_editorSnapToGrid = false;
  }
  void Click(const Vector2& at, std::initializer_list<int> held = {}, int button = EditorAction_Left) {
    Step(F().At(at).Hold(held).Press({button}));
    Step(F().At(at).Hold(held).Release({button}));
  }
  void Drag(const Vector2& from, const Vector2& to, std::initializer_list<int> held = {},
            int button = EditorAction_Left, int steps = 4) {
    Step(F().At(from).Hold(held).Press({button}));
    Vector2 at = from;
    for (int i = 1; i <= steps; ++i) {
      const Vector2 next = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
      Step(F().At(next, next - at).Hold(held).Hold({button}));
      at = next;
    }
    Step(F().At(to).Hold(held).Release({button}));
  }
  std::vector<GameObjectStub*> Selection() { return editor.selection; }
};

TEST_F(StubTest, ClicksSelectReplaceAddAndRemove) {
  GameObjectStub& a = AddStub(Vector2(-25, -25));
  GameObjectStub& b = AddStub(Vector2(-5, -25), 4);
  GameObjectStub& c = AddStub(Vector2(15, 15), 6);
  // A left click selects alone and takes the type.
  Click(a.GetPosition());
  EXPECT_EQ(Selection(), std::vector<GameObjectStub*>{&a});
  Click(b.GetPosition());
  EXPECT_EQ(Selection(), std::vector<GameObjectStub*>{&b});
  EXPECT_EQ(editor.currentObjectType, 4);
  // Shift with the left button adds nothing (it drops the selection).
  Click(c.GetPosition(), {EditorAction_Shift});
  EXPECT_TRUE(Selection().empty());
  // Right clicks: select, Shift adds, Ctrl removes but never the only one.
  Click(a.GetPosition(), {}, EditorAction_Right);
  EXPECT_EQ(Selection(), std::vector<GameObjectStub*>{&a});
  Click(c.GetPosition(), {EditorAction_Shift}, EditorAction_Right);
  EXPECT_EQ(Selection(), (std::vector<GameObjectStub*>{&a, &c}));
  // A left click on a selected record keeps the group.
  Click(c.GetPosition());
  EXPECT_EQ(Selection(), (std::vector<GameObjectStub*>{&a, &c}));
  Click(c.GetPosition(), {EditorAction_Ctrl}, EditorAction_Right);
  EXPECT_EQ(Selection(), std::vector<GameObjectStub*>{&a});
  Click(a.GetPosition(), {EditorAction_Ctrl}, EditorAction_Right);
  EXPECT_EQ(Selection(), std::vector<GameObjectStub*>{&a});
  // A left click outside drops the selection.
  Click(Vector2(-35, 35));
  EXPECT_TRUE(Selection().empty());
}

TEST_F(StubTest, APressOnTheObjectPaletteOnlyPicksTheType) {
  // Record a is selected; record b lies in the world under the palette.
  struct Case {
    const char* name;
    int pickAtPress, pickWhileHeld;  // palette entry under the cursor, -1: none
    int typeAfter;
    bool selectionKept;  // a still selected alone, nothing dragged
  };
  const Case cases[] = {
      {"a press on entry 3, then a drag onto entry 5: both picked, a kept and not dragged", 3, 5, 5, true},
      {"a press off the palette, then a drag onto it: no pick, the click selects b", -1, 5, 4, false},
      {"a press on a cell past every registered type: no pick, and the press stays the palette's", 38, 38, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.CommitSelection();
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row) T().GetPatch(col, row)->stubs.clear();
    GameObjectStub& a = AddStub(Vector2(-25, -25), 1);
    GameObjectStub& b = AddStub(Vector2(15, 15), 4);
    editor.SelectStub(&a);
    editor.currentObjectType = 2;
    dialog.objectPick = c.pickAtPress;
    Step(F().At(b.GetPosition()).Press({EditorAction_Left}));
    dialog.objectPick = c.pickWhileHeld;
    Step(F().At(b.GetPosition() + Vector2(3, 0), Vector2(3, 0)).Hold({EditorAction_Left}));
    dialog.objectPick = -1;
    Step(F().At(b.GetPosition() + Vector2(3, 0)).Release({EditorAction_Left}));
    EXPECT_EQ(editor.currentObjectType, c.typeAfter);
    if (c.selectionKept) {
      EXPECT_EQ(Selection(), std::vector<GameObjectStub*>{&a});
      EXPECT_EQ(a.GetPosition(), Vector2(-25, -25));
      EXPECT_EQ(b.GetPosition(), Vector2(15, 15));
    } else {
      EXPECT_EQ(Selection(), std::vector<GameObjectStub*>{&b});
    }
  }
}

TEST_F(StubTest, RectanglesSelectByModeAndAlt) {
  GameObjectStub& low = AddStub(Vector2(-25, -25));     // patch (0, 0)
  GameObjectStub& high = AddStub(Vector2(-25, 5));      // patch (0, 1)
  GameObjectStub& right = AddStub(Vector2(5, -25));     // patch (1, 0)
  GameObjectStub& second = AddStub(Vector2(-22, -22));  // patch (0, 0), later in the list
  Tile(1, 1, 0).set1 = 3;
  Tile(1, 1, 1).set1 = 4;
  struct Case {
    const char* name;
    bool tileMode;
    bool alt;
    std::vector<GameObjectStub*> selected;
    int blockLayers;  // 0: no block
  };
  const std::vector<Case> cases = {
      {"stub mode with Alt: records only", false, true, {&high, &low, &second, &right}, 0},
      {"tile mode with Alt: the current layer's tiles, no records", true, true, {}, 1},
      {"without Alt: all layers and the records, columns, rows from the top, list order", true, false,
       {&high, &low, &second, &right}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.SetLayer(c.tileMode ? 0 : 2);
    std::initializer_list<int> alt = {EditorAction_Alt};
    std::initializer_list<int> none = {};
    Drag(Vector2(-35, -35), Vector2(12, 12), c.alt ? alt : none, EditorAction_Right);
    EXPECT_FALSE(editor.rectangleSelecting);
    EXPECT_EQ(Selection(), c.selected);
    EXPECT_EQ(editor.floatingBlock.Exists() ? editor.floatingBlock.layerCount : 0, c.blockLayers);
    editor.CommitSelection();
    EXPECT_EQ(StubCount(), 4);
    EXPECT_EQ(Tile(1, 1, 0).set1, 3);
    EXPECT_EQ(Tile(1, 1, 1).set1, 4);
  }
}

TEST_F(StubTest, DraggingAcrossAPatchBorderMovesTheRecordIntoTheNewPatch) {
  GameObjectStub& a = AddStub(Vector2(-5, -25));
  GameObjectStub& b = AddStub(Vector2(-8, -28));
  AddStub(Vector2(15, -35));  // already in patch (1, 0)
  Click(a.GetPosition(), {EditorAction_Shift}, EditorAction_Right);
  Click(b.GetPosition(), {EditorAction_Shift}, EditorAction_Right);
  ASSERT_EQ(Selection(), (std::vector<GameObjectStub*>{&a, &b}));
  // Both move by the same (+9, 0): a crosses into patch (1, 0) first.
  Drag(a.GetPosition(), a.GetPosition() + Vector2(9, 0));
  EXPECT_FLOAT_EQ(a.x, 4);
  EXPECT_FLOAT_EQ(b.x, 1);
  GameTerrainPatch* east = T().GetPatch(1, 0);
  ASSERT_EQ(east->stubs.size(), 3u);
  EXPECT_EQ(&*std::next(east->stubs.begin()), &a);
  EXPECT_EQ(&east->stubs.back(), &b);
  EXPECT_EQ(Selection(), (std::vector<GameObjectStub*>{&b, &a}));
  EXPECT_TRUE(T().GetPatch(0, 0)->stubs.empty());
  // Towards the outside it stops at the last position inside.
  Click(Vector2(-35, 35));
  Click(a.GetPosition());
  Drag(a.GetPosition(), Vector2(60, -25), {}, EditorAction_Left, 8);
  EXPECT_LT(a.x, 40);
  EXPECT_GT(a.x, 30);
}

TEST_F(StubTest, CtrlResizesAndShiftRotatesASingleRecord) {
  struct Case {
    const char* name;
    float angle;
    Vector2 from, to;  // relative to the record, inside its box
    Vector2 size;
  };
  const float d = std::sqrt(0.5f);
  const Case cases[] = {
      {"along x at angle 0", 0.0f, {3, 0}, {6, 0}, {7, 4}},
      {"along the record's own x at 45 degrees", kPi / 4, {3 * d, 3 * d}, {6 * d, 6 * d}, {7, 4}},
      {"never below minStubSize", 0.0f, {3.5f, 0}, {0, 0}, {1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.CommitSelection();
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row) T().GetPatch(col, row)->stubs.clear();
    GameObjectStub& s = AddStub(Vector2(-20, -20), 1, Vector2(4, 4));
    s.angle = c.angle;
    Click(s.GetPosition());
    Drag(s.GetPosition() + c.from, s.GetPosition() + c.to, {EditorAction_Ctrl});
    EXPECT_NEAR(s.sx, c.size.x, 1e-4);
    EXPECT_NEAR(s.sy, c.size.y, 1e-4);
    EXPECT_FLOAT_EQ(s.x, -20);
  }
  // Shift rotates by the change of the cursor's angle around the record,
  // across the atan2 cut, and stays within 0 .. 2 pi.
  GameObjectStub& s = T().GetPatch(0, 0)->stubs.front();
  s.angle = 0.1f;
  const Vector2 w1 = s.GetPosition() + Vector2(0.8f, 0.3f), w2 = s.GetPosition() + Vector2(0.8f, -0.3f);
  const float turn = Vector2::GetAngle(s.GetPosition() - w2) - Vector2::GetAngle(s.GetPosition() - w1);
  Drag(w1, w2, {EditorAction_Shift}, EditorAction_Left, 1);
  EXPECT_GE(s.angle, 0.0f);
  EXPECT_LE(s.angle, 6.2831854820251465f);
  EXPECT_NEAR(std::remainder(s.angle - 0.1f - turn, 2 * kPi), 0.0f, 1e-4);
  EXPECT_GT(std::fabs(std::remainder(s.angle - 0.1f, 2 * kPi)), 0.1f);
  // Two records selected: Ctrl and Shift drags change nothing.
  GameObjectStub& t = AddStub(Vector2(-30, -30));
  Click(t.GetPosition(), {EditorAction_Shift}, EditorAction_Right);
  ASSERT_EQ(Selection().size(), 2u);
  const GameObjectStub before = s;
  for (int modifier : {EditorAction_Ctrl, EditorAction_Shift}) {
    Drag(s.GetPosition() + Vector2(0.2f, 0.2f), s.GetPosition() + Vector2(0.5f, 1.0f), {modifier});
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  }
}

TEST_F(StubTest, SnappingMovesSelectedRecordsOntoTheGrid) {
  struct Case {
    const char* name;
    bool snap, alt;
    float gridSize;
    int angleSteps;
    Vector2 position, size;
    float angle;
    Vector2 wantPosition, wantSize;
    float wantAngle;
  };
  const Case cases[] = {
      {"position, size and angle", true, false, 0.25f, 32, {3.7f, -1.4f}, {0.3f, 4}, 0.04f, {2.5f, -2.5f}, {1, 5}, 0},
      {"half a step up rounds up", true, false, 0.25f, 32, {3.75f, 0}, {2.5f, 2.5f}, 0.05f, {5, 0}, {2.5f, 2.5f},
       kPi / 32},
      {"Alt snaps with snapping off", false, true, 0.25f, 32, {3.7f, -1.4f}, {3, 3}, 0, {2.5f, -2.5f}, {2.5f, 2.5f}, 0},
      {"grid size 0 and no angle steps: nothing", true, false, 0, 0, {3.7f, -1.4f}, {0.3f, 4}, 0.04f, {3.7f, -1.4f},
       {0.3f, 4}, 0.04f},
      {"a NaN grid size: nothing", true, false, NAN, 0, {3.7f, -1.4f}, {3, 3}, 0, {3.7f, -1.4f}, {3, 3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.CommitSelection();
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row) T().GetPatch(col, row)->stubs.clear();
    g_editorSnapToGrid = c.snap;
    g_editorSnapToGridSize = c.gridSize;
    g_editorSnapToGridAngle = c.angleSteps;
    GameObjectStub& s = AddStub(c.position, 1, c.size);
    s.angle = c.angle;
    editor.selection = {&s};
    editor.dirty = false;
    F f;
    f.At(Vector2(-35, 35));
    if (c.alt) f.Hold({EditorAction_Alt});
    Step(f);
    EXPECT_NEAR(s.x, c.wantPosition.x, 1e-5);
    EXPECT_NEAR(s.y, c.wantPosition.y, 1e-5);
    EXPECT_NEAR(s.sx, c.wantSize.x, 1e-5);
    EXPECT_NEAR(s.sy, c.wantSize.y, 1e-5);
    EXPECT_NEAR(s.angle, c.wantAngle, 1e-6);
    EXPECT_EQ(editor.dirty, s.x != c.position.x || s.sx != c.size.x || s.angle != c.angle);
  }
}

TEST_F(StubTest, ADragFollowsTheMouseAndSnapsAfterTheRelease) {
  g_editorSnapToGrid = true;
  GameObjectStub& s = AddStub(Vector2(-25, -25), 1, Vector2(2.5f, 2.5f));
  Click(s.GetPosition());
  Step(F().At(s.GetPosition()).Press({EditorAction_Left}));
  Step(F().At(Vector2(-23.9f, -25), Vector2(1.1f, 0)).Hold({EditorAction_Left}));
  EXPECT_FLOAT_EQ(s.x, -23.9f);
  EXPECT_TRUE(editor.dirty);
  Step(F().At(Vector2(-23.9f, -25)).Release({EditorAction_Left}));
  EXPECT_FLOAT_EQ(s.x, -25.0f);
  // The tools run before the release's checkpoint: the slot holds the snapped world.
  EXPECT_FALSE(editor.dirty);
}

TEST_F(StubTest, PlacingCopyingAndPastingUseNewHandles) {
  GameObject::nextHandle = 500;
  editor.currentObjectType = 7;
  const int slot = editor.undoCurrent;
  Step(F().At(Vector2(-25, -25)).Press({EditorAction_FillOrPlace}));
  ASSERT_EQ(Selection().size(), 1u);
  GameObjectStub& placed = *Selection().front();
  EXPECT_EQ(placed.type, 7);
  EXPECT_EQ(placed.handle, 500);
  EXPECT_FLOAT_EQ(placed.sx, 5.0f);
  EXPECT_FLOAT_EQ(placed.sy, 5.0f);
  EXPECT_EQ(GameObject::nextHandle, 501);
  EXPECT_EQ(T().nextObjectHandle, 501);
  EXPECT_EQ(editor.undoCurrent, slot + 1);
  // Outside the world nothing is placed.
  Click(Vector2(-35, 35));
  Step(F().At(Vector2(100, 100)).Press({EditorAction_FillOrPlace}));
  EXPECT_EQ(StubCount(), 1);

  // Copy three records, paste them: consecutive handles, the selection reversed.
  GameObjectStub& b = AddStub(Vector2(-15, -25), 3);
  GameObjectStub& c = AddStub(Vector2(-5, -25), 4);
  editor.selection = {&placed, &b, &c};
  Step(F().At(Vector2(0, 0)).Hold({EditorAction_Ctrl}).Press({EditorAction_Copy}));
  ASSERT_EQ(editor.stubClipboard.size(), 3u);
  for (const GameObjectStub& copy : editor.stubClipboard) EXPECT_EQ(copy.handle, 0);
  Step(F().At(Vector2(-15, 15)).Hold({EditorAction_Ctrl}).Press({EditorAction_Paste}));
  ASSERT_EQ(Selection().size(), 3u);
  EXPECT_EQ(Selection()[0]->handle, 503);
  EXPECT_EQ(Selection()[1]->handle, 502);
  EXPECT_EQ(Selection()[2]->handle, 501);
  EXPECT_EQ(Selection()[2]->type, 7);
  // Centred on the cursor.
  EXPECT_FLOAT_EQ(Selection()[1]->x, -15);
  EXPECT_FLOAT_EQ(Selection()[1]->y, 15);
  EXPECT_EQ(StubCount(), 6);
  // A paste partly outside drops those records but uses their handles.
  Click(Vector2(-35, 35));
  Step(F().At(Vector2(45, 0)).Hold({EditorAction_Ctrl}).Press({EditorAction_Paste}));
  EXPECT_EQ(Selection().size(), 1u);
  EXPECT_EQ(GameObject::nextHandle, 507);
  // A single record sets the current type.
  editor.selection = {&b};
  Step(F().At(Vector2(0, 0)).Hold({EditorAction_Ctrl}).Press({EditorAction_Copy}));
  editor.currentObjectType = 1;
  Step(F().At(Vector2(25, 25)).Hold({EditorAction_Ctrl}).Press({EditorAction_Paste}));
  EXPECT_EQ(editor.currentObjectType, 3);
}

TEST_F(StubTest, RemovingARecordUnlinksOnlyItsNode) {
  GameObjectStub& a = AddStub(Vector2(-25, -25));
  GameObjectStub& b = AddStub(Vector2(-24, -25));
  GameObjectStub& c = AddStub(Vector2(-23, -25));
  GameObjectStub& elsewhere = AddStub(Vector2(25, 25));
  GameTerrainPatch& patch = *T().GetPatch(0, 0);
  editor.dirty = false;
  // A record of another patch is not this patch's to remove.
  editor.RemoveStubFromPatch(patch, &elsewhere);
  EXPECT_EQ(StubCount(), 4);
  EXPECT_FALSE(editor.dirty);
  editor.RemoveStubFromPatch(patch, &b);
  EXPECT_EQ(StubCount(), 3);
  EXPECT_TRUE(editor.dirty);
  // The other nodes keep their addresses (the selection points at them).
  ASSERT_EQ(patch.stubs.size(), 2u);
  EXPECT_EQ(&patch.stubs.front(), &a);
  EXPECT_EQ(&patch.stubs.back(), &c);
}

TEST_F(StubTest, RecordsCarriedByTheBlockAreNotDeletedWhereItLands) {
  AddStub(Vector2(-25, -25));
  AddStub(Vector2(-15, -15));
  AddStub(Vector2(15, 15));  // elsewhere, not in the block
  // Lift tiles and records together, then place a record inside the block.
  Drag(Vector2(-35, -35), Vector2(-12, -12), {}, EditorAction_Right);
  ASSERT_TRUE(editor.floatingBlock.Exists());
  ASSERT_EQ(Selection().size(), 2u);
  Step(F().At(Vector2(-20, -20)).Press({EditorAction_FillOrPlace}));
  EXPECT_EQ(Selection().size(), 1u);
  editor.CommitSelection();
  EXPECT_EQ(StubCount(), 4);
  // A dropped selection still replaces an unselected record it lands on.
  const GameObjectStub& under = AddStub(Vector2(25, -25));
  Drag(Vector2(-35, -35), Vector2(-12, -12), {}, EditorAction_Right);
  ASSERT_TRUE(editor.floatingBlock.Exists());
  EXPECT_EQ(Selection().size(), 3u);
  editor.floatingBlock.position += Vector2(50, 0);
  editor.CommitSelection();
  EXPECT_EQ(StubCount(), 4);
  EXPECT_EQ(T().FindStubOwner(&under), nullptr);
}

TEST_F(StubTest, TheAttributeBoxWritesOnlyTypedText) {
  GameObjectStub& s = AddStub(Vector2(-25, -25));
  // Bytes that are not UTF-8 stay as they are when the record is selected.
  std::strcpy(s.text, "radius \xFF 3");
  Click(s.GetPosition());
  EXPECT_STREQ(s.text, "radius \xFF 3");
  // Typed text goes in, cut at 255 bytes on a character boundary.
  std::string text(254, 'a');
  text += "\xC3\xA9";  // a two-byte character across the limit
  dialog.text = text;
  dialog.edited = true;
  Step(F().At(Vector2(0, 0)));
  EXPECT_EQ(std::strlen(s.text), 254u);
  // Keys are text while the box has the focus: X deletes nothing.
  dialog.focused = true;
  Step(F().At(s.GetPosition()).Press({EditorAction_EraseOrDelete, EditorAction_Grid, EditorAction_Layer0}));
  EXPECT_EQ(StubCount(), 1);
  EXPECT_FALSE(editor.tileMode);
  EXPECT_TRUE(g_showGrid);
}

}  // namespace
