/*
 * What the enemies have in common: the effects of their deaths, the choice of what they drop,
 * helpers for finding objects and testing visibility, and the GameEnemy base class. Update fires
 * the weapon when the shot timer has run out and, where asked for, refreshes canSeePlayer.
 * ApplyDamage either passes a hit on to GameActor or answers it with a ricochet. Death takes one
 * of two routes: Kill for the standard one, or LargeDeath, whose two halves a subclass may also
 * call separately to put its own steps between them.
 */
#include "game/enemies/enemy.h"

#include <cmath>

#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/debug_render.h"
#include "engine/terrain/game_terrain.h"
#include "game/actors/debris.h"
#include "game/actors/explosion.h"
#include "game/actors/weapon.h"
#include "game/control/resource_ids.h"
#include "game/control/game_control.h"
#include "game/level/pickups.h"
#include "game/level/ricochet_limiter.h"
#include "game/player/player.h"

bool g_enemyDebug = false;
// While this is set, enemies leave through Destroy and not Kill, so they go without debris, sound
// or drops.
bool g_destroyAllEnemies = false;

namespace {

ConsoleVariable s_enemyDebugVar("enemyDebug", g_enemyDebug);
ConsoleVariable s_destroyAllEnemiesVar("destroyAllEnemies", g_destroyAllEnemies);

// One limiter for every enemy's ricochet.
RicochetLimiter s_ricochetLimiter;

// Pickup kinds of the drops: small energy, big energy, missiles.
constexpr int kPickupEnergy = 0;
// LargeDeathPickupKind multiplies this by 0 or 1, which works only as long as kPickupEnergy stays
// 0.
constexpr int kPickupBigEnergy = 8;
constexpr int kPickupMissiles = 1;
// Enemies that hurt this much drop the big energy...
constexpr float kBigEnergyContactDamage = 10.0f;
// ...and from this much always drop something.
constexpr float kAlwaysDropContactDamage = 20.0f;

// Standard death: debris base count drawn from this range.
constexpr int kDebrisMin = 4;
constexpr int kDebrisMax = 6;
constexpr int kLargeDebris = 30;

const Color kGreySmokeA(0.6f, 0.6f, 0.6f, 0.5f);
const Color kGreySmokeB(0.3f, 0.3f, 0.3f, 0.5f);
const Color kGreySmokeEndA(0.6f, 0.6f, 0.6f, 0.0f);
const Color kGreySmokeEndB(0.3f, 0.3f, 0.3f, 0.0f);

// The deaths' effects: lifetime, sizes and spin vary by 50 %, speed by 100 %.
constexpr float kEffectRandomness = 0.5f;

// A short burst: with one particle every 0.1 seconds for 0.3 seconds it makes about three puffs,
// which then grow, rise slightly and fade for around 4 seconds.
const ParticleSystemDef kDeathSmoke({
    .textureId = texture_ids::kSmoke,
    .startColorA = kGreySmokeA, .startColorB = kGreySmokeB,
    .endColorA = kGreySmokeEndA, .endColorB = kGreySmokeEndB,
    .particleLifetime = 4.0f, .particleLifetimeRandomness = kEffectRandomness, .fadeInFraction = 0.1f,
    .startSize = 7.0f, .startSizeRandomness = kEffectRandomness, .endSize = 14.0f,
    .endSizeRandomness = kEffectRandomness,
    .speed = 1.0f, .speedRandomness = 1.0f, .spin = 0.25f, .spinRandomness = kEffectRandomness,
    .gravityScale = -0.01f, .emitInterval = 0.1f, .emitterLifetime = 0.3f, .spawnRadius = 4.0f,
    .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_Shadow,
});
const ParticleSystemDef kDeathFire({
    .textureId = texture_ids::kSmoke,
    .startColorA = Color(1, 0, 0, 1), .startColorB = Color(1, 1, 0, 1),
    .endColorA = Color(1, 0, 0, 0), .endColorB = Color(1, 1, 0, 0),
    .particleLifetime = 0.6f, .particleLifetimeRandomness = kEffectRandomness, .fadeInFraction = 0.1f,
    .startSize = 4.0f, .startSizeRandomness = kEffectRandomness, .endSize = 4.0f,
    .endSizeRandomness = kEffectRandomness,
    .speed = 4.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = kEffectRandomness,
    .emitInterval = 0.03f, .emitterLifetime = 0.2f, .spawnRadius = 4.0f,
    .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_Additive,
});
const ParticleSystemDef kLargeDeathSmoke({
    .textureId = texture_ids::kSmoke,
    .startColorA = kGreySmokeA, .startColorB = kGreySmokeB,
    .endColorA = kGreySmokeEndA, .endColorB = kGreySmokeEndB,
    .particleLifetime = 15.0f, .particleLifetimeRandomness = kEffectRandomness, .fadeInFraction = 0.2f,
    .startSize = 20.0f, .startSizeRandomness = kEffectRandomness, .endSize = 40.0f,
    .endSizeRandomness = kEffectRandomness,
    .speed = 1.0f, .speedRandomness = 1.0f, .spin = 0.25f, .spinRandomness = kEffectRandomness,
    .gravityScale = -0.005f, .emitInterval = 0.05f, .emitterLifetime = 0.3f, .spawnRadius = 25.0f,
    .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_Shadow,
});
// The big fire's lifetime is the caller's.
ParticleSystemDef LargeDeathFire(float lifetime) {
  // The emitter itself runs for half a second at one particle every 0.02 seconds, about 25 in all;
  // the argument changes only how long each of them burns.
  return ParticleSystemDef({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(1, 0, 0.1f, 1), .startColorB = Color(1, 1, 0.1f, 1),
      .endColorA = Color(1, 0, 0.1f, 0), .endColorB = Color(1, 1, 0.1f, 0),
      .particleLifetime = lifetime, .particleLifetimeRandomness = kEffectRandomness, .fadeInFraction = 0.1f,
      .startSize = 10.0f, .startSizeRandomness = kEffectRandomness, .endSize = 10.0f,
      .endSizeRandomness = kEffectRandomness,
      .speed = 4.0f, .speedRandomness = 1.0f, .spin = 0.2f, .spinRandomness = kEffectRandomness,
      .emitInterval = 0.02f, .emitterLifetime = 0.5f, .spawnRadius = 20.0f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive,
  });
}

// Shot trails: additive strips, sizes and spin vary by 20 %.
constexpr float kTrailRandomness = 0.2f;
ParticleSystemDef ShotTrail(const Color& startA, const Color& startB, const Color& endA, const Color& endB) {
  return ParticleSystemDef({
      .startColorA = startA, .startColorB = startB,
      .endColorA = endA, .endColorB = endB,
      .particleLifetime = 1.5f,
      .startSize = 0.5f, .startSizeRandomness = kTrailRandomness, .endSizeRandomness = kTrailRandomness,
      .speed = 0.3f, .speedRandomness = 1.0f, .spinRandomness = kTrailRandomness,
      .emitInterval = 0.1f,
      .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive | ParticleFlag_StripTrail,
  });
}

// The standard death's flash and the large death's.
const Color kFlashColor(1, 0.9f, 0.7f, 1);
constexpr float kFlashRadius = 100.0f;
constexpr float kFlashOverbright = 8.0f;
constexpr float kFlashSeconds = 0.5f;
const Color kLargeFlashColor(1, 0.95f, 0.8f, 1);
constexpr float kLargeFlashRadius = 150.0f;

// No player counts as not lacking, so callers that get true may use the pointer without a further
// check.
bool MissilesLacking(const GamePlayer* player) { return player && player->missiles < player->maxMissiles; }

}  // namespace

