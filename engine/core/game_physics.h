#pragma once
// GamePhysics: the one physics world and the engine's adapter around the
// rigid-body library. Game code never touches the library's world: bodies,
// shapes and joints are created and destroyed here, contact events are queued
// during the step and handed to both objects afterwards, and every input is
// validated first so that no library precondition can ever fail.
//
// Library calls that game code may make directly on a b2Body: the getters,
// SetBullet, SetSleepingAllowed and SetAwake. Type, mass, damping, fixtures
// and joints always go through GamePhysics.
#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/game_timer.h"
#include "engine/core/tarvik_math.h"

class GameObject;
class GamePhysics;
// A physics shape is a fixture of the physics library.
using PhysicsShape = b2Fixture;

// Vectors cross to and from the physics library unchanged.
inline b2Vec2 ToB2(const Vector2& v) { return b2Vec2(v.x, v.y); }
inline Vector2 FromB2(const b2Vec2& v) { return Vector2(v.x, v.y); }

// ---- settings (console variables registered by the physics unit) ----

// Half the side of the square world box; read once when the world is built.
extern float g_physicsWorldHalfSize;      // 2000; the game sets 5000
extern float g_defaultFriction;           // "defaultFriction" 0.3
extern float g_defaultRestitution;        // "defaultRestitution" 0.2
extern float g_defaultDensity;            // "defaultDensity" 1
extern float g_defaultLinearDampening;    // "defaultLinearDampening" 0.2
extern float g_defaultAngularDampening;   // "defaultAngularDampening" 0.1
extern bool g_showRaycasts;               // "showRaycasts" 0
extern float g_physicsUpdateIterations;   // "physicsUpdateIterations" 1
extern bool g_showPhysicsWorldBoundaries; // "showPhysicsWorldBoundaries" 0
// Gravity settings.
extern Vector2 g_gravity;                 // "gravity" (0, 0)
extern bool g_isCircularPlanet;           // "isCircularPlanet" 0
extern float g_planetRadius;              // "planetRadius" 150
extern float g_planetGravityConstant;     // "planetGravityConstant" 0
extern float g_planetMinAltitude;         // "planetMinAltitude" 1000 (not read)
extern float g_planetMaxAltitude;         // "planetMaxAltitude" 2000 (not read)

// ---- event records ----

// One contact point, copied out of the library during the step. The normal
// points from shape1 to shape2; position lies on shape1's surface.
struct ContactPoint {
  PhysicsShape* shape1 = nullptr;
  PhysicsShape* shape2 = nullptr;
  Vector2 position;
  Vector2 velocity;  // velocity of shape2's point relative to shape1's
  Vector2 normal;
  float separation = 0.0f;
  float friction = 0.0f;
  float restitution = 0.0f;
  uint32_t id = 0;
};

// The impulses the solver applied at one contact point.
struct ContactResult {
  PhysicsShape* shape1 = nullptr;
  PhysicsShape* shape2 = nullptr;
  Vector2 position;
  Vector2 normal;
  float normalImpulse = 0.0f;
  float tangentImpulse = 0.0f;
  uint32_t id = 0;
};

// Optional output of GamePhysics::Raycast.
struct RaycastResult {
  PhysicsShape* shape = nullptr;  // null when nothing was hit
  float fraction = 1.0f;
  Vector2 normal;
  Vector2 point;
};

// ---- shape definitions ----

enum class ShapeType { Circle, Polygon, Box, Edge };

// What a shape is made of. Defaults: density 0, friction 0.2, restitution 0,
// category 1, mask 0xFFFF, group 0, not a sensor. The category, mask and group
// are kept on the fixture but never consulted: objects decide who collides.
struct ShapeDef {
  ShapeType type = ShapeType::Polygon;
  float density = 0.0f;
  float friction = 0.2f;
  float restitution = 0.0f;
  uint16_t categoryBits = 1;
  uint16_t maskBits = 0xFFFF;
  int16_t groupIndex = 0;
  // Reported in contacts and hit by rays, but never pushes anything.
  bool isSensor = false;

