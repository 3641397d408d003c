#pragma once
// Terrain collision shapes: what one tile of the foreground layer adds to
// its patch's static body in polygon mode, and the one-sided edge of a split
// line in edge mode with the junction data linking it to its neighbours.
// The patch and streaming operations themselves are GameTerrain and
// GameTerrainPatch members (game_terrain.h).
#include "engine/core/tarvik_math.h"

struct GameTerrainTile;
struct ShapeDef;
struct TileSetInfo;

// The physics library's time-of-impact slop: how far an edge's core
// vertices sit inside the rock.
inline constexpr float kEdgeCoreInset = 0.04f;

// ---- polygon mode ----

// What a tile contributes in polygon mode, before the interior test.
enum class TileShapeKind {
  None,
  Square,   // the whole tile
  Region1,  // the polygon of the split code's region 1
  Region2,  // the polygon of region 2 (region 1 of the exchanged code)
};

// A neighbour is closed when its region-1 material is solid and not weak and
// its region 2, where it has a polygon, is too.
bool IsClosedTile(const GameTerrainTile& tile, const TileSetInfo* table);
// The shape of a tile from its own content (split tables must be built).
TileShapeKind ClassifyTileShape(const GameTerrainTile& tile, const TileSetInfo* table);
// Fills def with the tile's polygon-mode shape at in-patch tile (x, y) of
// size t: the square, or the solid region's polygon from the split tables in
// counter-clockwise order. Material values are left to the caller. False
// for TileShapeKind::None.
bool MakeTilePolygon(const GameTerrainTile& tile, TileShapeKind kind, int x, int y, float t,
                     ShapeDef& def);

// ---- edge mode ----

struct EdgeCorner {
  Vector2 coreVertex;
  Vector2 direction;
  bool convex = false;
};
struct EdgeCorners {
  EdgeCorner start;  // at the edge's start point B
  EdgeCorner end;    // at its end point A
};

// The junction values of the edge B -> A with the neighbouring line arriving
// along startDir at B and leaving along endDir at A (unit vectors; a missing
// neighbour is passed as the edge's own direction). These are the values a
// chain of edges would compute at its joints, with region 1 taken as rock.
EdgeCorners LinkEdgeCorners(const Vector2& pointB, const Vector2& pointA, const Vector2& startDir,
                            const Vector2& endDir);

// The one-sided edge of a split line B -> A, facing away from the rock: with
// the rock in region 1 the edge runs B -> A (region 2 lies on its colliding
// side), otherwise A -> B. The ghost vertices continue the neighbouring
// lines by ghostLength along startDir and endDir.
void SetTerrainEdge(ShapeDef& def, const Vector2& pointB, const Vector2& pointA,
                    const Vector2& startDir, const Vector2& endDir, bool rockInRegion1,
                    float ghostLength);
