// The player's per-step control and its drawing. The update turns input into
// physics: a throttle and a four-step gearbox on the two axle motors, brakes,
// tilt and self-righting, a low-speed push, jumps along the ground normal,
// the jump boosters, the weapons' triggers, the headlight, the trail and
// dust, two looping sounds, lava, water splashes, slow healing and the
// heartbeat. The driving constants are console variables registered the
// first time the update reaches them.
#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/control/game_control_base.h"
#include "engine/core/console_variable.h"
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
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "game/player/player_weapons.h"

using TarvikMath::Lerp;
using TarvikMath::Percent;

namespace {

// Game actions of the car.
constexpr int kActionBrake = 48;
constexpr int kActionForward = 49;
constexpr int kActionBack = 50;
constexpr int kActionJump = 51;
constexpr int kActionBlaster = 53;
constexpr int kActionMissile = 54;
constexpr int kActionMiningLaser = 55;



// Gear ratios of gears 0-3 and the horizontal speeds where each ends.
constexpr float kGearRatios[4] = {3.0f, 2.0f, 1.0f, 0.5f};
constexpr float kGearTopSpeeds[3] = {60.0f, 100.0f, 130.0f};
// Booster fuel spent per step: about 83 steps of boost per refill.
constexpr float kBoosterFuelPerStep = 0.012f;
// Contact older than this (seconds) no longer counts as touching.
constexpr float kContactWindow = 0.1f;

// The aim follows the right stick once it leaves its centre, the mouse once
// the cursor moves; the mouse at start.
bool s_padAim = false;

bool Held(int action) { return g_input && g_input->actions[action].held; }
// Held, or pressed within this step: a click that went down and up between
// two steps (at a low frame rate) still counts, once.
bool HeldOrPressed(int action) {
  return g_input && (g_input->actions[action].held || g_input->actions[action].pressed);
}

// The gear for a horizontal speed: 0 up to 60, 1 to 100, 2 to 130, then 3.
int GearFor(float vx) {
  const float s = std::fabs(vx);
  int g = 0;
  while (g < 3 && s > kGearTopSpeeds[g]) ++g;
  return g;
}

bool IsTileKindAt(const Vector2& p, int kind) {
  if (!g_terrain) return false;
  const int set = g_terrain->GetTileSetAtPos(p, 0);
  return g_tileSets[set].kind == kind;
}

// The speed caps, console variables registered when the update first
// reaches them (the dust reads the speed cap before the caps apply).
float MaxSpeed() {
  static float s_maxSpeed = 2000.0f;
  static ConsoleVariable s_maxSpeedVar("maxSpeed", s_maxSpeed);
  return s_maxSpeed;
}
float MaxAngularSpeed() {
  static float s_maxAngularSpeed = 10.0f;
  static ConsoleVariable s_maxAngularSpeedVar("maxAngularSpeed", s_maxAngularSpeed);
  return s_maxAngularSpeed;
}

// A looping sound of the car: started when its handle is missing (a reset
// stops every sound), updated otherwise.
void KeepLooping(GamePlayer* player, GameSoundId id, int& handle, float frequency, float volume) {
  if (!g_sound) return;
  if (GameSoundHandle* h = g_sound->FindHandle(handle)) {
    GameSoundHandle::Update(h, player, frequency, volume);
  } else {
    g_sound->PlaySound(player, id, 1.0f, 1.0f, 0.0f, &handle);
  }
}

}  // namespace

void GamePlayer::Update() {
  // Nothing to drive without a whole, living car, nor in the editor.
  if (!IsCarBuilt() || (g_gameControl && g_gameControl->IsEditorMode()) || health <= 0.0f) return;
  PlayerBlaster* blaster = static_cast<PlayerBlaster*>(weapon);
  ShadeLights(blaster);
  AimHeadlight(blaster);
  // The title screen shows the car with its lights, but it does not drive.
  if (g_gameControl && g_gameControl->IsTitleScreen()) return;
  if (RunKillCommand()) return;
  ApplyCheats();

  Vector2 ground = CurrentGroundNormal();
  const float air = AirTime();
  const Vector2 leftStick = g_input ? g_input->GetGamepadLeftStick() : Vector2();
  const float t = UpdateThrottle(leftStick);
  const Vector2 v = GetVelocity();
  DriveAxles(t, v);
  Brake(t, v, air, leftStick);
  TiltPushAndRight(t, v);
  PlayRollingSound();
  ShadeDust(air);
  const bool jump = JumpHeld(leftStick);
  StartJump(ground, air, jump);
  DriveJump(jump);
  CapAngularSpeed(MaxAngularSpeed());
  CapSpeed(MaxSpeed());
  PullTriggers();
  BurnInLava();
  SplashOnWaterChange();
  HealAndBeat();
}

