/*
 * Wraps a Box2D world for the game. Bodies carry their owning GameObject in user data, and a fixed
 * step is split into sub-steps. During these the contact callbacks test the events the two owners
 * declared and append records to queues. After the last sub-step the queues are handed to the
 * owners' virtual handlers, and bodies destroyed in the meantime are freed at the very end. Mass
 * decides a body's type: shapes with mass turn a static body dynamic, unless it was created as
 * fixed static. Structural changes are refused or postponed while the world steps, so pointers
 * held by the step and the queues stay valid.
 */
#include "engine/core/game_physics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/console_variable.h"
#include "engine/core/game_object.h"
#include "engine/core/profiler.h"
#include "engine/core/render_hooks.h"

GamePhysics* g_physics = nullptr;

// The constructor turns this into worldLower and worldUpper, so a later change reaches only worlds
// built after it.
float g_physicsWorldHalfSize = 2000.0f;
float g_defaultFriction = 0.3f;
float g_defaultRestitution = 0.2f;
float g_defaultDensity = 1.0f;
float g_defaultLinearDampening = 0.2f;
float g_defaultAngularDampening = 0.1f;
bool g_showRaycasts = false;
// Fractions are allowed, and zero or less runs no sub-step at all, though Update still dispatches
// queued events then. Bodies keep damping converted for this count, so Update converts it again
// when the value changes.
float g_physicsUpdateIterations = 1.0f;
bool g_showPhysicsWorldBoundaries = false;
// Applies while g_isCircularPlanet is off; with it on, GetGravity computes a pull toward the world
// origin from the planet values below.
Vector2 g_gravity(0.0f, 0.0f);
bool g_isCircularPlanet = false;
float g_planetRadius = 150.0f;
float g_planetGravityConstant = 0.0f;
float g_planetMinAltitude = 1000.0f;
float g_planetMaxAltitude = 2000.0f;

