// The vision pass: a line-of-sight map around the focus, built like a
// dynamic light's texture from the casters of render pass 4, that
// GlobalRender multiplies over the picture. Off unless "visionPassEnable".
#include <cmath>

#include "engine/core/control_hooks.h"
#include "engine/core/game_camera.h"
#include "engine/core/profiler.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_internal.h"

using TarvikMath::PI;
using TarvikMath::TWO_PI;

namespace {

// Passes of the vision smear; the softening fades out over the first nine.
constexpr int kVisionPasses = 13;
constexpr float kSofteningPasses = 9.0f;

// The grey falls from g_visionSoftening to 0: pass 0 gets all of it, pass 3 gets 6/9, and passes 9
// to 12 get 0 because Saturate keeps the fraction from going negative.
float VisionGrey(int pass) {
  return g_visionSoftening * TarvikMath::Saturate((kSofteningPasses - static_cast<float>(pass)) / kSofteningPasses);
}

}  // namespace

// Draws the vision casters into the same shadow map the lights use, then blurs it with shadowSwap
// as the second texture. RenderVision has to call this before it binds lightTexture, since the
// casters need a target of their own.
void GameLight::RenderVisionShadowMap() {
  LightTargets& t = Targets();
  gfx::Device* device = lighting::Device();
  if (!device || !t.shadowMap || !t.shadowSwap) return;
  lighting::RenderCasters(t.shadowMap, RenderPass::Vision);
  t.shadowBlurPending = false;  // the casters of the lights are gone
  lighting::EndScene();
  lighting::Dump(t.shadowMap, "visionShadowMapBuffer.jpg");
  SetLightFiltering(true);
  BlurTexture(t.shadowMap, t.shadowSwap, lighting::Square(t.shadowSize), 0.25f, Vector2(3.0f, 3.0f), 2);
  lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
  device->SetRenderState(gfx::RenderState::Ambient, lighting::kAmbientWhite);
}

void GameLight::RenderVision() {
  TARVIK_PROFILE_SCOPE("GameLight::RenderVision()", kProfileWhite, 13);
  // The negated comparison also turns away a NaN radius; a radius of zero would leave the
  // projection below without width.
  if (!g_lightEnable || !g_visionPassEnable || showTexture >= 1 || !(g_visionRadius > 0.0f)) return;
  LightTargets& t = Targets();
  gfx::Device* device = lighting::Device();
  if (!device || !g_camera || !t.lightTexture || !t.lightSwap || !t.shadowMap || !t.shadowSwap) return;

  RenderVisionShadowMap();
  const Vector2 f = GetControlHooks().GetFocusPosInterpolated().value_or(Vector2());
  SetLightFiltering(true);
  lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
  lighting::BeginTarget(t.lightTexture);
  // White is neutral in a multiplied map, so ground without casters starts fully visible.
  device->Clear(gfx::kClearTarget, 0xFFFFFFFFu);
  // Moves the focus to the origin and the z = 0 plane to depth 10, inside the 1 to 1000 range. A
  // radius of 8 then maps 16 by 16 world units onto the texture.
  device->SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(-f.x, -f.y, 10.0f));
  device->SetTransform(gfx::TransformType::Projection,
                       gfx::Mat4::OrthoLH(2.0f * g_visionRadius, 2.0f * g_visionRadius, 1.0f, 1000.0f));
  lighting::DrawShadowMapInWorld(t.shadowMap);
  if (g_visionOverbrightRadius > 0.0f) {
    // Adding white here lifts casters near the focus back towards white before the smear spreads
    // them.
    lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendOne);
    g_render->DrawQuad(XForm2(f, 0.0f), Vector2(g_visionOverbrightRadius, g_visionOverbrightRadius),
                       Color(1, 1, 1, 1), 2);
  }
  lighting::SetIdentityTransforms();
  lighting::PingPong(t.lightTexture, t.lightSwap);
  lighting::Stretch(g_visionCastScale, kVisionPasses, VisionGrey);
  lighting::EndScene();
  lighting::Dump(t.lightTexture, "visionMap.png", gfx::ImageFormat::Png);
  lighting::RestoreAlphaBlendAndStages();
}
