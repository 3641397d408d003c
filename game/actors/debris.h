// GameDebris: small body-less bullets thrown in bursts from destroyed things
// (enemies, the player's car, missile impacts). They fly under gravity with
// a smoky trail, pass through everything that moves, chip weak kind-5 rock
// and vanish at the first static object.
#pragma once

#include "game/actors/projectile.h"

// The shared trail of every piece; its sizes are written per piece before
// the piece's emitter copies it.
extern ParticleSystemDef g_debrisTrail;

class GameDebris : public GameBullet {
 public:
  // One piece at the source's position along angle: radius size, digs kind
  // 5, the source's collision group, handle and (for the bullet set-up)
  // velocity; team 0.
  GameDebris(const XForm2& at, GameObject* source, float speed, float size);

  // ---- overrides, in slot order ----
  // The plain object death: no hit sound, no hit effect.
  void Kill() override { GameObject::Kill(); }
  // A translucent dark disc of 1.3 radius.
  void Render() override;
  // Static objects only, and never a sensor (the boxes of boosters,
  // spawners and save points).
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override;

  // Throws between baseCount and 1.5 baseCount pieces (none for a base
  // count <= 0) from the source at (50..110) * speedScale in all directions.
  static void SpawnBurst(GameObject* source, int baseCount, float speedScale);
};
