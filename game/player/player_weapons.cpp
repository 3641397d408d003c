/*
 * Aims and fires the weapons of the player's car and holds their tuning numbers and particle
 * looks. UpdateTransforms turns a weapon toward whatever ReadAimSource picks; the blaster and the
 * laser then move their heat, charge or intensity in Update before handing over to
 * GameWeapon::Update; LaunchProjectile builds the shot and feeds those levels back. The levels
 * meet in the weapon's def: spread is written before the base update, the blaster's speed and
 * radius before its projectile is built. One further weapon launches objects made by a type's
 * factory instead of projectiles.
 */
#include "game/player/player_weapons.h"

#include <cmath>
#include <cstdio>

#include "engine/control/game_control_base.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_input.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_types.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/terrain/placed_objects.h"
#include "game/actors/explosion.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "game/player/player_projectiles.h"
#include "platform/host.h"

namespace {

// The flame colours of the hit and muzzle effects: red and orange fading
// out toward red and yellow.
const Color kRed(1.0f, 0.0f, 0.0f, 1.0f);
const Color kOrange(1.0f, 0.5f, 0.0f, 1.0f);
const Color kRedOut(1.0f, 0.0f, 0.0f, 0.0f);
const Color kYellowOut(1.0f, 1.0f, 0.0f, 0.0f);

// Blaster heat and charge, per step and per shot.
constexpr float kCoolRate = 0.01f;
// Half the normal rate, so cooling from full heat takes about 200 steps instead of 100.
constexpr float kOverheatedCoolRate = 0.005f;
// A full charge takes about 200 steps at zero heat.
constexpr float kChargeRate = 0.005f;
// Without cooling in between, the sixth shot reaches full heat: 6 * 0.18 = 1.08, clamped to 1.
constexpr float kHeatPerShot = 0.18f;
constexpr float kSpreadPerHeat = 0.25f;
constexpr float kBlasterBaseSpeed = 120.0f;
constexpr float kSpeedPerLongShot = 10.0f;
constexpr float kBaseShotDamage = 10.0f;
constexpr float kChargeDamage = 40.0f;
constexpr float kTrailBaseSize = 0.6f;
// Mining laser levels, per step and per shot.
constexpr float kIntensityDecay = 0.04f;
// Against a decay of 0.04 per step, a shot every second step still gains 0.02, while one every
// third step loses 0.02 and the level sinks.
constexpr float kIntensityPerShot = 0.1f;
constexpr float kSpreadPerIntensity = 0.05f;
constexpr float kSoundRise = 0.1f;
// The level climbs from 0 to 1 in about 10 steps and takes about 50 to fade.
constexpr float kSoundFall = 0.02f;
constexpr float kLaserShotSpeed = 1000.0f;
// The blaster turns this share of the remaining angle each step.
constexpr float kBlasterTurnRate = 0.2f;
// Bisection steps toward the farthest reachable point.
constexpr int kReachSteps = 10;
// Flash lights sit this far ahead of the weapon.
constexpr float kFlashDistance = 10.0f;

bool OnTitleScreen() { return g_gameControl && g_gameControl->IsTitleScreen(); }

// A weapon's local angle is relative to its car, so the aim code subtracts this from a world
// angle. Without an owner the two are equal.
float CarAngle(const GameWeapon& w) {
  const GameObject* car = w.GetOwner();
  return car ? car->GetXFormWorld().angle : 0.0f;
}

// The instant aim of the launcher and the laser: straight at the cursor.
void AimInstantly(GameWeapon& w, bool& padAim) {
  if (!g_input) return;
  Vector2 stick;
  XForm2 local = w.GetXFormLocal();
  // Called after the weapon's world transform is refreshed, because the cursor case measures from
  // the weapon's world position.
  switch (ReadAimSource(padAim, stick, false)) {
    case AimSource::Stick:
      local.angle = Vector2::GetAngle(stick) - CarAngle(w);
      w.SetXFormLocal(local);
      return;
    case AimSource::Hold:
      return;
    case AimSource::Cursor:
      // A cursor direction of 1.0 rad on a car turned by 0.3 gives a local angle of 0.7.
      local.angle =
          Vector2::GetAngle(g_input->GetMouseWorldPosition() - w.GetXFormWorld().GetPosition()) -
          CarAngle(w);
      w.SetXFormLocal(local);
      // The qualified name bypasses the virtual call, which would enter the weapon's own
      // UpdateTransforms and come back here without end. The refresh makes the world angle match
      // the new aim within the same step.
      w.GameObject::UpdateTransforms();
      return;
  }
}

Vector2 AheadOf(const GameObject& o, float distance) {
  return o.GetXFormWorld().GetPosition() + Vector2::FromAngle(o.GetXFormWorld().angle) * distance;
}

}  // namespace

