// Bodies, mass, damping, speed limits, engine gravity and sub-steps, and the
// validation that keeps bad input away from the library.
#include <cmath>
#include <limits>

#include "engine/core/console_variable.h"
#include "tests/physics/physics_fixture.h"

namespace {

// Every ordered comparison with NaN is false, so a check written as "reject if x < 0" lets it
// through. The rows using it prove that the checks are written with that in mind.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- mass and body type ----

TEST_F(PhysicsTest, DensityDecidesTheBodyType) {
  PhysicsTestObject* wall = Spawn(Vector2(0.0f, 0.0f));
  // Density 0 leaves the body static, with mass 0.
  Box(wall, 2.0f, 2.0f, 0.0f);
  b2Body* w = wall->GetPhysicsBody();
  EXPECT_EQ(w->GetType(), b2_staticBody);
  EXPECT_EQ(w->GetMass(), 0.0f);
  // Box2D ignores a velocity set on a static body, so the wall has not moved after the step.
  w->SetLinearVelocity(b2Vec2(5.0f, 0.0f));
  physics->Update(kStep);
  EXPECT_EQ(w->GetPosition().x, 0.0f);

  PhysicsTestObject* crate = Spawn(Vector2(20.0f, 0.0f));
  Box(crate, 1.0f, 2.0f, 0.5f);
  EXPECT_EQ(crate->GetPhysicsBody()->GetType(), b2_dynamicBody);
  // The arguments are half extents: a 2 by 4 box has area 8, and at density 0.5 its mass is 4.
  EXPECT_NEAR(crate->GetPhysicsBody()->GetMass(), 4.0f, 1e-5f);

  // An edge has no area: density does not make its body dynamic.
  PhysicsTestObject* ledge = Spawn(Vector2(40.0f, 0.0f));
  ShapeDef edge;
  edge.SetAsEdge(Vector2(-1.0f, 0.0f), Vector2(1.0f, 0.0f));
  edge.density = 1.0f;
  ASSERT_NE(physics->CreateShape(ledge->GetPhysicsBody(), edge), nullptr);
  EXPECT_EQ(ledge->GetPhysicsBody()->GetType(), b2_staticBody);
}

TEST_F(PhysicsTest, RecomputeMassAppliesTheTypeRule) {
  PhysicsTestObject* enemy = Spawn(Vector2(0.0f, 0.0f));
  // Starts at density 0 and therefore static, so the first recompute has to change the type as
  // well as the mass.
  PhysicsShape* s = Box(enemy, 1.0f, 1.0f, 0.0f);
  b2Body* b = enemy->GetPhysicsBody();
  s->SetDensity(2.0f);
  physics->RecomputeMass(b);
  EXPECT_EQ(b->GetType(), b2_dynamicBody);
  // Area 2 * 2 = 4 at density 2 gives mass 8.
  EXPECT_NEAR(b->GetMass(), 8.0f, 1e-5f);
  // The rule works in both directions: taking the density away turns the dynamic body back into a
  // static one.
  s->SetDensity(0.0f);
  physics->RecomputeMass(b);
  EXPECT_EQ(b->GetType(), b2_staticBody);
}

TEST_F(PhysicsTest, SetMassZeroMakesStaticNotUnitMass) {
  PhysicsTestObject* o = Spawn(Vector2(0.0f, 0.0f));
  Box(o, 1.0f, 1.0f, 1.0f);
  // Box2D's own mass setter replaces a mass of 0 or less by 1 and keeps the body dynamic. The
  // wrapper has to catch zero first and change the type instead.
  physics->SetMass(o->GetPhysicsBody(), 0.0f, Vector2(), 0.0f);
  EXPECT_EQ(o->GetPhysicsBody()->GetType(), b2_staticBody);
  EXPECT_EQ(o->GetPhysicsBody()->GetMass(), 0.0f);
  // A positive mass makes the static body dynamic again. The inertia argument is taken about the
  // mass centre: read as inertia about the body origin, it would leave 2 - 3 * 1 * 1 = -1 at the
  // centre, which Box2D does not accept.
  physics->SetMass(o->GetPhysicsBody(), 3.0f, Vector2(0.0f, 1.0f), 2.0f);
  EXPECT_EQ(o->GetPhysicsBody()->GetType(), b2_dynamicBody);
  EXPECT_NEAR(o->GetPhysicsBody()->GetMass(), 3.0f, 1e-6f);
  EXPECT_NEAR(GamePhysics::GetCentralInertia(o->GetPhysicsBody()), 2.0f, 1e-4f);
}

// Centre shifts that a naive mass-data round trip would abort on.
struct ShiftCase {
  const char* name;
  std::vector<Vector2> hull;  // empty: a box of halfSize
  Vector2 halfSize;
  // Adds the same shape again as a sensor, which counts towards mass and inertia as well.
  bool sensorCopy;
  Vector2 centre;
};

class ShiftTest : public PhysicsTest, public ::testing::WithParamInterface<ShiftCase> {};

// Builds the body, moves its mass centre, then checks that mass and central inertia are unchanged,
// first by reading them back and then by the spin that a torque produces.
TEST_P(ShiftTest, KeepsMassAndCentralInertia) {
  const ShiftCase& c = GetParam();
  SCOPED_TRACE(c.name);
  PhysicsTestObject* o = Spawn(Vector2(0.0f, 0.0f));
  ShapeDef def;
  if (c.hull.empty()) {
    def.SetAsBox(c.halfSize.x, c.halfSize.y);
  } else {
    def.SetAsPolygon(c.hull.data(), int(c.hull.size()));
  }
  def.density = 1.0f;
  ASSERT_NE(physics->CreateShape(o->GetPhysicsBody(), def), nullptr);
  if (c.sensorCopy) {
    def.isSensor = true;
    ASSERT_NE(physics->CreateShape(o->GetPhysicsBody(), def), nullptr);
  }
  b2Body* b = o->GetPhysicsBody();
  const float mass = b->GetMass();
  const float ic = GamePhysics::GetCentralInertia(b);
  // Box2D takes inertia about the body origin and subtracts mass * centre squared to get the
  // central value. Moving the centre while passing back the old inertia can therefore make the
  // result negative and trip its assertion. The shift has to add the term for the new centre
  // first.
  physics->ShiftMassCentre(b, c.centre);
  // The tolerances scale with the values, because the cases range from a thin block of mass 4.8 to
  // a robot of mass 192.
  EXPECT_NEAR(b->GetMass(), mass, 1e-4f * mass);
  EXPECT_NEAR(GamePhysics::GetCentralInertia(b), ic, 2e-3f * ic);
  EXPECT_NEAR(b->GetLocalCenter().x, c.centre.x, 1e-5f);
  EXPECT_NEAR(b->GetLocalCenter().y, c.centre.y, 1e-5f);

  // An angular acceleration a as torque a * Ic * N changes the spin by a per
  // second of the fixed step, whatever the centre.
  const float a = 3.0f;
  // The torque acts during one sub-step of length kStep / N only, so the factor N makes up for the
  // rest: a * N * kStep / N = a * kStep.
  b->ApplyTorque(a * GamePhysics::GetCentralInertia(b) * g_physicsUpdateIterations, true);
  physics->Update(kStep);
  EXPECT_NEAR(b->GetAngularVelocity(), a * kStep, 2e-3f * a * kStep);
}

// Eight vertices, the most that a Box2D polygon takes by default. The hull is symmetric about x =
// 0.
const std::vector<Vector2> kCarHull = {{0.0f, -4.5f}, {5.6f, -3.9f}, {7.2f, -1.2f},
                                       {4.8f, 1.5f},  {0.0f, 2.7f},  {-4.8f, 1.5f},
                                       {-7.2f, -1.2f}, {-5.6f, -3.9f}};

// Each centre lies on or beyond the edge of its shape. The thin block shows the danger: it
// measures 0.4 by 12, so its mass is 4.8 and its central inertia about 57.7. A centre 6 units away
// needs 4.8 * 36 = 172.8 more about the origin; without that term the central value would come out
// near -115.
INSTANTIATE_TEST_SUITE_P(
    Physics, ShiftTest,
    ::testing::Values(ShiftCase{"car hull with its sensor copy", kCarHull, {}, true, {0.0f, -5.0f}},
                      ShiftCase{"robot", {}, {6.0f, 8.0f}, false, {0.0f, -60.0f}},
                      ShiftCase{"balance block", {}, {2.0f, 5.0f}, false, {0.0f, -5.0f}},
                      ShiftCase{"thin block", {}, {0.2f, 6.0f}, false, {0.0f, -6.0f}}));

// Sensors take part in the mass sum in Box2D, so a sensor copy with the same density is not free.
// Code tuned on this car depends on the doubled value.
TEST_F(PhysicsTest, CarHullSensorCopyDoublesTheMass) {
  PhysicsTestObject* car = Spawn(Vector2(0.0f, 0.0f));
  ShapeDef def;
  def.SetAsPolygon(kCarHull.data(), int(kCarHull.size()));
  def.density = 1.0f;
  physics->CreateShape(car->GetPhysicsBody(), def);
  const float solid = car->GetPhysicsBody()->GetMass();
  def.isSensor = true;
  physics->CreateShape(car->GetPhysicsBody(), def);
  EXPECT_NEAR(car->GetPhysicsBody()->GetMass(), 2.0f * solid, 1e-3f);
  // The hull's area is about 76.08, so two copies at density 1 weigh about 152.16.
  EXPECT_NEAR(car->GetPhysicsBody()->GetMass(), 152.2f, 0.5f);
}

// ---- damping ----

struct DampingCase {
  float damping;
  float iterations;
  // Expected velocity multiplier for one sub-step, after clamping to the range 0 to 1.
  float factorPerSubStep;
};

class DampingTest : public PhysicsTest, public ::testing::WithParamInterface<DampingCase> {};

// Checks that a damping value c scales velocity by 1 - h * c in each sub-step of length h. Box2D
// itself uses 1 / (1 + h * d), so the wrapper must convert c before handing it over.
TEST_P(DampingTest, ActsAsAClampedFactorPerSubStep) {
  const DampingCase c = GetParam();
  g_physicsUpdateIterations = c.iterations;
  // The factor applies once per sub-step. For damping 100 with four sub-steps it is 0.569, and 100
  // * 0.569^4 is about 10.5.
  const float expected = 100.0f * std::pow(c.factorPerSubStep, std::ceil(c.iterations));
  // Damping can arrive through the body definition or through the setter. Both ways have to
  // convert it alike.
  for (bool throughSetter : {false, true}) {
    SCOPED_TRACE(throughSetter);
    // Removes the object of the previous pass, so each pass steps a single body.
    objects.clear();
    PhysicsTestObject* o = nullptr;
    if (throughSetter) {
      o = Spawn(Vector2(0.0f, 0.0f));
      physics->SetDamping(o->GetPhysicsBody(), c.damping, c.damping);
    } else {
      objects.push_back(std::make_unique<PhysicsTestObject>(&log, Vector2()));
      o = objects.back().get();
      // Gravity would add to the velocity and hide the damping factor.
      o->SetHasGravity(false);
      b2BodyDef def;
      def.linearDamping = c.damping;
      def.angularDamping = c.damping;
      o->AttachBody(physics->CreateBody(def, o));
    }
    ASSERT_NE(o->GetPhysicsBody(), nullptr);
    Circle(o, 1.0f, 1.0f);
    b2Body* b = o->GetPhysicsBody();
    b->SetLinearVelocity(b2Vec2(100.0f, 0.0f));
    b->SetAngularVelocity(100.0f);
    physics->Update(kStep);
    EXPECT_NEAR(b->GetLinearVelocity().x, expected, 1e-3f * 100.0f);
    EXPECT_NEAR(b->GetAngularVelocity(), expected, 1e-3f * 100.0f);
    // The getter gives back the value the caller set, not the converted one that the library
    // holds.
    EXPECT_EQ(physics->GetLinearDamping(b), c.damping);
  }
}

// The divisors are the sub-step rates: 58 * 4 = 232, 58 * 1 = 58 and 58 * 2 = 116. Two rows hit
// the clamp: -1 would give 1.004 and speed the body up, so it stays at 1, while 300 would give 1 -
// 300 / 232 = -0.29 and reverse the motion, so it becomes 0.
INSTANTIATE_TEST_SUITE_P(Physics, DampingTest,
                         ::testing::Values(DampingCase{0.2f, 4.0f, 1.0f - 0.2f / 232.0f},
                                           DampingCase{100.0f, 4.0f, 1.0f - 100.0f / 232.0f},
                                           DampingCase{-1.0f, 4.0f, 1.0f},
                                           DampingCase{300.0f, 4.0f, 0.0f},
                                           DampingCase{15.0f, 1.0f, 1.0f - 15.0f / 58.0f},
                                           DampingCase{20.0f, 2.0f, 1.0f - 20.0f / 116.0f}));

TEST_F(PhysicsTest, DampingIsReconvertedWhenTheSubStepsChange) {
  PhysicsTestObject* o = Spawn(Vector2(0.0f, 0.0f));
  Circle(o, 1.0f, 1.0f);
  b2Body* b = o->GetPhysicsBody();
  physics->SetLinearDamping(b, 100.0f);
  // This step runs with the fixture's sub-step count, so a converted damping for that count is in
  // place before the count changes.
  physics->Update(kStep);
  g_physicsUpdateIterations = 2.0f;
  b->SetLinearVelocity(b2Vec2(100.0f, 0.0f));
  physics->Update(kStep);
  // Two sub-steps of 1 / 116 second: the factor is 0.138, and 100 * 0.138 squared is about 1.9. A
  // conversion left over from the earlier count would leave much more speed.
  const float f = 1.0f - 100.0f / 116.0f;
  EXPECT_NEAR(b->GetLinearVelocity().x, 100.0f * f * f, 0.05f);
  // A NaN is refused and the previous damping stays in force.
  physics->SetLinearDamping(b, kNaN);
  EXPECT_EQ(physics->GetLinearDamping(b), 100.0f);
}

// ---- speed limits, engine gravity, sub-steps ----

TEST_F(PhysicsTest, SpeedsAreClampedAtTheEndOfEachSubStep) {
  PhysicsTestObject* o = Spawn(Vector2(0.0f, 0.0f));
  Circle(o, 1.0f, 1.0f);
  b2Body* b = o->GetPhysicsBody();
  // Speed is the length of (600, 800), which is 1000. Limiting it to 400 scales both components
  // alike to (240, 320), so the ratio stays 0.75; clamping each component separately would change
  // the direction.
  b->SetLinearVelocity(b2Vec2(600.0f, 800.0f));
  b->SetAngularVelocity(-1000.0f);
  physics->Update(kStep);
  EXPECT_NEAR(b->GetLinearVelocity().Length(), 400.0f, 1e-2f);
  EXPECT_NEAR(b->GetLinearVelocity().x / b->GetLinearVelocity().y, 0.75f, 1e-4f);
  // The spin limit works on the magnitude and keeps the sign.
  EXPECT_NEAR(b->GetAngularVelocity(), -250.0f, 1e-3f);
}

// A body falling at 1000 u/s under gravity 130, four sub-steps: each sub-step
// integrates gravity, then damping (factor 1 - h c), then the limit holds, so
// the speed never ends a sub-step above 400 (clamping before each sub-step
// left 400.56 undamped, and 398.79 where the library gives 399.09 at damping 0.5).
TEST_F(PhysicsTest, FallingBodiesEndEverySubStepWithinTheLimit) {
  g_gravity = Vector2(0.0f, -130.0f);
  g_physicsUpdateIterations = 4.0f;
  struct Case {
    const char* name;
    float damping;
    float expectedSpeed;
  };
  const float h = kStep / 4.0f;
  // Reference model of one fixed step, in the same order as the engine. At damping 0.5 the first
  // sub-step gives about 998.4 and is cut to 400; the next three give 399.70, 399.39 and 399.09.
  // Changing the order of gravity, damping and limit changes these numbers.
  auto library = [h](float damping) {
    float v = 1000.0f;
    for (int i = 0; i < 4; ++i) v = std::min((v + 130.0f * h) * (1.0f - h * damping), 400.0f);
    return v;
  };
  const Case cases[] = {
      {"undamped ends at the limit", 0.0f, 400.0f},
      {"damped loses speed below the limit after its first sub-step", 0.5f, library(0.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects.clear();
    PhysicsTestObject* o = Spawn(Vector2(0.0f, 0.0f), 0, true);
    Circle(o, 1.0f, 1.0f);
    b2Body* b = o->GetPhysicsBody();
    physics->SetLinearDamping(b, c.damping);
    b->SetLinearVelocity(b2Vec2(0.0f, -1000.0f));
    physics->Update(kStep);
    // The body falls along -y, so its velocity is negated to compare it with a positive speed.
    EXPECT_NEAR(-b->GetLinearVelocity().y, c.expectedSpeed, 1e-3f);
    EXPECT_LE(b->GetLinearVelocity().Length(), 400.0f);
  }
}

// Three bodies separate the conditions: gravity acts on one that is awake and has the flag, and
// leaves alone one without the flag and one that sleeps.
TEST_F(PhysicsTest, EngineGravityPerSubStep) {
  g_gravity = Vector2(0.0f, -130.0f);
  PhysicsTestObject* falling = Spawn(Vector2(0.0f, 0.0f), 0, true);
  Circle(falling, 1.0f, 2.0f);
  PhysicsTestObject* floating = Spawn(Vector2(10.0f, 0.0f), 0, false);
  Circle(floating, 1.0f, 2.0f);
  PhysicsTestObject* sleeper = Spawn(Vector2(20.0f, 0.0f), 0, true);
  Circle(sleeper, 1.0f, 2.0f);
  // Put to sleep by hand, after its shape is attached, so the step meets a body that wants gravity
  // but is at rest.
  sleeper->GetPhysicsBody()->SetAwake(false);

  physics->Update(kStep);
  // The gain is 130 / 58 = 2.24 per fixed step, whatever the mass, so gravity acts as an
  // acceleration and the density of 2 does not matter.
  EXPECT_NEAR(falling->GetPhysicsBody()->GetLinearVelocity().y, -130.0f / 58.0f, 1e-4f);
  physics->Update(kStep);
  EXPECT_NEAR(falling->GetPhysicsBody()->GetLinearVelocity().y, -2.0f * 130.0f / 58.0f, 1e-4f);
  EXPECT_EQ(floating->GetPhysicsBody()->GetLinearVelocity().y, 0.0f);
  // Applying gravity must not wake the body; otherwise no resting object with the flag could stay
  // asleep.
  EXPECT_FALSE(sleeper->GetPhysicsBody()->IsAwake());
  EXPECT_EQ(sleeper->GetPhysicsBody()->GetLinearVelocity().y, 0.0f);
  // Gravity produces no spin.
  EXPECT_EQ(falling->GetPhysicsBody()->GetAngularVelocity(), 0.0f);
}

// The flag and the kind of gravity are read at every fixed step: a body's
// gain in one step follows what they were at its start.
TEST_F(PhysicsTest, GravityFollowsTheFlagAndTheModeOfEachStep) {
  g_gravity = Vector2(0.0f, -130.0f);
  // Radius and constant are set for the whole test, but they have no effect in the uniform rows,
  // where the planet switch is off.
  g_planetRadius = 150.0f;
  g_planetGravityConstant = 1000000.0f;
  struct Case {
    const char* name;
    bool flag;
    bool radial;
    Vector2 gain;  // velocity gained over the step
  };
  // Uniform: 130 / 58 down. Radial at (300, 0): 1000000 / 300^2 / 58
  // toward the origin, and nothing of the uniform vector.
  const Case cases[] = {
      {"flag on, uniform", true, false, Vector2(0.0f, -130.0f / 58.0f)},
      {"flag turned off", false, false, Vector2(0.0f, 0.0f)},
      {"flag on again", true, false, Vector2(0.0f, -130.0f / 58.0f)},
      {"radial gravity switched on", true, true, Vector2(-1000000.0f / (300.0f * 300.0f) / 58.0f, 0.0f)},
      {"radial, flag off", false, true, Vector2(0.0f, 0.0f)},
      {"back to uniform", true, false, Vector2(0.0f, -130.0f / 58.0f)},
  };
  PhysicsTestObject* o = Spawn(Vector2(0.0f, 500.0f), 0, true);
  Circle(o, 1.0f, 1.0f);
  // Outside the planet radius of 150, so the inverse-square formula applies: 1000000 / 90000 =
  // 11.11, or 0.19 per step.
  o->SetWorldPosition(Vector2(300.0f, 0.0f));
  b2Body* b = o->GetPhysicsBody();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o->SetHasGravity(c.flag);
    g_isCircularPlanet = c.radial;
    // Velocity is zeroed before each row, so what is read afterwards is that step's gain and not a
    // running sum.
    b->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    physics->Update(kStep);
    EXPECT_NEAR(b->GetLinearVelocity().x, c.gain.x, 1e-4f);
    EXPECT_NEAR(b->GetLinearVelocity().y, c.gain.y, 1e-4f);
  }
}

TEST_F(PhysicsTest, GravityIsTakenAtTheOwnersWorldPosition) {
  g_isCircularPlanet = true;
  g_planetRadius = 150.0f;
  g_planetGravityConstant = 1000000.0f;
  PhysicsTestObject* o = Spawn(Vector2(0.0f, 500.0f), 0, true);
  Circle(o, 1.0f, 1.0f);
  // The new position has to be the one used. At the spawn point (0, 500) the pull would be 4
  // straight down, giving about -0.069 in y and nothing in x; here it is 11.11 towards the origin
  // along x.
  o->SetWorldPosition(Vector2(300.0f, 0.0f));
  physics->Update(kStep);
  const b2Vec2 v = o->GetPhysicsBody()->GetLinearVelocity();
  EXPECT_NEAR(v.x, -1000000.0f / (300.0f * 300.0f) * kStep, 1e-4f);
  EXPECT_NEAR(v.y, 0.0f, 1e-6f);
}

// One query of the gravity function. Position is in world units and expected is an acceleration,
// not a velocity gain.
struct GravityCase {
  bool circular;
  float radius;
  Vector2 position;
  Vector2 expected;
};

// No fixture is used, so the four globals are saved and put back by hand. The loop uses expects
// only, so a failing row still reaches the lines that restore them.
TEST(GamePhysicsGravity, UniformAndRadial) {
  const Vector2 savedGravity = g_gravity;
  const bool savedCircular = g_isCircularPlanet;
  const float savedRadius = g_planetRadius;
  const float savedK = g_planetGravityConstant;
  g_gravity = Vector2(0.0f, -130.0f);
  g_planetGravityConstant = 1000000.0f;
  // Outside the radius the pull falls with the square of the distance: 1000000 / 300^2 = 11.11.
  // Inside it grows linearly from the centre: at 75 of 150 it is half the surface value 44.44, so
  // 22.22. The last rows cover a zero, negative or NaN radius at or near the centre, where a plain
  // division would give an infinite, huge or NaN pull; the result there is zero.
  const GravityCase cases[] = {
      {false, 150.0f, {300.0f, 0.0f}, {0.0f, -130.0f}},
      {true, 150.0f, {300.0f, 0.0f}, {-11.111111f, 0.0f}},
      {true, 150.0f, {0.0f, -75.0f}, {0.0f, 22.222222f}},
      {true, 150.0f, {0.0f, 0.0f}, {0.0f, 0.0f}},
      {true, 0.0f, {0.0f, 300.0f}, {0.0f, -11.111111f}},
      {true, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}},
      {true, -5.0f, {0.0005f, 0.0f}, {0.0f, 0.0f}},
      {true, kNaN, {0.0f, 0.0f}, {0.0f, 0.0f}},
  };
  for (const GravityCase& c : cases) {
    g_isCircularPlanet = c.circular;
    g_planetRadius = c.radius;
    const Vector2 g = GamePhysics::GetGravity(c.position);
    EXPECT_NEAR(g.x, c.expected.x, 1e-3f) << c.position.x << "," << c.position.y << " R " << c.radius;
    EXPECT_NEAR(g.y, c.expected.y, 1e-3f) << c.position.x << "," << c.position.y << " R " << c.radius;
  }
  g_gravity = savedGravity;
  g_isCircularPlanet = savedCircular;
  g_planetRadius = savedRadius;
  g_planetGravityConstant = savedK;
}

TEST_F(PhysicsTest, SubStepCounts) {
  g_gravity = Vector2(0.0f, -130.0f);
  struct Case {
    float iterations;
    float dt;
    float expectedVy;
  };
  // A fractional count is rounded up for the number of sub-steps, but the length still divides by
  // the exact value. With 2.5 that is three sub-steps of kStep / 2.5, so the body gains 1.2 steps'
  // worth of gravity. Zero, negative and NaN counts, and a NaN or negative dt, run nothing at all.
  const Case cases[] = {
      {4.0f, kStep, -130.0f * kStep},
      // 2.5 gives three sub-steps of dt / 2.5.
      {2.5f, kStep, -130.0f * 3.0f * kStep / 2.5f},
      {1.0f, kStep, -130.0f * kStep},
      {0.0f, kStep, 0.0f},
      {-1.0f, kStep, 0.0f},
      {kNaN, kStep, 0.0f},
      {4.0f, kNaN, 0.0f},
      {4.0f, -kStep, 0.0f},
      // A runaway count is capped rather than stalling the game, and the
      // sub-steps that run share the whole step.
      {300.0f, kStep, -130.0f * kStep},
      {1.0e5f, kStep, -130.0f * kStep},
      {1.0e7f, kStep, -130.0f * kStep},
      {INFINITY, kStep, -130.0f * kStep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iterations);
    // Each row starts with a fresh body at rest, so velocities from earlier rows do not add up.
    objects.clear();
    PhysicsTestObject* o = Spawn(Vector2(0.0f, 0.0f), 0, true);
    Circle(o, 1.0f, 1.0f);
    g_physicsUpdateIterations = c.iterations;
    physics->Update(c.dt);
    EXPECT_NEAR(o->GetPhysicsBody()->GetLinearVelocity().y, c.expectedVy, 1e-4f);
    // For the capped rows, states outright that a huge or infinite count still moves the
    // simulation and is not treated like an invalid one.
    if (c.iterations > 1000.0f) {
      EXPECT_NE(o->GetPhysicsBody()->GetLinearVelocity().y, 0.0f);
    }
    // Exactly zero, without tolerance: when no sub-step runs, the position must be untouched, not
    // merely close.
    if (c.expectedVy == 0.0f) {
      EXPECT_EQ(o->GetPhysicsBody()->GetPosition().y, 0.0f);
    }
  }
  // The last row leaves an infinite count in the global.
  g_physicsUpdateIterations = 4.0f;
}

// ---- validation: the process survives every row ----

TEST_F(PhysicsTest, InvalidShapesNeverReachTheLibrary) {
  // A single body receives every rejected shape, so one that slipped through would show up in the
  // fixture list and the body type below.
  PhysicsTestObject* o = Spawn(Vector2(0.0f, 0.0f));
  b2Body* b = o->GetPhysicsBody();
  auto polygon = [](std::vector<Vector2> pts) {
    ShapeDef d;
    d.SetAsPolygon(pts.data(), int(pts.size()));
    d.density = 1.0f;
    return d;
  };
  auto box = [](float hx, float hy) {
    ShapeDef d;
    d.SetAsBox(hx, hy);
    d.density = 1.0f;
    return d;
  };
  auto circle = [](float r, Vector2 at = Vector2()) {
    ShapeDef d;
    d.SetAsCircle(r, at);
    d.density = 1.0f;
    return d;
  };
  auto edge = [](Vector2 a, Vector2 b) {
    ShapeDef d;
    d.SetAsEdge(a, b);
    return d;
  };
  struct Row {
    const char* name;
    ShapeDef def;
  };
  // Several rows target Box2D limits. It accepts eight vertices by default, so nine is one too
  // many. It welds points closer than 0.0025, so the pair 0.002 apart leaves two points, too few
  // for a polygon. The far circle is a precision case: its mass is 0.031 and its inertia about the
  // origin about 3.1 million, where neighbouring floats lie 0.25 apart, so its central inertia of
  // 0.00016 would be lost in the subtraction.
  std::vector<Row> rejected = {
      {"three collinear points", polygon({{0, 0}, {1, 1}, {2, 2}})},
      {"two points 0.002 apart", polygon({{0, 0}, {0.002f, 0}, {0, 1}})},
      {"nine vertices", polygon({{1, 0}, {0.77f, 0.64f}, {0.17f, 0.98f}, {-0.5f, 0.87f},
                                 {-0.94f, 0.34f}, {-0.94f, -0.34f}, {-0.5f, -0.87f},
                                 {0.17f, -0.98f}, {0.77f, -0.64f}})},
      {"two vertices", polygon({{0, 0}, {1, 0}})},
      {"sliver polygon", polygon({{0, 0}, {1, 0}, {1, 0.00005f}})},
      {"NaN vertex", polygon({{0, 0}, {1, 0}, {kNaN, 1}})},
      {"tiny box", box(0.001f, 1.0f)},
      {"NaN box", box(kNaN, 1.0f)},
      {"infinite box", box(kInf, 1.0f)},
      {"radius 0", circle(0.0f)},
      {"negative radius", circle(-1.0f)},
      {"NaN radius", circle(kNaN)},
      {"tiny circle far from the origin", circle(0.1f, Vector2(10000.0f, 0.0f))},
      {"short edge", edge({0, 0}, {0.001f, 0})},
      {"NaN edge", edge({0, 0}, {kNaN, 0})},
  };
  // The geometry here and in the next definition is valid, so the single bad property must be the
  // reason for the refusal.
  ShapeDef negativeDensity = box(1.0f, 1.0f);
  negativeDensity.density = -1.0f;
  rejected.push_back({"negative density", negativeDensity});
  ShapeDef nanFriction = box(1.0f, 1.0f);
  nanFriction.friction = kNaN;
  rejected.push_back({"NaN friction", nanFriction});
  for (const Row& r : rejected) {
    EXPECT_EQ(physics->CreateShape(b, r.def), nullptr) << r.name;
  }
  // A refusal leaves no trace: no fixture is attached and the body has not turned dynamic,
  // although most rows carry density 1.
  EXPECT_EQ(b->GetFixtureList(), nullptr);
  EXPECT_EQ(b->GetType(), b2_staticBody);
  EXPECT_EQ(physics->CreateShape(nullptr, box(1.0f, 1.0f)), nullptr);

  // Accepted as what they mean.
  PhysicsShape* negativeBox = physics->CreateShape(b, box(-2.0f, -1.0f));
  ASSERT_NE(negativeBox, nullptr);
  // Negative half extents count by their size: a 4 by 2 box at density 1 has mass 8.
  EXPECT_NEAR(b->GetMass(), 8.0f, 1e-4f);
  PhysicsShape* clockwise =
      physics->CreateShape(b, polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.5f, 0.5f}}));
  ASSERT_NE(clockwise, nullptr);
  // The points run clockwise and the fifth lies inside the square. The hull drops that one and
  // keeps the four corners.
  EXPECT_EQ(static_cast<b2PolygonShape*>(clockwise->GetShape())->m_count, 4);
  // Steps once with the accepted shapes, since bad geometry could otherwise show up only in the
  // solver.
  physics->Update(kStep);
}

