#pragma once
// The route check: proves that the world can be finished by a car of given
// capabilities. A 20 x 20 box (the car with its wheels) moves over a grid of
// 5-unit cells: it drives along floors no steeper than the car climbs, falls
// freely, and jumps as high as the car rises (plain or with the boosters),
// moving at most one cell sideways per cell up or down while in the air;
// after the run-up it needs on a level floor it leaps level across as wide
// a gap as the car clears.
// Gates follow the upgrades held: heavy doors need missiles, dig rock the
// mining laser, circle walls the boss's death; switch-only doors, weak rock
// and lava stay closed. The capabilities come from the real vehicle
// (measured by the caller), never from figures written here.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/terrain/world_file_codec.h"
#include "tools/worldgen/world_generator.h"

struct RouteOccupancy;

struct VehicleCapabilities {
  float plainRise = 0.0f;    // highest rise of the car with a held plain jump
  float boostedRise = 0.0f;  // the same with the jump boosters
  float topSpeed = 0.0f;     // on flat ground, units per second
  float steepestSlope = 0.0f;  // rise per run it climbs from a standstill
  // The widest gap in a level floor it leaps with a plain jump at the lip,
  // after a run-up of 'gapRunUp' on that floor from a standstill.
  float gap = 0.0f;
  float gapRunUp = 0.0f;
};

struct RouteUpgrades {
  bool missiles = false;
  bool laser = false;
  bool boosters = false;
  bool bossDead = false;
};

struct RouteLeg {
  std::string name;
  bool reached = false;
  float length = 0.0f;   // path length in world units
  float seconds = 0.0f;  // at 70 % of the top speed
  WorldGenPoint end{};    // where the leg ended (the goal's cell, or the nearest reached)
};

class RouteMap {
 public:
  explicit RouteMap(const WorldData& world);

  // Searches from 'from' (a car centre) to any cell whose box centre lies
  // within 'reach' of 'to'.
  RouteLeg Search(const std::string& name, WorldGenPoint from, WorldGenPoint to, float reach,
                  const RouteUpgrades& upgrades, const VehicleCapabilities& caps) const;

  // The goals in the minimap's order: missile tank, mining laser, jump
  // boosters, the boss, then the arena's exit (the centre of the circle wall
  // in the boss's patch) and the win trigger; 'complete' is false when a
  // goal record is missing.
  struct Goals {
    WorldGenPoint start, tank, laser, boosters, boss, exit, win;
    bool complete = false;
  };
  Goals FindGoals() const;

 private:
  const WorldData& world;
  // Built once per set of upgrades.
  mutable std::map<int, std::shared_ptr<const RouteOccupancy>> occupancies;
};

// The six legs from the new-game start to the win trigger ("tank", "laser",
// "boosters", "boss", then with the boss dead "exit" out of the arena and
// "escape" from there to the trigger), and beside them the four gate checks
// (each goal out of reach without its upgrade), named "without missiles",
// "without laser", "without boosters", "boss alive".
struct GoalRouteReport {
  std::vector<RouteLeg> legs;
  std::vector<RouteLeg> gates;  // reached == true there is a fault
  // The way out after the boss's death: the last two legs together, against
  // the countdown that the death starts.
  float EscapeLength() const;
  float EscapeSeconds() const;
};
GoalRouteReport CheckGoalRoute(const WorldData& world, const VehicleCapabilities& caps);
