// Contact filtering, event queues and their dispatch, sensors and contact
// geometry, against a real world.
#include <algorithm>
#include <cmath>

#include "tests/physics/physics_fixture.h"

namespace {

// Two objects, a box dropped onto a floor: whether they touch depends on the
// groups and on either side refusing, whichever fixture the library calls A.
struct FilterCase {
  const char* name;
  int floorGroup;
  int boxGroup;
  bool floorRefuses;
  bool boxRefuses;
  bool collide;
};

class FilterTableTest : public PhysicsTest, public ::testing::WithParamInterface<std::tuple<FilterCase, bool>> {};

TEST_P(FilterTableTest, GroupsAndRefusals) {
  const auto& [c, floorFirst] = GetParam();
  SCOPED_TRACE(c.name);
  std::vector<GameObject*> asked;
  PhysicsTestObject* floor = nullptr;
  PhysicsTestObject* box = nullptr;
  auto makeFloor = [&] {
    floor = Spawn(Vector2(0.0f, -1.0f), c.floorGroup);
    Box(floor, 50.0f, 1.0f, 0.0f);
  };
  auto makeBox = [&] {
    box = Spawn(Vector2(0.0f, 3.0f), c.boxGroup);
    Box(box, 1.0f, 1.0f, 1.0f);
    box->GetPhysicsBody()->SetLinearVelocity(b2Vec2(0.0f, -20.0f));
  };
  if (floorFirst) {
    makeFloor();
    makeBox();
  } else {
    makeBox();
    makeFloor();
  }
  floor->refuseAll = c.floorRefuses;
  box->refuseAll = c.boxRefuses;
  floor->filterLog = &asked;
  box->filterLog = &asked;

  Steps(20);
  const float y = box->GetPhysicsBody()->GetPosition().y;
  if (c.collide) {
    EXPECT_NEAR(y, 1.0f, 0.05f);
    EXPECT_GT(Count(EventKind::Add), 0);
  } else {
    EXPECT_LT(y, -2.0f);
    EXPECT_TRUE(log.empty());
  }
  // Each evaluation asks shape 1's object first and the other only when the
  // first agrees: a refusal is never followed by the other side's answer.
  if (c.floorRefuses || c.boxRefuses) {
    ASSERT_FALSE(asked.empty());
    GameObject* refuser = c.floorRefuses ? static_cast<GameObject*>(floor) : box;
    GameObject* other = c.floorRefuses ? static_cast<GameObject*>(box) : floor;
    if (c.floorRefuses && c.boxRefuses) {
      for (GameObject* o : asked) {
        EXPECT_EQ(o, asked.front());
      }
    } else {
      for (std::size_t i = 0; i < asked.size(); ++i) {
        if (asked[i] == other) {
          ASSERT_LT(i + 1, asked.size());
          EXPECT_EQ(asked[i + 1], refuser);
        }
      }
      EXPECT_EQ(asked.back(), refuser);
    }
  }
  if (c.floorGroup != 0 && c.floorGroup == c.boxGroup) {
    EXPECT_TRUE(asked.empty());
  }
}

const FilterCase kFilterCases[] = {
    {"same non-zero group", 7, 7, false, false, false},
    {"group 7 against 0", 7, 0, false, false, true},
    {"different groups", 7, 3, false, false, true},
    {"floor refuses", 0, 0, true, false, false},
    {"box refuses", 0, 0, false, true, false},
    {"both refuse", 0, 0, true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Physics, FilterTableTest,
                         ::testing::Combine(::testing::ValuesIn(kFilterCases), ::testing::Bool()));

TEST_F(PhysicsTest, DispatchOrderAndRecordsAfterAllSubSteps) {
  PhysicsTestObject* floor = Floor();
  PhysicsTestObject* box = Spawn(Vector2(0.0f, 0.995f));
  PhysicsShape* boxShape = Box(box, 1.0f, 1.0f, 1.0f);
  PhysicsShape* floorShape = floor->GetPhysicsBody()->GetFixtureList();

  physics->Update(kStep);
  ASSERT_FALSE(log.empty());
  // Kinds in the order add, persist, result; each record to both objects,
  // shape 1's object first, the same record with the shapes swapped.
  int lastKind = 0;
  for (std::size_t i = 0; i + 1 < log.size(); i += 2) {
    const LoggedEvent& a = log[i];
    const LoggedEvent& b = log[i + 1];
    EXPECT_GE(int(a.kind), lastKind);
    lastKind = int(a.kind);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.record, b.record);
    EXPECT_EQ(a.self, b.other);
    EXPECT_EQ(a.other, b.self);
    EXPECT_EQ(a.ownShape, b.otherShape);
    EXPECT_EQ(a.otherShape, b.ownShape);
    PhysicsShape* s1 = a.kind == EventKind::Result ? a.result.shape1 : a.point.shape1;
    EXPECT_EQ(a.ownShape, s1);
  }
  EXPECT_EQ(Count(EventKind::Remove), 0);
  // A contact from the first sub-step: one Add per point, then a Persist per
  // point in each of the three later sub-steps, and a Result per sub-step.
  const int adds = Count(EventKind::Add, box);
  EXPECT_EQ(adds, 2);
  EXPECT_EQ(Count(EventKind::Persist, box), 3 * adds);
  EXPECT_EQ(Count(EventKind::Result, box), 4 * adds);
  EXPECT_TRUE(physics->GetAddQueue().empty());
  EXPECT_TRUE(physics->GetPersistQueue().empty());
  EXPECT_TRUE(physics->GetResultQueue().empty());

  for (const LoggedEvent& e : log) {
    if (e.kind != EventKind::Add) continue;
    const ContactPoint& p = e.point;
    const bool floorIsShape1 = p.shape1 == floorShape;
    EXPECT_TRUE(floorIsShape1 || p.shape1 == boxShape);
    // The normal points from shape 1 to shape 2; the position lies on shape
    // 1's surface (the floor's top face or the box's bottom face).
    EXPECT_NEAR(p.normal.y, floorIsShape1 ? 1.0f : -1.0f, 1e-4f);
    EXPECT_NEAR(p.position.y, floorIsShape1 ? 0.01f : 0.985f, 0.01f);
    EXPECT_LT(std::fabs(p.separation), 0.05f);
    EXPECT_NEAR(p.friction, 0.3f, 1e-5f);
    EXPECT_NEAR(p.restitution, 0.0f, 1e-6f);
  }
}

// The library's world manifold of two shapes as they stand, and its kind.
b2WorldManifold LibraryWorldManifold(const b2Fixture* a, const b2Fixture* b, b2Manifold& m) {
  const b2Transform& xa = a->GetBody()->GetTransform();
  const b2Transform& xb = b->GetBody()->GetTransform();
  const b2Shape* sa = a->GetShape();
  const b2Shape* sb = b->GetShape();
  const bool circleA = sa->GetType() == b2Shape::e_circle;
  const bool circleB = sb->GetType() == b2Shape::e_circle;
  if (circleA && circleB) {
    b2CollideCircles(&m, static_cast<const b2CircleShape*>(sa), xa,
                     static_cast<const b2CircleShape*>(sb), xb);
  } else if (circleB) {
    b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(sa), xa,
                              static_cast<const b2CircleShape*>(sb), xb);
  } else {
    b2CollidePolygons(&m, static_cast<const b2PolygonShape*>(sa), xa,
                      static_cast<const b2PolygonShape*>(sb), xb);
  }
  b2WorldManifold wm;
  wm.Initialize(&m, xa, sa->m_radius, xb, sb->m_radius);
  return wm;
}

