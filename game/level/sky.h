// The sky: GameMoon moves a sun and a moon around the camera over the run
// and sets the day or night colours (background light direction and colour,
// emissive background, the clear colour) from their position and the
// player's height; CloudSystem keeps four parallax cloud emitters and, at
// night high up, a star field and shooting stars around the camera. Neither
// is placeable: the level reset creates them (the moon outside the editor,
// the clouds in play). The values they use are pure functions below, so
// that they can be checked without objects.
#pragma once

#include <array>

#include "engine/core/game_object.h"
#include "engine/render/game_particle_emitter.h"

// "moonOrbitSpeed", 0.05 rad/s: registered by the moon's first update.
extern float g_moonOrbitSpeed;
// "cloudSpeed", 1: scale of the clouds' parallax and drift.
extern float g_cloudSpeed;

// The sky at run time T (seconds) for a player at the given height.
struct SkyValues {
  Vector2 orbit;             // u: the moon's direction
  float skyFactor = 0.0f;    // Percent(-1, 1, u.y): 1 with the moon at the top
  float night = 0.0f;        // F = Percent(-0.8, 0.8, u.y)
  float height = 0.0f;       // H = Percent(1870, 2070, height)
  float visibility = 0.0f;   // V = Percent(1950, 2070, height): sun and moon drawn
  float moonFade = 0.0f;     // M = Percent(-0.3, 0.1, u.y)
  float sunFade = 0.0f;      // S = Percent(-0.3, 0.1, -u.y)
  Vector2 lightDirection;    // "backgroundLightDirection"
  float lightLevel = 0.0f;   // L of "backgroundLightColor" (L, L, L, 1)
  Color clearColor;          // the back buffer's clear colour in play
  Color emissiveColor;       // "emissiveBackgroundColor"
};
// A non-finite speed, time or height counts as 0, so nothing non-finite
// reaches the transforms, the lighting or the clear colour.
SkyValues ComputeSky(float runTime, float orbitSpeed, float height);

class GameMoon : public GameObject {
 public:
  static constexpr float kOrbitRadius = 140.0f;

  // A child of the camera, render group -900.
  GameMoon();

  // Registers "moonOrbitSpeed" on its first run; writes the orbit into the
  // local transform, the sky factor into the control, the lighting's
  // background light and emissive colour and the clear colour.
  void Update() override;
  // Passes 0 and 1 only, glowing: halo and disc of the moon, of the sun
  // opposite it.
  void Render() override;

  float orbitRadius = kOrbitRadius;
};

class CloudSystem : public GameObject {
 public:
  struct Cloud {
    int emitterHandle = 0;  // 0: no cloud
    float depth = 0.0f;     // 0..1: nearer clouds move more
  };

  static ParticleSystemDef starFieldDef;
  static ParticleSystemDef shootingStarDef;

  // A child of the camera, render group -1000. Above height 2020 every cloud
  // starts at once, spread along a diagonal. `unused` is kept as given.
  explicit CloudSystem(const Vector2& unused);
  ~CloudSystem() override;

  void Update() override;
  // A cloud emitter for the record, warmed up 20 s, at a random point of a
  // 100 x 50 ellipse around the system.
  void SpawnCloud(Cloud& cloud);

  GameParticleEmitter* GetCloud(int index) const;
  GameParticleEmitter* GetStarField() const;
  GameParticleEmitter* GetShootingStars() const;

  std::array<Cloud, 4> clouds{};
  Vector2 lastPlayerPos;
  Vector2 wind{1.0f, 0.0f};
  int starFieldHandle = 0;
  int shootingStarHandle = 0;
  Vector2 unusedArgument;

 private:
  // The emitter of the handle while it lives, else null (and the handle
  // cleared).
  static GameParticleEmitter* LiveOrClear(int& handle);
};
