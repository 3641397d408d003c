// One full fixed step of the booted game in play with a busy car: the player
// drives against the wall of a closed box of tiles with the blaster held,
// 100 blaster shots bounce around inside ("bounceShot" 1000) and about 100
// debris pieces fly, topped up with a burst of 20 whenever fewer than 80
// remain; every trail emitter is live. Reported as the mean and the worst
// step, each as a fraction of one fixed step (17.24 ms), measured in the
// same run. Goal: mean at most 20 %, worst at most 50 %.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/control/game_control_base.h"
#include "engine/core/object_group.h"
#include "engine/terrain/game_terrain.h"
#include "game/actors/debris.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "game/player/player_projectiles.h"
#include "game/player/player_weapons.h"
#include "bench/bench_support.h"
#include "tests/support/player_actions.h"

namespace {

constexpr int kShots = 100;
constexpr int kMinDebris = 80;

// Walls and a roof of the ground's own material around the start: the box
// spans x -1000 .. -780 and y 2090 .. 2300.
void BuildBox() {
  const int soil = g_terrain->GetTileSetAtPos(Vector2(-890, 2085), 0);
  const float t = GameTerrain::tileSize;
  auto fill = [&](float x0, float y0, float x1, float y1) {
    for (float x = x0; x < x1; x += t) {
      for (float y = y0; y < y1; y += t) {
        GameTerrainTile* tile = g_terrain->GetTileAtPos(Vector2(x + t / 2, y + t / 2), 0);
        if (!tile) continue;
        tile->split = 0;
        tile->set1 = static_cast<uint8_t>(soil);
        tile->set2 = 0;
      }
    }
  };
  fill(-1020, 2090, -1000, 2320);  // left wall
  fill(-780, 2090, -760, 2320);    // right wall
  fill(-1020, 2300, -760, 2320);   // roof
  g_terrain->DeactivateAllPatches();
  g_terrain->UpdatePhysicsStreaming(true);
}

template <typename T>
int CountLive() {
  int n = 0;
  for (GameObject* o : g_objectGroup.GetObjects()) n += (!o->IsDestroyed() && dynamic_cast<T*>(o)) ? 1 : 0;
  return n;
}

void BM_PlayerStep(benchmark::State& state) {
  BenchGame game;
  game.Start();
  game.LeaveTitle();
  game.Step(90);
  BuildBox();
  g_bounceShotCheat = 1000;
  game.Hold(kActionForward);
  game.Hold(kActionBlaster);
  game.Step(30);

  TimedSteps steps;
  int shotCount = 0;
  for (auto _ : state) {
    // Top-ups are set-up, not part of the measured step.
    if (g_player && g_player->weapon) {
      int live = CountLive<PlayerBlasterProjectile>();
      for (; live < kShots; ++live) {
        const float angle = 0.7f + 0.013f * static_cast<float>(shotCount++ % 120);
        const Vector2 at = g_player->GetXFormWorld().GetPosition() + Vector2(0, 20);
        new PlayerBlasterProjectile(*g_player->weapon, XForm2(at, angle));
      }
      if (CountLive<GameDebris>() < kMinDebris) GameDebris::SpawnBurst(g_player, 20, 1.0f);
    }
    steps.Step(state);
  }
  // What was alive at the end, to show the scene stayed busy.
  state.counters["shots_live"] = CountLive<PlayerBlasterProjectile>();
  state.counters["debris_live"] = CountLive<GameDebris>();
  state.counters["player_alive"] = g_player && g_player->health > 0.0f ? 1 : 0;
  steps.Report(state);
  g_bounceShotCheat = 0;
  game.Stop();
}
BENCHMARK(BM_PlayerStep)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
