// Scripted driving: the real game simulation, headless, starts each leg of
// the built-in world's goal route where the leg begins (with the upgrades
// gathered before it; the escape with the boss just killed), and a simple
// controller made of the game's own input actions drives the real car along
// the route's waypoints: throttle toward the next waypoint, jump when stuck
// or before a ledge's edge, fire at what blocks the way, climb again after a
// fall. A leg that fails names the waypoint where the car stuck; the escape
// must end in the win with the countdown still running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "engine/core/game_timer.h"
#include "game/enemies/boss_enemy.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "tests/player_weapons/player_weapons_fixture.h"
#include "tools/worldgen/world_generator.h"

namespace {

// A waypoint counts as passed within this horizontal distance (and the car
// not far above it), so drops below a waypoint pass once the car is over them.
constexpr float kPassX = 14.0f;
constexpr float kPassAbove = 40.0f;
// Stuck: less than this progress toward the waypoint in a second.
constexpr float kStuckProgress = 8.0f;
constexpr float kCruiseSpeed = 120.0f;
constexpr float kDropSpeed = 60.0f;
// The aim: a point this far ahead of the car, at its height.
constexpr float kAimReach = 120.0f;
// Stuck this long this far below the waypoint: the climb is taken again.
constexpr int kRewindSeconds = 2;
constexpr float kRewindBelow = 60.0f;
// A waypoint with the next one this far straight above it is a take-off;
// the car jumps this far before it.
constexpr float kTakeOffRise = 30.0f;
constexpr float kTakeOffReach = 30.0f;
// An enemy within this distance of the car counts as met.
constexpr float kEnemyNear = 150.0f;

struct Upgrades {
  bool missiles, laser, boosters;
  // The leg starts with the boss killed: its countdown runs and its circle
  // walls are gone, as after the fight; the leg ends at the win.
  bool bossDead = false;
};

class ScriptedDriving : public PlayerWeaponsTest {
 protected:
  Vector2 Car() const { return g_player->GetXFormWorld().GetPosition(); }

  // Every enemy of the world is live (the streaming spawns them around the
  // car as in play); the legs note the ones that came near the car.
  void NoteEnemiesNear(std::set<int>& met) const {
    if (!g_player) return;
    for (GameObject* o : g_objectGroup.GetObjects())
      if (dynamic_cast<GameEnemy*>(o) && !o->IsDestroyed() &&
          (o->GetXFormWorld().GetPosition() - Car()).Length() < kEnemyNear)
        met.insert(o->GetHandle());
  }

  // The boss dies as the fight ends it: its own death starts the countdown
  // and removes the arena's circle walls.
  void KillBoss() {
    BossEnemy* boss = nullptr;
    for (GameObject* o : g_objectGroup.GetObjects())
      if (!o->IsDestroyed() && dynamic_cast<BossEnemy*>(o)) boss = static_cast<BossEnemy*>(o);
    ASSERT_NE(boss, nullptr) << "no live boss at the escape's start";
    boss->Kill();
    ASSERT_TRUE(control->GetSelfDestructTimer().IsSet());
  }

  // The escape's last waypoint lies in the win trigger: the car's touch wins
  // the game and stops the countdown with time to spare ('timeLeft': the
  // countdown before the last step the car drove).
  void ExpectWon(const WorldRoute& route, float timeLeft) {
    for (int i = 0; i < kStepsPerSecond && !control->IsGameWon(); ++i) {
      timeLeft = control->GetSelfDestructTimeLeft();
      Step();
    }
    EXPECT_TRUE(control->IsGameWon()) << "route " << route.name << " ended without touching the win trigger";
    EXPECT_FALSE(control->GetSelfDestructTimer().IsSet());
    EXPECT_GT(timeLeft, 0.0f);
    std::printf("route %-6s won with %.1f s of the countdown left\n", route.name.c_str(),
                static_cast<double>(timeLeft));
  }

