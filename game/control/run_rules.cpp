#include "game/control/run_rules.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_music.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/resource_ids.h"
#include "game/control/save_file.h"

namespace run_rules {
namespace {

using TarvikMath::Lerp;
using TarvikMath::Percent;
using TarvikMath::Saturate;

// A push of the right stick beyond this length takes the aim over.
constexpr float kStickAimThreshold = 0.5f;
// A mouse move beyond this many pixels hands the aim back to the mouse.
constexpr float kMouseAimThreshold = 5.0f;
// Stick target: this many units at full deflection, half as much again downward.
constexpr float kStickReach = 150.0f;
constexpr float kStickDownScale = 1.5f;
// Mouse target: its height scaled by 1.2 twice, and by 2.5 more when below.
constexpr float kMouseHeightScale = 1.2f;
constexpr float kMouseDownScale = 2.5f;
// The car's centre lies this far above its position at the gameplay zoom.
constexpr float kFocusHeight = 20.0f;
constexpr float kAimGain = 0.15f * kFixedStep;
constexpr float kAimKeepMouse = 0.985f;
constexpr float kAimKeepStick = 0.995f;
constexpr float kFocusMaxSideways = 10.0f;
constexpr float kFocusMaxVertical = 45.0f;
constexpr float kNarrowGameplayAspect = 1.6f;
constexpr float kWideGameplayAspect = 1.7777778f;

constexpr float kSlowMotionRate = 0.04f;
constexpr float kSlowMotionMin = 0.05f;
constexpr float kRampStart = 0.1f;
constexpr float kRampSeconds = 0.4f;

constexpr float kRollWindow = 30.0f;       // seconds left at which the roll starts
constexpr float kRollFade = 0.95f;         // per step after a stop
constexpr float kRollAmplitude = 0.04f;    // radians at full intensity
constexpr float kRollRate = 4.0f;          // radians per second of game clock
constexpr float kExplosionRateWindow = 180.0f;

constexpr float kEscapeTestLimit = 1e6f;  // seconds

int CellCodeOf(const GameTerrainPatch& patch) {
  for (const GameObjectStub& stub : patch.stubs) {
    if (stub.type == type_ids::kSavePoint) return 2;
    if (stub.type == type_ids::kPickupSpawner) return 3;
    if (stub.type == type_ids::kHiddenArea) return 4;
  }
  return 1;
}

}  // namespace

float TitleZoom(float secondsSinceLevelStart) {
  return Lerp(kTitleStartZoom, kGameplayZoom, Percent(kTitleEaseStart, kTitleEaseEnd, secondsSinceLevelStart));
}

float TitleRise(float secondsSinceRunStart) {
  return Lerp(0.0f, kTitleRise, Percent(kTitleEaseStart, kTitleEaseEnd, secondsSinceRunStart));
}

Vector2 AimTarget(const AimInput& in, bool& gamepadAim) {
  if (in.rightStick.Length() > kStickAimThreshold) {
    gamepadAim = true;
    Vector2 target = in.rightStick * kStickReach;
    if (target.y < 0.0f) target.y *= kStickDownScale;
    return target;
  }
  if (gamepadAim && in.cursorDelta.Length() <= kMouseAimThreshold) return Vector2();
  gamepadAim = false;
  Vector2 target = in.mouseWorld - (in.playerPosition + Vector2(0.0f, kFocusHeight * in.zoom / kGameplayZoom));
  target.y *= kMouseHeightScale;
  if (target.y < 0.0f) target.y *= kMouseDownScale;
  target.y *= kMouseHeightScale;
  return target;
}

Vector2 StepAimOffset(const Vector2& aimOffset, const Vector2& target, bool gamepadAim) {
  return (aimOffset + target * kAimGain) * (gamepadAim ? kAimKeepStick : kAimKeepMouse);
}

Vector2 AimFocusOffset(const Vector2& aimOffset, float zoom, float gameplayAspect) {
  const float m = Saturate(Percent(kNarrowGameplayAspect, kWideGameplayAspect, gameplayAspect));
  const float sideways = kFocusMaxSideways - kFocusMaxSideways * m;
  return Vector2(std::clamp(aimOffset.x, -sideways, sideways),
                 std::clamp(kFocusHeight * zoom / kGameplayZoom + aimOffset.y, -kFocusMaxVertical, kFocusMaxVertical));
}

float StepSlowMotionFactor(float factor, bool held) {
  return std::clamp(factor + (held ? -kSlowMotionRate : kSlowMotionRate), kSlowMotionMin, 1.0f);
}

float SlowMotionRamp(bool stampSet, float secondsSinceStamp) {
  if (!stampSet || secondsSinceStamp >= kRampSeconds) return 1.0f;
  return kRampStart + (1.0f - kRampStart) * Percent(0.0f, kRampSeconds, secondsSinceStamp);
}

void MarkExplored(SaveRecord& record, const GameTerrain& terrain, const Vector2& position) {
  int px = 0, py = 0;
  terrain.WorldToPatchUnclamped(position, px, py);
  const int w = terrain.GetDims().gridWidth;
  for (int x = px - 1; x <= px + 1; ++x) {
    for (int y = py - 1; y <= py + 1; ++y) {
      const int index = SaveRecord::ExploredIndex(x, y);
      if (index < 0 || x >= w || y >= w) continue;
      const GameTerrainPatch* patch = terrain.GetPatch(x, y);
      if (!patch) continue;
      int32_t& cell = record.explored[index];
      if (cell == 0) cell = CellCodeOf(*patch);
    }
  }
}

float StepRollIntensity(float roll, bool running, bool paused, float timeLeft) {
  if (running && !paused) return Percent(kRollWindow, 0.0f, timeLeft);
  return roll * kRollFade;
}

float RollAngle(int gameTimeMs, float roll) {
  return kRollAmplitude * std::sin(kRollRate * static_cast<float>(gameTimeMs) / 1000.0f) * roll;
}

int ExplosionChance(float timeLeft) {
  return static_cast<int>(std::trunc(60.0f - 40.0f * Saturate(Percent(kExplosionRateWindow, 0.0f, timeLeft))));
}

ParticleSystemDef CountdownExplosionDef() {
  return ParticleSystemDef({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(1, 0, 0.1f, 1), .startColorB = Color(1, 1, 0.1f, 1),
      .endColorA = Color(1, 0, 0.1f, 0), .endColorB = Color(1, 1, 0.1f, 0),
      .particleLifetime = 0.7f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
      .startSize = 100.0f, .startSizeRandomness = 0.5f, .endSize = 100.0f, .endSizeRandomness = 0.5f,
      .speed = 4.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
      .emitInterval = 0.02f, .emitterLifetime = 0.1f, .spawnRadius = 20.0f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive,
  });
}

ParticleSystemDef CountdownFinalExplosionDef() {
  ParticleSystemDef def = CountdownExplosionDef();
  def.emitInterval = 0.05f;
  def.emitterLifetime = 5.0f;
  def.spawnRadius = 100.0f;
  return def;
}

int EscapeTestDurationMs(float seconds) {
  if (!std::isfinite(seconds)) return 0;
  const float clamped = std::clamp(seconds, -kEscapeTestLimit, kEscapeTestLimit);
  return static_cast<int>(std::trunc(clamped * 1000.0f));
}

void PlayMusicLooping(const char* fileName) {
  if (!g_sound) return;
  GameMusic& music = g_sound->music;
  if (music.Load(fileName) && music.HasStream() && g_musicEnable) music.Play(true);
}

}  // namespace run_rules
