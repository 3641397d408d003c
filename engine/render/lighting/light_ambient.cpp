// The two screen-wide light sources added after the lights: the background
// light (light pushed in from one direction over the combined casters in
// shifted passes) and the emissive glow (the world's emissive pass, blurred).
// Each builds its map first and then adds it to the final light map; in the
// frame both maps are built before either is added, so that the two
// composites share one bind of the final map.
#include <algorithm>
#include <cmath>

#include "engine/core/game_camera.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_internal.h"
#include "engine/render/lighting/light_programs.h"

using TarvikMath::PI;
using TarvikMath::TWO_PI;

namespace {

// The final light map bound with its own view.
bool BeginFinalMap() {
  if (!lighting::BeginTarget(GameLight::Targets().finalLightMap)) return false;
  const XForm2 view = GameLight::GetLightMapCamera(lighting::FinalSize());
  g_camera->PrepareForRender(view, g_camera->GetInterpolatedZoom() *
                                       lighting::AtLeastTenth(g_finalLightTextureCameraScale));
  return true;
}

// Where the emissive map lies in the final light map's view.
struct EmissiveQuad {
  XForm2 at;
  Vector2 half;
};

// The background light's cast scale and direction as the passes can use
// them, written back as the raise to the minimum is: a scale within
// +-kMaxShift (NaN as that minimum), a finite direction no longer than
// kMaxShift, the console default (-1, -1) for a zero or non-finite one.
// The direction keeps its length otherwise: it is how far the sky pushes.
void SanitiseBackgroundLight() {
  float& s = g_backgroundLightCastScale;
  if (std::isnan(s)) s = lighting::kMinCastScale;
  s = std::clamp(s, -lighting::kMaxShift, lighting::kMaxShift);
  Vector2& d = g_backgroundLightDirection;
  if (!std::isfinite(d.x) || !std::isfinite(d.y) || (d.x == 0.0f && d.y == 0.0f)) {
    d = Vector2(-1.0f, -1.0f);
    return;
  }
  // In double: a component of 1e30 would overflow the square.
  const double length = std::hypot(static_cast<double>(d.x), static_cast<double>(d.y));
  if (length > lighting::kMaxShift) {
    const double scale = lighting::kMaxShift / length;
    d = Vector2(static_cast<float>(d.x * scale), static_cast<float>(d.y * scale));
  }
}

// The background light's passes into the light texture.
bool BackgroundLightPasses() {
  if (!g_backgroundLightEnable) return false;
  LightTargets& t = GameLight::Targets();
  gfx::Device* device = lighting::Device();
  if (!device || !g_camera || !t.lightTexture || !t.lightSwap || !t.shadowMap2 || !t.finalLightMap) return false;

  SanitiseBackgroundLight();
  // The redraw reads the blurred shadow map.
  if (g_backgroundLightRedrawAlpha > 0.0f) lighting::BlurShadowMap();
  GameLight::SetLightFiltering(true);
  device->SetRenderState(gfx::RenderState::Ambient, lighting::kAmbientWhite);
  const float v = GameLight::GetViewHeight();
  const float cameraZoom = lighting::AtLeastTenth(g_finalLightTextureCameraScale) * v;
  const XForm2 view = GameLight::GetLightMapCamera(lighting::Square(t.lightSize), nullptr, &v);

  // The redraw darkens the target between passes: fixed-function passes then.
  const bool program = lighting::UsesPrograms(t.backgroundPassProgram) && !(g_backgroundLightRedrawAlpha > 0.0f);
  // A program rewrites the whole target from its partner, so the casters go
  // straight into the partner: no copy, one bind fewer.
  lighting::BeginTarget(program ? t.lightSwap : t.lightTexture);
  device->Clear(gfx::kClearTarget, 0xFFFFFFFFu);
  g_camera->PrepareForRender(view, cameraZoom);
  lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
  lighting::DrawShadowMapInWorld(t.shadowMap2);
  lighting::SetIdentityTransforms();
  lighting::SetBlend(gfx::kBlendOne, gfx::kBlendOne);
  if (program) {
    lighting::BeginTarget(t.lightTexture);
  } else {
    lighting::PingPong(t.lightTexture, t.lightSwap);
  }

  const float size = static_cast<float>(t.lightSize);
  const float aspect = g_camera->aspect > 0.0f ? g_camera->aspect : 1.0f;
  const Vector2 d(g_backgroundLightDirection.x / aspect, g_backgroundLightDirection.y);
  // One texel towards the upper left (2 / size in device units) less the old
  // API's half-texel correction: half a texel and the shift of every quad.
  const Vector2 e = Vector2(-1.0f / size, 1.0f / size) + lighting::HalfTexelShift(lighting::Square(t.lightSize));
  float s = g_backgroundLightCastScale;
  const int passes = g_backgroundLightPassCount <= 0 ? 1 : lighting::CappedPasses(g_backgroundLightPassCount);
  const float soft = g_backgroundLightSoftening;
  auto grow = [](float shift) {
    shift += lighting::CastScale(g_backgroundLightCastScale);
    return shift > lighting::kMaxShift ? lighting::kMaxShift : shift;
  };
  for (int k = 1; k <= passes; ++k) {
    const Vector2 shift = d * (s / 256.0f) + e;
    // Two passes in one draw where two remain: one target switch fewer.
    if (program && k < passes) {
      const float next = grow(s);
      if (lighting::DrawBackgroundPairProgram(t.lightSwap.AsTexture(), soft, shift, d * (next / 256.0f) + e)) {
        s = grow(next);
        ++k;
        if (k < passes) lighting::NextPass(t.lightTexture, t.lightSwap, program);
        continue;
      }
    }
    if (!program || !lighting::DrawBackgroundPassProgram(t.lightSwap.AsTexture(), soft, shift)) {
      lighting::SetBlend(gfx::kBlendOne, gfx::kBlendOne);
      lighting::DrawFull(t.lightSwap.AsTexture(), Color(soft, soft, soft, 1.0f), shift);
    }
    if (g_backgroundLightRedrawAlpha > 0.0f) {
      g_camera->PrepareForRender(view, cameraZoom);
      lighting::SetBlend(gfx::kBlendDestColor, gfx::kBlendSrcAlpha);
      Vector2 half;
      const XForm2 at = lighting::ShadowCamera(&half);
      GameLight::DrawTextureQuad(t.shadowMap.AsTexture(), Color(1, 1, 1, g_backgroundLightRedrawAlpha), at, half);
      lighting::SetBlend(gfx::kBlendOne, gfx::kBlendOne);
      lighting::SetIdentityTransforms();
    }
    s = grow(s);
    if (k < passes) lighting::NextPass(t.lightTexture, t.lightSwap, program);
  }
  lighting::EndScene();
  lighting::Dump(t.lightTexture, "shadowMapBackground.jpg");
  return true;
}

// The background light added to the bound final light map.
void BackgroundLightComposite() {
  LightTargets& t = GameLight::Targets();
  gfx::Device* device = lighting::Device();
  const float v = GameLight::GetViewHeight();
  lighting::SetBlend(gfx::kBlendOne, gfx::kBlendOne);
  const Color bc = g_backgroundLightColor;
  const Color c(bc.r * bc.a, bc.g * bc.a, bc.b * bc.a, bc.a * bc.a);
  Vector2 half;
  XForm2 at = GameLight::GetLightMapCamera(lighting::Square(t.lightSize), &half, &v);
  at.SetPosition(at.GetPosition() + lighting::HalfTexelShift(lighting::Square(t.lightSize), half));
  if (g_normalMappingEnable && t.backgroundLightShader && t.normalBuffer && t.specularBuffer) {
    Vector2 viewHalf;
    const XForm2 finalView = GameLight::GetLightMapCamera(lighting::FinalSize(), &viewHalf);
    float lx = -g_backgroundLightDirection.x, ly = g_backgroundLightDirection.y, lz = g_backgroundLightHeight;
    const float length = std::sqrt(lx * lx + ly * ly + lz * lz);
    if (length > 0.0f && std::isfinite(length)) {
      lx /= length;
      ly /= length;
      lz /= length;
    }
    device->SetMatrix(t.backgroundLightConstants, "normalMatrix",
                      lighting::NormalMatrix(finalView.GetPosition(), viewHalf, at.GetPosition(), half));
    device->SetVector(t.backgroundLightConstants, "lightDirection", gfx::Vec4{lx, ly, lz, 0.0f});
    device->SetVector(t.backgroundLightConstants, "lightColor", gfx::Vec4{c.r, c.g, c.b, c.a});
    device->SetTexture(0, t.normalBuffer.AsTexture());
    device->SetTexture(1, t.specularBuffer.AsTexture());
    device->SetTexture(2, t.lightTexture.AsTexture());
    device->SetPixelShader(t.backgroundLightShader);
    GameLight::DrawUntexturedQuad(at, half);
    device->SetPixelShader(gfx::PixelShader{});
  } else if (g_backgroundLightBlurSize == 0.0f) {
    GameLight::DrawTextureQuad(t.lightTexture.AsTexture(), c, at, half);
  } else if (!lighting::DrawSoftCompositeProgram(t.lightTexture.AsTexture(), c * g_backgroundLightBlurAlpha, at,
                                                 half, g_backgroundLightBlurSize)) {
    const float b = g_backgroundLightBlurSize;
    const Color soft = c * g_backgroundLightBlurAlpha;
    const Vector2 offsets[4] = {{b * half.x, 0.0f}, {-b * half.x, 0.0f}, {0.0f, b * half.y}, {0.0f, -b * half.y}};
    for (const Vector2& offset : offsets) {
      GameLight::DrawTextureQuad(t.lightTexture.AsTexture(), soft, XForm2(at.GetPosition() + offset, 0.0f), half);
    }
  }
  lighting::RestoreAlphaBlendAndStages();
}

// The emissive map built and blurred; its quad in the final light map's
// view goes to `quad`.
bool EmissivePasses(EmissiveQuad* quad) {
  if (!g_emissiveLightEnable) return false;
  LightTargets& t = GameLight::Targets();
  gfx::Device* device = lighting::Device();
  if (!device || !g_camera || !t.emissiveMap || !t.emissiveSwap || !t.finalLightMap) return false;

  GameLight::SetLightFiltering(false);
  lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
  Vector2& half = quad->half;
  XForm2& at = quad->at;
  {
    // The square view covers the full view width.
    lighting::SquareCameraScope square;
    float zoomOverride = 0.0f;
    at = lighting::EmissiveCamera(square, &half, &zoomOverride);
    g_camera->PrepareForRender(at, lighting::AtLeastTenth(g_finalLightTextureCameraScale) * zoomOverride);

    lighting::BeginTarget(t.emissiveMap);
    device->Clear(gfx::kClearTarget, Color::ToDeviceColor(g_emissiveBackgroundColor));
    device->SetRenderState(gfx::RenderState::Ambient, lighting::kAmbientBlack);
    lighting::RenderWorld(RenderPass::Emissive);
    device->SetRenderState(gfx::RenderState::Ambient, lighting::kAmbientWhite);
    lighting::EndScene();
    lighting::Dump(t.emissiveMap, "shadowMapEmissive.jpg");
  }

  GameLight::SetLightFiltering(true);
  GameLight::BlurTexture(t.emissiveMap, t.emissiveSwap, lighting::Square(t.emissiveSize), g_emissiveBlurAlpha,
                         Vector2(g_emissiveBlurSize, g_emissiveBlurSize), g_emissiveBlurPassCount);
  at.SetPosition(at.GetPosition() + lighting::HalfTexelShift(lighting::Square(t.emissiveSize), half));
  return true;
}

// The blurred glow added to the bound final light map.
void EmissiveComposite(const EmissiveQuad& quad) {
  lighting::SetBlend(gfx::kBlendOne, gfx::kBlendOne);
  GameLight::DrawTextureQuad(GameLight::Targets().emissiveMap.AsTexture(), Color(1, 1, 1, 1), quad.at, quad.half);
  lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
}

}  // namespace

void GameLight::RenderAmbientLights() {
  // Both composites add (one / one, saturating), so their order does not
  // change the map; building both first lets them share one bind of it.
  EmissiveQuad quad;
  const bool emissive = EmissivePasses(&quad);
  const bool background = BackgroundLightPasses();
  if ((emissive || background) && BeginFinalMap()) {
    if (background) BackgroundLightComposite();
    if (emissive) EmissiveComposite(quad);
    lighting::EndScene();
  }
  lighting::RestoreAlphaBlendAndStages();
}
