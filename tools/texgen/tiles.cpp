// Terrain materials: 64 x 64, seamless on both axes (every noise lattice
// period divides the tile), one repeat per tile. Each family has its own mean
// colour, because the minimap shows tiles at about their average. Diggable
// and weak rock carry glowing veins whose emissive maps come from the same
// field, so the glow lines up with the veins.
#include <cstdio>
#include <cstdlib>

#include "tools/texgen/assets.h"

namespace texgen {
namespace {

// MetalTexel's measures are written in texels for this size, so changing it means reworking those
// patterns and their repeats.
constexpr int kSize = 64;
using Texel = std::function<RGBA(float u, float v)>;

bool Near(RGBA a, RGBA b) {
  // Half an 8-bit step absorbs the float rounding between evaluating at u and at u + 1.
  const float e = 0.5f / 255;
  return std::fabs(a.r - b.r) < e && std::fabs(a.g - b.g) < e && std::fabs(a.b - b.b) < e && std::fabs(a.a - b.a) < e;
}

// Samples a texel function over one period. Every function must repeat with
// period 1 in u and v; that is checked along the borders, so a pattern that
// would show a seam stops the generator instead of being written.
Image MakeTile(const Texel& f) {
  // Texels are sampled at their centres. The check below then calls f slightly beyond 1, so f must
  // accept such coordinates and return the same colour for the same input.
  Image img(kSize, kSize);
  for (int j = 0; j < kSize; ++j)
    for (int i = 0; i < kSize; ++i) img.at(i, j) = f((i + 0.5f) / kSize, (j + 0.5f) / kSize);
  for (int k = 0; k < kSize; ++k) {
    // The texel after the last one must be the first one again.
    const float t = (k + 0.5f) / kSize, first = 0.5f / kSize;
    // One column and one row are enough: the first texel of each line is compared with the value
    // one full period further on.
    if (!Near(f(first + 1, t), img.at(0, k)) || !Near(f(t, first + 1), img.at(k, 0))) {
      std::fprintf(stderr, "tile pattern does not repeat over the tile (border texel %d)\n", k);
      std::abort();
    }
  }
  return img;
}
// Unlike fmod, this stays in 0 to 1 for negative input: -0.25 gives 0.75. Patterns built on px -
// py depend on that.
float Fract(float v) { return v - std::floor(v); }
// Quantise a light factor into a few steps for a pixel-art look.
float Steps(float v, int n) { return std::floor(Clamp01(v) * n + 0.5f) / n; }

// ---- rock -------------------------------------------------------------------
enum class RockStyle { Cells, Strata, Pebbles, Cracked };

// Gives the raw brightness of a rock texel. The result is not clamped; RockDiffuse passes it
// through Steps, which does that. The added seed offsets give each style fields of its own.
float RockLight(RockStyle style, float u, float v, std::uint32_t seed) {
  const float n = Fbm(u, v, 4, 3, seed);
  switch (style) {
    case RockStyle::Cells: {
      const Cell c = Worley(u, v, 4, seed + 1);
      // The cell id is wrapped, so a lump cut by the tile edge has the same brightness on both
      // sides.
      float l = 0.35f + 0.3f * Hash01(std::uint32_t(c.id), seed) + 0.25f * n;
      // f2 - f1 is zero midway between two feature points and grows inwards. Below 0.09 is the
      // dark gap, and up to 0.18 the lit rim.
      if (c.f2 - c.f1 < 0.09f) l = 0.12f;
      else if (c.f2 - c.f1 < 0.18f) l += 0.12f;  // lit rim of each lump
      return l;
    }
    case RockStyle::Strata: {
      // Four whole bands fit the tile, so it repeats vertically, and the noise bends them. With v
      // = 0.5 and n = 0.5 the band value is 0.45. The darkened first 12% of each band draws the
      // line between layers.
      const float band = Fract(v * 4 + n * 0.9f);
      return 0.3f + 0.35f * band + 0.15f * Fbm(u, v, 8, 2, seed + 2) - (band < 0.12f ? 0.2f : 0);
    }
    case RockStyle::Pebbles: {
      const Cell c = Worley(u, v, 8, seed + 3, 0.6f);
      // Inside 0.36 cell units of its point a texel belongs to a pebble, whose brightness rises
      // inwards and levels off at 0.11. The cy test works across the tile border because cy is not
      // wrapped.
      if (c.f1 < 0.36f) return 0.45f + 0.35f * Clamp01((0.36f - c.f1) * 4) * (c.cy > v ? 0.6f : 1.0f) + 0.15f * Hash01(c.id, seed);
      return 0.2f + 0.2f * n;
    }
    case RockStyle::Cracked: {
      // Cracks follow the contour where a second noise field passes through 0.5, which gives thin
      // winding lines rather than spots.
      const float crack = std::fabs(Fbm(u, v, 4, 3, seed + 4) - 0.5f);
      return crack < 0.025f ? 0.12f : 0.3f + 0.45f * n;
    }
  }
  // Every style returns above; this ends the function for a value outside the enum.
  return 0.5f;
}

// Vein strength 0..1: lines of even width along the borders of large
// cells; `partial` breaks them up into separate cracks.
float Vein(float u, float v, std::uint32_t seed, float width, bool partial) {
  const Cell c = Worley(u, v, 3, seed, 0.9f);
  // Full strength on the cell border, falling to zero at a gap of width: with width 0.09, a gap of
  // 0.045 gives 0.5.
  float w = Clamp01(1 - (c.f2 - c.f1) / width);
  // Drops the vein wherever a coarse noise field is below 0.45, which leaves separate pieces.
  if (partial && Fbm(u, v, 4, 2, seed + 1) < 0.45f) w = 0;
  return w;
}

// One description feeds both the diffuse and the emissive image, so the two draw the same veins.
struct Rock {
  RGBA base;
  RockStyle style;
  std::uint32_t seed;
  int veins;  // 0 none, 1 dig crystals, 2 weak cracks
  // RockDiffuse reads this only when veins is not 0, so plain rocks can leave it empty.
  RGBA glow;
};

RGBA RockDiffuse(const Rock& r, float u, float v) {
  // Six steps turn the smooth brightness into multiples of one sixth before the base colour is
  // lit.
  RGBA c = Lit(r.base, Steps(RockLight(r.style, u, v, r.seed), 6));
  if (r.veins) {
    const float w = Vein(u, v, r.seed + 9, r.veins == 1 ? 0.09f : 0.07f, r.veins == 2);
    // The blend does not depend on w, so a vein has a hard edge and an even colour instead of a
    // soft falloff.
    if (w > 0.01f) c = Mix(c, r.glow, r.veins == 1 ? 0.85f : 0.7f);
  }
  c.a = 1;
  return c;
}
RGBA RockEmissive(const Rock& r, float u, float v) {
  // The seed offset, width and partial flag must equal those in RockDiffuse, or the glow would
  // drift away from the painted veins.
  const float w = Vein(u, v, r.seed + 9, r.veins == 1 ? 0.09f : 0.07f, r.veins == 2);
  // The glow starts at 0.75 instead of fading in from black, so the whole width shines: w = 0.5
  // gives 0.875.
  const float k = w > 0.01f ? 0.75f + 0.25f * w : 0;
  return Rgb(r.glow.r * k, r.glow.g * k, r.glow.b * k, 1);
}

// ---- built stone ------------------------------------------------------------
RGBA Masonry(float u, float v, int cols, int rows, RGBA stone, RGBA mortar, std::uint32_t seed, float mortarPx) {
  const float y = v * rows;
  const int row = int(std::floor(y));
  // Odd rows shift by half a block. The number of rows must be even, so that the row after the
  // last one has the same shift as row 0.
  const float x = u * cols + ((row % 2) ? 0.5f : 0);
  const int col = int(std::floor(x));
  // With 4 columns a block is 16 texels wide: u = 0.3 gives x = 1.2, which is 3.2 texels into
  // block 1.
  const float fx = Fract(x) * kSize / cols, fy = Fract(y) * kSize / rows;  // texels inside the block
  const float bw = float(kSize) / cols, bh = float(kSize) / rows;
  // Mortar lines sit on the upper and left side of each block, never on the tile edge alone.
  if (fx < mortarPx || fy < mortarPx) return mortar;
  // Row and column are wrapped before hashing. In a shifted row of four, block 4 is the other half
  // of block 0 and must get the same shade.
  float l = 0.4f + 0.2f * Hash01(std::uint32_t(((col % cols) + cols) % cols), std::uint32_t(((row % rows) + rows) % rows), seed) +
            0.2f * Fbm(u, v, 8, 2, seed + 1);
  if (fy < mortarPx + 2 || fx < mortarPx + 2) l += 0.15f;  // lit top-left edge
  // Where this overlaps the lit edge, at two corners of the block, the two changes cancel out.
  if (fy > bh - 2 || fx > bw - 2) l -= 0.15f;
  return Lit(stone, Steps(l, 6));
}

// ---- metal --------------------------------------------------------------------
const RGBA kSteel = Rgb(0.5f, 0.56f, 0.64f);

// Each case sets the brightness l and some replace the base colour; the lighting and quantising
// are shared at the end. Cell sizes and stripe periods have to divide 64 for the pattern to pass
// MakeTile's check.
RGBA MetalTexel(int kind, float u, float v) {
  const float px = u * kSize, py = v * kSize;
  // The seed includes the kind, so no two plates share the same grain.
  const float n = Fbm(u, v, 8, 2, 900 + kind);
  float l = 0.48f + 0.08f * n;
  RGBA base = kSteel;
  // Draws a square plate's frame: a dark one-texel seam, a bright bevel at the low sides and a
  // dark one at the high sides. -1 means the interior, where the caller keeps its own brightness.
  // The bright test comes first, so it wins in the two mixed corners.
  auto panel = [&](int cell, float bevel) {
    const float fx = std::fmod(px, float(cell)), fy = std::fmod(py, float(cell));
    if (fx < 1 || fy < 1) return 0.15f;
    if (fx < bevel || fy < bevel) return 0.72f;
    if (fx > cell - bevel || fy > cell - bevel) return 0.3f;
    return -1.0f;
  };
  // Measures to the nearest of four points set in from the cell corners: cell 32 with inset 5 puts
  // them at 5 and 27 on each axis. The limit of 2.3 is a squared radius, about 1.5 texels.
  auto rivets = [&](int cell, float inset) {
    const float fx = std::fmod(px, float(cell)), fy = std::fmod(py, float(cell));
    const float dx = std::min(std::fabs(fx - inset), std::fabs(fx - (cell - inset)));
    const float dy = std::min(std::fabs(fy - inset), std::fabs(fy - (cell - inset)));
    return dx * dx + dy * dy < 2.3f;
  };
  switch (kind) {
    case 1: {  // plates with corner rivets
      const float p = panel(32, 3);
      if (p >= 0) l = p;
      // Rivets come after the panel so that they are drawn over it.
      if (rivets(32, 5)) l = 0.85f;
      break;
    }
    case 2: {  // diamond tread
      // Two diagonal coordinates, each repeating every 8 texels. A narrow range of a and a wider
      // one of b make a short slanted stroke, and the shifted range of a below adds its shadow.
      const float a = Fract((px + py) / 8), b = Fract((px - py) / 8);
      if (std::fabs(a - 0.5f) < 0.12f && std::fabs(b - 0.5f) < 0.35f) l = 0.72f;
      else if (std::fabs(a - 0.62f) < 0.08f && std::fabs(b - 0.5f) < 0.35f) l = 0.3f;
      break;
    }
    case 3: {  // grate
      const float fx = std::fmod(px, 8.0f), fy = std::fmod(py, 8.0f);
      // Bars two texels wide every 8 texels, with dark holes of 6 by 6 between them.
      l = (fx < 2 || fy < 2) ? 0.6f : 0.12f;
      break;
    }
    case 4: {  // plate with a lamp strip (lit in the emissive map)
      const float p = panel(64, 3);
      if (p >= 0) l = p;
      // These bounds are repeated in Metal4Emissive and must change together with it, or the light
      // would miss the strip.
      if (std::fabs(py - 32) < 4 && px > 8 && px < 56) {
        l = 0.5f;
        base = Rgb(0.85f, 0.92f, 0.95f);
      }
      break;
    }
    case 5:  // vertical ribs
      // The cosine repeats every 8 texels, giving eight ribs with brightness between 0.35 and
      // 0.75.
      l = 0.35f + 0.4f * (0.5f + 0.5f * std::cos(px * 2 * 3.14159265f / 8));
      break;
    case 6: {  // horizontal pipes
      const float fy = std::fmod(py, 16.0f);
      // Half a sine wave per 16 rows shades four round pipes, from 0.25 at the joints to 0.85
      // along the middle.
      l = 0.25f + 0.6f * std::sin(fy / 16 * 3.14159265f);
      if (std::fabs(std::fmod(px, 32.0f) - 16) < 2) l *= 0.7f;  // clamps
      break;
    }
    case 7: {  // plate with hazard stripes along two edges
      const float p = panel(64, 3);
      if (p >= 0) l = p;
      // The stripes replace the panel frame in the outer 8 rows at both edges. Their period of 16
      // lets them continue into the next tile.
      if (py < 8 || py > 56) {
        const bool stripe = Fract((px + py) / 16) < 0.5f;
        base = stripe ? Rgb(0.85f, 0.7f, 0.15f) : Rgb(0.15f, 0.15f, 0.17f);
        l = 0.5f;
      }
      break;
    }
    case 8: {  // big plate with a central bolt ring
      const float p = panel(64, 4);
      if (p >= 0) l = p;
      const float r = std::hypot(px - 32, py - 32);
      if (std::fabs(r - 12) < 1.5f) l = 0.25f;
      // Eight bolts sit at radius 16, one every 45 degrees, each an arc of 0.2 radians or about 3
      // texels. Adding 7 pi keeps the fmod input positive, and as a whole multiple of pi / 4 it
      // does not turn the ring.
      if (std::fmod(std::atan2(py - 32, px - 32) + 7 * 3.14159265f, 3.14159265f / 4) < 0.2f && std::fabs(r - 16) < 1.5f) l = 0.85f;
      break;
    }
    case 9: {  // weathered plate with rust patches
      const float p = panel(32, 2);
      if (p >= 0) l = p;
      // Rust changes only the base colour, so seams and bevels still show through the patches.
      if (Fbm(u, v, 4, 3, 909) > 0.62f) base = Rgb(0.55f, 0.4f, 0.32f);
      break;
    }
    case 10: {  // crosshatch mesh
      const float a = Fract((px + py) / 8), b = Fract((px - py) / 8);
      l = (a < 0.25f || b < 0.25f) ? 0.7f : 0.22f;
      break;
    }
    case 11: {  // small checker tiles
      const int cx = int(px) / 16, cy = int(py) / 16;
      // Four checks per side is an even number, so the colours still alternate across the tile
      // border.
      l = ((cx + cy) % 2) ? 0.58f : 0.42f;
      const float p = panel(16, 1.5f);
      // Only the seam value 0.15 passes this test; the bevel values 0.72 and 0.3 are ignored to
      // keep the small tiles flat.
      if (p >= 0 && p < 0.2f) l = p;
      break;
    }
    case 12: {  // vent slots
      const float p = panel(32, 2);
      if (p >= 0) l = p;
      const float fx = std::fmod(px, 32.0f), fy = std::fmod(py, 32.0f);
      // Each 32-texel plate gets four slots, every one two texel rows high, kept clear of the
      // frame by the outer limits.
      if (fx > 6 && fx < 26 && std::fmod(fy, 6.0f) < 2.5f && fy > 5 && fy < 27) l = 0.1f;
      break;
    }
    case 13: {  // dark heavy plate
      base = Scale(kSteel, 0.62f);
      const float p = panel(64, 4);
      if (p >= 0) l = p;
      if (rivets(64, 7)) l = 0.8f;
      break;
    }
    case 14: {  // plain plate, faint seams
      if (std::fmod(px, 32.0f) < 1 || std::fmod(py, 32.0f) < 1) l = 0.35f;
      break;
    }
    case 15: {  // polished light plate
      base = Mix(kSteel, Rgb(1, 1, 1), 0.3f);
      const float p = panel(32, 2);
      // Away from the frame, a diagonal sheen with a period of 16 texels swings between 0.4 and
      // 0.6.
      l = p >= 0 ? p : 0.5f + 0.1f * std::sin((px + py) * 2 * 3.14159265f / 16);
      break;
    }
    default: {  // plain riveted sheet
      const float p = panel(64, 2);
      if (p >= 0) l = p;
      if (rivets(16, 8)) l = 0.8f;
      break;
    }
  }
  // Eight steps snap the brightness to eighths: the bevel's 0.72 becomes 0.75.
  RGBA c = Lit(base, Steps(l, 8));
  c.a = 1;
  return c;
}
RGBA Metal4Emissive(float u, float v) {
  const float px = u * kSize, py = v * kSize;
  // The bright strip must be tested first, because the dim surround below it covers the same area
  // plus two texels on each side.
  if (std::fabs(py - 32) < 4 && px > 8 && px < 56) return Rgb(0.75f, 0.95f, 1, 1);
  if (std::fabs(py - 32) < 6 && px > 6 && px < 58) return Rgb(0.15f, 0.25f, 0.3f, 1);
  return Rgb(0, 0, 0, 1);
}

// ---- liquids ------------------------------------------------------------------
// Heat of a lava texel: 0 on the dark crust plates, up to 1 in the gaps.
float LavaHeat(float u, float v, std::uint32_t seed) {
  const Cell c = Worley(u, v, 4, seed);
  const float gap = c.f2 - c.f1;
  const float n = Fbm(u, v, 4, 3, seed + 5);
  // Without noise the heat is 1 up to a gap of 0.1 and 0 from 0.35 on. The noise moves it by up to
  // 0.3, so plates and gaps are uneven.
  return Clamp01((0.35f - gap) * 4 + (n - 0.5f) * 0.6f);
}
RGBA LavaTexel(float u, float v, bool green) {
  // LavaEmissive uses the same seeds and the same five steps, so each colour level has a matching
  // glow level.
  const float h = Steps(LavaHeat(u, v, green ? 289 : 288), 5);
  const RGBA crust = green ? Rgb(0.12f, 0.25f, 0.08f) : Rgb(0.35f, 0.08f, 0.04f);
  const RGBA hot = green ? Rgb(0.55f, 1.0f, 0.25f) : Rgb(1.0f, 0.6f, 0.1f);
  const RGBA white = green ? Rgb(0.9f, 1, 0.7f) : Rgb(1, 0.95f, 0.6f);
  // Two ramps meet at h = 0.6, the pure hot colour. A heat of 0.4 is two thirds of the way from
  // crust to hot, and 0.8 is halfway from hot to white.
  RGBA c = h < 0.6f ? Mix(crust, hot, h / 0.6f) : Mix(hot, white, (h - 0.6f) / 0.4f);
  c.a = 0.94f;
  return c;
}
RGBA LavaEmissive(float u, float v, bool green) {
  const float h = Steps(LavaHeat(u, v, green ? 289 : 288), 5);
  const float k = 0.6f * h;  // moderate: the cached path draws it at full strength
  return green ? Rgb(0.5f * k, k, 0.3f * k, 1) : Rgb(k, 0.55f * k, 0.12f * k, 1);
}
RGBA WaterTexel(float u, float v) {
  const float a = Fbm(u, v, 4, 3, 390), b = Fbm(u, v, 4, 3, 391);
  // Bright lines appear where two independent noise fields are nearly equal; a difference above
  // 1/12 gives nothing.
  const float caustic = Clamp01(1 - std::fabs(a - b) * 12);
  RGBA c = Mix(Rgb(0.12f, 0.3f, 0.65f), Rgb(0.55f, 0.8f, 1.0f), Steps(caustic * caustic, 4));
  // Alpha follows the smooth value, not the stepped one, so opacity runs evenly from 0.45 to 0.6.
  c.a = 0.45f + 0.15f * caustic;
  return c;
}

// ---- cut-outs -------------------------------------------------------------------
RGBA BubbleTexel(float u, float v, int period, std::uint32_t seed, RGBA tint) {
  // Two staggered layers so bubbles overlap into a dense cluster.
  for (int layer = 0; layer < 2; ++layer) {
    // The first layer that hits returns at once, so layer 0 lies on top and layer 1 shows only in
    // its gaps.
    const Cell c = Worley(u, v, period, seed + layer * 17, 0.7f);
    const float radius = 0.3f + 0.2f * Hash01(std::uint32_t(c.id), seed + layer);
    if (c.f1 < radius) {
      const float dx = (u - c.cx) * period, dy = (v - c.cy) * period;
      // The offset is in cell units like the radius. dy is negated because v grows downwards,
      // while SphereLight takes y as up.
      float l = 0.35f + 0.55f * SphereLight(dx, -dy, radius, 4);
      if (c.f1 > radius - 0.06f) l = 0.18f;  // rim
      return Lit(tint, l);
    }
  }
  // A texel that no bubble covers is fully transparent but keeps the tint as its colour.
  return Rgb(tint.r, tint.g, tint.b, 0);
}
RGBA LeafTexel(float u, float v, int period, std::uint32_t seed, RGBA tint, float size) {
  for (int layer = 0; layer < 3; ++layer) {
    const Cell c = Worley(u, v, period, seed + layer * 31, 0.9f);
    // Half a turn is enough, since an ellipse looks the same after turning by pi.
    const float angle = Hash01(std::uint32_t(c.id), seed + layer) * 3.14159265f;
    float dx = (u - c.cx) * period, dy = (v - c.cy) * period;
    Rotate(dx, dy, angle);
    // e is below 1 inside the leaf, with half-axes of 0.62 and 0.28 cells times size. Each layer
    // tests only the nearest point, so a leaf ends where another point becomes nearer.
    const float e = (dx / (0.62f * size)) * (dx / (0.62f * size)) + (dy / (0.28f * size)) * (dy / (0.28f * size));
    if (e < 1) {
      // Each leaf has its own hashed shade, and the side where dy is positive is 0.2 brighter,
      // which suggests a fold along the midrib.
      float l = 0.3f + 0.4f * Hash01(std::uint32_t(c.id), seed + 7 + layer) + 0.2f * (dy > 0);
      if (std::fabs(dy) < 0.04f) l -= 0.15f;  // midrib
      if (e > 0.7f) l -= 0.12f;
      return Lit(tint, Steps(l, 5));
    }
  }
  return Rgb(tint.r, tint.g, tint.b, 0);
}

// The rock is captured by value because the recipe runs after this call has returned. Ask for the
// emissive image only when the rock has veins, as RockEmissive does not treat veins = 0 as no
// glow.
void AddRock(std::vector<Asset>& out, const std::string& name, Rock rock, bool emissive) {
  out.push_back({name, kSize, kSize, [rock] { return MakeTile([&](float u, float v) { return RockDiffuse(rock, u, v); }); }});
  if (emissive)
    out.push_back({name + "_e", kSize, kSize, [rock] { return MakeTile([&](float u, float v) { return RockEmissive(rock, u, v); }); }});
}

}  // namespace

// Names must start with "tile_": main uses that prefix to let BleedRgb look for neighbours across
// the edges. The first variant of a family has no number and the others count from 2.
void AddTileTextures(std::vector<Asset>& out) {
  const RGBA bubbleTints[5] = {Rgb(0.78f, 0.42f, 0.85f), Rgb(0.85f, 0.45f, 0.75f), Rgb(0.7f, 0.45f, 0.9f),
                               Rgb(0.8f, 0.5f, 0.85f), Rgb(0.72f, 0.38f, 0.78f)};
  const int bubblePeriods[5] = {4, 3, 6, 5, 8};
  for (int k = 0; k < 5; ++k) {
    const std::string name = k == 0 ? "tile_bubbles" : "tile_bubbles" + std::to_string(k + 1);
    const RGBA tint = bubbleTints[k];
    const int period = bubblePeriods[k];
    // Copies are needed, because the loop variables are gone by the time the image is made.
    out.push_back({name, kSize, kSize, [=] {
                     return MakeTile([&](float u, float v) { return BubbleTexel(u, v, period, 740u + k, tint); });
                   }});
  }
  const int leafPeriods[4] = {6, 5, 8, 4};
  const float leafSizes[4] = {1.0f, 1.1f, 0.9f, 1.2f};
  for (int family = 0; family < 2; ++family)
    for (int k = 0; k < 4; ++k) {
      const std::string base = family == 0 ? "tile_bush_red" : "tile_bush_blue";
      const std::string name = k == 0 ? base : base + std::to_string(k + 1);
      // Each variant moves 15% further towards the second colour, so the fourth is 45% of the way
      // there.
      const RGBA tint = family == 0 ? Mix(Rgb(0.8f, 0.16f, 0.12f), Rgb(0.9f, 0.35f, 0.1f), k * 0.15f)
                                    : Mix(Rgb(0.18f, 0.38f, 0.85f), Rgb(0.15f, 0.55f, 0.8f), k * 0.15f);
      const int period = leafPeriods[k];
      const float size = leafSizes[k];
      // Seeds are 790 to 793 for red and 800 to 803 for blue, so no two bushes share a layout.
      const std::uint32_t seed = 790u + family * 10 + k;
      out.push_back({name, kSize, kSize, [=] {
                       return MakeTile([&](float u, float v) { return LeafTexel(u, v, period, seed, tint, size); });
                     }});
    }
  out.push_back({"tile_foliage_fine", kSize, kSize, [] {
                   // Twelve cells per side make the leaves finer than in the bushes. 64 is not a
                   // multiple of 12, but the lattice still closes after twelve whole cells.
                   return MakeTile([](float u, float v) { return LeafTexel(u, v, 12, 870, Rgb(0.3f, 0.65f, 0.2f), 1.2f); });
                 }});
  out.push_back({"tile_lava", kSize, kSize, [] { return MakeTile([](float u, float v) { return LavaTexel(u, v, false); }); }});
  out.push_back({"tile_lava_e", kSize, kSize, [] { return MakeTile([](float u, float v) { return LavaEmissive(u, v, false); }); }});
  out.push_back({"tile_lava2", kSize, kSize, [] { return MakeTile([](float u, float v) { return LavaTexel(u, v, true); }); }});
  out.push_back({"tile_lava2_e", kSize, kSize, [] { return MakeTile([](float u, float v) { return LavaEmissive(u, v, true); }); }});
  out.push_back({"tile_water", kSize, kSize, [] { return MakeTile(WaterTexel); }});
  for (int k = 1; k <= 15; ++k) {
    const std::string name = k == 1 ? "tile_metal" : "tile_metal" + std::to_string(k);
    out.push_back({name, kSize, kSize, [k] { return MakeTile([k](float u, float v) { return MetalTexel(k, u, v); }); }});
    // Kind 4 is the only metal with an emissive image, made from the lamp strip.
    if (k == 4) out.push_back({"tile_metal4_e", kSize, kSize, [] { return MakeTile(Metal4Emissive); }});
  }

  const RGBA blue = Rgb(0.3f, 0.38f, 0.62f), red = Rgb(0.6f, 0.28f, 0.2f);
  const RGBA digGlow = Rgb(1.0f, 0.9f, 0.3f), weakGlow = Rgb(1.0f, 0.5f, 0.15f);
  const RGBA digGlowBlue = Rgb(0.35f, 1.0f, 0.95f), weakGlowBlue = Rgb(0.45f, 0.7f, 1.0f);
  // Rock seeds are ten apart, which keeps the offsets of up to 4 that RockLight adds from reaching
  // the next rock's range.
  AddRock(out, "tile_rock_blue", {blue, RockStyle::Cells, 1060, 0, {}}, false);
  AddRock(out, "tile_rock_blue2", {Scale(blue, 0.9f), RockStyle::Strata, 1070, 0, {}}, false);
  AddRock(out, "tile_rock_blue3", {blue, RockStyle::Cracked, 1080, 2, weakGlowBlue}, true);
  AddRock(out, "tile_rock_blue4", {Scale(blue, 1.08f), RockStyle::Pebbles, 1090, 0, {}}, false);
  AddRock(out, "tile_rock_blue5", {Scale(blue, 0.85f), RockStyle::Cells, 1100, 1, digGlowBlue}, true);
  out.push_back({"tile_rock_brick", kSize, kSize, [] {
                   return MakeTile([](float u, float v) {
                     // Four columns and eight rows make bricks of 16 by 8 texels.
                     return Masonry(u, v, 4, 8, Rgb(0.72f, 0.4f, 0.22f), Rgb(0.45f, 0.38f, 0.32f), 1110, 1.5f);
                   });
                 }});
  AddRock(out, "tile_rock_grey", {Rgb(0.5f, 0.5f, 0.5f), RockStyle::Cells, 1120, 0, {}}, false);
  AddRock(out, "tile_rock_red", {red, RockStyle::Cells, 1130, 0, {}}, false);
  AddRock(out, "tile_rock_red2", {Scale(red, 0.92f), RockStyle::Strata, 1140, 0, {}}, false);
  AddRock(out, "tile_rock_red3", {red, RockStyle::Cracked, 1150, 2, weakGlow}, true);
  AddRock(out, "tile_rock_red4", {Scale(red, 1.06f), RockStyle::Strata, 1160, 0, {}}, false);
  AddRock(out, "tile_rock_red5", {red, RockStyle::Pebbles, 1170, 0, {}}, false);
  AddRock(out, "tile_rock_red6", {Scale(red, 0.8f), RockStyle::Cracked, 1180, 0, {}}, false);
  AddRock(out, "tile_rock_red7", {Scale(red, 0.9f), RockStyle::Cells, 1190, 1, digGlow}, true);
  out.push_back({"tile_rock_stonework", kSize, kSize, [] {
                   return MakeTile([](float u, float v) {
                     // Half as many columns and rows as the brick double the block size to 32 by
                     // 16 texels.
                     return Masonry(u, v, 2, 4, Rgb(0.74f, 0.68f, 0.52f), Rgb(0.4f, 0.37f, 0.3f), 1200, 1.5f);
                   });
                 }});
  out.push_back({"tile_soil", kSize, kSize, [] {
                   return MakeTile([](float u, float v) {
                     const Cell c = Worley(u, v, 8, 1211, 0.9f);
                     float l = 0.3f + 0.3f * Fbm(u, v, 4, 3, 1210);
                     RGBA base = Rgb(0.42f, 0.28f, 0.16f);
                     // About half of the cells hold a pebble, chosen by the hash of the wrapped id
                     // so that both sides of the border agree. Its radius of 0.22 cells is under
                     // two texels.
                     if (c.f1 < 0.22f && Hash01(std::uint32_t(c.id), 1212) < 0.5f) {  // pebbles
                       base = Rgb(0.55f, 0.5f, 0.45f);
                       // v grows downwards, so the half above the pebble's centre is the bright
                       // one.
                       l = c.cy > v ? 0.65f : 0.4f;
                     }
                     RGBA out = Lit(base, Steps(l, 6));
                     out.a = 1;
                     return out;
                   });
                 }});
}

}  // namespace texgen
