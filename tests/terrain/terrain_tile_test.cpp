/*
 * Checks the tables and methods that cut a square tile in two along a line between two of sixteen
 * perimeter points. Points run clockwise from 0 at (0, 0) through 4 at (0, T) and 8 at (T, T) to
 * 12 at (T, 0), a quarter side apart. A split byte holds point A in its low four bits and point B
 * in its high four, and region 1 is bounded by the perimeter from B clockwise to A. The fixture
 * rebuilds the shared tables before each test, and Polygon reads a region's outline from them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/terrain/game_terrain.h"
#include "engine/terrain/terrain_tile.h"

namespace {

constexpr float T = 10.0f;

class SplitTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildSplitTables(T); }
};

GameTerrainTile Code(int code, int set1 = 1, int set2 = 2) {
  GameTerrainTile t;
  t.split = static_cast<uint8_t>(code);
  t.set1 = static_cast<uint8_t>(set1);
  t.set2 = static_cast<uint8_t>(set2);
  return t;
}

std::vector<Vector2> Polygon(int code) {
  return {g_splitTables.polygon[code], g_splitTables.polygon[code] + g_splitTables.vertexCount[code]};
}

float SignedArea(const std::vector<Vector2>& p) {
  float a = 0;
  // Shoelace sum, negative for clockwise order with y upward: the whole tile gives (-100 - 100) /
  // 2 = -100 at T = 10.
  for (std::size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
  return a / 2;
}

// Exchanging A and B names the other side of the same line, so 0x80 becomes 0x08.
int Swap(int code) { return ((code & 15) << 4) | (code >> 4); }

TEST_F(SplitTablesTest, EveryCodeHasASaneClockwisePolygon) {
  int counts[7] = {};
  for (int code = 0; code < 256; ++code) {
    const auto poly = Polygon(code);
    ASSERT_GE(poly.size(), 2u) << code;
    ASSERT_LE(poly.size(), 5u) << code;
    ++counts[poly.size()];
    for (const Vector2& v : poly) {
      EXPECT_GE(v.x, 0.0f);
      EXPECT_LE(v.x, T);
      EXPECT_GE(v.y, 0.0f);
      EXPECT_LE(v.y, T);
    }
    if (poly.size() >= 3) {
      EXPECT_LT(SignedArea(poly), 0.0f) << "not clockwise: " << code;
    }
    const GameTerrainTile tile = Code(code);
    if (tile.IsSplit()) {
      // Both regions together cover the tile exactly.
      EXPECT_NEAR(tile.GetRegionArea() + Code(Swap(code)).GetRegionArea(), 1.0f, 1e-5f) << code;
    } else {
      EXPECT_EQ(poly, (std::vector<Vector2>{{0, 0}, {0, T}, {T, T}, {T, 0}})) << code;
      EXPECT_FLOAT_EQ(tile.GetRegionArea(), 1.0f);
      EXPECT_FALSE(tile.HasRegionPolygon(2));
    }
  }
  EXPECT_EQ(counts[4], 104);
  EXPECT_EQ(counts[3], 64);
  EXPECT_EQ(counts[5], 48);
  EXPECT_EQ(counts[2], 40);
}

TEST_F(SplitTablesTest, HandComputedRegions) {
  // Apart from the whole square of 0x31, vertices are listed from B clockwise to A: 0x50 has B = 5
  // at (T/4, T) and A = 0, so it passes (T, T) and (T, 0) before ending at (0, 0).
  struct Case {
    int code;
    std::vector<Vector2> polygon;
  } cases[] = {
      {0x80, {{T, T}, {T, 0}, {0, 0}}},                      // lower-right triangle
      {0x08, {{0, 0}, {0, T}, {T, T}}},                      // the other half of the diagonal
      {0x50, {{T / 4, T}, {T, T}, {T, 0}, {0, 0}}},
      {0x05, {{0, 0}, {0, T}, {T / 4, T}}},
      {0x13, {{0, T / 4}, {0, 3 * T / 4}}},                  // degenerate, along the left edge
      {0x31, {{0, 0}, {0, T}, {T, T}, {T, 0}}},              // its partner is the whole square
      {0x84, {{T, T}, {T, 0}, {0, 0}, {0, T}}},              // along the top edge, other groups
      {0x48, {{0, T}, {T, T}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Polygon(c.code), c.polygon) << std::hex << c.code;
  EXPECT_FLOAT_EQ(Code(0x80).GetRegionArea(), 0.5f);
  EXPECT_FLOAT_EQ(Code(0x13).GetRegionArea(), 0.0f);
  EXPECT_FALSE(Code(0x13).HasRegionPolygon(1));
  EXPECT_TRUE(Code(0x13).HasRegionPolygon(2));
  // The smallest proper region.
  float smallest = 1.0f;
  for (int code = 0; code < 256; ++code) {
    const float a = Code(code).GetRegionArea();
    if (a > 0) smallest = std::fmin(smallest, a);
  }
  // Areas are fractions of the tile; the smallest is a corner triangle with legs of T/4, 2.5 * 2.5
  // / 2 = 3.125.
  EXPECT_FLOAT_EQ(smallest * T * T, 3.125f);
}

TEST_F(SplitTablesTest, RebuildingGivesIdenticalTables) {
  const SplitTables first = g_splitTables;
  BuildSplitTables(T);
  // memcmp also covers polygon slots beyond vertexCount, so the builder has to leave those the
  // same on each run too.
  EXPECT_EQ(std::memcmp(&first, &g_splitTables, sizeof(SplitTables)), 0);
}

TEST_F(SplitTablesTest, SecondRegionIsStrictlyLeftOfTheLine) {
  const GameTerrainTile diag = Code(0x80);  // A (0,0) -> B (T,T)
  // The sign of the cross product of B - A and the point tells the side: 10 * 8 - 10 * 2 = 60 is
  // left, (8, 2) gives -60 and (5, 5) gives 0.
  EXPECT_TRUE(diag.IsInSecondRegion({2, 8}));
  EXPECT_FALSE(diag.IsInSecondRegion({8, 2}));
  EXPECT_FALSE(diag.IsInSecondRegion({5, 5}));  // on the line: region 1
  EXPECT_FALSE(Code(0x33).IsInSecondRegion({1, 1}));
}

TEST_F(SplitTablesTest, SetSplitFromLine) {
  // c to s gives the direction: the first crossing becomes A and the second B. A line that touches
  // (0, 0) alone is no cut and leaves 0x37 as it was, while a single crossing at (5, T) moves B to
  // point 6 and keeps A.
  struct Case {
    const char* what;
    Vector2 c, s;
    int startCode;
    bool cut;
    int a, b;
  } cases[] = {
      {"single corner restores the word", {-5, 5}, {5, -5}, 0x37, false, 7, 3},
      {"left edge upward", {0, -5}, {0, 15}, 0x00, true, 0, 4},
      {"diagonal", {-1, -1}, {11, 11}, 0x00, true, 0, 8},
      {"reversed diagonal swaps A and B", {11, 11}, {-1, -1}, 0x00, true, 8, 0},
      {"no crossing", {20, 20}, {30, 25}, 0x21, false, 1, 2},
      {"one crossing keeps the other point", {5, 5}, {5, 15}, 0x00, true, 0, 6},
  };
  for (const Case& c : cases) {
    GameTerrainTile t = Code(c.startCode);
    EXPECT_EQ(t.SetSplitFromLine(c.c, c.s), c.cut) << c.what;
    EXPECT_EQ(t.GetA(), c.a) << c.what;
    EXPECT_EQ(t.GetB(), c.b) << c.what;
  }
}

TEST_F(SplitTablesTest, StepSplitPointWrapsAndClears) {
  GameTerrainTile t = Code(0x80);
  t.atlas = 0x21;
  // A steps down and B steps up, both modulo 16; either move shortens the run from B to A and so
  // shrinks region 1.
  t.StepSplitPoint(GameTerrainTile::PointA);  // A 0 -> 15
  EXPECT_EQ(t.GetA(), 15);
  t = Code(0xF0);
  t.StepSplitPoint(GameTerrainTile::PointB);  // B 15 -> 0: unsplit, still a whole square
  EXPECT_EQ(t.GetB(), 0);
  // Region 1 shrinking to a line clears the whole word, atlas byte included.
  t = Code(0x31);
  t.atlas = 0x55;
  t.StepSplitPoint(GameTerrainTile::PointA);  // A 1 -> 0, B 3: still whole square
  EXPECT_EQ(t.split, 0x30);
  t = Code(0x12);  // A 2, B 1: degenerate already
  t.atlas = 0x55;
  t.StepSplitPoint(GameTerrainTile::PointB);  // B 1 -> 2: unsplit, whole square
  EXPECT_FALSE(t.IsEmpty());
  t = Code(0x13);  // A 3, B 1 -> step A to 2: still degenerate
  t.atlas = 0x55;
  t.StepSplitPoint(GameTerrainTile::PointA);
  EXPECT_EQ(t, GameTerrainTile());
}

TEST_F(SplitTablesTest, PerimeterQueries) {
  // 5 lies in quarter 2 of a side, giving 2 on the left, 4 + 2 = 6 on top, 11 - 2 = 9 on the right
  // and 15 - 2 = 13 at the bottom; the centre, equally near all four, goes to the left.
  EXPECT_EQ(PointToPerimeterSegment({5, 5}), 2);
  EXPECT_EQ(PointToPerimeterSegment({5, 9}), 6);
  EXPECT_EQ(PointToPerimeterSegment({9, 5}), 9);
  EXPECT_EQ(PointToPerimeterSegment({5, 1}), 13);
  EXPECT_EQ(NearestPerimeterPoint({0, 0}), 0);
  EXPECT_EQ(NearestPerimeterPoint({0, T}), 4);
  EXPECT_EQ(NearestPerimeterPoint({T, T}), 8);
  EXPECT_EQ(NearestPerimeterPoint({T, 0}), 12);
  EXPECT_EQ(NearestPerimeterPoint({2.5f, 0}), 15);
}

TEST_F(SplitTablesTest, ContinuesSplitAcrossNegativeOffsets) {
  // P's split ends on its left edge at quarter (0, 2); Q to the left starts
  // on its right edge at (4, 2).
  GameTerrainTile p, q;
  p.SetAB(10, 2);  // A (4,2) -> B (0,2)
  p.set1 = 1;
  q.SetAB(10, 2);
  q.set1 = 1;
  EXPECT_TRUE(GameTerrainTile::ContinuesSplit(p, q, -1, 0));
  // The horizontal split reaches only the left and right edges, so it cannot continue into a
  // vertical neighbour.
  EXPECT_FALSE(GameTerrainTile::ContinuesSplit(p, q, 0, -1));
  GameTerrainTile empty;
  EXPECT_FALSE(GameTerrainTile::ContinuesSplit(p, empty, -1, 0));
  auto [r1, r2] = GameTerrainTile::GetConnectedRegions(q, p, 1, 0, -1, 0);
  EXPECT_TRUE(r1);
  EXPECT_FALSE(r2);
  auto [e1, e2] = GameTerrainTile::GetConnectedRegions(empty, p, 1, 0, -1, 0);
  EXPECT_TRUE(e1);
  EXPECT_TRUE(e2);
}

TEST_F(SplitTablesTest, RegionTouchesSideFollowsItsFormula) {
  // Diagonal 0x80: region 1 (lower right) touches right and bottom.
  const GameTerrainTile d = Code(0x80);
  // Sides count 0 left, 1 top, 2 right, 3 bottom; side 4 does not exist and answers false.
  EXPECT_FALSE(d.RegionTouchesSide(0, 1));
  EXPECT_FALSE(d.RegionTouchesSide(1, 1));
  EXPECT_TRUE(d.RegionTouchesSide(2, 1));
  EXPECT_TRUE(d.RegionTouchesSide(3, 1));
  EXPECT_TRUE(d.RegionTouchesSide(0, 2));
  EXPECT_TRUE(d.RegionTouchesSide(1, 2));
  EXPECT_FALSE(d.RegionTouchesSide(2, 2));
  EXPECT_FALSE(d.RegionTouchesSide(4, 1));
  // A degenerate region answers true for its edge.
  EXPECT_TRUE(Code(0x13).RegionTouchesSide(0, 1));
  EXPECT_TRUE(Code(0x00, 0, 0).RegionTouchesSide(3, 2));
}

}  // namespace
