// The car, enemies, pickups, props and the boss. Enemy bodies are light grey
// so their draw colour tints them; everything drawn in white carries its own
// colours. Directional sprites face +x. Eye and glow layers keep the same
// layout as the body they belong to and are transparent elsewhere.
#include "tools/texgen/assets.h"

namespace texgen {
namespace {

const RGBA kInk = Rgb(0.09f, 0.09f, 0.11f);
const RGBA kGrey = Rgb(0.82f, 0.82f, 0.84f);
const RGBA kWhite = Rgb(1, 1, 1);

// Builds a paint that treats the shape as a ball at (cx, cy). The floor lo keeps the shadow side
// from going black: with lo 0.2 a light of 0.5 becomes 0.2 + 0.8 * 0.5 = 0.6. The captures are
// copies, so the paint may outlive the call.
Paint Shaded(RGBA base, float cx, float cy, float r, float lo = 0.2f) {
  return [=](float x, float y, float) { return Lit(base, lo + (1 - lo) * SphereLight(x - cx, y - cy, r)); };
}
Paint Flat(RGBA c) {
  return [c](float, float, float) { return c; };
}
// Flat panel, lighter along its upper part and darker near its lower edge.
Paint Panel(RGBA base, float top, float bottom) {
  // The level runs from 0.38 at bottom to 0.63 at top, and the bevel adds 0.15. The distance d is
  // negative inside the shape, so d > -0.05 picks a thin strip along the edge. top and bottom must
  // differ.
  return [=](float, float y, float d) {
    float l = 0.5f + 0.25f * Clamp01((y - bottom) / (top - bottom)) - 0.12f;
    if (d > -0.05f) l += 0.15f;  // bevel highlight
    return Lit(base, Clamp01(l));
  };
}
// The look offsets are in units of the eye's radius. The pupil is 0.45 of that radius, so an
// offset up to 0.55 keeps it inside the white; the default 0.3 reaches 0.75. The pupil has to come
// second, as the white would cover it.
void Eye(Image& img, float cx, float cy, float r, float lookX = 0.3f, float lookY = 0) {
  FillColor(img, [=](float x, float y) { return DCircle(x, y, cx, cy, r); }, kWhite, kInk, 1.5f);
  FillColor(img, [=](float x, float y) { return DCircle(x, y, cx + lookX * r, cy + lookY * r, r * 0.45f); }, kInk);
}

// ---- car: laid out on the +-10 unit square, 6.4 texels per unit ----------
constexpr float U = 0.1f;  // one world unit in sprite units
// A box from y -4.5 to 0.8 units with two wheel arches cut out. The cabin starts at 0.3, below the
// top of the box, so the union has no gap, and it is joined after the cuts so that they cannot
// touch it.
float CarBodyShape(float x, float y) {
  float d = DBox(x, y, 0, -1.85f * U, 7.2f * U, 2.65f * U, 1.4f * U);
  d = DSub(d, DCircle(x, y, -5 * U, -5.25f * U, 3.4f * U));
  d = DSub(d, DCircle(x, y, 5 * U, -5.25f * U, 3.4f * U));
  const std::vector<float> cabin = {-3.6f * U, 0.3f * U, -2.0f * U, 2.7f * U, 2.2f * U,
                                    2.7f * U,  4.6f * U, 0.3f * U};
  return DUnion(d, DPolygon(x, y, cabin));
}
// The window and both lamps are separate shape functions because CarTop and CarTopEmissive draw
// them alike: changing one here moves the painted part and its glow together.
float CarWindow(float x, float y) {
  const std::vector<float> w = {-2.8f * U, 0.6f * U, -1.7f * U, 2.1f * U, 1.9f * U, 2.1f * U, 3.5f * U, 0.6f * U};
  return DPolygon(x, y, w);
}
float CarHeadlight(float x, float y) { return DBox(x, y, 6.6f * U, -0.9f * U, 0.55f * U, 0.5f * U, 0.2f * U); }
float CarTaillight(float x, float y) { return DBox(x, y, -6.75f * U, -0.9f * U, 0.4f * U, 0.45f * U, 0.15f * U); }

Image CarBack() {
  Image img(128, 128);
  // Corner points as x, y pairs, counter-clockwise from the bottom centre. The highest and lowest,
  // 2.7 and -4.5 units, are also the limits of the panel shading below and must change with it.
  const std::vector<float> hull = {0, -4.5f * U, 5.6f * U, -3.9f * U, 7.2f * U, -1.2f * U, 5.2f * U, 1.95f * U,
                                   0, 2.7f * U,  -5.2f * U, 1.95f * U, -7.2f * U, -1.2f * U, -5.6f * U, -3.9f * U};
  const RGBA chassis = Rgb(0.28f, 0.3f, 0.36f);
  // The hull goes first so that the arms and the exhaust lie on top of it. The arms end at (+-5,
  // -5.25) units, the centres of the wheel arches in CarBodyShape.
  Fill(img, [&](float x, float y) { return DPolygon(x, y, hull); }, Panel(chassis, 2.7f * U, -4.5f * U), kInk, 2);
  // Suspension arms to the two axles and an exhaust at the back.
  for (float side : {-1.0f, 1.0f})
    FillColor(img, [=](float x, float y) { return DSegment(x, y, side * 2.2f * U, -3.0f * U, side * 5 * U, -5.25f * U, 0.55f * U); },
              Rgb(0.5f, 0.52f, 0.56f), kInk, 1.5f);
  // Reaches from -8.5 to -6.7 units, so that it sticks out behind the hull, whose rearmost point
  // is at -7.2.
  FillColor(img, [](float x, float y) { return DBox(x, y, -7.6f * U, -3.1f * U, 0.9f * U, 0.45f * U, 0.2f * U); },
            Rgb(0.45f, 0.42f, 0.4f), kInk, 1.5f);
  return img;
}

Image CarTop() {
  Image img(128, 128);
  const RGBA paint = Rgb(0.95f, 0.58f, 0.12f);
  Fill(img, CarBodyShape, [&](float x, float y, float d) {
    // The light rises from 0.38 at the body's lowest point, -4.5 units, to 0.68 at the roof, 7.2
    // units higher.
    float l = 0.38f + 0.3f * Clamp01((y + 4.5f * U) / (7.2f * U));
    // The bright rim is limited to the upper part, which keeps it off the wheel arches and the
    // lower edge.
    if (d > -0.045f && y > -1.0f * U) l += 0.2f;
    RGBA c = Lit(paint, Clamp01(l));
    // The stripe and the sill replace the lit colour computed above, so the rim and gradient do
    // not show on them.
    if (std::fabs(y + 1.9f * U) < 0.35f * U) c = Rgb(0.2f, 0.2f, 0.24f);  // side stripe
    if (y < -3.3f * U) c = Rgb(0.3f, 0.3f, 0.34f);                     // sill
    return c;
  }, kInk, 2);
  Fill(img, CarWindow, [](float x, float y, float) {
    // A diagonal streak: the points where x - y lies between 0.01 and 0.09.
    const bool glint = std::fabs((x - y) - 0.05f) < 0.04f;
    return glint ? Rgb(0.75f, 0.9f, 1) : Rgb(0.18f, 0.34f, 0.5f);
  }, kInk, 1);
  FillColor(img, CarHeadlight, Rgb(1, 0.97f, 0.7f), kInk, 1);
  FillColor(img, CarTaillight, Rgb(0.9f, 0.1f, 0.1f), kInk, 1);
  return img;
}

Image CarTopEmissive() {
  Image img(128, 128);
  // Drawn without ink outlines, unlike in CarTop, so that only the lit areas themselves end up in
  // the glow layer. The window is partly transparent and so glows less strongly than the lamps.
  FillColor(img, CarWindow, Rgb(0.25f, 0.55f, 0.8f, 0.7f));
  FillColor(img, CarHeadlight, Rgb(1, 1, 0.85f));
  FillColor(img, CarTaillight, Rgb(1, 0.15f, 0.1f));
  return img;
}

Image CarWheel() {
  Image img(64, 64);
  // Tyre with tread blocks, so its turning shows.
  Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.97f); }, [](float x, float y, float) {
    const float a = std::atan2(y, x);
    // std::fmod keeps the sign of its argument and atan2 goes down to -pi, so 7 pi is added to
    // make the angle positive. That is 42 whole steps of pi/6 and does not shift the pattern of 12
    // blocks, each dark for 0.28 of its 0.52 radians.
    const bool block = std::fmod(a + 7 * 3.14159265f, 3.14159265f / 6) < 0.28f;
    const float r = std::hypot(x, y);
    return (block && r > 0.84f) ? Rgb(0.08f, 0.08f, 0.09f) : Rgb(0.2f, 0.2f, 0.22f);
  }, kInk, 1);
  Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.62f); }, Shaded(Rgb(0.75f, 0.76f, 0.8f), 0, 0, 0.62f, 0.4f),
       kInk, 1.5f);
  // Five spokes 72 degrees apart. The first is red, which lets a full turn be told from a fifth of
  // one. The hub drawn afterwards covers the point where they meet.
  for (int k = 0; k < 5; ++k) {
    const float a = k * 2 * 3.14159265f / 5;
    const float ex = std::cos(a) * 0.5f, ey = std::sin(a) * 0.5f;
    FillColor(img, [=](float x, float y) { return DSegment(x, y, 0, 0, ex, ey, 0.09f); },
              k == 0 ? Rgb(0.95f, 0.25f, 0.15f) : Rgb(0.3f, 0.31f, 0.35f));
  }
  FillColor(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.18f); }, Rgb(0.55f, 0.56f, 0.6f), kInk, 1.5f);
  return img;
}

