// GameLight as a world object: construction from code and from records,
// fades, the per-frame light update (budgets, culling, drawing into the
// final light map), the halo and debug lines, and the editor preview.
#include "engine/render/lighting/game_light.h"

#include "engine/terrain/game_terrain.h"

#include <cmath>

#include "engine/core/control_hooks.h"
#include "engine/core/attribute_scan.h"
#include "engine/core/game_camera.h"
#include "engine/core/object_types.h"
#include "engine/core/profiler.h"
#include "engine/render/debug_render.h"
#include "engine/render/lighting/light_internal.h"
#include "engine/terrain/placed_objects.h"

using TarvikMath::PI;
using TarvikMath::TWO_PI;

namespace {

constexpr int kLightTypeId = 34;
constexpr int kArrowTexture = 4;

// Ties the type id to Create, RenderStub and the two text functions, so a stored record of this
// type reaches the light code through this entry alone.
ObjectTypeInfo s_lightType("GameLight", kLightTypeId, kArrowTexture, {1, 1, 1, 0.5f}, GameLight::Create,
                           GameLight::RenderStub, GameLight::GetAttributeHelp, GameLight::GetDescription);

// Clamp to 0..1 with NaN as 0.
float Unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
// Clamp to 0..2pi: NaN and -inf 0, +inf 2pi.
float Turn(float v) { return v > 0.0f ? (v < TWO_PI ? v : TWO_PI) : 0.0f; }
// Not above 0 (NaN included) becomes 0.
float Positive(float v) { return v > 0.0f ? v : 0.0f; }
// A radius that is not finite counts as not above 0.
float Radius(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

}  // namespace

// Takes colour and radius exactly as passed, with none of the clamping the record constructor
// does. The tests in UpdateLight and Render are what keep a zero, negative or NaN radius from
// being drawn.
GameLight::GameLight(const XForm2& local, GameObject* parent, const Color& color_, float radius_, bool shadows_)
    : GameObject(local, parent), color(color_), radius(radius_), height(g_shadowLightHeightDefault),
      shadows(shadows_) {
  renderGroup = kRenderGroup;
}

GameObject* GameLight::Create(const GameObjectStub& stub) {
  auto* light = new GameLight(stub);
  return light;
}

// Defaults go into locals first, the scan overwrites as many as the record supplies, and only then
// are the values clamped and stored.
GameLight::GameLight(const GameObjectStub& stub) : GameObject(stub), height(g_shadowLightHeightDefault) {
  renderGroup = kRenderGroup;
  float r = g_defaultLightRadius;
  Color c(1, 1, 1, 1);
  float over = 0.0f, haloSize = 0.0f, coneAngle = 0.0f, fade = 0.0f;
  int gelId = 0, castsShadows = 1, group = kRenderGroup;
  float h = height;
  AttributeScanner scan(stub.text, GameObjectStub::kTextSize);
  // The && chain stops at the first read that fails, so every later field keeps its default. If
  // reading the alpha fails, overbright to coneFade stay 0 and castsShadows stays 1. The order is
  // the record format: it has to match GetAttributeHelp and the shorter scan in BuildStubPreview.
  scan.Float(r) && scan.Float(c.r) && scan.Float(c.g) && scan.Float(c.b) && scan.Float(c.a) && scan.Float(over) &&
      scan.Float(haloSize) && scan.Float(coneAngle) && scan.Float(fade) && scan.Int(gelId) &&
      scan.Int(castsShadows) && scan.Int(group) && scan.Float(h);
  radius = Radius(r);
  color = Color(Unit(c.r), Unit(c.g), Unit(c.b), Unit(c.a));
  overbright = Positive(over);
  halo = Positive(haloSize);
  cone = Turn(coneAngle);
  coneFade = Turn(fade);
  // UpdateLight skips a light whose cone and coneFade are both 0, so a record without a cone would
  // never be drawn if it were not widened here. The test comes after Turn, so negative and NaN
  // angles count as 0 too.
  if (cone == 0.0f && coneFade == 0.0f) cone = TWO_PI;
  gel = gelId > 0 ? gelId : 0;
  shadows = castsShadows != 0;
  renderGroup = group;
  // Stored unclamped; DrawIntoFinalMap falls back to the default when the height does not give a
  // finite ratio.
  height = h;
}

const char* GameLight::GetAttributeHelp() {
  return "radius r g b a overbright halo cone coneFade gel shadows renderGroup height";
}
const char* GameLight::GetDescription() { return "Dynamic game light"; }

// The two flags choose the curve in GetFade and the ending in UpdateLight. With pulse false the
// light is killed when the time is up.
void GameLight::FadeOut(float seconds, bool pulse) {
  fadeTimer.Set(seconds);
  fadeActive = true;
  fadePulse = pulse;
}

// At a quarter of the time, fadeActive with fadePulse gives sin(PI/4), about 0.71, rising and
// falling again; fadePulse alone gives 0.25, a fade in; fadeActive alone gives 0.75, a fade out.
// With neither, the light stays at full strength until the timer ends it.
float GameLight::GetFade() const {
  if (!fadeTimer.IsSet()) return 1.0f;
  const float t = fadeTimer.GetPercent();
  if (fadeActive && fadePulse) return std::sin(PI * t);
  if (fadePulse) return t;
  if (fadeActive) return 1.0f - t;
  return 1.0f;
}

// A dynamic light gets its own texture from RenderDynamicLight, while the others share one stock
// texture. The answer also decides which budget the light counts against.
bool GameLight::IsDynamic() const { return shadows || cone < TWO_PI; }

// Uses g_camera unchecked, so the caller must have tested it. The cone's outer half angle s
// includes the soft edge, since light still falls there.
bool GameLight::ConeReachesView(const XForm2& at) const {
  const float s = cone + coneFade;
  const XForm2 world = GetXFormWorld();
  const Vector2 cameraPos = g_camera->GetXFormWorld().GetPosition();
  // In the light's own space its facing direction is angle 0, so one comparison of the absolute
  // angle with s covers both sides of the cone.
  const Vector2 local = XForm2::TransformPoint(cameraPos, XForm2::Inverse(world));
  if (std::fabs(Vector2::GetAngle(local)) < s && SegmentIntersectsCamera(Line2(at.GetPosition(), cameraPos))) {
    return true;
  }
  // A fan of rays an eighth of a turn apart from -s, the last exactly at +s.
  const float length = 10.0f * g_camera->maxZoom;
  // With s = 1 the division gives about 2.55, rounded up to 3 steps, so four rays at -1, -0.21,
  // 0.57 and 1. Pinning the last ray to s keeps it from overshooting the cone's edge.
  const int steps = static_cast<int>(std::ceil(2.0f * s / (PI / 4.0f)));
  for (int k = 0; k <= steps; ++k) {
    const float o = k < steps ? -s + static_cast<float>(k) * (PI / 4.0f) : s;
    const Vector2 end = at.GetPosition() + Vector2::FromAngle(world.angle + o) * length;
    if (SegmentIntersectsCamera(Line2(at.GetPosition(), end))) return true;
  }
  return false;
}

// Runs from cheap tests to costly ones: timer, switches, budget, culls, then drawing. The budget
// counters rise only after the culls, so a light off screen uses up none of it.
void GameLight::UpdateLight() {
  TARVIK_PROFILE_SCOPE("GameLight::UpdateLight()", kProfileWhite, 10);
  // 1. The timer runs whatever the lighting does.
  if (fadeTimer.IsSet() && fadeTimer.HasElapsed()) {
    // A fade in (fadePulse without fadeActive) survives this point, and with the timer cleared
    // GetFade returns 1 from then on. Every other fade ends in Kill, and the return keeps the
    // light from being drawn afterwards.
    fadeTimer.Clear();
    if (fadeActive || !fadePulse) {
      Kill();
      return;
    }
  }
  if (lighting::TimersOnly()) return;

  // 2-3. Kind, switches and budgets.
  const bool dynamic = IsDynamic();
  if (!g_lightEnable || !g_camera || !g_render) return;
  if (dynamic ? dynamicLightCount >= g_maxDynamicLights : simpleLightCount >= g_maxSimpleLights) return;
  // Written as !(x > 0) so that NaN is rejected along with zero and negative values.
  if (!(radius > 0.0f) || (cone == 0.0f && coneFade == 0.0f) || !(color.a > 0.0f)) return;

  // 4-5. Screen and cone culls.
  const XForm2 at = GetInterpolatedXForm();
  if (!g_camera->IsOnScreen(at.GetPosition(), radius * g_lightCullScale)) return;
  if (cone < TWO_PI && !ConeReachesView(at)) return;

  Color c = color;
  // Fading touches only alpha. The blend multiplies the source by alpha before adding it, so this
  // scales the whole contribution and leaves the hue alone.
  c.a = color.a * GetFade() * g_lightAlphaScale;
  // 6-7. Additive draws into the final map do not depend on their order, so
  // a dynamic light may wait for the frame's atlas batch.
  if (dynamic) {
    ++dynamicLightCount;
    if (lighting::AtlasActive()) {
      // The pose and the faded colour are captured now; the light itself goes in by pointer.
      lighting::AtlasQueue().push_back({this, at, c});
      return;
    }
    // Must come before the texture is picked below, because t.lightTexture is what a dynamic light
    // draws from.
    RenderDynamicLight();
  } else {
    ++simpleLightCount;
  }

  // 8-13. Into the final light map.
  LightTargets& t = Targets();
  if (dynamic && !t.lightTexture) return;
  const gfx::Texture texture = dynamic ? t.lightTexture.AsTexture() : g_render->GetTexture(5);
  DrawIntoFinalMap(at.GetPosition(), c, texture);

  // 14. The normal view again after a dynamic light.
  if (dynamic) g_camera->PrepareForRenderInterpolated();
}

// Adds one light to the final map as a quad, by one of three routes: the normal mapping shader, a
// tile of a larger texture, or a whole texture. The radius must be above 0, since the shader route
// divides by it.
void GameLight::DrawIntoFinalMap(const Vector2& at, const Color& c, gfx::Texture texture, const gfx::Viewport* tile) {
  gfx::Device* device = lighting::Device();
  LightTargets& t = Targets();
  if (!device || !lighting::BeginTarget(t.finalLightMap)) return;
  const float zoom = g_camera->GetInterpolatedZoom() * lighting::AtLeastTenth(g_finalLightTextureCameraScale);
  Vector2 viewHalf;
  // The same view and half size feed the normal matrix below, so the normals are looked up at the
  // place the quad covers.
  const XForm2 view = GetLightMapCamera(lighting::FinalSize(), &viewHalf);
  g_camera->PrepareForRender(view, zoom);
  lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendOne);
  const Vector2 half(radius, radius);
  // The quad is never rotated, and the normal matrix is likewise built from centre and half size
  // alone.
  const XForm2 quadAt(at + lighting::HalfTexelShift(lighting::Square(t.lightSize), half), 0.0f);

