// The single-draw lighting programs (GLSL bodies for the device's prelude).
#include "engine/render/lighting/light_programs.h"

namespace lighting {

void CreatePrograms(gfx::Device& device, LightTargets& targets) {}

bool DrawBlurProgram(gfx::Texture source, float alpha, const Vector2 taps[4], const Vector2& half) { return false; }

bool DrawStretchProgram(gfx::Texture previous, gfx::Texture mask, float grey, float scale, const Vector2& shift) {
  return false;
}

bool DrawBackgroundPassProgram(gfx::Texture previous, float softening, const Vector2& shift) { return false; }

}  // namespace lighting