TEST_F(PhysicsTest, InvalidBodiesAndJointsNeverReachTheLibrary) {
  b2BodyDef def;
  def.position.Set(kNaN, 0.0f);
  EXPECT_EQ(physics->CreateBody(def, nullptr), nullptr);
  def.position.Set(0.0f, 0.0f);
  def.linearVelocity.Set(kInf, 0.0f);
  EXPECT_EQ(physics->CreateBody(def, nullptr), nullptr);
  // The bad field is made valid again before the next one is tested, so each refusal has one
  // cause.
  def.linearVelocity.Set(0.0f, 0.0f);
  def.angularDamping = -1.0f;
  def.linearDamping = -3.0f;
  b2Body* spinner = physics->CreateBody(def, nullptr);
  ASSERT_NE(spinner, nullptr);
  // Negative damping is no reason to refuse a body. Box2D receives 0, while the wrapper's getter
  // still returns the -1 that was asked for.
  EXPECT_EQ(spinner->GetAngularDamping(), 0.0f);
  EXPECT_EQ(spinner->GetLinearDamping(), 0.0f);
  EXPECT_EQ(physics->GetAngularDamping(spinner), -1.0f);
  // A transform with a NaN is ignored as a whole, so the body stays where it was.
  physics->SetTransform(spinner, Vector2(kNaN, 0.0f), 0.0f);
  EXPECT_EQ(spinner->GetPosition().x, 0.0f);

  PhysicsTestObject* a = Spawn(Vector2(0.0f, 0.0f));
  Box(a, 1.0f, 1.0f, 1.0f);
  PhysicsTestObject* c = Spawn(Vector2(3.0f, 0.0f));
  Circle(c, 1.0f, 1.0f);
  b2RevoluteJointDef rev;
  rev.Initialize(a->GetPhysicsBody(), c->GetPhysicsBody(), b2Vec2(3.0f, 0.0f));
  rev.enableLimit = true;
  // Limits given in reverse order are swapped, and a negative motor torque is taken by its size: 1
  // and -1 become -1 and 1, and -50 becomes 50.
  rev.lowerAngle = 1.0f;
  rev.upperAngle = -1.0f;
  rev.maxMotorTorque = -50.0f;
  b2Joint* joint = physics->CreateJoint(rev);
  ASSERT_NE(joint, nullptr);
  auto* rj = static_cast<b2RevoluteJoint*>(joint);
  EXPECT_EQ(rj->GetLowerLimit(), -1.0f);
  EXPECT_EQ(rj->GetUpperLimit(), 1.0f);
  EXPECT_EQ(rj->GetMaxMotorTorque(), 50.0f);

  b2PrismaticJointDef pri;
  pri.Initialize(a->GetPhysicsBody(), c->GetPhysicsBody(), b2Vec2(3.0f, 0.0f), b2Vec2(0.0f, 1.0f));
  pri.enableLimit = true;
  // The same repairs on the sliding joint: 1 and -0.5 are swapped, and the force of -14000 becomes
  // 14000.
  pri.lowerTranslation = 1.0f;
  pri.upperTranslation = -0.5f;
  pri.maxMotorForce = -14000.0f;
  auto* pj = static_cast<b2PrismaticJoint*>(physics->CreateJoint(pri));
  ASSERT_NE(pj, nullptr);
  EXPECT_EQ(pj->GetLowerLimit(), -0.5f);
  EXPECT_EQ(pj->GetUpperLimit(), 1.0f);
  EXPECT_EQ(pj->GetMaxMotorForce(), 14000.0f);

  // A joint needs two different bodies, both present. The definition is otherwise the one accepted
  // above, so the body pointers alone cause the two refusals.
  rev.bodyB = rev.bodyA;
  EXPECT_EQ(physics->CreateJoint(rev), nullptr);
  rev.bodyB = nullptr;
  EXPECT_EQ(physics->CreateJoint(rev), nullptr);
  // Refused even though both bodies exist, so callers must be ready for a null result from this
  // joint type.
  b2DistanceJointDef dist;
  dist.bodyA = a->GetPhysicsBody();
  dist.bodyB = c->GetPhysicsBody();
  EXPECT_EQ(physics->CreateJoint(dist), nullptr);
  // Counts the two accepted joints only; none of the refused ones is left registered.
  EXPECT_EQ(physics->GetJointCount(), 2);
  Steps(2);
}

