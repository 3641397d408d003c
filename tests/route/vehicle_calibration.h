// Measures what the real car can do, headless, through the booted game's
// loop: top speed on the flat start, the rise of a held jump with and
// without the boosters, and the steepest ramp of split tiles it climbs from
// a standstill. The route check feeds these to its search, so it follows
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

 private:
  void Restart();
  void StartAndSettle();
  bool ClimbsRamp(int quartersPerTile);
};