Image CarGun() {
  Image img(64, 64);
  // The barrel starts at x -0.1, behind the centre, and the muzzle ring sits over its far end. The
  // ball comes last to hide the barrel's root.
  Fill(img, [](float x, float y) { return DBox(x, y, 0.42f, 0, 0.52f, 0.12f, 0.04f); }, Panel(kGrey, 0.12f, -0.12f), kInk, 1.5f);
  Fill(img, [](float x, float y) { return DBox(x, y, 0.88f, 0, 0.09f, 0.19f, 0.03f); }, Panel(kGrey, 0.19f, -0.19f), kInk, 1.5f);
  Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.3f); }, Shaded(kGrey, 0, 0, 0.3f), kInk, 1.5f);
  return img;
}

// ---- rolling enemies ------------------------------------------------------
Image RoundBug() {  // armoured ball with plate seams
  Image img(256, 256);
  Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.94f); }, [](float x, float y, float) {
    RGBA c = Lit(kGrey, 0.2f + 0.8f * SphereLight(x, y, 0.94f));
    // Each seam is the curve x = s + 0.25 y * y, so it bends towards +x away from the middle: at y
    // 0.8 by 0.16. That makes flat stripes look wrapped round the ball.
    for (float s : {-0.5f, 0.0f, 0.5f})
      if (std::fabs(x - s - 0.25f * y * y) < 0.035f) c = Scale(c, 0.45f);
    return c;
  }, kInk, 2.5f);
  return img;
}

Image RoundBug2() {  // spiked ball (the jumping kinds)
  Image img(256, 256);
  std::vector<float> star;
  // Twenty corners that alternate between radius 0.97 and 0.72 make ten spikes. The ball drawn
  // over them has radius 0.74, just enough to cover the inner corners.
  for (int k = 0; k < 20; ++k) {
    const float a = k * 3.14159265f / 10, r = (k % 2) ? 0.72f : 0.97f;
    star.push_back(std::cos(a) * r);
    star.push_back(std::sin(a) * r);
  }
  Fill(img, [&](float x, float y) { return DPolygon(x, y, star); }, Flat(Rgb(0.6f, 0.6f, 0.63f)), kInk, 2.5f);
  Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.74f); }, Shaded(kGrey, 0, 0, 0.74f), kInk, 2.5f);
  return img;
}

// Body with openings through which the glow and shell layers show.
Image PortholeBody(int holes, bool slots) {
  // The openings are cut from the shape itself rather than painted, so they stay transparent and
  // get an ink rim like the outer edge. The central hole is there for any number of holes, 0
  // included.
  Image img(128, 128);
  Fill(img, [=](float x, float y) {
    float d = DCircle(x, y, 0, 0, 0.95f);
    d = DSub(d, DCircle(x, y, 0, 0, 0.24f));
    for (int k = 0; k < holes; ++k) {
      // Spreads the openings evenly, turned by 0.4 radians so that the first is not exactly on the
      // x axis.
      const float a = k * 2 * 3.14159265f / holes + 0.4f;
      // A slot runs outwards from radius 0.36 to 0.7 with rounded ends that add 0.08, so it stops
      // at 0.78. The round holes of the other branch cover 0.41 to 0.75. Both stay clear of the
      // central hole at 0.24 and the edge at 0.95.
      if (slots) d = DSub(d, DSegment(x, y, std::cos(a) * 0.36f, std::sin(a) * 0.36f, std::cos(a) * 0.7f, std::sin(a) * 0.7f, 0.08f));
      else d = DSub(d, DCircle(x, y, std::cos(a) * 0.58f, std::sin(a) * 0.58f, 0.17f));
    }
    return d;
  }, Shaded(kGrey, 0, 0, 0.95f), kInk, 2);
  return img;
}

// Glow layer under a porthole body: bright where the openings are.
Image GlowCore(float inner, float outer, int rays) {
  Image img(128, 128);
  ForEach(img, [=](float x, float y, RGBA& c) {
    const float r = std::hypot(x, y);
    // Opaque up to inner, then fading to nothing at outer: with 0.25 and 0.8 the opacity at radius
    // 0.525 is 0.5. outer must exceed inner, and inner must not be 0, as the colour below divides
    // by it.
    float v = Clamp01((outer - r) / (outer - inner));
    // The absolute cosine of half of rays times the angle has exactly rays peaks in a turn: six
    // for 6, since cos(3a) peaks in both signs. Between them the glow drops to 0.6.
    if (rays > 0) v *= 0.6f + 0.4f * std::fabs(std::cos(std::atan2(y, x) * rays * 0.5f));
    c = WithAlpha(Mix(Rgb(1, 0.9f, 0.6f), kWhite, Clamp01(1 - r / inner)), v);
  });
  return img;
}

Image RoundBug4() {  // ringed shell, a ridge across
  Image img(128, 128);
  Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.94f); }, [](float x, float y, float) {
    const float r = std::hypot(x, y);
    RGBA c = Lit(kGrey, 0.2f + 0.8f * SphereLight(x, y, 0.94f));
    // Gives a dark dot at the centre and rings starting at 0.3, 0.6 and 0.9. Where the ridge
    // crosses a ring both factors apply, 0.55 * 0.7.
    if (std::fmod(r, 0.3f) < 0.06f) c = Scale(c, 0.55f);
    if (std::fabs(y) < 0.08f) c = Scale(c, 0.7f);
    return c;
  }, kInk, 2);
  return img;
}

