/*
 * Registers the booster type and builds it from a placed record: a sensor box, a stream of arrows
 * and a cone light, laid out from the same two half sizes. The constructor does the whole setup.
 * After that only persisting contacts drive the object: each one is checked for a living player's
 * part, measured along the box and turned into an acceleration along the facing.
 */
#include "game/level/speed_booster.h"

#include <cmath>

#include "engine/core/game_physics.h"
#include "engine/core/object_types.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "game/control/game_control.h"

namespace {

ObjectTypeInfo s_boosterType("SpeedBooster", type_ids::kSpeedBooster, texture_ids::kArrow, Color(1, 1, 0, 1),
                             &SpeedBooster::Create);

// Acceleration per persisting record at full share.
constexpr float kPushAcceleration = 23.0f;
constexpr float kArrowSpeed = 40.0f;
// The arrows live a/25 s: at 40 u/s they cover 1.6 a, the box from one half
// width inside its back end.
constexpr float kArrowLifeDivisor = 25.0f;
// The stream is full when the booster appears.
constexpr float kArrowWarmUp = 4.0f;

}  // namespace

GameObject* SpeedBooster::Create(const GameObjectStub& stub) { return new SpeedBooster(stub); }

SpeedBooster::SpeedBooster(const GameObjectStub& stub)
    : GameObject(stub), size(std::fabs(stub.sx), std::fabs(stub.sy)) {
  const float a = size.x;
  const float b = size.y;
  SetRenderGroup(-10);
  CreatePhysicsBody(localXForm);
  SetHasGravity(false);
  ShapeDef box;
  box.SetAsBox(a, b);
  box.density = 0.0f;
  box.friction = 0.2f;
  box.restitution = 0.0f;
  // A sensor reports contacts but blocks nothing, so the car drives through the box.
  box.isSensor = true;
  AddPhysicsShape(box);

  const ParticleSystemDef arrows({
      .textureId = texture_ids::kArrow,
      .startColorA = Color(0, 0, 1, 0.5f), .startColorB = Color(1, 1, 1, 0.5f),
      .endColorA = Color(0, 0, 1, 0), .endColorB = Color(1, 1, 1, 0),
      .particleLifetime = a / kArrowLifeDivisor, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.2f,
      .startSize = 3.0f, .startSizeRandomness = 0.5f, .endSize = 3.0f, .endSizeRandomness = 0.5f,
      .speed = kArrowSpeed, .speedRandomness = 0.1f, .spinRandomness = 0.5f,
      .emitInterval = 0.1f, .spawnRadius = b,
      .flags = ParticleFlag_Local | ParticleFlag_Additive | ParticleFlag_KeepSizeSign,
  });
  // With a = 20 and b = 5 the emitter sits at x = -15 and spawns within 5 units, so the arrows
  // start inside the box.
  GameParticleEmitter* emitter = new GameParticleEmitter(arrows, this, XForm2(b - a, 0, 0));
  emitter->WarmUp(kArrowWarmUp);

  GameLight* light = new GameLight(XForm2(-a, 0, 0), this, Color(0.5f, 0.5f, 1, 1), 150.0f, true);
  light->overbright = 30.0f;
  light->halo = 20.0f;
  light->cone = 0.3f;
  light->coneFade = 0.9f;
  light->coneOutsideLevel = 0.0f;
}

// The bounds run from the front end back to the centre, so the share grows towards the back: at
// half length 20, x = 5 gives 0.75 and x = -10 is clamped to 1.
float SpeedBooster::PushFactor(float halfLength, float localX) {
  return TarvikMath::Percent(halfLength, 0.0f, localX);
}

void SpeedBooster::CollisionPersist(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                                    PhysicsShape* otherShape) {
  if (!other || !other->IsPlayerPart()) return;
  const GamePlayer* p = g_player;
  // The negated comparison refuses a NaN maximum as well as zero.
  if (!p || !(p->maxHealth > 0.0f) || p->health <= 0.0f) return;
  const XForm2& xf = GetXFormWorld();
  // Taken into the booster's own frame, x is the distance along the facing whatever its angle.
  const Vector2 local = XForm2::TransformPoint(other->GetPosWorld(), XForm2::Inverse(xf));
  const float c = PushFactor(size.x, local.x);
  other->ApplyAcceleration(Vector2::FromAngle(xf.angle) * (kPushAcceleration * c));
}
