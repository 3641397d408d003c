// The player's action numbers in the input table, as the game binds them,
// for the tests and benchmarks that hold the car's controls directly.
#pragma once

inline constexpr int kActionBrake = 48;
inline constexpr int kActionForward = 49;
inline constexpr int kActionBack = 50;
inline constexpr int kActionJump = 51;
inline constexpr int kActionBlaster = 53;
inline constexpr int kActionMissile = 54;
inline constexpr int kActionMiningLaser = 55;
