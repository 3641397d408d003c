/*
 * Checks on a coarse grid that the car can drive from goal to goal, and that it cannot pass a gate
 * without the upgrade meant for it. CheckGoalRoute takes the goals from FindGoals and runs one
 * Search per leg, each starting where the last one ended. A search needs the solid samples for its
 * set of upgrades, which BuildOccupancy makes on first use and RouteMap then keeps. The search
 * itself spreads breadth first over cells where the car's box is free, with the height the car can
 * still climb as part of its state.
 */
#include "tools/worldgen/world_route.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>

#include "engine/terrain/terrain_tile.h"
#include "engine/terrain/tile_sets.h"
#include "game/scan_int.h"

namespace {

constexpr int kW = 32;
constexpr int kP = 16;
constexpr int kTiles = kW * kP;
constexpr float kTile = 10.0f;
constexpr float kOrigin = -2560.0f;
// Occupancy samples: four per tile side. Cells: box centres 5 apart, so a
// 20 x 20 box covers 8 x 8 samples.
constexpr float kSample = 2.5f;
constexpr int kSamples = kTiles * 4;
constexpr float kCell = 5.0f;
constexpr int kCells = kSamples / 2;
constexpr int kBoxHalfSamples = 4;
// Cells with their box wholly inside the world.
constexpr int kCellMin = kBoxHalfSamples / 2;
// Exclusive bound. Cells 2 to 1021 read sample edges 0 to 2046, inside the 2048 samples per side.
constexpr int kCellMax = kCells - kBoxHalfSamples / 2;

constexpr int kBossHandle = 17223;
constexpr int kArenaDoorHandle = 36984;
// The share of the top speed the drive time assumes.
constexpr float kDrivingShare = 0.7f;

// The boss's patch, whose circle wall closes the arena's exit.
constexpr int kBossPatchCol = 5;
constexpr int kBossPatchRow = 1;
constexpr float kPatchSpan = kTile * kP;

int PatchOf(float c) { return static_cast<int>(std::floor((c - kOrigin) / kPatchSpan)); }
float CellCentre(int i) { return kOrigin + static_cast<float>(i) * kCell; }
// Rounds to the nearest centre: 2102 gives cell 932, whose centre is 2100.
int CellOf(float c) { return static_cast<int>(std::lround((c - kOrigin) / kCell)); }

}  // namespace

// The solid samples for one set of upgrades, with prefix sums for box tests.
struct RouteOccupancy {
  std::vector<uint8_t> solid = std::vector<uint8_t>(static_cast<std::size_t>(kSamples) * kSamples, 0);
  // Prefix sums over 'solid', (kSamples + 1) squared.
  std::vector<int32_t> sum;

  // Marks each sample the box touches, both ends included, so an edge lying exactly on a sample
  // border also takes the sample beyond it. A box wholly outside the world leaves an empty range
  // and marks nothing.
  void Mark(float x0, float y0, float x1, float y1) {
    const int kx0 = std::max(0, static_cast<int>(std::floor((x0 - kOrigin) / kSample)));
    const int ky0 = std::max(0, static_cast<int>(std::floor((y0 - kOrigin) / kSample)));
    const int kx1 = std::min(kSamples - 1, static_cast<int>(std::floor((x1 - kOrigin) / kSample)));
    const int ky1 = std::min(kSamples - 1, static_cast<int>(std::floor((y1 - kOrigin) / kSample)));
    for (int ky = ky0; ky <= ky1; ++ky)
      for (int kx = kx0; kx <= kx1; ++kx) solid[static_cast<std::size_t>(ky) * kSamples + kx] = 1;
  }

  // Must run after the last Mark, since Free reads only the sums and would miss later marks. The
  // extra row and column of zeros spare the first samples a special case.
  void Finish() {
    const std::size_t n = kSamples + 1;
    sum.assign(n * n, 0);
    for (int y = 0; y < kSamples; ++y)
      for (int x = 0; x < kSamples; ++x)
        sum[(y + 1) * n + x + 1] = solid[static_cast<std::size_t>(y) * kSamples + x] + sum[y * n + x + 1] +
                                   sum[(y + 1) * n + x] - sum[y * n + x];
  }

  // The car's box at cell (i, j) touches nothing solid.
  bool Free(int i, int j) const {
    // Cells outside the range count as blocked, which keeps the lookups below in bounds and lets
    // the world's lower limit act as a floor.
    if (i < kCellMin || j < kCellMin || i >= kCellMax || j >= kCellMax) return false;
    const std::size_t n = kSamples + 1;
    const int x0 = 2 * i - kBoxHalfSamples, x1 = 2 * i + kBoxHalfSamples;
    const int y0 = 2 * j - kBoxHalfSamples, y1 = 2 * j + kBoxHalfSamples;
    return sum[y1 * n + x1] - sum[y0 * n + x1] - sum[y1 * n + x0] + sum[y0 * n + x0] == 0;
  }
};

