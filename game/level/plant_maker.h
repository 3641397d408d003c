// PlantMaker (13): grows a row of small plants on the surface found inside
// its placed box and keeps them as plain records, with an angular spring,
// wind, a push from moving bodies and explosions, and their drawing. Its only
// shape is a static sensor box; every contact is judged per plant from that
// box's contact points.
//
// Record: size x is the half extent along the angle (rays run from +x to -x
// across the box), trunc(size y) the number of rays along local y (clamped
// to 2560; below 1 no rays); text "%d" the kind 0-4 (other values follow the
// common rules with kind 0's stem colour). Plants are random and never
// stored: every spawn grows a new set.
#pragma once

#include <vector>

#include "engine/core/game_object.h"

struct GameObjectStub;
class GameParticleEmitter;

struct Plant {
  float x = 0.0f;
  float y = 0.0f;
  float angle = 0.0f;
  float length = 0.0f;  // L: half length of the stem
  float width = 0.0f;   // W: half width of the stem
  float petalWidth = 0.0f;
  float petalLength = 0.0f;
  Color stemColor;
  Color petalColor;
  Color centreColor;
  float angularVelocity = 0.0f;
  float restAngle = 0.0f;
  float reachSquared = 0.0f;  // (2L)^2 before any doubling; 0.8 x it is the contact reach squared
  int petalCount = 0;         // 0 or 4..7
  int stemTexture = 0;        // 0 or 56 "grass"
  float petalPhase = 0.0f;
};

class PlantMaker : public GameObject {
 public:
  // Rays per maker at most: one per world unit over the world's half size.
  static constexpr int kMaxRays = 2560;

  explicit PlantMaker(const GameObjectStub& stub);
  ~PlantMaker() override;
  static GameObject* Create(const GameObjectStub& stub);

  void Update() override;
  void Render() override;
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override;
  void CollisionPersist(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                        PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Persist};

  // Bends the plants within radius of position away from it.
  void ApplyExplosion(const Vector2& position, float radius, float strength);
  // A plant rooted at root growing along angle; draws from the shared
  // generator in a fixed order.
  static Plant MakePlant(const Vector2& root, float angle, int kind);

  // The explosion's hook: every static maker fully inside the blast's box
  // (its position and its emitter, the sensor does not count) is bent.
  static void ApplyExplosionToMakers(const GameRect& blastBox, const Vector2& position, float radius,
                                     float strength);

  // Push factor, wind amplitude and damage per plant in reach of a kind.
  static float PushFactor(int kind);
  static float WindAmplitude(int kind);
  static float ContactDamage(int kind);

  GameParticleEmitter* GetEmitter() const;
  float GetCullRadius() const;

  std::vector<Plant> plants;
  float sizeX = 0.0f;
  float sizeY = 0.0f;
  int kind = 0;
  int emitterHandle = 0;  // the kind-1 glow emitter, an object of its own

 private:
  bool OnScreen(float radius) const;
};
