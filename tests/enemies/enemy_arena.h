// The arena every enemy test stands in: the game's own control (built over a
// fake host, so the game's settings are in force: gravity (0, -130), 4
// sub-steps, angles from the x axis), a real physics world and a real
// terrain of 2 x 2 patches (320 x 320 units, corner (-160, -160)) with a rock
// floor below y = -120, a ceiling from y = 120, walls at x < -140 and
// x >= 140, a strip of weak tiles on the floor at x -20..20 and a 40 x 40
// rock block on the floor at x 60..100. Patch bodies come from the terrain's
// own streaming. A camera whose gameplay window covers +-160 around it, the
// sound manager over the fake backend with the game's sounds (plays are
// counted per game sound id) and a stand-in player: a real GamePlayer with
// the car's hull and its sensor copy but no wheels, weapons or update.
// Steps run through the control's own fixed step.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/control/game_control_base.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/placed_objects.h"
#include "game/actors/debris.h"
#include "game/actors/weapon.h"
#include "game/enemies/enemy.h"
#include "game/enemies/ground_enemies.h"
#include "game/control/game_control.h"
#include "game/level/pickups.h"
#include "game/player/player.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/fake_host.h"
#include "tests/support/game_control_access.h"
#include "tests/support/placed_records.h"
#include "tests/support/saved_globals.h"

// Counts plays per game sound id over the fake backend: the backend numbers
// its sounds in creation order, so the recorder notes which game id each
// backend sound belongs to as the sounds are loaded.
class SoundRecorder {
 public:
  void Load(GameSound& sound, FakeAudioBackend& backend) {
    for (const GameResourceEntry& e : kGameSounds) {
      const int backendId = backend.nextId;
      if (sound.LoadSound(e.id, e.flags, e.name)) gameIdOf[backendId] = e.id;
    }
    this->backend = &backend;
  }
  // Plays of a game sound since the start (every voice).
  int Plays(GameSoundId id) const {
    int n = 0;
    for (const auto& [backendId, gameId] : gameIdOf) {
      if (gameId != id) continue;
      auto it = backend->sounds.find(backendId);
      if (it == backend->sounds.end()) continue;
      for (const FakeAudioBackend::Voice& v : it->second.voices) n += v.plays;
    }
    return n;
  }
  // Plays of every sound.
  int Total() const {
    int n = 0;
    for (const auto& entry : gameIdOf) n += Plays(entry.second);
    return n;
  }

 private:
  std::map<int, GameSoundId> gameIdOf;
  FakeAudioBackend* backend = nullptr;
};

// The real player class with the car's hull and sensor copy only.
class ArenaPlayer : public GamePlayer {
 public:
  explicit ArenaPlayer(const Vector2& pos) : GamePlayer(XForm2(pos, 0.0f)) {
    team = GameTeam_Player;
    collisionGroup = 2;
    CreatePhysicsBody(XForm2(pos, 0.0f));
    static constexpr Vector2 kHull[8] = {{0, -4.5f}, {5.6f, -3.9f}, {7.2f, -1.2f}, {4.8f, 1.5f},
                                         {0, 2.7f},  {-4.8f, 1.5f}, {-7.2f, -1.2f}, {-5.6f, -3.9f}};
    ShapeDef hull;
    hull.SetAsPolygon(kHull, 8);
    hull.density = 1.0f;
    hullShape = AddPhysicsShape(hull);
    hull.isSensor = true;
    sensorShape = AddPhysicsShape(hull);
    if (GetPhysicsBody()) {
      GetPhysicsBody()->SetSleepingAllowed(false);
      GetPhysicsBody()->SetGravityScale(0.0f);
    }
    // A plain weapon child: where the car aims (never fired).
    static const GameWeaponDef kAim{};
    weapon = new GameWeapon(XForm2(), this, kAim, XForm2());
  }
  void Update() override {}
  void Render() override {}
  PhysicsShape* hullShape = nullptr;
  PhysicsShape* sensorShape = nullptr;
};

// A box: static (floor, walls, blocks), or with a density a crate that falls.
class ArenaBlock : public GameObject {
 public:
  ArenaBlock(const Vector2& centre, const Vector2& half, float density = 0.0f) : GameObject(XForm2(centre, 0.0f)) {
    CreatePhysicsBody(XForm2(centre, 0.0f));
    ShapeDef def;
    def.SetAsBox(half.x, half.y);
    def.density = density;
    AddPhysicsShape(def);
  }
};

// A shot of one side with a solid box body, held where it is put (it has no
// weapon and never moves by itself): something a line-of-sight ray can meet.
class ArenaShot : public GameObject {
 public:
  ArenaShot(const Vector2& p, int side) : GameObject(XForm2(p, 0.0f)) {
    team = side;
    CreatePhysicsBody(XForm2(p, 0.0f));
    ShapeDef def;
    def.SetAsBox(3.0f, 3.0f);
    AddPhysicsShape(def);
  }
  bool IsProjectile() const override { return true; }
};

