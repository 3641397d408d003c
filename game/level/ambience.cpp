/*
 * Builds and runs the placed ambience: glow sprites with an optional real light, areas of lava
 * smoke or steam, and black boxes. Type-info objects tie each type id to a Create function that
 * makes the object from its record's stub. Lava and steam each build a particle definition first
 * and hand it to a shared base, which owns the emitter and moves it on every update. The glow
 * reads the self-destruct countdown from the game control in Update and keeps the pulse for
 * Render, so light and sprite throb together.
 */
#include "game/level/ambience.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/object_types.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/game_render.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/level/level_extent.h"
#include "game/scan_int.h"

namespace {

// A quarter of the particle pool: the most one area effect keeps alive.
constexpr float kAreaEffectParticleShare = GameParticleEmitter::kParticlePoolSize / 4.0f;

ObjectTypeInfo s_fakeLightType("GameFakeLight", type_ids::kFakeLight, texture_ids::kDot, Color(1, 1, 0, 0.3f),
                               GameFakeLight::Create);
ObjectTypeInfo s_lavaType("GameLavaEffect", type_ids::kLavaEffect, texture_ids::kSmoke, Color(1, 0, 0, 0.2f),
                          GameLavaEffect::Create);
ObjectTypeInfo s_steamType("GameSteamEffect", type_ids::kSteamEffect, texture_ids::kSmoke, Color(1, 1, 1, 0.2f),
                           GameSteamEffect::Create);
ObjectTypeInfo s_backgroundType("GameBackground", type_ids::kBackground, 0, Color(0, 0, 0, 1), GameBackground::Create);

// Seconds left of a running self-destruct countdown, or false.
bool CountdownLeft(float& left) {
  // left is written only when the result is true; after false the caller's value is untouched and
  // means nothing.
  const GameControl* control = GetGameControl();
  if (!control) return false;
  const GameTimer& countdown = control->GetSelfDestructTimer();
  if (!countdown.IsSet() || countdown.HasElapsed()) return false;
  left = countdown.GetTimeLeft();
  return true;
}

}  // namespace

// ---------------------------------------------------------------- fake light

GameFakeLight::GameFakeLight(const GameObjectStub& stub) : GameObject(stub), halfSize(stub.sx, stub.sy) {
  // The defaults go in before the scan: hue 0, which is white, and the real light on.
  std::array<int, 2> values = {0, 1};
  ScanInts(stub.text, values);
  hue = values[0];
  realLight = values[1];
  // Hue 0 is taken out as white before the mapping; the rest scale from 0..100 to 0..1, so 50
  // gives 0.5.
  color = hue == 0 ? Color(1, 1, 1, 0.5f)
                   : Color::FromHSV(TarvikMath::Percent(0.0f, 100.0f, static_cast<float>(hue)), 1, 1, 0.5f);
  renderGroup = 500;
  if (g_lightEnable && realLight != 0) {
    // The record's size may be negative or huge, so the light works from a clamped absolute value.
    // A half width of 30 gives radius 300, overbright 25 and halo 15; a half width of 10 gives
    // 100, 8 and 5.
    const float hx = std::min(std::fabs(halfSize.x), kLevelMaxExtent);
    light = new GameLight(XForm2(), this, Color(color.r, color.g, color.b, 0.7f), 10.0f * hx, true);
    light->overbright = hx > 20.0f ? hx - 5.0f : 8.0f;
    light->halo = 0.5f * hx;
    renderGroup = 5000;
  }
}

GameObject* GameFakeLight::Create(const GameObjectStub& stub) { return new GameFakeLight(stub); }

void GameFakeLight::Update() {
  float left = 0.0f;
  // Without a real light the glow never pulses, countdown or not. The light test comes first, so
  // left is used only after CountdownLeft has filled it.
  pulsing = light && CountdownLeft(left);
  if (!pulsing) return;
  // The sine runs on the seconds left, so lights pulse in step wherever they stand, one swing
  // taking about 1.26 seconds. The result stays within 0..1 and serves directly as the light's
  // alpha.
  pulse = 0.5f + 0.5f * std::sin(5.0f * left);
  light->color.a = pulse;
}

void GameFakeLight::Render() {
  if (!g_render || !visible) return;
  if (gRenderPass != RenderPass::Color && gRenderPass != RenderPass::Emissive) return;
  // The sprite shrinks to 70% at pulse 0 and is full size at pulse 1 or when not pulsing.
  const float p = pulsing ? TarvikMath::Lerp(0.7f, 1.0f, pulse) : 1.0f;
  g_render->SetAdditiveBlend();
  g_render->BeginEmissive();
  g_render->DrawQuad(GetInterpolatedXForm(), Vector2(p * halfSize.x, p * halfSize.y), color, texture_ids::kDot, true);
  g_render->EndEmissive();
  // Puts normal blending back so that later draws do not inherit the additive state.
  g_render->SetNormalBlend();
}