// The lights darken right after a shot and redden with the heat.
void GamePlayer::ShadeLights(PlayerBlaster* blaster) {
  const float f = lastShotTime == GameTimer::NOT_SET ? 1.0f : Percent(0.11f, 1.5f, SecondsSince(lastShotTime));
  Color headColor(1, 1, 1, f);
  if (blaster && blaster->IsOverheated()) {
    const float h = blaster->GetHeat();
    headColor = h < 0.25f ? Lerp(Color(1, 1, 1, f), Color(1, 1, 0, f), 4.0f * h)
                          : Lerp(Color(1, 1, 0, f), Color(1, 0, 0, f), Percent(0.25f, 1.0f, h));
  }
  Color glowColor(1, 1, 1, 0.1f * f);
  if (!g_enablePlayerLights) headColor = glowColor = Color(1, 1, 1, 0);
  if (headlight) headlight->color = headColor;
  if (glowLight) glowLight->color = glowColor;
}

// The headlight sits at the gun's muzzle and points where the aim leads.
void GamePlayer::AimHeadlight(PlayerBlaster* blaster) {
  if (g_input) {
    if (g_input->GetGamepadRightStick().Length() > 0.2f) s_padAim = true;
    if (g_input->cursorDelta.x != 0.0f || g_input->cursorDelta.y != 0.0f) s_padAim = false;
  }
  if (headlight && blaster) {
    const XForm2& gun = blaster->GetXFormLocal();
    float angle = gun.angle;
    if (!s_padAim && g_input) {
      angle = Vector2::GetAngle(g_input->GetMouseWorldPosition() - worldXForm.GetPosition()) - worldXForm.angle;
    }
    headlight->SetXFormLocal(XForm2(XForm2::TransformPoint(Vector2(9, 0), gun), angle));
  }
}

// The "kill" console variable destroys the car once; true when it did.
bool GamePlayer::RunKillCommand() {
  static bool s_kill = false;
  static ConsoleVariable s_killVar("kill", s_kill);
  if (!s_kill) return false;
  ApplyDamage(10000.0f, nullptr, 0);
  s_kill = false;
  return true;
}

void GamePlayer::ApplyCheats() {
  if (g_godModeCheat) {
    maxHealth = 1000.0f;
    if (health < 100.0f) health = 100.0f;
    missiles = maxMissiles = 100;
    hasMiningLaser = true;
  }
  if (g_digGunCheat) hasMiningLaser = true;
  if (g_longShotCheat != 0) longShotCount = g_longShotCheat;
  if (g_jumpBoostCheat) hasJumpBoosters = true;
  if (g_bounceShotCheat != 0) bounceCount = g_bounceShotCheat;
  if (g_missilesCheat && missiles == 0) missiles = maxMissiles = 10;
}

// The ground normal from the wheels touching now, else the hull's.
Vector2 GamePlayer::CurrentGroundNormal() const {
  Vector2 n;
  bool wheelRecent = false;
  for (const CarWheel* w : {leftWheel, rightWheel}) {
    if (w->lastContactTime != GameTimer::NOT_SET && SecondsSince(w->lastContactTime) < kContactWindow) {
      n += w->contactNormal;
    }
    // An unset stamp reads 0 and counts as recent: a fresh car keeps (0, 1).
    if (SecondsSince(w->lastContactTime) < kContactWindow) wheelRecent = true;
  }
  if (!wheelRecent) n = hullContactNormal;
  n.Normalize();
  return n;
}

// Seconds since the hull or a wheel last touched anything.
float GamePlayer::AirTime() const {
  float a = SecondsSince(lastHullContactTime);
  for (const CarWheel* w : {leftWheel, rightWheel}) {
    if (w->lastContactTime != GameTimer::NOT_SET) a = std::min(a, SecondsSince(w->lastContactTime));
  }
  return a;
}

