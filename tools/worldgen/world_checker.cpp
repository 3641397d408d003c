#include "tools/worldgen/world_checker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "engine/core/builtin_resources.h"
#include "engine/core/camera_view.h"
#include "engine/core/game_timer.h"
#include "engine/render/font_description.h"
#include "engine/terrain/terrain_tile.h"
#include "engine/terrain/tile_sets.h"
#include "game/control/gui_texts.h"
#include "game/control/run_rules.h"
#include "game/control/type_ids.h"
#include "game/scan_int.h"
#include "tools/worldgen/world_route.h"

namespace {

constexpr WorldDims kDims{32, 16, 2};
constexpr int kW = 32;
constexpr int kP = 16;
constexpr int kTiles = kW * kP;
constexpr float kTile = 10.0f;
constexpr float kOrigin = -2560.0f;
constexpr float kPatchSpan = kTile * kP;
constexpr float kTwoPi = 6.2831855f;
constexpr int kSoilSet = 24;

using namespace type_ids;

// Every hostile kind: those that hurt by touch, shoot, explode or fly at
// the car, and the launchers and spawners of such.
bool IsEnemyType(int type) {
  static constexpr int kEnemies[] = {kFlyingEnemy, kRollingEnemy, kSeekerSpawner, kSeeker, kTurret,
                                     kDroppingEnemy, kHorizontalBouncer, kMetroid, kFloatingEnemy, kBouncer,
                                     kJumpingEnemy, kBoss, kEnemySpawner, kRobotEnemy};
  return std::find(std::begin(kEnemies), std::end(kEnemies), type) != std::end(kEnemies);
}

// Plants of these kinds burn or cut what touches them.
constexpr int kBurningPlants = 1;
constexpr int kCuttingPlants = 4;

int PatchOf(float c) { return static_cast<int>(std::floor((c - kOrigin) / kPatchSpan)); }
int TileOf(float c) { return static_cast<int>(std::floor((c - kOrigin) / kTile)); }
float TileLow(int t) { return kOrigin + static_cast<float>(t) * kTile; }

struct Placed {
  const GameObjectStub* stub;
  int col, row;  // the patch whose list holds it
};

// What a flood may pass through.
struct Passage {
  bool heavyDoorsOpen = false;  // missiles
  bool digOpen = false;         // mining laser
  bool ringsClosed = true;      // circle walls alive (the boss not yet dead)
  bool arenaDoorClosed = false;
  bool ringsOnlyInBossPatch = false;
};

class World {
 public:
  World(const WorldData& w, const WorldDecodeFindings& f) : data(w), findings(f) {
    BuildTileSetTable(sets);
    FinishTileSetTable(sets);
    for (int col = 0; col < kW; ++col)
      for (int row = 0; row < kW; ++row)
        for (const GameObjectStub& s : data.patches[static_cast<std::size_t>(col + row * kW)].stubs)
          stubs.push_back({&s, col, row});
  }

  const WorldData& data;
  const WorldDecodeFindings& findings;
  TileSetTable sets;
  std::vector<Placed> stubs;

  const GameTerrainTile* Tile(int tx, int ty, int layer = 0) const {
    if (tx < 0 || ty < 0 || tx >= kTiles || ty >= kTiles) return nullptr;
    const WorldPatchData& p = data.patches[static_cast<std::size_t>(tx / kP + (ty / kP) * kW)];
    return &p.tiles[static_cast<std::size_t>(ty % kP + kP * (tx % kP + kP * layer))];
  }

  const TileSetInfo& Set(int index) const { return sets[static_cast<std::size_t>(index & 255)]; }
  bool Solid(int set) const { return (Set(set).flags & TileSetFlag_Solid) != 0; }
  bool Weak(int set) const { return (Set(set).flags & TileSetFlag_Weak) != 0; }
  bool Ordinary(int set) const { return Set(set).kind == TileSetKind_Ordinary; }

  // The tile set of layer 0 at a world point (0 outside the world).
  int SetAt(float x, float y) const {
    const int tx = TileOf(x), ty = TileOf(y);
    const GameTerrainTile* t = Tile(tx, ty);
    if (!t) return 0;
    const Vector2 local{x - TileLow(tx), y - TileLow(ty)};
    return t->IsInSecondRegion(local) ? t->set2 : t->set1;
  }
  bool SolidAt(float x, float y) const { return Solid(SetAt(x, y)); }

  // A whole, unsplit, solid, ordinary, not weak tile.
  bool PlainFloorTile(int tx, int ty) const {
    const GameTerrainTile* t = Tile(tx, ty);
    return t && !t->IsSplit() && Solid(t->set1) && Ordinary(t->set1) && !Weak(t->set1);
  }

  // Top of the first solid ground below y in the column of x (within 'depth').
  std::optional<float> FloorBelow(float x, float y, float depth = 300.0f) const {
    for (float s = y; s > y - depth; s -= 0.25f)
      if (SolidAt(x, s - 0.25f)) return s;
    return std::nullopt;
  }

  std::vector<const GameObjectStub*> OfType(int type) const {
    std::vector<const GameObjectStub*> out;
    for (const Placed& p : stubs)
      if (p.stub->type == type) out.push_back(p.stub);
    return out;
  }
  const GameObjectStub* ByHandle(int handle) const {
    for (const Placed& p : stubs)
      if (p.stub->handle == handle) return p.stub;
    return nullptr;
  }
};

struct Out {
  std::vector<WorldViolation>& list;
  void operator()(const char* rule, float x, float y, std::string what) const {
    list.push_back({rule, x, y, std::move(what)});
  }
};

// ---- floods over the tile grid ----

class Flood {
 public:
  // Steps of 10 units from the seed, -1 where not reached.
  std::vector<int> dist = std::vector<int>(kTiles * kTiles, -1);
  std::vector<uint8_t> blocked = std::vector<uint8_t>(kTiles * kTiles, 0);

  static std::size_t Index(int tx, int ty) { return static_cast<std::size_t>(ty * kTiles + tx); }
  bool Reached(float x, float y) const {
    const int tx = TileOf(x), ty = TileOf(y);
    if (tx < 0 || ty < 0 || tx >= kTiles || ty >= kTiles) return false;
    return dist[Index(tx, ty)] >= 0;
  }
  int DistanceAt(float x, float y) const {
    const int tx = TileOf(x), ty = TileOf(y);
    if (tx < 0 || ty < 0 || tx >= kTiles || ty >= kTiles) return -1;
    return dist[Index(tx, ty)];
  }
  // Any reached tile overlapping the box.
  bool ReachedBox(float x, float y, float hx, float hy) const {
    for (int tx = TileOf(x - hx); tx <= TileOf(x + hx); ++tx)
      for (int ty = TileOf(y - hy); ty <= TileOf(y + hy); ++ty)
        if (tx >= 0 && ty >= 0 && tx < kTiles && ty < kTiles && dist[Index(tx, ty)] >= 0) return true;
    return false;
  }
};

bool DoorClosed(const GameObjectStub& door, const Passage& p) {
  if (door.handle == kArenaDoorHandle) return p.arenaDoorClosed;
  const int kind = ScanInt(door.text);
  if (kind == 1) return !p.heavyDoorsOpen;
  if (kind == 2) return true;  // only a switch opens it
  return false;
}

bool RingBlocks(const GameObjectStub& ring, const Passage& p) {
  if (!p.ringsClosed) return false;
  return !p.ringsOnlyInBossPatch || (PatchOf(ring.x) == 5 && PatchOf(ring.y) == 1);
}

// Marks the tiles the closed doors and live circle walls cover.
void MarkObjects(const World& w, const Passage& p, Flood& f) {
  for (const Placed& pl : w.stubs) {
    const GameObjectStub& s = *pl.stub;
    if (s.type == kDoor && DoorClosed(s, p)) {
      const float c = std::fabs(std::cos(s.angle)), n = std::fabs(std::sin(s.angle));
      const float hx = c * std::fabs(s.sx) + n * std::fabs(s.sy);
      const float hy = n * std::fabs(s.sx) + c * std::fabs(s.sy);
      for (int tx = TileOf(s.x - hx); tx <= TileOf(s.x + hx - 0.001f); ++tx)
        for (int ty = TileOf(s.y - hy); ty <= TileOf(s.y + hy - 0.001f); ++ty)
          if (tx >= 0 && ty >= 0 && tx < kTiles && ty < kTiles) f.blocked[Flood::Index(tx, ty)] = 1;
    } else if (s.type == kCircleWall && RingBlocks(s, p)) {
      const float r = std::fabs(s.sx);
      for (int tx = TileOf(s.x - r - 3); tx <= TileOf(s.x + r + 3); ++tx) {
        for (int ty = TileOf(s.y - r - 3); ty <= TileOf(s.y + r + 3); ++ty) {
          if (tx < 0 || ty < 0 || tx >= kTiles || ty >= kTiles) continue;
          const float x0 = TileLow(tx), y0 = TileLow(ty);
          const float nx = std::clamp(s.x, x0, x0 + kTile) - s.x, ny = std::clamp(s.y, y0, y0 + kTile) - s.y;
          const float fx = std::max(std::fabs(x0 - s.x), std::fabs(x0 + kTile - s.x));
          const float fy = std::max(std::fabs(y0 - s.y), std::fabs(y0 + kTile - s.y));
          const float nearD = std::sqrt(nx * nx + ny * ny), farD = std::sqrt(fx * fx + fy * fy);
          if (nearD <= r + 2.0f && farD >= r - 2.0f) f.blocked[Flood::Index(tx, ty)] = 1;
        }
      }
    }
  }
}

// A tile the car may enter: some region with area is open. Weak rock is
// always closed (it is never a gate), dig rock only with the laser.
bool TileOpen(const World& w, const GameTerrainTile& t, const Passage& p) {
  auto open = [&](int set) {
    if (!w.Solid(set)) return true;
    return p.digOpen && w.Set(set).kind == TileSetKind_Dig;
  };
  if (t.HasRegionPolygon(1) && open(t.set1)) return true;
  return t.IsSplit() && t.HasRegionPolygon(2) && open(t.set2);
}

// The grid with every closed tile marked, nothing reached yet.
Flood BlockedGrid(const World& w, const Passage& p) {
  Flood f;
  for (int ty = 0; ty < kTiles; ++ty)
    for (int tx = 0; tx < kTiles; ++tx)
      if (!TileOpen(w, *w.Tile(tx, ty), p)) f.blocked[Flood::Index(tx, ty)] = 1;
  MarkObjects(w, p, f);
  return f;
}

void Spread(Flood& f, float sx, float sy) {
  const int x0 = TileOf(sx), y0 = TileOf(sy);
  if (x0 < 0 || y0 < 0 || x0 >= kTiles || y0 >= kTiles || f.blocked[Flood::Index(x0, y0)]) return;
  std::deque<std::pair<int, int>> queue{{x0, y0}};
  f.dist[Flood::Index(x0, y0)] = 0;
  static constexpr int kStep[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    const int d = f.dist[Flood::Index(x, y)];
    for (const auto& s : kStep) {
      const int nx = x + s[0], ny = y + s[1];
      if (nx < 0 || ny < 0 || nx >= kTiles || ny >= kTiles) continue;
      const std::size_t i = Flood::Index(nx, ny);
      if (f.blocked[i] || f.dist[i] >= 0) continue;
      f.dist[i] = d + 1;
      queue.push_back({nx, ny});
    }
  }
}

Flood RunFlood(const World& w, const Passage& p, float sx, float sy) {
  Flood f = BlockedGrid(w, p);
  Spread(f, sx, sy);
  return f;
}

// ---- the rules ----

void CheckHeader(const World& w, const WorldDecodeResult& r, const Out& out) {
  if (r.status != WorldDecodeStatus::Clean) out("W1", 0, 0, "the world file does not decode cleanly");
  if (!(w.data.dims == kDims)) out("W1", 0, 0, "dimensions are not 32 x 16 x 2");
  const Vector2 s = w.data.header.startPosition;
  if (s.x != kWorldGenStart.x || s.y != kWorldGenStart.y)
    out("W1", s.x, s.y, "start position is not the new-game start");
  for (int ty = 0; ty < kTiles; ++ty)
    for (int tx = 0; tx < kTiles; ++tx)
      for (int layer = 0; layer < kDims.layerCount; ++layer)
        if (w.Tile(tx, ty, layer)->atlas != 0) {
          out("W1", TileLow(tx), TileLow(ty), "atlas byte is not 0");
          return;
        }
}

void CheckHandles(const World& w, const Out& out) {
  std::set<int> seen;
  int highest = 0;
  for (const Placed& p : w.stubs) {
    const GameObjectStub& s = *p.stub;
    if (s.handle == 0) out("W2", s.x, s.y, "record without a handle");
    else if (!seen.insert(s.handle).second) out("W2", s.x, s.y, "handle " + std::to_string(s.handle) + " twice");
    highest = std::max(highest, s.handle);
  }
  const GameObjectStub* boss = w.ByHandle(kBossHandle);
  if (!boss || boss->type != kBoss) out("W2", 0, 0, "no boss with handle 17223");
  const GameObjectStub* door = w.ByHandle(kArenaDoorHandle);
  if (!door || door->type != kDoor) out("W2", 0, 0, "no door with handle 36984");
  const int next = w.data.header.nextObjectHandle;
  if (w.findings.nextHandleRaised)
    out("W2", 0, 0, "next object handle " + std::to_string(w.findings.nextHandleFrom) + " is not above every handle");
  if (next <= highest || next < kArenaDoorHandle + 1)
    out("W2", 0, 0, "next object handle " + std::to_string(next) + " must exceed every handle and 36984");
}

void CheckRecords(const World& w, const Out& out) {
  for (const Placed& p : w.stubs) {
    const GameObjectStub& s = *p.stub;
    if (PatchOf(s.x) != p.col || PatchOf(s.y) != p.row) out("W3", s.x, s.y, "record stored in another patch");
    if (!(s.x > kOrigin && s.x < -kOrigin && s.y > kOrigin && s.y < -kOrigin))
      out("W3", s.x, s.y, "record outside the world");
    if (!(s.sx >= 0.1f && s.sy >= 0.1f)) out("W3", s.x, s.y, "size below 0.1 or negative");
    if (s.type < 1 || s.type > 37) out("W3", s.x, s.y, "type id " + std::to_string(s.type) + " outside 1..37");
    if (s.type == kPlayer) out("W3", s.x, s.y, "a placed player never respawns");
    const std::size_t n = strnlen(s.text, GameObjectStub::kTextSize);
    if (n + 1 >= GameObjectStub::kTextSize) out("W3", s.x, s.y, "text of 256 bytes or more");
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(s.text[i]);
      if (c < 0x20 || c > 0x7e) {
        out("W3", s.x, s.y, "text holds a byte that is not printable ASCII");
        break;
      }
    }
  }
}

