/*
 * Reads numbers from the start of attribute texts by wrapping the engine's scanner for integers
 * and strtof for floats, with the caller's default surviving a failed read.
 */
#include "game/scan_int.h"

#include "engine/core/attribute_scan.h"
#include "engine/core/game_object_stub.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
bool IsScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

int ScanInt(std::string_view text, int fallback) {
  int value = fallback;
  ScanIntPrefix(text, &value);
  return value;
}

int ScanInt(const GameObjectStub& stub, int fallback) {
  // strnlen stops at the field's end, so a text that fills it without a terminator is not overrun.
  return ScanInt(std::string_view(stub.text, strnlen(stub.text, GameObjectStub::kTextSize)), fallback);
}

bool ScanFloat(std::string_view text, float& value, std::size_t* consumed) {
  std::size_t i = 0;
  while (i < text.size() && IsScanSpace(text[i])) ++i;
  // strtof needs a terminated copy; a number's text is far shorter than this.
  constexpr std::size_t kMaxNumberText = 128;
  const std::string copy(text.substr(i, kMaxNumberText));
  char* end = nullptr;
  const float v = std::strtof(copy.c_str(), &end);
  // Nothing was read: value and consumed keep what the caller had.
  if (end == copy.c_str()) return false;
  value = v;
  // Skipped white space counts too: "  2.5x" gives 5.
  if (consumed) *consumed = i + static_cast<std::size_t>(end - copy.c_str());
  return true;
}

int ScanInts(std::string_view text, std::span<int> values) {
  AttributeScanner scanner(text);
  for (int& value : values) {
    if (!scanner.Int(value)) break;
  }
  return scanner.Count();
}
