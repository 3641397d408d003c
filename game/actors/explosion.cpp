/*
 * Pushes and damages objects through the contacts of a sensor circle. The constructor builds the
 * circle, fixes the end time and applies the blast to plants at once; other objects are reached by
 * the contact callbacks, which share one path in CollisionPersist. That path records handles in
 * hitHandles to skip repeats, and Update empties the list and removes the explosion when its time
 * is up. SpawnFlash is independent of this and makes only the light.
 */
#include "game/actors/explosion.h"

#include <algorithm>

#include "engine/control/game_control_base.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/render/debug_render.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "game/actors/projectile.h"
#include "game/level/plant_maker.h"

bool g_explosionDebug = false;
static ConsoleVariable s_explosionDebugVar("explosionDebug", g_explosionDebug);

namespace {

// Below this distance from the centre the push points straight up.
constexpr float kMinPushDistance = 0.001f;
constexpr float kRimFriction = 0.2f;
// Debug circles of an explosion without a duration stay this long.
constexpr float kDebugSeconds = 1.0f;

}  // namespace

GameExplosion::GameExplosion(const XForm2& at, float impulse_, float radius_, float damage_,
                             float duration)
    : GameObject(at, nullptr), impulse(impulse_), radius(radius_), damage(damage_) {
  GameObject* player = g_gameControl ? g_gameControl->GetPlayer() : nullptr;
  attackerHandle = player ? player->GetHandle() : 0;
  // Seconds become thousandths: 0.25 ends 250 after the current game time, and the cast drops any
  // fraction.
  endTime = GameTimer::gameTime + static_cast<int>(1000.0f * duration);
  if (g_explosionDebug) {
    GameDebugRender::AddCircle(at.GetPosition(), radius, duration > 0.0f ? duration : kDebugSeconds,
                               Color(1.0f, 0.0f, 0.0f, 0.3f));
  }
  if (player) team = player->GetTeam();

  if (CreatePhysicsBody(at)) {
    ShapeDef circle;
    circle.SetAsCircle(radius);
    circle.density = 0.0f;  // no mass: the body stays where it is
    circle.friction = kRimFriction;
    circle.restitution = 0.0f;
    circle.isSensor = true;
    PhysicsShape* shape = AddPhysicsShape(circle);
    body->SetSleepingAllowed(false);
    body->SetAwake(true);
    // Plants: the plant makers that lie fully inside the circle's box.
    if (shape) PlantMaker::ApplyExplosionToMakers(GamePhysics::GetProxyAABB(shape), at.GetPosition(), radius, impulse);
  }
}

GameExplosion::~GameExplosion() = default;

void GameExplosion::Update() {
  if (GameTimer::gameTime - endTime >= 0) Destroy();
  // Without this an explosion that lasts several steps would affect each object only once in its
  // whole life.
  hitHandles.clear();
}

bool GameExplosion::ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                                  const PhysicsShape* otherShape) {
  if (!other || other->IsStatic() || other->IsProjectile()) return false;
  return !GamePhysics::IsSensor(otherShape);
}

void GameExplosion::CollisionAdd(GameObject* other, const ContactPoint& contact,
                                 PhysicsShape* ownShape, PhysicsShape* otherShape) {
  // A new touch counts like a lasting one; if both are reported in one step, hitHandles lets only
  // the first through.
  CollisionPersist(other, contact, ownShape, otherShape);
}

void GameExplosion::CollisionPersist(GameObject* other, const ContactPoint& contact,
                                     PhysicsShape* ownShape, PhysicsShape* otherShape) {
  if (!other) return;
  const int handle = other->GetHandle();
  if (handle == attackerHandle ||
      std::find(hitHandles.begin(), hitHandles.end(), handle) != hitHandles.end()) {
    return;
  }
  // An object with several shapes has one handle, so the first contact reported decides its
  // distance and the others are ignored.
  hitHandles.push_back(handle);

  // The touched shape's surface point: the record's own position lies on
  // whichever shape is shape 1, which may be the explosion's rim.
  const Vector2 p = GamePhysics::SurfacePoint(contact, otherShape);
  const Vector2 centre = worldXForm.GetPosition();
  if (g_explosionDebug) {
    GameDebugRender::AddLine(centre, p, kDebugSeconds, Color(1, 1, 1, 1));
    GameDebugRender::AddCircle(p, 1.0f, kDebugSeconds, Color(1, 1, 1, 1));
  }
  const float d = (p - centre).Length();
  // With radius 10 a point 4 away gives s = 0.4, so 60% of push and damage. The clamp stops a
  // point beyond the rim from turning the push into a pull, and a radius of 0 gives s = 1, no
  // effect.
  const float s = radius > 0.0f ? std::clamp(d / radius, 0.0f, 1.0f) : 1.0f;
  if (impulse > 0.0f) {
    // Near the centre the division would have no usable direction, or divide by zero.
    const Vector2 u = d > kMinPushDistance ? (p - centre) / d : Vector2(0.0f, 1.0f);
    other->ApplyForceAtPoint(u * (impulse * (1.0f - s)), p);
  }
  if (damage > 0.0f) {
    // The attacker is looked up by handle at each hit because the explosion stores no pointer to
    // it.
    other->ApplyDamage(damage * (1.0f - s), g_objectGroup.GetObjectFromHandle(attackerHandle),
                       GameDamage_Explosion);
  }
}

GameLight* SpawnFlash(const XForm2& at, GameObject* parent, const Color& color, float radius, float overbright,
                      float seconds, bool pulse) {
  if (!g_lightEnable) return nullptr;
  GameLight* light = new GameLight(at, parent, color, radius, true);
  light->overbright = overbright;
  light->FadeOut(seconds, pulse);
  return light;
}
