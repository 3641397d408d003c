/*
 * Launches, moves and ends the projectiles that weapons fire. Construction sets damage and radius,
 * takes the owner's group, team and handle, and starts the trail. From there a solid circle is
 * moved by the physics engine, while a bullet casts a ray ahead of itself in UpdateTransforms and
 * then moves by hand. Both end in CollisionAdd, which digs, deals damage and calls OnHit; the base
 * OnHit calls Kill, which destroys the object. Code after OnHit still reads the projectile, so
 * Destroy has to leave it in memory until those calls return.
 */
#include "game/actors/projectile.h"

#include <algorithm>

#include "engine/control/game_control_base.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/terrain/game_terrain.h"
#include "game/actors/weapon.h"
#include "game/control/game_control.h"

bool g_projectilesCollide = true;
float g_bulletDampening = 0.005f;
// GameControl::ApplyEngineSettings writes this variable by its registered name, so a rename here
// must be made there too; otherwise the setting is only recorded as unresolved.
static ConsoleVariable s_projectilesCollideVar("projectilesCollide", g_projectilesCollide);
static ConsoleVariable s_bulletDampeningVar("bulletDampening", g_bulletDampening);

namespace {

// A solid projectile that dies on a sensor pair pushes with this share of
// speed x mass x velocity.
constexpr float kSensorPushFactor = 0.02f;
// A bullet pushes what it hits with velocity x impulseMass x this.
constexpr float kBulletPushFactor = 0.1f;

}  // namespace

// ---------------------------------------------------------------- GameProjectile

GameProjectile::GameProjectile(const XForm2& launch) : GameObject(launch, nullptr) {}

GameProjectile::GameProjectile(const XForm2& launch, const GameWeapon& weapon)
    : GameObject(launch, nullptr),
      radius(weapon.def.radius),
      damage(weapon.def.damage),
      hitEffect(weapon.def.hitEffect),
      hitSound(weapon.def.hitSound),
      digKind(weapon.def.digKind) {
  TakeOwner(weapon.GetOwner());
  StartTrail(weapon.def.projectileTrail);
}

// Stores the owner's handle and not a pointer, so ShouldCollide never has to touch an owner that
// is gone. Group and team are copied once: a later change to the owner's team does not reach
// projectiles in flight.
void GameProjectile::TakeOwner(GameObject* owner) {
  if (!owner) return;
  collisionGroup = owner->GetCollisionGroup();
  team = owner->GetTeam();
  ownerHandle = owner->GetHandle();
}

GameParticleEmitter* GameProjectile::StartTrail(const ParticleSystemDef* trail) {
  if (!trail) return nullptr;
  GameParticleEmitter* emitter = new GameParticleEmitter(*trail, this, XForm2());
  trailEmitterHandle = emitter->GetHandle();
  return emitter;
}

GameParticleEmitter* GameProjectile::GetTrailEmitter() const {
  if (trailEmitterHandle == 0) return nullptr;
  // Only emitters are ever kept under this handle.
  return static_cast<GameParticleEmitter*>(g_objectGroup.GetObjectFromHandle(trailEmitterHandle));
}

void GameProjectile::Kill() {
  // A second Kill does nothing, so the sound and the effect come once per projectile.
  if (IsDestroyed()) return;
  const XForm2 at = GetPhysicsXForm();
  if (hitSound && g_sound) {
    g_sound->PlaySoundAt(at.GetPosition(), hitSound, 1.0f, 1.0f, g_soundDefaultFrequencyRandomness,
                         nullptr, Vector2(), false, g_soundDefaultDistanceMin,
                         g_soundDefaultDistanceMax);
  }
  if (hitEffect) new GameParticleEmitter(*hitEffect, nullptr, at);
  // The trail stays alive (detached, expiring) until its particles finish;
  // CollisionAdd may still pin it, when it is still there.
  DetachEmitters();
  Destroy();
}

void GameProjectile::Render() {
  if (g_particleEnable || !g_render) return;
  XForm2 xf = GetInterpolatedXForm();
  xf.angle = 0.0f;
  static const uint32_t white = Color::ToDeviceColor(Color(1, 1, 1, 1));
  g_render->AddCircleFill(xf, Vector2(0.5f, 0.5f), white);
}

bool GameProjectile::ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                                   const PhysicsShape* otherShape) {
  if (!other) return true;
  if (other->GetHandle() == ownerHandle) return false;
  // Two objects without a team may hit each other; without the first test, everything teamless
  // would count as one team.
  if (team != GameTeam_None && team == other->GetTeam()) return false;
  if (!g_projectilesCollide && other->IsProjectile()) return false;
  return true;
}

void GameProjectile::CollisionAdd(GameObject* other, const ContactPoint& contact,
                                  PhysicsShape* ownShape, PhysicsShape* otherShape) {
  if (!other || GamePhysics::IsSensor(otherShape)) return;
  // A projectile is a root object, so its local and world positions are equal and both move to the
  // contact. With a body, the physics engine keeps the position.
  if (!body) {
    worldXForm.SetPosition(contact.position);
    localXForm.SetPosition(contact.position);
  }
  if (digKind != 0 && g_terrain) {
    g_terrain->Dig(contact.position, Vector2::FromAngle(worldXForm.angle), this, digKind, false,
                   kHitDigReach);
  }
  other->ApplyDamage(damage, this, damageType);
  OnHit(other);
  // An OnHit override that keeps the projectile alive ends here, with its trail still attached.
  if (!IsDestroyed()) return;
  // Solid projectiles have no sensor and sensor contacts were dropped above,
  // so this push never happens; it is kept as the rule reads.
  if (ownShape && otherShape &&
      (GamePhysics::IsSensor(ownShape) || GamePhysics::IsSensor(otherShape))) {
    other->ApplyImpulse(GetVelocity() * (kSensorPushFactor * GetSpeed() * GetMass()));
  }
  GameParticleEmitter* trail = GetTrailEmitter();
  if (trail && (trail->GetDef().flags & (ParticleFlag_LineTrail | ParticleFlag_StripTrail))) {
    trail->DetachAt(contact.position);
  }
}

