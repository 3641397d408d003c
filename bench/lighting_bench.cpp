// Lighting costs on the built-in world's play view at the start (terrain
// cache filled around a stand-in player, 100 sprites, zoom 150, 16:9, the
// game's lighting sizes): the unlit frame, the lit frame without and with
// ten shadowed dynamic lights of radius 150, one dynamic light through the
// production path, and the literal reference sequence of that light (its
// start state, then the stretch: copy + add + multiply nine times and the
// fall-off) written here with device calls. BM_LightingGoals times all of
// them in one run and reports the goals as ratios of the same run: one
// light <= 0.65 x the reference (and, for information, over the
// reference's stretch alone), the lit frame without lights <= 5 x the
// unlit frame, the ten-light frame within the loop's clamp of 66.7 ms, and
// the ten-light frame over one fixed step of 17.24 ms (reported, not a
// gate). With a display frames go through the real GL device and end with
// glFinish; otherwise through the recording device (CPU side only). Beside
// each time the run counts what the backend was asked for: draws, switches
// of the bound target (what costs most on the software rasteriser besides
// fill) and copies between targets, and the texels the draws may fill
// (each draw's bounding box within its viewport and scissor).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/object_group.h"
#include "engine/render/game_render.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_internal.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "bench/bench_support.h"
#include "game/control/game_control.h"
#include "tests/support/hidden_gl_context.h"
#include "tests/support/saved_globals.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr float kFixedStepMs = 17.24f;
constexpr float kFrameClampMs = 66.7f;

HiddenGlContext& Gl() {
  static HiddenGlContext gl({kWidth, kHeight});
  return gl;
}

// What the device asked of the backend: draws, changes of the target drawn
// or cleared, and copies. Everything else passes through.
struct BackendCounts {
  int draws = 0, switches = 0, copies = 0;
  double texels = 0.0;
  BackendCounts operator-(const BackendCounts& o) const {
    return {draws - o.draws, switches - o.switches, copies - o.copies, texels - o.texels};
  }
};