namespace {

// Namespace scope, so that the entry exists before the first ray is cast.
ProfilerEntry s_raycastProfile("GamePhysics::Raycast()", Color(1.0f, 1.0f, 1.0f, 1.0f), 5);

// These come after the globals they name because dynamic initialisation inside one source file
// runs from top to bottom.
ConsoleVariable s_defaultFrictionVar("defaultFriction", g_defaultFriction);
ConsoleVariable s_defaultRestitutionVar("defaultRestitution", g_defaultRestitution);
ConsoleVariable s_defaultDensityVar("defaultDensity", g_defaultDensity);
ConsoleVariable s_defaultLinearDampeningVar("defaultLinearDampening", g_defaultLinearDampening);
ConsoleVariable s_defaultAngularDampeningVar("defaultAngularDampening",
                                             g_defaultAngularDampening);
ConsoleVariable s_showRaycastsVar("showRaycasts", g_showRaycasts);
ConsoleVariable s_physicsUpdateIterationsVar("physicsUpdateIterations",
                                             g_physicsUpdateIterations);
ConsoleVariable s_showPhysicsWorldBoundariesVar("showPhysicsWorldBoundaries",
                                                g_showPhysicsWorldBoundaries);
ConsoleVariable s_gravityVar("gravity", g_gravity);
ConsoleVariable s_isCircularPlanetVar("isCircularPlanet", g_isCircularPlanet);
ConsoleVariable s_planetRadiusVar("planetRadius", g_planetRadius);
ConsoleVariable s_planetGravityConstantVar("planetGravityConstant", g_planetGravityConstant);
ConsoleVariable s_planetMinAltitudeVar("planetMinAltitude", g_planetMinAltitude);
ConsoleVariable s_planetMaxAltitudeVar("planetMaxAltitude", g_planetMaxAltitude);

// Fixture user data bit marking an engine sensor (the library's own sensor
// flag is never set: library sensors get no contact manifolds).
constexpr uintptr_t kSensorMark = 1;

// Coordinates beyond this are refused: the broad phase would overflow.
constexpr float kMaxCoordinate = 1.0e9f;
// Smallest half extent of a box, radius of a circle, length of an edge.
constexpr float kMinShapeSize = 0.005f;
// Equal to the area of the smallest accepted box: half extents of 0.005 give sides of 0.01, and
// 0.01 * 0.01 = 1.0e-4.
constexpr float kMinPolygonArea = 1.0e-4f;
// Densities outside [kMinDensity, kMaxDensity] (other than 0) are refused.
constexpr float kMinDensity = 1.0e-6f;
constexpr float kMaxDensity = 1.0e9f;
// A shape whose inertia about its own centre is below this share of its
// inertia about the body origin would lose the centre's inertia to rounding.
constexpr double kMinCentralInertiaShare = 1.0e-5;
// A moved centre of mass keeps at least this share of m * |c|^2 as inertia.
constexpr float kMinShiftedInertiaShare = 1.0e-3f;
// Rays shorter than this (squared) are not cast.
constexpr float kMinRayLengthSquared = 1.0e-12f;
// Damping that stops a body within one sub-step.
constexpr float kStopDamping = 1.0e30f;

// NaN and infinity fail isfinite, and the comparison is strict, so 1.0e9 itself is refused too.
bool IsSane(float v) { return std::isfinite(v) && std::fabs(v) < kMaxCoordinate; }
bool IsSane(const Vector2& v) { return IsSane(v.x) && IsSane(v.y); }
bool IsSane(const b2Vec2& v) { return IsSane(v.x) && IsSane(v.y); }
// Has no size limit: used for velocities, gravity and mass centres, which are not coordinates in
// the broad phase.
bool IsFinite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The owner travels as an integer in the body's user data. It must be written from a GameObject
// pointer, the type it is read back as. Null means the body was created without an owner or is
// waiting for its postponed destruction, so callers have to handle it.
GameObject* OwnerOf(const b2Body* body) {
  if (!body) return nullptr;
  return reinterpret_cast<GameObject*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

GameObject* OwnerOf(const b2Fixture* shape) { return shape ? OwnerOf(shape->GetBody()) : nullptr; }

// The contact events the shape's object handles (none without an object).
unsigned EventsOf(const b2Fixture* shape) {
  // Unlike OwnerOf, this dereferences the shape without a test, so the shape must not be null.
  const GameObject* o = OwnerOf(shape->GetBody());
  return o ? o->GetContactEvents() : 0u;
}

// A fixture's user data holds mark bits and no pointer; the owner is found through the fixture's
// body instead.
uintptr_t MarkOf(const b2Fixture* shape) {
  return const_cast<b2Fixture*>(shape)->GetUserData().pointer;
}

void LogError(const std::string& text) {
  ConsoleVariableTable::GetInstance().Log(kConsoleErrorColor, text);
}

// The library's damping c' that reproduces the per-sub-step factor
// clamp(1 - h * c, 0, 1): the library scales velocity by 1 / (1 + h * c').
float ConvertDamping(float c, float h) {
  // Written as negated comparisons so that NaN also ends up as no damping. Example: c = 0.2 and h
  // = 0.02 give f = 0.996 and a result of (1 / 0.996 - 1) / 0.02 = 0.2008, and the library's 1 /
  // (1 + 0.02 * 0.2008) is 0.996 again.
  if (!(c > 0.0f) || !(h > 0.0f)) return 0.0f;
  const float f = 1.0f - h * c;
  // Reached when h * c is 1 or more, as with c = 100 and h = 0.02. The formula below would divide
  // by zero or return a negative damping, which would speed the body up.
  if (f <= 0.0f) return kStopDamping;
  if (f >= 1.0f) return 0.0f;
  return (1.0f / f - 1.0f) / h;
}

// Mass of one shape must be finite, and its inertia about its own centre
// must survive the library's subtraction of m * |c|^2 in float.
bool IsMassWellConditioned(const b2Shape& shape, float density) {
  // ComputeMass reports inertia about the body origin, not about the shape's own centre. By the
  // parallel axis theorem the difference is m * |c|^2, which grows with the shape's distance from
  // the origin while the central part stays the same.
  b2MassData md;
  shape.ComputeMass(&md, density);
  if (!std::isfinite(md.mass) || !std::isfinite(md.I) || !IsFinite(md.center)) return false;
  if (md.mass > 1.0e30f || md.I > 1.0e30f) return false;
  // Shapes of zero density, and edges at whatever density, have no mass and so no inertia to lose.
  if (md.mass <= 0.0f) return true;
  if (md.I <= 0.0f) return false;
  // Done in double so that the test does not suffer the rounding it looks for. A circle of radius
  // 1 has a central share of 0.5 / (0.5 + d^2): at d = 200 that is 1.25e-5 and passes, at d = 300
  // it is 5.6e-6 and fails.
  const double c2 = double(md.center.x) * md.center.x + double(md.center.y) * md.center.y;
  const double central = double(md.I) - double(md.mass) * c2;
  return central > kMinCentralInertiaShare * double(md.I);
}

// Zero is valid and means a shape that adds no mass. NaN fails all three comparisons.
bool IsDensityValid(float density) {
  return density == 0.0f || (density >= kMinDensity && density <= kMaxDensity);
}

// Welds points closer than the library does, then wraps them the way the
// library's polygon builder does, so that the library gets a hull it accepts
// unchanged. False when fewer than 3 hull points or too little area remain.
bool BuildHull(const std::vector<Vector2>& points, b2Vec2* hullOut, int& hullCount) {
  // The caller's array needs room for b2_maxPolygonVertices points. Both outputs are written only
  // on success, and the hull comes out counter-clockwise.
  const int n = int(points.size());
  if (n < 3 || n > b2_maxPolygonVertices) return false;
  b2Vec2 ps[b2_maxPolygonVertices];
  int count = 0;
  // Both sides of the comparison are squared distances. The first point of a close group is kept
  // and later ones are measured against the kept points only.
  const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
  for (const Vector2& p : points) {
    if (!IsSane(p)) return false;
    const b2Vec2 v = ToB2(p);
    bool unique = true;
    for (int j = 0; j < count; ++j) {
      if (b2DistanceSquared(v, ps[j]) < weld) {
        unique = false;
        break;
      }
    }
    if (unique) ps[count++] = v;
  }
  if (count < 3) return false;

  // The rightmost point, the lowest one on a tie, is a true corner of the hull, so the wrap can
  // start and end there.
  int i0 = 0;
  float x0 = ps[0].x;
  for (int i = 1; i < count; ++i) {
    const float x = ps[i].x;
    if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
      i0 = i;
      x0 = x;
    }
  }
  int hull[b2_maxPolygonVertices];
  int m = 0;
  int ih = i0;
  // Gift wrapping: each round looks for the point ie that has no other point to the right of the
  // line from the current corner to ie, and makes it the next corner. Going round this way gives
  // counter-clockwise order.
  for (;;) {
    // Bounds the walk: if rounding keeps it from returning to its start, it stops here before
    // writing past the end of hull.
    if (m >= b2_maxPolygonVertices) return false;
    hull[m] = ih;
    int ie = 0;
    for (int j = 1; j < count; ++j) {
      // The candidate starts at index 0, which may be the current corner itself. Its direction
      // would be the zero vector, so the next index replaces it without a comparison.
      if (ie == ih) {
        ie = j;
        continue;
      }
      const b2Vec2 r = ps[ie] - ps[hull[m]];
      const b2Vec2 v = ps[j] - ps[hull[m]];
      const float c = b2Cross(r, v);
      // A negative cross product puts j to the right of the candidate, so j becomes the candidate.
      // On a zero one the farther point wins, which drops points in the middle of a side: from
      // corner (1, 0), the point (1, 0.5) gives way to (1, 1).
      if (c < 0.0f) ie = j;
      if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
    }
    ++m;
    ih = ie;
    if (ie == i0) break;
  }
  // Points on one line wrap out to the far end and straight back, leaving a hull of two.
  if (m < 3) return false;

  // Shoelace sum, positive because the hull runs counter-clockwise. The negated test below refuses
  // NaN as well as slivers.
  double area = 0.0;
  for (int i = 0; i < m; ++i) {
    const b2Vec2& a = ps[hull[i]];
    const b2Vec2& b = ps[hull[(i + 1) % m]];
    area += double(a.x) * b.y - double(b.x) * a.y;
  }
  area *= 0.5;
  if (!(area >= kMinPolygonArea)) return false;
  for (int i = 0; i < m; ++i) hullOut[i] = ps[hull[i]];
  hullCount = m;
  return true;
}

// The union of a shape's tight child bounds at a transform.
b2AABB TightAABB(const b2Fixture* shape) {
  // Computed from the shape at the body's current transform, not read from the broad phase, whose
  // boxes carry a margin. Child 0 fills the box first because a b2AABB starts without usable
  // values; the loop then merges the remaining children.
  const b2Shape* s = shape->GetShape();
  const b2Transform& xf = shape->GetBody()->GetTransform();
  b2AABB box;
  s->ComputeAABB(&box, xf, 0);
  for (int i = 1; i < s->GetChildCount(); ++i) {
    b2AABB child;
    s->ComputeAABB(&child, xf, i);
    box.Combine(child);
  }
  return box;
}

// Wakes the dynamic bodies the query reports and returns true to keep it going. The query compares
// broad-phase boxes, so bodies close to the box can be woken without touching it.
class WakeCallback : public b2QueryCallback {
 public:
  bool ReportFixture(b2Fixture* fixture) override {
    b2Body* b = fixture->GetBody();
    if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
    return true;
  }
};

// The first shape containing a point that the ray filter accepts.
class SolidStartCallback : public b2QueryCallback {
 public:
  SolidStartCallback(const b2Vec2& p, GameObject* caster) : point(p), ignored(caster) {}
  bool ReportFixture(b2Fixture* fixture) override {
    if (fixture->TestPoint(point) && ContactFilter::RayCollide(ignored, fixture)) {
      hit = fixture;
      // Ends the query. With several shapes over the point, the one reported first wins, which is
      // not an order by distance or age.
      return false;
    }
    return true;
  }
  b2Vec2 point;
  GameObject* ignored;
  b2Fixture* hit = nullptr;
};

// The closest shape along the ray that the ray filter accepts.
class ClosestRayCallback : public b2RayCastCallback {
 public:
  // Shapes are reported in no particular order, so the closest has to be tracked here. The caster
  // may be null, in which case the filter accepts everything.
  explicit ClosestRayCallback(GameObject* caster) : ignored(caster) {}
  float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& n,
                      float fraction) override {
    // Returning -1 makes the library pass over this shape and carry on with the ray at its present
    // length. Returning 0 would end the cast.
    if (!ContactFilter::RayCollide(ignored, fixture)) return -1.0f;
    // The test for a first hit matters at the far end of the ray: best starts at 1, so a shape met
    // at exactly fraction 1 would fail the comparison alone.
    if (!hit || fraction < best) {
      hit = fixture;
      best = fraction;
      normal = n;
    }
    // Cuts the ray at this hit, so shapes farther away need no more tests.
    return fraction;
  }
  GameObject* ignored;
  b2Fixture* hit = nullptr;
  float best = 1.0f;
  b2Vec2 normal = b2Vec2(0.0f, 0.0f);
};

// What a record needs of a contact's world manifold: the normal from shape 1
// to shape 2 and, per point, the point on shape 1's surface and the
// separation. The library's formulas (b2WorldManifold::Initialize), reduced:
// its midpoint moved back by half the separation is shape 1's surface point.
struct SurfacePoints {
  // Entries at or beyond the manifold's point count are left unset, so readers must stop at that
  // count.
  b2Vec2 normal;
  b2Vec2 points[b2_maxManifoldPoints];
  float separations[b2_maxManifoldPoints];
};