// A shot held in a line-of-sight ray's way: one of the player's side leaves
// the player seen, a neutral one hides it.
struct ShotInSightCase {
  const char* name;
  int team;
  bool seen;
};
inline constexpr ShotInSightCase kShotInSightCases[] = {{"the player's shot", GameTeam_Player, true},
                                                         {"a neutral shot", GameTeam_None, false}};

// A placed-object record of size 10 x 10.
inline GameObjectStub ArenaStub(int type, Vector2 pos, const char* text = "", float angle = 0.0f, int handle = 0) {
  return PlacedRecord(type, pos, Vector2(10, 10), text, angle, handle);
}

// Creates an object from a record through the type registry.
template <typename T>
T* SpawnFromStub(const GameObjectStub& stub) {
  GameObject* o = stub.GetObjectTypeInfo().Create(stub);
  auto* t = dynamic_cast<T*>(o);
  EXPECT_NE(t, nullptr) << "type " << stub.type << " made another class";
  return t;
}
template <typename T>
T* Spawn(int type, Vector2 pos, const char* text = "", float angle = 0.0f, int handle = 0) {
  return SpawnFromStub<T>(ArenaStub(type, pos, text, angle, handle));
}

// Live (not destroyed) objects of a class.
template <typename T>
int CountOf() {
  int n = 0;
  for (GameObject* o : g_objectGroup.GetObjects())
    if (!o->IsDestroyed() && dynamic_cast<T*>(o)) ++n;
  return n;
}

class ArenaControl : public GameControl {
 public:
  ArenaControl() { ControlState(*this).titleMode = false; }
  GameObject* GetPlayer() override { return g_player; }
  void UpdateGame(float) override {}
};

class EnemyArena : public ::testing::Test {
 protected:
  static constexpr float kHalf = 160.0f;
  // Arena geometry in world units.
  static constexpr float kFloorTop = -120.0f;
  static constexpr float kCeiling = 120.0f;
  static constexpr float kWallLeft = -140.0f;
  static constexpr float kWallRight = 140.0f;
  // Tile sets of the built-in table.
  static constexpr int kRockSet = 17;
  static constexpr int kWeakSet = 65;  // kind 5: dug by enemy impacts

  void SetUp() override {
    saved.SaveAll(g_physicsUpdateIterations, g_gravity, g_isCircularPlanet, g_physics, g_gameControl, g_camera,
                  g_sound, g_player, g_lockCamera, g_lightEnable, g_destroyAllEnemies, g_enemyDebug,
                  TarvikMath::angleFromXAxis, TarvikMath::randomSeed, GameTimer::gameTime,
                  GameTimer::timeSinceStep, GameObject::nextHandle, g_defaultFriction, g_defaultRestitution,
                  g_defaultDensity, g_defaultLinearDampening, g_defaultAngularDampening, g_soundEnable,
                  g_particleEnable, g_terrain, GameTerrain::gridWidth, GameTerrain::patchSize,
                  GameTerrain::layerCount, GameTerrain::tileSize, GameTerrain::halfTileDiagonal,
                  GameTerrain::physicsStreamingRadius, GameTerrain::renderCacheRadius, g_enablePhysicsStreaming,
                  g_terrainPolyPhysics, g_physicsWorldHalfSize, g_projectileDensity, g_screenWidth,
                  g_screenHeight);
    g_objectGroup.DeleteAll();
    GameParticleEmitter::InitParticlePool();
    GameObject::nextHandle = 1;
    GameTimer::gameTime = 0;
    GameTimer::timeSinceStep = 0.0f;
    // The control checks that neither the physics world nor a terrain exists.
    g_physics = nullptr;
    g_terrain = nullptr;
    control = std::make_unique<ArenaControl>();
    g_gameControl = control.get();
    control->mode = GameMode_Play;
    // The arena's own grid; tile size and patch size stay the game's.
    GameTerrain::gridWidth = 2;
    g_enablePhysicsStreaming = true;
    g_terrainPolyPhysics = true;
    g_screenWidth = 0;
    g_screenHeight = 0;
    g_soundEnable = true;
    g_particleEnable = true;
    g_lightEnable = false;
    g_destroyAllEnemies = false;
    g_lockCamera = true;
    TarvikMath::randomSeed = 12345u;
    physics = std::make_unique<GamePhysics>();
    g_physics = physics.get();
    camera = new GameCamera(XForm2(0.0f, 0.0f, 0.0f), 50, 320, 1, 1000);
    camera->aspect = 1.0f;
    g_camera = camera;
    MoveCamera(Vector2(0, 0));

    auto backend = std::make_unique<FakeAudioBackend>();
    FakeAudioBackend* raw = backend.get();
    sound = std::make_unique<GameSound>(std::move(backend));
    g_sound = sound.get();
    sounds.Load(*sound, *raw);

    BuildTerrain();
    enemy::ResetRicochetLimiter();
    ResetDroppingEnemyRicochetLimiter();
  }

