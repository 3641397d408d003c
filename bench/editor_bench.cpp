// The undo ring's costs on the built-in world, each beside its reference in
// the same run: one checkpoint against a plain temporary write and rename of
// the same bytes without fsync (goal: at most 1.5 times), one undo step
// against a plain read of the slot (goal: at most 2 times). The disk is
// shared, so write figures are noisy: compare medians of repetitions.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "editor/game_editor.h"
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

}  // namespace