void ComputeSurfacePoints(const b2Contact* contact, SurfacePoints& out) {
  const b2Manifold& m = *const_cast<b2Contact*>(contact)->GetManifold();
  const b2Fixture* fa = contact->GetFixtureA();
  const b2Fixture* fb = contact->GetFixtureB();
  const b2Transform& xfA = fa->GetBody()->GetTransform();
  const b2Transform& xfB = fb->GetBody()->GetTransform();
  const float rA = fa->GetShape()->m_radius;
  const float rB = fb->GetShape()->m_radius;
  switch (m.type) {
    case b2Manifold::e_circles: {
      const b2Vec2 pA = b2Mul(xfA, m.localPoint);
      const b2Vec2 pB = b2Mul(xfB, m.points[0].localPoint);
      // Fallback direction for centres that coincide, where normalising the difference would give
      // no direction.
      b2Vec2 n(1.0f, 0.0f);
      if (b2DistanceSquared(pA, pB) > b2_epsilon * b2_epsilon) {
        n = pB - pA;
        n.Normalize();
      }
      out.normal = n;
      // Example: two circles of radius 1 with centres at x = 0 and x = 1.5 give normal (1, 0), the
      // point x = 1 and a separation of 1.5 - 1 - 1 = -0.5. Negative means overlap.
      out.points[0] = pA + rA * n;
      out.separations[0] = b2Dot(pB - pA, n) - rA - rB;
      break;
    }
    case b2Manifold::e_faceA: {
      // The reference face belongs to shape 1 and the clip points to shape 2. Going back by d
      // along the normal puts a clip point on the face plane, and adding rA puts it on shape 1's
      // rounded surface.
      const b2Vec2 n = b2Mul(xfA.q, m.localNormal);
      const b2Vec2 plane = b2Mul(xfA, m.localPoint);
      for (int i = 0; i < m.pointCount; ++i) {
        const b2Vec2 clip = b2Mul(xfB, m.points[i].localPoint);
        const float d = b2Dot(clip - plane, n);
        out.points[i] = clip + (rA - d) * n;
        out.separations[i] = d - rA - rB;
      }
      out.normal = n;
      break;
    }
    case b2Manifold::e_faceB: {
      // Here the face belongs to shape 2 and its normal points at shape 1. The clip points are
      // shape 1's own, so moving them by rA against that normal reaches its surface.
      const b2Vec2 n = b2Mul(xfB.q, m.localNormal);
      const b2Vec2 plane = b2Mul(xfB, m.localPoint);
      for (int i = 0; i < m.pointCount; ++i) {
        const b2Vec2 clip = b2Mul(xfA, m.points[i].localPoint);
        out.points[i] = clip - rA * n;
        out.separations[i] = b2Dot(clip - plane, n) - rA - rB;
      }
      // Turned round so that the normal runs from shape 1 to shape 2, as in the other two cases.
      out.normal = -n;
      break;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- ShapeDef

void ShapeDef::SetAsCircle(float r, const Vector2& centre) {
  type = ShapeType::Circle;
  radius = r;
  localPosition = centre;
}

// The points are copied, so the caller's array may go away afterwards. A negative count gives an
// empty list, which CreateShape then refuses as geometry.
void ShapeDef::SetAsPolygon(const Vector2* points, int count) {
  type = ShapeType::Polygon;
  vertices.assign(points, points + std::max(count, 0));
}

void ShapeDef::SetAsBox(float hx, float hy) { SetAsBox(hx, hy, Vector2(), 0.0f); }

void ShapeDef::SetAsBox(float hx, float hy, const Vector2& centre, float angle) {
  type = ShapeType::Box;
  halfSize = Vector2(hx, hy);
  boxCentre = centre;
  boxAngle = angle;
}

// Clears the one-sided flag because a ShapeDef can be reused after SetAsOneSidedEdge.
void ShapeDef::SetAsEdge(const Vector2& v1, const Vector2& v2) {
  type = ShapeType::Edge;
  edgeVertex1 = v1;
  edgeVertex2 = v2;
  edgeOneSided = false;
}

// The edge itself runs from v1 to v2. v0 and v3 are the neighbouring points of a chain, which the
// library uses to stop bodies catching on the joints between edges.
void ShapeDef::SetAsOneSidedEdge(const Vector2& v0, const Vector2& v1, const Vector2& v2,
                                 const Vector2& v3) {
  type = ShapeType::Edge;
  edgeVertex0 = v0;
  edgeVertex1 = v1;
  edgeVertex2 = v2;
  edgeVertex3 = v3;
  edgeOneSided = true;
}

// ---------------------------------------------------------------- callbacks

void ContactListener::PreSolve(b2Contact* contact, const b2Manifold* oldManifold) {
  // Runs inside world.Step, before the contact is solved. Nothing is sent to game objects from
  // here; it is recorded for DispatchEvents.
  physics->QueueContactPoints(contact, oldManifold, false);
}

// Comes after solving, when the impulses are known. Sensor contacts were disabled in PreSolve and
// are not solved, so they produce no results.
void ContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) {
  physics->QueueResults(contact, impulse);
}

bool ContactFilter::ShouldCollide(b2Fixture* shape1, b2Fixture* shape2) {
  GameObject* o1 = OwnerOf(shape1);
  GameObject* o2 = OwnerOf(shape2);
  if (!o1 || !o2) return true;
  // Group 0 means no group: two objects with 0 can still collide, while two sharing another number
  // never do. After that both objects are asked, each with its own shape first, and either can
  // refuse.
  const int group = o1->GetCollisionGroup();
  if (group != 0 && group == o2->GetCollisionGroup()) return false;
  if (!o1->ShouldCollide(o2, shape1, shape2)) return false;
  return o2->ShouldCollide(o1, shape2, shape1);
}

bool ContactFilter::RayCollide(GameObject* caster, const PhysicsShape* shape) {
  // A ray without a caster has nobody to ask and accepts the shape.
  if (!caster) return true;
  GameObject* o = OwnerOf(shape);
  if (!o) return true;
  const int group = caster->GetCollisionGroup();
  if (group != 0 && group == o->GetCollisionGroup()) return false;
  if (o == caster) return false;
  // The ray has no shape, so null is passed in its place. Overrides of ShouldCollide must
  // therefore cope with null for their own shape and for the other one.
  return caster->ShouldCollide(o, nullptr, shape) && o->ShouldCollide(caster, shape, nullptr);
}

// The library calls this for joints that die with one of their bodies, not for those passed to
// DestroyJoint. The holder is cleared only while it still names this joint, since its owner may
// have stored another one there.
void DestructionListener::SayGoodbye(b2Joint* joint) {
  auto it = physics->jointHolders.find(joint);
  if (it == physics->jointHolders.end()) return;
  if (it->second && *it->second == joint) *it->second = nullptr;
  physics->jointHolders.erase(it);
}

// Covers shapes that die with their body. The library does not report a shape destroyed on its
// own, so DestroyShape lowers the count itself.
void DestructionListener::SayGoodbye(b2Fixture* fixture) {
  if (MarkOf(fixture) & kSensorMark) --physics->sensorCount;
}

// ---------------------------------------------------------------- GamePhysics

GamePhysics::GamePhysics()
    : contactListener(this),
      destructionListener(this),
      worldHalfSize(g_physicsWorldHalfSize),
      worldLower(-g_physicsWorldHalfSize, -g_physicsWorldHalfSize),
      worldUpper(g_physicsWorldHalfSize, g_physicsWorldHalfSize),
      world(b2Vec2(0.0f, 0.0f)) {
  world.SetAllowSleeping(true);
  world.SetContactListener(&contactListener);
  world.SetContactFilter(&contactFilter);
  world.SetDestructionListener(&destructionListener);
  // Bodies created before the first Update get their damping converted with this count; Update
  // converts again once the count or the step time differs.
  convertedIterations = g_physicsUpdateIterations;
  // Clearing a vector keeps its capacity, so these reservations serve every later step and spare
  // most steps a reallocation.
  addQueue.reserve(256);
  persistQueue.reserve(1024);
  resultQueue.reserve(1024);
}

GamePhysics::~GamePhysics() {
  // The listeners are members of this object, so the world is cut off from them before members
  // start being destroyed.
  world.SetDestructionListener(nullptr);
  world.SetContactListener(nullptr);
  world.SetContactFilter(nullptr);
  world.SetDebugDraw(nullptr);
  // The joints go with the world, so the owners' pointers to them are cleared now. Each non-null
  // holder must still be valid memory at this moment.
  for (auto& [joint, holder] : jointHolders) {
    if (holder && *holder == joint) *holder = nullptr;
  }
  // Leaves the global alone when it already names another world.
  if (g_physics == this) g_physics = nullptr;
}

// inStep spans the whole sub-step loop, including the gaps between two calls of world.Step, where
// the library itself reports unlocked.
bool GamePhysics::IsLocked() const { return inStep || world.IsLocked(); }

// True means the caller must give up its change; the reason has already been logged.
bool GamePhysics::RefuseChange(const char* what) const {
  if (!IsLocked()) return false;
  LogError(std::string(what) + " refused: the physics world is stepping");
  return true;
}

float GamePhysics::SubStepTime() const {
  // Must match the sub-step length used in Update, or damping would come out too strong or too
  // weak. With a step of 0.02 and 2.5 iterations it is 0.008.
  if (convertedIterations > 0.0f) return convertedDt / std::min(convertedIterations, float(kMaxSubSteps));
  return convertedDt;
}

void GamePhysics::ApplyDamping(b2Body* body, const BodyInfo& info) {
  // BodyInfo keeps the damping as requested and the library gets the converted one, so repeated
  // conversions start from the same value and do not add up errors.
  const float h = SubStepTime();
  body->SetLinearDamping(ConvertDamping(info.linearDamping, h));
  body->SetAngularDamping(ConvertDamping(info.angularDamping, h));
}

void GamePhysics::ReconvertDamping() {
  for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
    auto it = bodyInfo.find(b);
    if (it != bodyInfo.end()) ApplyDamping(b, it->second);
  }
}

void GamePhysics::Update(float dt) {
  TARVIK_PROFILE_SCOPE("GamePhysics::Update()", Color(1.0f, 1.0f, 1.0f, 1.0f), 5);
  // A zero step is let through: sub-steps then run with h = 0 and events are still handed out.
  if (!std::isfinite(dt) || dt < 0.0f) return;
  const float n = g_physicsUpdateIterations;
  int subSteps = 0;
  // Capped before the conversion to int so that a huge value cannot overflow it. A step of 0.02
  // with 2.5 iterations runs three sub-steps of 0.008.
  if (n > 0.0f) subSteps = int(std::ceil(std::min(n, float(kMaxSubSteps))));
  if (n != convertedIterations || dt != convertedDt) {
    convertedIterations = n;
    convertedDt = dt;
    ReconvertDamping();
  }
  // A fractional count runs ceil(n) sub-steps of dt / n; above the cap the
  // step is shared by the sub-steps that actually run.
  const float h = subSteps > 0 ? dt / std::min(n, float(kMaxSubSteps)) : 0.0f;
  const bool drawing = debugDrawEnabled && debugDraw;
  if (drawing) debugDraw->BeginFrame();

  // Engine gravity is taken at the owners' world transforms, which change
  // only after the step: once per fixed step is enough. Uniform gravity is
  // the library's own gravity term, scaled per body by its owner's flag (1
  // or 0); radial gravity, different for each body, is a force applied
  // before every sub-step. Either way it enters the velocity integration as
  // v += h * g.
  const bool uniform = !g_isCircularPlanet;
  // These pointers hold for the whole step: creating bodies is refused and destroying them is
  // postponed until it ends.
  stepBodies.clear();
  for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
    if (b->GetType() != b2_dynamicBody) continue;
    StepBody sb{b, b2Vec2(0.0f, 0.0f), false};
    GameObject* owner = OwnerOf(b);
    const bool flagged = owner && owner->HasGravity();
    if (uniform) {
      // Overwrites the body's scale on each step, so a gravityScale given in the body definition
      // does not last on a dynamic body.
      b->SetGravityScale(flagged ? 1.0f : 0.0f);
    } else if (flagged) {
      const Vector2 g = GetGravity(owner->GetXFormWorld().GetPosition());
      if (std::isfinite(g.x) && std::isfinite(g.y)) {
        sb.gravity = ToB2(g);
        sb.hasGravity = true;
      }
    }
    stepBodies.push_back(sb);
  }
  const b2Vec2 worldGravity = ToB2(g_gravity);
  world.SetGravity(uniform && IsFinite(worldGravity) ? worldGravity : b2Vec2(0.0f, 0.0f));

  inStep = true;
  for (int i = 0; i < subSteps; ++i) {
    if (!uniform) {
      for (const StepBody& sb : stepBodies) {
        b2Body* b = sb.body;
        // Sleeping bodies are skipped and the force does not wake, so a body at rest on the planet
        // can stay asleep.
        if (sb.hasGravity && b->IsAwake()) b->ApplyForceToCenter(b->GetMass() * sb.gravity, false);
      }
    }
    // Must come before world.Step, while no callback is running. The count saves a walk over all
    // contacts when there are no sensors.
    if (sensorCount > 0) RestingSensorPass();
    world.Step(h, kVelocityIterations, kPositionIterations);
    // The speed limits hold at the end of every sub-step, after the library's
    // integration and damping. The library offers no hook between its
    // velocity and position updates, so inside the sub-step where a body
    // passes the limit it still moves at its unlimited speed (falling at the
    // limit under gravity 130 and 1/232 s: 400.56 / 232 units, 0.0024 more).
    for (const StepBody& sb : stepBodies) {
      b2Body* b = sb.body;
      const b2Vec2 v = b->GetLinearVelocity();
      const float speed2 = v.LengthSquared();
      if (speed2 > kMaxLinearSpeed * kMaxLinearSpeed) {
        // Scales both components by the same factor, so the direction of travel is kept.
        b->SetLinearVelocity((kMaxLinearSpeed / std::sqrt(speed2)) * v);
      }
      const float w = b->GetAngularVelocity();
      if (std::fabs(w) > kMaxAngularSpeed) {
        b->SetAngularVelocity(w > 0.0f ? kMaxAngularSpeed : -kMaxAngularSpeed);
      }
    }
    if (drawing) world.DebugDraw();
  }
  // Must be reset before DispatchEvents: handlers may create shapes, which is refused while
  // locked, and the postponed bodies could not be freed.
  inStep = false;
  // Outside the step the world has no gravity of its own.
  world.SetGravity(b2Vec2(0.0f, 0.0f));

  if (drawing) debugDraw->EndFrame();
  DispatchEvents();
}

