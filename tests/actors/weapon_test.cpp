// Weapon timing (fire timer, auto-fire, ammo, spread) and the aim solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/actors/actors_fixture.h"
#include "tests/support/saved_globals.h"

namespace {

GameWeaponDef Def(float period, bool autoFire, float spread = 0.0f) {
  GameWeaponDef d;
  d.firePeriod = period;
  d.autoFire = autoFire;
  d.spread = spread;
  d.speed = 100.0f;
  d.radius = 1.0f;
  return d;
}

class WeaponTest : public ActorsTest {
 protected:
  // Shots fired in each step while `held(step)` pulls the trigger before the
  // weapon's update.
  std::vector<int> ShotsPerStep(CountingWeapon& w, int steps, std::function<bool(int)> held) {
    std::vector<int> shots;
    for (int i = 0; i < steps; ++i) {
      const std::size_t before = w.launches.size();
      if (held(i)) w.PullTrigger();
      w.Update();
      GameTimer::gameTime += kFixedStepMs;
      shots.push_back(static_cast<int>(w.launches.size() - before));
    }
    return shots;
  }
  static std::vector<int> StepsWithShots(const std::vector<int>& shots) {
    std::vector<int> steps;
    for (std::size_t i = 0; i < shots.size(); ++i)
      for (int k = 0; k < shots[i]; ++k) steps.push_back(static_cast<int>(i));
    return steps;
  }
  static int Total(const std::vector<int>& shots) {
    int n = 0;
    for (int s : shots) n += s;
    return n;
  }
  static int Max(const std::vector<int>& shots) {
    int n = 0;
    for (int s : shots) n = std::max(n, s);
    return n;
  }
};

TEST_F(WeaponTest, TimingTable) {
  const auto always = [](int) { return true; };
  struct Case {
    std::string name;
    GameWeaponDef def;
    int ammo;
    int steps;
    int total;      // -1: not checked
    int maxInStep;  // -1: not checked
  };
  const Case cases[] = {
      {"a period of 1/30 held for 58 steps fires 30 shots, never two in one step",
       Def(1.0f / 30.0f, true), -1, 58, 30, 1},
      {"a period of 0.005 fires up to four shots in one step", Def(0.005f, true), -1, 58, -1, 4},
      {"a period of 0 is cut at 64 shots per update instead of looping for ever", Def(0.0f, true),
       -1, 3, 3 * GameWeapon::kMaxShotsPerUpdate, GameWeapon::kMaxShotsPerUpdate},
      {"a weapon without auto-fire held for 60 steps fires once", Def(0.2f, false), -1, 60, 1, 1},
      {"ammo 0 never fires", Def(0.2f, true), 0, 60, 0, 0},
      {"ammo 3 fires three times and stops", Def(0.2f, true), 3, 200, 3, 1},
      {"ammo -1 never runs out: 14 shots in 151 steps", Def(0.2f, true), -1, 151, 14, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Target* owner = new Target(Vector2());
    CountingWeapon* w = new CountingWeapon(owner, c.def);
    w->ammo = c.ammo;
    const std::vector<int> shots = ShotsPerStep(*w, c.steps, always);
    if (c.total >= 0) {
      EXPECT_EQ(Total(shots), c.total);
    }
    if (c.maxInStep >= 0) {
      EXPECT_EQ(Max(shots), c.maxInStep);
    }
    if (c.ammo > 0) {
      EXPECT_EQ(w->ammo, 0);
    }
    if (c.ammo < 0) {
      EXPECT_EQ(w->ammo, c.ammo);
    }
    owner->Destroy();
  }
}

// The cold blaster's rhythm: a shot every 0.2 s banks the remainder of the
// period, so the gaps alternate between 11 and 12 steps.
TEST_F(WeaponTest, AutoFireAtTwoTenthsKeepsTheRemainder) {
  Target* owner = new Target(Vector2());
  CountingWeapon* w = new CountingWeapon(owner, Def(0.2f, true));
  const std::vector<int> steps = StepsWithShots(ShotsPerStep(*w, 151, [](int) { return true; }));
  const int expected[] = {0, 11, 23, 34, 46, 58, 69, 81, 92, 104, 116, 127, 139, 150};
  ASSERT_EQ(steps.size(), std::size(expected));
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], expected[i], 1) << i;
}

