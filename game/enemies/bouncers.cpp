/*
 * Three enemies on the GameEnemy base that move in their own ways: a box held to one height, a
 * ball thrown up from a fixed spot, and a ball that chases the player. The constructors build
 * body, shape and weapon or emitters. Each Update first honours the destroy-all switch, then
 * steers by accelerations and corrects speed or position, and normally ends in GameEnemy::Update,
 * which handles shots and line of sight. The horizontal bouncer depends on that order, because it
 * re-arms its shot timer only after the base update has had its chance to fire.
 */
#include "game/enemies/bouncers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/game_physics.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_types.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/debug_render.h"
#include "engine/render/game_render.h"
#include "engine/render/lighting/game_light.h"
#include "engine/terrain/tile_sets.h"
#include "game/actors/projectile.h"
#include "game/actors/weapon.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "game/scan_int.h"

namespace {

ObjectTypeInfo s_horizontalBouncerType("GameHorizontalBouncer", type_ids::kHorizontalBouncer, texture_ids::kBouncer,
                                       Color(1, 1, 1, 1), &GameHorizontalBouncer::Create);
ObjectTypeInfo s_floatingEnemyType("FloatingEnemy", type_ids::kFloatingEnemy, texture_ids::kFloatingEnemy,
                                   Color(1, 1, 1, 1), &FloatingEnemy::Create);
ObjectTypeInfo s_bouncerType("GameBouncer", type_ids::kBouncer, texture_ids::kArrow, Color(0, 0, 1, 1),
                             &GameBouncer::Create);

using TarvikMath::PI;

// ---- horizontal bouncer ----

constexpr float kPatrolWindowRadius = 10.0f;

GameWeaponDef DropperWeapon() {
  return GameWeaponDef{
      .firePeriod = 0.5f, .damage = 8.0f,
      .speed = 0.0f,  // the shots simply fall
      .radius = 1.0f, .spread = 0.1f,
      .autoFire = true,
      .fireSound = sound_ids::kDroidWeaponFire,
      .projectileTrail = &g_enemyShotTrailRed, .hitEffect = &g_enemyShotHitEffect,
      .digKind = TileSetKind_Weak,
  };
}

// ---- fire ball ----

constexpr float kFireBallRestSeconds = 0.5f;
// Multiplied by the strength: the default 0.6 gives an acceleration of 10800, while a record's 10
// becomes 1.0 and gives the full 18000. It is applied in a single update per throw.
constexpr float kThrow = 18000.0f;
constexpr float kDefaultStrength = 0.6f;
constexpr float kFireInterval = 0.03f;
constexpr float kFireBallTrailInterval = 0.2f;

ParticleSystemDef FireBallFire(float radius) {
  return ParticleSystemDef({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(1, 0, 0, 0.5f), .startColorB = Color(1, 0.5f, 0, 0.5f),
      .endColorA = Color(1, 0, 0, 0), .endColorB = Color(1, 0, 0, 0),
      .particleLifetime = 0.6f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
      .startSize = 1.5f * radius, .startSizeRandomness = 0.5f, .endSize = 1.5f * radius, .endSizeRandomness = 0.5f,
      .speed = 1.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
      .emitInterval = kFireInterval, .spawnRadius = 1.0f,
      .particleAngleSpread = PI, .emitAngleSpread = PI,
      .flags = ParticleFlag_Local | ParticleFlag_Additive,
  });
}

ParticleSystemDef FireBallTrail(float radius) {
  return ParticleSystemDef({
      .startColorA = Color(1, 1, 0, 0.4f), .startColorB = Color(0.5f, 1, 0, 0.4f),
      .endColorA = Color(1, 0, 0.5f, 0.2f), .endColorB = Color(1, 0, 0, 0.2f),
      .particleLifetime = 2.0f,
      .startSize = 0.5f * radius, .startSizeRandomness = 0.2f, .endSizeRandomness = 0.2f,
      .speed = 2.0f, .speedRandomness = 1.0f, .spinRandomness = 0.2f,
      .emitInterval = kFireBallTrailInterval,
      .emitAngleSpread = PI,
      .flags = ParticleFlag_StripTrail | ParticleFlag_Additive,
  });
}

// ---- ball bouncer ----

constexpr float kBouncerSpeedCap = 45.0f;
constexpr float kSwerve = 450.0f;
constexpr float kWiggle = 100.0f;

// Shared by every ball bouncer, filled on the first one.
ParticleSystemDef s_bouncerTrail;
bool s_bouncerTrailFilled = false;

void FillBouncerTrail() {
  if (s_bouncerTrailFilled) return;
  s_bouncerTrailFilled = true;
  s_bouncerTrail = ParticleSystemDef({
      .startColorA = Color(1, 1, 0, 0.4f), .startColorB = Color(1, 1, 0, 0.4f),
      .endColorA = Color(0.9f, 0.9f, 0, 0), .endColorB = Color(0.7f, 0.7f, 0, 0),
      .particleLifetime = 2.0f,
      .startSize = 0.3f, .startSizeRandomness = 0.2f, .endSize = 0.7f, .endSizeRandomness = 0.2f,
      .speed = 0.3f, .speedRandomness = 1.0f, .spinRandomness = 0.2f,
      .emitInterval = 0.15f,
      .emitAngleSpread = PI,
      .flags = ParticleFlag_StripTrail | ParticleFlag_Additive,
  });
}

}  // namespace

