/*
 * Moves a round enemy that crawls over floors, walls and ceilings and, in some kinds, leaps at the
 * player; the mini-bosses instead patrol around a home spot and launch other objects. An ordinary
 * Update probes for a surface, lets go if airborne, aims, steps the leap and otherwise clings and
 * rolls. That order matters, because later stages read the surfaceNormal, surfaceContactTime and
 * jumpStart that earlier ones leave. jumpStart is also the state: unset while rolling, charging up
 * to 2.5 s after it, then leaping until 2.7 s. Mini-bosses branch off before all this.
 */
#include "game/enemies/rolling_enemy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/game_camera.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/debug_render.h"
#include "engine/render/game_render.h"
#include "game/actors/debris.h"
#include "game/actors/weapon.h"
#include "game/control/resource_ids.h"
#include "game/level/ricochet_limiter.h"
#include "game/player/player.h"
#include "game/player/player_weapons.h"
#include "game/scan_int.h"

namespace {

ObjectTypeInfo s_rollingEnemyType("RollingEnemy", type_ids::kRollingEnemy, texture_ids::kRoundBug, Color(1, 1, 1, 1),
                                  &RollingEnemy::Create);

using TarvikMath::PI;

// Rows 0 and 7, like rows 1 and 8, differ only in the plates. That lets ApplyDamage turn 7 into 0
// and 8 into 1 without touching the other values.
struct KindRow {
  bool canJump, hasShell, hasPlates, vulnerable;
  float health, contactDamage;
};
// Kinds 0..9; 4 and 6 (the mini-bosses) take their extras in the factory.
constexpr KindRow kKinds[10] = {
    {false, false, false, true, 30, 5},  {true, false, false, true, 50, 8},   {false, true, false, true, 30, 5},
    {true, false, false, true, 100, 15}, {false, false, false, true, 400, 20}, {true, true, false, true, 50, 8},
    {false, false, false, true, 800, 20}, {false, false, true, true, 30, 5},  {true, false, true, true, 50, 8},
    {true, false, false, false, 30, 8},
};

constexpr float kMiniBossKnockBack = 8000.0f;
constexpr int kProbeCount = 9;
constexpr float kProbeReach = 1.9f;        // probe length in radii
constexpr float kSurfaceLostSeconds = 0.4f;
constexpr float kChargeSeconds = 2.5f;
constexpr float kLeapEndSeconds = 2.7f;
constexpr float kLeapThrust = 500.0f;
constexpr float kCling = 60.0f;            // acceleration into the surface
constexpr float kRoll = 50.0f;
constexpr float kRollCap = 10.0f;
constexpr float kChargeCap = 5.0f;
// Twice the rolling cap of 10, so rolling alone does not count as airborne; it takes a fall or a
// push.
constexpr float kAirborneSpeed = 20.0f;
constexpr float kAirborneSpeedKind3 = 100.0f;
constexpr float kTrailInterval = 0.1f;
constexpr float kOffWindowRadius = 10.0f;
constexpr float kLeapAimSpeed = 80.0f;
// Mini-boss.
constexpr float kRegeneration = 0.1f;   // health per step
constexpr float kHomeRange = 90.0f;
constexpr float kHomeAcceleration = 40.0f;
constexpr int kMaxLaunched = 5;
constexpr float kLaunchSpeed = 140.0f;

GameWeaponDef MiniBossLauncherDef() {
  return GameWeaponDef{
      .firePeriod = 0.1f, .speed = kLaunchSpeed, .radius = 5.0f, .spread = 0.2f,
      .autoFire = true, .isBullet = true,
  };
}
const GameWeaponDef kMiniBossLauncher = MiniBossLauncherDef();

// Both vectors must have length 1. Rounding can lift the dot product slightly above 1, where acos
// gives NaN, hence the clamp.
float AngleBetween(const Vector2& a, const Vector2& b) {
  return std::acos(std::clamp(Vector2::Dot(a, b), -1.0f, 1.0f));
}

// Includes the null check, so the player pointer may be used once this is true.
bool PlayerAlive() { return enemy::Player() && !enemy::Player()->IsDead(); }

}  // namespace