// The pixels of a draw's bounding box on the target, cut to its viewport
// and scissor: what the rasteriser may shade (a quad's exact area).
double BoxTexels(const gfx::ResolvedDraw& d) {
  if (!d.vertices || d.vertexCount <= 0) return 0.0;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (int i = 0; i < d.vertexCount; ++i) {
    float p[3];
    std::memcpy(p, d.vertices + static_cast<std::size_t>(i) * static_cast<std::size_t>(d.stride), sizeof(p));
    const gfx::Vec4 c = gfx::TransformPoint(d.wvp, p[0], p[1], p[2]);
    if (!(c.w > 0.0f)) return static_cast<double>(d.viewport.width) * d.viewport.height;
    // Device units to the viewport's pixels, rows down from its top.
    const float x = d.viewport.x + (c.x / c.w + 1.0f) * 0.5f * d.viewport.width;
    const float y = d.viewport.y + (1.0f - c.y / c.w) * 0.5f * d.viewport.height;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  auto cut = [&](const gfx::Viewport& r) {
    x0 = std::max(x0, static_cast<float>(r.x)), y0 = std::max(y0, static_cast<float>(r.y));
    x1 = std::min(x1, static_cast<float>(r.x + r.width)), y1 = std::min(y1, static_cast<float>(r.y + r.height));
  };
  cut(d.viewport);
  if (d.scissor.width > 0) cut(d.scissor);
  return x1 > x0 && y1 > y0 ? static_cast<double>(x1 - x0) * (y1 - y0) : 0.0;
}

class CountingBackend : public gfx::DeviceBackend {
 public:
  explicit CountingBackend(std::unique_ptr<gfx::DeviceBackend> inner) : inner_(std::move(inner)) {}
  const BackendCounts& Counts() const { return counts_; }

  int MaxTextureSize() const override { return inner_->MaxTextureSize(); }
  uint32_t CreateTexture(int width, int height, const unsigned char* rgba) override {
    return inner_->CreateTexture(width, height, rgba);
  }
  uint32_t CreateRenderTarget(int width, int height) override { return inner_->CreateRenderTarget(width, height); }
  void ReleaseTexture(uint32_t id) override { inner_->ReleaseTexture(id); }
  uint32_t CreateVertexBuffer(std::size_t bytes, bool dynamic, const void* initialData) override {
    return inner_->CreateVertexBuffer(bytes, dynamic, initialData);
  }
  void UploadVertexBuffer(uint32_t id, const void* data, std::size_t usedBytes) override {
    inner_->UploadVertexBuffer(id, data, usedBytes);
  }
  void ReleaseVertexBuffer(uint32_t id) override { inner_->ReleaseVertexBuffer(id); }
  uint32_t CreatePixelShader(const std::string& source, std::vector<gfx::UniformInfo>* uniforms,
                             std::string* log) override {
    return inner_->CreatePixelShader(source, uniforms, log);
  }
  void ReleasePixelShader(uint32_t id) override { inner_->ReleasePixelShader(id); }
  void BeginScene() override { inner_->BeginScene(); }
  void EndScene() override { inner_->EndScene(); }
  void Clear(uint32_t target, int width, int height, uint32_t flags, uint32_t argb, float z,
             uint32_t stencil) override {
    Bind(target);
    inner_->Clear(target, width, height, flags, argb, z, stencil);
  }
  void Draw(const gfx::ResolvedDraw& draw) override {
    Bind(draw.target);
    ++counts_.draws;
    counts_.texels += BoxTexels(draw);
    inner_->Draw(draw);
  }
  void Copy(uint32_t src, int srcWidth, int srcHeight, uint32_t dst, int dstWidth, int dstHeight) override {
    ++counts_.copies;
    inner_->Copy(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
  }
  bool ReadPixels(uint32_t target, int width, int height, std::vector<unsigned char>* rgba) override {
    return inner_->ReadPixels(target, width, height, rgba);
  }

 private:
  void Bind(uint32_t target) {
    if (target != bound_) ++counts_.switches;
    bound_ = target;
  }
  std::unique_ptr<gfx::DeviceBackend> inner_;
  BackendCounts counts_;
  uint32_t bound_ = 0xFFFFFFFFu;
};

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
  CountingBackend* backend = nullptr;
  std::unique_ptr<GameRender> render;
  std::unique_ptr<BenchControl> control;
  std::vector<GameLight*> lights;
  bool gl = false;

  explicit LightingScene(benchmark::State& state) {
    auto counting = std::make_unique<CountingBackend>(GlOrRecordingBackend(Gl(), gl));
    backend = counting.get();
    device = std::make_unique<gfx::Device>(std::move(counting), kWidth, kHeight);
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
  // The literal sequence of the first light, written with device calls:
  // linear filtering, the start state (cleared white and, with startState,
  // the shadow map drawn in the light's view by the draw the light uses),
  // then copy + add + multiply nine times and the fall-off. Without
  // startState it is the stretch alone, from white.
  void Reference(bool startState) {
    LightTargets& t = GameLight::Targets();
    gfx::Target a = t.lightTexture, b = t.lightSwap;
    const GameVertexBuffer& q = render->quad;
    auto full = [&](gfx::Texture tex, const Color& c, float scale) {
      render->DrawTexturedPrimitive(c, gfx::Mat4::Scaling(scale, scale, 1.0f), tex, q.buffer, q.primitiveCount,
                                    q.primitiveType, q.stride, q.format);
    };
    for (int s = 0; s < gfx::kStageCount; ++s) {
      device->SetSamplerState(s, gfx::SamplerState::MinFilter, gfx::kFilterLinear);
      device->SetSamplerState(s, gfx::SamplerState::MagFilter, gfx::kFilterLinear);
      device->SetSamplerState(s, gfx::SamplerState::MipFilter, gfx::kFilterLinear);
    }
    device->SetRenderTarget(0, a);
    device->Clear(gfx::kClearTarget, 0xFFFFFFFFu);
    if (startState) {
      const GameLight& light = *lights.front();
      const Vector2 p = light.GetXFormWorld().GetPosition();
      device->SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(-p.x, -p.y, 10.0f));
      device->SetTransform(gfx::TransformType::Projection,
                           gfx::Mat4::OrthoLH(2.0f * light.radius, 2.0f * light.radius, 1.0f, 1000.0f));
      lighting::DrawShadowMapInWorld(t.shadowMap);
    }
    device->SetTransform(gfx::TransformType::View, gfx::Mat4::Identity());
    device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::Identity());
    // Every step below blends: switched on here, not taken from whatever the
    // case before left.
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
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

// One case's median time, the median CPU time of all the process's threads
// (the rasteriser's work, much less disturbed by other load than the wall
// time), and what the backend did in one run of it.
struct Measured {
  double ms = 0.0;
  double cpuMs = 0.0;
  BackendCounts counts;
};

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

template <typename F>
Measured Measure(LightingScene& scene, F f, int runs) {
  Measured m;
  const BackendCounts before = scene.backend->Counts();
  f();
  m.counts = scene.backend->Counts() - before;
  std::vector<double> ms, cpu;
  for (int i = 0; i < runs; ++i) {
    const double cpuStart = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(ProcessCpuMs() - cpuStart);
  }
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  m.ms = ms[ms.size() / 2];
  m.cpuMs = cpu[cpu.size() / 2];
  return m;
}

void Counters(benchmark::State& state, const std::string& name, const Measured& m) {
  state.counters[name + "Ms"] = m.ms;
  state.counters[name + "CpuMs"] = m.cpuMs;
  state.counters[name + "Draws"] = m.counts.draws;
  state.counters[name + "Switches"] = m.counts.switches;
  state.counters[name + "Copies"] = m.counts.copies;
  state.counters[name + "Texels"] = m.counts.texels;
}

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
  for (auto _ : state) scene.Reference(false);
}
BENCHMARK(BM_ReferenceStretch)->Unit(benchmark::kMillisecond);

// The goals' ratios come from cases timed back to back in rounds, each
// ratio taken within its round and the median over the rounds: on a shared
// machine the load drifts by 10 % and more within a second, and timing all
// runs of one case before the other puts that drift on one side of the
// ratio. Each timed run follows an untimed one of the same case, so both
// sides start from the same warm state; the order within a pair alternates.
struct Rounds {
  std::vector<double> ms, cpuMs;
  BackendCounts counts;
  bool counted = false;
  template <typename F>
  void Run(LightingScene& scene, F f) {
    const BackendCounts before = scene.backend->Counts();
    f();
    if (!counted) {
      counts = scene.backend->Counts() - before;
      counted = true;
    }
    const double cpuStart = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    cpuMs.push_back(ProcessCpuMs() - cpuStart);
  }
  Measured Median() const { return {MedianOf(ms), MedianOf(cpuMs), counts}; }
  static double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  }
};

