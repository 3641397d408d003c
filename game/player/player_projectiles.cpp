/*
 * Flies the player's blaster, missile and digging shots and decides what each contact does. Sensor
 * contacts are dropped first. The blaster and the missile then share one weak terrain test that
 * digs or rings and kills the shot before GameProjectile sees the contact; the digging shot
 * instead cuts static objects and always passes the contact on. A blaster that reaches OnHit may
 * bounce, while a missile's Kill sets off its explosion. One state for the whole file carries the
 * laser's hit count and the missile's pad steering from shot to shot until
 * ResetPlayerProjectileState renews it.
 */
#include "game/player/player_projectiles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_input.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/tile_sets.h"
#include "game/actors/debris.h"
#include "game/actors/explosion.h"
#include "game/actors/weapon.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/level/ricochet_limiter.h"
#include "game/player/player.h"
#include "game/player/player_weapons.h"

namespace {

// A blaster shot of at least this damage (a full charge) clears the region.
constexpr float kClearingDamage = 50.0f;
constexpr float kBlasterFriction = 0.05f;
constexpr float kBlasterRestitution = 0.8f;

// Missile flight.
constexpr float kMissileLinearDamping = 1.0f;
// Steering pushes in proportion to the angle still to turn; this damping bleeds off the spin so
// that the missile settles on its heading. Change it together with kSteerGain.
constexpr float kMissileAngularDamping = 20.0f;
constexpr float kSteerSeconds = 4.0f;      // steerable while younger than this
constexpr float kSteerHoldSeconds = 0.2f;  // after the input was held this long
constexpr float kSteerGain = 120.0f;
constexpr float kFinDamping = 10.0f;
constexpr float kThrust = 300.0f;
constexpr float kSteeringSpeed = 75.0f;
constexpr float kCruiseSpeed = 150.0f;
constexpr int kDebrisPerImpact = 6;
// The missile's explosion, a little behind its nose.
constexpr float kExplosionSetBack = 3.0f;
constexpr float kExplosionImpulse = 500000.0f;
constexpr float kExplosionRadius = 30.0f;
constexpr float kExplosionDamage = 10.0f;
// Every this many static hits of the mining laser flash a light.
constexpr int kLaserFlashEvery = 4;

// Outlives the single shot: the laser count runs on from one projectile to the next, and each
// steered missile hands the same pad steering value to ReadAimSource.
PlayerProjectileState s_state;

// Read afresh at each hit and draw, so a bounce upgrade picked up mid-flight also serves shots
// already in the air. Without a player it is 0, and the first hit ends the shot.
int PlayerBounceCount() { return g_player ? g_player->bounceCount : 0; }

// The weak tile set beyond a contact, or null.
const TileSetInfo* WeakTileSetAt(const ContactPoint& contact, const PhysicsShape* ownShape) {
  if (!g_terrain) return nullptr;
  const TileSetInfo& info = g_tileSets[g_terrain->GetTileSetBeyondContact(contact, ownShape)];
  // The flag is wider than the kind TileSetKind_Weak, so a caller must still check the kind before
  // it digs. The pointer leads into g_tileSets and is not the caller's to free.
  return (info.flags & TileSetFlag_Weak) ? &info : nullptr;
}

void Ricochet(const GameObject* at) {
  if (g_sound) g_sound->PlaySound(at, sound_ids::kRicochet, 1.0f, 1.0f, kRicochetRandomness);
}

void DigAt(const Vector2& point, float angle, GameObject* self, int kind, bool clear) {
  if (g_terrain) g_terrain->Dig(point, Vector2::FromAngle(angle), self, kind, clear, kHitDigReach);
}

// A shot that meets weak terrain ends there: a weak tile is dug (its region
// cleared too with `clear`), any other weak set only rings. False, and the
// shot untouched, when the contact is not on weak terrain.
bool EndOnWeakTerrain(GameObject* shot, const ContactPoint& contact, const PhysicsShape* ownShape, bool clear) {
  const TileSetInfo* weak = WeakTileSetAt(contact, ownShape);
  if (!weak) return false;
  if (weak->kind == TileSetKind_Weak) {
    // The dig follows the way the shot faces, which for a blaster shot is the angle that Update
    // keeps along its velocity.
    DigAt(contact.position, shot->GetXFormWorld().angle, shot, TileSetKind_Weak, clear);
  } else {
    Ricochet(shot);
  }
  shot->Kill();
  return true;
}

}  // namespace

