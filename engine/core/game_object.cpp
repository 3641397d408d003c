/*
 * Implements game objects that form a tree and may each own a Box2D body. UpdateTransforms runs
 * from a root downwards: a root takes its transform from its body if it has one, and children are
 * composed with their parent's world transform. Drawing blends the previous and current world
 * transforms. The velocity, force and damping calls act on the body and do nothing without one.
 * Destroy only unlinks and marks an object; it frees no memory.
 */
#include "engine/core/game_object.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/control_hooks.h"
#include "engine/core/game_object_stub.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"
#include "engine/core/render_hooks.h"

int GameObject::nextHandle = 1;

// Points on the edge count as inside. A NaN coordinate fails the comparisons and counts as
// outside.
bool IsPointInRect(const Vector2& point, const GameRect& rect) {
  return point.x >= rect.minX && point.x <= rect.maxX && point.y >= rect.minY &&
         point.y <= rect.maxY;
}

namespace {

bool IsFinite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool IsFinite(float f) { return std::isfinite(f); }

}  // namespace

// The given transform is relative to the parent, if there is one, and the world transform is
// composed from it at once.
GameObject::GameObject(const XForm2& xform, GameObject* parent_, bool joinGroup)
    : handle(nextHandle++), localXForm(xform), worldXForm(xform), lastXForm(xform) {
  if (parent_) {
    parent_->children.push_back(this);
    parent = parent_;
    worldXForm = XForm2::Compose(localXForm, parent->worldXForm);
    // Equal transforms mean no movement, so the first drawn frame does not sweep in from the
    // uncomposed position.
    lastXForm = worldXForm;
  }
  // Joins last: a rejected duplicate handle destroys the newcomer, which
  // then leaves its parent again.
  if (joinGroup) g_objectGroup.Add(this);
}

// A non-zero handle from the stub is kept and leaves the counter where it is; 0 takes the next
// number. The object starts as a root.
GameObject::GameObject(const GameObjectStub& stub)
    : handle(stub.handle != 0 ? stub.handle : nextHandle++),
      localXForm(stub.x, stub.y, stub.angle),
      worldXForm(localXForm),
      lastXForm(localXForm) {
  g_objectGroup.Add(this);
}

// Leaves the links to parent and children alone. Destroy removes those, so an object in a tree
// must go through it before deletion, or its relatives keep dangling pointers.
GameObject::~GameObject() {
  // Without a physics world the library has already freed every body.
  if (body && g_physics) g_physics->DestroyBody(body);
  body = nullptr;
}

// Takes the whole subtree along: each child is destroyed in turn, and every object in it ends up
// without parent or children.
void GameObject::Destroy() {
  if (IsDestroyed()) return;
  if (parent) parent->RemoveChild(this);
  // Children are detached first so that their own Destroy does not walk back
  // into this list.
  std::vector<GameObject*> oldChildren;
  oldChildren.swap(children);
  for (GameObject* child : oldChildren) {
    child->parent = nullptr;
    child->Destroy();
  }
  flags |= GameObjectFlag_Destroyed;
}

// Emitters are taken out first so that they receive their own Kill, while the remaining children
// get Destroy together with this object.
void GameObject::Kill() {
  DetachEmitters();
  Destroy();
}

// The body's position is read only for a root; a child follows its parent even if it has a body.
// Each object is updated before its children, because they compose with its fresh world transform.
void GameObject::UpdateTransforms() {
  if (parent) {
    worldXForm = XForm2::Compose(localXForm, parent->worldXForm);
  } else {
    if (body) {
      const b2Transform& t = body->GetTransform();
      localXForm = XForm2(t.p.x, t.p.y, t.q.GetAngle());
    }
    worldXForm = localXForm;
  }
  for (GameObject* child : children) child->UpdateTransforms();
}

