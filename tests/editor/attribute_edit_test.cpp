// Typing into the attribute box makes one undo step, and only a change of
// the record's text marks the world changed: the box goes on reporting an
// edit after it lost the focus until the selection refreshes it, so every
// gesture end until then would otherwise take a checkpoint of an unchanged
// world.
#include <gtest/gtest.h>

#include <string>

#include "tests/editor/dialog_fixture.h"

namespace {

TEST_F(DialogTest, OnlyARealChangeOfTheTextMarksTheWorldChanged) {
  struct Case {
    const char* name;
    bool erase;  // Backspace after the typed character
    const char* text;
  };
  const Case cases[] = {
      {"one character typed", false, "12 1 07"},
      {"a character typed and erased: the text as it was", true, "12 1 0"},
  };
  editor.SetLayer(2);
  Start();
  int column = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector2 at = TileCentre(column, 1);
    column += 3;
    GameObjectStub& s = AddStub(at, 1);
    s.SetText("12 1 0");
    editor.SelectStub(&s);
    editor.SaveUndoCheckpoint(false);  // the record as it was, one undo away

    FocusAttributeBoxAtEnd();
    ASSERT_FALSE(HasFatalFailure());
    Type("7");
    if (c.erase) gui.MsgProc(Char(8));
    gui.Update();
    Step(F().At(at));
    ASSERT_STREQ(s.text, c.text);
    const int before = editor.undoCurrent;

    // Three releases that keep the record selected and never refresh the
    // box: a left click on the object palette (on no control, so the typing
    // ends with its own checkpoint), a right click on the record, a left
    // click on the palette again.
    const float rows = static_cast<float>(gui.GetObjectPaletteRows());
    const Vector2 palette(static_cast<float>(g_screenWidth) - 154.0f,
                          static_cast<float>(g_screenHeight) - 50.0f - rows * 18.75f);
    auto click = [&](int button, bool onPalette) {
      F press = F().At(at).Press({button});
      F release = F().At(at).Release({button});
      if (onPalette) press.in.cursor = release.in.cursor = palette;
      const int x = static_cast<int>(palette.x), y = static_cast<int>(palette.y);
      if (onPalette) gui.MsgProc(Mouse(platform::WM_LBUTTONDOWN, x, y));
      Step(press);
      gui.Update();
      if (onPalette) gui.MsgProc(Mouse(platform::WM_LBUTTONUP, x, y));
      Step(release);
      gui.Update();
    };
    click(EditorAction_Left, true);
    click(EditorAction_Right, false);
    click(EditorAction_Left, true);
    ASSERT_FALSE(gui.IsAttributeBoxFocused());
    ASSERT_EQ(editor.selection.size(), 1u);
    EXPECT_EQ(editor.selection.front(), &s);
    EXPECT_STREQ(s.text, c.text);
    EXPECT_EQ(editor.undoCurrent, (before + 1) % kUndoSlotCount) << "the ring did not move exactly one step";

    editor.Undo();
    const GameObjectStub* undone = T().PickStub(at);
    ASSERT_NE(undone, nullptr);
    EXPECT_STREQ(undone->text, "12 1 0") << "one undo did not bring the old text back";
  }
}

}  // namespace
