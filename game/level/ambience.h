// Placed ambience objects:
//   GameFakeLight (26)   a glow sprite with an optional real light that pulses
//                        during the self-destruct countdown. Text "%d %d": hue
//                        0..100 (0 white, clamped), real light (default 1,
//                        any non-zero is on). Size: half size of the glow;
//                        the light's radius, halo and overbright use |hx|.
//   GameLavaEffect (31), GameSteamEffect (35)  glowing smoke or steam filling
//                        the record's rectangle (half size); bigger areas
//                        emit more, up to a quarter of the particle pool.
//   GameBackground (18)  an opaque black box (half size, |h| clamped to
//                        2560) that hides what lies behind it and casts a
//                        shadow; no body, never streamed out.
#pragma once

#include "engine/core/game_object.h"
#include "engine/render/game_particle_emitter.h"

class GameLight;
struct GameObjectStub;

class GameFakeLight : public GameObject {
 public:
  explicit GameFakeLight(const GameObjectStub& stub);
  static GameObject* Create(const GameObjectStub& stub);

  // The real light's alarm pulse while the countdown runs.
  void Update() override;
  // Passes 0 and 1: the glow, additive and emissive.
  void Render() override;
  // No shadow.
  void RenderPass2() override {}

  // 0.5 + 0.5 sin(5 x seconds left) while the countdown runs with a real
  // light; the last value is kept when it stops.
  float pulse = 1.0f;
  bool pulsing = false;

  Vector2 halfSize;
  Color color;
  bool visible = true;
  int hue = 0;
  int realLight = 1;
  GameLight* light = nullptr;  // a child: destroyed with the fake light
};

// Shared by lava and steam: the emitter moves to a random point of the
// rectangle every step (y drawn first, then x).
class GameAreaEffect : public GameObject {
 public:
  GameAreaEffect(const GameObjectStub& stub, ParticleSystemDef def);
  void Update() override;

  // The emit interval for an area a: base / a, but never below
  // lifetime x (1 + lifetime randomness) / 500, so that one effect keeps at
  // most a quarter of the 2000-particle pool alive.
  static float EmitInterval(float base, float area, const ParticleSystemDef& def);

  Vector2 halfSize;
  GameParticleEmitter* emitter = nullptr;  // a child: lives as long as the effect
};

class GameLavaEffect : public GameAreaEffect {
 public:
  explicit GameLavaEffect(const GameObjectStub& stub);
  static GameObject* Create(const GameObjectStub& stub);
  static ParticleSystemDef MakeDef(const Vector2& halfSize);
};

class GameSteamEffect : public GameAreaEffect {
 public:
  explicit GameSteamEffect(const GameObjectStub& stub);
  static GameObject* Create(const GameObjectStub& stub);
  static ParticleSystemDef MakeDef(const Vector2& halfSize);
};

class GameBackground : public GameObject {
 public:
  explicit GameBackground(const GameObjectStub& stub);
  static GameObject* Create(const GameObjectStub& stub);
  void Render() override;
  bool IsStreamingExempt() const override { return true; }

  Vector2 halfSize;
};
