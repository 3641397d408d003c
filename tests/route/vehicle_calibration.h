// Measures what the real car can do, headless, through the booted game's
// loop: top speed on the flat start, the rise of a held jump with and
// without the boosters, the steepest ramp of split tiles it climbs from
// a standstill, and the widest gap in a flat floor it clears with a plain
// jump after a run-up. The route check feeds these to its search, so it follows
// the car whenever the car's numbers change.
#pragma once

#include "tests/support/booted_game.h"
#include "tools/worldgen/world_route.h"

class VehicleCalibration : public BootedGame {
 protected:
  // Every figure, each from a fresh new game.
  VehicleCapabilities Calibrate();

  float MeasureTopSpeed();
  float MeasureRise(bool boosters);
  // Rise per run of the steepest ramp (of 1, 0.5, 0.25 per tile) the
  // car drives up from a standstill; 0 when none.
  float MeasureSteepestSlope();
  // The widest gap (whole tiles) the car leaps with a plain jump at its lip
  // after a run-up of caps.gapRunUp from a standstill, landing level.
  float MeasureGap(float runUp);

 private:
  void Restart();
  bool ClimbsRamp(int quartersPerTile);
  bool ClearsGap(int tiles, float runUp);
  // The reset keeps tiles edited before it instead of reloading the world.
  void KeepEditedTerrain();
};
