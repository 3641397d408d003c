#pragma once
// Small deterministic raster toolkit for the texture generator: float RGBA
// images, signed-distance shapes with one-texel anti-aliasing, banded
// shading for a pixel-art look, and integer-hash noise that tiles on a
// chosen period. No <random> distributions and no time: the same build
// always writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace texgen {

struct RGBA {
  float r = 0, g = 0, b = 0, a = 0;
};
inline RGBA Rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
inline RGBA Scale(RGBA c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline RGBA Mix(RGBA a, RGBA b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline RGBA WithAlpha(RGBA c, float a) { return {c.r, c.g, c.b, a}; }
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Smooth(float e0, float e1, float v) {
  const float t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

struct Image {
  int w = 0, h = 0;
  std::vector<RGBA> px;
  Image() = default;
  Image(int width, int height, RGBA fill = {}) : w(width), h(height), px(std::size_t(width) * height, fill) {}
  RGBA& at(int x, int y) { return px[std::size_t(y) * w + x]; }
  const RGBA& at(int x, int y) const { return px[std::size_t(y) * w + x]; }
};

// Source-over compositing of c with extra coverage k.
inline void Over(RGBA& dst, RGBA c, float k = 1) {
  const float a = Clamp01(c.a * k);
  if (a <= 0) return;
  const float outA = a + dst.a * (1 - a);
  if (outA <= 0) return;
  const float wd = dst.a * (1 - a);
  dst.r = (c.r * a + dst.r * wd) / outA;
  dst.g = (c.g * a + dst.g * wd) / outA;
  dst.b = (c.b * a + dst.b * wd) / outA;
  dst.a = outA;
}

// Sprite space: x and y from -1 to 1 across the image, y up (image top is
// world up), pixel centres sampled.
struct Space {
  int w, h;
  float pix;  // one texel in sprite units (horizontal)
  explicit Space(const Image& img) : w(img.w), h(img.h), pix(2.0f / img.w) {}
  float X(int i) const { return (i + 0.5f) / w * 2 - 1; }
  float Y(int j) const { return 1 - (j + 0.5f) / h * 2; }
};

template <class F>
void ForEach(Image& img, F&& f) {
  const Space s(img);
  for (int j = 0; j < img.h; ++j)
    for (int i = 0; i < img.w; ++i) f(s.X(i), s.Y(j), img.at(i, j));
}

using Sdf = std::function<float(float, float)>;
using Paint = std::function<RGBA(float, float, float)>;  // x, y, distance (negative inside)

// Fills a shape: anti-aliased over one texel; an outline band of the given
// width in texels, drawn in outline colour, when width > 0.
void Fill(Image& img, const Sdf& sdf, const Paint& paint, RGBA outline = {}, float outlinePx = 0);
inline void FillColor(Image& img, const Sdf& sdf, RGBA c, RGBA outline = {}, float outlinePx = 0) {
  Fill(img, sdf, [c](float, float, float) { return c; }, outline, outlinePx);
}

// Distance functions (sprite units).
float DCircle(float x, float y, float cx, float cy, float r);
float DEllipse(float x, float y, float cx, float cy, float rx, float ry);
float DBox(float x, float y, float cx, float cy, float hx, float hy, float round = 0);
float DSegment(float x, float y, float ax, float ay, float bx, float by, float r);
float DPolygon(float x, float y, const std::vector<float>& xy);  // x0,y0,x1,y1,...
inline float DUnion(float a, float b) { return std::min(a, b); }
inline float DSub(float a, float b) { return std::max(a, -b); }
inline float DInter(float a, float b) { return std::max(a, b); }
inline void Rotate(float& x, float& y, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float nx = c * x - s * y, ny = s * x + c * y;
  x = nx;
  y = ny;
}

// Banded lambert shading of a sphere-like surface: the normal is taken from
// the offset (dx, dy) inside radius r; light from the upper left.
float SphereLight(float dx, float dy, float r, int bands = 4);
// A base colour lit by a factor: 0 dark, 0.5 the base itself, 1 bright.
RGBA Lit(RGBA base, float light);

// Integer hash noise. Every noise tiles with the given lattice period.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);
float Hash01(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);
// Value noise on a lattice of `period` cells over the unit square u, v in [0, 1).
float ValueNoise(float u, float v, int period, std::uint32_t seed);
// Sum of octaves (period doubling), normalised to [0, 1].
float Fbm(float u, float v, int period, int octaves, std::uint32_t seed);
struct Cell {
  float f1, f2;  // nearest and second distance (in cell units)
  int id;        // wrapped index of the nearest cell
  float cx, cy;  // nearest feature point (unit-square coordinates, may lie outside)
};
// Worley cells with one jittered point per cell, `period` cells per side.
Cell Worley(float u, float v, int period, std::uint32_t seed, float jitter = 0.8f);

// Copies colour into fully transparent texels from their nearest visible
// neighbours, so filtered sampling at cut-out edges shows no dark fringe.
// With wrap, neighbours are found across the edges (tiling textures).
void BleedRgb(Image& img, bool wrap = false);

std::vector<std::uint8_t> ToBytes(const Image& img);

}  // namespace texgen
