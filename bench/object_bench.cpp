// Per-step and per-frame cost of the object group, and console lookups.
#include <benchmark/benchmark.h>

#include "engine/core/console_variable.h"
#include "engine/core/game_object.h"
#include "engine/core/object_group.h"
#include "engine/core/profiler.h"

namespace {

class BenchObject : public GameObject {
 public:
  explicit BenchObject(int group) : GameObject(XForm2()) { SetRenderGroup(group); }
  void Update() override { ++updates; }
  void Render() override {}
  int updates = 0;
};

void NoFlush() {}

void Populate(int count) {
  g_objectGroup.DeleteAll();
  for (int i = 0; i < count; ++i) new BenchObject(i % 7);
  g_objectGroup.DeleteDestroyed();
}

// One fixed step of the group: purge, update, transforms.
void BM_GroupStep(benchmark::State& state) {
  Populate(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    g_objectGroup.DeleteDestroyed();
    g_objectGroup.Update();
    g_objectGroup.UpdateTransforms();
  }
  g_objectGroup.DeleteAll();
}
BENCHMARK(BM_GroupStep)->Arg(1000)->Arg(5000);

// One frame of the group: render list and the colour pass.
void BM_GroupRenderFrame(benchmark::State& state) {
  Populate(static_cast<int>(state.range(0)));
  g_objectGroup.SetFlushFunction(&NoFlush);
  for (auto _ : state) {
    g_objectGroup.BuildRenderList();
    g_objectGroup.Render();
  }
  g_objectGroup.SetFlushFunction(nullptr);
  g_objectGroup.DeleteAll();
}
BENCHMARK(BM_GroupRenderFrame)->Arg(1000)->Arg(5000);

// Console lookup ignoring case over the whole table.
void BM_ConsoleFind(benchmark::State& state) {
  auto& table = ConsoleVariableTable::GetInstance();
  for (auto _ : state) benchmark::DoNotOptimize(table.FindVariable("PROFILERENABLE"));
}
BENCHMARK(BM_ConsoleFind);

// A profile scope: two clock reads.
void BM_ProfilerScope(benchmark::State& state) {
  static ProfilerEntry entry("BM_ProfilerScope", Color(1, 1, 1, 1), 2000);
  for (auto _ : state) {
    ProfilerScope scope(entry);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProfilerScope);

}  // namespace
