// Three ground-bound enemies.
//
// DroppingEnemy (placed-object type 12): hangs still (a static body) until
// the player passes underneath in plain sight, then drops, turns its nose to
// the player and dives; on hitting the world it digs into weak rock and
// bursts into a ring of shots. Shot down first, it leaves debris and a pickup.
// JumpingEnemy (type 24): an upright box that rests, then hops toward the
// player; kind 1 is a big variant that dies for good.
// RobotEnemy (type 36): an upright box balanced on one driven wheel that
// rolls toward the player and stops within 50 units of it.
//
// Records: attribute text the kind (1 the strong or big kind, any other
// value acts as 0) for types 12 and 24, none for 36; position only.
#pragma once

#include "engine/core/game_timer.h"
#include "game/enemies/enemy.h"

class DroppingEnemy : public GameEnemy {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit DroppingEnemy(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // Burst of shots once it hit the world, else debris and one pickup.
  void Kill() override;
  // While hanging: a mining-laser hit only ricochets, anything else drops it.
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;
  void Update() override;
  void Render() override;
  // The impact: shoves what it hits, damages itself, digs.
  void CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add};

  // Makes the body dynamic and starts the trail (only while hanging).
  void Drop();
  bool IsHanging() const { return dropTime == GameTimer::NOT_SET; }

  GameParticleEmitter* trailEmitter = nullptr;
  int dropTime = GameTimer::NOT_SET;
  float radius = 0.0f;
  bool exploded = false;
  int kind = 0;
  PhysicsShape* shape = nullptr;
};

// The dropping enemy's own ricochet limiter (separate from the shared one);
// forgets the last ricochet (tests).
void ResetDroppingEnemyRicochetLimiter();

class JumpingEnemy : public GameEnemy {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit JumpingEnemy(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // Kind 1: the large death; kind 0: the standard one.
  void Kill() override;
  void Update() override;
  void Render() override;
  // Static ground below it stamps groundTime.
  void CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  void CollisionPersist(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                        PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add | ContactEvent_Persist};

  bool IsJumping() const { return jumpStart != GameTimer::NOT_SET; }

  float halfSize = 0.0f;
  int jumpStart = GameTimer::NOT_SET;
  int restStart = GameTimer::NOT_SET;
  int groundTime = GameTimer::NOT_SET;
  float jumpThrust = 0.0f;
  float eyePhase = 0.0f;
  int kind = 0;
  Vector2 lastVelocity;

 private:
  void NoteGround(GameObject* other, const ContactPoint& contactPoint, const PhysicsShape* ownShape,
                  const PhysicsShape* otherShape);
};

class CarWheel;

class RobotEnemy : public GameEnemy {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit RobotEnemy(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // The wheel goes quietly with the robot.
  void Destroy() override;
  // Drives the wheel; no line of sight, no shots.
  void Update() override;
  void Render() override;

  // The wheel while it lives, else null.
  CarWheel* GetWheel() const;
  // Motor speed for a horizontal offset own x - player x: 0 within 50,
  // beyond it the excess, capped at 20 (negative drives toward +x).
  static float MotorSpeedFor(float offset);

  Vector2 halfSize{4.0f, 7.0f};
  int wheelHandle = 0;
};
