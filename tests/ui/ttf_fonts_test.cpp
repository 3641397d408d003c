// The SDL2_ttf font set: cell heights, widths, the missing-face report, the
// cut and crop of lines (all on the CPU), and the program's fonts opening
// from their built-in copies with the system's font folder hidden.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/builtin_resources.h"
#include "engine/render/dialog_resources.h"
#include "engine/render/overlay_font.h"
#include "platform/ui/ttf_fonts.h"
#include "tests/support/e2e_run.h"

namespace {

// The built-in font files and nothing else.
ui::FontBytes BuiltinFont(const std::string& fileName) { return {FindBuiltinResource(fileName), nullptr}; }

int Opaque(const std::vector<unsigned char>& rgba) {
  int n = 0;
  for (std::size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] >= 230;
  return n;
}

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
    EXPECT_EQ(ui::FindPointSizeForHeight(BuiltinFont(ui::FontFileForFace(c.face)), c.height), c.pointSize);
  }

  ui::TtfFontSet fonts(BuiltinFont);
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
  ui::TtfFontSet fonts(BuiltinFont);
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
  EXPECT_FALSE(fonts.RasterLine(a, "abc", 0, 0, 0, 0, w, h, rgba));

  // A known face whose file the source does not have, or whose bytes are no
  // font, is reported the same way, naming the file.
  struct Source {
    const char* name;
    ui::FontSource source;
  } sources[] = {
      {"no file", [](const std::string&) { return ui::FontBytes{}; }},
      {"not a font", [](const std::string&) {
         static const std::vector<unsigned char> text = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
         return ui::FontBytes{text, nullptr};
       }},
  };
  for (const Source& c : sources) {
    SCOPED_TRACE(c.name);
    ui::TtfFontSet broken(c.source);
    errors.clear();
    broken.SetErrorSink([&](const std::string& m) { errors.push_back(m); });
    const int bold = broken.AddFont("Arial Bold", 14);
    EXPECT_FALSE(broken.IsAvailable(bold));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("LiberationSans-Bold.ttf"), std::string::npos) << errors[0];
  }
}

TEST(TtfFontSet, RasterLineCutsLongLinesAndCrops) {
  ui::TtfFontSet fonts(BuiltinFont);
  const int menu = fonts.AddFont("Arial", 26);
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  // 20000 W would be a 440000-pixel-wide surface.
  ASSERT_TRUE(fonts.RasterLine(menu, std::string(20000, 'W'), 0, 0, 1280, 0, w, h, rgba));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(rgba.size(), static_cast<std::size_t>(w) * h * 4);

  ASSERT_TRUE(fonts.RasterLine(menu, "ENERGY\u00b7\u00b7100", 0, 0, 0, 10, w, h, rgba));
  EXPECT_EQ(h, 10);
  EXPECT_GE(w, 140);
  int lit = 0;
  for (std::size_t i = 3; i < rgba.size(); i += 4) lit += rgba[i] > 128;
  EXPECT_GT(lit, 50);

  EXPECT_FALSE(fonts.RasterLine(menu, "", 0, 0, 0, 0, w, h, rgba)) << "an empty line has no image";
  EXPECT_TRUE(fonts.RasterLine(menu, "\xff\xfe broken", 0, 0, 0, 0, w, h, rgba)) << "invalid UTF-8 still draws";

  // A crop from the left and the top is the same pixels as the whole line's.
  std::vector<unsigned char> whole, part;
  int ww = 0, wh = 0;
  ASSERT_TRUE(fonts.RasterLine(menu, "Full Screen", 0, 0, 0, 0, ww, wh, whole));
  ASSERT_TRUE(fonts.RasterLine(menu, "Full Screen", 30, 5, 40, 12, w, h, part));
  ASSERT_EQ(w, 40);
  ASSERT_EQ(h, 12);
  bool same = true;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      same &= part[(y * w + x) * 4 + 3] == whole[((y + 5) * ww + x + 30) * 4 + 3];
    }
  }
  EXPECT_TRUE(same) << "the cropped image is not the whole line's part";
  EXPECT_GT(Opaque(part), 20);
  EXPECT_FALSE(fonts.RasterLine(menu, "Full Screen", ww, 0, 0, 0, w, h, part)) << "cropped to nothing";
}

// What the program's font sets check in a process whose system font folder
// is hidden: both faces open from the built-in copies, measure as the
// layouts expect, and rasterise real glyphs.
void CheckProgramFonts() {
  ui::TtfFontSet& fonts = DialogResourceManager::GetInstance().TtfFonts();
  const int title = fonts.AddFont("Arial Bold", 64);
  const int menu = fonts.AddFont("Arial", 26);
  ASSERT_TRUE(fonts.IsAvailable(title));
  ASSERT_TRUE(fonts.IsAvailable(menu));
  EXPECT_EQ(fonts.MeasureLine(title, "Vorlassa"), 235);
  EXPECT_EQ(fonts.MeasureLine(menu, "Continue"), 93);
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  ASSERT_TRUE(fonts.RasterLine(title, "Vorlassa", 0, 0, 0, 0, w, h, rgba));
  EXPECT_GT(Opaque(rgba), 2000) << "the bold title draws too few pixels";
  ASSERT_TRUE(fonts.RasterLine(menu, "ENERGY\u00b7\u00b750", 0, 0, 0, 0, w, h, rgba));
  EXPECT_GT(Opaque(rgba), 300);
  std::unique_ptr<TextFont> overlay = CreateArialFont();
  ASSERT_NE(overlay, nullptr) << "the overlay font did not open";
  ASSERT_TRUE(overlay->MeasureText("TARVIK ENGINE", w, h));
  EXPECT_GT(w, 120);
}

TEST(ProgramFonts, OpenFromTheBuiltInCopiesWithNoSystemFonts) {
  constexpr const char* kHidden = "VORLASSA_TEST_FONTS_HIDDEN";
  if (std::getenv(kHidden)) {
    ASSERT_FALSE(std::filesystem::exists("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
    CheckProgramFonts();
    return;
  }
  CheckProgramFonts();
  // The same checks again in a child of this test whose /usr/share/fonts is
  // an empty folder (a private mount namespace) and whose font configuration
  // path is empty: nothing may be read from the system.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string inner = "mount -t tmpfs none /usr/share/fonts || exit 77; " + std::string(kHidden) +
                            "=1 FONTCONFIG_PATH= FONTCONFIG_FILE=/dev/null exec \"$0\" "
                            "--gtest_filter=ProgramFonts.OpenFromTheBuiltInCopiesWithNoSystemFonts";
  const int status = e2e::RunShell("command -v unshare >/dev/null || exit 77; unshare -rm sh -c " +
                                   e2e::Quote(inner) + " " + e2e::Quote(self) + " >/dev/null 2>&1");
  if (status == 77) GTEST_SKIP() << "the system font folder cannot be hidden here (no mount namespace)";
  EXPECT_EQ(status, 0) << "the fonts failed with the system font folder hidden";
}

}  // namespace