void GamePhysics::RestingSensorPass() {
  // The library re-evaluates a contact only while one of its bodies is awake
  // and not static. Sensor contacts it skips still report their points, so
  // that sensors keep seeing bodies resting in them.
  for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
    const b2Fixture* fa = c->GetFixtureA();
    const b2Fixture* fb = c->GetFixtureB();
    if (((MarkOf(fa) | MarkOf(fb)) & kSensorMark) == 0) continue;
    if (!c->IsTouching()) continue;
    const b2Body* ba = fa->GetBody();
    const b2Body* bb = fb->GetBody();
    // The same condition the library uses to skip a contact. If either side is active, world.Step
    // reports the contact through PreSolve, and queueing it here too would record it twice.
    const bool activeA = ba->IsAwake() && ba->GetType() != b2_staticBody;
    const bool activeB = bb->IsAwake() && bb->GetType() != b2_staticBody;
    if (activeA || activeB) continue;
    // No previous manifold is needed: the resting flag makes each point count as persisting before
    // the manifold would be read.
    QueueContactPoints(c, nullptr, true);
  }
}

namespace {

// The records of one contact. Kept out of line: inlined, they made the
// compiler save every register at the entry of the checks that run for every
// contact in every sub-step, though most contacts write nothing.
[[gnu::noinline]] void WriteContactPoints(b2Contact* contact, const b2Manifold* oldManifold,
                                          bool resting, unsigned wanted,
                                          std::vector<ContactPoint>& addQueue,
                                          std::vector<ContactPoint>& persistQueue) {
  const b2Manifold* manifold = contact->GetManifold();
  const int count = manifold->pointCount;
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  SurfacePoints wm;
  ComputeSurfacePoints(contact, wm);
  const b2Body* ba = fa->GetBody();
  const b2Body* bb = fb->GetBody();
  const Vector2 normal = FromB2(wm.normal);
  const float friction = contact->GetFriction();
  const float restitution = contact->GetRestitution();
  for (int i = 0; i < count; ++i) {
    // The key names the pair of features that touch, which stays the same between sub-steps while
    // the contact does. With old ids {7} and new ids {7, 9}, point 7 persists and point 9 is
    // added.
    const uint32_t id = manifold->points[i].id.key;
    // A point is new unless the previous manifold had its id.
    bool persists = resting;
    for (int j = 0; !persists && j < oldManifold->pointCount; ++j) {
      persists = oldManifold->points[j].id.key == id;
    }
    // Decided per point, because one contact can hold new and persisting points while its objects
    // handle just one of the two kinds.
    if ((wanted & (persists ? ContactEvent_Persist : ContactEvent_Add)) == 0) continue;
    ContactPoint& rec = (persists ? persistQueue : addQueue).emplace_back();
    rec.shape1 = fa;
    rec.shape2 = fb;
    rec.normal = normal;
    rec.separation = wm.separations[i];
    const b2Vec2 p = wm.points[i];
    rec.position = FromB2(p);
    if (!resting) {
      // Velocity of shape 2 relative to shape 1 at the touching point, spin included. Resting
      // records keep the field's initial value.
      rec.velocity = FromB2(bb->GetLinearVelocityFromWorldPoint(p) -
                            ba->GetLinearVelocityFromWorldPoint(p));
    }
    rec.friction = friction;
    rec.restitution = restitution;
    rec.id = id;
  }
}

[[gnu::noinline]] void WriteResults(b2Contact* contact, const b2ContactImpulse* impulse,
                                    int count, std::vector<ContactResult>& resultQueue) {
  const b2Manifold* manifold = contact->GetManifold();
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  SurfacePoints wm;
  ComputeSurfacePoints(contact, wm);
  const Vector2 normal = FromB2(wm.normal);
  for (int i = 0; i < count; ++i) {
    ContactResult& rec = resultQueue.emplace_back();
    rec.shape1 = fa;
    rec.shape2 = fb;
    rec.position = FromB2(wm.points[i]);
    rec.normal = normal;
    rec.normalImpulse = impulse->normalImpulses[i];
    rec.tangentImpulse = impulse->tangentImpulses[i];
    // The same key as in the contact point records, so a handler can match an impulse to its
    // point.
    rec.id = manifold->points[i].id.key;
  }
}

}  // namespace

