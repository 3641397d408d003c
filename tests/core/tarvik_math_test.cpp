/*
 * Pins down the exact numbers of the vector, angle, transform, colour and random helpers, and of
 * the millisecond game timer. The helpers read static state: an angle convention flag and a
 * generator seed, which one fixture saves and restores around a test. Random results are compared
 * with a local copy of the generator, so the count and order of draws are part of what must hold.
 * The timer tests move the static clocks by hand instead of waiting.
 */
#include "engine/core/tarvik_math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "engine/core/game_timer.h"

namespace {

// Independent reference of the generator: xorshift32 (13, 17, 5).
uint32_t Xorshift(uint32_t x) {
  // Zero is a fixed point of these shifts, so a zero state would stay zero for ever. From 1 the
  // steps give 8193, 8193 again (nothing reaches bit 17), then 8193 ^ 262176 = 270369.
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}
// The division by 2^32 is done in double and narrowed last, so the largest states round up to
// exactly 1.0f.
float Unit(uint32_t x) { return static_cast<float>(static_cast<double>(x) / 4294967296.0); }

class MathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both statics outlive a test, so they are saved here and put back in TearDown; otherwise a
    // test that sets the flag or seed would change the results of later ones.
    savedFlag = TarvikMath::angleFromXAxis;
    savedSeed = TarvikMath::randomSeed;
    TarvikMath::angleFromXAxis = false;
  }
  void TearDown() override {
    TarvikMath::angleFromXAxis = savedFlag;
    TarvikMath::randomSeed = savedSeed;
  }
  bool savedFlag = false;
  uint32_t savedSeed = 1;
};

TEST_F(MathTest, CapAngleWrapsOnceInFloat) {
  struct Case {
    float in, out;
  } cases[] = {
      {3.5f, 3.5f - 6.2831855f},
      {-7.0f, -7.0f + 6.2831855f},
      {3.1415927f, 3.1415927f},  // the float pi stays pi
      {-3.1415927f, -3.1415927f},
      {0.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(TarvikMath::CapAngle(c.in), c.out) << c.in;
}

// Lengths up to at least 0.001 count as degenerate: the reported length is 0 and the vector
// becomes (0, 1), so a caller gets a unit vector instead of a division by almost zero.
TEST_F(MathTest, NormaliseDegenerateGivesUp) {
  Vector2 tiny(0.0005f, 0.0f);
  EXPECT_FLOAT_EQ(tiny.NormalizeAndGetLength(), 0.0f);
  EXPECT_EQ(tiny, Vector2(0.0f, 1.0f));
  EXPECT_EQ(Vector2(0.001f, 0.0f).GetNormalized(), Vector2(0.0f, 1.0f));

  Vector2 v(3.0f, 4.0f);
  EXPECT_FLOAT_EQ(v.NormalizeAndGetLength(), 5.0f);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.y, 0.8f);

  Vector2 capped(3.0f, 4.0f);
  capped.CapLength(5.0f);  // not longer: untouched
  EXPECT_EQ(capped, Vector2(3.0f, 4.0f));
  capped.CapLength(2.5f);
  EXPECT_FLOAT_EQ(capped.Length(), 2.5f);
}

TEST_F(MathTest, LerpAndPercentClamp) {
  // An empty range (2 to 2) answers 0 even for a value above it, which avoids dividing by zero.
  EXPECT_FLOAT_EQ(TarvikMath::Percent(2, 2, 5), 0.0f);
  EXPECT_FLOAT_EQ(TarvikMath::Percent(0, 10, 15), 1.0f);
  EXPECT_FLOAT_EQ(TarvikMath::Percent(0, 10, 2.5f), 0.25f);
  EXPECT_FLOAT_EQ(TarvikMath::Lerp(0, 10, -1), 0.0f);
  EXPECT_FLOAT_EQ(TarvikMath::Lerp(0, 10, 2), 10.0f);
  // The clamp is on the fraction, not on the channels: blue and alpha come out at 1.5 and 2.0.
  const Color c = TarvikMath::Lerp(Color(0, 0, 0, 0), Color(1, 2, 3, 4), 0.5f);
  EXPECT_EQ(c, Color(0.5f, 1.0f, 1.5f, 2.0f));
}

// Angles grow counter-clockwise in both conventions and differ in where zero lies: +y with the
// flag off, +x with it on. So (1, 0) reads as -pi/2 or as 0. GetAngle and FromAngle must follow
// the same flag for the round trips to hold.
TEST_F(MathTest, AngleConventionsForBothFlags) {
  constexpr float kHalfPi = 1.5707964f;
  TarvikMath::angleFromXAxis = false;
  Vector2 up = Vector2::FromAngle(0.0f);
  EXPECT_NEAR(up.x, 0.0f, 1e-6f);
  EXPECT_NEAR(up.y, 1.0f, 1e-6f);
  EXPECT_NEAR(Vector2::GetAngle(Vector2(1, 0)), -kHalfPi, 1e-6f);
  EXPECT_NEAR(Vector2::GetAngle(Vector2::FromAngle(0.7f)), 0.7f, 1e-6f);

  TarvikMath::angleFromXAxis = true;
  Vector2 right = Vector2::FromAngle(0.0f);
  EXPECT_NEAR(right.x, 1.0f, 1e-6f);
  EXPECT_NEAR(right.y, 0.0f, 1e-6f);
  EXPECT_NEAR(Vector2::GetAngle(Vector2(1, 0)), 0.0f, 1e-6f);
  EXPECT_NEAR(Vector2::GetAngle(Vector2::FromAngle(-2.0f)), -2.0f, 1e-6f);
}

TEST_F(MathTest, ComposeTakesChildFirstAndInverseUndoes) {
  constexpr float kHalfPi = 1.5707964f;
  const XForm2 parent(10.0f, 0.0f, kHalfPi);
  // The child's (1, 0) is turned by the parent's quarter turn into (0, 1), then moved by (10, 0)
  // to give (10, 1). With the arguments swapped the result would be (11, 0).
  const XForm2 c = XForm2::Compose(XForm2(1.0f, 0.0f, 0.0f), parent);
  EXPECT_NEAR(c.x, 10.0f, 1e-5f);
  EXPECT_NEAR(c.y, 1.0f, 1e-5f);
  EXPECT_NEAR(c.angle, kHalfPi, 1e-6f);

  // The inverse position is the negated offset turned back: (-10, 0) rotated by -pi/2 is (0, 10).
  // Negating the position alone would not undo the parent.
  const XForm2 inv = XForm2::Inverse(parent);
  EXPECT_NEAR(inv.x, 0.0f, 1e-5f);
  EXPECT_NEAR(inv.y, 10.0f, 1e-5f);
  EXPECT_NEAR(inv.angle, -kHalfPi, 1e-6f);

  const XForm2 id = XForm2::Compose(parent, inv);
  EXPECT_NEAR(id.x, 0.0f, 1e-5f);
  EXPECT_NEAR(id.y, 0.0f, 1e-5f);
  EXPECT_NEAR(id.angle, 0.0f, 1e-6f);

  const Vector2 p = XForm2::TransformPoint(Vector2(1, 0), parent);
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.y, 1.0f, 1e-5f);
}

