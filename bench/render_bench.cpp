// Frame cost of the render core: a clear-only frame, 2000 textured sprites and
// 10000 batched lines, each reported with its draw calls per frame. With a
// display (xvfb-run) the frames go through the real GL 3.3 device and are
// finished with glFinish; without one, through the recording device, which
// measures the CPU side only.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "engine/core/tarvik_math.h"
#include "engine/render/game_render.h"
#include "tests/support/hidden_gl_context.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// One hidden window and GL context for the whole run, when a display exists.
HiddenGlContext& Gl() {
  static HiddenGlContext gl({kWidth, kHeight, /*noAlphaChannel=*/true});
  return gl;
}

struct Frame {
  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;
  bool gl = false;
  GameTextureID sprite = 1;

  explicit Frame(benchmark::State& state) {
    device = std::make_unique<gfx::Device>(GlOrRecordingBackend(Gl(), gl), kWidth, kHeight);
    g_normalMappingEnable = false;
    render = std::make_unique<GameRender>(device.get());
    render->InitDeviceObjects();
    render->LoadTexture("smoke", sprite);
    // World units map 1:1 onto the 1280 x 720 back buffer, centred.
    device->SetTransform(gfx::TransformType::View, gfx::Mat4::Identity());
    device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(kWidth, kHeight, 0.0f, 1.0f));
    state.SetLabel(gl ? "GL" : "recording device (CPU side only)");
  }
  ~Frame() {
    render.reset();
    device.reset();
  }

  template <typename Draw>
  void Run(benchmark::State& state, Draw draw) {
    int calls = 0;
    for (auto _ : state) {
      const int before = device->DrawCallCount();
      device->BeginScene();
      device->Clear(gfx::kClearTarget, 0xFF1A1A1Au);
      draw();
      device->EndScene();
      if (gl) glFinish();
      calls = device->DrawCallCount() - before;
    }
    state.counters["drawCalls"] = calls;
  }
};

void BM_ClearOnlyFrame(benchmark::State& state) {
  Frame f(state);
  f.Run(state, [] {});
}
BENCHMARK(BM_ClearOnlyFrame)->Unit(benchmark::kMillisecond);

void BM_Frame2000Sprites(benchmark::State& state) {
  Frame f(state);
  TarvikMath::SeedRandom(12345);
  std::vector<XForm2> at;
  for (int i = 0; i < 2000; ++i)
    at.emplace_back(TarvikMath::RandomBetween(-600, 600), TarvikMath::RandomBetween(-340, 340),
                    TarvikMath::RandomBetween(-3.1f, 3.1f));
  f.Run(state, [&] {
    for (const XForm2& xf : at) f.render->DrawQuad(xf, Vector2(8, 8), Color(1, 1, 1, 0.8f), f.sprite);
  });
}
BENCHMARK(BM_Frame2000Sprites)->Unit(benchmark::kMillisecond);

void BM_Frame10000Lines(benchmark::State& state) {
  Frame f(state);
  f.Run(state, [&] {
    for (int i = 0; i < 10000; ++i) {
      const float x = static_cast<float>(i % 100) * 12 - 600, y = static_cast<float>(i / 100) * 7 - 350;
      f.render->AddLineVertex(Vector2(x, y), 0xFFFFFFFFu);
      f.render->AddLineVertex(Vector2(x + 10, y + 5), 0xFF00FF00u);
    }
    f.render->FlushLines();
  });
}
BENCHMARK(BM_Frame10000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