// Records carry the library's own contact geometry: the normal of its world
// manifold and, as the position, the manifold's midpoint moved back by half
// the separation onto shape 1's surface. Adds as the step found the pair,
// results as the solver left it; every kind of manifold the library makes.
TEST_F(PhysicsTest, RecordsCarryTheLibrarysWorldManifold) {
  g_physicsUpdateIterations = 1.0f;
  struct Pair {
    const char* name;
    bool circles;
    Vector2 lowerPos;
    float lowerAngle;
    Vector2 upperPos;
    float upperAngle;
  };
  const Pair pairs[] = {
      {"two circles", true, Vector2(0.0f, 0.0f), 0.0f, Vector2(1.2f, 1.5f), 0.0f},
      {"box flat on a box", false, Vector2(0.0f, 0.0f), 0.0f, Vector2(0.3f, 1.98f), 0.0f},
      {"box on a corner", false, Vector2(0.0f, 0.0f), 0.0f, Vector2(0.2f, 2.39f), 0.7f},
      {"box against a tilted box", false, Vector2(0.0f, 0.0f), 0.3f, Vector2(1.95f, 0.4f), 0.0f},
  };
  bool seen[3] = {false, false, false};
  for (const Pair& c : pairs) {
    SCOPED_TRACE(c.name);
    log.clear();
    PhysicsTestObject* lower = Spawn(c.lowerPos);
    PhysicsTestObject* upper = Spawn(c.upperPos);
    PhysicsShape* a = c.circles ? Circle(lower, 1.0f, 0.0f) : Box(lower, 1.0f, 1.0f, 0.0f);
    PhysicsShape* b = c.circles ? Circle(upper, 1.0f, 1.0f) : Box(upper, 1.0f, 1.0f, 1.0f);
    physics->SetTransform(lower->GetPhysicsBody(), c.lowerPos, c.lowerAngle);
    physics->SetTransform(upper->GetPhysicsBody(), c.upperPos, c.upperAngle);
    // The step's pair as the library orders it: a polygon before a circle,
    // else the order the broad phase found them in (either way round).
    b2Manifold m;
    b2Manifold mReversed;
    b2WorldManifold before = LibraryWorldManifold(a, b, m);
    const b2WorldManifold beforeReversed = LibraryWorldManifold(b, a, mReversed);
    PhysicsShape* first = a;
    physics->Update(kStep);
    ASSERT_GT(Count(EventKind::Add), 0);
    for (const LoggedEvent& e : log) {
      if (e.kind == EventKind::Add && e.point.shape1 != a) {
        first = b;
        before = beforeReversed;
        m = mReversed;
        break;
      }
    }
    // Nothing moves before the step's collision pass: the library's manifold
    // of the shapes as they stood is the one the step found.
    int adds = 0;
    for (const LoggedEvent& e : log) {
      if (e.kind != EventKind::Add || e.ownShape != e.point.shape1) continue;
      EXPECT_EQ(e.point.shape1, first);
      for (int i = 0; i < m.pointCount; ++i) {
        if (m.points[i].id.key != e.point.id) continue;
        ++adds;
        const b2Vec2 p = before.points[i] - (0.5f * before.separations[i]) * before.normal;
        EXPECT_NEAR(e.point.position.x, p.x, 1e-5f);
        EXPECT_NEAR(e.point.position.y, p.y, 1e-5f);
        EXPECT_NEAR(e.point.normal.x, before.normal.x, 1e-5f);
        EXPECT_NEAR(e.point.normal.y, before.normal.y, 1e-5f);
        EXPECT_NEAR(e.point.separation, before.separations[i], 1e-5f);
      }
    }
    EXPECT_EQ(adds, m.pointCount);
    seen[m.type] = true;

    // Results: the contact's own manifold at the solved positions (one
    // sub-step, so nothing has moved since).
    int results = 0;
    for (const LoggedEvent& e : log) {
      if (e.kind != EventKind::Result || e.ownShape != e.result.shape1) continue;
      for (b2ContactEdge* edge = first->GetBody()->GetContactList(); edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        if (contact->GetFixtureA() != e.result.shape1 || contact->GetFixtureB() != e.result.shape2) {
          continue;
        }
        b2WorldManifold after;
        contact->GetWorldManifold(&after);
        for (int i = 0; i < contact->GetManifold()->pointCount; ++i) {
          if (contact->GetManifold()->points[i].id.key != e.result.id) continue;
          ++results;
          const b2Vec2 p = after.points[i] - (0.5f * after.separations[i]) * after.normal;
          EXPECT_NEAR(e.result.position.x, p.x, 1e-5f);
          EXPECT_NEAR(e.result.position.y, p.y, 1e-5f);
          EXPECT_NEAR(e.result.normal.x, after.normal.x, 1e-5f);
          EXPECT_NEAR(e.result.normal.y, after.normal.y, 1e-5f);
        }
      }
    }
    EXPECT_GT(results, 0);
    physics->DestroyBody(lower->GetPhysicsBody());
    physics->DestroyBody(upper->GetPhysicsBody());
    lower->AttachBody(nullptr);
    upper->AttachBody(nullptr);
  }
  EXPECT_TRUE(seen[b2Manifold::e_circles]);
  EXPECT_TRUE(seen[b2Manifold::e_faceA]);
  EXPECT_TRUE(seen[b2Manifold::e_faceB]);
}

