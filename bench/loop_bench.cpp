// Baselines of the fixed-step loop: one empty step, and the frame update
// over a sequence of uneven frame times.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/core/game_timer.h"
#include "engine/core/game_input.h"
#include "tests/support/fake_host.h"

namespace {

class BenchControl : public GameControlBase {
 public:
  GameObject* GetPlayer() override { return nullptr; }
};

void BM_EmptyFixedStep(benchmark::State& state) {
  platform::FakeHost host;  // headless: no window system is touched
  g_input = new GameInput();
  {
    BenchControl control;
    for (auto _ : state) control.Step(kFixedStep);
    benchmark::DoNotOptimize(control.stepCount);
  }
  delete g_input;
  g_input = nullptr;
}
BENCHMARK(BM_EmptyFixedStep);

void BM_UpdateOverFrameSequence(benchmark::State& state) {
  // 60 Hz with jitter, an occasional slow frame and a few very fast ones.
  const std::vector<float> frames = {0.0166f, 0.0170f, 0.0161f, 0.0500f, 0.0167f,
                                     0.0020f, 0.0168f, 0.0172f, 0.0165f, 0.1000f};
  platform::FakeHost host;
  g_input = new GameInput();
  {
    BenchControl control;
    for (auto _ : state) {
      for (float dt : frames) control.Update(dt);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
    benchmark::DoNotOptimize(control.stepCount);
  }
  delete g_input;
  g_input = nullptr;
  GameTimer::gameTime = 0;
  GameTimer::realTime = 0;
}
BENCHMARK(BM_UpdateOverFrameSequence);

}  // namespace
