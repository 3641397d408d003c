/*
 * Classifies a shot by run-time cast, so a null or foreign object gives normal damage and no
 * missile, and compares the global player's missile count with zero.
 */
#include "game/level/level_projectiles.h"

#include "game/actors/projectile.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "game/player/player_projectiles.h"

int ProjectileDamageType(const GameObject* object) {
  const auto* projectile = dynamic_cast<const GameProjectile*>(object);
  return projectile ? projectile->damageType : GameDamage_Normal;
}

bool IsPlayerMissile(const GameObject* object) {
  return dynamic_cast<const PlayerMissileProjectile*>(object) != nullptr;
}

bool PlayerHoldsNoMissiles() { return g_player && g_player->missiles == 0; }
