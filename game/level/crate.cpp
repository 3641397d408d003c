/*
 * Runs a loose crate from its record to its bursting. The constructor gives it a box body and its
 * health; hits pass through ApplyDamage to the actor base, while Update looks at the tile under
 * the centre and calls Kill itself. Kill first spawns what must outlast the crate (smoke, fire,
 * flash and perhaps a pickup) and destroys the object last.
 */
#include "game/level/crate.h"

#include <cmath>

#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/object_types.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/placed_objects.h"
#include "engine/terrain/tile_sets.h"
#include "game/actors/explosion.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/level/pickups.h"
#include "game/player/player.h"

namespace {

ObjectTypeInfo s_crateType("GameCrate", type_ids::kCrate, texture_ids::kCrate, Color(1, 1, 1, 1), &GameCrate::Create);

constexpr float kCrateHealth = 30.0f;
constexpr float kOverlayPulseRate = 7.0f;

}  // namespace

GameObject* GameCrate::Create(const GameObjectStub& stub) { return new GameCrate(stub); }

GameCrate::GameCrate(const GameObjectStub& stub)
    : GameActor(stub, 100.0f), size(std::fabs(stub.sx), std::fabs(stub.sy)) {
  // The body must exist before the shape is added to it.
  CreatePhysicsBody(localXForm);
  ShapeDef box;
  box.SetAsBox(size.x, size.y);
  box.density = g_defaultDensity;
  box.friction = g_defaultFriction;
  box.restitution = g_defaultRestitution;
  AddPhysicsShape(box);
  // Set after the base constructor has run, so 30 holds whatever the base stored.
  health = maxHealth = kCrateHealth;
}

void GameCrate::Kill() {
  // Kill can be called more than once, for instance by damage and by lava; without this test the
  // effects, the drop and the sound would double.
  if (IsDestroyed()) return;
  const XForm2 at = GetXFormWorld();
  // Both emitters get no parent and a world transform, so they go on after the crate is gone. This
  // one emits for 0.3 seconds at 0.1 second steps, about three puffs.
  new GameParticleEmitter(
      ParticleSystemDef({
          .textureId = texture_ids::kSmoke,
          .startColorA = Color(0, 0, 0, 1), .startColorB = Color(0.5f, 0.5f, 0.5f, 1),
          .endColorA = Color(0, 0, 0, 0), .endColorB = Color(0.5f, 0.5f, 0.5f, 0),
          .particleLifetime = 3.0f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.05f,
          .startSize = 5.0f, .startSizeRandomness = 0.5f, .endSize = 8.0f, .endSizeRandomness = 0.5f,
          .speed = 1.0f, .speedRandomness = 1.0f, .spin = 0.5f, .spinRandomness = 0.5f,
          .gravityScale = -0.05f, .emitInterval = 0.1f, .emitterLifetime = 0.3f, .spawnRadius = 3.0f,
          .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
          .flags = ParticleFlag_Shadow,
      }),
      nullptr, at);
  new GameParticleEmitter(
      ParticleSystemDef({
          .textureId = texture_ids::kSmoke,
          .startColorA = Color(1, 0, 0, 1), .startColorB = Color(1, 1, 0, 1),
          .endColorA = Color(1, 0, 0, 0), .endColorB = Color(1, 1, 0, 0),
          .particleLifetime = 0.6f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
          .startSize = 3.0f, .startSizeRandomness = 0.5f, .endSize = 6.0f, .endSizeRandomness = 0.5f,
          .speed = 4.0f, .speedRandomness = 1.0f, .spin = 3.0f, .spinRandomness = 0.5f,
          .emitInterval = 0.02f, .emitterLifetime = 0.1f, .spawnRadius = 3.0f,
          .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
          .flags = ParticleFlag_Additive,
      }),
      nullptr, at);
  SpawnFlash(at, nullptr, Color(1, 0.95f, 0.8f, 0.9f), 80.0f, 15.0f, 0.6f, true);
  // Half the crates drop something; with missiles short, half of those are
  // missiles.
  if ((TarvikMath::NextRandom() & 1u) == 0) {
    // With missiles short, a quarter of all crates leave kind 1 and a quarter kind 0. With
    // missiles full, or no player, the kind stays 0 and the second random number is not drawn,
    // which shifts the sequence for later callers.
    const GamePlayer* p = g_player;
    int kind = 0;
    if (p && p->missiles < p->maxMissiles) kind = (TarvikMath::NextRandom() & 1u) ? 1 : 0;
    SmallPickup* drop = new SmallPickup(at, kind);
    // The drop keeps the crate's motion instead of starting at rest.
    drop->SetVelocity(GetVelocity());
  }
  if (g_sound) g_sound->PlaySound(this, sound_ids::kExplosionBigSound, 1.0f, 1.0f, g_soundDefaultFrequencyRandomness);
  // Child objects go down with their parent, so the emitters are let go before Destroy.
  DetachEmitters();
  Destroy();
}

void GameCrate::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  // The destroyed test keeps a spent projectile from being killed twice. The attacker is still
  // passed on afterwards, so this relies on a killed object staying readable for the rest of the
  // call.
  if (attacker && attacker->IsProjectile() && !attacker->IsDestroyed()) attacker->Kill();
  GameActor::ApplyDamage(amount, attacker, damageType);
}

void GameCrate::Update() {
  if (!g_terrain) return;
  const int set = g_terrain->GetTileSetAtPos(GetPosWorld(), 0);
  // The index is checked at both ends before it reaches the table, so a position without a valid
  // tile set does nothing.
  if (set >= 0 && set < tileSetCount && g_tileSets[set].kind == TileSetKind_Lava) Kill();
}

void GameCrate::Render() {
  if (!g_render) return;
  const XForm2 xf = GetInterpolatedXForm();
  g_render->DrawQuad(xf, size, Color(1, 1, 1, 1), texture_ids::kCrate, true);
  const GameControl* control = GetGameControl();
  const float t = control ? control->GetRunTime() : 0.0f;
  // The alpha swings between 0.25 and 1.0, about once every 0.9 seconds. It runs on the shared run
  // time, so crates pulse in step; without a control t is 0 and the alpha rests at 0.625.
  const Color overlay(1, 1, 1, 0.25f + 0.375f * (1.0f + std::sin(kOverlayPulseRate * t)));
  const bool emissive = gRenderPass == RenderPass::Emissive;
  // The base quad stays outside this bracket so that only the overlay glows.
  if (emissive) g_render->BeginEmissive();
  g_render->DrawQuad(xf, size, overlay, texture_ids::kCrate2, true);
  if (emissive) g_render->EndEmissive();
}
