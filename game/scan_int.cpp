#include "game/scan_int.h"

#include <climits>

namespace {

// Reads one "%d" number from text at i; on success stores it, moves i past
// it and returns true. On failure i is left where the number was sought.
bool ScanOne(std::string_view text, std::size_t& i, int& out) {
  std::size_t j = i;
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  while (j < text.size() && isSpace(text[j])) ++j;
  bool negative = false;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
  if (j >= text.size() || text[j] < '0' || text[j] > '9') return false;
  // Accumulate as a negative number so INT_MIN is reachable.
  long long value = 0;
  for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {
    if (value > -static_cast<long long>(INT_MAX) - 1) value = value * 10 - (text[j] - '0');
  }
  if (value < static_cast<long long>(INT_MIN)) value = INT_MIN;
  if (!negative) {
    out = value < -static_cast<long long>(INT_MAX) ? INT_MAX : static_cast<int>(-value);
  } else {
    out = static_cast<int>(value);
  }
  i = j;
  return true;
}

}  // namespace

int ScanInt(std::string_view text, int fallback) {
  std::size_t i = 0;
  int value = fallback;
  return ScanOne(text, i, value) ? value : fallback;
}

int ScanInts(std::string_view text, std::span<int> values) {
  std::size_t i = 0;
  int count = 0;
  for (int& value : values) {
    if (!ScanOne(text, i, value)) break;
    ++count;
  }
  return count;
}
