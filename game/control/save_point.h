// SavePoint (object type 20): where the run is saved. A static sensor box of
// 15 x 15 at the record's transform, shown only by its sparkles and (with
// "lightEnable") a yellow light. It saves by distance, not by contact: in
// the step after the car first comes within 10 units, unless the control's
// latch is set (by a respawn or by this save point's own last save). The
// latch is cleared when the car is more than 50 units away. A record with a
// non-finite transform gets a red line and does nothing.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/game_timer.h"

class GameParticleEmitter;
struct ParticleSystemDef;

class SavePoint : public GameObject {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit SavePoint(const GameObjectStub& stub);

  void Update() override;
  void Render() override {}
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape, const PhysicsShape* otherShape) override;
  // Streamed out, it goes with its children at once, no effects.
  void StreamOut() override { Destroy(); }

  // The sparkles' definition: small yellow-white points drifting upward.
  static ParticleSystemDef SparkleDef();

  int touchTime = GameTimer::NOT_SET;  // when the car came within reach
  GameParticleEmitter* sparkles = nullptr;
};