// ---------------------------------------------------------------- horizontal bouncer

GameObject* GameHorizontalBouncer::Create(const GameObjectStub& stub) { return new GameHorizontalBouncer(stub); }

GameHorizontalBouncer::GameHorizontalBouncer(const GameObjectStub& stub) : GameEnemy(stub) {
  kind = ScanInt(stub);
  SetHasGravity(false);
  health = maxHealth = 50.0f;
  if (kind == 1) {
    contactDamage = 8.0f;
    health = 80.0f;
  } else if (kind == 2) {
    contactDamage = 15.0f;
    health = 100.0f;
  }
  const float h = 4.5f + 0.5f * TarvikMath::NextRandomUnit();
  halfSize = Vector2(h, h);
  shotDelay = 1.0f;
  CreatePhysicsBody(XForm2(Vector2(stub.x, stub.y), TarvikMath::CapAngle(stub.angle)));
  ShapeDef def;
  def.SetAsBox(h, h);
  // Five hundred times the default density, so that what runs into it hardly disturbs its patrol.
  def.density = g_defaultDensity * 500.0f;
  def.friction = g_defaultFriction;
  def.restitution = g_defaultRestitution;
  AddPhysicsShape(def);
  fixedY = stub.y;
  SetAngularDamping(100.0f);
  rollDirection = (TarvikMath::NextRandom() & 1u) != 0 ? 1.0f : -1.0f;
  if (kind == 2) {
    // Built once, for the first kind 2 bouncer, and used for the later ones too. The angle of -PI
    // / 2 points the weapon straight down.
    static const GameWeaponDef kDropper = DropperWeapon();
    weapon = new GameWeapon(XForm2(Vector2(), -PI / 2), this, kDropper, XForm2());
  }
}

void GameHorizontalBouncer::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  const float ratio = health / maxHealth;
  // maxHealth stays 50 for every kind, so kinds 1 and 2 start with ratios of 1.6 and 2, and their
  // eyes begin to pulse only once health falls below 50. At 25 health the phase moves 0.3 an
  // update.
  if (ratio < 1.0f) eyePhase += (1.0f - ratio) * 0.5f + 0.05f;
  const Vector2 pos = GetXFormWorld().GetPosition();
  // Outside the gameplay window it stands still and skips the base update too, so it does not fire
  // there.
  if (!enemy::InGameplayWindow(pos, kPatrolWindowRadius)) {
    SetVelocity(Vector2(0, 0));
    return;
  }
  if (!enemy::Player()) return;
  ApplyAcceleration(Vector2(rollDirection * (kind == 0 ? 30.0f : 50.0f), 0));
  CapSpeed(kind == 0 ? 10.0f : 20.0f);
  // Contacts can still push or turn it although gravity is off, so the vertical speed is dropped
  // and the body put back at fixedY with angle 0.
  SetVelocity(Vector2(GetVelocity().x, 0));
  if (GetPhysicsBody()) SetPhysicsPosAndAngle(Vector2(GetPhysicsXForm().x, fixedY), 0.0f);
  GameEnemy::Update();
  // This must follow the base update: re-arming an elapsed timer first would put off the shot for
  // ever. The base clears the timer only when there is a weapon to fire, so an elapsed timer is
  // re-armed here as well as a cleared one. With a shotDelay of 1 the next delay is between 1 and
  // 1.5.
  if (!shotTimer.IsSet() || shotTimer.HasElapsed())
    shotTimer.Set(TarvikMath::RandomBetween(shotDelay, 1.5f * shotDelay));
}

void GameHorizontalBouncer::CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape*,
                                         PhysicsShape* otherShape) {
  if (!other || !other->IsStatic()) return;
  if (otherShape && GamePhysics::IsSensor(otherShape)) return;
  // A contact at x 10 against a body at x 15 lies to its left, so it rolls right. Choosing by side
  // instead of flipping the sign keeps two contacts with one wall from cancelling each other.
  rollDirection = GetXFormWorld().GetPosition().x > contactPoint.position.x ? 1.0f : -1.0f;
}

