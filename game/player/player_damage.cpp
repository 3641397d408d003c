// The car's rules for being hurt, for dying and for growing stronger. Every
// hit passes one filter: 0.6 s of grace after each hit, a push away from the
// attacker, and double damage. At zero energy the wheels fly off smoking, a
// wreck takes the car's place, and the invisible hull drifts to a stop until
// the game rules respawn it. Pickups give energy, missiles and upgrades.
#include <algorithm>

#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "game/actors/debris.h"
#include "game/actors/explosion.h"
#include "game/control/resource_ids.h"
#include "game/enemies/enemy.h"
#include "game/control/game_control.h"
#include "game/control/game_gui.h"
#include "game/player/player.h"

namespace {

// No further hit counts for this long after one (seconds).
constexpr float kDamageGrace = 0.6f;
// Push of a hit by anything that is not an enemy.
constexpr float kDefaultKnockBack = 1000.0f;
// The sparks of a hit draw over the car.
constexpr int kHurtSparksRenderGroup = 10;

void ShowMessage(const char* text) {
  if (GameGui* gui = GetGameGui()) gui->SetMessage(text);
}

}  // namespace

void GamePlayer::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  if (!IsCarBuilt()) return;
  // Nothing hurts a dead car, on the title screen, from its own team, or
  // within the grace after the last hit.
  const GameControl* control = GetGameControl();
  if (health <= 0.0f || (control && control->IsTitleScreen()) || (attacker && attacker->GetTeam() == team) ||
      SecondsSince(lastDamageTime) < kDamageGrace) {
    return;
  }
  // Every hit counts double on the player.
  amount *= 2.0f;
  // The speed halved, then pushed away from the attacker.
  if (attacker) {
    float k = kDefaultKnockBack;
    if (const GameEnemy* enemy = dynamic_cast<const GameEnemy*>(attacker)) k = enemy->knockBack;
    CapSpeed(0.5f * GetSpeed());
    const Vector2 away = (worldXForm.GetPosition() - attacker->GetXFormWorld().GetPosition()).Normalize();
    ApplyAcceleration(away * k);
  }
  // The grace starts; a cry and a burst of red sparks.
  lastDamageTime = GameTimer::gameTime;
  if (g_sound) g_sound->PlaySound(this, sound_ids::kPlayerHurt, 1.0f, 1.0f, g_soundDefaultFrequencyRandomness);
  const ParticleSystemDef sparks({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(1, 0, 0, 1), .startColorB = Color(1, 1, 0, 1),
      .endColorA = Color(1, 0, 0, 0), .endColorB = Color(1, 1, 0, 0),
      .particleLifetime = 0.5f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
      .startSize = 2.0f, .startSizeRandomness = 0.5f, .endSize = 6.0f, .endSizeRandomness = 0.5f,
      .speed = 4.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
      .emitInterval = 0.02f, .emitterLifetime = 0.1f, .spawnRadius = 2.0f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive,
  });
  (new GameParticleEmitter(sparks, nullptr, worldXForm))->SetRenderGroup(kHurtSparksRenderGroup);
  GameActor::ApplyDamage(amount, attacker, damageType);
}

void GamePlayer::CollisionPersist(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                                  PhysicsShape* otherShape) {
  if (!IsCarBuilt()) return;
  RecordHullContact(other, contact, ownShape, otherShape);
  // Enemies touch only the hull's sensor copy; their solid shapes hurt.
  if (!other || other->GetTeam() != GameTeam_Enemy || !ownShape || !otherShape || GamePhysics::IsSensor(otherShape) ||
      other->IsProjectile()) {
    return;
  }
  // Team-1 objects that are not enemies do not hurt by contact.
  if (GameEnemy* enemy = dynamic_cast<GameEnemy*>(other)) ApplyDamage(enemy->contactDamage, enemy, 0);
}

