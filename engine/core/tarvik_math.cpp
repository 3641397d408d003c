/*
 * Implements the geometry, colour packing and random draws behind the engine's small value types.
 * Transforms rotate through one shared helper and wrap their angles with CapAngle, while FromAngle
 * and GetAngle both follow the global angle convention. Every random helper draws through
 * NextRandom from one shared seed, so the number and order of draws is part of each helper's
 * behaviour: one draw more or less shifts all later results.
 */
#include "engine/core/tarvik_math.h"

#include <algorithm>
#include <cmath>

namespace TarvikMath {
// constinit sets both values before any dynamic initialiser runs, so static constructors elsewhere
// can already draw numbers or convert angles.
constinit uint32_t randomSeed = 1;
constinit bool angleFromXAxis = false;
}  // namespace TarvikMath

namespace {
constexpr float kDegenerateLength = 0.001f;
}

float Vector2::Length() const { return std::sqrt(x * x + y * y); }

Vector2& Vector2::Normalize() {
  NormalizeAndGetLength();
  return *this;
}

Vector2 Vector2::GetNormalized() const {
  Vector2 v = *this;
  v.NormalizeAndGetLength();
  return v;
}

float Vector2::NormalizeAndGetLength() {
  const float length = Length();
  if (length <= kDegenerateLength) {
    x = 0.0f;
    y = 1.0f;
    return 0.0f;
  }
  const float inv = 1.0f / length;
  x *= inv;
  y *= inv;
  return length;
}

void Vector2::CapLength(float max) {
  const float sq = x * x + y * y;
  // Comparing squares spares the root for short vectors and keeps a zero vector away from the
  // division. With max 5, (6, 8) has square 100 and is scaled by 0.5 to (3, 4).
  if (max * max < sq) Scale(max / std::sqrt(sq));
}

float Vector2::AngleBetween(const Vector2& u, const Vector2& v) {
  float d = Dot(u, v);
  // Rounding can push the dot product of two unit vectors just past 1, where acos would return
  // NaN.
  if (d < -1.0f) d = -1.0f;
  if (d > 1.0f) d = 1.0f;
  return std::acos(d);
}

Vector2 Vector2::FromAngle(float a) {
  if (TarvikMath::angleFromXAxis) return {std::cos(a), std::sin(a)};
  return {-std::sin(a), std::cos(a)};
}

float Vector2::GetAngle(const Vector2& v) {
  if (TarvikMath::angleFromXAxis) return std::atan2(v.y, v.x);
  // Undoes FromAngle in the default convention: HALF_PI gives (-1, 0), and atan2(1, 0) gives
  // HALF_PI back.
  return std::atan2(-v.x, v.y);
}

namespace {
// Counter-clockwise rotation of p by theta.
Vector2 Rotate(const Vector2& p, float theta) {
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}
}  // namespace

XForm2 XForm2::Compose(const XForm2& child, const XForm2& parent) {
  // The child's offset turns with the parent before it is added: child (1, 0) under a parent at
  // (5, 0) turned by HALF_PI lands at (5, 1).
  const Vector2 p = parent.GetPosition() + Rotate(child.GetPosition(), parent.angle);
  return {p, TarvikMath::CapAngle(child.angle + parent.angle)};
}

Vector2 XForm2::TransformPoint(const Vector2& p, const XForm2& xf) {
  return xf.GetPosition() + Rotate(p, xf.angle);
}

XForm2 XForm2::Inverse(const XForm2& xf) {
  // Undoing "rotate, then move" means moving back first, so the negated position has to be rotated
  // by the negated angle too.
  const Vector2 p = Rotate(Vector2(-xf.x, -xf.y), -xf.angle);
  return {p, TarvikMath::CapAngle(-xf.angle)};
}

Color Color::FromHSV(float h, float s, float v, float a) {
  if (s == 0.0f) return {v, v, v, a};
  const float h6 = h * 6.0f;
  // The integer part picks one of six hue sectors and f is the place within it. Hue 0.5 with s = v
  // = 1 gives sector 3, f = 0, hence (0, 1, 1).
  const int i = static_cast<int>(h6);
  const float f = h6 - static_cast<float>(i);
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  switch (i) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
  }
}

namespace {
uint32_t ChannelByte(float c) {
  if (c >= 1.0f) return 255u;
  if (!(c > 0.0f)) return 0u;  // also NaN, which must not reach the integer cast
  // Adding 0.5 makes the truncating cast round to nearest: 0.5 becomes 127.5, then 128.
  return static_cast<uint32_t>(c * 255.0f + 0.5f);
}
}  // namespace

uint32_t Color::ToDeviceColor(const Color& c) {
  return (ChannelByte(c.a) << 24) | (ChannelByte(c.r) << 16) | (ChannelByte(c.g) << 8) |
         ChannelByte(c.b);
}

