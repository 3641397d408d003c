/*
 * Collects coloured text lines and draws them in a panel that slides in from the right edge of the
 * screen. AddLine stamps a timer from the game clock, Update turns the timer into an openness
 * between 0 and 1, and GetRect turns openness into pixels for both the mouse test and Render.
 * Render also trims the stored list to what fits, so old lines are lost at drawing time, and runs
 * the lines' callbacks once the text is finished.
 */
#include "engine/core/game_message_window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "engine/core/console_variable.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_input.h"
#include "engine/core/game_timer.h"
#include "engine/core/text_helper.h"
#include "platform/gfx/device.h"
#include "platform/host.h"

constinit int g_messageWindowWidth = 800;
// Constant-initialised, so the window's constructor can read it even when another file's static
// initialiser prints the first message.
constinit Color g_messageWindowPrintColor(1.0f, 1.0f, 1.0f, 1.0f);

namespace {

ConsoleVariable s_messageWindowWidthVar("messageWindowWidth", g_messageWindowWidth);

constexpr Color kMessageErrorColor(1.0f, 0.0f, 0.0f, 1.0f);
constexpr Color kMessageBannerColor(1.0f, 1.0f, 0.0f, 1.0f);
constexpr Color kFillColor(0.0f, 0.0f, 0.0f, 0.7f);
constexpr Color kOutlineColor(1.0f, 1.0f, 1.0f, 1.0f);
constexpr int kEditorTabWidth = 20;
constexpr int kTextMargin = 20;
// Seconds the panel stays after the last message.
constexpr float kShowTime = 2.0f;
// Leaving the hovered tab keeps the panel for about 0.1 s more.
constexpr int kHoverGraceStartMs = 1899;
constexpr float kSlidePerStep = 0.1f;

// Formats into a stack buffer first and repeats the work on the heap only when the reported length
// does not fit. The first pass reads a copy of args, because a va_list cannot be walked twice. A
// null format or a formatting error gives an empty string.
std::string FormatMessage(const char* format, va_list args) {
  if (!format) return {};
  va_list copy;
  va_copy(copy, args);
  char buffer[1024];
  const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  if (n < 0) return {};
  std::string text;
  if (static_cast<size_t>(n) < sizeof buffer) {
    text.assign(buffer, static_cast<size_t>(n));
  } else {
    // vsnprintf also writes a terminating zero, so the string is one byte longer during the call:
    // a 1500-byte message gets 1501 bytes and is then cut back to 1500.
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
  }
  return ConsoleCutUtf8(text, GameMessageWindow::kMaxMessageLength);
}

// Screen rectangles keep their edges within this many pixels of the origin:
// far beyond any back buffer, and small enough that the float arithmetic of
// drawing stays exact to the pixel.
constexpr int64_t kScreenCoordinateLimit = 1 << 24;

int ClampScreenCoordinate(int64_t v) {
  return static_cast<int>(std::clamp(v, -kScreenCoordinateLimit, kScreenCoordinateLimit));
}

}  // namespace

// Components are compared exactly, so a colour that differs slightly from a listed one is written
// out in numbers: half-transparent red becomes "rgba(1, 0, 0, 0.5)".
std::string LogColorName(const Color& c) {
  struct Named {
    Color color;
    const char* name;
  } static constexpr kNames[] = {
      {{1, 1, 1, 1}, "white"}, {{1, 0, 0, 1}, "red"},         {{1, 1, 0, 1}, "yellow"},
      {{0.5f, 1, 0.5f, 1}, "green"}, {{1, 0.5f, 0.5f, 1}, "light red"}, {{0.5f, 0.5f, 1, 1}, "blue"},
      {{1, 1, 0.5f, 1}, "light yellow"},
  };
  for (const Named& n : kNames) {
    if (n.color.r == c.r && n.color.g == c.g && n.color.b == c.b && n.color.a == c.a) return n.name;
  }
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "rgba(%g, %g, %g, %g)", static_cast<double>(c.r), static_cast<double>(c.g),
                static_cast<double>(c.b), static_cast<double>(c.a));
  return buffer;
}

