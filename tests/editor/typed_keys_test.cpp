// Keys typed into the editor's file prompt and attribute box, as the window
// system delivers them: on a slow frame everything typed since the last step
// arrives at once, the keys before the Return that closes the prompt (or the
// click that takes the box's focus away) included. None of them may act on
// the world as an editor command in the next step; keys typed after the
// prompt has closed are the editor's again.
#include <string>

#include "tests/editor/routed_input_fixture.h"

namespace {

class TypedKeysTest : public RoutedInputTest {
 protected:
  // What the editor's keys would change: the world (tile (4, 4) under the
  // cursor, set 5, fills and erases), the layer, the toggles, the tile set,
  // the player.
  void ResetScene() {
    Tile(4, 4) = TileWord(0, 5);
    editor.SetLayer(0);
    editor.currentTileSet = 3;
    g_blockEdit = false;
    g_showGrid = true;
    control.hasPlayer = true;
    control.player.SetXFormLocal(XForm2(Vector2(7, 7), 0));
    Step();
  }
  void ExpectSceneKept() {
    EXPECT_EQ(Tile(4, 4).set1, 5) << "a fill or an erase ran";
    EXPECT_TRUE(editor.tileMode);
    EXPECT_EQ(editor.currentLayer, 0);
    EXPECT_FALSE(g_blockEdit);
    EXPECT_TRUE(g_showGrid);
    EXPECT_EQ(editor.currentTileSet, 3);
    EXPECT_EQ(control.player.GetXFormLocal().GetPosition().x, 7.0f) << "M moved the player";
  }
  // The objects edited, one record selected at the cursor's (0, 0), its
  // text in the attribute box; the grid on, block edit off.
  GameObjectStub& SelectOneRecord() {
    editor.SetLayer(2);
    editor.CommitSelection();
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row) T().GetPatch(col, row)->stubs.clear();
    GameObjectStub& stub = AddStub(Vector2(0.5f, 0.5f), 1, Vector2(2.5f, 2.5f));
    g_showGrid = true;
    g_blockEdit = false;
    editor.selection.assign(1, &stub);
    gui.RefreshAttributeBox();
    gui.Update();
    return stub;
  }
  // A quick click, and the steps that hand over everything sent so far.
  void ClickAt(const platform::Point& p) {
    MoveCursor(p.x, p.y);
    Deliver(true);
    Deliver(false);
    Drain();
  }
};

TEST_F(TypedKeysTest, NothingTypedIntoTheFilePromptActsOnceItCloses) {
  enum class Close { Return, Escape, Ok, Cancel };
  struct Case {
    const char* name;
    bool load;
    const char* typed;
    int heldOverTheClose;  // a scancode down before the close and up after it, or 0
    Close close;
  };
  const Case cases[] = {
      {"f, i, z and Return in Save As: no flood fill", false, "fiz", 0, Close::Return},
      {"b, o, x and Return in Save As: no erase fill, block edit stays off", false, "box", 0, Close::Return},
      {"1, 2, 3 and Escape in Load: the layer stays", true, "123", 0, Close::Escape},
      {"g, w, a, s, d and Cancel: the grid and the tile set stay", true, "gwasd", 0, Close::Cancel},
      {"e, q, m and OK in Save As: the player stays", false, "eqm", 0, Close::Ok},
      {"z held down over Return: no flood fill", false, "held", SDL_SCANCODE_Z, Close::Return},
      {"m held down over Escape: the player stays", true, "", SDL_SCANCODE_M, Close::Escape},
      {"x held down over OK: no erase fill", false, "kept", SDL_SCANCODE_X, Close::Ok},
  };
  int named = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetScene();
    const std::string world = World();
    if (c.load) {
      gui.ShowLoadFileDialog();
    } else {
      gui.ShowSaveFileDialog();
    }
    ASSERT_TRUE(gui.IsModal());
    // A fresh name each time, so Save As never asks to replace a file.
    gui.PromptNameBox()->SetValue("w" + std::to_string(++named));
    Type(c.typed);
    if (c.heldOverTheClose) Key(c.heldOverTheClose, true, "k");
    switch (c.close) {
      case Close::Return:
        Key(SDL_SCANCODE_RETURN, true);
        Key(SDL_SCANCODE_RETURN, false);
        break;
      case Close::Escape:
        Key(SDL_SCANCODE_ESCAPE, true);
        Key(SDL_SCANCODE_ESCAPE, false);
        break;
      case Close::Ok: ClickAt(Centre(gui.promptDialog, kPromptOk)); break;
      case Close::Cancel: ClickAt(Centre(gui.promptDialog, kPromptCancel)); break;
    }
    Drain();
    ASSERT_FALSE(gui.IsModal()) << "the prompt did not close";
    MoveCursor(640, 300);
    Drain();
    if (c.heldOverTheClose) {
      Key(c.heldOverTheClose, false);
      Step();
    }
    ExpectSceneKept();
    EXPECT_TRUE(World() == world) << "the world changed";
  }

  // A key typed after the Return, even before the next step, is the editor's.
  ResetScene();
  gui.ShowSaveFileDialog();
  gui.PromptNameBox()->SetValue("after.2dt");
  Key(SDL_SCANCODE_RETURN, true);
  Key(SDL_SCANCODE_RETURN, false);
  Type("z");
  Drain();
  EXPECT_EQ(Tile(4, 4).set1, 3) << "z after the prompt closed did not fill";
}