// The median over the rounds of a / b, taken round by round.
double PairedRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return Rounds::MedianOf(r);
}

void BM_LightingGoals(benchmark::State& state) {
  LightingScene scene(state);
  scene.AddLights(1);
  scene.Frame(true);
  Rounds unlit, lit0, lit10, one, reference, stretch;
  for (auto _ : state) {
    constexpr int kRounds = 15;
    for (int round = 0; round < kRounds; ++round) {
      const bool flip = round % 2 == 1;
      auto oneLight = [&] { one.Run(scene, [&] { scene.OneLight(); }); };
      auto ref = [&] { reference.Run(scene, [&] { scene.Reference(true); }); };
      auto refStretch = [&] { stretch.Run(scene, [&] { scene.Reference(false); }); };
      flip ? (refStretch(), ref(), oneLight()) : (oneLight(), ref(), refStretch());
      scene.RemoveLights();
      auto dark = [&] { unlit.Run(scene, [&] { scene.Frame(false); }); };
      auto lit = [&] { lit0.Run(scene, [&] { scene.Frame(true); }); };
      flip ? (lit(), dark()) : (dark(), lit());
      scene.AddLights(10);
      lit10.Run(scene, [&] { scene.Frame(true); });
      scene.RemoveLights();
      scene.AddLights(1);
      scene.Frame(true);  // the shadow maps the one light reads
    }
  }
  Counters(state, "unlit", unlit.Median());
  Counters(state, "lit0", lit0.Median());
  Counters(state, "lit10", lit10.Median());
  Counters(state, "oneLight", one.Median());
  Counters(state, "reference", reference.Median());
  state.counters["oneLight/reference(goal<=0.65)"] = PairedRatio(one.ms, reference.ms);
  state.counters["oneLight/reference(cpu)"] = PairedRatio(one.cpuMs, reference.cpuMs);
  Counters(state, "stretchReference", stretch.Median());
  state.counters["oneLight/stretchReference"] = PairedRatio(one.ms, stretch.ms);
  state.counters["lit0/unlit(cpu)"] = PairedRatio(lit0.cpuMs, unlit.cpuMs);
  state.counters["lit0/unlit(goal<=5)"] = PairedRatio(lit0.ms, unlit.ms);
  state.counters["lit10/clamp(goal<=1)"] = lit10.Median().ms / kFrameClampMs;
  state.counters["lit10/step(not reachable)"] = lit10.Median().ms / kFixedStepMs;
}
// Where the lit frame's time goes, one stage at a time (glFinish between):
// shadow maps, ten shadowed lights (their textures and their composites
// into the final light map), background light, emissive glow and the final
// multiply over the picture.
void BM_LitFrameStages(benchmark::State& state) {
  LightingScene scene(state);
  scene.AddLights(10);
  scene.Frame(true);
  Measured shadow, lights, background, emissive, composite;
  for (auto _ : state) {
    g_objectGroup.BuildRenderList();
    shadow = Measure(scene, [&] {
      lighting::RenderShadowMapCasters();
      lighting::BlurShadowMap();
      scene.Finish();
    }, 3);
    // The frame's own path: each light's update (drawn alone, or queued
    // for the atlas and drawn with the others), composites included.
    lights = Measure(scene, [&] {
      GameLight::dynamicLightCount = 0;
      lighting::BeginTarget(GameLight::Targets().finalLightMap);
      g_camera->PrepareForRenderInterpolated();
      for (GameLight* light : scene.lights) light->UpdateLight();
      GameLight::RenderAtlasLights();
      lighting::EndScene();
      scene.Finish();
    }, 3);
    // The frame's ambient pass with one of its two lights on at a time.
    auto ambientAlone = [&](bool background) {
      SavedGlobals switches;
      switches.SaveAll(g_backgroundLightEnable, g_emissiveLightEnable);
      g_backgroundLightEnable = background;
      g_emissiveLightEnable = !background;
      GameLight::RenderAmbientLights();
      scene.Finish();
    };
    background = Measure(scene, [&] { ambientAlone(true); }, 3);
    emissive = Measure(scene, [&] { ambientAlone(false); }, 3);
    scene.device->SetRenderTarget(0, scene.device->GetBackBuffer());
    composite = Measure(scene, [&] { GameLight::GlobalRender(); scene.Finish(); }, 3);
  }
  Counters(state, "shadowMaps", shadow);
  Counters(state, "tenLights", lights);
  Counters(state, "background", background);
  Counters(state, "emissive", emissive);
  Counters(state, "composite", composite);
}
BENCHMARK(BM_LitFrameStages)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_LightingGoals)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
