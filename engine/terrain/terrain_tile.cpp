/*
 * Works out the two regions of a tile cut by a straight line between two of the sixteen points on
 * its border. BuildSplitTables has to run first: it stores the tile size, then fills g_splitTables
 * with the end points and region 1 polygon of each split code. Area, polygon and side-of-line
 * queries look up the tile's split byte there, so moving A or B needs no rebuild. Perimeter
 * indices run clockwise, and region 1 lies along the walk from B to A.
 */
#include "engine/terrain/terrain_tile.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/terrain/tile_sets.h"

SplitTables g_splitTables;

namespace {

float Cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }

int CodeA(int code) { return code & 15; }
int CodeB(int code) { return (code >> 4) & 15; }

Vector2 PerimeterPoint(int n, float t) {
  int x = 0;
  int y = 0;
  PerimeterIndexToQuarter(n, x, y);
  const float q = t / 4.0f;
  return {static_cast<float>(x) * q, static_cast<float>(y) * q};
}

void AssertTablesBuilt() { assert(g_splitTables.tileSize > 0.0f && "split tables not built"); }

// Quarter-unit index of a coordinate, clamped to the border's 0..4.
int QuarterIndex(float c, float t) {
  // Adding 0.5 before the floor rounds to the nearest quarter: c = 0.3 t gives floor(1.7) = 1. The
  // negated comparisons send NaN to 0 before the cast.
  const float f = std::floor(4.0f * c / t + 0.5f);
  if (!(f >= 0.0f)) return 0;
  if (!(f <= 4.0f)) return 4;
  return static_cast<int>(f);
}

// c truncated toward zero after clamping to 0..3.
int QuarterSegment(float c) {
  if (!(c >= 0.0f)) return 0;
  if (!(c <= 3.0f)) return 3;
  return static_cast<int>(c);
}

}  // namespace

void PerimeterIndexToQuarter(int n, int& x, int& y) {
  n &= 15;
  if (n <= 4) {
    x = 0;
    y = n;
  } else if (n <= 8) {
    x = n - 4;
    y = 4;
  } else if (n <= 12) {
    x = 4;
    y = 12 - n;
  } else {
    x = 16 - n;
    y = 0;
  }
}

// Walks clockwise from B to A, keeping both ends and the corners between. A = 2, B = 6 gives 6, 8,
// 12, 0, 2, the square without its upper-left corner; the exchanged code gives 2, 4, 6, that
// corner.
void GameTerrainTile::BuildRegionPolygon(int code) {
  const float t = g_splitTables.tileSize;
  int a = CodeA(code);
  int b = CodeB(code);
  // Both points in the same run of four indices with B >= A: the whole square.
  if (a / 4 == b / 4 && b >= a) {
    // Such a line runs along one side and cuts nothing off. With both at 0 the walk goes full
    // circle over 0, 4, 8 and 12.
    a = 0;
    b = 0;
  }
  int& count = g_splitTables.vertexCount[code];
  Vector2* poly = g_splitTables.polygon[code];
  count = 0;
  poly[count++] = PerimeterPoint(b, t);
  int i = b;
  do {
    i = (i + 1) & 15;
    if (i != a && i % 4 == 0) poly[count++] = PerimeterPoint(i, t);
  } while (i != a);
  if (a != b) poly[count++] = PerimeterPoint(a, t);
  assert(count <= SplitTables::kMaxVertices);
}

void BuildSplitTables(float t) {
  g_splitTables.tileSize = t;
  for (int code = 0; code < 256; ++code) {
    g_splitTables.splitPoints[code][0] = PerimeterPoint(CodeB(code), t);
    g_splitTables.splitPoints[code][1] = PerimeterPoint(CodeA(code), t);
    for (Vector2& p : g_splitTables.polygon[code]) p = Vector2();
    GameTerrainTile::BuildRegionPolygon(code);
  }
}

bool GameTerrainTile::HasRegionPolygon(int region) const {
  AssertTablesBuilt();
  if (region == 1) return g_splitTables.vertexCount[split] > 2;
  // An unsplit code is its own exchange and would report the full square as region 2, hence the
  // IsSplit test.
  return IsSplit() && g_splitTables.vertexCount[ExchangedSplit()] > 2;
}

