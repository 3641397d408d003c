// Level objects' cost: a screen full of plants (320 plants, a kind-0 floor
// line and a kind-3 ceiling line, one plant per 2 units across the 311-unit
// play view) per fixed step (sway plus 24 persist records over the 160
// plants under the car; goal 1 % of 17.24 ms) and per frame (passes 0 and
// 1, batched stems against one quad per stem measured in the same run; goal
// ratio at most 0.7); the sky at night high up per step (goal 1 %), the step
// that builds the clouds (goal 5 %) and per frame against the same sprites
// drawn straight through the render core (goal ratio at most 1.2); a mix of
// level props on screen per step (goal 1 %) and per frame, passes 0-2 (goal
// 10 %). With a display (xvfb-run) frames go through the real GL device.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "game/level/ambience.h"
#include "game/level/door.h"
#include "game/level/plant_maker.h"
#include "game/level/props.h"
#include "game/level/sky.h"
#include "tests/level_objects/level_fixture.h"
#include "tests/support/game_control_access.h"
#include "tests/support/hidden_gl_render.h"

namespace {

constexpr double kStepSeconds = 1.0 / 58.0;
constexpr float kHalfPi = 1.5707963f;

// The level-object test fixture outside a test.
class BenchLevel : public OutsideTest<LevelObjectsTest> {
 public:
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
    auto core = GlOrRecordingRender(Gl(), 1280, 720, gl, EverythingOnScreen);
    gfx::Device* device = core->device.get();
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
    core.reset();
  }
  level.Stop();
}
BENCHMARK(BM_PlantFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);


// A real device of the play view's size over a view centred at `centre`, the
// game's textures loaded; g_render points at it while alive.
struct FrameDevice {
  bool gl = false;
  std::unique_ptr<SwappedRender> core;
  gfx::Device* device = nullptr;  // owned by core
  FrameDevice(BenchLevel& level, const Vector2& centre) {
    core = GlOrRecordingRender(Gl(), 1280, 720, gl, EverythingOnScreen);
    device = core->device.get();
    level.Control()->LoadTextures();
    device->SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(-centre.x, -centre.y, 0));
    device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(311.1f, 175.0f, -1000.0f, 1000.0f));
  }
  ~FrameDevice() { core.reset(); }
  // One frame of the passes; returns its draw calls.
  template <typename Draw>
  int Frame(std::initializer_list<RenderPass> passes, Draw draw) {
    const int before = device->DrawCallCount();
    device->BeginScene();
    device->Clear(gfx::kClearTarget, 0xFF1A1A1Au);
    for (RenderPass pass : passes) {
      gRenderPass = pass;
      draw();
    }
    gRenderPass = RenderPass::Color;
    device->EndScene();
    if (gl) glFinish();
    return device->DrawCallCount() - before;
  }
};

// The sky scene: moon and clouds at night high up, after a few steps.
void BuildSky(BenchLevel& level) {
  level.SetView(Vector2(0, 2100));
  ControlState(*level.Control()).runStartTime = GameTimer::gameTime;
  new GameMoon();
  new CloudSystem(Vector2(1, 0.1f));
  level.Step(10);
}