  // Circle: radius around localPosition.
  float radius = 0.0f;
  Vector2 localPosition;
  // Polygon: 3 to 8 points of a convex outline, in any winding.
  std::vector<Vector2> vertices;
  // Box: half extents, centre and angle in body coordinates.
  Vector2 halfSize;
  Vector2 boxCentre;
  float boxAngle = 0.0f;
  // Edge from edgeVertex1 to edgeVertex2. One-sided edges collide only on
  // the right of the direction v1 -> v2; the ghost vertices v0 (before v1)
  // and v3 (after v2) smooth the corners with neighbouring edges.
  Vector2 edgeVertex0;
  Vector2 edgeVertex1;
  Vector2 edgeVertex2;
  Vector2 edgeVertex3;
  bool edgeOneSided = false;

  void SetAsCircle(float r, const Vector2& centre = Vector2());
  void SetAsPolygon(const Vector2* points, int count);
  void SetAsBox(float hx, float hy);
  void SetAsBox(float hx, float hy, const Vector2& centre, float angle);
  void SetAsEdge(const Vector2& v1, const Vector2& v2);
  void SetAsOneSidedEdge(const Vector2& v0, const Vector2& v1, const Vector2& v2,
                         const Vector2& v3);
};

// ---- library callbacks ----

// Queues every contact point of a step; never changes the world.
class ContactListener : public b2ContactListener {
 public:
  explicit ContactListener(GamePhysics* owner) : physics(owner) {}
  void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

 private:
  GamePhysics* physics;
};

// Asks both objects whether a pair of shapes may touch, and filters rays.
class ContactFilter : public b2ContactFilter {
 public:
  bool ShouldCollide(b2Fixture* shape1, b2Fixture* shape2) override;
  // Ray filter: caster is the object the ray ignores (may be null).
  static bool RayCollide(GameObject* caster, const PhysicsShape* shape);
};

// Clears the joint pointers that objects registered with CreateJoint when a
// body's destruction takes its joints with it.
class DestructionListener : public b2DestructionListener {
 public:
  explicit DestructionListener(GamePhysics* owner) : physics(owner) {}
  void SayGoodbye(b2Joint* joint) override;
  void SayGoodbye(b2Fixture* fixture) override;

 private:
  GamePhysics* physics;
};

// Debug drawing of the world: the drawer opens its buffers before the
// sub-steps and closes them after; the world draws into it after each one.
class PhysicsDebugDraw : public b2Draw {
 public:
  virtual void BeginFrame() = 0;
  virtual void EndFrame() = 0;
};

// Broad-phase budget of the engine. The library's tree has no limit of its
// own; the terrain stops adding patch shapes once the world's proxy count
// plus the headroom reaches the budget, and the debug text shows both.
inline constexpr int kProxyBudget = 4096;
inline constexpr int kTerrainProxyHeadroom = 50;
inline constexpr int kPairBudget = 16384;

class GamePhysics {
 public:
  static constexpr int kMaxProxies = kProxyBudget;
  static constexpr int kMaxPairs = kPairBudget;
  // Speed limits that hold at the end of every sub-step.
  static constexpr float kMaxLinearSpeed = 400.0f;
  static constexpr float kMaxAngularSpeed = 250.0f;
  // Upper bound on sub-steps per fixed step, whatever the variable says.
  static constexpr int kMaxSubSteps = 256;
  static constexpr int kVelocityIterations = 10;
  static constexpr int kPositionIterations = 10;

  // Debug-draw flags as the engine names them (mapped to the library's bits).
  enum DebugDrawFlags : uint32_t {
    DebugDraw_Shapes = 0x01,
    DebugDraw_Joints = 0x02,
    DebugDraw_CoreShapes = 0x04,   // no equivalent: ignored
    DebugDraw_AABBs = 0x08,
    DebugDraw_OBBs = 0x10,         // no equivalent: ignored
    DebugDraw_CentresOfMass = 0x40,
    DebugDraw_All = 0x5f,
  };

  // Builds the world box from g_physicsWorldHalfSize, zero gravity, sleeping
  // allowed, and installs the listener, the filter and the destruction
  // listener. Does not set g_physics.
  GamePhysics();
  // Deletes the world with every remaining body; clears g_physics when it
  // points here.
  ~GamePhysics();
  GamePhysics(const GamePhysics&) = delete;
  GamePhysics& operator=(const GamePhysics&) = delete;

