// The ids of the game's textures, sounds and placed-object types (those in
// type_ids.h, which the world tools read without the render code), each named
// once after its entry in the resource tables (kGameTextures, kGameSounds in
// game_control.cpp) or after the class registered under it. The ids are fixed:
// world files store the type ids, and every object draws and plays by these.
#pragma once

#include "engine/core/game_sound.h"
#include "engine/render/game_font.h"
#include "engine/render/game_render.h"
#include "game/control/type_ids.h"

namespace texture_ids {
// The texture ids count up from 1 to 121 without a gap or a repeat, so a new texture takes 122.
// Inserting one in the middle would shift the ids after it away from their table entries.
// CountdownExplosionDef in run_rules.cpp draws its particles with this one.
inline constexpr GameTextureID kSmoke = 1;
inline constexpr GameTextureID kCircle = 2;
inline constexpr GameTextureID kDot = 3;
inline constexpr GameTextureID kArrow = 4;
inline constexpr GameTextureID kLightMask = 5;
inline constexpr GameTextureID kWatermark = 6;
inline constexpr GameTextureID kLightGel1 = 7;
inline constexpr GameTextureID kLightGel2 = 8;
inline constexpr GameTextureID kCrescent = 9;
inline constexpr GameTextureID kCarWheel = 10;
inline constexpr GameTextureID kCarTop = 11;
inline constexpr GameTextureID kCarTopEmissive = 12;
inline constexpr GameTextureID kCarBack = 13;
// A separate id from kCarTop, so the two images are chosen independently.
inline constexpr GameTextureID kCarGun = 14;
inline constexpr GameTextureID kRoundBug = 15;
inline constexpr GameTextureID kRoundBug2 = 16;
// The number in a name is no offset from the first of its family. kRoundBug + 2 happens to be
// kRoundBug3, but kRoundBug + 3 is 18, which is kRoundBug3Top, while kRoundBug4 is 19. Use the
// names instead of arithmetic.
inline constexpr GameTextureID kRoundBug3 = 17;
inline constexpr GameTextureID kRoundBug3Top = 18;
inline constexpr GameTextureID kRoundBug4 = 19;
inline constexpr GameTextureID kRoundBug4Eyes = 20;
inline constexpr GameTextureID kRoundBug5 = 21;
inline constexpr GameTextureID kRoundBug5Top = 22;
inline constexpr GameTextureID kRoundBug6 = 23;
inline constexpr GameTextureID kRoundBug7 = 24;
inline constexpr GameTextureID kRoundBug8 = 25;
// Stands after the whole numbered row, unlike kRoundBug4Eyes, which directly follows its body.
inline constexpr GameTextureID kRoundBugEyes = 26;
inline constexpr GameTextureID kHelpBlock = 27;
inline constexpr GameTextureID kHelpBlock2 = 28;
inline constexpr GameTextureID kTurret = 29;
// The id after kTurret is its light, and kTurret2 comes only at 33, with kPlayerBullet in between.
inline constexpr GameTextureID kTurretLight = 30;
inline constexpr GameTextureID kTurretGun = 31;
inline constexpr GameTextureID kPlayerBullet = 32;
inline constexpr GameTextureID kTurret2 = 33;
inline constexpr GameTextureID kTurretBullet2 = 34;
inline constexpr GameTextureID kBouncer = 35;
inline constexpr GameTextureID kBouncer2 = 36;
inline constexpr GameTextureID kBouncer3 = 37;
inline constexpr GameTextureID kBouncerEyes = 38;
inline constexpr GameTextureID kFlyingBug = 39;
inline constexpr GameTextureID kFlyingBug2 = 40;
// Both flying bug bodies come first and then both eyes, so each eyes id is its body's id plus 2:
// 39 with 41, 40 with 42. kJumpingEnemy and its eyes follow the same pattern from 62 to 65.
inline constexpr GameTextureID kFlyingBugEyes = 41;
inline constexpr GameTextureID kFlyingBug2Eyes = 42;
inline constexpr GameTextureID kMetroid = 43;
inline constexpr GameTextureID kMissile = 44;
inline constexpr GameTextureID kStatue = 45;
inline constexpr GameTextureID kMissilePod = 46;
inline constexpr GameTextureID kEnergyTank = 47;
inline constexpr GameTextureID kBoostBoots = 48;
inline constexpr GameTextureID kLongShot = 49;
// The sound namespace has a kDigGun too, with the value 19. Keep the namespace in front of the
// name: with using directives for both in one scope, the plain name would be ambiguous.
inline constexpr GameTextureID kDigGun = 50;
inline constexpr GameTextureID kBounceShot = 51;
// Not next to kPlayerBullet, which is 32, so one cannot be reached from the other by adding 1.
inline constexpr GameTextureID kPlayerBulletBounce = 52;
inline constexpr GameTextureID kCrate = 53;
inline constexpr GameTextureID kCrate2 = 54;
inline constexpr GameTextureID kBalanceBlock = 55;
inline constexpr GameTextureID kGrass = 56;
inline constexpr GameTextureID kDroppingEnemy = 57;
// Closed and open images alternate here, so the open one is the closed id plus 1: 57 with 58, 59
// with 60. This differs from the bodies-then-eyes order of the flying bugs.
inline constexpr GameTextureID kDroppingEnemyOpen = 58;
inline constexpr GameTextureID kDroppingEnemy2 = 59;
inline constexpr GameTextureID kDroppingEnemyOpen2 = 60;
inline constexpr GameTextureID kFloatingEnemy = 61;
inline constexpr GameTextureID kJumpingEnemy = 62;
inline constexpr GameTextureID kJumpingEnemy2 = 63;
inline constexpr GameTextureID kJumpingEnemyEyes = 64;
inline constexpr GameTextureID kJumpingEnemy2Eyes = 65;
inline constexpr GameTextureID kBoss = 66;
inline constexpr GameTextureID kBossCage = 67;
inline constexpr GameTextureID kBossBack = 68;
inline constexpr GameTextureID kVignette = 69;
inline constexpr GameTextureID kMoon = 70;
inline constexpr GameTextureID kSun = 71;
inline constexpr GameTextureID kSun2 = 72;
// Taken from GameFont so that the font code and this list cannot disagree. The value must stay the
// one between kSun2 and kTileBubbles; any other from 1 to 121 would collide with a name here.
inline constexpr GameTextureID kGameFont = GameFont::kTextureId;  // 73
// From here to the end the ids belong to the tile textures, 74 to 121, with each numbered family
// in one unbroken run.
inline constexpr GameTextureID kTileBubbles = 74;
inline constexpr GameTextureID kTileBubbles2 = 75;
inline constexpr GameTextureID kTileBubbles3 = 76;
inline constexpr GameTextureID kTileBubbles4 = 77;
inline constexpr GameTextureID kTileBubbles5 = 78;
inline constexpr GameTextureID kTileBushRed = 79;
inline constexpr GameTextureID kTileBushRed2 = 80;
inline constexpr GameTextureID kTileBushRed3 = 81;
inline constexpr GameTextureID kTileBushRed4 = 82;
inline constexpr GameTextureID kTileBushBlue = 83;
inline constexpr GameTextureID kTileBushBlue2 = 84;
inline constexpr GameTextureID kTileBushBlue3 = 85;
inline constexpr GameTextureID kTileBushBlue4 = 86;
inline constexpr GameTextureID kTileFoliageFine = 87;
inline constexpr GameTextureID kTileLava = 88;
inline constexpr GameTextureID kTileLava2 = 89;
inline constexpr GameTextureID kTileWater = 90;
// This run has no other names in between: kTileMetal15 is 91 + 14 = 105.
inline constexpr GameTextureID kTileMetal = 91;
inline constexpr GameTextureID kTileMetal2 = 92;
inline constexpr GameTextureID kTileMetal3 = 93;
inline constexpr GameTextureID kTileMetal4 = 94;
inline constexpr GameTextureID kTileMetal5 = 95;
inline constexpr GameTextureID kTileMetal6 = 96;
inline constexpr GameTextureID kTileMetal7 = 97;
inline constexpr GameTextureID kTileMetal8 = 98;
inline constexpr GameTextureID kTileMetal9 = 99;
inline constexpr GameTextureID kTileMetal10 = 100;
inline constexpr GameTextureID kTileMetal11 = 101;
inline constexpr GameTextureID kTileMetal12 = 102;
inline constexpr GameTextureID kTileMetal13 = 103;
inline constexpr GameTextureID kTileMetal14 = 104;
inline constexpr GameTextureID kTileMetal15 = 105;
inline constexpr GameTextureID kTileRockBlue = 106;
inline constexpr GameTextureID kTileRockBlue2 = 107;
inline constexpr GameTextureID kTileRockBlue3 = 108;
inline constexpr GameTextureID kTileRockBlue4 = 109;
inline constexpr GameTextureID kTileRockBlue5 = 110;
inline constexpr GameTextureID kTileRockBrick = 111;
inline constexpr GameTextureID kTileRockGrey = 112;
// The brick and grey rock ids separate the blue run, 106 to 110, from the red run, 113 to 119.
inline constexpr GameTextureID kTileRockRed = 113;
inline constexpr GameTextureID kTileRockRed2 = 114;
inline constexpr GameTextureID kTileRockRed3 = 115;
inline constexpr GameTextureID kTileRockRed4 = 116;
inline constexpr GameTextureID kTileRockRed5 = 117;
inline constexpr GameTextureID kTileRockRed6 = 118;
inline constexpr GameTextureID kTileRockRed7 = 119;
inline constexpr GameTextureID kTileRockStonework = 120;
inline constexpr GameTextureID kTileSoil = 121;
}  // namespace texture_ids

