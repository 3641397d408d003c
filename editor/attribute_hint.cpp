/*
 * Finds which token of a record's text holds the caret and marks the matching token of the help.
 * SplitAttributeHint walks both texts with NextAttributeToken, whose cursor carries the position
 * from call to call. A '#' token is matched by its rank among the '#' tokens, a plain word by its
 * position.
 */
#include "editor/attribute_hint.h"

#include <algorithm>

namespace {

void SkipSpaces(std::string_view text, std::size_t& cursor) {
  while (cursor < text.size() && text[cursor] == ' ') ++cursor;
}

std::size_t CodePointsBefore(std::string_view text, std::size_t end) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < end && i < text.size(); ++i) n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return n;
}

// The help is read as at most 256 bytes.
constexpr std::size_t kHelpLimit = 256;

}  // namespace

bool NextAttributeToken(std::string_view text, std::size_t& cursor, std::string_view* token) {
  SkipSpaces(text, cursor);
  if (cursor >= text.size()) return false;
  const std::size_t start = cursor;
  if (text[cursor] == '#') {
    ++cursor;
    while (cursor < text.size() && text[cursor] != '#') ++cursor;
  } else {
    while (cursor < text.size() && text[cursor] != ' ') ++cursor;
  }
  if (token) *token = text.substr(start, cursor - start);
  SkipSpaces(text, cursor);
  return true;
}

AttributeHint SplitAttributeHint(std::string_view recordText, int caret, std::string_view help) {
  help = help.substr(0, std::min(help.size(), kHelpLimit));
  const std::size_t c = static_cast<std::size_t>(std::max(caret, 0));

  // k: the token the caret stands in (1-based; the last one past them all,
  // 0 without tokens); h: the '#' tokens among the first k.
  int k = 0, h = 0, count = 0, hashesSoFar = 0;
  std::size_t cursor = 0;
  std::string_view token;
  while (NextAttributeToken(recordText, cursor, &token)) {
    ++count;
    if (token.front() == '#') ++hashesSoFar;
    // The cursor is already past the spaces after the token, so a caret in them still belongs to
    // it: in "a b" caret 1 gives k = 1, as 1 < 2, and caret 2 gives k = 2.
    if (k == 0 && c < CodePointsBefore(recordText, cursor)) {
      k = count;
      h = hashesSoFar;
    }
  }
  if (k == 0) {
    k = count;
    h = hashesSoFar;
  }

  std::size_t s = 0;
  if (h > 0) {
    // With fewer '#' in the help than h, s stays at the end and nothing is marked.
    s = help.size();
    int seen = 0;
    for (std::size_t i = 0; i < help.size(); ++i) {
      if (help[i] == '#' && ++seen == h) {
        s = i;
        break;
      }
    }
  } else {
    for (int t = 1; t < k; ++t) {
      if (!NextAttributeToken(help, s)) break;
    }
  }

  AttributeHint out;
  out.before.assign(help.substr(0, s));
  std::size_t end = s;
  NextAttributeToken(help, end);
  out.marked.assign(help.substr(s, end - s));
  out.after.assign(help.substr(end));
  return out;
}
