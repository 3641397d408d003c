// Terrain physics: rebuilding the body of the worst patch (256 tiles, each a
// 5-vertex polygon), the 3 x 3 rebuild a level reset does, and a whole fixed
// step (physics plus streaming) while the focus crosses a patch border every
// step (3 patches freed, 3 built) with 20 boxes resting on the terrain.
// "stepFraction" is the share of the 17.24 ms fixed step; "goalFraction" the
// share of the 0.5 ms goal for one patch rebuild.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/core/game_object.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"
#include "engine/terrain/game_terrain.h"

namespace {

constexpr double kStepSeconds = 1.0 / 58.0;
constexpr double kRebuildGoalSeconds = 0.0005;
constexpr float kStep = 1.0f / 58.0f;

class BoxObject : public GameObject {
 public:
  explicit BoxObject(const Vector2& p) : GameObject(XForm2(p, 0.0f), nullptr, false) {}
  ~BoxObject() override {
    if (body && g_physics) g_physics->DestroyBody(body);
    body = nullptr;
  }
  void AttachBody(b2Body* b) { body = b; }
};

// An 8 x 8 world of tile size 10 whose lower half (below y = 0) is rock,
// every foreground tile a polygon of 5 vertices under a split line (no tile
// is interior).
struct TerrainScene {
  TerrainScene() {
    saved = {GameTerrain::gridWidth, GameTerrain::patchSize, GameTerrain::layerCount};
    savedTileSize = GameTerrain::tileSize;
    savedIterations = g_physicsUpdateIterations;
    savedGravity = g_gravity;
    savedPhysics = g_physics;
    savedTerrain = g_terrain;
    savedControl = g_gameControl;
    GameTerrain::gridWidth = 8;
    GameTerrain::patchSize = 16;
    GameTerrain::layerCount = 2;
    GameTerrain::tileSize = 10.0f;
    GameTerrain::InitSplitTables();
    g_physicsUpdateIterations = 4.0f;
    g_gravity = Vector2(0.0f, -130.0f);
    g_gameControl = nullptr;
    physics = std::make_unique<GamePhysics>();
    g_physics = physics.get();
    g_terrain = nullptr;
    terrain = std::make_unique<GameTerrain>(Vector2(-640.0f, -640.0f), false);
    GameTerrainTile word;
    word.SetAB(1, 7);  // region 1: (3,4) (4,4) (4,0) (0,0) (0,1) in quarters
    word.set1 = 17;    // rock
    for (int tx = 0; tx < 128; ++tx)
      for (int ty = 0; ty < 64; ++ty) *terrain->GetTileByCoords(tx, ty, 0) = word;
  }
  ~TerrainScene() {
    boxes.clear();
    terrain.reset();
    physics.reset();
    g_physics = savedPhysics;
    g_terrain = savedTerrain;
    g_gameControl = savedControl;
    GameTerrain::gridWidth = saved.gridWidth;
    GameTerrain::patchSize = saved.patchSize;
    GameTerrain::layerCount = saved.layerCount;
    GameTerrain::tileSize = savedTileSize;
    GameTerrain::InitSplitTables();
    g_physicsUpdateIterations = savedIterations;
    g_gravity = savedGravity;
  }
  Vector2 PatchCentre(int col, int row) const {
    return terrain->GetPosition() + Vector2((col + 0.5f) * 160.0f, (row + 0.5f) * 160.0f);
  }
  // Boxes dropped onto the rock surface around a point.
  void DropBoxes(const Vector2& around, int count) {
    for (int i = 0; i < count; ++i) {
      const Vector2 p(around.x - 95.0f + 10.0f * static_cast<float>(i), 15.0f);
      boxes.push_back(std::make_unique<BoxObject>(p));
      b2BodyDef def;
      def.position.Set(p.x, p.y);
      boxes.back()->AttachBody(physics->CreateBody(def, boxes.back().get()));
      ShapeDef shape;
      shape.SetAsBox(0.8f, 0.8f);
      shape.density = 1.0f;
      shape.friction = 0.9f;
      physics->CreateShape(boxes.back()->GetPhysicsBody(), shape);
    }
  }

  WorldDims saved;
  float savedTileSize = 10.0f;
  float savedIterations = 1.0f;
  Vector2 savedGravity;
  GamePhysics* savedPhysics = nullptr;
  GameTerrain* savedTerrain = nullptr;
  GameControlBase* savedControl = nullptr;
  std::unique_ptr<GamePhysics> physics;
  std::unique_ptr<GameTerrain> terrain;
  std::vector<std::unique_ptr<BoxObject>> boxes;
};

void Report(benchmark::State& state, double goalSeconds) {
  state.counters["stepFraction"] = benchmark::Counter(
      kStepSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (goalSeconds > 0.0) {
    state.counters["goalFraction"] = benchmark::Counter(
        goalSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
}

// The broad phase keeps every new proxy in its move buffer until the next
// world step, and destroying a proxy scans that buffer. In play a step runs
// between two rebuilds; an untimed empty step stands in for it here.
void FlushNewProxies(benchmark::State& state, TerrainScene& scene) {
  state.PauseTiming();
  scene.physics->Update(0.0f);
  state.ResumeTiming();
}

void BM_TerrainPatchRebuildWorst(benchmark::State& state) {
  TerrainScene scene;
  GameTerrainPatch& patch = *scene.terrain->GetPatch(3, 3);
  for (auto _ : state) {
    patch.DestroyBody();
    patch.BuildPhysics(*scene.terrain);
    FlushNewProxies(state, scene);
  }
  int shapes = 0;
  for (b2Fixture* f = patch.GetPhysicsBody()->GetFixtureList(); f; f = f->GetNext()) ++shapes;
  state.counters["shapes"] = shapes;
  Report(state, kRebuildGoalSeconds);
}
BENCHMARK(BM_TerrainPatchRebuildWorst)->Unit(benchmark::kMicrosecond);

void BM_TerrainNinePatchRebuild(benchmark::State& state) {
  TerrainScene scene;
  const Vector2 focus = scene.PatchCentre(3, 3);
  for (auto _ : state) {
    scene.terrain->DeactivateAllPatches();
    scene.terrain->UpdatePhysicsStreaming(true, focus);
    FlushNewProxies(state, scene);
  }
  state.counters["proxies"] = scene.physics->GetProxyCount();
  Report(state, 9 * kRebuildGoalSeconds);
}
BENCHMARK(BM_TerrainNinePatchRebuild)->Unit(benchmark::kMicrosecond);

void BM_TerrainStepCrossingBorders(benchmark::State& state) {
  TerrainScene scene;
  // Either side of the border between columns 3 and 4, on the surface.
  const Vector2 left(scene.PatchCentre(3, 3).x + 70.0f, 2.0f);
  const Vector2 right(scene.PatchCentre(4, 3).x - 70.0f, 2.0f);
  scene.terrain->UpdatePhysicsStreaming(true, left);
  scene.DropBoxes(left + Vector2(10.0f, 0.0f), 20);
  for (int i = 0; i < 120; ++i) scene.physics->Update(kStep);
  bool atLeft = true;
  for (auto _ : state) {
    atLeft = !atLeft;
    scene.physics->Update(kStep);
    scene.terrain->UpdatePhysicsStreaming(false, atLeft ? left : right);
  }
  state.counters["contacts"] = scene.physics->GetContactCount();
  Report(state, 0.0);
}
BENCHMARK(BM_TerrainStepCrossingBorders)->Unit(benchmark::kMicrosecond);

}  // namespace