// Weapon definitions hold the addresses of this effect and of the trails below, so they must stay
// in place for as long as any weapon may fire.
ParticleSystemDef g_enemyShotHitEffect({
    .textureId = texture_ids::kSmoke,
    .startColorA = Color(1, 0, 0, 1), .startColorB = Color(1, 0.5f, 0, 1),
    .endColorA = Color(1, 0, 0, 0), .endColorB = Color(1, 1, 0, 0),
    .particleLifetime = 0.3f, .particleLifetimeRandomness = kEffectRandomness, .fadeInFraction = 0.1f,
    .startSize = 4.0f, .startSizeRandomness = kEffectRandomness, .endSize = 4.0f,
    .endSizeRandomness = kEffectRandomness,
    .speed = 3.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = kEffectRandomness,
    .emitInterval = 0.04f, .emitterLifetime = 0.1f, .spawnRadius = 0.4f,
    .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_Additive,
});
ParticleSystemDef g_enemyShotTrailYellow = ShotTrail(Color(1, 1, 0, 0.7f), Color(1, 0.6f, 0, 0.7f),
                                                     Color(1, 1, 1, 0), Color(1, 0.7f, 0, 0));
ParticleSystemDef g_enemyShotTrailRed = ShotTrail(Color(1, 0.2f, 0, 0.7f), Color(1, 0, 0.2f, 0.7f),
                                                  Color(1, 0.2f, 0, 0), Color(1, 0, 0.2f, 0));