  // ---- the step ----
  // One fixed step: "physicsUpdateIterations" sub-steps of dt / N each (a
  // fractional N gives the next whole number; N <= 0 none), then the events.
  void Update(float dt);
  // Hands the queued events to both objects of each record: add, persist,
  // remove, result, then boundary violations. Each queue is emptied.
  void DispatchEvents();
  // True while the world steps (filter and listener callbacks run then):
  // nothing may be created or destroyed.
  bool IsLocked() const;
  // Sub-steps per fixed step, the value of "physicsUpdateIterations".
  static float GetUpdateIterations() { return g_physicsUpdateIterations; }

  // ---- queries ----
  // The object whose shape the segment hits first, or null. With a record,
  // fills shape, fraction and normal (and the point on a hit). A zero-length
  // or non-finite segment returns null and leaves the record untouched.
  // solidShapes: a shape containing the start counts as hit at fraction 0.
  GameObject* Raycast(const Vector2& start, const Vector2& end, RaycastResult* result,
                      GameObject* ignoredObject, bool solidShapes);
  // Strictly inside the world box on both axes.
  bool IsInWorld(const Vector2& point) const;
  float GetWorldHalfSize() const { return worldHalfSize; }
  // The engine's gravity at a world position (uniform or radial).
  static Vector2 GetGravity(const Vector2& position);

  // ---- bodies ----
  // Creates a body owned by owner (its user data). The body always starts
  // static; a shape with density makes it dynamic. Damping is given as the
  // engine means it (see SetDamping). Null while locked, or when a position,
  // angle, velocity or damping is not finite.
  b2Body* CreateBody(const b2BodyDef& def, GameObject* owner);
  // A body that stays static whatever its shapes' densities (terrain): the
  // mass rules never change its type. Null while locked or with a position
  // or angle that is not finite.
  b2Body* CreateStaticBody(const Vector2& position, float angle, GameObject* owner);
  // True for bodies made by CreateStaticBody.
  bool IsFixedStatic(const b2Body* body) const;
  // Destroys the body with its shapes and joints. While the world steps or
  // events are being dispatched, the body is cut from its owner at once (no
  // more events or filter calls) and destroyed when the dispatch ends.
  void DestroyBody(b2Body* body);
  // Moves a body (non-finite input and locked world: nothing). A moved
  // static body wakes the dynamic bodies it now overlaps.
  void SetTransform(b2Body* body, const Vector2& position, float angle);
  // Damping as a per-sub-step factor clamp(1 - h * c, 0, 1) with h the
  // sub-step time; negative values act as 0. Non-finite values are ignored.
  void SetDamping(b2Body* body, float linear, float angular);
  void SetLinearDamping(b2Body* body, float linear);
  void SetAngularDamping(b2Body* body, float angular);
  float GetLinearDamping(const b2Body* body) const;
  float GetAngularDamping(const b2Body* body) const;

  // ---- shapes ----
  // Creates a validated shape on the body, or null (invalid definition,
  // locked world, no body). Density above 0 makes a static body dynamic and
  // recomputes its mass. Dynamic bodies overlapping the new shape wake.
  PhysicsShape* CreateShape(b2Body* body, const ShapeDef& def);
  // Refused while locked and while events are being dispatched.
  void DestroyShape(PhysicsShape* shape);
  // True for shapes created as sensors (null: false).
  static bool IsSensor(const PhysicsShape* shape);
  // True when one of the shape's touching contacts pairs it with a
  // non-sensor shape of a dynamic body, asleep or awake (pairs the contact
  // filter refused have no contact). Null: false.
  static bool IsShapeOccupied(const PhysicsShape* shape);
  // Tight bounds of the shape at its body's current transform (null: empty).
  static GameRect GetProxyAABB(const PhysicsShape* shape);

  // ---- mass ----
  // Mass from the shapes; then a static body with mass becomes dynamic and a
  // dynamic body without mass becomes static.
  void RecomputeMass(b2Body* body);
  // Mass and rotational inertia about the centre of mass; mass <= 0 makes
  // the body static.
  void SetMass(b2Body* body, float mass, const Vector2& localCentre, float centralInertia);
  // Moves the centre of mass keeping the mass and the inertia about the centre.
  void ShiftMassCentre(b2Body* body, const Vector2& localCentre);
  // Rotational inertia about the centre of mass (0 for static bodies and
  // fixed rotation).
  static float GetCentralInertia(const b2Body* body);