// Without auto-fire a press fires once. A new press fires only when it
// starts with the timer back at 0 (0.5 s: about 29 steps); a press that
// starts too early never fires, however long it is held.
TEST_F(WeaponTest, SingleShotNeedsAFreshPressAfterThePeriod) {
  Target* owner = new Target(Vector2());
  CountingWeapon* w = new CountingWeapon(owner, Def(0.5f, false));
  const std::vector<int> steps = StepsWithShots(
      ShotsPerStep(*w, 60, [](int i) { return i == 0 || (i >= 2 && i < 35) || i >= 36; }));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0], 0);
  EXPECT_EQ(steps[1], 36);
}

// An idle weapon fires at once when pulled, whether the owner pulls before
// or after the group updates the weapon (then one step later).
TEST_F(WeaponTest, EitherUpdateOrderFires) {
  for (bool pullFirst : {true, false}) {
    SCOPED_TRACE(pullFirst ? "owner pulls before the weapon's update"
                           : "owner pulls after the weapon's update");
    Target* owner = new Target(Vector2());
    CountingWeapon* w = new CountingWeapon(owner, Def(0.2f, true));
    int firstShot = -1;
    for (int i = 0; i < 60; ++i) {
      if (pullFirst) w->PullTrigger();
      w->Update();
      if (!pullFirst) w->PullTrigger();
      GameTimer::gameTime += kFixedStepMs;
      if (firstShot < 0 && !w->launches.empty()) firstShot = i;
    }
    EXPECT_EQ(firstShot, pullFirst ? 0 : 1);
    EXPECT_NEAR(static_cast<int>(w->launches.size()), 6, 1);
    owner->Destroy();
  }
}

// OnTriggerReleased runs once, in the first update after the last pulled
// step, and again after each later press; never while the trigger is held.
class ReleaseCountingWeapon : public CountingWeapon {
 public:
  using CountingWeapon::CountingWeapon;
  void OnTriggerReleased() override { releasedAt.push_back(step); }
  std::vector<int> releasedAt;
  int step = 0;
};

TEST_F(WeaponTest, TriggerReleaseIsNoticedOncePerPress) {
  Target* owner = new Target(Vector2());
  ReleaseCountingWeapon* w = new ReleaseCountingWeapon(owner, Def(0.2f, true));
  for (int i = 0; i < 20; ++i) {
    w->step = i;
    if ((i >= 2 && i < 6) || i == 10) w->PullTrigger();  // held 2-5, then one step at 10
    w->Update();
    GameTimer::gameTime += kFixedStepMs;
  }
  EXPECT_EQ(w->releasedAt, (std::vector<int>{6, 11}));
}

// Each shot puts the muzzle effect at the muzzle, a child of the weapon.
TEST_F(WeaponTest, EachShotMakesAMuzzleEffectAtTheMuzzle) {
  const ParticleSystemDef flash(0, Color(1, 1, 1, 1), Color(1, 1, 1, 1), Color(1, 1, 1, 0),
                                Color(1, 1, 1, 0), 0.1f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.02f, 0.1f,
                                0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f);
  GameWeaponDef def = Def(0.2f, true);
  def.muzzleEffect = &flash;
  Target* owner = new Target(Vector2());
  GameWeapon* w = new GameWeapon(XForm2(), owner, def, XForm2(4, 1, 0));
  int shots = 0;
  for (int i = 0; i < 3; ++i) {
    const int mark = GameObject::nextHandle;
    w->PullTrigger();
    w->Update();
    GameTimer::gameTime += 250;  // past the period: one shot each time
    int effects = 0;
    for (GameObject* child : w->GetChildren()) {
      if (!child->IsParticleEmitter() || child->GetHandle() < mark) continue;
      ++effects;
      EXPECT_EQ(child->GetXFormLocal().GetPosition(), Vector2(4, 1));
    }
    // Each shot launches one projectile and one effect, both new.
    shots += effects;
    w->fireTimer = 0.0f;
  }
  EXPECT_EQ(shots, 3);
}