// ---- helpers ----

namespace enemy {

GamePlayer* Player() { return g_player; }

// The group can still hand back an object that has been destroyed but not yet removed, so a handle
// kept from an earlier update should be resolved here and not directly.
GameObject* LiveObject(int handle) {
  GameObject* object = g_objectGroup.GetObjectFromHandle(handle);
  return object && !object->IsDestroyed() ? object : nullptr;
}

// Without a camera every position counts as inside, so enemies keep moving and taking damage.
bool InGameplayWindow(const Vector2& position, float radius) {
  return !g_camera || g_camera->IsInGameplayWindow(position, radius);
}

bool IsTitleScreen() {
  const GameControl* control = GetGameControl();
  return control && control->IsTitleScreen();
}

void PlaySound(const GameObject* at, GameSoundId id, float randomness) {
  if (g_sound) g_sound->PlaySound(at, id, 1.0f, 1.0f, randomness);
}

// p goes from 1 at phase 0 to 0 at phase PI and back. At ratio 1 the eyes are white with alpha p;
// towards ratio 0 they become opaque and swing between yellow and black. An undamaged enemy whose
// phase stays at 0 therefore shows steady white eyes.
Color EyeColor(float phase, float ratio) {
  const float p = (std::cos(phase) + 1.0f) * 0.5f;
  return TarvikMath::Lerp(Color(p, p, 0, 1), Color(1, 1, 1, p), ratio);
}

// Returns -1 for no drop. Half of the deaths drop something, and from a contact damage of 20 on
// all do; at 15, for example, half do, and the energy among them is the big kind. Missiles come up
// only when the player lacks some: always if its health is full, otherwise by chance against
// energy.
int StandardDropKind(float contactDamage) {
  const bool drops = (TarvikMath::NextRandom() & 1u) == 0 || contactDamage >= kAlwaysDropContactDamage;
  if (!drops) return -1;
  const int energyKind = contactDamage >= kBigEnergyContactDamage ? kPickupBigEnergy : kPickupEnergy;
  const GamePlayer* player = Player();
  if (!MissilesLacking(player)) return energyKind;
  if (player->health >= player->maxHealth) return kPickupMissiles;
  return TarvikMath::RandomChance(2) ? energyKind : kPickupMissiles;
}

int LargeDeathPickupKind() {
  // The low random bit gives kind 0 or 8, small or big energy, with even odds. When the player
  // lacks missiles, two draws in three replace it with missiles.
  const int energyKind = kPickupBigEnergy * static_cast<int>(TarvikMath::NextRandom() & 1u);
  if (!MissilesLacking(Player())) return energyKind;
  return TarvikMath::NextRandom() % 3u != 0 ? kPickupMissiles : energyKind;
}

GameObject* FindNearest(const GameObject* self, int& searchTime, int& handle,
                        bool (*match)(const GameObject*)) {
  // The last answer holds for a second, a miss included, which spares the walk over all objects.
  // It is kept as a handle and checked again each time; if the object has died or no longer
  // matches, the result is null until the second is over.
  if (searchTime != GameTimer::NOT_SET && SecondsSince(searchTime) < 1.0f) {
    GameObject* cached = LiveObject(handle);
    return cached && match(cached) ? cached : nullptr;
  }
  searchTime = GameTimer::gameTime;
  const Vector2 pos = self->GetXFormWorld().GetPosition();
  float best = 1e10f;
  GameObject* found = nullptr;
  for (GameObject* o : g_objectGroup.GetObjects()) {
    // Only root objects are candidates, so a part attached to another object is not found in its
    // place.
    if (o == self || o->GetParent() || o->IsDestroyed() || !match(o)) continue;
    const Vector2 d = o->GetXFormWorld().GetPosition() - pos;
    const float d2 = Vector2::Dot(d, d);
    // Squared distances are enough for comparing. On a tie the later object wins, and the starting
    // 1e10 rules out anything farther than 100000 units.
    if (d2 <= best) {
      best = d2;
      found = o;
    }
  }
  handle = found ? found->GetHandle() : 0;
  return found;
}

void SmokePuff(const XForm2& at) { new GameParticleEmitter(kDeathSmoke, nullptr, at); }

ShapeDef CircleShape(float radius, float density, float friction, float restitution) {
  ShapeDef shape;
  shape.SetAsCircle(radius);
  shape.density = density;
  shape.friction = friction;
  shape.restitution = restitution;
  return shape;
}

bool TryRicochet() { return s_ricochetLimiter.TryPlay(); }
void ResetRicochetLimiter() { s_ricochetLimiter.Reset(); }

}  // namespace enemy