// Every touching contact passes here in every sub-step, most of them between
// objects that handle nothing: the checks come first.
void GamePhysics::QueueContactPoints(b2Contact* contact, const b2Manifold* oldManifold,
                                     bool resting) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  // Done before the early returns, so that a sensor lets bodies through even when nobody handles
  // its events. The library enables a contact again whenever it re-evaluates it, so this has to be
  // repeated each time.
  if (!resting && ((MarkOf(fa) | MarkOf(fb)) & kSensorMark)) contact->SetEnabled(false);
  if (contact->GetManifold()->pointCount <= 0) return;
  // The events of both objects are joined here, so a record is written if either wants it;
  // DispatchQueue checks each object separately.
  const unsigned wanted = (EventsOf(fa) | EventsOf(fb)) & (ContactEvent_Add | ContactEvent_Persist);
  if (wanted != 0) WriteContactPoints(contact, oldManifold, resting, wanted, addQueue, persistQueue);
}

void GamePhysics::QueueResults(b2Contact* contact, const b2ContactImpulse* impulse) {
  // The solver can drop a redundant point of a two-point contact, which leaves fewer impulses than
  // manifold points.
  const int count = std::min(contact->GetManifold()->pointCount, impulse->count);
  if (count <= 0) return;
  const unsigned wanted = EventsOf(contact->GetFixtureA()) | EventsOf(contact->GetFixtureB());
  if (wanted & ContactEvent_Result) WriteResults(contact, impulse, count, resultQueue);
}

namespace {

// Hands every record of a queue to both objects, shape 1's first, each only
// when it handles the event, then empties the queue. Handlers never step the
// world, so the queue neither grows nor moves while it is walked.
// The handler is a template argument, so that each call is a plain virtual
// call rather than one through a member-function pointer.
template <auto Handler, unsigned Event, class Record>
void DispatchQueue(std::vector<Record>& queue) {
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const Record& rec = queue[i];
    // Owners are looked up for each record because an earlier handler may have destroyed a body.
    // That clears its owner, and the remaining records naming it are skipped.
    GameObject* o1 = OwnerOf(rec.shape1->GetBody());
    GameObject* o2 = OwnerOf(rec.shape2->GetBody());
    if (!o1 || !o2) continue;
    if (o1->GetContactEvents() & Event) (o1->*Handler)(o2, rec, rec.shape1, rec.shape2);
    if (o2->GetContactEvents() & Event) (o2->*Handler)(o1, rec, rec.shape2, rec.shape1);
  }
  queue.clear();
}

}  // namespace

void GamePhysics::DispatchEvents() {
  // Handlers may create objects and shapes and apply impulses; shapes named
  // by later records stay alive because destruction waits for the end.
  // A call from inside a handler returns at once: the dispatch under way
  // hands over every record.
  if (dispatching) return;
  dispatching = true;
  // Events go out by kind, not by time: a point added in the third sub-step is reported before one
  // that persisted in the first. Within one queue the sub-step order is kept.
  DispatchQueue<&GameObject::CollisionAdd, ContactEvent_Add>(addQueue);
  DispatchQueue<&GameObject::CollisionPersist, ContactEvent_Persist>(persistQueue);
  DispatchQueue<&GameObject::CollisionRemove, ContactEvent_Remove>(removeQueue);
  DispatchQueue<&GameObject::CollisionResult, ContactEvent_Result>(resultQueue);
  for (std::size_t i = 0; i < boundaryQueue.size(); ++i) {
    if (GameObject* o = OwnerOf(boundaryQueue[i])) o->BoundaryViolation();
  }
  boundaryQueue.clear();
  // Has to be cleared before the next call, which does nothing while a dispatch is under way.
  dispatching = false;
  DestroyDeferredBodies();
}

// Returns the owner of the hit shape. Null can mean a miss or a shape without an owner;
// result->shape tells them apart. A ray refused for its coordinates or its length returns before
// result is touched.
GameObject* GamePhysics::Raycast(const Vector2& start, const Vector2& end, RaycastResult* result,
                                 GameObject* ignoredObject, bool solidShapes) {
  ProfilerScope scope(s_raycastProfile);
  if (!IsSane(start) || !IsSane(end)) return nullptr;
  const Vector2 delta = end - start;
  if (!(delta.LengthSquared() > kMinRayLengthSquared)) return nullptr;
  if (g_showRaycasts) GetRenderHooks().AddDebugLine(start, end, 0.0f, Color(1.0f, 0.8f, 0.5f, 0.5f));

  b2Fixture* hit = nullptr;
  float fraction = 1.0f;
  Vector2 normal(0.0f, 0.0f);
  // The library's ray test does not report circles or polygons that contain the start point, so
  // those are looked for separately and win over whatever lies farther along.
  if (solidShapes) {
    SolidStartCallback inside(ToB2(start), ignoredObject);
    b2AABB box;
    // A tiny box round the start is enough to gather candidates; SolidStartCallback then tests the
    // exact point.
    box.lowerBound = ToB2(start) - b2Vec2(0.001f, 0.001f);
    box.upperBound = ToB2(start) + b2Vec2(0.001f, 0.001f);
    world.QueryAABB(&inside, box);
    if (inside.hit) {
      hit = inside.hit;
      fraction = 0.0f;
      // Against the ray: callers that normalise it get a usable direction.
      normal = delta * (-1.0f / std::sqrt(delta.LengthSquared()));
    }
  }
  if (!hit) {
    ClosestRayCallback ray(ignoredObject);
    world.RayCast(&ray, ToB2(start), ToB2(end));
    if (ray.hit) {
      hit = ray.hit;
      fraction = ray.best;
      normal = FromB2(ray.normal);
    }
  }
  if (result) {
    // On a miss the shape is null, the fraction 1 and the normal zero, while the point keeps its
    // former value.
    result->shape = hit;
    result->fraction = fraction;
    result->normal = normal;
    if (hit) result->point = start + fraction * delta;
  }
  return hit ? OwnerOf(hit) : nullptr;
}