// padAim is the caller's memory between steps and must persist with the weapon or missile.
// stickDirection is written only for Stick, so the other results must not read it.
AimSource ReadAimSource(bool& padAim, Vector2& stickDirection, bool holdAtTakeover) {
  // The stick takes over beyond this length; the mouse takes the aim back
  // when the cursor moves this many pixels in one step.
  constexpr float kStickThreshold = 0.2f;
  constexpr float kMouseTakeover = 5.0f;
  const Vector2 s = g_input->GetGamepadRightStick();
  if (s.Length() > kStickThreshold) {
    stickDirection = s.GetNormalized();
    padAim = true;
    return AimSource::Stick;
  }
  const float moved = g_input->cursorDelta.Length();
  // The two comparisons differ at exactly 5 pixels: with holdAtTakeover the aim is held, without
  // it the cursor takes over. If padAim is already false, even a resting cursor leads.
  if (padAim && (holdAtTakeover ? moved <= kMouseTakeover : moved < kMouseTakeover)) return AimSource::Hold;
  padAim = false;
  return AimSource::Cursor;
}

// ---------------------------------------------------------------- definitions

bool g_playerVelocityAim = true;

// Starting values: PlayerBlaster::LaunchProjectile overwrites the colours, start size and speed in
// the shot's trail emitter.
ParticleSystemDef g_playerBlasterTrail({
    .startColorA = Color(1, 1, 1, 0.5f), .startColorB = Color(0.9f, 0.9f, 0.9f, 0.5f),
    .endColorA = Color(1, 1, 1, 0), .endColorB = Color(0.9f, 0.9f, 0.9f, 0),
    .particleLifetime = 1.0f,
    .startSize = 0.6f,
    .speedRandomness = 1.0f,
    .emitInterval = kFixedStep,
    .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_Additive | ParticleFlag_StripTrail,
});

ParticleSystemDef g_playerBlasterHit({
    .textureId = texture_ids::kSmoke,
    .startColorA = kRed, .startColorB = kOrange,
    .endColorA = kRedOut, .endColorB = kYellowOut,
    .particleLifetime = 0.4f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
    .startSize = 4.0f, .startSizeRandomness = 0.5f, .endSize = 4.0f, .endSizeRandomness = 0.5f,
    .speed = 3.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
    .emitInterval = 0.04f, .emitterLifetime = 0.1f, .spawnRadius = 0.4f,
    .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_Additive,
});

// The smoke grows from 4 to 10 while its alpha falls to 0, and the negative gravity scale lets it
// drift against gravity.
ParticleSystemDef g_playerMissileTrail({
    .textureId = texture_ids::kSmoke,
    .startColorA = Color(1, 1, 1, 0.4f), .startColorB = Color(0.5f, 0.5f, 0.5f, 0.4f),
    .endColorA = Color(1, 1, 1, 0), .endColorB = Color(0.5f, 0.5f, 0.5f, 0),
    .particleLifetime = 1.2f, .particleLifetimeRandomness = 0.2f, .fadeInFraction = 0.1f,
    .startSize = 4.0f, .startSizeRandomness = 0.2f, .endSize = 10.0f, .endSizeRandomness = 0.2f,
    .speed = 1.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.2f,
    .gravityScale = -0.01f, .emitInterval = 0.04f, .spawnRadius = 1.0f,
    .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_Shadow,
});

