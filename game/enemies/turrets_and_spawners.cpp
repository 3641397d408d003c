/*
 * Runs a wall gun, a launcher of homing mines, the mines themselves and a sensor area that keeps a
 * group of enemies alive. Gun and launcher share one cycle: sight of the player lets a countdown
 * start by chance, and when it runs out the child weapon's trigger is pulled once; a missile
 * clears the countdown and sets a stun timer that holds the cycle. The mines steer by two
 * accelerations and end themselves through their own damage path. The area calls its launcher
 * directly and tracks what it made by handle, so dead enemies free their places.
 */
#include "game/enemies/turrets_and_spawners.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/game_physics.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_types.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/game_render.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/tile_sets.h"
#include "game/actors/explosion.h"
#include "game/actors/projectile.h"
#include "game/actors/weapon.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "game/player/player_projectiles.h"
#include "game/player/player_weapons.h"
#include "game/scan_int.h"

namespace {

ObjectTypeInfo s_turretType("GameTurret", type_ids::kTurret, texture_ids::kTurret, Color(1, 1, 1, 1),
                            &GameTurret::Create);
ObjectTypeInfo s_seekerSpawnerType("GameSeekerSpawner", type_ids::kSeekerSpawner, texture_ids::kTurret2,
                                   Color(1, 1, 1, 1), &GameSeekerSpawner::Create);
ObjectTypeInfo s_seekerType("GameSeeker", type_ids::kSeeker, texture_ids::kTurretBullet2, Color(1, 1, 1, 1),
                            &GameSeeker::Create);
ObjectTypeInfo s_enemySpawnerType("GamEnemySpawner", type_ids::kEnemySpawner, texture_ids::kArrow, Color(0.7f, 0, 1, 1),
                                  &GamEnemySpawner::Create);

using TarvikMath::PI;

constexpr float kStunSeconds = 4.0f;
// Steps are per Update: from dark to full takes 20 steps, from full to dark 100.
constexpr float kGlowRise = 0.05f;
constexpr float kGlowFall = 0.01f;
// The turret stays dark while the player is this far below it.
constexpr float kTurretBlindDepth = 125.0f;
// In radians: half a turn takes about 314 steps, so a quick player can outrun the barrel.
constexpr float kBarrelTurnPerStep = 0.01f;
// The barrel freezes in the last tenth of the burst countdown.
constexpr float kBarrelFreezePercent = 0.9f;
constexpr int kDecideChance = 20;

// The pull must outweigh the spread: with a neighbour straight ahead the seeker still gains 50 -
// 15 = 35 toward the player.
constexpr float kSeekerPull = 50.0f;
constexpr float kSeekerSpread = 15.0f;
constexpr float kSeekerSpeedCap = 30.0f;
constexpr float kSeekerSelfDamage = 500.0f;

// The enemy spawner launches nothing this long after the player touched it.
constexpr float kSpawnerTouchQuiet = 0.5f;
// A record of size 0 still gets a box with some extent instead of a degenerate shape.
constexpr float kMinHalfSize = 0.1f;

// Half the terrain's tile size (5 with the game's 10-unit tiles).
Vector2 TileHalfSize() {
  const float h = GameTerrain::tileSize * 0.5f;
  return Vector2(h, h);
}

// Maps a unit draw onto -pi..pi; 0.25 gives -pi/2.
float RandomAngle() { return TarvikMath::NextRandomUnit() * 2.0f * PI - PI; }

void AddBox(GameObject* self, const Vector2& half, bool sensor) {
  ShapeDef shape;
  shape.SetAsBox(half.x, half.y);
  shape.density = 0.0f;
  shape.friction = g_defaultFriction;
  shape.restitution = g_defaultRestitution;
  shape.isSensor = sensor;
  self->AddPhysicsShape(shape);
}

// Turns a child weapon by the wrapped difference to an aim, capped.
void TurnWeapon(GameWeapon* weapon, float aim, float cap) {
  // Wrapping picks the short way round: at 3.0 with an aim of -3.0 the raw difference is -6.0,
  // wrapped +0.283, which a cap of 0.01 cuts to +0.01. World angles are compared but the local one
  // is changed, since a turn by the same amount moves both.
  const float diff = std::clamp(TarvikMath::CapAngle(aim - weapon->GetXFormWorld().angle), -cap, cap);
  XForm2 local = weapon->GetXFormLocal();
  local.angle += diff;
  weapon->SetXFormLocal(local);
}

float ClampGlow(float glow, bool rising) {
  return std::clamp(glow + (rising ? kGlowRise : -kGlowFall), 0.0f, 1.0f);
}

// The turret's burst and the seeker spawner's launch: started on a chance
// while the player is seen, one trigger pull when it has run out.
void RunCountdown(GameTimer& countdown, float delay, bool seen, GameWeapon* weapon) {
  // An unset timer means idle. Once started, the countdown goes on even if the player slips out of
  // sight; sight matters only for starting it.
  if (!countdown.IsSet()) {
    if (seen && TarvikMath::RandomChance(kDecideChance)) countdown.Set(delay);
  } else if (countdown.HasElapsed()) {
    if (weapon) weapon->PullTrigger();
    // Cleared even without a weapon, so the cycle returns to idle; the next countdown needs a
    // fresh chance in a later step.
    countdown.Clear();
  }
}

// Nothing here clears a stun timer that has run out, so being set does not yet mean stunned.
bool Stunned(const GameTimer& stun) { return stun.IsSet() && !stun.HasElapsed(); }

// The indicator of turret and seeker spawner: red brightening with the
// countdown, green fading while stunned; faint in the emissive pass.
void RenderIndicator(const XForm2& xf, const Vector2& half, const GameTimer& countdown, const GameTimer& stun) {
  // Stun takes precedence over the countdown. Its green starts opaque and is at 0.75 after one of
  // the four seconds.
  Color c = Stunned(stun) ? Color(0, 1, 0, 1.0f - stun.GetPercent()) : Color(1, 0, 0, countdown.GetPercent());
  if (gRenderPass == RenderPass::Emissive) c.a *= 0.1f;
  g_render->BeginEmissive();
  g_render->DrawQuad(xf, half, c, texture_ids::kTurretLight);
  g_render->EndEmissive();
}

GameWeaponDef TurretWeapon() {
  return GameWeaponDef{
      .firePeriod = 0.1f, .damage = 5.0f, .speed = 100.0f, .radius = 1.0f, .spread = 0.1f,
      .autoFire = true,
      .fireSound = sound_ids::kDroidWeaponFire,
      .projectileTrail = &g_enemyShotTrailYellow, .hitEffect = &g_enemyShotHitEffect,
      .digKind = TileSetKind_Weak,
  };
}

// A launcher that only creates objects: no damage, sound or effects.
GameWeaponDef LauncherWeapon(float speed) {
  return GameWeaponDef{
      .firePeriod = 0.1f, .speed = speed,
      .autoFire = true, .isBullet = true,
  };
}

// Slightly above kSeekerSpeedCap, so the seeker's own Update trims a launch at this speed from 33
// to 30.
constexpr float kSeekerLaunchSpeed = 33.0f;
const Vector2 kLaunchedHalfSize(1.4f, 1.4f);

// Emission runs 0.1 s at one per 0.02 s, about five bursts; each end colour repeats its start
// colour with alpha 0, so particles fade without changing hue.
const ParticleSystemDef kSeekerBang({
    .textureId = texture_ids::kSmoke,
    .startColorA = Color(1, 0, 0, 1), .startColorB = Color(1, 1, 0, 1),
    .endColorA = Color(1, 0, 0, 0), .endColorB = Color(1, 1, 0, 0),
    .particleLifetime = 0.6f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
    .startSize = 4.0f, .startSizeRandomness = 0.5f, .endSize = 4.0f, .endSizeRandomness = 0.5f,
    .speed = 4.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
    .emitInterval = 0.02f, .emitterLifetime = 0.1f, .spawnRadius = 3.0f,
    .particleAngleSpread = PI, .emitAngleSpread = PI,
    .flags = ParticleFlag_Additive,
});
// One particle per 0.1 s, each living about 2.5 s, leaves some 25 in the trail at once.
const ParticleSystemDef kSeekerTrail({
    .startColorA = Color(1, 0.5f, 0, 0.3f), .startColorB = Color(1, 1, 0, 0.3f),
    .endColorA = Color(1, 0.5f, 0, 0), .endColorB = Color(1, 1, 0, 0),
    .particleLifetime = 2.5f,
    .startSize = 1.0f, .startSizeRandomness = 0.2f, .endSizeRandomness = 0.2f,
    .speed = 2.0f, .speedRandomness = 1.0f, .spinRandomness = 0.2f,
    .emitInterval = 0.1f,
    .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_Additive | ParticleFlag_StripTrail,
});

// What the enemy spawner creates per spawnKind: object type and attribute.
struct SpawnRow {
  // The object type number and the attribute handed to the launched object: {4, 2} is a
  // RollingEnemy of kind 2.
  int type, attribute;
};
// Kind 0, unknown and negative kinds all fall to the default row, so a launcher can be built for
// any record.
SpawnRow SpawnRowOf(int spawnKind) {
  switch (spawnKind) {
    case 1: return {4, 1};
    case 2: return {4, 2};
    case 3: return {4, 3};
    case 4: return {2, 0};
    case 5: return {12, 0};
    case 6: return {24, 0};
    case 7: return {17, 0};
    default: return {4, 0};
  }
}
constexpr int kMetroidSpawnKind = 7;

}  // namespace

