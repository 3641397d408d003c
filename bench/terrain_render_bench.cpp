// Terrain drawing costs on the built-in world (32 x 32 patches of 16 x 16
// tiles, two layers): one patch's cache build on the CPU, a cache reset with
// the fill of all 9 patches, a play frame's seven layer draws from the cache
// (draw calls per frame; the goal is at most 100), and an editor frame of the
// whole world tile by tile; the map image of the whole world as the level
// reset draws it, beside the same picture drawn tile by tile and a frame that
// only clears. With a display (xvfb-run) frames go through the
// real GL device and end with glFinish; otherwise through the recording
// device (CPU side only).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_camera.h"
#include "engine/control/game_control_base.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/tile_sets.h"
#include "bench/bench_support.h"
#include "game/control/game_control.h"
#include "tests/support/hidden_gl_render.h"
#include "tests/support/map_reference.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// One hidden window and GL context for the whole run, when a display exists.
HiddenGlContext& Gl() {
  static HiddenGlContext gl({kWidth, kHeight});
  return gl;
}

// The built-in world at the game's geometry, a device, the render core with
// the tile textures, and a control with a player at the start position.
struct TerrainScene {
  int savedGrid = GameTerrain::gridWidth, savedPatch = GameTerrain::patchSize, savedLayers = GameTerrain::layerCount;
  float savedTile = GameTerrain::tileSize;
  GameTerrain* savedTerrain = g_terrain;
  GameControlBase* savedControl = g_gameControl;
  GameCamera* savedCamera = g_camera;
  std::unique_ptr<GameTerrain> terrain;
  std::unique_ptr<SwappedRender> core;
  gfx::Device* device = nullptr;  // owned by core
  GameRender* render = nullptr;   // owned by core
  std::unique_ptr<BenchControl> control;
  bool gl = false;

  explicit TerrainScene(benchmark::State& state) {
    GameTerrain::gridWidth = 32;
    GameTerrain::patchSize = 16;
    GameTerrain::layerCount = 2;
    GameTerrain::tileSize = 10.0f;
    GameTerrain::InitSplitTables();
    g_terrain = nullptr;
    terrain = std::make_unique<GameTerrain>(Vector2(-2560.0f, -2560.0f), false);
    terrain->LoadBuiltIn("terrain.2dt");
    g_terrainTextureWrapScale = 1.0f;

    g_normalMappingEnable = false;
    core = GlOrRecordingRender(Gl(), kWidth, kHeight, gl);
    device = core->device.get();
    render = core->render.get();
    for (const GameResourceEntry& e : kGameTextures)
      if (e.id >= 74) render->LoadTexture(e.name, e.id);

    control = std::make_unique<BenchControl>();
    control->focus = terrain->startPosition;
    g_gameControl = control.get();
    g_camera = nullptr;  // every patch counts as on screen
    GameTerrainRender::InitDeviceObjects();
    state.SetLabel(gl ? "GL" : "recording device (CPU side only)");
  }
  ~TerrainScene() {
    GameTerrainRender::ReleaseDeviceObjects();
    g_gameControl = savedControl;
    control.reset();
    core.reset();
    terrain.reset();
    g_terrain = savedTerrain;
    g_camera = savedCamera;
    GameTerrain::gridWidth = savedGrid;
    GameTerrain::patchSize = savedPatch;
    GameTerrain::layerCount = savedLayers;
    GameTerrain::tileSize = savedTile;
    g_terrainTextureWrapScale = 8.0f;
    g_terrainCacheEnable = true;
  }

  // The patch with the most regions on both layers.
  GameTerrainPatch& BusiestPatch() {
    GameTerrainPatch* best = terrain->GetPatch(0, 0);
    std::size_t most = 0;
    std::vector<TerrainRegionEntry> entries;
    for (int c = 0; c < 32; ++c) {
      for (int r = 0; r < 32; ++r) {
        GameTerrainPatch* p = terrain->GetPatch(c, r);
        std::size_t n = 0;
        for (int l = 0; l < 2; ++l) {
          CollectTerrainRegions(*p, l, p->GetXFormWorld().GetPosition(), 10.0f, entries);
          n += entries.size();
        }
        if (n > most) {
          most = n;
          best = p;
        }
      }
    }
    return *best;
  }

  // One frame: clear, then the draws, finished on the GPU.
  template <typename Draw>
  void Run(benchmark::State& state, Draw draw) {
    int calls = 0, primitives = 0;
    auto frame = [&] {
      const int before = device->DrawCallCount();
      GameTerrainRender::primitiveCount = 0;
      device->BeginScene();
      device->ResetStates();
      device->Clear(gfx::kClearTarget, 0xFF1A1A1Au);
      const Vector2 at = terrain->startPosition;
      device->SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(-at.x, -at.y, 0.0f));
      device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(kWidth, kHeight, -1000.0f, 1000.0f));
      draw();
      device->EndScene();
      if (gl) glFinish();
      calls = device->DrawCallCount() - before;
      primitives = GameTerrainRender::primitiveCount;
    };
    frame();  // untimed: first uploads and buffer growth
    for (auto _ : state) frame();
    state.counters["drawCalls"] = calls;
    state.counters["cachePrimitives"] = primitives;
  }
};

