// The vignette's fall-off, written once for the two that draw it: the
// texture generator's built-in "vignette" image and the GUI's mesh, which
// copies that image's darkening without sampling it. Changing the shape here
// changes both, so they cannot part.
//
// The image's alpha at r, the distance from its middle in units of its half
// size (its corners at sqrt 2): t^1.6 with t = clamp((r - 0.35) / 0.85, 0, 1),
// clear inside r = 0.35 and fully dark from r = 1.2 on. The GUI draws it in
// black at alpha 0.2.
#pragma once

#include <algorithm>
#include <cmath>

namespace vignette {

constexpr float kClearRadius = 0.35f;  // no darkening inside
constexpr float kFallOffSpan = 0.85f;  // from the clear radius to full darkening
constexpr float kExponent = 1.6f;
// The alpha of the black the GUI draws the image in.
constexpr float kStrength = 0.2f;

// Where r lies along the fall-off, 0 to 1.
inline float FallOffT(float r) { return std::clamp((r - kClearRadius) / kFallOffSpan, 0.0f, 1.0f); }

// The image's alpha at r (before kStrength).
inline float FallOff(float r) { return std::pow(FallOffT(r), kExponent); }

}  // namespace vignette