// ---------------------------------------------------------------- lava and steam

GameAreaEffect::GameAreaEffect(const GameObjectStub& stub, ParticleSystemDef def)
    : GameObject(stub), halfSize(ClampExtent(stub.sx), ClampExtent(stub.sy)) {
  emitter = new GameParticleEmitter(def, this, XForm2());
}

float GameAreaEffect::EmitInterval(float base, float area, const ParticleSystemDef& def) {
  const float floor = def.particleLifetime * (1.0f + def.particleLifetimeRandomness) / kAreaEffectParticleShare;
  return std::max(base / area, floor);
}

void GameAreaEffect::Update() {
  if (!emitter) return;
  // Two draws in a written order: y first, then x.
  const float y = TarvikMath::RandomBetween(-halfSize.y, halfSize.y);
  const float x = TarvikMath::RandomBetween(-halfSize.x, halfSize.x);
  // The position is local to the effect, so the emitter follows the effect's own place and angle.
  emitter->SetXFormLocal(XForm2(x, y, 0.0f));
}

// Static because it runs while the constructor's arguments are built, before any member exists.
// The negative gravity scale makes the smoke drift against gravity.
ParticleSystemDef GameLavaEffect::MakeDef(const Vector2& h) {
  ParticleSystemDef d({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(1, 0, 0, 0.3f), .startColorB = Color(1, 0.5f, 0, 0.3f),
      .endColorA = Color(1, 0, 0, 0), .endColorB = Color(1, 0, 0, 0),
      .particleLifetime = 2.6f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.3f,
      .startSize = 10.0f, .startSizeRandomness = 0.5f, .endSize = 20.0f, .endSizeRandomness = 0.5f,
      .speed = 1.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
      .gravityScale = -0.06f, .spawnRadius = 1.0f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive,
  });
  // As many particles as the area wants, within the pool share (reads the lifetime above).
  d.emitInterval = GameAreaEffect::EmitInterval(25.0f, h.x * h.y, d);
  return d;
}

// The extents are clamped here as well as in the base, since the definition is needed before the
// base has set halfSize.
GameLavaEffect::GameLavaEffect(const GameObjectStub& stub)
    : GameAreaEffect(stub, MakeDef(Vector2(ClampExtent(stub.sx), ClampExtent(stub.sy)))) {}

GameObject* GameLavaEffect::Create(const GameObjectStub& stub) { return new GameLavaEffect(stub); }

ParticleSystemDef GameSteamEffect::MakeDef(const Vector2& h) {
  ParticleSystemDef d({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(1, 1, 1, 0.3f), .startColorB = Color(0.5f, 0.5f, 0.5f, 0.3f),
      .endColorA = Color(1, 1, 1, 0), .endColorB = Color(0.5f, 0.5f, 0.5f, 0),
      .particleLifetime = 1.8f, .particleLifetimeRandomness = 0.25f, .fadeInFraction = 0.1f,
      .startSize = 5.0f, .startSizeRandomness = 0.25f, .endSize = 20.0f, .endSizeRandomness = 0.25f,
      .speedRandomness = 1.0f, .spin = 0.5f, .spinRandomness = 0.25f,
      .gravityScale = -0.1f, .spawnRadius = 1.5f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Shadow,
  });
  // As many particles as the area wants, within the pool share (reads the lifetime above).
  d.emitInterval = GameAreaEffect::EmitInterval(10.0f, h.x * h.y, d);
  return d;
}

GameSteamEffect::GameSteamEffect(const GameObjectStub& stub)
    : GameAreaEffect(stub, MakeDef(Vector2(ClampExtent(stub.sx), ClampExtent(stub.sy)))) {}

GameObject* GameSteamEffect::Create(const GameObjectStub& stub) { return new GameSteamEffect(stub); }

// ---------------------------------------------------------------- background

GameBackground::GameBackground(const GameObjectStub& stub)
    : GameObject(stub), halfSize(ClampExtent(stub.sx), ClampExtent(stub.sy)) {
  renderGroup = -100;
}

GameObject* GameBackground::Create(const GameObjectStub& stub) { return new GameBackground(stub); }

void GameBackground::Render() {
  if (!g_render) return;
  // Opaque black is the same number in ARGB and ABGR order.
  g_render->AddBoxFill(GetInterpolatedXForm(), halfSize, 0xFF000000u);
}
