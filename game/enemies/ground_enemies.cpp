/*
 * Runs three enemies that Update moves by forces on a physics body, with timestamps as their
 * state. The dropper hangs while dropTime is unset, and Drop, called from Update or ApplyDamage,
 * ends that. Its impact sets exploded before damaging the enemy, so Kill can tell a burst from
 * being shot down. The jumper learns of ground only through contact callbacks, which stamp
 * groundTime so that Update can end a jump. The robot is a box on a separate wheel object, held by
 * handle, which it must take along when it is destroyed.
 */
#include "game/enemies/ground_enemies.h"

#include <box2d/box2d.h>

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
#include "engine/render/lighting/light_settings.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/tile_sets.h"
#include "game/actors/debris.h"
#include "game/actors/explosion.h"
#include "game/actors/projectile.h"
#include "game/control/resource_ids.h"
#include "game/level/pickups.h"
#include "game/level/ricochet_limiter.h"
#include "game/player/player.h"
#include "game/scan_int.h"

namespace {

// Built at program start, this static ties the type id to its factory. Nothing below uses it by
// name, yet it is needed.
ObjectTypeInfo s_droppingEnemyType("DroppingEnemy", type_ids::kDroppingEnemy, texture_ids::kDroppingEnemyOpen,
                                   Color(1, 1, 1, 1), &DroppingEnemy::Create);
ObjectTypeInfo s_jumpingEnemyType("JumpingEnemy", type_ids::kJumpingEnemy, texture_ids::kJumpingEnemy,
                                  Color(1, 1, 1, 1), &JumpingEnemy::Create);
ObjectTypeInfo s_robotEnemyType("RobotEnemy", type_ids::kRobotEnemy, texture_ids::kArrow, Color(0, 0, 0, 1),
                                &RobotEnemy::Create);

using TarvikMath::PI;

// Kind 1 from the attribute text; any other value acts as 0.
int ParseKind(const GameObjectStub& stub) {
  // The result is 0 or 1 for any record, which Kill relies on when it indexes kBurstTrails with
  // it.
  return ScanInt(stub) == 1 ? 1 : 0;
}

// ---- dropping enemy ----

// Its ricochets while hanging have a limiter of their own.
RicochetLimiter s_droppingRicochetLimiter;

constexpr float kDropWindowRadius = 20.0f;
constexpr float kTriggerReach = 35.0f;  // horizontal distance that triggers the drop
constexpr float kArmSeconds = 0.5f;     // contacts count only this long after the drop
constexpr float kSelfDamage = 100.0f;
// Multiplied by mass and velocity, so a heavier or faster diver shoves harder.
constexpr float kImpactShove = 3000.0f;
constexpr float kShotSpeed = 90.0f;
constexpr float kShotRadius = 0.7f;

ParticleSystemDef DropTrail() {
  return ParticleSystemDef({
      .startColorA = Color(1, 1, 1, 0.1f), .startColorB = Color(0.8f, 0.8f, 0.8f, 0.1f),
      .endColorA = Color(1, 1, 1, 0), .endColorB = Color(0.8f, 0.8f, 0.8f, 0),
      .particleLifetime = 2.0f,
      .startSize = 5.0f, .startSizeRandomness = 0.2f, .endSizeRandomness = 0.2f,
      .speed = 2.0f, .speedRandomness = 1.0f, .spinRandomness = 0.2f,
      .emitInterval = 0.2f,
      .emitAngleSpread = PI,
      .flags = ParticleFlag_StripTrail | ParticleFlag_Additive,
  });
}
const ParticleSystemDef kDropTrail = DropTrail();

// The negative gravity scale lets the smoke rise while it grows from 7 to 14. One emission every
// 0.1 s for 0.3 s makes about three puffs.
ParticleSystemDef DropDeathSmoke() {
  return ParticleSystemDef({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(0, 0, 0, 1), .startColorB = Color(0.5f, 0.5f, 0.5f, 1),
      .endColorA = Color(0, 0, 0, 0), .endColorB = Color(0.5f, 0.5f, 0.5f, 0),
      .particleLifetime = 3.0f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.05f,
      .startSize = 7.0f, .startSizeRandomness = 0.5f, .endSize = 14.0f, .endSizeRandomness = 0.5f,
      .speed = 1.0f, .speedRandomness = 1.0f, .spin = 0.5f, .spinRandomness = 0.5f,
      .gravityScale = -0.02f, .emitInterval = 0.1f, .emitterLifetime = 0.3f, .spawnRadius = 3.0f,
      .particleAngleSpread = PI, .emitAngleSpread = PI,
      .flags = ParticleFlag_Shadow,
  });
}
const ParticleSystemDef kDropDeathSmoke = DropDeathSmoke();

ParticleSystemDef DropDeathFire() {
  return ParticleSystemDef({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(1, 0, 0, 1), .startColorB = Color(1, 1, 0, 1),
      .endColorA = Color(1, 0, 0, 0), .endColorB = Color(1, 1, 0, 0),
      .particleLifetime = 0.6f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
      .startSize = 5.0f, .startSizeRandomness = 0.5f, .endSize = 5.0f, .endSizeRandomness = 0.5f,
      .speed = 4.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
      .emitInterval = 0.02f, .emitterLifetime = 0.1f, .spawnRadius = 3.0f,
      .particleAngleSpread = PI, .emitAngleSpread = PI,
      .flags = ParticleFlag_Additive,
  });
}
const ParticleSystemDef kDropDeathFire = DropDeathFire();

// Trails of the burst's shots, per kind.
ParticleSystemDef BurstTrail(const Color& startA, const Color& startB, float size) {
  // The end colours repeat the start colours with alpha 0, so a trail fades without shifting hue.
  return ParticleSystemDef({
      .startColorA = startA, .startColorB = startB,
      .endColorA = Color(startA.r, startA.g, startA.b, 0), .endColorB = Color(startB.r, startB.g, startB.b, 0),
      .particleLifetime = 1.5f,
      .startSize = size, .startSizeRandomness = 0.2f, .endSizeRandomness = 0.2f,
      .speed = 0.3f, .speedRandomness = 1.0f, .spinRandomness = 0.2f,
      .emitInterval = 0.1f,
      .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive | ParticleFlag_StripTrail,
  });
}
// Indexed by kind, so the order of the two entries matters.
const ParticleSystemDef kBurstTrails[2] = {
    BurstTrail(Color(1, 0.2f, 0, 0.7f), Color(1, 0.8f, 0, 0.7f), 0.7f),
    BurstTrail(Color(1, 0.2f, 0, 0.7f), Color(1, 0, 0.2f, 0.7f), 0.85f),
};

// The mounted axle joint of a wheel, or null.
b2RevoluteJoint* AxleOf(const CarWheel* wheel) { return wheel && wheel->axleJoint ? wheel->GetAxle() : nullptr; }

// ---- jumping enemy ----

constexpr float kJumpWindowRadius = 50.0f;
constexpr float kThrustSeconds = 0.5f;
constexpr float kLandedSeconds = 0.1f;  // ground touched this recently ends a jump
constexpr float kRestSeconds = 1.5f;
constexpr float kRestSpeed = 4.0f;
constexpr float kRestSteadiness = 1.0f;  // change of velocity per step
constexpr float kJumpSideways = 50.0f;

// ---- robot ----

constexpr float kRobotDeadZone = 50.0f;
constexpr float kRobotMaxMotorSpeed = 20.0f;
constexpr float kRobotMotorTorque = 300000.0f;
constexpr float kRobotWheelRadius = 4.0f;
// The wheel's lowest point is 7 + 4 = 11 below the box centre, so this lies well under the ground
// contact. Tilting the robot raises its mass centre, and gravity swings it back.
const Vector2 kRobotMassCentre(0.0f, -60.0f);

}  // namespace

