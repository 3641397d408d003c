#pragma once
// The tile word and the split-tile geometry shared by physics, drawing,
// digging and the editor, so that a region has exactly one shape everywhere.
//
// Coordinates here are tile-local: origin at the tile's lower-left corner,
// x right, y up, both 0..T (the tile size). Quarter units are the integers
// 0..4 in steps of T/4.
#include <cstdint>
#include <utility>

#include "engine/core/tarvik_math.h"

// One tile of one layer, four bytes in file order on any host:
//   split: low nibble perimeter index A, high nibble B (A == B: not split)
//   set1 / set2: tile-set index of region 1 / region 2 (0 = no material)
//   atlas: texture atlas cell (low nibble column, high nibble row)
struct GameTerrainTile {
  uint8_t split = 0;
  uint8_t set1 = 0;
  uint8_t set2 = 0;
  uint8_t atlas = 0;

  enum Point : int { PointA = 0, PointB = 1 };

  int GetA() const { return split & 15; }
  int GetB() const { return split >> 4; }
  void SetAB(int a, int b) { split = static_cast<uint8_t>((a & 15) | ((b & 15) << 4)); }
  bool IsSplit() const { return GetA() != GetB(); }
  // The split code with A and B exchanged: its region 1 is this word's region 2.
  uint8_t ExchangedSplit() const { return static_cast<uint8_t>((split >> 4) | (split << 4)); }

  // Bytes 1 and 2 both 0, whatever the split code and atlas cell.
  bool IsEmpty() const { return set1 == 0 && set2 == 0; }
  // Region 1: the code's polygon has more than 2 vertices; region 2: split
  // and the exchanged code's polygon has more than 2 vertices.
  bool HasRegionPolygon(int region) const;
  // Strictly left of the directed line A->B (points on it are region 1).
  bool IsInSecondRegion(const Vector2& point) const;
  // Region-1 area over T squared (1 for an unsplit tile, 0 when degenerate).
  float GetRegionArea() const;
  // Moves A back or B forward by one quarter step (region 2 grows); clears
  // all four bytes when region 1 would fall below 3 vertices.
  void StepSplitPoint(Point which);
  // Sets A (entry) and B (exit) from the segment c->s; true when now cut.
  bool SetSplitFromLine(const Vector2& c, const Vector2& s);
  // Sides: 0 left, 1 top, 2 right, 3 bottom; regions 1 and 2.
  bool RegionTouchesSide(int side, int region) const;
  // The solid flags of the tile sets of bytes 1 and 2 differ.
  bool SolidityDiffers() const;

  // What a cut did to the word (digging, terrain_dig.cpp).
  enum class CutResult { Unchanged, ClearedRegion1, ClearedRegion2, Cut };
  // Digs a notch from tile-local point p along direction d: a tile of two
  // proper solid regions loses the one holding p; otherwise the material is
  // brought into region 1 and the notch is opened or widened by a quarter step.
  CutResult CutByLine(const Vector2& p, const Vector2& d);
  // CutByLine, then the word empties when the material left over covers
  // less than 0.1 of the tile (after a region removal: the other region).
  CutResult CutForDig(const Vector2& p, const Vector2& d);

  // Quarter-unit coordinates of the word's A or B point.
  void GetPerimeterCoords(Point which, int& x, int& y) const;
  // The split points B and A of the word in tile-local world units.
  void GetSplitPoints(Vector2& pointB, Vector2& pointA) const;

  // The split line of p continues into q, (dx, dy) being their tile offset.
  static bool ContinuesSplit(const GameTerrainTile& p, const GameTerrainTile& q, int dx, int dy);
  // Which regions (1, 2) of 'entered' connect to region fromRegion of 'from'
  // across the side of 'from' that faces 'entered' (offset dx, dy).
  static std::pair<bool, bool> GetConnectedRegions(const GameTerrainTile& entered,
                                                   const GameTerrainTile& from, int fromRegion,
                                                   int side, int dx, int dy);
  // Fills the polygon of one code's region 1 into the split tables.
  static void BuildRegionPolygon(int code);

  constexpr bool operator==(const GameTerrainTile&) const = default;
};
static_assert(sizeof(GameTerrainTile) == 4, "a tile word is four bytes");

// Split tables for all 256 codes, built for one tile size.
struct SplitTables {
  static constexpr int kMaxVertices = 6;
  float tileSize = 0.0f;  // 0 until built
  Vector2 splitPoints[256][2];  // point B, then point A
  int vertexCount[256] = {};
  Vector2 polygon[256][kMaxVertices];
};
extern SplitTables g_splitTables;

// Builds the tables for tile size t (idempotent for the same t).
void BuildSplitTables(float t);

// Quarter-unit coordinates of perimeter index n (0..15, clockwise from the
// lower-left corner).
void PerimeterIndexToQuarter(int n, int& x, int& y);
// The perimeter index of a point on the tile border.
int NearestPerimeterPoint(const Vector2& point);
// The first perimeter index of the quarter-edge segment facing the point.
int PointToPerimeterSegment(const Vector2& point);
// Intersection of segments c->s and a->d (end points count); false when
// parallel or apart.
bool SegmentIntersection(const Vector2& c, const Vector2& s, const Vector2& a, const Vector2& d,
                         Vector2& hit);
