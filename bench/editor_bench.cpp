// The editor's costs on the built-in world, each beside its reference in the
// same run: one checkpoint against a plain temporary write and rename of the
// same bytes without fsync (goal: at most 1.5 times), one undo step against a
// plain read of the slot (goal: at most 2 times), and the editor frame at
// 1280 x 720 (both terrain layers, the overlay and the dialog) with the whole world in
// view and at the default zoom of 175 (goal: each within one fixed step,
// 17.24 ms), beside the clear-only frame. The disk is shared, so write
// figures are noisy: compare medians of repetitions. With a display
// (xvfb-run) frames go through the real GL device and end with glFinish.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <epoxy/gl.h>

#include "editor/game_editor.h"
#include "editor/game_editor_gui.h"
#include "engine/control/game_control_base.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_camera.h"
#include "engine/core/object_group.h"
#include "engine/render/dialog_resources.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "game/control/game_control.h"
#include "tests/support/hidden_gl_render.h"
#include "tests/terrain/terrain_test_support.h"

namespace {

// A working folder of its own: the ring writes "temp/" relative to it.
struct BenchFolder {
  BenchFolder() : saved(std::filesystem::current_path()) {
    path = std::filesystem::temp_directory_path() / ("editor_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
  }
  ~BenchFolder() {
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(path);
  }
  std::filesystem::path saved, path;
};

// The built-in world with an editor installed on it.
struct EditorScene {
  BenchFolder folder;
  SmallTerrain terrain{{32, 16, 2}};
  GameEditor editor;
  EditorScene() {
    terrain->LoadBuiltIn("terrain.2dt");
    editor.Init();
  }
  ~EditorScene() { editor.Destroy(); }
};

void BM_PlainTemporaryWriteAndRename(benchmark::State& state) {
  EditorScene scene;
  const std::vector<uint8_t> bytes = scene.terrain->Encode();
  std::filesystem::create_directory("temp");
  for (auto _ : state) {
    const int fd = ::open("temp/plain.2dt.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (fd >= 0) ::close(fd);
    std::rename("temp/plain.2dt.tmp", "temp/plain.2dt");
  }
}
BENCHMARK(BM_PlainTemporaryWriteAndRename)->Unit(benchmark::kMillisecond);

void BM_UndoCheckpoint(benchmark::State& state) {
  EditorScene scene;
  for (auto _ : state) {
    scene.editor.SaveUndoCheckpoint(false);
    // The same slot every time, as a plain write reuses its file.
    scene.editor.undoCurrent = scene.editor.undoNewest = 1;
    scene.editor.undoOldest = 0;
  }
}
BENCHMARK(BM_UndoCheckpoint)->Unit(benchmark::kMillisecond);

void BM_PlainReadOfASlot(benchmark::State& state) {
  EditorScene scene;
  scene.editor.SaveUndoCheckpoint(false);
  for (auto _ : state) {
    std::ifstream in(GameEditor::UndoSlotPath(0), std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_PlainReadOfASlot)->Unit(benchmark::kMillisecond);

void BM_UndoStep(benchmark::State& state) {
  EditorScene scene;
  scene.editor.SaveUndoCheckpoint(false);  // slot 0
  scene.editor.SaveUndoCheckpoint(false);  // slot 1
  for (auto _ : state) {
    // C = 2: an undo loads slot 0.
    scene.editor.undoCurrent = 2;
    scene.editor.Undo();
  }
}
BENCHMARK(BM_UndoStep)->Unit(benchmark::kMillisecond);

// ---- the editor frame ----

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

HiddenGlContext& Gl() {
  static HiddenGlContext gl({kWidth, kHeight});
  return gl;
}

class EditorBenchControl : public GameControlBase {
 public:
  GameObject* GetPlayer() override { return nullptr; }
  Vector2 GetFocusPos() override { return focus; }
  Vector2 focus;
};

// The built-in world in the editor, a device with the tile textures, the
// real camera at the world's start with the given zoom.
struct EditorFrameScene {
  EditorScene scene;
  std::unique_ptr<SwappedRender> core;
  gfx::Device* device = nullptr;  // owned by core
  GameRender* render = nullptr;   // owned by core
  EditorBenchControl control;
  GameCamera* camera = nullptr;
  GameCamera* savedCamera = g_camera;
  GameControlBase* savedControl = g_gameControl;
  GameEditorGui gui;
  bool gl = false;

  EditorFrameScene(benchmark::State& state, float zoom) {
    core = GlOrRecordingRender(Gl(), kWidth, kHeight, gl);
    device = core->device.get();
    render = core->render.get();
    for (const GameResourceEntry& e : kGameTextures)
      if (e.id >= 74) render->LoadTexture(e.name, e.id);
    control.mode = GameMode_Editor;
    control.focus = scene.terrain->startPosition;
    g_gameControl = &control;
    camera = new GameCamera(XForm2(control.focus), 1.0f, zoom, 1.0f, 100.0f);
    camera->aspect = static_cast<float>(kWidth) / kHeight;
    camera->zoom = zoom;
    g_camera = camera;
    GameTerrainRender::InitDeviceObjects();
    g_screenWidth = kWidth;
    g_screenHeight = kHeight;
    gui.editor = &scene.editor;
    gui.Init();
    gui.Update();
    char label[96];
    std::snprintf(label, sizeof label, "%s, zoom %.0f, load %.1f", gl ? "GL" : "recording device (CPU side only)", zoom,
                  LoadAverage());
    state.SetLabel(label);
  }
  ~EditorFrameScene() {
    scene.editor.SetDialog(nullptr);
    DialogResourceManager::GetInstance().ReleaseLines();
    GameTerrainRender::ReleaseDeviceObjects();
    g_camera = savedCamera;
    camera->Destroy();
    g_objectGroup.DeleteDestroyed();
    g_gameControl = savedControl;
    core.reset();
  }
  static double LoadAverage() {
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
  }

  template <typename Draw>
  void Run(benchmark::State& state, Draw draw) {
    int calls = 0;
    int batchVertices = 0;
    auto frame = [&] {
      const int before = device->DrawCallCount();
      render->vertexStatistic = 0;
      device->BeginScene();
      device->ResetStates();
      device->Clear(gfx::kClearTarget, 0xFF333333u);
      camera->UpdateViewRect(camera->zoom, false);
      camera->PrepareForRender(camera->GetXFormLocal(), camera->zoom);
      draw();
      render->FlushLines();
      render->FlushTriangles();
      batchVertices = render->vertexStatistic;
      device->EndScene();
      if (gl) glFinish();
      calls = device->DrawCallCount() - before;
    };
    frame();  // untimed: the merged geometry and the first uploads
    for (auto _ : state) frame();
    state.counters["drawCalls"] = calls;
    // Line and triangle batch vertices (grid, split lines, outlines).
    state.counters["batchVertices"] = batchVertices;
  }
};

void EditorFrame(benchmark::State& state, float zoom) {
  EditorFrameScene f(state, zoom);
  f.Run(state, [&] {
    GameTerrainRender::Render(f.control.focus, 1, 0.5f);
    GameTerrainRender::Render(f.control.focus, 0, 1.0f);
    f.scene.editor.Render();
    f.gui.Render(0.0f);
  });
}

void BM_EditorFrameWholeWorld(benchmark::State& state) { EditorFrame(state, 5120.0f); }
BENCHMARK(BM_EditorFrameWholeWorld)->Unit(benchmark::kMillisecond);

void BM_EditorFrameDefaultZoom(benchmark::State& state) { EditorFrame(state, 175.0f); }
BENCHMARK(BM_EditorFrameDefaultZoom)->Unit(benchmark::kMillisecond);

void BM_EditorFrameClearOnly(benchmark::State& state) {
  EditorFrameScene f(state, 175.0f);
  f.Run(state, [] {});
}
BENCHMARK(BM_EditorFrameClearOnly)->Unit(benchmark::kMillisecond);

}  // namespace