// Flat plain ground whose top is 'top' across x0..x1 and nothing solid from
// 'top' up to 'clear'.
bool FlatAndOpen(const World& w, float x0, float x1, float top, float clear) {
  const int row = TileOf(top) - 1;
  for (int tx = TileOf(x0); tx <= TileOf(x1 - 0.01f); ++tx) {
    if (!w.PlainFloorTile(tx, row)) return false;
    for (int ty = row + 1; TileLow(ty) < clear; ++ty) {
      const GameTerrainTile* t = w.Tile(tx, ty);
      if (!t || w.Solid(t->set1) || (t->IsSplit() && w.Solid(t->set2))) return false;
    }
  }
  return true;
}

void CheckStart(const World& w, const Out& out) {
  if (!FlatAndOpen(w, -910, -870, 2090, 2130))
    out("W4", -890, 2090, "no flat kind-1 ground at y 2090 open up to 2130 across x -910..-870");
}

void CheckTitle(const World& w, const Out& out) {
  if (!FlatAndOpen(w, 2376, 2416, 2400, 2440))
    out("W5", 2396, 2400, "no flat kind-1 ground at y 2400 open up to 2440 across x 2376..2416");
  for (const Placed& p : w.stubs) {
    const GameObjectStub& s = *p.stub;
    if (s.type == kItemPickup && std::hypot(s.x - 2396.0f, s.y - 2411.0f) < 60.0f)
      out("W5", s.x, s.y, "item pickup within 60 of the title spot");
    const bool quietPatch = p.col >= 29 && p.col <= 31 && p.row >= 30 && p.row <= 31;
    if (quietPatch && (s.type == kSavePoint || s.type == kWinTrigger || IsEnemyType(s.type)))
      out("W5", s.x, s.y, "save point, win trigger or enemy beside the title spot");
  }
}

// Flat plain floor under x with its top 'lo'..'hi' below y.
bool FloorUnder(const World& w, float x, float y, float lo, float hi) {
  const std::optional<float> top = w.FloorBelow(x, y);
  if (!top || y - *top < lo || y - *top > hi) return false;
  const int row = TileOf(*top) - 1;
  for (int tx = TileOf(x - 10); tx <= TileOf(x + 10); ++tx)
    if (!w.PlainFloorTile(tx, row) || (w.Tile(tx, row + 1) && w.Solid(w.Tile(tx, row + 1)->set1))) return false;
  return true;
}

void CheckSavePoints(const World& w, const Out& out) {
  const std::vector<const GameObjectStub*> saves = w.OfType(kSavePoint);
  for (std::size_t i = 0; i < saves.size(); ++i) {
    const GameObjectStub& a = *saves[i];
    for (std::size_t j = i + 1; j < saves.size(); ++j) {
      const GameObjectStub& b = *saves[j];
      if (std::abs(PatchOf(a.x) - PatchOf(b.x)) < 3 && std::abs(PatchOf(a.y) - PatchOf(b.y)) < 3)
        out("W6", b.x, b.y, "save point within 3 patches of the one at " + std::to_string(int(a.x)) + ", " +
                                std::to_string(int(a.y)));
    }
    if (!FloorUnder(w, a.x, a.y, 6.0f, 9.0f)) out("W6", a.x, a.y, "save point not 6..9 above a flat kind-1 floor");
  }
}

struct Goal {
  int kind;
  int col, row;
};
constexpr Goal kGoals[] = {{3, 29, 22}, {5, 22, 10}, {6, 12, 8}};

const GameObjectStub* FindUpgrade(const World& w, int kind) {
  for (const GameObjectStub* s : w.OfType(kItemPickup))
    if (ScanInt(s->text) == kind) return s;
  return nullptr;
}

void CheckUpgrades(const World& w, const Out& out) {
  for (const Goal& g : kGoals) {
    const GameObjectStub* s = FindUpgrade(w, g.kind);
    const float cx = kOrigin + (static_cast<float>(g.col) + 0.5f) * kPatchSpan;
    const float cy = kOrigin + (static_cast<float>(g.row) + 0.5f) * kPatchSpan;
    if (!s) {
      out("W7", cx, cy, "no upgrade of kind " + std::to_string(g.kind));
      continue;
    }
    if (PatchOf(s->x) != g.col || PatchOf(s->y) != g.row)
      out("W7", s->x, s->y, "upgrade of kind " + std::to_string(g.kind) + " outside its patch");
    const std::optional<float> top = w.FloorBelow(s->x, s->y);
    if (!top || s->y - *top > 10.0f) out("W7", s->x, s->y, "upgrade more than 10 above the floor");
  }
}

void CheckBoss(const World& w, const Out& out) {
  const GameObjectStub* boss = w.ByHandle(kBossHandle);
  if (!boss) return;  // reported with the handles
  if (PatchOf(boss->x) != 5 || PatchOf(boss->y) != 1) out("W8", boss->x, boss->y, "boss outside patch (5, 1)");
  if (!(boss->x + 30.0f < kArenaEntryX)) out("W8", boss->x, boss->y, "boss box reaches the entry line");
}

Vector2 ArenaSeed(const GameObjectStub& door) { return {door.x - std::fabs(door.sx) - 15.0f, door.y}; }

void CheckArenaDoor(const World& w, const Out& out) {
  const GameObjectStub* door = w.ByHandle(kArenaDoorHandle);
  const GameObjectStub* boss = w.ByHandle(kBossHandle);
  if (!door || door->type != kDoor) return;
  if (ScanInt(door->text) != 0) out("W9", door->x, door->y, "arena door is not of kind 0");
  if (door->x - door->sx < -1442.0f) out("W9", door->x, door->y, "arena door's left face lies left of -1442");
  if (PatchOf(door->x) != 6 && PatchOf(door->x) != 7) out("W9", door->x, door->y, "arena door outside columns 6..7");
  if (!boss) return;
  Passage p;
  p.heavyDoorsOpen = p.digOpen = true;
  p.arenaDoorClosed = true;
  const Vector2 s = w.data.header.startPosition;
  if (RunFlood(w, p, s.x, s.y).ReachedBox(boss->x, boss->y, 30, 25))
    out("W9", boss->x, boss->y, "the arena is reachable past its door");
}

// The arena closed behind the player: door shut, rings alive.
Flood ArenaFlood(const World& w, const GameObjectStub& door, bool ringsClosed) {
  Passage p;
  p.heavyDoorsOpen = p.digOpen = true;
  p.arenaDoorClosed = true;
  p.ringsClosed = ringsClosed;
  p.ringsOnlyInBossPatch = true;
  const Vector2 seed = ArenaSeed(door);
  return RunFlood(w, p, seed.x, seed.y);
}

void CheckArena(const World& w, const Out& out) {
  const GameObjectStub* door = w.ByHandle(kArenaDoorHandle);
  if (!door || door->type != kDoor) return;
  const Flood arena = ArenaFlood(w, *door, true);
  const Vector2 seed = ArenaSeed(*door);
  if (!arena.Reached(seed.x, seed.y)) {
    out("W10", seed.x, seed.y, "no open arena left of the door");
    return;
  }
  // W10: everything reachable left of the entry line stays in the window.
  bool outside = false;
  for (int ty = 0; ty < kTiles && !outside; ++ty) {
    for (int tx = 0; tx < kTiles && !outside; ++tx) {
      if (arena.dist[Flood::Index(tx, ty)] < 0) continue;
      const float x = TileLow(tx) + 5, y = TileLow(ty) + 5;
      const int col = PatchOf(x), row = PatchOf(y);
      if (x < kArenaEntryX && (col < 4 || col > 6 || row > 2)) {
        out("W10", x, y, "the closed arena reaches outside patches (4..6, 0..2)");
        outside = true;
      }
    }
  }
  // W11: rings of the boss's patch close every other way out.
  bool ring = false;
  for (const GameObjectStub* s : w.OfType(kCircleWall)) ring |= PatchOf(s->x) == 5 && PatchOf(s->y) == 1;
  if (!ring) out("W11", -1680, -2320, "no circle wall centred in patch (5, 1)");
  for (const GameObjectStub* t : w.OfType(kWinTrigger))
    if (arena.ReachedBox(t->x, t->y, std::fabs(t->sx), std::fabs(t->sy)))
      out("W11", t->x, t->y, "the arena reaches the win trigger while the boss lives");
  // W12: other circle walls stay more than 500 from the arena.
  for (const GameObjectStub* s : w.OfType(kCircleWall)) {
    if (PatchOf(s->x) == 5 && PatchOf(s->y) == 1) continue;
    float nearest = 1e9f;
    for (int ty = 0; ty < kTiles; ++ty)
      for (int tx = 0; tx < kTiles; ++tx)
        if (arena.dist[Flood::Index(tx, ty)] >= 0)
          nearest = std::min(nearest, std::hypot(TileLow(tx) + 5 - s->x, TileLow(ty) + 5 - s->y));
    if (nearest <= 500.0f) out("W12", s->x, s->y, "circle wall " + std::to_string(int(nearest)) + " from the arena");
  }
}

void CheckWinTrigger(const World& w, const Out& out) {
  const std::vector<const GameObjectStub*> triggers = w.OfType(kWinTrigger);
  if (triggers.empty()) {
    out("W13", 0, 0, "no win trigger");
    return;
  }
  const GameObjectStub* door = w.ByHandle(kArenaDoorHandle);
  const GameObjectStub* boss = w.ByHandle(kBossHandle);
  Passage before;
  before.heavyDoorsOpen = before.digOpen = true;
  const Vector2 s = w.data.header.startPosition;
  const Flood early = RunFlood(w, before, s.x, s.y);
  for (const GameObjectStub* t : triggers) {
    if (t->handle == 0) out("W13", t->x, t->y, "win trigger without a handle");
    if (early.ReachedBox(t->x, t->y, std::fabs(t->sx), std::fabs(t->sy)))
      out("W13", t->x, t->y, "win trigger reachable without passing the boss");
  }
  if (!door || door->type != kDoor || !boss) return;
  const Flood escape = ArenaFlood(w, *door, false);
  bool reached = false;
  for (const GameObjectStub* t : triggers) {
    int best = -1;
    for (int tx = TileOf(t->x - t->sx); tx <= TileOf(t->x + t->sx); ++tx)
      for (int ty = TileOf(t->y - t->sy); ty <= TileOf(t->y + t->sy); ++ty) {
        const int d = escape.DistanceAt(TileLow(tx) + 5, TileLow(ty) + 5);
        if (d >= 0 && (best < 0 || d < best)) best = d;
      }
    if (best < 0) continue;
    reached = true;
    if (static_cast<float>(best) * kTile > 2200.0f)
      out("W13", t->x, t->y, "escape route longer than about 2000");
  }
  if (!reached) out("W13", boss->x, boss->y, "no win trigger past the arena exit");
  for (const GameObjectStub* sp : w.OfType(kSavePoint))
    if (escape.Reached(sp->x, sp->y)) out("W13", sp->x, sp->y, "save point on the escape route");
}

// Solid for a car box on a route leg; 'gates' are the doors and circle walls.
bool RouteBlocked(const World& w, const std::vector<const GameObjectStub*>& gates, const WorldRoute& r, float x,
                  float y) {
  const int set = w.SetAt(x, y);
  if (w.Solid(set) && !(r.needsLaser && w.Set(set).kind == TileSetKind_Dig)) return true;
  for (const GameObjectStub* gate : gates) {
    const GameObjectStub& s = *gate;
    if (s.type == kDoor) {
      const int kind = ScanInt(s.text);
      const bool closed = s.handle != kArenaDoorHandle && (kind == 2 || (kind == 1 && !r.needsMissiles));
      if (closed && std::fabs(x - s.x) < std::fabs(s.sx) && std::fabs(y - s.y) < std::fabs(s.sy)) return true;
    } else if (s.type == kCircleWall && !r.needsBoss) {
      const float d = std::hypot(x - s.x, y - s.y);
      if (std::fabs(d - std::fabs(s.sx)) < 2.0f) return true;
    }
  }
  return false;
}

