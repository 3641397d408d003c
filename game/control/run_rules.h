// The arithmetic of the game's per-step run rules, apart from the control
// that applies them, so each rule can be checked over its inputs: the title
// zoom and rise, the aim offset and the camera focus, slow motion and the
// time-scale ramp, the explored map, the countdown's roll, explosion rate and
// the "escapeTest" duration. All per-step constants assume the fixed step of
// 1/58 s.
#pragma once

#include "engine/core/tarvik_math.h"
#include "engine/render/game_particle_emitter.h"

class GameTerrain;
struct SaveRecord;

namespace run_rules {

// The zoom every reset starts from, the gameplay zoom it eases to, and the
// window of seconds since the reset over which it eases.
inline constexpr float kTitleStartZoom = 0.1f;
inline constexpr float kGameplayZoom = 175.0f;
inline constexpr float kTitleEaseStart = 0.5f;
inline constexpr float kTitleEaseEnd = 6.0f;
// How far the title view rises over the same window.
inline constexpr float kTitleRise = 10.0f;

float TitleZoom(float secondsSinceLevelStart);
float TitleRise(float secondsSinceRunStart);

// The gameplay window's aspect for a screen aspect: clamped to 1.6 .. 16/9
// (the float literal, so 1920 x 1080 compares equal to the upper bound).
float ClampGameplayAspect(float screenAspect);

// The aim offset follows the mouse (or the right stick) with a lag of its
// own: each step adds target * 0.15 / 58 and then keeps k of the sum, so the
// steady state is (0.15 / 58) k / (1 - k) of the target: 0.17 for the mouse
// (k 0.985), 0.51 for the stick (k 0.995).
struct AimInput {
  Vector2 rightStick;     // -1..1, read once per step
  Vector2 cursorDelta;    // pixels moved this step
  Vector2 mouseWorld;     // cursor in world space
  Vector2 playerPosition; // world position of the player
  float zoom = kGameplayZoom;
};
// The target of this step; switches gamepadAim on a stick push and off on a
// mouse move beyond 5 pixels.
Vector2 AimTarget(const AimInput& in, bool& gamepadAim);
// One step of the smoothed offset toward target.
Vector2 StepAimOffset(const Vector2& aimOffset, const Vector2& target, bool gamepadAim);
// The camera focus offset: the aim offset above the car's centre (20 units
// at the gameplay zoom), clamped: sideways at most 10 units on a 1.6 window
// and not at all on 16:9, vertically at most 45.
Vector2 AimFocusOffset(const Vector2& aimOffset, float zoom, float gameplayAspect);

// The slow-motion factor after one step with the action held or not:
// -0.04 or +0.04, clamped to [0.05, 1].
float StepSlowMotionFactor(float factor, bool held);
// The time-scale ramp after a save, an upgrade or the win: 0.1 at the stamp,
// linear to 1 over 0.4 s; 1 without a stamp or after it.
float SlowMotionRamp(bool stampSet, float secondsSinceStamp);

// Marks the 3 x 3 patches around a world position as explored in the
// record: a new cell becomes 1, or 2, 3 or 4 by the first save point, pickup
// spawner or hidden area among its patch's records. Cells already explored
// keep their value; patches outside the grid, the 32 x 32 record or the
// terrain are skipped.
void MarkExplored(SaveRecord& record, const GameTerrain& terrain, const Vector2& position);

// Countdown effects. The camera roll grows over the last 30 s of a running,
// unpaused countdown and fades by 0.95 per step otherwise.
float StepRollIntensity(float roll, bool running, bool paused, float timeLeft);
// The camera's roll angle at a game-clock time in milliseconds.
float RollAngle(int gameTimeMs, float roll);
// One random explosion in n steps: 60 with 180 s or more left, 20 at 0.
int ExplosionChance(float timeLeft);
// The explosion of the countdown; the big one at its end is the same with a
// slower, longer, wider emission.
ParticleSystemDef CountdownExplosionDef();
ParticleSystemDef CountdownFinalExplosionDef();

// The countdown's duration in ms for an "escapeTest" value: 0 (nothing to
// start) for 0, NaN or infinity; values beyond +-1e6 s are clamped first, so
// the conversion to int never overflows.
int EscapeTestDurationMs(float seconds);

// Loads a music file and plays it looping when the music can play (a
// stream, "musicEnable" on); a missing file prints the music's red line.
void PlayMusicLooping(const char* fileName);

}  // namespace run_rules
