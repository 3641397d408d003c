#include "game/control/save_point.h"

#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_types.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/resource_ids.h"
#include "game/control/sensor_box.h"
#include "game/control/game_control.h"
#include "game/level/text_objects.h"
#include "game/player/player.h"
#include "game/control/save_file.h"

namespace {

ObjectTypeInfo s_savePointType("SavePoint", type_ids::kSavePoint, texture_ids::kArrow, Color(0.7f, 0, 1, 1),
                               &SavePoint::Create);

constexpr float kHalfExtent = 15.0f;
// The car within this distance saves; beyond the far one the latch clears.
constexpr float kSaveReach = 10.0f;
constexpr float kRearmDistance = 50.0f;
constexpr int kRenderGroup = -10;
// With its light the save point draws after the other objects.
constexpr int kLitRenderGroup = 5000;
constexpr float kLightRadius = 90.0f;
// Seconds of sparkles made at once, so the save point looks settled from the start.
constexpr float kSparkleWarmUp = 4.0f;

}  // namespace

GameObject* SavePoint::Create(const GameObjectStub& stub) { return new SavePoint(stub); }

ParticleSystemDef SavePoint::SparkleDef() {
  return ParticleSystemDef({
      .startColorA = Color(1, 1, 1, 0.5f), .startColorB = Color(1, 1, 0, 0.5f),
      .endColorA = Color(1, 1, 1, 0), .endColorB = Color(1, 1, 0, 0),
      .particleLifetime = 5.0f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.3f,
      .startSize = 0.5f, .startSizeRandomness = 0.5f, .endSize = 0.5f, .endSizeRandomness = 0.5f,
      .speed = 0.5f, .speedRandomness = 1.0f, .spin = 0.1f, .spinRandomness = 0.5f,
      .gravityScale = -0.008f, .emitInterval = 0.05f, .spawnRadius = 10.0f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Local | ParticleFlag_Additive,
  });
}

SavePoint::SavePoint(const GameObjectStub& stub) : GameObject(stub) {
  if (!CreateSensorBox(*this, "SavePoint", XForm2(stub.x, stub.y, stub.angle), Vector2(kHalfExtent, kHalfExtent),
                       g_defaultFriction, g_defaultRestitution)) {
    return;
  }
  SetHasGravity(false);
  SetRenderGroup(kRenderGroup);
  sparkles = new GameParticleEmitter(SparkleDef(), this);
  sparkles->WarmUp(kSparkleWarmUp);
  if (g_lightEnable) {
    new GameLight(XForm2(), this, Color(1, 1, 0, 1), kLightRadius, true);
    SetRenderGroup(kLitRenderGroup);
  }
}

bool SavePoint::ShouldCollide(GameObject* other, const PhysicsShape*, const PhysicsShape*) {
  return other && other->IsPlayer();
}

void SavePoint::Update() {
  GameControl* control = GetGameControl();
  if (!g_player || !control || !body) return;
  const Vector2 player = g_player->GetXFormWorld().GetPosition();
  const Vector2 here = GetXFormWorld().GetPosition();
  const float d = (player - here).Length();
  if (d < kSaveReach && g_player->health > 0.0f) {
    if (touchTime == GameTimer::NOT_SET) touchTime = GameTimer::gameTime;
    // Inside the step of the touch no time has passed: the save comes a step later.
    if (SecondsSince(touchTime) > 0.0f && control->GetSavePointLatch() == GameControl::kLatchClear) {
      if (g_sound) g_sound->PlaySound(g_player, sound_ids::kPowerup, 1.0f, 1.0f, 0.0f);
      SaveRecord record;
      record.Capture(XForm2(here.x, player.y, 0.0f));
      const bool saved = control->SaveAtSavePoint(record, GetHandle());
      if (g_popupMessage) {
        g_popupMessage->Show(XForm2(here.x, player.y - 10.0f, 0.0f), saved ? "Game saved." : "Game not saved.", 5.0f, 5.0f,
                             saved ? Color(1, 1, 1, 1) : Color(1.0f, 0.4f, 0.4f, 1.0f));
      }
      if (g_sound) g_sound->PlaySound(this, sound_ids::kPickupMissileSound, 1.0f, 1.0f, 0.0f);
    }
  } else if (d > kRearmDistance) {
    touchTime = GameTimer::NOT_SET;
    // Only the latch of a respawn or of this save point's own save: another
    // save point far away must not re-arm this one every step.
    control->ReleaseSavePointLatch(GetHandle());
  }
}
