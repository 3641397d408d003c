// Cutting tile words as digging does, as pure functions of (word, point,
// direction). Expected words are derived by hand from the cutting rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/terrain_dig/dig_fixture.h"

namespace {

using CutResult = GameTerrainTile::CutResult;

struct CutCase {
  const char* name;
  GameTerrainTile word;
  Vector2 p;
  Vector2 d;
  bool forDig;  // CutForDig (with the area rule) instead of CutByLine
  GameTerrainTile expected;
  CutResult result;
};

class CutByLineTest : public TileGeometryTest {};

TEST_F(CutByLineTest, TableOfWords) {
  const float r = 1.0f / std::sqrt(2.0f);
  const CutCase cases[] = {
      {"empty word stays as it is, split and atlas included", Word(0x37, 0, 0, 0x12), {5, 5},
       {0, -1}, false, Word(0x37, 0, 0, 0x12), CutResult::Unchanged},
      // Region 1 on the left edge is degenerate, region 2 is the whole square
      // of weak rock: the material must stay and only a notch go.
      {"degenerate region 1, whole weak region 2", Word(0x04, kRock, kWeak5), {1, 6}, {1, 0},
       false, Word(0x52, kWeak5, 0), CutResult::Cut},
      {"the same through the dig's area rule", Word(0x04, kRock, kWeak5), {1, 6}, {1, 0}, true,
       Word(0x52, kWeak5, 0), CutResult::Cut},
      // 0x35: region 1 is the corner triangle (0,3)-(0,4)-(1,4) in quarter units.
      {"weak corner removed, rock region stays", Word(0x35, kWeak5, kRock), {0.5f, 9.5f},
       {r, -r}, true, Word(0x35, 0, kRock), CutResult::ClearedRegion1},
      {"weak body removed, rock sliver below 0.1 goes too", Word(0x35, kRock, kWeak5), {5, 5},
       {0, -1}, true, Word(0, 0, 0), CutResult::ClearedRegion2},
      {"two proper solid regions: the one holding p loses its set", Word(0x80, kWeak5, kWeak5b),
       {2, 8}, {1, 0}, false, Word(0x80, kWeak5, 0), CutResult::ClearedRegion2},
      {"two proper solid regions, p on the split line is region 1", Word(0x80, kWeak5, kWeak5b),
       {5, 5}, {1, 0}, false, Word(0x80, 0, kWeak5b), CutResult::ClearedRegion1},
      // Material in region 2 over empty region 1: the geometry is exchanged
      // (code 0x08), then the existing cut widens at its B end.
      {"material in region 2 is moved to region 1 and widened", Word(0x80, kClear, kWeak5),
       {6, 6}, {-1, 0}, false, Word(0x18, kWeak5, 0), CutResult::Cut},
      // A lava byte 2 on an unsplit tile becomes the notch's material.
      {"notch takes the stale byte 2", Word(0x00, kWeak5, kLava, 0x21), {1, 0.5f}, {0, 1}, false,
       Word(0x1F, kWeak5, kLava, 0x21), CutResult::Cut},
      // Both solid on an unsplit tile: the stale byte 2 is dropped.
      {"stale solid byte 2 of an unsplit tile is dropped", Word(0x00, kWeak5, kRock), {1, 0.5f},
       {0, 1}, false, Word(0x1F, kWeak5, 0), CutResult::Cut},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameTerrainTile w = c.word;
    const CutResult result = c.forDig ? w.CutForDig(c.p, c.d) : w.CutByLine(c.p, c.d);
    EXPECT_EQ(w, c.expected);
    EXPECT_EQ(result, c.result);
  }
}

// Repeated cuts at one point near the lower-left corner of an unsplit weak
// tile, heading up: the first takes the corner wedge, then each cut moves
// one end of the split line by a quarter step.
TEST_F(CutByLineTest, RepeatedCutsNearOneCorner) {
  const int expectedCodes[] = {0x1F, 0x1E, 0x2E, 0x2D, 0x3D, 0x3C,
                               0x4C, 0x4B, 0x4A, 0x5A, 0x6A, 0x69};
  const Vector2 p(1.0f, 0.5f);
  const Vector2 d(0.0f, 1.0f);
  GameTerrainTile w = Word(0x00, kWeak5, 0, 0x34);
  GameTerrainTile dug = w;
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.CutByLine(p, d), CutResult::Cut);
    EXPECT_EQ(w, Word(expectedCodes[i], kWeak5, 0, 0x34));
    dug.CutForDig(p, d);
    // 0x69 leaves 1/16 of the tile: below 0.1, so the dig empties it.
    EXPECT_EQ(dug, i < 11 ? w : GameTerrainTile());
  }
  // Two more quarter steps use up region 1; the step clears all four bytes.
  w.CutByLine(p, d);
  EXPECT_EQ(w, Word(0x79, kWeak5, 0, 0x34));
  w.CutByLine(p, d);
  EXPECT_EQ(w, GameTerrainTile());
}

