/*
 * Builds the static collision bodies of the terrain, one per patch, and keeps them around a moving
 * focus point. Streaming first drops the bodies of patches the window has left, then builds the
 * window's inactive or dirty patches, and last has their objects spawned. Building walks the tiles
 * of a patch and, depending on g_terrainPolyPhysics, makes filled polygons or one-sided edges
 * along the split lines. An edge also looks at the tiles beyond its two ends so that neighbouring
 * edges join smoothly. The patch's active and dirty flags carry the state between streaming and
 * building.
 */
#include "engine/terrain/terrain_physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/control_hooks.h"
#include "engine/core/game_physics.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/terrain_tile.h"
#include "engine/terrain/tile_sets.h"

namespace {

// Patch coordinates of non-finite or absurdly distant points: far enough
// outside any grid that no patch is within the streaming radius.
constexpr int kFarPatch = 1 << 20;

bool IsSolid(const TileSetInfo* table, int set) { return (table[set].flags & TileSetFlag_Solid) != 0; }

bool IsSolidNotWeak(const TileSetInfo* table, int set) {
  const int flags = table[set].flags;
  return (flags & TileSetFlag_Solid) != 0 && (flags & TileSetFlag_Weak) == 0;
}

// Expects a value that is already floored, since the cast alone rounds towards zero. The limits
// are tested before the cast because converting a float outside the range of int is undefined.
int FloorToPatch(float f) {
  if (!(f >= -static_cast<float>(kFarPatch))) return -kFarPatch;  // NaN lands here too
  if (!(f <= static_cast<float>(kFarPatch))) return kFarPatch;
  return static_cast<int>(f);
}

// The direction of a tile's split line, B towards A; (0, 1) when unsplit.
Vector2 SplitDirection(const GameTerrainTile& tile) {
  Vector2 b, a;
  tile.GetSplitPoints(b, a);
  return (a - b).GetNormalized();
}

struct Offset {
  int dx;
  int dy;
};

// The tile beyond one end of the split line of the tile at global (tx, ty):
// the edge neighbour when the end lies inside a side, else the first of the
// three other tiles at the corner (clockwise) whose line continues this one.
GameTerrainTile* FindEdgeTile(const GameTerrain& terrain, int tx, int ty, bool atB, int* outX,
                              int* outY) {
  const GameTerrainTile* given = terrain.GetTileByCoords(tx, ty, 0);
  if (!given || given->IsEmpty() || !given->IsSplit()) return nullptr;
  int qx = 0;
  int qy = 0;
  given->GetPerimeterCoords(atB ? GameTerrainTile::PointB : GameTerrainTile::PointA, qx, qy);

  // The offset runs from the given tile to the candidate in both cases; only the order of the two
  // tiles changes with the end, so that the line is followed from B towards A or the other way.
  auto continues = [&](const GameTerrainTile& candidate, int dx, int dy) {
    return atB ? GameTerrainTile::ContinuesSplit(*given, candidate, dx, dy)
               : GameTerrainTile::ContinuesSplit(candidate, *given, dx, dy);
  };
  // The output coordinates are written only when a tile is found, so a caller must not read them
  // after a null result. Either pointer may be null.
  auto found = [&](GameTerrainTile* tile, int dx, int dy) {
    if (outX) *outX = tx + dx;
    if (outY) *outY = ty + dy;
    return tile;
  };

  // Perimeter coordinates run from 0 to 4 along each side. (0, 2) lies inside the left side and
  // leads to the one neighbour at (-1, 0), while (4, 4) is a corner shared with three other tiles.
  const bool cornerX = qx == 0 || qx == 4;
  const bool cornerY = qy == 0 || qy == 4;
  if (!(cornerX && cornerY)) {
    Offset o{0, 0};
    if (qx == 0)
      o = {-1, 0};
    else if (qy == 4)
      o = {0, 1};
    else if (qx == 4)
      o = {1, 0};
    else
      o = {0, -1};
    GameTerrainTile* candidate = terrain.GetTileByCoords(tx + o.dx, ty + o.dy, 0);
    if (!candidate) return nullptr;
    // A side neighbour whose SolidityDiffers is false is accepted without the continuation test.
    // At a corner such a tile is passed over and the search goes on.
    if (!candidate->SolidityDiffers() || continues(*candidate, o.dx, o.dy))
      return found(candidate, o.dx, o.dy);
    return nullptr;
  }

  static constexpr Offset kAt00[3] = {{0, -1}, {-1, -1}, {-1, 0}};
  static constexpr Offset kAt04[3] = {{-1, 0}, {-1, 1}, {0, 1}};
  static constexpr Offset kAt44[3] = {{0, 1}, {1, 1}, {1, 0}};
  static constexpr Offset kAt40[3] = {{1, 0}, {1, -1}, {0, -1}};
  const Offset* order = qx == 0 ? (qy == 0 ? kAt00 : kAt04) : (qy == 4 ? kAt44 : kAt40);
  for (int i = 0; i < 3; ++i) {
    const Offset o = order[i];
    GameTerrainTile* candidate = terrain.GetTileByCoords(tx + o.dx, ty + o.dy, 0);
    if (candidate && candidate->SolidityDiffers() && continues(*candidate, o.dx, o.dy))
      return found(candidate, o.dx, o.dy);
  }
  return nullptr;
}

// Whether the broad phase still has room for another terrain shape.
bool ProxyBudgetLeft() {
  // Terrain stops short of the full budget, so that kTerrainProxyHeadroom proxies stay free for
  // other shapes. Needs g_physics, which BuildPhysics checks before its tile loop.
  return g_physics->GetProxyCount() + kTerrainProxyHeadroom < kProxyBudget;
}

}  // namespace

