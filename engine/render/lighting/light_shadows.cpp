// Image-based shadows: the shadow maps of the casters around the view, the
// light texture of one dynamic light (occluders smeared radially by repeated
// magnified multiplies, a central spot, the radial fall-off) and its cone
// mask.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/game_camera.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_internal.h"
#include "engine/render/lighting/light_programs.h"

using TarvikMath::PI;
using TarvikMath::TWO_PI;

namespace {

// Passes of the shadow stretch: with the default cast scale the smear
// grows 2, 4, ... 512 texels, reaching the edge of a 256 light texture.
constexpr int kStretchPasses = 9;
// Slices of each soft cone edge.
constexpr int kFadeSlices = 32;
// The atlas's width in texels: 8 light textures of 256 in a row.
constexpr int kAtlasWidth = 2048;

}  // namespace

namespace lighting {

// The shadow maps' view: the light-map view at the view height, scaled.
XForm2 ShadowCamera(Vector2* halfSize) {
  const float v = GameLight::GetViewHeight();
  const LightTargets& t = GameLight::Targets();
  XForm2 xf = GameLight::GetLightMapCamera(Square(t.shadowSize), halfSize, &v);
  if (halfSize) *halfSize = *halfSize * AtLeastTenth(g_shadowMapScale);
  return xf;
}

// Draws a shadow map where it lies in the world (the current view), white.
// A target samples with alpha 1, so the callers' source-alpha blend would
// store the map's colour as it is: the draw runs with blending off, which
// spares the software rasteriser reading the target under it.
void DrawShadowMapInWorld(gfx::Target map) {
  const LightTargets& t = GameLight::Targets();
  Vector2 half;
  XForm2 xf = ShadowCamera(&half);
  xf.SetPosition(xf.GetPosition() + HalfTexelShift(Square(t.shadowSize), half));
  gfx::Device* device = Device();
  const uint32_t blending = device->GetRenderState(gfx::RenderState::AlphaBlendEnable);
  device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
  GameLight::DrawTextureQuad(map.AsTexture(), Color(1, 1, 1, 1), xf, half);
  device->SetRenderState(gfx::RenderState::AlphaBlendEnable, blending);
}

bool ShadowMapCovers(const Vector2& p, float reach) {
  const LightTargets& t = GameLight::Targets();
  Vector2 half;
  const XForm2 xf = ShadowCamera(&half);
  const Vector2 c = xf.GetPosition() + HalfTexelShift(Square(t.shadowSize), half);
  return p.x - reach >= c.x - half.x && p.x + reach <= c.x + half.x && p.y - reach >= c.y - half.y &&
         p.y + reach <= c.y + half.y;
}

void RenderCasters(gfx::Target map, RenderPass pass) {
  const LightTargets& t = GameLight::Targets();
  GameLight::SetLightFiltering(false);
  SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
  const float v = GameLight::GetViewHeight();
  const XForm2 view = GameLight::GetLightMapCamera(Square(t.shadowSize), nullptr, &v);
  g_camera->PrepareForRender(view, AtLeastTenth(g_finalLightTextureCameraScale) * AtLeastTenth(g_shadowMapScale) * v);
  BeginTarget(map);
  Device()->Clear(gfx::kClearTarget, 0xFFFFFFFFu);
  RenderWorld(pass);
}

// Copies the target into its swap partner and exchanges the handles; the
// new target (holding the copy) is bound again.
void PingPong(gfx::Target& target, gfx::Target& swap) {
  EndScene();
  Device()->Copy(target, swap);
  std::swap(target, swap);
  BeginTarget(target);
}

void NextPass(gfx::Target& target, gfx::Target& swap, bool program) {
  if (!program) {
    PingPong(target, swap);
    return;
  }
  EndScene();
  std::swap(target, swap);
  BeginTarget(target);
}

// The repeated smear of a light or vision texture: numPasses of
// (add grey x lightMask, multiply by the previous state magnified).
bool Stretch(float& castScale, int numPasses, float (*grey)(int pass), bool targetHoldsPrevious, bool falloff) {
  LightTargets& t = GameLight::Targets();
  const float size = static_cast<float>(t.lightSize);
  const Vector2 h = HalfTexelShift(Square(t.lightSize));
  const gfx::Texture mask = g_render->GetTexture(5);
  float c = 2.0f;
  const bool program = UsesPrograms(t.stretchProgram);
  bool fellOff = false;
  for (int pass = 0; pass < numPasses; ++pass) {
    const float scale = (size + c) / size;
    const float g = grey(pass);
    const bool last = pass + 1 == numPasses;
    if (!program || !DrawStretchProgram(t.lightSwap.AsTexture(), mask, g, scale, h, falloff && last, &fellOff)) {
      if (pass == 0 && !targetHoldsPrevious) {
        // The blends below read the bound target as the previous state.
        EndScene();
        Device()->Copy(t.lightSwap, t.lightTexture);
        BeginTarget(t.lightTexture);
      }
      SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendOne);
      if (g > 0.0f) DrawFull(mask, Color(g, g, g, 1.0f), h);
      SetBlend(gfx::kBlendZero, gfx::kBlendSrcColor);
      DrawFull(t.lightSwap.AsTexture(), Color(1, 1, 1, 1), h, scale);
    }
    c *= CastScale(castScale);
    if (c > 4.0f * size) c = 4.0f * size;
    if (pass + 1 < numPasses) NextPass(t.lightTexture, t.lightSwap, program);
  }
  return fellOff;
}

