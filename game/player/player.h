// The player's vehicle: a GamePlayer hull (an eight-sided polygon, solid and
// again as a sensor, with its centre of mass 5 units below the origin)
// riding on two CarWheels, each a wheel body on a hub body held by a
// force-limited prismatic suspension and turned by a revolute axle. The hull
// carries the blaster, the missile launcher and the mining laser, the flame
// trail and dust emitters, the headlight and the glow under the car. When
// the car is destroyed a CarBody wreck takes its place, and the invisible
// hull stays until the next level reset.
//
// There is one player at a time, g_player, created by the level reset and
// rebuilt there by Respawn. A placed record of type 15 makes an inert
// GamePlayer: no car is built, and it never becomes or clears g_player.
//
// Driving and drawing live in player_control.cpp; damage, death and the
// upgrades in player_damage.cpp.
#pragma once

#include <array>

#include "engine/core/game_timer.h"
#include "engine/core/tarvik_math.h"
#include "game/actors/actor.h"

class b2Body;
class b2Joint;
class b2RevoluteJoint;
class DigGun;
class GameLight;
class GameParticleEmitter;
class PlayerBlaster;
struct GameObjectStub;

// Cheat console variables, read by the update ("godMode", "digGun",
// "longShot", "jumpBoost", "bounceShot", "missiles", "enablePlayerLights").
extern bool g_godModeCheat;
extern bool g_digGunCheat;
extern int g_longShotCheat;
extern bool g_jumpBoostCheat;
extern int g_bounceShotCheat;
extern bool g_missilesCheat;
extern bool g_enablePlayerLights;

class CarWheel : public GameObject {
 public:
  // A root object at `at` on the owner's body (which must exist): wheel and
  // hub bodies, the suspension from the owner to the hub and the axle from
  // the hub to the wheel; the wheel then drops to 0.5 below `at`.
  CarWheel(const XForm2& at, GameObject* owner, float radius);
  // Axle, suspension and hub, those that still exist.
  ~CarWheel() override;

  // A wheel that goes while still mounted is first forgotten by its car,
  // which then holds no pointer to it.
  void Destroy() override;
  // Passed on unchanged to the owner while mounted.
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;
  bool IsPlayerPart() const override { return owner && owner->IsPlayerPart(); }
  // Mounted wheels are drawn by their car.
  void Render() override;
  // Never with objects of its own team.
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape, const PhysicsShape* otherShape) override;
  void CollisionAdd(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  void CollisionPersist(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                        PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add | ContactEvent_Persist};
  // A mounted wheel belongs to its vehicle: it streams out only with it,
  // never on its own while the vehicle stays.
  bool IsStreamingExempt() const override { return owner && owner->IsStreamingExempt(); }

  // Only for a wheel with its axle and an owner: the suspension goes and the
  // wheel tumbles free, smoking unless quiet.
  void Detach(bool quiet);

  // The revolute axle joint as its own type (null when gone).
  b2RevoluteJoint* GetAxle() const;

  int lastContactTime = GameTimer::NOT_SET;  // last contact with a team-0 object
  Vector2 contactNormal;                     // from the surface to the wheel
  GameObject* owner = nullptr;               // null once detached
  b2Joint* axleJoint = nullptr;              // hub to wheel; the drive motor
  float radius = 0.0f;
  b2Body* hubBody = nullptr;                 // no GameObject of its own; user data this wheel
  b2Joint* suspensionJoint = nullptr;        // owner to hub; null once detached

 private:
  void RecordContact(GameObject* other, const ContactPoint& contact, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape);
};

// The wreck hull of a destroyed car, smoking.
class CarBody : public GameObject {
 public:
  explicit CarBody(const XForm2& at);
  void Render() override;
};

class GamePlayer : public GameActor {
 public:
  // Object type 15: an inert player from a placed record (never g_player).
  static GameObject* Create(const GameObjectStub& stub);

  explicit GamePlayer(const GameObjectStub& stub);
  // A record at xform with type 0, size (1, 1), no text and a fresh handle.
  explicit GamePlayer(const XForm2& xform);
  // Clears g_player when it is this player; stops the looping sounds.
  ~GamePlayer() override;

