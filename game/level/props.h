// Props: small placed objects that are neither enemies nor pickups.
//   TestObject (7)       an inert marker; keeps the record's size, no body.
//   GameHiddenArea (27)  an inert marker; its record flags its patch on the map.
//   GameStatue (3)       a static statue; text "%d": 1 mirrors it; size ignored.
//   GameBalanceBlock (21) a box pinned at its centre whose mass centre sits at
//                        the middle of its bottom edge, so it swings upright;
//                        size: half extents (|h| clamped to 0.1..2560).
//   GameCircleWall (28)  a spinning ring of segment boxes that only the
//                        player's side touches; mining-laser shots break
//                        segments; Kill collapses it one segment at a time.
//                        size x: radius (|r| clamped); text "%d": rotation
//                        speed x 100 in rad/s (clamped to +-25000).
#pragma once

#include <array>

#include "engine/core/game_object.h"
#include "engine/core/game_timer.h"
#include "game/level/ricochet_limiter.h"

class b2Joint;
struct GameObjectStub;

class TestObject : public GameObject {
 public:
  explicit TestObject(const GameObjectStub& stub);
  static GameObject* Create(const GameObjectStub& stub);
  void Render() override {}

  Vector2 halfSize;
};

class GameHiddenArea : public GameObject {
 public:
  explicit GameHiddenArea(const GameObjectStub& stub) : GameObject(stub) {}
  static GameObject* Create(const GameObjectStub& stub);
};

class GameStatue : public GameObject {
 public:
  explicit GameStatue(const GameObjectStub& stub);
  static GameObject* Create(const GameObjectStub& stub);
  void Render() override;

  bool mirrored = false;
};

// The pivot of a balance block or circle wall: a static, fixed-rotation
// anchor body without shapes and a free revolute joint at the owner's
// position. Destroyed joint first, then the anchor.
struct LevelPivot {
  b2Body* anchor = nullptr;
  b2Joint* joint = nullptr;

  void Create(GameObject* owner, const XForm2& xform);
  void Destroy();
};

class GameBalanceBlock : public GameObject {
 public:
  explicit GameBalanceBlock(const GameObjectStub& stub);
  ~GameBalanceBlock() override;
  static GameObject* Create(const GameObjectStub& stub);
  void Render() override;

  Vector2 halfSize;
  LevelPivot pivot;
};

class GameCircleWall : public GameObject {
 public:
  static constexpr int kMaxSegments = 16;
  // Health a segment regains per step while unbroken.
  static constexpr float kHealPerStep = 0.003f;
  // Health one mining-laser hit takes.
  static constexpr float kLaserDamage = 0.05f;
  // Seconds between two breaks of a collapsing wall.
  static constexpr float kCollapseInterval = 0.1f;
  // Farther than this from the player, the wall removes itself (its record
  // brings it back with its patch).
  static constexpr float kPlayerRange = 500.0f;

  struct Segment {
    float health = 1.0f;
    PhysicsShape* shape = nullptr;
    int brokenTime = GameTimer::NOT_SET;
    Vector2 centre;  // in the wall's frame
  };

  explicit GameCircleWall(const GameObjectStub& stub);
  ~GameCircleWall() override;
  static GameObject* Create(const GameObjectStub& stub);

  // Starts the collapse; the wall removes itself once every segment broke.
  void Kill() override;
  void Update() override;
  void Render() override;
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override;
  void CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add};
  bool IsStreamingExempt() const override { return true; }

  void BreakSegment(Segment& segment);
  Segment* FindSegment(const PhysicsShape* shape);

  float radius = 0.0f;
  float rotationSpeed = 0.0f;  // rad/s
  LevelPivot pivot;
  int collapseTime = GameTimer::NOT_SET;
  RicochetLimiter ricochet;
  int segmentCount = 0;
  std::array<Segment, kMaxSegments> segments{};
};