// ---- declared events ----

// A floor, a box resting on it, a box dropping onto that one and a static
// sensor around the drop: adds in the first and in later sub-steps,
// persists (the sensor's too), results. Each run builds it in a new world.
class DeclaredEventsTest : public PhysicsTest {
 protected:
  enum Role { kFloor, kResting, kDropping, kSensor, kRoles };

  // One handed-over event with objects and shapes named by role.
  struct Heard {
    EventKind kind;
    int self, other, ownShape, otherShape, shape1, shape2;
    Vector2 position, velocity, normal;
    float separation, friction, restitution, normalImpulse, tangentImpulse;
    uint32_t id;
    bool operator==(const Heard&) const = default;
  };

  std::vector<Heard> Run(const unsigned (&events)[kRoles], int steps) {
    objects.clear();
    physics.reset();
    log.clear();
    physics = std::make_unique<GamePhysics>();
    g_physics = physics.get();
    roles[kFloor] = Spawn(Vector2(0.0f, -1.0f), 0, false, events[kFloor]);
    Box(roles[kFloor], 50.0f, 1.0f, 0.0f);
    roles[kResting] = Spawn(Vector2(0.0f, 0.995f), 0, false, events[kResting]);
    Box(roles[kResting], 1.0f, 1.0f, 1.0f);
    roles[kDropping] = Spawn(Vector2(0.4f, 3.2f), 0, false, events[kDropping]);
    Box(roles[kDropping], 0.5f, 0.5f, 1.0f);
    roles[kDropping]->GetPhysicsBody()->SetLinearVelocity(b2Vec2(0.0f, -20.0f));
    roles[kSensor] = Spawn(Vector2(0.0f, 3.0f), 0, false, events[kSensor]);
    Box(roles[kSensor], 2.0f, 1.0f, 0.0f, true);
    Steps(steps);
    std::vector<Heard> heard;
    for (const LoggedEvent& e : log) {
      const bool result = e.kind == EventKind::Result;
      Heard h{e.kind, RoleOf(e.self), RoleOf(e.other), RoleOf(e.ownShape), RoleOf(e.otherShape),
              RoleOf(result ? e.result.shape1 : e.point.shape1),
              RoleOf(result ? e.result.shape2 : e.point.shape2),
              result ? e.result.position : e.point.position, e.point.velocity,
              result ? e.result.normal : e.point.normal, e.point.separation, e.point.friction,
              e.point.restitution, e.result.normalImpulse, e.result.tangentImpulse,
              result ? e.result.id : e.point.id};
      heard.push_back(h);
    }
    return heard;
  }
  int RoleOf(const GameObject* o) const {
    for (int r = 0; r < kRoles; ++r) {
      if (roles[r] == o) return r;
    }
    return -1;
  }
  int RoleOf(PhysicsShape* shape) const {
    if (!shape) return -1;
    return RoleOf(reinterpret_cast<const GameObject*>(shape->GetBody()->GetUserData().pointer));
  }
  // The logged kinds run in the order of the event bits.
  static unsigned Bit(EventKind kind) { return 1u << int(kind); }