// ---- polygon mode ----

bool IsClosedTile(const GameTerrainTile& tile, const TileSetInfo* table) {
  if (!IsSolidNotWeak(table, tile.set1)) return false;
  // The second set counts only when region 2 has a polygon; otherwise its value has no effect on
  // the result.
  return !tile.HasRegionPolygon(2) || IsSolidNotWeak(table, tile.set2);
}

TileShapeKind ClassifyTileShape(const GameTerrainTile& tile, const TileSetInfo* table) {
  const bool p1 = tile.HasRegionPolygon(1);
  const bool p2 = tile.HasRegionPolygon(2);
  const bool s1 = IsSolid(table, tile.set1);
  const bool s2 = IsSolid(table, tile.set2);
  // With just one real region, or two of equal solidity, no border needs a shape of its own: the
  // tile is a whole square or nothing. Two solid regions thus cost one shape instead of two, even
  // when their sets differ.
  if (!p1 || !p2 || s1 == s2) {
    const bool square = (s1 && p1) || (s2 && p2);
    return square ? TileShapeKind::Square : TileShapeKind::None;
  }
  return s1 ? TileShapeKind::Region1 : TileShapeKind::Region2;
}

bool MakeTilePolygon(const GameTerrainTile& tile, TileShapeKind kind, int x, int y, float t,
                     ShapeDef& def) {
  // x and y count tiles inside the patch, because the body's origin is the patch corner. Tile (3,
  // 0) with t = 2 starts at (6, 0), and its square is centred on (7, 1).
  const Vector2 corner(static_cast<float>(x) * t, static_cast<float>(y) * t);
  switch (kind) {
    case TileShapeKind::None:
      return false;
    case TileShapeKind::Square:
      def.SetAsBox(t * 0.5f, t * 0.5f, corner + Vector2(t * 0.5f, t * 0.5f), 0.0f);
      return true;
    case TileShapeKind::Region1:
    case TileShapeKind::Region2: {
      // The table gives the outline of region 1 for a split code, so region 2 is looked up under
      // the code with its two ends exchanged.
      const int code = kind == TileShapeKind::Region1 ? tile.split : tile.ExchangedSplit();
      // The limit keeps the copy below inside the points array. Fewer than three vertices enclose
      // no area and make no shape.
      const int n = std::min(g_splitTables.vertexCount[code], SplitTables::kMaxVertices);
      if (n < 3) return false;
      // The tables run clockwise; the physics library wants counter-clockwise.
      Vector2 points[SplitTables::kMaxVertices];
      for (int i = 0; i < n; ++i) points[i] = corner + g_splitTables.polygon[code][n - 1 - i];
      def.SetAsPolygon(points, n);
      return true;
    }
  }
  return false;
}

