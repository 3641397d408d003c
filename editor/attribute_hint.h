// The attribute hint: which word of a type's attribute help belongs to the
// value under the caret of a record's attribute text. Texts are split into
// tokens by NextAttributeToken: space-separated words, except that a token
// starting with '#' runs to the next '#' (so "#a b#c" is "#a b" and "#c").
// Pure functions over strings; the dialog draws the pieces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reads the token at cursor (after skipping spaces) and moves the cursor past
// it and the spaces after it. False at the end of the text. A '#' token
// leaves the cursor on the next '#', which begins the following token.
bool NextAttributeToken(std::string_view text, std::size_t& cursor, std::string_view* token = nullptr);

// The help split around the marked word: before it, the word with its
// trailing spaces, the rest.
struct AttributeHint {
  std::string before;
  std::string marked;
  std::string after;
};

// caret: code points into the record's text (negative reads as 0).
AttributeHint SplitAttributeHint(std::string_view recordText, int caret, std::string_view help);
