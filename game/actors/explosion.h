// GameExplosion: a short-lived static sensor circle that pushes and damages
// every movable object it touches, falling off linearly to 0 at its rim.
// It never affects the player (named as the attacker instead) and affects
// each object at most once per step. An explosion of duration 0 (the
// missile's) sees the contacts of one physics step and is removed by its
// first update.
#pragma once

#include <vector>

#include "engine/core/game_object.h"

// "explosionDebug", 0: explosions draw their circle and every touch.
extern bool g_explosionDebug;

class GameLight;

// The flash of a blast, shot or death: a shadow-casting light at `at` (local
// to parent, or a root when null) that fades out over `seconds` (pulsing when
// `pulse`) and then removes itself. Null, and nothing made, while lights are
// off ("lightEnable").
GameLight* SpawnFlash(const XForm2& at, GameObject* parent, const Color& color, float radius, float overbright,
                      float seconds, bool pulse);

class GameExplosion : public GameObject {
 public:
  GameExplosion(const XForm2& at, float impulse, float radius, float damage, float duration);
  ~GameExplosion() override;

  // ---- overrides, in slot order ----
  // Removes itself once endTime is reached; then forgets this step's hits.
  void Update() override;
  // Draws nothing (the base would fill the sensor red).
  void Render() override {}
  // Not static objects, projectiles or sensor shapes.
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override;
  void CollisionAdd(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  // Push u * impulse * (1 - s) and damage * (1 - s) of type 3, with s the
  // touched point's distance over the radius; once per object per step.
  void CollisionPersist(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                        PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add | ContactEvent_Persist};

  float impulse = 0.0f;
  float radius = 0.0f;
  float damage = 0.0f;
  int attackerHandle = 0;  // the player when made (0 without); never affected
  int endTime = 0;         // game clock
  std::vector<int> hitHandles;  // affected in the current step
};
