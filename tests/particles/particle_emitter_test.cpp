// Emitter logic: builders, emission over the fixed step, lifetimes, expiry
// and kill, the pool, gravity, trails and hostile definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/particles/particle_fixture.h"

namespace {

// Drives particle emitters through spawning, ageing, expiry and deletion, and checks counts,
// positions and random draws on the way. Some tests call Update directly to isolate one emitter;
// others use the fixture's Step, which purges destroyed objects, updates the group, refreshes
// transforms and then advances the game clock. All emitters draw on one static particle pool, and
// the random seed, clock, gravity and enable switches are global too, so the fixture resets them
// for each test. Emitters are created with new but belong to the object group, which deletes them
// through a purge or at teardown.
class Marker : public GameObject {
 public:
  explicit Marker(const XForm2& xf) : GameObject(xf) {}
};

// Counts the updates WarmUp runs.
class CountingEmitter : public GameParticleEmitter {
 public:
  using GameParticleEmitter::GameParticleEmitter;
  void Update() override {
    ++updates;
    // Forwards after counting, so the emitter behaves as usual. The count works because WarmUp
    // reaches Update through the virtual call.
    GameParticleEmitter::Update();
  }
  int updates = 0;
};

// Objects belong to the group: destroy and purge instead of delete.
void Remove(GameObject* object) {
  // Null is accepted because some callers create their second emitter only in certain cases.
  if (!object) return;
  object->Destroy();
  g_objectGroup.DeleteDestroyed();
}

// Counts records held by all emitters together, not by one.
int UsedParticles() { return GameParticleEmitter::kParticlePoolSize - GameParticleEmitter::GetFreeParticleCount(); }

TEST(ParticleSystemDefTest, BuildersPutEveryArgumentIntoItsField) {
  const Color c1(0.1f, 0, 0, 1), c2(0.2f, 0, 0, 1), c3(0.3f, 0, 0, 1), c4(0.4f, 0, 0, 1);
  // The numbers differ from one another, so two swapped arguments show up as a mismatch. The flags
  // argument sits between particleAngleSpread (16) and gravityScale (17).
  const ParticleSystemDef full(7, c1, c2, c3, c4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x44, 17);
  EXPECT_EQ(full.textureId, 7);
  EXPECT_EQ(full.startColorA, c1);
  EXPECT_EQ(full.startColorB, c2);
  EXPECT_EQ(full.endColorA, c3);
  EXPECT_EQ(full.endColorB, c4);
  const float fullFields[] = {full.particleLifetime, full.fadeInFraction,      full.startSize,
                              full.endSize,          full.speed,               full.spin,
                              full.emitInterval,     full.emitterLifetime,     full.spawnRadius,
                              full.speedRandomness,  full.spinRandomness,      full.startSizeRandomness,
                              full.endSizeRandomness, full.particleLifetimeRandomness, full.emitAngleSpread,
                              full.particleAngleSpread, full.gravityScale};
  const float fullWant[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(fullFields[i], fullWant[i]) << "constructor argument " << i;
  EXPECT_EQ(full.flags, 0x44);

  // Simple takes a single randomness, 0.5 here, and copies it into the spin, start size, end size
  // and lifetime randomness. speedRandomness has no argument of its own and becomes 1.
  const ParticleSystemDef simple =
      ParticleSystemDef::Simple(3, c1, c2, c3, c4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0.5f, 11, 12, 0x20, 13);
  EXPECT_EQ(simple.textureId, 3);
  EXPECT_EQ(simple.endColorB, c4);
  const float simpleFields[] = {simple.particleLifetime, simple.fadeInFraction, simple.startSize, simple.endSize,
                                simple.speed, simple.spin, simple.emitInterval, simple.emitterLifetime,
                                simple.spawnRadius, simple.speedRandomness, simple.spinRandomness,
                                simple.startSizeRandomness, simple.endSizeRandomness,
                                simple.particleLifetimeRandomness, simple.emitAngleSpread,
                                simple.particleAngleSpread, simple.gravityScale};
  const float simpleWant[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 0.5f, 0.5f, 0.5f, 0.5f, 11, 12, 13};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(simpleFields[i], simpleWant[i]) << "Simple field " << i;
  EXPECT_EQ(simple.flags, 0x20);

  // Trail takes the sizes before the lifetime, unlike the other two builders. Its one randomness
  // (0.25) reaches spin and both sizes but not the lifetime, which stays at 0, and the strip flag
  // is added to the flags passed in.
  const ParticleSystemDef trail = ParticleSystemDef::Trail(c1, c2, c3, c4, 1, 2, 3, 4, 5, 6, 0x4, 7, 0.25f);
  EXPECT_EQ(trail.textureId, 0);
  EXPECT_EQ(trail.startColorA, c1);
  EXPECT_EQ(trail.endColorB, c4);
  const float trailFields[] = {trail.startSize, trail.endSize, trail.particleLifetime, trail.speed,
                               trail.emitInterval, trail.emitterLifetime, trail.gravityScale,
                               trail.fadeInFraction, trail.spin, trail.spawnRadius, trail.speedRandomness,
                               trail.spinRandomness, trail.startSizeRandomness, trail.endSizeRandomness,
                               trail.particleLifetimeRandomness, trail.emitAngleSpread,
                               trail.particleAngleSpread};
  const float trailWant[] = {1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 1, 0.25f, 0.25f, 0.25f, 0, TarvikMath::PI, 0};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(trailFields[i], trailWant[i]) << "Trail field " << i;
  EXPECT_EQ(trail.flags, 0x4 | ParticleFlag_StripTrail);
}

TEST_F(ParticleTest, EmissionAlternatesToOneHundredPerSecond) {
  auto* e = new GameParticleEmitter(Plain(0.01f));
  std::vector<int> perStep;
  int before = 0;
  // Each step adds 1/58 s, about 0.01724, to the emission time, and each spawn takes 0.01 off
  // while time is left. Step one goes 0.01724, 0.00724, -0.00276: two spawns. The debt carries
  // over, so the fourth step starts at about 0.00897 and pays for only one. After 58 steps a full
  // second is in and 100 intervals are paid; the balance is then about zero and one more spawn
  // still happens, giving 101.
  for (int i = 0; i < 58; ++i) {
    Step();
    perStep.push_back(e->GetParticleCount() - before);
    before = e->GetParticleCount();
  }
  const std::vector<int> head(perStep.begin(), perStep.begin() + 8);
  EXPECT_EQ(head, (std::vector<int>{2, 2, 2, 1, 2, 2, 2, 1}));
  EXPECT_EQ(e->GetParticleCount(), 101);
  EXPECT_EQ(UsedParticles(), 101);
}

TEST_F(ParticleTest, ParticlesOfOneStepSpreadAlongThePathWithDifferentAges) {
  auto* e = new GameParticleEmitter(Plain(0.01f));
  // The emitter moved by (10, 0) during the step it emits in.
  e->SetXFormLast(XForm2(0, 0, 0));
  e->SetXFormLocal(XForm2(10, 0, 0));
  e->UpdateTransforms();
  // Set again after UpdateTransforms so that Update surely sees a step from (0, 0) to (10, 0).
  e->SetXFormLast(XForm2(0, 0, 0));
  e->Update();
  const auto ps = e->GetParticles();
  ASSERT_EQ(ps.size(), 2u);
  // e after the spawns: 1/58 - 0.01, then 1/58 - 0.02 (clamped to 0).
  const float f0 = (kFixedStep - 0.01f) * 58.0f;
  // The time left after a spawn tells how long ago within the step it happened. For the first, f0
  // = 0.00724 * 58 = 0.42, so it lies 4.2 units back at x = 5.8. The same Update then ages it by a
  // full step, to about 0.0245 s. The second has nothing left, so it sits at the emitter with an
  // age of one step.
  EXPECT_NEAR(ps[0]->age, f0 / 58.0f + kFixedStep, 1e-6f);
  EXPECT_NEAR(ps[1]->age, kFixedStep, 1e-6f);
  EXPECT_NEAR(ps[0]->xform.x, 10.0f - f0 * 10.0f, 1e-4f);
  EXPECT_NEAR(ps[1]->xform.x, 10.0f, 1e-4f);
}

TEST_F(ParticleTest, TrailStartsWithTwoParticlesAndOneIntervalOwed) {
  ParticleSystemDef d = Plain(0.05f);
  d.flags |= ParticleFlag_LineTrail;
  auto* e = new GameParticleEmitter(d, nullptr, XForm2(3, 4, 0));
  // The constructor itself spawns both, before any Update, so a trail has a segment to draw from
  // the start. The negative emission time below is the debt to be paid off before the next spawn.
  ASSERT_EQ(e->GetParticleCount(), 2);
  EXPECT_FLOAT_EQ(e->GetEmissionTime(), -0.05f);
  for (const GameParticle* p : e->GetParticles()) {
    EXPECT_EQ(p->age, 0.0f);
    EXPECT_EQ(p->xform.GetPosition(), Vector2(3, 4));
  }
  // Without an interval a trail starts empty.
  auto* none = new GameParticleEmitter(Plain(0.0f));
  EXPECT_EQ(none->GetParticleCount(), 0);
}

TEST_F(ParticleTest, RandomDrawsPerSpawnFollowTheFlagsAndHappenWithAnEmptyPool) {
  struct Case {
    const char* name;
    int flags;
    float spawnRadius;
    bool poolEmpty;
    int draws;
  };
  // Each count is written as draws before the pool record is taken plus draws after it. Three
  // always come first, a spin sign adds one and a spawn radius two; six follow, or seven with a
  // size sign. With an empty pool only the first part runs, so radius 2 with a drawn spin sign
  // gives 3 + 1 + 2 = 6.
  const Case cases[] = {
      {"keep spin and size sign", 0x20 | 0x40, 0, false, 3 + 6},
      {"spin sign drawn", 0x40, 0, false, 4 + 6},
      {"size sign drawn", 0x20, 0, false, 3 + 7},
      {"trail constructor: two spawns, no size sign", 0x20 | 0x10, 0, false, 2 * (3 + 6)},
      {"spawn radius draws twice", 0x20 | 0x40, 2, false, 5 + 6},
      {"empty pool: only the draws before the record", 0, 2, true, 6},
      {"empty pool, spin kept", 0x20, 0, true, 3},
  };
  for (const Case& c : cases) {
    GameParticleEmitter::InitParticlePool();
    ParticleSystemDef d = Plain(1.0f);  // one spawn in the first update
    d.flags = c.flags;
    d.spawnRadius = c.spawnRadius;
    d.spin = 1.0f;
    GameParticleEmitter* hog = nullptr;
    if (c.poolEmpty) {
      // One step is worth about 17,241 spawns at this interval, far more than the 2000 records, so
      // a single update empties the pool.
      hog = new GameParticleEmitter(Plain(1e-6f));
      hog->Update();
      ASSERT_EQ(GameParticleEmitter::GetFreeParticleCount(), 0) << c.name;
    }
    // Replays the generator by hand: each result is fed back as the next seed, so `expected` ends
    // as the seed left after exactly c.draws calls.
    uint32_t expected = 777u;
    for (int i = 0; i < c.draws; ++i) {
      TarvikMath::randomSeed = expected;
      expected = TarvikMath::NextRandom();
    }
    // Seeded after the hog has run, so its draws don't count, and before the constructor, because
    // a trail already draws there.
    TarvikMath::randomSeed = 777u;
    auto* e = new GameParticleEmitter(d);
    e->Update();  // a trail owes one interval and emits nothing here
    EXPECT_EQ(TarvikMath::randomSeed, expected) << c.name;
    const bool trail = (c.flags & ParticleFlag_StripTrail) != 0;
    EXPECT_EQ(e->GetParticleCount(), c.poolEmpty ? 0 : (trail ? 2 : 1)) << c.name;
    Remove(e);
    Remove(hog);
  }
}

TEST_F(ParticleTest, ParticleIsRemovedInTheStepItsAgeReachesLifetimePlusOneStep) {
  struct Case {
    const char* name;
    float lifetime;
    int stepsAlive;  // updates after which it is still listed
  };
  // An update keeps a particle while its age before ageing is below lifetime plus one step. In
  // update n that age is n - 1 steps. For 3.06 steps of lifetime the limit is 4.06, so updates 1
  // to 5 keep it; for zero the limit is 1, so only the first does; for -0.5 s the limit is
  // negative and the first update already removes it.
  const Case cases[] = {
      {"three steps and a bit", 3 * kFixedStep + 0.001f, 5},
      {"zero lifetime", 0.0f, 1},
      {"negative lifetime", -0.5f, 0},
  };
  for (const Case& c : cases) {
    ParticleSystemDef d = Plain(1.0f, c.lifetime);
    auto* e = new GameParticleEmitter(d);
    int alive = 0;
    for (int i = 0; i < 10; ++i) {
      e->Update();
      // A spawn only in the first update (interval 1 s).
      if (e->GetParticleCount() > 0) alive = i + 1;
      for (const GameParticle* p : e->GetParticles()) {
        EXPECT_TRUE(std::isfinite(p->age) && std::isfinite(p->lifetime)) << c.name;
      }
    }
    EXPECT_EQ(alive, c.stepsAlive) << c.name;
    EXPECT_LE(alive, c.lifetime > 0 ? 10 : 2) << c.name;
    Remove(e);
  }
}

TEST_F(ParticleTest, EmitterLifetimeIsJudgedOnTheMillisecondClock) {
  // 0.1 s expires at game time 102 ms: six emitting steps, not 5.8.
  auto* e = new GameParticleEmitter(Plain(0.01f, 10.0f, 0.1f));
  int emittingSteps = 0;
  for (int i = 0; i < 12; ++i) {
    const int before = e->GetParticleCount();
    e->Update();
    // The clock moves after the update, as in Step. Updates therefore run at 0, 17, 34, 51, 68 and
    // 85 ms and emit; the seventh sees 102 ms and finds the 100 ms lifetime over.
    GameTimer::gameTime += kFixedStepMs;
    if (e->GetParticleCount() > before) ++emittingSteps;
  }
  EXPECT_EQ(emittingSteps, 6);
  EXPECT_TRUE(e->HasExpired());
  EXPECT_FALSE(e->IsDestroyed());  // its particles still live
}

TEST_F(ParticleTest, KillExpiresEveryLifetimeAndTheEmitterGoesAfterItsLastParticle) {
  struct Case {
    const char* name;
    float emitterLifetime;
  };
  // Zero, negative and NaN lifetimes don't run out by themselves, and the two long ones are far
  // from over after five steps, so the expiry seen below can only come from Kill.
  const Case cases[] = {{"until killed (0)", 0.0f}, {"until killed (-1)", -1.0f}, {"NaN", std::nanf("")},
                        {"long", 5.0f},             {"huge", 1e30f}};
  for (const Case& c : cases) {
    auto* e = new GameParticleEmitter(Plain(0.01f, 0.05f, c.emitterLifetime));
    Step(5);
    ASSERT_FALSE(e->HasExpired()) << c.name;
    ASSERT_GT(e->GetParticleCount(), 0) << c.name;
    e->Kill();
    EXPECT_TRUE(e->HasExpired()) << c.name;
    const int atKill = e->GetParticleCount();
    Step();
    EXPECT_LE(e->GetParticleCount(), atKill) << c.name << ": no emission after the kill";
    int steps = 0;
    // The bound turns an emitter that won't go away into a failed expectation instead of an
    // endless loop. Particles of 0.05 s last four updates, so 20 steps are ample.
    while (!e->IsDestroyed() && steps < 20) {
      Step();
      ++steps;
    }
    EXPECT_TRUE(e->IsDestroyed()) << c.name;
    EXPECT_EQ(e->GetParticleCount(), 0) << c.name;
    // The emitter is marked destroyed during an update, but the purge runs at the start of a step,
    // so deletion takes one step more.
    Step();  // the purge deletes it
    EXPECT_EQ(GameParticleEmitter::GetLiveEmitterCount(), 0) << c.name;
  }
}

TEST_F(ParticleTest, StreamOutAndParentDeathKillTheEmitter) {
  auto* parent = new Marker(XForm2(5, 0, 0));
  auto* e = new GameParticleEmitter(Plain(0.01f, 0.05f, -1.0f), parent, XForm2(1, 0, 0));
  Step(3);
  // The parent's death releases the child rather than destroying it, so the particles already out
  // can finish. With no parent the local transform has to hold the world position: 5 + 1 = 6.
  parent->Kill();
  EXPECT_EQ(e->GetParent(), nullptr);
  EXPECT_TRUE(e->HasExpired());
  EXPECT_FALSE(e->IsDestroyed());
  EXPECT_EQ(e->GetXFormLocal().GetPosition(), Vector2(6, 0));

  auto* other = new GameParticleEmitter(Plain(0.01f, 0.05f, 0.0f));
  other->StreamOut();
  EXPECT_TRUE(other->HasExpired());
  Step(10);
  EXPECT_EQ(GameParticleEmitter::GetLiveEmitterCount(), 0);
}

TEST_F(ParticleTest, PoolExhaustionSkipsSpawnsAndLeavesOthersAlone) {
  // At this interval a step is worth about 1724 spawns, so the first update leaves records free
  // and the second runs into the limit of 2000.
  auto* hog = new GameParticleEmitter(Plain(1e-5f));
  auto* late = new GameParticleEmitter(Plain(0.01f));
  hog->Update();
  hog->Update();
  EXPECT_EQ(GameParticleEmitter::GetFreeParticleCount(), 0);
  EXPECT_EQ(hog->GetParticleCount(), 2000);
  late->Update();
  EXPECT_EQ(late->GetParticleCount(), 0);
  EXPECT_EQ(GameParticleEmitter::GetLiveEmitterCount(), 2);
  EXPECT_EQ(UsedParticles(), 2000);
  // Destroying the emitter returns its records: the next spawns succeed.
  hog->Destroy();
  // The purge comes before the updates within a step, so `late` can already spawn from the records
  // the hog gave back.
  Step();
  EXPECT_EQ(GameParticleEmitter::GetFreeParticleCount(), 2000 - late->GetParticleCount());
  EXPECT_GT(late->GetParticleCount(), 0);
}

TEST_F(ParticleTest, FreeListHandsOutRecordsFirstInFirstOut) {
  auto* a = new GameParticleEmitter(Plain(1.0f));
  a->Update();
  // Kept for its address only. Records live in the static pool, so the address can still be
  // compared after the emitter is deleted.
  const GameParticle* first = a->GetParticles().at(0);
  Remove(a);  // returns that record to the back of the free list
  auto* b = new GameParticleEmitter(Plain(1.0f));
  b->Update();
  // A last-in, first-out list would hand the same record straight back.
  EXPECT_NE(b->GetParticles().at(0), first);
  Remove(b);
}

TEST_F(ParticleTest, HostileDefinitionsNeitherHangNorGrowWithoutBound) {
  struct Case {
    const char* name;
    float interval;
    int maxPerStep;
  };
  const float nan = std::nanf("");
  // Near 0.017 neighbouring floats are about 2e-9 apart, so subtracting 1e-12 changes nothing and
  // a timer paid down that way would not drain; the per-step cap ends the spawning. An infinite
  // interval allows one spawn, after which the emission time is minus infinity and stays there.
  const Case cases[] = {
      {"tiny interval", 1e-12f, GameParticleEmitter::kMaxSpawnsPerStep},
      {"denormal interval", 1e-40f, GameParticleEmitter::kMaxSpawnsPerStep},
      {"zero interval", 0.0f, 0},
      {"negative interval", -1.0f, 0},
      {"NaN interval", nan, 0},
      {"infinite interval", INFINITY, 1},
  };
  for (const Case& c : cases) {
    GameParticleEmitter::InitParticlePool();
    ParticleSystemDef d = Plain(c.interval, 0.05f);
    // A NaN speed and a huge radius ride along in every case, so bad motion values must not upset
    // the spawn or removal counts either.
    d.speed = nan;
    d.spawnRadius = 1e30f;
    auto* e = new GameParticleEmitter(d);
    int most = 0;
    for (int i = 0; i < 4; ++i) {
      const int before = GameParticleEmitter::GetFreeParticleCount();
      e->Update();
      // Measured on the pool rather than on the emitter's list, as the net number of records taken
      // by this update.
      most = std::max(most, before - GameParticleEmitter::GetFreeParticleCount());
    }
    EXPECT_LE(most, c.maxPerStep) << c.name;
    EXPECT_LE(e->GetParticleCount(), GameParticleEmitter::kParticlePoolSize) << c.name;
    Remove(e);
  }
}

TEST_F(ParticleTest, GravityAcceleratesByScalePerStep) {
  // Chosen so that one step at scale 1 changes the speed by exactly 1, since 58 / 58 = 1; scale 2
  // then gives -2 after the first update and -4 after the second.
  g_gravity = Vector2(0, -58.0f);
  ParticleSystemDef d = Plain(1.0f);
  d.gravityScale = 2.0f;
  auto* e = new GameParticleEmitter(d, nullptr, XForm2(0, 100, 0));
  e->Update();
  const GameParticle* p = e->GetParticles().at(0);
  EXPECT_NEAR(p->velocity.y, -2.0f, 1e-4f);
  // Gravity is added to the velocity before the particle moves, so the first step already travels
  // 2 units per second downwards.
  EXPECT_NEAR(p->xform.y, 100.0f - 2.0f * kFixedStep, 1e-4f);
  e->Update();
  EXPECT_NEAR(p->velocity.y, -4.0f, 1e-4f);
  EXPECT_NEAR(p->stepMotion.y, -4.0f * kFixedStep, 1e-4f);

  // Negative scales rise; 0 ignores gravity.
  ParticleSystemDef up = d;
  up.gravityScale = -1.0f;
  auto* riser = new GameParticleEmitter(up);
  riser->Update();
  EXPECT_NEAR(riser->GetParticles().at(0)->velocity.y, 1.0f, 1e-4f);
  d.gravityScale = 0.0f;
  auto* still = new GameParticleEmitter(d);
  still->Update();
  EXPECT_EQ(still->GetParticles().at(0)->velocity, Vector2(0, 0));
}

TEST_F(ParticleTest, TrailKeepsItsDeadEndWhileTheNeighbourLivesAndPinsItsHead) {
  ParticleSystemDef d = Plain(10.0f, 2 * kFixedStep);  // no further emission
  d.flags |= ParticleFlag_LineTrail;
  auto* e = new GameParticleEmitter(d, nullptr, XForm2(0, 0, 0));
  ASSERT_EQ(e->GetParticleCount(), 2);
  // With a lifetime of two steps both start particles survive these three updates, and the fourth,
  // after the loop, finds them at three steps of age and removes them.
  for (int i = 0; i < 3; ++i) {
    e->SetXFormLocal(XForm2(static_cast<float>(i + 1), 0, 0));
    e->UpdateTransforms();
    e->Update();
    const auto ps = e->GetParticles();
    if (ps.size() >= 2) {
      // The youngest particle, last in the list, is pinned to the emitter and takes over its step
      // motion, so the trail stays attached while the emitter moves.
      EXPECT_EQ(ps.back()->xform.GetPosition(), Vector2(static_cast<float>(i + 1), 0));
      EXPECT_EQ(ps.back()->stepMotion, e->GetXFormDelta());
    }
  }
  // Both started together, so they die together: nothing is kept.
  e->Update();
  EXPECT_EQ(e->GetParticleCount(), 0);

  // Oldest dead, neighbour alive: the oldest stays.
  ParticleSystemDef live = Plain(kFixedStep * 1.5f, 2 * kFixedStep);
  // Spawns one and a half steps apart give the particles different ages, so the oldest reaches its
  // end while the next one still lives.
  live.flags |= ParticleFlag_LineTrail;
  auto* t = new GameParticleEmitter(live);
  Step();
  for (int i = 0; i < 6; ++i) {
    Step();
    const auto ps = t->GetParticles();
    for (std::size_t k = 0; k + 1 < ps.size(); ++k) {
      // The update has already aged the particle, so one step is taken off to repeat the test as
      // the emitter made it. The youngest is left out of the loop because it has no younger
      // neighbour.
      const bool dead = !(ps[k]->age - kFixedStep < ps[k]->lifetime + kFixedStep);
      if (dead) {
        const GameParticle* n = ps[k + 1];
        EXPECT_LT(n->age - kFixedStep, n->lifetime + kFixedStep) << "a kept dead particle has a live neighbour";
      }
    }
  }
}

TEST_F(ParticleTest, DetachAtLeavesTheParentAndMovesTheYoungestParticle) {
  auto* parent = new Marker(XForm2(0, 0, 0));
  // The negative lifetime keeps the emitter going, so the expiry after DetachAt is the doing of
  // that call.
  ParticleSystemDef d = Plain(0.02f, 1.0f, -1.0f);
  d.flags |= ParticleFlag_StripTrail;
  auto* e = new GameParticleEmitter(d, parent, XForm2(0, 0, 0));
  Step(3);
  const GameParticle* head = e->GetParticles().back();
  const Vector2 before = head->xform.GetPosition();
  e->DetachAt(Vector2(7, 8));
  EXPECT_EQ(e->GetParent(), nullptr);
  EXPECT_TRUE(parent->GetChildren().empty());
  EXPECT_TRUE(e->HasExpired());
  EXPECT_TRUE(e->IsDetached());
  EXPECT_EQ(e->GetXFormLocal().GetPosition(), Vector2(7, 8));
  EXPECT_EQ(head->xform.GetPosition(), Vector2(7, 8));
  // The jump is stored as this step's motion, measured from where the particle was before the
  // call.
  EXPECT_NEAR(head->stepMotion.x, 7.0f - before.x, 1e-5f);
  Step();
  EXPECT_FALSE(e->IsDetached());  // cleared by the next head update
}

TEST_F(ParticleTest, DisabledParticlesReturnToThePoolWhileEmittersLiveOn) {
  auto* e = new GameParticleEmitter(Plain(0.01f, 10.0f, 0.2f));
  Step(4);
  ASSERT_GT(e->GetParticleCount(), 0);
  g_particleEnable = false;
  // One update with particles switched off hands every record back. The emitter survives because
  // only 85 ms of its 200 ms have passed.
  Step();
  EXPECT_EQ(e->GetParticleCount(), 0);
  EXPECT_EQ(GameParticleEmitter::GetFreeParticleCount(), 2000);
  EXPECT_FALSE(e->IsDestroyed());
  // Its lifetime still runs while particles are off, and with none left to wait for it goes soon
  // after expiring.
  Step(20);
  EXPECT_EQ(GameParticleEmitter::GetLiveEmitterCount(), 0);  // expired, then deleted
}

TEST_F(ParticleTest, StopRadiusSpawnsOnlyNearTheView) {
  g_particleStopRadius = 100.0f;
  // Stands in for the camera, with a view reaching 50 units to each side. With the stop radius of
  // 100, x = 120 gives 20 and passes, while x = 200 gives 100 and fails.
  GameParticleEmitter::SetOnScreenTest(
      [](const Vector2& p, float r) { return std::fabs(p.x) - r < 50.0f; });
  auto* near = new GameParticleEmitter(Plain(0.01f), nullptr, XForm2(120, 0, 0));
  auto* far = new GameParticleEmitter(Plain(0.01f), nullptr, XForm2(200, 0, 0));
  near->Update();
  far->Update();
  EXPECT_GT(near->GetParticleCount(), 0);
  EXPECT_EQ(far->GetParticleCount(), 0);
}

TEST_F(ParticleTest, WarmUpRunsWholeStepsOfTheFloatLoop) {
  // The counts follow float accumulation, not seconds * 58: 4 s gives 231 instead of 232 and 0.5 s
  // gives 28 instead of 29, because rounding costs the last step. 0.01 s is shorter than one step
  // and runs none.
  const struct {
    float seconds;
    int updates;
  } cases[] = {{1.0f, 58}, {4.0f, 231}, {0.5f, 28}, {20.0f, 1160}, {0.01f, 0}};
  for (const auto& c : cases) {
    // A zero interval emits nothing, so only the number of updates is at stake.
    auto* e = new CountingEmitter(Plain(0.0f));
    e->WarmUp(c.seconds);
    EXPECT_EQ(e->updates, c.updates) << c.seconds << " s";
    Remove(e);
  }
}

}  // namespace