TEST_F(PhysicsTest, JointHoldersAreClearedWhenABodyTakesItsJoints) {
  PhysicsTestObject* hull = Spawn(Vector2(0.0f, 0.0f));
  Box(hull, 2.0f, 1.0f, 1.0f);
  PhysicsTestObject* wheel = Spawn(Vector2(0.0f, -2.0f));
  Circle(wheel, 1.0f, 1.0f);
  b2Joint* axle = nullptr;
  b2RevoluteJointDef def;
  def.Initialize(hull->GetPhysicsBody(), wheel->GetPhysicsBody(), b2Vec2(0.0f, -2.0f));
  // The second argument is the address of the caller's pointer. The physics keeps that address so
  // it can clear the variable when the joint dies, which means the variable must live as long as
  // the joint or be released first.
  axle = physics->CreateJoint(def, &axle);
  ASSERT_NE(axle, nullptr);
  // Keeps the old address, because axle itself is about to be cleared. It can be handed to
  // DestroyJoint but must not be dereferenced.
  b2Joint* stale = axle;
  // Destroying a body also destroys the joints attached to it, without any DestroyJoint call from
  // their owner. That is the path on which a holder could be left dangling.
  physics->DestroyBody(wheel->GetPhysicsBody());
  // The object still refers to the destroyed body, so the link is cut before the object itself is
  // cleaned up.
  wheel->AttachBody(nullptr);
  EXPECT_EQ(axle, nullptr);
  EXPECT_EQ(physics->GetJointCount(), 0);
  // Destroying the dead joint again is harmless.
  physics->DestroyJoint(stale);
  EXPECT_EQ(physics->GetBodyCount(), 1);
}

