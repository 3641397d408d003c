/*
 * Reads a bitmap font's text descriptor into line metrics and a glyph table, then measures text
 * with them. ParseDescriptor must run first for the measurements to reflect a font. Measuring
 * walks a pen along the text by each glyph's xadvance, with y pointing up, so later lines have
 * lower y. MeasureCentredBlock combines the block's height from MeasureText with the widest line
 * from MeasureLine.
 */
#include "engine/render/font_description.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The newline is missing from the set because getline has already removed it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits a line at white space (a carriage return counts as white space).
std::vector<std::string_view> Tokens(std::string_view line) {
  // The views point into the caller's line and are valid only until that string changes.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

float ToFloat(std::string_view value) {
  // strtof needs a terminated string, which a view does not guarantee; text that is not a number
  // gives 0.
  const std::string s(value);
  return std::strtof(s.c_str(), nullptr);
}

}  // namespace

void FontDescription::ParseDescriptor(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string_view> tokens = Tokens(line);
    if (tokens.empty()) continue;
    const bool common = tokens[0] == "common";
    const bool isChar = tokens[0] == "char";
    // Other line types are skipped, and so are tokens without an equals sign.
    if (!common && !isChar) continue;
    // Keys before "id" write into glyph 0, as the format's order implies.
    GameFontGlyph* glyph = &glyphs[0];
    for (std::size_t t = 1; t < tokens.size(); ++t) {
      const std::size_t eq = tokens[t].find('=');
      if (eq == std::string_view::npos) continue;
      const std::string_view key = tokens[t].substr(0, eq);
      const float value = ToFloat(tokens[t].substr(eq + 1));
      if (common) {
        if (key == "lineHeight") lineHeight = value;
        else if (key == "base") base = value;
        else if (key == "pages") pages = value;
        else if (key == "scaleW") scaleW = value;
        else if (key == "scaleH") scaleH = value;
        continue;
      }
      if (key == "id") {
        const long id = std::strtol(std::string(tokens[t].substr(eq + 1)).c_str(), nullptr, 10);
        // An id outside the table ends the line: nothing past it is written.
        if (id < 0 || id > 255) break;
        glyph = &glyphs[static_cast<std::size_t>(id)];
      } else if (key == "x") glyph->x = value;
      else if (key == "y") glyph->y = value;
      else if (key == "width") glyph->width = value;
      else if (key == "height") glyph->height = value;
      else if (key == "xoffset") glyph->xoffset = value;
      else if (key == "yoffset") glyph->yoffset = value;
      else if (key == "xadvance") glyph->xadvance = value;
      else if (key == "page") glyph->page = value;
    }
  }
}

// Stops at a newline or the terminator. With no visible glyph min stays FLT_MAX and max 0, so
// callers must check that max exceeds min.
void FontDescription::MeasureLine(const char* text, float* min, float* max) const {
  float lo = FLT_MAX;
  float hi = 0.0f;
  float x = 0.0f;
  for (const char* p = text; p && *p && *p != '\n'; ++p) {
    const GameFontGlyph& g = Glyph(*p);
    // A space moves the pen but does not widen the bounds.
    if (*p != ' ') {
      lo = std::min(lo, x + g.xoffset);
      hi = std::max(hi, x + g.xoffset);
      lo = std::min(lo, x + g.xoffset + g.width);
      hi = std::max(hi, x + g.xoffset + g.width);
    }
    x += g.xadvance;
  }
  *min = lo;
  *max = hi;
}

void FontDescription::MeasureText(const char* text, Vector2* min, Vector2* max) const {
  Vector2 lo(FLT_MAX, FLT_MAX);
  Vector2 hi(0.0f, 0.0f);
  float x = 0.0f;
  float y = 0.0f;
  for (const char* p = text; p && *p; ++p) {
    if (*p == '\n') {
      x = 0.0f;
      y -= lineHeight;
      continue;
    }
    const GameFontGlyph& g = Glyph(*p);
    if (*p != ' ') {
      const float left = x + g.xoffset;
      const float right = left + g.width;
      // Offsets run downward from the line's top: yoffset 4 and height 10 on the first line give
      // top -4 and bottom -14.
      const float top = y - g.yoffset;
      const float bottom = top - g.height;
      lo.x = std::min({lo.x, left, right});
      hi.x = std::max({hi.x, left, right});
      lo.y = std::min({lo.y, top, bottom});
      hi.y = std::max({hi.y, top, bottom});
    }
    x += g.xadvance;
  }
  *min = lo;
  *max = hi;
}

void FontDescription::MeasureCentredBlock(const char* text, Vector2* min, Vector2* max) const {
  Vector2 lo, hi;
  MeasureText(text, &lo, &hi);
  // The starting bounds are inverted, and still being so means nothing visible was found.
  if (lo.x > hi.x || lo.y > hi.y) {  // no glyph drawn
    *min = *max = Vector2();
    return;
  }
  // Half the height lifts the block around zero: y from -20 to 0 gives a raise of 10 and a result
  // from -10 to 10.
  const float raise = (hi.y - lo.y) * 0.5f;
  float widest = 0.0f;
  for (const char* line = text; line && *line;) {
    float left = 0.0f, right = 0.0f;
    MeasureLine(line, &left, &right);
    // A blank line comes back with left above right and is passed over.
    if (right > left) widest = std::max(widest, right - left);
    // Steps past the newline to the next line; a null result ends the loop.
    line = std::strchr(line, '\n');
    if (line) ++line;
  }
  *min = Vector2(-0.5f * widest, lo.y + raise);
  *max = Vector2(0.5f * widest, hi.y + raise);
}