  // ---- joints ----
  // Creates a joint after ordering its limits and making its maximum forces
  // and torques non-negative. holder, when given, is cleared if the joint
  // dies with one of its bodies. Null while locked or with invalid bodies.
  b2Joint* CreateJoint(const b2JointDef& def, b2Joint** holder = nullptr);
  // Refused while locked.
  void DestroyJoint(b2Joint* joint);

  // ---- contact records ----
  // The point of the record on the given shape's surface.
  static Vector2 SurfacePoint(const ContactPoint& record, const PhysicsShape* shape);
  // A point depth units inside the given shape, below the contact.
  static Vector2 PointInside(const ContactPoint& record, const PhysicsShape* shape,
                             float depth = 0.05f);
  // Re-runs the contact filter for every shape of the object's body.
  void Refilter(GameObject* object);

  // ---- debug drawing and statistics ----
  void SetDebugDraw(PhysicsDebugDraw* drawer);
  // Physics debug drawing on (every engine flag) or off.
  void SetDebugDrawEnabled(bool on);
  bool IsDebugDrawEnabled() const { return debugDrawEnabled; }
  // Engine debug-draw flags translated to the library's bits.
  static uint32_t MapDebugDrawFlags(uint32_t engineFlags);
  int GetProxyCount() const;
  int GetBodyCount() const;
  int GetContactCount() const;
  int GetJointCount() const;

  // Queues as they stand (tests and diagnostics).
  const std::vector<ContactPoint>& GetAddQueue() const { return addQueue; }
  const std::vector<ContactPoint>& GetPersistQueue() const { return persistQueue; }
  const std::vector<ContactResult>& GetResultQueue() const { return resultQueue; }

 private:
  friend class ContactListener;
  friend class DestructionListener;

  struct BodyInfo {
    float linearDamping = 0.0f;   // as the engine means it
    float angularDamping = 0.0f;
    bool massOverride = false;    // SetMass or ShiftMassCentre in effect
    bool fixedStatic = false;     // made by CreateStaticBody: never dynamic
  };
  struct StepBody {
    b2Body* body;
    b2Vec2 gravity;
    bool hasGravity;
  };

  float SubStepTime() const;
  void ApplyDamping(b2Body* body, const BodyInfo& info);
  void ReconvertDamping();
  void ApplyTypeRule(b2Body* body);
  void WakeOverlapping(b2Body* body, const b2AABB& box);
  void RestingSensorPass();
  void QueueContactPoints(b2Contact* contact, const b2Manifold* oldManifold, bool resting);
  void QueueResults(b2Contact* contact, const b2ContactImpulse* impulse);
  bool RefuseChange(const char* what) const;
  void DestroyDeferredBodies();

  ContactListener contactListener;
  ContactFilter contactFilter;
  DestructionListener destructionListener;
  float worldHalfSize;
  b2Vec2 worldLower;
  b2Vec2 worldUpper;
  b2World world;

  std::unordered_map<const b2Body*, BodyInfo> bodyInfo;
  std::unordered_map<b2Joint*, b2Joint**> jointHolders;
  std::vector<ContactPoint> addQueue;
  std::vector<ContactPoint> persistQueue;
  std::vector<ContactPoint> removeQueue;
  std::vector<ContactResult> resultQueue;
  std::vector<b2Body*> boundaryQueue;
  std::vector<StepBody> stepBodies;
  std::vector<b2Body*> deferredDestroys;

  PhysicsDebugDraw* debugDraw = nullptr;
  bool debugDrawEnabled = false;
  bool inStep = false;
  bool dispatching = false;
  int sensorCount = 0;  // live shapes carrying the sensor mark
  // Sub-step count and fixed-step time the library's damping was converted for.
  float convertedIterations = 1.0f;
  float convertedDt = kFixedStep;
};

// The one physics world (null before engine start-up and after shutdown).
extern GamePhysics* g_physics;

// The four walls closing the world, 50 to 150 units inside its box.
void CreateWorldBoundaries();