Image RoundBug8() {  // inner body seen through the slots of roundBug5
  Image img(128, 128);
  Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.8f); }, [](float x, float y, float) {
    const Cell cell = Worley((x + 1) * 0.5f, (y + 1) * 0.5f, 5, 31);
    // The nearest and second nearest cell points are equally far away on a cell border, so a small
    // difference marks the cracks between the plates.
    const float edge = cell.f2 - cell.f1;
    return Lit(Rgb(0.62f, 0.62f, 0.66f), edge < 0.12f ? 0.15f : 0.45f + 0.3f * SphereLight(x, y, 0.8f));
  });
  return img;
}

Image RoundBugEyes(float cx, float cy, float r, float gap) {
  Image img(128, 128);
  // The eyes sit gap above and gap below cy, so gap must exceed r to keep them apart: 0.2 with
  // radius 0.16 leaves 0.08 between them.
  Eye(img, cx, cy + gap, r);
  Eye(img, cx, cy - gap, r);
  return img;
}

// ---- other enemies --------------------------------------------------------
Image HelpBlock() {
  Image img(128, 128);
  Fill(img, [](float x, float y) { return DBox(x, y, 0, 0, 0.96f, 0.96f, 0.12f); }, [](float x, float y, float d) {
    float l = 0.45f + 0.1f * y;
    // The sign of x - y splits the rim along a diagonal: the middle of the top edge at (0, 0.9)
    // gives -0.9 and is bright, the middle of the right edge gives 0.9 and is dark.
    if (d > -0.12f) l = (x - y < 0) ? 0.8f : 0.3f;  // bevel lit from the top-left
    return Lit(kGrey, l);
  }, kInk, 2);
  return img;
}

Image HelpBlock2() {  // frame with corner brackets, open centre
  Image img(128, 128);
  // Cutting the smaller box out leaves a frame 0.14 wide. The corner blocks below span 0.58 to
  // 0.86, so they stay within its outer edge and reach into the opening.
  FillColor(img, [](float x, float y) { return DSub(DBox(x, y, 0, 0, 0.9f, 0.9f, 0.1f), DBox(x, y, 0, 0, 0.76f, 0.76f, 0.05f)); },
            kWhite);
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f})
      FillColor(img, [=](float x, float y) { return DBox(x, y, sx * 0.72f, sy * 0.72f, 0.14f, 0.14f, 0.03f); }, kWhite);
  return img;
}

Image Turret() {  // octagonal mount with bolts
  Image img(64, 64);
  std::vector<float> oct;
  for (int k = 0; k < 8; ++k) {
    // The half step turns the octagon so that flat sides face the axes. The bolts below use whole
    // steps and so sit at the middle of each side, not in the corners.
    const float a = (k + 0.5f) * 3.14159265f / 4;
    oct.push_back(std::cos(a) * 0.98f);
    oct.push_back(std::sin(a) * 0.98f);
  }
  Fill(img, [&](float x, float y) { return DPolygon(x, y, oct); }, Panel(Rgb(0.7f, 0.7f, 0.74f), 1, -1), kInk, 1.5f);
  for (int k = 0; k < 8; ++k) {
    const float a = k * 3.14159265f / 4;
    FillColor(img, [=](float x, float y) { return DCircle(x, y, std::cos(a) * 0.75f, std::sin(a) * 0.75f, 0.08f); }, kInk);
  }
  Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.5f); }, Shaded(kGrey, 0, 0, 0.5f), kInk, 1.5f);
  return img;
}

Image TurretLight() {
  Image img(64, 64);
  ForEach(img, [](float x, float y, RGBA& c) {
    const float r = std::hypot(x, y);
    // Takes the stronger of two lights: a core that is solid to about 0.22 and gone at 0.3, and a
    // soft halo. The last factor forces the halo to 0 between radius 0.75 and 1, as it would
    // otherwise end in a visible edge at the image border.
    c = WithAlpha(kWhite, std::max(Clamp01((0.3f - r) * 12), 0.6f * std::exp(-r * r * 9) * Clamp01((1 - r) * 4)));
  });
  return img;
}

Image TurretGun() {  // twin barrels along +x
  Image img(64, 64);
  for (float s : {-0.2f, 0.2f})
    Fill(img, [=](float x, float y) { return DBox(x, y, 0.42f, s, 0.55f, 0.09f, 0.03f); }, Panel(kGrey, s + 0.09f, s - 0.09f),
         kInk, 1.5f);
  // Drawn after the barrels to cover their rear ends, which begin at x -0.13, inside the housing's
  // range of -0.65 to 0.15.
  Fill(img, [](float x, float y) { return DBox(x, y, -0.25f, 0, 0.4f, 0.42f, 0.1f); }, Panel(kGrey, 0.42f, -0.42f), kInk, 1.5f);
  return img;
}

Image Turret2() {  // seeker hive: rounded box with launch ports
  Image img(64, 64);
  Fill(img, [](float x, float y) { return DBox(x, y, 0, 0, 0.95f, 0.8f, 0.25f); }, Panel(kGrey, 0.8f, -0.8f), kInk, 1.5f);
  for (float px : {-0.45f, 0.0f, 0.45f})
    for (float py : {-0.3f, 0.3f})
      FillColor(img, [=](float x, float y) { return DCircle(x, y, px, py, 0.16f); }, Rgb(0.15f, 0.12f, 0.18f), kInk, 1);
  return img;
}

// Bouncers: a hopping body low in the square, head at +x.
float BouncerBody(float x, float y) { return DEllipse(x, y, -0.05f, -0.2f, 0.85f, 0.62f); }
// The body and the feet are the same for the three kinds; kind 1 adds spikes behind the body and
// kind 2 darkens bands on it. BouncerEyes therefore fits them all.
Image Bouncer(int kind) {
  Image img(64, 64);
  if (kind == 1) {  // spiny back
    // One outline for the whole back, drawn before the body, which hides its lower edge.
    std::vector<float> spikes = {-0.8f, -0.1f};
    for (int k = 0; k < 5; ++k) {
      const float x0 = -0.7f + k * 0.3f;
      // Each spike adds a base point, a tip and a second base point. The second lies where the
      // next spike begins: for k 0 it is (-0.4, 0.2), and k 1 starts at the same place.
      spikes.insert(spikes.end(), {x0, 0.15f + 0.05f * k, x0 + 0.15f, 0.72f, x0 + 0.3f, 0.2f + 0.05f * k});
    }
    spikes.insert(spikes.end(), {0.75f, -0.1f});
    Fill(img, [&](float x, float y) { return DPolygon(x, y, spikes); }, Flat(Rgb(0.6f, 0.6f, 0.62f)), kInk, 1.5f);
  }
  Fill(img, BouncerBody, [kind](float x, float y, float) {
    RGBA c = Lit(kGrey, 0.2f + 0.8f * SphereLight(x + 0.05f, y + 0.2f, 0.8f));
    // The + 2 keeps the argument positive. For a negative x std::fmod would return a negative
    // value, which is always below 0.07, and the whole left part would turn dark.
    if (kind == 2 && std::fmod(x + 2, 0.32f) < 0.07f) c = Scale(c, 0.5f);  // shell segments
    return c;
  }, kInk, 1.5f);
  // Feet.
  for (float fx : {-0.45f, 0.35f})
    FillColor(img, [=](float x, float y) { return DEllipse(x, y, fx, -0.82f, 0.2f, 0.1f); }, Rgb(0.5f, 0.5f, 0.53f), kInk, 1);
  return img;
}
Image BouncerEyes() {
  Image img(64, 64);
  Eye(img, 0.36f, 0.1f, 0.16f);
  Eye(img, 0.66f, 0.02f, 0.14f);
  return img;
}

