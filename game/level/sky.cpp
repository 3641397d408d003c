/*
 * Works out the sky from run time and the player's height, then shows sun, moon, clouds and stars
 * relative to the camera. ComputeSky depends on nothing but its arguments. GameMoon::Update calls
 * it each step, keeps the orbit in localXForm for Render, writes the lighting globals and passes
 * skyFactor to the game control. CloudSystem::Update reads that value back to decide when stars
 * show, and moves its cloud emitters against the player's motion. Emitters are held by handle and
 * looked up on each use, since one may be gone by then.
 */
#include "game/level/sky.h"

#include <cmath>

#include "engine/control/application.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/render/game_render.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/level/level_lookup.h"

// Radians per unit of run time: at 0.05 a full orbit takes about 126 units.
float g_moonOrbitSpeed = 0.05f;
float g_cloudSpeed = 1.0f;

namespace {

ConsoleVariable s_cloudSpeedVar("cloudSpeed", g_cloudSpeed);


// Heights of the sky's bands (world y of the player).
constexpr float kSkyLowHeight = 1870.0f;     // below: grey, no sky light
constexpr float kSkyHighHeight = 2070.0f;    // above: full day or night colours
constexpr float kBodiesLowHeight = 1950.0f;  // below: no sun, moon, clouds or stars
constexpr float kCloudsHeight = 2020.0f;     // clouds spawn above; shooting stars die below
constexpr float kStarsHeight = 2080.0f;      // stars start above
// Clouds farther than this from the system's centre are removed.
constexpr float kCloudRange = 300.0f;
// New clouds enter this far to the right.
constexpr float kCloudEntry = 290.0f;

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

Vector2 LerpVector(const Vector2& a, const Vector2& b, float t) {
  return Vector2(TarvikMath::Lerp(a.x, b.x, t), TarvikMath::Lerp(a.y, b.y, t));
}

// Without a game control the height is 0, which lies below every band and so gives the grey sky.
float FocusHeight(bool interpolated) {
  if (!g_gameControl) return 0.0f;
  return Finite(interpolated ? g_gameControl->GetFocusPosInterpolated().y : g_gameControl->GetFocusPos().y);
}

Vector2 FocusPos() {
  if (!g_gameControl) return Vector2();
  const Vector2 p = g_gameControl->GetFocusPos();
  return Vector2(Finite(p.x), Finite(p.y));
}

float RunTime() {
  const GameControl* control = GetGameControl();
  return control ? control->GetRunTime() : 0.0f;
}

ParticleSystemDef StarDef(const Color& startA, const Color& startB, float lifetime, float speed, float interval,
                          float particleSpread, float emitSpread) {
  return ParticleSystemDef({
      .startColorA = startA, .startColorB = startB,
      .endColorA = Color(1, 1, 1, 0), .endColorB = Color(1, 1, 0, 0),
      .particleLifetime = lifetime, .particleLifetimeRandomness = 0.7f, .fadeInFraction = 0.2f,
      .startSize = 0.5f, .startSizeRandomness = 0.7f, .endSize = 0.5f, .endSizeRandomness = 0.7f,
      .speed = speed, .speedRandomness = 1.0f, .spin = 0.1f, .spinRandomness = 0.7f,
      .emitInterval = interval, .spawnRadius = 200.0f,
      .particleAngleSpread = particleSpread, .emitAngleSpread = emitSpread,
      .flags = ParticleFlag_Local | ParticleFlag_Additive,
  });
}

}  // namespace