// ---- GameTurret ----

GameObject* GameTurret::Create(const GameObjectStub& stub) { return new GameTurret(stub); }

GameTurret::GameTurret(const GameObjectStub& stub) : GameEnemy(stub) {
  checkLineOfSight = true;
  halfSize = TileHalfSize();
  shotDelay = 1.0f;
  vulnerable = false;
  const Vector2 pos(stub.x, stub.y);
  CreatePhysicsBody(XForm2(pos, 0.0f));
  AddBox(this, halfSize, false);
  // Built once, when the first turret is created, and shared by all turrets.
  static const GameWeaponDef kWeapon = TurretWeapon();
  weapon = new GameWeapon(XForm2(), this, kWeapon, XForm2());
  XForm2 local(Vector2(), RandomAngle());
  if (const GamePlayer* player = enemy::Player()) {
    const Vector2 d = player->GetXFormWorld().GetPosition() - pos;
    // A player exactly at the turret's position gives no direction; the random angle then stays.
    if (d.Length() > 0.0f) local.angle = Vector2::GetAngle(d.GetNormalized());
  }
  weapon->SetXFormLocal(local);
  // The local angle has just changed; the world transform is brought up to date before the light
  // is hung on the weapon.
  weapon->UpdateTransforms();
  // Starts with alpha 0; Update drives the alpha from glow.
  light = new GameLight(XForm2(10.0f, 0.0f, 0.0f), weapon, Color(1, 1, 1, 0), 150.0f, true);
  light->overbright = 10.0f;
  light->halo = 8.0f;
  light->cone = 0.15f;
  light->coneFade = 0.3f;
  light->coneOutsideLevel = 0.05f;
}