  if (g_normalMappingEnable && t.shadowLightShader && t.normalBuffer && t.specularBuffer) {
    // The shader gets height as a fraction of the radius: height 50 with radius 200 gives 0.25.
    const float lightHeight = std::isfinite(height / radius) ? height / radius : g_shadowLightHeightDefault / radius;
    device->SetMatrix(t.shadowLightConstants, "normalMatrix",
                      lighting::NormalMatrix(view.GetPosition(), viewHalf, at, half));
    device->SetVector(t.shadowLightConstants, "lightColor", gfx::Vec4{c.r, c.g, c.b, c.a});
    device->SetFloat(t.shadowLightConstants, "lightHeight", lightHeight);
    device->SetTexture(0, t.normalBuffer.AsTexture());
    device->SetTexture(1, t.specularBuffer.AsTexture());
    device->SetTexture(2, texture);
    // The light's texture is filtered as the fixed path filters it on stage 0.
    for (gfx::SamplerState state : {gfx::SamplerState::MinFilter, gfx::SamplerState::MagFilter,
                                    gfx::SamplerState::MipFilter}) {
      device->SetSamplerState(2, state, device->GetSamplerState(0, state));
    }
    device->SetPixelShader(t.shadowLightShader);
    gfx::Material material;
    material.ambient = {c.r, c.g, c.b, 1.0f};
    material.diffuse = {c.r, c.g, c.b, c.a};
    device->SetMaterial(material);
    DrawUntexturedQuad(quadAt, half);
    // Unbound again so that later draws do not run through this shader or keep the extra textures
    // on stages 1 and 2.
    device->SetPixelShader(gfx::PixelShader{});
    device->SetTexture(1, gfx::Texture{});
    device->SetTexture(2, gfx::Texture{});
  } else if (tile) {
    // The quad's texture coordinates mapped onto the light's tile.
    int width = 0, height = 0;
    device->GetTextureSize(texture, &width, &height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The first pair scales, the second offsets. A 256 wide tile at x 512 in a 1024 wide texture
    // gives 0.25 and 0.5, so u runs from 0.5 to 0.75.
    device->SetTextureTransform(0, gfx::Vec2{static_cast<float>(tile->width) / w, static_cast<float>(tile->height) / h},
                                gfx::Vec2{static_cast<float>(tile->x) / w, static_cast<float>(tile->y) / h});
    device->SetTextureStageState(0, gfx::TextureStageState::TextureTransformFlags, gfx::kTtfCount2);
    DrawTextureQuad(texture, c, quadAt, half);
    // Left on, the transform would squeeze later stage 0 draws into this tile.
    device->SetTextureStageState(0, gfx::TextureStageState::TextureTransformFlags, gfx::kTtfDisable);
  } else {
    DrawTextureQuad(texture, c, quadAt, half);
  }
  lighting::RestoreAlphaBlendAndStages();
}

// Draws the halo in the emissive pass and the debug lines in the colour pass; other passes get
// nothing.
void GameLight::Render() {
  if (IsDestroyed() || !g_render) return;
  if (gRenderNormalMapPass || gRenderSpecularPass) return;
  if (gRenderPass == RenderPass::Emissive) {
    if (!g_lightEnable || !(halo > 0.0f)) return;
    gfx::Device* device = g_render->GetDevice();
    if (!device) return;
    const XForm2 at = GetInterpolatedXForm();
    g_render->BeginEmissive();
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendOne);
    const Color c(color.r, color.g, color.b, color.a * GetFade() * g_lightHaloAlpha);
    g_render->DrawQuad(XForm2(at.GetPosition(), 0.0f), Vector2(halo, halo), c, 5, true);
    g_render->EndEmissive();
    // Puts back ordinary alpha blending, as the halo was drawn with an additive destination.
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    return;
  }
  if (gRenderPass != RenderPass::Color || !g_lightDebug || !(radius > 0.0f)) return;
  const XForm2 at = GetInterpolatedXForm();
  const Vector2 p = at.GetPosition();
  GameDebugRender::AddCircleLines(color, p, radius, 0.0f);
  // Overbright is shown as a distance, a second circle around the same centre.
  GameDebugRender::AddCircleLines(color, p, overbright, 0.0f);
  if (cone < TWO_PI) {
    // Angles are measured from the facing direction to each side, so a cone of 1 spans 2 radians.
    // The outer pair is left out without a fade, where it would cover the inner one.
    const float edges[2] = {cone, cone + coneFade};
    for (int e = 0; e < (coneFade > 0.0f ? 2 : 1); ++e) {
      GameDebugRender::AddLine(p, p + Vector2::FromAngle(at.angle - edges[e]) * radius, 0.0f, color);
      GameDebugRender::AddLine(p, p + Vector2::FromAngle(at.angle + edges[e]) * radius, 0.0f, color);
    }
    GameDebugRender::AddLine(p, p + Vector2::FromAngle(at.angle) * radius, 0.0f, color);
  }
}