// One limiter serves all dropping enemies and outlives them, so its state has to be reset from
// outside.
void ResetDroppingEnemyRicochetLimiter() { s_droppingRicochetLimiter.Reset(); }

// ---------------------------------------------------------------- dropping

GameObject* DroppingEnemy::Create(const GameObjectStub& stub) { return new DroppingEnemy(stub); }

// Without density or gravity the body stays where the record put it. The shape pointer is kept
// because Drop raises its density later.
DroppingEnemy::DroppingEnemy(const GameObjectStub& stub) : GameEnemy(stub) {
  kind = ParseKind(stub);
  CreatePhysicsBody(XForm2(Vector2(stub.x, stub.y), 0.0f));
  radius = 4.5f + TarvikMath::NextRandomUnit();
  shape = AddPhysicsShape(enemy::CircleShape(radius, 0.0f));  // density 0: static until the drop
  SetLinearDamping(1.0f);
  SetAngularDamping(5.0f);
  SetHasGravity(false);
  if (kind == 1) {
    contactDamage = 10.0f;
    health = maxHealth = 50.0f;
  }
}

// A second call does nothing, so both callers may ask for the drop freely. A new density takes
// effect in Box2D only once the mass is recomputed, so the two calls belong together in this
// order.
void DroppingEnemy::Drop() {
  if (!IsHanging()) return;
  if (shape && g_physics && GetPhysicsBody()) {
    shape->SetDensity(g_defaultDensity);
    g_physics->RecomputeMass(GetPhysicsBody());
  }
  trailEmitter = new GameParticleEmitter(kDropTrail, this, XForm2());
  dropTime = GameTimer::gameTime;
}