// ---- world box, statistics, debug drawing ----

TEST_F(PhysicsTest, IsInWorldIsStrict) {
  const float s = physics->GetWorldHalfSize();
  EXPECT_EQ(s, g_physicsWorldHalfSize);
  EXPECT_TRUE(physics->IsInWorld(Vector2(0.0f, 0.0f)));
  // Half a unit inside the corner is in the world, while a coordinate equal to the half size is
  // out, on either side.
  EXPECT_TRUE(physics->IsInWorld(Vector2(s - 0.5f, -s + 0.5f)));
  EXPECT_FALSE(physics->IsInWorld(Vector2(s, 0.0f)));
  EXPECT_FALSE(physics->IsInWorld(Vector2(0.0f, -s)));
  // NaN fails the comparisons, so it counts as outside, which is the useful answer for code that
  // removes stray objects.
  EXPECT_FALSE(physics->IsInWorld(Vector2(kNaN, 0.0f)));
}

TEST_F(PhysicsTest, TightBoundsAndCounts) {
  PhysicsTestObject* o = Spawn(Vector2(10.0f, 20.0f));
  PhysicsShape* box = Box(o, 2.0f, 1.0f, 1.0f);
  PhysicsShape* circle = Circle(o, 3.0f, 1.0f);
  // At 210 units per second the body covers about 3.6 units in a step. Box2D stretches its
  // broad-phase box along such a movement, so a result taken from there would be clearly too wide.
  o->GetPhysicsBody()->SetLinearVelocity(b2Vec2(210.0f, 0.0f));
  physics->Update(kStep);
  // The expected bounds are built around the position after the step, not around the spawn point.
  const b2Vec2 p = o->GetPhysicsBody()->GetPosition();
  const GameRect r = GamePhysics::GetProxyAABB(box);
  // Polygons carry their 0.01 skin; nothing of the fat broad-phase margin.
  EXPECT_NEAR(r.minX, p.x - 2.01f, 1e-3f);
  EXPECT_NEAR(r.maxX, p.x + 2.01f, 1e-3f);
  EXPECT_NEAR(r.minY, p.y - 1.01f, 1e-3f);
  EXPECT_NEAR(r.maxY, p.y + 1.01f, 1e-3f);
  const GameRect rc = GamePhysics::GetProxyAABB(circle);
  // Circles carry no skin, so the width is exactly the diameter, 2 * 3 = 6.
  EXPECT_NEAR(rc.maxX - rc.minX, 6.0f, 1e-3f);
  // A null shape gives a zero rectangle, so callers need no check of their own.
  const GameRect none = GamePhysics::GetProxyAABB(nullptr);
  EXPECT_EQ(none.maxX, 0.0f);
  EXPECT_EQ(physics->GetProxyCount(), 2);
  EXPECT_EQ(physics->GetBodyCount(), 1);
  EXPECT_EQ(GamePhysics::kMaxProxies, 4096);
  EXPECT_EQ(GamePhysics::kMaxPairs, 16384);
}

