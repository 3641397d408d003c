// Lighting costs on the built-in world's play view at the start (terrain
// cache filled around a stand-in player, 100 sprites, zoom 150, 16:9, the
// game's lighting sizes): the unlit frame, the lit frame without and with
// ten shadowed dynamic lights of radius 150, one dynamic light through the
// production path, and the literal reference sequence of one light's
// stretch (copy + add + multiply nine times and the fall-off) written here
// with device calls. BM_LightingGoals times all of them in one run and
// reports the goals as ratios of the same run: one light <= 0.65 x the
// reference, the lit frame without lights <= 5 x the unlit frame, the
// ten-light frame within the loop's clamp of 66.7 ms, and the ten-light
// frame over one fixed step of 17.24 ms (reported, not a gate). With a
// display frames go through the real GL device and end with glFinish;
// otherwise through the recording device (CPU side only).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/object_group.h"
#include "engine/render/game_render.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "bench/bench_support.h"
#include "game/game_control.h"
#include "tests/support/hidden_gl_context.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr float kFixedStepMs = 17.24f;
constexpr float kFrameClampMs = 66.7f;

HiddenGlContext& Gl() {
  static HiddenGlContext gl({kWidth, kHeight});
  return gl;
}

// A textured sprite that casts like any object.
class Sprite : public GameObject {
 public:
  explicit Sprite(const Vector2& at) : GameObject(XForm2(at, 0.0f)) {
    SetXFormWorld(XForm2(at, 0.0f));
    SetXFormLast(XForm2(at, 0.0f));
  }
  void Render() override { g_render->DrawQuad(GetXFormWorld(), Vector2(2, 2), Color(1, 1, 1, 1), 53); }
};

struct LightingScene {
  GameTerrain* savedTerrain = g_terrain;
  GameControlBase* savedControl = g_gameControl;
  GameCamera* savedCamera = g_camera;
  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;
  std::unique_ptr<BenchControl> control;
  std::vector<GameLight*> lights;
  bool gl = false;

  explicit LightingScene(benchmark::State& state) {
    device = std::make_unique<gfx::Device>(GlOrRecordingBackend(Gl(), gl), kWidth, kHeight);
    device->SetAbortOnMisuse(false);
    gfx::SetDevice(device.get());
    control = std::make_unique<BenchControl>();
    // The game's settings that the lighting and the terrain read.
    for (const char* line : {"usePointFiltering 1", "normalMappingEnable 0", "lightEnable 1",
                             "ambientLightColor 0.05 0.05 0.05 1", "emissiveBlurAlpha 0.5", "emissiveBlurSize 1.5",
                             "emissiveBlurPassCount 2", "backgroundLightBlurAlpha 0.3", "shadowSoftening 0.1",
                             "shadowMapTextureSize 512", "lightTextureSize 256", "terrainTextureWrapScale 1"}) {
      ConsoleVariableTable::GetInstance().ExecuteLine(line);
    }
    GameTerrain::gridWidth = 32;
    GameTerrain::patchSize = 16;
    GameTerrain::layerCount = 2;
    GameTerrain::tileSize = 10.0f;
    GameTerrain::InitSplitTables();
    g_terrain = nullptr;
    new GameTerrain(Vector2(-2560.0f, -2560.0f));  // owned by the object group
    g_terrain->LoadBuiltIn("terrain.2dt");
    // Every scene's objects take handles of their own (the load rewinds the counter).
    static int s_handleBase = 1 << 20;
    GameObject::nextHandle = (s_handleBase += 1 << 16);
    render = std::make_unique<GameRender>(device.get());
    render->InitDeviceObjects();
    g_render = render.get();
    for (const GameResourceEntry& e : kGameTextures) render->LoadTexture(e.name, e.id);
    control->focus = g_terrain->startPosition;
    control->player.SetXFormWorld(XForm2(control->focus, 0.0f));
    control->player.SetXFormLast(XForm2(control->focus, 0.0f));
    g_gameControl = control.get();
    auto* camera = new GameCamera(XForm2(control->focus, 0.0f), 50.0f, 150.0f, 1.0f, 1000.0f);
    camera->aspect = static_cast<float>(kWidth) / kHeight;
    camera->UpdateTransforms();
    camera->SetXFormLast(camera->GetXFormWorld());
    g_camera = camera;
    GameControlBase::frameInterpolation = 0.0f;
    for (int i = 0; i < 100; ++i)
      new Sprite(control->focus + Vector2(-120.0f + 2.4f * i, 20.0f + 10.0f * std::sin(0.3f * i)));
    GameTerrainRender::InitDeviceObjects();
    GameTerrainRender::ResetCache();
    GameTerrainRender::UpdateCache();
    GameLight::InitDeviceObjects();
    g_objectGroup.DeleteDestroyed();
    state.SetLabel(gl ? "GL" : "recording device (CPU side only)");
  }
  ~LightingScene() {
    GameLight::ReleaseDeviceObjects();
    GameTerrainRender::ReleaseDeviceObjects();
    g_camera = nullptr;
    control.reset();  // deletes every object
    g_gameControl = savedControl;
    g_render = nullptr;
    render.reset();
    gfx::SetDevice(nullptr);
    device.reset();
    g_terrain = savedTerrain;
    g_camera = savedCamera;
  }

