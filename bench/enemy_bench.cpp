// One full fixed step of the enemy arena (the game's control, real terrain
// and physics, the camera window over the whole arena) with 100 enemies of
// every kind inside the window around the stand-in player: 15 flying, 10
// metroids, 20 rolling (kinds 0, 1, 2, 3, 5, 7, 8, 9 and a mini-boss), 10
// hanging droppers, 10 jumpers, 5 robots, 5 turrets, 5 seeker spawners, 10
// horizontal bouncers, 5 fire balls and 5 ball bouncers. After a 2 s warm-up
// 580 steps are timed one by one. Counters: stepFraction (mean step over one
// fixed step of 17.24 ms), p95Fraction, and refRatio (mean step over that of
// a reference scene in the same run: 100 plain dynamic circles at the same
// places, each casting one ray at the player per step). Goals: stepFraction
// at most 0.15, p95Fraction at most 0.30, refRatio at most 3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_support.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_types.h"
#include "tests/enemies/enemy_arena.h"

namespace {

constexpr double kFixedStepSeconds = 1.0 / 58.0;
constexpr int kWarmUpSteps = 116;  // 2 s
constexpr int kTimedSteps = 580;

// The arena fixture outside a test.
class BenchArena : public OutsideTest<EnemyArena> {
 public:
  using EnemyArena::AddPlayer;
  using EnemyArena::Step;
};

struct Placement {
  int type;
  const char* text;
  Vector2 at;
};

// Evenly spaced points on a row from x0 to x1, skipping the rock block's
// columns for the rows on the floor.
std::vector<Vector2> Row(int count, float y, float x0, float x1, bool onFloor) {
  std::vector<Vector2> out;
  const float step = count > 1 ? (x1 - x0) / static_cast<float>(count - 1) : 0.0f;
  for (int i = 0; i < count; ++i) {
    float x = x0 + step * static_cast<float>(i);
    if (onFloor && x > 50.0f && x < 110.0f) x = x < 80.0f ? 45.0f : 115.0f;
    out.emplace_back(x, y);
  }
  return out;
}

// Evenly spaced points on a wall from y0 to y1.
std::vector<Vector2> Column(int count, float x, float y0, float y1) {
  std::vector<Vector2> out;
  for (int i = 0; i < count; ++i)
    out.emplace_back(x, y0 + (y1 - y0) * static_cast<float>(i) / static_cast<float>(std::max(count - 1, 1)));
  return out;
}

std::vector<Placement> Scene() {
  std::vector<Placement> out;
  auto add = [&](int type, const std::vector<const char*>& texts, const std::vector<Vector2>& points) {
    for (size_t i = 0; i < points.size(); ++i) out.push_back({type, texts[i % texts.size()], points[i]});
  };
  add(2, {"0", "1"}, Row(15, 70, -125, 125, false));
  add(17, {""}, Row(10, 45, -120, 120, false));
  add(4, {"0", "1", "2", "3", "5", "7", "8", "9"}, Row(19, -114, -130, 130, true));
  add(4, {"4"}, {Vector2(-60, -98)});
  add(12, {"0", "1"}, Row(10, 114, -125, 125, false));
  add(24, {"0", "1"}, Row(10, -112, -125, 125, true));
  add(36, {""}, Row(5, -105, -110, 120, true));
  add(11, {""}, Column(3, -135, 60, 100));
  add(11, {""}, Column(2, 135, 60, 100));
  add(8, {""}, Column(3, -135, -60, 20));
  add(8, {""}, Column(2, 135, -60, 20));
  add(16, {"0", "1", "2"}, Row(10, 20, -120, 120, false));
  add(19, {""}, Row(5, -90, -120, 30, false));
  add(23, {""}, Row(5, 95, -100, 100, false));
  return out;
}

// The reference: a plain dynamic circle that casts one ray at the player.
class RayCircle : public GameObject {
 public:
  explicit RayCircle(const Vector2& at) : GameObject(XForm2(at, 0.0f)) {
    CreatePhysicsBody(XForm2(at, 0.0f));
    ShapeDef def;
    def.SetAsCircle(5.0f);
    def.density = 1.0f;
    AddPhysicsShape(def);
  }
  void Update() override {
    if (g_player && g_physics)
      seen = g_physics->Raycast(GetXFormWorld().GetPosition(), g_player->GetXFormWorld().GetPosition(), nullptr,
                                this, true) != nullptr;
  }
  bool seen = false;
};

struct Timing {
  double mean = 0.0;
  double p95 = 0.0;
  int created = 0;
};

// Runs one scene in a fresh arena; enemies from the registry, or circles.
Timing RunScene(bool enemies) {
  BenchArena arena;
  arena.Start();
  ArenaPlayer* player = arena.AddPlayer(Vector2(0, 0));
  player->SetHasGravity(false);
  Timing t;
  for (const Placement& p : Scene()) {
    if (enemies) {
      GameObjectStub stub = ArenaStub(p.type, p.at, p.text);
      if (stub.GetObjectTypeInfo().Create(stub)) ++t.created;
    } else {
      new RayCircle(p.at);
      ++t.created;
    }
  }
  arena.Step(kWarmUpSteps);
  std::vector<double> times;
  times.reserve(kTimedSteps);
  for (int i = 0; i < kTimedSteps; ++i) {
    const auto start = std::chrono::steady_clock::now();
    arena.Step();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  double sum = 0.0;
  for (double s : times) sum += s;
  t.mean = sum / static_cast<double>(times.size());
  std::sort(times.begin(), times.end());
  t.p95 = times[static_cast<size_t>(0.95 * static_cast<double>(times.size() - 1))];
  arena.Stop();
  return t;
}

void BM_EnemyArenaStep(benchmark::State& state) {
  Timing scene, reference;
  for (auto _ : state) {
    scene = RunScene(true);
    reference = RunScene(false);
  }
  state.counters["enemies"] = scene.created;
  state.counters["stepFraction"] = scene.mean / kFixedStepSeconds;
  state.counters["p95Fraction"] = scene.p95 / kFixedStepSeconds;
  state.counters["refRatio"] = reference.mean > 0.0 ? scene.mean / reference.mean : 0.0;
  state.counters["stepMs"] = scene.mean * 1000.0;
  state.counters["refStepMs"] = reference.mean * 1000.0;
}
BENCHMARK(BM_EnemyArenaStep)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