bool GamePhysics::IsInWorld(const Vector2& point) const {
  // The comparisons are strict, so a point exactly on the boundary is outside.
  return point.x > worldLower.x && point.x < worldUpper.x && point.y > worldLower.y &&
         point.y < worldUpper.y;
}

Vector2 GamePhysics::GetGravity(const Vector2& position) {
  if (!g_isCircularPlanet) return g_gravity;
  // The planet's centre is the world origin, so the position itself is the offset from it. It
  // becomes a unit direction here, with its length in r.
  Vector2 d = position;
  const float r = d.NormalizeAndGetLength();
  const float radius = g_planetRadius;
  const float k = g_planetGravityConstant;
  float magnitude = 0.0f;
  if (!(radius > 0.0f)) {
    // Without a planet radius only the inverse-square pull is defined.
    magnitude = r > 0.001f ? k / (r * r) : 0.0f;
  } else if (r > radius) {
    // Example with radius 150 and constant 225000: the pull is 225000 / 22500 = 10 at the surface,
    // and 225000 / 90000 = 2.5 at a distance of 300.
    magnitude = k / (r * r);
  } else {
    // Inside, the pull falls in proportion to the distance: 5 at 75 with the numbers above, and 0
    // at the centre. Both branches agree at the surface, so there is no jump.
    magnitude = (k / (radius * radius)) * (r / radius);
  }
  return -d * magnitude;
}

// ---------------------------------------------------------------- bodies

b2Body* GamePhysics::CreateBody(const b2BodyDef& def, GameObject* owner) {
  if (RefuseChange("CreateBody")) return nullptr;
  // The position must also stay within the coordinate limit; the other values need only be finite.
  if (!IsSane(def.position) || !std::isfinite(def.angle) || !IsFinite(def.linearVelocity) ||
      !std::isfinite(def.angularVelocity) || !std::isfinite(def.linearDamping) ||
      !std::isfinite(def.angularDamping) || !std::isfinite(def.gravityScale)) {
    LogError("CreateBody: position, angle, velocity or damping is not a finite number");
    return nullptr;
  }
  // Works on a copy because the caller's definition is const; the type it asks for is ignored.
  b2BodyDef d = def;
  // Every body starts without mass; shapes with density make it dynamic.
  d.type = b2_staticBody;
  d.userData.pointer = reinterpret_cast<uintptr_t>(owner);
  // Keeps the damping as requested, since the converted value holds for one sub-step length only.
  BodyInfo info;
  info.linearDamping = def.linearDamping;
  info.angularDamping = def.angularDamping;
  const float h = SubStepTime();
  d.linearDamping = ConvertDamping(info.linearDamping, h);
  d.angularDamping = ConvertDamping(info.angularDamping, h);
  b2Body* body = world.CreateBody(&d);
  bodyInfo[body] = info;
  return body;
}

b2Body* GamePhysics::CreateStaticBody(const Vector2& position, float angle, GameObject* owner) {
  b2BodyDef d;
  d.position = ToB2(position);
  d.angle = angle;
  b2Body* body = CreateBody(d, owner);
  // From now on ApplyTypeRule and SetMass leave the body alone, so shapes with density do not set
  // it moving.
  if (body) bodyInfo[body].fixedStatic = true;
  return body;
}

bool GamePhysics::IsFixedStatic(const b2Body* body) const {
  auto it = bodyInfo.find(body);
  return it != bodyInfo.end() && it->second.fixedStatic;
}

void GamePhysics::DestroyBody(b2Body* body) {
  if (!body) return;
  // Waits during the dispatch as well as the step, because queued records point at the shapes.
  if (IsLocked() || dispatching) {
    // Later records may still name its shapes: keep it until the dispatch
    // ends, but never hand its events or filter questions to the owner,
    // which is going away.
    body->GetUserData().pointer = 0;
    deferredDestroys.push_back(body);
    return;
  }
  // The entry is removed first, since the library may reuse the address for a later body, which
  // must not inherit it.
  bodyInfo.erase(body);
  // Takes the body's shapes and joints along; DestructionListener adjusts the sensor count and
  // clears the joint holders.
  world.DestroyBody(body);
}

void GamePhysics::DestroyDeferredBodies() {
  if (IsLocked() || dispatching) return;
  std::vector<b2Body*> bodies;
  // Swapped into a local list so that the loop does not walk a vector DestroyBody can append to.
  bodies.swap(deferredDestroys);
  for (b2Body* b : bodies) DestroyBody(b);
}

void GamePhysics::SetTransform(b2Body* body, const Vector2& position, float angle) {
  if (!body) return;
  if (!IsSane(position) || !std::isfinite(angle)) return;
  if (RefuseChange("SetTransform")) return;
  body->SetTransform(ToB2(position), angle);
  // Moving a body that is not dynamic does not wake sleepers it now overlaps, so they are woken by
  // hand at each shape's new place.
  if (body->GetType() != b2_dynamicBody) {
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      WakeOverlapping(body, TightAABB(f));
    }
  }
}

void GamePhysics::SetDamping(b2Body* body, float linear, float angular) {
  if (!body) return;
  BodyInfo& info = bodyInfo[body];
  // A value that is not finite leaves that damping as it was, while the other is still applied.
  if (std::isfinite(linear)) info.linearDamping = linear;
  if (std::isfinite(angular)) info.angularDamping = angular;
  ApplyDamping(body, info);
}

void GamePhysics::SetLinearDamping(b2Body* body, float linear) {
  SetDamping(body, linear, GetAngularDamping(body));
}

void GamePhysics::SetAngularDamping(b2Body* body, float angular) {
  SetDamping(body, GetLinearDamping(body), angular);
}

// Returns the damping as it was requested. The body's own getter would return the converted value,
// which depends on the sub-step length.
float GamePhysics::GetLinearDamping(const b2Body* body) const {
  auto it = bodyInfo.find(body);
  return it != bodyInfo.end() ? it->second.linearDamping : 0.0f;
}

float GamePhysics::GetAngularDamping(const b2Body* body) const {
  auto it = bodyInfo.find(body);
  return it != bodyInfo.end() ? it->second.angularDamping : 0.0f;
}

// ---------------------------------------------------------------- shapes