// ---- edge mode ----

EdgeCorners LinkEdgeCorners(const Vector2& pointB, const Vector2& pointA, const Vector2& s,
                            const Vector2& e) {
  // s is the direction of the line arriving at B and e that of the line leaving A. Both must be
  // unit vectors, or the sums below no longer bisect the corner and ne is no unit normal.
  const Vector2 d = (pointA - pointB).GetNormalized();
  const Vector2 nrm(d.y, -d.x);
  const Vector2 ne(e.y, -e.x);
  auto angle = [](const Vector2& v) { return std::atan2(v.y, v.x); };
  EdgeCorners c;
  // Moves the corner to where the two lines meet after each is shifted by the inset to the left of
  // its direction. For a straight join the tangent is 0 and the vertex just moves by -nrm. Angle
  // differences need no wrapping, since a full turn changes the half angle by pi, which leaves the
  // tangent as it is.
  c.start.coreVertex =
      pointB + kEdgeCoreInset * (std::tan((angle(d) - angle(s)) * 0.5f) * d - nrm);
  c.start.direction = (s + d).GetNormalized();
  c.start.convex = Vector2::Dot(s, nrm) > 0.0f;
  c.end.coreVertex = pointA + kEdgeCoreInset * (std::tan((angle(e) - angle(d)) * 0.5f) * e - ne);
  c.end.direction = (e + d).GetNormalized();
  c.end.convex = Vector2::Dot(d, ne) > 0.0f;
  return c;
}

void SetTerrainEdge(ShapeDef& def, const Vector2& pointB, const Vector2& pointA,
                    const Vector2& s, const Vector2& e, bool rockInRegion1, float ghostLength) {
  // The outer two points are ghost vertices: the physics library does not collide with them but
  // uses them to smooth contacts where edges meet. Reversing the edge reverses all four points, so
  // each ghost stays next to its own end.
  const Vector2 beforeB = pointB - s * ghostLength;
  const Vector2 afterA = pointA + e * ghostLength;
  // A one-sided edge collides on the right of v1 -> v2; region 2 lies on the
  // right of B -> A.
  if (rockInRegion1)
    def.SetAsOneSidedEdge(beforeB, pointB, pointA, afterA);
  else
    def.SetAsOneSidedEdge(afterA, pointA, pointB, beforeB);
}

// ---- patch bodies ----

void GameTerrainPatch::BuildPhysics() {
  if (g_terrain) {
    BuildPhysics(*g_terrain);
  } else {
    dirty = false;
  }
}

