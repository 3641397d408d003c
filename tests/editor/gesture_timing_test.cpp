// Editor gestures that start on a press and end on a release, and how they
// end: a press spent on cancelling a rectangle does nothing else, a release
// the editor never saw ends the gesture in the next step, and a stroke that
// turns into a Tab pan is one undo step, as a Shift line is.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/editor/editor_fixture.h"

namespace {

class GestureTimingTest : public EditorTest {
 public:
  GestureTimingTest() {
    g_gameControl = &control;
    control.hasPlayer = true;
    Start();
  }

  // Everything a gesture can change but the ring (its checkpoints are
  // counted apart), as text, so that runs compare whole.
  std::string Outcome() {
    std::ostringstream out;
    const std::vector<uint8_t> world = T().Encode();
    out << "world " << std::hash<std::string>{}(std::string(world.begin(), world.end()));
    out << " | selected";
    for (const GameObjectStub* s : editor.selection) out << " (" << s->x << ", " << s->y << ")";
    out << " | block ";
    if (editor.floatingBlock.Exists()) {
      out << editor.floatingBlock.width << "x" << editor.floatingBlock.height << " at ("
          << editor.floatingBlock.position.x << ", " << editor.floatingBlock.position.y << ")";
    } else {
      out << "none";
    }
    out << " | rectangle " << editor.rectangleSelecting << " | dirty " << editor.dirty << " | tile set " << editor.currentTileSet << " type "
        << editor.currentObjectType << " | player (" << control.player.GetXFormLocal().GetPosition().x << ", "
        << control.player.GetXFormLocal().GetPosition().y << ")";
    return out.str();
  }

  // The same start for every run: an empty world, nothing selected or
  // picked, tile set 3, tile layer 0, the player at (7, 7), the ring
  // holding the present.
  void Reset() {
    editor.CancelRectangleSelection();
    editor.CommitSelection();
    T().Clear();
    editor.currentTileSet = 3;
    editor.currentObjectType = 1;
    editor.tilePalettePicking = editor.objectPalettePicking = false;
    editor.SetLayer(0);
    editor.lineAnchor = Vector2();
    g_blockEdit = false;
    dialog.tilePick = dialog.objectPick = -1;
    control.player.SetXFormLocal(XForm2(Vector2(7, 7), 0));
    Step(F().At(Vector2(1000, 1000)));
    editor.dirty = true;
    editor.SaveUndoCheckpoint(true);
  }

