/*
 * Works out on the CPU the colour a fixed-function draw gives for one vertex colour and one pair
 * of texels. Evaluate passes the lit or unlit result of Diffuse into Combine, which runs at most
 * two texture stages. Blend is a separate step that the caller applies afterwards, with the
 * destination colour. Nothing here keeps state or calls GL, so a result depends only on the
 * ResolvedDraw and the arguments.
 */
#include "platform/gfx/ffp.h"

#include <algorithm>

namespace gfx::ffp {
namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Rgba Arg(uint32_t arg, Rgba texel, Rgba current, Rgba diffuse) {
  switch (arg) {
    case kTaTexture: return texel;
    case kTaCurrent: return current;
    default: return diffuse;
  }
}

float Op(uint32_t op, float a1, float a2) {
  switch (op) {
    case kTopSelectArg1: return a1;
    case kTopSelectArg2: return a2;
    case kTopModulate: return a1 * a2;
    default: return a1;
  }
}

}  // namespace

Rgba Diffuse(const ResolvedDraw& s, bool hasColor, uint32_t vertexColor) {
  const Rgba vc = hasColor ? FromArgb(vertexColor) : Rgba{1, 1, 1, 1};
  if (!s.lighting) return vc;
  const Rgba amb = FromArgb(s.ambient);
  // Clamping comes after the sum: ambient 0.5 times material 0.5 plus emissive 0.9 is 1.15, stored
  // as 1.
  return Rgba{Clamp01(amb.r * s.material.ambient.r + s.material.emissive.r),
              Clamp01(amb.g * s.material.ambient.g + s.material.emissive.g),
              Clamp01(amb.b * s.material.ambient.b + s.material.emissive.b),
              hasColor ? vc.a : Clamp01(s.material.diffuse.a)};
}

Rgba Combine(const ResolvedDraw& s, Rgba diffuse, Rgba t0, Rgba t1) {
  Rgba current = diffuse;
  const Rgba texels[2] = {t0, t1};
  for (int i = 0; i < 2; ++i) {
    const StageState& st = s.stages[i];
    // If stage 0 is disabled, the loop ends here with the diffuse colour untouched, whatever stage
    // 1 holds.
    if (st.colorOp == kTopDisable) break;
    const Rgba cur = i == 0 ? diffuse : current;
    const Rgba c1 = Arg(st.colorArg1, texels[i], cur, diffuse);
    const Rgba c2 = Arg(st.colorArg2, texels[i], cur, diffuse);
    Rgba next;
    next.r = Op(st.colorOp, c1.r, c2.r);
    next.g = Op(st.colorOp, c1.g, c2.g);
    next.b = Op(st.colorOp, c1.b, c2.b);
    if (st.alphaOp == kTopDisable) {
      next.a = cur.a;
    } else {
      next.a = Op(st.alphaOp, Arg(st.alphaArg1, texels[i], cur, diffuse).a, Arg(st.alphaArg2, texels[i], cur, diffuse).a);
    }
    current = next;
  }
  return current;
}

Rgba Evaluate(const ResolvedDraw& s, bool hasColor, uint32_t vertexColor, Rgba t0, Rgba t1) {
  return Combine(s, Diffuse(s, hasColor, vertexColor), t0, t1);
}

namespace {
Rgba Factor(uint32_t f, Rgba src, Rgba dst) {
  switch (f) {
    case kBlendZero: return {0, 0, 0, 0};
    case kBlendOne: return {1, 1, 1, 1};
    case kBlendSrcColor: return src;
    case kBlendInvSrcColor: return {1 - src.r, 1 - src.g, 1 - src.b, 1 - src.a};
    case kBlendSrcAlpha: return {src.a, src.a, src.a, src.a};
    case kBlendInvSrcAlpha: return {1 - src.a, 1 - src.a, 1 - src.a, 1 - src.a};
    case kBlendDestColor: return dst;
    case kBlendInvDestColor: return {1 - dst.r, 1 - dst.g, 1 - dst.b, 1 - dst.a};
    default: return {1, 1, 1, 1};
  }
}
}  // namespace

Rgba Blend(const ResolvedDraw& s, Rgba src, Rgba dst) {
  if (!s.blendEnable) return src;
  const Rgba fs = Factor(s.srcBlend, src, dst), fd = Factor(s.destBlend, src, dst);
  // With source alpha and inverse source alpha as factors, source red 1 at alpha 0.25 over
  // destination red 0.2 gives 0.25 + 0.15 = 0.4.
  return Rgba{Clamp01(src.r * fs.r + dst.r * fd.r), Clamp01(src.g * fs.g + dst.g * fd.g),
              Clamp01(src.b * fs.b + dst.b * fd.b), Clamp01(src.a * fs.a + dst.a * fd.a)};
}

}  // namespace gfx::ffp
