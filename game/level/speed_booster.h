// SpeedBooster: an invisible box on the track that pushes the player's car
// along its facing while the car is in it, marked by a stream of blue arrows
// and a blue spot light at its back end. Each persisting contact record of a
// car part (the hull, a mounted wheel, whose hub reports as the wheel) pushes
// that part once; the first sub-step of a contact (an add) pushes nothing.
//
// Placed record (type 14): size x is the half length along the facing, size
// y the half width (absolute values); the angle is the facing; the attribute
// text is not read.
#pragma once

#include "engine/core/game_object.h"

class SpeedBooster : public GameObject {
 public:
  static GameObject* Create(const GameObjectStub& stub);

  explicit SpeedBooster(const GameObjectStub& stub);

  // The push of living car parts.
  void CollisionPersist(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                        PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Persist};
  // The booster itself is invisible; its arrows and light draw.
  void Render() override {}
  void RenderPass2() override {}

  // The share of the push at local x of a box of half length a:
  // clamp(1 - x / a, 0, 1), full over the back half, 0 at the front end.
  static float PushFactor(float halfLength, float localX);

  Vector2 size;
};