SkyValues ComputeSky(float runTime, float orbitSpeed, float height) {
  SkyValues s;
  // The inputs are checked singly and the result again, because two finite factors can still
  // overflow. The added 0.5 starts the moon above the orbit's centre at run time 0.
  const float angle = Finite(Finite(orbitSpeed) * Finite(runTime) + 0.5f);
  const Vector2 u = Vector2::FromAngle(angle);
  s.orbit = u;
  s.skyFactor = TarvikMath::Percent(-1.0f, 1.0f, u.y);
  // u points to the moon and -u to the sun, so night grows with the moon's height. At run time 0,
  // u.y is about 0.48, giving (0.48 + 0.8) / 1.6 = 0.8.
  s.night = TarvikMath::Percent(-0.8f, 0.8f, u.y);
  s.height = TarvikMath::Percent(kSkyLowHeight, kSkyHighHeight, Finite(height));
  s.visibility = TarvikMath::Percent(kBodiesLowHeight, kSkyHighHeight, Finite(height));
  // The two fades overlap: with both bodies level, u.y is 0 and each fade is 0.3 / 0.4 = 0.75.
  s.moonFade = TarvikMath::Percent(-0.3f, 0.1f, u.y);
  s.sunFade = TarvikMath::Percent(-0.3f, 0.1f, -u.y);
  const float F = s.night, H = s.height;
  // By day the light travels along u, away from the sun at -u; by night along -u, away from the
  // moon, at half the length. With H = 1 it passes through zero at F = 2/3; with H = 0 it points
  // straight down.
  s.lightDirection = LerpVector(Vector2(0.0f, -0.5f), LerpVector(u, -0.5f * u, F), H);
  // With H = 1 this runs from 1 by full day to 0.4 by full night; with H = 0 it stays at 0.25 at
  // any hour.
  s.lightLevel = 0.25f + H * (0.75f - 0.6f * F);
  const Color day(0.4f, 0.5f, 1.0f, 1.0f);
  const Color night(0.05f, 0.0f, 0.2f, 1.0f);
  s.clearColor = TarvikMath::Lerp(Color(0.1f, 0.1f, 0.1f, 1.0f), TarvikMath::Lerp(day, night, F), H);
  s.emissiveColor = Color(0.5f * H, 0.5f * H, 0.5f * H, 1.0f);
  return s;
}

// ---------------------------------------------------------------- moon

GameMoon::GameMoon() : GameObject(XForm2(), g_camera) { renderGroup = -900; }

void GameMoon::Update() {
  static ConsoleVariable s_moonOrbitSpeedVar("moonOrbitSpeed", g_moonOrbitSpeed);
  const float T = RunTime();
  const SkyValues sky = ComputeSky(T, g_moonOrbitSpeed, FocusHeight(true));
  // Not a place in the world: x and y hold the unit orbit direction, which Render scales by
  // orbitRadius, and the angle is a slow roll of the discs.
  localXForm = XForm2(sky.orbit.x, sky.orbit.y, Finite(-0.01f * T));
  // This value is highest when the moon is at its top, so CloudSystem::Update can read a value
  // above 0.5 as night.
  if (GameControl* control = GetGameControl()) control->SetSkyBrightness(sky.skyFactor);
  // The lighting's own variables, written directly: this runs every fixed
  // step, many times a frame under a large time scale.
  g_backgroundLightDirection = sky.lightDirection;
  g_backgroundLightColor = Color(sky.lightLevel, sky.lightLevel, sky.lightLevel, 1.0f);
  backBufferClearColor = sky.clearColor;
  g_emissiveBackgroundColor = sky.emissiveColor;
}

void GameMoon::Render() {
  if (!g_render || !g_camera) return;
  if (gRenderPass != RenderPass::Color && gRenderPass != RenderPass::Emissive) return;
  const Vector2 u(localXForm.x, localXForm.y);
  const float angle = localXForm.angle;
  const XForm2 P = g_camera->GetInterpolatedXForm();
  const float V = TarvikMath::Percent(kBodiesLowHeight, kSkyHighHeight, FocusHeight(true));
  const float r = orbitRadius;
  g_render->BeginEmissive();

  // Composed with the camera's transform so that the orbit follows the view; its centre lies 60
  // units below the camera's.
  const XForm2 moon = XForm2::Compose(XForm2(r * u.x, r * u.y - 60.0f, angle), P);
  const float M = TarvikMath::Percent(-0.3f, 0.1f, u.y);
  g_render->SetAdditiveBlend();
  g_render->DrawQuad(moon, Vector2(125, 125), Color(1, 1, 1, 0.16f * V * M), texture_ids::kSun2, true);
  g_render->SetNormalBlend();
  g_render->DrawQuad(moon, Vector2(25, 25), Color(1, 1, 1, M * V), texture_ids::kMoon, true);

  const XForm2 sun = XForm2::Compose(XForm2(-r * u.x, -r * u.y - 60.0f, angle), P);
  const float S = TarvikMath::Percent(-0.3f, 0.1f, -u.y);
  const float K = 0.5f * S;
  g_render->SetAdditiveBlend();
  g_render->DrawQuad(sun, Vector2(175, 175), Color(K, K, 0.9f * K, K * V), texture_ids::kSun2, true);
  g_render->DrawQuad(sun, Vector2(25, 25), Color(S, S, 0.9f * S, S * V), texture_ids::kSun, true);
  g_render->SetNormalBlend();

  g_render->EndEmissive();
}