void DroppingEnemy::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  const Vector2 pos = GetXFormWorld().GetPosition();
  // Outside the window the enemy is frozen, not just skipped: a dive that leaves it stops there
  // and picks up speed again when the window returns.
  if (!enemy::InGameplayWindow(pos, kDropWindowRadius)) {
    SetVelocity(Vector2(0, 0));
    SetHasGravity(false);
    return;
  }
  const GamePlayer* player = enemy::Player();
  if (!player) return;
  const Vector2 d = player->GetXFormWorld().GetPosition() - pos;
  if (IsHanging()) {
    // The player must be level or below, at most 35 to the side, and the first thing the ray
    // meets. From (100, 80), a player at (130, 20) gives d = (30, -60) and passes; one at (140,
    // 20) fails because 40 > 35.
    if (d.y > 0.0f || std::fabs(d.x) > kTriggerReach || !g_physics) return;
    const GameObject* hit = g_physics->Raycast(pos, pos + d, nullptr, this, true);
    if (!hit || !hit->IsPlayerPart()) return;
    Drop();
  }
  const float angle = GetXFormWorld().angle;
  // q points from the player to the enemy. The turn brings the body's up axis onto q, so the
  // underside faces the player, and the thrust pushes along that underside. With the player
  // straight beneath, q is (0, 1); at angle 0 the dot product is 0, so nothing turns and the push
  // is straight down.
  const Vector2 q = -d.GetNormalized();
  ApplyAngularAcceleration(-10.0f * Vector2::Dot(Vector2::FromAngle(angle), q));
  ApplyAcceleration(-Vector2::FromAngle(angle + PI / 2) * (kind == 1 ? 190.0f : 160.0f));
  CapSpeed(kind == 1 ? 210.0f : 160.0f);
  GameEnemy::Update();
}

// A hit that knocks the enemy loose runs on to the damage below, so it costs health too. An amount
// of 0 still drops it, then ends.
void DroppingEnemy::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  if (IsHanging()) {
    if (damageType == GameDamage_MiningLaser) {
      if (s_droppingRicochetLimiter.TryPlay()) enemy::PlaySound(this, sound_ids::kRicochet, kRicochetRandomness);
      return;
    }
    Drop();
  }
  if (amount == 0.0f) return;
  // Hits brake the dive: the mining laser to 30, an explosion not at all, anything else to 5.
  // Update then has to build the speed up again.
  if (damageType == GameDamage_MiningLaser) {
    CapSpeed(30.0f);
    CapAngularSpeed(1.0f);
  } else if (damageType != GameDamage_Explosion) {
    CapSpeed(5.0f);
    CapAngularSpeed(0.1f);
  }
  GameEnemy::ApplyDamage(amount, attacker, damageType);
}

void DroppingEnemy::CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape*,
                                 PhysicsShape* otherShape) {
  // Only new contacts are reported. One that begins in the first half second and lasts is not
  // reported again, so it takes a fresh contact to cause the impact.
  if (IsHanging() || SecondsSince(dropTime) <= kArmSeconds) return;
  if (!other || other->GetTeam() != GameTeam_None || !otherShape || GamePhysics::IsSensor(otherShape)) return;
  // The shove is given once, with the velocity from before ApplyDamage caps it. The flag must be
  // set before that call, which may lead to Kill.
  if (!exploded) other->ApplyForceAtPoint(-GetVelocity() * (GetMass() * kImpactShove), contactPoint.position);
  exploded = true;
  // The digging direction is read before the self-damage may end the enemy.
  const Vector2 down = -Vector2::FromAngle(GetXFormWorld().angle + PI / 2);
  ApplyDamage(kSelfDamage, nullptr, GameDamage_Normal);
  if (g_terrain) g_terrain->Dig(contactPoint.position, down, this, TileSetKind_Weak, true, kHitDigReach);
}