const TileSetTable& Sets() {
  static const TileSetTable table = [] {
    TileSetTable t;
    BuildTileSetTable(t);
    FinishTileSetTable(t);
    return t;
  }();
  return table;
}

namespace {

// Lava blocks even with the laser, because its test comes first. The laser opens dig sets only;
// other solid sets stay closed whatever the upgrades.
bool Blocks(int set, const RouteUpgrades& u) {
  const TileSetInfo& info = Sets()[static_cast<std::size_t>(set & 255)];
  if (info.kind == TileSetKind_Lava) return true;  // passable, but it kills
  if (!(info.flags & TileSetFlag_Solid)) return false;
  return !(u.laser && info.kind == TileSetKind_Dig);
}

RouteOccupancy BuildOccupancy(const WorldData& world, const RouteUpgrades& u) {
  RouteOccupancy o;
  for (int tx = 0; tx < kTiles; ++tx) {
    for (int ty = 0; ty < kTiles; ++ty) {
      const WorldPatchData& p = world.patches[static_cast<std::size_t>(tx / kP + (ty / kP) * kW)];
      // The index stays within the first 16 columns, so only layer 0 can block the car.
      const GameTerrainTile& t = p.tiles[static_cast<std::size_t>(ty % kP + kP * (tx % kP))];
      const bool b1 = Blocks(t.set1, u), b2 = t.IsSplit() && Blocks(t.set2, u);
      if (!b1 && !b2) continue;
      for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
          // Sample centres lie at 1.25, 3.75, 6.25 and 8.75 within the tile. In a split tile each
          // one is tested against the set of the region it falls in.
          const Vector2 local{(static_cast<float>(a) + 0.5f) * kSample, (static_cast<float>(b) + 0.5f) * kSample};
          const bool second = t.IsSplit() && t.IsInSecondRegion(local);
          if (second ? b2 : b1)
            o.solid[static_cast<std::size_t>(ty * 4 + b) * kSamples + tx * 4 + a] = 1;
        }
      }
    }
  }
  for (const WorldPatchData& p : world.patches) {
    for (const GameObjectStub& s : p.stubs) {
      const float c = std::fabs(std::cos(s.angle)), n = std::fabs(std::sin(s.angle));
      // Half sizes of the upright box around the turned one: sx 10 and sy 40 at a quarter turn
      // give about 40 by 10.
      const float hx = c * std::fabs(s.sx) + n * std::fabs(s.sy), hy = n * std::fabs(s.sx) + c * std::fabs(s.sy);
      switch (s.type) {
        case 6: {  // doors
          const int kind = ScanInt(s.text);
          // The arena door ignores its text: it is open until the boss dies and shut afterwards,
          // so the escape has to leave another way. Of the other doors, kind 2 is shut for good,
          // kind 1 until missiles are held, and the rest count as open.
          const bool closed = s.handle == kArenaDoorHandle ? u.bossDead : kind == 2 || (kind == 1 && !u.missiles);
          if (closed) o.Mark(s.x - hx, s.y - hy, s.x + hx, s.y + hy);
          break;
        }
        case 3:  // statue
          o.Mark(s.x - 13, s.y - 15.5f, s.x + 13, s.y + 15.5f);
          break;
        case 21:  // balance block
          o.Mark(s.x - hx, s.y - hy, s.x + hx, s.y + hy);
          break;
        case 33:  // help block
          o.Mark(s.x - std::fabs(s.sx), s.y - std::fabs(s.sx), s.x + std::fabs(s.sx), s.y + std::fabs(s.sx));
          break;
        case 28: {  // circle walls: a band of segments until the boss dies
          if (u.bossDead) break;
          const float r = std::fabs(s.sx);
          // The angle step moves about 0.5 along the circle, well under a sample's 2.5, so the
          // band has no holes; radius 40 takes 503 steps. The floor of 1 avoids dividing by zero.
          for (float a = 0.0f; a < 6.2831855f; a += 0.5f / std::max(r, 1.0f))
            for (float d = r - 2.0f; d <= r + 2.0f; d += 1.0f)
              o.Mark(s.x + d * std::cos(a), s.y + d * std::sin(a), s.x + d * std::cos(a), s.y + d * std::sin(a));
          break;
        }
        default:
          break;
      }
    }
  }
  o.Finish();
  return o;
}

}  // namespace

RouteMap::RouteMap(const WorldData& w) : world(w) {}

