// GameMessageWindow: the engine's on-screen output log. A panel at the right
// edge slides in when a message arrives and out two seconds after the last
// one; in the editor a 20-pixel tab stays visible and hovering over it opens
// the panel. Errors are red. Created on first use, so code running during
// static initialisation can print to it too.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/tarvik_math.h"

// One coloured log line (the console's log uses the same record).
struct LogLine {
  std::string text;
  Color color;
  // Called once, the first time the open panel shows the line on the
  // screen (a line dropped for want of room, or drawn left of a window
  // narrower than the panel, never calls it).
  std::function<void()> onShown = nullptr;
};

// Screen rectangle in pixels (y down).
struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

extern int g_messageWindowWidth;  // "messageWindowWidth", 800
// The colour of GameMessageWindow::Printf, white.
extern Color g_messageWindowPrintColor;

class GameMessageWindow {
 public:
  static constexpr int kMaxMessageLength = 254;
  // The game-clock value of a stopped message timer.
  static constexpr int kTimerStopped = 2147483647;

  static GameMessageWindow& GetInstance();
  ~GameMessageWindow();
  GameMessageWindow(const GameMessageWindow&) = delete;
  GameMessageWindow& operator=(const GameMessageWindow&) = delete;

  // Appends a line (used as it stands, never as a format) and restarts the timer.
  void AddLine(const std::string& text, const Color& color, std::function<void()> onShown = nullptr);
  // printf-style, cut to 254 code points: white and red.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void PrintfError(const char* format, ...) __attribute__((format(printf, 2, 3)));

  ScreenRect GetRect() const;
  // The input manager's cursor inside the rectangle (edges included) and left of the screen's right edge.
  bool IsMouseOver() const;
  // Once per fixed step, at its end.
  void Update();
  // Once per frame, after the debug primitives.
  void Render();
  void Clear();

  // Drops the oldest lines until the panel of a screen `screenHeight` pixels
  // high holds them at `lineHeight` pixels per line (all of them when none fits).
  static void TrimForDraw(std::vector<LogLine>& lines, int screenHeight, int lineHeight);

  const std::vector<LogLine>& GetLines() const { return lines; }

  std::vector<LogLine> lines;
  int timer = kTimerStopped;
  float openness = 0.0f;
  bool hovered = false;

 private:
  GameMessageWindow();
};

// A filled, outlined screen rectangle through RenderScreenQuad.
void RenderScreenRect(const ScreenRect& rect, const Color& fill, const Color& outline);

// "white", "red", "yellow", ... or "rgba(r, g, b, a)": the colour name of the
// stderr copy every log line gets.
std::string LogColorName(const Color& color);
