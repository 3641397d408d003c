// Ray casts through the engine's ray filter.
#include <cmath>
#include <limits>

#include "tests/physics/physics_fixture.h"

namespace {

constexpr float kNaNCoordinate = std::numeric_limits<float>::quiet_NaN();

// The wall covers x from 9 to 11 and y from -5 to 5, and the shooter is a circle of radius 1
// around the origin. Most rays start at x = 2, in the free gap between them, and run along y = 0.
class RaycastTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    wall = Spawn(Vector2(10.0f, 0.0f));
    wallShape = Box(wall, 1.0f, 5.0f, 0.0f);
    shooter = Spawn(Vector2(0.0f, 0.0f));
    shooterShape = Circle(shooter, 1.0f, 1.0f);
  }
  // A record the cast must leave alone when it casts nothing.
  static RaycastResult Untouched() {
    // Values no real cast would produce, so any write shows. The shape pointer is only compared,
    // never dereferenced.
    RaycastResult r;
    r.shape = reinterpret_cast<PhysicsShape*>(0x1);
    r.fraction = -7.0f;
    r.normal = Vector2(9.0f, 9.0f);
    r.point = Vector2(8.0f, 8.0f);
    return r;
  }
  PhysicsTestObject* wall = nullptr;
  PhysicsShape* wallShape = nullptr;
  PhysicsTestObject* shooter = nullptr;
  PhysicsShape* shooterShape = nullptr;
};

TEST_F(RaycastTest, DegenerateRaysCastNothing) {
  // 2 + 1e-30 rounds back to exactly 2 in a float, so the second ray has zero length like the
  // first. The third has a real but tiny length, and the last two have a coordinate that is not
  // finite.
  const struct {
    Vector2 start;
    Vector2 end;
  } rays[] = {
      {{2.0f, 0.0f}, {2.0f, 0.0f}},
      {{2.0f, 0.0f}, {2.0f + 1e-30f, 0.0f}},
      {{2.0f, 0.0f}, {2.0f, 1e-7f}},
      {{kNaNCoordinate, 0.0f}, {20.0f, 0.0f}},
      {{0.0f, 0.0f}, {std::numeric_limits<float>::infinity(), 0.0f}},
  };
  for (const auto& ray : rays) {
    RaycastResult r = Untouched();
    EXPECT_EQ(physics->Raycast(ray.start, ray.end, &r, nullptr, true), nullptr);
    EXPECT_EQ(r.shape, reinterpret_cast<PhysicsShape*>(0x1));
    EXPECT_EQ(r.fraction, -7.0f);
    EXPECT_EQ(r.point, Vector2(8.0f, 8.0f));
  }
}

TEST_F(RaycastTest, HitAndMissRecords) {
  RaycastResult r;
  EXPECT_EQ(physics->Raycast(Vector2(2.0f, 0.0f), Vector2(22.0f, 0.0f), &r, nullptr, false), wall);
  EXPECT_EQ(r.shape, wallShape);
  // The near face is at x = 9, so the hit lies 7 units along a ray of 20: 0.35.
  EXPECT_NEAR(r.fraction, (9.0f - 2.0f) / 20.0f, 1e-3f);
  EXPECT_NEAR(r.normal.x, -1.0f, 1e-5f);
  EXPECT_NEAR(r.point.x, 9.0f, 1e-2f);

  // Marks the point before a miss. A ray at y = 20 passes above the wall's top at 5; the miss
  // resets shape, fraction and normal but must leave the point alone.
  r.point = Vector2(8.0f, 8.0f);
  EXPECT_EQ(physics->Raycast(Vector2(2.0f, 20.0f), Vector2(22.0f, 20.0f), &r, nullptr, false),
            nullptr);
  EXPECT_EQ(r.shape, nullptr);
  EXPECT_EQ(r.fraction, 1.0f);
  EXPECT_EQ(r.normal, Vector2(0.0f, 0.0f));
  EXPECT_EQ(r.point, Vector2(8.0f, 8.0f));
  // Without a record the object is still returned.
  EXPECT_EQ(physics->Raycast(Vector2(2.0f, 0.0f), Vector2(22.0f, 0.0f), nullptr, nullptr, false),
            wall);
}

TEST_F(RaycastTest, StartInsideAShapeCountsOnlyForSolidShapes) {
  RaycastResult r;
  // Starts at the wall's centre. The hit is at the start itself, so there is no face to take a
  // normal from; it is the reversed ray direction, (0, 1) becoming (0, -1).
  EXPECT_EQ(physics->Raycast(Vector2(10.0f, 0.0f), Vector2(10.0f, 20.0f), &r, nullptr, true), wall);
  EXPECT_EQ(r.shape, wallShape);
  EXPECT_EQ(r.fraction, 0.0f);
  EXPECT_EQ(r.point, Vector2(10.0f, 0.0f));
  EXPECT_NEAR(r.normal.x, 0.0f, 1e-6f);
  EXPECT_NEAR(r.normal.y, -1.0f, 1e-6f);

  // The same ray, not solid: leaving the wall from inside is no hit.
  EXPECT_EQ(physics->Raycast(Vector2(10.0f, 0.0f), Vector2(10.0f, 20.0f), &r, nullptr, false),
            nullptr);
  EXPECT_EQ(r.shape, nullptr);

  // A very short ray still gets the normal against its own direction.
  EXPECT_EQ(physics->Raycast(Vector2(10.0f, 0.0f), Vector2(10.0004f, 0.0f), &r, nullptr, true),
            wall);
  // The ray is only about 0.0004 long, yet above the length at which a cast is dropped, and its
  // normal must still have unit length.
  EXPECT_NEAR(r.normal.x, -1.0f, 1e-5f);
  EXPECT_NEAR(r.normal.y, 0.0f, 1e-5f);
}

