// Texture and sound ids the enemies draw and play, named after their entries
// in the game's resource tables (kGameTextures, kGameSounds).
#pragma once

#include "engine/core/game_sound.h"
#include "engine/render/game_render.h"

namespace enemy_ids {

// Textures.
inline constexpr GameTextureID kSmoke = 1;
inline constexpr GameTextureID kDot = 3;
inline constexpr GameTextureID kCarWheel = 10;
// The ids have gaps, such as 20 between kRoundBug4 and kRoundBug5, and tops and eyes sit among the
// bodies, so choose between variants by name and not by adding a kind to a base id.
inline constexpr GameTextureID kRoundBug = 15;
inline constexpr GameTextureID kRoundBug2 = 16;
inline constexpr GameTextureID kRoundBug3 = 17;
inline constexpr GameTextureID kRoundBug3Top = 18;
inline constexpr GameTextureID kRoundBug4 = 19;
inline constexpr GameTextureID kRoundBug5 = 21;
inline constexpr GameTextureID kRoundBug5Top = 22;
inline constexpr GameTextureID kRoundBug6 = 23;
inline constexpr GameTextureID kRoundBug7 = 24;
inline constexpr GameTextureID kRoundBug8 = 25;
inline constexpr GameTextureID kRoundBugEyes = 26;
inline constexpr GameTextureID kTurret = 29;
inline constexpr GameTextureID kTurretLight = 30;
inline constexpr GameTextureID kTurretGun = 31;
inline constexpr GameTextureID kTurret2 = 33;
inline constexpr GameTextureID kTurretBullet2 = 34;
inline constexpr GameTextureID kBouncer = 35;
inline constexpr GameTextureID kBouncer2 = 36;
inline constexpr GameTextureID kBouncer3 = 37;
inline constexpr GameTextureID kBouncerEyes = 38;
inline constexpr GameTextureID kFlyingBug = 39;
inline constexpr GameTextureID kFlyingBug2 = 40;
// The flying enemy lays its one eye picture over both of its bodies. It reaches that picture
// through texture_ids rather than through this namespace, so a number edited here alone does not
// change what flying_enemies.cpp asks for.
inline constexpr GameTextureID kFlyingBug2Eyes = 42;
inline constexpr GameTextureID kMetroid = 43;
inline constexpr GameTextureID kDroppingEnemy = 57;
inline constexpr GameTextureID kDroppingEnemyOpen = 58;
inline constexpr GameTextureID kDroppingEnemy2 = 59;
inline constexpr GameTextureID kDroppingEnemyOpen2 = 60;
inline constexpr GameTextureID kJumpingEnemy = 62;
inline constexpr GameTextureID kJumpingEnemy2 = 63;
inline constexpr GameTextureID kJumpingEnemyEyes = 64;
inline constexpr GameTextureID kJumpingEnemy2Eyes = 65;
inline constexpr GameTextureID kBoss = 66;
inline constexpr GameTextureID kBossCage = 67;
inline constexpr GameTextureID kBossBack = 68;

// Sounds.
inline constexpr GameSoundId kDroidWeaponFire = 3;
// Sounds are numbered apart from textures and the ranges overlap: 10 is kCarWheel above but kDoor
// below, so a bare number means nothing without its table.
inline constexpr GameSoundId kExplosionSound = 4;
inline constexpr GameSoundId kExplosionBigSound = 6;
inline constexpr GameSoundId kJump = 8;
inline constexpr GameSoundId kDoor = 10;
// Enemies share one limiter for this sound. Call enemy::TryRicochet only when about to play it,
// because a true result also records the time.
inline constexpr GameSoundId kRicochet = 11;
inline constexpr GameSoundId kRocketShot = 12;
inline constexpr GameSoundId kPlayerDie = 13;

}  // namespace enemy_ids
