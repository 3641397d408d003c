// The SDL2_ttf font set: cell heights, widths, the missing-face report and
// the cut of over-long lines (all on the CPU).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ttf_fonts.h"

namespace {

TEST(TtfFontSet, CellHeightsAndWidths) {
  struct Case {
    const char* name;
    const char* face;
    int height;
    int pointSize;
  };
  const Case cases[] = {
      {"HUD 14", "Arial Bold", 14, 12}, {"overlay 24", "Arial", 24, 21}, {"menu 26", "Arial", 26, 23},
      {"editor 32", "Arial Bold", 32, 28}, {"win 46", "Arial Bold", 46, 41}, {"title 64", "Arial Bold", 64, 57},
      {"editor 82", "Arial Bold", 82, 73},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::FindPointSizeForHeight(ui::FontFileForFace(c.face), c.height), c.pointSize);
  }

  ui::TtfFontSet fonts;
  const int menu = fonts.AddFont("Arial", 26);
  const int title = fonts.AddFont("Arial Bold", 64);
  EXPECT_EQ(fonts.AddFont("Arial", 26), menu) << "one face per (face, height)";
  EXPECT_EQ(fonts.LineHeight(menu), 26);
  EXPECT_EQ(fonts.MeasureLine(menu, "Continue"), 93);
  EXPECT_EQ(fonts.MeasureLine(menu, "New Game"), 116);
  EXPECT_EQ(fonts.MeasureLine(menu, "a"), 13);
  EXPECT_EQ(fonts.MeasureLine(menu, "a "), 19);
  EXPECT_EQ(fonts.MeasureLine(title, "Vorlassa"), 235);
}

TEST(TtfFontSet, MissingFaceIsReportedOnceAndDrawsNothing) {
  ui::TtfFontSet fonts;
  std::vector<std::string> errors;
  fonts.SetErrorSink([&](const std::string& m) { errors.push_back(m); });
  const int a = fonts.AddFont("Comic", 26);
  const int b = fonts.AddFont("Comic", 30);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"Comic\""), std::string::npos);
  EXPECT_FALSE(fonts.IsAvailable(a));
  EXPECT_EQ(fonts.LineHeight(b), 30) << "layout still has its line height";
  EXPECT_EQ(fonts.MeasureLine(a, "abc"), 0);
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  EXPECT_FALSE(fonts.RasterLine(a, "abc", 0, 0, w, h, rgba));
}

TEST(TtfFontSet, RasterLineCutsLongLinesAndCrops) {
  ui::TtfFontSet fonts;
  const int menu = fonts.AddFont("Arial", 26);
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  // 20000 W would be a 440000-pixel-wide surface.
  ASSERT_TRUE(fonts.RasterLine(menu, std::string(20000, 'W'), 1280, 0, w, h, rgba));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(rgba.size(), static_cast<std::size_t>(w) * h * 4);

  ASSERT_TRUE(fonts.RasterLine(menu, "ENERGY\u00b7\u00b7100", 0, 10, w, h, rgba));
  EXPECT_EQ(h, 10);
  EXPECT_GE(w, 140);
  int lit = 0;
  for (std::size_t i = 3; i < rgba.size(); i += 4) lit += rgba[i] > 128;
  EXPECT_GT(lit, 50);

  EXPECT_FALSE(fonts.RasterLine(menu, "", 0, 0, w, h, rgba)) << "an empty line has no image";
  EXPECT_TRUE(fonts.RasterLine(menu, "\xff\xfe broken", 0, 0, w, h, rgba)) << "invalid UTF-8 still draws";
}

}  // namespace
