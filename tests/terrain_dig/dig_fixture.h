#pragma once
// Shared set-up of the digging tests: world geometry T = 10, P = 16, W = 2
// with split tables built for it, restored (tables rebuilt) afterwards; and a
// real physics world holding a small terrain, with a counting cache sink.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/terrain/game_terrain.h"
#include "engine/terrain/terrain_tile.h"
#include "engine/terrain/tile_sets.h"
#include "tests/physics/physics_fixture.h"
#include "tests/terrain/terrain_test_support.h"

// Tile sets the tests use.
constexpr uint8_t kClear = 0;   // not solid
constexpr uint8_t kRock = 17;   // solid, not weak
constexpr uint8_t kDig4 = 20;   // weak, kind 4
constexpr uint8_t kWeak5 = 65;  // weak, kind 5
constexpr uint8_t kWeak5b = 66; // weak, kind 5
constexpr uint8_t kLava = 9;    // not solid

inline GameTerrainTile Word(int split, int set1, int set2, int atlas = 0) {
  GameTerrainTile w;
  w.split = static_cast<uint8_t>(split);
  w.set1 = static_cast<uint8_t>(set1);
  w.set2 = static_cast<uint8_t>(set2);
  w.atlas = static_cast<uint8_t>(atlas);
  return w;
}

inline std::ostream& operator<<(std::ostream& os, const GameTerrainTile& w) {
  return os << "[0x" << std::hex << int(w.split) << std::dec << ", " << int(w.set1) << ", "
            << int(w.set2) << ", " << int(w.atlas) << "]";
}

// Sets the geometry for the test and puts the previous one back.
class DigGeometry {
 public:
  DigGeometry() {
    gridWidth = GameTerrain::gridWidth;
    patchSize = GameTerrain::patchSize;
    layerCount = GameTerrain::layerCount;
    tileSize = GameTerrain::tileSize;
    GameTerrain::gridWidth = 2;
    GameTerrain::patchSize = 16;
    GameTerrain::layerCount = 2;
    GameTerrain::tileSize = 10.0f;
    GameTerrain::InitSplitTables();
  }
  ~DigGeometry() {
    GameTerrain::gridWidth = gridWidth;
    GameTerrain::patchSize = patchSize;
    GameTerrain::layerCount = layerCount;
    GameTerrain::tileSize = tileSize;
    if (tileSize > 0.0f) GameTerrain::InitSplitTables();
  }

 private:
  int gridWidth, patchSize, layerCount;
  float tileSize;
};

class TileGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override { geometry = std::make_unique<DigGeometry>(); }
  void TearDown() override { geometry.reset(); }
  std::unique_ptr<DigGeometry> geometry;
};

struct CountingCacheSink : TerrainCacheSink {
  std::vector<GameTerrainPatch*> rebuilt;
  void RebuildPatchCache(GameTerrainPatch& patch) override { rebuilt.push_back(&patch); }
};

// A 2 x 2-patch terrain centred on the origin (tile (16, 16) has its
// lower-left corner at (0, 0), in patch (1, 1)) inside a real physics world.
class DigWorldTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    geometry = std::make_unique<DigGeometry>();
    terrain = std::make_unique<SmallTerrain>(WorldDims{2, 16, 2});
    SetTerrainCacheSink(&sink);
  }
  void TearDown() override {
    SetTerrainCacheSink(nullptr);
    objects.clear();
    terrain.reset();
    geometry.reset();
    PhysicsTest::TearDown();
  }
  GameTerrain& Terrain() { return **terrain; }
  GameTerrainTile& TileAt(int tx, int ty) { return *Terrain().GetTileByCoords(tx, ty, 0); }
  bool AnyPatchDirty() {
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 2; ++col)
        if (Terrain().GetPatch(col, row)->dirty) return true;
    return false;
  }

  std::unique_ptr<DigGeometry> geometry;
  std::unique_ptr<SmallTerrain> terrain;
  CountingCacheSink sink;
};
