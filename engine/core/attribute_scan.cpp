/*
 * Reads numbers one after another from a text, using a cursor that moves past what each read
 * consumed. Float leaves the parsing to strtof and Int to ScanIntPrefix; both signal "no number"
 * by consuming nothing, and that sets the stop flag which every later read checks first.
 */
#include "engine/core/attribute_scan.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::size_t ScanIntPrefix(std::string_view text, int* out) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return 0;
  // Accumulate as a negative number so INT_MIN is reachable; stop growing
  // once past the range (the digits are still consumed).
  long long value = 0;
  // The guard lets value go at most one digit past INT_MIN, which a long long holds easily. For
  // "99999999999" it stops at -9999999999 and the last digit is only skipped.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value > -static_cast<long long>(INT_MAX) - 1) value = value * 10 - (text[i] - '0');
  }
  if (value < static_cast<long long>(INT_MIN)) value = INT_MIN;
  if (out) {
    // Without a minus sign, "2147483648" has no int counterpart and becomes INT_MAX.
    if (negative) {
      *out = static_cast<int>(value);
    } else {
      *out = value < -static_cast<long long>(INT_MAX) ? INT_MAX : static_cast<int>(-value);
    }
  }
  return i;
}

AttributeScanner::AttributeScanner(std::string_view text) : text_(text) {}

AttributeScanner::AttributeScanner(const char* buffer, std::size_t capacity)
    : text_(buffer ? std::string_view(buffer, strnlen(buffer, capacity)) : std::string_view()) {}

bool AttributeScanner::Float(float& out) {
  if (stopped_) return false;
  const char* begin = text_.c_str() + pos_;
  char* end = nullptr;
  const float value = std::strtof(begin, &end);
  // strtof leaves end at begin when it converts nothing, so a valid 0 is still told apart from a
  // failure.
  if (end == begin) {
    stopped_ = true;
    return false;
  }
  pos_ += static_cast<std::size_t>(end - begin);
  out = value;
  ++count_;
  return true;
}

bool AttributeScanner::Int(int& out) {
  if (stopped_) return false;
  const std::size_t used = ScanIntPrefix(std::string_view(text_).substr(pos_), &out);
  if (used == 0) {
    stopped_ = true;
    return false;
  }
  pos_ += used;
  ++count_;
  return true;
}
