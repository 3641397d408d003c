// GameEnemy: the base of every enemy. For now only what the player and the
// projectiles read: the damage and push an enemy deals on contact, its team
// and its starting health. The enemy kinds complete it.
#pragma once

#include "engine/terrain/placed_objects.h"
#include "game/actors/actor.h"

class GameEnemy : public GameActor {
 public:
  static constexpr float kDefaultHealth = 30.0f;

  // From a placed-object record: enemy team, 30 health.
  explicit GameEnemy(const GameObjectStub& stub) : GameActor(stub, kDefaultHealth) {
    team = GameTeam_Enemy;
  }

  float contactDamage = 5.0f;  // energy the player loses per touch
  float knockBack = 1500.0f;   // acceleration given to the player per touch
};
