// The arena every enemy test stands in: the game's control, a real physics
// world with the game's settings (4 sub-steps, gravity (0, -130), angles
// from the x axis), a flat static floor at y = -120, a camera whose gameplay
// window covers +-160 around it, the sound manager over the fake backend
// with the game's sounds (plays are counted per game sound id) and a
// stand-in player: a real GamePlayer with the car's hull and its sensor copy
// but no wheels, weapons or update.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/control/game_control_base.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/terrain/placed_objects.h"
#include "game/enemies/enemy.h"
#include "game/game_control.h"
#include "game/player/player.h"
#include "tests/sound/fake_audio_backend.h"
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
  }
  void Update() override {}
  void Render() override {}
  PhysicsShape* hullShape = nullptr;
  PhysicsShape* sensorShape = nullptr;
};

// A static box (floor, walls, blocks).
class ArenaBlock : public GameObject {
 public:
  ArenaBlock(const Vector2& centre, const Vector2& half) : GameObject(XForm2(centre, 0.0f)) {
    CreatePhysicsBody(XForm2(centre, 0.0f));
    ShapeDef def;
    def.SetAsBox(half.x, half.y);
    def.density = 0.0f;
    AddPhysicsShape(def);
  }
};

// A placed-object record of size 10 x 10.
inline GameObjectStub ArenaStub(int type, Vector2 pos, const char* text = "", float angle = 0.0f, int handle = 0) {
  GameObjectStub s;
  s.type = type;
  s.x = pos.x;
  s.y = pos.y;
  s.angle = angle;
  s.sx = 10;
  s.sy = 10;
  s.handle = handle;
  s.SetText(text);
  return s;
}

class ArenaControl : public GameControl {
 public:
  ArenaControl() { titleMode = false; }
  GameObject* GetPlayer() override { return g_player; }
  void UpdateGame(float) override {}
};

class EnemyArena : public ::testing::Test {
 protected:
  static constexpr float kHalf = 160.0f;

  void SetUp() override {
    saved.SaveAll(g_physicsUpdateIterations, g_gravity, g_isCircularPlanet, g_physics, g_gameControl, g_camera,
                  g_sound, g_player, g_lockCamera, g_lightEnable, g_destroyAllEnemies, g_enemyDebug,
                  TarvikMath::angleFromXAxis, TarvikMath::randomSeed, GameTimer::gameTime,
                  GameTimer::timeSinceStep, GameObject::nextHandle, g_defaultFriction, g_defaultRestitution,
                  g_defaultDensity, g_soundEnable, g_particleEnable);
    g_objectGroup.DeleteAll();
    GameParticleEmitter::InitParticlePool();
    GameObject::nextHandle = 1;
    GameTimer::gameTime = 0;
    GameTimer::timeSinceStep = 0.0f;
    control = std::make_unique<ArenaControl>();
    g_gameControl = control.get();
    control->mode = GameMode_Play;
    g_physicsUpdateIterations = 4.0f;
    g_gravity = Vector2(0.0f, -130.0f);
    g_isCircularPlanet = false;
    g_defaultFriction = 0.3f;
    g_defaultRestitution = 0.1f;
    g_defaultDensity = 1.0f;
    g_soundEnable = true;
    g_particleEnable = true;
    g_lightEnable = false;
    g_destroyAllEnemies = false;
    g_lockCamera = true;
    TarvikMath::angleFromXAxis = true;
    TarvikMath::randomSeed = 12345u;
    physics = std::make_unique<GamePhysics>();
    g_physics = physics.get();
    camera = new GameCamera(XForm2(0.0f, 0.0f, 0.0f), 50, 320, 1, 1000);
    g_camera = camera;
    MoveCamera(Vector2(0, 0));

    auto backend = std::make_unique<FakeAudioBackend>();
    FakeAudioBackend* raw = backend.get();
    sound = std::make_unique<GameSound>(std::move(backend));
    g_sound = sound.get();
    sounds.Load(*sound, *raw);

    new ArenaBlock(Vector2(0, -140), Vector2(kHalf, 20));
    enemy::ResetRicochetLimiter();
  }

  void TearDown() override {
    g_objectGroup.DeleteAll();
    g_camera = nullptr;
    g_player = nullptr;
    g_gameControl = nullptr;
    control.reset();
    physics.reset();
    g_physics = nullptr;
    g_sound = nullptr;
    sound.reset();
    enemy::ResetRicochetLimiter();
    saved.Restore();
  }

  // Centres the camera's gameplay window (+-160) on a point.
  void MoveCamera(const Vector2& centre) {
    camera->SetXFormLocal(XForm2(centre, 0.0f));
    camera->UpdateTransforms();
    camera->ResetLastXForm();
    camera->gameplayRect = {-kHalf, -kHalf, kHalf, kHalf};
  }

  ArenaPlayer* AddPlayer(const Vector2& pos) {
    auto* p = new ArenaPlayer(pos);
    g_player = p;
    return p;
  }

  // One fixed step as the loop runs it.
  void Step(int count = 1) {
    for (int i = 0; i < count; ++i) {
      g_objectGroup.SaveLastTransforms();
      g_objectGroup.DeleteDestroyed();
      GameTimer::gameTime += kFixedStepMs;
      physics->Update(kFixedStep);
      g_objectGroup.UpdateTransforms();
      g_objectGroup.Update();
    }
  }

  SavedGlobals saved;
  std::unique_ptr<ArenaControl> control;
  std::unique_ptr<GamePhysics> physics;
  std::unique_ptr<GameSound> sound;
  GameCamera* camera = nullptr;
  SoundRecorder sounds;
};