  PhysicsTestObject* roles[kRoles] = {};
};

TEST_F(DeclaredEventsTest, EachObjectHearsWhatItDeclaredAsWhenAllHandleEverything) {
  constexpr unsigned kAll = ContactEvent_All;
  constexpr unsigned kAdd = ContactEvent_Add;
  constexpr unsigned kPersist = ContactEvent_Persist;
  constexpr unsigned kResult = ContactEvent_Result;
  struct Case {
    const char* name;
    unsigned events[kRoles];  // floor, resting box, dropping box, sensor
  };
  const Case cases[] = {
      {"the floor beside boxes that hear everything handles nothing", {0, kAll, kAll, kAll}},
      {"boxes that handle only persists, on a floor that hears everything",
       {kAll, kPersist, kPersist, kAll}},
      {"only the sensor handles anything, and only adds", {0, 0, 0, kAdd}},
      {"the floor hears results and the boxes adds", {kResult, kAdd, kAdd, 0}},
      {"one box hears adds and results, the other persists",
       {0, kAdd | kResult, kPersist, kPersist}},
      {"nobody handles anything", {0, 0, 0, 0}},
  };
  constexpr int kSteps = 6;
  const unsigned everything[kRoles] = {kAll, kAll, kAll, kAll};
  const std::vector<Heard> reference = Run(everything, kSteps);
  // The scene has every kind the dispatch hands over.
  for (EventKind kind : {EventKind::Add, EventKind::Persist, EventKind::Result}) {
    ASSERT_GT(std::count_if(reference.begin(), reference.end(),
                            [&](const Heard& h) { return h.kind == kind; }),
              0);
  }
  ASSERT_TRUE(std::any_of(reference.begin(), reference.end(), [](const Heard& h) {
    return h.self == kSensor && h.kind == EventKind::Persist;
  }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Heard> expected;
    for (const Heard& h : reference) {
      if (c.events[h.self] & Bit(h.kind)) expected.push_back(h);
    }
    const std::vector<Heard> heard = Run(c.events, kSteps);
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(heard[i] == expected[i]);
    }
  }
}

