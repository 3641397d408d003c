// Stub tool rules an editor user meets: the attribute box shows the record
// the selection becomes, every drag of a record is one undo step (the value
// follows the mouse until the release, then snaps), the palette keys wrap
// within the object palette, typed text goes only into a single selection,
// and a click that drops a selection adds an undo step only for a change.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/editor/editor_fixture.h"

namespace {

class StubRulesTest : public EditorTest {
 public:
  StubRulesTest() {
    Start();
    editor.SetLayer(2);  // the object-stub layer
  }
  void Click(const Vector2& at, std::initializer_list<int> held = {}, int button = EditorAction_Left) {
    Step(F().At(at).Hold(held).Press({button}));
    Step(F().At(at).Hold(held).Release({button}));
  }
  void ClearRecords() {
    editor.CommitSelection();
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row) T().GetPatch(col, row)->stubs.clear();
  }
  // A record on the snap grid, with its attribute text.
  GameObjectStub& Record(const Vector2& at, int type, const char* text) {
    GameObjectStub& s = AddStub(at, type, Vector2(2.5f, 2.5f));
    std::strcpy(s.text, text);
    return s;
  }
};

TEST_F(StubRulesTest, TheAttributeBoxShowsTheRecordTheSelectionBecomes) {
  struct Case {
    const char* name;
    std::function<void(StubRulesTest&, GameObjectStub& a)> act;
    const char* box;  // the box's text afterwards
    int selected;     // records selected afterwards
    bool aSelected;
  };
  const Case cases[] = {
      {"placing a record selects it, with its empty text",
       [](StubRulesTest& t, GameObjectStub&) { t.Step(F().At(Vector2(15, 15)).Press({EditorAction_FillOrPlace})); },
       "", 1, false},
      {"deleting the selection empties the box",
       [](StubRulesTest& t, GameObjectStub& a) {
         t.Step(F().At(a.GetPosition()).Press({EditorAction_EraseOrDelete}));
       },
       "", 0, false},
      {"a rectangle around one record shows it and takes its type",
       [](StubRulesTest& t, GameObjectStub&) {
         // Alt: records only (without it the tiles are lifted too).
         t.Step(F().At(Vector2(10, 10)).Hold({EditorAction_Alt}).Press({EditorAction_Right}));
         t.Step(F().At(Vector2(20, 20), Vector2(10, 10)).Hold({EditorAction_Alt}).Release({EditorAction_Right}));
         EXPECT_EQ(t.editor.currentObjectType, 4);
       },
       "b text", 1, false},
      {"a Shift paste replaces the selection with the pasted record",
       [](StubRulesTest& t, GameObjectStub&) {
         GameObjectStub copy;
         copy.x = copy.y = 5;
         copy.type = 6;
         std::strcpy(copy.text, "pasted");
         t.editor.stubClipboard.assign(1, copy);
         t.Step(F().At(Vector2(15, -15)).Hold({EditorAction_Ctrl, EditorAction_Shift}).Press({EditorAction_Paste}));
       },
       "pasted", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearRecords();
    GameObjectStub& a = Record(Vector2(-25, -25), 1, "radius 3");
    Record(Vector2(15, 15), 4, "b text");
    Click(a.GetPosition());
    ASSERT_EQ(dialog.text, "radius 3");
    c.act(*this, a);
    EXPECT_EQ(dialog.text, c.box);
    EXPECT_EQ(editor.selection.size(), static_cast<std::size_t>(c.selected));
    EXPECT_EQ(editor.IsStubSelected(&a), c.aSelected);
  }
}

TEST_F(StubRulesTest, EveryDragOfARecordIsOneUndoStepThatSnapsAtTheRelease) {
  // Snapping on (2.5 units, pi / 32): while the button drags, the value
  // follows the mouse exactly; the release snaps it and takes the checkpoint.
  struct Case {
    const char* name;
    int modifier;  // -1: none
    Vector2 from, to;  // relative to the record
    Vector2 draggedPos, draggedSize;
  };
  const Case cases[] = {
      {"a move within the patch", -1, {0.5f, 0.5f}, {2.1f, 0.5f}, {-23.4f, -25}, {2.5f, 2.5f}},
      {"a resize with Ctrl", EditorAction_Ctrl, {1, 0}, {3.3f, 0}, {-25, -25}, {4.8f, 2.5f}},
      {"a turn with Shift", EditorAction_Shift, {2, 0}, {2, 0.3f}, {-25, -25}, {2.5f, 2.5f}},
  };
  g_editorSnapToGrid = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearRecords();
    GameObjectStub& s = Record(Vector2(-25, -25), 1, "");
    editor.dirty = true;
    editor.SaveUndoCheckpoint(true);
    Click(s.GetPosition());
    ASSERT_TRUE(editor.IsStubSelected(&s));
    const int slot = editor.undoCurrent;
    std::vector<int> held;
    if (c.modifier >= 0) held.push_back(c.modifier);
    EditorInput press = F().At(s.GetPosition() + c.from).Press({EditorAction_Left});
    for (int a : held) press.actions[a].held = true;
    Step(press);
    const Vector2 at = Vector2(-25, -25) + c.to;
    EditorInput drag = F().At(at, c.to - c.from).Hold({EditorAction_Left});
    for (int a : held) drag.actions[a].held = true;
    Step(drag);
    EXPECT_NEAR(s.x, c.draggedPos.x, 1e-4);
    EXPECT_NEAR(s.sx, c.draggedSize.x, 1e-4) << "the dragged size was snapped";
    if (c.modifier == EditorAction_Shift) {
      EXPECT_GT(s.angle, 0.1f);
      EXPECT_LT(s.angle, 0.2f);
    }
    EditorInput release = F().At(at).Release({EditorAction_Left});
    for (int a : held) release.actions[a].held = true;
    Step(release);
    EXPECT_EQ(editor.undoCurrent, slot + 1) << "the drag wrote no undo step";
    // Snapped after the release: 2.5 units, pi / 32.
    EXPECT_FLOAT_EQ(s.x, c.modifier < 0 ? -22.5f : -25.0f);
    EXPECT_FLOAT_EQ(s.sx, 2.5f + (c.modifier == EditorAction_Ctrl ? 2.5f : 0.0f));
    if (c.modifier == EditorAction_Shift) { EXPECT_NEAR(s.angle, 3.1415927f / 32 * 2, 1e-5); }
    Step(F().At(at).Hold({EditorAction_Ctrl}).Press({EditorAction_Undo}));
    ASSERT_EQ(StubCount(), 1);
    const GameObjectStub& back = T().GetPatch(0, 0)->stubs.front();
    EXPECT_EQ(back.GetPosition(), Vector2(-25, -25));
    EXPECT_EQ(back.sx, 2.5f);
    EXPECT_EQ(back.angle, 0.0f);
  }
}