// The packing is alpha, red, green, blue from the top byte down. Channels are clamped to 0..1,
// then rounded: 0.5 * 255 = 127.5 gives 0x80, and 0.1 * 255 = 25.5 gives 0x1A, where truncation
// would give 0x7F and 0x19.
TEST_F(MathTest, ToDeviceColorClampsAndRounds) {
  struct Case {
    Color c;
    uint32_t packed;
  } cases[] = {
      {Color(1.2f, 0.5f, -0.1f, 1.0f), 0xFFFF8000u},
      {Color(0.1f, 0.1f, 0.1f, 1.0f), 0xFF1A1A1Au},
      {Color(0.2f, 0.2f, 0.2f, 1.0f), 0xFF333333u},
      {Color(0.0f, 0.0f, 0.0f, 0.0f), 0x00000000u},
      // A NaN channel (from a degenerate lerp) packs as 0 instead of an undefined cast.
      {Color(std::nanf(""), 1.0f, 1.0f, 1.0f), 0xFF00FFFFu},
  };
  for (const Case& k : cases) EXPECT_EQ(Color::ToDeviceColor(k.c), k.packed) << std::hex << k.packed;
}

TEST_F(MathTest, FromHsvSectors) {
  // h in the middle of each sector with s = 1, v = 1: f = 0.5 so t = q = 0.5, p = 0.
  struct Case {
    float h;
    Color rgb;
  } cases[] = {
      {0.5f / 6, Color(1, 0.5f, 0, 0.3f)}, {1.5f / 6, Color(0.5f, 1, 0, 0.3f)},
      {2.5f / 6, Color(0, 1, 0.5f, 0.3f)}, {3.5f / 6, Color(0, 0.5f, 1, 0.3f)},
      {4.5f / 6, Color(0.5f, 0, 1, 0.3f)}, {5.5f / 6, Color(1, 0, 0.5f, 0.3f)},
      // h = 1 takes the last branch (v, p, q) with f = 0: magenta, not red.
      {1.0f, Color(1, 0, 1, 0.3f)},
  };
  for (const Case& k : cases) {
    const Color c = Color::FromHSV(k.h, 1.0f, 1.0f, 0.3f);
    EXPECT_NEAR(c.r, k.rgb.r, 1e-5f) << k.h;
    EXPECT_NEAR(c.g, k.rgb.g, 1e-5f) << k.h;
    EXPECT_NEAR(c.b, k.rgb.b, 1e-5f) << k.h;
    EXPECT_FLOAT_EQ(c.a, 0.3f);
  }
  // Without saturation the hue drops out and the three channels equal the value, 0.4.
  EXPECT_EQ(Color::FromHSV(0.5f, 0.0f, 0.4f, 0.7f), Color(0.4f, 0.4f, 0.4f, 0.7f));
}