// One draw of the generator per shot, within +-spread of the weapon's angle.
TEST_F(WeaponTest, SpreadIsOneDrawWithinTheHalfAngle) {
  Target* owner = new Target(Vector2());
  owner->SetXFormLocal(XForm2(0.0f, 0.0f, 0.3f));
  CountingWeapon* w = new CountingWeapon(owner, Def(0.0f, false, 0.2f));
  owner->UpdateTransforms();
  for (int i = 0; i < 50; ++i) {
    uint32_t replay = TarvikMath::randomSeed;
    const uint32_t saved = TarvikMath::randomSeed;
    TarvikMath::randomSeed = replay;
    const float expectedOffset = TarvikMath::RandomBetween(-0.2f, 0.2f);
    replay = TarvikMath::randomSeed;
    TarvikMath::randomSeed = saved;

    w->triggerWasHeld = false;
    w->fireTimer = 0.0f;
    ASSERT_TRUE(w->TryToFire());
    EXPECT_EQ(TarvikMath::randomSeed, replay) << "exactly one draw";
    const float angle = w->launches.back().angle;
    EXPECT_FLOAT_EQ(angle, 0.3f + expectedOffset);
    EXPECT_LE(std::fabs(angle - 0.3f), 0.2f + 1e-6f);
  }
}

// ---------------------------------------------------------------- aiming

class AimTest : public ActorsTest {
 protected:
  void SetUp() override {
    ActorsTest::SetUp();
    g_gravity = Vector2(0.0f, -130.0f);
  }
};

// Reference solution in double, angle 0 along +x and gravity straight down.
double FlatElevation(double v, double g, double x, double y, bool lob) {
  const double w = v * v;
  const double s = std::sqrt(w * w - g * (g * x * x + 2 * y * w));
  return std::atan((w + (lob ? s : -s)) / (g * x));
}

TEST_F(AimTest, BallisticSolutions) {
  float lob = 7.0f, flat = 7.0f;
  EXPECT_FALSE(GameWeapon::GetBallisticAngles(10, 10, 20, 0, lob, flat))
      << "100^2 - 10 (10 x 20^2) is negative";
  EXPECT_EQ(lob, 7.0f);
  EXPECT_FALSE(GameWeapon::GetBallisticAngles(100, 10, 0, 20, lob, flat)) << "g x = 0";
  // Both arcs to a level target 100 to the right, as angles from straight up
  // (to the right is negative): the lob 1.0077 above the horizon, the flat
  // one 0.5631; to the left the same arcs mirrored.
  ASSERT_TRUE(GameWeapon::GetBallisticAngles(120, 130, 100, 0, lob, flat));
  EXPECT_NEAR(lob, 1.0077 - 3.14159265 / 2, 1e-4);
  EXPECT_NEAR(flat, 0.5631 - 3.14159265 / 2, 1e-4);
  ASSERT_TRUE(GameWeapon::GetBallisticAngles(120, 130, -100, 0, lob, flat));
  EXPECT_NEAR(lob, 3.14159265 / 2 - 1.0077, 1e-4);
  EXPECT_NEAR(flat, 3.14159265 / 2 - 0.5631, 1e-4);

  struct Case {
    std::string name;
    bool fromXAxis;
    Vector2 to;
    double expected;
  };
  const double flatRight = FlatElevation(120, 130, 100, 0, false);  // 0.5631
  const double pi = 3.14159265358979;
  const Case cases[] = {
      {"level target to the right: the flat elevation, nearer the direct line", true, {100, 0},
       flatRight},
      {"level target to the left: pi minus the flat elevation", true, {-100, 0}, pi - flatRight},
      {"angle 0 pointing up: the same arc a quarter turn back", false, {100, 0},
       flatRight - pi / 2},
  };
  // Only the offset between shooter and target counts: the same cases with
  // both moved away from the origin give the same angles.
  const Vector2 shooters[] = {{0, 0}, {-890, 2099}, {1500, -700}};
  for (const Vector2& from : shooters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " from (" + std::to_string(from.x) + ", " + std::to_string(from.y) + ")");
      TarvikMath::angleFromXAxis = c.fromXAxis;
      float angle = 99.0f;
      ASSERT_TRUE(GameWeapon::GetAimAngle(from, from + c.to, 120.0f, angle));
      EXPECT_NEAR(angle, c.expected, 1e-4);
      // The solution really lands on the target.
      const Vector2 dir = Vector2::FromAngle(angle);
      const double t = c.to.x / (120.0 * dir.x);
      EXPECT_NEAR(120.0 * dir.y * t - 0.5 * 130.0 * t * t, c.to.y, 0.05);
    }
  }
  // Gravity turned a quarter to the left (pulling toward -x): the same arc
  // to the same target in the turned frame, turned back.
  TarvikMath::angleFromXAxis = true;
  g_gravity = Vector2(-130.0f, 0.0f);
  for (const Vector2& from : shooters) {
    SCOPED_TRACE("gravity toward -x");
    float angle = 99.0f;
    ASSERT_TRUE(GameWeapon::GetAimAngle(from, from + Vector2(0, -100), 120.0f, angle));
    EXPECT_NEAR(angle, flatRight - pi / 2, 1e-4);
  }
  g_gravity = Vector2(0.0f, -130.0f);
  EXPECT_NEAR(flatRight, 0.5631, 1e-4);
  EXPECT_NEAR(FlatElevation(120, 130, 100, 0, true), 1.0077, 1e-4);
}

