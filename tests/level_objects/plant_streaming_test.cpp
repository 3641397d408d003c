// A plant maker spawned by the terrain's streaming grows against every patch
// of the window, also those that come after its own in the build order.
#include <gtest/gtest.h>

#include "game/level/plant_maker.h"
#include "tests/terrain_physics/terrain_physics_fixture.h"

namespace terrain_physics_test {
namespace {

TEST_F(TerrainPhysicsTest, PlantMakerGrowsOnAWallInTheNextPatch) {
  SavedGlobals angles;
  angles.Save(TarvikMath::angleFromXAxis);
  TarvikMath::angleFromXAxis = true;
  MakeTerrain(4);
  // A wall two tiles thick at the left edge of patch (1, 1).
  for (int gx = 16; gx < 18; ++gx) {
    for (int gy = 16; gy < 32; ++gy) Tile(gx, gy) = Word(0, kRock);
  }
  // The maker stands in patch (0, 1), its rays running +x into the wall.
  GameObjectStub stub;
  stub.type = 13;
  const Vector2 at = At(14.0f, 24.0f);
  stub.x = at.x;
  stub.y = at.y;
  stub.angle = 3.14159265f;
  stub.sx = 30.0f;
  stub.sy = 20.0f;
  stub.handle = 30501;
  Patch(0, 1).stubs.push_back(stub);

  terrain->UpdatePhysicsStreaming(true, PatchCentre(0, 1));
  auto* maker = dynamic_cast<PlantMaker*>(g_objectGroup.GetObjectFromHandle(30501));
  ASSERT_NE(maker, nullptr);
  ASSERT_EQ(maker->plants.size(), 20u) << "every ray meets the wall of the patch built after the maker's";
  for (const Plant& p : maker->plants) EXPECT_NEAR(p.x, At(16.0f, 0.0f).x, 1e-3f);
}

}  // namespace
}  // namespace terrain_physics_test