bool GameTurret::IsBlocked() const {
  const GamePlayer* player = enemy::Player();
  if (!player) return true;
  // Only a player below can trip the depth test: turret at y 230 and player at 100 differ by 130,
  // so it is blocked; a player above gives a negative difference.
  return GetXFormWorld().y - player->GetXFormWorld().y > kTurretBlindDepth || Stunned(stunTimer);
}

void GameTurret::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  // The pending burst is dropped, not paused, and another missile during the stun restarts the
  // full time.
  if (damageType == GameDamage_PlayerMissile) {
    burstTimer.Clear();
    stunTimer.Set(kStunSeconds);
  }
  GameEnemy::ApplyDamage(amount, attacker, damageType);
}

void GameTurret::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  GamePlayer* player = enemy::Player();
  if (!player) return;
  const bool blocked = IsBlocked();
  // Done before the blocked return, so the searchlight fades out while stunned instead of staying
  // at its last strength.
  glow = ClampGlow(glow, !blocked && canSeePlayer);
  if (light) light->color = Color(1, 1, 1, 0.9f * glow);
  if (blocked) return;
  if (weapon) {
    float aim = 0.0f;
    // With a dead player or no aim solution the barrel points straight at the player's position,
    // or keeps its angle if the two coincide.
    if (player->IsDead() || !GameWeapon::GetAimAngleToPlayer(this, weapon->def.speed, aim)) {
      const Vector2 d = player->GetXFormWorld().GetPosition() - GetXFormWorld().GetPosition();
      aim = d.Length() > 0.0f ? Vector2::GetAngle(d.GetNormalized()) : weapon->GetXFormWorld().angle;
    }
    // With a delay of 1 s the barrel holds still for the last 0.1 s, so the player can step out of
    // the line of fire.
    if (canSeePlayer && burstTimer.GetPercent() < kBarrelFreezePercent) TurnWeapon(weapon, aim, kBarrelTurnPerStep);
  }
  RunCountdown(burstTimer, shotDelay, canSeePlayer, weapon);
  GameEnemy::Update();
}