  EditorTestControl control;
};

// A frame holding the modifiers (and buttons) a row keeps down throughout.
EditorInput WithHeld(F f, const std::vector<int>& held) {
  for (int a : held) f.in.actions[a].held = true;
  return f;
}

// A left press that cancels a selection rectangle (the right button held)
// does that only: in its own step and every later one until its release it
// paints, erases and picks nothing, whether it is let go in the same step or
// held on after the right button (over rock, where a stroke would cut it).
TEST_F(GestureTimingTest, APressThatCancelsARectangleDoesNothingElse) {
  struct Row {
    const char* name;
    std::vector<int> held;  // kept down from the cancel on
    std::function<void(GestureTimingTest&)> setUp;
    int palette = -1;  // the tile palette's entry under the cursor from the cancel on
  };
  const std::vector<Row> rows = {
      {"the left button alone: no erase, no stroke", {}, [](GestureTimingTest&) {}},
      {"Ctrl: no eyedropper", {EditorAction_Ctrl}, [](GestureTimingTest&) {}},
      {"block edit: no region paint", {}, [](GestureTimingTest&) { g_blockEdit = true; }},
      {"over the tile palette: no pick", {}, [](GestureTimingTest&) {}, 21},
      {"on the object layer over a record: no selection", {},
       [](GestureTimingTest& t) {
         t.editor.SetLayer(2);
         t.AddStub(Vector2(-15, -25));
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (bool quick : {true, false}) {
      SCOPED_TRACE(quick ? "the left press let go before the right" : "the left press held past the right release");
      Reset();
      r.setUp(*this);
      for (int x = 0; x < 8; ++x) Tile(x, 1) = TileWord(0, 6);  // rock under the whole path
      editor.dirty = true;
      editor.SaveUndoCheckpoint(true);
      const std::vector<uint8_t> before = T().Encode();
      const int slot = editor.undoCurrent;
      const std::vector<int> left = quick ? std::vector<int>{} : std::vector<int>{EditorAction_Left};
      Step(F().At(Vector2(-35, -35)).Press({EditorAction_Right}));
      Step(F().At(Vector2(-15, -25), Vector2(20, 10)).Hold({EditorAction_Right}));
      dialog.tilePick = r.palette;
      const F cancel = F().At(Vector2(-15, -25)).Hold({EditorAction_Right});
      Step(WithHeld(F(cancel).Press({EditorAction_Left}), r.held));
      ASSERT_FALSE(editor.rectangleSelecting);
      if (quick) Step(WithHeld(F(cancel).Release({EditorAction_Left}), r.held));
      std::vector<int> still = r.held;
      still.insert(still.end(), left.begin(), left.end());
      Step(WithHeld(F().At(Vector2(-5, -25), Vector2(10, 0)).Hold({EditorAction_Right}), still));
      Step(WithHeld(F().At(Vector2(5, -25), Vector2(10, 0)).Release({EditorAction_Right}), still));
      Step(WithHeld(F().At(Vector2(25, -25), Vector2(20, 0)), still));
      Step(WithHeld(quick ? F().At(Vector2(25, -25)) : F().At(Vector2(25, -25)).Release({EditorAction_Left}), r.held));
      Step(WithHeld(F().At(Vector2(25, -25)), r.held));
      EXPECT_TRUE(T().Encode() == before) << "the world changed";
      EXPECT_FALSE(editor.HasSelection());
      EXPECT_EQ(editor.currentTileSet, 3);
      EXPECT_FALSE(editor.tilePalettePicking);
      EXPECT_EQ(editor.undoCurrent, slot) << "a checkpoint was taken";
      // The next press is a press again.
      if (dialog.tilePick >= 0) {
        Step(F().At(Vector2(25, -25)).Press({EditorAction_Left}));
        EXPECT_EQ(editor.currentTileSet, 21);
        Step(F().At(Vector2(25, -25)).Release({EditorAction_Left}));
      }
    }
  }
}

// A gesture whose release the editor never saw: a step finds the button up,
// neither held nor released (let go over an open file prompt, or dropped by
// the input manager at a focus loss). A stroke and a move of the player end
// as at a release, with their checkpoint; a rectangle selects nothing.
TEST_F(GestureTimingTest, AGestureLetGoUnseenEndsInTheNextStep) {
  struct Row {
    const char* name;
    int action;
    Vector2 at, moved;
    int checkpoints;
    bool asAtARelease;  // else: as if the gesture never began
  };
  const Row rows[] = {
      {"a stroke across tile (1, 1)", EditorAction_Left, Vector2(-15, -25), Vector2(20, 0), 1, true},
      {"M puts the player, snapped", EditorAction_MovePlayer, Vector2(-23, -23), Vector2(), 1, true},
      {"a rectangle over tile (1, 1) lifts nothing", EditorAction_Right, Vector2(-29, -29), Vector2(8, 8), 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string outcome[2];
    for (int unseen : {0, 1}) {
      Reset();
      Tile(1, 1).set1 = 6;
      editor.dirty = true;
      editor.SaveUndoCheckpoint(true);
      const std::string untouched = Outcome();
      const int before = editor.undoCurrent;
      Step(F().At(r.at).Press({r.action}));
      Step(F().At(r.at + r.moved, r.moved).Hold({r.action}));
      Step(unseen ? F().At(r.at + r.moved) : F().At(r.at + r.moved).Release({r.action}));
      Step(F().At(r.at + r.moved + Vector2(3, 3)));
      outcome[unseen] = Outcome();
      if (unseen) {
        EXPECT_EQ((editor.undoCurrent - before + kUndoSlotCount) % kUndoSlotCount, r.checkpoints);
        if (!r.asAtARelease) EXPECT_EQ(outcome[1], untouched);
      }
    }
    if (r.asAtARelease) EXPECT_EQ(outcome[1], outcome[0]);
  }
}

// A stroke that turns into a Tab pan (Tab pressed while the left button is
// held, the button let go before Tab): the stroke is one undo step all the
// same, however the release falls; a pan alone takes none.
TEST_F(GestureTimingTest, AStrokeThatTurnsIntoATabPanIsOneUndoStep) {
  enum End { kLater, kUnseen, kPressedAgain, kPanOnly };
  const struct {
    const char* name;
    End end;
  } rows[] = {
      {"Tab in one step, the release in a later one", kLater},
      {"the release never seen, Tab held", kUnseen},
      {"let go and pressed again with Tab held: the next press pans", kPressedAgain},
      {"a Tab pan alone, the world marked changed before it", kPanOnly},
  };
  const int tab = EditorAction_Tab, left = EditorAction_Left;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Reset();
    Tile(4, 4).set1 = 5;  // the edit before the stroke
    editor.dirty = true;
    editor.SaveUndoCheckpoint(true);
    const std::vector<uint8_t> beforeStroke = T().Encode();
    const int slot = editor.undoCurrent;
    if (r.end == kPanOnly) {
      editor.dirty = true;  // as a checkpoint that found the disk full leaves it
      Step(F().At(Vector2(-35, -25)).Hold({tab}));
      Step(F().At(Vector2(-15, -25)).Hold({tab}).Press({left}));
      Step(F().At(Vector2(5, -25), Vector2(20, 0)).Hold({tab, left}));
      Step(F().At(Vector2(5, -25)).Hold({tab}).Release({left}));
    } else {
      Step(F().At(Vector2(-35, -25)).Press({left}));
      Step(F().At(Vector2(-15, -25), Vector2(20, 0)).Hold({left}));
      ASSERT_TRUE(Tile(1, 1).IsSplit());
      switch (r.end) {
        case kLater:
          Step(F().At(Vector2(-15, -25)).Hold({left}).Press({tab}));
          Step(F().At(Vector2(5, -25), Vector2(20, 0)).Hold({left, tab}));
          Step(F().At(Vector2(5, -25)).Hold({tab}).Release({left}));
          break;
        case kUnseen:
          Step(F().At(Vector2(-15, -25)).Hold({left}).Press({tab}));
          Step(F().At(Vector2(-15, -25)).Hold({tab}));
          break;
        case kPressedAgain:
          Step(F().At(Vector2(-15, -25)).Hold({left}).Press({tab}));
          Step(F().At(Vector2(-15, -25)).Hold({tab}).Release({left}));
          Step(F().At(Vector2(-15, -25)).Hold({tab}).Press({left}));
          Step(F().At(Vector2(5, -25), Vector2(20, 0)).Hold({tab, left}));
          Step(F().At(Vector2(5, -25)).Hold({tab}).Release({left}));
          break;
        default: break;
      }
    }
    Step(F().At(Vector2(5, -25)).Release({tab}));
    Step(F().At(Vector2(5, -25)));
    const int checkpoints = (editor.undoCurrent - slot + kUndoSlotCount) % kUndoSlotCount;
    if (r.end == kPanOnly) {
      EXPECT_EQ(checkpoints, 0) << "a pan took a checkpoint";
      continue;
    }
    EXPECT_EQ(checkpoints, 1);
    const std::vector<uint8_t> withStroke = T().Encode();
    Step(F().At(Vector2(5, -25)).Hold({EditorAction_Ctrl}).Press({EditorAction_Undo}));
    EXPECT_TRUE(T().Encode() == beforeStroke) << "undo did not take back the stroke alone";
    EXPECT_EQ(Tile(4, 4).set1, 5) << "undo took back the edit before the stroke too";
    Step(F().At(Vector2(5, -25)).Hold({EditorAction_Ctrl}).Release({EditorAction_Undo}));
    Step(F().At(Vector2(5, -25)).Hold({EditorAction_Ctrl}).Press({EditorAction_Redo}));
    EXPECT_TRUE(T().Encode() == withStroke) << "redo did not bring the stroke back";
  }
}

// Shift held, then a click: the line is one undo step of its own.
TEST_F(GestureTimingTest, AQuickShiftLineIsOneUndoStep) {
  Reset();
  Tile(4, 4).set1 = 5;  // the edit before the line
  editor.dirty = true;
  editor.SaveUndoCheckpoint(true);
  const std::vector<uint8_t> beforeLine = T().Encode();
  Step(F().At(Vector2(-35, -25)).Press({EditorAction_Shift}));
  Step(F().At(Vector2(-15, -25)).Hold({EditorAction_Shift}).Press({EditorAction_Left}));
  Step(F().At(Vector2(-15, -25)).Hold({EditorAction_Shift}).Release({EditorAction_Left}));
  Step(F().At(Vector2(-15, -25)).Release({EditorAction_Shift}));
  ASSERT_TRUE(Tile(1, 1).IsSplit());
  const std::vector<uint8_t> withLine = T().Encode();

  Step(F().At(Vector2(-15, -25)).Hold({EditorAction_Ctrl}).Press({EditorAction_Undo}));
  EXPECT_TRUE(T().Encode() == beforeLine) << "undo did not take back the line alone";
  EXPECT_EQ(Tile(4, 4).set1, 5) << "undo took back the edit before the line too";
  Step(F().At(Vector2(-15, -25)).Hold({EditorAction_Ctrl}).Release({EditorAction_Undo}));
  Step(F().At(Vector2(-15, -25)).Hold({EditorAction_Ctrl}).Press({EditorAction_Redo}));
  EXPECT_TRUE(T().Encode() == withLine) << "redo did not bring the line back";
}

}  // namespace