TEST_F(DeclaredEventsTest, PairsWhereNeitherSideHandlesAKindCostNoRecord) {
  // Only the sensor handles anything, and only adds: while it hears its
  // first add, the queues hold nothing of the boxes' contacts with the floor
  // and each other, which persist and give results in every sub-step.
  const unsigned events[kRoles] = {0, 0, 0, ContactEvent_Add};
  bool looked = false;
  std::size_t resultsInQueue = 0;
  std::size_t persistsInQueue = 0;
  std::size_t addsWithoutSensor = 0;
  auto inspect = [&](const ContactPoint&, PhysicsShape* own) {
    if (looked) return;
    looked = true;
    resultsInQueue = physics->GetResultQueue().size();
    persistsInQueue = physics->GetPersistQueue().size();
    for (const ContactPoint& p : physics->GetAddQueue()) {
      if (p.shape1 != own && p.shape2 != own) ++addsWithoutSensor;
    }
  };
  Run(events, 0);
  roles[kSensor]->onAdd = inspect;
  Steps(6);
  ASSERT_TRUE(looked);
  EXPECT_EQ(resultsInQueue, 0u);
  EXPECT_EQ(persistsInQueue, 0u);
  EXPECT_EQ(addsWithoutSensor, 0u);
  for (const LoggedEvent& e : log) {
    EXPECT_EQ(e.self, roles[kSensor]);
    EXPECT_EQ(e.kind, EventKind::Add);
  }
}

TEST_F(PhysicsTest, AHandlerCallingTheDispatchAgainGetsEachRecordOnce) {
  PhysicsTestObject* floor = Floor();
  PhysicsTestObject* box = Spawn(Vector2(0.0f, 0.995f));
  Box(box, 1.0f, 1.0f, 1.0f);
  box->onAdd = [&](const ContactPoint&, PhysicsShape*) { physics->DispatchEvents(); };
  physics->Update(kStep);
  // As without the inner call: two points, added in the first of the four
  // sub-steps, persisting in the other three, a result in each.
  for (GameObject* o : {static_cast<GameObject*>(floor), static_cast<GameObject*>(box)}) {
    EXPECT_EQ(Count(EventKind::Add, o), 2);
    EXPECT_EQ(Count(EventKind::Persist, o), 6);
    EXPECT_EQ(Count(EventKind::Result, o), 8);
  }
}