void GameTurret::Render() {
  if (!g_render) return;
  const XForm2 xf = GetInterpolatedXForm();
  if (weapon) {
    // Shifts the gun picture 3 units along the barrel. It is drawn before the body, which covers
    // its inner end.
    const XForm2 gun = XForm2::Compose(XForm2(3.0f, 0.0f, 0.0f), weapon->GetInterpolatedXForm());
    g_render->DrawQuad(gun, halfSize * 1.5f, color, texture_ids::kTurretGun, true);
  }
  g_render->DrawQuad(xf, halfSize, color, texture_ids::kTurret);
  RenderIndicator(xf, halfSize, burstTimer, stunTimer);
}

// ---- GameSeekerSpawner ----

GameObject* GameSeekerSpawner::Create(const GameObjectStub& stub) { return new GameSeekerSpawner(stub); }

GameSeekerSpawner::GameSeekerSpawner(const GameObjectStub& stub) : GameEnemy(stub) {
  checkLineOfSight = true;
  halfSize = TileHalfSize();
  shotDelay = 2.5f;
  vulnerable = false;
  CreatePhysicsBody(XForm2(Vector2(stub.x, stub.y), TarvikMath::CapAngle(stub.angle)));
  AddBox(this, halfSize, false);
  static const GameWeaponDef kLauncher = LauncherWeapon(kSeekerLaunchSpeed);
  // Object type 9 is GameSeeker, so each launch creates one of the mines below.
  weapon = new ObjectSpawnerWeapon(XForm2(Vector2(), RandomAngle()), this, kLauncher, XForm2(), 9,
                                   kLaunchedHalfSize, 0);
  light = new GameLight(XForm2(), this, Color(1, 1, 1, 0), 70.0f, true);
  light->overbright = 10.0f;
}

void GameSeekerSpawner::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  // Unlike the turret, a missile ends here and never reaches the base rule.
  if (damageType != GameDamage_PlayerMissile) {
    GameEnemy::ApplyDamage(amount, attacker, damageType);
    return;
  }
  launchTimer.Clear();
  stunTimer.Set(kStunSeconds);
  enemy::PlaySound(this, sound_ids::kExplosionSound, g_soundDefaultFrequencyRandomness);
}

void GameSeekerSpawner::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  // Follows sight alone, without the stun: a stunned spawner that sees the player keeps its light.
  glow = ClampGlow(glow, canSeePlayer);
  if (light) light->color = Color(1, 1, 1, 0.6f * glow);
  GamePlayer* player = enemy::Player();
  if (!player || player->IsDead() || Stunned(stunTimer)) return;
  if (weapon) {
    const Vector2 d = player->GetXFormWorld().GetPosition() - GetXFormWorld().GetPosition();
    // A wrapped difference is at most pi, so a cap of 2 pi never bites and the launcher snaps to
    // the player in one step.
    if (d.Length() > 0.0f) TurnWeapon(weapon, Vector2::GetAngle(d.GetNormalized()), 2.0f * PI);
  }
  RunCountdown(launchTimer, shotDelay, canSeePlayer, weapon);
  GameEnemy::Update();
}

void GameSeekerSpawner::Render() {
  if (!g_render) return;
  const XForm2 xf = GetInterpolatedXForm();
  g_render->DrawQuad(xf, halfSize, color, texture_ids::kTurret2, true);
  RenderIndicator(xf, halfSize, launchTimer, stunTimer);
}

// ---- GameSeeker ----

GameObject* GameSeeker::Create(const GameObjectStub& stub) { return new GameSeeker(stub); }