// Flying bugs: body along x, head at +x, wings above.
Image FlyingBug(int kind) {
  Image img(64, 64);
  // The wings are translucent and are painted first, so the opaque body and head cover their
  // roots.
  const RGBA wing = Rgb(0.92f, 0.95f, 1.0f, 0.6f);
  if (kind == 0) {
    FillColor(img, [](float x, float y) { return DEllipse(x, y, -0.15f, 0.45f, 0.38f, 0.3f); }, wing, Rgb(0.3f, 0.32f, 0.4f, 0.8f), 1);
    FillColor(img, [](float x, float y) { return DEllipse(x, y, 0.2f, 0.5f, 0.3f, 0.26f); }, wing, Rgb(0.3f, 0.32f, 0.4f, 0.8f), 1);
    Fill(img, [](float x, float y) { return DUnion(DEllipse(x, y, -0.15f, 0, 0.6f, 0.3f), DSegment(x, y, -0.75f, 0, -0.95f, -0.12f, 0.04f)); },
         [](float x, float y, float) {
           RGBA c = Lit(kGrey, 0.25f + 0.75f * SphereLight(x + 0.15f, y, 0.5f));
           // The bands stop at x 0.2, just before the head begins at 0.24.
           if (std::fmod(x + 2, 0.22f) < 0.06f && x < 0.2f) c = Scale(c, 0.55f);
           return c;
         }, kInk, 1.5f);
  } else {
    // This kind has four wings: one pair above the round body and a smaller pair mirrored below
    // it.
    for (float wx : {-0.45f, 0.1f})
      FillColor(img, [=](float x, float y) { return DEllipse(x, y, wx, 0.5f, 0.32f, 0.36f); }, wing, Rgb(0.3f, 0.32f, 0.4f, 0.8f), 1);
    for (float wx : {-0.45f, 0.1f})
      FillColor(img, [=](float x, float y) { return DEllipse(x, y, wx, -0.5f, 0.28f, 0.26f); }, wing, Rgb(0.3f, 0.32f, 0.4f, 0.8f), 1);
    Fill(img, [](float x, float y) { return DCircle(x, y, -0.1f, 0, 0.45f); }, Shaded(kGrey, -0.1f, 0, 0.45f), kInk, 1.5f);
    // The feelers begin inside the head's circle, so the head painted next hides their lower ends.
    FillColor(img, [](float x, float y) { return DUnion(DSegment(x, y, 0.55f, 0.2f, 0.85f, 0.55f, 0.03f), DSegment(x, y, 0.55f, -0.05f, 0.9f, 0.1f, 0.03f)); },
              kInk);
  }
  Fill(img, [](float x, float y) { return DCircle(x, y, 0.48f, 0.05f, 0.24f); }, Shaded(kGrey, 0.48f, 0.05f, 0.24f), kInk, 1.5f);
  return img;
}
// The head has the same place and size in both kinds of bug, which is why this one drawing is
// registered for both.
Image FlyingBugEyes() {
  Image img(64, 64);
  Eye(img, 0.5f, 0.16f, 0.12f);
  Eye(img, 0.6f, -0.08f, 0.11f);
  return img;
}

Image Metroid() {  // translucent dome, nuclei, mandibles
  Image img(128, 128);
  for (float s : {-1.0f, 1.0f})
    FillColor(img, [=](float x, float y) {
      return DSegment(x, y, s * 0.35f, -0.35f, s * 0.18f, -0.9f, 0.07f); }, Rgb(0.75f, 0.72f, 0.6f), kInk, 1.5f);
  // -0.45 - y is the distance to a horizontal line and is negative above it, so the intersection
  // cuts the ellipse off flat at y -0.45. The mandibles drawn before start at -0.35 and show
  // faintly through the dome.
  Fill(img, [](float x, float y) { return DInter(DEllipse(x, y, 0, 0.05f, 0.92f, 0.8f), -0.45f - y); },
       [](float x, float y, float) { return WithAlpha(Lit(kGrey, 0.35f + 0.65f * SphereLight(x, y - 0.05f, 0.9f)), 0.75f); },
       Rgb(0.3f, 0.3f, 0.34f), 2);
  // Centres of the nuclei. They are drawn opaque on top of the dome, so they stay clear while the
  // dome lets the background through.
  const float nuclei[][2] = {{-0.35f, 0.15f}, {0.35f, 0.15f}, {0, -0.15f}};
  for (const auto& n : nuclei)
    Fill(img, [&](float x, float y) { return DCircle(x, y, n[0], n[1], 0.2f); }, Shaded(Rgb(0.45f, 0.45f, 0.5f), n[0], n[1], 0.2f),
         kInk, 1.5f);
  return img;
}

Image Missile() {
  Image img(64, 64);
  // Two swept tips joined by a notch at x -0.75. The body painted next starts at -0.72 and covers
  // the inner corners.
  const std::vector<float> fins = {-0.9f, 0.38f, -0.55f, 0.1f, -0.55f, -0.1f, -0.9f, -0.38f, -0.75f, 0};
  FillColor(img, [&](float x, float y) { return DPolygon(x, y, fins); }, Rgb(0.8f, 0.15f, 0.12f), kInk, 1.5f);
  Fill(img, [](float x, float y) {
    // The nose is the part of a circle that lies within the body's height, a blunt cap ending at x
    // 0.92. The body's box stops at 0.52, which is also where the paint changes to red.
    return DUnion(DBox(x, y, -0.1f, 0, 0.62f, 0.15f, 0.02f), DInter(DCircle(x, y, 0.42f, 0, 0.5f), DBox(x, y, 0.7f, 0, 0.25f, 0.15f)));
  }, [](float x, float, float) { return x > 0.52f ? Rgb(0.9f, 0.2f, 0.15f) : Rgb(0.85f, 0.86f, 0.9f); }, kInk, 1.5f);
  FillColor(img, [](float x, float y) { return DBox(x, y, 0.1f, 0, 0.04f, 0.15f); }, Rgb(0.9f, 0.75f, 0.1f));
  return img;
}

Image Statue() {  // a robed figure on a pedestal, facing +x
  Image img(256, 256);
  const RGBA stone = Rgb(0.62f, 0.6f, 0.55f);
  // Makes a paint for each carved part with its own light centre and radius, so that every part
  // looks rounded by itself while the stone grain runs on across them all.
  auto stonePaint = [&](float cx, float cy, float r) {
    return [=](float x, float y, float) {
      const float n = Fbm((x + 1) * 0.5f, (y + 1) * 0.5f, 8, 3, 45);
      // The noise is centred on 0.5 so that it darkens as well as lightens, and the sum is clamped
      // because the two can leave the range 0 to 1.
      return Lit(stone, Clamp01(0.2f + 0.6f * SphereLight(x - cx, y - cy, r, 3) + (n - 0.5f) * 0.3f));
    };
  };
  Fill(img, [](float x, float y) { return DBox(x, y, 0, -0.82f, 0.62f, 0.16f, 0.03f); }, Panel(Rgb(0.5f, 0.48f, 0.45f), -0.66f, -0.98f),
       kInk, 2);
  const std::vector<float> robe = {-0.42f, -0.66f, -0.3f, 0.3f, 0.0f, 0.42f, 0.3f, 0.3f, 0.42f, -0.66f};
  Fill(img, [&](float x, float y) { return DPolygon(x, y, robe); }, stonePaint(0, -0.1f, 0.6f), kInk, 2);
  // The arm ends at (0.55, 0.38), on the line of the staff at x 0.55. The staff is painted after
  // it and so passes in front of the hand.
  Fill(img, [](float x, float y) { return DSegment(x, y, 0.15f, 0.25f, 0.55f, 0.38f, 0.08f); }, stonePaint(0.35f, 0.3f, 0.3f), kInk, 2);
  Fill(img, [](float x, float y) { return DSegment(x, y, 0.55f, 0.3f, 0.55f, 0.95f, 0.035f); }, Flat(Rgb(0.45f, 0.43f, 0.4f)), kInk, 1.5f);
  Fill(img, [](float x, float y) { return DCircle(x, y, 0.04f, 0.58f, 0.17f); }, stonePaint(0.04f, 0.58f, 0.17f), kInk, 2);
  // A single eye, right of the head's centre at 0.04, makes the head a profile.
  FillColor(img, [](float x, float y) { return DCircle(x, y, 0.12f, 0.6f, 0.03f); }, kInk);
  return img;
}

