// Typing into the attribute box makes one undo step, and only a change of
// the record's text marks the world changed: the box goes on reporting an
// edit after it lost the focus until the selection refreshes it, so every
// gesture end until then would otherwise take a checkpoint of an unchanged
// world. A gesture that ends while the box still has the focus takes the
// edit's checkpoint; the focus loss after it then takes none, so that the
// first undo takes the text back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/editor/dialog_fixture.h"

namespace {

TEST_F(DialogTest, OnlyARealChangeOfTheTextMarksTheWorldChanged) {
  struct Click {
    int button;
    bool onPalette;  // else on the record
  };
  const Click leftOnPalette{EditorAction_Left, true}, rightOnRecord{EditorAction_Right, false};
  struct Case {
    const char* name;
    bool erase;  // Backspace after the typed character
    const char* text;
    // Releases that keep the record selected and never refresh the box. A
    // left click on the object palette lies on no control, so the typing
    // ends there; a right click on the record leaves the box the focus.
    std::vector<Click> clicks;
    int steps;  // undo steps the edit made
  };
  const Case cases[] = {
      {"one character typed, the box left by a click on the palette", false, "12 1 07",
       {leftOnPalette, rightOnRecord, leftOnPalette}, 1},
      {"one character typed, a right click on the record before the box is left", false, "12 1 07",
       {rightOnRecord, leftOnPalette, leftOnPalette}, 1},
      {"one character typed, a right click on the record and an undo while typing", false, "12 1 07",
       {rightOnRecord}, 1},
      {"a character typed and erased: the text as it was, no undo step", true, "12 1 0",
       {leftOnPalette, rightOnRecord, leftOnPalette}, 0},
  };
  editor.SetLayer(2);
  Start();
  int column = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector2 at = TileCentre(column, 1);
    column += 2;
    GameObjectStub& s = AddStub(at, 1, Vector2(2.5f, 2.5f));  // on the snap grid: the step changes nothing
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
    bool left = false;
    for (const Click& k : c.clicks) {
      click(k.button, k.onPalette);
      left = left || k.onPalette;
    }
    ASSERT_EQ(gui.IsAttributeBoxFocused(), !left);
    ASSERT_EQ(editor.selection.size(), 1u);
    EXPECT_EQ(editor.selection.front(), &s);
    EXPECT_STREQ(s.text, c.text);
    EXPECT_EQ(editor.undoCurrent, (before + c.steps) % kUndoSlotCount) << "the ring moved by another number of steps";
    if (c.steps == 0) continue;

    editor.Undo();
    const GameObjectStub* undone = T().PickStub(at);
    ASSERT_NE(undone, nullptr);
    EXPECT_STREQ(undone->text, "12 1 0") << "one undo did not bring the old text back";
  }
}

}  // namespace
