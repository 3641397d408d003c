// "%d %d" attribute texts: numbers are read until the first that fails, and
// the entries after it keep the caller's defaults.
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "game/scan_int.h"

namespace {

TEST(ScanInts, ReadsLikePercentDPercentD) {
  struct Case {
    const char* name;
    const char* text;
    int count;
    std::array<int, 2> values;
  };
  const Case cases[] = {
      {"both numbers", "50 1", 2, {50, 1}},
      {"empty keeps both defaults", "", 0, {-7, -8}},
      {"one number keeps the second default", "12", 1, {12, -8}},
      {"junk first keeps both", "abc 3", 0, {-7, -8}},
      {"junk second keeps the second", "4 x", 1, {4, -8}},
      {"signs and spacing", "  -3\t+9 tail", 2, {-3, 9}},
      {"overflow saturates", "99999999999 -99999999999", 2, {INT_MAX, INT_MIN}},
      {"no separator needed after a sign change", "5-6", 2, {5, -6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<int, 2> v = {-7, -8};
    EXPECT_EQ(ScanInts(c.text, v), c.count);
    EXPECT_EQ(v, c.values);
  }
}

}  // namespace
