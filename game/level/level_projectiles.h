// What the level objects ask of shots and of the player: one place, so that
// doors, switches and circle walls read the projectile classes the same way.
#pragma once

class GameObject;

// Damage types of GameObject::ApplyDamage.
inline constexpr int kDamageTypeOrdinary = 0;
inline constexpr int kDamageTypePlayerMissile = 1;
inline constexpr int kDamageTypeMiningLaser = 2;
inline constexpr int kDamageTypeExplosion = 3;

// The damage type of a projectile; 0 for anything else.
int ProjectileDamageType(const GameObject* object);
// True for the player's missiles.
bool IsPlayerMissile(const GameObject* object);
// True when a player exists and holds no missiles (no player: false, so
// nothing is dropped for nobody).
bool PlayerHoldsNoMissiles();