bool GameTerrainTile::IsInSecondRegion(const Vector2& point) const {
  AssertTablesBuilt();
  const Vector2& b = g_splitTables.splitPoints[split][0];
  const Vector2& a = g_splitTables.splitPoints[split][1];
  return Cross(b - a, point - a) > 0.0f;
}

float GameTerrainTile::GetRegionArea() const {
  AssertTablesBuilt();
  const int n = g_splitTables.vertexCount[split];
  if (n < 3) return 0.0f;
  const Vector2* poly = g_splitTables.polygon[split];
  float twice = 0.0f;
  // The sum is negative for clockwise vertices, hence the fabs below. A = 2, B = 6 loses 2 of 16
  // quarter squares and yields 0.875.
  for (int i = 0; i < n; ++i) twice += Cross(poly[i], poly[(i + 1) % n]);
  const float t = g_splitTables.tileSize;
  return std::fabs(twice) * 0.5f / (t * t);
}

// Both moves shorten the walk from B to A; adding 15 steps back modulo 16. With A = 5, B = 3
// region 1 is a triangle, and moving A to 4 leaves two vertices, so the tile is reset.
void GameTerrainTile::StepSplitPoint(Point which) {
  AssertTablesBuilt();
  if (which == PointA)
    SetAB((GetA() + 15) & 15, GetB());
  else
    SetAB(GetA(), (GetB() + 1) & 15);
  if (g_splitTables.vertexCount[split] < 3) *this = GameTerrainTile();
}

int NearestPerimeterPoint(const Vector2& point) {
  const float t = g_splitTables.tileSize;
  const int ix = QuarterIndex(point.x, t);
  const int iy = QuarterIndex(point.y, t);
  if (ix == 0) return iy;
  if (iy == 4) return 4 + ix;
  if (ix == 4) return 12 - iy;
  return 16 - ix;
}

// The tile's diagonals form four triangles, and u and v, measured from the centre, pick one. For
// qx = 3.5, qy = 1.5 the right side wins and 11 - 1 = 10. The exact centre counts as left.
int PointToPerimeterSegment(const Vector2& point) {
  const float t = g_splitTables.tileSize;
  const float qx = 4.0f * point.x / t;
  const float qy = 4.0f * point.y / t;
  const float u = qx - 2.0f;
  const float v = qy - 2.0f;
  if (u <= v && -u < v) return 4 + QuarterSegment(qx);
  if (u > v && u >= -v) return 11 - QuarterSegment(qy);
  if (u < -v && u >= v) return 15 - QuarterSegment(qx);
  return QuarterSegment(qy);
}

// The positions along c->s and a->d are tp / den and up / den. They are range-checked before
// dividing, so the sign of den flips the comparisons. Overlapping collinear segments also return
// false, and hit is written only on success.
bool SegmentIntersection(const Vector2& c, const Vector2& s, const Vector2& a, const Vector2& d,
                         Vector2& hit) {
  const Vector2 d1 = s - c;
  const Vector2 d2 = d - a;
  const Vector2 w = c - a;
  const float den = Cross(d1, d2);
  const float tp = Cross(d2, w);
  const float up = Cross(d1, w);
  if (den > 0.0f) {
    if (!(tp >= 0.0f && tp <= den && up >= 0.0f && up <= den)) return false;
  } else if (den < 0.0f) {
    if (!(tp <= 0.0f && tp >= den && up <= 0.0f && up >= den)) return false;
  } else {
    return false;
  }
  hit = c + d1 * (tp / den);
  return true;
}

