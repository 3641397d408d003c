/*
 * Draws text through an optional font at a moving insertion point. Formatted lines are built in a
 * fixed buffer, trimmed to whole UTF-8 characters if cut, and passed to DrawTextLine, which moves
 * the insertion point only after a successful draw.
 */
#include "engine/core/text_helper.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/profiler.h"

TextHelper* g_textHelper = nullptr;

std::string_view TrimPartialUtf8Tail(std::string_view text) {
  std::size_t lead = text.size();
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return text.substr(0, 0);
  const unsigned char byte = static_cast<unsigned char>(text[lead - 1]);
  const std::size_t need = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
  // A tail of E2 82 needs three bytes but has two, so both are dropped.
  if (text.size() - (lead - 1) < need) return text.substr(0, lead - 1);
  return text;
}

uint32_t TextDeviceColor(const Color& c) { return Color::ToDeviceColor(c); }

TextHelper::TextHelper(TextFont* font_) : font(font_) {}

void TextHelper::Begin() {
  if (font) font->Begin();
}

void TextHelper::End() {
  if (font) font->End();
}

bool TextHelper::DrawTextLine(std::string_view text, bool upward) {
  TARVIK_PROFILE_SCOPE("TextHelper::DrawTextLine()", Color(1, 1, 1, 1), 999);
  if (!font) return false;
  if (!font->DrawText(text, insertX, insertY, TextDeviceColor(color))) return false;
  insertY += upward ? -lineHeight : lineHeight;
  return true;
}

bool TextHelper::MeasureLine(std::string_view text, int& width) const {
  int height = 0;
  width = 0;
  return font && font->MeasureText(text, width, height);
}

bool TextHelper::DrawFormattedTextLine(const char* format, ...) {
  char buffer[kMaxFormattedLength + 1];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (length < 0) return false;
  std::string_view text(buffer);
  // vsnprintf returns the length the full text needed, so a larger value means the buffer was cut,
  // perhaps inside a character.
  if (static_cast<std::size_t>(length) > kMaxFormattedLength) text = TrimPartialUtf8Tail(text);
  return DrawTextLine(text, false);
}

bool TextHelper::DrawEngineBanner(int x, int y, const Color& bannerColor) {
  if (!font) return false;
  static constexpr std::string_view kBanner = "TARVIK ENGINE";
  int width = 0;
  int height = 0;
  if (!font->MeasureText(kBanner, width, height)) return false;
  // Centres the banner on (x, y): a 100 by 20 text at (400, 300) is drawn at (350, 290). The
  // insertion point is left alone.
  return font->DrawText(kBanner, x - width / 2, y - height / 2, TextDeviceColor(bannerColor));
}
