// GameFont: world-space text from one texture page and the glyph table of
// its description (FontDescription). Texts are textured quads drawn through
// the render core, so they take part in every render pass like sprites.
#pragma once

#include <memory>

#include "engine/core/tarvik_math.h"
#include "engine/render/font_description.h"
#include "engine/render/game_render.h"

// DrawText flags.
enum GameFontFlags : int {
  GameFontFlag_CenterLines = 1,   // centre each line horizontally
  GameFontFlag_CenterBlock = 2,   // centre the block vertically
  GameFontFlag_AllPasses = 4,     // also draw in the shadow and vision passes
  GameFontFlag_NoNormalMap = 8,   // skip the normal-map pass
};

class GameFont : public FontDescription {
 public:
  static constexpr GameTextureID kTextureId = 73;
  static constexpr int kMaxGlyphs = 1024;  // drawn glyphs per text
  static constexpr int kVerticesPerGlyph = 6;
  static constexpr int kBufferVertices = kMaxGlyphs * kVerticesPerGlyph;

  // Loads kGameFontFile from the working folder, else the built-in copy.
  GameFont();

  // Empties the table, sets the page texture and reads the description; a
  // missing description leaves the font empty (with a red message).
  void Load();

  void DrawText(const Color& color, const char* text, const XForm2& xf, float height, int flags);
  // Fills the shared text buffer; returns the vertex count (0: nothing drawn).
  int BuildGlyphQuads(const char* text, bool centerLines);

  // The shared text vertex buffer (device set-up and release).
  static void CreateVertexBuffer();
  static void ReleaseVertexBuffer();
  static const GameVertexBuffer& GetVertexBuffer();

  GameTextureID texture = kTextureId;
};

// The one font (made at every device set-up; null without one).
extern std::unique_ptr<GameFont> g_gameFont;
