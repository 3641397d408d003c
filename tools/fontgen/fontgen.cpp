// fontgen: builds the world-text bitmap font (a BMFont text description plus
// one 1024 x 1024 page) and the editor's "TARVIK ENGINE" watermark from
// Liberation Sans Bold with FreeType.
//
//   fontgen [resources-dir]      (default: resources)
//
// Writes <dir>/font/gameFont.fnt, <dir>/font/gameFont.png and
// <dir>/textures/watermark.png. Output depends only on the font file and the
// FreeType version; the committed files are what the game embeds.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/common/asset_files.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
constexpr int kPageSize = 1024;
constexpr int kLineHeight = 168;
constexpr int kBase = 135;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;
// Free border around every glyph box. Text is drawn with linear and mip
// filtering at about a third of the page's size, so boxes need a gap that
// survives a few mip levels without neighbours bleeding into each other.
constexpr int kPadding = 8;

struct Glyph {
  int code = 0;
  int width = 0, height = 0;
  int left = 0, top = 0;  // bitmap_left, bitmap_top
  int advance = 0;
  std::vector<std::uint8_t> coverage;  // width * height
  int x = 0, y = 0;                    // position in the page
};

bool RenderGlyph(FT_Face face, int code, Glyph& g) {
  if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows > 0) return false;
  g.code = code;
  g.width = int(bm.width);
  g.height = int(bm.rows);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  // Unhinted advance (16.16 fixed point), rounded to whole pixels.
  g.advance = int(std::lround(double(slot->linearHoriAdvance) / 65536.0));
  g.coverage.assign(std::size_t(g.width) * g.height, 0);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      g.coverage[std::size_t(y) * g.width + x] = bm.buffer[y * bm.pitch + x];
  return true;
}

// Shelf packing: glyphs sorted by height (tallest first), filled left to
// right in rows; false when they do not fit the page.
bool Pack(std::vector<Glyph*>& glyphs) {
  std::stable_sort(glyphs.begin(), glyphs.end(), [](const Glyph* a, const Glyph* b) {
    if (a->height != b->height) return a->height > b->height;
    return a->code < b->code;
  });
  int x = 0, y = 0, shelf = 0;
  for (Glyph* g : glyphs) {
    if (g->width == 0 || g->height == 0) continue;
    const int w = g->width + 2 * kPadding, h = g->height + 2 * kPadding;
    if (x + w > kPageSize) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    if (y + h > kPageSize || w > kPageSize) return false;
    g->x = x + kPadding;
    g->y = y + kPadding;
    x += w;
    shelf = std::max(shelf, h);
  }
  std::printf("glyphs packed into %d of %d rows\n", y + shelf, kPageSize);
  return true;
}

// White everywhere (no dark fringes under filtering), alpha = coverage.
std::vector<std::uint8_t> WhiteWithAlpha(const std::vector<std::uint8_t>& alpha) {
  std::vector<std::uint8_t> rgba(alpha.size() * 4, 255);
  for (std::size_t i = 0; i < alpha.size(); ++i) rgba[i * 4 + 3] = alpha[i];
  return rgba;
}

