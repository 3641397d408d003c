// The game GUI's pure texts, colours and layouts.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <sstream>
#include <string>

#include "game/control/gui_texts.h"

namespace {

// Each square carries its own trailing space, so a row of tanks is plain concatenation and the
// expected text also ends in a space.
const std::string kFull = "\u25A0 ";
const std::string kHollow = "\u25A1 ";

// A tank stands for 100 energy beyond the hundred shown as a number, so a maximum of 300 gives two
// squares. An exact multiple keeps its last hundred in the number: 200 of 300 is one full square
// and 100, not two full squares and 0. Negative energy hollows all the tanks but still prints with
// its sign.
TEST(GuiTexts, HudTexts) {
  struct Case {
    const char* name;
    float energy, maxEnergy;
    std::string tanks;
    std::string energyText;
  };
  const Case cases[] = {
      {"250 of 300: two full tanks and 50", 250, 300, kFull + kFull, "ENERGY\u00B7\u00B750"},
      {"200 of 300: one full, one hollow and 100", 200, 300, kFull + kHollow, "ENERGY\u00B7\u00B7100"},
      {"100 of 100: no tanks and 100", 100, 100, "", "ENERGY\u00B7\u00B7100"},
      {"0 of 100: 0", 0, 100, "", "ENERGY\u00B7\u00B70"},
      {"99.5 truncates to 99", 99.5f, 100, "", "ENERGY\u00B7\u00B799"},
      {"dead: the energy reads negative", -15, 300, kHollow + kHollow, "ENERGY\u00B7\u00B7-15"},
      {"absurd maximum: at most 100 squares", 1e30f, FLT_MAX, std::string(), ""},
      {"NaN energy reads 0", NAN, 100, "", "ENERGY\u00B7\u00B70"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui::HudValues v;
    v.health = c.energy;
    v.maxHealth = c.maxEnergy;
    gui::HudTexts t;
    gui::MakeHudTexts(v, t);
    // The FLT_MAX row has empty strings in the table because its expectation is built here: the
    // row of squares stops at 100 instead of growing with the maximum. Its energy text is not
    // compared.
    if (c.maxEnergy == FLT_MAX) {
      std::string hundred;
      for (int i = 0; i < 100; ++i) hundred += kFull;
      EXPECT_EQ(t.tanks, hundred);
      continue;
    }
    EXPECT_EQ(t.tanks, c.tanks);
    EXPECT_EQ(t.energy, c.energyText);
  }

  // Only the two health fields are set here, so the empty texts rest on the defaults of HudValues.
  // The same HudTexts is then filled a second time, so MakeHudTexts must overwrite what an earlier
  // call left.
  gui::HudValues v;
  v.health = 100;
  v.maxHealth = 100;
  gui::HudTexts t;
  gui::MakeHudTexts(v, t);
  EXPECT_EQ(t.missiles, "") << "no launcher yet";
  EXPECT_EQ(t.bounce, "");
  EXPECT_EQ(t.longShot, "");
  v.missiles = 3;
  v.maxMissiles = 5;
  v.bounceCount = 2;
  v.longShotCount = 1;
  gui::MakeHudTexts(v, t);
  EXPECT_EQ(t.missiles, "     3 / 5");
  EXPECT_EQ(t.bounce, "2");
  EXPECT_EQ(t.longShot, "1");
}

// Casting a float that is NaN or beyond the range of int is undefined behaviour in C++, so these
// inputs need defined results: the nearest limit, or 0 for NaN. Values in range drop their
// fraction toward zero, which makes -2.7 become -2 and not -3.
TEST(GuiTexts, SaturatingConversions) {
  EXPECT_EQ(gui::TruncSaturate(1e20f), INT_MAX);
  EXPECT_EQ(gui::TruncSaturate(-1e20f), INT_MIN);
  EXPECT_EQ(gui::TruncSaturate(-2.7f), -2);
  EXPECT_EQ(gui::TruncSaturate(NAN), 0);
}

TEST(GuiTexts, FinishingTime) {
  struct Case {
    float seconds;
    const char* text;
  };
  // 3725 s is 1 * 3600 + 2 * 60 + 5, shown as 1:02:05. Minutes and seconds are padded to two
  // digits, hours are not, and a fraction is dropped: 754.9 counts as 754, or 12 min 34 s.
  const Case cases[] = {{3725, "Time: 1:02:05"}, {600, "Time: 0:10:00"}, {59, "Time: 0:00:59"},
                        {3600, "Time: 1:00:00"}, {754.9f, "Time: 0:12:34"}, {0, "Time: 0:00:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(gui::FinishingTimeText(c.seconds), c.text);
  }
}

TEST(GuiTexts, Countdown) {
  struct Case {
    const char* name;
    float left;
    const char* text;
    uint32_t argb;
  };
  // White is steady and still holds at exactly 60 s. Yellow pulses with the fraction of the
  // second: alpha 0 at .0, half at .25, full at .5. Red pulses faster, going from full at 9.5 to
  // invisible at 9.25. Past zero the text stays at 0:00 instead of going negative.
  const Case cases[] = {
      {"75 s: opaque white", 75, "Self Destruct!  1:15", 0xFFFFFFFFu},
      {"60 s: still white", 60, "Self Destruct!  1:00", 0xFFFFFFFFu},
      {"45 s: yellow, invisible at whole seconds", 45, "Self Destruct!  0:45", 0x00FFFF00u},
      {"45.25 s: yellow at half", 45.25f, "Self Destruct!  0:45", 0x7FFFFF00u},
      {"45.5 s: yellow opaque", 45.5f, "Self Destruct!  0:45", 0xFFFFFF00u},
      {"9.5 s: red opaque", 9.5f, "Self Destruct!  0:09", 0xFFFF0000u},
      {"9.25 s: red invisible", 9.25f, "Self Destruct!  0:09", 0x00FF0000u},
      {"after expiry: 0:00, red at full", -3, "Self Destruct!  0:00", 0xFFFF0000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gui::CountdownLook look = gui::Countdown(c.left);
    EXPECT_EQ(look.text, c.text);
    // Float rounding may move a pulse byte by one near its extremes.
    EXPECT_EQ(look.argb & 0xFFFFFFu, c.argb & 0xFFFFFFu);
    EXPECT_NEAR(static_cast<int>(look.argb >> 24), static_cast<int>(c.argb >> 24), 1);
  }
}

TEST(GuiTexts, TickerAndTitle) {
  struct Case {
    const char* name;
    float U;
    int entry;
    float alpha;
  };
  // Entry -1 means no text is due. Entry 0 is sampled half a second inside each end, at 7.5 and
  // 14.5, where both fades read 0.5. At exactly 15 neither entry 0 nor entry 1 is shown.
  const Case cases[] = {
      {"before the first entry", 6.9f, -1, 0},  {"entry 0 fading in", 7.5f, 0, 0.5f},
      {"entry 0 held", 10, 0, 1},               {"entry 0 fading out", 14.5f, 0, 0.5f},
      {"15 s: strict bounds, none", 15, -1, 0}, {"entry 1 fading in", 16.5f, 1, 0.5f},
      {"entry 5", 42, 5, 1},                    {"after the last", 45.1f, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gui::TickerLook look = gui::Ticker(c.U);
    EXPECT_EQ(look.entry, c.entry);
    EXPECT_NEAR(look.alpha, c.alpha, 1e-5f);
  }
  EXPECT_STREQ(gui::TickerText(5), "Built using The Tarvik Engine");
  // The creator's and the musician's credits read the same on the title's
  // ticker and in the first two lines of the closing credits.
  std::istringstream credits(gui::kClosingCredits);
  // Each pass reads the next line of the stream, so the entries must be listed in the order of the
  // credits. The closing credits indent these lines with three tabs, which the ticker text lacks.
  for (int entry : {0, 1}) {
    SCOPED_TRACE(entry);
    std::string line;
    ASSERT_TRUE(std::getline(credits, line));
    EXPECT_EQ(line, std::string("\t\t\t") + gui::TickerText(entry));
  }
  EXPECT_FLOAT_EQ(gui::TitleAlpha(1), 0);
  EXPECT_FLOAT_EQ(gui::TitleAlpha(4), 0.5f);
  EXPECT_FLOAT_EQ(gui::TitleAlpha(8), 1);
}

TEST(GuiTexts, MessageAlpha) {
  struct Case {
    const char* name;
    bool set;
    float t;
    bool show;
    uint32_t argb;
  };
  // The held alpha is 0xBE (190 of 255), so the line never gets fully opaque. Halfway through
  // either fade, 0.25 s from the start or from the end at 5 s, it is 95, or 0x5F. An invisible
  // message keeps white colour bits with alpha 0, whichever condition hides it.
  const Case cases[] = {
      {"fading in", true, 0.25f, true, 0x5FFFFFFFu}, {"held", true, 2, true, 0xBEFFFFFFu},
      {"fading out", true, 4.75f, true, 0x5FFFFFFFu}, {"gone at 5 s", true, 5, true, 0x00FFFFFFu},
      {"not set", false, 1, true, 0x00FFFFFFu},      {"help messages off", true, 2, false, 0x00FFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gui::MessageColor(c.set, c.t, c.show), c.argb);
  }
}

// The expected numbers are whole pixels. At a height of 700, narrowing the window from 500 to 300
// alone lowers the class; -1 is the class for which no corner map is placed.
TEST(GuiTexts, SizeClassesAndLayouts) {
  EXPECT_EQ(gui::SizeClass(1280, 720), 2);
  EXPECT_EQ(gui::SizeClass(500, 700), 1);
  EXPECT_EQ(gui::SizeClass(300, 700), 0);
  EXPECT_EQ(gui::SizeClass(200, 150), -1);

  // Slots step by 320, a quarter of the 1280 width. The title and pause buttons differ in width
  // but share their centres: 36 + 246 / 2 and 7 + 304 / 2 are both 159.
  const int titleX[] = {36, 356, 676, 996};
  const int pauseX[] = {7, 327, 647, 967};
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const gui::Place t = gui::TitleButton(slot, 1280, 720);
    EXPECT_EQ(t.x, titleX[slot]);
    EXPECT_EQ(t.y, 664);
    EXPECT_EQ(t.w, 246);
    EXPECT_EQ(t.h, 46);
    const gui::Place p = gui::PauseButton(slot, 1280, 720);
    EXPECT_EQ(p.x, pauseX[slot]);
    EXPECT_EQ(p.y, 664);
    EXPECT_EQ(p.w, 304);
  }
  // Wide windows leave 100 px free in total, so 1280 gives 1180. At 1050 that would leave 950, but
  // the line holds 1000; at 800, where 1000 cannot fit, only 10 px stay free.
  const gui::Place m = gui::MessageLine(1280, 720);
  EXPECT_EQ(m.x, 50);
  EXPECT_EQ(m.y, 540);
  EXPECT_EQ(m.w, 1180);
  EXPECT_EQ(gui::MessageLine(1920, 1080).w, 1820);
  EXPECT_EQ(gui::MessageLine(800, 600).w, 790);
  EXPECT_EQ(gui::MessageLine(1050, 600).w, 1000);

  // Neighbouring cells lie 2 * c apart, so c is half a cell. The last of 32 columns is at 320 + 20
  // * 31 = 940. Rows climb from the bottom, so y falls from 645 to 25. At the same width a taller
  // window gives larger cells: 32 * 30 = 960 still fits in 1024.
  const gui::FullMap f = gui::FullMapLayout(1280, 720, 32);
  EXPECT_EQ(f.c, 10);
  EXPECT_EQ(f.x0, 320);
  EXPECT_EQ(f.y0, 645);
  EXPECT_EQ(f.x0 + 2 * f.c * 31, 940);
  EXPECT_EQ(f.y0 - 2 * f.c * 31, 25);
  EXPECT_EQ(gui::FullMapLayout(1280, 1024, 32).c, 15);

  // The centre lies 100 px from both the top and the right edge. When the call returns false, the
  // outputs are not looked at.
  int bx = 0, by = 0;
  ASSERT_TRUE(gui::CornerMapCentre(2, 1280, bx, by));
  EXPECT_EQ(bx, 1180);
  EXPECT_EQ(by, 100);
  EXPECT_FALSE(gui::CornerMapCentre(-1, 200, bx, by));
}

TEST(GuiTexts, TargetCellFollowsTheUpgrades) {
  struct Case {
    const char* name;
    int maxMissiles;
    bool laser, boosters, removed;
    bool has;
    int tx, ty;
  };
  // Goals are taken in a fixed order and the first one still unmet gives the cell; a maximum of 0
  // missiles means the launcher is missing. With no goal left the function returns false, and tx
  // and ty are then not compared.
  const Case cases[] = {
      {"no launcher", 0, false, false, false, true, 29, 22},
      {"launcher, no laser", 5, false, false, false, true, 22, 10},
      {"laser, no boosters", 5, true, false, false, true, 12, 8},
      {"boosters, the last goal stands", 5, true, true, false, true, 5, 1},
      {"every goal reached", 5, true, true, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int tx = 0, ty = 0;
    EXPECT_EQ(gui::TargetCell(c.maxMissiles, c.laser, c.boosters, c.removed, tx, ty), c.has);
    if (c.has) {
      EXPECT_EQ(tx, c.tx);
      EXPECT_EQ(ty, c.ty);
    }
  }
}

TEST(GuiTexts, MinimapCellLook) {
  struct Case {
    const char* name;
    bool inGrid;
    int kind;
    bool player, target;
    float p;
    int lookKind;
    bool overlay;
    Color color;
  };
  // Outside the grid the kind passed in is ignored and reads 0. The pulse p blends toward a
  // highlight: a target goes from grey at 0 to red at 1, whatever its kind. The player turns blue
  // on an explored cell but grey on a save point, so that the marker still contrasts there. Only
  // the colour changes; the kind is passed through.
  const Case cases[] = {
      {"outside the grid: unexplored", false, 3, false, false, 1, 0, false, {0.3f, 0.3f, 0.3f, 0.3f}},
      {"explored", true, 1, false, false, 1, 1, false, {1, 1, 1, 0.3f}},
      {"save point", true, 2, false, false, 0, 2, true, {1, 0.7f, 0, 0.3f}},
      {"spawner", true, 3, false, false, 0, 3, true, {0.7f, 0, 1, 0.3f}},
      {"hidden area", true, 4, false, false, 0, 4, true, {1, 1, 1, 0}},
      {"player on explored, full pulse", true, 1, true, false, 1, 1, true, {0.2f, 0.2f, 1, 1}},
      {"player on a save point, full pulse", true, 2, true, false, 1, 2, true, {0.3f, 0.3f, 0.3f, 0.3f}},
      {"target pulse skips the kind colour", true, 2, false, true, 1, 2, true, {1, 0, 0, 1}},
      {"target at no pulse", true, 0, false, true, 0, 0, true, {0.3f, 0.3f, 0.3f, 0.3f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gui::CellLook look = gui::MinimapCellLook(c.inGrid, c.kind, c.player, c.target, c.p);
    EXPECT_EQ(look.kind, c.lookKind);
    EXPECT_EQ(look.overlay, c.overlay);
    EXPECT_NEAR(look.color.r, c.color.r, 1e-5f);
    EXPECT_NEAR(look.color.g, c.color.g, 1e-5f);
    EXPECT_NEAR(look.color.b, c.color.b, 1e-5f);
    EXPECT_NEAR(look.color.a, c.color.a, 1e-5f);
  }
  EXPECT_NE(gui::CellPulse(0), gui::CellPulse(100)) << "the pulse moves with the real clock";
}

TEST(GuiTexts, ScreenFade) {
  struct Case {
    const char* name;
    float death, spawn, alpha;
  };
  // A time of 0 means that event is not running: with spawn 0 the first row is clear, while 0.1 s
  // after a spawn is white. After a death the screen whitens between 4 and 5 s, so 4.25 gives
  // 0.25.
  const Case cases[] = {
      {"3 s after a death: clear", 3, 0, 0},     {"4.25 s after a death: a quarter", 4.25f, 0, 0.25f},
      {"5 s after a death: white", 5, 0, 1},     {"at a spawn: white", 0, 0.1f, 1},
      {"1.1 s after a spawn", 0, 1.1f, 0.25f},   {"2 s after a spawn: clear", 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(gui::ScreenFadeAlpha(c.death, c.spawn), c.alpha, 1e-5f);
  }
}

}  // namespace
