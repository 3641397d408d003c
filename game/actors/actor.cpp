/*
 * Lowers an actor's health by damage, calling Kill when it runs out, and raises it by healing up
 * to maxHealth; both do nothing once health is gone.
 */
#include "game/actors/actor.h"

#include <algorithm>

#include "engine/terrain/placed_objects.h"

GameActor::GameActor(const XForm2& xform, GameObject* parent, float initialHealth)
    : GameObject(xform, parent), health(initialHealth), maxHealth(initialHealth) {}

GameActor::GameActor(const GameObjectStub& stub, float initialHealth)
    : GameObject(stub), health(initialHealth), maxHealth(initialHealth) {}

void GameActor::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  // NaN fails the comparison and is ignored like a non-positive amount.
  if (!(amount > 0.0f) || health <= 0.0f) return;
  // Damage 30 on health 20 takes 20, leaving exactly 0.
  health -= std::min(amount, health);
  if (health <= 0.0f) Kill();
}

void GameActor::Heal(float amount) {
  if (health <= 0.0f) return;
  health = std::min(health + amount, maxHealth);
}