// ---- item icons: dark disc, coloured ring, symbol ----------------------------
void IconPlate(Image& img, RGBA ring) {
  // The coloured ring is simply the disc's outline, 4 wide. The plate has to be drawn before an
  // icon's symbol, which it would otherwise cover.
  FillColor(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.95f); }, Rgb(0.08f, 0.08f, 0.12f, 0.85f), ring, 4);
}
Image MissilePod() {
  Image img(128, 128);
  IconPlate(img, Rgb(0.9f, 0.2f, 0.15f));
  for (float s : {-0.3f, 0.0f, 0.3f})
    Fill(img, [=](float x, float y) { return DUnion(DBox(x, y, s, -0.1f, 0.09f, 0.38f, 0.02f), DCircle(x, y, s, 0.28f, 0.09f)); },
         [](float, float y, float) { return y > 0.22f ? Rgb(0.95f, 0.25f, 0.2f) : Rgb(0.85f, 0.86f, 0.9f); }, kInk, 1.5f);
  // The rack comes last: it spans y -0.55 to -0.35 and hides the missiles' lower ends at -0.48.
  FillColor(img, [](float x, float y) { return DBox(x, y, 0, -0.45f, 0.5f, 0.1f, 0.03f); }, Rgb(0.45f, 0.47f, 0.5f), kInk, 1.5f);
  return img;
}
Image EnergyTank() {
  Image img(128, 128);
  IconPlate(img, Rgb(0.95f, 0.3f, 0.85f));
  Fill(img, [](float x, float y) { return DBox(x, y, 0, 0, 0.32f, 0.46f, 0.12f); }, [](float x, float y, float) {
    const float wave = 0.05f * std::sin(x * 18);
    // Below the wavy surface, which swings 0.05 about y 0.15, is the filling. The comparison
    // counts as 1 or 0, so the strip left of x -0.12 gets light 0.85 and the rest 0.55.
    return y < 0.15f + wave ? Lit(Rgb(0.95f, 0.25f, 0.8f), 0.55f + 0.3f * (x < -0.12f)) : Rgb(0.25f, 0.2f, 0.32f);
  }, Rgb(0.8f, 0.82f, 0.88f), 3);
  for (float s : {-1.0f, 1.0f})
    FillColor(img, [=](float x, float y) { return DBox(x, y, 0, s * 0.52f, 0.24f, 0.07f, 0.02f); }, Rgb(0.7f, 0.72f, 0.78f), kInk, 1.5f);
  return img;
}
Image BoostBoots() {
  Image img(128, 128);
  IconPlate(img, Rgb(1.0f, 0.6f, 0.1f));
  // A zigzag of two downward tongues, the longer one to y -0.9. It starts at -0.42, just under the
  // boot's sole at -0.4.
  const std::vector<float> flame = {-0.35f, -0.42f, -0.05f, -0.9f, 0.1f, -0.5f, 0.25f, -0.8f, 0.35f, -0.42f};
  FillColor(img, [&](float x, float y) { return DPolygon(x, y, flame); }, Rgb(1, 0.75f, 0.15f), Rgb(0.9f, 0.3f, 0.05f), 2);
  const std::vector<float> boot = {-0.3f, 0.55f, 0.05f, 0.55f, 0.05f, -0.05f, 0.5f, -0.12f,
                                   0.5f, -0.4f, -0.4f, -0.4f};
  Fill(img, [&](float x, float y) { return DPolygon(x, y, boot); }, Panel(Rgb(0.25f, 0.5f, 0.95f), 0.55f, -0.4f), kInk, 2);
  FillColor(img, [](float x, float y) { return DBox(x, y, -0.12f, 0.2f, 0.2f, 0.05f); }, Rgb(1, 0.7f, 0.2f));
  return img;
}
Image LongShot() {
  Image img(128, 128);
  IconPlate(img, Rgb(0.2f, 0.85f, 1.0f));
  FillColor(img, [](float x, float y) { return DBox(x, y, -0.05f, 0, 0.6f, 0.06f); }, Rgb(0.55f, 0.95f, 1));
  const std::vector<float> head = {0.5f, 0.22f, 0.82f, 0, 0.5f, -0.22f};
  FillColor(img, [&](float x, float y) { return DPolygon(x, y, head); }, Rgb(0.75f, 1, 1), kInk, 1.5f);
  // Cutting out a slightly smaller circle shifted 0.08 to the left leaves a crescent, 0.1 thick at
  // the right and open at the left, so that both arcs bulge in the direction of the arrow.
  for (float s : {-0.55f, -0.3f})
    FillColor(img, [=](float x, float y) { return DSub(DCircle(x, y, s, 0, 0.22f), DCircle(x, y, s - 0.08f, 0, 0.2f)); },
              Rgb(0.35f, 0.8f, 1));
  return img;
}
Image DigGun() {
  Image img(128, 128);
  IconPlate(img, Rgb(1.0f, 0.85f, 0.15f));
  const std::vector<float> bit = {-0.1f, 0.3f, 0.8f, 0.0f, -0.1f, -0.3f};
  Fill(img, [&](float x, float y) { return DPolygon(x, y, bit); }, [](float x, float y, float) {
    // Stripes 0.08 wide in every 0.2, slanted by the share of y in the sum. As in the other
    // patterns, the + 2 keeps the argument of std::fmod positive.
    return std::fmod(x - y * 0.6f + 2, 0.2f) < 0.08f ? Rgb(0.6f, 0.45f, 0.05f) : Rgb(1, 0.85f, 0.25f);
  }, kInk, 2);
  Fill(img, [](float x, float y) { return DBox(x, y, -0.42f, 0, 0.32f, 0.3f, 0.06f); }, Panel(Rgb(0.6f, 0.62f, 0.68f), 0.3f, -0.3f),
       kInk, 2);
  FillColor(img, [](float x, float y) { return DBox(x, y, -0.45f, -0.45f, 0.1f, 0.18f, 0.03f); }, Rgb(0.4f, 0.42f, 0.46f), kInk, 1.5f);
  return img;
}
Image BounceShot() {
  Image img(128, 128);
  IconPlate(img, Rgb(0.3f, 0.95f, 0.35f));
  FillColor(img, [](float x, float y) { return DBox(x, y, 0, -0.55f, 0.6f, 0.04f); }, Rgb(0.7f, 0.75f, 0.7f));
  for (float s : {-1.0f, 1.0f})
    FillColor(img, [=](float x, float y) {
      // Adding 1 below the floor line turns the distance there positive, that is outside, so only
      // the upper half of each thin ring is left: two hops that meet near x 0.
      return DSub(DCircle(x, y, s * 0.3f, -0.55f, 0.32f), DCircle(x, y, s * 0.3f, -0.55f, 0.26f)) + (y < -0.55f ? 1.0f : 0.0f);
    }, Rgb(0.45f, 1, 0.5f));
  Fill(img, [](float x, float y) { return DCircle(x, y, 0.0f, 0.25f, 0.22f); }, Shaded(Rgb(0.35f, 1, 0.45f), 0, 0.25f, 0.22f), kInk, 2);
  return img;
}