// ---- properties over random words, points and directions ----

// Fixed-seed xorshift32, so every run sees the same cases.
class CaseGenerator {
 public:
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
  // A point strictly inside the tile.
  Vector2 Inside() { return {0.01f + 9.98f * Unit(), 0.01f + 9.98f * Unit()}; }
  Vector2 Direction() {
    const float a = 6.2831853f * Unit();
    return {std::cos(a), std::sin(a)};
  }
  uint8_t AnySet() {
    static const uint8_t pool[] = {kClear, kRock, kDig4, kWeak5, kWeak5b, kLava, 37, 10};
    return pool[Below(8)];
  }

 private:
  uint32_t state = 0x9E3779B9u;
};

float RegionArea(const GameTerrainTile& w, int region) {
  if (region == 1) return w.GetRegionArea();
  if (!w.IsSplit()) return 0.0f;
  GameTerrainTile exchanged = w;
  exchanged.SetAB(w.GetB(), w.GetA());
  return exchanged.GetRegionArea();
}

template <typename Pred>
float AreaWhere(const GameTerrainTile& w, Pred pred) {
  float area = 0.0f;
  if (w.set1 != 0 && pred(g_tileSets[w.set1])) area += RegionArea(w, 1);
  if (w.set2 != 0 && pred(g_tileSets[w.set2])) area += RegionArea(w, 2);
  return area;
}
bool IsWeak(const TileSetInfo& s) { return (s.flags & TileSetFlag_Weak) != 0; }
bool IsSolid(const TileSetInfo& s) { return (s.flags & TileSetFlag_Solid) != 0; }
bool IsHardRock(const TileSetInfo& s) { return IsSolid(s) && !IsWeak(s); }

constexpr float kAreaEps = 1e-4f;
constexpr int kRounds = 4000;

// Every cut at a point of weak material (what digging passes) ends with a
// real notch (region 2 with area) or an empty word, and never adds weak
// material. (Elsewhere the rules may move a stale byte into the square.)
TEST_F(CutByLineTest, CutsEndInANotchAndNeverGrowWeakArea) {
  CaseGenerator gen;
  for (int i = 0; i < kRounds * 4; ++i) {
    const GameTerrainTile start = Word(gen.Below(256), gen.AnySet(), gen.AnySet(), gen.Below(256));
    const Vector2 p = gen.Inside();
    const Vector2 d = gen.Direction();
    if (!IsWeak(g_tileSets[start.IsInSecondRegion(p) ? start.set2 : start.set1])) continue;
    for (const bool forDig : {false, true}) {
      GameTerrainTile w = start;
      const CutResult result = forDig ? w.CutForDig(p, d) : w.CutByLine(p, d);
      SCOPED_TRACE(::testing::Message() << start << " -> " << w << " dig " << forDig);
      if (result == CutResult::Cut && !w.IsEmpty()) {
        EXPECT_TRUE(w.IsSplit() && w.HasRegionPolygon(2));
      }
      EXPECT_LE(AreaWhere(w, IsWeak), AreaWhere(start, IsWeak) + kAreaEps);
    }
  }
}