PhysicsShape* GamePhysics::CreateShape(b2Body* body, const ShapeDef& def) {
  if (!body) return nullptr;
  if (RefuseChange("CreateShape")) return nullptr;
  if (!std::isfinite(def.friction) || def.friction < 0.0f || !std::isfinite(def.restitution) ||
      !std::isfinite(def.density) || !IsDensityValid(def.density)) {
    LogError("CreateShape: invalid density, friction or restitution");
    return nullptr;
  }

  // Locals are enough: CreateFixture clones the shape it is given.
  b2CircleShape circle;
  b2PolygonShape polygon;
  b2EdgeShape edge;
  b2Shape* shape = nullptr;
  // Each rejected geometry leaves the switch with shape still null, so one check below reports
  // them all.
  switch (def.type) {
    case ShapeType::Circle:
      if (!IsSane(def.radius) || def.radius < kMinShapeSize || !IsSane(def.localPosition)) break;
      circle.m_radius = def.radius;
      circle.m_p = ToB2(def.localPosition);
      shape = &circle;
      break;
    case ShapeType::Polygon: {
      b2Vec2 hull[b2_maxPolygonVertices];
      int count = 0;
      if (!BuildHull(def.vertices, hull, count)) break;
      polygon.Set(hull, count);
      shape = &polygon;
      break;
    }
    case ShapeType::Box: {
      // The sign of a half extent is ignored: -2 gives the same box as 2. Zero is refused by the
      // size check.
      const float hx = std::fabs(def.halfSize.x);
      const float hy = std::fabs(def.halfSize.y);
      if (!IsSane(hx) || !IsSane(hy) || hx < kMinShapeSize || hy < kMinShapeSize ||
          !IsSane(def.boxCentre) || !std::isfinite(def.boxAngle)) {
        break;
      }
      polygon.SetAsBox(hx, hy, ToB2(def.boxCentre), def.boxAngle);
      shape = &polygon;
      break;
    }
    case ShapeType::Edge: {
      if (!IsSane(def.edgeVertex1) || !IsSane(def.edgeVertex2)) break;
      // Compares squares to avoid a root; this also refuses two equal end points, which have no
      // direction.
      if ((def.edgeVertex2 - def.edgeVertex1).LengthSquared() < kMinShapeSize * kMinShapeSize) {
        break;
      }
      if (def.edgeOneSided) {
        if (!IsSane(def.edgeVertex0) || !IsSane(def.edgeVertex3)) break;
        edge.SetOneSided(ToB2(def.edgeVertex0), ToB2(def.edgeVertex1), ToB2(def.edgeVertex2),
                         ToB2(def.edgeVertex3));
      } else {
        edge.SetTwoSided(ToB2(def.edgeVertex1), ToB2(def.edgeVertex2));
      }
      shape = &edge;
      break;
    }
  }
  if (!shape) {
    LogError("CreateShape: invalid shape geometry");
    return nullptr;
  }
  // Geometry must stay well conditioned whatever density it gets later.
  if (!IsMassWellConditioned(*shape, 1.0f) || !IsMassWellConditioned(*shape, def.density)) {
    LogError("CreateShape: shape too far from its body's origin for its size");
    return nullptr;
  }

  b2FixtureDef fd;
  fd.shape = shape;
  fd.density = def.density;
  fd.friction = def.friction;
  fd.restitution = def.restitution;
  fd.restitutionThreshold = 1.0f;
  fd.filter.categoryBits = def.categoryBits;
  fd.filter.maskBits = def.maskBits;
  fd.filter.groupIndex = def.groupIndex;
  fd.isSensor = false;
  fd.userData.pointer = def.isSensor ? kSensorMark : 0;
  b2Fixture* fixture = body->CreateFixture(&fd);
  if (def.isSensor) ++sensorCount;
  // Adding a shape with density makes the library compute the body's mass from its shapes again,
  // which discards values set through SetMass. The mark is dropped to match, and the body may now
  // turn dynamic.
  if (def.density > 0.0f) {
    bodyInfo[body].massOverride = false;
    ApplyTypeRule(body);
  }
  // A new shape (a sensor above all) must see the bodies asleep under it.
  WakeOverlapping(body, TightAABB(fixture));
  return fixture;
}

void GamePhysics::DestroyShape(PhysicsShape* shape) {
  if (!shape) return;
  if (RefuseChange("DestroyShape")) return;
  // Queued records still name shapes, and unlike bodies a shape has no postponed destruction, so
  // the call is refused.
  if (dispatching) {
    LogError("DestroyShape refused while contact events are being dispatched");
    return;
  }
  b2Body* body = shape->GetBody();
  if (MarkOf(shape) & kSensorMark) --sensorCount;
  // Read now because DestroyFixture frees the shape.
  const bool hadMass = shape->GetDensity() > 0.0f;
  body->DestroyFixture(shape);
  // The counterpart of the rule in CreateShape: a body that loses its last mass becomes static
  // again.
  if (hadMass && body->GetType() == b2_dynamicBody && body->GetMass() <= 0.0f) {
    body->SetType(b2_staticBody);
  }
}

bool GamePhysics::IsSensor(const PhysicsShape* shape) {
  return shape && (MarkOf(shape) & kSensorMark) != 0;
}

// Reads the contacts left by the last step, so a shape created since then counts as free. Only
// shapes of dynamic bodies that are not sensors occupy it; walls and other sensors do not.
bool GamePhysics::IsShapeOccupied(const PhysicsShape* shape) {
  if (!shape) return false;
  b2Body* body = const_cast<PhysicsShape*>(shape)->GetBody();
  for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next) {
    b2Contact* contact = edge->contact;
    if (!contact->IsTouching()) continue;
    const b2Fixture* a = contact->GetFixtureA();
    const b2Fixture* b = contact->GetFixtureB();
    if (a != shape && b != shape) continue;
    const b2Fixture* other = a == shape ? b : a;
    if (!IsSensor(other) && other->GetBody()->GetType() == b2_dynamicBody) return true;
  }
  return false;
}

// Gives the exact bounds at the current transform, without the broad phase's margin. A null shape
// yields a rectangle of zeros.
GameRect GamePhysics::GetProxyAABB(const PhysicsShape* shape) {
  GameRect rect;
  if (!shape) return rect;
  const b2AABB box = TightAABB(shape);
  rect.minX = box.lowerBound.x;
  rect.minY = box.lowerBound.y;
  rect.maxX = box.upperBound.x;
  rect.maxY = box.upperBound.y;
  return rect;
}

void GamePhysics::WakeOverlapping(b2Body* body, const b2AABB& box) {
  WakeCallback wake;
  world.QueryAABB(&wake, box);
  if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
}

// ---------------------------------------------------------------- mass

void GamePhysics::ApplyTypeRule(b2Body* body) {
  // Keeps type and mass in agreement. Kinematic bodies match neither branch and stay as they are.
  if (IsFixedStatic(body)) return;
  if (body->GetType() == b2_staticBody) {
    bool hasMass = false;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      // Asked shape by shape because a static body reports zero mass for itself. Edges have no
      // mass at whatever density, so a body made of edges alone stays static.
      b2MassData md;
      f->GetMassData(&md);
      if (md.mass > 0.0f) hasMass = true;
    }
    if (hasMass) body->SetType(b2_dynamicBody);
  } else if (body->GetType() == b2_dynamicBody && body->GetMass() <= 0.0f) {
    body->SetType(b2_staticBody);
  }
}

void GamePhysics::RecomputeMass(b2Body* body) {
  if (!body) return;
  if (RefuseChange("RecomputeMass")) return;
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    // All shapes are checked before anything changes, so a refusal leaves the body's mass as it
    // was.
    if (!IsDensityValid(f->GetDensity()) || !IsMassWellConditioned(*f->GetShape(), f->GetDensity())) {
      LogError("RecomputeMass: a shape has an unusable density");
      return;
    }
  }
  bodyInfo[body].massOverride = false;
  // A static body needs no reset here: if ApplyTypeRule turns it dynamic, SetType computes the
  // mass.
  if (body->GetType() == b2_dynamicBody) body->ResetMassData();
  ApplyTypeRule(body);
}

