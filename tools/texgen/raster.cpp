/*
 * Turns shape formulas and noise into float images and prepares those for 8-bit output. Fill asks
 * a distance function about each texel and composites the paint's colour by coverage, while
 * SphereLight and Lit supply shading for such paints. The noise is layered: Hash feeds Hash01,
 * which feeds ValueNoise and Worley, and Fbm sums several ValueNoise octaves. BleedRgb needs the
 * finished image and has to run before ToBytes, which just quantises. No state is kept between
 * calls, so equal arguments give equal results.
 */
#include "tools/texgen/raster.h"

namespace texgen {

void Fill(Image& img, const Sdf& sdf, const Paint& paint, RGBA outline, float outlinePx) {
  const Space s(img);
  for (int j = 0; j < img.h; ++j)
    for (int i = 0; i < img.w; ++i) {
      const float x = s.X(i), y = s.Y(j);
      const float d = sdf(x, y);
      // Coverage is 0.5 on the boundary, 1 from half a texel inside and 0 from half a texel
      // outside.
      const float k = Clamp01(0.5f - d / s.pix);
      if (k <= 0) continue;
      // The outline lies inside the shape and does not enlarge it. In a 64-texel image a width of
      // 2 covers depths down to 0.0625.
      const bool rim = outlinePx > 0 && d > -outlinePx * s.pix;
      Over(img.at(i, j), rim ? outline : paint(x, y, d), k);
    }
}

float DCircle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float DEllipse(float x, float y, float cx, float cy, float rx, float ry) {
  const float dx = (x - cx) / rx, dy = (y - cy) / ry;
  // Zero on the boundary, but only a lower bound elsewhere unless the radii are equal: with rx = 2
  // and ry = 1, the point (3, 0) gives 0.5 although it is 1 away.
  return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
}

float DBox(float x, float y, float cx, float cy, float hx, float hy, float round) {
  // The half sizes include the rounding: the box is shrunk by round here and grown again at the
  // end.
  const float qx = std::fabs(x - cx) - hx + round, qy = std::fabs(y - cy) - hy + round;
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - round;
}

float DSegment(float x, float y, float ax, float ay, float bx, float by, float r) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  // A segment of zero length becomes a circle around its start point instead of a division by
  // zero.
  const float t = len2 > 0 ? Clamp01((px * dx + py * dy) / len2) : 0;
  return std::hypot(px - dx * t, py - dy * t) - r;
}

float DPolygon(float x, float y, const std::vector<float>& v) {
  const int n = int(v.size() / 2);
  float d = 1e9f;
  bool inside = false;
  // j trails i by one and starts at the last vertex, which closes the outline. Neighbouring
  // vertices must differ, because the squared edge length is a divisor.
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const float xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
    const float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
    const float t = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
    // Even-odd test: each edge crossed to the right of the point flips the state, so winding order
    // does not matter. The unequal comparisons also rule out horizontal edges before the division.
    if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
  }
  return inside ? -d : d;
}

float SphereLight(float dx, float dy, float r, int bands) {
  float nx = dx / r, ny = dy / r;
  const float q = nx * nx + ny * ny;
  // Offsets beyond the radius are pulled back to the rim, so anti-aliased texels just outside
  // still get a usable normal.
  if (q > 1) {
    nx /= std::sqrt(q);
    ny /= std::sqrt(q);
  }
  const float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
  const float lx = -0.45f, ly = 0.55f, lz = 0.70f;
  const float l = Clamp01(nx * lx + ny * ly + nz * lz);
  if (bands <= 0) return l;
  // Rounds to the nearest step, so 4 bands give five levels: 0.6 becomes 0.5. Zero or fewer bands
  // return the smooth value above.
  return std::min(1.0f, std::floor(l * bands + 0.5f) / bands);
}

RGBA Lit(RGBA base, float light) {
  // Both halves meet at the base colour. Light 0 gives 45% of it and light 1 goes 35% of the way
  // to white; the factor is not clamped here.
  if (light < 0.5f) return Mix(Scale(base, 0.45f), base, light * 2);
  return Mix(base, Rgb(1, 1, 1, base.a), (light - 0.5f) * 0.7f);
}

std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Dropping 8 bits leaves 24, which a float holds exactly, so the result stays below 1.
float Hash01(std::uint32_t a, std::uint32_t b, std::uint32_t c) { return (Hash(a, b, c) >> 8) * (1.0f / 16777216.0f); }

