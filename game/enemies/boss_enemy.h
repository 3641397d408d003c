// BossEnemy (placed-object type 25): the final enemy, a fixed block with a
// pulsing face behind a cage, solid to the car. Once the player passes the
// arena's entry line going left it locks the arena door and keeps it shut;
// its death starts the escape countdown and slow motion, showers pickups,
// and removes every root circle wall and itself for good.
//
// Record: position only. The arena door is the world's GameDoor of handle
// kArenaDoorHandle; a world without it gets one red line per boss.
#pragma once

#include "game/enemies/enemy.h"

class BossEnemy : public GameEnemy {
 public:
  static constexpr int kArenaDoorHandle = 36984;
  // The arena starts left of this x.
  static constexpr float kArenaEntryX = -1450.0f;
  static constexpr float kCountdownSeconds = 240.0f;

  static GameObject* Create(const GameObjectStub& stub);
  explicit BossEnemy(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // The countdown, the large death's effects, slow motion, the circle walls
  // removed for good, then the boss itself.
  void Kill() override;
  // The door lock while the player is in the arena; the pulse.
  void Update() override;
  void Render() override;
  // Unlike other enemies: solid to the player and its shots.
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override;

  float pulsePhase = 0.0f;

 private:
  void LockArenaDoor();
  // The missing arena door is reported once, not every step.
  bool reportedMissingDoor = false;
};
