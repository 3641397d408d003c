#include "game/scan_int.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace {
bool IsScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

int ScanInt(std::string_view text, int fallback) {
  std::size_t i = 0;
  auto isSpace = IsScanSpace;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return fallback;
  // Accumulate as a negative number so INT_MIN is reachable.
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value > -static_cast<long long>(INT_MAX) - 1) value = value * 10 - (text[i] - '0');
  }
  if (value < static_cast<long long>(INT_MIN)) value = INT_MIN;
  if (!negative) return value < -static_cast<long long>(INT_MAX) ? INT_MAX : static_cast<int>(-value);
  return static_cast<int>(value);
}

bool ScanFloat(std::string_view text, float& value, std::size_t* consumed) {
  std::size_t i = 0;
  while (i < text.size() && IsScanSpace(text[i])) ++i;
  // strtof needs a terminated copy; a number's text is far shorter than this.
  constexpr std::size_t kMaxNumberText = 128;
  const std::string copy(text.substr(i, kMaxNumberText));
  char* end = nullptr;
  const float v = std::strtof(copy.c_str(), &end);
  if (end == copy.c_str()) return false;
  value = v;
  if (consumed) *consumed = i + static_cast<std::size_t>(end - copy.c_str());
  return true;
}