void RenderShadowMapCasters() {
  if (!g_lightEnable || !(g_shadowEnable || g_visionPassEnable || g_backgroundLightEnable)) return;
  LightTargets& t = GameLight::Targets();
  gfx::Device* device = Device();
  if (!device || !g_camera || !t.shadowMap || !t.shadowSwap || !t.shadowMap2) return;

  RenderCasters(t.shadowMap, RenderPass::Shadow);
  EndScene();
  Dump(t.shadowMap, "shadowMapBuffer.jpg");
  RenderCasters(t.shadowMap2, RenderPass::Shadow2);

  // The second map holds the casters of both passes.
  GameLight::SetLightFiltering(true);
  SetBlend(gfx::kBlendZero, gfx::kBlendSrcColor);
  device->SetRenderState(gfx::RenderState::Ambient, kAmbientWhite);
  SetIdentityTransforms();
  DrawFull(t.shadowMap.AsTexture(), Color(1, 1, 1, 1), HalfTexelShift(Square(t.shadowSize)));
  SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
  EndScene();
  Dump(t.shadowMap2, "shadowMapBuffer2.jpg");
  t.shadowBlurPending = true;
}

void BlurShadowMap() {
  LightTargets& t = GameLight::Targets();
  if (!t.shadowBlurPending) return;
  t.shadowBlurPending = false;
  gfx::Device* device = Device();
  if (!device || !t.shadowMap || !t.shadowSwap) return;
  GameLight::SetLightFiltering(true);
  GameLight::BlurTexture(t.shadowMap, t.shadowSwap, Square(t.shadowSize), 0.25f, Vector2(1.0f, 1.0f), 1);
  SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
  device->SetRenderState(gfx::RenderState::Ambient, kAmbientWhite);
}

}  // namespace lighting