  void AddLights(int count) {
    for (int i = 0; i < count; ++i) {
      const Vector2 at = control->focus + Vector2(-110.0f + 24.0f * i, 25.0f);
      auto* light = new GameLight(XForm2(at, 0.0f), nullptr, Color(1, 0.9f, 0.8f, 1), 150.0f, true);
      light->SetXFormWorld(XForm2(at, 0.0f));
      light->SetXFormLast(XForm2(at, 0.0f));
      lights.push_back(light);
    }
    g_objectGroup.DeleteDestroyed();
  }
  void RemoveLights() {
    for (GameLight* l : lights) l->Kill();
    lights.clear();
    g_objectGroup.DeleteDestroyed();
  }
  void Finish() {
    if (gl) glFinish();
  }

  // The frame as the control orders it, lit or not.
  void Frame(bool lit) {
    g_lightEnable = lit;
    g_objectGroup.BuildRenderList();
    GameLight::GlobalUpdate();
    device->BeginScene();
    device->SetFrameStates();
    device->Clear(gfx::kClearTarget, 0xFF808080u);
    g_camera->PrepareForRenderInterpolated();
    g_objectGroup.Render();
    GameLight::GlobalRender();
    device->EndScene();
    Finish();
  }
  void OneLight() {
    lights.front()->RenderDynamicLight();
    Finish();
  }
  // The literal sequence of one light's stretch, written with device calls.
  void Reference() {
    LightTargets& t = GameLight::Targets();
    gfx::Target a = t.lightTexture, b = t.lightSwap;
    const GameVertexBuffer& q = render->quad;
    auto full = [&](gfx::Texture tex, const Color& c, float scale) {
      render->DrawTexturedPrimitive(c, gfx::Mat4::Scaling(scale, scale, 1.0f), tex, q.buffer, q.primitiveCount,
                                    q.primitiveType, q.stride, q.format);
    };
    device->SetRenderTarget(0, a);
    device->Clear(gfx::kClearTarget, 0xFFFFFFFFu);
    device->SetTransform(gfx::TransformType::View, gfx::Mat4::Identity());
    device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::Identity());
    float c = 2.0f;
    for (int pass = 0; pass < 9; ++pass) {
      device->Copy(a, b);
      std::swap(a, b);
      device->SetRenderTarget(0, a);
      device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
      device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendOne);
      full(render->GetTexture(5), Color(0.1f, 0.1f, 0.1f, 1.0f), 1.0f);
      device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendZero);
      device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendSrcColor);
      full(b.AsTexture(), Color(1, 1, 1, 1), (256.0f + c) / 256.0f);
      c *= 2.0f;
    }
    full(render->GetTexture(5), Color(1, 1, 1, 1), 1.0f);
    device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    device->SetRenderTarget(0, device->GetBackBuffer());
    Finish();
  }
};

