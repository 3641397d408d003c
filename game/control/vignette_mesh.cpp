#include "game/control/vignette_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "engine/core/tarvik_math.h"
#include "game/control/vignette_shape.h"

namespace vignette {
namespace {

// The vignette: the darkening the texture "vignette" (69) gives a quad of
// colour (0, 0, 0, 0.2) blended over the picture, drawn instead as rings of
// untextured triangles whose vertex alpha carries the texture's fall-off.
// On the software renderer the full-screen textured quad cost more than the
// rest of the GUI together: sampling a texture is most of a blended pixel's
// cost there, and a pixel on a triangle's edge is shaded once for each
// triangle, so the mesh has few, large triangles, and it leaves out the
// middle, where the darkening rounds to nothing in 8 bits.
//
// The fall-off is the texture generator's (game/control/vignette_shape.h):
// alpha = 0.2 t^1.6 with t = clamp((r - 0.35) / 0.85, 0, 1), r the distance
// from the middle in units of the half size (the quad's corners at sqrt 2).
// Between two rings the mesh steps linearly in r, and along a ring's chords r
// dips by r (1 - cos(pi / segments)); both stay within about a level of the
// texture's bilinear samples on a white picture.
constexpr int kVignetteSegments = 32;
// Rings as values of t: the first where the darkening reaches half a level
// (0.2 t^1.6 = 0.5 / 255), the last where the fall-off stops (r = 1.2); one
// ring beyond it, past the corners, closes the even darkening outside.
constexpr float kVignetteRingT[] = {0.0557f, 0.25f, 0.5f, 0.75f, 1.0f};
constexpr float kVignetteOuterR = 1.5f;  // 1.5 cos(pi / 32) > sqrt 2

float VignetteAlphaAt(float r) { return vignette::kStrength * 255.0f * vignette::FallOff(r); }

// A mesh vertex in the quad's own units ([-1, 1] across) with its alpha in
// levels of 255.
struct VignettePoint {
  float x, y, a;
};

// Where edge p-q meets the line where coordinate `axis` is `at`; the ends are
// taken in a fixed order so that two triangles sharing the edge get the very
// same point (no crack or double blend along it).
VignettePoint CutEdge(VignettePoint p, VignettePoint q, int axis, float at) {
  if (q.x < p.x || (q.x == p.x && q.y < p.y)) std::swap(p, q);
  const float pc = axis == 0 ? p.x : p.y;
  const float qc = axis == 0 ? q.x : q.y;
  const float k = (at - pc) / (qc - pc);
  VignettePoint m{p.x + k * (q.x - p.x), p.y + k * (q.y - p.y), p.a + k * (q.a - p.a)};
  (axis == 0 ? m.x : m.y) = at;
  return m;
}

// Clips a triangle to the quad [-1, 1]^2 (the alpha cut along linearly, as
// the rasteriser would interpolate it) and appends the remaining polygon as
// a fan, mapped to screen pixels.
void AddClippedTriangle(const VignettePoint (&triangle)[3], float x, float y, float hx, float hy,
                        std::vector<gfx::ColorVertex>& out) {
  VignettePoint poly[9], next[9];
  int n = 3;
  std::copy(triangle, triangle + 3, poly);
  for (int plane = 0; plane < 4 && n > 0; ++plane) {
    const int axis = plane / 2;
    const float at = plane % 2 ? 1.0f : -1.0f;
    auto inside = [&](const VignettePoint& v) { return (axis == 0 ? v.x : v.y) * at <= 1.0f; };
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const VignettePoint& p = poly[i];
      const VignettePoint& q = poly[(i + 1) % n];
      if (inside(p)) next[m++] = p;
      if (inside(p) != inside(q)) next[m++] = CutEdge(p, q, axis, at);
    }
    n = m;
    std::copy(next, next + m, poly);
  }
  auto vertex = [&](const VignettePoint& v) {
    const uint32_t alpha = static_cast<uint32_t>(std::clamp(std::lround(v.a), 0L, 255L));
    out.push_back({x + v.x * hx, y - v.y * hy, 0.0f, alpha << 24});
  };
  for (int i = 1; i + 1 < n; ++i) {
    vertex(poly[0]);
    vertex(poly[i]);
    vertex(poly[i + 1]);
  }
}

}  // namespace

const std::vector<gfx::ColorVertex>& Mesh(std::vector<gfx::ColorVertex>& mesh, float (&shape)[4], float x, float y,
                                          float hx, float hy) {
  const float now[4] = {x, y, hx, hy};
  if (std::equal(now, now + 4, shape) && !mesh.empty()) return mesh;
  std::copy(now, now + 4, shape);
  mesh.clear();
  constexpr int kRings = static_cast<int>(std::size(kVignetteRingT)) + 1;
  float radius[kRings];
  for (int k = 0; k + 1 < kRings; ++k) radius[k] = vignette::kClearRadius + vignette::kFallOffSpan * kVignetteRingT[k];
  radius[kRings - 1] = kVignetteOuterR;
  for (int k = 0; k + 1 < kRings; ++k) {
    const float r0 = radius[k], r1 = radius[k + 1];
    const float a0 = VignetteAlphaAt(r0), a1 = VignetteAlphaAt(r1);
    for (int s = 0; s < kVignetteSegments; ++s) {
      const float t0 = TarvikMath::TWO_PI * static_cast<float>(s) / kVignetteSegments;
      // The last segment ends on the first spoke itself (no sliver between).
      const float t1 = TarvikMath::TWO_PI * static_cast<float>((s + 1) % kVignetteSegments) / kVignetteSegments;
      const VignettePoint inner0{r0 * std::cos(t0), r0 * std::sin(t0), a0};
      const VignettePoint inner1{r0 * std::cos(t1), r0 * std::sin(t1), a0};
      const VignettePoint outer0{r1 * std::cos(t0), r1 * std::sin(t0), a1};
      const VignettePoint outer1{r1 * std::cos(t1), r1 * std::sin(t1), a1};
      AddClippedTriangle({inner0, inner1, outer0}, x, y, hx, hy, mesh);
      AddClippedTriangle({outer0, inner1, outer1}, x, y, hx, hy, mesh);
    }
  }
  return mesh;
}

}  // namespace vignette