// Draws only the body's collision shapes: solid ones in opaque black with a white outline, sensors
// in translucent red with an outline of zero alpha. The colours are converted once, on the first
// call that gets this far.
void GameObject::Render() {
  if (!body) return;
  const XForm2 xf = GetInterpolatedXForm();
  static const uint32_t sensorFill = Color::ToDeviceColor(Color(1, 0, 0, 0.25f));
  static const uint32_t sensorOutline = Color::ToDeviceColor(Color(1, 1, 1, 0));
  static const uint32_t solidFill = Color::ToDeviceColor(Color(0, 0, 0, 1));
  static const uint32_t solidOutline = Color::ToDeviceColor(Color(1, 1, 1, 1));
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    const bool sensor = GamePhysics::IsSensor(f);
    GetRenderHooks().AddPhysicsShape(f->GetShape(), sensor ? sensorOutline : solidOutline, xf,
                              sensor ? sensorFill : solidFill);
  }
}

Vector2 GameObject::GetVelocity() const {
  return body ? FromB2(body->GetLinearVelocity()) : Vector2();
}

// Non-finite values are dropped here and in the force calls below, since a NaN in the simulation
// would spread to whatever the body touches.
void GameObject::SetVelocity(const Vector2& v) {
  if (body && IsFinite(v)) body->SetLinearVelocity(ToB2(v));
}

void GameObject::SetAngularVelocity(float w) {
  if (body && IsFinite(w)) body->SetAngularVelocity(w);
}

float GameObject::GetSpeed() const { return body ? body->GetLinearVelocity().Length() : 0.0f; }

float GameObject::GetSpeedSquared() const {
  return body ? body->GetLinearVelocity().LengthSquared() : 0.0f;
}

float GameObject::GetAngularVelocity() const { return body ? body->GetAngularVelocity() : 0.0f; }

float GameObject::GetMass() const { return body ? body->GetMass() : 0.0f; }

// This is twice the kinetic energy: mass 2 at speed 3 gives 18.
float GameObject::GetMassSpeedSquared() const { return GetMass() * GetSpeedSquared(); }

// Reads the body directly, so after a physics step or a SetPhysics call it is current even before
// UpdateTransforms has run.
XForm2 GameObject::GetPhysicsXForm() const {
  if (!body) return worldXForm;
  const b2Transform& t = body->GetTransform();
  return XForm2(t.p.x, t.p.y, t.q.GetAngle());
}

// Box2D gives both static and kinematic bodies a mass of 0, so a moving kinematic body also counts
// as static here.
bool GameObject::IsStatic() const { return !body || body->GetMass() == 0.0f; }

// Moves only the body; worldXForm of a root follows at the next UpdateTransforms. Without a body,
// debug builds stop at the assert and others do nothing.
void GameObject::SetPhysicsXForm(const XForm2& xform) {
  assert(body && "SetPhysicsXForm needs a body");
  if (!body || !g_physics) return;
  g_physics->SetTransform(body, xform.GetPosition(), xform.angle);
}

void GameObject::SetPhysicsPosAndAngle(const Vector2& pos, float angle) {
  SetPhysicsXForm(XForm2(pos, angle));
}

void GameObject::SetPhysicsPosition(const Vector2& pos) {
  SetPhysicsXForm(XForm2(pos, GetPhysicsXForm().angle));
}

void GameObject::SetPhysicsAngle(float angle) {
  SetPhysicsXForm(XForm2(GetPhysicsXForm().GetPosition(), angle));
}

void GameObject::SetLinearDamping(float d) {
  if (body && g_physics) g_physics->SetLinearDamping(body, d);
}

void GameObject::SetAngularDamping(float d) {
  if (body && g_physics) g_physics->SetAngularDamping(body, d);
}

// Forces, torques and accelerations are multiplied by this: with 4 update iterations a force of 10
// reaches the body as 40. Impulses are not, because they change the velocity at once, whatever the
// step length.
float GameObject::GetForceScale() { return GamePhysics::GetUpdateIterations(); }

