// The built-in world's busiest place: one fixed step of the real game with
// the car in the 3 x 3 patch window that holds the most placed records
// (every object there alive), as a fraction of the 17.24 ms step (goal under
// 25 %), beside the step at the new-game start measured in the same run; and
// the lit frame there, the program's whole frame (world, lighting, HUD) at
// 1280 x 720 through the real GL device with the game's own settings, beside
// the same frame unlit and one step of the same run (goal: within the 17.24
// ms step; on a software renderer the shadowed lights alone take longer, so
// the ratio is reported, not gated). Without a display the frame goes
// through the recording device (CPU side only).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "bench/bench_support.h"
#include "engine/control/application.h"
#include "engine/core/game_camera.h"
#include "engine/core/object_group.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "platform/gfx/device.h"
#include "tests/support/booted_game.h"
#include "tests/support/hidden_gl_context.h"
#include "tests/support/player_actions.h"
#include "tools/worldgen/world_generator.h"

namespace {

constexpr double kStepSeconds = 1.0 / 58.0;
constexpr double kStepMs = 1000.0 * kStepSeconds;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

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
  game.LeaveTitleAt(Vector2(at.x, at.y + 2.0f));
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

HiddenGlContext& Gl() {
  static HiddenGlContext gl({kWidth, kHeight, /*noAlphaChannel=*/true});
  return gl;
}

// The booted game moved from its device-less start onto a device of its own:
// the device callbacks run again as the host runs them when a device comes,
// and the destructor puts the device-less state back for the shutdown.
class GameOnDevice {
 public:
  explicit GameOnDevice(bool& gl) {
    OnLostDevice();
    OnDestroyDevice();
    device_ = std::make_unique<gfx::Device>(GlOrRecordingBackend(Gl(), gl), kWidth, kHeight);
    device_->SetAbortOnMisuse(false);
    gfx::SetDevice(device_.get());
    OnCreateDevice({kWidth, kHeight});
    OnResetDevice({kWidth, kHeight});
  }
  ~GameOnDevice() {
    OnLostDevice();
    OnDestroyDevice();
    gfx::SetDevice(nullptr);
    device_.reset();
    OnCreateDevice({kWidth, kHeight});
    OnResetDevice({kWidth, kHeight});
  }
  GameOnDevice(const GameOnDevice&) = delete;
  GameOnDevice& operator=(const GameOnDevice&) = delete;

 private:
  std::unique_ptr<gfx::Device> device_;
};

void BM_WorldLitFrameBusiestWindow(benchmark::State& state) {
  int records = 0;
  const WorldGenPoint at = BusiestWindowPoint(records);
  BenchGame game;
  game.Start();
  // The window's enemies would kill the car within seconds and the frame
  // would show a wreck: the god mode keeps it alive (and fully armed).
  const bool godMode = g_godModeCheat;
  g_godModeCheat = true;
  bool gl = false;
  {
    GameOnDevice onDevice(gl);
    game.LeaveTitleAt(Vector2(at.x, at.y + 2.0f));
    // The brake keeps the car where it was put, on a slope too.
    game.Hold(kActionBrake);
    // Settled, every object of the window awake, and the play view's zoom
    // reached (it widens from a close-up over the first seconds).
    game.Step(400);
    auto frame = [&] {
      OnFrameRender(0.0, static_cast<float>(kStepSeconds));
      if (gl) glFinish();
    };
    // Untimed: uploads, the terrain cache and the light maps' first fill.
    frame();
    frame();
    double lit = 0, unlit = 0, step = 0;
    int dynamicLights = 0, simpleLights = 0;
    for (auto _ : state) {
      constexpr int kRuns = 7;
      g_lightEnable = false;
      unlit = MedianMs(frame, kRuns);
      g_lightEnable = true;
      lit = MedianMs(frame, kRuns);
      // Counted by the last frame's lighting.
      dynamicLights = GameLight::dynamicLightCount;
      simpleLights = GameLight::simpleLightCount;
      step = MedianMs([&] { game.Step(); }, kRuns);
    }
    state.counters["litMs"] = lit;
    state.counters["unlitMs"] = unlit;
    state.counters["stepCostMs"] = step;
    state.counters["lit/step17.24(goal<=1)"] = lit / kStepMs;
    state.counters["dynamicLights"] = dynamicLights;
    state.counters["simpleLights"] = simpleLights;
    state.counters["objects"] = static_cast<double>(g_objectGroup.GetObjectCount());
    state.counters["zoom"] = g_camera ? g_camera->zoom : 0.0f;
    state.counters["records"] = records;
    state.SetLabel(gl ? "GL, busiest window" : "recording device (CPU side only), busiest window");
  }
  g_godModeCheat = godMode;
  game.Stop();
}
BENCHMARK(BM_WorldLitFrameBusiestWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