GameObject* RollingEnemy::Create(const GameObjectStub& stub) { return new RollingEnemy(stub); }

RollingEnemy::RollingEnemy(const GameObjectStub& stub) : GameEnemy(stub) {
  kind = ScanInt(stub);
  // A number outside 0 to 9 takes row 0 but stays in kind: 12 gets the values of kind 0 and
  // matches none of the later tests for a kind.
  const KindRow& row = kKinds[(kind >= 0 && kind < 10) ? kind : 0];
  canJump = row.canJump;
  hasShell = row.hasShell;
  hasPlates = row.hasPlates;
  vulnerable = row.vulnerable;
  health = maxHealth = row.health;
  contactDamage = row.contactDamage;
  home = Vector2(stub.x, stub.y);
  const float angle = TarvikMath::CapAngle(stub.angle);
  // Until a probe hits, the placed angle stands in for the surface: angle 0 gives the normal (0,
  // 1), a floor.
  surfaceNormal = Vector2::FromAngle(angle + PI / 2);
  // AimLeap starts a charge only while canSeePlayer is true.
  if (canJump) checkLineOfSight = true;

  const XForm2 at(home, angle);
  CreatePhysicsBody(at);
  // The radius must be final before the trail and the shape are built from it; mini-bosses replace
  // it with 20 or 30.
  radius = 4.5f + 0.4f * TarvikMath::NextRandomUnit();
  rollDirection = (TarvikMath::NextRandom() & 1u) == 0 ? -1.0f : 1.0f;
  if (IsMiniBoss()) {
    knockBack = kMiniBossKnockBack;
    solidToPlayer = true;
    new GameLight(XForm2(), this, Color(1, 1, 1, 0.2f), 30.0f, false);
    checkLineOfSight = true;
    if (enemy::Player()) rollDirection = stub.x > enemy::Player()->GetXFormWorld().GetPosition().x ? -1.0f : 1.0f;
    radius = kind == 4 ? 20.0f : 30.0f;
    shotDelay = 2.0f;
    weapon = new ObjectSpawnerWeapon(XForm2(), this, kMiniBossLauncher, XForm2(), 4, Vector2(1.3f, 1.3f),
                                     kind == 4 ? 1 : 5);
  } else {
    ParticleSystemDef trail({
        .startColorA = Color(1, 1, 1, 0.5f), .startColorB = Color(0.8f, 0.8f, 0.8f, 0.5f),
        .endColorA = Color(1, 1, 1, 0), .endColorB = Color(0.8f, 0.8f, 0.8f, 0),
        .particleLifetime = 3.0f,
        .startSize = radius / 2, .startSizeRandomness = 0.2f, .endSizeRandomness = 0.2f,
        .speedRandomness = 1.0f, .spinRandomness = 0.2f,
        .emitAngleSpread = TarvikMath::PI,
        .flags = ParticleFlag_Additive | ParticleFlag_StripTrail,
    });
    trailEmitter = new GameParticleEmitter(trail, this, XForm2());
  }
  AddPhysicsShape(enemy::CircleShape(radius, g_defaultDensity, 0.0f));
  SetLinearDamping(1.0f);
  SetAngularDamping(5.0f);
  if (b2Body* b = GetPhysicsBody()) {
    // A sleeping Box2D body is left out of the simulation, while this one has to keep its contacts
    // reported to hold on to a surface.
    b->SetSleepingAllowed(false);
    b->SetAwake(true);
  }
}

