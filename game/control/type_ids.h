// Placed-object type ids, the values world files store, each named after
// the class registered under it. A header of its own with no includes: the
// world tools check records by type without the game's render code.
#pragma once

namespace type_ids {
inline constexpr int kCrate = 1;
inline constexpr int kFlyingEnemy = 2;
inline constexpr int kStatue = 3;
inline constexpr int kRollingEnemy = 4;
inline constexpr int kItemPickup = 5;
inline constexpr int kDoor = 6;
inline constexpr int kTestObject = 7;
inline constexpr int kSeekerSpawner = 8;
inline constexpr int kSeeker = 9;
inline constexpr int kSmallPickup = 10;
inline constexpr int kTurret = 11;
inline constexpr int kDroppingEnemy = 12;
inline constexpr int kPlantMaker = 13;
inline constexpr int kSpeedBooster = 14;
inline constexpr int kPlayer = 15;
inline constexpr int kHorizontalBouncer = 16;
inline constexpr int kMetroid = 17;
inline constexpr int kBackground = 18;
inline constexpr int kFloatingEnemy = 19;
inline constexpr int kSavePoint = 20;
inline constexpr int kBalanceBlock = 21;
inline constexpr int kPickupSpawner = 22;
inline constexpr int kBouncer = 23;
inline constexpr int kJumpingEnemy = 24;
inline constexpr int kBoss = 25;
inline constexpr int kFakeLight = 26;
inline constexpr int kHiddenArea = 27;
inline constexpr int kCircleWall = 28;
inline constexpr int kDoorSwitch = 29;
inline constexpr int kWinTrigger = 30;
inline constexpr int kLavaEffect = 31;
inline constexpr int kEnemySpawner = 32;
inline constexpr int kHelpBlock = 33;
inline constexpr int kLight = 34;
inline constexpr int kSteamEffect = 35;
inline constexpr int kRobotEnemy = 36;
inline constexpr int kTextDecal = 37;
}  // namespace type_ids