// Works from the record alone, without creating a light, and returns world space lines. It reads
// only the first nine fields, as the rest do not change the outline.
std::vector<LightPreviewLine> GameLight::BuildStubPreview(const GameObjectStub& stub, float alpha) {
  std::vector<LightPreviewLine> lines;
  float r = g_defaultLightRadius, over = 0.0f, haloSize = 0.0f, coneAngle = 0.0f, fade = 0.0f;
  Color c(1, 1, 1, 1);
  AttributeScanner scan(stub.text, GameObjectStub::kTextSize);
  scan.Float(r) && scan.Float(c.r) && scan.Float(c.g) && scan.Float(c.b) && scan.Float(c.a) && scan.Float(over) &&
      scan.Float(haloSize) && scan.Float(coneAngle) && scan.Float(fade);
  // Alpha is scaled before the clamp, so a recorded 2 at half alpha still shows as 1.
  c.a *= alpha;
  c = Color(Unit(c.r), Unit(c.g), Unit(c.b), Unit(c.a));
  coneAngle = Turn(coneAngle);
  fade = Turn(fade);
  // As the light itself reads the record: no cone and no fade is the full circle.
  if (coneAngle == 0.0f && fade == 0.0f) coneAngle = TWO_PI;
  // An infinite or NaN size would give unusable end points, so the list stays empty.
  if (!std::isfinite(r) || !std::isfinite(over)) return lines;
  const uint32_t argb = Color::ToDeviceColor(c);
  const Vector2 p = stub.GetPosition();
  constexpr int kSegments = 24;
  // Each circle is 24 chords, and the last one ends at TWO_PI, which closes it. A narrowed cone
  // adds four edge lines, 52 in all.
  for (float circle : {r, over}) {
    for (int k = 0; k < kSegments; ++k) {
      const float a0 = TWO_PI * static_cast<float>(k) / kSegments;
      const float a1 = TWO_PI * static_cast<float>(k + 1) / kSegments;
      lines.push_back({p + Vector2(std::cos(a0), std::sin(a0)) * circle,
                       p + Vector2(std::cos(a1), std::sin(a1)) * circle, argb});
    }
  }
  if (coneAngle < TWO_PI) {
    for (float e : {coneAngle, coneAngle + fade}) {
      lines.push_back({p, p + Vector2::FromAngle(stub.angle - e) * r, argb});
      lines.push_back({p, p + Vector2::FromAngle(stub.angle + e) * r, argb});
    }
  }
  return lines;
}

// The default drawing always happens; the outline is added only in the editor while objects of
// this type are being edited.
void GameLight::RenderStub(const GameObjectStub& stub, float alpha) {
  DefaultRenderStub(stub, alpha);
  if (!InEditor() || !g_render) return;
  if (!GetTerrainEditorHooks().IsEditingObjectsOfType(stub.type)) return;
  for (const LightPreviewLine& line : BuildStubPreview(stub, alpha)) {
    g_render->AddSegment(line.a, XForm2(), line.b, line.argb);
  }
}