ParticleSystemDef g_playerMissileHit({
    .textureId = texture_ids::kSmoke,
    .startColorA = kRed, .startColorB = kOrange,
    .endColorA = kRedOut, .endColorB = kYellowOut,
    .particleLifetime = 0.6f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
    .startSize = 13.0f, .startSizeRandomness = 0.5f, .endSize = 13.0f, .endSizeRandomness = 0.5f,
    .speed = 3.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
    .emitInterval = 0.03f, .emitterLifetime = 0.1f, .spawnRadius = 0.4f,
    .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_Additive,
});

// The fade-in of 0.2 is written by the first DigGun.
ParticleSystemDef g_digGunTrail({
    .startColorA = Color(1, 0.1f, 0.1f, 1), .startColorB = Color(1, 0.1f, 0.1f, 1),
    .endColorA = Color(1, 0.1f, 0.1f, 0), .endColorB = Color(1, 0.1f, 0.1f, 0),
    .particleLifetime = 0.3f,
    .endSize = 1.0f,
    .speedRandomness = 1.0f,
    .emitInterval = kFixedStep,
    .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_CameraMotion | ParticleFlag_Additive | ParticleFlag_StripTrail,
});

ParticleSystemDef g_digGunHit({
    .textureId = texture_ids::kDot,
    .startColorA = Color(1, 0.1f, 0.1f, 0.4f), .startColorB = Color(1, 0.1f, 0.1f, 0.4f),
    .endColorA = Color(1, 0.1f, 0.1f, 0), .endColorB = Color(1, 0.1f, 0.1f, 0),
    .particleLifetime = 0.3f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
    .startSize = 3.0f, .startSizeRandomness = 0.5f, .endSize = 6.0f, .endSizeRandomness = 0.5f,
    .speed = 3.0f, .speedRandomness = 1.0f, .spin = 4.0f, .spinRandomness = 0.5f,
    .emitInterval = 0.04f, .emitterLifetime = 0.1f, .spawnRadius = 0.4f,
    .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
    .flags = ParticleFlag_Additive,
});

// Speed, radius and spread hold only until the weapon rewrites them in its own copy: spread in
// Update, the other two at a launch.
const GameWeaponDef g_playerBlasterDef = {
    .firePeriod = 0.2f, .damage = 10.0f, .speed = 120.0f, .radius = 1.0f, .spread = 0.2f,
    .autoFire = true,
    .fireSound = sound_ids::kPlayerBlasterFire,
    .projectileTrail = &g_playerBlasterTrail, .hitEffect = &g_playerBlasterHit,
};

const GameWeaponDef g_playerMissileDef = {
    .firePeriod = 0.5f, .damage = 50.0f, .speed = 40.0f, .radius = 1.5f, .spread = 0.01f,
    .fireSound = sound_ids::kRocketShot,
    .projectileTrail = &g_playerMissileTrail, .hitEffect = &g_playerMissileHit,
};

// The period allows about 30 shots per second. The spread is left out because DigGun::Update
// writes it from the intensity.
const GameWeaponDef g_digGunDef = {
    .firePeriod = 0.0333f, .speed = 1000.0f, .radius = 0.5f,
    .autoFire = true, .isBullet = true,
    .projectileTrail = &g_digGunTrail, .hitEffect = &g_digGunHit,
};

// ---------------------------------------------------------------- PlayerBlaster

PlayerBlaster::PlayerBlaster(const XForm2& local, GameObject* owner)
    : GameWeapon(local, owner, g_playerBlasterDef, XForm2()) {}