void CheckGates(const World& w, const std::vector<WorldRoute>& routes, const Out& out) {
  const Vector2 s = w.data.header.startPosition;
  Passage none;
  Passage missiles;
  missiles.heavyDoorsOpen = true;
  Passage laser = missiles;
  laser.digOpen = true;
  const Flood f0 = RunFlood(w, none, s.x, s.y);
  const Flood f1 = RunFlood(w, missiles, s.x, s.y);
  const Flood f2 = RunFlood(w, laser, s.x, s.y);
  const GameObjectStub* tank = FindUpgrade(w, 3);
  const GameObjectStub* gun = FindUpgrade(w, 5);
  const GameObjectStub* boots = FindUpgrade(w, 6);
  if (tank && !f0.Reached(tank->x, tank->y)) out("W14", tank->x, tank->y, "missile tank not reachable with nothing");
  if (gun && f0.Reached(gun->x, gun->y)) out("W14", gun->x, gun->y, "mining laser reachable without missiles");
  if (gun && !f1.Reached(gun->x, gun->y)) out("W14", gun->x, gun->y, "mining laser not reachable with missiles");
  if (boots && f1.Reached(boots->x, boots->y)) out("W14", boots->x, boots->y, "boosters reachable without the laser");
  if (boots && !f2.Reached(boots->x, boots->y)) out("W14", boots->x, boots->y, "boosters not reachable with the laser");
  for (const GameObjectStub* d : w.OfType(kDoor)) {
    if (ScanInt(d->text) != 1) continue;
    bool spawner = false;
    for (const GameObjectStub* sp : w.OfType(kPickupSpawner)) spawner |= std::hypot(sp->x - d->x, sp->y - d->y) <= 200.0f;
    if (!spawner) out("W14", d->x, d->y, "heavy door without a pickup spawner within 200");
  }
  // Route clearance: a 20 x 20 box along every leg.
  std::vector<const GameObjectStub*> gates = w.OfType(kDoor);
  for (const GameObjectStub* ring : w.OfType(kCircleWall)) gates.push_back(ring);
  for (const WorldRoute& r : routes) {
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
      const WorldGenPoint a = r.points[i], b = r.points[i + 1];
      const float length = std::hypot(b.x - a.x, b.y - a.y);
      const int steps = std::max(1, static_cast<int>(std::ceil(length / 2.5f)));
      bool stop = false;
      for (int k = 0; k <= steps && !stop; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(steps);
        const float cx = a.x + (b.x - a.x) * t, cy = a.y + (b.y - a.y) * t;
        for (int u = -4; u <= 4 && !stop; ++u)
          for (int v = -4; v <= 4 && !stop; ++v)
            if (RouteBlocked(w, gates, r, cx + 2.5f * static_cast<float>(u), cy + 2.5f * static_cast<float>(v))) {
              out("W14", cx, cy, "route " + r.name + " blocked");
              stop = true;
            }
      }
      if (stop) break;
    }
  }
}

void CheckSwitches(const World& w, const Out& out) {
  std::set<int> switched;
  for (const GameObjectStub* s : w.OfType(kDoorSwitch)) {
    const int handle = ScanInt(s->text);
    const GameObjectStub* door = w.ByHandle(handle);
    if (!door || door->type != kDoor) out("W15", s->x, s->y, "switch names no door");
    switched.insert(handle);
  }
  for (const GameObjectStub* d : w.OfType(kDoor))
    if (ScanInt(d->text) == 2 && !switched.count(d->handle)) out("W15", d->x, d->y, "switch-only door without a switch");
}

void CheckBorder(const World& w, const Out& out) {
  for (int ty = 0; ty < kTiles; ++ty) {
    for (int tx = 0; tx < kTiles; ++tx) {
      if (tx >= 2 && ty >= 2 && tx < kTiles - 2 && ty < kTiles - 2) continue;
      if (!w.PlainFloorTile(tx, ty)) {
        out("W16", TileLow(tx) + 5, TileLow(ty) + 5, "border tile not solid kind-1 rock");
        return;
      }
    }
  }
}

struct LightRecord {
  float radius = 100.0f;
  bool dynamic = true;
};

LightRecord ParseLight(const char* text) {
  float v[9] = {100, 1, 1, 1, 1, 0, 0, 0, 0};
  int gel = 0, shadows = 1;
  std::sscanf(text, "%f %f %f %f %f %f %f %f %f %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
              &v[8], &gel, &shadows);
  LightRecord l;
  l.radius = v[0] > 0 ? v[0] : 0.0f;
  float cone = std::clamp(v[7], 0.0f, kTwoPi);
  const float fade = std::clamp(v[8], 0.0f, kTwoPi);
  if (cone == 0.0f && fade == 0.0f) cone = kTwoPi;
  l.dynamic = shadows != 0 || cone < kTwoPi;
  return l;
}

bool Underground(const World& w, float x, float y) {
  for (int ty = TileOf(y) + 1; ty < kTiles - 2; ++ty)
    if (w.SolidAt(x, TileLow(ty) + 5)) return true;
  return false;
}

// The sky follows the player's height: stars above 2080, clouds above 2020
// (both gone below 1950), a flat grey sky and no sky light below 1870. So
// the new-game start and the title spot stand in the stars, and no place the
// car reaches under open sky lies below 1950, where the outdoors would lose
// its sky (a cave mouth may dip into the band; the caves are roofed).
inline constexpr float kStarsAbove = 2080.0f;
inline constexpr float kSkyGoneBelow = 1950.0f;

void CheckSkyBands(const World& w, const Out& out) {
  for (const WorldGenPoint& p : kWorldGenOpenPlaces)
    if (p.y <= kStarsAbove) out("W4", p.x, p.y, "open place below the stars' height 2080");
  Passage all;
  all.heavyDoorsOpen = all.digOpen = true;
  const Vector2 s = w.data.header.startPosition;
  const Flood f = RunFlood(w, all, s.x, s.y);
  for (int tx = 0; tx < kTiles; ++tx) {
    for (int ty = 0; TileLow(ty) + kTile <= kSkyGoneBelow; ++ty) {
      if (f.dist[Flood::Index(tx, ty)] < 0) continue;
      const float x = TileLow(tx) + 5, y = TileLow(ty) + 5;
      if (!Underground(w, x, y)) {
        out("W4", x, y, "open sky over a place the car reaches below 1950");
        return;
      }
    }
  }
}

void CheckLights(const World& w, const std::vector<WorldRoute>& routes, const Out& out) {
  std::vector<std::pair<const GameObjectStub*, LightRecord>> lights;
  for (const GameObjectStub* s : w.OfType(kLight)) lights.push_back({s, ParseLight(s->text)});
  for (const WorldRoute& r : routes) {
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
      const WorldGenPoint a = r.points[i], b = r.points[i + 1];
      const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 10.0f)));
      for (int k = 0; k <= steps; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(steps);
        const float x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
        if (!Underground(w, x, y)) continue;
        bool lit = false;
        for (const auto& [s, l] : lights) lit |= std::hypot(x - s->x, y - s->y) < l.radius;
        if (!lit) {
          out("W17", x, y, "unlit underground route " + r.name);
          k = steps;
        }
      }
    }
  }
  int dynamicCount[kW][kW] = {}, simpleCount[kW][kW] = {};
  for (const auto& [s, l] : lights) {
    const int c = std::clamp(PatchOf(s->x), 0, kW - 1), r = std::clamp(PatchOf(s->y), 0, kW - 1);
    ++(l.dynamic ? dynamicCount : simpleCount)[c][r];
  }
  for (int c = 0; c < kW; ++c) {
    for (int r = 0; r < kW; ++r) {
      int d = 0, s = 0;
      for (int i = std::max(0, c - 1); i <= std::min(kW - 1, c + 1); ++i)
        for (int j = std::max(0, r - 1); j <= std::min(kW - 1, r + 1); ++j) {
          d += dynamicCount[i][j];
          s += simpleCount[i][j];
        }
      if (d > 32 || s > 128)
        out("W17", kOrigin + (c + 0.5f) * kPatchSpan, kOrigin + (r + 0.5f) * kPatchSpan, "too many lights around patch");
    }
  }
}

void CheckPhysicsBudget(const World& w, const Out& out) {
  auto closed = [&](const GameTerrainTile* t) {
    if (!t) return false;
    if (!w.Solid(t->set1) || w.Weak(t->set1)) return false;
    return !t->HasRegionPolygon(2) || (w.Solid(t->set2) && !w.Weak(t->set2));
  };
  int shapes[kW][kW] = {};
  for (int tx = 0; tx < kTiles; ++tx) {
    for (int ty = 0; ty < kTiles; ++ty) {
      const GameTerrainTile& t = *w.Tile(tx, ty);
      if (closed(w.Tile(tx, ty - 1)) && closed(w.Tile(tx, ty + 1)) && closed(w.Tile(tx - 1, ty)) &&
          closed(w.Tile(tx + 1, ty)))
        continue;
      const bool solid = (w.Solid(t.set1) && t.HasRegionPolygon(1)) || (t.IsSplit() && w.Solid(t.set2) && t.HasRegionPolygon(2));
      if (solid) ++shapes[tx / kP][ty / kP];
    }
  }
  for (int c = 0; c < kW; ++c) {
    for (int r = 0; r < kW; ++r) {
      int n = 0;
      for (int i = std::max(0, c - 1); i <= std::min(kW - 1, c + 1); ++i)
        for (int j = std::max(0, r - 1); j <= std::min(kW - 1, r + 1); ++j) n += shapes[i][j];
      if (n > 3000)
        out("W18", kOrigin + (c + 0.5f) * kPatchSpan, kOrigin + (r + 0.5f) * kPatchSpan,
            std::to_string(n) + " shaped tiles around patch");
    }
  }
}

void CheckSlopes(const World& w, const Out& out) {
  for (int tx = 0; tx < kTiles; ++tx) {
    for (int ty = 0; ty < kTiles; ++ty) {
      const GameTerrainTile& t = *w.Tile(tx, ty);
      if (!t.IsSplit() || t.IsEmpty() || !t.HasRegionPolygon(1) || !t.HasRegionPolygon(2) || !t.SolidityDiffers())
        continue;
      int xa, ya, xb, yb;
      t.GetPerimeterCoords(GameTerrainTile::PointA, xa, ya);
      t.GetPerimeterCoords(GameTerrainTile::PointB, xb, yb);
      const int dx = xb - xa, dy = yb - ya;
      // Region 2 lies left of A->B: its side's normal is (-dy, dx).
      const int openNormalY = w.Solid(t.set2) ? -dx : dx;
      if (openNormalY > 0 && std::abs(dy) > std::abs(dx))
        out("W19", TileLow(tx) + 5, TileLow(ty) + 5, "floor steeper than one per tile");
    }
  }
}

// ---- placement of the objects ----

// Calls fn(x, y) at points 2.5 apart along every route's polyline.
template <typename Fn>
void ForEachRouteSample(const std::vector<WorldRoute>& routes, Fn&& fn) {
  for (const WorldRoute& r : routes) {
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
      const WorldGenPoint a = r.points[i], b = r.points[i + 1];
      const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 2.5f)));
      for (int k = 0; k <= steps; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(steps);
        if (!fn(r, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t)) return;
      }
    }
  }
}

// Solid ground within 'reach' of (x, y) in the direction (dx, dy).
bool SolidWithin(const World& w, float x, float y, float dx, float dy, float reach) {
  for (float d = 0.0f; d <= reach; d += 1.0f)
    if (w.SolidAt(x + dx * d, y + dy * d)) return true;
  return false;
}

bool BoxOpen(const World& w, float x, float y, float hx, float hy) {
  for (float u = -hx; u <= hx; u += 2.5f)
    for (float v = -hy; v <= hy; v += 2.5f)
      if (w.SolidAt(x + u, y + v)) return false;
  return true;
}

// What each enemy kind needs around it: open air for the flyers, a floor
// for the kinds that walk or jump, a ceiling for the dropper, a wall or
// ceiling for the turret, any surface for the roller.
void CheckEnemyPlaces(const World& w, const Out& out) {
  for (const Placed& p : w.stubs) {
    const GameObjectStub& s = *p.stub;
    switch (s.type) {
      case kFlyingEnemy:
      case kMetroid:
      case kFloatingEnemy:
      case kSeeker:
      case kHorizontalBouncer:
      case kBouncer:
        if (!BoxOpen(w, s.x, s.y, 25.0f, 25.0f)) out("W20", s.x, s.y, "flying enemy without 25 of open air around it");
        break;
      case kRollingEnemy: {
        bool surface = false;
        for (int k = 0; k < 8; ++k)
          surface |= SolidWithin(w, s.x, s.y, std::cos(k * kTwoPi / 8), std::sin(k * kTwoPi / 8), 16.0f);
        if (!surface) out("W20", s.x, s.y, "rolling enemy with no surface within 16");
        break;
      }
      case kJumpingEnemy:
        if (!SolidWithin(w, s.x, s.y, 0, -1, 30.0f)) out("W20", s.x, s.y, "walking enemy with no floor within 30 below");
        break;
      case kDroppingEnemy:
        if (!SolidWithin(w, s.x, s.y, 0, 1, 30.0f)) out("W20", s.x, s.y, "dropping enemy with no ceiling within 30 above");
        break;
      case kSeekerSpawner:
      case kTurret:
        if (!SolidWithin(w, s.x, s.y, -1, 0, 20.0f) && !SolidWithin(w, s.x, s.y, 1, 0, 20.0f) &&
            !SolidWithin(w, s.x, s.y, 0, 1, 20.0f))
          out("W20", s.x, s.y, "turret or launcher on no wall or ceiling");
        break;
      default:
        break;
    }
  }
}