TEST_F(StubRulesTest, PaletteKeysWrapWithinTheObjectPalette) {
  // 5 rows of 8 entries: 0 .. 39.
  struct Case {
    const char* name;
    int from, key, to;
  };
  const Case cases[] = {
      {"D past the last entry", 39, EditorAction_Forward, 0},
      {"A before the first", 0, EditorAction_Back, 39},
      {"D within the palette", 7, EditorAction_Forward, 8},
      {"W from the first row", 3, EditorAction_Up, 35},
      {"S from the last row", 35, EditorAction_Down, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.currentObjectType = c.from;
    Step(F().At(Vector2(1000, 1000)).Press({c.key}));
    EXPECT_EQ(editor.currentObjectType, c.to);
  }
}

TEST_F(StubRulesTest, TypedTextGoesOnlyIntoASingleSelection) {
  GameObjectStub& a = Record(Vector2(-25, -25), 1, "a");
  GameObjectStub& b = Record(Vector2(15, 15), 1, "b");
  Click(a.GetPosition(), {EditorAction_Shift}, EditorAction_Right);
  Click(b.GetPosition(), {EditorAction_Shift}, EditorAction_Right);
  ASSERT_EQ(editor.selection.size(), 2u);
  dialog.text = "typed";
  dialog.edited = true;
  Step(F().At(Vector2(1000, 1000)));
  EXPECT_STREQ(a.text, "a");
  EXPECT_STREQ(b.text, "b");
  EXPECT_FALSE(editor.dirty);
}

TEST_F(StubRulesTest, AClickThatDropsAnUnchangedSelectionAddsNoUndoStep) {
  GameObjectStub& a = Record(Vector2(-25, -25), 1, "");
  Click(a.GetPosition());
  ASSERT_TRUE(editor.IsStubSelected(&a));
  const int slot = editor.undoCurrent;
  Click(Vector2(15, 15));
  EXPECT_TRUE(editor.selection.empty());
  EXPECT_EQ(editor.undoCurrent, slot);
}

TEST_F(StubRulesTest, AQuickClickThatDropsAMovedBlockIsItsOwnUndoStep) {
  // Tile (1, 1) lifted and dragged one tile right; a click elsewhere whose
  // press and release fall between two steps writes it there, as one step.
  Tile(1, 1).set1 = 6;
  editor.dirty = true;
  editor.SaveUndoCheckpoint(true);
  Step(F().At(Vector2(-29, -29)).Press({EditorAction_Right}));
  Step(F().At(Vector2(-21, -21), Vector2(8, 8)).Release({EditorAction_Right}));
  ASSERT_TRUE(editor.floatingBlock.Exists());
  Step(F().At(TileCentre(1, 1)).Press({EditorAction_Left}));
  Step(F().At(TileCentre(2, 1), Vector2(10, 0)).Hold({EditorAction_Left}));
  Step(F().At(TileCentre(2, 1)).Release({EditorAction_Left}));
  const int slot = editor.undoCurrent;
  Step(F().At(Vector2(25, 25)).Click({EditorAction_Left}));
  EXPECT_FALSE(editor.floatingBlock.Exists());
  EXPECT_EQ(Tile(2, 1).set1, 6);
  EXPECT_EQ(editor.undoCurrent, slot + 1) << "the landing was not stored at once";
  Step(F().At(Vector2(25, 25)).Hold({EditorAction_Ctrl}).Press({EditorAction_Undo}));
  EXPECT_EQ(Tile(1, 1).set1, 6);
  EXPECT_TRUE(Tile(2, 1).IsEmpty());
}

}  // namespace
