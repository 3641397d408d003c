#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host.h"

namespace {

using platform::Options;
using platform::ParseOptions;

Options Parse(std::vector<std::string> args, std::vector<std::string>* warnings = nullptr) {
  std::vector<const char*> argv{"vorlassa"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), warnings);
}

TEST(Options, DefaultsWhenEmpty) {
  std::vector<std::string> warnings;
  const Options o = Parse({}, &warnings);
  EXPECT_FALSE(o.windowed.has_value());
  EXPECT_FALSE(o.width.has_value());
  EXPECT_FALSE(o.height.has_value());
  EXPECT_EQ(o.adapter, 0);
  EXPECT_FALSE(o.forceVsync.has_value());
  EXPECT_FALSE(o.constantFrameTime.has_value());
  EXPECT_EQ(o.quitAfterFrame, 0);
  EXPECT_TRUE(o.traceFile.empty());
  EXPECT_TRUE(warnings.empty());
}

TEST(Options, ValidOptionsAnyCase) {
  std::vector<std::string> warnings;
  const Options o = Parse({"-WINDOWED", "-Width:800", "-height:600", "-adapter:1", "-StartX:-20", "-starty:30",
                           "-forceVsync:0", "-constantframetime:0.017241379", "-QuitAfterFrame:30",
                           "-trace:Out File.trace"},
                          &warnings);
  EXPECT_TRUE(warnings.empty());
  ASSERT_TRUE(o.windowed.has_value());
  EXPECT_TRUE(*o.windowed);
  EXPECT_EQ(o.width.value_or(0), 800);
  EXPECT_EQ(o.height.value_or(0), 600);
  EXPECT_EQ(o.adapter, 1);
  EXPECT_EQ(o.startX.value_or(0), -20);
  EXPECT_EQ(o.startY.value_or(0), 30);
  ASSERT_TRUE(o.forceVsync.has_value());
  EXPECT_FALSE(*o.forceVsync);
  // Parsed as a float: exactly the single-precision 1/58 the fixed step uses.
  ASSERT_TRUE(o.constantFrameTime.has_value());
  EXPECT_EQ(*o.constantFrameTime, 0.017241379f);
  EXPECT_EQ(*o.constantFrameTime, 1.0f / 58.0f);
  EXPECT_EQ(o.quitAfterFrame, 30);
  // The value keeps its case and spaces.
  EXPECT_EQ(o.traceFile, "Out File.trace");
}

TEST(Options, LastOfWindowedAndFullscreenWins) {
  EXPECT_FALSE(*Parse({"-windowed", "-fullscreen"}).windowed);
  EXPECT_TRUE(*Parse({"-fullscreen", "-windowed"}).windowed);
}

TEST(Options, NoEffectOptionsAreAccepted) {
  std::vector<std::string> warnings;
  Parse({"-forceref", "-forcehal", "-forcehwvp", "-forceswvp", "-noerrormsgboxes", "-nostats"}, &warnings);
  EXPECT_TRUE(warnings.empty());
}

// A size below the smallest window is raised to it, with one warning; the
// smallest itself is taken as given.
TEST(Options, SizesBelowTheSmallestWindowAreRaisedToIt) {
  struct Case {
    const char* arg;
    int width, height;  // 0: not set
    bool warned;
  };
  const Case cases[] = {
      {"-width:12", platform::kMinWindowWidth, 0, true},
      {"-height:180", 0, platform::kMinWindowHeight, true},
      {"-width:320", 320, 0, false},
      {"-height:240", 0, 240, false},
      {"-width:1024", 1024, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    std::vector<std::string> warnings;
    const Options o = Parse({c.arg}, &warnings);
    EXPECT_EQ(o.width.value_or(0), c.width);
    EXPECT_EQ(o.height.value_or(0), c.height);
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) EXPECT_NE(warnings[0].find(c.arg), std::string::npos) << warnings[0];
  }
}

// Each malformed or unknown argument is skipped with one warning and leaves
// the defaults (and the options around it) untouched.
TEST(Options, MalformedAndUnknownAreIgnoredWithOneWarningEach) {
  const std::vector<std::string> bad = {
      "-width:abc", "-width:", "-width", "-width:0", "-height:-5", "-width:12x", "-width:99999999999",
      "-adapter:-1", "-forcevsync:2", "-forcevsync:yes", "-quitafterframe:0", "-quitafterframe:1.5",
      "-constantframetime:fast", "-constantframetime:-0.1", "-constantframetime:inf", "-trace:",
      "-windowed:1", "-bogus", "-", "windowed", ""};
  for (const std::string& arg : bad) {
    SCOPED_TRACE(arg);
    std::vector<std::string> warnings;
    const Options o = Parse({"-height:480", arg, "-quitafterframe:7"}, &warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(arg.empty() ? "\"\"" : arg), std::string::npos) << warnings[0];
    EXPECT_FALSE(o.width.has_value());
    EXPECT_EQ(o.height.value_or(0), 480);
    EXPECT_EQ(o.quitAfterFrame, 7);
    EXPECT_FALSE(o.windowed.has_value());
    EXPECT_FALSE(o.forceVsync.has_value());
    EXPECT_FALSE(o.constantFrameTime.has_value());
    EXPECT_EQ(o.adapter, 0);
    EXPECT_TRUE(o.traceFile.empty());
  }
}

TEST(CursorRule, Table) {
  struct Row {
    bool gameplay, windowed, overView, visible;
  };
  const Row rows[] = {
      {true, true, true, false},    // play in a window over the view: hidden
      {true, true, false, true},    // over the bars or outside the window: arrow
      {true, false, true, false},   // full screen play: hidden
      {true, false, false, false},  // full screen play over the bars: hidden
      {false, true, true, true},    // title, pause, editor: arrow
      {false, false, true, true},
      {false, true, false, true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(platform::CursorVisible(r.gameplay, r.windowed, r.overView), r.visible)
        << r.gameplay << r.windowed << r.overView;
  }
}

}  // namespace