// ---- props ------------------------------------------------------------------
Image Crate() {
  Image img(128, 128);
  const RGBA wood = Rgb(0.62f, 0.42f, 0.22f);
  Fill(img, [](float x, float y) { return DBox(x, y, 0, 0, 0.98f, 0.98f, 0.04f); }, [&](float x, float y, float d) {
    // Returns before the wood is worked out: the outer 0.16 is steel and has neither grain nor
    // gaps.
    if (d > -0.16f) return Lit(Rgb(0.45f, 0.46f, 0.5f), (x - y < 0) ? 0.7f : 0.4f);  // steel frame
    // y is scaled by 0.1 against 0.5 for x, which stretches the noise five times along y and turns
    // blotches into streaks.
    const float grain = Fbm((x + 1) * 0.5f, (y + 1) * 0.1f, 4, 3, 53);
    RGBA c = Lit(wood, 0.35f + 0.3f * grain);
    if (std::fmod(y + 2, 0.4f) < 0.04f) c = Scale(c, 0.5f);  // plank gaps
    return c;
  }, kInk, 2);
  for (float s : {-1.0f, 1.0f})
    Fill(img, [=](float x, float y) { return DSegment(x, y, -0.8f, -0.8f * s, 0.8f, 0.8f * s, 0.07f); }, Flat(Lit(wood, 0.65f)), kInk, 1.5f);
  return img;
}
Image Crate2() {  // glowing seams and a warning mark
  Image img(128, 128);
  // The seam lies between 0.76 and 0.82 from the centre, directly inside the steel frame of Crate,
  // whose inner edge is at 0.98 - 0.16 = 0.82.
  FillColor(img, [](float x, float y) { return DSub(DBox(x, y, 0, 0, 0.82f, 0.82f), DBox(x, y, 0, 0, 0.76f, 0.76f)); }, Rgb(1, 0.55f, 0.1f, 0.8f));
  const std::vector<float> tri = {0, 0.45f, 0.4f, -0.28f, -0.4f, -0.28f};
  // The mark is an outline made by cutting a smaller triangle out of a larger one, so the middle
  // stays transparent around the stroke drawn below.
  FillColor(img, [&](float x, float y) { return DSub(DPolygon(x, y, tri), DPolygon(x, y, {0, 0.28f, 0.24f, -0.18f, -0.24f, -0.18f})); },
            Rgb(1, 0.7f, 0.15f));
  FillColor(img, [](float x, float y) { return DBox(x, y, 0, 0.02f, 0.035f, 0.12f); }, Rgb(1, 0.7f, 0.15f));
  return img;
}
Image BalanceBlock() {
  Image img(128, 128);
  Fill(img, [](float x, float y) { return DBox(x, y, 0, 0, 0.98f, 0.98f, 0.06f); }, [](float x, float y, float d) {
    RGBA c = Lit(Rgb(0.55f, 0.58f, 0.64f), d > -0.1f ? ((x - y < 0) ? 0.75f : 0.3f) : 0.5f);
    // The depth test keeps the stripes off the frame, and the limit on y leaves the middle of the
    // block plain. Since x + y is at least -2, adding 4 keeps the argument positive.
    if (d < -0.1f && std::fabs(y) > 0.55f && std::fmod(x + y + 4, 0.4f) < 0.2f) c = Rgb(0.9f, 0.75f, 0.1f);  // hazard bands
    return c;
  }, kInk, 2);
  for (float sx : {-0.8f, 0.8f})
    for (float sy : {-0.8f, 0.8f})
      FillColor(img, [=](float x, float y) { return DCircle(x, y, sx, sy, 0.06f); }, kInk);
  return img;
}
Image Grass() {
  Image img(128, 32);
  // Works in pixels with its own loop, since the image is four times as wide as it is high; the
  // blade lies along x with its root at the left.
  for (int j = 0; j < 32; ++j)
    for (int i = 0; i < 128; ++i) {
      const float t = (i + 0.5f) / 128;
      const float centre = 16 + 3.0f * t * t;  // a slight bend towards the tip
      // Half the blade's width in pixels: about 11.3 at the root, 6.6 half way and 0.3 near the
      // tip. The small constant keeps the tip from vanishing altogether.
      const float half = 11.0f * std::pow(1 - t, 0.8f) + 0.3f;
      const float d = std::fabs(j + 0.5f - centre) - half;
      // Coverage of the pixel, used as its opacity: 0.5 for a pixel centre right on the edge, and
      // 0 or 1 from half a pixel to either side.
      const float k = Clamp01(0.5f - d);
      if (k <= 0) continue;
      // A darker middle rib with a bright and a slightly dimmer side. The grey stays light so that
      // a draw colour can tint it.
      const float shade = std::fabs(j + 0.5f - centre) < 1.2f ? 0.78f : (j + 0.5f < centre ? 1.0f : 0.88f);
      img.at(i, j) = Rgb(shade, shade, shade, k);
    }
  return img;
}

// Hanging pods: a stalk at the top, closed bud or open claws.
Image DroppingEnemy(int kind, bool open) {
  Image img(64, 64);
  FillColor(img, [](float x, float y) { return DBox(x, y, 0, 0.85f, 0.06f, 0.16f); }, Rgb(0.55f, 0.55f, 0.58f), kInk, 1);
  if (kind == 0) {
    // Open, three claws spread from the cap. The comparison s == 0 counts as 1, so the middle claw
    // reaches down to y -0.85 and the outer ones to -0.55.
    if (open)
      for (float s : {-1.0f, 0.0f, 1.0f})
        Fill(img, [=](float x, float y) { return DSegment(x, y, 0, 0.2f, s * 0.7f, -0.55f - 0.3f * (s == 0), 0.13f); },
             Shaded(kGrey, s * 0.35f, -0.2f, 0.5f), kInk, 1.5f);
    else
      Fill(img, [](float x, float y) { return DEllipse(x, y, 0, -0.05f, 0.45f, 0.7f); }, [](float x, float y, float) {
        RGBA c = Lit(kGrey, 0.2f + 0.8f * SphereLight(x, y + 0.05f, 0.6f));
        // The absolute value folds both sides together, so one test gives the seams at x 0.22 and
        // -0.22 beside the one in the middle.
        if (std::fabs(x) < 0.04f || std::fabs(std::fabs(x) - 0.22f) < 0.03f) c = Scale(c, 0.55f);
        return c;
      }, kInk, 1.5f);
    // The cap is drawn for both states in the same place and after the claws or bud, so it hides
    // their upper ends and stays put when the image is swapped.
    Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0.45f, 0.3f); }, Shaded(kGrey, 0, 0.45f, 0.3f), kInk, 1.5f);
  } else {
    for (int k = 0; k < 4; ++k) {
      // Legs 0 and 1 are on the left, 2 and 3 on the right; in each pair the even one reaches 0.9
      // and the odd one 0.55.
      const float s = (k < 2 ? -1.0f : 1.0f), f = (k % 2) ? 0.55f : 0.9f;
      // Closed, both feet of a side meet at 0.35 from the middle and y -0.55. Open, each goes out
      // to its full reach, the short one ending higher, at -0.35.
      const float ex = open ? s * f : s * 0.35f, ey = open ? -0.6f + 0.25f * (k % 2) : -0.55f;
      // Two segments through a raised knee. Joining them into one shape before drawing keeps an
      // ink line from crossing the joint.
      FillColor(img, [=](float x, float y) { return DUnion(DSegment(x, y, 0, 0.1f, s * f * 0.7f, 0.45f, 0.05f),
                                                           DSegment(x, y, s * f * 0.7f, 0.45f, ex, ey, 0.05f)); },
                Rgb(0.6f, 0.6f, 0.62f), kInk, 1);
    }
    Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0.1f, 0.38f); }, Shaded(kGrey, 0, 0.1f, 0.38f), kInk, 1.5f);
  }
  for (float s : {-0.12f, 0.12f})
    FillColor(img, [=](float x, float y) { return DCircle(x, y, s, kind == 0 ? 0.45f : 0.12f, 0.07f); }, Rgb(0.9f, 0.15f, 0.1f));
  return img;
}