// ---------------------------------------------------------------- random

TEST_F(MathTest, FirstDrawsFromSeedOne) {
  TarvikMath::randomSeed = 1;
  EXPECT_EQ(TarvikMath::NextRandom(), 270369u);
  EXPECT_EQ(TarvikMath::NextRandom(), 67634689u);
  EXPECT_EQ(TarvikMath::NextRandom(), 2647435461u);
}

TEST_F(MathTest, SeedFromZeroClockIsOne) {
  // A zero clock must not become the seed, since the generator would then return 0 for ever.
  TarvikMath::SeedRandom(0);
  EXPECT_EQ(TarvikMath::randomSeed, 1u);
  TarvikMath::SeedRandom(12345);
  EXPECT_EQ(TarvikMath::randomSeed, 12345u);
}

TEST_F(MathTest, RandomVectorOfZeroRadiusDrawsNothing) {
  TarvikMath::randomSeed = 77;
  EXPECT_EQ(TarvikMath::RandomVector(0.0f, 5.0f), Vector2(0.0f, 0.0f));
  // The unchanged seed shows that the early answer leaves the sequence of later draws as it was.
  EXPECT_EQ(TarvikMath::randomSeed, 77u);
}

TEST_F(MathTest, RandomColorPerChannelDrawsAlphaFirst) {
  const uint32_t seed = 0x12345678u;
  // The names follow the draw order: alpha, blue, green, red. Ending on the state r also proves
  // that exactly four draws were made.
  const uint32_t a = Xorshift(seed), b = Xorshift(a), g = Xorshift(b), r = Xorshift(g);
  TarvikMath::randomSeed = seed;
  const Color c = TarvikMath::RandomColorPerChannel(Color(0, 0, 0, 0), Color(1, 1, 1, 1));
  EXPECT_FLOAT_EQ(c.a, Unit(a));
  EXPECT_FLOAT_EQ(c.b, Unit(b));
  EXPECT_FLOAT_EQ(c.g, Unit(g));
  EXPECT_FLOAT_EQ(c.r, Unit(r));
  EXPECT_EQ(TarvikMath::randomSeed, r);
}

TEST_F(MathTest, RandomIntUsesUnsignedRemainder) {
  const uint32_t seed = 0xCAFEBABEu;
  const uint32_t x = Xorshift(seed);
  TarvikMath::randomSeed = seed;
  // Both bounds are included, so the span is 5 - (-5) + 1 = 11.
  EXPECT_EQ(TarvikMath::RandomInt(-5, 5), -5 + static_cast<int>(x % 11u));
  // A state with the top bit set must not give a negative remainder.
  TarvikMath::randomSeed = 1;
  TarvikMath::NextRandom();
  TarvikMath::NextRandom();  // next draw is 2647435461 (> INT_MAX)
  const int v = TarvikMath::RandomInt(0, 9);
  // Unsigned, the remainder is 1. Read as an int the draw would be -1647531835, whose remainder is
  // -5, below the lower bound.
  EXPECT_EQ(v, static_cast<int>(2647435461u % 10u));
}

TEST_F(MathTest, HighStatesGiveUnitOne) {
  // Walk the sequence to a state whose next draw is >= 0xFFFFFF80: its unit
  // value rounds to exactly 1, so RandomBetween returns the upper bound.
  uint32_t seed = 1;
  while (Xorshift(seed) < 0xFFFFFF80u) seed = Xorshift(seed);
  // The loop stops one state early, so that the draw inside RandomBetween is the high one. It ends
  // because this generator passes through all non-zero states.
  TarvikMath::randomSeed = seed;
  EXPECT_EQ(TarvikMath::RandomBetween(2.0f, 7.0f), 7.0f);
}