void GameTerrainPatch::BuildPhysics(GameTerrain& terrain) {
  // Cleared before the early returns, so a patch that cannot be built is not marked for another
  // attempt.
  dirty = false;
  const float t = g_splitTables.tileSize;
  if (!g_physics || !(t > 0.0f) || layerCount < 1) return;
  if (body) {
    g_physics->DestroyBody(body);
    body = nullptr;
  }
  const Vector2 corner = worldXForm.GetPosition();
  body = g_physics->CreateStaticBody(corner, 0.0f, &terrain);
  if (!body) return;

  // The patch is looked up by its centre, because its corner lies exactly on a border where
  // rounding could pick the neighbour.
  const float half = static_cast<float>(patchSize) * t * 0.5f;
  int col = 0;
  int row = 0;
  terrain.WorldToPatch(corner + Vector2(half, half), col, row);
  const int baseX = col * patchSize;
  const int baseY = row * patchSize;
  const TileSetInfo* table = g_tileSets;
  const bool polygons = g_terrainPolyPhysics;

  // One definition serves all tiles of the patch: the loop replaces only its geometry, and the
  // material and filter values set here stay.
  ShapeDef def;
  def.friction = g_defaultFriction;
  def.categoryBits = 1;
  def.maskBits = 0xFFFF;
  def.groupIndex = 0;
  def.isSensor = false;
  if (polygons) {
    def.restitution = 0.0f;
    def.density = g_defaultDensity;
  } else {
    def.restitution = g_defaultRestitution;
    def.density = 0.0f;
  }

  for (int x = 0; x < patchSize; ++x) {
    for (int y = 0; y < patchSize; ++y) {
      // When the budget runs out, the patch keeps the shapes made so far and the remaining tiles
      // get none.
      if (!ProxyBudgetLeft()) return;
      const GameTerrainTile& tile = TileAt(x, y, 0);
      const int gx = baseX + x;
      const int gy = baseY + y;
      if (polygons) {
        // A tile without a shape needs no interior test.
        const TileShapeKind kind = ClassifyTileShape(tile, table);
        if (kind == TileShapeKind::None) continue;
        const GameTerrainTile* below = terrain.GetTileByCoords(gx, gy - 1, 0);
        const GameTerrainTile* above = terrain.GetTileByCoords(gx, gy + 1, 0);
        const GameTerrainTile* left = terrain.GetTileByCoords(gx - 1, gy, 0);
        const GameTerrainTile* right = terrain.GetTileByCoords(gx + 1, gy, 0);
        // A tile covered on all four sides is left out to save a proxy. Weak neighbours do not
        // count as cover: a dig marks only its own patch dirty, so a tile hidden behind one across
        // a patch border would get no shape once it was laid open.
        if (below && above && left && right && IsClosedTile(*below, table) &&
            IsClosedTile(*above, table) && IsClosedTile(*left, table) &&
            IsClosedTile(*right, table)) {
          continue;
        }
        if (MakeTilePolygon(tile, kind, x, y, t, def)) g_physics->CreateShape(body, def);
        continue;
      }
      // Only a split between solid and open ground makes an edge here; a tile filled with rock
      // gets no shape in this mode.
      if (tile.IsEmpty() || !tile.IsSplit() || !tile.SolidityDiffers()) continue;
      Vector2 b, a;
      tile.GetSplitPoints(b, a);
      const Vector2 offset(static_cast<float>(x) * t, static_cast<float>(y) * t);
      // Split points are relative to the tile and the shape to the patch, whereas the neighbour
      // search below takes the global gx and gy.
      b += offset;
      a += offset;
      const Vector2 d = (a - b).GetNormalized();
      const GameTerrainTile* atB = terrain.FindEdgeTileAtB(gx, gy);
      const GameTerrainTile* atA = terrain.FindEdgeTileAtA(gx, gy);
      // Without a tile beyond an end the line is taken to run straight on, so that end has no
      // bend.
      const Vector2 s = atB ? SplitDirection(*atB) : d;
      const Vector2 e = atA ? SplitDirection(*atA) : d;
      SetTerrainEdge(def, b, a, s, e, IsSolid(table, tile.set1), t);
      g_physics->CreateShape(body, def);
    }
  }
}

// ---- streaming ----

void GameTerrain::WorldToPatchUnclamped(const Vector2& point, int& col, int& row) const {
  // The same single-precision arithmetic as WorldToPatch, so both agree on
  // every point inside the grid.
  const float inv = 1.0f / (static_cast<float>(dims.patchSize) * cellSize);
  // The result may lie outside the grid, and callers limit it themselves. Flooring matters left of
  // the origin: -0.5 patches must give -1, where a plain cast would give 0 and place the point
  // inside.
  col = FloorToPatch(std::floor((point.x - worldXForm.x) * inv));
  row = FloorToPatch(std::floor((point.y - worldXForm.y) * inv));
}

void GameTerrain::WorldToTileUnclamped(const Vector2& point, int& tx, int& ty) const {
  const float inv = 1.0f / cellSize;
  tx = FloorToPatch(std::floor((point.x - worldXForm.x) * inv));
  ty = FloorToPatch(std::floor((point.y - worldXForm.y) * inv));
}