// ---- GameEnemy ----

GameEnemy::GameEnemy(const GameObjectStub& stub) : GameActor(stub, kDefaultHealth) { team = GameTeam_Enemy; }

// A true result means that Destroy has already run, so the caller must return at once. Subclasses
// call this before their own steps, and the base Update repeats it for those that do not.
bool GameEnemy::DestroyIfAllEnemiesGo() {
  if (!g_destroyAllEnemies) return false;
  Destroy();
  return true;
}

void GameEnemy::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  // Clearing the timer makes it one pull for each time it is set; the subclass has to set it
  // again. Without a weapon the elapsed timer is left as it is.
  if (shotTimer.HasElapsed() && weapon) {
    shotTimer.Clear();
    weapon->PullTrigger();
  }
  if (!checkLineOfSight) return;
  const GamePlayer* player = enemy::Player();
  if (!player || !g_physics) {
    canSeePlayer = false;
    return;
  }
  const Vector2 from = GetXFormWorld().GetPosition();
  const Vector2 to = player->GetXFormWorld().GetPosition();
  if (g_enemyDebug) GameDebugRender::AddLine(from, to, 0.0f, Color(1, 1, 1, 1));
  const GameObject* hit = g_physics->Raycast(from, to, nullptr, this, true);
  // The ray must meet the player or one of its parts first: a wall in between, or no hit at all,
  // means not seen.
  canSeePlayer = hit && (hit->IsPlayerPart() || hit->GetTeam() == GameTeam_Player);
}

void GameEnemy::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  // Hits on an enemy outside this window are dropped whole, without damage or sound.
  if (!enemy::InGameplayWindow(GetXFormWorld().GetPosition(), kDamageWindowRadius)) return;
  if (vulnerable && amount > 0.0f) {
    GameActor::ApplyDamage(amount, attacker, damageType);
    // health is read after the base call has lowered it. The hit sound is only for survivors,
    // since Kill plays its own.
    if (health > 0.0f && (damageType == GameDamage_Normal || damageType == GameDamage_PlayerMissile))
      enemy::PlaySound(this, sound_ids::kExplosionSound, g_soundDefaultFrequencyRandomness);
    return;
  }
  if (damageType == GameDamage_Explosion) return;
  // Reached by hits that do no damage. The mining laser rings even with an amount of 0, other hits
  // only with a positive one. TryRicochet stands last so that a silent hit does not use up the
  // limiter shared by all enemies.
  if ((amount > 0.0f || damageType == GameDamage_MiningLaser) && enemy::TryRicochet())
    enemy::PlaySound(this, sound_ids::kRicochet, kRicochetRandomness);
}

