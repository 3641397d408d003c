#include "game/level/level_projectiles.h"

#include "engine/core/game_object.h"

// PENDING(player): the projectile classes and the player's missile count
// arrive with the player's weapons; until then no shot has a damage type of
// its own and there is no player to hold missiles.
int ProjectileDamageType(const GameObject* object) { return kDamageTypeOrdinary; }

bool IsPlayerMissile(const GameObject* object) { return false; }

bool PlayerHoldsNoMissiles() { return false; }
