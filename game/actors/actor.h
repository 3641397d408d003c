// GameActor: a world object with health. The player's vehicle, every enemy,
// the crate and the doors derive from it. An actor dies once: the damage
// that takes its health to 0 kills it, and a dead actor ignores the rest.
#pragma once

#include "engine/core/game_object.h"

class GameWeapon;

class GameActor : public GameObject {
 public:
  // health and maxHealth := initialHealth; no weapons.
  GameActor(const XForm2& xform, GameObject* parent, float initialHealth);
  // From a placed-object record (its transform and handle).
  GameActor(const GameObjectStub& stub, float initialHealth);

  // Amounts <= 0 and a dead actor: nothing. Otherwise health loses at most
  // what it has, and reaching 0 kills the actor. Attacker and damage type are
  // for subclasses to filter on.
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;

  bool IsDead() const { return health <= 0.0f; }
  // Only while alive: health := min(health + amount, maxHealth).
  void Heal(float amount);

  float health = 0.0f;
  float maxHealth = 0.0f;
  GameWeapon* weapon = nullptr;           // primary weapon or null
  GameWeapon* secondaryWeapon = nullptr;  // second weapon or null (the player's)
};