TEST_F(PhysicsTest, RecordVelocityIsShapeTwoRelativeToShapeOne) {
  Floor();
  PhysicsTestObject* ball = Spawn(Vector2(0.0f, 3.0f));
  Circle(ball, 1.0f, 1.0f);
  ball->GetPhysicsBody()->SetLinearVelocity(b2Vec2(0.0f, -50.0f));
  for (int i = 0; i < 10 && Count(EventKind::Add) == 0; ++i) Steps(1);
  ASSERT_GT(Count(EventKind::Add), 0);
  const ContactPoint& p = log.front().point;
  // The floor (a polygon) is always shape 1 against a circle.
  EXPECT_EQ(p.shape1->GetBody()->GetType(), b2_staticBody);
  EXPECT_LT(p.velocity.y, -10.0f);
  EXPECT_NEAR(p.normal.y, 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, HandlersMayNotDestroyShapesNamedByLaterRecords) {
  PhysicsTestObject* floor = Floor();
  PhysicsTestObject* box = Spawn(Vector2(0.0f, 0.995f));
  PhysicsShape* boxShape = Box(box, 1.0f, 1.0f, 1.0f);
  bool created = false;
  box->onAdd = [&](const ContactPoint&, PhysicsShape*) {
    if (created) return;
    physics->DestroyShape(boxShape);
    physics->DestroyBody(floor->GetPhysicsBody());
    ShapeDef extra;
    extra.SetAsCircle(0.5f);
    created = physics->CreateShape(box->GetPhysicsBody(), extra) != nullptr;
  };
  const int floorEvents = [&] {
    physics->Update(kStep);
    return Count(EventKind::Add, floor) + Count(EventKind::Persist, floor);
  }();
  EXPECT_TRUE(created);
  // The floor's body went at the end of the dispatch; its owner heard only
  // the records handed over before it asked.
  EXPECT_EQ(physics->GetBodyCount(), 1);
  EXPECT_LE(floorEvents, 1);
  floor->AttachBody(nullptr);
  int shapes = 0;
  for (b2Fixture* f = box->GetPhysicsBody()->GetFixtureList(); f; f = f->GetNext()) ++shapes;
  EXPECT_EQ(shapes, 2);
  // Outside the dispatch the same calls go through.
  physics->DestroyShape(boxShape);
  EXPECT_EQ(box->GetPhysicsBody()->GetFixtureList()->GetNext(), nullptr);
}

TEST_F(PhysicsTest, StaticBodyMayBecomeDynamicInAHandler) {
  // A hanging enemy that drops when something touches it: its shape gets a
  // density and its body a mass while later records still name the shape.
  PhysicsTestObject* dropper = Spawn(Vector2(0.0f, 10.0f));
  PhysicsShape* dropperShape = Box(dropper, 1.0f, 1.0f, 0.0f);
  PhysicsTestObject* ball = Spawn(Vector2(0.0f, 7.995f));
  Circle(ball, 1.0f, 1.0f);
  ball->GetPhysicsBody()->SetLinearVelocity(b2Vec2(0.0f, 5.0f));
  dropper->onAdd = [&](const ContactPoint&, PhysicsShape* own) {
    own->SetDensity(1.0f);
    physics->RecomputeMass(own->GetBody());
  };
  physics->Update(kStep);
  ASSERT_GT(Count(EventKind::Add, dropper), 0);
  EXPECT_EQ(dropper->GetPhysicsBody()->GetType(), b2_dynamicBody);
  EXPECT_NEAR(dropper->GetPhysicsBody()->GetMass(), 4.0f, 1e-4f);
  for (const LoggedEvent& e : log) {
    if (e.self == dropper) {
      EXPECT_EQ(e.ownShape, dropperShape);
    }
  }
  Steps(2);
}

TEST_F(PhysicsTest, NothingIsCreatedFromInsideTheFilter) {
  // Pairs present at creation are filtered at the start of the next step;
  // pairs found while the bodies move are filtered inside the step.
  for (bool overlapAtCreation : {true, false}) {
    SCOPED_TRACE(overlapAtCreation);
    PhysicsTestObject* floor = Floor();
    PhysicsTestObject* box = Spawn(Vector2(0.0f, overlapAtCreation ? 0.5f : 4.0f));
    Box(box, 1.0f, 1.0f, 1.0f);
    box->GetPhysicsBody()->SetLinearVelocity(b2Vec2(0.0f, -30.0f));
    int attempts = 0;
    bool anyCreated = false;
    box->createInFilter = [&](PhysicsTestObject* self) {
      ++attempts;
      b2BodyDef def;
      anyCreated |= physics->CreateBody(def, self) != nullptr;
      ShapeDef s;
      s.SetAsCircle(1.0f);
      anyCreated |= physics->CreateShape(self->GetPhysicsBody(), s) != nullptr;
    };
    Steps(10);
    EXPECT_GT(attempts, 0);
    EXPECT_FALSE(anyCreated);
    box->createInFilter = nullptr;
    physics->DestroyBody(box->GetPhysicsBody());
    physics->DestroyBody(floor->GetPhysicsBody());
    box->AttachBody(nullptr);
    floor->AttachBody(nullptr);
  }
}

// ---- sensors ----

class SensorTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    floor = Floor();
    sensor = Spawn(Vector2(0.0f, 5.0f));
    sensorShape = Box(sensor, 5.0f, 5.0f, 0.0f, true);
  }
  bool InsideSensor(const Vector2& p) const {
    return std::fabs(p.x) <= 5.05f && p.y >= -0.05f && p.y <= 10.05f;
  }
  PhysicsTestObject* floor = nullptr;
  PhysicsTestObject* sensor = nullptr;
  PhysicsShape* sensorShape = nullptr;
};

TEST_F(SensorTest, BodyEnteringGetsAddThenPersistsAndNoResponse) {
  PhysicsTestObject* box = Spawn(Vector2(0.0f, 14.0f));
  Box(box, 1.0f, 1.0f, 1.0f);
  box->GetPhysicsBody()->SetLinearVelocity(b2Vec2(0.0f, -30.0f));
  EXPECT_TRUE(GamePhysics::IsSensor(sensorShape));
  EXPECT_FALSE(sensorShape->IsSensor());
  EXPECT_FALSE(GamePhysics::IsSensor(nullptr));

  int stepsUntilInside = 0;
  while (Count(EventKind::Add, sensor) == 0 && stepsUntilInside < 20) {
    Steps(1);
    ++stepsUntilInside;
  }
  ASSERT_GT(Count(EventKind::Add, sensor), 0);
  // The sensor did not slow the box.
  EXPECT_NEAR(box->GetPhysicsBody()->GetLinearVelocity().y, -30.0f, 1e-3f);
  log.clear();
  Steps(1);
  int persists = 0;
  for (const LoggedEvent& e : log) {
    EXPECT_NE(e.kind, EventKind::Result);
    EXPECT_NE(e.kind, EventKind::Add);
    if (e.self == sensor && e.kind == EventKind::Persist) {
      ++persists;
      EXPECT_TRUE(InsideSensor(e.point.position));
    }
  }
  // One Persist per manifold point in each of the four sub-steps.
  EXPECT_EQ(persists % 4, 0);
  EXPECT_GE(persists, 4);
}