Color Color::FromDeviceColor(uint32_t argb) {
  return Color(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
               static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
}

namespace TarvikMath {

namespace {

// Which side of the line through a and b the point p lies on.
float Side(const Vector2& a, const Vector2& b, const Vector2& p) { return Vector2::Cross(b - a, p - a); }

bool Within(float a, float b, float v) { return v >= std::min(a, b) && v <= std::max(a, b); }

// p on the segment a-b, given that the three are collinear.
bool OnSegment(const Vector2& a, const Vector2& b, const Vector2& p) {
  return Within(a.x, b.x, p.x) && Within(a.y, b.y, p.y);
}

}  // namespace

bool SegmentsIntersect(const Line2& s, const Line2& t) {
  const float d1 = Side(t.p1, t.p2, s.p1);
  const float d2 = Side(t.p1, t.p2, s.p2);
  const float d3 = Side(s.p1, s.p2, t.p1);
  const float d4 = Side(s.p1, s.p2, t.p2);
  // Strictly opposite signs on both lines mean a true crossing. A zero fails this test and is left
  // to the checks below.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  // Zero only puts the point on the other segment's endless line, so its range is checked as well.
  // For (0,0)-(1,0) and (2,0)-(3,0) all four values are zero, yet the segments stay apart.
  if (d1 == 0 && OnSegment(t.p1, t.p2, s.p1)) return true;
  if (d2 == 0 && OnSegment(t.p1, t.p2, s.p2)) return true;
  if (d3 == 0 && OnSegment(s.p1, s.p2, t.p1)) return true;
  if (d4 == 0 && OnSegment(s.p1, s.p2, t.p2)) return true;
  return false;
}

float CapAngle(float a) {
  // The remainder lies within one turn either side of zero, so a single correction is enough: 3.5
  // pi leaves 1.5 pi, which becomes -0.5 pi.
  float r = a - std::trunc(a / TWO_PI) * TWO_PI;
  if (r < -PI)
    r += TWO_PI;
  else if (r > PI)
    r -= TWO_PI;
  return r;
}

float Lerp(float a, float b, float t) { return a + (b - a) * Saturate(t); }

Color Lerp(const Color& a, const Color& b, float t) {
  const float s = Saturate(t);
  return {a.r + (b.r - a.r) * s, a.g + (b.g - a.g) * s, a.b + (b.b - a.b) * s,
          a.a + (b.a - a.a) * s};
}

float Percent(float a, float b, float x) {
  if (a == b) return 0.0f;
  // Also works for a falling range: from 10 to 0, x = 2.5 gives -7.5 / -10 = 0.75.
  return Saturate((x - a) / (b - a));
}

void SeedRandom(uint32_t clockMs) { randomSeed = clockMs == 0 ? 1u : clockMs; }

uint32_t NextRandom() {
  uint32_t x = randomSeed;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  randomSeed = x;
  return x;
}

float NextRandomUnit() {
  // The exact product rounded once to float, as the unit value is defined.
  return static_cast<float>(static_cast<double>(NextRandom()) * (1.0 / 4294967296.0));
}

float RandomBetween(float a, float b) { return a + (b - a) * NextRandomUnit(); }

bool RandomChance(int n) {
  const uint32_t x = NextRandom();
  const uint32_t m = static_cast<uint32_t>(n);
  if (m == 0) return true;
  return x % m == 0;
}

int RandomInt(int low, int high) {
  const uint32_t x = NextRandom();
  // Counted in unsigned arithmetic, where wrapping is defined: -5 to 5 gives 11 values, while the
  // full int range wraps to 0.
  const uint32_t m = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
  if (m == 0) {
    // Either the whole int range (any value will do) or high == low - 1.
    if (high < low) return low;
    return static_cast<int>(static_cast<uint32_t>(low) + x);
  }
  if (high < low) return low;
  return static_cast<int>(static_cast<uint32_t>(low) + x % m);
}

Vector2 RandomUnitVector() {
  const float angle = NextRandomUnit() * TWO_PI;
  return {std::cos(angle), std::sin(angle)};
}

Vector2 RandomVector(float radius, float minRadius) {
  if (radius == 0.0f) return {0.0f, 0.0f};
  const float angle = NextRandomUnit() * TWO_PI;
  const float m = minRadius / radius;
  const float s = NextRandomUnit() * (1.0f - m) + m;
  if (s == 0.0f) return {0.0f, 0.0f};
  // With minRadius 0 the root spreads points evenly over the disc: s = 0.25 gives half the radius,
  // the circle that holds a quarter of the area.
  const float length = radius * std::sqrt(s);
  return {std::cos(angle) * length, std::sin(angle) * length};
}

Color RandomColor(const Color& c1, const Color& c2) {
  const float t = NextRandomUnit();
  return {c1.r + t * (c2.r - c1.r), c1.g + t * (c2.g - c1.g), c1.b + t * (c2.b - c1.b),
          c1.a + t * (c2.a - c1.a)};
}

Color RandomColorPerChannel(const Color& c1, const Color& c2) {
  // Separate statements fix the draw order, since the braces below would otherwise draw red first.
  const float ta = NextRandomUnit();
  const float tb = NextRandomUnit();
  const float tg = NextRandomUnit();
  const float tr = NextRandomUnit();
  return {c1.r + tr * (c2.r - c1.r), c1.g + tg * (c2.g - c1.g), c1.b + tb * (c2.b - c1.b),
          c1.a + ta * (c2.a - c1.a)};
}

}  // namespace TarvikMath
