#include "game/level/level_projectiles.h"

#include "game/actors/projectile.h"

int ProjectileDamageType(const GameObject* object) {
  const auto* projectile = dynamic_cast<const GameProjectile*>(object);
  return projectile ? projectile->damageType : GameDamage_Normal;
}

// PENDING(player): the missile class and the player's missile stock arrive
// with the player's vehicle. Until then a missile is the projectile that
// carries the missile damage type, and there is no player to hold missiles.
bool IsPlayerMissile(const GameObject* object) {
  return ProjectileDamageType(object) == GameDamage_PlayerMissile;
}

bool PlayerHoldsNoMissiles() { return false; }
