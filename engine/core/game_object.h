#pragma once
// GameObject: the base of everything that lives in the world. It carries a
// handle, an optional physics body, local/world/last-step transforms, a
// parent and children, a team, a collision group, a render group and state
// flags. Objects are created with new and owned (and deleted) by the object
// group; an object never deletes itself.
#include <vector>

#include "engine/core/tarvik_math.h"

class b2Body;
struct b2BodyDef;
class b2Fixture;
// A physics shape is a fixture of the physics library.
using PhysicsShape = b2Fixture;
struct ShapeDef;
struct ContactPoint;
struct ContactResult;
struct GameObjectStub;

// State flags of GameObject::flags.
enum GameObjectFlags : int {
  GameObjectFlag_Destroyed = 1,  // marked for deletion at the next purge
  GameObjectFlag_Visible = 2,    // enters the render list
  GameObjectFlag_New = 4,        // created during the current step: not updated yet
  GameObjectFlag_Gravity = 8,    // engine gravity applies to the body
};

// Contact events an object's class handles (GameObject::GetContactEvents).
// The physics world queues a contact's records only when one of its two
// objects handles their kind, and hands each record only to those that do:
// most bodies in a pile handle nothing, and their empty base handlers were
// most of the dispatch's calls.
enum ContactEvents : unsigned {
  ContactEvent_Add = 1,
  ContactEvent_Persist = 2,
  ContactEvent_Remove = 4,
  ContactEvent_Result = 8,
  ContactEvent_All = 15,
};

// Teams of GameObject::team.
enum GameTeam : int {
  GameTeam_None = 0,
  GameTeam_Enemy = 1,
  GameTeam_Player = 2,
};

// Rectangle as {min x, min y, max x, max y}.
struct GameRect {
  float minX = 0.0f;
  float minY = 0.0f;
  float maxX = 0.0f;
  float maxY = 0.0f;
};

// True when the point lies inside the rectangle, bounds inclusive.
bool IsPointInRect(const Vector2& point, const GameRect& rect);

class GameObject : private TarvikMath::Uncopyable {
 public:
  // Joins the object group when joinGroup is set. With a parent, xform is
  // relative to it and the object appends itself to the parent's children.
  explicit GameObject(const XForm2& xform = XForm2(), GameObject* parent = nullptr,
                      bool joinGroup = true);
  // From a placed-object record: its transform, and its handle when non-zero
  // (no counter value is consumed then). Always joins the group.
  explicit GameObject(const GameObjectStub& stub);