TEST_F(PhysicsTest, MovedStaticBodyWakesSleepersItNowOverlaps) {
  PhysicsTestObject* crate = Spawn(Vector2(0.0f, 0.0f));
  Box(crate, 1.0f, 1.0f, 1.0f);
  crate->GetPhysicsBody()->SetAwake(false);
  PhysicsTestObject* door = Spawn(Vector2(50.0f, 0.0f));
  Box(door, 1.0f, 5.0f, 0.0f);
  // Creating the door far away must not have woken the crate; otherwise the last check would prove
  // nothing.
  EXPECT_FALSE(crate->GetPhysicsBody()->IsAwake());
  // The door now spans -0.5 to 1.5 in x and the crate -1 to 1, so they overlap. No Update runs in
  // between, so the waking has to happen within SetTransform itself.
  physics->SetTransform(door->GetPhysicsBody(), Vector2(0.5f, 0.0f), 0.0f);
  EXPECT_TRUE(crate->GetPhysicsBody()->IsAwake());
}

// Counts the frame brackets and the filled polygons. The other callbacks are empty because the
// interface requires them and the test does not look at them.
class CountingDraw : public PhysicsDebugDraw {
 public:
  void BeginFrame() override { ++begins; }
  void EndFrame() override { ++ends; }
  void DrawPolygon(const b2Vec2*, int32, const b2Color&) override {}
  void DrawSolidPolygon(const b2Vec2*, int32, const b2Color&) override { ++solidPolygons; }
  void DrawCircle(const b2Vec2&, float, const b2Color&) override {}
  void DrawSolidCircle(const b2Vec2&, float, const b2Vec2&, const b2Color&) override {}
  void DrawSegment(const b2Vec2&, const b2Vec2&, const b2Color&) override {}
  void DrawTransform(const b2Transform&) override {}
  void DrawPoint(const b2Vec2&, float, const b2Color&) override {}
  int begins = 0;
  int ends = 0;
  int solidPolygons = 0;
};

