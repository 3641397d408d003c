/*
 * Opens TrueType fonts through SDL_ttf, measures lines and turns them into RGBA pixels. AddFont
 * maps a face to a file, gets its bytes through File, searches the point size that fills the
 * wanted pixel height and returns an index into faces. That index is the handle which the
 * measuring and raster calls look up with Get. A face that fails to open keeps its entry with a
 * null font, so its handle remains valid but gives no width and no pixels.
 */
#include "platform/ui/ttf_fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ui {

namespace {

// Point sizes searched for a cell height; far above any height in use.
constexpr int kMaxPointSize = 400;
// Any size opens a valid font; this one only checks that the bytes are one.
constexpr int kProbePointSize = 12;

// SDL_ttf is started on the first font that is opened, so no separate setup call is needed.
bool EnsureTtf() { return TTF_WasInit() || TTF_Init() == 0; }

TTF_Font* OpenFont(const FontBytes& bytes, int size) {
  if (bytes.data.empty() || !EnsureTtf()) return nullptr;
  // SDL reads this memory in place without copying, so the bytes must outlive the font. The 1
  // below hands the stream to SDL_ttf, which closes it even when opening fails.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data.data(), static_cast<int>(bytes.data.size()));
  return rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
}

// Byte length of the first `count` code points of UTF-8 text.
std::size_t Utf8Prefix(std::string_view text, int count) {
  std::size_t i = 0;
  int seen = 0;
  while (i < text.size()) {
    // Continuation bytes have the form 10xxxxxx; any other byte starts a code point. For "éa" and
    // a count of 1 the scan passes both bytes of "é" and returns 2 at "a".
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
  if (face == "Arial") return "LiberationSans-Regular.ttf";
  if (face == "Arial Bold") return "LiberationSans-Bold.ttf";
  return {};
}

bool IsUsableFont(const FontBytes& bytes) {
  TTF_Font* font = OpenFont(bytes, kProbePointSize);
  if (!font) return false;
  TTF_CloseFont(font);
  return true;
}

// Point size and pixel height differ by font, so sizes are tried upwards from half the height
// until one is tall enough. For 20 pixels, if size 17 gives 19 and 18 gives 21, the answer is 18.
// Zero means that no size was found.
int FindPointSizeForHeight(const FontBytes& bytes, int heightPx) {
  if (heightPx <= 0) return 0;
  TTF_Font* font = OpenFont(bytes, heightPx);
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

TtfFontSet::TtfFontSet(FontSource source_) : source(std::move(source_)) {}

const FontBytes& TtfFontSet::File(const std::string& fileName) {
  for (const auto& [name, bytes] : files) {
    if (name == fileName) return bytes;
  }
  // A failed read is stored as empty bytes too, so the source is asked only once per file name.
  files.emplace_back(fileName, fileName.empty() || !source ? FontBytes{} : source(fileName));
  return files.back().second;
}

TtfFontSet::~TtfFontSet() {
  for (Face& f : faces) {
    // A font must not be closed after TTF_Quit, so this checks that the library is still up.
    if (f.font && TTF_WasInit()) TTF_CloseFont(f.font);
  }
}

int TtfFontSet::AddFont(const std::string& face, int heightPx) {
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // Handles are positions in faces, so entries may be neither removed nor reordered.
    if (faces[i].name == face && faces[i].heightPx == heightPx) return static_cast<int>(i);
  }
  Face f;
  f.name = face;
  f.heightPx = heightPx;
  const std::string file = FontFileForFace(face);
  const FontBytes& bytes = File(file);
  const int size = FindPointSizeForHeight(bytes, heightPx);
  if (size > 0) f.font = OpenFont(bytes, size);
  if (f.font) {
    // Without kerning a glyph's advance does not depend on its neighbour.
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
  // The height asked for, not the font's own, which can be slightly larger; it also holds for a
  // font that failed to open.
  return f ? f->heightPx : 0;
}

bool TtfFontSet::IsAvailable(int font) const {
  const Face* f = Get(font);
  return f && f->font;
}

int TtfFontSet::MeasureLine(int font, std::string_view line) {
  const Face* f = Get(font);
  if (!f || !f->font || line.empty()) return 0;
  // SDL_ttf needs a terminated string, which a string_view does not promise; scratch is reused to
  // save allocations.
  scratch.assign(line);
  int w = 0;
  int h = 0;
  if (TTF_SizeUTF8(f->font, scratch.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Renders one line in white and copies out the part that starts at (skipX, skipY). A maximum of
// zero or less means no limit. On failure width and height are 0 and rgba is left as it was.
bool TtfFontSet::RasterLine(int font, std::string_view line, int skipX, int skipY, int maxWidth, int maxHeight,
                            int& width, int& height, std::vector<unsigned char>& rgba) {
  width = height = 0;
  const Face* f = Get(font);
  if (!f || !f->font || line.empty()) return false;
  skipX = std::max(skipX, 0);
  skipY = std::max(skipY, 0);
  scratch.assign(line);
  if (maxWidth > 0) {
    int extent = 0;
    int count = 0;
    // Long lines are shortened before rendering: with skipX = 50 and maxWidth = 100 only the
    // glyphs within 150 pixels, plus one, are rendered.
    if (TTF_MeasureUTF8(f->font, scratch.c_str(), skipX + maxWidth, &extent, &count) == 0) {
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
  width = converted->w - skipX;
  height = converted->h - skipY;
  if (maxWidth > 0) width = std::min(width, maxWidth);
  if (maxHeight > 0) height = std::min(height, maxHeight);
  // Nothing is left when the skipped part covers the whole line.
  if (width <= 0 || height <= 0) {
    SDL_FreeSurface(converted);
    width = height = 0;
    return false;
  }
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  const auto* pixels = static_cast<const unsigned char*>(converted->pixels);
  for (int row = 0; row < height; ++row) {
    // Copied row by row because the surface's pitch may include padding, while rgba is tightly
    // packed.
    std::memcpy(&rgba[static_cast<std::size_t>(row) * width * 4],
                pixels + static_cast<std::size_t>(row + skipY) * converted->pitch + static_cast<std::size_t>(skipX) * 4,
                static_cast<std::size_t>(width) * 4);
  }
  SDL_FreeSurface(converted);
  return true;
}

}  // namespace ui