  // ---- virtual operations, in slot order ----
  // Destroys the body through the physics world; unlinks nothing.
  virtual ~GameObject() = 0;
  // Leaves the parent, destroys every child and sets the destroyed flag.
  virtual void Destroy();
  // Death: detaches particle emitters, then Destroy.
  virtual void Kill();
  virtual void ApplyDamage(float amount, GameObject* attacker, int damageType) {}
  virtual bool CanBePickedUp() const { return false; }
  virtual void OnPickedUp(GameObject* collector) {}
  virtual bool IsPlayer() const { return false; }
  virtual bool IsPlayerPart() const { return false; }
  virtual bool IsProjectile() const { return false; }
  virtual Vector2 GetPosWorld() const { return worldXForm.GetPosition(); }
  virtual void UpdateTransforms();
  virtual void Update() {}
  virtual void UpdateLight() {}
  // Base: draws the body's shapes (colour and emissive passes).
  virtual void Render();
  virtual void RenderPost() {}
  // First shadow map: every object casts a shadow unless it overrides this.
  virtual void RenderPass2() { Render(); }
  virtual void RenderPass4() {}
  virtual void RenderPass3() {}
  virtual void SpareHookA() {}
  virtual void SpareHookB() {}
  virtual void GetColorAndSize(Color& color, float& size) const {}
  virtual bool IsSolidForRaycast() const { return true; }
  virtual bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                             const PhysicsShape* otherShape) {
    return true;
  }
  // A class that overrides one of the four contact handlers declares it
  // beside the override with a HandlesContacts member (see below); without
  // that the handler is never called by the physics world.
  virtual void CollisionAdd(GameObject* other, const ContactPoint& contactPoint,
                            PhysicsShape* ownShape, PhysicsShape* otherShape) {}
  virtual void CollisionPersist(GameObject* other, const ContactPoint& contactPoint,
                                PhysicsShape* ownShape, PhysicsShape* otherShape) {}
  virtual void CollisionRemove(GameObject* other, const ContactPoint& contactPoint,
                               PhysicsShape* ownShape, PhysicsShape* otherShape) {}
  virtual void CollisionResult(GameObject* other, const ContactResult& contactResult,
                               PhysicsShape* ownShape, PhysicsShape* otherShape) {}
  virtual void BoundaryViolation() {}
  virtual Vector2 GetVelocity() const;
  virtual void SetVelocity(const Vector2& v);
  virtual void SetAngularVelocity(float w);
  virtual float GetSpeed() const;
  virtual float GetSpeedSquared() const;
  virtual float GetAngularVelocity() const;
  virtual float GetMass() const;
  virtual float GetMassSpeedSquared() const;
  virtual XForm2 GetPhysicsXForm() const;
  virtual bool IsStatic() const;
  virtual void SetPhysicsXForm(const XForm2& xform);
  virtual void SetPhysicsPosAndAngle(const Vector2& pos, float angle);
  virtual void SetPhysicsPosition(const Vector2& pos);
  virtual void SetPhysicsAngle(float angle);
  virtual void SetLinearDamping(float d);
  virtual void SetAngularDamping(float d);
  // Forces, torques and accelerations are multiplied by the number of physics
  // sub-steps: the library clears forces after every sub-step, so a force
  // applied once per fixed step acts in the first sub-step only.
  virtual void ApplyTorque(float t);
  virtual void ApplyAngularAcceleration(float a);
  virtual void ApplyForce(const Vector2& f);
  virtual void ApplyForceAtPoint(const Vector2& f, const Vector2& point);
  // Impulses act at once and are not scaled.
  virtual void ApplyImpulse(const Vector2& i);
  virtual void ApplyImpulseAtPoint(const Vector2& i, const Vector2& point);
  virtual void ApplyAcceleration(const Vector2& a);
  virtual void ApplyAccelerationAtPoint(const Vector2& a, const Vector2& point);
  virtual void Rotate(float angle);
  virtual void CapSpeed(float max);
  virtual void CapAngularSpeed(float max);
  virtual bool IsStreamingExempt() const { return false; }
  // Leaving the streaming window: the base kill (emitters detached, then the
  // virtual Destroy), never a subclass's death effects.
  virtual void StreamOut() { GameObject::Kill(); }
  virtual bool ShouldDestroyOnReset() const { return true; }

  // ---- non-virtual operations ----
  // Creates the body with the default definition (damping from the
  // "defaultLinearDampening"/"defaultAngularDampening" variables).
  b2Body* CreatePhysicsBody(const XForm2& xform);
  // Creates the body and copies its position and angle into the transforms.
  b2Body* CreatePhysicsBodyFromDef(const b2BodyDef& bodyDef);
  // A shape on the body, or null (no body, or while the world steps).
  PhysicsShape* AddPhysicsShape(const ShapeDef& shapeDef);
  // True when every non-sensor shape, every child and the own position lie
  // inside the rectangle (bounds inclusive).
  bool IsFullyInsideRect(const GameRect& rect) const;
  // Children that are particle emitters leave (keeping their world transform)
  // and are killed, so their particles finish where they are.
  void DetachEmitters();
  // Removes child from the list; it keeps its world transform. Nothing when
  // it is not a child.
  void RemoveChild(GameObject* child);
  // Last transform := world transform, recursively (after a teleport).
  void ResetLastXForm();
  // World minus last transform (angle difference wrapped).
  XForm2 GetXFormDelta() const;
  // The render transform between the last and the current step.
  XForm2 GetInterpolatedXForm() const;
  void SetXFormWorld(const XForm2& xform);
  void SetPosWorld(const Vector2& pos);

  // ---- accessors ----
  int GetHandle() const { return handle; }
  b2Body* GetPhysicsBody() const { return body; }
  GameObject* GetParent() const { return parent; }
  const std::vector<GameObject*>& GetChildren() const { return children; }
  const XForm2& GetXFormLocal() const { return localXForm; }
  const XForm2& GetXFormWorld() const { return worldXForm; }
  const XForm2& GetXFormLast() const { return lastXForm; }
  void SetXFormLocal(const XForm2& xform) { localXForm = xform; }
  void SetXFormLast(const XForm2& xform) { lastXForm = xform; }
  int GetTeam() const { return team; }
  void SetTeam(int t) { team = t; }
  int GetCollisionGroup() const { return collisionGroup; }
  void SetCollisionGroup(int g) { collisionGroup = g; }
  int GetRenderGroup() const { return renderGroup; }
  void SetRenderGroup(int g) { renderGroup = g; }
  int GetFlags() const { return flags; }
  bool HasFlag(int flag) const { return (flags & flag) != 0; }
  void SetFlag(int flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
  bool IsDestroyed() const { return HasFlag(GameObjectFlag_Destroyed); }
  bool IsVisible() const { return HasFlag(GameObjectFlag_Visible); }
  void SetVisible(bool on) { SetFlag(GameObjectFlag_Visible, on); }
  bool IsNew() const { return HasFlag(GameObjectFlag_New); }
  bool HasGravity() const { return HasFlag(GameObjectFlag_Gravity); }
  void SetHasGravity(bool on) { SetFlag(GameObjectFlag_Gravity, on); }
  // The contact events this object's class and its bases declared.
  unsigned GetContactEvents() const { return contactEvents; }

  // Declares, as a member beside a class's handler overrides, the contact
  // events that class handles (added to those its bases declared):
  //   [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add};
  struct HandlesContacts {
    HandlesContacts(GameObject* self, unsigned events) { self->contactEvents |= events; }
  };

  // Set by particle emitters so that DetachEmitters recognises them.
  bool IsParticleEmitter() const { return particleEmitter; }

  // The handle counter: the next object gets this value (1 at start). A level
  // reset sets it from the terrain's stored next handle.
  static int nextHandle;

  // The number of physics sub-steps the force wrappers scale by
  // ("physicsUpdateIterations", read at call time).
  static float GetForceScale();

 protected:
  void MarkAsParticleEmitter() { particleEmitter = true; }

  int handle = 0;
  b2Body* body = nullptr;
  int collisionGroup = 0;
  int renderGroup = 1;
  XForm2 localXForm;
  XForm2 worldXForm;
  XForm2 lastXForm;
  std::vector<GameObject*> children;
  GameObject* parent = nullptr;
  int team = GameTeam_None;
  int flags = GameObjectFlag_Visible | GameObjectFlag_New | GameObjectFlag_Gravity;

 private:
  bool particleEmitter = false;
  unsigned contactEvents = 0;
};
