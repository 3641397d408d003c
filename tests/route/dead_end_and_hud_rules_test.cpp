// The built-in world's dead ends and the signs over the HUD: a barrier the
// car cannot open with what it holds is signed where the car stops at it,
// and a sign read where the car stands still is whole on the screen and
// clear of the HUD. Each row puts back one place as it was before it was
// mended, or takes one sign away, and the checker names it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tools/worldgen/world_checker.h"
#include "tools/worldgen/world_generator.h"

namespace {

GameObjectStub* Record(WorldData& w, int handle) {
  for (WorldPatchData& p : w.patches)
    for (GameObjectStub& s : p.stubs)
      if (s.handle == handle) return &s;
  return nullptr;
}

void Remove(WorldData& w, int handle) {
  for (WorldPatchData& p : w.patches) p.stubs.remove_if([&](const GameObjectStub& s) { return s.handle == handle; });
}

struct Row {
  const char* name;
  std::function<void(WorldData&)> apply;
  const char* rule;
  float x, y;        // where the finding is
  const char* says;  // what it says of the place
};

TEST(DeadEndAndHudRules, EachPlaceAsItWasIsNamed) {
  const WorldBuild build = GenerateBuiltinWorldBuild();
  ASSERT_TRUE(build.errors.empty());
  {
    const std::vector<WorldViolation> found = CheckWorld(build.world, build.routes);
    std::string all;
    for (const WorldViolation& v : found) all += FormatViolation(v) + "\n";
    ASSERT_TRUE(found.empty()) << all;
  }
  const Row rows[] = {
      {"the grey gate at the west hall's end without its sign", [](WorldData& w) { Remove(w, 37107); }, "W36",
       -2340.0f, 1800.0f, "door only a switch opens"},
      {"the glowing rock west of the shaft without its sign", [](WorldData& w) { Remove(w, 37108); }, "W36",
       -165.0f, -945.0f, "dig rock"},
      {"the ring round the cavern's tank without its sign", [](WorldData& w) { Remove(w, 37109); }, "W36", 2250.0f,
       -1280.0f, "circle wall"},
      {"the cracked rock's sign where it was, cut at the left edge",
       [](WorldData& w) {
         GameObjectStub* s = Record(w, 37104);
         s->x = 2330.0f;
         s->y = 1022.0f;
         s->sy = 5.0f;
       },
       "W37", 2330.0f, 1022.0f, "cut by the screen's edge"},
      {"the second save point's sign where it was, over the energy",
       [](WorldData& w) { Record(w, 37105)->y = 425.0f; }, "W37", 1640.0f, 425.0f,
       "over the HUD's energy and missiles"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WorldData world = build.world;
    row.apply(world);
    const std::vector<WorldViolation> found = CheckWorld(world, build.routes);
    std::string all;
    bool named = false;
    for (const WorldViolation& v : found) {
      all += FormatViolation(v) + "\n";
      named |= v.rule == row.rule && std::fabs(v.x - row.x) < 1.0f && std::fabs(v.y - row.y) < 1.0f &&
               v.what.find(row.says) != std::string::npos;
    }
    EXPECT_TRUE(named) << "no " << row.rule << " at (" << row.x << ", " << row.y << ") saying \"" << row.says
                       << "\"; found:\n"
                       << all;
  }
}

}  // namespace
