// GameWeapon: an object attached to an owner that fires on a timer while its
// trigger is pulled, configured by a GameWeaponDef (a plain record of
// constants the weapon copies when it is built). The player's blaster,
// missile launcher and mining laser and every enemy gun are weapons. The
// module also holds the aiming operations: launch angles under gravity,
// with prediction of a moving target and compensation of the shooter's
// own motion.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/game_timer.h"
#include "engine/core/tarvik_math.h"

struct ParticleSystemDef;

struct GameWeaponDef {
  float firePeriod = 0.0f;  // seconds between shots
  float damage = 0.0f;      // damage of each projectile
  float speed = 0.0f;       // launch speed, world units per second
  float radius = 0.0f;      // projectile radius
  float spread = 0.0f;      // half-angle of the random spread of each shot (radians)
  bool autoFire = false;    // keeps firing while held; otherwise one shot per press
  bool isBullet = false;    // a ray-cast GameBullet instead of a solid circle
  int fireSound = 0;        // played at the weapon for each shot, 0 none
  int hitSound = 0;         // played where the projectile dies, 0 none
  const ParticleSystemDef* projectileTrail = nullptr;  // emitter on each projectile
  const ParticleSystemDef* muzzleEffect = nullptr;     // one-shot emitter at the muzzle
  const ParticleSystemDef* weaponTrail = nullptr;      // emitter kept while firing
  const ParticleSystemDef* hitEffect = nullptr;        // emitter left where a projectile dies
  int digKind = 0;          // tile-set kind dug on impact, 0 none
};

class GameWeapon : public GameObject {
 public:
  // Most shots one Update may fire: a definition with a period <= 0 would
  // otherwise fire for ever within one step.
  static constexpr int kMaxShotsPerUpdate = 64;

  // A child of owner at local (joins the group); takes the owner's
  // collision group. Unlimited ammo, never fired.
  GameWeapon(const XForm2& local, GameObject* owner, const GameWeaponDef& def,
             const XForm2& muzzle);

  // ---- overrides ----
  // Banks at most one step of fire time, fires while the trigger is held,
  // notices the release and ends the weapon trail after a quiet period.
  void Update() override;

  // ---- virtual operations, after those of GameObject ----
  // The owner calls this in every step it wants to fire.
  virtual void PullTrigger() { triggerHeld = true; }
  // One shot when CanFire allows it; false otherwise.
  virtual bool TryToFire();
  // fireTimer >= 0, ammo left, and auto-fire or a fresh press.
  virtual bool CanFire();
  virtual float GetHeat() { return 0.0f; }
  virtual bool IsOverheated() { return false; }
  // The projectile (or any object) for one shot at the launch transform.
  virtual GameObject* LaunchProjectile(const XForm2& launch);
  // Fire sound, muzzle effect and the weapon trail.
  virtual void PlayFireEffects();
  virtual void OnTriggerReleased() {}

  // owner, or the parent when there is none.
  GameObject* GetOwner() const;

  // ---- aiming (angles under the angle convention) ----
  // Launch angles for speed v under gravity of magnitude g to reach (dx, dy)
  // in a frame whose +y points against gravity; angle 0 points up there.
  // False when out of reach or when g dx = 0.
  static bool GetBallisticAngles(float speed, float gravity, float dx, float dy, float& lobAngle,
                                 float& flatAngle);
  // The launch angle from `from` to `to` nearer the direct line (the flat
  // one on a tie). False, angle untouched, when out of reach.
  static bool GetAimAngle(const Vector2& from, const Vector2& to, float speed, float& angle);
  // Toward where the player will be (two prediction iterations); false
  // without a player.
  static bool GetAimAngleToPlayer(GameObject* shooter, float speed, float& angle);
  // Toward point, corrected for the shooter's velocity that the projectile
  // inherits (two iterations).
  static bool GetAimAngleToPoint(GameObject* shooter, const Vector2& point, float speed,
                                 float& angle);

  bool triggerWasHeld = false;  // the trigger state of the previous step
  bool triggerHeld = false;     // pulled in this step
  int ammo = -1;                // shots left; negative is unlimited
  XForm2 muzzle;                // relative to the weapon
  float fireTimer = 0.0f;       // may fire while >= 0
  int lastFireTime = GameTimer::NOT_SET;  // game clock; unset until the first shot
  GameWeaponDef def;
  GameObject* owner = nullptr;
  // Handle of the running weaponTrail emitter, 0 for none: the emitter
  // removes itself, so it is looked up rather than pointed at.
  int trailEmitterHandle = 0;
};
