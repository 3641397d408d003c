// The built-in world's busiest place: one fixed step of the real game with
// the car in the 3 x 3 patch window that holds the most placed records
// (every object there alive), as a fraction of the 17.24 ms step (goal under
// 25 %), beside the step at the new-game start measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "game/game_control.h"
#include "game/player/player.h"
#include "tests/support/booted_game.h"
#include "tools/worldgen/world_generator.h"

namespace {

constexpr double kStepSeconds = 1.0 / 58.0;

class BenchGame : public BootedGame {
 public:
  void TestBody() override {}
  void Start() { SetUp(); }
  void Stop() { TearDown(); }
  using BootedGame::control;
  using BootedGame::LeaveTitle;
  using BootedGame::Step;
};

int PatchOf(float c) { return static_cast<int>(std::floor((c + 2560.0f) / 160.0f)); }

// The 3 x 3 patch window that holds the most records, and the point on a
// route (sampled every 5 units) nearest its centre, where the car can stand.
WorldGenPoint BusiestWindowPoint(int& records) {
  const WorldBuild build = GenerateBuiltinWorldBuild();
  int perPatch[32][32] = {};
  for (int i = 0; i < 32 * 32; ++i)
    perPatch[i % 32][i / 32] = static_cast<int>(build.world.patches[static_cast<std::size_t>(i)].stubs.size());
  auto window = [&](int c, int r) {
    int n = 0;
    for (int i = std::max(0, c - 1); i <= std::min(31, c + 1); ++i)
      for (int j = std::max(0, r - 1); j <= std::min(31, r + 1); ++j) n += perPatch[i][j];
    return n;
  };
  int bestC = 0, bestR = 0;
  records = -1;
  for (int c = 0; c < 32; ++c)
    for (int r = 0; r < 32; ++r)
      if (window(c, r) > records) {
        records = window(c, r);
        bestC = c;
        bestR = r;
      }
  const float cx = -2560.0f + 160.0f * (static_cast<float>(bestC) + 0.5f);
  const float cy = -2560.0f + 160.0f * (static_cast<float>(bestR) + 0.5f);
  WorldGenPoint best = build.routes.front().points.front();
  float nearest = 1e9f;
  for (const WorldRoute& route : build.routes) {
    for (std::size_t i = 0; i + 1 < route.points.size(); ++i) {
      const WorldGenPoint a = route.points[i], b = route.points[i + 1];
      const int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 5.0f));
      for (int k = 0; k <= steps; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(steps);
        const WorldGenPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        const float d = std::hypot(p.x - cx, p.y - cy);
        if (d < nearest && PatchOf(p.x) == bestC && PatchOf(p.y) == bestR) {
          nearest = d;
          best = p;
        }
      }
    }
  }
  return best;
}

void RunStep(benchmark::State& state, bool busiest) {
  int records = 0;
  const WorldGenPoint at = busiest ? BusiestWindowPoint(records) : WorldGenPoint{-890.0f, 2099.0f};
  BenchGame game;
  game.Start();
  game.control->currentSave.savePositionX = at.x;
  game.control->currentSave.savePositionY = at.y + 2.0f;
  game.LeaveTitle();
  // Settled, and every object of the window spawned and awake.
  game.Step(120);
  for (auto _ : state) game.Step();
  state.counters["records"] = records;
  state.counters["stepFraction"] =
      benchmark::Counter(kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(busiest ? "busiest window" : "new-game start");
  game.Stop();
}

void BM_WorldStepBusiestWindow(benchmark::State& state) { RunStep(state, true); }
void BM_WorldStepAtStart(benchmark::State& state) { RunStep(state, false); }
BENCHMARK(BM_WorldStepAtStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldStepBusiestWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
