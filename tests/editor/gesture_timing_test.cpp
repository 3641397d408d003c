// Every editor gesture that starts on a press and ends on a release, by the
// timing a slow frame gives it. A press held over a step and released in the
// next, and a press and release between the same two steps (the step sees
// the press, never the action held, never its release), must leave the same
// world, selection and undo ring, with exactly one checkpoint for a gesture
// that changed the world; a release whose press the editor never saw does
// nothing at all.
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

TEST_F(GestureTimingTest, APressAndReleaseInsideOneStepIsTheSameClick) {
  struct Row {
    const char* name;
    int action;                // the button or key of the gesture
    std::vector<int> held;     // kept down over the whole gesture
    Vector2 at, moved;         // where it is pressed, and the cursor's move of that step
    int checkpoints;           // taken by the held-over-a-step gesture
    std::function<void(GestureTimingTest&)> setUp;
    std::function<void(GestureTimingTest&)> after;  // steps after the gesture
    std::function<bool(GestureTimingTest&)> did;    // what the gesture did
  };
  const Vector2 tile11 = TileCentre(1, 1);
  const std::vector<Row> rows = {
      {"a stroke across tile (1, 1) splits it", EditorAction_Left, {}, Vector2(-15, -25), Vector2(20, 0), 1,
       [](GestureTimingTest&) {}, nullptr, [](GestureTimingTest& t) { return t.Tile(1, 1).IsSplit(); }},
      {"with block edit, a click paints the region under it", EditorAction_Left, {}, tile11, Vector2(), 1,
       [](GestureTimingTest&) { g_blockEdit = true; }, nullptr,
       [](GestureTimingTest& t) { return t.Tile(1, 1).set1 == 3; }},
      {"with block edit, Shift and a click erase the tile under it", EditorAction_Left, {EditorAction_Shift},
       tile11, Vector2(), 1,
       [](GestureTimingTest& t) {
         g_blockEdit = true;
         t.Tile(1, 1) = TileWord(0, 5);
       },
       nullptr, [](GestureTimingTest& t) { return t.Tile(1, 1).IsEmpty(); }},
      {"Shift and a click draw a line from where Shift went down", EditorAction_Left, {EditorAction_Shift},
       Vector2(-5, -25), Vector2(), 1,
       [](GestureTimingTest& t) { t.Step(F().At(Vector2(-35, -25)).Press({EditorAction_Shift})); }, nullptr,
       [](GestureTimingTest& t) { return t.Tile(1, 1).IsSplit() && t.Tile(2, 1).IsSplit(); }},
      {"Ctrl and a click take the tile set under it", EditorAction_Left, {EditorAction_Ctrl}, tile11, Vector2(), 0,
       [](GestureTimingTest& t) {
         t.Tile(1, 1) = TileWord(0, 7);
         t.editor.dirty = true;
         t.editor.SaveUndoCheckpoint(true);
       },
       nullptr, [](GestureTimingTest& t) { return t.editor.currentTileSet == 7; }},
      {"a click on the tile palette picks its entry and paints nothing", EditorAction_Left, {}, Vector2(-15, -25),
       Vector2(20, 0), 0, [](GestureTimingTest& t) { t.dialog.tilePick = 21; }, nullptr,
       [](GestureTimingTest& t) { return t.editor.currentTileSet == 21 && t.Tile(1, 1).IsEmpty(); }},
      {"a click on the object palette picks its type", EditorAction_Left, {}, tile11, Vector2(), 0,
       [](GestureTimingTest& t) {
         t.editor.SetLayer(2);
         t.dialog.objectPick = 5;
       },
       nullptr, [](GestureTimingTest& t) { return t.editor.currentObjectType == 5 && t.editor.selection.empty(); }},
      {"a left click on a record off the grid selects it and snaps it", EditorAction_Left, {}, Vector2(-24, -24),
       Vector2(1, 0), 1,
       [](GestureTimingTest& t) {
         t.editor.SetLayer(2);
         t.AddStub(Vector2(-24, -24));
       },
       nullptr,
       [](GestureTimingTest& t) {
         return t.editor.selection.size() == 1 && t.editor.selection[0]->x == -22.5f &&
                t.editor.selection[0]->y == -25.0f;
       }},
      {"a right click on a record off the grid selects it and snaps it", EditorAction_Right, {},
       Vector2(-23.5f, -23.5f), Vector2(), 1,
       [](GestureTimingTest& t) {
         t.editor.SetLayer(2);
         t.AddStub(Vector2(-24, -24));
       },
       nullptr,
       [](GestureTimingTest& t) { return t.editor.selection.size() == 1 && t.editor.selection[0]->x == -25.0f; }},
      {"a drag of a selected record moves it, snapped at the release", EditorAction_Left, {}, Vector2(-23.5f, -25),
       Vector2(1.5f, 0), 1,
       [](GestureTimingTest& t) {
         t.editor.SetLayer(2);
         t.editor.selection.assign(1, &t.AddStub(Vector2(-25, -25)));
       },
       nullptr,
       [](GestureTimingTest& t) { return t.editor.selection.size() == 1 && t.editor.selection[0]->x == -22.5f; }},
      {"a drag of a floating block moves it, snapped at the release", EditorAction_Left, {}, Vector2(-19, -25),
       Vector2(6, 0), 0,
       [](GestureTimingTest& t) {
         t.Tile(1, 1).set1 = 6;
         GameRect rect{-29, -29, -21, -21};
         t.editor.CopyTilesToFloatingBlock(rect, true);
       },
       nullptr, [](GestureTimingTest& t) { return t.editor.floatingBlock.position.x == -20.0f; }},
      {"a click outside a floating block writes it back", EditorAction_Left, {}, Vector2(25, 25), Vector2(), 1,
       [](GestureTimingTest& t) {
         t.Tile(1, 1).set1 = 6;
         GameRect rect{-29, -29, -21, -21};
         t.editor.CopyTilesToFloatingBlock(rect, true);
         t.editor.floatingBlock.position += Vector2(10, 0);
       },
       nullptr,
       [](GestureTimingTest& t) { return !t.editor.floatingBlock.Exists() && t.Tile(2, 1).set1 == 6; }},
      {"a left click while a rectangle is dragged cancels it: nothing selected", EditorAction_Left,
       {EditorAction_Right}, Vector2(-5, -5), Vector2(), 0,
       [](GestureTimingTest& t) {
         t.Tile(1, 1).set1 = 6;
         t.AddStub(t.TileCentre(1, 1));
         t.editor.dirty = true;
         t.editor.SaveUndoCheckpoint(true);
         t.Step(F().At(Vector2(-35, -35)).Press({EditorAction_Right}));
         t.Step(F().At(Vector2(-5, -5), Vector2(30, 30)).Hold({EditorAction_Right}));
       },
       [](GestureTimingTest& t) { t.Step(F().At(Vector2(-5, -5)).Release({EditorAction_Right})); },
       [](GestureTimingTest& t) {
         return !t.editor.rectangleSelecting && !t.editor.HasSelection() && t.Tile(1, 1).set1 == 6;
       }},
      {"M puts the player at the cursor, snapped at the release", EditorAction_MovePlayer, {}, Vector2(-23, -23),
       Vector2(), 1, [](GestureTimingTest&) {}, nullptr,
       [](GestureTimingTest& t) {
         return t.control.player.GetXFormLocal().GetPosition() == Vector2(-22.5f, -22.5f);
       }},
      {"Z fills the region under the cursor", EditorAction_FillOrPlace, {}, tile11, Vector2(), 1,
       [](GestureTimingTest&) {}, nullptr, [](GestureTimingTest& t) { return t.Tile(0, 0).set1 == 3; }},
      {"D steps the tile set forward", EditorAction_Forward, {}, tile11, Vector2(), 0, [](GestureTimingTest&) {},
       nullptr, [](GestureTimingTest& t) { return t.editor.currentTileSet == 4; }},
  };
  enum Timing { kHeld, kQuick, kStray, kNothing };
  const char* const timingNames[] = {"press held over a step", "press and release inside one step",
                                     "a release with no press seen", "no gesture"};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string outcome[4];
    int checkpoints[4];
    for (int timing : {kHeld, kQuick, kStray, kNothing}) {
      SCOPED_TRACE(timingNames[timing]);
      Reset();
      r.setUp(*this);
      const F at = F().At(r.at, r.moved).From(r.at - r.moved);
      const F still = F().At(r.at);
      // Settled first: a selected record snaps in the step after its selection.
      Step(WithHeld(still, r.held));
      editor.SaveUndoCheckpoint(true);
      const int before = editor.undoCurrent;
      switch (timing) {
        case kHeld:
          Step(WithHeld(F(at).Press({r.action}), r.held));
          Step(WithHeld(F(still).Release({r.action}), r.held));
          break;
        case kQuick:
          Step(WithHeld(F(at).Click({r.action}), r.held));
          Step(WithHeld(still, r.held));
          break;
        case kStray:
          Step(WithHeld(F(still).Release({r.action}), r.held));
          Step(WithHeld(still, r.held));
          break;
        case kNothing:
          Step(WithHeld(still, r.held));
          Step(WithHeld(still, r.held));
          break;
      }
      if (r.after) r.after(*this);
      checkpoints[timing] = (editor.undoCurrent - before + kUndoSlotCount) % kUndoSlotCount;
      outcome[timing] = Outcome();
      if (timing == kHeld || timing == kQuick) {
        EXPECT_TRUE(r.did(*this)) << outcome[timing];
      }
    }
    EXPECT_EQ(checkpoints[kHeld], r.checkpoints);
    EXPECT_EQ(outcome[kQuick], outcome[kHeld]) << "the quick click differs from the slower one";
    EXPECT_EQ(checkpoints[kQuick], checkpoints[kHeld]);
    EXPECT_EQ(outcome[kStray], outcome[kNothing]) << "the release with no press did something";
  }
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
      SCOPED_TRACE(quick ? "the left press let go in its step" : "the left press held past the right release");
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
      Step(WithHeld(quick ? F(cancel).Click({EditorAction_Left}) : F(cancel).Press({EditorAction_Left}), r.held));
      ASSERT_FALSE(editor.rectangleSelecting);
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
        Step(F().At(Vector2(25, -25)).Click({EditorAction_Left}));
        EXPECT_EQ(editor.currentTileSet, 21);
      }
    }
  }
}

