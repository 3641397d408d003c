// One full fixed step of the booted game with the level objects busy: 100
// small pickups held within 80 units of the standing car (re-placed as they
// are collected), one big and two small spawners, the car parked in a speed
// booster facing down (so every step carries its persist records without
// moving the car) and 20 crates resting on the ground. Reported as the mean
// and the worst step, each as a fraction of one fixed step (17.24 ms),
// measured in the same run. Goal: mean at most 10 %, worst at most 30 %.
// A second case times the creation of one booster from its record, its
// arrows' 4 s warm-up included, against the same fixed step: goal 0.5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/control/game_control_base.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/game_control.h"
#include "game/level/crate.h"
#include "game/level/pickups.h"
#include "game/level/speed_booster.h"
#include "game/player/player.h"
#include "bench/bench_support.h"
#include "tests/support/placed_records.h"

namespace {

constexpr int kPickups = 100;
constexpr int kCrates = 20;

GameObjectStub Record(int type, const Vector2& p, const char* text, const Vector2& size, float angle = 0.0f) {
  return PlacedRecord(type, p, size, text, angle);
}

GameObject* Make(const GameObjectStub& s) { return s.GetObjectTypeInfo().Create(s); }

int CountLivePickups() {
  int n = 0;
  for (GameObject* o : g_objectGroup.GetObjects()) n += (!o->IsDestroyed() && dynamic_cast<SmallPickup*>(o)) ? 1 : 0;
  return n;
}

void StartScene(BenchGame& game) {
  game.Start();
  game.LeaveTitle();
  game.Step(60);
}

void BM_PickupsStep(benchmark::State& state) {
  BenchGame game;
  StartScene(game);
  const Vector2 car = g_player->GetPosWorld();
  Make(Record(14, car, "", Vector2(50, 10), -TarvikMath::PI / 2));
  Make(Record(22, car + Vector2(-40, 30), "1", Vector2(8, 8)));
  Make(Record(22, car + Vector2(40, 30), "0", Vector2(8, 8)));
  Make(Record(22, car + Vector2(0, 50), "0", Vector2(8, 8)));
  for (int i = 0; i < kCrates; ++i) Make(Record(1, Vector2(car.x + 30 + 11.0f * i, 2095), "", Vector2(5, 5)));
  game.Step(60);

  TimedSteps steps;
  int placed = 0;
  for (auto _ : state) {
    g_player->health = g_player->maxHealth * 0.5f;  // the spawners keep spawning
    for (int live = CountLivePickups(); live < kPickups; ++live, ++placed) {
      const float angle = 0.37f * static_cast<float>(placed);
      const float d = 20.0f + static_cast<float>(placed % 60);
      new SmallPickup(XForm2(g_player->GetPosWorld() + Vector2(std::cos(angle), std::sin(angle)) * d, 0), 0);
    }
    steps.Step(state);
  }
  state.counters["pickups_live"] = CountLivePickups();
  state.counters["player_alive"] = g_player && g_player->health > 0.0f ? 1 : 0;
  steps.Report(state);
  game.Stop();
}
BENCHMARK(BM_PickupsStep)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_BoosterCreation(benchmark::State& state) {
  BenchGame game;
  StartScene(game);
  const Vector2 at = g_player->GetPosWorld() + Vector2(0, 300);
  double total = 0.0;
  long long made = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    GameObject* b = Make(Record(14, at, "", Vector2(50, 10)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    ++made;
    b->Kill();
    game.Step();
  }
  if (made > 0) {
    state.counters["mean_ms"] = total / made * 1000.0;
    state.counters["mean_of_step"] = total / made / kFixedStep;
  }
  game.Stop();
}
BENCHMARK(BM_BoosterCreation)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