  void TearDown() override {
    // The control's destructor deletes every object, the terrain included,
    // while the physics world still exists.
    g_camera = nullptr;
    g_player = nullptr;
    control.reset();
    g_gameControl = nullptr;
    physics.reset();
    g_physics = nullptr;
    g_sound = nullptr;
    sound.reset();
    enemy::ResetRicochetLimiter();
    ResetDroppingEnemyRicochetLimiter();
    saved.Restore();
    GameTerrain::InitSplitTables();
  }

  // Paints the arena's tiles and builds the patch bodies around the focus.
  void BuildTerrain() {
    terrain = new GameTerrain(Vector2(-kHalf, -kHalf));
    const int n = GameTerrain::gridWidth * GameTerrain::patchSize;
    for (int tx = 0; tx < n; ++tx) {
      for (int ty = 0; ty < n; ++ty) {
        const Vector2 c = terrain->TileToWorld(tx, ty) + Vector2(5.0f, 5.0f);
        int set = 0;
        if (c.y < kFloorTop || c.y > kCeiling || c.x < kWallLeft || c.x > kWallRight) set = kRockSet;
        if (c.y > kFloorTop && c.y < kFloorTop + 40.0f && c.x > 60.0f && c.x < 100.0f) set = kRockSet;
        if (c.y > kFloorTop - 10.0f && c.y < kFloorTop && c.x > -20.0f && c.x < 20.0f) set = kWeakSet;
        if (set) SetTile(tx, ty, set);
      }
    }
    terrain->UpdatePhysicsStreaming(true, Vector2(0, 0));
  }

  // Makes a whole tile of one set; the patch body is rebuilt by the next
  // streaming pass.
  void SetTile(int tx, int ty, int set) {
    GameTerrainTile* t = terrain->GetTileByCoords(tx, ty, 0);
    ASSERT_NE(t, nullptr) << tx << "," << ty;
    t->split = 0;
    t->set1 = static_cast<uint8_t>(set);
    t->set2 = static_cast<uint8_t>(set);
    const int p = GameTerrain::patchSize;
    terrain->GetPatch(tx / p, ty / p)->dirty = true;
  }
  // Adds a record to the patch holding its point.
  void AddRecord(const GameObjectStub& stub) {
    GameTerrainPatch* patch = terrain->GetPatchAtPos(Vector2(stub.x, stub.y));
    ASSERT_NE(patch, nullptr);
    patch->stubs.push_back(stub);
  }
  // Spawns the records of the patch holding a point again, as reactivating
  // it does (handles still alive and removed records are skipped).
  void RespawnPatchAt(const Vector2& p) {
    GameTerrainPatch* patch = terrain->GetPatchAtPos(p);
    ASSERT_NE(patch, nullptr);
    patch->SetObjectsSpawned(false);
    patch->SetObjectsSpawned(true);
  }
  // The tile set under a world point (layer 0).
  int TileSetAt(const Vector2& p) const { return terrain->GetTileSetAtPos(p, 0); }

  // Centres the camera's gameplay window (+-160) on a point.
  void MoveCamera(const Vector2& centre) {
    camera->SetXFormLocal(XForm2(centre, 0.0f));
    camera->UpdateTransforms();
    camera->ResetLastXForm();
    camera->UpdateZoom();
  }

  ArenaPlayer* AddPlayer(const Vector2& pos) {
    auto* p = new ArenaPlayer(pos);
    g_player = p;
    return p;
  }

  // Turns "destroyAllEnemies" on for one step: every enemy must be gone
  // after it, quietly (no sound, debris, pickup or removed record).
  void ExpectAllEnemiesGoQuietlyInOneStep() {
    const int sound = sounds.Total();
    const std::size_t removed = terrain->removedObjects.size();
    g_destroyAllEnemies = true;
    Step();
    g_destroyAllEnemies = false;
    EXPECT_EQ(CountOf<GameEnemy>(), 0);
    EXPECT_EQ(sounds.Total(), sound);
    EXPECT_EQ(CountOf<GameDebris>(), 0);
    EXPECT_EQ(CountOf<SmallPickup>(), 0);
    EXPECT_EQ(terrain->removedObjects.size(), removed);
  }

  // Fixed steps as the loop runs them: the control's step, then the clock.
  void Step(int count = 1) {
    for (int i = 0; i < count; ++i) {
      control->Step(kFixedStep);
      GameTimer::gameTime += kFixedStepMs;
    }
  }

  platform::FakeHost host;
  SavedGlobals saved;
  std::unique_ptr<ArenaControl> control;
  std::unique_ptr<GamePhysics> physics;
  std::unique_ptr<GameSound> sound;
  GameCamera* camera = nullptr;
  GameTerrain* terrain = nullptr;
  SoundRecorder sounds;
};