PlayerProjectileState& GetPlayerProjectileState() { return s_state; }
void ResetPlayerProjectileState() { s_state = PlayerProjectileState(); }

// The speed is negative, so the puffs stream out behind the missile. No endSize or emitterLifetime
// is given; both keep the struct's defaults.
ParticleSystemDef g_missileExhaust({
    .textureId = texture_ids::kSmoke,
    .startColorA = Color(1, 0.5f, 0, 1), .startColorB = Color(1, 0.5f, 0, 1),
    .endColorA = Color(1, 0.5f, 0, 0), .endColorB = Color(1, 1, 0, 0),
    .particleLifetime = 0.2f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
    .startSize = 4.0f, .startSizeRandomness = 0.5f, .endSizeRandomness = 0.5f,
    .speed = -20.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
    .emitInterval = 0.03f, .spawnRadius = 0.3f,
    .particleAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_Local | ParticleFlag_Additive,
});

ParticleSystemDef g_missileDeathSmoke({
    .textureId = texture_ids::kSmoke,
    .startColorA = Color(0, 0, 0, 0.8f), .startColorB = Color(0.5f, 0.5f, 0.5f, 0.8f),
    .endColorA = Color(0, 0, 0, 0), .endColorB = Color(0.5f, 0.5f, 0.5f, 0),
    .particleLifetime = 2.0f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
    .startSize = 7.0f, .startSizeRandomness = 0.5f, .endSize = 12.0f, .endSizeRandomness = 0.5f,
    .speed = 1.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
    .gravityScale = -0.04f, .emitInterval = 0.1f, .emitterLifetime = 0.3f, .spawnRadius = 3.0f,
    .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_Shadow,
});

// ---------------------------------------------------------------- PlayerBlasterProjectile

PlayerBlasterProjectile::PlayerBlasterProjectile(const GameWeapon& weapon, const XForm2& launch)
    : GameProjectileSolid(weapon, launch, kBlasterFriction, kBlasterRestitution) {}

// A bounce changes the direction of flight without turning the body to match, so the angle is
// taken from the velocity again at each update.
void PlayerBlasterProjectile::Update() {
  if (!body) return;
  SetPhysicsAngle(Vector2::GetAngle(GetVelocity().GetNormalized()));
}

void PlayerBlasterProjectile::Render() {
  if (!g_render) return;
  // With a bounce count of 2, the bounce texture shows after 0 and 1 hits and gives way after the
  // second.
  const int texture =
      bounces < PlayerBounceCount() ? texture_ids::kPlayerBulletBounce : texture_ids::kPlayerBullet;
  g_render->BeginEmissive();
  g_render->DrawQuad(GetInterpolatedXForm(), Vector2(2.0f * radius, 2.0f * radius),
                     Color(1, 1, 1, 1), texture, true);
  g_render->EndEmissive();
}

void PlayerBlasterProjectile::CollisionAdd(GameObject* other, const ContactPoint& contact,
                                           PhysicsShape* ownShape, PhysicsShape* otherShape) {
  if (GamePhysics::IsSensor(otherShape)) return;
  // Damage 49 digs only the tile, 50 clears its region too. This must come before the base call: a
  // shot with bounces left still ends on weak terrain.
  if (EndOnWeakTerrain(this, contact, ownShape, damage >= kClearingDamage)) return;
  GameProjectile::CollisionAdd(other, contact, ownShape, otherShape);
}