// Pickup kinds the game knows: items 2-7 (each goal once), small 0, 1, 8,
// spawners a number.
void CheckPickupKinds(const World& w, const Out& out) {
  int goals[8] = {};
  for (const Placed& p : w.stubs) {
    const GameObjectStub& s = *p.stub;
    const int kind = ScanInt(s.text, -1);
    if (s.type == kItemPickup) {
      if (kind < 2 || kind > 7) out("W21", s.x, s.y, "item pickup of unknown kind");
      else ++goals[kind];
    } else if (s.type == kSmallPickup && kind != 0 && kind != 1 && kind != 8) {
      out("W21", s.x, s.y, "small pickup of unknown kind");
    } else if (s.type == kPickupSpawner && kind < 0) {
      out("W21", s.x, s.y, "pickup spawner text is not a number");
    }
  }
  for (int kind : {3, 5, 6})
    if (goals[kind] > 1) out("W21", 0, 0, "upgrade of kind " + std::to_string(kind) + " placed twice");
}

// A plant maker's middle ray (from +size x to -size x along its angle)
// meets soil.
void CheckPlantMakers(const World& w, const Out& out) {
  for (const GameObjectStub* s : w.OfType(kPlantMaker)) {
    const float dx = std::cos(s->angle), dy = std::sin(s->angle);
    int hit = 0;
    for (float d = s->sx; d >= -s->sx; d -= 0.5f) {
      hit = w.SetAt(s->x + dx * d, s->y + dy * d);
      if (w.Solid(hit)) break;
    }
    if (hit != kSoilSet) out("W22", s->x, s->y, "plant maker over no soil");
  }
}

void CheckTextObjects(const World& w, const Out& out) {
  for (const Placed& p : w.stubs) {
    const GameObjectStub& s = *p.stub;
    if (s.type != kTextDecal && s.type != kHelpBlock) continue;
    if (s.text[0] == '\0' || s.text[0] == '#') out("W23", s.x, s.y, "text object without text");
    if (s.type == kTextDecal && !(s.sy > 0.0f)) out("W23", s.x, s.y, "text decal without a line height");
  }
}

struct SolidProp {
  float hx, hy, bottom;  // half extents and the distance from centre to the base
  bool pushable = false;  // the car shoves it aside
};

std::optional<SolidProp> SolidPropOf(const GameObjectStub& s) {
  switch (s.type) {
    case kCrate: return SolidProp{std::fabs(s.sx), std::fabs(s.sy), std::fabs(s.sy), true};
    case kStatue: return SolidProp{13.0f, 15.5f, 15.5f};
    case kHelpBlock: return SolidProp{std::fabs(s.sx), std::fabs(s.sx), -1.0f};
    case kBalanceBlock: return SolidProp{std::fabs(s.sx), std::fabs(s.sy), -1.0f};
    default: return std::nullopt;
  }
}

// Solid props keep off the routes' 20 x 20 boxes (crates, which the car
// pushes, may stand on them), and the loose or standing ones rest on a floor.
void CheckSolidProps(const World& w, const std::vector<WorldRoute>& routes, const Out& out) {
  for (const Placed& p : w.stubs) {
    const GameObjectStub& s = *p.stub;
    const std::optional<SolidProp> prop = SolidPropOf(s);
    if (!prop) continue;
    bool blocks = prop->pushable;
    if (!blocks) ForEachRouteSample(routes, [&](const WorldRoute& r, float x, float y) {
      if (std::fabs(x - s.x) < prop->hx + 10.0f && std::fabs(y - s.y) < prop->hy + 10.0f) {
        out("W24", s.x, s.y, "solid object on route " + r.name);
        blocks = true;
      }
      return !blocks;
    });
    if (prop->bottom < 0.0f) continue;
    const float base = s.y - prop->bottom;
    if (w.SolidAt(s.x, base + 1.0f) || !SolidWithin(w, s.x, base, 0, -1, 3.0f))
      out("W24", s.x, s.y, "object not standing on the floor");
  }
}

void CheckSpeedBoosters(const World& w, const Out& out) {
  for (const GameObjectStub* s : w.OfType(kSpeedBooster)) {
    const float a = std::remainder(s->angle, kTwoPi / 2);
    if (std::fabs(a) > 0.5f) out("W25", s->x, s->y, "speed booster not along a floor");
    if (!SolidWithin(w, s->x, s->y, 0, -1, std::fabs(s->sy) + 5.0f) || w.SolidAt(s->x, s->y))
      out("W25", s->x, s->y, "speed booster not over a floor");
  }
}

// Objects that live in the open have their centre out of the rock.
void CheckNothingBuried(const World& w, const Out& out) {
  static constexpr int kMayOverlapRock[] = {kBackground, kFakeLight, kHiddenArea, kCircleWall, kWinTrigger,
                                            kLavaEffect, kLight, kSteamEffect, kTextDecal, kPlantMaker};
  for (const Placed& p : w.stubs) {
    const GameObjectStub& s = *p.stub;
    if (std::find(std::begin(kMayOverlapRock), std::end(kMayOverlapRock), s.type) != std::end(kMayOverlapRock))
      continue;
    if (w.SolidAt(s.x, s.y)) out("W26", s.x, s.y, "object centre inside rock");
  }
}

// Enemy spawners: text N keeps N % 100 enemies of spawn kind N / 100 alive;
// the kinds it knows are 0-7, and a quota of 0 or above 6 is a mistake.
inline constexpr int kSpawnKinds = 8;
inline constexpr int kMostAlivePerSpawner = 6;

void CheckEnemySpawners(const World& w, const Out& out) {
  for (const GameObjectStub* s : w.OfType(kEnemySpawner)) {
    const int n = ScanInt(s->text, -1);
    if (n < 0 || n / 100 >= kSpawnKinds) out("W28", s->x, s->y, "enemy spawner of unknown kind");
    else if (n % 100 < 1 || n % 100 > kMostAlivePerSpawner) out("W28", s->x, s->y, "enemy spawner quota not 1..6");
  }
}

// A wheeled robot rolls toward the player along its floor and stops 50 short
// of it, so it belongs on a long level floor: its wheel (radius 4, its centre
// 7 below the record's) resting on plain floor tiles that run level, with
// room above for its 14-high box, for two patches' length around it.
inline constexpr float kRobotWheelDrop = 11.0f;
inline constexpr float kRobotRestTolerance = 2.0f;
inline constexpr float kRobotFloorRun = 2.0f * kPatchSpan;
inline constexpr float kRobotHeadroom = 20.0f;

void CheckRobots(const World& w, const Out& out) {
  for (const GameObjectStub* s : w.OfType(kRobotEnemy)) {
    const std::optional<float> top = w.FloorBelow(s->x, s->y);
    if (!top || std::fabs(s->y - kRobotWheelDrop - *top) > kRobotRestTolerance) {
      out("W29", s->x, s->y, "wheeled robot's wheel not resting on a floor");
      continue;
    }
    const int row = TileOf(*top) - 1;
    auto level = [&](int tx) {
      if (!w.PlainFloorTile(tx, row)) return false;
      for (int ty = row + 1; TileLow(ty) < *top + kRobotHeadroom; ++ty) {
        const GameTerrainTile* t = w.Tile(tx, ty);
        if (!t || w.Solid(t->set1) || (t->IsSplit() && w.Solid(t->set2))) return false;
      }
      return true;
    };
    const int at = TileOf(s->x);
    int left = at, right = at;
    if (level(at)) {
      while (level(left - 1)) --left;
      while (level(right + 1)) ++right;
    }
    const float run = level(at) ? static_cast<float>(right - left + 1) * kTile : 0.0f;
    if (run < kRobotFloorRun)
      out("W29", s->x, s->y, "wheeled robot on a level floor of " + std::to_string(int(run)) + ", not " +
                                 std::to_string(int(kRobotFloorRun)));
  }
}

// ---- the first road's lessons ----

// The play view around the car at the gameplay zoom: 175 units high and, on
// the narrowest window the game keeps (1.6), 280 wide, its centre 20 above
// the car's.
inline constexpr float kViewHalfWidth = 140.0f;
inline constexpr float kViewBelowCar = 67.5f;
inline constexpr float kViewAboveCar = 107.5f;
// A car resting on its wheels has its centre this far above the floor; the
// routes run so. A route sample is on the road when a floor's top lies at
// most kRoadFloorBelow below it.
inline constexpr float kCarAboveFloor = 12.0f;
inline constexpr float kRoadFloorBelow = 15.0f;
// The blaster's shot is a circle of this radius; its arc is followed in
// steps of this length, for at most this long.
inline constexpr float kShotRadius = 1.0f;
inline constexpr float kShotStep = 0.5f;
inline constexpr float kShotSeconds = 3.0f;

bool InView(float carX, float carY, float x, float y) {
  return std::fabs(x - carX) <= kViewHalfWidth && y >= carY - kViewBelowCar && y <= carY + kViewAboveCar;
}

// The blaster aimed at the block's centre from 'gun' as the game aims it: of
// the two launch angles whose arcs pass through the centre, the one nearer
// the straight line, which is the flatter (both lie above the line, as the
// shot falls); true when that arc meets the block before any rock. A centre
// straight above the gun or out of the shot's reach has no aim.
bool AimedShotHits(const World& w, const GameObjectStub& block, float gunX, float gunY) {
  const float d = std::fabs(block.x - gunX), h = block.y - gunY;
  const float v = kCheckedShotSpeed, g = kCheckedShotGravity;
  // tan(angle) = (v^2 +- sqrt(v^4 - g (g d^2 + 2 h v^2))) / (g d)
  const float disc = v * v * v * v - g * (g * d * d + 2.0f * h * v * v);
  if (d == 0.0f || !(disc > 0.0f)) return false;
  const float angle = std::atan((v * v - std::sqrt(disc)) / (g * d));
  const float vx = (block.x < gunX ? -v : v) * std::cos(angle), vy = v * std::sin(angle);
  const float reach = std::fabs(block.sx) + kShotRadius;
  for (float t = 0.0f; t < kShotSeconds; t += kShotStep / v) {
    const float x = gunX + vx * t, y = gunY + vy * t - 0.5f * g * t * t;
    if (std::fabs(x - block.x) <= reach && std::fabs(y - block.y) <= reach) return true;
    if (w.SolidAt(x, y)) return false;
  }
  return false;
}

// A help block teaches only once it is shot, so every help block in view of
// a route is hit by a plain aimed shot from a car resting on a route's floor.
void CheckHelpBlockShots(const World& w, const std::vector<WorldRoute>& routes, const Out& out) {
  for (const GameObjectStub* s : w.OfType(kHelpBlock)) {
    bool onRoute = false, hit = false;
    ForEachRouteSample(routes, [&](const WorldRoute&, float x, float y) {
      if (!InView(x, y, s->x, s->y)) return true;
      onRoute = true;
      const std::optional<float> top = w.FloorBelow(x, y);
      if (top && y - *top <= kRoadFloorBelow) hit = AimedShotHits(w, *s, x, *top + kCheckedGunAboveFloor);
      return !hit;
    });
    if (onRoute && !hit) out("W30", s->x, s->y, "help block on a route that no aimed shot from the road hits");
  }
}

// The first leg teaches before it hurts: up to its first save point, where
// the car's 20 x 20 box first meets a damage source (the box of burning or
// cutting plants, lava, an enemy in view), a text decal that the picture
// shows (not one only shaping the normal map, nor a clear one) lies in view,
// placed at or before that point along the leg.
inline constexpr char kFirstLeg[] = "leg1";
inline constexpr int kDecalNormalMapOnly = 3;

bool DecalShows(const GameObjectStub& decal) {
  float r = 1, g = 1, b = 1, a = 1;
  int kind = 0;
  const char* hash = std::strchr(decal.text, '#');
  if (hash == decal.text || decal.text[0] == '\0') return false;
  if (hash) std::sscanf(hash, "#%f %f %f %f %d", &r, &g, &b, &a, &kind);
  return a > 0.0f && kind != kDecalNormalMapOnly;
}

struct DamageBox {
  const GameObjectStub* source;
  float hx, hy, cx, cy;  // world-axis box; hx < 0: met when in view
};

std::vector<DamageBox> DamageSources(const World& w) {
  std::vector<DamageBox> out;
  for (const Placed& p : w.stubs) {
    const GameObjectStub& s = *p.stub;
    if (!IsDamageSource(s.type, s.text)) continue;
    if (s.type != kPlantMaker) {
      out.push_back({&s, -1.0f, -1.0f, s.x, s.y});
    } else {
      // The sensor box: half extents (size x + 6, size y) about local (3, 0).
      const float c = std::cos(s.angle), n = std::sin(s.angle);
      const float ax = std::fabs(s.sx) + 6.0f, ay = std::fabs(s.sy);
      out.push_back({&s, std::fabs(c) * ax + std::fabs(n) * ay, std::fabs(n) * ax + std::fabs(c) * ay, s.x + 3.0f * c,
                     s.y + 3.0f * n});
    }
  }
  return out;
}

const WorldRoute* FirstLeg(const std::vector<WorldRoute>& routes) {
  const auto leg = std::find_if(routes.begin(), routes.end(), [](const WorldRoute& r) { return r.name == kFirstLeg; });
  return leg == routes.end() ? nullptr : &*leg;
}

// The samples of the first leg up to its first save point.
std::vector<WorldGenPoint> FirstLegSamples(const World& w, const std::vector<WorldRoute>& routes) {
  std::vector<WorldGenPoint> samples;
  const WorldRoute* leg = FirstLeg(routes);
  if (!leg) return samples;
  const std::vector<const GameObjectStub*> saves = w.OfType(kSavePoint);
  ForEachRouteSample({*leg}, [&](const WorldRoute&, float x, float y) {
    for (const GameObjectStub* sp : saves)
      if (std::fabs(x - sp->x) < std::fabs(sp->sx) + 10.0f && std::fabs(y - sp->y) < std::fabs(sp->sy) + 10.0f)
        return false;
    samples.push_back({x, y});
    return true;
  });
  return samples;
}

