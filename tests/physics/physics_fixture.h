/*
 * Each test gets its own physics world, installed in g_physics for the length of the test, and
 * objects whose contact handlers append to one shared log. Spawn creates an object with its body,
 * Box, Circle and Floor give it shapes, Steps advances the world, and the test then reads the log
 * or Count. The world and the objects depend on globals, so SetUp saves these before changing them
 * and TearDown restores them after the objects and the world are gone.
 */
#pragma once
// A real physics world with small test objects that log every contact event
// and can refuse contacts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/game_physics.h"
#include "tests/support/saved_globals.h"

// Steps advances by this fixed amount, so 58 steps make one simulated second.
constexpr float kStep = 1.0f / 58.0f;

inline b2Vec2 ToTestVec(const Vector2& v) { return b2Vec2(v.x, v.y); }

enum class EventKind { Add, Persist, Remove, Result };

// The record pointer serves to compare addresses; the contents are read from the copies. Only the
// copy that fits the kind is filled, the other stays value-initialized.
struct LoggedEvent {
  EventKind kind;
  GameObject* self;
  GameObject* other;
  const void* record;  // address of the record handed over
  PhysicsShape* ownShape;
  PhysicsShape* otherShape;
  ContactPoint point;  // copy (Add/Persist)
  ContactResult result;  // copy (Result)
};

// Logs every contact event it declares (all four unless told otherwise).
class PhysicsTestObject : public GameObject {
 public:
  PhysicsTestObject(std::vector<LoggedEvent>* log_, const Vector2& pos,
                    unsigned events = ContactEvent_All)
      : GameObject(XForm2(pos, 0.0f), nullptr, false), handles(this, events), log(log_) {}
  // Takes the body along, so that no body outlives its owner.
  ~PhysicsTestObject() override {
    // body is null if none was attached. The world must still exist here, which is why TearDown
    // clears the objects before it resets physics.
    if (body && g_physics) g_physics->DestroyBody(body);
    body = nullptr;
  }

  void AttachBody(b2Body* b) { body = b; }
  void SetWorldPosition(const Vector2& p) { worldXForm.SetPosition(p); }

  bool ShouldCollide(GameObject* other, const PhysicsShape* own,
                     const PhysicsShape* otherShape) override {
    // Calls that end in a refusal are counted too, and createInFilter runs before the answer is
    // given.
    ++shouldCollideCalls;
    if (filterLog) filterLog->push_back(this);
    if (createInFilter) createInFilter(this);
    return !refuseAll;
  }
  void CollisionAdd(GameObject* other, const ContactPoint& p, PhysicsShape* own,
                    PhysicsShape* otherShape) override {
    // Logged before onAdd runs, so the callback already finds its own event at the end of the log.
    Log(EventKind::Add, other, &p, own, otherShape, &p, nullptr);
    if (onAdd) onAdd(p, own);
  }
  void CollisionPersist(GameObject* other, const ContactPoint& p, PhysicsShape* own,
                        PhysicsShape* otherShape) override {
    Log(EventKind::Persist, other, &p, own, otherShape, &p, nullptr);
  }
  void CollisionRemove(GameObject* other, const ContactPoint& p, PhysicsShape* own,
                       PhysicsShape* otherShape) override {
    Log(EventKind::Remove, other, &p, own, otherShape, &p, nullptr);
  }
  void CollisionResult(GameObject* other, const ContactResult& r, PhysicsShape* own,
                       PhysicsShape* otherShape) override {
    Log(EventKind::Result, other, &r, own, otherShape, nullptr, &r);
  }
  // Declares the chosen events for this object; the handlers themselves log whatever reaches them,
  // without checking that choice.
  [[no_unique_address]] HandlesContacts handles;

  bool refuseAll = false;
  int shouldCollideCalls = 0;
  std::vector<GameObject*>* filterLog = nullptr;
  std::function<void(PhysicsTestObject*)> createInFilter;
  std::function<void(const ContactPoint&, PhysicsShape*)> onAdd;

 private:
  void Log(EventKind kind, GameObject* other, const void* rec, PhysicsShape* own,
           PhysicsShape* otherShape, const ContactPoint* p, const ContactResult* r) {
    if (!log) return;
    LoggedEvent e{kind, this, other, rec, own, otherShape, {}, {}};
    if (p) e.point = *p;
    if (r) e.result = *r;
    log->push_back(e);
  }
  std::vector<LoggedEvent>* log;
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved.SaveAll(g_physicsUpdateIterations, g_gravity, g_isCircularPlanet, g_planetRadius,
                  g_planetGravityConstant, g_physicsWorldHalfSize, g_physics);
    // Set before the world is constructed, so that nothing in its constructor can see values left
    // by an earlier test.
    g_physicsUpdateIterations = 4.0f;
    g_gravity = Vector2(0.0f, 0.0f);
    g_isCircularPlanet = false;
    physics = std::make_unique<GamePhysics>();
    g_physics = physics.get();
  }
  void TearDown() override {
    // The order matters: the objects' destructors destroy their bodies through g_physics, then the
    // world goes, and only then does g_physics get its saved value back.
    objects.clear();
    physics.reset();
    saved.Restore();
  }

  // An object with a body at pos (undamped, no engine gravity unless asked).
  PhysicsTestObject* Spawn(const Vector2& pos, int group = 0, bool gravity = false,
                           unsigned events = ContactEvent_All) {
    // The vector holds owning pointers, so the raw pointer returned stays valid when later spawns
    // make it grow. It ends with TearDown.
    objects.push_back(std::make_unique<PhysicsTestObject>(&log, pos, events));
    PhysicsTestObject* o = objects.back().get();
    o->SetCollisionGroup(group);
    o->SetHasGravity(gravity);
    b2BodyDef def;
    def.position.Set(pos.x, pos.y);
    def.linearDamping = 0.0f;
    def.angularDamping = 0.0f;
    o->AttachBody(physics->CreateBody(def, o));
    return o;
  }
  // hx and hy are half extents: Floor's box with hy = 1 is 2 high.
  PhysicsShape* Box(PhysicsTestObject* o, float hx, float hy, float density, bool sensor = false) {
    ShapeDef def;
    def.SetAsBox(hx, hy);
    def.density = density;
    def.isSensor = sensor;
    def.friction = 0.3f;
    return physics->CreateShape(o->GetPhysicsBody(), def);
  }
  PhysicsShape* Circle(PhysicsTestObject* o, float r, float density, bool sensor = false) {
    ShapeDef def;
    def.SetAsCircle(r);
    def.density = density;
    def.isSensor = sensor;
    return physics->CreateShape(o->GetPhysicsBody(), def);
  }
  // A static floor whose top face lies at y = 0.
  PhysicsTestObject* Floor(float halfWidth = 50.0f) {
    // Centre at -1 plus the half height of 1 puts the top at 0.
    PhysicsTestObject* f = Spawn(Vector2(0.0f, -1.0f));
    Box(f, halfWidth, 1.0f, 0.0f);
    return f;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) physics->Update(kStep);
  }
  // A null self counts the events of all objects.
  int Count(EventKind kind, const GameObject* self = nullptr) const {
    int n = 0;
    for (const LoggedEvent& e : log) {
      if (e.kind == kind && (!self || e.self == self)) ++n;
    }
    return n;
  }

  std::unique_ptr<GamePhysics> physics;
  std::vector<std::unique_ptr<PhysicsTestObject>> objects;
  std::vector<LoggedEvent> log;

 private:
  SavedGlobals saved;
};
