// Level objects' cost: a screen full of plants (320 plants, a kind-0 floor
// line and a kind-3 ceiling line, one plant per 2 units across the 311-unit
// play view) per fixed step (sway plus 24 persist records over the 160
// plants under the car; goal 1 % of 17.24 ms) and per frame (passes 0 and
// 1, batched stems against one quad per stem measured in the same run; goal
// ratio at most 0.7); the sky per step at night high up (goal 1 %). With a
// display (xvfb-run) frames go through the real GL device.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>

#include "game/level/plant_maker.h"
#include "game/level/sky.h"
#include "tests/level_objects/level_fixture.h"
#include "tests/support/hidden_gl_context.h"

namespace {

constexpr double kStepSeconds = 1.0 / 58.0;
constexpr float kHalfPi = 1.5707963f;

// The level-object test fixture outside a test.
class BenchLevel : public LevelObjectsTest {
 public:
  void TestBody() override {}
  void Start() { SetUp(); }
  void Stop() { TearDown(); }
  using LevelObjectsTest::Floor;
  using LevelObjectsTest::SetView;
  using LevelObjectsTest::Step;
  using LevelObjectsTest::Stub;
  GameControl* Control() { return control.get(); }
};

// A floor at y = 0 with 160 kind-0 plants and a ceiling at y = 60 with 160
// kind-3 plants, both across x -160 .. 160.
struct PlantScene {
  PlantMaker* floor = nullptr;
  PlantMaker* ceiling = nullptr;
  explicit PlantScene(BenchLevel& level) {
    level.Floor(0.0f, 400.0f);
    new LevelTestBody(Vector2(0, 65), Vector2(400, 5), 0.0f);
    floor = static_cast<PlantMaker*>(PlantMaker::Create(BenchLevel::Stub(13, {0, 10}, {15, 160}, "0", kHalfPi)));
    ceiling = static_cast<PlantMaker*>(PlantMaker::Create(BenchLevel::Stub(13, {0, 50}, {15, 160}, "3", -kHalfPi)));
    level.SetView(Vector2(0, 30));
  }
};

void BM_PlantStep(benchmark::State& state) {
  BenchLevel level;
  level.Start();
  {
    PlantScene scene(level);
    ContactPoint touch;
    touch.position = Vector2(0, 1);
    touch.velocity = Vector2(20, 0);
    auto* car = new LevelTestBody(Vector2(0, 300), Vector2(6, 2), 1.0f, GameTeam_Player);
    for (auto _ : state) {
      scene.floor->Update();
      scene.ceiling->Update();
      for (int i = 0; i < 24; ++i) scene.floor->CollisionPersist(car, touch, nullptr, nullptr);
    }
    state.counters["plants"] = static_cast<double>(scene.floor->plants.size() + scene.ceiling->plants.size());
    state.counters["stepFraction"] = benchmark::Counter(
        kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  level.Stop();
}
BENCHMARK(BM_PlantStep)->Unit(benchmark::kMicrosecond);

HiddenGlContext& Gl() {
  static HiddenGlContext gl({1280, 720, /*noAlphaChannel=*/true});
  return gl;
}

// Passes 0 and 1 of the plants on a 1280 x 720 device over the play view;
// arg 0 the makers' own drawing, arg 1 the reference: one quad per stem.
void BM_PlantFrame(benchmark::State& state) {
  BenchLevel level;
  level.Start();
  bool gl = false;
  {
    PlantScene scene(level);
    auto device = std::make_unique<gfx::Device>(GlOrRecordingBackend(Gl(), gl), 1280, 720);
    device->SetAbortOnMisuse(false);
    auto render = std::make_unique<GameRender>(device.get(), [](const Vector2&, float) { return true; });
    render->InitDeviceObjects();
    GameRender* saved = g_render;
    g_render = render.get();
    device->SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(0, -30, 0));
    device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(311.1f, 175.0f, -1000.0f, 1000.0f));
    const bool reference = state.range(0) == 1;
    auto drawReference = [&](PlantMaker* m, float k) {
      for (const Plant& p : m->plants) {
        const XForm2 P(p.x, p.y, p.angle);
        g_render->DrawQuad(XForm2::Compose(XForm2(0.9f * p.length, 0, 0), P), Vector2(p.length, p.width),
                           p.stemColor * k, 0, true);
      }
    };
    int calls = 0;
    for (auto _ : state) {
      const int before = device->DrawCallCount();
      device->BeginScene();
      device->Clear(gfx::kClearTarget, 0xFF1A1A1Au);
      for (RenderPass pass : {RenderPass::Color, RenderPass::Emissive}) {
        gRenderPass = pass;
        if (reference) {
          g_render->BeginEmissive();
          if (pass == RenderPass::Color) drawReference(scene.floor, 1.0f);
          drawReference(scene.ceiling, pass == RenderPass::Color ? 1.0f : 0.6f);
          g_render->EndEmissive();
        } else {
          scene.floor->Render();
          scene.ceiling->Render();
          g_render->FlushTriangles();
        }
      }
      gRenderPass = RenderPass::Color;
      device->EndScene();
      if (gl) glFinish();
      calls = device->DrawCallCount() - before;
    }
    state.counters["drawCalls"] = calls;
    state.counters["frameFraction"] = benchmark::Counter(
        kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(reference ? "one quad per stem, " : "batched stems, ") +
                   (gl ? "GL" : "recording device (CPU side only)"));
    g_render = saved;
    render.reset();
    device.reset();
  }
  level.Stop();
}
BENCHMARK(BM_PlantFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The moon, the cloud system and its star emitters at night high up, one
// fixed step of the object group each.
void BM_SkyStep(benchmark::State& state) {
  BenchLevel level;
  level.Start();
  level.SetView(Vector2(0, 2100));
  level.Control()->runStartTime = GameTimer::gameTime;
  new GameMoon();
  new CloudSystem(Vector2(1, 0.1f));
  level.Step(10);
  for (auto _ : state) level.Step();
  state.counters["stepFraction"] = benchmark::Counter(
      kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  level.Stop();
}
BENCHMARK(BM_SkyStep)->Unit(benchmark::kMicrosecond);

}  // namespace
