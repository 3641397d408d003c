// Cost of a full pool of 2000 live particles: one fixed step of updates, and
// one colour-pass draw through a recording device. The fixed step is
// 17.24 ms; the goal is under a tenth of it. The counter "stepFraction"
// reports the share of one step.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/control/game_control_base.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "tests/support/recording_backend.h"

namespace {

constexpr double kStepSeconds = 1.0 / 58.0;

bool AlwaysOnScreen(const Vector2&, float) { return true; }

// Ten emitters sharing the whole pool; emission is switched off once full so
// that only integration is measured.
std::vector<GameParticleEmitter*> FillPool(int flags) {
  g_objectGroup.DeleteAll();
  GameParticleEmitter::InitParticlePool();
  std::vector<GameParticleEmitter*> emitters;
  for (int i = 0; i < 10; ++i) {
    ParticleSystemDef d = ParticleSystemDef::Simple(0, Color(1, 1, 1, 1), Color(1, 0.5f, 0, 1), Color(1, 0, 0, 0),
                                                    Color(0, 0, 0, 0), 1e6f, 0.1f, 1.0f, 3.0f, 20.0f, 2.0f, 1e-5f,
                                                    0.0f, 5.0f, 0.5f, 3.1f, 3.1f, flags, 1.0f);
    auto* e = new GameParticleEmitter(d, nullptr, XForm2(static_cast<float>(i * 10), 0, 0));
    e->GetDef().emitInterval = 1.0f / (200.0f * 58.0f);  // 200 in this one step
    e->Update();
    e->GetDef().emitInterval = 0.0f;
    emitters.push_back(e);
  }
  return emitters;
}

void Report(benchmark::State& state) {
  state.counters["stepFraction"] =
      benchmark::Counter(kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParticleStep2000(benchmark::State& state) {
  g_gravity = Vector2(0, -100);
  auto emitters = FillPool(0);
  int live = 0;
  for (GameParticleEmitter* e : emitters) live += e->GetParticleCount();
  for (auto _ : state) {
    for (GameParticleEmitter* e : emitters) e->Update();
  }
  state.counters["particles"] = live;
  Report(state);
  g_objectGroup.DeleteAll();
  g_gravity = Vector2(0, 0);
}
BENCHMARK(BM_ParticleStep2000);

void BM_ParticleRender2000(benchmark::State& state) {
  auto* rec = new RecordingBackend;
  gfx::Device device(std::unique_ptr<gfx::DeviceBackend>(rec), 256, 256);
  device.SetAbortOnMisuse(false);
  GameRender render(&device);
  render.InitDeviceObjects();
  g_render = &render;
  GameParticleEmitter::SetOnScreenTest(AlwaysOnScreen);
  auto emitters = FillPool(0);
  int frame = 0;
  for (auto _ : state) {
    // A new frame each time, so the drawing values are recomputed.
    if (g_gameControl) g_gameControl->renderFrameCount = ++frame;
    for (GameParticleEmitter* e : emitters) e->Render();
    state.PauseTiming();
    rec->ClearRecords();
    state.ResumeTiming();
  }
  Report(state);
  g_objectGroup.DeleteAll();
  GameParticleEmitter::SetOnScreenTest(nullptr);
  g_render = nullptr;
}
BENCHMARK(BM_ParticleRender2000);

}  // namespace