TEST_F(PhysicsTest, SensorsLetBodiesThroughWhenNeitherSideHandlesTheirContacts) {
  struct Case {
    const char* name;
    unsigned sensorEvents;
    unsigned boxEvents;
  };
  const Case cases[] = {
      {"neither side handles anything", 0, 0},
      {"only results are handled, which sensors never give", ContactEvent_Result, 0},
      {"the box handles everything", 0, ContactEvent_All},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsTestObject* sensor = Spawn(Vector2(0.0f, 0.0f), 0, false, c.sensorEvents);
    Box(sensor, 5.0f, 5.0f, 0.0f, true);
    PhysicsTestObject* box = Spawn(Vector2(0.0f, 8.0f), 0, false, c.boxEvents);
    Box(box, 1.0f, 1.0f, 1.0f);
    box->GetPhysicsBody()->SetLinearVelocity(b2Vec2(0.0f, -30.0f));
    Steps(40);
    EXPECT_LT(box->GetPhysicsBody()->GetPosition().y, -10.0f);
    EXPECT_NEAR(box->GetPhysicsBody()->GetLinearVelocity().y, -30.0f, 1e-3f);
    physics->DestroyBody(sensor->GetPhysicsBody());
    physics->DestroyBody(box->GetPhysicsBody());
    sensor->AttachBody(nullptr);
    box->AttachBody(nullptr);
  }
}

TEST_F(SensorTest, FastBulletPassesThroughAndIsSeen) {
  PhysicsTestObject* bullet = Spawn(Vector2(-30.0f, 5.0f));
  Circle(bullet, 0.2f, 1.0f);
  bullet->GetPhysicsBody()->SetBullet(true);
  bullet->GetPhysicsBody()->SetLinearVelocity(b2Vec2(400.0f, 0.0f));
  Steps(12);
  EXPECT_GT(bullet->GetPhysicsBody()->GetPosition().x, 40.0f);
  EXPECT_NEAR(bullet->GetPhysicsBody()->GetLinearVelocity().x, 400.0f, 1e-2f);
  EXPECT_GT(Count(EventKind::Add, sensor), 0);
}

TEST_F(SensorTest, SleepingBodyInsideKeepsPersistingAndSleeping) {
  g_gravity = Vector2(0.0f, -130.0f);
  PhysicsTestObject* crate = Spawn(Vector2(0.0f, 2.0f), 0, true);
  Box(crate, 1.0f, 1.0f, 1.0f);
  int steps = 0;
  while (crate->GetPhysicsBody()->IsAwake() && steps < 200) {
    Steps(1);
    ++steps;
  }
  ASSERT_FALSE(crate->GetPhysicsBody()->IsAwake());
  log.clear();
  Steps(1);
  EXPECT_FALSE(crate->GetPhysicsBody()->IsAwake());
  int persists = 0;
  for (const LoggedEvent& e : log) {
    if (e.self == sensor && e.other == crate && e.kind == EventKind::Persist) {
      ++persists;
      EXPECT_TRUE(InsideSensor(e.point.position));
      EXPECT_EQ(e.point.velocity, Vector2(0.0f, 0.0f));
    }
  }
  EXPECT_EQ(persists % 4, 0);
  EXPECT_GE(persists, 4);
}

TEST_F(SensorTest, NewSensorWakesSleepingCrateUnderIt) {
  PhysicsTestObject* crate = Spawn(Vector2(30.0f, 1.0f));
  Box(crate, 1.0f, 1.0f, 1.0f);
  crate->GetPhysicsBody()->SetAwake(false);
  PhysicsTestObject* blast = Spawn(Vector2(30.0f, 2.0f));
  ShapeDef def;
  def.SetAsCircle(5.0f);
  def.isSensor = true;
  PhysicsShape* blastShape = physics->CreateShape(blast->GetPhysicsBody(), def);
  ASSERT_NE(blastShape, nullptr);
  EXPECT_TRUE(crate->GetPhysicsBody()->IsAwake());
  physics->Update(kStep);
  EXPECT_GT(Count(EventKind::Add, blast), 0);
  // No response: the crate was not pushed out of the circle.
  EXPECT_NEAR(crate->GetPhysicsBody()->GetPosition().x, 30.0f, 1e-3f);
}

