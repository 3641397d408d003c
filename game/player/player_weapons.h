// The player's weapons, children of the car: the PlayerBlaster (primary
// fire) heats with every shot, overheats at full heat and, while cool and
// idle, builds a charge that makes the next shot larger and stronger; the
// PlayerMissile launcher spends the player's missiles; the DigGun (mining
// laser) streams small terrain-cutting shots with a looping sound and a
// pulsing light. Each aims itself every step from the right stick or the
// cursor. ObjectSpawnerWeapon is the enemies' weapon that launches an object
// of any registered type instead of a projectile.
#pragma once

#include "engine/render/game_particle_emitter.h"
#include "game/actors/weapon.h"

class GameLight;

// Definitions of the player's weapons. Each weapon rewrites parts of its
// own copy (the blaster's speed, radius and spread, the laser's spread).
extern const GameWeaponDef g_playerBlasterDef;
extern const GameWeaponDef g_playerMissileDef;
extern const GameWeaponDef g_digGunDef;

// Their particle definitions.
extern ParticleSystemDef g_playerBlasterTrail;
extern ParticleSystemDef g_playerBlasterHit;
extern ParticleSystemDef g_playerMissileTrail;
extern ParticleSystemDef g_playerMissileHit;
extern ParticleSystemDef g_digGunTrail;
extern ParticleSystemDef g_digGunHit;

// "playerVelocityAim", 1: the blaster's aim compensates the car's own
// velocity; registered by the first aim at the cursor.
extern bool g_playerVelocityAim;

// Who leads an aim this step, the rule of the three weapons and of a steered
// missile: the right stick pushed past 0.2 (its direction in `stickDirection`,
// padAim set); after stick aim, a cursor that moved less than 5 pixels in the
// step (5 or less when `holdAtTakeover`, as the missiles have it) holds the
// aim; otherwise the cursor (padAim cleared). Needs the input.
enum class AimSource { Stick, Hold, Cursor };
AimSource ReadAimSource(bool& padAim, Vector2& stickDirection, bool holdAtTakeover);

class PlayerBlaster : public GameWeapon {
 public:
  PlayerBlaster(const XForm2& local, GameObject* owner);

  // ---- overrides ----
  // Aims along the ballistic arc through the cursor (or the stick's way),
  // turning a fifth of the remaining angle each step.
  void UpdateTransforms() override;
  // Cools, charges (not on the title screen), sets the spread, then fires.
  void Update() override;
  bool CanFire() override { return !overheated && GameWeapon::CanFire(); }
  float GetHeat() override { return heat; }
  bool IsOverheated() override { return overheated; }
  GameObject* LaunchProjectile(const XForm2& launch) override;

  // ---- virtual operations, after those of GameWeapon ----
  virtual float GetCharge() { return charge; }

  float charge = 0.0f;  // 0..1, built while cool; spent whole by a shot
  float heat = 0.0f;    // 0..1, +0.18 per shot
  bool overheated = false;
  bool padAim = false;  // the last aim came from the right stick
};

class PlayerMissile : public GameWeapon {
 public:
  PlayerMissile(const XForm2& local, GameObject* owner);

  // Points straight at the cursor (or along the stick) at once.
  void UpdateTransforms() override;
  // Also needs a missile in the player's stock.
  bool CanFire() override;
  GameObject* LaunchProjectile(const XForm2& launch) override;

  bool padAim = false;
};

class DigGun : public GameWeapon {
 public:
  DigGun(const XForm2& local, GameObject* owner);
  // Stops and releases the looping sound.
  ~DigGun() override;

  // The missile launcher's aim, only on the player's car.
  void UpdateTransforms() override;
  // Intensity and sound level, the light's pulse, the looping sound, then fires.
  void Update() override;
  GameObject* LaunchProjectile(const XForm2& launch) override;

  bool padAim = false;
  int laserSound = 0;        // handle id of the looping sound, 0 until started
  float soundLevel = 0.0f;   // 0..1, follows the trigger
  float intensity = 0.0f;    // 0..1, rises with each shot; sets the spread
  GameLight* laserLight = nullptr;  // child light at the muzzle (goes with the gun)
};

class ObjectSpawnerWeapon : public GameWeapon {
 public:
  ObjectSpawnerWeapon(const XForm2& local, GameObject* owner, const GameWeaponDef& def,
                      const XForm2& muzzle, int objectType, const Vector2& objectSize,
                      int objectAttribute);

  // An object of objectType made through its type's factory from a record at
  // launch; with a body it leaves at the definition's speed. Null when the
  // type creates nothing.
  GameObject* LaunchProjectile(const XForm2& launch) override;

  int objectType = 0;
  Vector2 objectSize;      // half size written into the record
  int objectAttribute = 0; // written as decimal attribute text
};
