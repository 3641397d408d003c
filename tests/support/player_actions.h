// The player's action numbers in the input table, as the game binds them,
// for the tests that hold the car's controls directly.
#pragma once

inline constexpr int kActionBrake = 48;
inline constexpr int kActionForward = 49;
inline constexpr int kActionJump = 51;