// The order matters: cooling comes first, so charging can begin in the very step the heat reaches
// zero, and the base update comes last, so a shot fired there uses this step's spread.
void PlayerBlaster::Update() {
  heat = TarvikMath::Saturate(heat - (overheated ? kOverheatedCoolRate : kCoolRate));
  // The lock opens at zero heat, not just below the limit, so an overheated blaster has to cool
  // down completely before CanFire lets it shoot.
  if (heat <= 0.0f) overheated = false;
  // The exact comparison with zero works because Saturate clamps the heat to 0.
  if (!OnTitleScreen() && heat == 0.0f && charge < 1.0f) {
    charge += kChargeRate;
    if (charge >= 1.0f) {
      charge = 1.0f;
      // Heard once per charge: at 1 the enclosing test fails until a shot resets the charge.
      if (g_sound) g_sound->PlaySound(this, sound_ids::kBlasterCharge, 1.0f, 1.0f, 0.0f);
    }
  }
  // A heat of 0.4 gives a spread of 0.1; a cold blaster has none.
  def.spread = kSpreadPerHeat * heat;
  GameWeapon::Update();
}

// The base call comes first because the aim below reads worldXForm, which must already follow the
// car's movement.
void PlayerBlaster::UpdateTransforms() {
  GameObject::UpdateTransforms();
  if (!g_input) return;
  Vector2 stick;
  switch (ReadAimSource(padAim, stick, false)) {
    case AimSource::Stick:
      // Adds a fifth of the remaining angle, so the turn slows as it closes in: 1.0 rad left
      // becomes 0.8, then 0.64.
      localXForm.angle +=
          kBlasterTurnRate * TarvikMath::CapAngle(Vector2::GetAngle(stick) - CarAngle(*this) - localXForm.angle);
      return;
    case AimSource::Hold:
      return;
    case AimSource::Cursor:
      break;
  }
  const Vector2 target = g_input->GetMouseWorldPosition();
  const Vector2 from = worldXForm.GetPosition();
  static ConsoleVariable s_playerVelocityAimVar("playerVelocityAim", g_playerVelocityAim);
  // Yields false when no angle carries a shot of def.speed to q. With velocity aim on, the owner
  // is passed so its motion counts; otherwise the arc starts at the weapon.
  auto solve = [&](const Vector2& q, float& angle) {
    return g_playerVelocityAim ? GetAimAngleToPoint(GetOwner(), q, def.speed, angle)
                               : GetAimAngle(from, q, def.speed, angle);
  };
  float a = 0.0f;
  if (!solve(target, a)) {
    // The farthest reachable point on the line toward the cursor.
    Vector2 nearPoint = from;
    Vector2 farPoint = target;
    // Bisection: farPoint stays a point that failed, and nearPoint is the weapon's position or a
    // point that succeeded. Ten halvings leave 1/1024 of the distance, so for a cursor 512 away
    // the result is within 0.5.
    for (int i = 0; i < kReachSteps; ++i) {
      const Vector2 m = nearPoint + (farPoint - nearPoint) / 2.0f;
      float scratch = 0.0f;
      if (solve(m, scratch)) {
        nearPoint = m;
      } else {
        farPoint = m;
      }
    }
    // Solving again fetches the angle, since the loop threw its angles away. It can fail when no
    // midpoint was reachable and nearPoint never left the weapon; then the aim is the straight
    // line from the car to the cursor.
    if (!solve(nearPoint, a)) {
      const GameObject* car = GetOwner();
      a = Vector2::GetAngle(target - (car ? car->GetXFormWorld().GetPosition() : from));
    }
  }
  localXForm.angle += kBlasterTurnRate * TarvikMath::CapAngle(a - CarAngle(*this) - localXForm.angle);
  // Brings the world transform in line with the angle just changed; the qualified call avoids
  // re-entering this method.
  GameObject::UpdateTransforms();
}