void GameObject::ApplyTorque(float t) {
  if (!body || !IsFinite(t)) return;
  body->ApplyTorque(t * GetForceScale(), true);
}

// Multiplying by the inertia makes the result independent of the body's size and mass.
void GameObject::ApplyAngularAcceleration(float a) {
  if (!body || !IsFinite(a)) return;
  // The inertia about the centre of mass, not the library's about the origin.
  body->ApplyTorque(a * GamePhysics::GetCentralInertia(body) * GetForceScale(), true);
}

void GameObject::ApplyForce(const Vector2& f) {
  if (!body || !IsFinite(f)) return;
  body->ApplyForceToCenter(ToB2(f * GetForceScale()), true);
}

void GameObject::ApplyForceAtPoint(const Vector2& f, const Vector2& point) {
  if (!body || !IsFinite(f) || !IsFinite(point)) return;
  body->ApplyForce(ToB2(f * GetForceScale()), ToB2(point), true);
}

void GameObject::ApplyImpulse(const Vector2& i) {
  if (!body || !IsFinite(i)) return;
  body->ApplyLinearImpulseToCenter(ToB2(i), true);
}

void GameObject::ApplyImpulseAtPoint(const Vector2& i, const Vector2& point) {
  if (!body || !IsFinite(i) || !IsFinite(point)) return;
  body->ApplyLinearImpulse(ToB2(i), ToB2(point), true);
}

// Force is mass times acceleration: mass 2, acceleration 5 and 4 iterations give 5 * (2 * 4) = 40.
// A body of mass 0 gets no force.
void GameObject::ApplyAcceleration(const Vector2& a) {
  if (!body || !IsFinite(a)) return;
  body->ApplyForceToCenter(ToB2(a * (body->GetMass() * GetForceScale())), true);
}

void GameObject::ApplyAccelerationAtPoint(const Vector2& a, const Vector2& point) {
  if (!body || !IsFinite(a) || !IsFinite(point)) return;
  body->ApplyForce(ToB2(a * (body->GetMass() * GetForceScale())), ToB2(point), true);
}

// Without a body the angle is added to the local transform, so it is relative to the parent and
// shows in worldXForm only after the next UpdateTransforms.
void GameObject::Rotate(float angle) {
  if (body) {
    const XForm2 xf = GetPhysicsXForm();
    SetPhysicsPosAndAngle(xf.GetPosition(), xf.angle + angle);
  } else {
    localXForm.angle += angle;
  }
}

// Scales both components by the same factor, which keeps the direction: (6, 8) has speed 10, so a
// cap of 5 gives (3, 4).
void GameObject::CapSpeed(float max) {
  if (!body) return;
  // A negative (or NaN) cap means standstill, never a reversed velocity.
  if (!(max > 0.0f)) max = 0.0f;
  b2Vec2 v = body->GetLinearVelocity();
  const float speed = v.Length();
  if (speed > max && speed > 0.0f) {
    v *= max / speed;
    body->SetLinearVelocity(v);
  }
}

void GameObject::CapAngularSpeed(float max) {
  if (!body) return;
  if (!(max > 0.0f)) max = 0.0f;
  const float w = body->GetAngularVelocity();
  // The sign is kept, so -7 with a cap of 3 becomes -3.
  if (std::fabs(w) > max) body->SetAngularVelocity(w < 0.0f ? -max : max);
}

b2Body* GameObject::CreatePhysicsBody(const XForm2& xform) {
  b2BodyDef def;
  def.position.Set(xform.x, xform.y);
  def.angle = xform.angle;
  def.linearDamping = g_defaultLinearDampening;
  def.angularDamping = g_defaultAngularDampening;
  def.allowSleep = true;
  return CreatePhysicsBodyFromDef(def);
}

