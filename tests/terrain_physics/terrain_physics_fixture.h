#pragma once
// Shared fixture of the terrain physics tests: the world geometry settings
// (tile size 10, patches of 16 tiles, a grid of the test's width), a real
// physics world through the engine adapter, and a terrain outside the object
// group. Every setting it touches is restored afterwards, and the split
// tables are rebuilt for the restored tile size.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/core/game_object.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/terrain_physics.h"
#include "engine/terrain/tile_sets.h"
#include "tests/support/saved_globals.h"

namespace terrain_physics_test {

constexpr float kStep = 1.0f / 58.0f;
constexpr float kTile = 10.0f;
constexpr int kPatch = 16;

// Tile sets of the built-in table used by the tests.
constexpr uint8_t kClear = 0;
constexpr uint8_t kRock = 17;      // ordinary, solid
constexpr uint8_t kWeak = 65;      // kind 5, solid and weak
constexpr uint8_t kBush = 39;      // not solid
constexpr uint8_t kUndefined = 200;

inline GameTerrainTile Word(int code, int set1, int set2 = 0) {
  GameTerrainTile t;
  t.split = static_cast<uint8_t>(code);
  t.set1 = static_cast<uint8_t>(set1);
  t.set2 = static_cast<uint8_t>(set2);
  return t;
}

// Split code from perimeter indices A and B.
constexpr int Code(int a, int b) { return (a & 15) | ((b & 15) << 4); }

// A dynamic test body owned by a plain object (engine gravity on).
class BodyObject : public GameObject {
 public:
  explicit BodyObject(const Vector2& pos, bool joinGroup = false)
      : GameObject(XForm2(pos, 0.0f), nullptr, joinGroup) {}
  ~BodyObject() override {
    if (body && g_physics) g_physics->DestroyBody(body);
    body = nullptr;
  }
  void AttachBody(b2Body* b) { body = b; }
};

class TerrainPhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedControl = g_gameControl;
    saved.SaveAll(GameTerrain::gridWidth, GameTerrain::patchSize, GameTerrain::layerCount, GameTerrain::tileSize,
                  GameTerrain::physicsStreamingRadius, g_enablePhysicsStreaming, g_terrainPolyPhysics,
                  g_defaultFriction, g_defaultRestitution, g_defaultDensity, g_physicsUpdateIterations, g_gravity,
                  g_isCircularPlanet, g_physicsWorldHalfSize, g_physics, g_terrain, GameObject::nextHandle);

    g_objectGroup.DeleteAll();
    GameTerrain::patchSize = kPatch;
    GameTerrain::layerCount = 2;
    GameTerrain::tileSize = kTile;
    GameTerrain::physicsStreamingRadius = 1;
    g_enablePhysicsStreaming = true;
    g_terrainPolyPhysics = true;
    g_defaultFriction = 0.3f;
    g_defaultRestitution = 0.2f;
    g_defaultDensity = 1.0f;
    g_physicsUpdateIterations = 4.0f;
    g_gravity = Vector2(0.0f, 0.0f);
    g_isCircularPlanet = false;
    g_physicsWorldHalfSize = 2000.0f;
    GameTerrain::InitSplitTables();
    physics = std::make_unique<GamePhysics>();
    g_physics = physics.get();
    g_terrain = nullptr;
    g_gameControl = nullptr;
  }

  void TearDown() override {
    g_gameControl = savedControl;
    terrain.reset();
    g_objectGroup.DeleteAll();
    bodies.clear();
    physics.reset();
    saved.Restore();
    GameTerrain::InitSplitTables();
  }

  // A terrain of gridWidth patches per side, centred on the origin.
  GameTerrain& MakeTerrain(int gridWidth) {
    GameTerrain::gridWidth = gridWidth;
    const float half = static_cast<float>(gridWidth * kPatch) * kTile * 0.5f;
    terrain = std::make_unique<GameTerrain>(Vector2(-half, -half), false);
    return *terrain;
  }

  GameTerrainTile& Tile(int gx, int gy) {
    GameTerrainTile* t = terrain->GetTileByCoords(gx, gy, 0);
    EXPECT_NE(t, nullptr) << gx << "," << gy;
    static GameTerrainTile dummy;
    return t ? *t : dummy;
  }
  GameTerrainPatch& Patch(int col, int row) { return *terrain->GetPatch(col, row); }

  // World position of a point given in global tile units.
  Vector2 At(float tx, float ty) const {
    return terrain->GetPosition() + Vector2(tx * kTile, ty * kTile);
  }
  // The centre of a patch.
  Vector2 PatchCentre(int col, int row) const {
    return At((static_cast<float>(col) + 0.5f) * kPatch, (static_cast<float>(row) + 0.5f) * kPatch);
  }

  static std::vector<b2Fixture*> Fixtures(const GameTerrainPatch& patch) {
    std::vector<b2Fixture*> out;
    if (!patch.GetPhysicsBody()) return out;
    for (b2Fixture* f = patch.GetPhysicsBody()->GetFixtureList(); f; f = f->GetNext())
      out.push_back(f);
    return out;
  }

  // Fixtures of a patch whose bounds centre lies in the global tile (gx, gy).
  std::vector<b2Fixture*> FixturesOnTile(const GameTerrainPatch& patch, int gx, int gy) {
    std::vector<b2Fixture*> out;
    for (b2Fixture* f : Fixtures(patch)) {
      const GameRect r = GamePhysics::GetProxyAABB(f);
      const Vector2 c((r.minX + r.maxX) * 0.5f, (r.minY + r.maxY) * 0.5f);
      const Vector2 lo = At(static_cast<float>(gx), static_cast<float>(gy));
      if (c.x > lo.x && c.x < lo.x + kTile && c.y > lo.y && c.y < lo.y + kTile) out.push_back(f);
    }
    return out;
  }

  // A dynamic box (or circle when radius > 0) with engine gravity.
  BodyObject* DropBody(const Vector2& pos, float halfSize, float radius = 0.0f,
                       float friction = 0.3f) {
    bodies.push_back(std::make_unique<BodyObject>(pos));
    BodyObject* o = bodies.back().get();
    b2BodyDef def;
    def.position.Set(pos.x, pos.y);
    o->AttachBody(physics->CreateBody(def, o));
    ShapeDef shape;
    if (radius > 0.0f)
      shape.SetAsCircle(radius);
    else
      shape.SetAsBox(halfSize, halfSize);
    shape.density = 1.0f;
    shape.friction = friction;
    physics->CreateShape(o->GetPhysicsBody(), shape);
    return o;
  }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) physics->Update(kStep);
  }

  std::unique_ptr<GamePhysics> physics;
  std::unique_ptr<GameTerrain> terrain;
  std::vector<std::unique_ptr<BodyObject>> bodies;

 private:
  SavedGlobals saved;
  GameControlBase* savedControl = nullptr;
};

}  // namespace terrain_physics_test
