// GameFont: world-space text from one texture page and a glyph table read
// from a BMFont text description. Texts are textured quads drawn through the
// render core, so they take part in every render pass like sprites.
#pragma once

#include <array>
#include <istream>
#include <memory>
#include <string>

#include "engine/core/tarvik_math.h"
#include "engine/render/game_render.h"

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

// DrawText flags.
enum GameFontFlags : int {
  GameFontFlag_CenterLines = 1,   // centre each line horizontally
  GameFontFlag_CenterBlock = 2,   // centre the block vertically
  GameFontFlag_AllPasses = 4,     // also draw in the shadow and vision passes
  GameFontFlag_NoNormalMap = 8,   // skip the normal-map pass
};

class GameFont {
 public:
  static constexpr GameTextureID kTextureId = 73;
  static constexpr int kMaxGlyphs = 1024;  // drawn glyphs per text
  static constexpr int kVerticesPerGlyph = 6;
  static constexpr int kBufferVertices = kMaxGlyphs * kVerticesPerGlyph;

  // Loads "gameFont.fnt" from the working folder, else the built-in copy.
  GameFont();

  // Empties the table, sets the page texture and reads the description; a
  // missing description leaves the font empty (with a red message).
  void Load();
  // Fills the header and glyph table from a description.
  void ParseDescriptor(std::istream& in);

  void DrawText(const Color& color, const char* text, const XForm2& xf, float height, int flags);
  // Fills the shared text buffer; returns the vertex count (0: nothing drawn).
  int BuildGlyphQuads(const char* text, bool centerLines);
  // Corners of all glyph quads of all lines.
  void MeasureText(const char* text, Vector2* min, Vector2* max) const;
  // Left and right of the glyph quads of the first line.
  void MeasureLine(const char* text, float* min, float* max) const;

  // The shared text vertex buffer (device set-up and release).
  static void CreateVertexBuffer();
  static void ReleaseVertexBuffer();
  static const GameVertexBuffer& GetVertexBuffer();

  float lineHeight = 0.0f;
  float base = 0.0f;
  float pages = 0.0f;
  float scaleW = 0.0f;
  float scaleH = 0.0f;
  std::array<GameFontGlyph, 256> glyphs{};
  GameTextureID texture = kTextureId;
};

// The one font (made at every device set-up; null without one).
extern std::unique_ptr<GameFont> g_gameFont;