GameSeeker::GameSeeker(const GameObjectStub& stub) : GameEnemy(stub) {
  const float r = 2.5f + 0.5f * TarvikMath::NextRandomUnit();
  halfSize = Vector2(r, r);
  SetHasGravity(false);
  contactDamage = 10.0f;
  vulnerable = true;
  CreatePhysicsBody(XForm2(Vector2(stub.x, stub.y), TarvikMath::CapAngle(stub.angle)));
  AddPhysicsShape(enemy::CircleShape(r, g_defaultDensity * 0.2f));
  new GameParticleEmitter(kSeekerTrail, this, XForm2(-r / 2, 0.0f, 0.0f));
  SetAngularDamping(1.0f);
  // Back-dates the last search by up to a second, so seekers created together do not all search in
  // the same step.
  neighbourSearchTime = GameTimer::gameTime - static_cast<int>(TarvikMath::NextRandomUnit() * 1000.0f);
  neighbourHandle = 0;
  new GameLight(XForm2(), this, Color(1, 0.5f, 0, 0.5f), 25.0f, false);
}

GameSeeker* GameSeeker::FindNearestSeeker() {
  // The predicate admits only GameSeeker objects, which is what makes the static_cast valid; null
  // passes through.
  return static_cast<GameSeeker*>(enemy::FindNearest(this, neighbourSearchTime, neighbourHandle,
                                                     [](const GameObject* o) {
                                                       return dynamic_cast<const GameSeeker*>(o) != nullptr;
                                                     }));
}

void GameSeeker::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  const GamePlayer* player = enemy::Player();
  if (!player) return;
  const Vector2 pos = GetXFormWorld().GetPosition();
  ApplyAcceleration((player->GetXFormWorld().GetPosition() - pos).GetNormalized() * kSeekerPull);
  if (const GameSeeker* n = FindNearestSeeker())
    ApplyAcceleration((n->GetXFormWorld().GetPosition() - pos).GetNormalized() * -kSeekerSpread);
  // Capped after both accelerations, so neither can push the speed past the limit.
  CapSpeed(kSeekerSpeedCap);
  GameEnemy::Update();
}

bool GameSeeker::ShouldCollide(GameObject* other, const PhysicsShape*, const PhysicsShape*) {
  // Without an object there is no team to compare; the contact is accepted, and CollisionAdd then
  // skips the damage to the other side.
  if (!other) return true;
  if (dynamic_cast<const DigGunProjectile*>(other)) return false;
  return other->GetTeam() != team;
}

void GameSeeker::CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape*,
                              PhysicsShape* otherShape) {
  // Several contact points in one dispatch: only the first counts.
  if (IsDestroyed()) return;
  if (!otherShape || GamePhysics::IsSensor(otherShape)) return;
  // Shots do not set the seeker off by contact.
  if (other && other->IsProjectile()) return;
  if (other) other->ApplyDamage(contactDamage, this, GameDamage_Normal);
  // Read before the self-damage, which may kill and destroy the seeker; the dig direction below
  // still needs its centre.
  const Vector2 pos = GetXFormWorld().GetPosition();
  ApplyDamage(kSeekerSelfDamage, nullptr, GameDamage_Normal);
  if (g_terrain)
    g_terrain->Dig(contactPoint.position, (contactPoint.position - pos).GetNormalized(), this, TileSetKind_Weak, true,
                   kHitDigReach);
}

void GameSeeker::Kill() {
  // A second kill in the same step must not repeat the bang and flash.
  if (IsDestroyed()) return;
  const XForm2 at = GetXFormWorld();
  enemy::PlaySound(this, sound_ids::kExplosionSound, g_soundDefaultFrequencyRandomness);
  // No parent, so the bang outlives the seeker.
  new GameParticleEmitter(kSeekerBang, nullptr, at);
  SpawnFlash(at, nullptr, Color(1, 0.95f, 0.8f, 1), 80.0f, 5.0f, 0.5f, true);
  // Must come before Destroy, so the trail is no longer attached when the seeker goes.
  DetachEmitters();
  Destroy();
}

void GameSeeker::Render() {
  if (!g_render) return;
  g_render->SetAdditiveBlend();
  g_render->BeginEmissive();
  // The returned state goes back to EndShadowColorOverride; the render settings are undone in
  // reverse order so later draws are unaffected.
  const bool raised = GameRender::BeginShadowColorOverride();
  // The seeker always glows white: the field is reset rather than a local
  // used, so `color` holds what was last drawn, whatever a caller set.
  color = Color(1, 1, 1, 1);
  g_render->DrawQuad(GetInterpolatedXForm(), halfSize * 1.7f, color, texture_ids::kTurretBullet2, true);
  GameRender::EndShadowColorOverride(raised);
  g_render->EndEmissive();
  g_render->SetNormalBlend();
}

