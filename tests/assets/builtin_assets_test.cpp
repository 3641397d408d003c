// Checks the committed built-in art: every texture the game registers is
// embedded under "<name>.png" and decodes to its size, the only other PNGs are
// the seven tile emissive maps, the bitmap font description matches its page,
// and the art keeps the properties the renderer relies on.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/builtin_resources.h"

namespace {

// Decodes the art and font data compiled into the program and measures the results with
// GoogleTest, without opening a window or a renderer. The texture tests run from name tables: a
// name goes to Decode, which fills a Pixels buffer with RGBA bytes, and the test then checks size,
// single texels, wrap edges or mean colour. The same tables also give the set of file names that
// may exist, so a PNG added or removed needs a matching table change. The font test parses the
// text description into glyph boxes first and then holds those boxes against the alpha of the
// decoded page. The tests share only constant tables, so they can run in any order.
struct TextureEntry {
  int id;
  const char* name;
  int w, h;
};

// Every texture the game control registers, with the size its art is made for.
const TextureEntry kTextures[] = {
    {1, "smoke", 128, 128},          {2, "circle", 128, 128},          {3, "dot", 64, 64},
    {4, "arrow", 64, 64},            {5, "lightMask", 256, 256},       {6, "watermark", 256, 64},
    {7, "lightGel1", 64, 64},        {8, "lightGel2", 64, 64},         {9, "crescent", 128, 128},
    {10, "carWheel", 64, 64},        {11, "carTop", 128, 128},         {12, "carTopEmissive", 128, 128},
    {13, "carBack", 128, 128},       {14, "carGun", 64, 64},           {15, "roundBug", 256, 256},
    {16, "roundBug2", 256, 256},     {17, "roundBug3", 128, 128},      {18, "roundBug3Top", 128, 128},
    {19, "roundBug4", 128, 128},     {20, "roundBug4Eyes", 128, 128},  {21, "roundBug5", 128, 128},
    {22, "roundBug5Top", 128, 128},  {23, "roundBug6", 128, 128},      {24, "roundBug7", 128, 128},
    {25, "roundBug8", 128, 128},     {26, "roundBugEyes", 128, 128},   {27, "helpBlock", 128, 128},
    {28, "helpBlock2", 128, 128},    {29, "turret", 64, 64},           {30, "turretLight", 64, 64},
    {31, "turretGun", 64, 64},       {32, "playerBullet", 32, 32},     {33, "turret2", 64, 64},
    {34, "turretBullet2", 32, 32},   {35, "bouncer", 64, 64},          {36, "bouncer2", 64, 64},
    {37, "bouncer3", 64, 64},        {38, "bouncerEyes", 64, 64},      {39, "flyingBug", 64, 64},
    {40, "flyingBug2", 64, 64},      {41, "flyingBugEyes", 64, 64},    {42, "flyingBug2Eyes", 64, 64},
    {43, "metroid", 128, 128},       {44, "missile", 64, 64},          {45, "statue", 256, 256},
    {46, "missilePod", 128, 128},    {47, "energyTank", 128, 128},     {48, "boostBoots", 128, 128},
    {49, "longShot", 128, 128},      {50, "digGun", 128, 128},         {51, "bounceShot", 128, 128},
    {52, "playerBulletBounce", 32, 32}, {53, "crate", 128, 128},       {54, "crate2", 128, 128},
    {55, "balanceBlock", 128, 128},  {56, "grass", 128, 32},           {57, "droppingEnemy", 64, 64},
    {58, "droppingEnemyOpen", 64, 64}, {59, "droppingEnemy2", 64, 64}, {60, "droppingEnemyOpen2", 64, 64},
    {61, "floatingEnemy", 64, 64},   {62, "jumpingEnemy", 256, 256},   {63, "jumpingEnemy2", 256, 256},
    {64, "jumpingEnemyEyes", 256, 256}, {65, "jumpingEnemy2Eyes", 256, 256}, {66, "boss", 512, 512},
    {67, "bossCage", 512, 512},      {68, "bossBack", 512, 512},       {69, "vignette", 256, 256},
    {70, "moon", 256, 256},          {71, "sun", 256, 256},            {72, "sun2", 256, 256},
    {73, "gameFont", 1024, 1024},    {74, "tile_bubbles", 64, 64},     {75, "tile_bubbles2", 64, 64},
    {76, "tile_bubbles3", 64, 64},   {77, "tile_bubbles4", 64, 64},    {78, "tile_bubbles5", 64, 64},
    {79, "tile_bush_red", 64, 64},   {80, "tile_bush_red2", 64, 64},   {81, "tile_bush_red3", 64, 64},
    {82, "tile_bush_red4", 64, 64},  {83, "tile_bush_blue", 64, 64},   {84, "tile_bush_blue2", 64, 64},
    {85, "tile_bush_blue3", 64, 64}, {86, "tile_bush_blue4", 64, 64},  {87, "tile_foliage_fine", 64, 64},
    {88, "tile_lava", 64, 64},       {89, "tile_lava2", 64, 64},       {90, "tile_water", 64, 64},
    {91, "tile_metal", 64, 64},      {92, "tile_metal2", 64, 64},      {93, "tile_metal3", 64, 64},
    {94, "tile_metal4", 64, 64},     {95, "tile_metal5", 64, 64},      {96, "tile_metal6", 64, 64},
    {97, "tile_metal7", 64, 64},     {98, "tile_metal8", 64, 64},      {99, "tile_metal9", 64, 64},
    {100, "tile_metal10", 64, 64},   {101, "tile_metal11", 64, 64},    {102, "tile_metal12", 64, 64},
    {103, "tile_metal13", 64, 64},   {104, "tile_metal14", 64, 64},    {105, "tile_metal15", 64, 64},
    {106, "tile_rock_blue", 64, 64}, {107, "tile_rock_blue2", 64, 64}, {108, "tile_rock_blue3", 64, 64},
    {109, "tile_rock_blue4", 64, 64}, {110, "tile_rock_blue5", 64, 64}, {111, "tile_rock_brick", 64, 64},
    {112, "tile_rock_grey", 64, 64}, {113, "tile_rock_red", 64, 64},   {114, "tile_rock_red2", 64, 64},
    {115, "tile_rock_red3", 64, 64}, {116, "tile_rock_red4", 64, 64},  {117, "tile_rock_red5", 64, 64},
    {118, "tile_rock_red6", 64, 64}, {119, "tile_rock_red7", 64, 64},  {120, "tile_rock_stonework", 64, 64},
    {121, "tile_soil", 64, 64},
};

// Tile materials whose tile sets glow: the only textures with an emissive map.
const char* const kEmissiveMaps[] = {"tile_lava_e",       "tile_lava2_e",      "tile_metal4_e",    "tile_rock_red7_e",
                                     "tile_rock_blue5_e", "tile_rock_blue3_e", "tile_rock_red3_e"};

// Rows are packed with no padding, four bytes per pixel. A width of 0 means nothing has been
// decoded yet, which the probe test uses to tell a fresh cache entry.
struct Pixels {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  // There is no bounds check, so callers must keep x and y inside the image. With w = 64, texel
  // (2, 1) starts at byte (64 + 2) * 4 = 264.
  const std::uint8_t* at(int x, int y) const { return &rgba[(std::size_t(y) * w + x) * 4]; }
};

// Decodes an embedded image to RGBA rows from the top; false when missing or
// undecodable.
bool Decode(const std::string& fileName, Pixels& out) {
  // Callers pass names as the table spells them, such as carTop.png, while the listing test
  // expects stored names in lower case. The tests therefore depend on a lookup that ignores case.
  const auto bytes = FindBuiltinResource(fileName);
  if (bytes.empty()) return false;
  // SDL reads straight from this memory and makes no copy, so bytes has to stay alive until the
  // image is loaded.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  // The 1 makes SDL_image close rw itself, on failure too, so neither path below closes it.
  SDL_Surface* loaded = IMG_Load_RW(rw, 1);
  if (!loaded) return false;
  // RGBA32 means the byte order R, G, B, A in memory on any platform. Whatever format the PNG was
  // stored in, channel 3 is alpha for the tests.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  // Released before the conversion result is tested, so a failed conversion does not leak the
  // loaded surface.
  SDL_FreeSurface(loaded);
  if (!rgba) return false;
  out.w = rgba->w;
  out.h = rgba->h;
  out.rgba.resize(std::size_t(out.w) * out.h * 4);
  // Copied row by row because a surface's pitch may be larger than w * 4; one block copy would
  // carry the padding along and shift later rows.
  for (int y = 0; y < out.h; ++y)
    std::copy_n(static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * rgba->pitch, std::size_t(out.w) * 4,
                out.rgba.data() + std::size_t(y) * out.w * 4);
  SDL_FreeSurface(rgba);
  return true;
}

// Starting rfind at position 0 allows a match only at the very front, so this is a prefix test.
bool IsTile(const std::string& name) { return name.rfind("tile_", 0) == 0; }

// A missing image ends the whole test at once, since its size would mean nothing, while a wrong
// size is recorded and the loop goes on to the next texture.
TEST(BuiltinTextures, EveryRegisteredNameDecodesToItsSize) {
  for (const TextureEntry& t : kTextures) {
    SCOPED_TRACE(t.name);
    Pixels p;
    ASSERT_TRUE(Decode(std::string(t.name) + ".png", p));
    EXPECT_EQ(p.w, t.w);
    EXPECT_EQ(p.h, t.h);
  }
}

// Comparing whole sets catches both directions: a registered image that is absent and a PNG that
// no table names.
TEST(BuiltinTextures, OnlyTheSevenEmissiveMapsExistBesides) {
  std::set<std::string> expected;
  for (const TextureEntry& t : kTextures) {
    std::string lower = t.name;
    // The cast matters because tolower is undefined for negative char values. lightMask becomes
    // lightmask here.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    expected.insert(lower + ".png");
  }
  for (const char* e : kEmissiveMaps) expected.insert(std::string(e) + ".png");
  std::set<std::string> found;
  for (const BuiltinResource& r : AllBuiltinResources()) {
    const std::string name = r.name;
    // The length test keeps size() - 4 from wrapping below zero on short names.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) found.insert(name);
  }
  EXPECT_EQ(found, expected);

  for (const char* e : kEmissiveMaps) {
    SCOPED_TRACE(e);
    Pixels p;
    ASSERT_TRUE(Decode(std::string(e) + ".png", p));
    ASSERT_EQ(p.w, 64);
    ASSERT_EQ(p.h, 64);
    int lit = 0;
    for (int i = 0; i < 64 * 64; ++i) {
      ASSERT_EQ(p.rgba[i * 4 + 3], 255) << "emissive maps are opaque";
      // Adds 1 when the brightest channel is above 64, so a pure blue of 200 counts as lit and a
      // grey of exactly 64 does not.
      lit += std::max({p.rgba[i * 4], p.rgba[i * 4 + 1], p.rgba[i * 4 + 2]}) > 64;
    }
    // 4096 / 50 is 81 in integer division, so at least 82 texels must be lit. The upper limit
    // below is 3072, so at most 3071 may be.
    EXPECT_GT(lit, 64 * 64 / 50) << "a map that glows somewhere";
    EXPECT_LT(lit, 64 * 64 * 3 / 4) << "glow only on veins, black elsewhere";
  }
}

// A texel's channel at a fraction of the image (0..1 from the top-left).
int Channel(const Pixels& p, float fx, float fy, int ch) {
  // The product is truncated, so 0.5 on a 128 pixel side gives 64 and 0.99 gives 126. A fraction
  // of 1 would land one past the end, which min pulls back to the last texel.
  const int x = std::min(p.w - 1, int(fx * p.w)), y = std::min(p.h - 1, int(fy * p.h));
  return p.at(x, y)[ch];
}

TEST(BuiltinTextures, ArtKeepsWhatTheRendererReliesOn) {
  struct Probe {
    const char* name;
    float fx, fy;
    int channel;  // 0..3
    int lo, hi;   // inclusive range
  };
  // Equal limits demand an exact value. The light mask must be opaque even in its black corner, so
  // its falloff lies in colour, whereas the vignette must be clear in the middle and dense in the
  // corners. Lava stops at 254, so a fully opaque centre fails.
  const Probe probes[] = {
      {"circle", 0, 0, 3, 0, 0},          {"circle", 0.99f, 0.99f, 3, 0, 0}, {"circle", 0.5f, 0.5f, 3, 255, 255},
      {"circle", 0.5f, 0.5f, 0, 255, 255}, {"lightMask", 0, 0, 0, 0, 0},     {"lightMask", 0.99f, 0, 1, 0, 0},
      {"lightMask", 0.5f, 0.5f, 0, 250, 255}, {"lightMask", 0.5f, 0.5f, 3, 255, 255}, {"lightMask", 0, 0, 3, 255, 255},
      {"vignette", 0.5f, 0.5f, 3, 0, 0},   {"vignette", 0, 0, 3, 200, 255},  {"vignette", 0.99f, 0.99f, 3, 200, 255},
      {"vignette", 0.5f, 0.5f, 0, 0, 0},   {"dot", 0.5f, 0.5f, 3, 200, 255}, {"dot", 0, 0, 3, 0, 0},
      {"smoke", 0, 0, 3, 0, 0},            {"smoke", 0.5f, 0.5f, 3, 60, 255},
      {"tile_water", 0.5f, 0.5f, 3, 90, 170},  // the car shows through water
      {"tile_lava", 0.5f, 0.5f, 3, 220, 254},
      {"tile_rock_red", 0.3f, 0.7f, 3, 255, 255},
  };
  std::map<std::string, Pixels> cache;
  for (const Probe& probe : probes) {
    SCOPED_TRACE(std::string(probe.name) + " at " + std::to_string(probe.fx) + "," + std::to_string(probe.fy));
    // Indexing creates an empty entry on first use, and its zero width triggers the decode. Later
    // probes of the same image reuse the pixels.
    Pixels& p = cache[probe.name];
    if (p.w == 0) {
      ASSERT_TRUE(Decode(std::string(probe.name) + ".png", p));
    }
    const int v = Channel(p, probe.fx, probe.fy, probe.channel);
    EXPECT_GE(v, probe.lo);
    EXPECT_LE(v, probe.hi);
  }
}

// Mean absolute difference between two columns (or rows) of a tile.
double LineDiff(const Pixels& p, int a, int b, bool columns) {
  double sum = 0;
  // k runs along the line and is bounded by the width in both directions, so the image must be
  // square, as the tiles are.
  for (int k = 0; k < p.w; ++k) {
    const std::uint8_t* pa = columns ? p.at(a, k) : p.at(k, a);
    const std::uint8_t* pb = columns ? p.at(b, k) : p.at(k, b);
    for (int ch = 0; ch < 4; ++ch) sum += std::abs(int(pa[ch]) - int(pb[ch]));
  }
  // Only the pixel count is divided out, not the four channels. Lines that differ by 10 in each
  // channel give 40, and the largest possible result is 1020.
  return sum / p.w;
}

TEST(BuiltinTextures, TilesWrapWithoutVisibleSeams) {
  for (const TextureEntry& t : kTextures) {
    if (!IsTile(t.name)) continue;
    SCOPED_TRACE(t.name);
    Pixels p;
    ASSERT_TRUE(Decode(std::string(t.name) + ".png", p));
    for (bool columns : {true, false}) {
      double roughest = 0;
      // Covers the 63 inner pairs, 0/1 to 62/63. The wrapping pair is left out, or it would raise
      // its own limit.
      for (int k = 0; k + 1 < 64; ++k) roughest = std::max(roughest, LineDiff(p, k, k + 1, columns));
      // Sharp-edged pixel art has rough rows of its own; a broken wrap stands out above all of them.
      EXPECT_LE(LineDiff(p, 63, 0, columns), 1.25 * roughest) << (columns ? "left/right" : "top/bottom") << " seam";
    }
  }
}

TEST(BuiltinTextures, TileFamiliesHaveDistinctMeanColours) {
  // The minimap shows tiles at about their average colour.
  const char* const families[] = {"tile_rock_red", "tile_rock_blue", "tile_rock_grey", "tile_rock_brick",
                                  "tile_rock_stonework", "tile_soil", "tile_metal", "tile_lava",
                                  "tile_water", "tile_foliage_fine", "tile_bubbles"};
  std::vector<std::array<double, 3>> means;
  for (const char* family : families) {
    SCOPED_TRACE(family);
    double sum[3] = {0, 0, 0}, weight = 0;
    for (const TextureEntry& t : kTextures) {
      const std::string name = t.name;
      // Members: the family name itself or with a number after it.
      if (name.rfind(family, 0) != 0) continue;
      // tile_metal12 leaves "12" and belongs to tile_metal; a remainder with any other character
      // in it does not count as a member.
      const std::string rest = name.substr(std::string(family).size());
      if (!rest.empty() && !std::all_of(rest.begin(), rest.end(), ::isdigit)) continue;
      if (std::string(family) == "tile_lava" && rest == "2") continue;  // green lava is its own colour
      Pixels p;
      ASSERT_TRUE(Decode(name + ".png", p));
      for (int i = 0; i < p.w * p.h; ++i) {
        // Weighting by alpha keeps the hidden colour of transparent texels out of the mean; a
        // texel with alpha 0 adds nothing to either sum.
        const double a = p.rgba[i * 4 + 3] / 255.0;
        for (int ch = 0; ch < 3; ++ch) sum[ch] += a * p.rgba[i * 4 + ch] / 255.0;
        weight += a;
      }
    }
    // Guards the division below. The weight stays 0 when no table name matches the family or its
    // members are fully transparent.
    ASSERT_GT(weight, 0);
    means.push_back({sum[0] / weight, sum[1] / weight, sum[2] / weight});
  }
  for (std::size_t a = 0; a < means.size(); ++a)
    for (std::size_t b = a + 1; b < means.size(); ++b) {
      // Distance between mean colours with channels from 0 to 1. The limit of 0.06 equals about 15
      // steps of 255 in a single channel.
      const double d = std::hypot(means[a][0] - means[b][0], means[a][1] - means[b][1], means[a][2] - means[b][2]);
      EXPECT_GT(d, 0.06) << families[a] << " and " << families[b] << " look alike on the minimap";
    }
}

// ---- bitmap font ----------------------------------------------------------

struct FontGlyph {
  int x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0;
};

// Reads what is left of the line after the words already taken from the stream. "x=12 y=-3" gives
// x 12 and y -3.
std::map<std::string, long> ParseKeys(std::istringstream& line) {
  std::map<std::string, long> keys;
  std::string token;
  while (line >> token) {
    const auto eq = token.find('=');
    if (eq == std::string::npos) continue;
    // strtol stops at the first character that is not part of the number and gives 0 for text. A
    // repeated key keeps its last value.
    keys[token.substr(0, eq)] = std::strtol(token.c_str() + eq + 1, nullptr, 10);
  }
  return keys;
}

TEST(BuiltinFont, DescriptionMatchesItsPage) {
  const auto bytes = FindBuiltinResource("gameFont.fnt");
  ASSERT_FALSE(bytes.empty());
  const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  EXPECT_EQ(text.find('\r'), std::string::npos) << "line feeds only";

  std::map<std::string, long> common;
  std::map<int, FontGlyph> glyphs;
  int charLines = 0;
  std::istringstream lines(text);
  std::string lineText;
  while (std::getline(lines, lineText)) {
    std::istringstream line(lineText);
    std::string keyword;
    line >> keyword;
    if (keyword == "common") common = ParseKeys(line);
    // The whole word is compared, so a line that begins with "chars" is passed over.
    if (keyword != "char") continue;
    // Counted apart from the map because a repeated id adds a line but no map entry.
    ++charLines;
    std::string first;
    line >> first;
    EXPECT_EQ(first.rfind("id=", 0), 0u) << "id comes first: " << lineText;
    // Reading first took the id out of the stream, so it is joined again with the text after it.
    // "char id=65 x=3" becomes "id=65 x=3", and ParseKeys sees the id as well.
    std::istringstream rest(first + lineText.substr(lineText.find(first) + first.size()));
    auto k = ParseKeys(rest);
    // Indexing k yields 0 for a key the line lacks, so a missing width shows up later as a failed
    // size check.
    FontGlyph g{int(k["x"]), int(k["y"]), int(k["width"]), int(k["height"]), int(k["xoffset"]), int(k["yoffset"]),
                int(k["xadvance"])};
    EXPECT_TRUE(glyphs.emplace(int(k["id"]), g).second) << "duplicate id " << k["id"];
  }
  EXPECT_EQ(common["lineHeight"], 168);
  EXPECT_EQ(common["base"], 135);
  EXPECT_EQ(common["scaleW"], 1024);
  EXPECT_EQ(common["scaleH"], 1024);
  EXPECT_EQ(common["pages"], 1);
  EXPECT_EQ(charLines, 95);
  ASSERT_EQ(glyphs.size(), 95u);
  // The map is sorted and holds 95 distinct ids. With ends at 32 and 126, which span exactly 95
  // values, no id between them can be missing.
  EXPECT_EQ(glyphs.begin()->first, 32);
  EXPECT_EQ(glyphs.rbegin()->first, 126);
  EXPECT_EQ(glyphs[' '].width, 0);
  EXPECT_GT(glyphs[' '].xadvance, 0);

  Pixels page;
  ASSERT_TRUE(Decode("gameFont.png", page));
  ASSERT_EQ(page.w, 1024);
  ASSERT_EQ(page.h, 1024);
  // Includes fully transparent texels, since linear filtering blends in their colour at glyph
  // edges. ASSERT stops at the first bad texel instead of reporting up to a million.
  for (int i = 0; i < page.w * page.h; ++i)
    ASSERT_TRUE(page.rgba[i * 4] == 255 && page.rgba[i * 4 + 1] == 255 && page.rgba[i * 4 + 2] == 255)
        << "page RGB must be white everywhere (filtering would darken edges)";

  std::vector<std::pair<int, FontGlyph>> boxes;
  for (const auto& [id, g] : glyphs) {
    SCOPED_TRACE("glyph " + std::to_string(id));
    EXPECT_GT(g.xadvance, 0);
    // The space has zero width and so no box to examine; it also stays out of the overlap and
    // stray checks.
    if (id == ' ') continue;
    // These must be ASSERTs: the loops below index the page by this box without bounds checks.
    ASSERT_GT(g.width, 0);
    ASSERT_GT(g.height, 0);
    ASSERT_GE(g.x, 0);
    ASSERT_GE(g.y, 0);
    ASSERT_LE(g.x + g.width, 1024);
    ASSERT_LE(g.y + g.height, 1024);
    EXPECT_GE(g.yoffset, 0);
    EXPECT_LE(g.yoffset + g.height, 168) << "glyph stays inside its line";
    // Sums alpha over the box, so a box lying on an empty part of the page fails.
    long coverage = 0;
    for (int y = g.y; y < g.y + g.height; ++y)
      for (int x = g.x; x < g.x + g.width; ++x) coverage += page.at(x, y)[3];
    EXPECT_GT(coverage, 0);
    boxes.emplace_back(id, g);
  }
  for (std::size_t a = 0; a < boxes.size(); ++a)
    for (std::size_t b = a + 1; b < boxes.size(); ++b) {
      const FontGlyph &p = boxes[a].second, &q = boxes[b].second;
      // Boxes include their left and top edges but not their right and bottom ones. A box at x 0
      // with width 10 and another at x 10 touch without overlapping.
      const bool apart = p.x + p.width <= q.x || q.x + q.width <= p.x || p.y + p.height <= q.y || q.y + q.height <= p.y;
      EXPECT_TRUE(apart) << "glyphs " << boxes[a].first << " and " << boxes[b].first << " overlap";
    }
  // Coverage outside every glyph box would be drawn by no glyph: it means a
  // box is misplaced.
  std::vector<char> inBox(std::size_t(1024) * 1024, 0);
  for (const auto& [id, g] : boxes)
    for (int y = g.y; y < g.y + g.height; ++y)
      for (int x = g.x; x < g.x + g.width; ++x) inBox[std::size_t(y) * 1024 + x] = 1;
  long stray = 0;
  // Any alpha above 0 counts, even 1. Together with the overlap check, this means each covered
  // texel belongs to exactly one glyph.
  for (int i = 0; i < 1024 * 1024; ++i) stray += !inBox[i] && page.rgba[i * 4 + 3] != 0;
  EXPECT_EQ(stray, 0);
}

}  // namespace
