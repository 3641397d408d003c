// One fixed physics step of 500 dynamic boxes piled on a static floor: through
// GamePhysics::Update (engine gravity, speed clamp, contact queues and their
// dispatch) and, for comparison, the same scene stepped by the library alone.
// The engine's overhead should stay within 1.25 times the library's step.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/game_physics.h"

namespace {

constexpr int kColumns = 25;
constexpr int kRows = 20;
constexpr float kStep = 1.0f / 58.0f;
constexpr int kSubSteps = 4;
// The columns topple within about 500 steps; timing starts once the pile is at rest.
constexpr int kSettleSteps = 600;

class BenchObject : public GameObject {
 public:
  explicit BenchObject(const Vector2& pos) : GameObject(XForm2(pos, 0.0f), nullptr, false) {}
  ~BenchObject() override {
    if (body && g_physics) g_physics->DestroyBody(body);
    body = nullptr;
  }
  void AttachBody(b2Body* b) { body = b; }
};

Vector2 BoxPosition(int column, int row) {
  return Vector2(-kColumns * 0.75f + column * 1.5f, 0.6f + row * 1.2f);
}

struct EngineScene {
  EngineScene() {
    savedIterations = g_physicsUpdateIterations;
    savedGravity = g_gravity;
    savedPhysics = g_physics;
    g_physicsUpdateIterations = float(kSubSteps);
    g_gravity = Vector2(0.0f, -130.0f);
    physics = std::make_unique<GamePhysics>();
    g_physics = physics.get();
    objects.push_back(std::make_unique<BenchObject>(Vector2(0.0f, -1.0f)));
    Add(*objects.back(), Vector2(0.0f, -1.0f), 60.0f, 1.0f, 0.0f);
    for (int c = 0; c < kColumns; ++c) {
      for (int r = 0; r < kRows; ++r) {
        const Vector2 p = BoxPosition(c, r);
        objects.push_back(std::make_unique<BenchObject>(p));
        b2Body* b = Add(*objects.back(), p, 0.5f, 0.5f, 1.0f);
        b->SetSleepingAllowed(false);
      }
    }
    for (int i = 0; i < kSettleSteps; ++i) physics->Update(kStep);
  }
  ~EngineScene() {
    objects.clear();
    physics.reset();
    g_physics = savedPhysics;
    g_physicsUpdateIterations = savedIterations;
    g_gravity = savedGravity;
  }
  b2Body* Add(BenchObject& o, const Vector2& p, float hx, float hy, float density) {
    b2BodyDef def;
    def.position.Set(p.x, p.y);
    def.linearDamping = 0.2f;
    def.angularDamping = 0.1f;
    b2Body* b = physics->CreateBody(def, &o);
    o.AttachBody(b);
    ShapeDef shape;
    shape.SetAsBox(hx, hy);
    shape.density = density;
    shape.friction = 0.3f;
    shape.restitution = 0.2f;
    physics->CreateShape(b, shape);
    return b;
  }

  std::unique_ptr<GamePhysics> physics;
  std::vector<std::unique_ptr<BenchObject>> objects;
  GamePhysics* savedPhysics = nullptr;
  float savedIterations = 1.0f;
  Vector2 savedGravity;
};

struct RawScene {
  RawScene() : world(b2Vec2(0.0f, -130.0f)) {
    Add(Vector2(0.0f, -1.0f), 60.0f, 1.0f, false);
    for (int c = 0; c < kColumns; ++c) {
      for (int r = 0; r < kRows; ++r) Add(BoxPosition(c, r), 0.5f, 0.5f, true);
    }
    for (int i = 0; i < kSettleSteps; ++i) Step();
  }
  void Add(const Vector2& p, float hx, float hy, bool dynamic) {
    b2BodyDef def;
    def.type = dynamic ? b2_dynamicBody : b2_staticBody;
    def.position.Set(p.x, p.y);
    def.linearDamping = 0.2f;
    def.angularDamping = 0.1f;
    def.allowSleep = !dynamic;
    b2Body* b = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = dynamic ? 1.0f : 0.0f;
    fd.friction = 0.3f;
    fd.restitution = 0.2f;
    b->CreateFixture(&fd);
  }
  void Step() {
    for (int i = 0; i < kSubSteps; ++i) world.Step(kStep / kSubSteps, 10, 10);
  }
  b2World world;
};

void BM_PhysicsFixedStepEngine(benchmark::State& state) {
  EngineScene scene;
  for (auto _ : state) scene.physics->Update(kStep);
  state.counters["bodies"] = scene.physics->GetBodyCount();
  state.counters["contacts"] = scene.physics->GetContactCount();
}
BENCHMARK(BM_PhysicsFixedStepEngine)->Unit(benchmark::kMicrosecond);

void BM_PhysicsFixedStepRawLibrary(benchmark::State& state) {
  RawScene scene;
  for (auto _ : state) scene.Step();
  state.counters["bodies"] = scene.world.GetBodyCount();
  state.counters["contacts"] = scene.world.GetContactCount();
}
BENCHMARK(BM_PhysicsFixedStepRawLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace
