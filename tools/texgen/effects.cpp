// Particles, light masks and gels, sky bodies and the screen vignette. Most
// are white so that the draw colour tints them.
#include "tools/texgen/assets.h"

#include "game/control/vignette_shape.h"

namespace texgen {
namespace {

// WithAlpha replaces only the alpha, so sprites built on this stay white in their transparent
// texels too.
const RGBA kWhite = Rgb(1, 1, 1);

// The noise is used twice: it moves the rim and varies the density inside it. With n = 0.5 the rim
// lies at r = 0.86 and the centre gets alpha 0.9.
Image Smoke() {
  Image img(128, 128);
  ForEach(img, [](float x, float y, RGBA& c) {
    const float r = std::hypot(x, y);
    // Sprite space runs from -1 to 1, but Fbm works over the unit square, so both axes are
    // remapped first.
    const float u = (x + 1) * 0.5f, v = (y + 1) * 0.5f;
    const float n = Fbm(u, v, 4, 4, 11);
    // Noise bends the rim so the puff is not a perfect disc.
    const float edge = 0.72f + 0.28f * n;
    // The rim stays between 0.72 and 1, so the puff has faded out by r = 1 and the image border
    // cannot cut it off.
    const float fall = Clamp01(1 - r / edge);
    c = WithAlpha(kWhite, Clamp01(fall * fall * (0.45f + 0.9f * n)));
  });
  return img;
}

Image Circle() {
  Image img(128, 128);
  const float pix = 2.0f / 128;
  ForEach(img, [pix](float x, float y, RGBA& c) {
    // Two-texel anti-aliased rim just inside the image edge.
    const float d = 1 - pix - std::hypot(x, y);
    // Alpha is 1 up to r = 1 - 2 * pix, 0.5 at 1 - pix and 0 at r = 1, so the blended rim ends
    // where the image does.
    c = WithAlpha(kWhite, Clamp01(d / (2 * pix) + 0.5f));
  });
  return img;
}

Image Dot() {
  Image img(64, 64);
  ForEach(img, [](float x, float y, RGBA& c) {
    const float r2 = x * x + y * y;
    // At r = 1 the bell curve alone would still leave about 0.011. The second factor takes over
    // beyond r = 0.83 and brings it to exactly zero.
    const float g = std::exp(-r2 * 4.5f) * Clamp01((1 - std::sqrt(r2)) * 6);
    c = WithAlpha(kWhite, g);
  });
  return img;
}

Image Arrow() {
  Image img(64, 64);
  // Seven x, y pairs: a shaft of half-width 0.17, then a head with its tip at x = 0.88. DPolygon
  // joins the last point to the first.
  const std::vector<float> shape = {-0.85f, 0.17f, 0.15f, 0.17f, 0.15f, 0.55f, 0.88f, 0.0f,
                                    0.15f,  -0.55f, 0.15f, -0.17f, -0.85f, -0.17f};
  FillColor(img, [&](float x, float y) { return DPolygon(x, y, shape); }, kWhite);
  return img;
}

Image LightMask() {
  Image img(256, 256);
  ForEach(img, [](float x, float y, RGBA& c) {
    const float t = Clamp01(1 - std::hypot(x, y));
    // Smoothstep flattens the slope at the centre and the edge, so neither shows a crease: t =
    // 0.25 gives 0.156, t = 0.5 gives 0.5.
    const float v = t * t * (3 - 2 * t);
    // Brightness is stored in the colour with alpha 1, so texels outside the circle are opaque
    // black rather than transparent.
    c = Rgb(v, v, v, 1);
  });
  return img;
}

// A window grille: bright panes between dark bars.
Image LightGel1() {
  Image img(64, 64);
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 64; ++i) {
      // Vertical bars start at columns 0, 16, 32 and 48. Horizontal ones start at rows 0, 21, 42
      // and 63, the last being a single row along the bottom.
      const bool bar = (i % 16) < 4 || (j % 21) < 4;
      const float v = bar ? 0.08f : 0.95f;
      img.at(i, j) = Rgb(v, v, v * 0.92f, 1);
    }
  return img;
}

// A soft cross of light with a bright centre.
Image LightGel2() {
  Image img(64, 64);
  ForEach(img, [](float x, float y, RGBA& c) {
    // Taking the larger arm, not the sum, keeps the crossing from doubling; the extra brightness
    // there comes from the centre term.
    const float arm = std::max(std::exp(-x * x * 30), std::exp(-y * y * 30));
    const float centre = std::exp(-(x * x + y * y) * 6);
    const float v = Clamp01(0.12f + 0.75f * arm + 0.35f * centre);
    c = Rgb(v, v, v, 1);
  });
  return img;
}

Image Crescent() {
  Image img(128, 128);
  // The second circle is cut out of the first. Its centre lies to the upper right, which leaves
  // the sickle on the lower left.
  FillColor(img, [](float x, float y) { return DSub(DCircle(x, y, 0, 0, 0.92f), DCircle(x, y, 0.38f, 0.16f, 0.78f)); },
            kWhite);
  return img;
}

Image Vignette() {
  Image img(256, 256);
  ForEach(img, [](float x, float y, RGBA& c) {
    // The fall-off the GUI's vignette mesh copies.
    c = Rgb(0, 0, 0, vignette::FallOff(std::hypot(x, y)));
  });
  return img;
}

// Shot glow, long along +x: white core, warm halo.
Image PlayerBullet(bool ringed) {
  Image img(32, 32);
  ForEach(img, [ringed](float x, float y, RGBA& c) {
    // e is 1 on an ellipse with half-axes 0.85 and 0.42. The core is solid up to e = 0.13 and gone
    // at 0.3, and the halo ends at e = 1.125.
    const float e = (x / 0.85f) * (x / 0.85f) + (y / 0.42f) * (y / 0.42f);
    const float halo = std::exp(-e * 2.5f) * Clamp01((1 - e) * 4 + 0.5f);
    const float core = Clamp01((0.3f - e) * 6);
    RGBA col = Mix(Rgb(1.0f, 0.65f, 0.2f), kWhite, core);
    float a = std::max(halo, core);
    if (ringed) {
      const float r = std::hypot(x, y);
      // The ring peaks at r = 0.72 and spans 0.60 to 0.84. The core ends by r = 0.47, so the two
      // do not meet.
      const float ring = Clamp01(1 - std::fabs(r - 0.72f) / 0.12f);
      col = Mix(col, Rgb(0.35f, 1.0f, 0.55f), ring * (1 - core));
      // The maximum keeps the ring visible above and below the shot, where the halo has already
      // faded.
      a = std::max(a, ring);
    }
    c = WithAlpha(col, a);
  });
  return img;
}

// Seeker glow: magenta halo, hot white centre, drawn additively.
Image TurretBullet2() {
  Image img(32, 32);
  ForEach(img, [](float x, float y, RGBA& c) {
    const float r = std::hypot(x, y);
    const float halo = std::exp(-r * r * 3.5f) * Clamp01((1 - r) * 5);
    const float core = Clamp01((0.3f - r) * 8);
    c = WithAlpha(Mix(Rgb(1.0f, 0.25f, 0.8f), kWhite, core), std::max(halo, core));
  });
  return img;
}

Image Moon() {
  Image img(256, 256);
  const RGBA base = Rgb(0.86f, 0.88f, 0.93f);
  Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.97f); },
       [&](float x, float y, float) {
         const float n = Fbm((x + 1) * 0.5f, (y + 1) * 0.5f, 6, 3, 21);
         // Noise shifts the banded light by at most 0.125 either way, which roughens the band
         // borders without hiding them.
         float light = 0.3f + 0.55f * SphereLight(x, y, 0.97f, 5) + (n - 0.5f) * 0.25f;
         // Craters: darker floors with a lit lower rim.
         const float crater[][3] = {{-0.35f, 0.3f, 0.2f}, {0.3f, -0.25f, 0.26f}, {0.42f, 0.45f, 0.12f},
                                    {-0.2f, -0.55f, 0.14f}, {-0.62f, -0.1f, 0.1f}};
         // A crater is a centre and a radius. Its lit rim is 0.04 wide, about five texels, and
         // lies outside the floor on the half below the centre.
         for (const auto& k : crater) {
           const float d = DCircle(x, y, k[0], k[1], k[2]);
           if (d < 0) light -= 0.18f;
           else if (d < 0.04f && y < k[1]) light += 0.12f;
         }
         return Lit(base, Clamp01(light));
       });
  return img;
}