// Under gravity that does not point down (along -x, up, slanted, or toward
// the centre of a circular planet) the aim lands on targets off the gravity
// axis, where a wrong turn of the frame would miss: the shot, flown under
// the gravity at the shooter, passes the target, and of the two arcs it is
// the one nearer the direct line. The reference solves in the frame built
// from the gravity vector itself rather than from angles.
TEST_F(AimTest, TurnedGravityHitsTargetsOffItsAxis) {
  SavedGlobals saved;
  saved.SaveAll(g_gravity, g_isCircularPlanet, g_planetRadius, g_planetGravityConstant);
  constexpr float kSpeed = 120.0f;
  // A pull of 130 at 300 from the planet's centre.
  constexpr float kPlanetConstant = 130.0f * 300.0f * 300.0f;
  struct Case {
    std::string name;
    bool fromXAxis;
    bool planet;
    Vector2 gravity;  // uniform gravity (without the planet)
    Vector2 from;
    Vector2 to;  // offset from the shooter
  };
  std::vector<Case> cases;
  const Vector2 offsets[] = {{30, -40}, {-45, 30}, {40, 25}, {-20, -45}};
  for (bool fromXAxis : {true, false}) {
    const std::string convention = fromXAxis ? "angle 0 along +x" : "angle 0 up";
    for (const Vector2& to : offsets) {
      const std::string target = " to (" + std::to_string(to.x) + ", " + std::to_string(to.y) + ")";
      cases.push_back({convention + ", gravity toward -x" + target, fromXAxis, false, {-130, 0}, {100, 50}, to});
      cases.push_back({convention + ", gravity toward +x" + target, fromXAxis, false, {130, 0}, {0, 0}, to});
      cases.push_back({convention + ", gravity up" + target, fromXAxis, false, {0, 130}, {-890, 2099}, to});
      cases.push_back({convention + ", gravity slanted" + target, fromXAxis, false, {-70, -110}, {0, 0}, to});
      cases.push_back({convention + ", planet, shooter on its right" + target, fromXAxis, true, {}, {300, 0}, to});
      cases.push_back({convention + ", planet, shooter below it" + target, fromXAxis, true, {}, {0, -300}, to});
      cases.push_back({convention + ", planet, shooter up and left" + target, fromXAxis, true, {}, {-212, 212}, to});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TarvikMath::angleFromXAxis = c.fromXAxis;
    g_isCircularPlanet = c.planet;
    g_planetRadius = 150.0f;
    g_planetGravityConstant = kPlanetConstant;
    g_gravity = c.gravity;
    const Vector2 g = GamePhysics::GetGravity(c.from);
    ASSERT_NEAR(g.Length(), 130.0f, 1.0f);

    // Reference: both arcs in the frame whose "up" is against gravity.
    const double G = g.Length();
    const double ux = -g.x / G, uy = -g.y / G;  // up
    const double rx = uy, ry = -ux;              // right of up
    const double dx = c.to.x * rx + c.to.y * ry, dy = c.to.x * ux + c.to.y * uy;
    const double w = double(kSpeed) * kSpeed;
    const double disc = w * w - G * (G * dx * dx + 2 * dy * w);
    ASSERT_GT(disc, 0.0) << "the case must be in reach";
    const double side = dx > 0 ? 1.0 : -1.0;
    const double dist = std::hypot(c.to.x, c.to.y);
    double best[2] = {0, 0};
    double bestOff = 10.0;
    for (double sign : {1.0, -1.0}) {
      const double e = std::atan((w + sign * std::sqrt(disc)) / (G * std::fabs(dx)));
      const double vx = std::cos(e) * side * rx + std::sin(e) * ux;
      const double vy = std::cos(e) * side * ry + std::sin(e) * uy;
      const double off = std::acos(std::clamp((vx * c.to.x + vy * c.to.y) / dist, -1.0, 1.0));
      if (off < bestOff) {
        bestOff = off;
        best[0] = vx;
        best[1] = vy;
      }
    }

    float angle = 99.0f;
    ASSERT_TRUE(GameWeapon::GetAimAngle(c.from, c.from + c.to, kSpeed, angle));
    const Vector2 dir = Vector2::FromAngle(angle);
    EXPECT_NEAR(dir.x, best[0], 1e-3) << "the arc nearer the direct line";
    EXPECT_NEAR(dir.y, best[1], 1e-3) << "the arc nearer the direct line";
    // Flown under the gravity at the shooter, the shot passes the target.
    double nearest = 1e9;
    for (double t = 0.0; t < 6.0; t += 0.0005) {
      const double px = kSpeed * dir.x * t + 0.5 * g.x * t * t;
      const double py = kSpeed * dir.y * t + 0.5 * g.y * t * t;
      nearest = std::min(nearest, std::hypot(px - c.to.x, py - c.to.y));
    }
    EXPECT_LT(nearest, 0.2) << "the shot misses the target";
  }
}

TEST_F(AimTest, UnreachableTargetsLeaveTheAngleUntouched) {
  struct Case {
    std::string name;
    Vector2 to;
    float speed;
    Vector2 gravity;
  };
  const Case cases[] = {
      {"straight above", {0, 50}, 120.0f, {0, -130}},
      {"too far for the speed", {1000, 0}, 120.0f, {0, -130}},
      {"no gravity: g x = 0", {100, 0}, 120.0f, {0, 0}},
      {"speed 0", {100, 0}, 0.0f, {0, -130}},
  };
  const Vector2 shooters[] = {{0, 0}, {-890, 2099}};
  for (const Vector2& from : shooters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " from (" + std::to_string(from.x) + ", " + std::to_string(from.y) + ")");
      g_gravity = c.gravity;
      float angle = 42.0f;
      EXPECT_FALSE(GameWeapon::GetAimAngle(from, from + c.to, c.speed, angle));
      EXPECT_EQ(angle, 42.0f);
    }
  }
}

