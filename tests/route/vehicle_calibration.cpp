#include "tests/route/vehicle_calibration.h"

#include <algorithm>
#include <cmath>

#include "engine/terrain/game_terrain.h"
#include "engine/terrain/terrain_tile.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "tests/support/player_actions.h"

namespace {

// The start's soil floor and the open flat ground east of it.
constexpr float kGroundTop = 2090.0f;
constexpr float kRampX0 = -850.0f;
constexpr int kRampTiles = 8;
constexpr float kTileSide = 10.0f;
// Steps: a settle of about 1.5 s, a drive of 5 s, a jump's whole flight.
constexpr int kSettleSteps = 90;
constexpr int kDriveSteps = 290;
constexpr int kFlightSteps = 200;
// The gap: carved this deep into the flat ground east of the start, so a car
// that falls in stays below the floor; the plain jump is held from when the
// car's centre is this far before the lip; the leap counts once the car is
// this far past the far lip with its centre never below the floor's top.
// Gaps are tried up to the widest that stays clear of the first leg's help
// blocks overhead.
constexpr int kGapDepthTiles = 10;
constexpr float kJumpLead = 10.0f;
constexpr float kLandedPast = 30.0f;
constexpr int kWidestGapTiles = 48;
constexpr int kLeapSteps = 400;
// The run-up of the gap: one patch from a standstill. The route search asks
// for the same run-up on a level floor before it lets the car leap.
constexpr float kGapRunUp = 160.0f;

Vector2 CarPosition() { return g_player->GetXFormWorld().GetPosition(); }

}  // namespace

void VehicleCalibration::Restart() {
  held.clear();
  TearDown();
  SetUp();
}

float VehicleCalibration::MeasureTopSpeed() {
  LeaveTitleAndSettle(kSettleSteps);
  if (!g_player) return 0.0f;
  float top = 0.0f;
  Hold(kActionForward);
  for (int i = 0; i < kDriveSteps; ++i) {
    Step();
    top = std::max(top, g_player->GetVelocity().x);
  }
  Release(kActionForward);
  return top;
}

float VehicleCalibration::MeasureRise(bool boosters) {
  LeaveTitleAndSettle(kSettleSteps);
  if (!g_player) return 0.0f;
  g_player->hasJumpBoosters = boosters;
  const float y0 = CarPosition().y;
  float top = y0;
  Hold(kActionJump);
  for (int i = 0; i < kFlightSteps; ++i) {
    Step();
    top = std::max(top, CarPosition().y);
  }
  Release(kActionJump);
  return top - y0;
}

// A ramp rising 'quartersPerTile' (1, 2 or 4) quarter tiles per tile east of the start,
// in the ground's own material, then a flat top; the car starts 40 before it.
bool VehicleCalibration::ClimbsRamp(int quartersPerTile) {
  int tx0 = 0, ty = 0;
  if (!g_terrain->WorldToTile(Vector2(kRampX0 + 1, kGroundTop + 1), tx0, ty)) return false;
  const int soil = g_terrain->GetTileSetAtPos(Vector2(kRampX0 + 1, kGroundTop - 5), 0);
  const int topQuarters = kRampTiles * quartersPerTile;
  for (int i = 0; i < kRampTiles + 12; ++i) {
    const int entry = std::min(i * quartersPerTile, topQuarters);
    const int rise = i < kRampTiles ? quartersPerTile : 0;
    for (int r = 0; r < entry / 4; ++r) {
      GameTerrainTile* full = g_terrain->GetTileByCoords(tx0 + i, ty + r, 0);
      *full = GameTerrainTile{};
      full->set1 = static_cast<uint8_t>(soil);
    }
    if (entry % 4 == 0 && rise == 0) continue;
    GameTerrainTile* t = g_terrain->GetTileByCoords(tx0 + i, ty + entry / 4, 0);
    *t = GameTerrainTile{};
    // Border points in quarters: the left side runs up 0..4, the right side down 12..8.
    t->SetAB(entry % 4, 12 - (entry % 4 + rise));
    t->set1 = static_cast<uint8_t>(soil);
    t->set2 = 0;
  }
  KeepEditedTerrain();
  LeaveTitleAndSettle(kSettleSteps);
  if (!g_player) return false;
  const float topY = kGroundTop + 2.5f * static_cast<float>(topQuarters);
  const float topX = kRampX0 + kTileSide * kRampTiles;
  Hold(kActionForward);
  bool climbed = false;
  for (int i = 0; i < kDriveSteps && !climbed; ++i) {
    Step();
    const Vector2 p = CarPosition();
    climbed = p.x > topX + 20.0f && p.y > topY;
  }
  Release(kActionForward);
  return climbed;
}

void VehicleCalibration::KeepEditedTerrain() {
  saved.Save(g_autoSaveTerrain);
  g_autoSaveTerrain = false;
}

// A gap of 'tiles' tiles in the start's ground, its lip 'runUp' east of where
// the new game puts the car.
bool VehicleCalibration::ClearsGap(int tiles, float runUp) {
  const float lipX = control->GetCurrentSave().savePositionX + runUp;
  int tx0 = 0, ty = 0;
  if (!g_terrain->WorldToTile(Vector2(lipX, kGroundTop - 1), tx0, ty)) return false;
  for (int i = 0; i < tiles; ++i)
    for (int r = 0; r < kGapDepthTiles; ++r)
      if (GameTerrainTile* t = g_terrain->GetTileByCoords(tx0 + i, ty - r, 0)) *t = GameTerrainTile{};
  KeepEditedTerrain();
  LeaveTitleAndSettle(kSettleSteps);
  if (!g_player) return false;
  const float lip = g_terrain->TileToWorld(tx0, ty).x;
  const float far = lip + kTileSide * static_cast<float>(tiles);
  Hold(kActionForward);
  for (int i = 0; i < kLeapSteps; ++i) {
    const Vector2 p = CarPosition();
    if (p.y < kGroundTop) break;
    if (p.x > far + kLandedPast) return true;
    if (p.x > lip - kJumpLead && p.x < far) Hold(kActionJump);
    else Release(kActionJump);
    Step();
  }
  return false;
}

float VehicleCalibration::MeasureGap(float runUp) {
  // The widest width that clears, by halving: a wider gap is never easier.
  int cleared = 0, failed = kWidestGapTiles + 1;
  while (failed - cleared > 1) {
    const int tiles = (cleared + failed) / 2;
    (ClearsGap(tiles, runUp) ? cleared : failed) = tiles;
    Restart();
  }
  return kTileSide * static_cast<float>(cleared);
}

float VehicleCalibration::MeasureSteepestSlope() {
  // Quarter counts that divide a tile, so each ramp tile holds one edge.
  for (int quarters : {4, 2, 1}) {
    if (ClimbsRamp(quarters)) return static_cast<float>(quarters) / 4.0f;
    Restart();
  }
  return 0.0f;
}

VehicleCapabilities VehicleCalibration::Calibrate() {
  VehicleCapabilities caps;
  caps.topSpeed = MeasureTopSpeed();
  Restart();
  caps.plainRise = MeasureRise(false);
  Restart();
  caps.boostedRise = MeasureRise(true);
  Restart();
  caps.steepestSlope = MeasureSteepestSlope();
  Restart();
  caps.gapRunUp = kGapRunUp;
  caps.gap = MeasureGap(kGapRunUp);
  return caps;
}
