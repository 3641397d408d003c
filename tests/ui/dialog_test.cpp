// The dialog layer's model: hit tests and click rules, focus and its
// process-wide rules, text layout by format, measuring and coloured text,
// all over a fixed-advance font and a recording canvas.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "tests/ui/ui_fakes.h"

namespace {

using platform::WindowMessage;

// Drives ui::Dialog with hand-made window messages and reads the effects from its callback, its
// focus and the fake resources. Mouse builds the messages, DialogTest holds a dialog with one font
// and logs its events, and FocusProbe stands in for a control that takes keys. Drawing goes to a
// canvas that records operations, where a character is 10 pixels wide, so expected positions can
// be worked out by hand. The focus is shared by all dialogs in the process, so the fixture clears
// it after each test.
WindowMessage Mouse(uint32_t msg, int x, int y) {
  WindowMessage m;
  m.msg = msg;
  m.x = x;
  m.y = y;
  return m;
}

struct Event {
  int event, id;
};

// A focusable control that records its focus changes, as the editor's edit
// box would.
class FocusProbe : public ui::Control {
 public:
  // Registered as an EditBox so that a lookup by type can tell it from a label with the same id.
  explicit FocusProbe(int id) : Control(ui::ControlType::EditBox, id) {}
  bool IsInteractive() const override { return true; }
  bool HandleMouse(const WindowMessage& m, int, int) override {
    // Anything but a left press is refused, so the dialog reports it as not taken.
    if (m.msg != platform::WM_LBUTTONDOWN) return false;
    // The control asks for the focus itself; a click does not give it automatically, as the button
    // case further down shows.
    dialog->RequestFocus(this);
    return true;
  }
  bool HandleKeyboard(const WindowMessage& m) override {
    keys.push_back(m.vk);
    return true;
  }
  void OnFocusIn() override { log.push_back("in"); }
  void OnFocusOut() override { log.push_back("out"); }
  void Render(ui::Canvas&, float) override {}
  std::vector<std::string> log;
  std::vector<int> keys;
};

class DialogTest : public testing::Test {
 protected:
  void SetUp() override {
    dialog.Init(&res);
    // The callback captures this, which is valid because the dialog is a member and goes away with
    // the fixture.
    dialog.SetCallback([this](int event, int id, ui::Control*) { events.push_back({event, id}); });
    dialog.SetFont(0, "Arial", 26);
  }
  // Runs before the dialog member is destroyed, so the process-wide focus does not keep pointing
  // at a control that is gone.
  void TearDown() override { ui::Dialog::ClearFocus(); }

  bool Send(uint32_t msg, int x, int y) { return dialog.MsgProc(Mouse(msg, x, y)); }
  int Clicks(int id) const {
    int n = 0;
    // Adds the truth value of the whole condition, so n grows by one for each matching click
    // event.
    for (const Event& e : events) n += e.event == ui::kEventButtonClicked && e.id == id;
    return n;
  }

