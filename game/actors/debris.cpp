/*
 * Throws bursts of debris pieces out of a source object. SpawnBurst draws the number of pieces,
 * then an angle, speed and size for each, and writes the trail sizes into the shared g_debrisTrail
 * just before the constructor starts a trail from it. The constructor borrows the source's
 * identity for the bullet set-up, and ShouldCollide then limits what a piece can hit.
 */
#include "game/actors/debris.h"

#include <cmath>
#include <cstdint>

#include "engine/core/game_physics.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/terrain/tile_sets.h"

ParticleSystemDef g_debrisTrail({
    .startColorA = Color(0.9f, 0.9f, 0.9f, 0.2f), .startColorB = Color(1.0f, 1.0f, 1.0f, 0.2f),
    .endColorA = Color(0.9f, 0.9f, 0.9f, 0.0f), .endColorB = Color(1.0f, 1.0f, 1.0f, 0.0f),
    .particleLifetime = 2.0f,
    .startSize = 0.5f, .startSizeRandomness = 0.4f, .endSize = 2.0f, .endSizeRandomness = 0.4f,
    .speed = 2.0f, .speedRandomness = 1.0f, .spinRandomness = 0.4f,
    .emitInterval = 0.2f,
    .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_StripTrail,
});

namespace {

// Speeds of a piece: (kMinSpeed + kSpeedRange u) x scale.
constexpr float kMinSpeed = 50.0f;
constexpr float kSpeedRange = 60.0f;
// Radius of a piece: kMinSize + kSizeRange u.
constexpr float kMinSize = 0.6f;
constexpr float kSizeRange = 0.4f;
// Trail widths per unit of radius.
constexpr float kTrailStartSize = 0.5f;
constexpr float kTrailEndSize = 2.0f;
// Drawn disc against the radius.
constexpr float kDrawScale = 1.3f;

}  // namespace

GameDebris::GameDebris(const XForm2& at, GameObject* source, float speed, float size)
    : GameBullet(Bare{}, at) {
  radius = size;
  digKind = TileSetKind_Weak;
  if (source) {
    collisionGroup = source->GetCollisionGroup();
    team = source->GetTeam();
    ownerHandle = source->GetHandle();
  }
  StartTrail(&g_debrisTrail);
  SetUpBullet(source, speed);
  // Has to stay last: the trail and bullet set-up above run with the source's team, and the piece
  // gives it up only afterwards.
  team = GameTeam_None;
}

void GameDebris::Render() {
  if (!g_render) return;
  // Converted once, on the first draw, and shared by all pieces.
  static const uint32_t shade = Color::ToDeviceColor(Color(0.0f, 0.0f, 0.0f, 0.5f));
  g_render->AddCircleFill(GetInterpolatedXForm(), Vector2(kDrawScale * radius, kDrawScale * radius),
                          shade);
}

bool GameDebris::ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                               const PhysicsShape* otherShape) {
  return other && other->IsStatic() && !GamePhysics::IsSensor(otherShape);
}

void GameDebris::SpawnBurst(GameObject* source, int baseCount, float speedScale) {
  // Checked before the modulus: a base of -1 or -2 would divide by zero.
  if (baseCount <= 0 || !source) return;
  const uint32_t r = TarvikMath::NextRandom();
  const int64_t n = baseCount;
  // For a base of 5 this is 7 - 5 + 1 = 3, so the remainder 0..2 gives 5 to 7 pieces; a base of 1
  // gives 1. The 64-bit type keeps n * 3 from overflowing.
  const int64_t span = (n * 3) / 2 - n + 1;  // floor(1.5 n) - n + 1
  const int64_t count = n + static_cast<int64_t>(r % static_cast<uint64_t>(span));
  const XForm2 from = source->GetXFormWorld();
  for (int64_t i = 0; i < count; ++i) {
    const float u1 = TarvikMath::NextRandomUnit();
    const float u2 = TarvikMath::NextRandomUnit();
    const float u3 = TarvikMath::NextRandomUnit();
    const float angle = TarvikMath::TWO_PI * u1 - TarvikMath::PI;
    const float speed = (kSpeedRange * u2 + kMinSpeed) * speedScale;
    const float f = kSizeRange * u3 + kMinSize;
    // With f between 0.6 and 1.0 the trail starts 0.3 to 0.5 wide and ends 1.2 to 2.0 wide.
    g_debrisTrail.startSize = kTrailStartSize * f;
    g_debrisTrail.endSize = kTrailEndSize * f;
    new GameDebris(XForm2(from.GetPosition(), angle), source, speed, f);
  }
}
