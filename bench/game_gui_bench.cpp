// Cost of the game GUI, each figure beside one fixed step (17.24 ms) as the
// reference: GameGui::Update per step, GameGui::Render in play (vignette,
// HUD texts, dialog), and a static whose text changes every frame (the line
// cache's miss path: one rasterised line and one texture per frame). With
// a display the draws go through the real GL device and are finished with
// glFinish; without one through the recording device (CPU side only).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "engine/control/application.h"
#include "engine/render/dialog_resources.h"
#include "engine/core/game_timer.h"
#include "engine/render/game_render.h"
#include "game/game_control.h"
#include "game/game_gui.h"
#include "tests/support/hidden_gl_context.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kStepMs = 17.24;

HiddenGlContext& Gl() {
  static HiddenGlContext gl({kWidth, kHeight, /*noAlphaChannel=*/true});
  return gl;
}

struct GuiFrame {
  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;
  GameControl* control = nullptr;
  std::unique_ptr<GameGui> gui;
  GameControlBase* savedControl = nullptr;
  bool gl = false;

  explicit GuiFrame(benchmark::State& state) {
    device = std::make_unique<gfx::Device>(GlOrRecordingBackend(Gl(), gl), kWidth, kHeight);
    g_normalMappingEnable = false;
    render = std::make_unique<GameRender>(device.get());
    render->InitDeviceObjects();
    g_render = render.get();
    g_screenWidth = kWidth;
    g_screenHeight = kHeight;
    savedControl = g_gameControl;
    control = new GameControl();
    g_gameControl = control;
    control->titleMode = false;
    gui = std::make_unique<GameGui>();
    gui->Init();
    gui->SetMessage("Your blasters bounce one extra time for each bounce upgrade.");
    control->selfDestructTimer.Set(100);
    state.SetLabel(gl ? "GL" : "recording device (CPU side only)");
  }
  ~GuiFrame() {
    gui.reset();
    g_gameControl = savedControl;
    delete control;
    DialogResourceManager::GetInstance().ReleaseLines();
    g_render = nullptr;
    render.reset();
    device.reset();
  }

  template <typename Draw>
  void RunFrames(benchmark::State& state, Draw draw) {
    state.counters["drawCalls"] = RunBenchFrames(state, *device, gl, draw);
    state.counters["stepFraction"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kStepMs / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
};

void BM_GameGuiUpdatePerStep(benchmark::State& state) {
  GuiFrame f(state);
  for (auto _ : state) {
    GameTimer::gameTime += 17;
    f.gui->Update();
  }
  state.counters["stepFraction"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kStepMs / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GameGuiUpdatePerStep)->Unit(benchmark::kMicrosecond);

void BM_GameGuiRenderInPlay(benchmark::State& state) {
  GuiFrame f(state);
  GameTimer::gameTime += 2000;  // the message line fully shown
  f.gui->Update();
  f.RunFrames(state, [&] { f.gui->Render(0.017f); });
}
BENCHMARK(BM_GameGuiRenderInPlay)->Unit(benchmark::kMillisecond);

void BM_StaticTextChangingEveryFrame(benchmark::State& state) {
  GuiFrame f(state);
  ui::Control* line = f.gui->dialog.GetControl(kGuiEnergy);
  int n = 0;
  char text[64];
  f.RunFrames(state, [&] {
    std::snprintf(text, sizeof text, "ENERGY\u00B7\u00B7%d", n++);
    line->SetText(text);
    f.gui->dialog.Render(0.017f);
  });
}
BENCHMARK(BM_StaticTextChangingEveryFrame)->Unit(benchmark::kMillisecond);

}  // namespace