namespace sound_ids {
// Sounds have their own numbering from 1 to 21, so a bare number says nothing without its kind: 19
// is kDigGun here but kRoundBug4 among the textures. A new sound takes 22.
inline constexpr GameSoundId kPlayerBlasterFire = 1;
inline constexpr GameSoundId kPickupItemSound = 2;
inline constexpr GameSoundId kDroidWeaponFire = 3;
inline constexpr GameSoundId kExplosionSound = 4;
inline constexpr GameSoundId kExplosionSound2 = 5;
inline constexpr GameSoundId kExplosionBigSound = 6;
// Taken from the sound engine's own constant, so the two stay equal. Its value has to fill the
// place between kExplosionBigSound and kJump, or it would share an id with another sound.
inline constexpr GameSoundId kHeartbeatSound1 = kHeartbeatSoundId;  // 7
inline constexpr GameSoundId kJump = 8;
inline constexpr GameSoundId kRoll = 9;
inline constexpr GameSoundId kDoor = 10;
inline constexpr GameSoundId kRicochet = 11;
inline constexpr GameSoundId kRocketShot = 12;
inline constexpr GameSoundId kPlayerDie = 13;
inline constexpr GameSoundId kPlayerHurt = 14;
inline constexpr GameSoundId kPowerup = 15;
inline constexpr GameSoundId kPickupMissileSound = 16;
inline constexpr GameSoundId kJumpBoost = 17;
inline constexpr GameSoundId kStartup = 18;
inline constexpr GameSoundId kDigGun = 19;
inline constexpr GameSoundId kOverheat = 20;
inline constexpr GameSoundId kBlasterCharge = 21;
}  // namespace sound_ids