// Both RandomInt ranges have max - min + 1 equal to 0 in 32 bits, which cannot be a divisor. They
// must still be told apart: the reversed range answers its first argument, the full one the raw
// draw offset from INT_MIN. One draw is used up in each case, so the sequence stays in step.
TEST_F(MathTest, DegenerateRangesDrawOnceAndDoNotCrash) {
  struct Case {
    const char* what;
    int (*draw)();
  } cases[] = {
      {"RandomChance(0)", [] { return TarvikMath::RandomChance(0) ? 1 : 0; }},
      {"RandomInt(INT_MIN, INT_MAX)", [] { return TarvikMath::RandomInt(INT_MIN, INT_MAX); }},
      {"RandomInt(5, 4)", [] { return TarvikMath::RandomInt(5, 4); }},
  };
  for (const Case& c : cases) {
    TarvikMath::randomSeed = 99;
    c.draw();
    EXPECT_EQ(TarvikMath::randomSeed, Xorshift(99)) << c.what;
  }
  TarvikMath::randomSeed = 99;
  EXPECT_TRUE(TarvikMath::RandomChance(0));
  TarvikMath::randomSeed = 99;
  EXPECT_EQ(TarvikMath::RandomInt(5, 4), 5);
  TarvikMath::randomSeed = 99;
  EXPECT_EQ(TarvikMath::RandomInt(INT_MIN, INT_MAX), static_cast<int>(0x80000000u + Xorshift(99)));
}

// ---------------------------------------------------------------- timers

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starting at 5000 ms leaves room for timers whose start is set back in time.
    GameTimer::gameTime = 5000;
    GameTimer::realTime = 5000;
    GameTimer::timeSinceStep = 0.0f;
  }
  void TearDown() override {
    GameTimer::gameTime = 0;
    GameTimer::realTime = 0;
    GameTimer::timeSinceStep = 0.0f;
  }
};

TEST_F(TimerTest, UnsetAnswersZero) {
  GameTimer t;
  // The leftover must not leak into a timer that was never set.
  GameTimer::timeSinceStep = 0.3f;
  EXPECT_EQ(t.GetElapsed(), 0.0f);
  EXPECT_EQ(t.GetTimeLeft(), 0.0f);
  EXPECT_EQ(t.GetPercent(), 0.0f);
  EXPECT_FALSE(t.HasElapsed());
}

TEST_F(TimerTest, StepsAndLeftoverTable) {
  struct Case {
    int steps;
    float leftover;
    float elapsed, left, percent;
    bool done;
  } cases[] = {
      {60, 0.01f, 1.03f, 0.97f, 0.515f, false},
      {118, 0.0f, 2.006f, -0.006f, 1.0f, true},
  };
  for (const Case& c : cases) {
    // The clock goes back for each row, so that one row's steps don't add to the next.
    GameTimer::gameTime = 5000;
    GameTimer::timeSinceStep = 0.0f;
    GameTimer t;
    t.Set(2.0f);
    GameTimer::gameTime += 17 * c.steps;
    GameTimer::timeSinceStep = c.leftover;
    EXPECT_NEAR(t.GetElapsed(), c.elapsed, 1e-5f) << c.steps;
    EXPECT_NEAR(t.GetTimeLeft(), c.left, 1e-5f) << c.steps;
    EXPECT_NEAR(t.GetPercent(), c.percent, 1e-5f) << c.steps;
    EXPECT_EQ(t.HasElapsed(), c.done) << c.steps;
  }
}

TEST_F(TimerTest, SetTruncatesAFloatProduct) {
  GameTimer t;
  t.Set(0.01f);
  EXPECT_EQ(t.duration, 10);  // a double product would give 9
  t.Set(1.0f, 0.5f);
  // The second argument is time already run: the start is 5000 - 500 ms. SetElapsed moves the
  // start in the same way, to 5000 - 250, and keeps the duration.
  EXPECT_EQ(t.startTime, 4500);
  t.SetElapsed(0.25f);
  EXPECT_EQ(t.startTime, 4750);
  EXPECT_EQ(t.duration, 1000);
}

TEST_F(TimerTest, ZeroDurationReadsOneNotNaN) {
  GameTimer t;
  t.Set(0.0f);
  // Elapsed and duration are both 0 here, and 0 / 0 would be NaN.
  EXPECT_EQ(t.GetPercent(), 1.0f);
  EXPECT_TRUE(t.HasElapsed());
  t.SetElapsed(-1.0f);  // started in the future
  EXPECT_EQ(t.GetPercent(), 0.0f);
}

}  // namespace