Image FloatingEnemy() {  // jelly with tentacles
  Image img(64, 64);
  for (int k = 0; k < 4; ++k) {
    const float x0 = -0.45f + k * 0.3f;
    // Odd tentacles lean right and even ones left. They begin at y -0.1, above the flat lower edge
    // of the dome at -0.2, so that the dome painted next hides their tops.
    FillColor(img, [=](float x, float y) { return DSegment(x, y, x0, -0.1f, x0 + 0.08f * ((k % 2) ? 1 : -1), -0.9f, 0.05f); },
              Rgb(0.7f, 0.7f, 0.75f), kInk, 1);
  }
  Fill(img, [](float x, float y) { return DInter(DEllipse(x, y, 0, 0, 0.75f, 0.65f), -0.2f - y); }, Shaded(kGrey, 0, 0.05f, 0.7f), kInk, 1.5f);
  return img;
}

// Jumping enemy: squat when resting, stretched with legs out when jumping.
struct Frog {
  // The measures of one pose, read by both JumpingEnemy and JumpingEnemyEyes so that the eye layer
  // follows the body.
  float bodyY, bodyRx, bodyRy, eyeX, eyeY;
};
// Resting, the body is wide and low, down to y -0.8. Jumping, it is narrower and ends at -0.5,
// which leaves room for the legs. eyeY lies a little below the top of the body in both.
const Frog kRest = {-0.35f, 0.75f, 0.45f, 0.45f, 0.05f};
const Frog kJump = {0.05f, 0.6f, 0.55f, 0.38f, 0.5f};
Image JumpingEnemy(bool jumping) {
  Image img(256, 256);
  const Frog& f = jumping ? kJump : kRest;
  if (jumping) {
    for (float s : {-1.0f, 1.0f})
      Fill(img, [=](float x, float y) { return DUnion(DSegment(x, y, s * 0.3f, -0.25f, s * 0.55f, -0.65f, 0.1f),
                                                      DSegment(x, y, s * 0.55f, -0.65f, s * 0.45f, -0.95f, 0.08f)); },
           Flat(Rgb(0.65f, 0.65f, 0.68f)), kInk, 2);
  } else {
    for (float s : {-1.0f, 1.0f})
      Fill(img, [=](float x, float y) { return DEllipse(x, y, s * 0.62f, -0.7f, 0.3f, 0.18f); }, Shaded(kGrey, s * 0.62f, -0.7f, 0.3f),
           kInk, 2);
  }
  Fill(img, [&](float x, float y) { return DEllipse(x, y, 0, f.bodyY, f.bodyRx, f.bodyRy); }, [&](float x, float y, float) {
    // Lit as a ball of the body's half width, centred on the pose, so the highlight moves along
    // with the body.
    RGBA c = Lit(kGrey, 0.2f + 0.8f * SphereLight(x, y - f.bodyY, f.bodyRx));
    const Cell cell = Worley((x + 1) * 0.5f, (y + 1) * 0.5f, 9, 62);
    if (cell.f1 < 0.2f) c = Scale(c, 0.8f);  // warts
    return c;
  }, kInk, 2.5f);
  for (float s : {-1.0f, 1.0f})
    Fill(img, [&, s](float x, float y) { return DCircle(x, y, s * f.eyeX * 0.55f + 0.18f, f.eyeY, 0.2f); },
         Shaded(kGrey, f.eyeX * 0.55f, f.eyeY, 0.2f), kInk, 2.5f);
  FillColor(img, [&](float x, float y) { return DSegment(x, y, -0.25f, f.bodyY - 0.05f, 0.55f, f.bodyY - 0.1f, 0.02f); }, kInk);
  return img;
}
Image JumpingEnemyEyes(bool jumping) {
  Image img(256, 256);
  const Frog& f = jumping ? kJump : kRest;
  // The same centres as the eye bulges in JumpingEnemy, and both must change together: eyeX is
  // shrunk to 0.55 and shifted by 0.18 towards +x, which at rest gives x -0.07 and 0.43. Radius
  // 0.13 leaves a rim of the 0.2 bulge.
  for (float s : {-1.0f, 1.0f}) Eye(img, s * f.eyeX * 0.55f + 0.18f, f.eyeY, 0.13f);
  return img;
}