// The guard keeps a second call from spawning the effects, shots or pickup again.
void DroppingEnemy::Kill() {
  if (IsDestroyed()) return;
  const XForm2 at = GetXFormWorld();
  enemy::PlaySound(this, sound_ids::kExplosionBigSound, g_soundDefaultFrequencyRandomness);
  if (!exploded) GameDebris::SpawnBurst(this, TarvikMath::RandomInt(4, 6), 1.0f);
  new GameParticleEmitter(kDropDeathSmoke, nullptr, at);
  new GameParticleEmitter(kDropDeathFire, nullptr, at);
  SpawnFlash(at, nullptr, Color(1, 0.9f, 0.8f, 1), 100.0f, 8.0f, 0.5f, true);
  if (exploded) {
    SetVelocity(Vector2(0, 0));
    const int shots = kind == 1 ? 18 : 12;
    for (int i = 0; i < shots; ++i) {
      // Every shot draws its own angle, so the burst is a scatter and not evenly spaced.
      const float a = TarvikMath::NextRandomUnit() * 2.0f * PI - PI;
      TarvikMath::NextRandom();  // two draws per shot that nothing reads
      TarvikMath::NextRandom();
      new GameBullet(XForm2(at.GetPosition(), a), this, kShotSpeed, &kBurstTrails[kind], contactDamage,
                     kShotRadius, TileSetKind_Weak);
    }
  } else {
    const GamePlayer* player = enemy::Player();
    int pickupKind = 0;
    // Pickup kind 1 is possible only while the player has room for missiles; otherwise no random
    // number is drawn here and the kind stays 0.
    if (player && player->missiles < player->maxMissiles && !TarvikMath::RandomChance(2)) pickupKind = 1;
    auto* pickup = new SmallPickup(at, pickupKind);
    pickup->SetVelocity(GetVelocity());
  }
  DetachEmitters();
  Destroy();
}

void DroppingEnemy::Render() {
  if (!g_render) return;
  using namespace texture_ids;
  const GameTextureID texture = kind == 1 ? (IsHanging() ? kDroppingEnemy2 : kDroppingEnemyOpen2)
                                          : (IsHanging() ? kDroppingEnemy : kDroppingEnemyOpen);
  g_render->DrawQuad(GetInterpolatedXForm(), Vector2(2 * radius, 2 * radius), color, texture, true);
}

// ---------------------------------------------------------------- jumping

GameObject* JumpingEnemy::Create(const GameObjectStub& stub) { return new JumpingEnemy(stub); }

// The kind must be settled before the shape is built, since it replaces halfSize. A half side of
// 21 against 7 to 8 gives kind 1 about seven to nine times the mass.
JumpingEnemy::JumpingEnemy(const GameObjectStub& stub) : GameEnemy(stub) {
  kind = ParseKind(stub);
  contactDamage = 10.0f;
  health = maxHealth = 200.0f;
  CreatePhysicsBody(XForm2(Vector2(stub.x, stub.y), 0.0f));
  halfSize = 7.0f + TarvikMath::NextRandomUnit();
  if (kind == 1) {
    halfSize = 21.0f;
    health = maxHealth = 1400.0f;
    contactDamage = 20.0f;
    knockBack = 4000.0f;
  }
  ShapeDef def;
  def.SetAsBox(halfSize, halfSize);
  // The high density makes the box hard to shove but does not weaken its hops, because Update
  // moves it by acceleration, not by force.
  def.density = g_defaultDensity * 500.0f;
  def.friction = g_defaultFriction * 30.0f;
  def.restitution = g_defaultRestitution;
  AddPhysicsShape(def);
  SetLinearDamping(1.0f);
  SetAngularDamping(100.0f);
  SetHasGravity(true);
  // A red glow under it, whatever "lightEnable" says.
  auto* light = new GameLight(XForm2(Vector2(0, kind == 1 ? -14.0f : -4.0f), 0.0f), this, Color(1, 0, 0, 1),
                              kind == 1 ? 100.0f : 60.0f, true);
  light->overbright = kind == 1 ? 10.0f : 5.0f;
}

