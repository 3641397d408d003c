// What several benchmarks share: test fixtures outside a test, a control
// whose player stands still at a chosen focus, the frame loop that clears,
// draws, finishes the GL work and counts the frame's draw calls, the game's
// fixed steps timed one an iteration, and the median wall time of a few runs
// for figures measured side by side.
#pragma once

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/core/game_object.h"
#include "engine/core/game_timer.h"
#include "platform/gfx/device.h"
#include "tests/support/booted_game.h"

// A test fixture outside a test: its set-up and tear-down made callable.
template <typename Fixture>
class OutsideTest : public Fixture {
 public:
  void TestBody() override {}
  void Start() { this->SetUp(); }
  void Stop() { this->TearDown(); }
};

// The booted game outside a test.
class BenchGame : public OutsideTest<BootedGame> {
 public:
  using BootedGame::control;
  using BootedGame::Hold;
  using BootedGame::LeaveTitle;
  using BootedGame::LeaveTitleAt;
  using BootedGame::Step;
};

// A control with a still player; the view follows `focus`.
class BenchControl : public GameControlBase {
 public:
  struct Player : GameObject {
    Player() : GameObject(XForm2(), nullptr, false) {}
  };
  GameObject* GetPlayer() override { return &player; }
  Vector2 GetFocusPos() override { return focus; }
  Vector2 GetFocusPosInterpolated() override { return focus; }
  Player player;
  Vector2 focus;
};

// One frame per iteration: clear, draw(), end the scene and, on the GL
// device, wait for the rasteriser. Returns the last frame's draw calls.
template <typename Draw>
int RunBenchFrames(benchmark::State& state, gfx::Device& device, bool gl, Draw draw) {
  int calls = 0;
  for (auto _ : state) {
    const int before = device.DrawCallCount();
    device.BeginScene();
    device.Clear(gfx::kClearTarget, 0xFF1A1A1Au);
    draw();
    device.EndScene();
    if (gl) glFinish();
    calls = device.DrawCallCount() - before;
  }
  return calls;
}

// One fixed step of the running game an iteration, its wall time the
// iteration's (manual time); Report gives the mean and the worst step as
// fractions of the fixed step.
class TimedSteps {
 public:
  void Step(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    g_gameControl->Update(kFixedStep);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total_ += seconds;
    worst_ = std::max(worst_, seconds);
    ++steps_;
  }
  void Report(benchmark::State& state) const {
    if (steps_ == 0) return;
    state.counters["mean_of_step"] = total_ / static_cast<double>(steps_) / kFixedStep;
    state.counters["worst_of_step"] = worst_ / kFixedStep;
  }

 private:
  double total_ = 0.0;
  double worst_ = 0.0;
  long long steps_ = 0;
};

// The median wall time of `runs` calls of f, in milliseconds.
template <typename F>
double MedianMs(F f, int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}
