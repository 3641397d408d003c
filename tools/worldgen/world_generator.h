#pragma once
// The built-in world, built from the line-based source tools/worldgen/world.txt
// (compiled in, so the generator, its checker and the tests always read the
// same text). Ops apply in order and later ops win:
//   start x y
//   fill L set rect x0 y0 x1 y1        (corners on the tile grid)
//   fill L set poly x y x y ...        (counter-clockwise; vertices on quarter points)
//   carve L rect x0 y0 x1 y1 | carve L poly x y ...
//   border set n                      (outer ring of n tiles on layer 0)
//   obj TypeName handle x y angle sx sy "text"
//   route name [needs missiles|laser|boosters|boss ...] x y x y ...
// Tile sets are given by index or by quoted table name ("rock_red7 dig");
// object types by class name. Blank lines and lines starting with '#' are
// ignored. A polygon edge that alone crosses a tile splits it along the edge
// (the interior side takes the op's set, the other side keeps its material);
// other tiles the polygon touches are full or empty by their centre.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/terrain/world_file_codec.h"

struct WorldGenPoint {
  float x;
  float y;
};

// The new-game start (also the file's start) and the title screen's spot:
// both open with level ground just below.
inline constexpr WorldGenPoint kWorldGenStart{-890.0f, 2099.0f};
inline constexpr WorldGenPoint kWorldGenOpenPlaces[] = {{-890.0f, 2099.0f}, {2396.0f, 2411.0f}};

// A driving route through the world: car-centre points, and the upgrades
// (and the boss's death, "boss") the legs rely on to pass gates.
struct WorldRoute {
  std::string name;
  bool needsMissiles = false;
  bool needsLaser = false;
  bool needsBoosters = false;
  bool needsBoss = false;
  std::vector<WorldGenPoint> points;
};

// Builds the split tables for the world's tile size (10) while alive and
// then restores what was there, so a test binary that built them for
// another size keeps its tables.
class WorldSplitTableScope {
 public:
  WorldSplitTableScope();
  ~WorldSplitTableScope();
  WorldSplitTableScope(const WorldSplitTableScope&) = delete;
  WorldSplitTableScope& operator=(const WorldSplitTableScope&) = delete;

 private:
  float previous;
};

struct WorldBuild {
  WorldData world;
  std::vector<WorldRoute> routes;
  std::vector<std::string> errors;  // "line N: ..." for every rejected op
};

// Builds a world (dimensions 32 x 16 x 2) from source text.
WorldBuild BuildWorldFromSource(std::string_view source);
// The compiled-in world.txt.
std::string_view BuiltinWorldSource();

WorldBuild GenerateBuiltinWorldBuild();
WorldData GenerateBuiltinWorld();
std::vector<uint8_t> GenerateBuiltinWorldBytes();