bool WriteFont(FT_Face face, const std::filesystem::path& dir) {
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
  request.width = 0;
  request.height = FT_Long(kLineHeight) * 64;
  if (FT_Request_Size(face, &request) != 0) {
    std::fprintf(stderr, "cannot size the font\n");
    return false;
  }
  std::printf("ppem %d, ascender %ld, descender %ld\n", face->size->metrics.y_ppem,
              face->size->metrics.ascender / 64, face->size->metrics.descender / 64);

  std::vector<Glyph> glyphs(kLastCode - kFirstCode + 1);
  for (int code = kFirstCode; code <= kLastCode; ++code) {
    Glyph& g = glyphs[code - kFirstCode];
    if (!RenderGlyph(face, code, g)) {
      std::fprintf(stderr, "cannot render glyph %d\n", code);
      return false;
    }
    if (code == ' ') g.width = g.height = 0, g.coverage.clear();
  }
  std::vector<Glyph*> order;
  for (Glyph& g : glyphs) order.push_back(&g);
  if (!Pack(order)) {
    std::fprintf(stderr, "glyphs do not fit a %d x %d page\n", kPageSize, kPageSize);
    return false;
  }

  std::vector<std::uint8_t> page(std::size_t(kPageSize) * kPageSize, 0);
  for (const Glyph& g : glyphs)
    for (int y = 0; y < g.height; ++y)
      std::copy_n(g.coverage.data() + std::size_t(y) * g.width, g.width,
                  page.data() + std::size_t(g.y + y) * kPageSize + g.x);

  std::string fnt;
  char line[256];
  fnt += "info face=\"Liberation Sans\" size=168 bold=1\n";
  std::snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1\n",
                kLineHeight, kBase, kPageSize, kPageSize);
  fnt += line;
  fnt += "page id=0 file=\"gameFont.png\"\n";
  std::snprintf(line, sizeof line, "chars count=%d\n", int(glyphs.size()));
  fnt += line;
  for (const Glyph& g : glyphs) {
    const bool empty = g.width == 0;
    std::snprintf(line, sizeof line,
                  "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15\n",
                  g.code, empty ? 0 : g.x, empty ? 0 : g.y, g.width, g.height, empty ? 0 : g.left,
                  empty ? 0 : kBase - g.top, g.advance);
    fnt += line;
  }
  fnt += "kernings count=0\n";

  return assetgen::SaveTextFile(dir / "font" / "gameFont.fnt", fnt) &&
         assetgen::SavePngRgba(dir / "font" / "gameFont.png", kPageSize, kPageSize, WhiteWithAlpha(page));
}

// "TARVIK ENGINE" centred on a 256 x 64 transparent image, as wide as fits
// with a small margin.
bool WriteWatermark(FT_Face face, const std::filesystem::path& dir) {
  constexpr int kW = 256, kH = 64, kMargin = 8;
  const std::string text = "TARVIK ENGINE";
  auto measure = [&](int ppem, int& width, int& top, int& bottom) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem));
    int pen = 0;
    width = 0, top = -1000, bottom = 1000;
    for (char c : text) {
      if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER) != 0) return false;
      const FT_GlyphSlot s = face->glyph;
      if (s->bitmap.width > 0) {
        width = std::max(width, pen + s->bitmap_left + int(s->bitmap.width));
        top = std::max(top, s->bitmap_top);
        bottom = std::min(bottom, s->bitmap_top - int(s->bitmap.rows));
      }
      pen += int(s->advance.x / 64);
    }
    return true;
  };
  int ppem = 40, width = 0, top = 0, bottom = 0;
  for (; ppem > 8; --ppem) {
    if (!measure(ppem, width, top, bottom)) return false;
    if (width <= kW - 2 * kMargin && top - bottom <= kH - 2 * kMargin) break;
  }
  std::vector<std::uint8_t> alpha(std::size_t(kW) * kH, 0);
  const int originX = (kW - width) / 2;
  const int baseline = (kH - (top - bottom)) / 2 + top;
  int pen = 0;
  for (char c : text) {
    FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER);
    const FT_GlyphSlot s = face->glyph;
    const FT_Bitmap& bm = s->bitmap;
    for (int y = 0; y < int(bm.rows); ++y)
      for (int x = 0; x < int(bm.width); ++x) {
        const int px = originX + pen + s->bitmap_left + x, py = baseline - s->bitmap_top + y;
        if (px < 0 || py < 0 || px >= kW || py >= kH) continue;
        std::uint8_t& a = alpha[std::size_t(py) * kW + px];
        a = std::max(a, bm.buffer[y * bm.pitch + x]);
      }
    pen += int(s->advance.x / 64);
  }
  return assetgen::SavePngRgba(dir / "textures" / "watermark.png", kW, kH, WhiteWithAlpha(alpha));
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "resources";
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontPath, 0, &face) != 0) {
    std::fprintf(stderr, "cannot open %s (package fonts-liberation)\n", kFontPath);
    return 1;
  }
  const bool ok = WriteFont(face, dir) && WriteWatermark(face, dir);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!ok) return 1;
  std::printf("font written under %s\n", dir.string().c_str());
  return 0;
}