TEST_F(SensorTest, SensorAgainstSensorReports) {
  PhysicsTestObject* other = Spawn(Vector2(1.0f, 5.0f));
  Box(other, 1.0f, 1.0f, 1.0f, true);
  physics->Update(kStep);
  EXPECT_GT(Count(EventKind::Add, other), 0);
  // A marked shape with density still counts toward the mass.
  EXPECT_NEAR(other->GetPhysicsBody()->GetMass(), 4.0f, 1e-4f);
}

// ---- contact geometry ----

// An explosion-like static sensor circle of radius 30 at the origin touching a
// target whose nearest surface point lies at distance d from the centre.
struct FalloffCase {
  float d;
  bool circleTarget;
  bool blastFirst;
};

class FalloffTest : public PhysicsTest, public ::testing::WithParamInterface<FalloffCase> {};

TEST_P(FalloffTest, SurfacePointOfTheTouchedShapeIsAtItsDistance) {
  const FalloffCase c = GetParam();
  PhysicsTestObject* blast = nullptr;
  PhysicsShape* blastShape = nullptr;
  PhysicsTestObject* target = nullptr;
  PhysicsShape* targetShape = nullptr;
  auto makeBlast = [&] {
    blast = Spawn(Vector2(0.0f, 0.0f));
    blastShape = Circle(blast, 30.0f, 0.0f, true);
  };
  auto makeTarget = [&] {
    target = Spawn(Vector2(c.d + 5.0f, 0.0f));
    targetShape = c.circleTarget ? Circle(target, 5.0f, 1.0f) : Box(target, 5.0f, 5.0f, 1.0f);
  };
  if (c.blastFirst) {
    makeBlast();
    makeTarget();
  } else {
    // A resting target: the new blast must wake it to touch it.
    makeTarget();
    target->GetPhysicsBody()->SetAwake(false);
    makeBlast();
  }
  physics->Update(kStep);
  bool seen = false;
  for (const LoggedEvent& e : log) {
    if (e.self != blast || e.kind != EventKind::Add) continue;
    seen = true;
    const Vector2 p = GamePhysics::SurfacePoint(e.point, targetShape);
    EXPECT_NEAR(p.Length(), c.d, 0.06f);
  }
  EXPECT_TRUE(seen);
  (void)blastShape;
}

INSTANTIATE_TEST_SUITE_P(Physics, FalloffTest,
                         ::testing::Values(FalloffCase{0.0f, false, true},
                                           FalloffCase{0.0f, false, false},
                                           FalloffCase{15.0f, false, true},
                                           FalloffCase{15.0f, false, false},
                                           FalloffCase{29.9f, false, true},
                                           FalloffCase{15.0f, true, true},
                                           FalloffCase{15.0f, true, false},
                                           FalloffCase{29.9f, true, false}));

TEST_F(PhysicsTest, PointInsideLiesInTheShapeWhereThePositionDoesNot) {
  PhysicsTestObject* floor = Floor();
  PhysicsShape* floorShape = floor->GetPhysicsBody()->GetFixtureList();
  // A ball resting as the solver leaves it, 0.005 above the floor's face.
  PhysicsTestObject* ball = Spawn(Vector2(0.0f, 1.005f));
  PhysicsShape* ballShape = Circle(ball, 1.0f, 1.0f);
  physics->Update(kStep);
  ASSERT_GT(Count(EventKind::Add), 0);
  const ContactPoint& rec = log.front().point;
  // The floor (a polygon) is shape 1; the point lies on its skin, outside it.
  ASSERT_EQ(rec.shape1, floorShape);
  EXPECT_FALSE(floorShape->TestPoint(ToTestVec(rec.position)));
  EXPECT_TRUE(floorShape->TestPoint(ToTestVec(GamePhysics::PointInside(rec, floorShape))));
  EXPECT_TRUE(ballShape->TestPoint(ToTestVec(GamePhysics::PointInside(rec, ballShape))));

  ContactPoint bullet;
  bullet.position = Vector2(3.0f, 4.0f);
  bullet.normal = Vector2(0.0f, 1.0f);
  EXPECT_EQ(GamePhysics::SurfacePoint(bullet, nullptr), bullet.position);
  EXPECT_EQ(GamePhysics::PointInside(bullet, nullptr), bullet.position);
}

}  // namespace
