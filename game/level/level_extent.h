// Clamps shared by the placed level objects. A corrupt record is not a
// run-time user error (the world checker and the editor show it), so sizes
// and counts that would break a shape or flood a loop are clamped silently.
#pragma once

#include <cmath>

// Half the world's side: no shape of a placed object needs to be larger.
inline constexpr float kLevelMaxExtent = 2560.0f;
// The smallest extent the world loader keeps.
inline constexpr float kLevelMinExtent = 0.1f;

// |s| within [0.1, 2560]; a non-finite value reads as the minimum.
inline float ClampExtent(float s) {
  const float a = std::fabs(s);
  if (!(a >= kLevelMinExtent)) return kLevelMinExtent;
  return a > kLevelMaxExtent ? kLevelMaxExtent : a;
}