// On failure the object's body and transforms stay as they were. On success local and world
// transforms are read back from the new body, but lastXForm is not, so ResetLastXForm is needed if
// the jump should not be interpolated.
b2Body* GameObject::CreatePhysicsBodyFromDef(const b2BodyDef& bodyDef) {
  if (!g_physics) return nullptr;
  b2Body* created = g_physics->CreateBody(bodyDef, this);
  if (!created) return nullptr;
  body = created;
  const b2Transform& t = body->GetTransform();
  localXForm = XForm2(t.p.x, t.p.y, t.q.GetAngle());
  worldXForm = localXForm;
  return body;
}

PhysicsShape* GameObject::AddPhysicsShape(const ShapeDef& shapeDef) {
  if (!body || !g_physics) return nullptr;
  return g_physics->CreateShape(body, shapeDef);
}

// Needs the bounding boxes of all solid fixtures, every descendant and the object's own position
// to be inside. Sensors are ignored, and an object without a body is judged by its position and
// its children.
bool GameObject::IsFullyInsideRect(const GameRect& rect) const {
  if (body) {
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      if (GamePhysics::IsSensor(f)) continue;
      const GameRect b = GamePhysics::GetProxyAABB(f);
      if (b.minX < rect.minX || b.minY < rect.minY || b.maxX > rect.maxX || b.maxY > rect.maxY)
        return false;
    }
  }
  for (const GameObject* child : children) {
    if (!child->IsFullyInsideRect(rect)) return false;
  }
  return IsPointInRect(worldXForm.GetPosition(), rect);
}

// Collects the emitters first, because RemoveChild erases from the list that the first loop walks.
void GameObject::DetachEmitters() {
  std::vector<GameObject*> emitters;
  for (GameObject* child : children) {
    if (child->IsParticleEmitter()) emitters.push_back(child);
  }
  for (GameObject* emitter : emitters) {
    RemoveChild(emitter);
    emitter->Kill();
  }
}

void GameObject::RemoveChild(GameObject* child) {
  auto it = std::find(children.begin(), children.end(), child);
  if (it == children.end()) return;
  children.erase(it);
  // Without a parent the local transform is the world transform, so copying it leaves the child
  // where it was last placed instead of jumping to its old offset.
  child->localXForm = child->worldXForm;
  child->parent = nullptr;
}

// Drops the movement of the last step for the whole subtree, so that a teleported object is not
// drawn sliding to its new place.
void GameObject::ResetLastXForm() {
  lastXForm = worldXForm;
  for (GameObject* child : children) child->ResetLastXForm();
}

XForm2 GameObject::GetXFormDelta() const {
  return XForm2(worldXForm.x - lastXForm.x, worldXForm.y - lastXForm.y,
                TarvikMath::CapAngle(worldXForm.angle - lastXForm.angle));
}

// The factor counts backwards from the current transform: 0 gives worldXForm and 1 gives
// lastXForm's position. With x going from 10 to 14 and a factor of 0.25, the result is 14 - 0.25 *
// 4 = 13.
XForm2 GameObject::GetInterpolatedXForm() const {
  const float f = GetControlHooks().GetFrameInterpolation();
  return XForm2(worldXForm.x - f * (worldXForm.x - lastXForm.x),
                worldXForm.y - f * (worldXForm.y - lastXForm.y),
                worldXForm.angle - f * TarvikMath::CapAngle(worldXForm.angle - lastXForm.angle));
}

// Sets worldXForm at once for readers, then the source from which UpdateTransforms rebuilds a
// root: the body if there is one, otherwise localXForm. lastXForm stays, so the move is
// interpolated unless ResetLastXForm follows.
void GameObject::SetXFormWorld(const XForm2& xform) {
  worldXForm = xform;
  if (body) {
    SetPhysicsXForm(xform);
  } else {
    localXForm = xform;
  }
}

// Works like SetXFormWorld but keeps the angle; with a body, that is the body's current angle.
void GameObject::SetPosWorld(const Vector2& pos) {
  worldXForm.SetPosition(pos);
  if (body) {
    SetPhysicsPosition(pos);
  } else {
    localXForm.SetPosition(pos);
  }
}
