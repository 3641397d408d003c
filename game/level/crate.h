// GameCrate: a loose wooden box with 30 health. It can be pushed, driven on
// (team 0, so the car takes it for ground) and shot apart; it bursts in
// smoke and fire, sometimes leaving a small pickup, and breaks at once when
// its centre is in lava. Streamed out, it leaves quietly and comes back from
// its record.
//
// Placed record (type 1): the size is the box's half extents (absolute
// values); the attribute text is not read.
#pragma once

#include "game/actors/actor.h"

class GameCrate : public GameActor {
 public:
  static GameObject* Create(const GameObjectStub& stub);

  explicit GameCrate(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // Smoke, fire, a flash, maybe a pickup, the bang; once.
  void Kill() override;
  // Projectiles die on the crate before the damage counts.
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;
  // Breaks when its centre is in lava.
  void Update() override;
  // "crate", then the "crate2" overlay pulsing (emissive in the emissive pass).
  void Render() override;

  Vector2 size;
};
