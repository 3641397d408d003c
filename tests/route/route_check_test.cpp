// The route check on the built-in world: the car's capabilities measured
// from the real vehicle, then a search for the car's box from the new-game
// start through every goal in the minimap's order, each gate passable only
// with its upgrade, and the escape well inside the countdown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/terrain/terrain_tile.h"
#include "engine/terrain/world_file_codec.h"
#include "game/enemies/boss_enemy.h"
#include "tests/route/vehicle_calibration.h"
#include "tools/worldgen/world_generator.h"
#include "tools/worldgen/world_route.h"

namespace {

// The escape's drive time at 70 % of the top speed, from where the boss
// dies out of the arena to the win trigger: half the countdown its death
// starts, leaving the other half for fights and mistakes.
constexpr float kEscapeSecondsGoal = BossEnemy::kCountdownSeconds / 2.0f;

class RouteCheck : public VehicleCalibration {
 protected:
  // Measured once per run of the binary; every test searches with the same car.
  const VehicleCapabilities& Capabilities() {
    static bool measured = false;
    static VehicleCapabilities caps;
    if (!measured) {
      caps = Calibrate();
      measured = true;
      std::printf("car: top speed %.1f, plain jump rise %.1f, boosted rise %.1f, steepest slope %.2f, "
                  "gap %.0f after a run-up of %.0f\n",
                  static_cast<double>(caps.topSpeed), static_cast<double>(caps.plainRise),
                  static_cast<double>(caps.boostedRise), static_cast<double>(caps.steepestSlope),
                  static_cast<double>(caps.gap), static_cast<double>(caps.gapRunUp));
    }
    return caps;
  }
};

GameTerrainTile& TileAt(WorldData& w, float x, float y) {
  const int tx = static_cast<int>(std::floor((x + 2560.0f) / 10.0f));
  const int ty = static_cast<int>(std::floor((y + 2560.0f) / 10.0f));
  return w.patches[static_cast<std::size_t>(tx / 16 + (ty / 16) * 32)]
      .tiles[static_cast<std::size_t>(ty % 16 + 16 * (tx % 16))];
}

void FillRock(WorldData& w, float x0, float y0, float x1, float y1) {
  for (float x = x0 + 5; x < x1; x += 10)
    for (float y = y0 + 5; y < y1; y += 10) TileAt(w, x, y) = GameTerrainTile{0, 18, 0, 0};
}

void CarveRock(WorldData& w, float x0, float y0, float x1, float y1) {
  for (float x = x0 + 5; x < x1; x += 10)
    for (float y = y0 + 5; y < y1; y += 10) TileAt(w, x, y) = GameTerrainTile{};
}

TEST_F(RouteCheck, TheCarRisesHigherWithTheBoostersAndClimbsTheSteepestFloors) {
  const VehicleCapabilities& caps = Capabilities();
  EXPECT_GT(caps.topSpeed, 0.0f);
  EXPECT_GT(caps.boostedRise, caps.plainRise);
  // Floors of the world keep to one per tile; the car must climb them.
  EXPECT_GE(caps.steepestSlope, 1.0f);
}

TEST_F(RouteCheck, TheWorldCanBeFinishedInGoalOrder) {
  const VehicleCapabilities caps = Capabilities();

  const WorldData world = GenerateBuiltinWorld();
  const GoalRouteReport report = CheckGoalRoute(world, caps);
  ASSERT_EQ(report.legs.size(), 6u) << "a goal record is missing";
  for (const RouteLeg& leg : report.legs) {
    std::printf("leg %-9s %s length %7.1f, %5.1f s\n", leg.name.c_str(), leg.reached ? "reached," : "BLOCKED,",
                static_cast<double>(leg.length), static_cast<double>(leg.seconds));
    EXPECT_TRUE(leg.reached) << "leg " << leg.name << " blocked; nearest reach (" << leg.end.x << ", " << leg.end.y
                             << ")";
  }
  std::printf("escape from the boss: length %.1f, %.1f s at 70 %% of the top speed, countdown %.0f s\n",
              static_cast<double>(report.EscapeLength()), static_cast<double>(report.EscapeSeconds()),
              static_cast<double>(BossEnemy::kCountdownSeconds));
  EXPECT_LT(report.EscapeSeconds(), kEscapeSecondsGoal);
  for (const RouteLeg& gate : report.gates)
    EXPECT_FALSE(gate.reached) << "goal reachable " << gate.name << " at (" << gate.end.x << ", " << gate.end.y
                               << ")";
}

}  // namespace

namespace {

// One fault per row; the check names the blocked leg or the open gate.
TEST_F(RouteCheck, EachBrokenWorldFailsWhereItIsBroken) {
  struct Case {
    const char* name;
    std::function<void(WorldData&)> apply;
    const char* blockedLeg;  // the first blocked leg, or nullptr
    const char* openGate;    // or nullptr
  };
  // Pits in the ridge the first leg drives, a run-up east of the start:
  // one as wide as the measured gap less two tiles (no hop from the lip
  // spans it, the leap does), one two tiles wider than the gap.
  const float gap = Capabilities().gap;
  auto pit = [](float width) {
    return [width](WorldData& w) { CarveRock(w, 0, 1890, width, 2090); };
  };
  const Case cases[] = {
      {"a pit just narrower than the car's gap", pit(gap - 20), nullptr, nullptr},
      {"a pit just wider than the car's gap", pit(gap + 20), "tank", nullptr},
      {"the arena's opening to the exit chamber filled",
       [](WorldData& w) { FillRock(w, -1760, -2270, -1700, -2240); }, "exit", nullptr},
      {"the escape ledges carved away",
       [](WorldData& w) { CarveRock(w, -1960, -2250, -1700, -1800); FillRock(w, -1960, -2250, -1700, -2240); },
       "escape", nullptr},
      {"the booster pit's wall raised to the corridor's ceiling",
       [](WorldData& w) { FillRock(w, -800, -1170, -790, -1090); }, "boss", nullptr},
      {"the rise lowered to a plain jump",
       [](WorldData& w) { FillRock(w, -800, -1270, -700, -1220); }, nullptr, "without boosters"},
      {"a hole round the dig wall",
       [](WorldData& w) { CarveRock(w, -220, -870, -140, -860); CarveRock(w, -230, -960, -130, -860); },
       nullptr, "without laser"},
  };
  const WorldData built = GenerateBuiltinWorld();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldData world = built;
    c.apply(world);
    const GoalRouteReport report = CheckGoalRoute(world, Capabilities());
    ASSERT_EQ(report.legs.size(), 6u);
    // Each leg starts where the one before ended, so the legs after a
    // blocked one are blocked too.
    bool blocked = false;
    for (const RouteLeg& leg : report.legs) {
      blocked |= c.blockedLeg && leg.name == c.blockedLeg;
      EXPECT_EQ(leg.reached, !blocked) << leg.name;
    }
    for (const RouteLeg& gate : report.gates)
      EXPECT_EQ(gate.reached, c.openGate && gate.name == c.openGate) << gate.name;
  }
}

}  // namespace
