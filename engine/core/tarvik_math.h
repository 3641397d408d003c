// Small value types of the engine (vector, transform, colour, segment), the
// one global pseudo-random generator and the global angle convention.
#pragma once

#include <cstdint>

namespace TarvikMath {

// Float constants: comparisons against these must stay in float (the float
// pi is slightly larger than the double one).
inline constexpr float PI = 3.1415927f;
inline constexpr float TWO_PI = 6.2831855f;
inline constexpr float HALF_PI = 1.5707964f;

// Root of classes that must never be copied (every game object).
class Uncopyable {
 protected:
  constexpr Uncopyable() = default;
  ~Uncopyable() = default;

 public:
  Uncopyable(const Uncopyable&) = delete;
  Uncopyable& operator=(const Uncopyable&) = delete;
};

// State of the xorshift32 generator shared by every random draw.
extern uint32_t randomSeed;

// Angle convention: true = angle 0 along +x, (cos a, sin a);
// false (engine default) = angle 0 pointing up, (-sin a, cos a).
extern bool angleFromXAxis;

}  // namespace TarvikMath

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  void Scale(float s) {
    x *= s;
    y *= s;
  }
  float Length() const;
  float LengthSquared() const { return x * x + y * y; }
  // A vector of length <= 0.001 normalises to (0, 1).
  Vector2& Normalize();
  Vector2 GetNormalized() const;
  // Normalises in place and returns the former length (0 when degenerate).
  float NormalizeAndGetLength();
  // Shortens the vector to length max when it is longer.
  void CapLength(float max);

  static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
  static float Cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }
  // Angle between two unit vectors: acos of their dot product clamped to [-1, 1].
  static float AngleBetween(const Vector2& u, const Vector2& v);
  // Unit vector of angle a under TarvikMath::angleFromXAxis.
  static Vector2 FromAngle(float a);
  // Angle of v under TarvikMath::angleFromXAxis; inverse of FromAngle.
  static float GetAngle(const Vector2& v);

  constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vector2& operator+=(const Vector2& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  constexpr Vector2& operator-=(const Vector2& o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr Vector2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  constexpr bool operator==(const Vector2& o) const = default;
};

constexpr Vector2 operator*(float s, const Vector2& v) { return {v.x * s, v.y * s}; }

// Position and counter-clockwise angle in radians. Rotation is always
// counter-clockwise, whatever the angle convention.
struct XForm2 {
  float x = 0.0f;
  float y = 0.0f;
  float angle = 0.0f;

  constexpr XForm2() = default;
  constexpr XForm2(float x_, float y_, float angle_ = 0.0f) : x(x_), y(y_), angle(angle_) {}
  constexpr XForm2(const Vector2& position, float angle_ = 0.0f)
      : x(position.x), y(position.y), angle(angle_) {}

  constexpr Vector2 GetPosition() const { return {x, y}; }
  constexpr void SetPosition(const Vector2& p) {
    x = p.x;
    y = p.y;
  }

  // The child transform expressed in the parent's space (child first).
  static XForm2 Compose(const XForm2& child, const XForm2& parent);
  // A point given in xf's local space, in world space.
  static Vector2 TransformPoint(const Vector2& p, const XForm2& xf);
  static XForm2 Inverse(const XForm2& xf);

  constexpr bool operator==(const XForm2& o) const = default;
};

// Colour channels nominally 0..1; clamped only when packed for the device.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  // Hue 0..1; h = 1 falls into the last branch (v, p, q).
  static Color FromHSV(float h, float s, float v, float a = 1.0f);
  // Packed A8R8G8B8: each channel clamped, scaled by 255, +0.5, truncated.
  static uint32_t ToDeviceColor(const Color& c);
  // The colour of a packed A8R8G8B8 value: each byte / 255.
  static Color FromDeviceColor(uint32_t argb);

  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr bool operator==(const Color& o) const = default;
};

// A segment between two points.
struct Line2 {
  Vector2 p1;
  Vector2 p2;

  constexpr Line2() = default;
  constexpr Line2(const Vector2& p1_, const Vector2& p2_) : p1(p1_), p2(p2_) {}
  constexpr bool operator==(const Line2& o) const = default;
};

namespace TarvikMath {

// True when the two segments cross or touch (signs of cross products; a
// shared end point or collinear overlap counts).
bool SegmentsIntersect(const Line2& a, const Line2& b);

// a wrapped into [-pi, pi] (one correction after a truncating remainder).
float CapAngle(float a);
constexpr float Saturate(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
// a + (b - a) * Saturate(t).
float Lerp(float a, float b, float t);
Color Lerp(const Color& a, const Color& b, float t);
// Inverse of Lerp: Saturate((x - a) / (b - a)), 0 when a == b.
float Percent(float a, float b, float x);

// Seeds the generator from a millisecond clock reading; 0 becomes 1 (a zero
// state would stay zero for ever).
void SeedRandom(uint32_t clockMs);
// One xorshift32 step (13, 17, 5); returns the new state.
uint32_t NextRandom();
// The next draw as a float in [0, 1] (states >= 0xFFFFFF80 give exactly 1).
float NextRandomUnit();

float RandomBetween(float a, float b);
// True with probability 1/n; n == 0 draws and answers true.
bool RandomChance(int n);
// Integer in [low, high]; the full int range draws any value, high < low
// answers low. Always draws exactly once.
int RandomInt(int low, int high);
// Unit vector at a uniform angle, (cos, sin) under either convention.
Vector2 RandomUnitVector();
// Uniform over the ring between minRadius and radius; radius 0 draws nothing.
Vector2 RandomVector(float radius, float minRadius = 0.0f);
// One factor for all four channels.
Color RandomColor(const Color& c1, const Color& c2);
// Independent factors, drawn in the order alpha, blue, green, red.
Color RandomColorPerChannel(const Color& c1, const Color& c2);

}  // namespace TarvikMath