// Heat goes up first, so the trail colour below already includes this shot. The charge is cleared
// near the end, because radius, colours, trail size and damage are all taken from it.
GameObject* PlayerBlaster::LaunchProjectile(const XForm2& launch) {
  heat = TarvikMath::Saturate(heat + kHeatPerShot);
  // The second test keeps the smoke and the sound to the moment of overheating. The flag set below
  // blocks CanFire until Update has cooled the heat to 0.
  if (heat >= 1.0f && !overheated) {
    static const ParticleSystemDef overheatSmoke({
        .textureId = texture_ids::kSmoke,
        .startColorA = Color(1, 1, 1, 0.2f), .startColorB = Color(0.8f, 0.8f, 0.8f, 0.2f),
        .endColorA = Color(1, 1, 1, 0), .endColorB = Color(0.8f, 0.8f, 0.8f, 0),
        .particleLifetime = 1.0f, .particleLifetimeRandomness = 0.25f, .fadeInFraction = 0.1f,
        .startSize = 4.0f, .startSizeRandomness = 0.25f, .endSize = 8.0f, .endSizeRandomness = 0.25f,
        .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.25f,
        .gravityScale = -0.1f, .emitInterval = 0.05f, .emitterLifetime = 2.0f, .spawnRadius = 2.0f,
        .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
    });
    new GameParticleEmitter(overheatSmoke, this, XForm2(10.0f, 0.0f, 0.0f));
    overheated = true;
    if (g_sound) {
      g_sound->PlaySound(this, sound_ids::kOverheat, 1.0f, 1.0f, g_soundDefaultFrequencyRandomness);
    }
  }
  GamePlayer* player = g_player;
  const int longShots = player ? player->longShotCount : 0;
  // Three long-shot upgrades give 150. The aim solver reads the same field, so later aiming
  // follows the new speed.
  def.speed = kBlasterBaseSpeed + kSpeedPerLongShot * static_cast<float>(longShots);
  // Between 1 uncharged and 2 at full charge. Speed and radius must be set before the projectile
  // is constructed from this weapon.
  def.radius = charge + 1.0f;

  PlayerBlasterProjectile* p = new PlayerBlasterProjectile(*this, launch);
  p->SetLinearDamping(0.0f);

  const float c = TarvikMath::Saturate(charge);
  if (GameParticleEmitter* trail = p->GetTrailEmitter()) {
    ParticleSystemDef& d = trail->GetDef();
    const Color startA(1, 1, 0, 0.8f), startB(1, 0.6f, 0, 0.8f);
    const Color endA(1, 1, 0, 0), endB(1, 0.6f, 0, 0);
    // Charge builds only at zero heat and a shot clears it, so a charged shot is one fired from a
    // cold blaster. It blends toward white by charge; the others blend toward red by heat.
    const bool charged = charge > 0.0f;
    const Color toStart = charged ? Color(1, 1, 1, 1) : Color(1, 0, 0, 1);
    const Color toEnd = charged ? Color(1, 1, 1, 0) : Color(1, 0, 0, 0);
    // The factor makes the trail fully red slightly before overheating, from a heat of about 0.91.
    const float t = charged ? c : TarvikMath::Saturate(1.1f * heat);
    d.startColorA = TarvikMath::Lerp(startA, toStart, t);
    d.startColorB = TarvikMath::Lerp(startB, toStart, t);
    d.endColorA = TarvikMath::Lerp(endA, toEnd, t);
    d.endColorB = TarvikMath::Lerp(endB, toEnd, t);
    d.startSize = kTrailBaseSize * (1.0f + charge);
    d.speed = static_cast<float>(longShots);
  }
  // Half a charge gives 10 + 40 * 0.5 = 30, a full one 50.
  p->damage = kBaseShotDamage + kChargeDamage * c;

  if (g_lightEnable) {
    Color flash(1, 1, 1, 1);
    if (GameParticleEmitter* trail = p->GetTrailEmitter()) {
      flash = TarvikMath::RandomColor(trail->GetDef().startColorA, trail->GetDef().startColorB);
    }
    // The trail colours are partly transparent, but the flash is wanted at full alpha.
    flash.a = 1.0f;
    SpawnFlash(XForm2(AheadOf(*this, kFlashDistance), 0.0f), nullptr, flash, 150.0f, 10.0f, 0.1f, false);
  }

  static const ParticleSystemDef muzzleFlash({
      .textureId = texture_ids::kSmoke,
      .startColorA = kRed, .startColorB = kOrange,
      .endColorA = kRedOut, .endColorB = kYellowOut,
      .particleLifetime = 0.2f, .particleLifetimeRandomness = 0.1f,
      .startSize = 5.0f, .startSizeRandomness = 0.1f, .endSize = 2.0f, .endSizeRandomness = 0.1f,
      .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.1f,
      .emitInterval = 0.005f, .emitterLifetime = 0.02f, .spawnRadius = 1.0f,
      .particleAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive,
  });
  new GameParticleEmitter(muzzleFlash, this, XForm2(12.0f, 0.0f, 0.0f));

  if (player) player->lastShotTime = GameTimer::gameTime;
  charge = 0.0f;
  // A -trace run's record of where each shot was aimed, so that a scripted
  // run can tell a missed aim from a shot that did not do its work.
  platform::Host& host = platform::GetHost();
  if (host.IsTracing() && g_input) {
    const Vector2 aim = g_input->GetMouseWorldPosition();
    char line[96];
    std::snprintf(line, sizeof line, "BlasterShot gameTime=%d aim=%.3f,%.3f", GameTimer::gameTime, aim.x, aim.y);
    host.TraceLine(line);
  }
  return p;
}