RouteLeg RouteMap::Search(const std::string& name, WorldGenPoint from, WorldGenPoint to, float reach,
                          const RouteUpgrades& upgrades, const VehicleCapabilities& caps) const {
  // One bit per upgrade, so missiles with laser is key 3. Boosters change the climb but not the
  // occupancy; they still get their own entry.
  const int key = upgrades.missiles | upgrades.laser << 1 | upgrades.boosters << 2 | upgrades.bossDead << 3;
  std::shared_ptr<const RouteOccupancy>& cached = occupancies[key];
  if (!cached) {
    // The split tables must fit this world's tile size while BuildOccupancy asks which region a
    // sample is in; the old ones return at the end of the block.
    const WorldSplitTableScope tables;
    cached = std::make_shared<const RouteOccupancy>(BuildOccupancy(world, upgrades));
  }
  const RouteOccupancy& o = *cached;
  RouteLeg leg;
  leg.name = name;
  leg.end = from;
  const int rise = static_cast<int>(std::floor((upgrades.boosters ? caps.boostedRise : caps.plainRise) / kCell));
  const bool climbsSteps = caps.steepestSlope >= 0.99f;
  // Rounding goes against the car: a gap of 32 counts as 6 cells, a run-up of 32 as 7. A leap
  // needs the full run-up and an open cell with no floor ahead, stops at the first blocked cell,
  // and lands with no climb left.
  const int leapCells = static_cast<int>(std::floor(caps.gap / kCell));
  const int runUpCells = static_cast<int>(std::ceil(caps.gapRunUp / kCell));
  auto index = [](int i, int j) { return static_cast<std::size_t>(j) * kCells + i; };
  // The most climb left with which each cell has been reached, -1 for not yet.
  std::vector<int16_t> best(static_cast<std::size_t>(kCells) * kCells, -1);
  std::vector<float> length(best.size(), 0.0f);
  // Start in the nearest free cell.
  int si = CellOf(from.x), sj = CellOf(from.y);
  // Looks straight up only, at most 8 cells or 40 units. If that fails, the leg returns with its
  // end still at the starting point.
  for (int k = 0; k < 8 && !o.Free(si, sj); ++k) ++sj;
  if (!o.Free(si, sj)) return leg;
  std::deque<std::pair<int, int>> queue;
  best[index(si, sj)] = 0;
  queue.push_back({si, sj});
  float nearest = std::hypot(CellCentre(si) - to.x, CellCentre(sj) - to.y);
  auto push = [&](int i, int j, int r, float from, float step) {
    if (!o.Free(i, j)) return;
    const std::size_t k = index(i, j);
    // A cell is queued again only when reached with more climb left than before. That value is
    // bounded by the full rise, so the search ends. The length stays that of the first arrival.
    if (best[k] >= r) return;
    const bool first = best[k] < 0;
    best[k] = static_cast<int16_t>(r);
    if (first) length[k] = from + step;
    queue.push_back({i, j});
  };
  const float diagonal = kCell * std::sqrt(2.0f);
  // Level floor for the run-up behind cell (i, j), moving in direction s.
  auto runUp = [&](int i, int j, int s) {
    for (int m = 1; m <= runUpCells; ++m)
      if (!o.Free(i - s * m, j) || o.Free(i - s * m, j - 1)) return false;
    return true;
  };
  while (!queue.empty()) {
    const auto [i, j] = queue.front();
    queue.pop_front();
    const float x = CellCentre(i), y = CellCentre(j);
    const float d = std::hypot(x - to.x, y - to.y);
    const float g = length[index(i, j)];
    if (d < nearest) {
      nearest = d;
      leg.end = {x, y};
    }
    if (d <= reach) {
      leg.reached = true;
      leg.end = {x, y};
      leg.length = g;
      leg.seconds = g / (kDrivingShare * caps.topSpeed);
      return leg;
    }
    // Ground means the box would hit something one cell lower. Standing on it restores the full
    // rise, whatever climb the car arrived with.
    const bool grounded = !o.Free(i, j - 1);
    int r = best[index(i, j)];
    if (grounded) {
      r = rise;
      for (int s : {-1, 1}) {
        // Driving over an edge drops the climb to 0, so height cannot be gained in the air after
        // leaving the floor.
        push(i + s, j, o.Free(i + s, j - 1) ? 0 : rise, g, kCell);
        if (climbsSteps && !o.Free(i + s, j)) push(i + s, j + 1, rise, g, diagonal);
        push(i + s, j - 1, 0, g, diagonal);
        // The leap: level over open cells, as far as the car clears a gap.
        if (leapCells > 0 && o.Free(i + s, j - 1) && runUp(i, j, s))
          for (int k = 1; k <= leapCells && o.Free(i + s * k, j); ++k)
            push(i + s * k, j, 0, g, kCell * static_cast<float>(k));
      }
    }
    // Each cell upwards, straight or diagonal, costs one unit: a rise of 3 cells ends 15 units
    // above the floor.
    if (r > 0) {
      push(i, j + 1, r - 1, g, kCell);
      push(i - 1, j + 1, r - 1, g, diagonal);
      push(i + 1, j + 1, r - 1, g, diagonal);
    }
    // Falling is open from any cell but clears the climb, so the car must touch ground before it
    // can rise again.
    push(i, j - 1, 0, g, kCell);
    push(i - 1, j - 1, 0, g, diagonal);
    push(i + 1, j - 1, 0, g, diagonal);
  }
  // The goal was not reached: the end is the visited cell closest to it, and length and seconds
  // are not set here.
  return leg;
}

