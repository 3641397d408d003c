/*
 * Two airborne enemies keep a random offset from the player as their goal, fly toward it and
 * shoot. PickHover replaces the offset only with one whose ray is clear, Shrink draws it in while
 * the player is visible, and Steer turns the remaining distance into acceleration. Both Update
 * methods end with the base's, which casts the sight ray and serves the delayed trigger, so
 * canSeePlayer as read here comes from an earlier step. Without a player both return before
 * steering and before the base update.
 */
#include "game/enemies/flying_enemies.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/game_physics.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/debug_render.h"
#include "engine/render/game_render.h"
#include "engine/terrain/tile_sets.h"
#include "game/actors/weapon.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "game/scan_int.h"

namespace {

// The texture named here is that of kind 0. The kind itself is read from the record only later, in
// the constructor.
ObjectTypeInfo s_flyingEnemyType("FlyingEnemy", type_ids::kFlyingEnemy, texture_ids::kFlyingBug, Color(1, 1, 1, 1),
                                 &FlyingEnemy::Create);
ObjectTypeInfo s_metroidType("Metroid", type_ids::kMetroid, texture_ids::kMetroid, Color(1, 1, 1, 1), &Metroid::Create);

using TarvikMath::PI;

constexpr float kTurnPerStep = kFixedStep;     // one radian a second
// This is 5 / 58 written out, so unlike kTurnPerStep it does not follow a change of kFixedStep.
constexpr float kShrinkPerStep = 0.0862069f;   // 5 units a second
// Beyond this distance the flying enemy neither turns nor starts a new shot. The metroid only
// stops turning there, since its firing depends on sight instead.
constexpr float kEngageDistance = 150.0f;

// The definition keeps the addresses of the shared effects, not their contents, so those objects
// must outlive the weapons made from it.
GameWeaponDef FlyingWeapon(int kind) {
  return GameWeaponDef{
      .firePeriod = 1.0f, .damage = kind == 1 ? 8.0f : 5.0f, .speed = kind == 1 ? 95.0f : 80.0f, .radius = 0.2f,
      .spread = 0.3f,
      .autoFire = true,
      .fireSound = sound_ids::kDroidWeaponFire,
      .projectileTrail = kind == 1 ? &g_enemyShotTrailRed : &g_enemyShotTrailYellow,
      .hitEffect = &g_enemyShotHitEffect,
      .digKind = TileSetKind_Weak,
  };
}

// Strip trails of 0.2 s between particles; sizes and spin vary by 20 %.
ParticleSystemDef JetTrail(float alpha, float size, float speed, float emitSpread) {
  return ParticleSystemDef({
      .startColorA = Color(1, 1, 1, alpha), .startColorB = Color(0.8f, 0.8f, 0.8f, alpha),
      .endColorA = Color(1, 1, 1, 0), .endColorB = Color(0.8f, 0.8f, 0.8f, 0),
      .particleLifetime = 2.0f,
      .startSize = size, .startSizeRandomness = 0.2f, .endSizeRandomness = 0.2f,
      .speed = speed, .spinRandomness = 0.2f,
      .emitInterval = 0.2f,
      .emitAngleSpread = emitSpread,
      .flags = ParticleFlag_Additive | ParticleFlag_StripTrail,
  });
}
// The first jet is bright, quick and without angular spread. The second is fainter and larger, and
// it drifts at a tenth of that speed with a spread of PI.
const ParticleSystemDef kFlyingJet = JetTrail(0.5f, 2.0f, 20.0f, 0.0f);
const ParticleSystemDef kMetroidJet = JetTrail(0.1f, 5.0f, 2.0f, PI);

// Metroid shots' effects, shared by every metroid.
ParticleSystemDef s_metroidShotTrail;
ParticleSystemDef s_metroidShotHit;
bool s_metroidDefsFilled = false;
// Runs from the metroid's constructor and does its work once. It assigns into the existing
// objects, so pointers to them held by a weapon definition stay valid.
void FillMetroidShotDefs() {
  if (s_metroidDefsFilled) return;
  s_metroidDefsFilled = true;
  const Color a(1, 1, 1, 0.5f), b(1, 0.7f, 0.7f, 0.5f), ea(1, 1, 1, 0), eb(1, 0.7f, 0.7f, 0);
  s_metroidShotTrail = ParticleSystemDef({
      .startColorA = a, .startColorB = b,
      .endColorA = ea, .endColorB = eb,
      .particleLifetime = 0.2f,
      .startSize = 3.0f, .endSize = 3.0f,
      .speed = 5.0f, .speedRandomness = 1.0f,
      .emitInterval = kFixedStep,
      .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive | ParticleFlag_StripTrail,
  });
  s_metroidShotHit = ParticleSystemDef({
      .startColorA = a, .startColorB = b,
      .endColorA = ea, .endColorB = eb,
      .particleLifetime = 0.4f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.5f,
      .startSize = 2.0f, .startSizeRandomness = 0.5f, .endSize = 2.0f, .endSizeRandomness = 0.5f,
      .speedRandomness = 1.0f, .spinRandomness = 0.5f,
      .emitInterval = 0.05f, .emitterLifetime = 0.3f, .spawnRadius = 3.0f,
      .particleAngleSpread = PI, .emitAngleSpread = PI,
      .flags = ParticleFlag_Additive,
  });
}

GameWeaponDef MetroidWeapon() {
  return GameWeaponDef{
      .firePeriod = 1.0f, .damage = 8.0f, .speed = 100.0f, .radius = 1.0f, .spread = 0.3f,
      .autoFire = true,
      .projectileTrail = &s_metroidShotTrail, .hitEffect = &s_metroidShotHit,
      .digKind = TileSetKind_Weak,
  };
}

// Where the player stands; without one, the enemy itself.
Vector2 PlayerPosOr(const Vector2& own) {
  return enemy::Player() ? enemy::Player()->GetXFormWorld().GetPosition() : own;
}
Vector2 PlayerVelocity() { return enemy::Player() ? enemy::Player()->GetVelocity() : Vector2(); }

// The shared hover choice; the ranges are the kind's.
struct HoverRanges {
  // Distances for the first try (dMin to dMax) and for the second (rMin to rMax). The spread in
  // radians belongs to the second try alone; the first has a fixed 1.8.
  float dMin, dMax, rMin, rMax, spread;
};
// Makes up to two random tries and writes offset and has only on success. A false result therefore
// leaves the previous goal in force, and callers may ignore it.
bool PickHover(GameEnemy* self, const HoverRanges& r, Vector2& offset, bool& has) {
  const Vector2 own = self->GetXFormWorld().GetPosition();
  const Vector2 player = PlayerPosOr(own);
  auto blocked = [&](const Vector2& candidate) {
    if (g_enemyDebug) {
      GameDebugRender::AddCircle(candidate, 5.0f, 1.0f, Color(1, 1, 1, 1));
      GameDebugRender::AddLine(own, player + candidate, 1.0f, Color(1, 1, 0, 1));
    }
    // The candidate is relative to the player, so the ray ends at player + candidate. Without
    // physics nothing counts as blocked and the first try is accepted.
    return g_physics && g_physics->Raycast(own, player + candidate, nullptr, self, true) != nullptr;
  };
  const float d = TarvikMath::RandomBetween(r.dMin, r.dMax);
  // The angle lies within 1.8 rad either side of PI / 2, a little more than a half circle: a draw
  // of 0.5 gives exactly PI / 2, a draw of 0 gives PI / 2 - 1.8.
  const float a = PI / 2 + (3.6f * TarvikMath::NextRandomUnit() - 1.8f);
  Vector2 candidate = Vector2::FromAngle(a) * d;
  if (blocked(candidate)) {
    // With a goal already in hand, three blocked picks in four keep it. Without one the && skips
    // this draw and the second try goes ahead, except on the title screen.
    if (has && (TarvikMath::NextRandom() & 3u) != 0) return false;
    if (enemy::IsTitleScreen()) return false;
    const float d2 = TarvikMath::RandomBetween(r.rMin, r.rMax);
    const float a2 = PI / 2 + TarvikMath::RandomBetween(-r.spread, r.spread);
    candidate = Vector2::FromAngle(a2) * d2;
    if (blocked(candidate)) return false;
  }
  offset = candidate;
  has = true;
  return true;
}

// Turns toward an angle by at most 1/58 rad.
void TurnToward(GameObject* self, float aim) {
  // A difference smaller than the limit is turned in full, so the body lands on the aim without
  // overshooting. A difference of 0.5 rad takes 29 steps, half a second.
  const float diff = TarvikMath::CapAngle(aim - self->GetXFormWorld().angle);
  self->Rotate(std::clamp(diff, -kTurnPerStep, kTurnPerStep));
}

// The minimum also works outward: an offset of length 20 with a minimum of 35 jumps to 35 in one
// step. From 80 down to 35 takes 9 seconds.
void Shrink(Vector2& offset, float minLength) {
  const float len = std::max(offset.Length() - kShrinkPerStep, minLength);
  offset = offset.GetNormalized() * len;
}

// The distance left is used directly as a speed, so the approach slows as the target nears, and
// the player's velocity is added to keep pace. The acceleration is what would reach that speed in
// one step, then capped. At rest, 10 units from the target of a still player, that is 10 * 58 =
// 580, which the flying enemy's cap cuts to 50.
void Steer(GameObject* self, const Vector2& target, float desiredCap, float accelCap) {
  Vector2 desired = (target - self->GetXFormWorld().GetPosition()) + PlayerVelocity();
  desired.CapLength(desiredCap);
  Vector2 accel = (desired - self->GetVelocity()) * kFixedStepsPerSecond;
  accel.CapLength(accelCap);
  self->ApplyAcceleration(accel);
  self->CapSpeed(desiredCap);
}

// Returns 0 when the two positions coincide, which includes having no player, because PlayerPosOr
// then gives back the enemy's own position.
float AngleToPlayer(const Vector2& own) {
  const Vector2 d = PlayerPosOr(own) - own;
  return d.Length() > 0.0f ? Vector2::GetAngle(d.GetNormalized()) : 0.0f;
}

// The body has to exist before a shape can be added to it.
void AddCircleBody(GameObject* self, const Vector2& pos, float angle, float radius) {
  self->CreatePhysicsBody(XForm2(pos, angle));
  self->AddPhysicsShape(enemy::CircleShape(radius, g_defaultDensity));
}

}  // namespace

