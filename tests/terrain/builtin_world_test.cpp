/*
 * Checks the built-in world in three steps: its bytes equal a fresh run of the generator, they
 * decode cleanly into well-placed objects, and a terrain loaded from them is open and has ground
 * where the generator's list of places says so. Each test fetches the world itself, so their order
 * does not matter. The grid has 32 by 32 patches of 160 units and spans -2560 to 2560 on both
 * axes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/builtin_resources.h"
#include "engine/terrain/world_file_codec.h"
#include "tests/terrain/terrain_test_support.h"
// The generator is a host tool; its code is compiled in here to check that
// the committed world is exactly what it makes.
#include "tools/worldgen/world_generator.cpp"

namespace {

TEST(BuiltinWorld, IsTheGeneratorsOutput) {
  const std::span<const unsigned char> resource = FindBuiltinResource("TERRAIN.2DT");
  ASSERT_FALSE(resource.empty());
  const std::vector<uint8_t> generated = GenerateBuiltinWorldBytes();
  EXPECT_EQ(generated, GenerateBuiltinWorldBytes());  // deterministic
  // With both end iterators given, the lengths are compared too, so a truncated resource fails.
  EXPECT_TRUE(std::equal(generated.begin(), generated.end(), resource.begin(), resource.end()))
      << "resources/world/terrain.2dt is stale: run the worldgen tool";
}

TEST(BuiltinWorld, DecodesCleanWithSaneContent) {
  const std::span<const unsigned char> resource = FindBuiltinResource("terrain.2dt");
  const WorldDecodeResult r = DecodeWorld(resource, {32, 16, 2});
  ASSERT_EQ(r.status, WorldDecodeStatus::Clean);
  EXPECT_FALSE(r.findings.nextHandleRaised);
  // Shared by all patches, since a handle must be unique in the whole world.
  std::set<int> handles;
  for (int col = 0; col < 32; ++col) {
    for (int row = 0; row < 32; ++row) {
      const WorldPatchData& p = r.world.patches[static_cast<std::size_t>(col + row * 32)];
      for (const GameObjectStub& s : p.stubs) {
        EXPECT_NE(s.handle, 0);
        EXPECT_TRUE(handles.insert(s.handle).second) << "duplicate handle " << s.handle;
        EXPECT_LT(s.handle, r.world.header.nextObjectHandle);
        // A record must be stored in the patch that contains it: x = -2400 gives 160 / 160, column
        // 1. Using floor sends a position left of the world to -1, where a plain cast would give
        // 0.
        EXPECT_EQ(static_cast<int>(std::floor((s.x + 2560.0f) / 160.0f)), col);
        EXPECT_EQ(static_cast<int>(std::floor((s.y + 2560.0f) / 160.0f)), row);
        EXPECT_GE(s.sx, 0.1f);
        EXPECT_GE(s.sy, 0.1f);
      }
      for (const GameTerrainTile& t : p.tiles) EXPECT_EQ(t.atlas, 0);
    }
  }
  EXPECT_FALSE(handles.empty());
}

TEST(BuiltinWorld, FixedPlacesAreOpenWithGroundBelow) {
  SmallTerrain terrain({32, 16, 2});
  // The finder is static, so one installed by an earlier test would still be in force here.
  GameTerrain::SetResourceFinder(nullptr);
  ASSERT_TRUE(terrain->LoadBuiltIn("terrain.2dt"));
  EXPECT_TRUE(terrain.messages.errors.empty());
  EXPECT_EQ(terrain->startPosition, Vector2(kWorldGenStart.x, kWorldGenStart.y));
  for (const WorldGenPoint& p : kWorldGenOpenPlaces) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    // Samples are one tile width apart, so no tile in the box is stepped over.
    for (float dy = 0; dy <= 40; dy += 10)
      for (float dx = -30; dx <= 30; dx += 10)
        EXPECT_EQ(terrain->GetTileSetAtPos({p.x + dx, p.y + dy}, 0), 0);
    bool ground = false;
    for (float dy = 10; dy <= 60 && !ground; dy += 5) ground = terrain->GetTileSetAtPos({p.x, p.y - dy}, 0) != 0;
    EXPECT_TRUE(ground);
  }
  // The border is solid all round.
  for (float c = -2555; c < 2560; c += 40) {
    // 2555 is the middle of the outermost tile, and c visits every fourth tile along each side.
    EXPECT_NE(terrain->GetTileSetAtPos({c, -2555}, 0), 0);
    EXPECT_NE(terrain->GetTileSetAtPos({c, 2555}, 0), 0);
    EXPECT_NE(terrain->GetTileSetAtPos({-2555, c}, 0), 0);
    EXPECT_NE(terrain->GetTileSetAtPos({2555, c}, 0), 0);
  }
}

}  // namespace