void Report(benchmark::State& state, LightingScene& scene, int drawsBefore) {
  state.counters["drawCalls"] = scene.device->DrawCallCount() - drawsBefore;
}

void BM_UnlitFrame(benchmark::State& state) {
  LightingScene scene(state);
  scene.Frame(false);
  int draws = 0;
  for (auto _ : state) {
    draws = scene.device->DrawCallCount();
    scene.Frame(false);
  }
  Report(state, scene, draws);
}
BENCHMARK(BM_UnlitFrame)->Unit(benchmark::kMillisecond);

void BM_LitFrame(benchmark::State& state) {
  LightingScene scene(state);
  scene.AddLights(static_cast<int>(state.range(0)));
  scene.Frame(true);
  int draws = 0;
  for (auto _ : state) {
    draws = scene.device->DrawCallCount();
    scene.Frame(true);
  }
  Report(state, scene, draws);
  state.counters["dynamicLights"] = GameLight::dynamicLightCount;
}
BENCHMARK(BM_LitFrame)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_OneDynamicLight(benchmark::State& state) {
  LightingScene scene(state);
  scene.AddLights(1);
  scene.Frame(true);
  for (auto _ : state) scene.OneLight();
}
BENCHMARK(BM_OneDynamicLight)->Unit(benchmark::kMillisecond);

void BM_ReferenceStretch(benchmark::State& state) {
  LightingScene scene(state);
  for (auto _ : state) scene.Reference();
}
BENCHMARK(BM_ReferenceStretch)->Unit(benchmark::kMillisecond);

void BM_LightingGoals(benchmark::State& state) {
  LightingScene scene(state);
  scene.AddLights(1);
  scene.Frame(true);
  double unlit = 0, lit0 = 0, lit10 = 0, one = 0, reference = 0;
  for (auto _ : state) {
    constexpr int kRuns = 5;
    one = MedianMs([&] { scene.OneLight(); }, kRuns);
    reference = MedianMs([&] { scene.Reference(); }, kRuns);
    scene.RemoveLights();
    unlit = MedianMs([&] { scene.Frame(false); }, kRuns);
    lit0 = MedianMs([&] { scene.Frame(true); }, kRuns);
    scene.AddLights(10);
    lit10 = MedianMs([&] { scene.Frame(true); }, kRuns);
    scene.RemoveLights();
    scene.AddLights(1);
  }
  state.counters["unlitMs"] = unlit;
  state.counters["lit0Ms"] = lit0;
  state.counters["lit10Ms"] = lit10;
  state.counters["oneLightMs"] = one;
  state.counters["referenceMs"] = reference;
  state.counters["oneLight/reference(goal<=0.65)"] = one / reference;
  state.counters["lit0/unlit(goal<=5)"] = lit0 / unlit;
  state.counters["lit10/clamp(goal<=1)"] = lit10 / kFrameClampMs;
  state.counters["lit10/step(not reachable)"] = lit10 / kFixedStepMs;
}
// Where the lit frame's time goes, one stage at a time (glFinish between).
void BM_LitFrameStages(benchmark::State& state) {
  LightingScene scene(state);
  scene.Frame(true);
  double shadow = 0, background = 0, emissive = 0, composite = 0;
  for (auto _ : state) {
    g_objectGroup.BuildRenderList();
    shadow = MedianMs([&] { GameLight::RenderShadowMap(); scene.Finish(); }, 3);
    background = MedianMs([&] { GameLight::RenderBackgroundLight(); scene.Finish(); }, 3);
    emissive = MedianMs([&] { GameLight::RenderEmissive(); scene.Finish(); }, 3);
    scene.device->SetRenderTarget(0, scene.device->GetBackBuffer());
    composite = MedianMs([&] { GameLight::GlobalRender(); scene.Finish(); }, 3);
  }
  state.counters["shadowMapsMs"] = shadow;
  state.counters["backgroundMs"] = background;
  state.counters["emissiveMs"] = emissive;
  state.counters["compositeMs"] = composite;
}
BENCHMARK(BM_LitFrameStages)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_LightingGoals)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
