// The four walls that close the world.
#include <algorithm>

#include "engine/core/boundary_object.h"
#include "engine/core/object_group.h"
#include "tests/physics/physics_fixture.h"

namespace {

// Builds the walls in a fresh world, finds them through the global object group, then checks their
// bodies, the open area they enclose, their visibility switch and their removal.
TEST_F(PhysicsTest, WorldBoundariesLieInsideTheWorldBox) {
  objects.clear();
  physics.reset();
  // Set before the world and the walls are made, since the limits checked below all follow from a
  // half size of 5000.
  g_physicsWorldHalfSize = 5000.0f;
  physics = std::make_unique<GamePhysics>();
  g_physics = physics.get();
  // The group may already hold other objects, so the test compares against this count instead of
  // zero.
  const std::size_t before = g_objectGroup.GetObjectCount();
  CreateWorldBoundaries();
  std::vector<BoundaryObject*> walls;
  for (GameObject* o : g_objectGroup.GetObjects()) {
    if (auto* w = dynamic_cast<BoundaryObject*>(o)) walls.push_back(w);
  }
  ASSERT_EQ(walls.size(), 4u);
  EXPECT_EQ(g_objectGroup.GetObjectCount(), before + 4);

  // Starts far too large and shrinks wall by wall; a side with no wall keeps 1e9 and fails the
  // checks after the loop.
  GameRect open{-1e9f, -1e9f, 1e9f, 1e9f};
  for (BoundaryObject* w : walls) {
    b2Body* b = w->GetPhysicsBody();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetType(), b2_staticBody);
    EXPECT_TRUE(w->IsStreamingExempt());
    EXPECT_FALSE(w->ShouldDestroyOnReset());
    const PhysicsShape* s = b->GetFixtureList();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->GetFriction(), g_defaultFriction);
    EXPECT_FLOAT_EQ(s->GetRestitution(), g_defaultRestitution);
    const GameRect r = GamePhysics::GetProxyAABB(s);
    // Every wall spans 50 .. 150 units inside one edge of the box.
    EXPECT_GE(r.minX, -4950.1f);
    EXPECT_LE(r.maxX, 4950.1f);
    EXPECT_GE(r.minY, -4950.1f);
    EXPECT_LE(r.maxY, 4950.1f);
    const Vector2 c = w->GetXFormWorld().GetPosition();
    // The centre tells which side a wall closes: one spanning y -4950 to -4850 is centred at
    // -4900, so its top face raises open.minY to -4850.
    if (c.y < -1000.0f) open.minY = std::max(open.minY, r.maxY);
    if (c.y > 1000.0f) open.maxY = std::min(open.maxY, r.minY);
    if (c.x < -1000.0f) open.minX = std::max(open.minX, r.maxX);
    if (c.x > 1000.0f) open.maxX = std::min(open.maxX, r.minX);
  }
  EXPECT_NEAR(open.minX, -4850.0f, 0.05f);
  EXPECT_NEAR(open.maxX, 4850.0f, 0.05f);
  EXPECT_NEAR(open.minY, -4850.0f, 0.05f);
  EXPECT_NEAR(open.maxY, 4850.0f, 0.05f);

  // Visible only while the variable asks for it.
  g_showPhysicsWorldBoundaries = true;
  walls.front()->Update();
  EXPECT_TRUE(walls.front()->IsVisible());
  g_showPhysicsWorldBoundaries = false;
  // The flag takes effect through Update, hence a call after each change.
  walls.front()->Update();
  EXPECT_FALSE(walls.front()->IsVisible());

  for (BoundaryObject* w : walls) {
    w->Destroy();
  }
  g_objectGroup.DeleteDestroyed();
  EXPECT_EQ(g_objectGroup.GetObjectCount(), before);
}

}  // namespace
