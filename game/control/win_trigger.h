// GameWinTrigger (object type 30): the end of the escape. An invisible
// static sensor box with the record's half size (sx, sy) at the record's
// transform; the player's car touching it wins the game, stops the
// countdown, and removes the trigger for good (its record spawns nothing
// until the next reset, and never again once a later save has stored it).
// A record with a non-finite transform or an unusable size gets a red line
// and does nothing.
#pragma once

#include "engine/core/game_object.h"

class GameWinTrigger : public GameObject {
 public:
  static GameObject* Create(const GameObjectStub& stub);
  explicit GameWinTrigger(const GameObjectStub& stub);

  void Render() override {}
  // Only the player's car (its wheels are player parts, not the player).
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape, const PhysicsShape* otherShape) override;
  // The car's hull touches with several points and shapes in one step: the
  // first contact wins, the rest find the trigger already killed.
  void CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add};
};