TEST_F(TypedKeysTest, KeysTypedIntoTheAttributeBoxNeverActWhenItLosesTheFocus) {
  struct Case {
    const char* name;
    const char* typed;
  };
  const Case cases[] = {
      {"x: the selected record is not deleted", "x"},
      {"z: no record is placed", "z"},
      {"1 and 2: the objects stay the edited layer", "12"},
      {"g and b: the grid and block edit stay", "gb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObjectStub& stub = SelectOneRecord();
    ClickAt(Centre(gui.dialog, kEdAttributeBox));
    ASSERT_TRUE(gui.IsAttributeBoxFocused());
    Step();
    // Typed, and a click on the record (the cursor maps to (0, 0)) takes
    // the focus away, all between the same two steps.
    Type(c.typed);
    ClickAt({640, 300});
    ASSERT_FALSE(gui.IsAttributeBoxFocused());
    Drain();
    EXPECT_EQ(editor.selection.size(), 1u);
    EXPECT_FALSE(editor.tileMode);
    EXPECT_TRUE(g_showGrid);
    EXPECT_FALSE(g_blockEdit);
    ASSERT_EQ(StubCount(), 1);
    EXPECT_EQ(std::string(stub.text), c.typed) << "the typing did not reach the record";
  }

  // With Ctrl, keys but the editor's undo, redo, save and load stay the
  // box's: Ctrl+X, C, V, G or Delete typed into it, and a click on the
  // record, between the same two steps, cut, copy, paste, delete no record
  // and leave the grid as it was.
  for (int scancode : {SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_G, SDL_SCANCODE_DELETE}) {
    SCOPED_TRACE(scancode);
    editor.CommitSelection();
    editor.stubClipboard.clear();
    g_showGrid = true;
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row) T().GetPatch(col, row)->stubs.clear();
    editor.selection.assign(1, &AddStub(Vector2(0.5f, 0.5f), 1, Vector2(2.5f, 2.5f)));
    gui.RefreshAttributeBox();
    gui.Update();
    ClickAt(Centre(gui.dialog, kEdAttributeBox));
    ASSERT_TRUE(gui.IsAttributeBoxFocused());
    Step();
    Key(SDL_SCANCODE_LCTRL, true);
    Key(scancode, true);
    Key(scancode, false);
    Key(SDL_SCANCODE_LCTRL, false);
    ClickAt({640, 300});
    Drain();
    EXPECT_EQ(StubCount(), 1) << "the chord cut or pasted a record";
    EXPECT_TRUE(editor.stubClipboard.empty()) << "the chord copied the record";
    EXPECT_TRUE(g_showGrid) << "the chord toggled the grid";
  }

  // Ctrl and the keys pressed with it stay commands while typing: Ctrl+Z
  // undoes, which ends the edit.
  ClickAt(Centre(gui.dialog, kEdAttributeBox));
  ASSERT_TRUE(gui.IsAttributeBoxFocused());
  Step();
  Key(SDL_SCANCODE_LCTRL, true);
  Key(SDL_SCANCODE_Z, true);
  Key(SDL_SCANCODE_Z, false);
  Drain();
  Key(SDL_SCANCODE_LCTRL, false);
  EXPECT_FALSE(gui.IsAttributeBoxFocused()) << "Ctrl+Z typed into the box did not undo";
}

// The other way round: keys typed for the world, then a click into the box,
// all between two steps. At a quicker pace the keys act before the click
// takes the focus; so they do here. Keys typed after the click are the box's.
TEST_F(TypedKeysTest, KeysTypedBeforeAClickIntoTheAttributeBoxAreTheWorlds) {
  struct Case {
    const char* name;
    const char* typed;
    bool before;  // typed before the click into the box, else after it
  };
  const Case cases[] = {
      {"g and b, then the click: the grid and block edit toggled", "gb", true},
      {"1, then the click: tile layer 1", "1", true},
      {"the click, then g and b: nothing toggled", "gb", false},
      {"the click, then 1: the objects stay the edited layer", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Dialog::ClearFocus();
    GameObjectStub& stub = SelectOneRecord();
    Step();
    if (c.before) Type(c.typed);
    ClickAt(Centre(gui.dialog, kEdAttributeBox));
    ASSERT_TRUE(gui.IsAttributeBoxFocused());
    if (!c.before) Type(c.typed);
    Drain();
    const bool acted = c.before;
    if (std::string(c.typed) == "gb") {
      EXPECT_EQ(g_showGrid, !acted);
      EXPECT_EQ(g_blockEdit, acted);
    } else {
      EXPECT_EQ(editor.tileMode, acted);
    }
    EXPECT_EQ(std::string(stub.text), acted ? "" : c.typed);
  }
  ui::Dialog::ClearFocus();
  g_blockEdit = false;
  g_showGrid = true;

  // A palette key held down from before the click into the box steps the
  // object type once, at its press, and repeats no more while the box has
  // the focus.
  SelectOneRecord();
  editor.currentObjectType = 1;
  Key(SDL_SCANCODE_D, true);
  Step();
  EXPECT_EQ(editor.currentObjectType, 2);
  ClickAt(Centre(gui.dialog, kEdAttributeBox));
  ASSERT_TRUE(gui.IsAttributeBoxFocused());
  for (int i = 0; i < 40; ++i) Step();
  Key(SDL_SCANCODE_D, false);
  Step();
  EXPECT_EQ(editor.currentObjectType, 2) << "the held key repeated into the world";
  ui::Dialog::ClearFocus();
}

}  // namespace
