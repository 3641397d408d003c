#pragma once
// The booted game with the car settled at the start, and helpers to place
// the level objects near it from records, as the terrain would spawn them.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/game_sound.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/render/lighting/game_light.h"
#include "game/control/game_gui.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/resource_ids.h"
#include "game/level/crate.h"
#include "game/level/pickups.h"
#include "game/level/speed_booster.h"
#include "tests/player_weapons/player_weapons_fixture.h"
#include "tests/support/placed_records.h"

constexpr int kLavaSet = 9;

inline GameObjectStub MakeStub(int type, const Vector2& p, const char* text = "", Vector2 size = Vector2(1, 1),
                               float angle = 0.0f, int handle = 0) {
  return PlacedRecord(type, p, size, text, angle, handle);
}

class PickupsTest : public PlayerWeaponsTest {
 protected:
  void SetUp() override {
    PlayerWeaponsTest::SetUp();
    SmallPickup::ResetSoundLimiter();
  }
  // An upgrade starts the game's slow-motion ramp, which holds the world's
  // steps back for a while; tests that go on stepping right after one end it.
  void EndUpgradeSlowMotion() {
    g_player->slowMotionTime = GameTimer::NOT_SET;
    control->timeScale = 1.0f;
  }
  // Alive: in the group and not destroyed.
  static bool IsAlive(int handle) {
    const GameObject* o = g_objectGroup.GetObjectFromHandle(handle);
    return o && !o->IsDestroyed();
  }
  // Builds an object through its type's factory, as the terrain would.
  template <typename T>
  static T* Spawn(const GameObjectStub& stub) {
    GameObject* o = stub.GetObjectTypeInfo().Create(stub);
    T* t = dynamic_cast<T*>(o);
    EXPECT_NE(t, nullptr);
    return t;
  }
};