// ---- boss -------------------------------------------------------------------
Image Boss() {
  Image img(512, 512);
  const RGBA flesh = Rgb(0.55f, 0.2f, 0.32f);
  Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.9f); }, [&](float x, float y, float) {
    const Cell cell = Worley((x + 1) * 0.5f, (y + 1) * 0.5f, 10, 66);
    float l = 0.15f + 0.8f * SphereLight(x, y, 0.9f, 5);
    if (cell.f2 - cell.f1 < 0.08f) l *= 0.6f;  // veins
    return Lit(flesh, l);
  }, kInk, 3);
  // Metal brow plate and jaw.
  Fill(img, [](float x, float y) { return DInter(DCircle(x, y, 0, 0, 0.9f), DBox(x, y, 0, 0.6f, 1, 0.12f)); },
       Panel(Rgb(0.55f, 0.58f, 0.62f), 0.72f, 0.48f), kInk, 3);
  // Dark sockets with a glowing pupil each, mirrored about the middle. They are painted after the
  // flesh and the brow plate, which would cover them.
  for (float s : {-1.0f, 1.0f}) {
    Fill(img, [=](float x, float y) { return DEllipse(x, y, s * 0.35f, 0.22f, 0.2f, 0.14f); }, Flat(Rgb(0.08f, 0.02f, 0.04f)), kInk, 2);
    Fill(img, [=](float x, float y) { return DCircle(x, y, s * 0.35f, 0.22f, 0.07f); }, Flat(Rgb(1, 0.85f, 0.2f)));
  }
  Fill(img, [](float x, float y) { return DEllipse(x, y, 0, -0.38f, 0.45f, 0.18f); }, Flat(Rgb(0.1f, 0.02f, 0.04f)), kInk, 3);
  for (int k = 0; k < 6; ++k) {
    // Six teeth 0.13 apart, from x -0.33 to 0.32, pointing down from the upper part of the mouth.
    const float tx = -0.33f + k * 0.13f;
    const std::vector<float> tooth = {tx - 0.05f, -0.24f, tx + 0.05f, -0.24f, tx, -0.36f};
    FillColor(img, [=](float x, float y) { return DPolygon(x, y, tooth); }, Rgb(0.95f, 0.92f, 0.8f));
  }
  return img;
}
Image BossCage() {  // vertical bars inside a ring, gaps transparent
  Image img(512, 512);
  const RGBA metal = Rgb(0.6f, 0.62f, 0.66f);
  Fill(img, [](float x, float y) {
    // The ring, seven upright bars and one crossbar are joined into a single shape, so the ink
    // outline runs round the openings and does not cross the joints.
    float d = DSub(DCircle(x, y, 0, 0, 0.98f), DCircle(x, y, 0, 0, 0.9f));
    // The bars are clipped at radius 0.94, in the middle of the ring between 0.9 and 0.98, so they
    // reach into the metal without showing outside it.
    for (int k = -3; k <= 3; ++k) d = DUnion(d, DInter(DBox(x, y, k * 0.24f, 0, 0.035f, 1), DCircle(x, y, 0, 0, 0.94f)));
    d = DUnion(d, DInter(DBox(x, y, 0, 0, 1, 0.03f), DCircle(x, y, 0, 0, 0.94f)));
    return d;
  }, [&](float x, float, float) { return Lit(metal, 0.45f + 0.3f * std::cos(x * 40)); }, kInk, 2);
  return img;
}
Image BossBack() {
  Image img(512, 512);
  Fill(img, [](float x, float y) { return DCircle(x, y, 0, 0, 0.99f); }, [](float x, float y, float) {
    const float r = std::hypot(x, y);
    RGBA c = Lit(Rgb(0.25f, 0.26f, 0.32f), 0.35f + 0.2f * SphereLight(x, y, 1, 3));
    // Two dark grooves, one near the edge at radius 0.93 and one at 0.7; the studs below sit
    // between them.
    if (std::fabs(r - 0.93f) < 0.015f || std::fabs(r - 0.7f) < 0.012f) c = Scale(c, 0.5f);
    const float a = std::atan2(y, x);
    // Sixteen studs, one every pi/8. Adding 7 pi, which is 56 whole steps, makes the angle
    // positive for std::fmod without moving them. At radius 0.82 an angle of 0.06 is about 0.05
    // long, as much as the stud is deep.
    if (std::fabs(r - 0.82f) < 0.025f && std::fmod(a + 7 * 3.14159265f, 3.14159265f / 8) < 0.06f) c = Rgb(0.55f, 0.56f, 0.6f);
    return c;
  }, kInk, 3);
  return img;
}

}  // namespace

// Appends to the list without drawing anything: each entry holds a function that makes its image
// when called. The sizes repeat those in the drawing functions, so a change there has to be made
// here as well. The small lambdas fix the parameters of drawings that several textures share.
void AddActorTextures(std::vector<Asset>& out) {
  out.push_back({"carWheel", 64, 64, CarWheel});
  out.push_back({"carTop", 128, 128, CarTop});
  out.push_back({"carTopEmissive", 128, 128, CarTopEmissive});
  out.push_back({"carBack", 128, 128, CarBack});
  out.push_back({"carGun", 64, 64, CarGun});
  out.push_back({"roundBug", 256, 256, RoundBug});
  out.push_back({"roundBug2", 256, 256, RoundBug2});
  out.push_back({"roundBug3", 128, 128, [] { return PortholeBody(4, false); }});
  // The glow fades out at 0.8, past the outer end of the round holes at 0.75, so it reaches across
  // each opening.
  out.push_back({"roundBug3Top", 128, 128, [] { return GlowCore(0.25f, 0.8f, 0); }});
  out.push_back({"roundBug4", 128, 128, RoundBug4});
  out.push_back({"roundBug4Eyes", 128, 128, [] { return RoundBugEyes(0.45f, 0.2f, 0.16f, 0.2f); }});
  out.push_back({"roundBug5", 128, 128, [] { return PortholeBody(6, true); }});
  // The outer radius 0.78 is exactly where the slots of the body end.
  out.push_back({"roundBug5Top", 128, 128, [] { return GlowCore(0.4f, 0.78f, 6); }});
  out.push_back({"roundBug6", 128, 128, [] { return GlowCore(0.2f, 0.9f, 6); }});
  out.push_back({"roundBug7", 128, 128, [] { return GlowCore(0.3f, 0.85f, 4); }});
  out.push_back({"roundBug8", 128, 128, RoundBug8});
  out.push_back({"roundBugEyes", 128, 128, [] { return RoundBugEyes(0.5f, 0.25f, 0.15f, 0.17f); }});
  out.push_back({"helpBlock", 128, 128, HelpBlock});
  out.push_back({"helpBlock2", 128, 128, HelpBlock2});
  out.push_back({"turret", 64, 64, Turret});
  out.push_back({"turretLight", 64, 64, TurretLight});
  out.push_back({"turretGun", 64, 64, TurretGun});
  out.push_back({"turret2", 64, 64, Turret2});
  out.push_back({"bouncer", 64, 64, [] { return Bouncer(0); }});
  out.push_back({"bouncer2", 64, 64, [] { return Bouncer(1); }});
  out.push_back({"bouncer3", 64, 64, [] { return Bouncer(2); }});
  out.push_back({"bouncerEyes", 64, 64, BouncerEyes});
  out.push_back({"flyingBug", 64, 64, [] { return FlyingBug(0); }});
  out.push_back({"flyingBug2", 64, 64, [] { return FlyingBug(1); }});
  out.push_back({"flyingBugEyes", 64, 64, FlyingBugEyes});
  out.push_back({"flyingBug2Eyes", 64, 64, FlyingBugEyes});
  out.push_back({"metroid", 128, 128, Metroid});
  out.push_back({"missile", 64, 64, Missile});
  out.push_back({"statue", 256, 256, Statue});
  out.push_back({"missilePod", 128, 128, MissilePod});
  out.push_back({"energyTank", 128, 128, EnergyTank});
  out.push_back({"boostBoots", 128, 128, BoostBoots});
  out.push_back({"longShot", 128, 128, LongShot});
  out.push_back({"digGun", 128, 128, DigGun});
  out.push_back({"bounceShot", 128, 128, BounceShot});
  out.push_back({"crate", 128, 128, Crate});
  out.push_back({"crate2", 128, 128, Crate2});
  out.push_back({"balanceBlock", 128, 128, BalanceBlock});
  out.push_back({"grass", 128, 32, Grass});
  out.push_back({"droppingEnemy", 64, 64, [] { return DroppingEnemy(0, false); }});
  out.push_back({"droppingEnemyOpen", 64, 64, [] { return DroppingEnemy(0, true); }});
  out.push_back({"droppingEnemy2", 64, 64, [] { return DroppingEnemy(1, false); }});
  out.push_back({"droppingEnemyOpen2", 64, 64, [] { return DroppingEnemy(1, true); }});
  out.push_back({"floatingEnemy", 64, 64, FloatingEnemy});
  // The flag has to agree between a body and its eye layer, since it selects the pose from which
  // both are laid out.
  out.push_back({"jumpingEnemy", 256, 256, [] { return JumpingEnemy(false); }});
  out.push_back({"jumpingEnemy2", 256, 256, [] { return JumpingEnemy(true); }});
  out.push_back({"jumpingEnemyEyes", 256, 256, [] { return JumpingEnemyEyes(false); }});
  out.push_back({"jumpingEnemy2Eyes", 256, 256, [] { return JumpingEnemyEyes(true); }});
  out.push_back({"boss", 512, 512, Boss});
  out.push_back({"bossCage", 512, 512, BossCage});
  out.push_back({"bossBack", 512, 512, BossBack});
}

}  // namespace texgen