void GameLight::RenderDynamicLight() {
  LightTargets& t = Targets();
  gfx::Device* device = lighting::Device();
  if (!device || !t.lightTexture || !t.lightSwap) return;
  const XForm2 at = GetInterpolatedXForm();
  const Vector2 p = at.GetPosition();
  const bool casts = shadows && g_shadowEnable && t.shadowMap;
  if (casts) lighting::BlurShadowMap();

  SetLightFiltering(true);
  lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
  device->SetRenderState(gfx::RenderState::Ambient, lighting::kAmbientWhite);
  // With the stretch program the first pass only reads the start state, so
  // it is drawn straight into the swap partner: no copy, one bind fewer.
  const bool intoSwap = casts && lighting::UsesPrograms(t.stretchProgram);
  lighting::BeginTarget(intoSwap ? t.lightSwap : t.lightTexture);
  device->Clear(gfx::kClearTarget, 0xFFFFFFFFu);
  DrawStartState(p, casts, /*fill=*/false);

  bool fellOff = false;
  if (casts) {
    if (intoSwap) {
      lighting::EndScene();
      lighting::BeginTarget(t.lightTexture);
    } else {
      lighting::PingPong(t.lightTexture, t.lightSwap);
    }
    fellOff = lighting::Stretch(g_shadowCastScale, kStretchPasses, [](int) { return g_shadowSoftening; },
                                /*targetHoldsPrevious=*/!intoSwap, /*falloff=*/true);
  }

  // The radial fall-off, unless the last stretch pass applied it.
  if (!fellOff) {
    lighting::SetBlend(gfx::kBlendZero, gfx::kBlendSrcColor);
    lighting::DrawFull(g_render->GetTexture(5), Color(1, 1, 1, 1), lighting::HalfTexelShift(lighting::Square(t.lightSize)));
  }
  RenderConeMask(at.angle);
  lighting::EndScene();
  lighting::Dump(t.lightTexture, "shadowMap.jpg");
  lighting::RestoreAlphaBlendAndStages();
}

void GameLight::DrawStartState(const Vector2& p, bool casts, bool fill) {
  LightTargets& t = Targets();
  gfx::Device* device = lighting::Device();
  // The shadow map is drawn without blending: where it covers the light's
  // square (with a texel to spare) nothing of the white shows.
  if (fill && !(casts && lighting::ShadowMapCovers(p, radius + 2.0f * radius / static_cast<float>(t.lightSize)))) {
    // White over the viewport; a clear would take the whole target.
    lighting::SetIdentityTransforms();
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    lighting::DrawFull(gfx::Texture{}, Color(1, 1, 1, 1), Vector2());
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
  }
  device->SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(-p.x, -p.y, 10.0f));
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(2.0f * radius, 2.0f * radius, 1.0f, 1000.0f));

  if (casts) lighting::DrawShadowMapInWorld(t.shadowMap);

  if (overbright > 0.0f) {
    const XForm2 spot(p, 0.0f);
    const Vector2 half(overbright, overbright);
    if (gel != 0) {
      device->SetSamplerState(0, gfx::SamplerState::MinFilter, gfx::kFilterPoint);
      device->SetSamplerState(0, gfx::SamplerState::MagFilter, gfx::kFilterPoint);
      lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
      g_render->DrawQuad(spot, half, Color(1, 1, 1, 1), gel);
      device->SetSamplerState(0, gfx::SamplerState::MinFilter, gfx::kFilterLinear);
      device->SetSamplerState(0, gfx::SamplerState::MagFilter, gfx::kFilterLinear);
    } else {
      lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendOne);
      g_render->DrawQuad(spot, half, Color(1, 1, 1, 1), 2);
    }
  }
  lighting::SetIdentityTransforms();
}

