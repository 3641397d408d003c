// Loading and saving the built-in world, beside a plain read and write of the
// same bytes: the world file's decoding and checks should cost at most about
// as much again as the file I/O itself.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/builtin_resources.h"
#include "tests/terrain/terrain_test_support.h"

namespace {

std::filesystem::path BenchFolder() {
  auto dir = std::filesystem::temp_directory_path() / ("world_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

void WriteBytes(const std::string& path, std::span<const unsigned char> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void BM_PlainReadWorldBytes(benchmark::State& state) {
  const auto dir = BenchFolder();
  const std::string path = (dir / "plain.2dt").string();
  WriteBytes(path, FindBuiltinResource("terrain.2dt"));
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlainReadWorldBytes)->Unit(benchmark::kMillisecond);

void BM_LoadWorldFile(benchmark::State& state) {
  const auto dir = BenchFolder();
  const std::string path = (dir / "terrain.2dt").string();
  WriteBytes(path, FindBuiltinResource("terrain.2dt"));
  SmallTerrain terrain({32, 16, 2});
  for (auto _ : state) benchmark::DoNotOptimize(terrain->LoadFile(path));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadWorldFile)->Unit(benchmark::kMillisecond);

// The decode alone, without file I/O: the built-in copy goes through the
// same decoder straight into the patches.
void BM_LoadBuiltInWorld(benchmark::State& state) {
  SmallTerrain terrain({32, 16, 2});
  for (auto _ : state) benchmark::DoNotOptimize(terrain->LoadBuiltIn("terrain.2dt"));
}
BENCHMARK(BM_LoadBuiltInWorld)->Unit(benchmark::kMillisecond);

void BM_PlainWriteWorldBytes(benchmark::State& state) {
  const auto dir = BenchFolder();
  const std::string path = (dir / "plain.2dt").string();
  const auto bytes = FindBuiltinResource("terrain.2dt");
  // The same durable replace the world file does: temp file, fsync, rename.
  for (auto _ : state) {
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0) {
      state.SkipWithError("plain write failed");
      if (fd >= 0) ::close(fd);
      break;
    }
    ::close(fd);
    std::rename(tmp.c_str(), path.c_str());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlainWriteWorldBytes)->Unit(benchmark::kMillisecond);

void BM_SaveWorldFile(benchmark::State& state) {
  const auto dir = BenchFolder();
  const std::string path = (dir / "terrain.2dt").string();
  SmallTerrain terrain({32, 16, 2});
  terrain->LoadBuiltIn("terrain.2dt");
  for (auto _ : state) benchmark::DoNotOptimize(terrain->SaveFile(path));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveWorldFile)->Unit(benchmark::kMillisecond);

}  // namespace