TEST_F(CutByLineTest, SingleMaterialWeakTileEmptiesWithin16Cuts) {
  CaseGenerator gen;
  for (int i = 0; i < kRounds / 4; ++i) {
    // Unsplit, or split with the other region empty (either byte order).
    const int code = gen.Below(256);
    const bool second = code % 2 == 1 && (code & 15) != (code >> 4);
    GameTerrainTile w = second ? Word(code, 0, kWeak5) : Word(code, kWeak5, 0);
    const GameTerrainTile start = w;
    int cuts = 0;
    while (!w.IsEmpty() && cuts < 16) {
      w.CutByLine(gen.Inside(), gen.Direction());
      ++cuts;
    }
    EXPECT_TRUE(w.IsEmpty()) << start;
  }
}

// A word whose material is one whole square loses at most one eighth of
// its solid area to one cut.
TEST_F(CutByLineTest, OneCutOfAWholeSquareTakesAtMostAnEighth) {
  // Codes with one degenerate region: both points on one edge (region 2
  // degenerate when B >= A, region 1 when B < A), and unsplit codes.
  std::vector<int> wholeRegion1, wholeRegion2;
  for (int code = 0; code < 256; ++code) {
    const GameTerrainTile w = Word(code, 1, 1);
    if (!w.IsSplit() || !w.HasRegionPolygon(2)) wholeRegion1.push_back(code);
    if (w.IsSplit() && !w.HasRegionPolygon(1)) wholeRegion2.push_back(code);
  }
  ASSERT_FALSE(wholeRegion2.empty());
  const uint8_t solids[] = {kRock, kDig4, kWeak5, kWeak5b};
  CaseGenerator gen;
  for (int i = 0; i < kRounds; ++i) {
    const bool inSecond = i % 2 == 1;
    const std::vector<int>& codes = inSecond ? wholeRegion2 : wholeRegion1;
    const int code = codes[static_cast<std::size_t>(gen.Below(static_cast<int>(codes.size())))];
    const uint8_t material = solids[gen.Below(4)];
    const uint8_t other = gen.AnySet();
    const GameTerrainTile start =
        inSecond ? Word(code, other, material) : Word(code, material, other);
    GameTerrainTile w = start;
    w.CutByLine(gen.Inside(), gen.Direction());
    EXPECT_GE(AreaWhere(w, IsSolid), 7.0f / 8.0f - kAreaEps) << start << " -> " << w;
  }
}

// Digging where the region at the point is weak never takes hard rock of
// 0.1 of the tile or more.
TEST_F(CutByLineTest, DigNeverRemovesARockRegionOfATenthOrMore) {
  CaseGenerator gen;
  int checked = 0;
  for (int i = 0; i < kRounds * 4; ++i) {
    const GameTerrainTile start = Word(gen.Below(256), gen.AnySet(), gen.AnySet());
    const Vector2 p = gen.Inside();
    const uint8_t atPoint = start.IsInSecondRegion(p) ? start.set2 : start.set1;
    if (!IsWeak(g_tileSets[atPoint])) continue;
    ++checked;
    GameTerrainTile w = start;
    w.CutForDig(p, gen.Direction());
    EXPECT_LT(AreaWhere(start, IsHardRock) - AreaWhere(w, IsHardRock), 0.1f)
        << start << " -> " << w;
  }
  EXPECT_GT(checked, 100);  // the generator does reach weak points
}

}  // namespace

namespace {

// Non-finite points and directions must not read outside the tables.
TEST_F(CutByLineTest, NonFiniteInputStaysInRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Vector2 odd[] = {{nan, 5}, {5, nan}, {inf, -inf}, {0, 0}};
  for (const Vector2& p : odd) {
    for (const Vector2& d : odd) {
      for (const GameTerrainTile start :
           {Word(0x00, kWeak5, 0), Word(0x04, kRock, kWeak5), Word(0x80, kWeak5, kRock),
            Word(0x1F, kWeak5, 0)}) {
        GameTerrainTile w = start;
        w.CutForDig(p, d);
        EXPECT_TRUE(w.IsEmpty() || w.HasRegionPolygon(1) || w.HasRegionPolygon(2)) << start;
      }
    }
  }
}

}  // namespace
