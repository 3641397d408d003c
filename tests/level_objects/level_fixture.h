// Shared set-up of the level-object tests: the game's control on a fake host,
// a real physics world as the game runs it (4 sub-steps, gravity (0, -130),
// angles from the x axis), a camera with a set view, the render core over the
// recording device, the sound manager over the fake audio backend, a fixed
// random seed, a flat static floor and a stand-in for the player's car.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/control/application.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/terrain/placed_objects.h"
#include "game/actors/projectile.h"
#include "game/control/game_control.h"
#include "game/player/player_projectiles.h"
#include "game/player/player_weapons.h"
#include "tests/control/working_folder.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/fake_host.h"
#include "tests/support/placed_records.h"
#include "tests/support/recording_backend.h"
#include "tests/support/saved_globals.h"

// A body the tests place: a box of the given half size with density, on no
// team unless set. Owns nothing beyond the base object.
class LevelTestBody : public GameObject {
 public:
  LevelTestBody(const Vector2& pos, const Vector2& half, float density, int team_ = GameTeam_None)
      : GameObject(XForm2(pos, 0.0f)) {
    team = team_;
    CreatePhysicsBody(XForm2(pos, 0.0f));
    ShapeDef def;
    def.SetAsBox(half.x, half.y);
    def.density = density;
    def.friction = 0.3f;
    shape = AddPhysicsShape(def);
  }
  PhysicsShape* shape = nullptr;
};

// The player's car until the real one exists: team 2, collision group 2, a
// solid hull and a hull sensor; counts the damage it receives.
class PlayerStandIn : public GameObject {
 public:
  explicit PlayerStandIn(const Vector2& pos) : GameObject(XForm2(pos, 0.0f)) {
    team = GameTeam_Player;
    collisionGroup = 2;
    CreatePhysicsBody(XForm2(pos, 0.0f));
    ShapeDef hull;
    hull.SetAsBox(6.0f, 2.0f);
    hull.density = 1.0f;
    AddPhysicsShape(hull);
    ShapeDef sensor;
    sensor.SetAsBox(6.5f, 2.5f);
    sensor.isSensor = true;
    AddPhysicsShape(sensor);
  }
  bool IsPlayerPart() const override { return true; }
  void ApplyDamage(float amount, GameObject*, int type) override {
    ++damageCalls;
    damageTotal += amount;
  }
  int damageCalls = 0;
  float damageTotal = 0.0f;
};

// A shot of a team with a damage type, without a weapon or a body.
class TestShot : public GameProjectile {
 public:
  TestShot(int team_, int type, float amount, const Vector2& at = Vector2()) : GameProjectile(XForm2(at, 0.0f)) {
    team = team_;
    damageType = type;
    damage = amount;
  }
};

// Each channel of a colour (a Color or a device material's colour) within
// tol of the expected one.
template <typename C>
void ExpectNearColor(const C& c, const Color& e, float tol = 1e-4f) {
  EXPECT_NEAR(c.r, e.r, tol);
  EXPECT_NEAR(c.g, e.g, tol);
  EXPECT_NEAR(c.b, e.b, tol);
  EXPECT_NEAR(c.a, e.a, tol);
}

class LevelObjectsTest : public ::testing::Test {
 protected:
  // Half size of the view the tests set: the play view at zoom 175.
  static constexpr float kViewHalfWidth = 155.55f;
  static constexpr float kViewHalfHeight = 87.5f;