void GameHorizontalBouncer::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  if (amount == 0.0f) SetVelocity(Vector2(0, 0));
  GameEnemy::ApplyDamage(amount, attacker, damageType);
}

void GameHorizontalBouncer::Render() {
  if (!g_render) return;
  using namespace texture_ids;
  const XForm2 xf = GetInterpolatedXForm();
  // Mirrored to face the way it rolls.
  const Vector2 half(-2.0f * halfSize.x * rollDirection, 2.0f * halfSize.y);
  const GameTextureID texture = kind == 0 ? kBouncer : (kind == 1 ? kBouncer2 : kBouncer3);
  g_render->DrawQuad(xf, half, color, texture, true);
  g_render->BeginEmissive();
  g_render->DrawQuad(xf, half, enemy::EyeColor(eyePhase, health / maxHealth), kBouncerEyes, true);
  g_render->EndEmissive();
}

// ---------------------------------------------------------------- fire ball

GameObject* FloatingEnemy::Create(const GameObjectStub& stub) { return new FloatingEnemy(stub); }

FloatingEnemy::FloatingEnemy(const GameObjectStub& stub) : GameEnemy(stub) {
  SetRenderGroup(-100);
  const int n = ScanInt(stub);
  strength = n > 0 ? static_cast<float>(n) / 10.0f : kDefaultStrength;
  contactDamage = 10.0f;
  restStart = GameTimer::gameTime;
  // While this is false, hits take the ricochet branch of GameEnemy::ApplyDamage and leave health
  // alone.
  vulnerable = false;
  home = Vector2(stub.x, stub.y);
  CreatePhysicsBody(XForm2(home, 0.0f));
  radius = 4.5f + TarvikMath::NextRandomUnit();
  AddPhysicsShape(enemy::CircleShape(radius, g_defaultDensity));
  SetLinearDamping(1.0f);
  SetAngularDamping(-1.0f);  // the wrapper keeps dampings >= 0
  SetHasGravity(true);
  // Update changes both emitters through these pointers without a null check, so they must exist
  // before the first Update and last as long as the ball is updated.
  fireEmitter = new GameParticleEmitter(FireBallFire(radius), this, XForm2());
  trailEmitter = new GameParticleEmitter(FireBallTrail(radius), this, XForm2());
  // Made whatever "lightEnable" says.
  auto* light = new GameLight(XForm2(), this, Color(1, 0.6f, 0, 0.9f), 120.0f, true);
  light->overbright = 5.0f;
}

void FloatingEnemy::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  if (GetPhysicsBody()) {
    // Sideways speed and position are reset on every update, so contacts cannot push the ball off
    // the line above its home; only its height is left to physics.
    SetVelocity(Vector2(0, GetVelocity().y));
    SetPhysicsPosAndAngle(Vector2(home.x, GetPhysicsXForm().y), 0.0f);
  }
  const float y = GetPhysicsBody() ? GetPhysicsXForm().y : GetXFormWorld().y;
  // At or below home and no longer rising. The speed test keeps a ball that has just been thrown,
  // still near home but moving up, from being stopped. restStart is set once per rest; setting it
  // on each update would keep the rest from ever ending.
  if (y <= home.y && GetVelocity().y <= 0.0f) {
    if (restStart == GameTimer::NOT_SET) restStart = GameTimer::gameTime;
    SetVelocity(Vector2(0, 0));
    fireEmitter->GetDef().emitInterval = 0.0f;
    trailEmitter->GetDef().emitInterval = 0.0f;
  }
  // This has to come after the block above, which on the same update has zeroed the speed and both
  // emit intervals; in the other order the throw's emitters would be switched off again at once.
  // Clearing restStart marks the ball as in flight.
  if (SecondsSince(restStart) > kFireBallRestSeconds) {
    restStart = GameTimer::NOT_SET;
    fireEmitter->GetDef().emitInterval = kFireInterval;
    trailEmitter->GetDef().emitInterval = kFireBallTrailInterval;
    ApplyAcceleration(Vector2(0, strength * kThrow));
  }
  GameEnemy::Update();
}

// ---------------------------------------------------------------- ball bouncer

GameObject* GameBouncer::Create(const GameObjectStub& stub) { return new GameBouncer(stub); }

