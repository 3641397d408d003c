#include "tools/worldgen/world_generator.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr WorldDims kDims{32, 16, 2};
constexpr int kTiles = 32 * 16;  // tiles per world side
constexpr float kTile = 10.0f;
constexpr float kOrigin = -2560.0f;
constexpr int kBorder = 4;  // solid tiles along every edge

// Materials (tile-set indices).
constexpr uint8_t kRockGrey = 17, kRockBlue = 14, kRockRed = 18, kSoil = 24;
constexpr uint8_t kGreyBack = 79;
constexpr uint8_t kDigSets[] = {20, 34, 43, 44, 46};
constexpr uint8_t kWeakSets[] = {65, 66, 67};

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float Lattice(int x, int y, uint32_t seed) {
  return static_cast<float>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) & 0xFFFF) /
         65535.0f;
}

// Smooth value noise in 0..1 with the given cell size in tiles.
float ValueNoise(int tx, int ty, int cell, uint32_t seed) {
  const int cx = tx / cell, cy = ty / cell;
  const float fx = static_cast<float>(tx % cell) / static_cast<float>(cell);
  const float fy = static_cast<float>(ty % cell) / static_cast<float>(cell);
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = Lattice(cx, cy, seed), b = Lattice(cx + 1, cy, seed);
  const float c = Lattice(cx, cy + 1, seed), d = Lattice(cx + 1, cy + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

int ToTile(float world) { return static_cast<int>(std::floor((world - kOrigin) / kTile)); }

struct Grid {
  std::vector<uint8_t> solid = std::vector<uint8_t>(kTiles * kTiles);  // material or 0
  uint8_t& At(int tx, int ty) { return solid[static_cast<std::size_t>(ty * kTiles + tx)]; }
  uint8_t Get(int tx, int ty) const {
    if (tx < 0 || ty < 0 || tx >= kTiles || ty >= kTiles) return kRockGrey;
    return solid[static_cast<std::size_t>(ty * kTiles + tx)];
  }
};

void FillRect(Grid& g, int x0, int y0, int x1, int y1, uint8_t value) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (x >= kBorder && y >= kBorder && x < kTiles - kBorder && y < kTiles - kBorder) g.At(x, y) = value;
}

GameTerrainTile& TileOf(WorldData& world, int tx, int ty, int layer) {
  const int p = kDims.patchSize;
  WorldPatchData& patch = world.patches[static_cast<std::size_t>(tx / p + (ty / p) * kDims.gridWidth)];
  return patch.tiles[static_cast<std::size_t>(ty % p + p * (tx % p + p * layer))];
}

void AddStub(WorldData& world, int type, float x, float y, float sx, float sy, int handle,
             const char* text) {
  GameObjectStub s;
  s.type = type;
  s.x = x;
  s.y = y;
  s.angle = 0.0f;
  s.sx = sx;
  s.sy = sy;
  s.handle = handle;
  std::snprintf(s.text, sizeof(s.text), "%s", text);
  const int col = static_cast<int>(std::floor((x - kOrigin) / (kTile * kDims.patchSize)));
  const int row = static_cast<int>(std::floor((y - kOrigin) / (kTile * kDims.patchSize)));
  world.patches[static_cast<std::size_t>(col + row * kDims.gridWidth)].stubs.push_back(s);
}

}  // namespace

WorldData GenerateBuiltinWorld() {
  WorldData world;
  world.Reset(kDims);
  Grid g;

  // Caves: solid rock where two octaves of noise are high; the top quarter
  // of the world is mostly open.
  for (int ty = 0; ty < kTiles; ++ty) {
    for (int tx = 0; tx < kTiles; ++tx) {
      const bool border = tx < kBorder || ty < kBorder || tx >= kTiles - kBorder || ty >= kTiles - kBorder;
      const float n = 0.65f * ValueNoise(tx, ty, 24, 1) + 0.35f * ValueNoise(tx, ty, 8, 2);
      const float openness = ty > 400 ? 0.12f * static_cast<float>(ty - 400) / 112.0f : 0.0f;
      if (!border && n < 0.52f + openness) continue;
      uint8_t material = kRockGrey;
      if (ty < 150) material = kRockRed;
      else if (ty < 300) material = kRockBlue;
      const float pocket = ValueNoise(tx, ty, 6, 3);
      if (!border && pocket > 0.78f) {
        const uint32_t pick = Hash(static_cast<uint32_t>(tx / 6), static_cast<uint32_t>(ty / 6), 4);
        material = (pick & 1) ? kDigSets[(pick >> 1) % 5] : kWeakSets[(pick >> 1) % 3];
      }
      g.At(tx, ty) = material;
    }
  }

  // Clearings with a floor of soil at the fixed places.
  for (const WorldGenPoint& p : kWorldGenOpenPlaces) {
    const int cx = ToTile(p.x), cy = ToTile(p.y);
    FillRect(g, cx - 10, cy - 3, cx + 10, cy + 8, 0);
    FillRect(g, cx - 12, cy - 7, cx + 12, cy - 4, kSoil);
  }

  // Tiles: layer 0 from the grid, slopes where a corner is exposed; layer 1
  // a background wall behind open cave space below the surface.
  for (int ty = 0; ty < kTiles; ++ty) {
    for (int tx = 0; tx < kTiles; ++tx) {
      const uint8_t m = g.Get(tx, ty);
      GameTerrainTile& front = TileOf(world, tx, ty, 0);
      if (m) {
        front.set1 = m;
        const bool openUp = !g.Get(tx, ty + 1), openDown = !g.Get(tx, ty - 1);
        const bool openLeft = !g.Get(tx - 1, ty), openRight = !g.Get(tx + 1, ty);
        if (openUp && openLeft && !openDown && !openRight)
          front.split = 0x80;  // solid lower-right triangle
        else if (openUp && openRight && !openDown && !openLeft)
          front.split = 0xC4;  // solid lower-left triangle
      } else if (ty < 420) {
        TileOf(world, tx, ty, 1).set1 = kGreyBack;
      }
    }
  }

  // A few placed objects, each stored in the patch that holds its position.
  int handle = 20001;
  const WorldGenPoint s0 = kWorldGenOpenPlaces[0], s1 = kWorldGenOpenPlaces[1];
  AddStub(world, 37, s0.x, s0.y + 40.0f, 20.0f, 5.0f, handle++, "Built-in world\\nmade by worldgen");
  AddStub(world, 20, s1.x + 40.0f, s1.y + 5.0f, 5.0f, 5.0f, handle++, "");
  AddStub(world, 1, s0.x - 50.0f, s0.y + 5.0f, 5.0f, 5.0f, handle++, "");
  AddStub(world, 34, s1.x, s1.y + 60.0f, 5.0f, 5.0f, handle++, "200 1 1 1");
  world.header.startPosition = {kWorldGenStart.x, kWorldGenStart.y};
  world.header.nextObjectHandle = handle;
  return world;
}

std::vector<uint8_t> GenerateBuiltinWorldBytes() { return EncodeWorld(GenerateBuiltinWorld()); }
