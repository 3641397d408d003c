// One fixed step of 500 awake dynamic boxes resting in a pile on a static
// floor: through GamePhysics::Update (engine gravity, speed clamp, contact
// queues and their dispatch) and, for comparison, the same pile stepped by
// the library alone with the same sub-steps and iterations. The engine's
// step should stay within 1.05 times the library's. The boxes handle no
// contact events, as most bodies in play; a variant where every box handles
// them shows what the records cost.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/game_physics.h"

namespace {

constexpr int kColumns = 25;
constexpr int kRows = 20;
constexpr float kStep = 1.0f / 58.0f;
constexpr int kSubSteps = 4;
constexpr float kGravity = -130.0f;
// The columns topple within about 500 steps.
constexpr int kSettleSteps = 600;
// Steps each scene takes from the settled pile before timing starts, so
// that its contacts exist and its solver is warm.
constexpr int kWarmSteps = 60;

Vector2 GridPosition(int column, int row) {
  return Vector2(-kColumns * 0.75f + column * 1.5f, 0.6f + row * 1.2f);
}

struct BoxPlace {
  b2Vec2 position;
  float angle;
};

// A box of the pile; with events it handles those contact events (and
// does nothing with them), as the game's reacting objects cost records.
class BenchObject : public GameObject {
 public:
  BenchObject(const Vector2& pos, unsigned events)
      : GameObject(XForm2(pos, 0.0f), nullptr, false), handles(this, events) {}
  ~BenchObject() override {
    if (body && g_physics) g_physics->DestroyBody(body);
    body = nullptr;
  }
  void AttachBody(b2Body* b) { body = b; }
  void CollisionAdd(GameObject*, const ContactPoint&, PhysicsShape*, PhysicsShape*) override {}
  void CollisionPersist(GameObject*, const ContactPoint&, PhysicsShape*, PhysicsShape*) override {}
  void CollisionResult(GameObject*, const ContactResult&, PhysicsShape*, PhysicsShape*) override {}
  [[no_unique_address]] HandlesContacts handles;
};

struct RawScene {
  explicit RawScene(const std::vector<BoxPlace>& places) : world(b2Vec2(0.0f, kGravity)) {
    bodies.push_back(Add({b2Vec2(0.0f, -1.0f), 0.0f}, 60.0f, 1.0f, false));
    for (const BoxPlace& p : places) bodies.push_back(Add(p, 0.5f, 0.5f, true));
  }
  b2Body* Add(const BoxPlace& p, float hx, float hy, bool dynamic) {
    b2BodyDef def;
    def.type = dynamic ? b2_dynamicBody : b2_staticBody;
    def.position = p.position;
    def.angle = p.angle;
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
    return b;
  }
  void Step() {
    for (int i = 0; i < kSubSteps; ++i) {
      world.Step(kStep / kSubSteps, GamePhysics::kVelocityIterations,
                 GamePhysics::kPositionIterations);
    }
  }
  b2World world;
  std::vector<b2Body*> bodies;  // the floor, then the boxes in grid order
};

// The pile both scenes start from, settled once by the library alone: the
// toppling columns are chaotic, and two piles settled apart come to rest with
// different contact counts, which would time different scenes.
const std::vector<BoxPlace>& SettledPile() {
  static const std::vector<BoxPlace> pile = [] {
    std::vector<BoxPlace> grid;
    for (int c = 0; c < kColumns; ++c) {
      for (int r = 0; r < kRows; ++r) {
        const Vector2 p = GridPosition(c, r);
        grid.push_back({b2Vec2(p.x, p.y), 0.0f});
      }
    }
    RawScene scene(grid);
    for (int i = 0; i < kSettleSteps; ++i) scene.Step();
    std::vector<BoxPlace> settled;
    for (std::size_t i = 1; i < scene.bodies.size(); ++i) {
      const b2Body* b = scene.bodies[i];
      settled.push_back({b->GetPosition(), b->GetAngle()});
    }
    return settled;
  }();
  return pile;
}

struct EngineScene {
  // events: the contact events every box handles (none, as plain bodies).
  explicit EngineScene(const std::vector<BoxPlace>& places, unsigned events = 0) : boxEvents(events) {
    savedIterations = g_physicsUpdateIterations;
    savedGravity = g_gravity;
    savedPhysics = g_physics;
    g_physicsUpdateIterations = float(kSubSteps);
    g_gravity = Vector2(0.0f, kGravity);
    physics = std::make_unique<GamePhysics>();
    g_physics = physics.get();
    bodies.push_back(Add({b2Vec2(0.0f, -1.0f), 0.0f}, 60.0f, 1.0f, 0.0f));
    for (const BoxPlace& p : places) {
      b2Body* b = Add(p, 0.5f, 0.5f, 1.0f);
      b->SetSleepingAllowed(false);
      bodies.push_back(b);
    }
  }
  ~EngineScene() {
    objects.clear();
    physics.reset();
    g_physics = savedPhysics;
    g_physicsUpdateIterations = savedIterations;
    g_gravity = savedGravity;
  }
  b2Body* Add(const BoxPlace& p, float hx, float hy, float density) {
    const Vector2 position(p.position.x, p.position.y);
    objects.push_back(std::make_unique<BenchObject>(position, density > 0.0f ? boxEvents : 0u));
    BenchObject& o = *objects.back();
    b2BodyDef def;
    def.position = p.position;
    def.angle = p.angle;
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
  void Step() { physics->Update(kStep); }

  std::unique_ptr<GamePhysics> physics;
  std::vector<std::unique_ptr<BenchObject>> objects;
  std::vector<b2Body*> bodies;
  unsigned boxEvents = 0;
  GamePhysics* savedPhysics = nullptr;
  float savedIterations = 1.0f;
  Vector2 savedGravity;
};

// The library's island solver takes its arrays for a thousand contacts from
// the heap, beyond its own stack allocator. A fresh process's allocator maps
// such blocks anew and hands them back to the system in every sub-step, which
// made whichever scene ran first in a process several times slower; once a
// large block has been freed (as in the game, or after the engine's queues
// grew) it keeps them. Both scenes are timed with the allocator in that state.
void WarmAllocator() {
  void* block = std::malloc(std::size_t(8) << 20);
  benchmark::DoNotOptimize(block);
  std::free(block);
}

template <typename Scene>
void Warm(Scene& scene) {
  for (int i = 0; i < kWarmSteps; ++i) scene.Step();
}

// Touching contacts among the bodies, each counted once.
int TouchingContacts(const std::vector<b2Body*>& bodies) {
  int n = 0;
  for (b2Body* b : bodies) {
    for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) {
      if (e->contact->IsTouching() && e->contact->GetFixtureA()->GetBody() == b) ++n;
    }
  }
  return n;
}

void BM_PhysicsFixedStepEngine(benchmark::State& state) {
  WarmAllocator();
  EngineScene scene(SettledPile());
  Warm(scene);
  for (auto _ : state) scene.Step();
  state.counters["bodies"] = scene.physics->GetBodyCount();
  state.counters["contacts"] = scene.physics->GetContactCount();
  state.counters["touching"] = TouchingContacts(scene.bodies);
}
BENCHMARK(BM_PhysicsFixedStepEngine)->Unit(benchmark::kMicrosecond);

// The same pile with every box handling add, persist and result: the price
// of the records and the calls when objects react to their contacts.
void BM_PhysicsFixedStepEngineBoxesHandleContacts(benchmark::State& state) {
  WarmAllocator();
  EngineScene scene(SettledPile(), ContactEvent_Add | ContactEvent_Persist | ContactEvent_Result);
  Warm(scene);
  for (auto _ : state) scene.Step();
  state.counters["touching"] = TouchingContacts(scene.bodies);
}
BENCHMARK(BM_PhysicsFixedStepEngineBoxesHandleContacts)->Unit(benchmark::kMicrosecond);

void BM_PhysicsFixedStepRawLibrary(benchmark::State& state) {
  WarmAllocator();
  RawScene scene(SettledPile());
  Warm(scene);
  for (auto _ : state) scene.Step();
  state.counters["bodies"] = scene.world.GetBodyCount();
  state.counters["contacts"] = scene.world.GetContactCount();
  state.counters["touching"] = TouchingContacts(scene.bodies);
}
BENCHMARK(BM_PhysicsFixedStepRawLibrary)->Unit(benchmark::kMicrosecond);

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1.0e-9 * double(t.tv_nsec);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Both scenes side by side, timed in rounds of a few steps each, the order
// within a round alternating; the ratio is taken within each round and the
// median over the rounds, so that the load of a shared machine drifting
// during the run falls on both sides alike.
void BM_PhysicsEngineOverRawLibrary(benchmark::State& state) {
  WarmAllocator();
  EngineScene engine(SettledPile());
  RawScene raw(SettledPile());
  Warm(engine);
  Warm(raw);
  constexpr int kRoundSteps = 5;
  std::vector<double> wall, cpu, engineMs, rawMs;
  auto timed = [](auto& scene, double& wallOut, double& cpuOut) {
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRoundSteps; ++i) scene.Step();
    wallOut = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpuOut = ThreadCpuSeconds() - cpuStart;
  };
  bool flip = false;
  for (auto _ : state) {
    double ew = 0.0, ec = 0.0, rw = 0.0, rc = 0.0;
    if (flip) {
      timed(raw, rw, rc);
      timed(engine, ew, ec);
    } else {
      timed(engine, ew, ec);
      timed(raw, rw, rc);
    }
    flip = !flip;
    wall.push_back(ew / rw);
    cpu.push_back(ec / rc);
    engineMs.push_back(1000.0 * ew / kRoundSteps);
    rawMs.push_back(1000.0 * rw / kRoundSteps);
  }
  state.counters["engine_ms"] = Median(engineMs);
  state.counters["raw_ms"] = Median(rawMs);
  state.counters["engine/raw(goal<=1.05)"] = Median(wall);
  state.counters["engine/raw(cpu)"] = Median(cpu);
  state.counters["touching"] = TouchingContacts(engine.bodies);
  state.counters["rawTouching"] = TouchingContacts(raw.bodies);
}
BENCHMARK(BM_PhysicsEngineOverRawLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