// ---- FlyingEnemy ----

GameObject* FlyingEnemy::Create(const GameObjectStub& stub) { return new FlyingEnemy(stub); }

// The kind is settled first because contact damage, weapon and health follow from it. A record
// value other than 1 gives kind 0.
FlyingEnemy::FlyingEnemy(const GameObjectStub& stub) : GameEnemy(stub) {
  checkLineOfSight = true;
  kind = ScanInt(stub) == 1 ? 1 : 0;
  if (kind == 1) contactDamage = 8.0f;
  SetHasGravity(false);
  shotDelay = 1.0f;
  const Vector2 pos(stub.x, stub.y);
  radius = 5.0f + TarvikMath::NextRandomUnit();
  AddCircleBody(this, pos, AngleToPlayer(pos), radius);
  // Built at the first construction and shared by all flying enemies. The muzzle sits one radius
  // ahead on the local x axis, the side that Update turns toward the player.
  static const GameWeaponDef kWeapons[2] = {FlyingWeapon(0), FlyingWeapon(1)};
  weapon = new GameWeapon(XForm2(Vector2(radius, 0), 0.0f), this, kWeapons[kind], XForm2());
  health = maxHealth = kind == 1 ? 50.0f : 30.0f;
  jetEmitter = new GameParticleEmitter(kFlyingJet, this, XForm2(Vector2(-1, 0), PI));
  SetAngularDamping(10.0f);
  // This offset makes the target the enemy's own position. With hasHoverOffset false, a blocked
  // first pick goes on to the second try, and if both fail the enemy does not steer until a later
  // pick succeeds.
  hoverOffset = pos - PlayerPosOr(pos);
  hasHoverOffset = false;
  PickHoverOffset();
}