void RollingEnemy::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  SetLinearDamping(1.0f);
  const float ratio = health / maxHealth;
  if (ratio < 1.0f) eyePhase += (1.0f - ratio) * 0.5f + 0.05f;
  if (IsMiniBoss()) {
    UpdateMiniBoss();
    return;
  }
  const Vector2 pos = GetXFormWorld().GetPosition();
  // Nothing clings out here, so gravity goes off too; otherwise the enemy would fall from its wall
  // or ceiling.
  if (!enemy::InGameplayWindow(pos, kOffWindowRadius)) {
    SetVelocity(Vector2(0, 0));
    SetHasGravity(false);
    return;
  }
  SetHasGravity(true);
  if (TarvikMath::RandomChance(600)) rollDirection = -rollDirection;

  const float ownAngle = GetXFormWorld().angle;
  ProbeSurface(pos, ownAngle);
  const float speed = GetSpeed();
  // Looked up by handle after the probe, which may have changed it. The object can be gone; null
  // just means nothing receives the counter-forces.
  GameObject* surface = enemy::LiveObject(surfaceHandle);
  const float charge = SecondsSince(jumpStart);
  if (LetGoIfAirborne(speed, charge)) {
    GameEnemy::Update();
    return;
  }
  AimLeap(pos, charge);
  const Vector2 up = Vector2::FromAngle(ownAngle + PI / 2);
  const float mass = GetMass();
  if (StepLeap(pos, up, surface, mass)) {
    GameEnemy::Update();
    return;
  }
  ClingAndRoll(pos, ownAngle, up, surface, mass);
  GameEnemy::Update();
}

// The rays step by 45 degrees from the side it rolls toward through the underside, and the first
// usable hit wins. A wall ahead thus beats the floor beneath, and the enemy climbs it. At angle 0
// the first rays point to 0, -45 and -90 degrees for rollDirection 1, and to 180, 225 and 270 for
// -1.
void RollingEnemy::ProbeSurface(const Vector2& pos, float ownAngle) {
  for (int i = 0; i < kProbeCount && g_physics; ++i) {
    float a = ownAngle - static_cast<float>(i) * rollDirection * PI / 4;
    if (rollDirection < 0) a += PI;
    const Vector2 end = pos + Vector2::FromAngle(a) * (kProbeReach * radius);
    if (g_enemyDebug) GameDebugRender::AddLine(pos, end, 0.0f, Color(1, 1, 1, 1));
    RaycastResult res;
    GameObject* hit = g_physics->Raycast(pos, end, &res, this, false);
    if (!hit || hit->IsPlayerPart() || hit->IsProjectile() || res.fraction <= 0.0f) continue;
    surfaceHandle = hit->GetHandle();
    if (firstContact) {
      surfaceNormal = res.normal;
      firstContact = false;
    } else {
      // Blending turns the normal gradually at corners: going from a floor (0, 1) to a wall (-1,
      // 0), one step gives (-0.1, 0.9), a turn of about 6 degrees. The blend is shorter than 1, so
      // it must be normalized.
      surfaceNormal = surfaceNormal * 0.9f + res.normal * 0.1f;
    }
    surfaceNormal.Normalize();
    surfaceContactTime = GameTimer::gameTime;
    break;
  }
  if (g_enemyDebug) GameDebugRender::AddLine(pos, pos + surfaceNormal * 15.0f, 0.0f, Color(1, 1, 1, 1));
}

// The speed test applies only before 2.5 s, or the leap's own speed would cancel it. The 0.4 s
// allowed without contact is longer than the 0.2 s of thrust.
bool RollingEnemy::LetGoIfAirborne(float speed, float charge) {
  const bool lostSurface =
      surfaceContactTime == GameTimer::NOT_SET || SecondsSince(surfaceContactTime) > kSurfaceLostSeconds;
  const float airborneSpeed = kind == 3 ? kAirborneSpeedKind3 : kAirborneSpeed;
  if (lostSurface || (charge < kChargeSeconds && speed > airborneSpeed)) {
    jumpStart = GameTimer::NOT_SET;
    // The next surface's normal is then taken whole instead of being blended with that of the
    // surface just left.
    firstContact = true;
    if (trailEmitter) trailEmitter->GetDef().emitInterval = kTrailInterval;
    return true;
  }
  if (trailEmitter) trailEmitter->GetDef().emitInterval = 0.0f;
  return false;
}