void BM_TerrainPatchCacheBuild(benchmark::State& state) {
  TerrainScene scene(state);
  GameTerrainPatch& patch = scene.BusiestPatch();
  std::vector<UnitVertex> vertices;
  std::vector<TerrainBatch> batches;
  int total = 0;
  for (auto _ : state) {
    total = 0;
    for (int l = 0; l < 2; ++l) {
      BuildTerrainSlotGeometry(patch, l, patch.GetXFormWorld().GetPosition(), g_tileSets,
                               GameTerrainRender::UVParams(), vertices, batches);
      total += static_cast<int>(vertices.size());
      benchmark::DoNotOptimize(batches.data());
    }
  }
  state.counters["vertices"] = total;
  state.SetLabel("budget 0.2 ms per patch (both layers)");
}
BENCHMARK(BM_TerrainPatchCacheBuild)->Unit(benchmark::kMicrosecond);

void BM_TerrainResetAndFill9(benchmark::State& state) {
  TerrainScene scene(state);
  for (auto _ : state) {
    GameTerrainRender::ResetCache();
    GameTerrainRender::UpdateCache();
  }
  state.SetLabel("budget 2 ms");
}
BENCHMARK(BM_TerrainResetAndFill9)->Unit(benchmark::kMicrosecond);

void BM_TerrainPlayViewFrame(benchmark::State& state) {
  TerrainScene scene(state);
  GameTerrainRender::ResetCache();
  GameTerrainRender::UpdateCache();
  // The seven layer draws of a play frame.
  const RenderPass passes0[] = {RenderPass::Color, RenderPass::Emissive, RenderPass::Shadow, RenderPass::Vision};
  const RenderPass passes1[] = {RenderPass::Color, RenderPass::Emissive, RenderPass::Shadow2};
  scene.Run(state, [&] {
    const Vector2 focus = scene.control->focus;
    for (RenderPass p : passes1) {
      gRenderPass = p;
      GameTerrainRender::Render(focus, 1, 1.0f);
    }
    for (RenderPass p : passes0) {
      gRenderPass = p;
      GameTerrainRender::Render(focus, 0, 1.0f);
    }
    gRenderPass = RenderPass::Color;
  });
}
BENCHMARK(BM_TerrainPlayViewFrame)->Unit(benchmark::kMillisecond);

void BM_TerrainEditorWholeWorldFrame(benchmark::State& state) {
  TerrainScene scene(state);
  scene.control->mode = GameMode_Editor;
  GameTerrainRender::UpdateCache();  // the editor empties the cache
  scene.Run(state, [&] {
    GameTerrainRender::Render(scene.control->focus, 1, 1.0f);
    GameTerrainRender::Render(scene.control->focus, 0, 1.0f);
  });
  scene.control->mode = GameMode_Play;
}
BENCHMARK(BM_TerrainEditorWholeWorldFrame)->Unit(benchmark::kMillisecond);

// The reference for the map cases: a frame that only clears.
void BM_TerrainClearOnlyFrame(benchmark::State& state) {
  TerrainScene scene(state);
  scene.Run(state, [] {});
}
BENCHMARK(BM_TerrainClearOnlyFrame)->Unit(benchmark::kMillisecond);

// The map image of layer 0 of the whole world, as every level reset draws it.
void BM_TerrainMapTexture(benchmark::State& state) {
  TerrainScene scene(state);
  scene.Run(state, [] { GameTerrainRender::RenderMapTexture(); });
  state.SetLabel(std::string(scene.gl ? "GL" : "recording device (CPU side only)") +
                 "; budget 30 ms CPU on the recording device, 200 ms on a software GL");
}
BENCHMARK(BM_TerrainMapTexture)->Unit(benchmark::kMillisecond);

// The same picture drawn region by region through the tile batcher.
void BM_TerrainMapTextureTileByTile(benchmark::State& state) {
  TerrainScene scene(state);
  GameTerrainRender::RenderMapTexture();  // makes the target
  const gfx::Target map = GameTerrainRender::GetMapTexture();
  scene.Run(state, [&] { DrawReferenceMap(*scene.device, *scene.render, *scene.terrain, map); });
}
BENCHMARK(BM_TerrainMapTextureTileByTile)->Unit(benchmark::kMillisecond);

}  // namespace
