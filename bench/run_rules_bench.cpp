// The run rules' cost against the fixed step of 17.24 ms ("stepFraction" is
// the share of one step): the per-step rules with a car and a running
// countdown (goal at most 1 % of a step), a durable save (goal at most one
// step; the fsync dominates), and the whole level reset on the built-in world
// with a recording device, its map texture included (goal at most one step).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/control/game_control_base.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_input.h"
#include "engine/core/game_object.h"
#include "engine/core/object_group.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_timer.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "tests/support/fake_host.h"
#include "tests/support/game_control_access.h"
#include "tests/support/recording_backend.h"

namespace {

constexpr double kStepSeconds = 1.0 / 58.0;

void ReportStepFraction(benchmark::State& state) {
  state.counters["stepFraction"] =
      benchmark::Counter(kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The game without sound over the built-in world, in a scratch folder, with
// a recording device so the map texture is drawn as in the program. The
// console's red "already in use" lines are counted: a reset that leaves an
// object behind, or a game built unlike the program's, shows as a clash.
class HeadlessGame {
 public:
  HeadlessGame() : saved(std::filesystem::current_path()) {
    ConsoleVariableTable::GetInstance().SetLogSink([this](const Color&, const std::string& text) {
      if (text.find("already in use") != std::string::npos) ++handleClashes;
    });
    handleClashes = 0;  // lines of earlier benchmarks, flushed into the new sink
    folder = std::filesystem::temp_directory_path() / ("run_rules_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    control = new GameControl();
    g_gameControl = control;
    g_autoSaveTerrain = false;
    auto* recorder = new RecordingBackend;
    recorder->recordCap = RecordingBackend::kBenchmarkRecordCap;
    device = std::make_unique<gfx::Device>(std::unique_ptr<gfx::DeviceBackend>(recorder), 1280, 720);
    device->SetAbortOnMisuse(false);
    render = std::make_unique<GameRender>(device.get());
    render->InitDeviceObjects();
    g_render = render.get();
    g_input = new GameInput();
    g_physics = new GamePhysics();
    GameParticleEmitter::InitParticlePool();
    // The handle counter as a fresh program has it: the camera outlives
    // every reset, and a handle left over from the previous game would be
    // one the world file hands out again.
    GameObject::nextHandle = 1;
    g_camera = new GameCamera(XForm2(0, 0, 0), 50, 150, 1, 1000);
    control->Init();
  }
  ~HeadlessGame() {
    ConsoleVariableTable::GetInstance().SetLogSink({});
    delete control;
    g_gameControl = nullptr;
    g_camera = nullptr;
    delete g_physics;
    g_physics = nullptr;
    delete g_input;
    g_input = nullptr;
    GameTerrainRender::ReleaseDeviceObjects();
    g_render = nullptr;
    render.reset();
    device.reset();
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(folder);
  }

  platform::FakeHost host;
  std::filesystem::path saved, folder;
  GameControl* control = nullptr;
  int handleClashes = 0;
  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;
};

// The step fraction; a run whose objects clashed measured something else
// than the game, so it fails.
void Finish(benchmark::State& state, const HeadlessGame& game) {
  ReportStepFraction(state);
  if (game.handleClashes > 0) {
    state.SkipWithError((std::to_string(game.handleClashes) + " objects took handles already in use").c_str());
  }
}

void BM_UpdateGameWithCountdown(benchmark::State& state) {
  HeadlessGame game;
  ControlState(*game.control).titleMode = false;
  game.control->Reset();
  ControlState(*game.control).selfDestructTimer.startTime = GameTimer::gameTime;
  ControlState(*game.control).selfDestructTimer.duration = 1000000000;
  for (auto _ : state) game.control->UpdateGame(kFixedStep);
  Finish(state, game);
}
BENCHMARK(BM_UpdateGameWithCountdown)->Unit(benchmark::kMicrosecond);

void BM_SaveGameDurable(benchmark::State& state) {
  HeadlessGame game;
  for (auto _ : state) benchmark::DoNotOptimize(game.control->SaveGame());
  Finish(state, game);
}
BENCHMARK(BM_SaveGameDurable)->Unit(benchmark::kMillisecond);

void BM_LevelReset(benchmark::State& state) {
  HeadlessGame game;
  ControlState(*game.control).titleMode = false;
  for (auto _ : state) game.control->Reset();
  Finish(state, game);
}
BENCHMARK(BM_LevelReset)->Unit(benchmark::kMillisecond);

// The parts of the reset on their own.
void BM_LevelResetParts(benchmark::State& state) {
  HeadlessGame game;
  ControlState(*game.control).titleMode = false;
  const int part = static_cast<int>(state.range(0));
  for (auto _ : state) {
    switch (part) {
      case 0: game.control->GameControlBase::Reset(); break;
      case 1: game.control->LoadGame(); break;
      case 2: {
        auto* car = new GamePlayer(XForm2(g_terrain->startPosition, 0.0f));
        car->Respawn(XForm2(-890.0f, 2099.0f, 0.0f));
        car->Destroy();
        // The step's purge: without it the cars pile up.
        g_objectGroup.DeleteDestroyed();
        break;
      }
      case 3: GameTerrainRender::RenderMapTexture(); break;
      case 4:
        g_terrain->DeactivateAllPatches();
        g_terrain->UpdatePhysicsStreaming(true);
        break;
    }
  }
  static const char* const kNames[] = {"engine reset", "LoadGame", "player", "map texture", "physics rebuild"};
  state.SetLabel(kNames[part]);
  Finish(state, game);
}
BENCHMARK(BM_LevelResetParts)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