TEST_F(PhysicsTest, DebugDrawingAfterEverySubStepWhileEnabled) {
  EXPECT_EQ(GamePhysics::MapDebugDrawFlags(GamePhysics::DebugDraw_All),
            uint32_t(b2Draw::e_shapeBit | b2Draw::e_jointBit | b2Draw::e_aabbBit |
                     b2Draw::e_centerOfMassBit));
  // These two options have no counterpart among Box2D's draw flags, so they map to nothing.
  EXPECT_EQ(GamePhysics::MapDebugDrawFlags(GamePhysics::DebugDraw_CoreShapes |
                                           GamePhysics::DebugDraw_OBBs),
            0u);
  CountingDraw draw;
  physics->SetDebugDraw(&draw);
  PhysicsTestObject* o = Spawn(Vector2(0.0f, 0.0f));
  Box(o, 1.0f, 1.0f, 1.0f);
  // Attaching a drawer is not enough: with drawing still disabled, the step must not call it.
  physics->Update(kStep);
  EXPECT_EQ(draw.begins, 0);
  EXPECT_EQ(draw.solidPolygons, 0);
  physics->SetDebugDrawEnabled(true);
  EXPECT_TRUE(physics->IsDebugDrawEnabled());
  physics->Update(kStep);
  EXPECT_EQ(draw.begins, 1);
  EXPECT_EQ(draw.ends, 1);
  // The frame is opened and closed once per Update, while the single box is drawn after each of
  // the four sub-steps, giving four polygons.
  EXPECT_EQ(draw.solidPolygons, 4);
  physics->SetDebugDrawEnabled(false);
  EXPECT_EQ(draw.GetFlags(), 0u);
  // The drawer is a local variable, so the physics must let go of it before the test returns.
  physics->SetDebugDraw(nullptr);
}

}  // namespace

