// The description of a bitmap font in the BMFont text format: its header
// values and glyph table, and the measures of a text set in it. It needs no
// device, so the host tools measure texts exactly as GameFont draws them.
#pragma once

#include <array>
#include <istream>

#include "engine/core/tarvik_math.h"

// The game font's description, found by this name in the working folder or
// among the built-in resources.
inline constexpr const char* kGameFontFile = "gameFont.fnt";

struct GameFontGlyph {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float xoffset = 0.0f;
  float yoffset = 0.0f;
  float xadvance = 0.0f;
  float page = 0.0f;
};

class FontDescription {
 public:
  const GameFontGlyph& Glyph(char c) const { return glyphs[static_cast<unsigned char>(c)]; }
  // Fills the header and glyph table from a description.
  void ParseDescriptor(std::istream& in);
  // Corners of all glyph quads of all lines.
  void MeasureText(const char* text, Vector2* min, Vector2* max) const;
  // Left and right of the glyph quads of the first line.
  void MeasureLine(const char* text, float* min, float* max) const;
  // Corners of the glyph quads as drawn with every line centred on x 0 and
  // the block centred on y 0 (GameFontFlag_CenterLines | _CenterBlock).
  void MeasureCentredBlock(const char* text, Vector2* min, Vector2* max) const;

  float lineHeight = 0.0f;
  float base = 0.0f;
  float pages = 0.0f;
  float scaleW = 0.0f;
  float scaleH = 0.0f;
  std::array<GameFontGlyph, 256> glyphs{};
};
