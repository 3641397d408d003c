// Cost of the game GUI, each figure beside one fixed step (17.24 ms) as the
// reference: GameGui::Update per step; GameGui::Render in play with a player
// (vignette, 5 x 5 corner map and the player's dot, HUD icons and texts, the
// message and countdown lines) beside a clear-only frame, and the vignette
// alone as drawn beside the textured quad it stands for; a static whose
// text changes every frame (the line cache's miss path: one rasterised line
// and one texture per frame); the paused full map drawn cell by cell and
// batched; and 50 text decals drawn in every pass of a lit frame on the
// recording device. With a display the draws go through the real GL device
// and are finished with glFinish, and the figures are wall time (llvmpipe
// rasterises on threads of its own); without one through the recording
// device (CPU side only).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "engine/control/application.h"
#include "engine/render/dialog_resources.h"
#include "engine/core/game_timer.h"
#include "engine/render/game_render.h"
#include "game/control/game_control.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"
#include "engine/render/game_font.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "game/player/player.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/game_gui.h"
#include "game/control/resource_ids.h"
#include "game/level/text_objects.h"
#include "tests/support/game_control_access.h"
#include "tests/support/recording_backend.h"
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
    ControlState(*control).titleMode = false;
    gui = std::make_unique<GameGui>();
    gui->Init();
    gui->SetMessage("Your blasters bounce one extra time for each bounce upgrade.");
    ControlState(*control).selfDestructTimer.Set(100);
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

// What the in-play GUI draws from besides itself: a terrain (the corner
// map's cells and the map texture drawn from it), the camera (the
// vignette's aspect), the game's textures (vignette, HUD icons) and a player
// with every HUD line and icon, long spawned, beside explored cells.
struct PlayScene {
  GamePhysics physics;
  std::unique_ptr<GameTerrain> terrain;
  GameCamera* camera = nullptr;
  GamePlayer* player = nullptr;

  PlayScene(GuiFrame& f) {
    g_physics = &physics;
    for (const GameResourceEntry& e : kGameTextures) f.render->LoadTexture(e.name, e.id);
    const float half = 0.5f * static_cast<float>(GameTerrain::gridWidth * GameTerrain::patchSize) *
                       GameTerrain::tileSize;
    terrain = std::make_unique<GameTerrain>(Vector2(-half, -half), false);
    g_terrain = terrain.get();
    GameTerrainRender::InitDeviceObjects();
    GameTerrainRender::RenderMapTexture();
    const Vector2 at(-890.0f, 2100.0f);
    camera = new GameCamera(XForm2(at, 0.0f), 50, 175, 1, 1000);
    camera->aspect = static_cast<float>(kWidth) / kHeight;
    camera->gameplayAspect = camera->aspect;
    g_camera = camera;
    player = new GamePlayer(XForm2(at, 0.0f));
    g_player = player;
    player->health = 250.0f;
    player->maxHealth = 300.0f;
    player->missiles = 3;
    player->maxMissiles = 5;
    player->bounceCount = 2;
    player->longShotCount = 4;
    player->spawnTime = GameTimer::gameTime - 10000;
    int px = 0, py = 0;
    g_terrain->WorldToPatchUnclamped(at, px, py);
    const int W = GameTerrain::gridWidth;
    for (int dx = -2; dx <= 2; ++dx) {
      for (int dy = -2; dy <= 2; ++dy) {
        const int i = (px + dx) * W + (py + dy);
        if ((dx + dy) % 2 == 0 && i >= 0 && i < SaveRecord::kExploredCells) {
          ControlState(*f.control).currentSave.explored[i] = static_cast<uint8_t>(1 + (dx + 2) % 4);
        }
      }
    }
  }
  ~PlayScene() {
    g_player = nullptr;
    g_camera = nullptr;
    g_objectGroup.DeleteAll();
    GameTerrainRender::ReleaseDeviceObjects();
    g_terrain = nullptr;
    terrain.reset();
    g_physics = nullptr;
  }
};

