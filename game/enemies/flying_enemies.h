// Two enemies that hover near the player, turn toward it and shoot:
// FlyingEnemy (type 2), an insect with a jet trail that leads its shots and
// fires through the delayed trigger, and Metroid (type 17), a pulsing
// jellyfish that keeps its gun-side toward the player, fires at close range,
// chases only once it has seen the player and pushes away from its nearest
// fellow metroid. Both float without gravity and die the standard death.
//
// Records: the flying enemy's attribute text is its kind (1 the red kind,
// any other value acts as 0); the metroid takes none. Position only: both
// start facing the player.
#pragma once

#include "game/enemies/enemy.h"

class FlyingEnemy : public GameEnemy {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit FlyingEnemy(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // Dodges: a new hover offset first, then the base rule.
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;
  void Update() override;
  void Render() override;

  // Tries a new hover offset above the player; true when one was accepted.
  bool PickHoverOffset();

  Vector2 hoverOffset;
  GameParticleEmitter* jetEmitter = nullptr;
  float radius = 0.0f;
  int kind = 0;
  bool hasHoverOffset = false;
  float eyePhase = 0.0f;
};

class Metroid : public GameEnemy {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit Metroid(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;
  void Update() override;
  void Render() override;

  bool PickHoverOffset();
  // The nearest other root metroid, searched at most once a second (the
  // cached neighbour in between); null when there is none or it is gone.
  Metroid* FindNearestMetroid();

  Vector2 hoverOffset;
  GameParticleEmitter* jetEmitter = nullptr;
  float radius = 0.0f;
  int neighbourHandle = 0;
  int neighbourSearchTime = GameTimer::NOT_SET;
  bool hasHoverOffset = false;
  float pulsePhase = 0.0f;
  bool engaged = false;
};