GameBouncer::GameBouncer(const GameObjectStub& stub) : GameEnemy(stub) {
  // It still advances the random sequence: without it the radius below would come out different.
  TarvikMath::NextRandom();  // a draw nothing reads
  const float r = 2.0f + 2.0f * TarvikMath::NextRandomUnit();
  halfSize = Vector2(r, r);
  const float angle = TarvikMath::CapAngle(stub.angle);
  CreatePhysicsBody(XForm2(Vector2(stub.x, stub.y), angle));
  TarvikMath::NextRandom();  // another unused draw
  health = maxHealth = 1.0f;
  AddPhysicsShape(enemy::CircleShape(r, g_defaultDensity, g_defaultFriction, 0.9f));
  FillBouncerTrail();
  new GameParticleEmitter(s_bouncerTrail, this, XForm2());
  SetVelocity(Vector2::FromAngle(angle) * 10.0f);
}

// m is 0.5 when the player aims straight at the ball and 1 once the aim is square to it or turned
// away. At 0.5 the blend gives 200 - 210 * 0.5 / 0.85, about 76.5, so the ball holds off that far
// on its own side of the player. At 1 the distance is held to -5, which puts the target 5 units
// past the player.
Vector2 GameBouncer::TargetFor(const Vector2& own, const Vector2& player, const Vector2& aim) {
  const Vector2 q = (player - own).GetNormalized();
  const float m = TarvikMath::Saturate(Vector2::Dot(aim, q) * 0.5f + 1.0f);
  const float d = std::max(TarvikMath::Lerp(200.0f, -10.0f, TarvikMath::Percent(0.0f, 0.85f, m)), -5.0f);
  return player - q * d;
}

void GameBouncer::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  if (health <= 0.0f) return;
  const Vector2 pos = GetXFormWorld().GetPosition();
  const float ownAngle = GetXFormWorld().angle;
  if (const GamePlayer* player = enemy::Player()) {
    const Vector2 playerPos = player->GetXFormWorld().GetPosition();
    const Vector2 q = (playerPos - pos).GetNormalized();
    // Where the player aims: its weapon, or the car itself without one.
    const float aimAngle = player->weapon ? player->weapon->GetXFormWorld().angle : player->GetXFormWorld().angle;
    const Vector2 a = Vector2::FromAngle(aimAngle);
    const float m = TarvikMath::Saturate(Vector2::Dot(a, q) * 0.5f + 1.0f);
    const Vector2 target = TargetFor(pos, playerPos, a);
    if (g_enemyDebug) GameDebugRender::AddCircle(target, 2.0f, 0.0f, Color(1, 1, 1, 1));
    // The pull is 10 per unit of distance, so for a far ball it is the speed cap below that sets
    // the pace.
    ApplyAcceleration((target - pos) * 10.0f);
    // The sign of the cross product of aim and q tells on which side of the aim line the ball is,
    // and the push goes away from that line. Aimed at dead on, m is 0.5 and the push 450 * 0.5 =
    // 225; with the aim square to it or turned away the push is 0.
    const float side = q.y * a.x > a.y * q.x ? -1.0f : 1.0f;
    const Vector2 swerve = Vector2(q.y, -q.x) * (side * kSwerve * (1.0f - m));
    ApplyAcceleration(swerve);
    if (g_enemyDebug) GameDebugRender::AddLine(pos, pos + swerve * 0.1f, 0.0f, Color(1, 1, 1, 1));
    // Turns by a quarter of the remaining angle on each update, so the turn slows as it nears the
    // target's direction.
    Rotate(TarvikMath::CapAngle(Vector2::GetAngle((target - pos).GetNormalized()) - ownAngle) * 0.25f);
    wigglePhase = TarvikMath::CapAngle(wigglePhase + TarvikMath::RandomBetween(0.98f, 1.0f) * 5.0f * kFixedStep);
    ApplyAcceleration(Vector2::FromAngle(ownAngle + PI / 2) * (kWiggle * std::sin(wigglePhase)));
  } else {
    ApplyAcceleration(GetVelocity().GetNormalized() * 10.0f);
  }
  CapSpeed(kBouncerSpeedCap);
  GameEnemy::Update();
}

void GameBouncer::Render() {
  if (!g_render) return;
  const XForm2 xf = GetInterpolatedXForm();
  // For a ball of radius 4 the pupil sits 2 forward with a radius of about 1.74, reaching 3.74, so
  // it stays inside the ball.
  const float r = halfSize.x;
  g_render->AddCircleFill(xf, Vector2(r, r), 0xFFFFFF00u);
  // The pupil looks where it flies.
  g_render->AddCircleFill(XForm2::Compose(XForm2(Vector2(r / 2, 0), 0.0f), xf), Vector2(r / 2.3f, r / 2.3f),
                          0xFF000000u);
}
