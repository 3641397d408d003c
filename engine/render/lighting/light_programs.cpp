// The single-draw lighting programs (GLSL bodies for the device's prelude).
// Each reads the previous state from stage 0 and writes the whole target
// with blending off, so a pass costs one draw instead of two or four (and
// the copy between passes becomes an exchange of handles). Texels a shifted
// fixed-function quad would leave uncovered contribute nothing, as there.
// On the software rasteriser the passes cost what their filtered reads
// cost, so a read that lands on a texel centre of a texture the size of the
// target (the previous state at the pixel itself, an unscaled mask) is a
// plain texel fetch: the same value as the filtered read, at about half its
// price.
#include "engine/render/lighting/light_programs.h"

#include <cmath>

#include "engine/render/lighting/light_internal.h"

namespace lighting {

namespace {

constexpr const char* kInside =
    "float inside(vec2 p) {\n"
    "  return (p.x >= 0.0 && p.y >= 0.0 && p.x < 1.0 && p.y < 1.0) ? 1.0 : 0.0;\n"
    "}\n";

// Rounding to 8 bits, where the fixed path stores a value or blends it.
constexpr const char* kStore = "vec3 store(vec3 v) { return floor(v * 255.0 + 0.5) / 255.0; }\n";

// Four taps of alpha x the source: the fixed path's four additive draws,
// each term rounded as its blend rounds it.
const std::string kBlurBody = std::string(kInside) + kStore +
                              "uniform vec4 tapsA;\n"
                              "uniform vec4 tapsB;\n"
                              "uniform float alpha;\n"
                              "vec3 tap(vec2 o) {\n"
                              "  vec2 p = vUV0 + o;\n"
                              "  return store(texture(stage0, p).rgb * alpha) * inside(p);\n"
                              "}\n"
                              "vec4 ps_main() {\n"
                              "  vec3 sum = tap(tapsA.xy) + tap(tapsA.zw) + tap(tapsB.xy) + tap(tapsB.zw);\n"
                              "  return vec4(min(sum, 1.0), 1.0);\n"
                              "}\n";

// The same four taps where they lie on the texel rows and columns through
// the pixel, at most a texel away (every blur the game runs): each filtered
// read is then the mix of the pixel's texel and one neighbour, so five
// texel fetches replace four filtered reads. spread: the taps' distances in
// texels along x and y; the neighbours wrap as the filtered reads do (by
// comparison: an integer % runs lane by lane on the software rasteriser).
const std::string kBlurFetchBody =
    std::string(kStore) +
    "uniform vec2 spread;\n"
    "uniform float alpha;\n"
    "vec3 add(vec3 t) { return store(store(t) * alpha); }\n"
    "vec3 texel(ivec2 p, ivec2 size) {\n"
    "  return texelFetch(stage0, p + size * (ivec2(lessThan(p, ivec2(0))) - ivec2(greaterThanEqual(p, size))), 0).rgb;\n"
    "}\n"
    "vec4 ps_main() {\n"
    "  ivec2 size = textureSize(stage0, 0);\n"
    "  vec2 extent = vec2(size);\n"
    "  ivec2 p = ivec2(gl_FragCoord.xy);\n"
    "  vec2 at = gl_FragCoord.xy;\n"
    "  vec3 c = texelFetch(stage0, p, 0).rgb;\n"
    "  vec3 sum = add(mix(c, texel(p + ivec2(1, 0), size), spread.x)) * (at.x + spread.x < extent.x ? 1.0 : 0.0);\n"
    "  sum += add(mix(c, texel(p - ivec2(1, 0), size), spread.x)) * (at.x - spread.x >= 0.0 ? 1.0 : 0.0);\n"
    "  sum += add(mix(c, texel(p + ivec2(0, 1), size), spread.y)) * (at.y + spread.y < extent.y ? 1.0 : 0.0);\n"
    "  sum += add(mix(c, texel(p - ivec2(0, 1), size), spread.y)) * (at.y - spread.y >= 0.0 ? 1.0 : 0.0);\n"
    "  return vec4(min(sum, 1.0), 1.0);\n"
    "}\n";

// The same pass over one tile of an atlas of light-sized tiles, drawn one
// viewport per tile: the tile's origin comes from the pixel's position and
// every read stays inside the tile (the magnified read clamped to its texel
// centres, which the passes' magnifications never reach beyond; a guard).
std::string TiledStretchBody(bool maskFetch, bool falloff) {
  return std::string(kStore) +
         "uniform float grey;\n"
         "uniform float tileSize;\n"
         "vec4 ps_main() {\n"
         "  ivec2 texel = ivec2(gl_FragCoord.xy);\n"
         "  vec2 origin = floor(gl_FragCoord.xy / tileSize) * tileSize;\n"
         "  vec3 previous = texelFetch(stage0, texel, 0).rgb;\n" +
         (maskFetch ? "  vec4 mask = texelFetch(stage1, texel - ivec2(origin), 0);\n"
                    : "  vec4 mask = texture(stage1, (gl_FragCoord.xy - origin) / tileSize);\n") +
         "  vec3 sum = store(min(previous + store(grey * mask.rgb) * mask.a, 1.0));\n"
         "  vec2 inTile = clamp(vUV0 * tileSize, vec2(0.5), vec2(tileSize - 0.5));\n"
         "  vec3 magnified = store(texture(stage0, (origin + inTile) / vec2(textureSize(stage0, 0))).rgb);\n"
         "  vec3 result = sum * magnified;\n" +
         (falloff ? "  result = store(result) * mask.rgb;\n" : "") +
         "  return vec4(result, 1.0);\n"
         "}\n";
}

// min(1, previous + grey x mask) times the previous state magnified about
// the centre, each term rounded to 8 bits where the fixed path stores or
// blends it (its fragment colours and its target are 8-bit); with falloff 1
// the stored result is also multiplied by the mask's colour, the radial
// fall-off the fixed path draws after the last pass. The program draws the
// fixed path's magnified quad, so the magnified read is interpolated as
// there (the filter weights round alike); the pixel's own texel and mask
// come from its position. maskFetch: the mask has the target's size and is
// read texel for texel. Both choices make programs of their own: the
// software rasteriser runs both sides of a branch, even a uniform one.
std::string StretchBody(bool maskFetch, bool falloff, bool tiled) {
  if (tiled) return TiledStretchBody(maskFetch, falloff);
  return std::string(kStore) +
         "uniform float grey;\n"
         "vec4 ps_main() {\n"
         "  ivec2 texel = ivec2(gl_FragCoord.xy);\n"
         "  vec3 previous = texelFetch(stage0, texel, 0).rgb;\n" +
         (maskFetch ? "  vec4 mask = texelFetch(stage1, texel, 0);\n"
                    : "  vec4 mask = texture(stage1, gl_FragCoord.xy / vec2(textureSize(stage0, 0)));\n") +
         "  vec3 sum = store(min(previous + store(grey * mask.rgb) * mask.a, 1.0));\n"
         "  vec3 magnified = store(texture(stage0, vUV0).rgb);\n"
         "  vec3 result = sum * magnified;\n" +
         (falloff ? "  result = store(result) * mask.rgb;\n" : "") +
         "  return vec4(result, 1.0);\n"
         "}\n";
}

// min(1, previous + softening x previous shifted).
const std::string kBackgroundBody = std::string(kInside) + kStore +
                                    "uniform vec4 offset;\n"
                                    "uniform float softening;\n"
                                    "vec4 ps_main() {\n"
                                    "  vec3 previous = texelFetch(stage0, ivec2(gl_FragCoord.xy), 0).rgb;\n"
                                    "  vec2 p = vUV0 + offset.xy;\n"
                                    "  vec3 shifted = texture(stage0, p).rgb * inside(p);\n"
                                    "  return vec4(min(previous + store(softening * shifted), 1.0), 1.0);\n"
                                    "}\n";

// Two background passes in one: the state after the first pass is
// rebuilt, as the target would store it, at the pixel and at the four
// texels the second pass's filtered read mixes. The shifts are the same for
// every pixel, so each filtered read is four texels with one set of
// weights (the filter's own, fract of the sample position in texels), and
// the first pass's reads for the four texels share one 3 x 3 block: 18
// texel fetches replace a second target switch, which costs more on the
// software rasteriser than the reads. Offsets in texture units; texels wrap
// as the filtered reads do (through float floor: an integer % runs lane by
// lane there).
const std::string kBackgroundPairBody =
    std::string(kStore) +
    "uniform vec4 offsets;\n"
    "uniform float softening;\n"
    "ivec2 size;\n"
    "ivec2 wrap(ivec2 p) { return p - size * ivec2(floor(vec2(p) / vec2(size))); }\n"
    "vec3 texel(ivec2 p) { return texelFetch(stage0, wrap(p), 0).rgb; }\n"
    "float covered(ivec2 p, vec2 o) {\n"
    "  vec2 at = vec2(wrap(p)) + 0.5 + o;\n"
    "  return (at.x >= 0.0 && at.y >= 0.0 && at.x < float(size.x) && at.y < float(size.y)) ? 1.0 : 0.0;\n"
    "}\n"
    "vec3 mix4(vec3 a, vec3 b, vec3 c, vec3 d, vec2 f) { return mix(mix(a, b, f.x), mix(c, d, f.x), f.y); }\n"
    "vec3 pass(vec3 previous, vec3 shifted, float inside) {\n"
    "  return min(previous + store(softening * shifted * inside), 1.0);\n"
    "}\n"
    "vec4 ps_main() {\n"
    "  size = textureSize(stage0, 0);\n"
    "  vec2 o1 = offsets.xy * vec2(size), o2 = offsets.zw * vec2(size);\n"
    "  ivec2 s1 = ivec2(floor(o1)), s2 = ivec2(floor(o2));\n"
    "  vec2 f1 = o1 - floor(o1), f2 = o2 - floor(o2);\n"
    "  ivec2 x = ivec2(gl_FragCoord.xy);\n"
    "  ivec2 a = x + s1;\n"
    "  vec3 own = store(pass(texel(x), mix4(texel(a), texel(a + ivec2(1, 0)), texel(a + ivec2(0, 1)),\n"
    "                                       texel(a + ivec2(1, 1)), f1), covered(x, o1)));\n"
    "  ivec2 b = x + s2;\n"
    "  vec3 block[9];\n"
    "  for (int j = 0; j < 3; ++j)\n"
    "    for (int i = 0; i < 3; ++i) block[j * 3 + i] = texel(b + s1 + ivec2(i, j));\n"
    "  vec3 first[4];\n"
    "  for (int j = 0; j < 2; ++j)\n"
    "    for (int i = 0; i < 2; ++i) {\n"
    "      ivec2 z = b + ivec2(i, j);\n"
    "      int k = j * 3 + i;\n"
    "      first[j * 2 + i] = store(pass(texel(z), mix4(block[k], block[k + 1], block[k + 3], block[k + 4], f1),\n"
    "                                    covered(z, o1)));\n"
    "    }\n"
    "  vec3 shifted = mix4(first[0], first[1], first[2], first[3], f2);\n"
    "  return vec4(pass(own, shifted, covered(x, o2)), 1.0);\n"
    "}\n";

// The background light's soft composite: the four copies of the light
// texture, shifted by (+-b, 0) and (0, +-b) half sizes, in one quad grown by
// the shift to cover all four. Each pixel reads each copy where that copy
// covers it, scaled by the colour and rounded as the copy's additive blend
// rounds it; the draw itself adds (one / one) as the copies do.
const std::string kCompositeBody = std::string(kInside) + kStore +
                                   "uniform vec4 tapsA;\n"
                                   "uniform vec4 tapsB;\n"
                                   "uniform vec4 grow;\n"
                                   "uniform vec4 colour;\n"
                                   "vec4 tap(vec2 p) {\n"
                                   "  float covered = inside(p);\n"
                                   "  return vec4(store(texture(stage0, p).rgb * colour.rgb) * covered, colour.a * covered);\n"
                                   "}\n"
                                   "vec4 ps_main() {\n"
                                   "  vec2 base = (vUV0 - 0.5) * grow.xy + 0.5;\n"
                                   "  return tap(base + tapsA.xy) + tap(base + tapsA.zw) + tap(base + tapsB.xy) +\n"
                                   "         tap(base + tapsB.zw);\n"
                                   "}\n";

// The largest offset, in target widths, that the paired background passes
// take (the default shifts stay within a tenth of that).
constexpr float kMaxPairOffset = 4.0f;

// A shift in device units as the texture offset it samples from.
Vector2 SampleOffset(const Vector2& shift) { return Vector2(-shift.x * 0.5f, shift.y * 0.5f); }

bool Usable(gfx::PixelShader program) { return program && !GameLight::forceLiteralPasses && g_render; }

// One full-target draw through the program, blending off: the unit quad,
// or the quad shifted and scaled by at least 1 (it still covers the target).
// Blending is switched off rather than set to one / zero (the same colours):
// the software rasteriser then neither reads the target nor blends, and
// treats the covered tiles as overwritten.
void DrawProgram(gfx::PixelShader program, gfx::Texture stage0, gfx::Texture stage1,
                 const Vector2& shift = Vector2(), float scale = 1.0f) {
  gfx::Device* device = Device();
  SetBlend(gfx::kBlendOne, gfx::kBlendZero);
  device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
  device->SetTexture(1, stage1);
  device->SetPixelShader(program);
  DrawFull(stage0, Color(1, 1, 1, 1), shift, scale);
  device->SetPixelShader(gfx::PixelShader{});
  device->SetTexture(1, gfx::Texture{});
  device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
}

}  // namespace

void CreatePrograms(gfx::Device& device, LightTargets& t) {
  // A failure leaves the handle null; the fixed-function passes run then.
  if (!device.CreatePixelShader(kBlurBody, &t.blurProgram, &t.blurConstants)) t.blurProgram = gfx::PixelShader{};
  if (!device.CreatePixelShader(kBlurFetchBody, &t.blurFetchProgram, &t.blurFetchConstants))
    t.blurFetchProgram = gfx::PixelShader{};
  for (int form = 0; form < 4; ++form) {
    if (!device.CreatePixelShader(StretchBody(form >= 2, form % 2 == 1, true), &t.stretchTilePrograms[form],
                                  &t.stretchTileConstants[form]))
      t.stretchTilePrograms[form] = gfx::PixelShader{};
  }
  if (!device.CreatePixelShader(StretchBody(false, false, false), &t.stretchProgram, &t.stretchConstants))
    t.stretchProgram = gfx::PixelShader{};
  if (!device.CreatePixelShader(StretchBody(true, false, false), &t.stretchFetchProgram, &t.stretchFetchConstants))
    t.stretchFetchProgram = gfx::PixelShader{};
  if (!device.CreatePixelShader(StretchBody(false, true, false), &t.stretchFalloffProgram, &t.stretchFalloffConstants))
    t.stretchFalloffProgram = gfx::PixelShader{};
  if (!device.CreatePixelShader(StretchBody(true, true, false), &t.stretchFetchFalloffProgram,
                                &t.stretchFetchFalloffConstants))
    t.stretchFetchFalloffProgram = gfx::PixelShader{};
  if (!device.CreatePixelShader(kBackgroundBody, &t.backgroundPassProgram, &t.backgroundPassConstants))
    t.backgroundPassProgram = gfx::PixelShader{};
  if (!device.CreatePixelShader(kBackgroundPairBody, &t.backgroundPairProgram, &t.backgroundPairConstants))
    t.backgroundPairProgram = gfx::PixelShader{};
  if (!device.CreatePixelShader(kCompositeBody, &t.compositeProgram, &t.compositeConstants))
    t.compositeProgram = gfx::PixelShader{};
}

bool UsesPrograms(gfx::PixelShader program) { return Usable(program); }

bool DrawBlurProgram(gfx::Texture source, float alpha, const Vector2 taps[4], const Vector2& half) {
  LightTargets& t = GameLight::Targets();
  if (!Usable(t.blurProgram)) return false;
  gfx::Device* device = Device();
  const Vector2 a = SampleOffset(taps[0] + half), b = SampleOffset(taps[1] + half);
  const Vector2 c = SampleOffset(taps[2] + half), d = SampleOffset(taps[3] + half);
  int width = 0, height = 0;
  device->GetTextureSize(source, &width, &height);
  const float spreadX = std::fabs(a.x) * static_cast<float>(width), spreadY = std::fabs(c.y) * static_cast<float>(height);
  const bool onRows = a.y == 0.0f && b.y == 0.0f && c.x == 0.0f && d.x == 0.0f && b.x == -a.x && d.y == -c.y;
  if (t.blurFetchProgram && onRows && spreadX <= 1.0f && spreadY <= 1.0f) {
    device->SetVector(t.blurFetchConstants, "spread", gfx::Vec4{spreadX, spreadY, 0.0f, 0.0f});
    device->SetFloat(t.blurFetchConstants, "alpha", alpha);
    DrawProgram(t.blurFetchProgram, source, gfx::Texture{});
    return true;
  }
  device->SetVector(t.blurConstants, "tapsA", gfx::Vec4{a.x, a.y, b.x, b.y});
  device->SetVector(t.blurConstants, "tapsB", gfx::Vec4{c.x, c.y, d.x, d.y});
  device->SetFloat(t.blurConstants, "alpha", alpha);
  DrawProgram(t.blurProgram, source, gfx::Texture{});
  return true;
}

bool DrawStretchProgram(gfx::Texture previous, gfx::Texture mask, float grey, float scale, const Vector2& shift,
                        bool falloff, bool* fellOff, bool tiled) {
  *fellOff = false;
  LightTargets& t = GameLight::Targets();
  // The magnified quad must cover the whole target; a shift beyond the
  // rounding of a half texel would leave an edge uncovered.
  if (!Usable(t.stretchProgram) || !(scale >= 1.0f) || !(std::fabs(shift.x) + 1.0f <= scale) ||
      !(std::fabs(shift.y) + 1.0f <= scale))
    return false;
  gfx::Device* device = Device();
  int maskWidth = 0, maskHeight = 0;
  device->GetTextureSize(mask, &maskWidth, &maskHeight);
  if (tiled) {
    const int base = t.stretchTilePrograms[2] && maskWidth == t.lightSize && maskHeight == t.lightSize ? 2 : 0;
    if (!t.stretchTilePrograms[base]) return false;
    const int form = falloff && t.stretchTilePrograms[base + 1] ? base + 1 : base;
    *fellOff = form != base;
    device->SetFloat(t.stretchTileConstants[form], "grey", grey);
    device->SetFloat(t.stretchTileConstants[form], "tileSize", static_cast<float>(t.lightSize));
    DrawProgram(t.stretchTilePrograms[form], previous, mask, shift, scale);
    return true;
  }
  const bool fetch = t.stretchFetchProgram && maskWidth == t.lightSize && maskHeight == t.lightSize;
  gfx::PixelShader program = fetch ? t.stretchFetchProgram : t.stretchProgram;
  gfx::ConstantTable constants = fetch ? t.stretchFetchConstants : t.stretchConstants;
  // Without its fall-off form the pass runs plain and the caller draws the
  // fall-off after it.
  const gfx::PixelShader falloffProgram = fetch ? t.stretchFetchFalloffProgram : t.stretchFalloffProgram;
  if (falloff && falloffProgram) {
    program = falloffProgram;
    constants = fetch ? t.stretchFetchFalloffConstants : t.stretchFalloffConstants;
    *fellOff = true;
  }
  device->SetFloat(constants, "grey", grey);
  DrawProgram(program, previous, mask, shift, scale);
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

bool DrawBackgroundPairProgram(gfx::Texture previous, float softening, const Vector2& firstShift,
                               const Vector2& secondShift) {
  LightTargets& t = GameLight::Targets();
  if (!Usable(t.backgroundPairProgram)) return false;
  const Vector2 a = SampleOffset(firstShift), b = SampleOffset(secondShift);
  // The program turns the offsets into whole texels: beyond a few target
  // widths (a direction from the console) the single passes run instead.
  for (float o : {a.x, a.y, b.x, b.y}) {
    if (!(std::fabs(o) <= kMaxPairOffset)) return false;
  }
  gfx::Device* device = Device();
  device->SetVector(t.backgroundPairConstants, "offsets", gfx::Vec4{a.x, a.y, b.x, b.y});
  device->SetFloat(t.backgroundPairConstants, "softening", softening);
  DrawProgram(t.backgroundPairProgram, previous, gfx::Texture{});
  return true;
}

bool DrawSoftCompositeProgram(gfx::Texture source, const Color& colour, const XForm2& at, const Vector2& half,
                              float blurSize) {
  LightTargets& t = GameLight::Targets();
  const float b = std::fabs(blurSize);
  if (!Usable(t.compositeProgram) || !std::isfinite(b) || !(b < kMaxShift)) return false;
  // The copies' draws are skipped without alpha, as every colour draw is.
  if (colour.a == 0.0f) return true;
  gfx::Device* device = Device();
  const float half_b = 0.5f * blurSize;
  device->SetVector(t.compositeConstants, "tapsA", gfx::Vec4{-half_b, 0.0f, half_b, 0.0f});
  device->SetVector(t.compositeConstants, "tapsB", gfx::Vec4{0.0f, half_b, 0.0f, -half_b});
  device->SetVector(t.compositeConstants, "grow", gfx::Vec4{1.0f + b, 1.0f + b, 0.0f, 0.0f});
  device->SetVector(t.compositeConstants, "colour", gfx::Vec4{colour.r, colour.g, colour.b, colour.a});
  device->SetPixelShader(t.compositeProgram);
  GameLight::DrawTextureQuad(source, Color(1, 1, 1, 1), at, half * (1.0f + b));
  device->SetPixelShader(gfx::PixelShader{});
  return true;
}

}  // namespace lighting
