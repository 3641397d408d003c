// Doors and door switches.
//   GameDoor (6)        a box that blocks everything while closed and slides
//                       open (its halves retract to its ends) when a player
//                       shot hits it, when a linked switch is hit, or, for a
//                       heavy door, at the fifth missile. It closes 3 s after
//                       its last opening once nothing is inside it. Text "%d"
//                       the kind: 0 ordinary, 1 heavy, 2 switch only (others:
//                       0). Size: half extents of the box (shapes clamp |s|
//                       to 0.1..2560). The boss locks a door (bossLocked)
//                       and closes it with SetOpen(false); a locked door
//                       stays live until the level's reset.
//   GameDoorSwitch (29) a round target; text "%d %d": the door's handle and
//                       the mode (0 missiles, 1 other player shots, else
//                       both). Size x: radius (|r| clamped).
#pragma once

#include "engine/core/game_timer.h"
#include "game/actors/actor.h"
#include "game/level/ricochet_limiter.h"

class GameLight;
class GameParticleEmitter;
struct GameObjectStub;

class GameDoor : public GameActor {
 public:
  enum Kind { Kind_Ordinary = 0, Kind_Heavy = 1, Kind_SwitchOnly = 2 };
  // Missile hits that open a heavy door.
  static constexpr int kHeavyDoorHits = 5;
  // An opening lasts this long at least (seconds).
  static constexpr float kOpenTime = 3.0f;
  // The halves take this long to slide (seconds).
  static constexpr float kSlideTime = 0.3f;

  // The door's ricochet limiter, shared by every door of the process.
  struct ProcessState {
    RicochetLimiter ricochet;
  };
  static ProcessState processState;

  explicit GameDoor(const GameObjectStub& stub);
  static GameObject* Create(const GameObjectStub& stub);
  static void RenderStub(const GameObjectStub& stub, float alpha);

  // Opening starts (or restarts) the 3 s; closing puts the blocking box back
  // at once. A door with a body inside stays open, silently: the caller
  // (its own timer, the boss) tries again next step.
  void SetOpen(bool open);
  void AddBlockingShape();

  void Update() override;
  void Render() override;
  void ApplyDamage(float amount, GameObject* attacker, int damageType) override;
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override;
  void CollisionPersist(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                        PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Persist};
  // A boss-locked door is never streamed out: the boss looks it up every
  // step while the car is in its arena, also from the arena's far end, more
  // than one patch away from the door's. Other doors stream as any object.
  bool IsStreamingExempt() const override { return bossLocked; }

  // The closed fraction of the slide, 1 closed .. 0 open.
  float GetClosedFraction() const;

  GameTimer openTimer;
  Vector2 halfSize;
  PhysicsShape* blockingShape = nullptr;
  GameParticleEmitter* emitter = nullptr;  // a child: lives as long as the door
  bool isOpen = false;
  bool touched = false;
  int stateChangeTime = GameTimer::NOT_SET;
  bool bossLocked = false;
  bool missileLocked = false;
  int missileHits = 0;
  int kind = Kind_Ordinary;
  PhysicsShape* sensorShape = nullptr;

 private:
  void Ricochet();
};

class GameDoorSwitch : public GameObject {
 public:
  explicit GameDoorSwitch(const GameObjectStub& stub);
  static GameObject* Create(const GameObjectStub& stub);
  static void RenderStub(const GameObjectStub& stub, float alpha);

  void Render() override;
  void CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add};

  // The switch's colour now: white right after its door opened, back to its
  // own (red, green for mode 1) over the door's 3 s.
  Color GetColor() const;

  int doorHandle = 0;
  Vector2 halfSize;
  int mode = 0;
  GameLight* light = nullptr;  // a child, or null when "lightEnable" was off
};