namespace {

std::vector<lighting::AtlasLight> s_atlasQueue;
// The batch's needed parts, kept so that a frame allocates nothing.
std::vector<gfx::Viewport> s_atlasNeeded;

// The tile of the i-th light of a batch.
gfx::Viewport Tile(const LightTargets& t, int i) {
  return gfx::Viewport{(i % t.atlasColumns) * t.lightSize, (i / t.atlasColumns) * t.lightSize, t.lightSize,
                       t.lightSize};
}

// A stretch pass reads a texel at its own place and the 2 x 2 texels
// around its magnified source, which lies nearer the centre than the texel
// itself: so every texel of a box holding the centre depends only on texels
// of that box. Texels beyond the final light map's view are never shown; a
// box holding the shown texels and the centre is exact with this many more
// around it for the composite's filter and its half-texel shift.
constexpr int kNeededMargin = 2;

// The part of the light's tile (square p +- radius) that its passes draw:
// the box of the final light map's view within the square and the square's
// centre, grown by kNeededMargin and cut to the tile.
gfx::Viewport NeededPart(const gfx::Viewport& tile, const Vector2& p, float radius) {
  Vector2 viewHalf;
  const Vector2 view = GameLight::GetLightMapCamera(lighting::FinalSize(), &viewHalf).GetPosition();
  const float size = static_cast<float>(tile.width);
  const float perUnit = size / (2.0f * radius);
  // Columns run with x from the square's left edge, rows down from its top.
  const float left = (view.x - viewHalf.x - (p.x - radius)) * perUnit;
  const float right = (view.x + viewHalf.x - (p.x - radius)) * perUnit;
  const float top = (p.y + radius - (view.y + viewHalf.y)) * perUnit;
  const float bottom = (p.y + radius - (view.y - viewHalf.y)) * perUnit;
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return tile;
  const float centre = 0.5f * size;
  auto cut = [&](float low, float high, int* first, int* last) {
    const float a = std::floor(std::min(low, centre)) - kNeededMargin;
    const float b = std::ceil(std::max(high, centre)) + kNeededMargin;
    *first = static_cast<int>(std::clamp(a, 0.0f, size));
    *last = static_cast<int>(std::clamp(b, 0.0f, size));
  };
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  cut(left, right, &x0, &x1);
  cut(top, bottom, &y0, &y1);
  return gfx::Viewport{tile.x + x0, tile.y + y0, x1 - x0, y1 - y0};
}

// The outer texels of a light's square that the composite's filter reads
// across its edge (with the half-texel shift, two rings).
constexpr int kEdgeRings = 2;

// Whether the mask, drawn as the fall-off draws it into the light texture,
// is black on the square's outer rings: read back once per mask. There the
// composite's filter reads a texel across the square's edge: a light drawn
// alone wraps to the other side of its own texture, a tile would read its
// neighbour. Where the mask is black so is every light texture, and both
// read black.
bool MaskEdgeIsBlack(gfx::Device& device, LightTargets& t, gfx::Texture mask) {
  if (!mask || !t.lightTexture) return false;
  lighting::BeginTarget(t.lightTexture);
  device.Clear(gfx::kClearTarget, 0xFF000000u);
  lighting::SetIdentityTransforms();
  device.SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
  lighting::DrawFull(mask, Color(1, 1, 1, 1), lighting::HalfTexelShift(lighting::Square(t.lightSize)));
  device.SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
  lighting::EndScene();
  int w = 0, h = 0;
  const std::vector<unsigned char> rgba = device.ReadPixels(t.lightTexture, &w, &h);
  if (w != t.lightSize || h != t.lightSize || rgba.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
    return false;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool edge = x < kEdgeRings || y < kEdgeRings || x >= w - kEdgeRings || y >= h - kEdgeRings;
      const unsigned char* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      if (edge && (p[0] != 0 || p[1] != 0 || p[2] != 0)) return false;
    }
  }
  return true;
}

}  // namespace

namespace lighting {

bool AtlasActive() {
  const LightTargets& t = GameLight::Targets();
  return t.lightAtlas && t.lightAtlasSwap && !perLightPasses && UsesPrograms(t.stretchProgram) &&
         !g_shadowSaveTextures && !(g_normalMappingEnable && t.shadowLightShader);
}

std::vector<AtlasLight>& AtlasQueue() { return s_atlasQueue; }

void CreateAtlas(gfx::Device& device, LightTargets& t) {
  if (!t.stretchTilePrograms[0] || t.lightSize <= 0) return;
  const int maximum = device.Backend().MaxTextureSize();
  // Rows of at most kAtlasWidth texels (where the device allows it).
  int across = maximum / t.lightSize;
  if (across > kAtlasWidth / t.lightSize && kAtlasWidth / t.lightSize >= 1) across = kAtlasWidth / t.lightSize;
  const int budget = g_maxDynamicLights > 0 ? g_maxDynamicLights : 1;
  if (across < 1) return;
  t.atlasColumns = budget < across ? budget : across;
  t.atlasRows = (budget + t.atlasColumns - 1) / t.atlasColumns;
  if (t.atlasRows > maximum / t.lightSize) t.atlasRows = maximum / t.lightSize;
  t.lightAtlas = device.CreateRenderTarget(t.atlasColumns * t.lightSize, t.atlasRows * t.lightSize);
  if (t.lightAtlas) t.lightAtlasSwap = device.CreateRenderTarget(t.atlasColumns * t.lightSize, t.atlasRows * t.lightSize);
  if (!t.lightAtlasSwap) {
    // Without the pair each light draws alone.
    if (t.lightAtlas) device.ReleaseTexture(t.lightAtlas.AsTexture());
    t.lightAtlas = gfx::Target{};
    t.atlasColumns = t.atlasRows = 0;
  }
}

}  // namespace lighting

