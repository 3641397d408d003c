// Single-draw versions of the lighting's ping-pong loops. Each computes in
// one pass what the fixed-function sequence computes in several draws (and
// a copy), with the same colours stored in the target; the fixed-function
// sequence stays the reference and runs wherever a program is missing.
#pragma once

#include "engine/render/lighting/light_internal.h"

namespace lighting {

// Compiles the programs; a program that fails stays null.
void CreatePrograms(gfx::Device& device, LightTargets& targets);

// True when the program will be used (compiled and not forced off): the
// passes between then exchange handles instead of copying.
bool UsesPrograms(gfx::PixelShader program);

// Each answers true, or false (nothing drawn) when its program is missing
// or GameLight::forceLiteralPasses is set. The passes draw over the whole
// bound target with identity transforms.
//
// Blur: target = sum over the four taps of alpha x source shifted by tap+half.
bool DrawBlurProgram(gfx::Texture source, float alpha, const Vector2 taps[4], const Vector2& half);
// Shadow stretch: target = min(1, previous + grey x mask) x previous
// magnified by scale about the centre (both shifted by shift), with the sum
// rounded to 8 bits as a stored target would hold it; with falloff, that
// result multiplied by the mask's colour as well, which *fellOff reports
// (false when that form of the program is missing). With tiled, the pass
// over the atlas tile the viewport selects.
bool DrawStretchProgram(gfx::Texture previous, gfx::Texture mask, float grey, float scale, const Vector2& shift,
                        bool falloff, bool* fellOff, bool tiled = false);
// Background pass: target = min(1, previous + softening x previous shifted).
bool DrawBackgroundPassProgram(gfx::Texture previous, float softening, const Vector2& shift);
// Two background passes in one draw: the pass above with firstShift, then
// again over its result with secondShift, each sum rounded as the target
// stores it.
bool DrawBackgroundPairProgram(gfx::Texture previous, float softening, const Vector2& firstShift,
                               const Vector2& secondShift);
// The background light's soft composite in one draw: adds colour x source
// placed at `at` with half size `half`, shifted by (+-b, 0) and (0, +-b)
// half sizes, to the bound target (the caller sets the one / one blend and
// the view). Unlike the passes above it draws a quad, not the whole target.
bool DrawSoftCompositeProgram(gfx::Texture source, const Color& colour, const XForm2& at, const Vector2& half,
                              float blurSize);

}  // namespace lighting