// Any upward part in the normal counts as ground: a level floor gives (0, 1) and passes, while an
// upright wall has n.y = 0 and a ceiling a negative one. Movable bodies are ignored, so landing on
// one does not end a jump.
void JumpingEnemy::NoteGround(GameObject* other, const ContactPoint& contactPoint, const PhysicsShape* ownShape,
                              const PhysicsShape* otherShape) {
  // The normal from the other object toward this one.
  const Vector2 n = ownShape == contactPoint.shape1 ? -contactPoint.normal : contactPoint.normal;
  if (!other || !other->IsStatic() || n.y <= 0.0f) return;
  if (!otherShape || GamePhysics::IsSensor(otherShape)) return;
  groundTime = GameTimer::gameTime;
}

void JumpingEnemy::CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                                PhysicsShape* otherShape) {
  NoteGround(other, contactPoint, ownShape, otherShape);
}

void JumpingEnemy::CollisionPersist(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                                    PhysicsShape* otherShape) {
  NoteGround(other, contactPoint, ownShape, otherShape);
}

void JumpingEnemy::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  const float ratio = health / maxHealth;
  // The eyes pulse faster as health falls: at 90% the phase gains 0.05 + 0.05 = 0.1 a step, at
  // half 0.3.
  if (ratio < 1.0f) eyePhase += (1.0f - ratio) * 0.5f + 0.05f;
  // Both spin and angle are reset every step, so the box stays upright whatever hits it.
  SetAngularVelocity(0.0f);
  if (GetPhysicsBody()) SetPhysicsAngle(0.0f);
  const Vector2 velocity = GetVelocity();
  // Measured before the window test so that lastVelocity stays current. Otherwise the first step
  // back inside would see the change over the whole absence.
  const Vector2 dv = velocity - lastVelocity;
  lastVelocity = velocity;
  const Vector2 pos = GetXFormWorld().GetPosition();
  if (!enemy::InGameplayWindow(pos, kJumpWindowRadius)) return;
  const GamePlayer* player = enemy::Player();
  if (!player) return;
  if (g_enemyDebug) GameDebugRender::AddLine(pos, pos - Vector2(0, 1.5f * halfSize), 0.0f, Color(1, 1, 1, 1));
  if (IsJumping()) {
    // The ground stamp is ignored during the thrust, because the take-off surface was touched
    // moments ago and would end the jump at once. A jump begun at 10.0 s can end at 10.5 s at the
    // earliest.
    if (SecondsSince(jumpStart) < kThrustSeconds)
      ApplyAcceleration(Vector2(0, jumpThrust));
    else if (SecondsSince(groundTime) < kLandedSeconds)
      jumpStart = GameTimer::NOT_SET;
    const bool playerRight = player->GetXFormWorld().GetPosition().x > pos.x;
    ApplyAcceleration(Vector2(playerRight ? kJumpSideways : -kJumpSideways, 0));
    GameEnemy::Update();
    return;
  }
  // Only unbroken rest counts: one step over either limit clears restStart. Past 1.5 s a random
  // draw on each step decides, so boxes that landed together need not hop together.
  if (velocity.Length() < kRestSpeed && dv.Length() < kRestSteadiness) {
    if (restStart == GameTimer::NOT_SET) {
      restStart = GameTimer::gameTime;
    } else if (SecondsSince(restStart) > kRestSeconds && TarvikMath::RandomChance(10)) {
      // Must be cleared here, since the jumping branch leaves it alone. An old value could let the
      // box hop again right after landing.
      restStart = GameTimer::NOT_SET;
      jumpStart = GameTimer::gameTime;
      jumpThrust = TarvikMath::RandomBetween(250.0f, 350.0f);
      if (g_sound)
        g_sound->PlaySound(this, sound_ids::kJump, 1.0f, kind == 1 ? 0.5f : 0.7f,
                           g_soundDefaultFrequencyRandomness);
    }
  } else {
    restStart = GameTimer::NOT_SET;
  }
  GameEnemy::Update();
}

void JumpingEnemy::Kill() {
  if (kind == 1)
    LargeDeath(10, 12.0f, 1.5f, 15.0f, 1.0f);
  else
    GameEnemy::Kill();
}

