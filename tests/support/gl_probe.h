// Reading back what GL tests draw through the real device: one colour-pass
// draw into a square target around a world point, and a count of the pixels
// in a world rectangle that match a colour test. The backend comes from
// hidden_gl_context.h, the render core to draw with from recording_render.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/tarvik_math.h"
#include "platform/gfx/device.h"
#include "tests/support/hidden_gl_context.h"

// A square probe: `size` x `size` pixels (RGBA, top row first) over `view` x
// `view` world units.
struct GlProbe {
  int size = 0;
  float view = 0.0f;

  // Clears a new target, draws `draw` in the colour pass with the normal
  // blend around `centre` and returns its pixels (empty, and a failed
  // expectation, when no target could be made).
  std::vector<unsigned char> Draw(gfx::Device& device, const Vector2& centre, const std::function<void()>& draw,
                                  uint32_t clear = 0xFF000000u) const;
  // Pixels of `px` within the world rectangle lo..hi (offsets from the
  // centre) for which match(r, g, b) holds; 0 for a picture of the wrong size.
  int Count(const std::vector<unsigned char>& px, Vector2 lo, Vector2 hi,
            const std::function<bool(int, int, int)>& match) const;
};