GameRect GameTerrain::GetStreamingWindow(const Vector2& point) const {
  int cx = 0;
  int cy = 0;
  WorldToPatchUnclamped(point, cx, cy);
  const int r = std::max(physicsStreamingRadius, 0);
  const float extent = static_cast<float>(dims.patchSize) * cellSize;
  GameRect rect;
  // The window is not cut to the grid. With patches 16 wide, the origin at 0, radius 1 and the
  // point in column 2, it runs from 16 to 64; the extra 1 in the maximum reaches the far side of
  // the last patch.
  rect.minX = worldXForm.x + static_cast<float>(cx - r) * extent;
  rect.minY = worldXForm.y + static_cast<float>(cy - r) * extent;
  rect.maxX = worldXForm.x + static_cast<float>(cx + r + 1) * extent;
  rect.maxY = worldXForm.y + static_cast<float>(cy + r + 1) * extent;
  return rect;
}

GameTerrainTile* GameTerrain::FindEdgeTileAtB(int tx, int ty, int* outX, int* outY) const {
  return FindEdgeTile(*this, tx, ty, true, outX, outY);
}

GameTerrainTile* GameTerrain::FindEdgeTileAtA(int tx, int ty, int* outX, int* outY) const {
  return FindEdgeTile(*this, tx, ty, false, outX, outY);
}

void GameTerrain::UpdatePhysicsStreaming(bool fullRebuild) {
  // Without a focus the last one is used again, so the window stays where it was.
  const Vector2 focus = GetControlHooks().GetFocusPos().value_or(lastFocusPosition);
  UpdatePhysicsStreaming(fullRebuild, focus);
}

void GameTerrain::UpdatePhysicsStreaming(bool fullRebuild, const Vector2& focus) {
  int cx = 0;
  int cy = 0;
  int ox = 0;
  int oy = 0;
  WorldToPatchUnclamped(focus, cx, cy);
  WorldToPatchUnclamped(lastFocusPosition, ox, oy);
  // Replaced only after the old patch coordinates are taken, as they tell which patches the window
  // is leaving.
  lastFocusPosition = focus;
  // A negative radius counts as 0, which leaves just the patch under the focus. The loops below
  // clamp to the grid, so a focus far outside gives empty ranges and touches no patch.
  const int r = std::max(physicsStreamingRadius, 0);
  const int last = dims.gridWidth - 1;

  // A full rebuild fills the window even while streaming is switched off, and skips the release of
  // patches left behind.
  if (!fullRebuild) {
    if (!g_enablePhysicsStreaming) return;
    // Bodies of the patches left behind go first, so that their proxies
    // are free before the new patches check the budget.
    for (int c = std::max(ox - r, 0); c <= std::min(ox + r, last); ++c) {
      for (int w = std::max(oy - r, 0); w <= std::min(oy + r, last); ++w) {
        // Patches in both windows keep their bodies. Moving from column 5 to 6 with radius 1 drops
        // column 4 and leaves 5 and 6 alone.
        if (std::abs(c - cx) <= r && std::abs(w - cy) <= r) continue;
        GameTerrainPatch* patch = GetPatch(c, w);
        if (patch->active) patch->DestroyBody();
        // Its objects stay alive; the object streamer removes them.
        patch->objectsSpawned = false;
      }
    }
  }

  // Every body of the window first, then the objects in the same order:
  // an object that looks at the terrain as it is made (a plant maker's
  // rays) then sees the whole window, not only the patches built before
  // its own. Under the proxy budget, terrain shapes thus come first.
  for (int c = std::max(cx - r, 0); c <= std::min(cx + r, last); ++c) {
    for (int w = std::max(cy - r, 0); w <= std::min(cy + r, last); ++w) {
      GameTerrainPatch* patch = GetPatch(c, w);
      // A changed patch is rebuilt by way of the test below, which relies on DestroyBody clearing
      // active.
      if (patch->dirty && patch->active) patch->DestroyBody();
      if (!patch->active) {
        patch->BuildPhysics(*this);
        // Set even when no body could be made, so the patch is not tried again on every update.
        patch->active = true;
      }
    }
  }
  // Covers the whole window and not just the patches built above, since a patch can keep its body
  // while its objects still have to be spawned.
  for (int c = std::max(cx - r, 0); c <= std::min(cx + r, last); ++c) {
    for (int w = std::max(cy - r, 0); w <= std::min(cy + r, last); ++w) GetPatch(c, w)->SetObjectsSpawned(true);
  }
}
