#include "platform/ui/ttf_fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ui {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/liberation/";
// Point sizes searched for a cell height; far above any height in use.
constexpr int kMaxPointSize = 400;

bool EnsureTtf() { return TTF_WasInit() || TTF_Init() == 0; }

// Byte length of the first `count` code points of UTF-8 text.
std::size_t Utf8Prefix(std::string_view text, int count) {
  std::size_t i = 0;
  int seen = 0;
  while (i < text.size()) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return i;
      ++seen;
    }
    ++i;
  }
  return text.size();
}

}  // namespace

std::string FontFileForFace(const std::string& face) {
  if (face == "Arial") return std::string(kFontFolder) + "LiberationSans-Regular.ttf";
  if (face == "Arial Bold") return std::string(kFontFolder) + "LiberationSans-Bold.ttf";
  return {};
}

int FindPointSizeForHeight(const std::string& file, int heightPx) {
  if (file.empty() || heightPx <= 0 || !EnsureTtf()) return 0;
  TTF_Font* font = TTF_OpenFont(file.c_str(), heightPx);
  if (!font) return 0;
  int found = 0;
  for (int size = std::max(1, heightPx / 2); size <= kMaxPointSize; ++size) {
    if (TTF_SetFontSize(font, size) != 0) break;
    if (TTF_FontHeight(font) >= heightPx) {
      found = size;
      break;
    }
  }
  TTF_CloseFont(font);
  return found;
}

TtfFontSet::TtfFontSet() = default;

TtfFontSet::~TtfFontSet() {
  for (Face& f : faces) {
    if (f.font && TTF_WasInit()) TTF_CloseFont(f.font);
  }
}

int TtfFontSet::AddFont(const std::string& face, int heightPx) {
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (faces[i].name == face && faces[i].heightPx == heightPx) return static_cast<int>(i);
  }
  Face f;
  f.name = face;
  f.heightPx = heightPx;
  const std::string file = FontFileForFace(face);
  const int size = FindPointSizeForHeight(file, heightPx);
  if (size > 0) f.font = TTF_OpenFont(file.c_str(), size);
  if (f.font) {
    TTF_SetFontKerning(f.font, 0);
  } else if (std::find(reportedFaces.begin(), reportedFaces.end(), face) == reportedFaces.end()) {
    reportedFaces.push_back(face);
    const std::string message = "Cannot open font \"" + face + "\"" + (file.empty() ? "" : " (" + file + ")") +
                                ": its texts are not drawn.";
    if (errorSink) {
      errorSink(message);
    } else {
      std::fprintf(stderr, "%s\n", message.c_str());
    }
  }
  faces.push_back(std::move(f));
  return static_cast<int>(faces.size()) - 1;
}

const TtfFontSet::Face* TtfFontSet::Get(int font) const {
  if (font < 0 || static_cast<std::size_t>(font) >= faces.size()) return nullptr;
  return &faces[font];
}

int TtfFontSet::LineHeight(int font) const {
  const Face* f = Get(font);
  return f ? f->heightPx : 0;
}

bool TtfFontSet::IsAvailable(int font) const {
  const Face* f = Get(font);
  return f && f->font;
}

int TtfFontSet::MeasureLine(int font, std::string_view line) {
  const Face* f = Get(font);
  if (!f || !f->font || line.empty()) return 0;
  scratch.assign(line);
  int w = 0;
  int h = 0;
  if (TTF_SizeUTF8(f->font, scratch.c_str(), &w, &h) != 0) return 0;
  return w;
}

bool TtfFontSet::RasterLine(int font, std::string_view line, int maxWidth, int maxHeight, int& width, int& height,
                            std::vector<unsigned char>& rgba) {
  width = height = 0;
  const Face* f = Get(font);
  if (!f || !f->font || line.empty()) return false;
  scratch.assign(line);
  if (maxWidth > 0) {
    int extent = 0;
    int count = 0;
    if (TTF_MeasureUTF8(f->font, scratch.c_str(), maxWidth, &extent, &count) == 0) {
      // Keep the glyph that crosses the edge; the crop below cuts it.
      scratch.resize(Utf8Prefix(scratch, count + 1));
    }
  }
  if (scratch.empty()) return false;
  SDL_Surface* glyphs = TTF_RenderUTF8_Blended(f->font, scratch.c_str(), SDL_Color{255, 255, 255, 255});
  if (!glyphs) return false;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(glyphs);
  if (!converted) return false;
  width = converted->w;
  height = converted->h;
  if (maxWidth > 0) width = std::min(width, maxWidth);
  if (maxHeight > 0) height = std::min(height, maxHeight);
  if (width <= 0 || height <= 0) {
    SDL_FreeSurface(converted);
    width = height = 0;
    return false;
  }
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (int row = 0; row < height; ++row) {
    std::memcpy(&rgba[static_cast<std::size_t>(row) * width * 4],
                static_cast<const unsigned char*>(converted->pixels) + static_cast<std::size_t>(row) * converted->pitch,
                static_cast<std::size_t>(width) * 4);
  }
  SDL_FreeSurface(converted);
  return true;
}

}  // namespace ui
