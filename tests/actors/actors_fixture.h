#pragma once
// The objects fixture of the combat tests: a real physics world with a small
// terrain (tile (16, 16) has its lower-left corner at the origin), the object
// group, and a stub control that names the player and the title screen. A
// step runs the way the fixed-step loop runs it: purge, physics with its
// contact events, transforms (where bullets move), updates, game clock.
// Particles are off (no random draws) and so is lighting.
#include <gtest/gtest.h>

#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/game_particle_emitter.h"
#include "game/actors/actor.h"
#include "game/actors/projectile.h"
#include "game/actors/weapon.h"
#include "game/control/game_control.h"
#include "tests/support/saved_globals.h"
#include "tests/terrain_dig/dig_fixture.h"

class ActorsControl : public GameControlBase {
 public:
  GameObject* GetPlayer() override { return player; }
  bool IsTitleScreen() const override { return title; }
  GameObject* player = nullptr;
  bool title = false;
};

// An actor that records the damage it is dealt.
class Target : public GameActor {
 public:
  struct Hit {
    float amount;
    GameObject* attacker;
    int type;
  };
  explicit Target(const Vector2& pos, float health = 1000.0f)
      : GameActor(XForm2(pos, 0.0f), nullptr, health) {}
  void ApplyDamage(float amount, GameObject* attacker, int type) override {
    hits.push_back({amount, attacker, type});
    GameActor::ApplyDamage(amount, attacker, type);
  }
  std::vector<Hit> hits;
};

// Stands in for the player where only "is the player" matters.
class FakePlayer : public Target {
 public:
  explicit FakePlayer(const Vector2& pos) : Target(pos) { team = GameTeam_Player; }
  bool IsPlayer() const override { return true; }
};

// A weapon that records its launches instead of making projectiles.
class CountingWeapon : public GameWeapon {
 public:
  CountingWeapon(GameObject* owner, const GameWeaponDef& def)
      : GameWeapon(XForm2(), owner, def, XForm2()) {}
  GameObject* LaunchProjectile(const XForm2& launch) override {
    launches.push_back(launch);
    return nullptr;
  }
  std::vector<XForm2> launches;
};

class ActorsTest : public DigWorldTest {
 protected:
  void SetUp() override {
    DigWorldTest::SetUp();
    g_objectGroup.DeleteAll();
    GameParticleEmitter::InitParticlePool();
    globals.SaveAll(TarvikMath::angleFromXAxis, TarvikMath::randomSeed, g_particleEnable,
                    g_lightEnable, g_projectilesCollide, g_bulletDampening, g_projectileDensity,
                    GameTimer::gameTime, GameTimer::timeSinceStep, g_gameControl,
                    g_terrainPolyPhysics, g_enablePhysicsStreaming, g_defaultLinearDampening);
    TarvikMath::angleFromXAxis = true;
    TarvikMath::randomSeed = 12345u;
    g_particleEnable = false;
    g_lightEnable = false;
    g_projectilesCollide = true;
    g_bulletDampening = 0.005f;
    g_projectileDensity = 1.0f;
    g_defaultLinearDampening = 0.2f;
    GameTimer::gameTime = 0;
    GameTimer::timeSinceStep = 0.0f;
    g_terrainPolyPhysics = true;
    g_enablePhysicsStreaming = true;
    control = new ActorsControl();
    g_gameControl = control;
  }
  void TearDown() override {
    g_gameControl = nullptr;
    delete control;  // deletes every object while the physics world exists
    control = nullptr;
    globals.Restore();
    DigWorldTest::TearDown();
  }

  void Step(int count = 1) {
    for (int i = 0; i < count; ++i) {
      g_objectGroup.SaveLastTransforms();
      g_objectGroup.DeleteDestroyed();
      physics->Update(kStep);
      g_objectGroup.UpdateTransforms();
      g_objectGroup.Update();
      GameTimer::gameTime += kFixedStepMs;
    }
  }

  // A body with one box (density 0: static) on any object.
  static PhysicsShape* GiveBox(GameObject* o, float hx, float hy, float density,
                               bool sensor = false) {
    if (!o->GetPhysicsBody()) o->CreatePhysicsBody(o->GetXFormWorld());
    o->SetLinearDamping(0.0f);
    o->SetAngularDamping(0.0f);
    ShapeDef def;
    def.SetAsBox(hx, hy);
    def.density = density;
    def.isSensor = sensor;
    return o->AddPhysicsShape(def);
  }
  // Patch bodies around the origin.
  void BuildTerrainBodies() { Terrain().UpdatePhysicsStreaming(true, Vector2(5, 5)); }

  ActorsControl* control = nullptr;
  SavedGlobals globals;
};