// Unlike FinishLargeDeath, this adds nothing to the terrain's list of removed objects. The effects
// are made without a parent at the saved transform, so they do not depend on the enemy, which is
// destroyed at the end.
void GameEnemy::Kill() {
  if (IsDestroyed()) return;
  const XForm2 at = GetXFormWorld();
  enemy::PlaySound(this, sound_ids::kExplosionBigSound, g_soundDefaultFrequencyRandomness);
  GameDebris::SpawnBurst(this, TarvikMath::RandomInt(kDebrisMin, kDebrisMax), 1.0f);
  enemy::SmokePuff(at);
  new GameParticleEmitter(kDeathFire, nullptr, at);
  const int kind = enemy::StandardDropKind(contactDamage);
  if (kind >= 0) {
    auto* pickup = new SmallPickup(at, kind);
    // The pickup carries on with the enemy's speed, so one shot in flight drops it along its path.
    pickup->SetVelocity(GetVelocity());
  }
  SpawnFlash(at, nullptr, kFlashColor, kFlashRadius, kFlashOverbright, kFlashSeconds, true);
  DetachEmitters();
  Destroy();
}

// Makes only the effects and pickups and leaves the enemy in place. It has no guard against a
// second call, so the caller must test IsDestroyed first and call FinishLargeDeath afterwards.
void GameEnemy::LargeDeathEffects(int pickupCount, float pickupRadius, float fireLifetime, float lightOverbright,
                                  float lightSeconds) {
  const XForm2 at = GetXFormWorld();
  enemy::PlaySound(this, sound_ids::kPlayerDie, g_soundDefaultFrequencyRandomness);
  GameDebris::SpawnBurst(this, kLargeDebris, 1.0f);
  new GameParticleEmitter(kLargeDeathSmoke, nullptr, at);
  new GameParticleEmitter(LargeDeathFire(fireLifetime), nullptr, at);
  SpawnFlash(at, nullptr, kLargeFlashColor, kLargeFlashRadius, lightOverbright, lightSeconds, true);
  for (int i = 0; i < pickupCount; ++i) {
    const Vector2 p = at.GetPosition() + TarvikMath::RandomVector(pickupRadius, 0.0f);
    new SmallPickup(XForm2(p, 0.0f), enemy::LargeDeathPickupKind());
  }
}

void GameEnemy::FinishLargeDeath() {
  // The handle is recorded while the object still exists, and the emitters are detached before
  // Destroy.
  if (g_terrain) g_terrain->AddRemovedObject(GetHandle());
  DetachEmitters();
  Destroy();
}

void GameEnemy::LargeDeath(int pickupCount, float pickupRadius, float fireLifetime, float lightOverbright,
                           float lightSeconds) {
  // This guard serves both halves. A subclass that calls them itself, as BossEnemy::Kill does,
  // needs its own.
  if (IsDestroyed()) return;
  LargeDeathEffects(pickupCount, pickupRadius, fireLifetime, lightOverbright, lightSeconds);
  FinishLargeDeath();
}

// The order of the tests decides. A null object is solid, and the enemy's own team passes through
// even when solidToPlayer is set. Without that flag the player's ordinary shapes pass through too,
// while its projectiles and sensor shapes still touch. Anything of a further team is solid.
bool GameEnemy::ShouldCollide(GameObject* other, const PhysicsShape* ownShape, const PhysicsShape* otherShape) {
  if (!other) return true;
  if (other->GetTeam() == team) return false;
  if (solidToPlayer) return true;
  if (other->GetTeam() != GameTeam_Player) return true;
  if (other->IsProjectile()) return true;
  return otherShape && GamePhysics::IsSensor(otherShape);
}