// A gesture let go and the next one pressed between the same two steps (the
// step sees the button released, pressed and held): two gestures, each its
// own undo step, as when the release and the press fall in steps of their own.
TEST_F(GestureTimingTest, AReleaseAndANewPressInsideOneStepAreTwoGestures) {
  struct Row {
    const char* name;
    int action;
    Vector2 first, second, moved;  // where each gesture is pressed; the cursor's move at each press
    int checkpoints;
    std::function<void(GestureTimingTest&)> setUp;
  };
  const std::vector<Row> rows = {
      {"two strokes: one splits tile (1, 1), the next tile (4, 1)", EditorAction_Left, Vector2(-15, -25),
       Vector2(15, -25), Vector2(20, 0), 2, [](GestureTimingTest&) {}},
      {"M twice: the player put at two places", EditorAction_MovePlayer, Vector2(-23, -23), Vector2(13, 13),
       Vector2(), 2, [](GestureTimingTest&) {}},
      {"two rectangles: the first lifts tile (1, 1), the next tile (4, 4)", EditorAction_Right, Vector2(-29, -29),
       Vector2(1, 1), Vector2(8, 8), 1,
       [](GestureTimingTest& t) {
         t.Tile(1, 1).set1 = 6;
         t.Tile(4, 4).set1 = 7;
         t.editor.dirty = true;
         t.editor.SaveUndoCheckpoint(true);
       }},
      // Snapping is on: the first drag ends at x -22.5, the second drags the
      // record from there to -21 and ends at -20 (from the unsnapped -23.5
      // it would end at -22.5).
      {"two drags of a selected record, snapped between them", EditorAction_Left, Vector2(-25, -25),
       Vector2(-23, -25), Vector2(1.5f, 0), 2,
       [](GestureTimingTest& t) {
         t.editor.SetLayer(2);
         t.editor.selection.assign(1, &t.AddStub(Vector2(-25, -25)));
         t.editor.dirty = true;
         t.editor.SaveUndoCheckpoint(true);
       }},
      {"two drags of a floating block, snapped between them", EditorAction_Left, Vector2(-19, -25),
       Vector2(-12, -25), Vector2(6, 0), 0,
       [](GestureTimingTest& t) {
         t.Tile(1, 1).set1 = 6;
         GameRect rect{-29, -29, -21, -21};
         t.editor.CopyTilesToFloatingBlock(rect, true);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string outcome[2], afterUndo[2];
    int checkpoints[2];
    for (int bounce : {0, 1}) {
      SCOPED_TRACE(bounce ? "released and pressed again in one step" : "released and pressed in steps of their own");
      Reset();
      r.setUp(*this);
      const int before = editor.undoCurrent;
      Step(F().At(r.first, r.moved).From(r.first - r.moved).Press({r.action}));
      Step(F().At(r.first + r.moved).Hold({r.action}));
      if (bounce) {
        Step(F().At(r.second, r.moved).From(r.second - r.moved).Repress({r.action}));
      } else {
        Step(F().At(r.first + r.moved).Release({r.action}));
        Step(F().At(r.second, r.moved).From(r.second - r.moved).Press({r.action}));
      }
      Step(F().At(r.second + r.moved).Release({r.action}));
      Step(F().At(r.second + r.moved));
      checkpoints[bounce] = (editor.undoCurrent - before + kUndoSlotCount) % kUndoSlotCount;
      outcome[bounce] = Outcome();
      // One undo takes back the second gesture alone.
      Step(F().At(r.second + r.moved).Hold({EditorAction_Ctrl}).Press({EditorAction_Undo}));
      Step(F().At(r.second + r.moved).Hold({EditorAction_Ctrl}).Release({EditorAction_Undo}));
      afterUndo[bounce] = Outcome();
    }
    EXPECT_EQ(checkpoints[0], r.checkpoints);
    EXPECT_EQ(checkpoints[1], checkpoints[0]) << "the two gestures merged into one undo step";
    EXPECT_EQ(outcome[1], outcome[0]);
    EXPECT_EQ(afterUndo[1], afterUndo[0]) << "one undo did not take back the second gesture alone";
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
      Step(F().At(r.at, r.moved).From(r.at - r.moved).Press({r.action}));
      Step(F().At(r.at + r.moved).Hold({r.action}));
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
  enum End { kLater, kWithTab, kUnseen, kPressedAgain, kPanOnly };
  const struct {
    const char* name;
    End end;
  } rows[] = {
      {"Tab in one step, the release in a later one", kLater},
      {"Tab and the release in the same step", kWithTab},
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
        case kWithTab: Step(F().At(Vector2(-15, -25)).Press({tab}).Release({left})); break;
        case kUnseen:
          Step(F().At(Vector2(-15, -25)).Hold({left}).Press({tab}));
          Step(F().At(Vector2(-15, -25)).Hold({tab}));
          break;
        case kPressedAgain:
          Step(F().At(Vector2(-15, -25)).Hold({left}).Press({tab}));
          Step(F().At(Vector2(-15, -25)).Hold({tab}).Repress({left}));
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

// Shift held, then a click whose press and release fall between two steps:
// the line is one undo step of its own.
TEST_F(GestureTimingTest, AQuickShiftLineIsOneUndoStep) {
  Reset();
  Tile(4, 4).set1 = 5;  // the edit before the line
  editor.dirty = true;
  editor.SaveUndoCheckpoint(true);
  const std::vector<uint8_t> beforeLine = T().Encode();
  Step(F().At(Vector2(-35, -25)).Press({EditorAction_Shift}));
  Step(F().At(Vector2(-15, -25)).Hold({EditorAction_Shift}).Click({EditorAction_Left}));
  Step(F().At(Vector2(-15, -25)).Hold({EditorAction_Shift}));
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
