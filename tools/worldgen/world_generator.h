#pragma once
// The built-in world, generated deterministically (fixed seed, no clock):
// a solid border, caves and open ground, clearings with ground below at the
// fixed start positions, and pockets of diggable and weak rock.
#include <cstdint>
#include <vector>

#include "engine/terrain/world_file_codec.h"

struct WorldGenPoint {
  float x;
  float y;
};

// The places that must be open with ground below: the file's start, the
// new-game start and the title screen's position.
inline constexpr WorldGenPoint kWorldGenStart{0.0f, 1000.0f};
inline constexpr WorldGenPoint kWorldGenOpenPlaces[] = {
    {0.0f, 1000.0f}, {-890.0f, 2099.0f}, {2396.0f, 2411.0f}};

WorldData GenerateBuiltinWorld();
std::vector<uint8_t> GenerateBuiltinWorldBytes();
