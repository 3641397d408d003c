#pragma once
// The generator's catalogue: every texture image it writes, by the name the
// game registers it under.
#include <functional>
#include <string>
#include <vector>

#include "tools/texgen/raster.h"

namespace texgen {

struct Asset {
  std::string name;  // file name without ".png"
  int w, h;
  std::function<Image()> make;
};

// Particles, lights, sky and screen overlays.
void AddEffectTextures(std::vector<Asset>& out);
// The car, enemies, pickups, props and the boss.
void AddActorTextures(std::vector<Asset>& out);
// 64 x 64 terrain materials and their emissive maps.
void AddTileTextures(std::vector<Asset>& out);

}  // namespace texgen
