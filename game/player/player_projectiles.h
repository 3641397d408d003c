// The projectiles of the player's weapons, each a solid physics circle with
// rules of its own: the PlayerBlasterProjectile bounces off walls as often as
// the player has bounce upgrades and cuts or ricochets on weak rock; the
// PlayerMissileProjectile flies under its own thrust, can be steered toward
// the cursor while the fire input stays held, and dies in an explosion; the
// DigGunProjectile of the mining laser cuts any weak rock it touches.
#pragma once

#include "game/actors/projectile.h"

// Every missile's death smoke and exhaust.
extern ParticleSystemDef g_missileExhaust;
extern ParticleSystemDef g_missileDeathSmoke;

class PlayerBlasterProjectile : public GameProjectileSolid {
 public:
  PlayerBlasterProjectile(const GameWeapon& weapon, const XForm2& launch);

  // ---- overrides, in slot order ----
  // The body turns along its velocity, so the sprite points along the path.
  void Update() override;
  void Render() override;
  // Weak rock: kind 5 is cut (cleared by a charged shot), any other kind
  // ricochets; either way the shot dies. Otherwise the base impact.
  void CollisionAdd(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  // Survives up to the player's bounceCount hits of walls and team-0
  // objects; any hit on an enemy ends it.
  void OnHit(GameObject* hit) override;

  int bounces = 0;
};

class PlayerMissileProjectile : public GameProjectileSolid {
 public:
  PlayerMissileProjectile(const GameWeapon& weapon, const XForm2& launch);

  // ---- overrides, in slot order ----
  // Explosion 3 behind the nose, smoke, sound and flash, then the base death.
  // Only once: a missile killed twice in one step explodes once.
  void Kill() override;
  // Steering while the fire input is held, fins, thrust and the speed cap.
  void Update() override;
  void Render() override;
  void CollisionAdd(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;

  int launchTime = 0;  // game clock
};

class DigGunProjectile : public GameProjectileSolid {
 public:
  DigGunProjectile(const GameWeapon& weapon, const XForm2& launch);

  // ---- overrides, in slot order ----
  // Nothing: the trail is the visible beam.
  void Render() override {}
  // Never another projectile, the owner or the owner's team.
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override;
  // Static objects: a flash every fourth hit with lighting on, and a cut of
  // any weak kind. Then the base impact.
  void CollisionAdd(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
};

// Module state shared by the player's projectiles, outliving level resets.
struct PlayerProjectileState {
  bool missilePadSteering = false;  // the last steering came from the right stick
  int laserHitCount = 0;            // static hits of mining-laser shots with lighting on
};
PlayerProjectileState& GetPlayerProjectileState();
// Back to the start values (tests).
void ResetPlayerProjectileState();