// A decal the picture shows is in view at samples[at] and lies nearest to a
// sample at or before it: the car passes the warning before the hazard.
bool WarnedAt(const World& w, const std::vector<WorldGenPoint>& samples, std::size_t at) {
  auto nearest = [&](float x, float y) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
      if (std::hypot(samples[i].x - x, samples[i].y - y) < std::hypot(samples[best].x - x, samples[best].y - y))
        best = i;
    return best;
  };
  for (const GameObjectStub* d : w.OfType(kTextDecal))
    if (DecalShows(*d) && InView(samples[at].x, samples[at].y, d->x, d->y) && nearest(d->x, d->y) <= at) return true;
  return false;
}

// Lava in the car's box, or below it down to the floor its wheels stand on.
bool LavaAtCar(const World& w, float x, float y) {
  for (float u = -10.0f; u <= 10.0f; u += 2.5f)
    for (float v = -kRoadFloorBelow; v <= 10.0f; v += 2.5f)
      if (w.Set(w.SetAt(x + u, y + v)).kind == TileSetKind_Lava) return true;
  return false;
}

// The pieces of lava the car can meet: lava tiles beside a tile open to the
// air (side by side), in pieces of such tiles side by side or corner to
// corner. Two pits joined only under the rock are two pieces.
class LavaPieces {
 public:
  explicit LavaPieces(const World& w) : piece(static_cast<std::size_t>(kTiles) * kTiles, -1) {
    auto lava = [&](int set) { return w.Set(set).kind == TileSetKind_Lava; };
    auto lavaTile = [&](int tx, int ty) {
      const GameTerrainTile& t = *w.Tile(tx, ty);
      return lava(t.set1) || (t.IsSplit() && lava(t.set2));
    };
    auto air = [&](int set) { return !w.Solid(set) && !lava(set); };
    auto exposed = [&](int tx, int ty) {
      static constexpr int kSide[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      return std::any_of(std::begin(kSide), std::end(kSide), [&](const int(&s)[2]) {
        const GameTerrainTile* n = w.Tile(tx + s[0], ty + s[1]);
        return n && (air(n->set1) || (n->IsSplit() && air(n->set2)));
      });
    };
    for (int ty = 0; ty < kTiles; ++ty) {
      for (int tx = 0; tx < kTiles; ++tx) {
        if (piece[Flood::Index(tx, ty)] >= 0 || !lavaTile(tx, ty) || !exposed(tx, ty)) continue;
        std::vector<std::pair<int, int>> queue{{tx, ty}};
        piece[Flood::Index(tx, ty)] = count;
        for (std::size_t k = 0; k < queue.size(); ++k) {
          const auto [x, y] = queue[k];
          for (int nx = x - 1; nx <= x + 1; ++nx)
            for (int ny = y - 1; ny <= y + 1; ++ny) {
              if (nx < 0 || ny < 0 || nx >= kTiles || ny >= kTiles || piece[Flood::Index(nx, ny)] >= 0) continue;
              if (!lavaTile(nx, ny) || !exposed(nx, ny)) continue;
              piece[Flood::Index(nx, ny)] = count;
              queue.push_back({nx, ny});
            }
        }
        ++count;
      }
    }
  }

  // Whether the car's box at p, or the floor below it (as LavaAtCar), meets
  // lava of the piece.
  bool AtCar(const World& w, int which, WorldGenPoint p) const {
    for (float u = -10.0f; u <= 10.0f; u += 2.5f)
      for (float v = -kRoadFloorBelow; v <= 10.0f; v += 2.5f) {
        const float x = p.x + u, y = p.y + v;
        const int tx = TileOf(x), ty = TileOf(y);
        if (tx < 0 || ty < 0 || tx >= kTiles || ty >= kTiles || piece[Flood::Index(tx, ty)] != which) continue;
        if (w.Set(w.SetAt(x, y)).kind == TileSetKind_Lava) return true;
      }
    return false;
  }

  int count = 0;

 private:
  std::vector<int> piece;  // per tile, -1: no lava the car meets
};

// The car's 20 x 20 box at p meets the source (an enemy once it is in view).
bool MeetsAt(const DamageBox& b, WorldGenPoint p) {
  return b.hx < 0.0f ? InView(p.x, p.y, b.cx, b.cy)
                     : std::fabs(p.x - b.cx) < b.hx + 10.0f && std::fabs(p.y - b.cy) < b.hy + 10.0f;
}

void CheckFirstLegWarnings(const World& w, const std::vector<WorldRoute>& routes, const Out& out) {
  const std::vector<WorldGenPoint> samples = FirstLegSamples(w, routes);
  // Each stretch of lava the leg runs through, where the car enters it.
  bool inLava = false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const bool lava = LavaAtCar(w, samples[i].x, samples[i].y);
    if (lava && !inLava && !WarnedAt(w, samples, i))
      out("W31", samples[i].x, samples[i].y, "lava on the first leg with no warning in view before it");
    inLava = lava;
  }
  for (const DamageBox& b : DamageSources(w)) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (!MeetsAt(b, samples[i])) continue;
      if (!WarnedAt(w, samples, i))
        out("W31", b.source->x, b.source->y, "damage source on the first leg with no warning in view before it");
      break;
    }
  }
}

// Off the first leg the same holds up to the first save point, in every
// direction: backing up from the start, a detour, a pit beside the road.
// The places are those a flood over open tiles reaches from the start with
// no upgrade, cut across at every save point (what lies past one is taught
// by its own leg), where a floor lies under the open centre of the tile:
// the car stands 12 above it. Every source, and every piece of lava, is
// judged on each connected stretch of places where the car meets it: where
// the car comes to it (the place nearest to the start by the flood), a decal
// is in view whose own nearest place lies no farther from the start, so the
// car passes the warning first. A stretch the first leg runs through is that
// leg's own rule's; a piece of lava is named once.
class StartReach {
 public:
  // The car's box is two tiles high.
  static constexpr int kStepTiles = 2;

  explicit StartReach(const World& w) : flood(BlockedGrid(w, Passage{})) {
    for (const GameObjectStub* sp : w.OfType(kSavePoint)) CutAcross(*sp);
    const Vector2 s = w.data.header.startPosition;
    Spread(flood, s.x, s.y);
    carY.assign(flood.dist.size(), kNoPlace);
    for (int ty = 0; ty < kTiles; ++ty) {
      for (int tx = 0; tx < kTiles; ++tx) {
        const std::size_t i = Flood::Index(tx, ty);
        // A tile a slope splits is open, yet its centre may lie in the rock
        // (a sloping ceiling's): no car stands there.
        const float x = TileLow(tx) + kTile / 2, y = TileLow(ty) + kTile / 2;
        if (flood.dist[i] < 0 || w.SolidAt(x, y)) continue;
        if (const std::optional<float> top = w.FloorBelow(x, y, kTile)) {
          carY[i] = *top + kCarAboveFloor;
          places.push_back(i);
        }
      }
    }
    std::stable_sort(places.begin(), places.end(),
                     [&](std::size_t a, std::size_t b) { return flood.dist[a] < flood.dist[b]; });
  }

  WorldGenPoint Place(std::size_t i) const { return {TileLow(static_cast<int>(i % kTiles)) + kTile / 2, carY[i]}; }
  int Distance(std::size_t i) const { return flood.dist[i]; }

  // The flood distance of the place nearest to (x, y); -1 without places.
  int DistanceOfNearest(float x, float y) const {
    int d = -1;
    float best = 0.0f;
    for (std::size_t i : places) {
      const WorldGenPoint p = Place(i);
      const float r = std::hypot(p.x - x, p.y - y);
      if (d < 0 || r < best) {
        best = r;
        d = flood.dist[i];
      }
    }
    return d;
  }

  // The connected stretches of the places where meets(place) holds, each
  // as its places by distance from the start: the first is where the car
  // comes to it. Places a tile apart across, and at most a step of the car's
  // height apart up or down, are side by side.
  template <typename Meets>
  std::vector<std::vector<std::size_t>> Stretches(Meets&& meets) const {
    std::vector<int8_t> state(flood.dist.size(), 0);  // 1 meets, 2 taken into a stretch
    for (std::size_t i : places)
      if (meets(Place(i))) state[i] = 1;
    std::vector<std::vector<std::size_t>> stretches;
    for (std::size_t first : places) {
      if (state[first] != 1) continue;
      std::vector<std::size_t> stretch{first};
      state[first] = 2;
      for (std::size_t k = 0; k < stretch.size(); ++k) {
        const int tx = static_cast<int>(stretch[k] % kTiles), ty = static_cast<int>(stretch[k] / kTiles);
        for (int nx = tx - 1; nx <= tx + 1; ++nx)
          for (int ny = ty - kStepTiles; ny <= ty + kStepTiles; ++ny) {
            if (nx < 0 || ny < 0 || nx >= kTiles || ny >= kTiles) continue;
            const std::size_t n = Flood::Index(nx, ny);
            if (state[n] != 1) continue;
            state[n] = 2;
            stretch.push_back(n);
          }
      }
      std::stable_sort(stretch.begin(), stretch.end(),
                       [&](std::size_t a, std::size_t b) { return flood.dist[a] < flood.dist[b]; });
      stretches.push_back(std::move(stretch));
    }
    return stretches;
  }

  std::vector<std::size_t> places;  // by distance from the start

 private:
  static constexpr float kNoPlace = -1e9f;

  // Closes the open column over and under the save point wherever the car's
  // box would touch it.
  void CutAcross(const GameObjectStub& sp) {
    const int ty0 = TileOf(sp.y);
    if (ty0 < 0 || ty0 >= kTiles) return;
    for (int tx = std::max(0, TileOf(sp.x - std::fabs(sp.sx) - 10.0f));
         tx <= std::min(kTiles - 1, TileOf(sp.x + std::fabs(sp.sx) + 10.0f)); ++tx) {
      for (int ty = ty0; ty < kTiles && !flood.blocked[Flood::Index(tx, ty)]; ++ty) Close(tx, ty);
      for (int ty = ty0 - 1; ty >= 0 && !flood.blocked[Flood::Index(tx, ty)]; --ty) Close(tx, ty);
    }
  }
  void Close(int tx, int ty) { flood.blocked[Flood::Index(tx, ty)] = 1; }

  Flood flood;
  std::vector<float> carY;
};

void CheckStartReachWarnings(const World& w, const std::vector<WorldRoute>& routes, const StartReach& reach,
                             const Out& out) {
  const std::vector<WorldGenPoint> leg = FirstLegSamples(w, routes);
  std::vector<std::pair<const GameObjectStub*, int>> decals;
  for (const GameObjectStub* d : w.OfType(kTextDecal))
    if (DecalShows(*d)) decals.push_back({d, reach.DistanceOfNearest(d->x, d->y)});
  auto warned = [&](std::size_t at) {
    const WorldGenPoint p = reach.Place(at);
    return std::any_of(decals.begin(), decals.end(), [&](const auto& d) {
      return InView(p.x, p.y, d.first->x, d.first->y) && d.second <= reach.Distance(at);
    });
  };
  auto onLeg = [&](std::size_t i) {
    const WorldGenPoint p = reach.Place(i);
    return std::any_of(leg.begin(), leg.end(), [&](WorldGenPoint s) {
      return std::fabs(s.x - p.x) <= kTile && std::fabs(s.y - p.y) <= kTile;
    });
  };
  // The stretches judged here: met off the first leg and not warned of.
  auto unwarned = [&](const std::vector<std::size_t>& stretch) {
    return !std::any_of(stretch.begin(), stretch.end(), onLeg) && !warned(stretch.front());
  };
  for (const DamageBox& b : DamageSources(w))
    for (const std::vector<std::size_t>& stretch : reach.Stretches([&](WorldGenPoint p) { return MeetsAt(b, p); }))
      if (unwarned(stretch))
        out("W32", b.source->x, b.source->y,
            "damage source before the first save point with no warning in view before it");
  // Each piece of lava on every stretch of places where the car meets it,
  // named once, where the car first comes to it unwarned.
  const LavaPieces lava(w);
  for (int piece = 0; piece < lava.count; ++piece) {
    for (const std::vector<std::size_t>& stretch :
         reach.Stretches([&](WorldGenPoint p) { return lava.AtCar(w, piece, p); })) {
      if (!unwarned(stretch)) continue;
      const WorldGenPoint p = reach.Place(stretch.front());
      out("W32", p.x, p.y, "lava before the first save point with no warning in view before it");
      break;
    }
  }
}

// A barrier says what opens it: where a route that may be driven without a
// barrier's opener (a heavy door: missiles; dig rock: the mining laser)
// brings the barrier into view, a decal the picture shows is in view from
// the route's point nearest the barrier; and the same from the places the
// start reaches before the first save point, where the car has no opener.
// Weak rock needs none: every car carries the blaster that digs it. Each
// barrier is named once per route (and once for the start's reach): a door,
// or a connected piece of dig rock, judged at each of its tiles.
inline constexpr int kHeavyDoorKind = 1;

struct Barrier {
  bool needsMissiles, needsLaser;
  const char* what;
  std::vector<WorldGenPoint> parts;  // the door's centre, or the piece's exposed tiles
};