GameMessageWindow& GameMessageWindow::GetInstance() {
  static GameMessageWindow instance;
  return instance;
}

GameMessageWindow::GameMessageWindow() {
  // The banner does not open the panel.
  lines.push_back({"Tarvik Engine 0.536", kMessageBannerColor});
  lines.push_back({"------------------------", g_messageWindowPrintColor});
}

GameMessageWindow::~GameMessageWindow() { Clear(); }

void GameMessageWindow::AddLine(const std::string& text, const Color& color, std::function<void()> onShown) {
  lines.push_back({text, color, std::move(onShown)});
  // Restarting the timer keeps an open panel open and makes one that is sliding out turn round at
  // the next Update.
  timer = GameTimer::gameTime;
  std::fprintf(stderr, "message [%s] %s\n", LogColorName(color).c_str(), text.c_str());
}

void GameMessageWindow::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatMessage(format, args);
  va_end(args);
  AddLine(text, g_messageWindowPrintColor);
}

void GameMessageWindow::PrintfError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatMessage(format, args);
  va_end(args);
  AddLine(text, kMessageErrorColor);
}

void GameMessageWindow::Clear() { lines.clear(); }

ScreenRect GameMessageWindow::GetRect() const {
  const int width = g_screenWidth;
  const int height = g_screenHeight;
  // Wide arithmetic: any "messageWindowWidth" gives a rectangle, never an
  // overflow. Edges beyond the limit are off every screen anyway.
  const int64_t ww = g_messageWindowWidth;
  const float t = std::clamp(openness, 0.0f, 1.0f);
  const int64_t k = InEditor() ? kEditorTabWidth : 0;
  // Number of pixels of the panel that show at the right edge. With a width of 800 on a 1280-pixel
  // screen and openness 0.5, slide is 400 and the panel spans 880 to 1680. In the editor at
  // openness 0 it is 20, so the left edge is at 1260.
  const int64_t slide = static_cast<int64_t>(static_cast<float>(k) + static_cast<float>(ww - k) * t);
  const int64_t a = width - slide;
  const int64_t b = a + ww;
  ScreenRect r;
  // A negative width puts b left of a, so the edges are sorted to keep left <= right. The vertical
  // pair needs the same: a height of 1080 gives 130 to 694, but a height of 400 gives 14 to 130.
  r.left = ClampScreenCoordinate(std::min(a, b));
  r.right = ClampScreenCoordinate(std::max(a, b));
  r.top = std::min(130, height - 386);
  r.bottom = std::max(130, height - 386);
  return r;
}

// A partly open panel reaches past the right edge of the screen, hence the extra test against
// g_screenWidth. Outside the editor a closed panel starts exactly at that edge, so nothing can be
// over it.
bool GameMessageWindow::IsMouseOver() const {
  if (!g_input) return false;
  const ScreenRect r = GetRect();
  const float x = g_input->cursor.x;
  const float y = g_input->cursor.y;
  return x >= static_cast<float>(r.left) && x <= static_cast<float>(r.right) && y >= static_cast<float>(r.top) &&
         y <= static_cast<float>(r.bottom) && x < static_cast<float>(g_screenWidth);
}

