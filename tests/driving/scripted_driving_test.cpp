// Scripted driving: the real game simulation, headless, starts each leg of
// the built-in world's goal route where the leg begins (with the upgrades
// gathered before it), and a simple controller made of the game's own input
// actions drives the real car along the route's waypoints: throttle toward
// the next waypoint, jump when stuck, fire at what blocks the way. A leg
// that fails names the waypoint where the car stuck.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "game/game_control.h"
#include "game/player/player.h"
#include "tests/player_weapons/player_weapons_fixture.h"
#include "tools/worldgen/world_generator.h"

namespace {

constexpr int kActionBrake = 48;
constexpr int kActionForward = 49;
constexpr int kActionBack = 50;
constexpr int kActionJump = 51;

// A waypoint counts as passed within this horizontal distance (and the car
// not far above it), so drops below a waypoint pass once the car is over them.
constexpr float kPassX = 14.0f;
constexpr float kPassAbove = 40.0f;
// Stuck: less than this progress toward the waypoint in a second.
constexpr float kStuckProgress = 8.0f;
constexpr int kStepsPerSecond = 58;
constexpr float kCruiseSpeed = 120.0f;
constexpr float kDropSpeed = 60.0f;
// The aim: a point this far ahead of the car, at its height.
constexpr float kAimReach = 120.0f;
// An enemy within this distance of the car counts as met.
constexpr float kEnemyNear = 150.0f;

struct Upgrades {
  bool missiles, laser, boosters;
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

  void Drive(const WorldRoute& route, const Upgrades& u, int seconds) {
    const WorldGenPoint first = route.points.front();
    control->currentSave.savePositionX = first.x;
    control->currentSave.savePositionY = first.y + 2.0f;
    LeaveTitle();
    ASSERT_NE(g_player, nullptr);
    g_player->hasMiningLaser = u.laser;
    g_player->hasJumpBoosters = u.boosters;
    Step(30);
    std::size_t next = 1;
    float bestDistance = 1e9f;
    int sinceProgress = 0;
    int jumpSteps = 0;
    int steps = 0;
    std::set<int> met;
    for (int step = 0; step < seconds * kStepsPerSecond && next < route.points.size(); ++step, ++steps) {
      if (!g_player) break;
      if (u.missiles && g_player->missiles < 5) g_player->missiles = 5;
      const Vector2 car = Car();
      const WorldGenPoint target = route.points[next];
      const float dx = target.x - car.x, dy = target.y - car.y;
      if (std::fabs(dx) < kPassX && dy > -kPassAbove && dy < kPassAbove) {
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
      Step();
      NoteEnemiesNear(met);
    }
    held.clear();
    std::printf("route %-6s %s after %5.1f s, %zu enemies met\n", route.name.c_str(),
                next < route.points.size() ? "stuck" : "done", static_cast<double>(steps) / kStepsPerSecond,
                met.size());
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
                         Leg{"leg3", {true, true, false}, 60}, Leg{"leg4", {true, true, true}, 60}}) {
    SCOPED_TRACE(leg.route);
    const WorldRoute* r = Route(build, leg.route);
    ASSERT_NE(r, nullptr);
    Drive(*r, leg.upgrades, leg.seconds);
    TearDown();
    SetUp();
  }
}

}  // namespace
