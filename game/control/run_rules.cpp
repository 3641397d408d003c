/*
 * Holds the rules for slow motion, map exploration, the countdown's screen roll and explosions,
 * and the start of music. The two Step functions keep no state: the caller stores each result and
 * passes it back on the next step. MarkExplored writes into the save record and PlayMusicLooping
 * acts on the global sound object; the others only compute a value.
 */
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

using TarvikMath::Percent;
using TarvikMath::Saturate;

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

// The first matching stub in the list decides, so a pickup spawner listed before a save point
// gives 3. The result is never 0, which MarkExplored reads as unexplored.
int CellCodeOf(const GameTerrainPatch& patch) {
  for (const GameObjectStub& stub : patch.stubs) {
    if (stub.type == type_ids::kSavePoint) return 2;
    if (stub.type == type_ids::kPickupSpawner) return 3;
    if (stub.type == type_ids::kHiddenArea) return 4;
  }
  return 1;
}

}  // namespace

// Moves by a fixed amount per call, not per second: from 1 down to the 0.05 floor takes 24 calls.
float StepSlowMotionFactor(float factor, bool held) {
  return std::clamp(factor + (held ? -kSlowMotionRate : kSlowMotionRate), kSlowMotionMin, 1.0f);
}

// Drops to 0.1 at the stamp and climbs back in a line: 0.55 after 0.2 s, 1 from 0.4 s on. The time
// is ignored when no stamp is set.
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
      // Neighbours may lie outside the world, so at corner (0, 0) only four of the nine cells
      // remain. The test against w is needed as well, since the index knows nothing of this
      // terrain's width.
      if (index < 0 || x >= w || y >= w) continue;
      const GameTerrainPatch* patch = terrain.GetPatch(x, y);
      if (!patch) continue;
      int32_t& cell = record.explored[index];
      // A cell keeps its first code, so later changes to the patch's stubs do not alter the map.
      if (cell == 0) cell = CellCodeOf(*patch);
    }
  }
}

// With 15 s left the result is 0.5. While paused or stopped it shrinks by 5% per call, about half
// after 14 calls; resuming jumps back to the value for the time left.
float StepRollIntensity(float roll, bool running, bool paused, float timeLeft) {
  if (running && !paused) return Percent(kRollWindow, 0.0f, timeLeft);
  return roll * kRollFade;
}

float RollAngle(int gameTimeMs, float roll) {
  return kRollAmplitude * std::sin(kRollRate * static_cast<float>(gameTimeMs) / 1000.0f) * roll;
}

// Falls from 60 at 180 s or more, through 40 at 90 s, to 20 at 0; Saturate keeps it within those
// ends.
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

// Built on the smaller explosion, so changes to its colours or sizes carry over.
ParticleSystemDef CountdownFinalExplosionDef() {
  ParticleSystemDef def = CountdownExplosionDef();
  def.emitInterval = 0.05f;
  def.emitterLifetime = 5.0f;
  def.spawnRadius = 100.0f;
  return def;
}

int EscapeTestDurationMs(float seconds) {
  if (!std::isfinite(seconds)) return 0;
  // The limit of a million seconds becomes 1e9 ms, which still fits an int.
  const float clamped = std::clamp(seconds, -kEscapeTestLimit, kEscapeTestLimit);
  return static_cast<int>(std::trunc(clamped * 1000.0f));
}

void PlayMusicLooping(const char* fileName) {
  if (!g_sound) return;
  GameMusic& music = g_sound->music;
  // Loading comes before the enable test, so with music switched off the file is still loaded but
  // not started.
  if (music.Load(fileName) && music.HasStream() && g_musicEnable) music.Play(true);
}

}  // namespace run_rules