void RollingEnemy::AimLeap(const Vector2& pos, float charge) {
  if (!canJump || enemy::IsTitleScreen() || charge >= kChargeSeconds) return;
  GamePlayer* player = enemy::Player();
  float a = 0.0f;
  if (canSeePlayer && PlayerAlive() &&
      GameWeapon::GetAimAngle(pos, player->GetXFormWorld().GetPosition(), kLeapAimSpeed, a)) {
    jumpAngle = a;
    const float d = (player->GetXFormWorld().GetPosition() - pos).Length();
    if (jumpStart == GameTimer::NOT_SET && TarvikMath::RandomChance(60) &&
        ((d > 15.0f && d < 100.0f) || health < maxHealth)) {
      // Backdating the start by up to a second makes the charge last 1.5 to 2.5 s: a draw of 0.4
      // moves it back 400 ms, and the leap comes 2.1 s later.
      jumpStart = GameTimer::gameTime - static_cast<int>(TarvikMath::RandomBetween(0.0f, 1.0f) * 1000.0f);
    }
  } else if (TarvikMath::RandomChance(20)) {
    // Losing sight or aim drops the charge only by chance, so a short break in view need not end
    // it.
    jumpStart = GameTimer::NOT_SET;
  }
}

bool RollingEnemy::StepLeap(const Vector2& pos, const Vector2& up, GameObject* surface, float mass) {
  if (jumpStart == GameTimer::NOT_SET) return false;
  float e = SecondsSince(jumpStart);
  // The interval is one fixed step wide, so the sound starts once as the charge passes 2.5 s.
  if (e > kChargeSeconds && e <= kChargeSeconds + kFixedStep && g_sound)
    g_sound->PlaySound(this, sound_ids::kJump, 1.0f, 1.5f, g_soundDefaultFrequencyRandomness);
  e = SecondsSince(jumpStart);
  if (e > kChargeSeconds && e < kLeapEndSeconds) {
    if (trailEmitter) trailEmitter->GetDef().emitInterval = kTrailInterval;
    // At 500 for about 0.2 s this adds roughly 100 to the speed before gravity and damping. It
    // acts along the body's up axis, which ClingAndRoll turned toward the target while charging.
    // Returning true skips that method, whose cap of 5 would stop the leap.
    ApplyAcceleration(up * kLeapThrust);
    if (surface) surface->ApplyForceAtPoint(up * (-kLeapThrust * mass), pos);
    return true;
  }
  if (e >= kLeapEndSeconds) {
    jumpStart = GameTimer::NOT_SET;
    firstContact = true;
    // Without a contact time the next step counts as airborne, unless its probe finds a surface
    // first.
    surfaceContactTime = GameTimer::NOT_SET;
    return true;
  }
  return false;
}

void RollingEnemy::ClingAndRoll(const Vector2& pos, float ownAngle, const Vector2& up, GameObject* surface,
                                float mass) {
  // Still charging, the body turns towards the leap, which wobbles with the game clock.
  const bool charging = jumpStart != GameTimer::NOT_SET;
  const float now = static_cast<float>(GameTimer::gameTime) / 1000.0f;
  // The sine swings the leap direction by up to 1 radian either way.
  const Vector2 v = charging ? Vector2::FromAngle(jumpAngle + std::sin(10.0f * now)) : surfaceNormal;
  // Rates how far the up axis has come from PI, upside down on the surface, to 0, in line with its
  // normal. Grip and roll both scale with it.
  const float t = TarvikMath::Percent(PI, 0.0f, AngleBetween(up, surfaceNormal));
  // Gravity is included so that pressing with -press cancels it. At full t a net 60 into the
  // surface remains, even on a ceiling, and the surface receives the opposite force.
  const Vector2 press = surfaceNormal * kCling + GamePhysics::GetGravity(pos);
  ApplyAcceleration(press * -t);
  if (surface) surface->ApplyForceAtPoint(press * (t * mass), pos);
  if (g_enemyDebug) GameDebugRender::AddLine(pos, pos + v * 10.0f, 0.0f, Color(1, 1, 1, 1));
  ApplyAngularAcceleration(-10.0f * Vector2::Dot(Vector2::FromAngle(ownAngle), v));
  if (!charging) {
    // This is the normal turned clockwise: on a floor (0, 1) it gives (1, 0), so rollDirection 1
    // rolls right.
    ApplyAcceleration(Vector2(surfaceNormal.y, -surfaceNormal.x) * (rollDirection * t * kRoll));
    CapSpeed(kRollCap);
  } else {
    CapSpeed(kChargeCap);
  }
}

