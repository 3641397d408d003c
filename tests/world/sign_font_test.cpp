// The sign rule measures texts with the font description it is given, through
// the engine's own parser and measures; a description it cannot read is a
// finding, never a silent pass.
#include <gtest/gtest.h>

#include <string>

#include "tests/world/world_check_support.h"

namespace {

// A floor with its top at 0, a road 12 above it, and a sign "ab" far above
// the road (only its size is checked there), drawn 10 high: one font unit is
// one world unit in a font of line height 10.
const std::string kWorld =
    "fill 0 17 rect -400 -200 400 0\nroute r -300 12 300 12\nobj GameTextDecal 1 0 1500 0 10 5 \"ab\"\n";

// A font of line height 10 whose "a" and "b" are each 'width' wide.
std::string TwoGlyphFont(int width) {
  const std::string w = std::to_string(width);
  return "info face=\"test\" size=10\ncommon lineHeight=10 base=8 scaleW=256 scaleH=256 pages=1\n"
         "char id=97 x=0 y=0 width=" + w + " height=8 xoffset=0 yoffset=2 xadvance=" + w + " page=0\n"
         "char id=98 x=0 y=0 width=" + w + " height=8 xoffset=0 yoffset=2 xadvance=" + w + " page=0\n";
}

TEST(SignFont, ADescriptionThatCannotBeReadIsAFinding) {
  const struct {
    const char* name;
    std::string font;
    const char* says;  // empty: no finding of the sign rule
  } cases[] = {
      {"the game's built-in description", std::string(BuiltinFontDescription()), ""},
      {"no description at all", "", "no font description"},
      {"bytes that are no description", "\x89PNG\r\n\x1a\n binary", "cannot be read"},
      {"a description without its line height", "info face=\"test\"\nchar id=97 width=5 xadvance=5\n",
       "cannot be read"},
      {"a line height that is no number", "common lineHeight=x\nchar id=97 width=5 xadvance=5\n", "cannot be read"},
      {"a description cut short before the sign's glyphs", "common lineHeight=10 base=8\n", "no glyph for 'a'"},
      {"a description with only the first of its glyphs",
       "common lineHeight=10 base=8\nchar id=97 x=0 y=0 width=5 height=8 xoffset=0 yoffset=2 xadvance=5\n",
       "no glyph for 'b'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<WorldViolation> found = OfRule(CheckSmallWorld(kWorld, c.font), "W34");
    if (c.says[0] == '\0') {
      EXPECT_TRUE(found.empty()) << Describe(found);
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_NE(found[0].what.find(c.says), std::string::npos) << Describe(found);
  }
}

// A world without a single sign still fails on a font it cannot read.
TEST(SignFont, AnUnreadableDescriptionFailsAWorldWithoutSigns) {
  const std::vector<WorldViolation> found =
      OfRule(CheckSmallWorld("fill 0 17 rect -400 -200 400 0\nroute r -300 12 300 12\n", "common base=8\n"), "W34");
  ASSERT_EQ(found.size(), 1u) << Describe(found);
  EXPECT_NE(found[0].what.find("cannot be read"), std::string::npos);
}

// The sign's width is the given font's: the view is 280 wide.
TEST(SignFont, TheSignIsMeasuredWithTheGivenDescription) {
  const struct {
    const char* name;
    int glyphWidth;
    bool reported;
  } cases[] = {{"two glyphs 139 wide", 139, false}, {"two glyphs 141 wide", 141, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<WorldViolation> found = OfRule(CheckSmallWorld(kWorld, TwoGlyphFont(c.glyphWidth)), "W34");
    ASSERT_EQ(found.size(), c.reported ? 1u : 0u) << Describe(found);
    if (c.reported) {
      EXPECT_NE(found[0].what.find("does not fit the view"), std::string::npos);
    }
  }
}

}  // namespace
