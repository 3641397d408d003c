// GameProjectile: what a weapon launches. Either a GameProjectileSolid, a
// small physics circle flagged as a fast ("bullet") body, or a GameBullet,
// which has no body and moves itself along one ray cast per step. A
// projectile never touches its owner or its owner's team, damages and digs
// what it hits and dies there; its trail emitter stays behind at the impact.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/tarvik_math.h"

class GameParticleEmitter;
class GameWeapon;
struct ParticleSystemDef;

// Damage types passed to GameObject::ApplyDamage.
enum GameDamageType : int {
  GameDamage_Normal = 0,
  GameDamage_PlayerMissile = 1,
  GameDamage_MiningLaser = 2,
  GameDamage_Explosion = 3,
};

// "projectilesCollide", 1: projectiles may hit other projectiles.
extern bool g_projectilesCollide;
// "bulletDampening", 0.005: the drag of every new GameBullet (clamped to
// [0, 1] when read: above 1 it would reverse every bullet).
extern float g_bulletDampening;

// A hit digs the terrain this far along its heading either way.
inline constexpr float kHitDigReach = 3.0f;

class GameProjectile : public GameObject {
 public:
  // A root object at launch with the weapon's definition values; the
  // owner's collision group, team and handle; the projectile trail.
  GameProjectile(const XForm2& launch, const GameWeapon& weapon);

  // ---- overrides ----
  // Hit sound and hit effect where it dies, emitters detached, destroyed.
  void Kill() override;
  bool IsProjectile() const override { return true; }
  // Nothing while particles are on (the trail is the visible projectile);
  // otherwise a small white disc.
  void Render() override;
  // Not the owner, not the owner's team, and not another projectile while
  // "projectilesCollide" is off.
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override;
  // Digs, damages the other object and calls OnHit; a trail ends at the
  // contact when the projectile died.
  void CollisionAdd(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add};

  // ---- virtual operations, after those of GameObject ----
  // The base dies at the first hit.
  virtual void OnHit(GameObject* hit);

  // The trail emitter while it exists, or null.
  GameParticleEmitter* GetTrailEmitter() const;

  float radius = 0.0f;
  float damage = 0.0f;
  int damageType = GameDamage_Normal;
  const ParticleSystemDef* hitEffect = nullptr;
  int hitSound = 0;
  int digKind = 0;
  int ownerHandle = 0;  // 0 when launched without an owner
  // Handle of the trail emitter, 0 for none: a trail with a lifetime of its
  // own removes itself in flight, so it is looked up rather than pointed at.
  int trailEmitterHandle = 0;

 protected:
  // For projectiles built without a weapon: a root object at launch.
  explicit GameProjectile(const XForm2& launch);
  // The owner's group, team and handle (nothing without an owner).
  void TakeOwner(GameObject* owner);
  // A child emitter of the trail at the local origin (nothing for null);
  // returns it.
  GameParticleEmitter* StartTrail(const ParticleSystemDef* trail);
};

class GameProjectileSolid : public GameProjectile {
 public:
  GameProjectileSolid(const GameWeapon& weapon, const XForm2& launch, float friction,
                      float restitution);
};

class GameBullet : public GameProjectile {
 public:
  // From a weapon: the projectile part, then the bullet set-up.
  GameBullet(const XForm2& launch, const GameWeapon& weapon);
  // For callers without a weapon: no hit effect, no hit sound, type 0.
  GameBullet(const XForm2& launch, GameObject* owner, float speed, const ParticleSystemDef* trail,
             float damage, float radius, int digKind);

  // ---- overrides ----
  // Ray, then one step of motion: v := (v + g dt)(1 - drag),
  // p += v dt + g dt^2 / 2, angle along v.
  void UpdateTransforms() override;
  // The projectile's filter, and never a sensor: the ray passes the
  // invisible boxes of boosters, spawners and save points (and so sees what
  // lies behind or inside them).
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override;
  Vector2 GetVelocity() const override { return velocity; }
  void SetLinearDamping(float d) override { drag = d; }
  // velocity += a / 58.
  void ApplyAcceleration(const Vector2& a) override;

  // ---- virtual operations, after those of GameProjectile ----
  // Casts this step's undamped path; on a hit moves to the hit point, pushes
  // the hit object and hands both objects a contact record with the shape
  // the ray hit (the bullet has none of its own).
  virtual void RaycastStep();

  Vector2 velocity;
  float impulseMass = 1.0f;  // mass for the push it gives what it hits
  float drag = 0.0f;         // fraction of the velocity lost per step

 protected:
  // For subclasses that fill the projectile part themselves (debris).
  struct Bare {};
  GameBullet(Bare, const XForm2& launch);
  // drag, impulseMass and velocity (speed along the angle plus the owner's
  // velocity).
  void SetUpBullet(GameObject* owner, float speed);
  // The engine gravity at the bullet when its gravity flag is set.
  Vector2 CurrentGravity() const;
};
