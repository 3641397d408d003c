// Frame cost of the render core: a clear-only frame, 2000 textured sprites and
// 10000 batched lines, each reported with its draw calls per frame. With a
// display (xvfb-run) the frames go through the real GL 3.3 device and are
// finished with glFinish; without one, through the recording device, which
// measures the CPU side only.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "bench/bench_support.h"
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
    // Four sprite textures, as four particle effects would use.
    const char* const kSprites[4] = {"smoke", "spark", "debris", "pickup"};
    for (int i = 0; i < 4; ++i) {
      const unsigned char px[4] = {static_cast<unsigned char>(60 * i), 200, 120, 255};
      render->diffuseTextures[10 + i].texture = device->CreateTexture(1, 1, px);
      render->diffuseTextures[10 + i].name = kSprites[i];
    }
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
    state.counters["drawCalls"] = RunBenchFrames(state, *device, gl, draw);
  }
};

void BM_ClearOnlyFrame(benchmark::State& state) {
  Frame f(state);
  f.Run(state, [] {});
}
BENCHMARK(BM_ClearOnlyFrame)->Unit(benchmark::kMillisecond);

// 2000 sprites over four textures, each texture's 500 drawn in a row as an
// effect draws its particles; argument 1 batches them (the render core's
// default), 0 draws each sprite on its own (the reference).
void BM_Frame2000Sprites(benchmark::State& state) {
  Frame f(state);
  f.render->batchQuads = state.range(0) != 0;
  TarvikMath::SeedRandom(12345);
  std::vector<XForm2> at;
  for (int i = 0; i < 2000; ++i)
    at.emplace_back(TarvikMath::RandomBetween(-600, 600), TarvikMath::RandomBetween(-340, 340),
                    TarvikMath::RandomBetween(-3.1f, 3.1f));
  f.Run(state, [&] {
    for (int i = 0; i < 2000; ++i) f.render->DrawQuad(at[i], Vector2(8, 8), Color(1, 1, 1, 0.8f), 10 + i / 500);
    f.render->FlushQuads();
  });
}
BENCHMARK(BM_Frame2000Sprites)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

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
