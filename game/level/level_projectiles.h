// What the level objects ask of shots and of the player: one place, so that
// doors, switches and circle walls read the projectile classes the same way.
#pragma once

class GameObject;

// The damage type of a projectile (GameDamageType); 0 for anything else.
int ProjectileDamageType(const GameObject* object);
// True for the player's missiles.
bool IsPlayerMissile(const GameObject* object);
// True when a player exists and holds no missiles (no player: false, so
// nothing is dropped for nobody).
bool PlayerHoldsNoMissiles();