// A side crossed inwards sets A, one crossed outwards sets B; if the segment ends inside the tile,
// the other point keeps its old value. From (-t, t/2) to (2t, t/2) A becomes 2 and B 10, so region
// 1 is the lower half, right of the direction of travel.
bool GameTerrainTile::SetSplitFromLine(const Vector2& c, const Vector2& s) {
  AssertTablesBuilt();
  const GameTerrainTile saved = *this;
  const float t = g_splitTables.tileSize;
  int a = GetA();
  int b = GetB();
  int crossings = 0;
  Vector2 hit;
  auto take = [&](bool asA) {
    ++crossings;
    const int index = NearestPerimeterPoint(hit) & 15;
    (asA ? a : b) = index;
  };
  if (SegmentIntersection(c, s, {0, 0}, {0, t}, hit)) take(c.x <= s.x);  // left
  if (SegmentIntersection(c, s, {t, 0}, {t, t}, hit)) take(s.x <= c.x);  // right
  if (SegmentIntersection(c, s, {t, 0}, {0, 0}, hit)) take(c.y <= s.y);  // bottom
  if (SegmentIntersection(c, s, {0, t}, {t, t}, hit)) take(s.y <= c.y);  // top
  if (crossings == 0) return false;
  SetAB(a, b);
  // Touching a single corner enters and leaves at the same point.
  if (crossings == 2 && b % 4 == 0 && a == b) {
    *this = saved;
    return false;
  }
  return true;
}

// The region's border runs clockwise from point 2 to point 1, and meeting a side in a single
// corner does not count. For A = 2, B = 6 region 2 touches left and top but not right or bottom.
bool GameTerrainTile::RegionTouchesSide(int side, int region) const {
  if (IsEmpty() || !IsSplit()) return true;
  int x1, y1, x2, y2;
  if (region == 1) {
    GetPerimeterCoords(PointA, x1, y1);
    GetPerimeterCoords(PointB, x2, y2);
  } else {
    GetPerimeterCoords(PointB, x1, y1);
    GetPerimeterCoords(PointA, x2, y2);
  }
  switch (side) {
    case 0: return (x2 == 0 && y2 != 4) || (x1 == 0 && y1 != 0) || y2 < y1;
    case 1: return (y2 == 4 && x2 != 4) || (y1 == 4 && x1 != 0) || x2 < x1;
    case 2: return (x2 == 4 && y2 != 0) || (x1 == 4 && y1 != 4) || y2 > y1;
    case 3: return (y2 == 0 && x2 != 0) || (y1 == 0 && x1 != 4) || x2 > x1;
    default: return false;
  }
}

bool GameTerrainTile::SolidityDiffers() const {
  const TileSetInfo* table = g_tileSets;
  return (table[set1].flags & TileSetFlag_Solid) != (table[set2].flags & TileSetFlag_Solid);
}

void GameTerrainTile::GetPerimeterCoords(Point which, int& x, int& y) const {
  PerimeterIndexToQuarter(which == PointA ? GetA() : GetB(), x, y);
}

void GameTerrainTile::GetSplitPoints(Vector2& pointB, Vector2& pointA) const {
  AssertTablesBuilt();
  pointB = g_splitTables.splitPoints[split][0];
  pointA = g_splitTables.splitPoints[split][1];
}

// The line must leave p at B and enter q at A. The offset's sign does not matter, as 4 and -4
// agree modulo 8: B at (4, 2) with dx = 1 becomes (0, 2).
bool GameTerrainTile::ContinuesSplit(const GameTerrainTile& p, const GameTerrainTile& q, int dx,
                                     int dy) {
  if (!p.IsSplit() || !q.IsSplit() || p.IsEmpty() || q.IsEmpty()) return false;
  int xb, yb, xa, ya;
  p.GetPerimeterCoords(PointB, xb, yb);
  q.GetPerimeterCoords(PointA, xa, ya);
  auto mod8 = [](int v) { return ((v % 8) + 8) % 8; };
  return mod8(xb + 4 * dx) == xa && mod8(yb + 4 * dy) == ya;
}

// Where the split line runs on between the tiles, a region connects only to the one of the same
// number. Otherwise touching the shared side anywhere is enough, so both results can be true.
std::pair<bool, bool> GameTerrainTile::GetConnectedRegions(const GameTerrainTile& entered,
                                                           const GameTerrainTile& from,
                                                           int fromRegion, int side, int dx,
                                                           int dy) {
  if (!from.RegionTouchesSide(side, fromRegion)) return {false, false};
  if (ContinuesSplit(entered, from, dx, dy) || ContinuesSplit(from, entered, -dx, -dy))
    return {fromRegion == 1, fromRegion == 2};
  const int opposite = (side + 2) & 3;
  return {entered.RegionTouchesSide(opposite, 1), entered.RegionTouchesSide(opposite, 2)};
}
