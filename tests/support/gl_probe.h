// Probes for the GL tests that draw game objects through the real device and
// read the picture back: the device on a hidden context, one colour-pass draw
// into a square target around a world point, and a count of the pixels in a
// world rectangle that match a colour test.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/tarvik_math.h"
#include "platform/gfx/device.h"
#include "tests/support/hidden_gl_context.h"

// A device over the GL 3.3 backend on `gl`'s context (made current first),
// misuse counted rather than aborting; null with the reason in `error` when
// the backend cannot start.
std::unique_ptr<gfx::Device> MakeHiddenGlDevice(const HiddenGlContext& gl, int width, int height, std::string* error);

// A square probe: `size` x `size` pixels over `view` x `view` world units.
struct GlProbe {
  int size = 0;
  float view = 0.0f;

  // Clears a new target, draws `draw` in the colour pass with the normal
  // blend around `centre` and returns its pixels, top row first (RGBA).
  std::vector<unsigned char> Draw(gfx::Device& device, const Vector2& centre, const std::function<void()>& draw,
                                  uint32_t clear = 0xFF000000u) const;
  // Pixels of `px` within the world rectangle lo..hi (offsets from the
  // centre) for which match(r, g, b) holds.
  int Count(const std::vector<unsigned char>& px, Vector2 lo, Vector2 hi,
            const std::function<bool(int, int, int)>& match) const;
};