void JumpingEnemy::Render() {
  if (!g_render) return;
  using namespace texture_ids;
  const XForm2 xf = GetInterpolatedXForm();
  const Vector2 half(2 * halfSize, 2 * halfSize);
  g_render->DrawQuad(xf, half, color, IsJumping() ? kJumpingEnemy2 : kJumpingEnemy, true);
  // The eyes come after the body so that they lie on top, and the emissive pass is closed again so
  // that later quads are not drawn in it.
  g_render->BeginEmissive();
  g_render->DrawQuad(xf, half, enemy::EyeColor(eyePhase, health / maxHealth),
                     IsJumping() ? kJumpingEnemy2Eyes : kJumpingEnemyEyes, true);
  g_render->EndEmissive();
}

// ---------------------------------------------------------------- robot

GameObject* RobotEnemy::Create(const GameObjectStub& stub) { return new RobotEnemy(stub); }

// The wheel is centred on the lower edge of the box, 7 below its centre. If the body could not be
// made there is no wheel either, and Update then destroys the robot.
RobotEnemy::RobotEnemy(const GameObjectStub& stub) : GameEnemy(stub) {
  contactDamage = 10.0f;
  health = maxHealth = 100.0f;
  const Vector2 pos(stub.x, stub.y);
  CreatePhysicsBody(XForm2(pos, 0.0f));
  ShapeDef def;
  def.SetAsBox(halfSize.x, halfSize.y);
  def.density = g_defaultDensity;
  def.friction = g_defaultFriction;
  def.restitution = g_defaultRestitution;
  AddPhysicsShape(def);
  // The mass centre far below the box keeps it upright like a standing doll.
  if (g_physics && GetPhysicsBody()) g_physics->ShiftMassCentre(GetPhysicsBody(), kRobotMassCentre);
  if (!GetPhysicsBody()) return;
  auto* wheel = new CarWheel(XForm2(pos - Vector2(0, halfSize.y), 0.0f), this, kRobotWheelRadius);
  // A handle is kept because the wheel can be gone before the robot; GetWheel then gives null.
  wheelHandle = wheel->GetHandle();
}

CarWheel* RobotEnemy::GetWheel() const { return dynamic_cast<CarWheel*>(enemy::LiveObject(wheelHandle)); }

// Subtracting the dead zone lets the speed grow from 0 at its edge: an offset of 60 gives 10, 80
// gives 30 capped to 20, and -60 gives -10.
float RobotEnemy::MotorSpeedFor(float offset) {
  float s = 0.0f;
  if (offset < -kRobotDeadZone) s = offset + kRobotDeadZone;
  if (offset > kRobotDeadZone) s = offset - kRobotDeadZone;
  return std::clamp(s, -kRobotMaxMotorSpeed, kRobotMaxMotorSpeed);
}

// Unlike the other two enemies, this one does not run the base Update. Without a player the motor
// keeps the last speed it was given.
void RobotEnemy::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  CarWheel* wheel = GetWheel();
  if (!wheel) {
    Destroy();
    return;
  }
  const GamePlayer* player = enemy::Player();
  if (!player) return;
  const float s = MotorSpeedFor(GetXFormWorld().GetPosition().x - player->GetXFormWorld().GetPosition().x);
  if (b2RevoluteJoint* axle = AxleOf(wheel)) {
    // The motor stays on even for speed 0, where it works as a brake and keeps the robot from
    // rolling freely inside the dead zone.
    axle->EnableMotor(true);
    axle->SetMotorSpeed(s);
    axle->SetMaxMotorTorque(kRobotMotorTorque);
    // The setters wake the bodies only when a value changes.
    axle->GetBodyA()->SetAwake(true);
    axle->GetBodyB()->SetAwake(true);
  }
}

void RobotEnemy::Destroy() {
  if (CarWheel* wheel = GetWheel()) {
    // Cleared before the wheel is touched, so a call that comes back here meanwhile finds no wheel
    // to destroy twice.
    wheelHandle = 0;
    wheel->Detach(true);
    wheel->Destroy();
  }
  GameEnemy::Destroy();
}

void RobotEnemy::Render() {
  if (!g_render) return;
  const CarWheel* wheel = GetWheel();
  // A robot without its wheel is not drawn; its next Update removes it.
  if (!wheel) return;
  g_render->DrawQuad(GetInterpolatedXForm(), halfSize, Color(1, 1, 1, 1), 0, true);
  g_render->DrawQuad(wheel->GetInterpolatedXForm(), Vector2(wheel->radius, wheel->radius), Color(1, 1, 1, 1),
                     texture_ids::kCarWheel, true);
}