// The keys ramp the throttle, the stick sets it, and it dies away when
// neither is held.
float GamePlayer::UpdateThrottle(const Vector2& leftStick) {
  float t = throttle;
  const bool back = Held(kActionBack);
  const bool forward = Held(kActionForward);
  if (back && !forward) {
    t = std::min(t - 0.05f, 0.0f);
  } else if (forward && !back) {
    t = std::max(t + 0.05f, 0.0f);
  } else if (std::fabs(leftStick.x) > 0.0f) {
    t = leftStick.x;
  } else {
    t *= 0.9f;
    if (t < 0.01f) t = 0.0f;
  }
  t = std::clamp(t, -1.0f, 1.0f);
  throttle = t;
  return t;
}

std::array<b2RevoluteJoint*, 2> GamePlayer::Axles() const { return {leftWheel->GetAxle(), rightWheel->GetAxle()}; }

// The gearbox: the gear follows the horizontal speed and trades the motors'
// speed for torque.
void GamePlayer::DriveAxles(float t, const Vector2& v) {
  static float s_engineSpeed = 100.0f;
  static ConsoleVariable s_engineSpeedVar("playerEngineSpeed", s_engineSpeed);
  static float s_engineTorque = 50000.0f;
  static ConsoleVariable s_engineTorqueVar("playerEngineTorque", s_engineTorque);
  const int g = GearFor(v.x);
  gear = static_cast<float>(g);
  const float ratio = kGearRatios[g];
  for (b2RevoluteJoint* axle : Axles()) {
    if (!axle) continue;
    axle->EnableMotor(true);
    axle->SetMotorSpeed(-t * s_engineSpeed / ratio);
    axle->SetMaxMotorTorque(std::fabs(t * s_engineTorque * ratio));
  }
}

// The brake key or the stick held down brakes and presses the car to the
// ground; a throttle against the rolling direction on the ground stops the
// wheels first.
void GamePlayer::Brake(float t, const Vector2& v, float air, const Vector2& leftStick) {
  static float s_brakeTorque = 90000.0f;
  static ConsoleVariable s_brakeTorqueVar("playerBrakeTorque", s_brakeTorque);
  const bool brakeAction = Held(kActionBrake);
  if (brakeAction || leftStick.y < -0.3f) {
    for (b2RevoluteJoint* axle : Axles()) {
      if (!axle) continue;
      axle->SetMotorSpeed(Lerp(0.0f, 0.1f * axle->GetMotorSpeed(), std::fabs(t)));
      axle->EnableMotor(true);
      axle->SetMaxMotorTorque(std::fabs(s_brakeTorque));
    }
    const float k = brakeAction ? 1.0f : Percent(-0.3f, -0.9f, leftStick.y);
    ApplyAcceleration(Vector2::FromAngle(worldXForm.angle + TarvikMath::PI * 0.5f) * (-100.0f * k));
  } else if (air < kContactWindow && ((t > 0.0f && v.x < -5.0f) || (t < 0.0f && v.x > 5.0f))) {
    for (b2RevoluteJoint* axle : Axles()) {
      if (!axle) continue;
      axle->SetMotorSpeed(0.0f);
      axle->EnableMotor(true);
      axle->SetMaxMotorTorque(std::fabs(s_brakeTorque));
    }
  }
}

// The throttle tilts the car in the air and pushes it at low speed; a
// steady torque turns it back upright.
void GamePlayer::TiltPushAndRight(float t, const Vector2& v) {
  static float s_maxAngularAcceleration = 8.0f;
  static ConsoleVariable s_maxAngularAccelerationVar("maxCarAngularAcceleration", s_maxAngularAcceleration);
  if (SecondsSince(lastHullContactTime) > kContactWindow) ApplyAngularAcceleration(-t * s_maxAngularAcceleration);

  static float s_maxAcceleration = 100.0f;
  static ConsoleVariable s_maxAccelerationVar("maxCarAcceleration", s_maxAcceleration);
  static float s_maxAccelerationSpeed = 80.0f;
  static ConsoleVariable s_maxAccelerationSpeedVar("maxCarAccelerationSpeed", s_maxAccelerationSpeed);
  ApplyAcceleration(Vector2(t * Percent(s_maxAccelerationSpeed, 0.0f, std::fabs(v.x)) * s_maxAcceleration, 0.0f));

  ApplyAngularAcceleration(-20.0f * Vector2::FromAngle(worldXForm.angle).y);
}