Image Sun() {
  Image img(256, 256);
  ForEach(img, [](float x, float y, RGBA& c) {
    const float r = std::hypot(x, y);
    // The disc is solid to r = 0.875 and gone at 0.9. Past that only the squared rim term remains,
    // about 0.23 at 0.9 and zero at r = 1.
    const float disc = Clamp01((0.9f - r) * 40);
    const float rim = Clamp01((1 - r) * 8) * 0.6f;
    const RGBA col = Mix(Rgb(1.0f, 0.8f, 0.35f), Rgb(1, 1, 0.9f), Clamp01(1 - r * r));
    c = WithAlpha(col, std::max(disc, rim * rim));
  });
  return img;
}

Image Halo() {
  Image img(256, 256);
  ForEach(img, [](float x, float y, RGBA& c) {
    const float r = std::hypot(x, y);
    const float t = Clamp01(1 - r);
    // The squared fade reaches zero at r = 1, while the bracket concentrates light in the middle:
    // r = 0.5 gives about 0.12.
    c = WithAlpha(kWhite, t * t * (0.35f + 0.65f * std::exp(-r * r * 6)));
  });
  return img;
}

}  // namespace

// Only the recipes are stored here; the images are made when the caller runs them. The name
// becomes the PNG file name and must be unique, and the listed size must match what the function
// returns, or main stops with an error.
void AddEffectTextures(std::vector<Asset>& out) {
  out.push_back({"smoke", 128, 128, Smoke});
  out.push_back({"circle", 128, 128, Circle});
  out.push_back({"dot", 64, 64, Dot});
  out.push_back({"arrow", 64, 64, Arrow});
  out.push_back({"lightMask", 256, 256, LightMask});
  out.push_back({"lightGel1", 64, 64, LightGel1});
  out.push_back({"lightGel2", 64, 64, LightGel2});
  out.push_back({"crescent", 128, 128, Crescent});
  out.push_back({"vignette", 256, 256, Vignette});
  out.push_back({"playerBullet", 32, 32, [] { return PlayerBullet(false); }});
  out.push_back({"playerBulletBounce", 32, 32, [] { return PlayerBullet(true); }});
  out.push_back({"turretBullet2", 32, 32, TurretBullet2});
  out.push_back({"moon", 256, 256, Moon});
  out.push_back({"sun", 256, 256, Sun});
  out.push_back({"sun2", 256, 256, Halo});
}

}  // namespace texgen
