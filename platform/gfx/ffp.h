// The fixed-function texture-stage evaluator, in C++: the reference the GL
// program is written after, and what tests use to predict a draw's colour.
#pragma once

#include "platform/gfx/device.h"

namespace gfx::ffp {

struct Rgba {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

inline Rgba FromArgb(uint32_t argb) {
  return Rgba{((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
              ((argb >> 24) & 0xFF) / 255.0f};
}

// The per-vertex diffuse term: with lighting, rgb = clamp(ambient * material
// ambient + material emissive) and alpha the vertex colour's alpha (coloured
// vertices) or the material's diffuse alpha; without lighting the vertex
// colour, or white for vertices without one.
Rgba Diffuse(const ResolvedDraw& state, bool hasColor, uint32_t vertexColor);

// The colour stages 0 and 1 produce from the diffuse term and the texels
// sampled on stages 0 and 1. Stage 0 reads CURRENT as DIFFUSE; a disabled
// colour operation ends the chain; a disabled alpha operation passes the
// current alpha.
Rgba Combine(const ResolvedDraw& state, Rgba diffuse, Rgba t0, Rgba t1);

// Both steps for one vertex of the draw.
Rgba Evaluate(const ResolvedDraw& state, bool hasColor, uint32_t vertexColor, Rgba t0, Rgba t1);

// The colour that lands on a destination under the draw's blend state.
Rgba Blend(const ResolvedDraw& state, Rgba source, Rgba destination);

}  // namespace gfx::ffp