// The rolling sound rises in pitch and volume with the motors' mean speed.
void GamePlayer::PlayRollingSound() {
  float meanMotorSpeed = 0.0f;
  for (b2RevoluteJoint* axle : Axles()) meanMotorSpeed += axle ? axle->GetMotorSpeed() * 0.5f : 0.0f;
  const float m = std::fabs(meanMotorSpeed);
  KeepLooping(this, sound_ids::kRoll, rollSound, 1.0f + Percent(0.0f, 100.0f, m),
              Lerp(0.3f, 0.7f, Percent(0.0f, 30.0f, m)));
}

// Dust thickens with speed and thins out in the air; none under water. A
// speed cap of 0 or less reads as a standstill cap.
void GamePlayer::ShadeDust(float air) {
  const float maxSpeed = MaxSpeed();
  const float speed = GetSpeed();
  const float speedPart = maxSpeed > 0.0f ? TarvikMath::Saturate(speed / maxSpeed) : (speed > 0.0f ? 1.0f : 0.0f);
  const float dustAlpha = (inWater ? 0.0f : 0.3f * speedPart) * Percent(0.6f, 0.0f, air);
  if (dustEmitter) {
    dustEmitter->GetDef().startColorA.a = dustAlpha;
    dustEmitter->GetDef().startColorB.a = dustAlpha;
  }
}

// The jump key, the left trigger, or on a digital pad the stick pushed up.
bool GamePlayer::JumpHeld(const Vector2& leftStick) const {
  bool jump = Held(kActionJump) || (g_input && g_input->GetGamepadLeftTrigger() > 0.0f);
  if (g_input && g_input->IsDigitalGamepad()) jump = Held(kActionJump) || leftStick.y > 0.5f;
  return jump;
}

// Standing on upward ground refuels the boosters and lets a jump start,
// half a second after the last.
void GamePlayer::StartJump(Vector2 ground, float air, bool jump) {
  // The hull's contact serves when the wheels have no upward ground.
  float up = ground.y;
  if (up <= 0.5f && SecondsSince(lastHullContactTime) < kContactWindow && hullContactNormal.y > 0.5f) {
    ground = hullContactNormal;
    up = ground.y;
  }
  if (air == 0.0f && up > 0.5f) boosterFuel = 1.0f;
  if (jump && (lastJumpTime == GameTimer::NOT_SET || SecondsSince(lastJumpTime) > 0.5f) && up > 0.5f &&
      air < kContactWindow) {
    jumpDirection = (ground + Vector2(0, 3)).Normalize();
    lastJumpTime = GameTimer::gameTime;
    if (g_sound) g_sound->PlaySound(this, sound_ids::kJump, 1.0f, 1.0f, g_soundDefaultFrequencyRandomness);
    SetVelocity(Vector2(GetVelocity().x, 0.0f));
  }
}

// The jump drives for 0.3 s while held, pushing off what the car stands on;
// after it the boosters lift while fuel lasts. The flame trail and the
// booster sound follow.
void GamePlayer::DriveJump(bool jump) {
  static float s_jumpAccel = 1200.0f;
  static ConsoleVariable s_jumpAccelVar("jumpAccel", s_jumpAccel);
  static float s_boostAccel = 700.0f;
  static ConsoleVariable s_boostAccelVar("boostAccel", s_boostAccel);
  float flame = 0.0f;
  bool boosting = false;
  const float e = SecondsSince(lastJumpTime);
  if (lastJumpTime != GameTimer::NOT_SET && e < 0.3f && jump) {
    const float k = 1.0f - e / 0.3f;
    flame = k;
    ApplyAcceleration(jumpDirection * (k * s_jumpAccel));
    const Vector2 p = worldXForm.GetPosition();
    GameObject* ground = g_physics ? g_physics->Raycast(p, p - jumpDirection * 25.0f, nullptr, this, true) : nullptr;
    if (ground && ground->GetTeam() == GameTeam_None) {
      ground->ApplyForceAtPoint(-jumpDirection * (k * s_jumpAccel * GetMass()), p);
    }
  } else if (hasJumpBoosters && boosterFuel > 0.0f && jump) {
    boosting = true;
    flame = 1.0f;
    ApplyAcceleration(Vector2(0.0f, s_boostAccel * Percent(100.0f, 0.0f, GetVelocity().y)));
    boosterFuel -= kBoosterFuelPerStep;
  }

  if (trailEmitter) {
    ParticleSystemDef& def = trailEmitter->GetDef();
    def.startColorA.a = flame;
    def.startColorB.a = flame;
    def.speed = flame == 0.0f ? 0.0f : 14.0f + 8.0f * flame;
  }
  KeepLooping(this, sound_ids::kJumpBoost, boostSound, 1.0f, boosting ? 0.85f : 0.0f);
}

