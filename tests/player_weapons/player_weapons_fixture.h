#pragma once
// The booted game with the car settled at the built-in world's start (flat
// soil, top face y 2090, car near x -890), helpers to build tile walls next
// to it, to point the cursor at a world position and to find the objects
// made since a mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/control/application.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/placed_objects.h"
#include "engine/terrain/terrain_tile.h"
#include "game/actors/weapon.h"
#include "game/control/resource_ids.h"
#include "game/enemies/enemy.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "game/player/player_projectiles.h"
#include "game/player/player_weapons.h"
#include "tests/support/booted_game.h"
#include "tests/support/player_actions.h"

constexpr float kGroundTop = 2090.0f;
// Tile sets.
constexpr int kDig4 = 20;   // weak, kind 4
constexpr int kWeak5 = 65;  // weak, kind 5

// A dynamic 8 x 8 box body without gravity, so it waits where it is put.
inline void GiveFloatingBox(GameObject& o) {
  o.CreatePhysicsBody(o.GetXFormLocal());
  ShapeDef box;
  box.SetAsBox(4, 4);
  box.density = 1;
  o.AddPhysicsShape(box);
  o.SetHasGravity(false);
}

// An enemy with a box body that records the damage it is dealt.
class TestEnemy : public GameEnemy {
 public:
  struct Hit {
    float amount;
    int type;
  };
  static GameObjectStub StubAt(const Vector2& p) {
    GameObjectStub s;
    s.x = p.x;
    s.y = p.y;
    return s;
  }
  explicit TestEnemy(const Vector2& p) : GameEnemy(StubAt(p)) {
    GiveFloatingBox(*this);
    health = maxHealth = 1000.0f;
  }
  void ApplyDamage(float amount, GameObject* attacker, int type) override {
    hits.push_back({amount, type});
    GameEnemy::ApplyDamage(amount, attacker, type);
  }
  std::vector<Hit> hits;
};

class PlayerWeaponsTest : public BootedGame {
 protected:
  // The engine's lasting objects (camera, world walls, terrain) take their
  // handles at start-up; a counter left high by an earlier boot in this
  // process would give them handles that the world's runtime objects get
  // again after the reset, and those newcomers are refused.
  void SetUp() override {
    GameObject::nextHandle = 1;
    BootedGame::SetUp();
  }
  void StartAndSettle() {
    LeaveTitleAndSettle(60);
    ASSERT_TRUE(g_player->IsCarBuilt());
  }
  PlayerBlaster* Blaster() const { return static_cast<PlayerBlaster*>(g_player->weapon); }
  PlayerMissile* Launcher() const { return static_cast<PlayerMissile*>(g_player->secondaryWeapon); }
  DigGun* Laser() const { return g_player->digGun; }
  Vector2 CarPosition() const { return g_player->GetXFormWorld().GetPosition(); }

  // Fills the tiles whose centres lie in the box with one tile set (layer 0).
  void FillTiles(float x0, float y0, float x1, float y1, int set) {
    for (float x = x0 + 5.0f; x < x1; x += 10.0f)
      for (float y = y0 + 5.0f; y < y1; y += 10.0f) SetTile(Vector2(x, y), set);
  }
  void SetTile(const Vector2& p, int set) {
    GameTerrainTile* t = g_terrain->GetTileAtPos(p, 0);
    ASSERT_NE(t, nullptr);
    *t = GameTerrainTile();
    t->set1 = static_cast<uint8_t>(set);
  }
  GameTerrainTile TileAt(const Vector2& p) const { return *g_terrain->GetTileAtPos(p, 0); }
  // The patch bodies rebuilt from the tiles as they are now.
  void RebuildTerrain() {
    g_terrain->DeactivateAllPatches();
    g_terrain->UpdatePhysicsStreaming(true);
  }
  int Mark() const { return GameObject::nextHandle; }
  // Live or just-destroyed objects of type T with handles from the mark on.
  template <typename T>
  static std::vector<T*> MadeSince(int mark) {
    std::vector<T*> out;
    for (GameObject* o : g_objectGroup.GetObjects())
      if (o->GetHandle() >= mark)
        if (T* t = dynamic_cast<T*>(o)) out.push_back(t);
    std::sort(out.begin(), out.end(), [](T* a, T* b) { return a->GetHandle() < b->GetHandle(); });
    return out;
  }
};