// ---------------------------------------------------------------- clouds

ParticleSystemDef CloudSystem::starFieldDef =
    StarDef(Color(1, 1, 1, 1), Color(1, 1, 0, 1), 10.0f, 0.0f, 0.2f, TarvikMath::PI, TarvikMath::PI);
ParticleSystemDef CloudSystem::shootingStarDef =
    StarDef(Color(1, 1, 1, 0.7f), Color(1, 1, 0, 0.7f), 0.8f, 100.0f, 0.1f, TarvikMath::PI / 4.0f, 0.2f);

CloudSystem::CloudSystem(const Vector2& unused) : GameObject(XForm2(), g_camera), unusedArgument(unused) {
  renderGroup = -1000;
  // Primed so that the first Update sees no jump. Measured from the origin to a height of 2100,
  // the cloud at depth 1 would shift 0.25 * 2100 = 525 units, beyond kCloudRange, and be removed.
  lastPlayerPos = FocusPos();
  const bool high = lastPlayerPos.y > kCloudsHeight;
  for (int i = 0; i < 4; ++i) {
    Cloud& cloud = clouds[i];
    // Depths 0, 1/3, 2/3 and 1, set even when no cloud is spawned here, because Update fills the
    // slots later.
    cloud.depth = static_cast<float>(i) / 3.0f;
    if (!high) continue;
    SpawnCloud(cloud);
    if (GameParticleEmitter* e = LiveOrClear(cloud.emitterHandle)) {
      const float r = TarvikMath::RandomBetween(-200.0f, 200.0f);
      XForm2 local = e->GetXFormLocal();
      local.x += r;
      local.y += r;
      e->SetXFormLocal(local);
      // The world transform must be refreshed before the last one is reset to it; otherwise
      // drawing would interpolate from the place where SpawnCloud put the cloud.
      e->UpdateTransforms();
      e->ResetLastXForm();
    }
  }
  starFieldDef.startSizeRandomness = starFieldDef.endSizeRandomness = 0.9f;
  shootingStarDef.startSizeRandomness = shootingStarDef.endSizeRandomness = 0.9f;
  shootingStarDef.speedRandomness = 0.1f;
}

CloudSystem::~CloudSystem() = default;

// A stale handle is zeroed so that the slot reads as empty; the const getters below look up
// without clearing.
GameParticleEmitter* CloudSystem::LiveOrClear(int& handle) {
  GameParticleEmitter* e = FindLiveObject<GameParticleEmitter>(handle);
  if (!e) handle = 0;
  return e;
}

GameParticleEmitter* CloudSystem::GetCloud(int index) const {
  return FindLiveObject<GameParticleEmitter>(clouds[index].emitterHandle);
}
GameParticleEmitter* CloudSystem::GetStarField() const {
  return FindLiveObject<GameParticleEmitter>(starFieldHandle);
}
GameParticleEmitter* CloudSystem::GetShootingStars() const {
  return FindLiveObject<GameParticleEmitter>(shootingStarHandle);
}