std::vector<Barrier> Barriers(const World& w) {
  std::vector<Barrier> out;
  for (const GameObjectStub* d : w.OfType(kDoor))
    if (d->handle != kArenaDoorHandle && ScanInt(d->text) == kHeavyDoorKind)
      out.push_back({true, false, "heavy door", {{d->x, d->y}}});
  // Dig rock the car's way can touch: a tile of it beside an open tile.
  auto dig = [&](int tx, int ty) {
    const GameTerrainTile& t = *w.Tile(tx, ty);
    return w.Set(t.set1).kind == TileSetKind_Dig || w.Set(t.set2).kind == TileSetKind_Dig;
  };
  auto exposed = [&](int tx, int ty) {
    static constexpr int kSide[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    return std::any_of(std::begin(kSide), std::end(kSide), [&](const int(&s)[2]) {
      const GameTerrainTile& n = *w.Tile(tx + s[0], ty + s[1]);
      return !w.Solid(n.set1) || (n.IsSplit() && !w.Solid(n.set2));
    });
  };
  // Pieces: exposed dig tiles side by side or corner to corner.
  std::vector<uint8_t> taken(static_cast<std::size_t>(kTiles) * kTiles, 0);
  for (int ty = 1; ty + 1 < kTiles; ++ty) {
    for (int tx = 1; tx + 1 < kTiles; ++tx) {
      if (taken[Flood::Index(tx, ty)] || !dig(tx, ty) || !exposed(tx, ty)) continue;
      Barrier piece{false, true, "dig rock", {}};
      std::vector<std::pair<int, int>> queue{{tx, ty}};
      taken[Flood::Index(tx, ty)] = 1;
      for (std::size_t k = 0; k < queue.size(); ++k) {
        const auto [x, y] = queue[k];
        piece.parts.push_back({TileLow(x) + kTile / 2, TileLow(y) + kTile / 2});
        for (int nx = x - 1; nx <= x + 1; ++nx)
          for (int ny = y - 1; ny <= y + 1; ++ny) {
            if (nx < 1 || ny < 1 || nx + 1 >= kTiles || ny + 1 >= kTiles || taken[Flood::Index(nx, ny)]) continue;
            if (!dig(nx, ny) || !exposed(nx, ny)) continue;
            taken[Flood::Index(nx, ny)] = 1;
            queue.push_back({nx, ny});
          }
      }
      out.push_back(std::move(piece));
    }
  }
  return out;
}

// The first part of the barrier that the points see and whose nearest
// seeing point has no sign in view (nullopt: none, or none seen).
template <typename Points>
std::optional<WorldGenPoint> UnannouncedPart(const Barrier& b, const std::vector<const GameObjectStub*>& decals,
                                             Points&& forEachPoint) {
  for (const WorldGenPoint& part : b.parts) {
    std::optional<WorldGenPoint> at;
    float nearest = 0.0f;
    forEachPoint([&](float x, float y) {
      const float d = std::hypot(x - part.x, y - part.y);
      if (InView(x, y, part.x, part.y) && (!at || d < nearest)) {
        at = WorldGenPoint{x, y};
        nearest = d;
      }
    });
    if (!at) continue;
    const bool announced = std::any_of(decals.begin(), decals.end(), [&](const GameObjectStub* d) {
      return DecalShows(*d) && InView(at->x, at->y, d->x, d->y);
    });
    if (!announced) return part;
  }
  return std::nullopt;
}

void CheckBarrierSigns(const World& w, const std::vector<WorldRoute>& routes, const StartReach& reach,
                       const Out& out) {
  const std::vector<Barrier> barriers = Barriers(w);
  const std::vector<const GameObjectStub*> decals = w.OfType(kTextDecal);
  for (const Barrier& b : barriers) {
    for (const WorldRoute& r : routes) {
      if ((b.needsMissiles && r.needsMissiles) || (b.needsLaser && r.needsLaser)) continue;
      const std::optional<WorldGenPoint> part = UnannouncedPart(b, decals, [&](auto&& visit) {
        ForEachRouteSample({r}, [&](const WorldRoute&, float x, float y) {
          visit(x, y);
          return true;
        });
      });
      if (part)
        out("W33", part->x, part->y, std::string(b.what) + " in view of route " + r.name + " with no sign in view");
    }
    const std::optional<WorldGenPoint> part = UnannouncedPart(b, decals, [&](auto&& visit) {
      for (std::size_t i : reach.places) visit(reach.Place(i).x, reach.Place(i).y);
    });
    if (part)
      out("W33", part->x, part->y, std::string(b.what) + " in view before the first save point with no sign in view");
  }
}

// ---- signs readable ----

// A text decal as drawn: lines centred on its x, the block on its y, with a
// line height of twice its size y.
struct TextBox {
  float halfWidth = 0, halfHeight = 0;
};

// The decal's text as drawn: up to its colour, the "\n" pairs line breaks.
std::string DecalText(const GameObjectStub& decal) {
  std::string text;
  for (const char* p = decal.text; *p && *p != '#'; ++p) {
    if (p[0] == '\\' && p[1] == 'n') {
      text += '\n';
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

TextBox MeasureDecal(const FontDescription& font, const GameObjectStub& decal) {
  Vector2 lo, hi;
  font.MeasureCentredBlock(DecalText(decal).c_str(), &lo, &hi);
  const float scale = 2.0f * std::fabs(decal.sy) / font.lineHeight;
  return {0.5f * (hi.x - lo.x) * scale, 0.5f * (hi.y - lo.y) * scale};
}

// A character of the text that the font describes no glyph for (0: none).
char UndescribedCharacter(const FontDescription& font, const std::string& text) {
  for (char c : text) {
    const GameFontGlyph& g = font.Glyph(c);
    if (c != '\n' && c != ' ' && !(g.width > 0.0f) && !(g.xadvance > 0.0f)) return c;
  }
  return 0;
}

// The font description read, or nullopt with a finding saying why it cannot be.
std::optional<FontDescription> ReadFont(std::string_view description, const Out& out) {
  if (description.empty()) {
    out("W34", 0, 0, "no font description to measure the texts with");
    return std::nullopt;
  }
  FontDescription font;
  std::istringstream in{std::string(description)};
  font.ParseDescriptor(in);
  if (!(font.lineHeight > 0.0f) || !std::isfinite(font.lineHeight)) {
    out("W34", 0, 0, "the font description cannot be read: it gives no line height");
    return std::nullopt;
  }
  return font;
}

// The view at the start's zoom on the narrowest window the game keeps.
inline constexpr float kStartViewWidth = 2.0f * kViewHalfWidth;
inline constexpr float kStartViewHeight = kViewBelowCar + kViewAboveCar;
// The sun and the moon circle the camera's centre (20 above the car) at 140
// about a point 60 below it; their discs reach 25 from their centres, and a
// text keeps this much more clear of them.
inline constexpr float kOrbitRadius = 140.0f;
inline constexpr float kOrbitBelowCar = 40.0f;
inline constexpr float kSkyBodyReach = 30.0f;
// They show only while the car is above this height.
inline constexpr float kSkyBodiesFrom = 1950.0f;
// A rise the car does not drive up: where the route goes straight up this
// far against a wall, the car stands before the wall.
inline constexpr float kWallRise = 15.0f;
inline constexpr float kWallAhead = 12.0f;

bool WholeInView(float carX, float carY, const GameObjectStub& d, const TextBox& b) {
  return InView(carX, carY, d.x - b.halfWidth, d.y - b.halfHeight) &&
         InView(carX, carY, d.x + b.halfWidth, d.y + b.halfHeight);
}

bool ClearOfSkyBodies(float carX, float carY, const GameObjectStub& d, const TextBox& b) {
  const float cx = carX, cy = carY - kOrbitBelowCar;
  // The box's nearest and farthest points from the orbit's centre.
  const float dx = std::fabs(d.x - cx), dy = std::fabs(d.y - cy);
  const float nearest = std::hypot(std::max(0.0f, dx - b.halfWidth), std::max(0.0f, dy - b.halfHeight));
  const float farthest = std::hypot(dx + b.halfWidth, dy + b.halfHeight);
  return farthest < kOrbitRadius - kSkyBodyReach || nearest > kOrbitRadius + kSkyBodyReach;
}

// Where the car stands still on the routes: the first leg's start, the
// foot of every wall a route climbs straight up, and every save point, where
// the car comes back at rest after a death.
std::vector<WorldGenPoint> StoppingPlaces(const World& w, const std::vector<WorldRoute>& routes) {
  std::vector<WorldGenPoint> stops;
  if (const WorldRoute* leg = FirstLeg(routes); leg && !leg->points.empty()) stops.push_back(leg->points.front());
  for (const WorldRoute& r : routes) {
    for (std::size_t i = 0; i + 2 < r.points.size(); ++i) {
      const WorldGenPoint a = r.points[i], b = r.points[i + 1], c = r.points[i + 2];
      if (a.x != b.x || b.y - a.y < kWallRise || c.x == b.x) continue;
      const float ahead = c.x > b.x ? kWallAhead : -kWallAhead;
      if (w.SolidAt(a.x + ahead, a.y - 4.0f)) stops.push_back(a);
    }
  }
  for (const GameObjectStub* sp : w.OfType(kSavePoint))
    if (const std::optional<float> top = w.FloorBelow(sp->x, sp->y)) stops.push_back({sp->x, *top + kCarAboveFloor});
  return stops;
}

// A sign is read where it is whole in view from the road, at the gameplay
// zoom, and fits that view; a sign of the first road (up to its first save
// point) is whole in view where the car stands still, since at speed the car
// passes a sign in under a second; and on the surface it is clear of the
// sun's and the moon's discs from some place it is read at.
void CheckSignsReadable(const World& w, const std::vector<WorldRoute>& routes,
                        const std::optional<FontDescription>& font, const Out& out) {
  if (!font) return;
  const std::vector<const GameObjectStub*> decals = w.OfType(kTextDecal);
  if (decals.empty()) return;
  const std::vector<WorldGenPoint> firstRoad = FirstLegSamples(w, routes);
  const std::vector<WorldGenPoint> stops = StoppingPlaces(w, routes);
  std::vector<WorldGenPoint> road;
  ForEachRouteSample(routes, [&](const WorldRoute&, float x, float y) {
    const std::optional<float> top = w.FloorBelow(x, y);
    if (top && y - *top <= kRoadFloorBelow) road.push_back({x, y});
    return true;
  });
  for (const GameObjectStub* d : decals) {
    if (!DecalShows(*d)) continue;
    if (const char c = UndescribedCharacter(*font, DecalText(*d))) {
      out("W34", d->x, d->y, std::string("the font description has no glyph for '") + c + "' of this text");
      continue;
    }
    const TextBox box = MeasureDecal(*font, *d);
    if (2.0f * box.halfWidth > kStartViewWidth || 2.0f * box.halfHeight > kStartViewHeight) {
      out("W34", d->x, d->y,
          "text " + std::to_string(int(2.0f * box.halfWidth)) + " x " + std::to_string(int(2.0f * box.halfHeight)) +
              " does not fit the view of " + std::to_string(int(kStartViewWidth)) + " x " +
              std::to_string(int(kStartViewHeight)) + " at the start's zoom");
      continue;
    }
    const bool onFirstRoad = std::any_of(firstRoad.begin(), firstRoad.end(),
                                         [&](const WorldGenPoint& p) { return InView(p.x, p.y, d->x, d->y); });
    bool seen = onFirstRoad;
    std::vector<WorldGenPoint> spots;
    for (const WorldGenPoint& p : road) {
      seen |= InView(p.x, p.y, d->x, d->y);
      if (WholeInView(p.x, p.y, *d, box)) spots.push_back(p);
    }
    std::vector<WorldGenPoint> stopSpots;
    for (const WorldGenPoint& p : stops)
      if (WholeInView(p.x, p.y, *d, box)) stopSpots.push_back(p);
    if (onFirstRoad && stopSpots.empty()) {
      out("W34", d->x, d->y, "first-road sign not whole in view from a place the car stands still");
      continue;
    }
    if (seen && spots.empty() && stopSpots.empty()) {
      out("W34", d->x, d->y, "sign never whole in view from the road");
      continue;
    }
    const std::vector<WorldGenPoint>& reads = stopSpots.empty() ? spots : stopSpots;
    bool surface = false, clear = false;
    for (const WorldGenPoint& p : reads) {
      if (p.y <= kSkyBodiesFrom) continue;
      surface = true;
      clear |= ClearOfSkyBodies(p.x, p.y, *d, box);
    }
    if (surface && !clear) out("W34", d->x, d->y, "sign in the sun's and the moon's reach wherever it is read");
  }
}

// ---- a newcomer's drives ----

// The windows the drives are watched on: the gameplay window at its
// narrowest and at its widest aspect.
struct DriveWindow {
  const char* name;
  int width, height;
};
constexpr DriveWindow kDriveWindows[] = {{"16:10", 1152, 720}, {"16:9", 1280, 720}};
// A sign is read once whole on screen this long, while the white fade of the
// car's spawn lets it through (its alpha below kFadeReadable).
inline constexpr float kReadSeconds = 2.0f;
inline constexpr float kFadeReadable = 0.5f;
// A drive ends here, at a save point other than its start, or where the car
// is stopped.
inline constexpr float kDriveSeconds = 60.0f;
// The car's half length: its box's front meets a wall this far ahead of its
// centre. It climbs floors of at most one per tile; a rise steeper than that
// at the front stops it.
inline constexpr float kCarHalf = 10.0f;
inline constexpr float kDriveSubstep = 1.0f;

// A car held on a drive key, on its floor: its centre 12 above the floor's
// top, moving along it at the drive's pace, the way up measured along the
// floor, the way down only across (a descent, water and a fall cost it no
// time), so it comes to every place no later than the car.
class DrivenCar {
 public:
  DrivenCar(const World& w, WorldGenPoint at, float direction) : world(w), x(at.x), dir(direction) {
    const std::optional<float> top = w.FloorBelow(at.x, at.y);
    floor = top ? *top : at.y - kCarAboveFloor;
  }
  WorldGenPoint At() const { return {x, floor + kCarAboveFloor}; }
  // Moves on until it has come 'distance' from its start; false once a wall
  // stopped it or no floor lies below.
  bool DriveTo(float distance) {
    while (travelled < distance) {
      const float d = kDriveSubstep;
      const float nx = x + dir * d, front = nx + dir * kCarHalf;
      // Rock at the front above the rise it climbs, up to its box's top.
      if (world.SolidAt(front, floor + kCarHalf + d + 0.5f) || world.SolidAt(front, floor + kCarAboveFloor) ||
          world.SolidAt(front, floor + kCarAboveFloor + kCarHalf - 1.0f))
        return false;
      const std::optional<float> top = world.FloorBelow(nx, floor + d + 0.5f);
      if (!top) return false;
      travelled += *top > floor ? std::hypot(d, *top - floor) : d;
      x = nx;
      floor = *top;
    }
    return true;
  }

 private:
  const World& world;
  float x, floor, dir;
  float travelled = 0.0f;
};

struct DriveStart {
  WorldGenPoint car;
  std::string name;
  const GameObjectStub* savePoint;  // null: the new-game start
};

// The new-game start (a respawn before any save comes back there too) and
// every save point (Continue and a respawn after its save put the car at
// rest at its x, on the floor below).
std::vector<DriveStart> DriveStarts(const World& w) {
  std::vector<DriveStart> starts;
  const Vector2 s = w.data.header.startPosition;
  starts.push_back({{s.x, s.y}, "a new game", nullptr});
  for (const GameObjectStub* sp : w.OfType(kSavePoint))
    if (const std::optional<float> top = w.FloorBelow(sp->x, sp->y))
      starts.push_back({{sp->x, *top + kCarAboveFloor},
                        "a respawn at the save point at (" + std::to_string(int(sp->x)) + ", " +
                            std::to_string(int(sp->y)) + ")",
                        sp});
  return starts;
}

// What the car meets at a step of a drive, the first time it meets it.
struct DriveMeeting {
  int step;
  WorldGenPoint car;
  const GameObjectStub* source;  // null: lava
};

struct DrivePath {
  std::vector<WorldGenPoint> cars;  // the car at each step from the first
  std::vector<DriveMeeting> meetings;
};

// The drive's steps: the car at each, and what hurts where it first meets
// it (a source once, lava at every entry into it).
DrivePath Drive(const World& w, const std::vector<DamageBox>& sources, const DriveStart& start, float direction) {
  DrivePath path;
  DrivenCar car(w, start.car, direction);
  std::vector<bool> met(sources.size(), false);
  bool inLava = false;
  const std::vector<const GameObjectStub*> saves = w.OfType(kSavePoint);
  for (int step = 1; step <= static_cast<int>(kDriveSeconds * kFixedStepsPerSecond); ++step) {
    if (!car.DriveTo(CheckedDriveDistance(static_cast<float>(step) * kFixedStep))) break;
    const WorldGenPoint p = car.At();
    const bool atOtherSave = std::any_of(saves.begin(), saves.end(), [&](const GameObjectStub* sp) {
      return sp != start.savePoint && std::fabs(p.x - sp->x) < std::fabs(sp->sx) + kCarHalf &&
             std::fabs(p.y - sp->y) < std::fabs(sp->sy) + kCarHalf;
    });
    if (atOtherSave) break;
    path.cars.push_back(p);
    for (std::size_t i = 0; i < sources.size(); ++i)
      if (!met[i] && MeetsAt(sources[i], p)) {
        met[i] = true;
        path.meetings.push_back({step, p, sources[i].source});
      }
    const bool lava = LavaAtCar(w, p.x, p.y);
    if (lava && !inLava) path.meetings.push_back({step, p, nullptr});
    inLava = lava;
  }
  return path;
}

// Every hurt a drive meets with a sign in view of the place where it is met
// (a hurt with none is the first road's rules' to judge, and past them is
// taught) comes after one of those signs has been whole on screen for
// kReadSeconds, watched on each window with the cursor resting on the
// title's first button (where New Game and Continue leave it) or at the
// window's centre. Each hurt is named once for each start and key, with the
// least reading time any watch gave its signs.
void CheckNewcomerDrives(const World& w, const std::optional<FontDescription>& font, const Out& out) {
  if (!font) return;  // W34 names the font
  std::vector<std::pair<const GameObjectStub*, GameRect>> signs;
  for (const GameObjectStub* d : w.OfType(kTextDecal))
    if (DecalShows(*d)) signs.push_back({d, SignInk(*font, *d)});
  const std::vector<DamageBox> sources = DamageSources(w);
  static constexpr struct {
    float direction;
    const char* key;
  } kKeys[] = {{-1.0f, "A"}, {1.0f, "D"}};
  for (const DriveStart& start : DriveStarts(w)) {
    for (const auto& key : kKeys) {
      const DrivePath path = Drive(w, sources, start, key.direction);
      if (path.meetings.empty()) continue;
      // Per meeting: the longest any sign in view of it was read, least over the watches.
      std::vector<float> read(path.meetings.size(), kDriveSeconds);
      std::vector<const char*> windowOf(path.meetings.size(), "");
      for (const DriveWindow& win : kDriveWindows) {
        const gui::Place button = gui::TitleButton(0, win.width, win.height);
        const Vector2 cursors[] = {{button.x + 0.5f * button.w, button.y + 0.5f * button.h},
                                   {0.5f * win.width, 0.5f * win.height}};
        for (const Vector2& cursor : cursors) {
          ResetView view(win.width, win.height, cursor);
          std::vector<float> seen(signs.size(), 0.0f);
          std::size_t next = 0;
          for (std::size_t k = 0; k < path.cars.size() && next < path.meetings.size(); ++k) {
            const WorldGenPoint car = path.cars[k];
            const GameRect shown = view.Step({car.x, car.y});
            if (gui::ScreenFadeAlpha(0.0f, view.Seconds()) < kFadeReadable)
              for (std::size_t i = 0; i < signs.size(); ++i)
                if (WholeOnScreen(shown, signs[i].second)) seen[i] += kFixedStep;
            for (; next < path.meetings.size() && path.meetings[next].step == static_cast<int>(k) + 1; ++next) {
              const WorldGenPoint at = path.meetings[next].car;
              float best = -1.0f;
              for (std::size_t i = 0; i < signs.size(); ++i)
                if (InView(at.x, at.y, signs[i].first->x, signs[i].first->y)) best = std::max(best, seen[i]);
              if (best >= 0.0f && best < read[next]) {
                read[next] = best;
                windowOf[next] = win.name;
              }
            }
          }
        }
      }
      for (std::size_t m = 0; m < path.meetings.size(); ++m) {
        if (read[m] >= kReadSeconds) continue;
        const DriveMeeting& meeting = path.meetings[m];
        char when[160];
        std::snprintf(when, sizeof(when), " met %.1f s after %s with %s held, its sign whole on screen for only "
                      "%.1f s before (%s window)",
                      static_cast<double>(static_cast<float>(meeting.step) * kFixedStep), start.name.c_str(), key.key,
                      static_cast<double>(read[m]), windowOf[m]);
        if (meeting.source)
          out("W35", meeting.source->x, meeting.source->y, std::string("damage source") + when);
        else
          out("W35", meeting.car.x, meeting.car.y, std::string("lava") + when);
      }
    }
  }
}

// ---- signs clear of the HUD ----

// The windows the settled views are judged on: the drives' two, the 4:3 and
// 5:4 ones (letterboxed to the gameplay window) from 640 x 480 up, and a
// large one. Below 640 x 480 the HUD's boxes, drawn at a fixed size in
// pixels, cover a third of the view and more.
constexpr DriveWindow kHudWindows[] = {{"16:10", 1152, 720}, {"16:9", 1280, 720},
                                       {"4:3", 640, 480},     {"4:3 800 x 600", 800, 600},
                                       {"5:4", 1280, 1024},   {"1920 x 1080", 1920, 1080}};
// The view has settled this long after a level reset: the title's zoom ease
// is over and the aim's lag has run out.
inline constexpr float kSettleSeconds = 10.0f;

struct HudBox {
  const char* what;
  GameRect pixels;  // from the window's top-left, y down
};

// What the HUD draws where, in pixels of a window: the texts and icons down
// the left (size class 1 and up: the tanks at (15, 15), the energy, the
// missiles and the two counts down to the line at 111 in the 26 px font,
// the icons to 160), and the corner map (its cells 32 apart, drawn 16 about
// their centres, 2 n + 1 a side for size class n).
std::vector<HudBox> HudBoxes(int w, int h) {
  std::vector<HudBox> boxes;
  const int sizeClass = gui::SizeClass(w, h);
  if (sizeClass >= 1) boxes.push_back({"energy and missiles", {0.0f, 0.0f, 200.0f, 160.0f}});
  int bx = 0, by = 0;
  if (gui::CornerMapCentre(sizeClass, w, bx, by)) {
    const float r = 32.0f * static_cast<float>(sizeClass) + 16.0f;
    boxes.push_back({"corner map", {bx - r, by - r, bx + r, by + r}});
  }
  return boxes;
}

bool Overlap(const GameRect& a, const GameRect& b) {
  return a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY;
}

// Where the car stands still beside a barrier it drives into: both faces of
// every door but the arena's, and the side of every piece of weak or dig
// rock the car's box meets on a floor.
std::vector<WorldGenPoint> BarrierStops(const World& w) {
  std::vector<WorldGenPoint> stops;
  for (const GameObjectStub* d : w.OfType(kDoor)) {
    if (d->handle == kArenaDoorHandle) continue;
    for (const float side : {-1.0f, 1.0f}) {
      const float x = d->x + side * (std::fabs(d->sx) + kCarHalf + 1.0f);
      if (const std::optional<float> top = w.FloorBelow(x, d->y); top && !w.SolidAt(x, *top + kCarAboveFloor))
        stops.push_back({x, *top + kCarAboveFloor});
    }
  }
  for (int ty = 1; ty + 1 < kTiles; ++ty)
    for (int tx = 1; tx + 1 < kTiles; ++tx) {
      const GameTerrainTile& t = *w.Tile(tx, ty);
      const bool barrier = w.Weak(t.set1) || w.Set(t.set1).kind == TileSetKind_Dig;
      if (!barrier) continue;
      for (const int side : {-1, 1}) {
        if (w.Solid(w.Tile(tx + side, ty)->set1)) continue;
        const float x = side < 0 ? TileLow(tx) - kCarHalf - 0.5f : TileLow(tx + 1) + kCarHalf + 0.5f;
        const std::optional<float> top = w.FloorBelow(x, TileLow(ty) + kTile, 2.0f * kTile);
        // The car's box, 2 to 22 over its floor, meets the tile.
        if (!top || *top + 2.0f >= TileLow(ty) + kTile || *top + 22.0f <= TileLow(ty)) continue;
        const WorldGenPoint p{x, *top + kCarAboveFloor};
        if (std::none_of(stops.begin(), stops.end(),
                         [&](const WorldGenPoint& s) { return std::hypot(s.x - p.x, s.y - p.y) < kTile; }))
          stops.push_back(p);
      }
    }
  return stops;
}

// A sign is read at the place nearest to it, of those where the car stands
// still with the sign in view, in the view that settles over the car at
// rest: whole inside the gameplay window (clear of the letterbox bars and
// the screen's edges) and clear of the HUD's boxes, on every window, the
// cursor resting at the window's centre (one left on the title's button
// pulls the view down only until the hand moves it). Each sign is named once.
void CheckSignsClearOfHud(const World& w, const std::vector<WorldRoute>& routes,
                          const std::optional<FontDescription>& font, const Out& out) {
  if (!font) return;
  std::vector<WorldGenPoint> stops = StoppingPlaces(w, routes);
  for (const WorldGenPoint& p : BarrierStops(w)) stops.push_back(p);
  std::vector<std::pair<const GameObjectStub*, GameRect>> signs;
  for (const GameObjectStub* d : w.OfType(kTextDecal))
    if (DecalShows(*d)) signs.push_back({d, SignInk(*font, *d)});
  // Each sign is judged where it is read: at the stop nearest to it of
  // those it is in view of.
  std::map<const GameObjectStub*, WorldGenPoint> readAt;
  for (const auto& [d, ink] : signs) {
    float best = 0.0f;
    for (const WorldGenPoint& stop : stops) {
      const float r = std::hypot(stop.x - d->x, stop.y - d->y);
      if (InView(stop.x, stop.y, d->x, d->y) && (!readAt.count(d) || r < best)) {
        readAt[d] = stop;
        best = r;
      }
    }
  }
  std::set<const GameObjectStub*> named;
  for (const WorldGenPoint& stop : stops) {
    const bool readHere = std::any_of(readAt.begin(), readAt.end(), [&](const auto& r) {
      return r.second.x == stop.x && r.second.y == stop.y;
    });
    if (!readHere) continue;
    for (const DriveWindow& win : kHudWindows) {
      {
        ResetView view(win.width, win.height, Vector2(0.5f * win.width, 0.5f * win.height));
        GameRect shown;
        while (view.Seconds() < kSettleSeconds) shown = view.Step({stop.x, stop.y});
        const float vw = shown.maxX - shown.minX, vh = shown.maxY - shown.minY;
        const float aspect = static_cast<float>(win.width) / static_cast<float>(win.height);
        const float g = run_rules::ClampGameplayAspect(aspect);
        GameRect window = shown;
        if (aspect < g) {
          const float cut = 0.5f * (vh - vw / g);
          window.minY += cut;
          window.maxY -= cut;
        } else if (aspect > g) {
          const float cut = 0.5f * (vw - vh * g);
          window.minX += cut;
          window.maxX -= cut;
        }
        for (const auto& [d, ink] : signs) {
          if (named.count(d) || !readAt.count(d) || readAt[d].x != stop.x || readAt[d].y != stop.y) continue;
          std::string fault;
          if (!WholeOnScreen(window, ink)) fault = "cut by the screen's edge";
          for (const HudBox& b : HudBoxes(win.width, win.height)) {
            const GameRect hud{shown.minX + b.pixels.minX / win.width * vw, shown.maxY - b.pixels.maxY / win.height * vh,
                               shown.minX + b.pixels.maxX / win.width * vw, shown.maxY - b.pixels.minY / win.height * vh};
            if (fault.empty() && Overlap(hud, ink)) fault = std::string("over the HUD's ") + b.what;
          }
          if (fault.empty()) continue;
          named.insert(d);
          char where[160];
          std::snprintf(where, sizeof(where), " where the car stands still at (%.0f, %.0f), %s window",
                        static_cast<double>(stop.x), static_cast<double>(stop.y), win.name);
          out("W37", d->x, d->y, "sign " + fault + where);
        }
      }
    }
  }
}

// ---- no dead end without a word ----

// What the car holds at a drive's start: nothing at a new game; at a save
// point what the route leg nearest to it needs (the car came that way).
RouteUpgrades MeansAt(const DriveStart& start, const std::vector<WorldRoute>& routes) {
  RouteUpgrades means;
  if (!start.savePoint) return means;
  float best = 1e9f;
  ForEachRouteSample(routes, [&](const WorldRoute& r, float x, float y) {
    const float d = std::hypot(x - start.car.x, y - start.car.y);
    if (d < best) {
      best = d;
      means = {r.needsMissiles, r.needsLaser, r.needsBoosters, r.needsBoss};
    }
    return true;
  });
  return means;
}

// A barrier as a dead end: its tiles on the grid, and where its face lies.
struct DeadEnd {
  std::string what;
  WorldGenPoint at;
  std::vector<std::size_t> tiles;
};

// The barriers the means do not open: a door only a switch opens (the car
// shoots the door itself, not the switch, unless a sign tells it), a heavy
// door without missiles, dig rock and circle walls without the mining laser.
// Weak rock is none: the blaster every car carries breaks it.
std::vector<DeadEnd> ClosedBarriers(const World& w, const RouteUpgrades& means) {
  std::vector<DeadEnd> out;
  for (const GameObjectStub* d : w.OfType(kDoor)) {
    if (d->handle == kArenaDoorHandle) continue;
    const int kind = ScanInt(d->text);
    if (kind != 2 && !(kind == kHeavyDoorKind && !means.missiles)) continue;
    DeadEnd e{kind == 2 ? "door only a switch opens" : "heavy door", {d->x, d->y}, {}};
    const float hx = std::fabs(d->sx), hy = std::fabs(d->sy);
    for (int tx = TileOf(d->x - hx); tx <= TileOf(d->x + hx - 0.001f); ++tx)
      for (int ty = TileOf(d->y - hy); ty <= TileOf(d->y + hy - 0.001f); ++ty) e.tiles.push_back(Flood::Index(tx, ty));
    out.push_back(std::move(e));
  }
  if (!means.laser) {
    for (const Barrier& b : Barriers(w)) {
      if (!b.needsLaser) continue;
      DeadEnd e{b.what, b.parts.front(), {}};
      for (const WorldGenPoint& p : b.parts) e.tiles.push_back(Flood::Index(TileOf(p.x), TileOf(p.y)));
      out.push_back(std::move(e));
    }
    for (const GameObjectStub* c : w.OfType(kCircleWall)) {
      DeadEnd e{"circle wall", {c->x, c->y}, {}};
      const float r = std::fabs(c->sx);
      for (int tx = TileOf(c->x - r - 3); tx <= TileOf(c->x + r + 3); ++tx)
        for (int ty = TileOf(c->y - r - 3); ty <= TileOf(c->y + r + 3); ++ty) {
          const float d = std::hypot(TileLow(tx) + kTile / 2 - c->x, TileLow(ty) + kTile / 2 - c->y);
          if (std::fabs(d - r) <= kTile) e.tiles.push_back(Flood::Index(tx, ty));
        }
      out.push_back(std::move(e));
    }
  }
  return out;
}

// Where the world stops a car that a drive can bring there, a sign says why
// and what opens it: from a new game and from every save point, with what
// the car holds there, every barrier those means leave closed that the
// flood over open tiles reaches has a decal the picture shows in view from
// the place nearest to it where the car stands (the car's centre 12 over a
// floor). The win trigger ends the road and is no barrier. Each barrier is
// named once, with the first start that reaches it unsigned.
void CheckDeadEndsSigned(const World& w, const std::vector<WorldRoute>& routes, const Out& out) {
  const std::vector<const GameObjectStub*> decals = w.OfType(kTextDecal);
  std::set<std::string> named;
  for (const DriveStart& start : DriveStarts(w)) {
    const RouteUpgrades means = MeansAt(start, routes);
    Passage p;
    p.heavyDoorsOpen = means.missiles;
    p.digOpen = means.laser;
    p.ringsClosed = !means.laser;
    const Flood f = RunFlood(w, p, start.car.x, start.car.y);
    for (const DeadEnd& e : ClosedBarriers(w, means)) {
      const std::string key = e.what + std::to_string(e.at.x) + "," + std::to_string(e.at.y);
      if (named.count(key)) continue;
      // The places the car stands at beside the barrier, and the nearest one.
      std::optional<WorldGenPoint> stand;
      float nearest = 0.0f;
      for (std::size_t t : e.tiles) {
        const int tx = static_cast<int>(t % kTiles), ty = static_cast<int>(t / kTiles);
        for (int nx = tx - 2; nx <= tx + 2; ++nx)
          for (int ny = ty - 2; ny <= ty + 2; ++ny) {
            if (nx < 0 || ny < 0 || nx >= kTiles || ny >= kTiles || f.dist[Flood::Index(nx, ny)] < 0) continue;
            const float x = TileLow(nx) + kTile / 2, y = TileLow(ny) + kTile / 2;
            if (w.SolidAt(x, y)) continue;
            const std::optional<float> top = w.FloorBelow(x, y, kTile);
            if (!top) continue;
            const WorldGenPoint car{x, *top + kCarAboveFloor};
            const float d = std::hypot(car.x - (TileLow(tx) + kTile / 2), car.y - (TileLow(ty) + kTile / 2));
            if (!stand || d < nearest) {
              stand = car;
              nearest = d;
            }
          }
      }
      if (!stand) continue;
      const bool signed_ = std::any_of(decals.begin(), decals.end(), [&](const GameObjectStub* d) {
        return DecalShows(*d) && InView(stand->x, stand->y, d->x, d->y);
      });
      if (signed_) continue;
      named.insert(key);
      out("W36", e.at.x, e.at.y,
          e.what + " that " + start.name + " reaches (the car stopped at (" + std::to_string(int(stand->x)) + ", " +
              std::to_string(int(stand->y)) + ")) with no sign in view saying what opens it");
    }
  }
}

// Live objects per 3 x 3 patch window, so that the busiest step stays cheap.
inline constexpr int kEnemiesPerWindow = 16;
inline constexpr int kRecordsPerWindow = 160;

void CheckObjectBudget(const World& w, const Out& out) {
  int enemies[kW][kW] = {}, records[kW][kW] = {};
  for (const Placed& p : w.stubs) {
    ++records[p.col][p.row];
    if (IsEnemyType(p.stub->type)) ++enemies[p.col][p.row];
  }
  for (int c = 0; c < kW; ++c) {
    for (int r = 0; r < kW; ++r) {
      int e = 0, n = 0;
      for (int i = std::max(0, c - 1); i <= std::min(kW - 1, c + 1); ++i)
        for (int j = std::max(0, r - 1); j <= std::min(kW - 1, r + 1); ++j) {
          e += enemies[i][j];
          n += records[i][j];
        }
      if (e > kEnemiesPerWindow || n > kRecordsPerWindow)
        out("W27", kOrigin + (c + 0.5f) * kPatchSpan, kOrigin + (r + 0.5f) * kPatchSpan,
            std::to_string(e) + " enemies and " + std::to_string(n) + " records around patch");
    }
  }
}

}  // namespace

float CheckedDriveDistance(float seconds) {
  if (!(seconds > 0.0f)) return 0.0f;
  return kCheckedDriveSpeed * (seconds - kCheckedDriveEase * (1.0f - std::exp(-seconds / kCheckedDriveEase)));
}

ResetView::ResetView(int windowWidth, int windowHeight, Vector2 cursorPixels)
    : aspect(static_cast<float>(windowWidth) / static_cast<float>(windowHeight)),
      gameplayAspect(run_rules::ClampGameplayAspect(aspect)),
      cursor(cursorPixels.x / static_cast<float>(windowWidth), cursorPixels.y / static_cast<float>(windowHeight)) {}

float ResetView::Seconds() const { return static_cast<float>(steps * kFixedStepMs) / 1000.0f; }

GameRect ResetView::Step(const Vector2& car) {
  ++steps;
  // The camera follows the car with the focus the run rules set a step
  // before; then they ease the zoom and move the aim and the focus.
  const Vector2 centre = car + focus;
  const float zoom = run_rules::TitleZoom(Seconds());
  const GameRect rect = CameraViewRect(zoom, aspect, CameraWideningFactor(false, gameplayAspect, aspect));
  run_rules::AimInput in;
  in.mouseWorld = centre + Vector2((cursor.x - 0.5f) * (rect.maxX - rect.minX), (0.5f - cursor.y) * (rect.maxY - rect.minY));
  in.playerPosition = car;
  in.zoom = zoom;
  const Vector2 target = run_rules::AimTarget(in, gamepadAim);
  aimOffset = run_rules::StepAimOffset(aimOffset, target, gamepadAim);
  focus = run_rules::AimFocusOffset(aimOffset, zoom, gameplayAspect);
  return {centre.x + rect.minX, centre.y + rect.minY, centre.x + rect.maxX, centre.y + rect.maxY};
}

GameRect SignInk(const FontDescription& font, const GameObjectStub& decal) {
  Vector2 lo, hi;
  font.MeasureCentredBlock(DecalText(decal).c_str(), &lo, &hi);
  const float scale = 2.0f * std::fabs(decal.sy) / font.lineHeight;
  return {decal.x + lo.x * scale, decal.y + lo.y * scale, decal.x + hi.x * scale, decal.y + hi.y * scale};
}

bool WholeOnScreen(const GameRect& view, const GameRect& box) {
  // The camera's strict test of the box's corners as points; a translation
  // of both changes nothing, so world coordinates serve.
  return CircleInCameraRect(view, Vector2(box.minX, box.minY), 0.0f) &&
         CircleInCameraRect(view, Vector2(box.maxX, box.maxY), 0.0f);
}

std::string_view BuiltinFontDescription() {
  const std::span<const unsigned char> bytes = FindBuiltinResource(kGameFontFile);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<WorldViolation> CheckWorldBytes(std::span<const uint8_t> bytes, const std::vector<WorldRoute>& routes,
                                            std::string_view fontDescription) {
  std::vector<WorldViolation> list;
  const Out out{list};
  const WorldDecodeResult decoded = DecodeWorld(bytes, kDims);
  if (!decoded.HeaderAccepted()) {
    out("W1", 0, 0, "the world file's header is refused");
    return list;
  }
  const WorldSplitTableScope tables;
  const World w(decoded.world, decoded.findings);
  CheckHeader(w, decoded, out);
  CheckHandles(w, out);
  CheckRecords(w, out);
  CheckStart(w, out);
  CheckSkyBands(w, out);
  CheckTitle(w, out);
  CheckSavePoints(w, out);
  CheckUpgrades(w, out);
  CheckBoss(w, out);
  CheckArenaDoor(w, out);
  CheckArena(w, out);
  CheckWinTrigger(w, out);
  CheckGates(w, routes, out);
  CheckSwitches(w, out);
  CheckBorder(w, out);
  CheckLights(w, routes, out);
  CheckPhysicsBudget(w, out);
  CheckSlopes(w, out);
  CheckEnemyPlaces(w, out);
  CheckPickupKinds(w, out);
  CheckPlantMakers(w, out);
  CheckTextObjects(w, out);
  CheckSolidProps(w, routes, out);
  CheckSpeedBoosters(w, out);
  CheckNothingBuried(w, out);
  CheckObjectBudget(w, out);
  CheckEnemySpawners(w, out);
  CheckRobots(w, out);
  CheckHelpBlockShots(w, routes, out);
  CheckFirstLegWarnings(w, routes, out);
  const StartReach reach(w);
  CheckStartReachWarnings(w, routes, reach, out);
  CheckBarrierSigns(w, routes, reach, out);
  const std::optional<FontDescription> font = ReadFont(fontDescription, out);
  CheckSignsReadable(w, routes, font, out);
  CheckNewcomerDrives(w, font, out);
  CheckDeadEndsSigned(w, routes, out);
  CheckSignsClearOfHud(w, routes, font, out);
  return list;
}

std::vector<WorldViolation> CheckWorld(const WorldData& world, const std::vector<WorldRoute>& routes,
                                       std::string_view fontDescription) {
  const std::vector<uint8_t> bytes = EncodeWorld(world);
  return CheckWorldBytes(bytes, routes, fontDescription);
}

bool IsDamageSource(int type, const char* text) {
  if (type == kPlantMaker) return ScanInt(text) == kBurningPlants || ScanInt(text) == kCuttingPlants;
  return IsEnemyType(type);
}

std::string FormatViolation(const WorldViolation& v) {
  char place[64];
  std::snprintf(place, sizeof(place), " at (%.1f, %.1f): ", static_cast<double>(v.x), static_cast<double>(v.y));
  return v.rule + place + v.what;
}