TEST_F(RaycastTest, CasterAndItsGroupAreSkipped) {
  // From inside the shooter through it: its own shape is skipped even solid.
  RaycastResult r;
  EXPECT_EQ(physics->Raycast(Vector2(0.0f, 0.0f), Vector2(20.0f, 0.0f), &r, shooter, true), wall);
  EXPECT_EQ(r.shape, wallShape);
  // Without a caster the same ray stops at the shooter, which shows that the skip above came from
  // passing it.
  EXPECT_EQ(physics->Raycast(Vector2(0.0f, 0.0f), Vector2(20.0f, 0.0f), &r, nullptr, true),
            shooter);

  // Sharing a nonzero group hides the wall from the shooter's rays. With the shooter back in group
  // 0 the groups differ and the wall is hit again; the wall keeps group 7 for the rest of the
  // test.
  wall->SetCollisionGroup(7);
  shooter->SetCollisionGroup(7);
  EXPECT_EQ(physics->Raycast(Vector2(2.0f, 0.0f), Vector2(22.0f, 0.0f), &r, shooter, false),
            nullptr);
  shooter->SetCollisionGroup(0);
  EXPECT_EQ(physics->Raycast(Vector2(2.0f, 0.0f), Vector2(22.0f, 0.0f), &r, shooter, false),
            wall);

  // Either side can refuse; a ray without a caster asks nobody.
  wall->refuseAll = true;
  EXPECT_EQ(physics->Raycast(Vector2(2.0f, 0.0f), Vector2(22.0f, 0.0f), &r, shooter, false),
            nullptr);
  wall->refuseAll = false;
  shooter->refuseAll = true;
  EXPECT_EQ(physics->Raycast(Vector2(2.0f, 0.0f), Vector2(22.0f, 0.0f), &r, shooter, false),
            nullptr);
  // The shooter still refuses here, but it is not passed as caster, so the wall is hit and its
  // call count must not move.
  const int asked = wall->shouldCollideCalls;
  EXPECT_EQ(physics->Raycast(Vector2(2.0f, 0.0f), Vector2(22.0f, 0.0f), &r, nullptr, false), wall);
  EXPECT_EQ(wall->shouldCollideCalls, asked);
}

TEST_F(RaycastTest, NearestAcceptedShapeWinsAndSensorsCount) {
  // Covers x from 4.5 to 5.5, in front of the wall's face at 9.
  PhysicsTestObject* sensor = Spawn(Vector2(5.0f, 0.0f));
  PhysicsShape* sensorShape = Box(sensor, 0.5f, 0.5f, 0.0f, true);
  RaycastResult r;
  EXPECT_EQ(physics->Raycast(Vector2(2.0f, 0.0f), Vector2(22.0f, 0.0f), &r, shooter, false),
            sensor);
  EXPECT_EQ(r.shape, sensorShape);
  // A refused shape does not end the cast: the ray goes on to the wall behind it.
  sensor->refuseAll = true;
  EXPECT_EQ(physics->Raycast(Vector2(2.0f, 0.0f), Vector2(22.0f, 0.0f), &r, shooter, false),
            wall);
  // Cast the other way: the far side is reached first.
  EXPECT_EQ(physics->Raycast(Vector2(22.0f, 0.0f), Vector2(2.0f, 0.0f), &r, nullptr, false), wall);
  // Coming from x = 22, the ray meets the wall's right face, 10 + 1 = 11.
  EXPECT_NEAR(r.point.x, 11.0f, 1e-2f);
}

TEST_F(RaycastTest, OneSidedEdgeIsHitFromTheFrontOnly) {
  // Direction +x: the face (the right-hand side) looks down, the back up.
  PhysicsTestObject* ground = Spawn(Vector2(0.0f, -20.0f));
  ShapeDef edge;
  // The middle two points are the edge itself, the outer two its neighbours. They are relative to
  // the body, so the edge lies at world y = -20 from x = -10 to 10, and both rays cross it at x =
  // 0.
  edge.SetAsOneSidedEdge(Vector2(-20.0f, 0.0f), Vector2(-10.0f, 0.0f), Vector2(10.0f, 0.0f),
                         Vector2(20.0f, 0.0f));
  ASSERT_NE(physics->CreateShape(ground->GetPhysicsBody(), edge), nullptr);
  EXPECT_EQ(physics->Raycast(Vector2(0.0f, -30.0f), Vector2(0.0f, -10.0f), nullptr, nullptr, true),
            ground);
  // Passing solid as true does not make the back count.
  EXPECT_EQ(physics->Raycast(Vector2(0.0f, -10.0f), Vector2(0.0f, -30.0f), nullptr, nullptr, true),
            nullptr);
}

}  // namespace