// Counts the hit, then lets the shot live only if a bounce was left and it met a static object
// outside the enemy team or something of no team. With a bounce count of 2, hits one and two pass
// (2 >= 1, 2 >= 2) and the third kills (2 >= 3 fails). An enemy or a null hit kills at once,
// whatever is left.
void PlayerBlasterProjectile::OnHit(GameObject* hit) {
  const int n = bounces;
  bounces = n + 1;
  const bool wall = hit && hit->IsStatic() && hit->GetTeam() != GameTeam_Enemy;
  const bool neutral = hit && hit->GetTeam() == GameTeam_None;
  if (PlayerBounceCount() >= n + 1 && (wall || neutral)) return;
  Kill();
}

// ---------------------------------------------------------------- PlayerMissileProjectile

PlayerMissileProjectile::PlayerMissileProjectile(const GameWeapon& weapon, const XForm2& launch)
    : GameProjectileSolid(weapon, launch, 0.0f, 0.0f) {
  SetHasGravity(false);
  damageType = GameDamage_PlayerMissile;
  SetLinearDamping(kMissileLinearDamping);
  SetAngularDamping(kMissileAngularDamping);
  // Replaces any velocity the base constructor gave. Update's cap applies from its first run, so a
  // weapon speed above 150 does not last.
  SetVelocity(Vector2::FromAngle(worldXForm.angle) * weapon.def.speed);
  launchTime = GameTimer::gameTime;
  if (g_lightEnable) {
    GameLight* light = new GameLight(XForm2(), this, Color(1, 0.9f, 0.5f, 0.8f), 120.0f, true);
    light->overbright = 10.0f;
  }
  new GameParticleEmitter(g_missileExhaust, this, XForm2(-3.0f, 0.0f, 0.0f));
}

void PlayerMissileProjectile::Kill() {
  // Several contacts can each ask for the end; without this guard each would add another
  // explosion.
  if (IsDestroyed()) return;
  const XForm2 at = GetPhysicsXForm();
  // Facing angle 0 at (100, 50), the blast is centred on (97, 50).
  const Vector2 blast = at.GetPosition() - Vector2::FromAngle(at.angle) * kExplosionSetBack;
  new GameExplosion(XForm2(blast, 0.0f), kExplosionImpulse, kExplosionRadius, kExplosionDamage, 0.0f);
  new GameParticleEmitter(g_missileDeathSmoke, nullptr, at);
  if (g_sound) g_sound->PlaySound(this, sound_ids::kExplosionSound2, 1.0f, 1.0f, g_soundDefaultFrequencyRandomness);
  SpawnFlash(at, nullptr, Color(1, 0.8f, 0.4f, 1), 150.0f, 10.0f, 1.0f, true);
  // Comes last because the effects above still read this missile's pose and play their sound from
  // it.
  GameProjectile::Kill();
}