// Besides the frame's figure (which counts the clear and the wait for the
// rasteriser too), stepFractionNet: the frame less a clear-only frame timed
// in the same run, the GUI's own share.
void BM_GameGuiRenderInPlay(benchmark::State& state) {
  GuiFrame f(state);
  PlayScene scene(f);
  GameTimer::gameTime += 2000;  // the message line fully shown
  f.gui->Update();
  auto clearOnly = [&] {
    f.device->BeginScene();
    f.device->Clear(gfx::kClearTarget, 0xFF1A1A1Au);
    f.device->EndScene();
    if (f.gl) glFinish();
  };
  const double clearMs = MedianMs(clearOnly, 200);
  const auto start = std::chrono::steady_clock::now();
  f.RunFrames(state, [&] { f.gui->Render(0.017f); });
  const double frameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["clearOnlyMs"] = clearMs;
  state.counters["stepFractionNet"] = (frameMs - clearMs) / kStepMs;
}
BENCHMARK(BM_GameGuiRenderInPlay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The vignette alone over the 16:9 screen: range(0) 0 the full-screen quad
// of the vignette texture it stands for (the reference), 1 the GUI's mesh.
void BM_GameGuiVignette(benchmark::State& state) {
  GuiFrame f(state);
  f.render->LoadTexture("vignette", texture_ids::kVignette);
  const bool mesh = state.range(0) != 0;
  GameGui::DrawLists lists;
  const float u = 0.5f * kWidth, v = 0.5f * kHeight;
  f.RunFrames(state, [&] {
    if (mesh) {
      GameGui::DrawVignette(lists, u, v, u, v);
    } else {
      g_render->DrawScreenSpace(MakeSpriteMatrix(u, v, u, v), g_render->quad, Color(0, 0, 0, 0.2f),
                                texture_ids::kVignette);
    }
  });
  state.SetLabel(std::string(mesh ? "mesh, " : "textured quad, ") + (f.gl ? "GL" : "recording device"));
}
BENCHMARK(BM_GameGuiVignette)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference frame: the same clear and finish with nothing drawn.
void BM_GameGuiClearOnlyFrame(benchmark::State& state) {
  GuiFrame f(state);
  f.RunFrames(state, [] {});
}
BENCHMARK(BM_GameGuiClearOnlyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_StaticTextChangingEveryFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The full map at 1280 x 720 (32 x 32 cells of half size 10) over a 512 x
// 512 map texture, a mix of unexplored cells, explored kinds and the
// player's and target's overlays; range(0) 0 draws cell by cell (the
// reference), 1 batched.
void BM_PausedFullMap(benchmark::State& state) {
  GuiFrame f(state);
  constexpr int W = 32;
  std::vector<unsigned char> rgba(512 * 512 * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
  gfx::Texture map = f.device->CreateTexture(512, 512, rgba.data());
  const gui::FullMap m = gui::FullMapLayout(kWidth, kHeight, W);
  std::vector<GameGui::MapCell> cells;
  for (int i = 0; i < W; ++i) {
    for (int j = 0; j < W; ++j) {
      GameGui::MapCell& cell = cells.emplace_back();
      cell.cx = i;
      cell.cy = j;
      cell.x = static_cast<float>(m.x0 + 2 * m.c * i);
      cell.y = static_cast<float>(m.y0 - 2 * m.c * j);
      cell.look = gui::MinimapCellLook(true, (i * 7 + j * 3) % 5, i == 4 && j == 20, i == 30 && j == 2, 0.4f);
    }
  }
  const bool batched = state.range(0) != 0;
  GameGui::DrawLists lists;
  f.RunFrames(state, [&] { GameGui::DrawMapCells(lists, map, W, m.c, cells, batched); });
  f.device->ReleaseTexture(map);
  state.SetLabel(std::string(batched ? "batched, " : "cell by cell, ") + (f.gl ? "GL" : "recording device"));
}
BENCHMARK(BM_PausedFullMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 50 decals of two lines, kinds 0 to 4, each drawn in the colour, emissive,
// normal-map, shadow and vision passes and after the lighting, on the
// recording device with the built-in font (the CPU side of a lit frame).
void BM_FiftyTextDecalsInEveryPass(benchmark::State& state) {
  auto* rec = new RecordingBackend;
  auto device = std::make_unique<gfx::Device>(std::unique_ptr<gfx::DeviceBackend>(rec), kWidth, kHeight);
  auto render = std::make_unique<GameRender>(device.get());
  render->InitDeviceObjects();
  g_render = render.get();
  GameFont::CreateVertexBuffer();
  g_gameFont = std::make_unique<GameFont>();
  std::vector<GameTextDecal*> decals;
  for (int i = 0; i < 50; ++i) {
    GameObjectStub stub;
    stub.type = type_ids::kTextDecal;
    stub.x = static_cast<float>(i * 30);
    stub.y = 100.0f;
    stub.sx = 40.0f;
    stub.sy = 8.0f;
    std::memset(stub.text, 0, sizeof stub.text);
    std::snprintf(stub.text, sizeof stub.text, "Vorlassa\\nDrive east#1 1 1 1 %d", i % 5);
    decals.push_back(static_cast<GameTextDecal*>(GameTextDecal::Create(stub)));
  }
  struct Pass {
    RenderPass pass;
    bool normalMap;
  };
  const Pass passes[] = {{RenderPass::Color, false}, {RenderPass::Emissive, false}, {RenderPass::Color, true},
                         {RenderPass::Shadow, false}, {RenderPass::Vision, false}};
  int calls = 0;
  for (auto _ : state) {
    const int before = device->DrawCallCount();
    device->BeginScene();
    for (const Pass& p : passes) {
      gRenderPass = p.pass;
      gRenderNormalMapPass = p.normalMap;
      for (GameTextDecal* d : decals) d->Render();
      render->FlushTriangles();
    }
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = false;
    for (GameTextDecal* d : decals) d->RenderPost();
    render->FlushTriangles();
    device->EndScene();
    calls = device->DrawCallCount() - before;
    rec->ClearRecords();
  }
  state.counters["drawCalls"] = calls;
  state.counters["stepFraction"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kStepMs / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (GameTextDecal* d : decals) d->Destroy();
  g_objectGroup.DeleteAll();
  g_gameFont.reset();
  GameFont::ReleaseVertexBuffer();
  g_render = nullptr;
  render.reset();
  device.reset();
}
BENCHMARK(BM_FiftyTextDecalsInEveryPass)->Unit(benchmark::kMillisecond);

}  // namespace
