// Numbers from placed-object attribute texts, read in sequence the way a
// list of "%f" and "%d" conversions reads them, without the traps of sscanf:
// the text is bounded by its buffer (a record's text may lack its
// terminator), integers saturate at the int range instead of overflowing,
// and the first value that does not read ends the scan, so the values after
// it keep the defaults their callers gave them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The integer at the start of text ("%d": leading white space, an optional
// sign, decimal digits; saturated). Returns the bytes consumed, 0 when no
// digit follows the optional sign (out is then untouched).
std::size_t ScanIntPrefix(std::string_view text, int* out);

class AttributeScanner {
 public:
  explicit AttributeScanner(std::string_view text);
  // A fixed-size text buffer, read up to its first NUL or its end.
  AttributeScanner(const char* buffer, std::size_t capacity);

  // Each reads the next value into out and answers true, or leaves out as
  // it is, answers false and makes every later read fail too.
  bool Float(float& out);
  bool Int(int& out);

  // Values read so far.
  int Count() const { return count_; }

 private:
  std::string text_;  // own copy: strtof needs a terminator
  std::size_t pos_ = 0;
  int count_ = 0;
  bool stopped_ = false;
};
