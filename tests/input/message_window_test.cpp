// The message window: panel rectangle, hover, the show/slide timeline on the
// game clock, trimming on draw and message formatting.
#include <string>
#include <vector>

#include "engine/core/game_message_window.h"
#include "tests/input/input_fixture.h"

namespace {

// Drives the message window step by step and checks its place on screen, its timing and its text.
// GameMessageWindow is one shared instance, so the fixture clears its lines, timer and openness
// before and after a test, and points g_gameControl at its own MessageControl, whose mode selects
// play or editor. StepWindow moves the game clock first and updates the window second; the timer
// then decides how openness changes, and GetRect turns openness into a position. The text tests
// read GetLines or call the static TrimForDraw.
class MessageControl : public GameControlBase {
 public:
  GameObject* GetPlayer() override { return nullptr; }
};

class MessageWindowTest : public InputFixture {
 protected:
  void SetUp() override {
    // The base comes first: it resets the globals and creates the g_input whose cursor the hover
    // tests set.
    InputFixture::SetUp();
    ASSERT_EQ(host.Start(), 0);  // focus is answered only once the window exists
    host.state().focused = true;
    window().Clear();
    window().timer = GameMessageWindow::kTimerStopped;
    window().openness = 0.0f;
    window().hovered = false;
    g_screenWidth = 1280;
    g_screenHeight = 720;
    g_messageWindowWidth = 800;
    g_gameControl = &control;
  }
  void TearDown() override {
    // control is a member of this fixture, so the global pointer must not outlive it.
    g_gameControl = nullptr;
    window().Clear();
    window().timer = GameMessageWindow::kTimerStopped;
    window().openness = 0.0f;
    g_screenWidth = 1280;
    g_screenHeight = 720;
    InputFixture::TearDown();
  }
  static GameMessageWindow& window() { return GameMessageWindow::GetInstance(); }
  // One fixed step: the game clock moves unless paused, then the window updates.
  static void StepWindow(bool paused = false) {
    if (!paused) GameTimer::gameTime += 17;
    window().Update();
  }
  MessageControl control;
};

// With a width of 800 on a 1280 screen, the left edge in play is 1280 closed, 880 halfway and 480
// open. The editor keeps a 20 pixel tab in view, so it starts at 1260 and is at 870 halfway. The
// bottom edge is the screen height less 386, so 720 gives 334. Where that lies above 130, as 400 -
// 386 = 14 does, the two edges change places so that top stays the smaller one.
TEST_F(MessageWindowTest, PanelRectangle) {
  struct Case {
    int mode;
    float openness;
    int height;
    ScreenRect rect;
  } cases[] = {
      {GameMode_Play, 0.0f, 720, {1280, 130, 2080, 334}},  {GameMode_Play, 0.5f, 720, {880, 130, 1680, 334}},
      {GameMode_Play, 1.0f, 720, {480, 130, 1280, 334}},   {GameMode_Editor, 0.0f, 720, {1260, 130, 2060, 334}},
      {GameMode_Editor, 0.5f, 720, {870, 130, 1670, 334}}, {GameMode_Editor, 1.0f, 720, {480, 130, 1280, 334}},
      {GameMode_Play, 1.0f, 516, {480, 130, 1280, 130}},   {GameMode_Play, 1.0f, 400, {480, 14, 1280, 130}},
      {GameMode_Play, 7.0f, 720, {480, 130, 1280, 334}},   // openness is clamped
  };
  for (const Case& c : cases) {
    control.mode = c.mode;
    window().openness = c.openness;
    g_screenHeight = c.height;
    const ScreenRect r = window().GetRect();
    EXPECT_EQ(r.left, c.rect.left) << c.mode << " " << c.openness << " " << c.height;
    EXPECT_EQ(r.top, c.rect.top) << c.mode << " " << c.openness << " " << c.height;
    EXPECT_EQ(r.right, c.rect.right) << c.mode << " " << c.openness << " " << c.height;
    EXPECT_EQ(r.bottom, c.rect.bottom) << c.mode << " " << c.openness << " " << c.height;
  }
}

// Any typed width gives a rectangle without overflow: edges stay ordered and
// within 2^24 pixels of the origin, the visible part keeps its formula.
TEST_F(MessageWindowTest, ExtremeWidthsGiveABoundedRectangle) {
  // 1280 + 2147483647 does not fit an int, so the far edge is expected at this limit instead. A
  // width of -800 puts the right edge at 480, left of 1280, and the two are swapped.
  constexpr int kLimit = 1 << 24;
  struct Case {
    const char* name;
    int width;
    int mode;
    float openness;
    ScreenRect rect;
  } cases[] = {
      {"widest, closed: starts at the right edge", 2147483647, GameMode_Play, 0.0f, {1280, 130, kLimit, 334}},
      {"widest, open: ends one pixel left of the edge", 2147483647, GameMode_Play, 1.0f, {-kLimit, 130, 1279, 334}},
      {"widest in the editor, half open", 2147483647, GameMode_Editor, 0.5f, {-kLimit, 130, kLimit, 334}},
      {"most negative, open", -2147483647 - 1, GameMode_Play, 1.0f, {1280, 130, kLimit, 334}},
      {"most negative in the editor, closed", -2147483647 - 1, GameMode_Editor, 0.0f, {-kLimit, 130, 1260, 334}},
      {"negative width swaps the edges", -800, GameMode_Play, 0.0f, {480, 130, 1280, 334}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messageWindowWidth = c.width;
    control.mode = c.mode;
    window().openness = c.openness;
    const ScreenRect r = window().GetRect();
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
    window().Render();  // draws through the same rectangle
  }
  // TearDown does not restore the width, so the test does.
  g_messageWindowWidth = 800;
}

// The left and bottom edges count as inside, but x must also be on the screen: 1279 is over the
// panel and 1280 is not, though the rectangle runs on to 2060.
TEST_F(MessageWindowTest, MouseOverIncludesEdgesButNotThePixelsRightOfTheScreen) {
  control.mode = GameMode_Editor;  // closed: the tab spans x 1260..2060, y 130..334
  struct Case {
    float x, y;
    bool over;
  } cases[] = {
      {1260, 130, true}, {1279, 334, true}, {1259, 200, false}, {1280, 200, false},
      {1270, 129, false}, {1270, 335, false}, {1500, 200, false},
  };
  for (const Case& c : cases) {
    g_input->cursor = Vector2(c.x, c.y);
    EXPECT_EQ(window().IsMouseOver(), c.over) << c.x << ", " << c.y;
  }
  // The pointer is set aside and put back because TearDown deletes g_input.
  GameInput* input = g_input;
  g_input = nullptr;
  EXPECT_FALSE(window().IsMouseOver());
  g_input = input;
}

TEST_F(MessageWindowTest, MessageOpensInTenStepsAndClosesTwoSecondsAfterTheLast) {
  window().Printf("hello %d", 1);
  int steps = 0;
  // The cap of 100 keeps a panel that never opens from looping forever.
  while (window().openness < 1.0f && steps < 100) {
    StepWindow();
    ++steps;
  }
  EXPECT_EQ(steps, 10);
  // 117 steps of 17 ms are 1.989 s: still showing; the 118th passes 2 s.
  for (; steps < 117; ++steps) StepWindow();
  EXPECT_NE(window().timer, GameMessageWindow::kTimerStopped);
  // 118 * 17 is 2006 ms. The step that stops the timer also starts the slide, so openness is below
  // 1 at once.
  StepWindow();
  EXPECT_EQ(window().timer, GameMessageWindow::kTimerStopped);
  EXPECT_LT(window().openness, 1.0f);
  // One closing step is already done, so ten more are enough to reach 0.
  for (int i = 0; i < 10; ++i) StepWindow();
  EXPECT_EQ(window().openness, 0.0f);
}

// The unfocused case runs 500 steps of 17 ms, 8500 ms of game time, so only the missing focus can
// hold the panel open past its 2 s. In the paused case the clock stands still. The 200 steps
// afterwards are 3400 ms, enough for the 2 s and the slide out.
TEST_F(MessageWindowTest, PausedOrUnfocusedKeepsThePanelOpen) {
  for (bool pausedCase : {true, false}) {
    window().PrintfError("error");
    for (int i = 0; i < 10; ++i) StepWindow();
    host.state().focused = pausedCase;  // the unfocused case runs the clock
    for (int i = 0; i < 500; ++i) StepWindow(pausedCase);
    EXPECT_EQ(window().openness, 1.0f) << (pausedCase ? "paused" : "unfocused");
    host.state().focused = true;
    for (int i = 0; i < 200; ++i) StepWindow();
    EXPECT_EQ(window().openness, 0.0f) << (pausedCase ? "paused" : "unfocused");
  }
}

TEST_F(MessageWindowTest, EditorHoverOpensAndLeavingClosesAfterAShortGrace) {
  control.mode = GameMode_Editor;
  // 1270 lies on the closed tab, which starts at 1260, and also on the open panel, 480 to 1280, so
  // the hover lasts through the whole slide.
  g_input->cursor = Vector2(1270, 200);
  for (int i = 0; i < 10; ++i) StepWindow();
  EXPECT_EQ(window().openness, 1.0f);
  // This is left of the open panel's edge at 480.
  g_input->cursor = Vector2(100, 200);
  // No message was printed, so the timer runs only for the hover: 7 steps are 119 ms, against 2 s
  // after a message.
  int running = 0;
  while (window().timer != GameMessageWindow::kTimerStopped && running < 200) {
    StepWindow();
    ++running;
  }
  EXPECT_EQ(running, 7);  // the step that leaves plus 6 more
  // Hovering in play opens nothing.
  control.mode = GameMode_Play;
  window().openness = 0.0f;
  // In play the closed panel starts at 1280, one past the last screen pixel, so there is no tab to
  // touch.
  g_input->cursor = Vector2(1280, 200);
  StepWindow();
  EXPECT_EQ(window().openness, 0.0f);
}

// The lines get the screen height less 550: 720 leaves 170, which holds 7 lines of 24 pixels, 574
// holds exactly one and 573 none. The oldest lines are dropped, so of 20 the first one kept at 720
// is "13".
TEST_F(MessageWindowTest, TrimForDrawKeepsWhatFits) {
  struct Case {
    int height;
    size_t kept;
  } cases[] = {{720, 7}, {574, 1}, {573, 0}, {550, 0}, {300, 0}};
  for (const Case& c : cases) {
    std::vector<LogLine> lines;
    for (int i = 0; i < 20; ++i) lines.push_back({std::to_string(i), Color()});
    GameMessageWindow::TrimForDraw(lines, c.height, 24);
    ASSERT_EQ(lines.size(), c.kept) << c.height;
    if (!lines.empty()) {
      EXPECT_EQ(lines.back().text, "19");
      EXPECT_EQ(lines.front().text, std::to_string(20 - c.kept));
    }
  }
  std::vector<LogLine> lines(3);
  GameMessageWindow::TrimForDraw(lines, 720, 0);  // no usable line height
  EXPECT_TRUE(lines.empty());
}

// Formatted text is cut at 254 code points, not bytes: 400 one-byte letters leave 254 bytes, and
// 300 two-byte letters leave 508.
TEST_F(MessageWindowTest, PrintColoursAndLimits) {
  window().Printf("%s=%d", "a", 5);
  window().PrintfError("bad %s", "thing");
  const std::string longAscii(400, 'x');
  window().Printf("%s", longAscii.c_str());
  std::string longUtf8;
  for (int i = 0; i < 300; ++i) longUtf8 += "\xC3\xA9";  // é
  window().Printf("%s", longUtf8.c_str());
  // These bytes are not valid UTF-8; the line must still be added, and only the count below covers
  // it.
  window().Printf("%s", "\xFF\xFE broken \xC3");
  // AddLine takes finished text, so its percent signs are kept and not read as a format.
  window().AddLine("100% literal %s", Color(0.5f, 0.5f, 1.0f, 1.0f));
  const std::vector<LogLine>& lines = window().GetLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].text, "a=5");
  EXPECT_EQ(LogColorName(lines[0].color), "white");
  EXPECT_EQ(lines[1].text, "bad thing");
  EXPECT_EQ(LogColorName(lines[1].color), "red");
  EXPECT_EQ(lines[2].text.size(), 254u);
  EXPECT_EQ(lines[3].text.size(), 508u);  // 254 code points, none split
  EXPECT_EQ(lines[5].text, "100% literal %s");
  // The timer holds the game time of the last line, from which the 2 s are counted.
  EXPECT_EQ(window().timer, GameTimer::gameTime);
}

}  // namespace