void GamePlayer::Kill() {
  // Both loops stop (a booster loop would otherwise play on until the reset).
  StopLoopSounds();
  deathTime = GameTimer::gameTime;
  // The wheels fly off, each its own way.
  CarWheel* wheels[2] = {leftWheel, rightWheel};
  for (CarWheel* w : wheels) {
    if (!w) continue;
    w->Detach(false);
    w->SetAngularDamping(1.0f);
  }
  for (CarWheel* w : wheels) {
    if (w) w->ApplyAcceleration(TarvikMath::RandomUnitVector() * 3000.0f);
  }
  leftWheel = rightWheel = nullptr;
  // The wreck jumps up and spins.
  CarBody* wreck = new CarBody(worldXForm);
  const float u1 = TarvikMath::NextRandomUnit();
  const float u2 = TarvikMath::NextRandomUnit();
  const float u3 = TarvikMath::NextRandomUnit();
  wreck->SetVelocity(GetVelocity() + Vector2(60.0f * u2 - 30.0f, 10.0f * u1 + 20.0f));
  wreck->SetAngularVelocity(8.0f * u3 - 4.0f);
  // The invisible hull drifts to a stop.
  SetHasGravity(false);
  if (body) SetLinearDamping(2.0f);
  // The emitters finish where they are and remove themselves.
  DetachEmitters();
  trailEmitter = nullptr;
  dustEmitter = nullptr;
  // The death cry and a burst of debris.
  if (g_sound) g_sound->PlaySound(this, sound_ids::kPlayerDie, 1.0f, 1.0f, g_soundDefaultFrequencyRandomness);
  GameDebris::SpawnBurst(this, 20, 1.0f);
  // Smoke and fire.
  const ParticleSystemDef smoke({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(0.6f, 0.6f, 0.6f, 0.5f), .startColorB = Color(0.3f, 0.3f, 0.3f, 0.5f),
      .endColorA = Color(0.6f, 0.6f, 0.6f, 0), .endColorB = Color(0.3f, 0.3f, 0.3f, 0),
      .particleLifetime = 3.0f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.2f,
      .startSize = 15.0f, .startSizeRandomness = 0.5f, .endSize = 25.0f, .endSizeRandomness = 0.5f,
      .speed = 1.0f, .speedRandomness = 1.0f, .spin = 0.25f, .spinRandomness = 0.5f,
      .gravityScale = -0.01f, .emitInterval = 0.08f, .emitterLifetime = 0.3f, .spawnRadius = 5.0f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Shadow,
  });
  new GameParticleEmitter(smoke, nullptr, worldXForm);
  const ParticleSystemDef fire({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(1, 0, 0, 1), .startColorB = Color(1, 1, 0, 1),
      .endColorA = Color(1, 0, 0, 0), .endColorB = Color(1, 1, 0, 0),
      .particleLifetime = 0.5f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
      .startSize = 4.0f, .startSizeRandomness = 0.5f, .endSize = 15.0f, .endSizeRandomness = 0.5f,
      .speed = 4.0f, .speedRandomness = 1.0f, .spin = 0.2f, .spinRandomness = 0.5f,
      .emitInterval = 0.02f, .emitterLifetime = 0.1f, .spawnRadius = 3.0f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive,
  });
  new GameParticleEmitter(fire, nullptr, worldXForm);
  // A flash that swells and fades.
  SpawnFlash(XForm2(), this, Color(1, 0.95f, 0.8f, 1), 150.0f, 20.0f, 0.8f, true);
  // The car's lights go out and remove themselves.
  for (GameLight** light : {&headlight, &glowLight}) {
    if (*light) (*light)->FadeOut(0.5f, false);
    *light = nullptr;
  }
}

void GamePlayer::GiveUpgrade(int kind) {
  GamePlayer* p = g_player;
  if (!p) return;
  auto upgrade = [p](const char* message, auto effect) {
    ShowMessage(message);
    effect();
    p->slowMotionTime = GameTimer::gameTime;
  };
  switch (kind) {
    case 0:
    case 8:
      if (p->health > 0.0f) p->health = std::min(p->health + (kind == 0 ? 10.0f : 20.0f), p->maxHealth);
      break;
    case 1:
      p->missiles = std::clamp(p->missiles + 2, 0, std::max(p->maxMissiles, 0));
      break;
    case 2:
      upgrade("Energy tank acquired!\nYou can store 100 extra energy\nfor each energy tank.", [p] {
        p->maxHealth += 100.0f;
        p->Heal(100.0f);
      });
      break;
    case 3:
      upgrade("Missile tank acquired!\nYou can store 5 extra missiles for each missile tank.", [p] {
        p->missiles += 5;
        p->maxMissiles += 5;
      });
      break;
    case 4:
      upgrade("Long shot upgrade acquired!\nYour blasters shoot slightly farther for each long shot upgrade.",
              [p] { p->longShotCount += 1; });
      break;
    case 5:
      upgrade("Mining laser acquired!\nYou can use it to cut through ore.", [p] { p->hasMiningLaser = true; });
      break;
    case 6:
      upgrade("Jump boosters acquired!\nUse it like a jetpack take flight.", [p] { p->hasJumpBoosters = true; });
      break;
    case 7:
      upgrade("Bounce count upgrade acquired!\nYour blasters bounce one extra time for each bounce upgrade.",
              [p] { p->bounceCount += 1; });
      break;
    default:
      break;
  }
}