// The triggers; the weapons fire in their own updates. The mining laser and
// the missiles hold the blaster back.
void GamePlayer::PullTriggers() {
  const float rightStick = g_input ? g_input->GetGamepadRightStick().Length() : 0.0f;
  const bool primary = rightStick > 0.9f || HeldOrPressed(kActionBlaster);
  isMining = hasMiningLaser && HeldOrPressed(kActionMiningLaser);
  if (isMining && digGun) digGun->PullTrigger();
  bool missile = HeldOrPressed(kActionMissile) || (g_input && g_input->GetGamepadRightTrigger() > 0.2f);
  if (g_input && g_input->IsDigitalGamepad()) missile = HeldOrPressed(kActionMissile);
  if (missile) {
    if (secondaryWeapon) secondaryWeapon->PullTrigger();
  } else {
    missileReleaseTime = GameTimer::gameTime;
  }
  if (primary && !isMining && !missile && weapon) weapon->PullTrigger();
}

// Lava under any of the five probes burns, once a step.
void GamePlayer::BurnInLava() {
  const XForm2 xf = worldXForm;
  static constexpr Vector2 kLavaProbes[5] = {{0, 0}, {6, 1}, {-6, 1}, {6, -8}, {-6, -8}};
  for (const Vector2& probe : kLavaProbes) {
    if (IsTileKindAt(XForm2::TransformPoint(probe, xf), TileSetKind_Lava)) {
      ApplyDamage(5.0f, nullptr, 0);
      break;
    }
  }
}

// A splash at every change between air and water.
void GamePlayer::SplashOnWaterChange() {
  const Vector2 waterProbe = XForm2::TransformPoint(Vector2(0, -7), worldXForm);
  const bool water = IsTileKindAt(waterProbe, TileSetKind_Water);
  if (water == inWater) return;
  const Vector2 vel = GetVelocity();
  const Vector2 w(std::clamp(vel.x * 0.5f, -20.0f, 20.0f), std::clamp(std::fabs(vel.y) * 0.5f, 5.0f, 20.0f));
  const ParticleSystemDef splash({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(0.5f, 0.5f, 1, 0.8f), .startColorB = Color(1, 1, 1, 0.8f),
      .endColorA = Color(0.5f, 0.5f, 1, 0), .endColorB = Color(1, 1, 1, 0),
      .particleLifetime = 0.7f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.2f,
      .startSize = 5.0f, .startSizeRandomness = 0.5f, .endSize = 10.0f, .endSizeRandomness = 0.5f,
      .speed = w.Length(), .speedRandomness = 1.0f, .spin = 0.3f, .spinRandomness = 0.5f,
      .gravityScale = 0.3f, .emitInterval = 0.02f, .emitterLifetime = 0.2f, .spawnRadius = 3.0f,
      .particleAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Shadow,
  });
  new GameParticleEmitter(splash, nullptr, XForm2(waterProbe, Vector2::GetAngle(w)));
  inWater = water;
}

// Below half energy the car heals slowly once three seconds pass without
// damage, and a heartbeat plays, faster and louder as the energy falls.
void GamePlayer::HealAndBeat() {
  if (health < 50.0f && SecondsSince(lastDamageTime) > 3.0f) Heal(0.04f);

  const float h = Percent(50.0f, 10.0f, health);
  heartbeatPhase += (1.0f + 5.0f * std::sqrt(h)) * kFixedStep;
  if (heartbeatPhase > 1.0f) {
    if (h > 0.0f && g_sound) g_sound->PlaySound2D(0.9f + 0.1f * h, 1.0f + 0.2f * h, 0.0f);
    heartbeatPhase -= 1.0f;
  }
}