bool FlyingEnemy::PickHoverOffset() {
  return PickHover(this, {40, 80, 20, 50, 2.1f}, hoverOffset, hasHoverOffset);
}

// A hit can make the enemy change its goal even when the base rule then discards the damage, for
// instance far from the screen.
void FlyingEnemy::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  PickHoverOffset();
  GameEnemy::ApplyDamage(amount, attacker, damageType);
}

void FlyingEnemy::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  GamePlayer* player = enemy::Player();
  if (!player) return;
  const float ratio = health / maxHealth;
  // The eyes stand still at full health and pulse faster with damage: 25 of 50 health adds 0.5 *
  // 0.5 + 0.05 = 0.3 rad a step.
  if (ratio < 1.0f) eyePhase += (1.0f - ratio) * 0.5f + 0.05f;
  const Vector2 pos = GetXFormWorld().GetPosition();
  const Vector2 playerPos = player->GetXFormWorld().GetPosition();
  const float dist = (pos - playerPos).Length();
  if (TarvikMath::RandomChance(50)) PickHoverOffset();
  const Vector2 target = playerPos + hoverOffset;
  if (g_enemyDebug) GameDebugRender::AddLine(pos, target, 0.0f, Color(1, 1, 1, 1));
  if (dist < kEngageDistance) {
    bool leadOk = false;
    float aim = 0.0f;
    const GameObject* hit = g_physics ? g_physics->Raycast(pos, playerPos, nullptr, this, true) : nullptr;
    // Leading the target needs the ray to meet part of a living player first. When this fails, aim
    // is overwritten with the straight direction, so a value left by a failed call is not used.
    if (hit && hit->IsPlayerPart() && player->health > 0.0f && weapon)
      leadOk = GameWeapon::GetAimAngleToPlayer(this, weapon->def.speed, aim);
    if (!leadOk) aim = AngleToPlayer(pos);
    const float diff = TarvikMath::CapAngle(aim - GetXFormWorld().angle);
    Rotate(std::clamp(diff, -kTurnPerStep, kTurnPerStep));
    // While a shot is pending no new one is decided. The likelier chance needs a lead, sight and
    // an error under 0.1 rad, measured before this step's turn; the rarer one needs none of these.
    // Setting the timer only starts the delay, and the base update pulls the trigger.
    if (!shotTimer.IsSet()) {
      if (std::fabs(diff) < 0.1f && leadOk && canSeePlayer && TarvikMath::RandomChance(20))
        shotTimer.Set(shotDelay);
      else if (TarvikMath::RandomChance(150))
        shotTimer.Set(shotDelay);
    }
  }
  // The target was computed before this, so the shortened offset takes effect in the next step.
  if (canSeePlayer && hasHoverOffset) Shrink(hoverOffset, 35.0f);
  if (hasHoverOffset) Steer(this, target, 100.0f, 50.0f);
  GameEnemy::Update();
}

