// Pickups: the small glows (energy or missiles) that enemies drop and
// spawners produce, the placed upgrade items, and the spawners. Every one
// hands its kind to GamePlayer::GiveUpgrade (0 energy +10, 8 energy +20,
// 1 missiles +2, 2-7 the upgrades). Pickups touch nothing: they refuse
// every contact and ray and are collected by their distance to the car.
//
// Placed records:
// - SmallPickup (type 10): attribute text the kind ("%d", 0 without a
//   number); size and angle unused.
// - ItemPickup (type 5): attribute text the kind (2-7); a collected item's
//   handle enters the terrain's removed set, so a record with handle 0 (a
//   fresh handle each time) brings it back at the next activation.
// - PickupSpawner (type 22): attribute text 0 for a small spawner, any other
//   number for a big one; size x (its absolute value) is the radius.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/game_timer.h"

class GameLight;

// The base of the two pickups; adds nothing.
class GameItem : public GameObject {
 public:
  using GameObject::GameObject;
};

class SmallPickup : public GameItem {
 public:
  // Object type 10 from a placed record.
  static GameObject* Create(const GameObjectStub& stub);

  explicit SmallPickup(const GameObjectStub& stub);
  // A root pickup at `at`: enemy drops, spawners, broken crates.
  SmallPickup(const XForm2& at, int kind);

  // ---- overrides, in slot order ----
  // Older than 0.5 s, not destroyed and without a parent.
  bool CanBePickedUp() const override;
  // Only the player collects: the pickup sound (at most one per 0.2 s), then
  // the kill.
  void OnPickedUp(GameObject* collector) override;
  // Collected within 7 units, drawn toward the car within 80 (speed at most
  // 120), gone after 8 s unless drawn; frozen while the car is wrecked.
  void Update() override;
  // Only missile pickups draw ("missile", pointing up).
  void Render() override;
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override {
    return false;
  }

  int spawnTime = GameTimer::NOT_SET;
  int kind = 0;

  // Forgets the last pickup sound, so that the next collection plays (tests).
  static void ResetSoundLimiter();

 private:
  void Init();
};

class ItemPickup : public GameItem {
 public:
  // Object type 5 from a placed record.
  static GameObject* Create(const GameObjectStub& stub);

  explicit ItemPickup(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // Not destroyed and without a parent.
  bool CanBePickedUp() const override;
  // Only the player: sound 15, the handle into the removed set, the kill.
  void OnPickedUp(GameObject* collector) override;
  // The light's pulse; collected within 13 units of a living car.
  void Update() override;
  // The icon of the kind and its additive glow; nothing into the first
  // shadow map.
  void Render() override;
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape,
                     const PhysicsShape* otherShape) override {
    return false;
  }

  // The icon texture of an upgrade kind ("circle" for kinds without one).
  static int GetIconTexture(int kind);

  int kind = 0;
  GameLight* light = nullptr;
};

class PickupSpawner : public GameObject {
 public:
  // Object type 22 from a placed record.
  static GameObject* Create(const GameObjectStub& stub);

  explicit PickupSpawner(const GameObjectStub& stub);

  // ---- overrides, in slot order ----
  // Every 2 s once none of its last pickups lives: small pickups of what the
  // player lacks.
  void Update() override;
  // The spawner itself is invisible; its emitters and light draw.
  void Render() override {}
  void RenderPass2() override {}

  float radius = 0.0f;
  int lastSpawnTime = GameTimer::NOT_SET;
  int pickupHandles[3] = {0, 0, 0};
  int kind = 0;  // 0 small, otherwise big
};