namespace {

TEST(GamePhysicsSettings, RegisteredWithTheirDefaults) {
  // A null printed text skips the value check for that row, leaving the name and the type to be
  // checked.
  const struct {
    const char* name;
    int type;
    const char* printed;
  } rows[] = {
      {"defaultFriction", ConsoleVariableType_Float, "defaultFriction = 0.3"},
      {"defaultRestitution", ConsoleVariableType_Float, "defaultRestitution = 0.2"},
      {"defaultDensity", ConsoleVariableType_Float, "defaultDensity = 1"},
      {"defaultLinearDampening", ConsoleVariableType_Float, "defaultLinearDampening = 0.2"},
      {"defaultAngularDampening", ConsoleVariableType_Float, "defaultAngularDampening = 0.1"},
      {"showRaycasts", ConsoleVariableType_Bool, "showRaycasts = 0"},
      {"physicsUpdateIterations", ConsoleVariableType_Float, nullptr},
      {"showPhysicsWorldBoundaries", ConsoleVariableType_Bool, "showPhysicsWorldBoundaries = 0"},
      {"gravity", ConsoleVariableType_Vector2, nullptr},
      {"isCircularPlanet", ConsoleVariableType_Bool, nullptr},
      {"planetRadius", ConsoleVariableType_Float, "planetRadius = 150"},
      {"planetGravityConstant", ConsoleVariableType_Float, nullptr},
      {"planetMinAltitude", ConsoleVariableType_Float, "planetMinAltitude = 1000"},
      {"planetMaxAltitude", ConsoleVariableType_Float, "planetMaxAltitude = 2000"},
  };
  for (const auto& r : rows) {
    const ConsoleVariable* v = ConsoleVariableTable::GetInstance().FindVariable(r.name);
    // Stops the test when a name is missing, because the following lines dereference the result.
    ASSERT_NE(v, nullptr) << r.name;
    EXPECT_EQ(v->GetType(), r.type) << r.name;
    if (r.printed) {
      EXPECT_EQ(v->GetValueString(), r.printed);
    }
  }
  // The sub-step count typed in the console is what the next step uses.
  const float saved = g_physicsUpdateIterations;
  // A fractional count must come through unrounded, since the sub-step length depends on its exact
  // value.
  ConsoleVariableTable::GetInstance().ExecuteLine("physicsUpdateIterations 2.5");
  EXPECT_EQ(GamePhysics::GetUpdateIterations(), 2.5f);
  // The console wrote to the global itself, so the earlier value is put back for the tests that
  // follow.
  g_physicsUpdateIterations = saved;
  // Takes away any lines the command left waiting in the console, which is shared by the whole
  // process.
  ConsoleVariableTable::GetInstance().TakePendingLines();
}

}  // namespace
