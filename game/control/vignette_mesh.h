// The vignette's mesh: the darkening the built-in "vignette" image gives a
// black quad at alpha 0.2, as untextured triangles whose vertex alpha
// carries the image's fall-off (game/control/vignette_shape.h).
#pragma once

#include <vector>

#include "platform/gfx/device.h"

namespace vignette {

// The mesh for a quad of half size (hx, hy) centred at (x, y) in y-down
// screen pixels, kept in `mesh` with the `shape` (centre and half size) it
// was built for, and rebuilt only when the shape changes (a resize, another
// gameplay aspect).
const std::vector<gfx::ColorVertex>& Mesh(std::vector<gfx::ColorVertex>& mesh, float (&shape)[4], float x, float y,
                                          float hx, float hy);

}  // namespace vignette