// Moves openness by a tenth per call, so a full slide takes about ten calls. Hovering in the
// editor renews the timer on each call, which holds the panel open without any message.
void GameMessageWindow::Update() {
  const int now = GameTimer::gameTime;
  const bool focused = platform::GetHost().HasKeyboardFocus();
  if (InEditor() && IsMouseOver()) {
    hovered = true;
    if (focused) timer = now;
  } else {
    if (hovered && focused) timer = now - kHoverGraceStartMs;
    hovered = false;
  }
  float elapsed = 0.0f;
  // With the timer stopped, elapsed stays 0 and the second branch below is taken, where running
  // alone decides that the panel slides out.
  const bool running = timer != kTimerStopped;
  if (running) {
    if (!focused) timer = now;  // keeps showing while the program is in the background
    elapsed = static_cast<float>(now - timer) / 1000.0f + GameTimer::timeSinceStep;
  }
  if (elapsed > kShowTime) {
    // Stopping the timer makes the expiry final: later calls go on closing the panel without
    // looking at the clock, until a message or hovering sets the timer again.
    timer = kTimerStopped;
    openness -= kSlidePerStep;
  } else {
    openness += running ? kSlidePerStep : -kSlidePerStep;
  }
  openness = std::clamp(openness, 0.0f, 1.0f);
}

// A 1080-pixel screen with 20-pixel lines gives (1080 - 550) / 20 = 26 lines, so a list of 100
// loses its oldest 74. At a height of 550 or less the list is emptied.
void GameMessageWindow::TrimForDraw(std::vector<LogLine>& lines, int screenHeight, int lineHeight) {
  const int n = lineHeight > 0 ? (screenHeight - 550) / lineHeight : 0;
  if (n <= 0) {
    lines.clear();
    return;
  }
  if (lines.size() > static_cast<size_t>(n)) lines.erase(lines.begin(), lines.end() - n);
}

void GameMessageWindow::Render() {
  // The rectangle takes its colour from the material only with lighting on.
  if (gfx::Device* device = gfx::GetDevice()) device->SetRenderState(gfx::RenderState::Lighting, 1);
  const ScreenRect r = GetRect();
  RenderScreenRect(r, kFillColor, kOutlineColor);
  // The rectangle is drawn before this test because the editor's tab shows at openness 0. Trimming
  // comes after it, so a closed panel drops no lines and they are still there when it opens.
  if (!(openness > 0.0f) || !g_textHelper) return;
  TextHelper& text = *g_textHelper;
  TrimForDraw(lines, g_screenHeight, text.GetLineHeight());
  const int x = r.left + kTextMargin;
  text.Begin();
  text.SetInsertionPos(x, r.top);
  std::vector<std::function<void()>> shown;
  for (LogLine& line : lines) {
    // Read before drawing: the loop relies on DrawTextLine to move the insertion point on to the
    // next line.
    const int y = text.GetInsertionY();
    text.SetForegroundColor(line.color);
    text.DrawTextLine(line.text);
    // Shown once the panel has slid in whole and the line is on the screen:
    // all of it the panel holds (a narrow window puts the panel's left part,
    // and the lines' starts, left of the screen).
    if (!line.onShown || openness < 1.0f) continue;
    int width = 0;
    if (!text.MeasureLine(line.text, width)) continue;
    const int inPanel = std::min(width, r.right - x);
    if (x >= 0 && x + inPanel <= g_screenWidth && y >= 0 && y + text.GetLineHeight() <= g_screenHeight) {
      // Taking the callback out of the line is what makes it fire only once, since later frames
      // find it empty.
      shown.push_back(std::exchange(line.onShown, nullptr));
    }
  }
  text.End();
  // Called only after the loop, because a callback may print a message itself, and AddLine growing
  // the list would invalidate the references the loop holds.
  for (const std::function<void()>& call : shown) call();
}

// Converts edges into the centre and half extents that RenderScreenQuad takes: left 480 and right
// 1280 become centre 880 and half width 400.
void RenderScreenRect(const ScreenRect& rect, const Color& fill, const Color& outline) {
  const Vector2 centre((static_cast<float>(rect.left) + static_cast<float>(rect.right)) * 0.5f,
                       (static_cast<float>(rect.top) + static_cast<float>(rect.bottom)) * 0.5f);
  const Vector2 half((static_cast<float>(rect.right) - static_cast<float>(rect.left)) * 0.5f,
                     (static_cast<float>(rect.bottom) - static_cast<float>(rect.top)) * 0.5f);
  RenderScreenQuad(centre, half, fill, outline);
}