void GameProjectile::OnHit(GameObject* hit) { Kill(); }

// ---------------------------------------------------------------- GameProjectileSolid

GameProjectileSolid::GameProjectileSolid(const GameWeapon& weapon, const XForm2& launch,
                                         float friction, float restitution)
    : GameProjectile(launch, weapon) {
  if (!CreatePhysicsBody(launch)) return;
  body->SetBullet(true);
  SetLinearDamping(g_defaultLinearDampening);
  ShapeDef circle;
  circle.SetAsCircle(radius);
  circle.density = g_projectileDensity;
  circle.friction = friction;
  circle.restitution = restitution;
  AddPhysicsShape(circle);
  Vector2 v = Vector2::FromAngle(launch.angle) * weapon.def.speed;
  // The projectile inherits the owner's velocity, which is why the aiming functions of GameWeapon
  // correct for the shooter's motion.
  if (GameObject* owner = weapon.GetOwner()) v += owner->GetVelocity();
  SetVelocity(v);
}

// ---------------------------------------------------------------- GameBullet

GameBullet::GameBullet(const XForm2& launch, const GameWeapon& weapon)
    : GameProjectile(launch, weapon) {
  SetUpBullet(weapon.GetOwner(), weapon.def.speed);
}

GameBullet::GameBullet(const XForm2& launch, GameObject* owner, float speed,
                       const ParticleSystemDef* trail, float damage_, float radius_, int digKind_)
    : GameProjectile(launch) {
  radius = radius_;
  damage = damage_;
  digKind = digKind_;
  TakeOwner(owner);
  StartTrail(trail);
  SetUpBullet(owner, speed);
}

GameBullet::GameBullet(Bare, const XForm2& launch) : GameProjectile(launch) {}

void GameBullet::SetUpBullet(GameObject* owner, float speed) {
  // Read once per bullet, so a console change affects later bullets only. At 0.005 and 58 steps a
  // second, a bullet without gravity keeps about 75% of its speed after one second (0.995^58).
  drag = std::clamp(g_bulletDampening, 0.0f, 1.0f);
  // The area of the circle, with a floor of 1: radius 0.5 gives 0.79 and is raised to 1, radius 2
  // gives 12.6.
  impulseMass = radius > 0.0f ? std::max(1.0f, TarvikMath::PI * radius * radius) : 1.0f;
  velocity = Vector2::FromAngle(localXForm.angle) * speed;
  if (owner) velocity += owner->GetVelocity();
}

void GameBullet::ApplyAcceleration(const Vector2& a) { velocity += a * kFixedStep; }

Vector2 GameBullet::CurrentGravity() const {
  return HasGravity() ? GamePhysics::GetGravity(localXForm.GetPosition()) : Vector2();
}

void GameBullet::RaycastStep() {
  if (!g_physics) return;
  const float dt = kFixedStep;
  const Vector2 g = CurrentGravity();
  const Vector2 start = localXForm.GetPosition();
  // Leaves out the drag that UpdateTransforms applies. Without gravity the ray thus reaches at
  // least as far as the move that follows: at speed 580 and drag 0.005 it spans 10 units while the
  // bullet moves 9.95, so consecutive rays leave no gap.
  const Vector2 end = start + (velocity + g * dt) * dt + g * (dt * dt * 0.5f);
  RaycastResult hit;
  GameObject* other = g_physics->Raycast(start, end, &hit, this, true);
  if (!other) return;
  localXForm.SetPosition(hit.point);
  worldXForm.SetPosition(hit.point);
  // The push comes before the collision calls, which may change or destroy either object. Speed
  // 100 with impulseMass 1 gives an impulse of 10.
  other->ApplyImpulseAtPoint(velocity * (impulseMass * kBulletPushFactor), hit.point);
  // The hit shape first: the normal points from it toward the bullet and
  // the velocity is the bullet's relative to it, as in a physics contact.
  ContactPoint record;
  record.shape1 = hit.shape;
  record.position = hit.point;
  record.velocity = velocity;
  record.normal = hit.normal;
  CollisionAdd(other, record, nullptr, hit.shape);
  // Each side gets its own shape first, so the two shape arguments swap, while both share one
  // record.
  other->CollisionAdd(this, record, hit.shape, nullptr);
}

bool GameBullet::ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                               const PhysicsShape* otherShape) {
  if (GamePhysics::IsSensor(otherShape)) return false;
  return GameProjectile::ShouldCollide(other, ownShape, otherShape);
}

void GameBullet::UpdateTransforms() {
  // A bullet killed during the events of this step stays where it died.
  if (IsDestroyed()) return;
  RaycastStep();
  // A bullet that survives its hit goes on from the hit point with a full step of motion.
  if (IsDestroyed()) return;
  const float dt = kFixedStep;
  const Vector2 g = CurrentGravity();
  velocity = (velocity + g * dt) * (1.0f - drag);
  localXForm.SetPosition(localXForm.GetPosition() + velocity * dt + g * (dt * dt * 0.5f));
  localXForm.angle = Vector2::GetAngle(velocity.GetNormalized());
  GameObject::UpdateTransforms();
}