void FlyingEnemy::Render() {
  if (!g_render) return;
  const XForm2 xf = GetInterpolatedXForm();
  const Vector2 half(1.5f * radius, 1.5f * radius);
  g_render->DrawQuad(xf, half, color, kind == 1 ? texture_ids::kFlyingBug2 : texture_ids::kFlyingBug, true);
  g_render->BeginEmissive();
  Color eye = enemy::EyeColor(eyePhase, health / maxHealth);
  // The eyes blend toward red as the shot delay runs, which warns the player of the coming shot.
  if (shotTimer.IsSet()) eye = TarvikMath::Lerp(eye, Color(1, 0, 0, 1), shotTimer.GetPercent());
  g_render->DrawQuad(xf, half, eye, texture_ids::kFlyingBug2Eyes, true);
  g_render->EndEmissive();
}

// ---- Metroid ----

GameObject* Metroid::Create(const GameObjectStub& stub) { return new Metroid(stub); }

Metroid::Metroid(const GameObjectStub& stub) : GameEnemy(stub) {
  SetHasGravity(false);
  contactDamage = 10.0f;
  checkLineOfSight = true;
  health = 150.0f;  // over the base maxHealth of 30: the pulse stays slow until below 30
  // FindNearest scans at most once a second, so a random start within the past second spreads the
  // scans of metroids created together over different steps.
  neighbourSearchTime = GameTimer::gameTime - static_cast<int>(TarvikMath::NextRandomUnit() * 1000.0f);
  const Vector2 pos(stub.x, stub.y);
  // The body is held a quarter turn past the player's direction, and the weapon and light are
  // mounted at -PI / 2 to cancel it. With the player at angle 0 the body faces PI / 2 and the
  // shots leave at 0. Change these angles together with the one in Update.
  const float facing = AngleToPlayer(pos) + PI / 2;
  radius = 5.0f + TarvikMath::NextRandomUnit();
  AddCircleBody(this, pos, facing, radius);
  jetEmitter = new GameParticleEmitter(kMetroidJet, this, XForm2(Vector2(-1, 0), PI));
  SetAngularDamping(10.0f);
  hoverOffset = pos - PlayerPosOr(pos);
  PickHoverOffset();
  const ParticleSystemDef glow({
      .startColorA = Color(1, 1, 0, 1), .startColorB = Color(1, 1, 1, 1),
      .endColorA = Color(1, 1, 0, 0), .endColorB = Color(1, 1, 1, 0),
      .particleLifetime = 0.4f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.5f,
      .startSize = 1.0f, .startSizeRandomness = 0.5f, .endSize = 1.0f, .endSizeRandomness = 0.5f,
      .speedRandomness = 1.0f, .spinRandomness = 0.5f,
      .emitInterval = 0.05f, .spawnRadius = 0.8f * radius,
      .particleAngleSpread = PI, .emitAngleSpread = PI,
      .flags = ParticleFlag_Local | ParticleFlag_Additive,
  });
  new GameParticleEmitter(glow, this, XForm2());
  FillMetroidShotDefs();
  static const GameWeaponDef kWeapon = MetroidWeapon();
  weapon = new GameWeapon(XForm2(Vector2(), -PI / 2), this, kWeapon, XForm2());
  // The lights setting is read only here, so a metroid created while it is off gets no light when
  // it is switched on later.
  if (g_lightEnable) {
    auto* light = new GameLight(XForm2(Vector2(), -PI / 2), this, Color(1, 0.7f, 1, 0.9f), 80.0f, true);
    light->overbright = 10.0f;
    light->halo = 10.0f;
    light->cone = 0.3f;
    light->coneFade = 0.1f;
  }
}