// ---------------------------------------------------------------- PlayerMissile

PlayerMissile::PlayerMissile(const XForm2& local, GameObject* owner)
    : GameWeapon(local, owner, g_playerMissileDef, XForm2()) {}

void PlayerMissile::UpdateTransforms() {
  GameObject::UpdateTransforms();
  AimInstantly(*this, padAim);
}

// The stock is tested before the base rule, and without a player the launcher cannot fire.
bool PlayerMissile::CanFire() {
  GamePlayer* player = g_player;
  return player && player->missiles > 0 && GameWeapon::CanFire();
}

GameObject* PlayerMissile::LaunchProjectile(const XForm2& launch) {
  GamePlayer* player = g_player;
  // Repeats the stock test so that a launch made without CanFire cannot take the count below zero.
  if (player && player->missiles > 0) --player->missiles;
  PlayerMissileProjectile* p = new PlayerMissileProjectile(*this, launch);
  p->SetLinearDamping(0.0f);
  SpawnFlash(XForm2(AheadOf(*this, kFlashDistance), 0.0f), nullptr, Color(1, 0.95f, 0.9f, 1), 150.0f, 15.0f, 0.3f,
             false);
  static const ParticleSystemDef muzzleFlash({
      .textureId = texture_ids::kSmoke,
      .startColorA = kRed, .startColorB = kOrange,
      .endColorA = kRedOut, .endColorB = kYellowOut,
      .particleLifetime = 0.3f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
      .startSize = 7.0f, .startSizeRandomness = 0.5f, .endSize = 7.0f, .endSizeRandomness = 0.5f,
      .speed = 3.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
      .emitInterval = 0.04f, .emitterLifetime = 0.1f, .spawnRadius = 0.4f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive,
  });
  new GameParticleEmitter(muzzleFlash, this, XForm2(10.0f, 0.0f, 0.0f));
  return p;
}

// ---------------------------------------------------------------- DigGun

DigGun::DigGun(const XForm2& local, GameObject* owner)
    : GameWeapon(local, owner, g_digGunDef, XForm2()) {
  // g_digGunDef points at this shared definition, so the value reaches it even though the base
  // class was constructed first. Repeating the write for another gun changes nothing.
  g_digGunTrail.fadeInFraction = 0.2f;
  // Starts with alpha 0 and stays dark until Update sets the alpha from the sound level.
  laserLight = new GameLight(XForm2(10.0f, 0.0f, 0.0f), this, Color(1, 0.5f, 0.5f, 0), 80.0f, true);
  laserLight->overbright = 15.0f;
  laserLight->halo = 10.0f;
}