// The % operator keeps the sign of i, so a second step is needed: Wrap(-1, 4) is 3.
static int Wrap(int i, int n) { return ((i % n) + n) % n; }

float ValueNoise(float u, float v, int period, std::uint32_t seed) {
  const float x = u * period, y = v * period;
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  // Wrapping the corners makes the noise tile: with period 4, u = 0.9 lies between lattice columns
  // 3 and 0.
  auto at = [&](int i, int j) { return Hash01(std::uint32_t(Wrap(i, period)), std::uint32_t(Wrap(j, period)), seed); };
  const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

float Fbm(float u, float v, int period, int octaves, std::uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave doubles a whole period, so the sum still tiles. Period 4 with 3 octaves uses 4,
    // 8 and 16, weighted 1, 0.5 and 0.25. At least one octave is needed, as norm is the divisor.
    sum += amp * ValueNoise(u, v, period << o, seed + 1013u * o);
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

Cell Worley(float u, float v, int period, std::uint32_t seed, float jitter) {
  const float x = u * period, y = v * period;
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  Cell best{1e9f, 1e9f, 0, 0, 0};
  for (int dj = -2; dj <= 2; ++dj)
    for (int di = -2; di <= 2; ++di) {
      const int ci = xi + di, cj = yi + dj;
      // The hash uses wrapped cell indices but the position keeps the unwrapped ones, so distances
      // stay continuous across the tile border.
      const std::uint32_t wi = std::uint32_t(Wrap(ci, period)), wj = std::uint32_t(Wrap(cj, period));
      const float px = ci + 0.5f + (Hash01(wi, wj, seed) - 0.5f) * jitter;
      const float py = cj + 0.5f + (Hash01(wi, wj, seed + 77u) - 0.5f) * jitter;
      const float d = std::hypot(px - x, py - y);
      if (d < best.f1) {
        best.f2 = best.f1;
        best.f1 = d;
        best.id = int(wi + wj * period);
        best.cx = px / period;
        best.cy = py / period;
      } else if (d < best.f2) {
        best.f2 = d;
      }
    }
  return best;
}

void BleedRgb(Image& img, bool wrap) {
  std::vector<char> known(img.px.size());
  double sr = 0, sg = 0, sb = 0;
  int count = 0;
  for (std::size_t i = 0; i < img.px.size(); ++i) {
    known[i] = img.px[i].a > 0.002f;
    if (known[i]) sr += img.px[i].r, sg += img.px[i].g, sb += img.px[i].b, ++count;
  }
  for (int pass = 0; pass < 6; ++pass) {
    // Results go into a copy, so texels filled in this pass are not sources until the next one.
    // Colour thus grows one ring per pass, whatever the scan order.
    std::vector<char> next = known;
    for (int y = 0; y < img.h; ++y)
      for (int x = 0; x < img.w; ++x) {
        const std::size_t k = std::size_t(y) * img.w + x;
        if (known[k]) continue;
        float r = 0, g = 0, b = 0;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (wrap) nx = (nx + img.w) % img.w, ny = (ny + img.h) % img.h;
            if (nx < 0 || ny < 0 || nx >= img.w || ny >= img.h) continue;
            const std::size_t q = std::size_t(ny) * img.w + nx;
            if (!known[q]) continue;
            r += img.px[q].r, g += img.px[q].g, b += img.px[q].b, ++n;
          }
        if (n > 0) {
          img.px[k] = {r / n, g / n, b / n, 0};
          next[k] = 1;
        }
      }
    known.swap(next);
  }
  // Texels further than six rings away get the mean visible colour. An image with nothing visible
  // becomes transparent black.
  const RGBA mean = count ? Rgb(float(sr / count), float(sg / count), float(sb / count), 0) : RGBA{};
  for (std::size_t i = 0; i < img.px.size(); ++i)
    if (!known[i]) img.px[i] = mean;
}

std::vector<std::uint8_t> ToBytes(const Image& img) {
  std::vector<std::uint8_t> out(img.px.size() * 4);
  // Clamping comes first because a value outside 0 to 255 would wrap in the byte; 0.5 becomes 128.
  auto q = [](float v) { return std::uint8_t(std::lround(Clamp01(v) * 255.0f)); };
  for (std::size_t i = 0; i < img.px.size(); ++i) {
    const RGBA& c = img.px[i];
    out[i * 4 + 0] = q(c.r);
    out[i * 4 + 1] = q(c.g);
    out[i * 4 + 2] = q(c.b);
    out[i * 4 + 3] = q(c.a);
  }
  return out;
}

}  // namespace texgen
