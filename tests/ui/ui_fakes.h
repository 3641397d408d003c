// Fakes for the dialog layer: a font set whose glyphs are all the same
// width (one advance per code point) and a canvas that records its calls.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace uitest {

// A font id is the index into fonts, and AddFont only appends, so ids handed out earlier stay
// good.
class FixedFontSet : public ui::FontSet {
 public:
  struct Font {
    std::string face;
    int height;
  };
  // The same face and height give back the first id; the same face at another height becomes a new
  // entry.
  int AddFont(const std::string& face, int heightPx) override {
    for (std::size_t i = 0; i < fonts.size(); ++i) {
      if (fonts[i].face == face && fonts[i].height == heightPx) return static_cast<int>(i);
    }
    fonts.push_back({face, heightPx});
    return static_cast<int>(fonts.size()) - 1;
  }
  int LineHeight(int font) const override {
    return font >= 0 && font < static_cast<int>(fonts.size()) ? fonts[font].height : 0;
  }
  int MeasureLine(int font, std::string_view line) override {
    if (font < 0 || font >= static_cast<int>(fonts.size())) return 0;
    int points = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped: "é" is C3 A9, so it
    // counts once and measures 10 at the default advance.
    for (char c : line) points += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return points * advance;
  }
  int advance = 10;
  std::vector<Font> fonts;
};

class RecordingCanvas : public ui::Canvas {
 public:
  struct Op {
    std::string kind;  // "fill", "outline", "text"
    ui::Rect rect;     // fill, outline; text: x, y
    uint32_t argb = 0;
    std::string text;
    int font = -1;
    bool clipped = false;
    ui::Rect clip;
  };
  void Begin() override { ++begins; }
  void End() override { ++ends; }
  void FillRect(const ui::Rect& r, uint32_t argb) override { Add("fill", r, argb); }
  void OutlineRect(const ui::Rect& r, uint32_t argb) override { Add("outline", r, argb); }
  // The line and the clip are copied, so a recorded op does not depend on the caller's buffers. A
  // null clip leaves clipped false.
  void DrawLine(int font, std::string_view line, int x, int y, uint32_t argb, const ui::Rect* clip) override {
    Op& op = Add("text", {x, y, 0, 0}, argb);
    op.text = std::string(line);
    op.font = font;
    if (clip) {
      op.clipped = true;
      op.clip = *clip;
    }
  }
  // The reference points into ops and may dangle after the next Add, so fill in the op before
  // recording another.
  Op& Add(const char* kind, const ui::Rect& r, uint32_t argb) {
    ops.emplace_back();
    ops.back().kind = kind;
    ops.back().rect = r;
    ops.back().argb = argb;
    return ops.back();
  }
  // Copies in drawing order, leaving out fills and outlines.
  std::vector<Op> Texts() const {
    std::vector<Op> out;
    for (const Op& op : ops) {
      if (op.kind == "text") out.push_back(op);
    }
    return out;
  }
  std::vector<Op> ops;
  int begins = 0, ends = 0;
};

// Each call hands out the same members, so a test can read back here what the dialog code did
// through the interface.
class FakeResources : public ui::Resources {
 public:
  ui::FontSet& Fonts() override { return fonts; }
  ui::Canvas& GetCanvas() override { return canvas; }
  // Repeated values are kept too, in call order.
  void SetMouseCapture(bool capture) override { captures.push_back(capture); }
  FixedFontSet fonts;
  RecordingCanvas canvas;
  std::vector<bool> captures;
};

}  // namespace uitest