// The title screen uses a wider range of distances. PickHover makes no second try there, so the
// last three numbers matter only in play.
bool Metroid::PickHoverOffset() {
  const bool title = enemy::IsTitleScreen();
  return PickHover(this, {title ? 20.0f : 10.0f, title ? 85.0f : 50.0f, 50, 100, 1.9f}, hoverOffset,
                   hasHoverOffset);
}

void Metroid::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  PickHoverOffset();
  GameEnemy::ApplyDamage(amount, attacker, damageType);
}

void Metroid::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  GamePlayer* player = enemy::Player();
  if (!player) return;
  const Vector2 pos = GetXFormWorld().GetPosition();
  const Vector2 playerPos = player->GetXFormWorld().GetPosition();
  Vector2 toEnemy = pos - playerPos;
  const float dist = toEnemy.NormalizeAndGetLength();
  // The trigger is pulled directly, without shotTimer, so there is no delay or warning. Within 40
  // units the likelier chance is tried first, and the rarer one follows if it fails.
  if (player->health > 0.0f && canSeePlayer && !enemy::IsTitleScreen() && weapon) {
    if (dist < 40.0f && TarvikMath::RandomChance(20))
      weapon->PullTrigger();
    else if (TarvikMath::RandomChance(150))
      weapon->PullTrigger();
  }
  const float ratio = std::clamp(health / maxHealth, 0.0f, 1.0f);
  // kTurnPerStep serves as the time step here. The rate is 1 rad a second at 30 health or more,
  // 3.5 at 15 and 6 at 0.
  pulsePhase += (6.0f - 5.0f * ratio) * kTurnPerStep;
  if (TarvikMath::RandomChance(50)) PickHoverOffset();
  const Vector2 target = playerPos + hoverOffset;
  if (g_enemyDebug) GameDebugRender::AddLine(pos, target, 0.0f, Color(1, 1, 1, 1));
  if (canSeePlayer && hasHoverOffset) Shrink(hoverOffset, 25.0f);
  // Swapping the components and negating one gives the quarter turn used in the constructor: a
  // player on the +x side makes toEnemy (-1, 0) and the aim vector (0, 1), which is PI / 2.
  if (dist < kEngageDistance) TurnToward(this, Vector2::GetAngle(Vector2(toEnemy.y, -toEnemy.x)));
  // Nothing in this file clears the flag, so after the first sighting the metroid keeps following
  // without sight. Only the shrinking of the offset still needs it.
  if (canSeePlayer) engaged = true;
  if (hasHoverOffset && engaged) Steer(this, target, 80.0f, 60.0f);
  if (Metroid* n = FindNearestMetroid(); n && hasHoverOffset) {
    const Vector2 e = n->GetXFormWorld().GetPosition() - pos;
    if (g_enemyDebug) GameDebugRender::AddLine(pos, pos + e, 0.0f, Color(1, 1, 1, 1));
    // Pushes away from the nearest metroid with 1000 / distance. At 20 units that is 50, and below
    // about 17 it exceeds the 60 that Steer may apply. The floor of 1 limits the push to 1000 when
    // two nearly coincide.
    ApplyAcceleration(e.GetNormalized() * (-1000.0f / std::max(e.Length(), 1.0f)));
  }
  GameEnemy::Update();
}

Metroid* Metroid::FindNearestMetroid() {
  // The static_cast relies on the match function accepting metroids only, and a null result passes
  // through it. The lambda must stay without captures because FindNearest takes a plain function
  // pointer.
  return static_cast<Metroid*>(enemy::FindNearest(this, neighbourSearchTime, neighbourHandle, [](const GameObject* o) {
    return dynamic_cast<const Metroid*>(o) != nullptr;
  }));
}

void Metroid::Render() {
  if (!g_render) return;
  // The half size swings between 1.4 and 1.6 times the radius. The phase is multiplied by 5, so a
  // healthy metroid pulses at 5 rad a second and a dying one at nearly 30.
  const float s = (std::sin(5.0f * pulsePhase) * 0.1f + 1.5f) * radius;
  g_render->DrawQuad(GetInterpolatedXForm(), Vector2(s, s), color, texture_ids::kMetroid, true);
}