// ---- GamEnemySpawner ----

GameObject* GamEnemySpawner::Create(const GameObjectStub& stub) { return new GamEnemySpawner(stub); }

GamEnemySpawner::GamEnemySpawner(const GameObjectStub& stub) : GameEnemy(stub) {
  auto clampHalf = [](float v) { return std::clamp(std::fabs(v), kMinHalfSize, kMaxHalfSize); };
  // The sign is dropped before clamping: -40 becomes 40, 0 becomes 0.1, 9000 becomes 2560.
  size = Vector2(clampHalf(stub.sx), clampHalf(stub.sy));
  SetRenderGroup(900);
  team = GameTeam_None;
  // Wrapped twice because the quarter turn can leave the range again: -3 - pi/2 = -4.571 becomes
  // 1.712.
  CreatePhysicsBody(XForm2(Vector2(stub.x, stub.y), TarvikMath::CapAngle(TarvikMath::CapAngle(stub.angle) - PI / 2)));
  AddBox(this, size, true);
  const int n = ScanInt(stub);
  // 203 means at most 3 alive of kind 2. C++ keeps the sign in both parts, so -203 gives maxAlive
  // -3 and kind -2.
  maxAlive = n % 100;
  spawnKind = n / 100;
  shotDelay = spawnKind == kMetroidSpawnKind ? 12.0f : 6.0f;
  checkLineOfSight = false;
  vulnerable = false;
  static const GameWeaponDef kLauncher = LauncherWeapon(0.0f);
  const SpawnRow row = SpawnRowOf(spawnKind);
  weapon = new ObjectSpawnerWeapon(XForm2(Vector2(), -PI / 2), this, kLauncher, XForm2(), row.type,
                                   kLaunchedHalfSize, row.attribute);
  lastTouchTime = GameTimer::gameTime;
}

void GamEnemySpawner::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  if (!enemy::Player()) return;
  // Each delay runs in full: after a launch or a refusal the timer is cleared and set anew in the
  // next step.
  if (!shotTimer.IsSet()) shotTimer.Set(shotDelay);
  auto* launcher = dynamic_cast<ObjectSpawnerWeapon*>(weapon);
  if (shotTimer.HasElapsed() && launcher) {
    shotTimer.Clear();
    // Pruned before counting, so enemies that have died make room at once.
    spawnedHandles.erase(std::remove_if(spawnedHandles.begin(), spawnedHandles.end(),
                                        [](int h) { return enemy::LiveObject(h) == nullptr; }),
                         spawnedHandles.end());
    // The cast to int matters: compared as unsigned, a maxAlive of -3 would become huge and the
    // spawner would never stop. A refused launch waits a whole delay before the next try.
    if (static_cast<int>(spawnedHandles.size()) < maxAlive && SecondsSince(lastTouchTime) > kSpawnerTouchQuiet) {
      // A launch that yields nothing is not recorded and takes no place.
      if (GameObject* launched = launcher->LaunchProjectile(GetXFormWorld()))
        spawnedHandles.push_back(launched->GetHandle());
    }
  }
  GameEnemy::Update();
}

bool GamEnemySpawner::ShouldCollide(GameObject* other, const PhysicsShape*, const PhysicsShape*) {
  return other && other->IsPlayerPart();
}

void GamEnemySpawner::CollisionAdd(GameObject*, const ContactPoint&, PhysicsShape*, PhysicsShape*) {
  lastTouchTime = GameTimer::gameTime;
}

void GamEnemySpawner::CollisionPersist(GameObject*, const ContactPoint&, PhysicsShape*, PhysicsShape*) {
  // Refreshed for as long as contact lasts, so a player standing in the area holds launches off
  // until half a second after leaving.
  lastTouchTime = GameTimer::gameTime;
}

void GamEnemySpawner::Render() {
  if (!g_render) return;
  g_render->DrawQuad(GetInterpolatedXForm(), Vector2(size.y, size.y), Color(0, 0, 0, 1), texture_ids::kDot, true);
}
