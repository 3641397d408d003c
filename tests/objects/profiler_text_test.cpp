/*
 * Checks the on-screen text helper and the profiler table built on it, using a font that records
 * its draws and a clock moved by hand. TextHelper draws at an insertion point and moves it only
 * when a draw succeeds. A ProfilerScope adds the time it was open to its entry's frameTime.
 * TarvikProfiler::Render draws the table first and only then folds frameTime into the average and
 * the peak, so what is shown lags one frame behind. The last test measures text with the real
 * font.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/profiler.h"
#include "engine/core/text_helper.h"
#include "engine/render/overlay_font.h"

namespace {

// Records every draw; width 10 px per byte, 24 px high.
class FakeFont : public TextFont {
 public:
  struct Draw {
    std::string text;
    int x, y;
    uint32_t color;
  };
  bool MeasureText(std::string_view text, int& width, int& height) override {
    width = static_cast<int>(text.size()) * 10 + extraWidth;
    height = 24 + extraHeight;
    return true;
  }
  // A failing draw records nothing, so the draws vector holds successful ones only.
  bool DrawText(std::string_view text, int x, int y, uint32_t color) override {
    if (failDraws) return false;
    draws.push_back({std::string(text), x, y, color});
    return true;
  }
  void Begin() override { ++begins; }
  void End() override { ++ends; }

  std::vector<Draw> draws;
  bool failDraws = false;
  // The extras let a test produce odd sizes, to see how centring rounds.
  int extraWidth = 0;
  int extraHeight = 0;
  int begins = 0;
  int ends = 0;
};

TEST(TextHelperTest, LinesMoveTheInsertionPointByOneLine) {
  FakeFont font;
  TextHelper text(&font);
  text.SetInsertionPos(5, 24);
  // The text is drawn at the current point, 24, and the point moves afterwards: up one line to 0,
  // then down twice to 48.
  EXPECT_TRUE(text.DrawTextLine("up", true));
  EXPECT_EQ(text.GetInsertionY(), 0);
  EXPECT_TRUE(text.DrawTextLine("down"));
  EXPECT_TRUE(text.DrawTextLine("down"));
  EXPECT_EQ(text.GetInsertionY(), 48);
  ASSERT_EQ(font.draws.size(), 3u);
  EXPECT_EQ(font.draws[0].y, 24);
  EXPECT_EQ(font.draws[1].y, 0);
  EXPECT_EQ(font.draws[0].x, 5);
  EXPECT_EQ(font.draws[0].color, 0xFFFFFFFFu);  // white at creation
}

TEST(TextHelperTest, FailedDrawsLeaveThePointWhereItWas) {
  FakeFont font;
  font.failDraws = true;
  TextHelper text(&font);
  text.SetInsertionPos(0, 100);
  EXPECT_FALSE(text.DrawTextLine("x"));
  EXPECT_EQ(text.GetInsertionY(), 100);

  // A missing font makes each draw call return false and leaves the insertion point at its initial
  // 0.
  TextHelper noFont(nullptr);
  EXPECT_FALSE(noFont.DrawTextLine("x"));
  EXPECT_EQ(noFont.GetInsertionY(), 0);
  EXPECT_FALSE(noFont.DrawEngineBanner(10, 10, Color(1, 1, 1, 1)));
}

TEST(TextHelperTest, BannerIsCentredWithHalvingTowardZero) {
  struct Case { int extraW, extraH, x, y, expectX, expectY; };
  // "TARVIK ENGINE" is 13 bytes: 130 px wide in the fake font.
  for (const Case& c : {Case{0, 0, 100, 100, 35, 88}, Case{1, 1, 100, 100, 35, 88},
                        Case{0, 0, 0, 0, -65, -12}}) {
    FakeFont font;
    font.extraWidth = c.extraW;
    font.extraHeight = c.extraH;
    TextHelper text(&font);
    EXPECT_TRUE(text.DrawEngineBanner(c.x, c.y, Color(1, 0, 0, 1)));
    ASSERT_EQ(font.draws.size(), 1u);
    EXPECT_EQ(font.draws[0].text, "TARVIK ENGINE");
    EXPECT_EQ(font.draws[0].x, c.expectX);
    EXPECT_EQ(font.draws[0].y, c.expectY);
    EXPECT_EQ(font.draws[0].color, 0xFFFF0000u);
    EXPECT_EQ(text.GetInsertionY(), 0);  // the banner does not move the point
  }
}

TEST(TextHelperTest, DeviceColourRoundsAndClampsEachChannel) {
  struct Case { float c; uint32_t byte; };
  // Each channel becomes 255 * c rounded to nearest: 0.5 gives 127.5 and so 128, 0.1 gives 25.5
  // and so 26. Values outside 0 to 1 are clamped first. Red sits in bits 16 to 23 and alpha in
  // bits 24 to 31.
  for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{0.5f, 128}, Case{0.999f, 255},
                        Case{1, 255}, Case{2, 255}, Case{0.1f, 26}}) {
    EXPECT_EQ(TextDeviceColor(Color(c.c, 0, 0, 0)), c.byte << 16) << c.c;
    EXPECT_EQ(TextDeviceColor(Color(0, 0, 0, c.c)), c.byte << 24) << c.c;
  }
}

TEST(TextHelperTest, FormattedLinesAreCutWithoutSplittingACodePoint) {
  FakeFont font;
  TextHelper text(&font);
  EXPECT_TRUE(text.DrawFormattedTextLine("%d items at %.2f", 3, 1.5));
  // Together with the three bytes added next this makes 513. The cut lands inside the last
  // character, so all of that character has to go and 510 bytes remain.
  std::string longText(510, 'a');
  longText += "\xE2\x82\xAC";  // a 3-byte code point straddling the limit
  EXPECT_TRUE(text.DrawFormattedTextLine("%s", longText.c_str()));
  ASSERT_EQ(font.draws.size(), 2u);
  EXPECT_EQ(font.draws[0].text, "3 items at 1.50");
  EXPECT_EQ(font.draws[1].text, std::string(510, 'a'));
  // 0xC3 opens a two-byte sequence. Alone at the end it is dropped; followed by its second byte it
  // stays.
  EXPECT_EQ(TrimPartialUtf8Tail("ab\xC3"), "ab");
  EXPECT_EQ(TrimPartialUtf8Tail("ab\xC3\xA9"), "ab\xC3\xA9");
}

// ---- profiler ----

double g_fakeNow = 0.0;
// Time stands still unless a test adds seconds to g_fakeNow, so measured durations are known in
// advance.
double FakeClock() { return g_fakeNow; }

// The clock and the enable flag are shared by the whole program, so TearDown has to undo both for
// the tests that follow.
class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TarvikProfiler::SetClock(&FakeClock);
    g_fakeNow = 0.0;
    g_profilerEnable = true;
  }
  void TearDown() override {
    TarvikProfiler::SetClock(nullptr);
    g_profilerEnable = false;
  }
  // Spends `seconds` inside the entry's scope.
  static void Spend(ProfilerEntry& entry, double seconds) {
    ProfilerScope scope(entry);
    g_fakeNow += seconds;
  }
  // One frame's draw at game time `nowMs`.
  void Frame(int nowMs, float sinceStep = 0.0f, bool focus = true) {
    font.draws.clear();
    TextHelper text(&font);
    TarvikProfiler::Render(&text, nowMs, sinceStep, focus);
  }
  // The colour of the high column of the row naming `name`, from the last frame.
  uint32_t HighColour(const std::string& name) {
    // A row is three draws in sequence: name, average, high. Writing i + 2 < size() avoids the
    // unsigned wrap-around that size() - 2 would have with fewer than two draws.
    for (std::size_t i = 0; i + 2 < font.draws.size(); ++i) {
      if (font.draws[i].text == name) return font.draws[i + 2].color;
    }
    ADD_FAILURE() << name << " not drawn";
    // ADD_FAILURE does not leave the function, so a value must still be returned.
    return 0;
  }
  FakeFont font;
};

TEST_F(ProfilerTest, NestedScopesAddUpAndTheAverageRisesSmoothly) {
  ProfilerEntry entry("objTest()", Color(1, 1, 0, 1), 50);
  {
    // The outer scope lasts 2 ms, including the inner one's 1 ms. Both add to the same entry, so
    // the nested millisecond counts twice and the sum is 3 ms.
    ProfilerScope outer(entry);
    Spend(entry, 0.001);
    g_fakeNow += 0.001;
  }
  EXPECT_NEAR(entry.frameTime, 0.003f, 1e-7f);
  Frame(0);
  // Each frame keeps 95% of the old average and adds 5% of the new time. From zero, 3 ms gives
  // 0.15 ms, and a second 3 ms gives 0.2925 ms. frameTime is then zeroed for the next frame.
  EXPECT_NEAR(entry.average, 0.05f * 0.003f, 1e-7f);
  EXPECT_EQ(entry.frameTime, 0.0f);
  Spend(entry, 0.003);
  Frame(17);
  EXPECT_NEAR(entry.average, 0.95f * 0.05f * 0.003f + 0.05f * 0.003f, 1e-7f);
}

TEST_F(ProfilerTest, TableLayoutAndOneFrameLag) {
  ProfilerEntry entry("objLayout()", Color(0, 1, 0, 1), 50);
  Spend(entry, 0.002);
  Frame(0);
  ASSERT_GE(font.draws.size(), 3u);
  EXPECT_EQ(font.draws[0].text, "Profiler Entry Name");
  EXPECT_EQ(font.draws[0].x, 30);
  EXPECT_EQ(font.draws[0].y, 50);
  EXPECT_EQ(font.draws[1].x, 430);
  EXPECT_EQ(font.draws[2].text, "High Time");
  EXPECT_EQ(font.begins, 1);
  EXPECT_EQ(font.ends, 1);
  bool found = false;
  // The row is searched for by name, so the test does not depend on which other entries are
  // listed.
  for (std::size_t i = 0; i + 2 < font.draws.size(); ++i) {
    if (font.draws[i].text != "objLayout()") continue;
    found = true;
    EXPECT_EQ(font.draws[i].color, 0xFF00FF00u);
    // Drawn before the update: zeros in the first frame.
    EXPECT_EQ(font.draws[i + 1].text, "0.00000");
    EXPECT_EQ(font.draws[i + 1].x, 430);
    EXPECT_EQ(font.draws[i + 2].text, "0.00000");
    EXPECT_EQ(font.draws[i + 2].x, 580);
    EXPECT_GE(font.draws[i].y, 89);
  }
  EXPECT_TRUE(found);
  Frame(17);
  for (std::size_t i = 0; i + 2 < font.draws.size(); ++i) {
    if (font.draws[i].text == "objLayout()") {
      // The entry's 0.002 s is shown in milliseconds. The peak from the first frame appears only
      // now and is kept although no time was spent in this one.
      EXPECT_EQ(font.draws[i + 2].text, "2.00000");
    }
  }
}

TEST_F(ProfilerTest, SpikeStaysRedForOneSecondOfGameTimeAndHoldsWhilePaused) {
  ProfilerEntry entry("objSpike()", Color(1, 1, 1, 1), 50);
  Spend(entry, 0.010);
  Frame(1000);
  EXPECT_NEAR(entry.high, 0.010f, 1e-7f);
  EXPECT_EQ(entry.highTime, 1000);
  Frame(1017);
  EXPECT_EQ(HighColour("objSpike()"), 0xFFFF0000u);
  // Paused: the game clock stands still, so does the peak.
  for (int i = 0; i < 100; ++i) Frame(1500);
  EXPECT_NEAR(entry.high, 0.010f, 1e-7f);
  // The time since the last step counts too: 2000 ms plus 0.01 s lies 1.01 s after the peak at
  // 1000.
  Frame(2000, 0.01f);  // 1.01 s after the peak
  EXPECT_EQ(entry.high, 0.0f);
  // The colour is checked one frame later because rows are drawn before the statistics change.
  Frame(2017);
  EXPECT_EQ(HighColour("objSpike()"), 0xFFFFFFFFu);
}

TEST_F(ProfilerTest, StatisticsFreezeWithoutFocus) {
  ProfilerEntry entry("objFocus()", Color(1, 1, 1, 1), 50);
  Spend(entry, 0.004);
  Frame(0, 0.0f, false);
  EXPECT_EQ(entry.average, 0.0f);
  EXPECT_EQ(entry.high, 0.0f);
  // frameTime is zeroed even without focus, so time spent in the background does not pile up into
  // the first frame after focus returns.
  EXPECT_EQ(entry.frameTime, 0.0f);
}

TEST_F(ProfilerTest, DisablingZeroesEveryEntry) {
  ProfilerEntry entry("objOff()", Color(1, 1, 1, 1), 50);
  Spend(entry, 0.004);
  Frame(0);
  // The first frame filled the average and the peak, and this refills frameTime, so all three are
  // non-zero before the profiler is switched off.
  Spend(entry, 0.004);
  g_profilerEnable = false;
  Frame(17);
  EXPECT_TRUE(font.draws.empty());
  EXPECT_EQ(entry.average, 0.0f);
  EXPECT_EQ(entry.high, 0.0f);
  EXPECT_EQ(entry.frameTime, 0.0f);
}

TEST_F(ProfilerTest, EntriesSortByKeyAndEqualKeysKeepFirstRunOrder) {
  // The equal keys are created in the opposite order to their names, which shows that names play
  // no part in sorting. The entry with key -5 comes last but must move to the front.
  ProfilerEntry late("objB()", Color(1, 1, 1, 1), 7);
  ProfilerEntry early("objA()", Color(1, 1, 1, 1), 7);
  ProfilerEntry first("objFirst()", Color(1, 1, 1, 1), -5);
  const auto& list = TarvikProfiler::GetEntryList();
  for (std::size_t i = 1; i < list.size(); ++i) EXPECT_LE(list[i - 1]->sortKey, list[i]->sortKey);
  // Compares positions instead of fixed indexes, since the list is shared by all entries.
  auto pos = [&](const ProfilerEntry* e) { return std::find(list.begin(), list.end(), e) - list.begin(); };
  EXPECT_LT(pos(&late), pos(&early));
  EXPECT_LT(pos(&first), pos(&late));
}

}  // namespace

namespace {

TEST(ArialFontTest, LiberationSansGivesA24PixelCell) {
  std::unique_ptr<TextFont> font = CreateArialFont();
  ASSERT_NE(font, nullptr);
  int w = 0, h = 0;
  ASSERT_TRUE(font->MeasureText("TARVIK ENGINE", w, h));
  EXPECT_EQ(h, 24);
  EXPECT_GT(w, 120);
  EXPECT_LT(w, 200);
  // A line break starts a second visual line; control characters add nothing.
  int w2 = 0, h2 = 0;
  ASSERT_TRUE(font->MeasureText("TARVIK\nENGINE\t", w2, h2));
  EXPECT_EQ(h2, 48);
  int wDeg = 0;
  // The bytes C2 B0 are the UTF-8 form of the degree sign, so this measures text outside ASCII.
  EXPECT_TRUE(font->MeasureText("12\xC2\xB0", wDeg, h));
  EXPECT_GT(wDeg, 0);
  // Without a render core nothing can be drawn, and the helper reports it.
  TextHelper text(font.get());
  text.SetInsertionPos(0, 24);
  EXPECT_FALSE(text.DrawTextLine("x"));
  EXPECT_EQ(text.GetInsertionY(), 24);
}

}  // namespace