// The moon, the cloud system and its star emitters at night high up, one
// fixed step of the object group each.
void BM_SkyStep(benchmark::State& state) {
  BenchLevel level;
  level.Start();
  BuildSky(level);
  for (auto _ : state) level.Step();
  state.counters["stepFraction"] = benchmark::Counter(
      kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  level.Stop();
}
BENCHMARK(BM_SkyStep)->Unit(benchmark::kMicrosecond);

// The step that builds the cloud system: four clouds, each warmed up 20 s.
void BM_CloudSystemBuild(benchmark::State& state) {
  BenchLevel level;
  level.Start();
  level.SetView(Vector2(0, 2100));
  for (auto _ : state) {
    auto* clouds = new CloudSystem(Vector2(1, 0.1f));
    state.PauseTiming();
    clouds->Destroy();
    for (const CloudSystem::Cloud& c : clouds->clouds) {
      if (GameObject* o = g_objectGroup.GetObjectFromHandle(c.emitterHandle)) o->Destroy();
    }
    g_objectGroup.DeleteDestroyed();
    state.ResumeTiming();
  }
  state.counters["stepFraction"] = benchmark::Counter(
      kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  level.Stop();
}
BENCHMARK(BM_CloudSystemBuild)->Unit(benchmark::kMicrosecond);

// One sprite as an emitter or the moon draws it.
struct Sprite {
  XForm2 xf;
  Vector2 half;
  Color color;
  int texture = 0;
  bool additive = false;
  bool glowing = false;
};

// What the sky's objects draw in the current pass, as plain sprites: the
// moon's four quads (halo and disc of moon and sun) and every visible
// particle of the emitters, with their blends.
std::vector<Sprite> SkySprites() {
  std::vector<Sprite> out;
  for (GameObject* o : g_objectGroup.GetRenderList()) {
    if (auto* moon = dynamic_cast<GameMoon*>(o)) {
      const Vector2 u(moon->GetXFormLocal().x, moon->GetXFormLocal().y);
      const float angle = moon->GetXFormLocal().angle;
      const XForm2 P = g_camera->GetInterpolatedXForm();
      const SkyValues sky = ComputeSky(0.0f, 0.0f, g_gameControl->GetFocusPosInterpolated().y);
      const float V = sky.visibility, r = moon->orbitRadius;
      const float M = TarvikMath::Percent(-0.3f, 0.1f, u.y), S = TarvikMath::Percent(-0.3f, 0.1f, -u.y), K = 0.5f * S;
      const XForm2 m = XForm2::Compose(XForm2(r * u.x, r * u.y - 60.0f, angle), P);
      const XForm2 sun = XForm2::Compose(XForm2(-r * u.x, -r * u.y - 60.0f, angle), P);
      out.push_back({m, Vector2(125, 125), Color(1, 1, 1, 0.16f * V * M), 72, true, true});
      out.push_back({m, Vector2(25, 25), Color(1, 1, 1, M * V), 70, false, true});
      out.push_back({sun, Vector2(175, 175), Color(K, K, 0.9f * K, K * V), 72, true, true});
      out.push_back({sun, Vector2(25, 25), Color(S, S, 0.9f * S, S * V), 71, true, true});
    } else if (auto* e = dynamic_cast<GameParticleEmitter*>(o)) {
      const bool additive = (e->GetDef().flags & ParticleFlag_Additive) != 0;
      for (const GameParticle* p : e->GetParticles()) {
        if (!p->cachedVisible) continue;
        out.push_back({XForm2(p->cachedPosition, p->cachedAngle), Vector2(p->cachedSize, p->cachedSize),
                       p->cachedColor, e->GetDef().textureId, additive, additive});
      }
    }
  }
  return out;
}

void DrawSprites(const std::vector<Sprite>& sprites) {
  for (const Sprite& s : sprites) {
    if (s.glowing) g_render->BeginEmissive();
    if (s.additive) g_render->SetAdditiveBlend();
    g_render->DrawQuad(s.xf, s.half, s.color, s.texture, true);
    if (s.additive) g_render->SetNormalBlend();
    if (s.glowing) g_render->EndEmissive();
  }
}

// Passes 0 and 1 of the sky at night high up; arg 0 the objects' own
// drawing, arg 1 the reference: the same sprites straight through DrawQuad.
void BM_SkyFrame(benchmark::State& state) {
  BenchLevel level;
  level.Start();
  BuildSky(level);
  {
    FrameDevice f(level, Vector2(0, 2100));
    g_objectGroup.BuildRenderList();
    const bool reference = state.range(0) == 1;
    std::vector<Sprite> sprites[2];
    if (reference) {
      // The objects draw once per pass first, so that the particles' drawing
      // values are those of this frame.
      int i = 0;
      f.Frame({RenderPass::Color, RenderPass::Emissive}, [&] {
        g_objectGroup.Render();
        sprites[i++] = SkySprites();
      });
    }
    int calls = 0;
    std::size_t count = 0;
    for (auto _ : state) {
      int i = 0;
      calls = f.Frame({RenderPass::Color, RenderPass::Emissive}, [&] {
        if (reference) {
          DrawSprites(sprites[i++]);
          g_render->FlushTriangles();
        } else {
          g_objectGroup.Render();
        }
      });
    }
    count = sprites[0].size();
    state.counters["drawCalls"] = calls;
    if (reference) state.counters["sprites"] = static_cast<double>(count);
    state.counters["frameFraction"] = benchmark::Counter(
        kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(reference ? "the same sprites through DrawQuad, " : "sky objects, ") +
                   (f.gl ? "GL" : "recording device (CPU side only)"));
  }
  level.Stop();
}
BENCHMARK(BM_SkyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 4 doors, 2 switches, 2 circle walls, 2 statues, 2 balance blocks, 4 fake
// lights, 2 lava, 2 steam and 4 backgrounds across the play view, on a floor.
void BuildProps(BenchLevel& level) {
  level.Floor(0.0f, 400.0f);
  level.SetView(Vector2(0, 60));
  auto spawn = [](int type, Vector2 at, Vector2 size, const char* text = "", int handle = 0) {
    ObjectTypeRegistry::Global().Lookup(type).Create(BenchLevel::Stub(type, at, size, text, 0.0f, handle));
  };
  for (int i = 0; i < 4; ++i) spawn(6, {-120.0f + 80.0f * i, 40}, {5, 40}, i == 1 ? "1" : "0", 101 + i);
  spawn(29, {-100, 100}, {4, 1}, "101 0");
  spawn(29, {60, 100}, {4, 1}, "103 2");
  spawn(28, {-60, 60}, {30, 1}, "100");
  spawn(28, {100, 60}, {20, 1}, "-50");
  spawn(3, {-140, 25}, {1, 1}, "0");
  spawn(3, {140, 25}, {1, 1}, "1");
  spawn(21, {-20, 30}, {10, 20});
  spawn(21, {20, 30}, {10, 20});
  for (int i = 0; i < 4; ++i) spawn(26, {-135.0f + 90.0f * i, 130}, {10, 10}, i % 2 ? "50 1" : "0 0");
  spawn(31, {-80, 10}, {10, 10});
  spawn(31, {80, 10}, {10, 10});
  spawn(35, {-40, 10}, {10, 10});
  spawn(35, {40, 10}, {10, 10});
  for (int i = 0; i < 4; ++i) spawn(18, {-110.0f + 75.0f * i, 110}, {20, 20});
  level.Step(10);
}

void BM_PropsStep(benchmark::State& state) {
  BenchLevel level;
  level.Start();
  BuildProps(level);
  for (auto _ : state) level.Step();
  state.counters["objects"] = static_cast<double>(g_objectGroup.GetObjectCount());
  state.counters["stepFraction"] = benchmark::Counter(
      kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  level.Stop();
}
BENCHMARK(BM_PropsStep)->Unit(benchmark::kMicrosecond);

// Passes 0-2 (colour, emissive, shadow) of the props mix; arg 1 the same
// frame with nothing drawn, the figure the mix's cost is read above.
void BM_PropsFrame(benchmark::State& state) {
  BenchLevel level;
  level.Start();
  const bool empty = state.range(0) == 1;
  if (!empty) BuildProps(level);
  {
    FrameDevice f(level, Vector2(0, 60));
    g_objectGroup.BuildRenderList();
    int calls = 0;
    for (auto _ : state) {
      calls = f.Frame({RenderPass::Color, RenderPass::Emissive, RenderPass::Shadow}, [] { g_objectGroup.Render(); });
    }
    state.counters["drawCalls"] = calls;
    state.counters["frameFraction"] = benchmark::Counter(
        kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(empty ? "nothing drawn, " : "props mix, ") +
                   (f.gl ? "GL" : "recording device (CPU side only)"));
  }
  level.Stop();
}
BENCHMARK(BM_PropsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