void PlayerMissileProjectile::Update() {
  if (!body) return;
  // Without a player this is 0, which fails the 0.2 s test, so the missile flies unsteered at the
  // cruise cap. At 4 s of age steering ends for good, even if the input is still held.
  const float held = g_player ? SecondsSince(g_player->missileReleaseTime) : 0.0f;
  const float age = SecondsSince(launchTime);
  const bool steering = age < kSteerSeconds && held > kSteerHoldSeconds;
  const float angle = worldXForm.angle;
  if (steering && g_input) {
    bool haveWanted = true;
    Vector2 wanted;
    switch (ReadAimSource(s_state.missilePadSteering, wanted, true)) {
      case AimSource::Stick:
        break;
      case AimSource::Hold:
        // No turn is made, but steering stays true, so the cap remains 75 and not 150.
        haveWanted = false;
        break;
      case AimSource::Cursor:
        wanted = (g_input->GetMouseWorldPosition() - worldXForm.GetPosition()).GetNormalized();
        break;
    }
    // A zero vector has no direction: its dot product of 0 would read as a quarter turn and spin
    // the missile.
    if (haveWanted && !(wanted == Vector2())) {
      const Vector2 heading = Vector2::FromAngle(angle);
      // The clamp keeps rounding from pushing the dot product past 1, where acos gives NaN. acos
      // has no sign, so the cross product supplies it. Heading (1, 0) and wanted (0, 1) give a =
      // 1.57 and a push of about 188; wanted (0, -1) gives -188.
      float a = TarvikMath::CapAngle(
          std::acos(std::clamp(Vector2::Dot(heading, wanted), -1.0f, 1.0f)));
      if (!(Vector2::Cross(heading, wanted) > 0.0f)) a = -a;
      ApplyAngularAcceleration(kSteerGain * a);
    }
  }
  // Fins: sideways motion is damped away.
  const Vector2 side = Vector2::FromAngle(angle + TarvikMath::HALF_PI);
  // Facing angle 0 with velocity (50, 20), the sideways part is 20 and the push is (0, -200). The
  // forward 50 is untouched, so the flight path bends towards the nose.
  ApplyAcceleration(side * (-kFinDamping * Vector2::Dot(GetVelocity(), side)));
  ApplyAcceleration(Vector2::FromAngle(angle) * kThrust);
  CapSpeed(steering ? kSteeringSpeed : kCruiseSpeed);
}

void PlayerMissileProjectile::Render() {
  if (!g_render) return;
  g_render->DrawQuad(GetInterpolatedXForm(), Vector2(6.0f, 6.0f), Color(1, 1, 1, 1),
                     texture_ids::kMissile, true);
}

void PlayerMissileProjectile::CollisionAdd(GameObject* other, const ContactPoint& contact,
                                           PhysicsShape* ownShape, PhysicsShape* otherShape) {
  // The null test must stand before IsProjectile. The IsDestroyed test stops a missile that has
  // already exploded from throwing more debris on a further contact.
  if (GamePhysics::IsSensor(otherShape) || !other || other->IsProjectile() || IsDestroyed()) return;
  GameDebris::SpawnBurst(this, kDebrisPerImpact, 1.0f);
  if (EndOnWeakTerrain(this, contact, ownShape, true)) return;
  GameProjectile::CollisionAdd(other, contact, ownShape, otherShape);
}

// ---------------------------------------------------------------- DigGunProjectile

DigGunProjectile::DigGunProjectile(const GameWeapon& weapon, const XForm2& launch)
    : GameProjectileSolid(weapon, launch, g_defaultFriction, g_defaultRestitution) {
  damageType = GameDamage_MiningLaser;
}

// A null object collides. The owner is let through by handle, even if its team differs, and so are
// teammates; two objects of GameTeam_None do not count as teammates and still collide.
bool DigGunProjectile::ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                                     const PhysicsShape* otherShape) {
  if (!other) return true;
  if (other->IsProjectile() || other->GetHandle() == ownerHandle) return false;
  return !(team != GameTeam_None && team == other->GetTeam());
}

void DigGunProjectile::CollisionAdd(GameObject* other, const ContactPoint& contact,
                                    PhysicsShape* ownShape, PhysicsShape* otherShape) {
  if (GamePhysics::IsSensor(otherShape)) return;
  if (other && other->IsStatic()) {
    // The count rises only while lights are enabled, and before the test, so hits 4, 8 and 12
    // flash when it starts from 0.
    if (g_lightEnable && ++s_state.laserHitCount % kLaserFlashEvery == 0) {
      SpawnFlash(XForm2(contact.position, 0.0f), nullptr, Color(1, 0.3f, 0.3f, 1), 100.0f, 8.0f, 0.5f, false);
    }
    DigAt(contact.position, worldXForm.angle, this, 0, false);
  }
  GameProjectile::CollisionAdd(other, contact, ownShape, otherShape);
}