DigGun::~DigGun() {
  // The id may outlast its sound, so it is looked up before stopping.
  if (g_sound && g_sound->FindHandle(laserSound)) g_sound->StopLoopingSound(laserSound);
  laserSound = 0;
}

void DigGun::UpdateTransforms() {
  GameObject::UpdateTransforms();
  const GameObject* car = GetOwner();
  // On any other owner the gun keeps the local angle it was given.
  if (car && car->IsPlayer()) AimInstantly(*this, padAim);
}

void DigGun::Update() {
  intensity = TarvikMath::Saturate(intensity - kIntensityDecay);
  def.spread = kSpreadPerIntensity * intensity;
  // triggerWasHeld keeps the level rising for a step in which the trigger is no longer held but
  // was before.
  soundLevel = TarvikMath::Saturate(triggerHeld || triggerWasHeld ? soundLevel + kSoundRise
                                                                  : soundLevel - kSoundFall);
  const float t = static_cast<float>(GameTimer::gameTime) / 1000.0f;
  if (laserLight) {
    // At full sound level the alpha swings between 0.5 and 0.9, about three times a second; it
    // fades with the sound.
    laserLight->color = Color(1, 0.5f, 0.5f, (0.2f * std::sin(20.0f * t) + 0.7f) * soundLevel);
  }
  if (g_sound) {
    // A failed lookup, as on the first step, starts the sound and stores its id in laserSound, so
    // later steps can find and update it. This happens whether or not the trigger is held.
    if (GameSoundHandle* handle = g_sound->FindHandle(laserSound)) {
      GameSoundHandle::Update(handle, this, soundLevel, 0.8f * std::sqrt(soundLevel));
    } else {
      g_sound->PlaySound(this, sound_ids::kDigGun, 0.0f, 1.0f, 0.0f, &laserSound);
    }
  }
  GameWeapon::Update();
}

GameObject* DigGun::LaunchProjectile(const XForm2& launch) {
  DigGunProjectile* p = new DigGunProjectile(*this, launch);
  p->SetLinearDamping(0.0f);
  // Set after construction so that the shot leaves exactly along the launch angle at this speed;
  // without gravity and damping it keeps to a straight line.
  p->SetVelocity(Vector2::FromAngle(launch.angle) * kLaserShotSpeed);
  p->SetHasGravity(false);
  // Widens the spread from the next Update on, up to 0.05 at full intensity.
  intensity = TarvikMath::Saturate(intensity + kIntensityPerShot);
  if (GamePlayer* player = g_player) player->lastShotTime = GameTimer::gameTime;
  return p;
}

// ---------------------------------------------------------------- ObjectSpawnerWeapon

ObjectSpawnerWeapon::ObjectSpawnerWeapon(const XForm2& local, GameObject* owner,
                                         const GameWeaponDef& def, const XForm2& muzzle,
                                         int objectType_, const Vector2& objectSize_,
                                         int objectAttribute_)
    : GameWeapon(local, owner, def, muzzle),
      objectType(objectType_),
      objectSize(objectSize_),
      objectAttribute(objectAttribute_) {}

// The launch is written up as a placed-object record, so the factory builds the object as it would
// one from a level. The attribute travels as text, cut to the field's size if too long.
GameObject* ObjectSpawnerWeapon::LaunchProjectile(const XForm2& launch) {
  GameObjectStub stub;
  stub.type = objectType;
  stub.x = launch.x;
  stub.y = launch.y;
  stub.angle = launch.angle;
  stub.sx = objectSize.x;
  stub.sy = objectSize.y;
  std::snprintf(stub.text, sizeof(stub.text), "%d", objectAttribute);
  stub.handle = 0;
  GameObject* object = stub.GetObjectTypeInfo().Create(stub);
  // Objects without a physics body stay where they were created, as there is nothing to give a
  // velocity to.
  if (object && object->GetPhysicsBody()) {
    object->SetVelocity(Vector2::FromAngle(launch.angle) * def.speed);
  }
  return object;
}