void GamePhysics::SetMass(b2Body* body, float mass, const Vector2& localCentre,
                          float centralInertia) {
  if (!body) return;
  if (!std::isfinite(mass) || !IsSane(localCentre) || !std::isfinite(centralInertia)) return;
  if (RefuseChange("SetMass")) return;
  if (IsFixedStatic(body)) return;
  if (!(mass > 0.0f)) {
    // Zero, negative or NaN-free non-positive mass makes the body immovable instead of being
    // treated as an error.
    if (body->GetType() != b2_staticBody) body->SetType(b2_staticBody);
    return;
  }
  // Must come before SetMassData, because SetType computes the mass from the shapes and would
  // overwrite the new values.
  if (body->GetType() != b2_dynamicBody) body->SetType(b2_dynamicBody);
  b2MassData md;
  md.mass = mass;
  md.center = ToB2(localCentre);
  // The library expects inertia about the body origin and subtracts m * |c|^2 itself, so that
  // amount is added here. Mass 2 at centre (3, 0) has an offset of 18: a central inertia of 4
  // becomes 22, while 0.001 is raised to 0.018 and becomes 18.018.
  const float offset = mass * md.center.LengthSquared();
  md.I = centralInertia > 0.0f
             ? std::max(centralInertia, kMinShiftedInertiaShare * offset) + offset
             : 0.0f;
  if (!std::isfinite(md.I)) return;
  body->SetMassData(&md);
  bodyInfo[body].massOverride = true;
}

void GamePhysics::ShiftMassCentre(b2Body* body, const Vector2& localCentre) {
  if (!body || body->GetType() != b2_dynamicBody) return;
  // Mass and inertia about the centre are read before SetMass changes the body, so only the centre
  // moves, apart from the lower limit SetMass puts on inertia.
  SetMass(body, body->GetMass(), localCentre, GetCentralInertia(body));
}

float GamePhysics::GetCentralInertia(const b2Body* body) {
  if (!body) return 0.0f;
  const float m = body->GetMass();
  if (!(m > 0.0f)) return 0.0f;
  // The reverse of the sum in SetMass: GetInertia is about the body origin, so 22 - 2 * 9 = 4.
  // Rounding can push a small result below zero, which is returned as 0.
  const float ic = body->GetInertia() - m * body->GetLocalCenter().LengthSquared();
  return ic > 0.0f ? ic : 0.0f;
}

// ---------------------------------------------------------------- joints

b2Joint* GamePhysics::CreateJoint(const b2JointDef& def, b2Joint** holder) {
  if (RefuseChange("CreateJoint")) return nullptr;
  if (!def.bodyA || !def.bodyB || def.bodyA == def.bodyB) {
    LogError("CreateJoint: a joint needs two different bodies");
    return nullptr;
  }
  b2Joint* joint = nullptr;
  if (def.type == e_revoluteJoint) {
    // The static_cast relies on the type field telling the truth about the definition's real
    // class. The copy allows the limits and the motor torque to be corrected.
    b2RevoluteJointDef d = static_cast<const b2RevoluteJointDef&>(def);
    if (!IsSane(d.localAnchorA) || !IsSane(d.localAnchorB) || !std::isfinite(d.referenceAngle) ||
        !std::isfinite(d.lowerAngle) || !std::isfinite(d.upperAngle) ||
        !std::isfinite(d.motorSpeed) || !std::isfinite(d.maxMotorTorque)) {
      LogError("CreateJoint: revolute joint values are not finite");
      return nullptr;
    }
    if (d.lowerAngle > d.upperAngle) std::swap(d.lowerAngle, d.upperAngle);
    d.maxMotorTorque = std::fabs(d.maxMotorTorque);
    joint = world.CreateJoint(&d);
  } else if (def.type == e_prismaticJoint) {
    b2PrismaticJointDef d = static_cast<const b2PrismaticJointDef&>(def);
    // The axis must have a length, because the library normalises it.
    if (!IsSane(d.localAnchorA) || !IsSane(d.localAnchorB) || !IsSane(d.localAxisA) ||
        !std::isfinite(d.referenceAngle) || !std::isfinite(d.lowerTranslation) ||
        !std::isfinite(d.upperTranslation) || !std::isfinite(d.motorSpeed) ||
        !std::isfinite(d.maxMotorForce) || d.localAxisA.LengthSquared() < 1.0e-12f) {
      LogError("CreateJoint: prismatic joint values are not finite");
      return nullptr;
    }
    // Limits given in reverse are put in order, so 3 and -1 become the range -1 to 3.
    if (d.lowerTranslation > d.upperTranslation) std::swap(d.lowerTranslation, d.upperTranslation);
    d.maxMotorForce = std::fabs(d.maxMotorForce);
    joint = world.CreateJoint(&d);
  } else {
    LogError("CreateJoint: only revolute and prismatic joints are supported");
    return nullptr;
  }
  // The holder is the address of the owner's joint pointer, or null. It is not written here: the
  // caller must store the returned joint there, or the check in SayGoodbye will not match. It must
  // stay valid as long as the joint is registered.
  jointHolders[joint] = holder;
  return joint;
}

void GamePhysics::DestroyJoint(b2Joint* joint) {
  if (!joint) return;
  if (RefuseChange("DestroyJoint")) return;
  auto it = jointHolders.find(joint);
  // A joint that died with one of its bodies is no longer known.
  if (it == jointHolders.end()) return;
  // The library does not report a joint destroyed this way, so the entry is removed here and the
  // owner's pointer keeps its value; the caller clears it.
  jointHolders.erase(it);
  world.DestroyJoint(joint);
}

// ---------------------------------------------------------------- records

Vector2 GamePhysics::SurfacePoint(const ContactPoint& record, const PhysicsShape* shape) {
  // The recorded position lies on shape 1, and going by the separation along the normal reaches
  // shape 2. For position x = 1, normal (1, 0) and separation -0.5, shape 2's surface is at x =
  // 0.5.
  if (shape && shape == record.shape2 && shape != record.shape1) {
    return record.position + record.separation * record.normal;
  }
  return record.position;
}

Vector2 GamePhysics::PointInside(const ContactPoint& record, const PhysicsShape* shape,
                                 float depth) {
  if (!record.shape1 && !record.shape2) return record.position;
  if (shape && shape == record.shape2 && shape != record.shape1) {
    // Shape 2's inside lies along the normal and shape 1's against it. With the same numbers and a
    // depth of 0.1 this gives x = 0.6 for shape 2 and x = 0.9 for shape 1. A shape found in
    // neither field is treated as shape 1.
    return record.position + (record.separation + depth) * record.normal;
  }
  return record.position - depth * record.normal;
}

// Needed after a change to something the contact filter reads, such as the collision group:
// existing contacts otherwise keep the answer they got when they were made.
void GamePhysics::Refilter(GameObject* object) {
  if (!object || !object->GetPhysicsBody()) return;
  if (RefuseChange("Refilter")) return;
  for (b2Fixture* f = object->GetPhysicsBody()->GetFixtureList(); f; f = f->GetNext()) {
    f->Refilter();
  }
}

// ---------------------------------------------------------------- debug

void GamePhysics::SetDebugDraw(PhysicsDebugDraw* drawer) {
  debugDraw = drawer;
  world.SetDebugDraw(drawer);
  // A new drawer brings its own flags, so the current on or off state is applied to it again.
  SetDebugDrawEnabled(debugDrawEnabled);
}

void GamePhysics::SetDebugDrawEnabled(bool on) {
  debugDrawEnabled = on;
  // The state is remembered without a drawer too and takes effect once SetDebugDraw supplies one.
  if (debugDraw) debugDraw->SetFlags(on ? MapDebugDrawFlags(DebugDraw_All) : 0);
}

uint32_t GamePhysics::MapDebugDrawFlags(uint32_t engineFlags) {
  uint32_t flags = 0;
  if (engineFlags & DebugDraw_Shapes) flags |= b2Draw::e_shapeBit;
  if (engineFlags & DebugDraw_Joints) flags |= b2Draw::e_jointBit;
  if (engineFlags & DebugDraw_AABBs) flags |= b2Draw::e_aabbBit;
  if (engineFlags & DebugDraw_CentresOfMass) flags |= b2Draw::e_centerOfMassBit;
  return flags;
}

int GamePhysics::GetProxyCount() const { return world.GetProxyCount(); }
int GamePhysics::GetBodyCount() const { return world.GetBodyCount(); }
int GamePhysics::GetContactCount() const { return world.GetContactCount(); }
int GamePhysics::GetJointCount() const { return world.GetJointCount(); }
