#pragma once
// TextHelper: single lines of overlay text in the program's "Arial" 24 font,
// one line below (or above) the other, starting at an insertion point. Used
// between Begin and End of a text batch by the console, the message window,
// the debug text and the profiler.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/tarvik_math.h"

// The font a text helper draws with. The program's implementation rasterises
// Liberation Sans through SDL2_ttf; tests use a fake.
class TextFont {
 public:
  virtual ~TextFont() = default;
  // Size in pixels of text drawn in one call ('\n' starts a new visual line).
  virtual bool MeasureText(std::string_view text, int& width, int& height) = 0;
  // Draws text with its top left at (x, y) in the packed device colour.
  virtual bool DrawText(std::string_view text, int x, int y, uint32_t deviceColor) = 0;
  // A text batch: everything drawn in between goes out in one draw at End.
  virtual void Begin() {}
  virtual void End() {}
};

class TextHelper {
 public:
  static constexpr int kLineHeight = 24;
  static constexpr int kMaxFormattedLength = 511;

  // Binds the font (which may be null: drawing then fails); colour white,
  // insertion point (0, 0), line height 24.
  explicit TextHelper(TextFont* font);

  void Begin();
  void End();

  void SetForegroundColor(const Color& c) { color = c; }
  const Color& GetForegroundColor() const { return color; }
  void SetInsertionPos(int x, int y) {
    insertX = x;
    insertY = y;
  }
  int GetInsertionX() const { return insertX; }
  int GetInsertionY() const { return insertY; }
  int GetLineHeight() const { return lineHeight; }
  // Width in pixels of one line of text; false without a font.
  bool MeasureLine(std::string_view text, int& width) const;

  // Draws one line at the insertion point, then moves the point one line up
  // (upward) or down. A failed draw leaves the point where it was.
  bool DrawTextLine(std::string_view text, bool upward = false);
  // printf-style line of at most 511 bytes (never a split UTF-8 sequence),
  // drawn downward.
  bool DrawFormattedTextLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // "TARVIK ENGINE" centred on (x, y).
  bool DrawEngineBanner(int x, int y, const Color& bannerColor);

 private:
  TextFont* font;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  int insertX = 0;
  int insertY = 0;
  int lineHeight = kLineHeight;
};

// The device colour of a text colour, the same as every other colour's:
// each channel >= 1 gives 255, <= 0 (or NaN) gives 0, else
// (int)(c * 255 + 0.5); packed A8R8G8B8.
uint32_t TextDeviceColor(const Color& c);

// Drops an incomplete UTF-8 sequence at the end of a cut text.
std::string_view TrimPartialUtf8Tail(std::string_view text);

// The program's text helper, re-made at every device reset (null while the
// device is lost).
extern TextHelper* g_textHelper;