void CloudSystem::SpawnCloud(Cloud& cloud) {
  const float d = TarvikMath::Saturate(cloud.depth);
  const float f = 0.5f + 0.5f * d;
  ParticleSystemDef def({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(1, 1, 1, 0.7f * f), .startColorB = Color(0.5f, 0.5f, 0.5f, 0.7f * f),
      .endColorA = Color(1, 1, 1, 0), .endColorB = Color(0.5f, 0.5f, 0.5f, 0),
      .particleLifetime = 20.0f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.3f,
      .startSize = 30.0f, .startSizeRandomness = 0.5f, .endSize = 30.0f, .endSizeRandomness = 0.5f,
      .speed = 1.5f, .speedRandomness = 1.0f, .spin = 0.1f, .spinRandomness = 0.5f,
      .emitInterval = 2.0f, .spawnRadius = 30.0f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Local,
  });
  auto* e = new GameParticleEmitter(def, this, XForm2());
  // Warmed up for one nominal particle lifetime, so the cloud appears fully formed instead of
  // building up on screen.
  e->WarmUp(20.0f);
  Vector2 at = TarvikMath::RandomVector(100.0f);
  at.y *= 0.5f;
  e->SetXFormLocal(XForm2(at, 0.0f));
  e->SetRenderGroup(static_cast<int>(std::trunc(cloud.depth)) * 10 - 800);
  cloud.emitterHandle = e->GetHandle();
}

void CloudSystem::Update() {
  const Vector2 player = FocusPos();
  const Vector2 delta = player - lastPlayerPos;
  lastPlayerPos = player;
  const GameControl* control = GetGameControl();
  const float s = control ? control->GetSkyBrightness() : 0.0f;
  const float y = player.y;

  // Start and stop heights differ, so a player hovering near one of them does not toggle the
  // field: it starts above 2080 and, at night, lasts down to 1950.
  if (GameParticleEmitter* stars = LiveOrClear(starFieldHandle)) {
    if (y < kBodiesLowHeight || s < 0.5f) {
      stars->Kill();
      starFieldHandle = 0;
    }
  } else if (y > kStarsHeight && s > 0.5f) {
    auto* e = new GameParticleEmitter(starFieldDef, this, XForm2());
    e->SetRenderGroup(-1000);
    starFieldHandle = e->GetHandle();
  }
  if (GameParticleEmitter* shooting = LiveOrClear(shootingStarHandle)) {
    if (y < kCloudsHeight || s < 0.5f) {
      shooting->Kill();
      shootingStarHandle = 0;
    }
  } else if (y > kStarsHeight && s > 0.5f) {
    auto* e = new GameParticleEmitter(shootingStarDef, this, XForm2(0.0f, 0.0f, -0.6f));
    e->SetRenderGroup(-1000);
    shootingStarHandle = e->GetHandle();
  }

  // A non-finite speed would spoil the clouds' stored positions, so it counts as 0.
  const float speed = std::isfinite(g_cloudSpeed) ? g_cloudSpeed : 0.0f;
  for (Cloud& cloud : clouds) {
    GameParticleEmitter* e = LiveOrClear(cloud.emitterHandle);
    if (!e) continue;
    // Parallax: at cloud speed 1, a player moving 10 units right shifts the cloud at depth 1 by
    // 2.5 left in the camera's frame, the one at depth 0 by 0.4. The speed scales this shift as
    // well as the wind.
    const float k = (TarvikMath::Saturate(cloud.depth) * 0.21f + 0.04f) * speed;
    XForm2 local = e->GetXFormLocal();
    local.SetPosition(local.GetPosition() - k * delta - k * wind);
    e->SetXFormLocal(local);
    if (y < kBodiesLowHeight || local.GetPosition().Length() > kCloudRange) {
      e->Destroy();
      cloud.emitterHandle = 0;
    }
  }
  // Runs after the removal above, so a slot emptied in this step is refilled at once. Between 1950
  // and 2020 the clouds present stay, but lost ones are not replaced.
  if (y > kCloudsHeight) {
    for (Cloud& cloud : clouds) {
      if (LiveOrClear(cloud.emitterHandle)) continue;
      SpawnCloud(cloud);
      if (GameParticleEmitter* e = LiveOrClear(cloud.emitterHandle)) {
        XForm2 local = e->GetXFormLocal();
        local.x += kCloudEntry;
        e->SetXFormLocal(local);
        e->UpdateTransforms();
        e->ResetLastXForm();
      }
    }
  }
}