// Pass k of every light of a batch in one scene: the start states, then
// each stretch pass over all shadowed tiles, then the fall-off and cone
// masks; each light's tile then goes into the final light map.
void GameLight::RenderAtlasLights() {
  std::vector<lighting::AtlasLight>& queue = s_atlasQueue;
  LightTargets& t = Targets();
  gfx::Device* device = lighting::Device();
  if (queue.empty()) return;
  if (!device || !g_camera || !g_render) {
    queue.clear();
    return;
  }
  static_assert(kStretchPasses % 2 == 1, "the unshadowed tiles are drawn into the last pass's target");
  const float size = static_cast<float>(t.lightSize);
  const Vector2 h = lighting::HalfTexelShift(lighting::Square(t.lightSize));
  bool anyCasts = false;
  for (const lighting::AtlasLight& l : queue) anyCasts = anyCasts || (l.light->shadows && g_shadowEnable && t.shadowMap);
  if (anyCasts) lighting::BlurShadowMap();
  // Checked where lights would share it (a light alone draws alone anyway).
  const gfx::Texture mask = g_render->GetTexture(5);
  if (queue.size() > 1 && mask != t.maskCheckedOf) {
    SetLightFiltering(true);
    t.maskEdgeBlack = MaskEdgeIsBlack(*device, t, mask);
    t.maskCheckedOf = mask;
  }
  // A mask lit at its square's edge: each light alone, in its own texture.
  const int perBatch = t.maskEdgeBlack ? t.atlasColumns * t.atlasRows : 1;

  for (size_t first = 0; first < queue.size(); first += static_cast<size_t>(perBatch)) {
    const int n = static_cast<int>(std::min(queue.size() - first, static_cast<size_t>(perBatch)));
    auto light = [&](int i) -> const lighting::AtlasLight& { return queue[first + static_cast<size_t>(i)]; };
    if (n == 1) {
      // One light costs as many scenes in its own texture, without the
      // tile bookkeeping.
      light(0).light->RenderDynamicLight();
      if (t.lightTexture)
        light(0).light->DrawIntoFinalMap(light(0).at.GetPosition(), light(0).colour, t.lightTexture.AsTexture());
      continue;
    }
    auto casts = [&](int i) { return light(i).light->shadows && g_shadowEnable && t.shadowMap; };
    // Draws go to the light's tile, cut to the part the frame needs.
    std::vector<gfx::Viewport>& needed = s_atlasNeeded;
    needed.clear();
    for (int i = 0; i < n; ++i)
      needed.push_back(NeededPart(Tile(t, i), light(i).at.GetPosition(), light(i).light->radius));
    auto select = [&](int i) {
      device->SetViewport(Tile(t, i));
      device->SetScissor(needed[static_cast<size_t>(i)]);
    };
    bool batchCasts = false;
    for (int i = 0; i < n; ++i) batchCasts = batchCasts || casts(i);

    SetLightFiltering(true);
    lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
    device->SetRenderState(gfx::RenderState::Ambient, lighting::kAmbientWhite);
    gfx::Target source = t.lightAtlasSwap, target = t.lightAtlas;
    auto startStates = [&](bool shadowed) {
      for (int i = 0; i < n; ++i) {
        if (casts(i) != shadowed) continue;
        select(i);
        light(i).light->DrawStartState(light(i).at.GetPosition(), shadowed, /*fill=*/true);
      }
    };
    // The shadowed lights' start states are the first pass's source; the
    // others are drawn where the last pass writes.
    if (batchCasts) {
      lighting::BeginTarget(source);
      startStates(true);
    }
    lighting::BeginTarget(target);
    startStates(false);

    bool fellOff = false;
    if (batchCasts) {
      float c = 2.0f;
      for (int pass = 0; pass < kStretchPasses; ++pass) {
        if (pass > 0) {
          std::swap(source, target);
          lighting::BeginTarget(target);
        }
        const float scale = (size + c) / size;
        const bool last = pass + 1 == kStretchPasses;
        for (int i = 0; i < n; ++i) {
          if (!casts(i)) continue;
          select(i);
          lighting::DrawStretchProgram(source.AsTexture(), mask, g_shadowSoftening, scale, h, last, &fellOff,
                                       /*tiled=*/true);
        }
        c *= lighting::CastScale(g_shadowCastScale);
        if (c > 4.0f * size) c = 4.0f * size;
      }
    }
    for (int i = 0; i < n; ++i) {
      select(i);
      if (!casts(i) || !fellOff) {
        lighting::SetBlend(gfx::kBlendZero, gfx::kBlendSrcColor);
        lighting::DrawFull(mask, Color(1, 1, 1, 1), h);
      }
      light(i).light->RenderConeMask(light(i).at.angle);
    }
    device->RemoveScissor();
    lighting::EndScene();
    lighting::RestoreAlphaBlendAndStages();
    t.lightAtlas = target;
    t.lightAtlasSwap = source;

    for (int i = 0; i < n; ++i) {
      const gfx::Viewport tile = Tile(t, i);
      light(i).light->DrawIntoFinalMap(light(i).at.GetPosition(), light(i).colour, t.lightAtlas.AsTexture(), &tile);
    }
  }
  queue.clear();
  g_camera->PrepareForRenderInterpolated();
}