// Gathers the goals from the placed objects, one bit each in found; all six make 63. If an object
// occurs twice, the later one in patch order wins. Circle walls count as the exit only inside the
// boss's patch.
RouteMap::Goals RouteMap::FindGoals() const {
  Goals g;
  g.start = {world.header.startPosition.x, world.header.startPosition.y + 3.0f};
  int found = 0;
  for (const WorldPatchData& p : world.patches) {
    for (const GameObjectStub& s : p.stubs) {
      const WorldGenPoint at{s.x, s.y};
      if (s.type == 5) {
        const int kind = ScanInt(s.text);
        if (kind == 3) g.tank = at, found |= 1;
        if (kind == 5) g.laser = at, found |= 2;
        if (kind == 6) g.boosters = at, found |= 4;
      } else if (s.type == 25 && s.handle == kBossHandle) {
        g.boss = at, found |= 8;
      } else if (s.type == 30) {
        g.win = at, found |= 16;
      } else if (s.type == 28 && PatchOf(s.x) == kBossPatchCol && PatchOf(s.y) == kBossPatchRow) {
        g.exit = at, found |= 32;
      }
    }
  }
  g.complete = found == 63;
  return g;
}

GoalRouteReport CheckGoalRoute(const WorldData& world, const VehicleCapabilities& caps) {
  GoalRouteReport report;
  const RouteMap map(world);
  const RouteMap::Goals g = map.FindGoals();
  // A world lacking any goal gives a report with no legs and no gates, so callers must not index
  // into them unchecked.
  if (!g.complete) return report;
  // A pickup is collected within 13 of the car; the boss is met inside its
  // arena; the trigger's box is about 40 across.
  constexpr float kPickupReach = 12.0f;
  constexpr float kBossReach = 80.0f;
  constexpr float kTriggerReach = 20.0f;
  // The exit's ring spans the opening; its centre lies in it.
  constexpr float kExitReach = 10.0f;
  RouteUpgrades u;
  report.legs.push_back(map.Search("tank", g.start, g.tank, kPickupReach, u, caps));
  u.missiles = true;
  report.legs.push_back(map.Search("laser", report.legs.back().end, g.laser, kPickupReach, u, caps));
  u.laser = true;
  report.legs.push_back(map.Search("boosters", report.legs.back().end, g.boosters, kPickupReach, u, caps));
  u.boosters = true;
  report.legs.push_back(map.Search("boss", report.legs.back().end, g.boss, kBossReach, u, caps));
  // Set between the two searches because it changes the map: the circle walls vanish and the arena
  // door shuts.
  u.bossDead = true;
  report.legs.push_back(map.Search("exit", report.legs.back().end, g.exit, kExitReach, u, caps));
  report.legs.push_back(map.Search("escape", report.legs.back().end, g.win, kTriggerReach, u, caps));

  // Each goal out of reach from the previous one without its own upgrade.
  RouteUpgrades none;
  // Gates start at the goal's own position rather than at a leg's end, so they do not depend on
  // how the legs went. Here a leg that reaches its target means the gate does not hold.
  report.gates.push_back(map.Search("without missiles", g.tank, g.laser, kPickupReach, none, caps));
  RouteUpgrades missiles;
  missiles.missiles = true;
  report.gates.push_back(map.Search("without laser", g.laser, g.boosters, kPickupReach, missiles, caps));
  RouteUpgrades noBoosters = missiles;
  noBoosters.laser = true;
  report.gates.push_back(map.Search("without boosters", g.boosters, g.boss, kBossReach, noBoosters, caps));
  RouteUpgrades bossAlive = noBoosters;
  bossAlive.boosters = true;
  // Runs from the start with all three upgrades, leaving the living boss as the only thing in the
  // way.
  report.gates.push_back(map.Search("boss alive", g.start, g.win, kTriggerReach, bossAlive, caps));
  return report;
}

// The way out is the last two legs, exit and escape, so CheckGoalRoute must keep them at the end
// of the list.
float GoalRouteReport::EscapeLength() const {
  return legs.size() < 2 ? 0.0f : legs[legs.size() - 2].length + legs.back().length;
}

float GoalRouteReport::EscapeSeconds() const {
  return legs.size() < 2 ? 0.0f : legs[legs.size() - 2].seconds + legs.back().seconds;
}
