// Three simple enemies.
//
// GameHorizontalBouncer (placed-object type 16): a box that patrols left and
// right at a fixed height, turning round at walls; kind 2 drops shots.
// FloatingEnemy (type 19): an invulnerable ball of fire that rests at its
// home and is thrown straight up again and again (it has no sprite: its
// fire, trail and light are all that is seen).
// GameBouncer (type 23): a small fragile ball that flies at the player and
// swerves aside while the player aims at it.
//
// Records: type 16 the kind 0, 1 or 2 (other values take kind 2's patrol
// without its weapon, "bouncer3", health 50), position, angle (wrapped, then
// held at 0); type 19 a launch strength N / 10 when N > 0, else 0.6,
// position; type 23 position and angle (the first flight direction, wrapped).
#pragma once

#include "engine/core/game_timer.h"
#include "game/enemies/enemy.h"

class GameHorizontalBouncer : public GameEnemy {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit GameHorizontalBouncer(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // A 0 hit stops it, then the base rule.
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;
  void Update() override;
  void Render() override;
  // Static contacts turn it away from the contact's side.
  void CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add};

  Vector2 halfSize;
  float rollDirection = 1.0f;
  float fixedY = 0.0f;
  int kind = 0;
  float eyePhase = 0.0f;
};

class FloatingEnemy : public GameEnemy {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit FloatingEnemy(const GameObjectStub& stub);

  void Update() override;
  // No sprite: the emitters and the light draw it.
  void Render() override {}

  float radius = 0.0f;
  int restStart = GameTimer::NOT_SET;
  Vector2 home;
  float strength = 0.0f;
  GameParticleEmitter* fireEmitter = nullptr;
  GameParticleEmitter* trailEmitter = nullptr;
};

class GameBouncer : public GameEnemy {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit GameBouncer(const GameObjectStub& stub);

  void Update() override;
  void Render() override;

  // Where it heads for and how hard it swerves, given the player's position
  // and aim direction: far off while aimed at, just beyond the player when not.
  static Vector2 TargetFor(const Vector2& own, const Vector2& player, const Vector2& aim);

  Vector2 halfSize;
  float wigglePhase = 0.0f;
};