// The base Update is not run for mini-bosses, so the sight test is made here.
void RollingEnemy::UpdateMiniBoss() {
  if (!IsDead()) health = std::min(health + kRegeneration, maxHealth);
  GamePlayer* player = enemy::Player();
  if (!player) return;
  const Vector2 pos = GetXFormWorld().GetPosition();
  const Vector2 playerPos = player->GetXFormWorld().GetPosition();
  if (g_physics) {
    const GameObject* hit = g_physics->Raycast(pos, playerPos, nullptr, this, true);
    canSeePlayer = hit && (hit->IsPlayerPart() || hit->GetTeam() == GameTeam_Player);
  }
  // Distances are taken from home. With the player away and unseen, the player dead or health
  // under a quarter, the boss is drawn back in proportion: 45 to the right of home gives -0.5.
  // Otherwise it pushes toward the player's side of home while within 90 of it, and beyond that
  // gets no push.
  const float dx = playerPos.x - home.x;
  const float dh = home.x - pos.x;
  const bool playerDead = player->IsDead();
  Vector2 move;
  if ((std::fabs(dx) > kHomeRange && !canSeePlayer) || playerDead || health / maxHealth < 0.25f)
    move.x = dh / kHomeRange;
  else if (std::fabs(dh) < kHomeRange)
    move.x = dx > 0 ? 1.0f : -1.0f;
  ApplyAcceleration(move * kHomeAcceleration);
  CapSpeed(kRollCap);

  if (weapon) {
    float a = 0.0f;
    if (!GameWeapon::GetAimAngleToPlayer(this, kMiniBossLauncher.speed * 0.9f, a))
      a = Vector2::GetAngle((playerPos - pos).GetNormalized());
    XForm2 local = weapon->GetXFormLocal();
    // The correction is found in world angles and added to the local one. It is measured afresh
    // each step, so the random error of up to 0.6 radian does not pile up.
    local.angle += TarvikMath::CapAngle(a - weapon->GetXFormWorld().angle) +
                   (1.2f * TarvikMath::NextRandomUnit() - 0.6f);
    weapon->SetXFormLocal(local);
  }
  if (!shotTimer.IsSet() && TarvikMath::RandomChance(20))
    shotTimer.Set(TarvikMath::RandomBetween(0.0f, 0.8f) + shotDelay);
  if (!shotTimer.HasElapsed()) return;
  shotTimer.Clear();
  // Launched objects that are gone or dead free their places before the limit of 5 is checked.
  spawnedHandles.erase(std::remove_if(spawnedHandles.begin(), spawnedHandles.end(),
                                      [](int h) {
                                        auto* o = dynamic_cast<GameActor*>(enemy::LiveObject(h));
                                        return !o || o->IsDead();
                                      }),
                       spawnedHandles.end());
  // Used for the next timer: 2 to 2.8 s when none of the launched objects is left, else 4 to 4.8
  // s.
  shotDelay = spawnedHandles.empty() ? 2.0f : 4.0f;
  // The timer is already cleared, so a refused shot costs the full wait again.
  if (static_cast<int>(spawnedHandles.size()) >= kMaxLaunched || !canSeePlayer || playerDead) return;
  if (g_sound) g_sound->PlaySound(this, sound_ids::kRocketShot, 1.0f, 0.5f, g_soundDefaultFrequencyRandomness);
  auto* launcher = dynamic_cast<ObjectSpawnerWeapon*>(weapon);
  if (!launcher) return;
  launcher->objectAttribute = kind == 4 ? TarvikMath::RandomInt(0, 1) : (TarvikMath::RandomChance(2) ? 5 : 2);
  GameObject* launched = launcher->LaunchProjectile(launcher->GetXFormWorld());
  if (!launched) return;
  if (launched->GetPhysicsBody()) {
    // The up axis lies a quarter turn ahead of the angle, so taking PI / 2 off points it along the
    // launch: PI / 2, straight up, becomes 0.
    const XForm2 xf = launched->GetPhysicsXForm();
    launched->SetPhysicsXForm(XForm2(xf.GetPosition(), xf.angle - PI / 2));
  }
  spawnedHandles.push_back(launched->GetHandle());
}