  // Declared before dialog, which receives its address in Init, so it is destroyed after the
  // dialog.
  uitest::FakeResources res;
  ui::Dialog dialog;
  std::vector<Event> events;
};

// Sends one press and one release per case to a fresh dialog and checks three things: whether the
// dialog took the messages, how many clicks came out, and that the button did not stay pressed.
TEST_F(DialogTest, ClickRules) {
  struct Case {
    const char* name;
    uint32_t downMsg;
    int downX, downY, upX, upY;
    bool hide, disable, inputOff;
    // The expected result for the press and for the release alike.
    bool downHandled;
    int clicks;
  };
  // Button 1 covers x 100..199, y 100..139; static 14 covers the lower half.
  const Case cases[] = {
      {"down and up inside give one click", platform::WM_LBUTTONDOWN, 150, 120, 160, 130, false, false, false, true, 1},
      {"a double-click press counts as a press", platform::WM_LBUTTONDBLCLK, 150, 120, 150, 120, false, false, false, true, 1},
      {"down inside, up outside: no click", platform::WM_LBUTTONDOWN, 150, 120, 250, 120, false, false, false, true, 0},
      {"down outside, up inside: no click", platform::WM_LBUTTONDOWN, 50, 120, 150, 120, false, false, false, false, 0},
      {"the right edge is outside (half-open)", platform::WM_LBUTTONDOWN, 200, 120, 200, 120, false, false, false, false, 0},
      {"right button is not taken", platform::WM_RBUTTONDOWN, 150, 120, 150, 120, false, false, false, false, 0},
      {"middle button is not taken", platform::WM_MBUTTONDOWN, 150, 120, 150, 120, false, false, false, false, 0},
      {"a press on the static is not taken", platform::WM_LBUTTONDOWN, 500, 400, 500, 400, false, false, false, false, 0},
      {"a hidden button takes nothing", platform::WM_LBUTTONDOWN, 150, 120, 150, 120, true, false, false, false, 0},
      {"a disabled button takes nothing", platform::WM_LBUTTONDOWN, 150, 120, 150, 120, false, true, false, false, 0},
      {"input off: nothing is taken", platform::WM_LBUTTONDOWN, 150, 120, 150, 120, false, false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog and new resources for each case keep the capture list and the pressed state of
    // one row out of the next.
    ui::Dialog d;
    uitest::FakeResources r;
    d.Init(&r);
    int clicks = 0;
    d.SetCallback([&](int event, int id, ui::Control*) { clicks += event == ui::kEventButtonClicked && id == 1; });
    ui::Button* b = d.AddButton(1, "New Game", 100, 100, 100, 40);
    d.AddStatic(14, "help", 0, 300, 1280, 720);
    b->SetVisible(!c.hide);
    b->SetEnabled(!c.disable);
    d.SetInputEnabled(!c.inputOff);
    EXPECT_EQ(d.MsgProc(Mouse(c.downMsg, c.downX, c.downY)), c.downHandled);
    // Picks the release that belongs to the press. A double-click press has no release message of
    // its own, so it ends with the ordinary left one.
    const uint32_t up = c.downMsg == platform::WM_RBUTTONDOWN   ? platform::WM_RBUTTONUP
                        : c.downMsg == platform::WM_MBUTTONDOWN ? platform::WM_MBUTTONUP
                                                                : platform::WM_LBUTTONUP;
    // The release is taken exactly when the press was.
    EXPECT_EQ(d.MsgProc(Mouse(up, c.upX, c.upY)), c.downHandled);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_FALSE(b->IsPressed());
    if (c.downHandled) {
      // Capture is taken at the press and given back at the release, even when the release lands
      // outside the button. That is how the dialog still gets the release at x 250.
      EXPECT_EQ(r.captures, (std::vector<bool>{true, false}));
    }
  }
}

// The point (75, 75) lies inside both buttons, as A covers 0..99 and B covers 50..149 on both
// axes, so the result depends on creation order alone.
TEST_F(DialogTest, OverlappingButtonsTheLastCreatedWinsAndMovesAreNeverTaken) {
  dialog.AddButton(1, "A", 0, 0, 100, 100);
  dialog.AddButton(2, "B", 50, 50, 100, 100);
  // The move is reported as not taken, yet it still updates the mouse-over control checked next.
  EXPECT_FALSE(Send(platform::WM_MOUSEMOVE, 75, 75));
  ASSERT_NE(dialog.GetMouseOver(), nullptr);
  EXPECT_EQ(dialog.GetMouseOver()->GetId(), 2);
  EXPECT_TRUE(Send(platform::WM_LBUTTONDOWN, 75, 75));
  EXPECT_TRUE(Send(platform::WM_LBUTTONUP, 75, 75));
  EXPECT_EQ(Clicks(2), 1);
  EXPECT_EQ(Clicks(1), 0);
  // Statics never count as the mouse-over control.
  dialog.AddStatic(3, "label", 0, 200, 100, 100);
  // The point is inside the label. The mouse-over control was button B until this move, so a null
  // result shows that it was cleared too.
  Send(platform::WM_MOUSEMOVE, 10, 210);
  EXPECT_EQ(dialog.GetMouseOver(), nullptr);
}

TEST_F(DialogTest, DialogOriginMovesHitTests) {
  dialog.SetLocation(1000, 500);
  dialog.AddButton(1, "A", 0, 0, 100, 40);
  // Inside the button in dialog coordinates, but the dialog starts at (1000, 500), so this screen
  // point misses it. The next one maps to 1010 - 1000 = 10 and 510 - 500 = 10.
  EXPECT_FALSE(Send(platform::WM_LBUTTONDOWN, 10, 10));
  EXPECT_TRUE(Send(platform::WM_LBUTTONDOWN, 1010, 510));
  EXPECT_TRUE(Send(platform::WM_LBUTTONUP, 1010, 510));
  EXPECT_EQ(Clicks(1), 1);
}

TEST_F(DialogTest, DisablingInputOrHidingAPressedButtonLetsGoOfIt) {
  ui::Button* b = dialog.AddButton(1, "A", 0, 0, 100, 40);
  EXPECT_TRUE(Send(platform::WM_LBUTTONDOWN, 10, 10));
  // Turning input off while the button is held must drop the press at once. Otherwise the button
  // would stay pressed, as the release that follows is no longer taken.
  dialog.SetInputEnabled(false);
  EXPECT_FALSE(b->IsPressed());
  EXPECT_FALSE(Send(platform::WM_LBUTTONUP, 10, 10));
  dialog.SetInputEnabled(true);
  EXPECT_TRUE(Send(platform::WM_LBUTTONDOWN, 10, 10));
  b->SetVisible(false);
  // The release over the hidden button reaches the game, with no click.
  EXPECT_FALSE(Send(platform::WM_LBUTTONUP, 10, 10));
  EXPECT_EQ(Clicks(1), 0);
  // Two presses, each paired with one release of the capture. The list is read after both the
  // hiding and the last button-up, so it does not say which of them gave the capture back.
  EXPECT_EQ(res.captures, (std::vector<bool>{true, false, true, false}));
}

// The controls all lie at the same place, so the walk can only follow creation order. Of the five,
// buttons 1 and 5 can take the focus.
TEST_F(DialogTest, MoveFocusWalksFocusableControlsInCreationOrder) {
  dialog.AddButton(1, "a", 0, 0, 10, 10);
  ui::Button* hidden = dialog.AddButton(2, "b", 0, 0, 10, 10);
  dialog.AddStatic(3, "s", 0, 0, 10, 10);
  ui::Button* disabled = dialog.AddButton(4, "c", 0, 0, 10, 10);
  dialog.AddButton(5, "d", 0, 0, 10, 10);
  hidden->SetVisible(false);
  disabled->SetEnabled(false);
  // -1 stands for no focus, which cannot be confused with the ids used here.
  auto focusId = [] { return ui::Dialog::GetFocus() ? ui::Dialog::GetFocus()->GetId() : -1; };

  struct Step {
    const char* name;
    int direction;
    int expect;
  };
  // The steps depend on each other: each starts from the focus the previous one left, giving 1, 5,
  // 1 and 5.
  const Step steps[] = {
      {"from none, +1 gives the first", +1, 1},
      {"skips hidden, the static and disabled", +1, 5},
      {"wraps forward", +1, 1},
      {"wraps backward", -1, 5},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(dialog.MoveFocus(s.direction));
    EXPECT_EQ(focusId(), s.expect);
  }
  // Without this the walk would start from button 5, and the case of moving back from no focus
  // would not be tested.
  ui::Dialog::ClearFocus();
  EXPECT_TRUE(dialog.MoveFocus(-1));
  EXPECT_EQ(focusId(), 5) << "from none, -1 gives the last";

  EXPECT_TRUE(dialog.ActivateFocus());
  // Activating a focused button reports the same event as a mouse click.
  EXPECT_EQ(Clicks(5), 1);

  ui::Dialog empty;
  empty.Init(&res);
  empty.AddStatic(1, "only a static", 0, 0, 10, 10);
  // A failed move leaves the focus where it was, on button 5 of the other dialog, which the next
  // check relies on.
  EXPECT_FALSE(empty.MoveFocus(1));
  EXPECT_FALSE(empty.ActivateFocus()) << "the focus is in another dialog";
}

TEST_F(DialogTest, OneFocusForTheProcessWithFocusEvents) {
  // AddControl takes ownership and hands back the base type, so the cast is needed to reach the
  // logs. The probe lives as long as the dialog.
  auto* probe = static_cast<FocusProbe*>(dialog.AddControl(std::make_unique<FocusProbe>(36)));
  // Without a size the box covers no point, and the click at (10, 10) would miss it.
  probe->SetSize(100, 30);
  ui::Button* button = dialog.AddButton(7, "Save", 200, 0, 100, 40);
  ui::Dialog other;
  // Both dialogs share one resource object, so captures from either end up in the same list.
  other.Init(&res);
  ui::Button* otherButton = other.AddButton(1, "x", 0, 0, 10, 10);

  // A click on the box focuses it; keys then go to it.
  EXPECT_TRUE(Send(platform::WM_LBUTTONDOWN, 10, 10));
  EXPECT_EQ(ui::Dialog::GetFocus(), probe);
  WindowMessage key;
  key.msg = platform::WM_KEYDOWN;
  key.vk = 'A';
  EXPECT_TRUE(dialog.MsgProc(key));
  EXPECT_FALSE(other.MsgProc(key)) << "keys go only to the focused control's dialog";
  EXPECT_EQ(probe->keys, std::vector<int>{'A'});

  // A click on a button leaves the focus where it is.
  EXPECT_TRUE(Send(platform::WM_LBUTTONDOWN, 210, 10));
  EXPECT_TRUE(Send(platform::WM_LBUTTONUP, 210, 10));
  EXPECT_EQ(ui::Dialog::GetFocus(), probe);
  EXPECT_FALSE(button->HasFocus());

  // Focusing a control of another dialog takes the focus from this one.
  other.RequestFocus(otherButton);
  // Exactly one pair: the button click in between must not have caused a focus change of its own.
  EXPECT_EQ(probe->log, (std::vector<std::string>{"in", "out"}));
  EXPECT_TRUE(otherButton->HasFocus());

  // A left press on no control ends the focus and is not taken.
  dialog.RequestFocus(probe);
  res.captures.clear();
  EXPECT_FALSE(Send(platform::WM_LBUTTONDOWN, 600, 600));
  EXPECT_EQ(ui::Dialog::GetFocus(), nullptr);
  EXPECT_EQ(probe->log.back(), "out");

  // Hiding or disabling the focused control drops the focus with a focus-out.
  for (bool hide : {true, false}) {
    SCOPED_TRACE(hide ? "hide" : "disable");
    // The first round leaves the probe hidden, so both properties are restored before it can be
    // focused again.
    probe->SetVisible(true);
    probe->SetEnabled(true);
    dialog.RequestFocus(probe);
    const std::size_t before = probe->log.size();
    if (hide) {
      probe->SetVisible(false);
    } else {
      probe->SetEnabled(false);
    }
    EXPECT_EQ(ui::Dialog::GetFocus(), nullptr);
    // One new entry means the focus-out was sent once, not repeated by a second path.
    ASSERT_EQ(probe->log.size(), before + 1);
    EXPECT_EQ(probe->log.back(), "out");
  }

  // ClearFocus releases the mouse capture.
  probe->SetVisible(true);
  probe->SetEnabled(true);
  dialog.RequestFocus(probe);
  res.captures.clear();
  // This also leaves nothing focused when the local dialog and its button are destroyed at the end
  // of the test.
  ui::Dialog::ClearFocus();
  EXPECT_EQ(res.captures, std::vector<bool>{false});
}

// Lays out each text in a fake font of 19 pixels per character and compares the text, x and y of
// the resulting lines.
TEST_F(DialogTest, LayoutByFormat) {
  uitest::FixedFontSet fonts;
  const int f = fonts.AddFont("Arial Bold", 46);
  fonts.advance = 19;  // the long-shot message is 1216 px, as at 46 px
  const std::string longShot = "Your blasters shoot slightly farther for each long shot upgrade.";
  // Reused for all cases, so LayoutText has to replace the old lines; added ones would break the
  // size check.
  std::vector<ui::TextLine> lines;

  struct Case {
    const char* name;
    std::string text;
    uint32_t format;
    ui::Rect rect;
    std::vector<std::string> texts;
    std::vector<int> xs;
  };
  // A rect is x, y, width and height, so 1180 is a width and the centre is 50 + 590 = 640. The
  // message needs 64 * 19 = 1216 pixels and must break there. Its first 55 characters take 1045,
  // so the line starts at 50 + 135 / 2 = 117. The ten-letter word is 190 wide in a width of 100
  // and starts at (100 - 190) / 2 = -45, left of the rect.
  const Case cases[] = {
      {"0x101 centres each line on x, one font height apart", "ab\nabcd", ui::kFormatCentre, {640, 20, 0, 0},
       {"ab", "abcd"}, {640 - 19, 640 - 38}},
      {"0x100 starts each line at x", "ab\nabcd", ui::kFormatLeft, {25, 47, 0, 0}, {"ab", "abcd"}, {25, 25}},
      {"0x111 wraps the long-shot message at 1180", longShot, ui::kFormatCentreWrapped, {50, 540, 1180, 720},
       {"Your blasters shoot slightly farther for each long shot", "upgrade."}, {50 + (1180 - 55 * 19) / 2, 50 + (1180 - 8 * 19) / 2}},
      {"0x111 keeps it on one line at 1820", longShot, ui::kFormatCentreWrapped, {50, 540, 1820, 720}, {longShot},
       {50 + (1820 - 64 * 19) / 2}},
      {"0x111 honours a line break", "a b\nc", ui::kFormatCentreWrapped, {0, 0, 1000, 100}, {"a b", "c"},
       {(1000 - 57) / 2, (1000 - 19) / 2}},
      {"0x111: a word wider than the width stays alone and whole", "ab abcdefghij cd", ui::kFormatCentreWrapped,
       {0, 0, 100, 100}, {"ab", "abcdefghij", "cd"}, {31, -45, 31}},
      {"0x111 drops the spaces at a break", "abc   def", ui::kFormatCentreWrapped, {0, 0, 100, 100}, {"abc", "def"},
       {21, 21}},
      {"format 0 starts at the top-left without wrapping", "abc def\nx", ui::kFormatClipped, {8, 9, 50, 30},
       {"abc def", "x"}, {8, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::LayoutText(fonts, f, c.text, c.format, c.rect, lines);
    ASSERT_EQ(lines.size(), c.texts.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(std::string(lines[i].text), c.texts[i]);
      EXPECT_EQ(lines[i].x, c.xs[i]);
      // Lines are one font height of 46 apart whatever the rect's height is. In the format 0 case
      // the second line lies at 9 + 46 = 55, below a rect that is 30 high, and is still returned.
      EXPECT_EQ(lines[i].y, c.rect.y + 46 * static_cast<int>(i));
    }
  }
}

TEST_F(DialogTest, RenderDrawsVisibleTextsInOrderAndSkipsTransparentOnes) {
  dialog.SetFont(1, "Arial Bold", 64);
  ui::Static* title = dialog.AddStatic(5, "Vorlassa", 640, 20, 0, 0);
  title->SetFont(1);
  ui::Static* invisible = dialog.AddStatic(16, "You Win!", 640, 20, 0, 0);
  // Zero alpha makes the text transparent. The static stays visible as a control, so this tests
  // the colour rule apart from the visibility rule.
  invisible->SetTextColor(0x00FFFFFF);
  ui::Static* hidden = dialog.AddStatic(17, "Time", 640, 85, 0, 0);
  hidden->SetVisible(false);
  // The exclamation mark ends the hex escape. A letter from a to f or a digit in its place would
  // be read as part of the character code.
  dialog.AddStatic(18, "\t\t\tThanks\x01!", 640, 145, 0, 0);
  ui::Button* quit = dialog.AddButton(4, "Quit", 996, 664, 246, 46);
  ui::Button* cont = dialog.AddButton(1, "Continue", 36, 664, 246, 46);
  cont->SetEnabled(false);

  dialog.Render(0.016f);
  EXPECT_EQ(res.canvas.begins, 1);
  EXPECT_EQ(res.canvas.ends, 1);
  const auto texts = res.canvas.Texts();
  // The title, the cleaned text and the two buttons; the transparent and the hidden static are
  // missing. A disabled button still draws its text.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, "Vorlassa");
  EXPECT_EQ(texts[0].font, dialog.GetFontHandle(1));
  // Eight characters of 10 pixels make 80, so centring on x moves the start 40 to the left.
  EXPECT_EQ(texts[0].rect.x, 640 - 40);
  EXPECT_EQ(texts[1].text, "Thanks!") << "tabs and other control characters are dropped";
  // Button text centred both ways.
  EXPECT_EQ(texts[2].text, "Quit");
  // Quit is 40 wide and 26 high, so it starts at 996 + 103 = 1099 and 664 + 10 = 674.
  EXPECT_EQ(texts[2].rect.x, 996 + (246 - 40) / 2);
  EXPECT_EQ(texts[2].rect.y, 664 + (46 - 26) / 2);
  EXPECT_EQ(texts[2].argb, 0xFFFFFFFFu);
  EXPECT_EQ(texts[3].argb, ui::Button::kDisabledTextColor);
  // Fills by state.
  std::vector<uint32_t> fills;
  for (const auto& op : res.canvas.ops) {
    if (op.kind == "fill") fills.push_back(op.argb);
  }
  // The fills come in creation order: first the enabled Quit button, then the disabled Continue
  // button.
  EXPECT_EQ(fills, (std::vector<uint32_t>{0x80333333u, 0xC8808080u}));
  (void)quit;

  // The focused button draws its Focus fill and an outline in its text colour.
  res.canvas.ops.clear();
  cont->SetEnabled(true);
  dialog.RequestFocus(quit);
  // Black differs from the default white text, so a match below shows that the outline follows the
  // text colour.
  quit->SetTextColor(0xFF000000u);
  dialog.Render(0.016f);
  bool outlined = false;
  for (const auto& op : res.canvas.ops) outlined |= op.kind == "outline" && op.argb == 0xFF000000u;
  EXPECT_TRUE(outlined);
  EXPECT_EQ(quit->GetState(), ui::ControlState::Focus);
}

// A button's text is clipped to the button, as its fill is: one never given
// a size (the editor's unplaced buttons) draws nothing, and a text wider than
// its button is cut at both sides.
TEST_F(DialogTest, ButtonTextIsClippedToTheButton) {
  ui::Button* unplaced = dialog.AddButton(17, "Clear", 0, 0, 0, 0);
  ui::Button* narrow = dialog.AddButton(8, "Snap To Grid", 100, 200, 60, 40);
  dialog.Render(0.016f);
  const auto texts = res.canvas.Texts();
  ASSERT_EQ(texts.size(), 1u) << "the unplaced button drew its text";
  EXPECT_EQ(texts[0].text, "Snap To Grid");
  // The text is 120 wide and the button 60, so it starts at 70, and the clip from 100 to 160 cuts
  // 30 pixels from each side.
  EXPECT_EQ(texts[0].rect.x, 100 + (60 - 120) / 2) << "still centred on the button";
  ASSERT_TRUE(texts[0].clipped);
  EXPECT_EQ(texts[0].clip.x, 100);
  EXPECT_EQ(texts[0].clip.w, 60);
  EXPECT_EQ(texts[0].clip.h, 40);

  // Given a size, the same button draws its text centred in it.
  res.canvas.ops.clear();
  unplaced->SetLocation(10, 10);
  unplaced->SetSize(100, 46);
  dialog.Render(0.016f);
  ASSERT_EQ(res.canvas.Texts().size(), 2u);
  // Index 0 is now the Clear button, as it was created first: five characters take 50, so the text
  // starts at 10 + 25 = 35.
  EXPECT_EQ(res.canvas.Texts()[0].rect.x, 10 + (100 - 50) / 2);
  (void)narrow;
}

TEST_F(DialogTest, MeasureTextAndDrawTextColored) {
  EXPECT_EQ(dialog.MeasureText(0, "a"), 10);
  EXPECT_EQ(dialog.MeasureText(0, "a "), 20) << "trailing spaces count";
  // The second line has six characters and sets the width; the line break at the end adds nothing.
  EXPECT_EQ(dialog.MeasureText(0, "abc\nabcdef\n"), 60) << "the widest line";
  // The tab is dropped before measuring, as it is when drawing, which leaves two characters.
  EXPECT_EQ(dialog.MeasureText(0, "a\tb"), 20);
  EXPECT_EQ(dialog.MeasureText(7, "abc"), 0) << "an unknown font index measures nothing";

  dialog.SetLocation(5, 6);
  // The rect is relative to the dialog, so the text lands at 5 + 8 = 13 and 6 + 100 = 106. Red 1.5
  // is limited to FF, green 0.5 * 255 = 127.5 rounds up to 80 in hex, and blue -1 is limited to 0.
  dialog.DrawTextColored(0, {8, 100, 300, 30}, "radius r g b", 1.5f, 0.5f, -1.0f, 1.0f);
  auto texts = res.canvas.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].argb, 0xFFFF8000u) << "clamped and rounded channels";
  EXPECT_EQ(texts[0].rect.x, 13);
  EXPECT_EQ(texts[0].rect.y, 106);
  ASSERT_TRUE(texts[0].clipped);
  EXPECT_EQ(texts[0].clip.x, 13);
  EXPECT_EQ(texts[0].clip.w, 300);

  res.canvas.ops.clear();
  dialog.DrawTextColored(0, {0, 0, 300, 30}, "x", 1, 1, 1, 0);
  // 0.001 * 255 is about 0.26 and rounds to 0, so this counts as fully transparent.
  dialog.DrawTextColored(0, {0, 0, 300, 30}, "x", 1, 1, 1, 0.001f);
  EXPECT_TRUE(res.canvas.ops.empty()) << "nothing at alpha 0 (and what rounds to it)";
}

// A label and a box share id 36. A lookup without a type returns the one created first, and the
// type is needed to reach the box.
TEST_F(DialogTest, GetControlByIdAndType) {
  dialog.AddStatic(36, "label", 0, 0, 0, 0);
  dialog.AddControl(std::make_unique<FocusProbe>(36));
  EXPECT_EQ(dialog.GetControl(36)->GetType(), ui::ControlType::Static);
  EXPECT_EQ(dialog.GetControl(36, ui::ControlType::EditBox)->GetType(), ui::ControlType::EditBox);
  EXPECT_EQ(dialog.GetControl(99), nullptr);
  // The id exists twice, but neither control is a button, so the typed getter returns null instead
  // of a wrongly cast pointer.
  EXPECT_EQ(dialog.GetButton(36), nullptr);
}

}  // namespace
