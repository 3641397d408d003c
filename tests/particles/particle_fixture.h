// Shared set-up of the particle tests: a fresh pool, a seeded generator, a
// control for the render-frame counter and a step that drives the object
// group the way the fixed-step loop does.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/game_camera.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/game_particle_emitter.h"

class ParticleTestControl : public GameControlBase {
 public:
  GameObject* GetPlayer() override { return nullptr; }
};

struct ParticleTest : ::testing::Test {
  ParticleTestControl* control = nullptr;

  void SetUp() override {
    g_objectGroup.DeleteAll();
    ASSERT_EQ(GameParticleEmitter::GetLiveEmitterCount(), 0);
    GameParticleEmitter::InitParticlePool();
    GameParticleEmitter::SetOnScreenTest(nullptr);
    TarvikMath::randomSeed = 12345u;
    TarvikMath::angleFromXAxis = false;
    GameTimer::gameTime = 0;
    GameTimer::timeSinceStep = 0.0f;
    GameControlBase::frameInterpolation = 0.0f;
    g_particleEnable = true;
    g_particleStopRadius = 0.0f;
    g_particleShadowRenderAlpha = 0.1f;
    g_gravity = Vector2(0, 0);
    g_isCircularPlanet = false;
    control = new ParticleTestControl();
    g_gameControl = control;
  }
  void TearDown() override {
    g_gameControl = nullptr;
    delete control;  // deletes every object
    EXPECT_EQ(GameParticleEmitter::GetLiveEmitterCount(), 0);
    EXPECT_EQ(GameParticleEmitter::GetFreeParticleCount(), GameParticleEmitter::kParticlePoolSize);
    GameParticleEmitter::SetOnScreenTest(nullptr);
    g_gravity = Vector2(0, 0);
    g_particleEnable = true;
  }

  // One fixed step: purge, updates, transforms, then the game clock.
  static void Step(int count = 1) {
    for (int i = 0; i < count; ++i) {
      g_objectGroup.SaveLastTransforms();
      g_objectGroup.DeleteDestroyed();
      g_objectGroup.Update();
      g_objectGroup.UpdateTransforms();
      GameTimer::gameTime += kFixedStepMs;
    }
  }

  // A definition of long-lived, plain particles: no randomness, no motion.
  static ParticleSystemDef Plain(float interval, float particleLifetime = 10.0f, float emitterLifetime = 0.0f) {
    ParticleSystemDef d;
    d.startColorA = d.startColorB = d.endColorA = d.endColorB = Color(1, 1, 1, 1);
    d.particleLifetime = particleLifetime;
    d.startSize = d.endSize = 1.0f;
    d.emitInterval = interval;
    d.emitterLifetime = emitterLifetime;
    d.flags = ParticleFlag_KeepSpinSign | ParticleFlag_KeepSizeSign;
    return d;
  }
};
