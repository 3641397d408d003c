/*
 * Turns trigger pulls into shots and computes the angles at which to launch them. An owner pulls
 * the trigger in every step it wants fire; Update then fires through TryToFire, which checks
 * CanFire, charges timer and ammo, plays the effects and launches the projectile, and afterwards
 * clears the trigger. The aiming functions are static and keep no state: the two that predict
 * estimate the flight time, shift the target by it and hand the result to GetAimAngle, which picks
 * one of the two ballistic solutions.
 */
#include "game/actors/weapon.h"

#include <algorithm>
#include <cmath>

#include "engine/control/game_control_base.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/render/game_particle_emitter.h"
#include "game/actors/projectile.h"

namespace {

Vector2 RotateVector(const Vector2& v, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

}  // namespace

GameWeapon::GameWeapon(const XForm2& local, GameObject* owner_, const GameWeaponDef& def_,
                       const XForm2& muzzle_)
    : GameObject(local, owner_), muzzle(muzzle_), def(def_), owner(owner_) {
  if (owner) collisionGroup = owner->GetCollisionGroup();
}

GameObject* GameWeapon::GetOwner() const { return owner ? owner : parent; }

void GameWeapon::Update() {
  // A weapon banks at most one step of fire time while idle.
  fireTimer = std::min(fireTimer + kFixedStep, kFixedStep);
  if (triggerHeld) {
    // Several shots fit in one step when the period is shorter. With auto-fire, a period of 0.005
    // s and a full bank of 1/58 s, four shots take the timer from 0.0172 to -0.0028, and the debt
    // carries over, so the average rate holds.
    for (int shots = 0; shots < kMaxShotsPerUpdate && TryToFire(); ++shots) {
    }
  }
  if (triggerWasHeld && !triggerHeld) OnTriggerReleased();
  // Saved after firing, because CanFire compares this step's pull with the one before.
  triggerWasHeld = triggerHeld;
  triggerHeld = false;

  if (trailEmitterHandle != 0) {
    GameObject* trail = g_objectGroup.GetObjectFromHandle(trailEmitterHandle);
    if (!trail || trail->IsDestroyed()) {
      trailEmitterHandle = 0;
    } else if (SecondsSince(lastFireTime) > def.firePeriod) {
      trail->Kill();
      trailEmitterHandle = 0;
    }
  }
}

bool GameWeapon::CanFire() {
  return fireTimer >= 0.0f && ammo != 0 && (def.autoFire || !triggerWasHeld);
}

bool GameWeapon::TryToFire() {
  if (!CanFire()) return false;
  lastFireTime = GameTimer::gameTime;
  // Auto-fire keeps the remainder; a single shot throws it away and waits the full period.
  fireTimer = def.autoFire ? fireTimer - def.firePeriod : -def.firePeriod;
  if (ammo > 0) --ammo;
  PlayFireEffects();
  const float offset = TarvikMath::RandomBetween(-def.spread, def.spread);
  XForm2 aimed = worldXForm;
  // Spread turns the weapon frame and the muzzle offset with it, so shots fan out around the
  // weapon's origin, not around the muzzle.
  aimed.angle += offset;
  LaunchProjectile(XForm2::Compose(muzzle, aimed));
  return true;
}

void GameWeapon::PlayFireEffects() {
  if (def.fireSound && g_sound) {
    g_sound->PlaySound(this, def.fireSound, 1.0f, 1.0f, g_soundDefaultFrequencyRandomness);
  }
  if (def.muzzleEffect) new GameParticleEmitter(*def.muzzleEffect, this, muzzle);
  if (def.weaponTrail && trailEmitterHandle == 0) {
    trailEmitterHandle = (new GameParticleEmitter(*def.weaponTrail, this, muzzle))->GetHandle();
  }
}

GameObject* GameWeapon::LaunchProjectile(const XForm2& launch) {
  if (def.isBullet) return new GameBullet(launch, *this);
  return new GameProjectileSolid(*this, launch, g_defaultFriction, g_defaultRestitution);
}

// ---------------------------------------------------------------- aiming

bool GameWeapon::GetBallisticAngles(float v, float g, float x, float y, float& lobAngle,
                                    float& flatAngle) {
  // The two roots of tan(theta) for a launch at speed v through (x, y):
  // tan = (v^2 +- sqrt(v^4 - g (g x^2 + 2 y v^2))) / (g x).
  const float w = v * v;
  const float d = w * w - g * (g * x * x + 2.0f * y * w);
  // Written so that a NaN discriminant is refused as well.
  if (!(d > 0.0f) || g * x == 0.0f) return false;
  const float s = std::sqrt(d);
  float lob = std::atan((w + s) / (g * x));
  float flat = std::atan((w - s) / (g * x));
  // For v = 10, g = 10 and a target 5 to the right at equal height, atan gives 75 and 15 degrees;
  // the two shifts turn them into -15 and -75, measured from straight up.
  if (x > 0.0f) {
    lob -= TarvikMath::PI;
    flat -= TarvikMath::PI;
  }
  lobAngle = lob + TarvikMath::HALF_PI;
  flatAngle = flat + TarvikMath::HALF_PI;
  return true;
}

bool GameWeapon::GetAimAngle(const Vector2& from, const Vector2& to, float speed, float& angle) {
  const Vector2 g = GamePhysics::GetGravity(from);
  // The rotation of the frame whose +y points against gravity.
  const float up = TarvikMath::angleFromXAxis
                       ? std::atan2(-g.y, -g.x) - TarvikMath::HALF_PI
                       : std::atan2(g.x, -g.y);
  const Vector2 delta = RotateVector(to - from, -up);
  float lob = 0.0f;
  float flat = 0.0f;
  if (!GetBallisticAngles(speed, g.Length(), delta.x, delta.y, lob, flat)) return false;
  if (TarvikMath::angleFromXAxis) {
    lob += TarvikMath::HALF_PI;
    flat += TarvikMath::HALF_PI;
  }
  const float direct = Vector2::GetAngle(delta.GetNormalized());
  const float lobOff = std::fabs(TarvikMath::CapAngle(lob - direct));
  const float flatOff = std::fabs(TarvikMath::CapAngle(flat - direct));
  angle = (lobOff < flatOff ? lob : flat) + up;
  return true;
}

bool GameWeapon::GetAimAngleToPlayer(GameObject* shooter, float speed, float& angle) {
  GameObject* player = g_gameControl ? g_gameControl->GetPlayer() : nullptr;
  if (!player || !shooter) return false;
  const Vector2 p = shooter->GetPosWorld();
  const Vector2 target = player->GetPosWorld();
  const Vector2 rel = player->GetVelocity() - shooter->GetVelocity();
  float t = 0.0f;
  // The first pass takes the time to the present position, the second to the position after that
  // time. A player 100 away, receding at 10, with speed 50 gives 2 s, then 2.4 s, and the aim goes
  // to 124.
  for (int i = 0; i < 2; ++i) t = (target - p + rel * t).Length() / speed;
  return GetAimAngle(p, target + rel * t, speed, angle);
}

bool GameWeapon::GetAimAngleToPoint(GameObject* shooter, const Vector2& point, float speed,
                                    float& angle) {
  if (!shooter) return false;
  const Vector2 p = shooter->GetPosWorld();
  const Vector2 v = shooter->GetVelocity();
  float t = 0.0f;
  // The projectile inherits v, so the point is treated as if it moved at -v.
  for (int i = 0; i < 2; ++i) t = (point - p - v * t).Length() / speed;
  return GetAimAngle(p, point - v * t, speed, angle);
}