  void Drive(const WorldRoute& route, const Upgrades& u, int seconds) {
    const WorldGenPoint first = route.points.front();
    LeaveTitleAt(Vector2(first.x, first.y + 2.0f));
    ASSERT_NE(g_player, nullptr);
    g_player->hasMiningLaser = u.laser;
    g_player->hasJumpBoosters = u.boosters;
    Step(30);
    if (u.bossDead) {
      KillBoss();
      if (HasFatalFailure()) return;
    }
    std::size_t next = 1;
    float bestDistance = 1e9f;
    int sinceProgress = 0;
    int jumpSteps = 0;
    int steps = 0;
    std::set<int> met;
    float countdownLeft = 0.0f;
    float lowestHealth = g_player->health;
    for (int step = 0; step < seconds * kStepsPerSecond && next < route.points.size(); ++step, ++steps) {
      if (!g_player) break;
      if (u.missiles && g_player->missiles < 5) g_player->missiles = 5;
      const Vector2 car = Car();
      const WorldGenPoint target = route.points[next];
      const float dx = target.x - car.x, dy = target.y - car.y;
      // A waypoint with the next one straight above it is a take-off over a
      // ledge's edge: passed at any height above it, since the car leaves
      // from the ledge on the way there (below).
      const bool takeOff = next + 1 < route.points.size() &&
                           route.points[next + 1].y - target.y > kTakeOffRise &&
                           std::fabs(route.points[next + 1].x - target.x) < 5.0f;
      if (std::fabs(dx) < kPassX && (takeOff || dy > -kPassAbove) && dy < kPassAbove) {
        ++next;
        bestDistance = 1e9f;
        sinceProgress = 0;
        continue;
      }
      const float distance = std::hypot(dx, dy);
      if (distance < bestDistance - kStuckProgress) {
        bestDistance = distance;
        sinceProgress = 0;
      } else {
        ++sinceProgress;
      }
      // Fallen from a climb, far below the waypoint and stuck there: take the
      // way up again from the waypoint nearest the car.
      if (sinceProgress > kRewindSeconds * kStepsPerSecond && dy > kRewindBelow) {
        std::size_t nearest = next;
        for (std::size_t k = 1; k < next; ++k)
          if (std::hypot(route.points[k].x - car.x, route.points[k].y - car.y) <
              std::hypot(route.points[nearest].x - car.x, route.points[nearest].y - car.y))
            nearest = k;
        next = nearest;
        bestDistance = 1e9f;
        sinceProgress = 0;
        continue;
      }
      held.clear();
      // Throttle toward the waypoint, easing off above a cruising speed
      // (slower where the way drops, so that the car falls into openings
      // instead of flying over them).
      const float cruise = dy < -kPassAbove ? kDropSpeed : kCruiseSpeed;
      const float vx = g_player->GetVelocity().x;
      if (dx > 4.0f && vx < cruise) Hold(kActionForward);
      if (dx < -4.0f && vx > -cruise) Hold(kActionBack);
      // Close to a waypoint right below: brake so as not to overshoot the drop.
      if (std::fabs(dx) < 30.0f && dy < -kPassAbove) Hold(kActionBrake);
      // Stuck, or the waypoint above: jump (held, boosters burn while held).
      if (sinceProgress > kStepsPerSecond || dy > 30.0f) jumpSteps = 40;
      if (takeOff && std::fabs(dx) < kTakeOffReach && dy < kPassAbove) jumpSteps = 40;
      if (jumpSteps > 0) {
        Hold(kActionJump);
        --jumpSteps;
      }
      // Whatever blocks the way may be a door or rock: aim along the way and shoot it.
      PointCursorAt(car + Vector2(dx > 0 ? kAimReach : -kAimReach, 0.0f));
      if (sinceProgress > kStepsPerSecond / 2) {
        if (step % 20 == 0) Press(u.missiles ? kActionMissile : kActionBlaster);
        if (u.laser) Hold(kActionMiningLaser);
      }
      if (control->GetSelfDestructTimer().IsSet()) countdownLeft = control->GetSelfDestructTimeLeft();
      Step();
      NoteEnemiesNear(met);
      if (g_player) lowestHealth = std::min(lowestHealth, g_player->health);
    }
    held.clear();
    if (u.bossDead) ExpectWon(route, countdownLeft);
    std::printf("route %-6s %s after %5.1f s, %zu enemies met, health at least %.0f\n", route.name.c_str(),
                next < route.points.size() ? "stuck" : "done", static_cast<double>(steps) / kStepsPerSecond,
                met.size(), static_cast<double>(lowestHealth));
    // The enemies met and the falls taken leave the car alive: a death
    // would respawn it and hide where the leg went wrong.
    EXPECT_GT(lowestHealth, 0.0f) << "the car died on route " << route.name;
    if (next < route.points.size()) {
      const Vector2 car = g_player ? Car() : Vector2();
      ADD_FAILURE() << "route " << route.name << " stuck before waypoint " << next << " ("
                    << route.points[next].x << ", " << route.points[next].y << "); the car at (" << car.x << ", "
                    << car.y << ")";
    }
  }
};

const WorldRoute* Route(const WorldBuild& b, const std::string& name) {
  for (const WorldRoute& r : b.routes)
    if (r.name == name) return &r;
  return nullptr;
}

TEST_F(ScriptedDriving, EveryLegReachesItsGoal) {
  const WorldBuild build = GenerateBuiltinWorldBuild();
  struct Leg {
    const char* route;
    Upgrades upgrades;
    int seconds;
  };
  for (const Leg& leg : {Leg{"leg1", {false, false, false}, 60}, Leg{"leg2", {true, false, false}, 60},
                         Leg{"leg3", {true, true, false}, 60}, Leg{"leg4", {true, true, true}, 60},
                         // The escape within half the countdown, as the route check asks.
                         Leg{"escape", {true, true, true, true}, 120}}) {
    SCOPED_TRACE(leg.route);
    const WorldRoute* r = Route(build, leg.route);
    ASSERT_NE(r, nullptr);
    Drive(*r, leg.upgrades, leg.seconds);
    TearDown();
    SetUp();
  }
}

}  // namespace
