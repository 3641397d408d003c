// The single-draw lighting programs (GLSL bodies for the device's prelude).
// Each reads the previous state from stage 0 and writes the whole target
// with blending off, so a pass costs one draw instead of two or four (and
// the copy between passes becomes an exchange of handles). Texels a shifted
// fixed-function quad would leave uncovered contribute nothing, as there.
#include "engine/render/lighting/light_programs.h"

#include "engine/render/lighting/light_internal.h"

namespace lighting {

namespace {

constexpr const char* kInside =
    "float inside(vec2 p) {\n"
    "  return (p.x >= 0.0 && p.y >= 0.0 && p.x < 1.0 && p.y < 1.0) ? 1.0 : 0.0;\n"
    "}\n";

// Four taps of alpha x the source: the fixed path's four additive draws.
const std::string kBlurBody = std::string(kInside) +
                              "uniform vec4 tapsA;\n"
                              "uniform vec4 tapsB;\n"
                              "uniform float alpha;\n"
                              "vec3 tap(vec2 o) { vec2 p = vUV0 + o; return texture(stage0, p).rgb * inside(p); }\n"
                              "vec4 ps_main() {\n"
                              "  vec3 sum = tap(tapsA.xy) + tap(tapsA.zw) + tap(tapsB.xy) + tap(tapsB.zw);\n"
                              "  return vec4(min(sum * alpha, 1.0), 1.0);\n"
                              "}\n";

// min(1, previous + grey x mask) times the previous state magnified about
// the centre, each term rounded to 8 bits where the fixed path stores or
// blends it (its fragment colours and its target are 8-bit); with falloff 1
// the stored result is also multiplied by the mask's colour, the radial
// fall-off the fixed path draws after the last pass.
const std::string kStretchBody =
    "uniform float grey;\n"
    "uniform float invScale;\n"
    "uniform float falloff;\n"
    "vec3 store(vec3 v) { return floor(v * 255.0 + 0.5) / 255.0; }\n"
    "vec4 ps_main() {\n"
    "  vec3 previous = texture(stage0, vUV0).rgb;\n"
    "  vec4 mask = texture(stage1, vUV0);\n"
    "  vec3 sum = store(min(previous + store(grey * mask.rgb) * mask.a, 1.0));\n"
    "  vec3 magnified = store(texture(stage0, (vUV0 - 0.5) * invScale + 0.5).rgb);\n"
    "  vec3 result = sum * magnified;\n"
    "  if (falloff > 0.5) result = store(result) * mask.rgb;\n"
    "  return vec4(result, 1.0);\n"
    "}\n";

// min(1, previous + softening x previous shifted).
const std::string kBackgroundBody = std::string(kInside) +
                                    "uniform vec4 offset;\n"
                                    "uniform float softening;\n"
                                    "vec4 ps_main() {\n"
                                    "  vec3 previous = texture(stage0, vUV0).rgb;\n"
                                    "  vec2 p = vUV0 + offset.xy;\n"
                                    "  vec3 shifted = texture(stage0, p).rgb * inside(p);\n"
                                    "  return vec4(min(previous + softening * shifted, 1.0), 1.0);\n"
                                    "}\n";

// A shift in device units as the texture offset it samples from.
Vector2 SampleOffset(const Vector2& shift) { return Vector2(-shift.x * 0.5f, shift.y * 0.5f); }

bool Usable(gfx::PixelShader program) { return program && !GameLight::forceLiteralPasses && g_render; }

// One full-target draw through the program, blending off.
void DrawProgram(gfx::PixelShader program, gfx::Texture stage0, gfx::Texture stage1) {
  gfx::Device* device = Device();
  SetBlend(gfx::kBlendOne, gfx::kBlendZero);
  device->SetTexture(1, stage1);
  device->SetPixelShader(program);
  DrawFull(stage0, Color(1, 1, 1, 1), Vector2());
  device->SetPixelShader(gfx::PixelShader{});
  device->SetTexture(1, gfx::Texture{});
}

}  // namespace

void CreatePrograms(gfx::Device& device, LightTargets& t) {
  // A failure leaves the handle null; the fixed-function passes run then.
  if (!device.CreatePixelShader(kBlurBody, &t.blurProgram, &t.blurConstants)) t.blurProgram = gfx::PixelShader{};
  if (!device.CreatePixelShader(kStretchBody, &t.stretchProgram, &t.stretchConstants))
    t.stretchProgram = gfx::PixelShader{};
  if (!device.CreatePixelShader(kBackgroundBody, &t.backgroundPassProgram, &t.backgroundPassConstants))
    t.backgroundPassProgram = gfx::PixelShader{};
}

bool UsesPrograms(gfx::PixelShader program) { return Usable(program); }

bool DrawBlurProgram(gfx::Texture source, float alpha, const Vector2 taps[4], const Vector2& half) {
  LightTargets& t = GameLight::Targets();
  if (!Usable(t.blurProgram)) return false;
  gfx::Device* device = Device();
  const Vector2 a = SampleOffset(taps[0] + half), b = SampleOffset(taps[1] + half);
  const Vector2 c = SampleOffset(taps[2] + half), d = SampleOffset(taps[3] + half);
  device->SetVector(t.blurConstants, "tapsA", gfx::Vec4{a.x, a.y, b.x, b.y});
  device->SetVector(t.blurConstants, "tapsB", gfx::Vec4{c.x, c.y, d.x, d.y});
  device->SetFloat(t.blurConstants, "alpha", alpha);
  DrawProgram(t.blurProgram, source, gfx::Texture{});
  return true;
}

bool DrawStretchProgram(gfx::Texture previous, gfx::Texture mask, float grey, float scale, const Vector2& shift,
                        bool falloff) {
  LightTargets& t = GameLight::Targets();
  if (!Usable(t.stretchProgram) || !(scale > 0.0f)) return false;
  gfx::Device* device = Device();
  device->SetFloat(t.stretchConstants, "grey", grey);
  device->SetFloat(t.stretchConstants, "invScale", 1.0f / scale);
  device->SetFloat(t.stretchConstants, "falloff", falloff ? 1.0f : 0.0f);
  DrawProgram(t.stretchProgram, previous, mask);
  return true;
}

bool DrawBackgroundPassProgram(gfx::Texture previous, float softening, const Vector2& shift) {
  LightTargets& t = GameLight::Targets();
  if (!Usable(t.backgroundPassProgram)) return false;
  gfx::Device* device = Device();
  const Vector2 o = SampleOffset(shift);
  device->SetVector(t.backgroundPassConstants, "offset", gfx::Vec4{o.x, o.y, 0.0f, 0.0f});
  device->SetFloat(t.backgroundPassConstants, "softening", softening);
  DrawProgram(t.backgroundPassProgram, previous, gfx::Texture{});
  return true;
}

}  // namespace lighting