// Touching a surface keeps the hold alive when the probes miss, but leaves surfaceNormal alone;
// only ProbeSurface turns it.
void RollingEnemy::CollisionPersist(GameObject* other, const ContactPoint&, PhysicsShape*, PhysicsShape* otherShape) {
  if (!other || other->IsProjectile() || other->GetTeam() != GameTeam_None) return;
  if (!otherShape || GamePhysics::IsSensor(otherShape)) return;
  surfaceHandle = other->GetHandle();
  surfaceContactTime = GameTimer::gameTime;
}

// Only shows the break; the caller clears hasShell or hasPlates itself.
void RollingEnemy::BreakArmour() {
  enemy::PlaySound(this, sound_ids::kExplosionBigSound, g_soundDefaultFrequencyRandomness);
  GameDebris::SpawnBurst(this, 2 + static_cast<int>(TarvikMath::NextRandom() & 1u), 1.0f);
  enemy::SmokePuff(GetXFormWorld());
}

// The shell stops everything but the mining laser, which breaks it. Plates let hits under 10
// through to health but break under the laser or a hit of 10 or more. The breaking hit costs no
// health in either case, and a laser hit of amount 0 still counts.
void RollingEnemy::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  if (hasShell) {
    if (damageType != GameDamage_MiningLaser) {
      enemy::PlaySound(this, sound_ids::kRicochet, kRicochetRandomness);
      return;
    }
    hasShell = false;
    BreakArmour();
    return;
  }
  if (amount == 0.0f && damageType != GameDamage_MiningLaser) return;
  if (amount > 0.0f && (TarvikMath::NextRandom() & 3u) == 0) rollDirection = -rollDirection;
  if (!hasPlates || (amount < 10.0f && damageType != GameDamage_MiningLaser)) {
    GameEnemy::ApplyDamage(amount, attacker, damageType);
    return;
  }
  // Render picks the texture by kind, so the number has to change along with the plates.
  if (kind == 7) kind = 0;
  if (kind == 8) kind = 1;
  hasPlates = false;
  BreakArmour();
}

void RollingEnemy::Kill() {
  if (IsMiniBoss())
    LargeDeath(7, 12.0f, 1.5f, 15.0f, 1.0f);
  else
    GameEnemy::Kill();
}

void RollingEnemy::Render() {
  if (!g_render) return;
  const XForm2 xf = GetInterpolatedXForm();
  const Vector2 half(2 * radius, 2 * radius);
  using namespace texture_ids;
  auto draw = [&](GameTextureID id) { g_render->DrawQuad(xf, half, color, id, true); };
  auto emissive = [&](GameTextureID id) {
    g_render->BeginEmissive();
    draw(id);
    g_render->EndEmissive();
  };
  // Tests on kind come before the one on hasShell, and what matches none of them, such as kind 4,
  // ends in the last branch.
  if (kind == 3) {
    draw(kRoundBug4);
  } else if (kind == 6) {
    draw(kRoundBug2);
  } else if (kind == 7 || kind == 8) {
    emissive(kind == 7 ? kRoundBug6 : kRoundBug7);
    draw(kind == 7 ? kRoundBug5 : kRoundBug3);
  } else if (kind == 9) {
    draw(kRoundBug8);
    draw(kRoundBug5);
  } else if (hasShell) {
    emissive(canJump ? kRoundBug5Top : kRoundBug3Top);
    draw(canJump ? kRoundBug5 : kRoundBug3);
  } else {
    draw(canJump ? kRoundBug2 : kRoundBug);
  }
  Color eye = enemy::EyeColor(eyePhase, health / maxHealth);
  // The eyes redden as the charge grows: 1.25 s in, they are halfway to red.
  if (jumpStart != GameTimer::NOT_SET)
    eye = TarvikMath::Lerp(eye, Color(1, 0, 0, 1), std::clamp(SecondsSince(jumpStart) / kChargeSeconds, 0.0f, 1.0f));
  // In the last second before a shot this replaces the colour above, and red fades in: with 0.25 s
  // left its alpha is 0.75.
  if (shotTimer.IsSet() && shotTimer.GetTimeLeft() < 1.0f) eye = Color(1, 0, 0, 1 - shotTimer.GetTimeLeft());
  g_render->BeginEmissive();
  g_render->DrawQuad(xf, half, eye, kRoundBugEyes, true);
  g_render->EndEmissive();
}
