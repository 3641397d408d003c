// Digging: weak terrain removed at run time by projectiles and enemies.
// Only the tile words change; the patch's body is rebuilt by physics
// streaming (never here: digs run during the contact dispatch) and its
// render cache is renewed on the CPU through the cache sink.
#include <cmath>
#include <utility>

#include "engine/core/game_physics.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/terrain_tile.h"
#include "engine/terrain/tile_sets.h"

namespace {

// Enough moves to go once around the border; the notch loop always stops
// within five, so reaching the guard means a broken table.
constexpr int kNotchGuard = 16;
// A word whose material covers less than this part of the tile is dropped.
constexpr float kMinRemainingArea = 0.1f;
// How far past a contact point the tile set is read.
constexpr float kContactProbeDepth = 0.05f;
// How far past the ray's hit point the dug point lies.
constexpr float kDigPointDepth = 0.01f;

int Mod16(int v) { return v & 15; }

bool IsSolidSet(int set) { return (g_tileSets[set].flags & TileSetFlag_Solid) != 0; }

// Area of region 2 over T squared (0 for an unsplit or degenerate region).
float SecondRegionArea(const GameTerrainTile& w) {
  if (!w.IsSplit()) return 0.0f;
  GameTerrainTile exchanged = w;
  exchanged.SetAB(w.GetB(), w.GetA());
  return exchanged.GetRegionArea();
}

}  // namespace

GameTerrainTile::CutResult GameTerrainTile::CutByLine(const Vector2& p, const Vector2& d) {
  if (IsEmpty()) return CutResult::Unchanged;
  const bool solid1 = IsSolidSet(set1);
  const bool solid2 = IsSolidSet(set2);

  // Two proper solid regions: the one holding p goes, no cut.
  if (solid1 && solid2 && HasRegionPolygon(1) && HasRegionPolygon(2)) {
    if (IsInSecondRegion(p)) {
      set2 = 0;
      return CutResult::ClearedRegion2;
    }
    set1 = 0;
    return CutResult::ClearedRegion1;
  }

  // Bring the material into region 1 of an otherwise unchanged geometry.
  if (solid1 && solid2) {
    // One region carries all the area. When that is region 2 (region 1
    // degenerate), its material moves to region 1 before unsplitting, so
    // the tile keeps the material it shows.
    if (HasRegionPolygon(2)) set1 = set2;
    set2 = 0;
    const int n = NearestPerimeterPoint(p);
    SetAB(n, n);
  } else if (!solid1) {
    std::swap(set1, set2);
    SetAB(GetB(), GetA());
  }

  // Where the line through p along d enters (A') and leaves (B') the tile.
  GameTerrainTile line = *this;
  line.SetSplitFromLine(p - d * (2.0f * g_splitTables.tileSize),
                        p + d * (2.0f * g_splitTables.tileSize));
  const int enter = line.GetA();
  const int leave = line.GetB();
  const bool shortWayForward = Mod16(leave - enter) <= Mod16(enter - leave);

  if (HasRegionPolygon(2)) {
    // Already cut: widen the removed side by one quarter step at one end.
    const int s = shortWayForward ? enter : Mod16(leave - 1);
    const int e = shortWayForward ? leave : Mod16(enter + 1);
    Vector2 pointB, pointA;
    GetSplitPoints(pointB, pointA);
    const bool nearerB = (p - pointB).LengthSquared() < (p - pointA).LengthSquared();
    const int a = GetA();
    const int aUnwrapped = a < GetB() ? a + 16 : a;
    if (nearerB && e < aUnwrapped)
      StepSplitPoint(PointB);
    else if (s < aUnwrapped)
      StepSplitPoint(PointA);
    else
      StepSplitPoint(PointB);
    return CutResult::Cut;
  }

  // Open a new notch from the quarter edge facing p, growing toward the
  // nearest corner until region 2 has area.
  const int stop = (enter != leave && shortWayForward) ? leave : Mod16(enter + 1);
  const int i = PointToPerimeterSegment(p);
  SetAB(i, Mod16(i + 1));
  const bool moveA = GetB() == stop;
  for (int guard = 0; guard < kNotchGuard; ++guard) {
    if (moveA)
      SetAB(Mod16(GetA() - 1), GetB());
    else
      SetAB(GetA(), Mod16(GetB() + 1));
    if (!HasRegionPolygon(1)) {
      *this = GameTerrainTile();
      break;
    }
    if (HasRegionPolygon(2)) break;
  }
  return CutResult::Cut;
}

GameTerrainTile::CutResult GameTerrainTile::CutForDig(const Vector2& p, const Vector2& d) {
  const CutResult result = CutByLine(p, d);
  float left = 0.0f;
  switch (result) {
    case CutResult::Unchanged:
      return result;
    case CutResult::ClearedRegion1:
      left = SecondRegionArea(*this);
      break;
    case CutResult::ClearedRegion2:
    case CutResult::Cut:
      left = GetRegionArea();
      break;
  }
  if (left < kMinRemainingArea) *this = GameTerrainTile();
  return result;
}

void GameTerrain::Dig(const Vector2& point, const Vector2& direction, GameObject* ignoredObject,
                      int requiredKind, bool clearRegion, float reach) {
  if (!g_physics) return;
  const Vector2 start = point - direction * reach;
  const Vector2 end = point + direction * reach;
  RaycastResult hit;
  // The start lies in open space behind the point: a shape around it must
  // not count as hit at the start.
  GameObject* hitObject = g_physics->Raycast(start, end, &hit, ignoredObject, false);
  if (!hitObject || !hitObject->IsStatic()) return;

  const Vector2 ray = end - start;
  const float length = ray.Length();
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  const Vector2 digPoint = hit.point + ray * (kDigPointDepth / length);

  int tx = 0;
  int ty = 0;
  GameTerrainTile* tile = GetTileAndCoords(digPoint, 0, tx, ty);
  if (!tile) return;
  const Vector2 local = digPoint - TileToWorld(tx, ty);
  const bool second = tile->IsInSecondRegion(local);
  const TileSetInfo& info = g_tileSets[second ? tile->set2 : tile->set1];
  if (!(info.flags & TileSetFlag_Weak)) return;
  if (requiredKind != 0 && info.kind != requiredKind) return;
  GameTerrainPatch* patch = GetPatchAtPos(digPoint);
  if (!patch) return;

  if (clearRegion) {
    // The region's set passed the weak test above.
    (second ? tile->set2 : tile->set1) = 0;
  } else {
    tile->CutForDig(local, direction);
  }
  // Also when nothing was removed: streaming rebuilds the body, the sink
  // the cache.
  patch->dirty = true;
  GetTerrainCacheSink().RebuildPatchCache(*patch);
}

int GameTerrain::GetTileSetBeyondContact(const ContactPoint& contact, const b2Fixture* ownShape,
                                         int layer) const {
  const PhysicsShape* other = nullptr;
  if (ownShape && ownShape == contact.shape1)
    other = contact.shape2;
  else if (ownShape && ownShape == contact.shape2)
    other = contact.shape1;
  if (!other) return GetTileSetAtPos(contact.position, layer);
  return GetTileSetAtPos(GamePhysics::PointInside(contact, other, kContactProbeDepth), layer);
}