void GamePlayer::Render() {
  if (!IsCarBuilt() || health <= 0.0f || !g_render) return;
  // The hurt blink (the lighting shows hurt its own way).
  const float b = g_lightEnable ? 1.0f : Percent(0.0f, 0.3f, SecondsSince(lastDamageTime));
  const Color white(1, 1, 1, b);
  const XForm2 xf = GetInterpolatedXForm();

  // The back of the car, then the wheels over it.
  g_render->DrawQuad(xf, Vector2(10, 10), white, texture_ids::kCarBack);
  for (CarWheel* w : {leftWheel, rightWheel}) {
    g_render->DrawQuad(w->GetInterpolatedXForm(), Vector2(w->radius, w->radius), white, texture_ids::kCarWheel);
  }

  // The gun, white while charged, yellow to red with the heat.
  if (PlayerBlaster* blaster = static_cast<PlayerBlaster*>(weapon)) {
    const float c = blaster->GetCharge();
    const float heat = blaster->GetHeat();
    if (c < 1.0f) {
      fullChargeTime = GameTimer::NOT_SET;
    } else if (fullChargeTime == GameTimer::NOT_SET) {
      fullChargeTime = GameTimer::gameTime;
    }
    Color gunColor(1, 1, 1, 1);
    if (blaster->IsOverheated()) {
      gunColor = Color(1, 0, 0, 1);
    } else if (!(c > 0.0f)) {
      const float q = Percent(0.3f, 1.0f, heat);
      gunColor = q < 0.5f ? Lerp(Color(1, 1, 1, 1), Color(1, 1, 0, 1), 2.0f * q)
                          : Lerp(Color(1, 1, 0, 1), Color(1, 0, 0, 1), 2.0f * q - 1.0f);
    }
    gunColor.a = b;
    GameObject* gun = isMining && digGun ? static_cast<GameObject*>(digGun) : blaster;
    const XForm2 gunXf = XForm2::Compose(XForm2(6, 0, 0), gun->GetInterpolatedXForm());

    if (!isMining && c > 0.0f && (gRenderPass == RenderPass::Color || gRenderPass == RenderPass::Emissive)) {
      const float s = (1.0f - std::cos(20.0f * SecondsSince(fullChargeTime))) * 0.5f;
      const float size = Lerp(3.0f, 5.0f, c);
      g_render->BeginEmissive();
      g_render->DrawQuad(XForm2::Compose(XForm2(10, 0, 0), gunXf), Vector2(size, size),
                         Color(1, 1, 1, 0.5f * c * (1.0f - s)), texture_ids::kDot);
      g_render->EndEmissive();
    }
    g_render->DrawQuad(gunXf, Vector2(5, 5), gunColor, texture_ids::kCarGun);

    // The blaster's ballistic preview (diagnostic).
    static bool s_showTrajectory = false;
    static ConsoleVariable s_showTrajectoryVar("showWeaponTrajectory", s_showTrajectory);
    if (s_showTrajectory) {
      const XForm2 gunWorld = blaster->GetXFormWorld();
      const Vector2 p0 = gunWorld.GetPosition();
      const Vector2 v0 = Vector2::FromAngle(gunWorld.angle) * blaster->def.speed + GetVelocity();
      const Vector2 gravity = HasGravity() ? GamePhysics::GetGravity(worldXForm.GetPosition()) : Vector2();
      g_render->AddLineVertex(p0, 0);
      for (int i = 0; i < 20; ++i) {
        const float time = 0.1f * static_cast<float>(i);
        const Vector2 p = p0 + v0 * time + gravity * (0.5f * time * time);
        const uint32_t alpha = static_cast<uint32_t>(std::lround(255.0f * (1.0f - time * 0.5f)));
        g_render->AddLineVertex(p, (alpha << 24) | 0xFFFFFFu);
        if (i == 19) g_render->AddLineVertex(p, 0);
      }
    }
  }

  // The top over the gun, with its glowing parts.
  g_render->DrawQuad(xf, Vector2(10, 10), white, texture_ids::kCarTop);
  g_render->BeginEmissive();
  g_render->DrawQuad(xf, Vector2(10, 10), white, texture_ids::kCarTopEmissive);
  g_render->EndEmissive();
}