  // ---- overrides, in slot order ----
  // The wheels leave with the hull.
  void Destroy() override;
  void Kill() override;
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;
  bool IsPlayer() const override { return true; }
  bool IsPlayerPart() const override { return true; }
  void Update() override;
  void Render() override;
  // Alive: everything; dead: static objects only.
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape, const PhysicsShape* otherShape) override;
  void CollisionAdd(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  void CollisionPersist(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                        PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add | ContactEvent_Persist};
  bool IsStreamingExempt() const override { return true; }
  // The hull put anywhere takes its mounted wheels along, each keeping its
  // place on the hull (a wheel left behind would hang on its stretched
  // suspension).
  void SetPhysicsXForm(const XForm2& xform) override;

  // Energy 100 of 100, render group 3, collision group 2, team 2, no
  // emitters, sounds or upgrades; spawnTime := now.
  void ResetState();
  // Builds the car at the start's position (its angle is not used) from the
  // run's current save record. Called once on a freshly created player.
  void Respawn(const XForm2& start);
  // Hull and both wheels exist: everything the update and drawing touch.
  bool IsCarBuilt() const { return body && leftWheel && rightWheel; }
  // Called by a wheel of this car that goes: the car lets go of it.
  void ForgetWheel(const CarWheel* wheel);

  // Seconds since the global player's death while it is dead; 0 otherwise.
  static float GetTimeSinceDeath();
  // Energy, missiles and the six upgrades, on the global player (kinds 0-8;
  // any other kind does nothing).
  static void GiveUpgrade(int kind);

  // ---- fields ----
  float gear = 0.0f;
  int lastDamageTime = GameTimer::NOT_SET;
  int spawnTime = GameTimer::NOT_SET;
  int deathTime = GameTimer::NOT_SET;
  int missileReleaseTime = GameTimer::NOT_SET;
  int lastHullContactTime = GameTimer::NOT_SET;
  int lastJumpTime = GameTimer::NOT_SET;
  Vector2 hullContactNormal;
  Vector2 jumpDirection;
  float heartbeatPhase = 0.0f;
  GameParticleEmitter* trailEmitter = nullptr;
  GameParticleEmitter* dustEmitter = nullptr;
  int rollSound = 0;
  int boostSound = 0;
  CarWheel* leftWheel = nullptr;
  CarWheel* rightWheel = nullptr;
  int slowMotionTime = GameTimer::NOT_SET;
  int missiles = 0;
  int maxMissiles = 0;
  int longShotCount = 0;
  bool hasMiningLaser = false;
  int bounceCount = 0;
  bool hasJumpBoosters = false;
  float boosterFuel = 0.0f;
  float throttle = 0.0f;
  bool isMining = false;
  bool inWater = false;
  DigGun* digGun = nullptr;
  int fullChargeTime = GameTimer::NOT_SET;
  GameLight* headlight = nullptr;
  GameLight* glowLight = nullptr;
  int lastShotTime = GameTimer::NOT_SET;

 private:
  // The update's steps, in the order it runs them.
  void ShadeLights(PlayerBlaster* blaster);
  void AimHeadlight(PlayerBlaster* blaster);
  bool RunKillCommand();
  void ApplyCheats();
  Vector2 CurrentGroundNormal() const;
  float AirTime() const;
  float UpdateThrottle(const Vector2& leftStick);
  std::array<b2RevoluteJoint*, 2> Axles() const;
  void DriveAxles(float throttle, const Vector2& velocity);
  void Brake(float throttle, const Vector2& velocity, float airTime, const Vector2& leftStick);
  void TiltPushAndRight(float throttle, const Vector2& velocity);
  void PlayRollingSound();
  void ShadeDust(float airTime);
  bool JumpHeld(const Vector2& leftStick) const;
  void StartJump(Vector2 ground, float airTime, bool jump);
  void DriveJump(bool jump);
  void PullTriggers();
  void BurnInLava();
  void SplashOnWaterChange();
  void HealAndBeat();

  void RecordHullContact(GameObject* other, const ContactPoint& contact, const PhysicsShape* ownShape,
                         const PhysicsShape* otherShape);
  // Stops the rolling and booster loops and forgets their handles.
  void StopLoopSounds();
};

