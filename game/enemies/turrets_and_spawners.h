// Stationary and spawned enemies:
//   GameTurret (11)         a wall gun with a searchlight; invulnerable. Its
//                           barrel turns slowly toward the player, it fires
//                           bursts after a countdown, and a missile stuns it
//                           for 4 s.
//   GameSeekerSpawner (8)   a fixed launcher, invulnerable and stunned by
//                           missiles like the turret, that launches seekers
//                           at the player while it sees it.
//   GameSeeker (9)          a small glowing mine that homes in on the player,
//                           keeps apart from other seekers and explodes at
//                           its first solid contact, hurting what it hit and
//                           digging weak terrain.
//   GamEnemySpawner (32)    a sensor area that keeps up to maxAlive enemies
//                           of one kind alive, one more every shotDelay,
//                           while the player keeps off it.
//
// Records: turret position only; seeker spawner and seeker position and
// angle (wrapped into [-pi, pi)); enemy spawner attribute N ("%d"): maxAlive
// N % 100 and spawnKind N / 100 (negative N never spawns), position, angle
// - pi/2, size the sensor's half extents with each |component| clamped to
// 0.1..2560.
#pragma once

#include <vector>

#include "game/enemies/enemy.h"

class GameLight;

class GameTurret : public GameEnemy {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit GameTurret(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // A missile stuns it for 4 s; every hit then ricochets (base rule).
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;
  void Update() override;
  void Render() override;

  // Too far above the player, or stunned: dark and idle.
  bool IsBlocked() const;

  Vector2 halfSize;
  GameTimer burstTimer;  // running while a burst is pending
  GameTimer stunTimer;
  GameLight* light = nullptr;  // the searchlight, a child of the weapon
  float glow = 0.0f;           // 0..1, the searchlight's strength
};

class GameSeekerSpawner : public GameEnemy {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit GameSeekerSpawner(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // A missile stuns it for 4 s with a bang; other hits ricochet.
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;
  void Update() override;
  void Render() override;

  Vector2 halfSize;
  GameTimer launchTimer;  // running while a launch is pending
  GameTimer stunTimer;
  GameLight* light = nullptr;  // a child
  float glow = 0.0f;
};

class GameSeeker : public GameEnemy {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit GameSeeker(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // A small bang and a flash: no debris, no pickup.
  void Kill() override;
  void Update() override;
  // Additive and glowing, in its own shadow colour.
  void Render() override;
  // Touches everything but its own team and mining-laser shots, the
  // player's solid body included.
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override;
  // The first solid contact: the other takes contactDamage, the seeker 500,
  // and weak terrain at the contact is dug.
  void CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add};
  // ---- appended ----
  bool IsVulnerable() const override { return true; }

  // The nearest other root seeker, searched at most once a second (the
  // cached one in between); null when there is none or it is gone.
  GameSeeker* FindNearestSeeker();

  Vector2 halfSize;
  int neighbourHandle = 0;
  int neighbourSearchTime = GameTimer::NOT_SET;
};

class GamEnemySpawner : public GameEnemy {
 public:
  // The sensor's half extents are clamped to this (the world's half width).
  static constexpr float kMaxHalfSize = 2560.0f;

  static GameObject* Create(const GameObjectStub& stub);
  explicit GamEnemySpawner(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  void Update() override;
  // A black dot of half size (size.y, size.y).
  void Render() override;
  // Only the player's parts touch the area.
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override;
  void CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  void CollisionPersist(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                        PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add | ContactEvent_Persist};

  int spawnKind = 0;
  std::vector<int> spawnedHandles;  // launched enemies, pruned before each launch
  int maxAlive = 0;
  Vector2 size;                     // the sensor's half extents
  int lastTouchTime = GameTimer::NOT_SET;
};