void GameLight::RenderConeMask(float angle) {
  if (!(cone < TWO_PI) || !g_render) return;
  lighting::SetBlend(gfx::kBlendZero, gfx::kBlendSrcColor);
  const float o = coneOutsideLevel;
  const float outer = cone + coneFade;
  auto grey = [](float level) {
    return Color::ToDeviceColor(Color(level, level, level, 1.0f));
  };
  auto rim = [&](float theta) { return Vector2::FromAngle(angle + theta) * 2.0f; };
  // Origin twice, then the two rim points, the last twice: the joins
  // between slices are degenerate, so every slice multiplies exactly once.
  auto slice = [&](float t1, float l1, float t2, float l2) {
    g_render->AddTriangleVertex(Vector2(), grey(l1));
    g_render->AddTriangleVertex(Vector2(), grey(l1));
    g_render->AddTriangleVertex(rim(t1), grey(l1));
    g_render->AddTriangleVertex(rim(t2), grey(l2));
    g_render->AddTriangleVertex(rim(t2), grey(l2));
  };
  auto fadeLevel = [&](float distance) {
    return o + (1.0f - o) * TarvikMath::Saturate(coneFade > 0.0f ? distance / coneFade : 0.0f);
  };
  // A range cut into slices of at most step, the last ending exactly at b.
  auto sweep = [&](float a, float b, float step, auto level) {
    if (!(b > a) || !(step > 0.0f)) return;
    // A whole number of steps up to float noise counts as that number.
    int n = static_cast<int>(std::ceil((b - a) / step - 1e-3f));
    if (n < 1) n = 1;
    for (int k = 0; k < n; ++k) {
      const float t1 = a + static_cast<float>(k) * step;
      const float t2 = k + 1 < n ? t1 + step : b;
      slice(t1, level(t1), t2, level(t2));
    }
  };
  const float fadeStep = coneFade / kFadeSlices;
  sweep(cone, outer, fadeStep, [&](float th) { return fadeLevel(outer - th); });
  sweep(outer, TWO_PI - outer, PI / 4.0f, [&](float) { return o; });
  sweep(TWO_PI - outer, TWO_PI - cone, fadeStep, [&](float th) { return fadeLevel(th - (TWO_PI - outer)); });
  g_render->AddLineVertex(Vector2(), 0);
  g_render->FlushTriangles();
  g_render->FlushLines();
}