  void SetUp() override {
    saved.SaveAll(g_physicsUpdateIterations, g_gravity, g_isCircularPlanet, g_physicsWorldHalfSize, g_physics,
                  g_gameControl, g_camera, g_render, g_sound, TarvikMath::angleFromXAxis, TarvikMath::randomSeed,
                  GameTimer::gameTime, GameTimer::timeSinceStep, GameControlBase::frameInterpolation,
                  gRenderPass, gShadowColorOverrideCount, backBufferClearColor, g_particleEnable,
                  g_defaultFriction, g_defaultRestitution, g_defaultDensity, g_soundEnable);
    g_objectGroup.DeleteAll();
    GameParticleEmitter::InitParticlePool();
    GameParticleEmitter::SetOnScreenTest(nullptr);
    GameTimer::gameTime = 0;
    GameTimer::timeSinceStep = 0.0f;
    control = std::make_unique<GameControl>();
    g_gameControl = control.get();
    control->mode = GameMode_Play;
    g_physicsUpdateIterations = 4.0f;
    g_gravity = Vector2(0.0f, -130.0f);
    g_isCircularPlanet = false;
    g_particleEnable = true;
    g_soundEnable = true;
    TarvikMath::angleFromXAxis = true;
    TarvikMath::randomSeed = 12345u;
    GameControlBase::frameInterpolation = 0.0f;
    physics = std::make_unique<GamePhysics>();
    g_physics = physics.get();

    g_camera = new GameCamera(XForm2(0.0f, 0.0f, 0.0f), 50, 175, 1, 1000);
    SetView(Vector2(0.0f, 0.0f));

    device.SetAbortOnMisuse(false);
    gRenderPass = RenderPass::Color;
    gShadowColorOverrideCount = 0;
    render = std::make_unique<GameRender>(&device);
    render->InitDeviceObjects();
    // One draw per sprite, so that each sprite's matrix and colour can be read.
    render->batchQuads = false;
    g_render = render.get();

    auto backend = std::make_unique<FakeAudioBackend>();
    audio = backend.get();
    sound = std::make_unique<GameSound>(std::move(backend));
    g_sound = sound.get();
    for (const GameResourceEntry& e : kGameSounds) sound->LoadSound(e.id, e.flags, e.name);
  }

  void TearDown() override {
    g_objectGroup.DeleteAll();
    g_camera = nullptr;
    g_gameControl = nullptr;
    control.reset();
    physics.reset();
    g_physics = nullptr;
    g_render = nullptr;
    render.reset();
    g_sound = nullptr;
    sound.reset();
    GameParticleEmitter::SetOnScreenTest(nullptr);
    saved.Restore();
  }

  // Centres the camera (and its view rectangle) on a world point.
  void SetView(const Vector2& centre) {
    g_camera->SetXFormLocal(XForm2(centre, 0.0f));
    g_camera->UpdateTransforms();
    g_camera->ResetLastXForm();
    g_camera->viewRect = {-kViewHalfWidth, -kViewHalfHeight, kViewHalfWidth, kViewHalfHeight};
  }

  // One fixed step as the loop runs it.
  void Step(int count = 1) {
    for (int i = 0; i < count; ++i) {
      g_objectGroup.SaveLastTransforms();
      GameTimer::gameTime += kFixedStepMs;
      physics->Update(1.0f / 58.0f);
      g_objectGroup.DeleteDestroyed();
      g_objectGroup.UpdateTransforms();
      g_objectGroup.Update();
    }
  }

  // A placed-object record.
  static GameObjectStub Stub(int type, Vector2 pos, Vector2 size, const char* text = "", float angle = 0.0f,
                             int handle = 0) {
    return PlacedRecord(type, pos, size, text, angle, handle);
  }
  template <typename T>
  static T* Spawn(const GameObjectStub& stub) {
    GameObject* o = ObjectTypeRegistry::Global().Lookup(stub.type).Create(stub);
    T* typed = dynamic_cast<T*>(o);
    EXPECT_NE(typed, nullptr) << "type " << stub.type;
    return typed;
  }

  // A real missile of the player's side at a point, launched by a launcher
  // on a stand-in owner far away.
  PlayerMissileProjectile* PlayerMissile(const Vector2& at) {
    if (!missileOwner) {
      missileOwner = new PlayerStandIn(Vector2(-2000, 2000));
      missileLauncher = new GameWeapon(XForm2(), missileOwner, g_playerMissileDef, XForm2());
    }
    return new PlayerMissileProjectile(*missileLauncher, XForm2(at, 0.0f));
  }

  // A flat static floor whose top face lies at y = top.
  LevelTestBody* Floor(float top = 0.0f, float halfWidth = 300.0f) {
    return new LevelTestBody(Vector2(0.0f, top - 5.0f), Vector2(halfWidth, 5.0f), 0.0f);
  }

  // Plays of one sound since the test began (every voice of its slot).
  int Plays(GameSoundId id) {
    const CSound* s = sound->GetSound(id);
    if (!s) return 0;
    int n = 0;
    for (const FakeAudioBackend::Voice& v : audio->sounds[s->backendSound].voices) n += v.plays;
    return n;
  }

  SavedGlobals saved;
  platform::FakeHost host;
  WorkingFolder folder;
  std::unique_ptr<GameControl> control;
  std::unique_ptr<GamePhysics> physics;
  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64};
  std::unique_ptr<GameRender> render;
  FakeAudioBackend* audio = nullptr;
  std::unique_ptr<GameSound> sound;
  PlayerStandIn* missileOwner = nullptr;
  GameWeapon* missileLauncher = nullptr;
};