// Two prediction iterations: t1 = |T - P| / v, t2 = |T - P + rel t1| / v,
// aim at T + rel t2. A third iteration would give a different point.
TEST_F(AimTest, PredictionUsesExactlyTwoIterations) {
  Target* shooter = new Target(Vector2(0, 0));
  GiveBox(shooter, 1, 1, 1);
  Target* player = new Target(Vector2(80, 0));
  GiveBox(player, 1, 1, 1);
  player->SetVelocity(Vector2(20, 80));
  shooter->SetVelocity(Vector2(-20, 0));
  const float speed = 200.0f;

  float angle = 0.0f;
  EXPECT_FALSE(GameWeapon::GetAimAngleToPlayer(shooter, speed, angle)) << "no player yet";
  control->player = player;
  ASSERT_TRUE(GameWeapon::GetAimAngleToPlayer(shooter, speed, angle));

  const Vector2 rel = Vector2(40, 80);
  const Vector2 T(80, 0);
  auto predicted = [&](int iterations) {
    float t = 0.0f;
    for (int i = 0; i < iterations; ++i) t = (T + rel * t).Length() / speed;
    return T + rel * t;
  };
  float expected = 0.0f, third = 0.0f;
  ASSERT_TRUE(GameWeapon::GetAimAngle(Vector2(0, 0), predicted(2), speed, expected));
  ASSERT_TRUE(GameWeapon::GetAimAngle(Vector2(0, 0), predicted(3), speed, third));
  EXPECT_FLOAT_EQ(angle, expected);
  EXPECT_GT(std::fabs(third - expected), 1e-3f) << "the case must tell the iterations apart";

  // The shooter's own drift: aim at point - V t.
  const Vector2 point(80, 10);
  const Vector2 v(-20, 0);
  float t = 0.0f;
  for (int i = 0; i < 2; ++i) t = (point - v * t).Length() / speed;
  ASSERT_TRUE(GameWeapon::GetAimAngleToPoint(shooter, point, speed, angle));
  ASSERT_TRUE(GameWeapon::GetAimAngle(Vector2(0, 0), point - v * t, speed, expected));
  EXPECT_FLOAT_EQ(angle, expected);
}

}  // namespace
