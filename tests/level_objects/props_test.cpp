// Props: statue mirroring, the balance block's pendulum, the circle wall's
// segments, turning, collisions and collapse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/level/pickups.h"
#include "game/level/props.h"
#include "game/player/player.h"
#include "tests/level_objects/level_fixture.h"

namespace {

// Spawns statues, balance blocks and circle walls from stub records and checks their Box2D bodies,
// sounds and recorded draws against worked numbers. Objects live in a shared group: Destroy()
// marks one and a later Step() takes it out, so many table cases end with both calls to stay
// apart. Time moves through Step(), 0.017 s a step, which is where the step counts come from. Some
// tests call CollisionAdd or ShouldCollide directly to isolate one rule, others let the physics
// make the contact. Player() replaces the global player on which the wall's distance and missile
// rules depend.
class PropsTest : public LevelObjectsTest {
 protected:
  // An inert car as the game's player, holding this many missiles.
  GamePlayer* Player(const Vector2& at, int missiles) {
    // The save has to come before the assignment below, or the test's own car would be recorded as
    // the old value.
    saved.Save(g_player);
    auto* player = new GamePlayer(XForm2(at, 0.0f));
    player->missiles = missiles;
    g_player = player;
    return player;
  }
  // Fills a vector of its own, so a caller can destroy pickups while looping over the result.
  // Destroyed ones are skipped because they stay in the group until a later step.
  static std::vector<SmallPickup*> Pickups() {
    std::vector<SmallPickup*> out;
    for (GameObject* o : g_objectGroup.GetObjects()) {
      if (auto* p = dynamic_cast<SmallPickup*>(o); p && !p->IsDestroyed()) out.push_back(p);
    }
    return out;
  }
};

// A mining-laser shot of the player's side with a body of its own, a small
// sensor box without gravity, that outlives its hits (the test watches the
// wall's side of the contact).
class BodyLaserShot : public TestShot {
 public:
  explicit BodyLaserShot(const Vector2& at) : TestShot(GameTeam_Player, GameDamage_MiningLaser, 1, at) {
    CreatePhysicsBody(XForm2(at, 0.0f));
    SetHasGravity(false);
    ShapeDef def;
    def.SetAsBox(0.5f, 0.5f);
    def.density = 1.0f;
    // A sensor reports its contacts but is not pushed by them. With gravity off as well, the shot
    // stays where it was put, overlapping the segment after the first hit.
    def.isSensor = true;
    shape = AddPhysicsShape(def);
  }
  void CollisionAdd(GameObject*, const ContactPoint&, PhysicsShape*, PhysicsShape*) override {}
  PhysicsShape* shape = nullptr;
};

TEST_F(PropsTest, StatueIsMirroredOnlyByTheTextOne) {
  struct Case {
    const char* name;
    const char* text;
    bool mirrored;
  };
  // The text is read as a number and compared with 1: a leading blank and a tail do not matter,
  // and 2 does not count as "on".
  const Case cases[] = {{"one mirrors", "1", true},
                        {"zero does not", "0", false},
                        {"two does not", "2", false},
                        {"empty does not", "", false},
                        {"one with a tail mirrors", " 1 x", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* statue = Spawn<GameStatue>(Stub(3, {100, 50}, {3, 3}, c.text));
    ASSERT_NE(statue, nullptr);
    EXPECT_EQ(statue->mirrored, c.mirrored);
    // The upright box sits on the mirrored side; both boxes are static.
    b2Body* body = statue->GetPhysicsBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), b2_staticBody);
    // The base: half extents (13, 6) at (0, -9.5); the upright: (9, 15) at
    // (+-5.5, 0).
    struct Box {
      float cx, cy, hx, hy;
    };
    std::vector<Box> boxes;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      const auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
      float hx = 0.0f, hy = 0.0f;
      for (int i = 0; i < poly->m_count; ++i) {
        // The largest distance of a corner from the centroid is the half extent of an upright box.
        // For the base, corners at y -15.5 and -3.5 around -9.5 give 6.
        hx = std::max(hx, std::fabs(poly->m_vertices[i].x - poly->m_centroid.x));
        hy = std::max(hy, std::fabs(poly->m_vertices[i].y - poly->m_centroid.y));
      }
      boxes.push_back({poly->m_centroid.x, poly->m_centroid.y, hx, hy});
    }
    // Box2D's fixture list need not follow the order of creation, so sorting by height fixes it:
    // the base at -9.5 comes first, the upright at 0 second.
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.cy < b.cy; });
    ASSERT_EQ(boxes.size(), 2u);
    const Box expected[2] = {{0, -9.5f, 13, 6}, {c.mirrored ? -5.5f : 5.5f, 0, 9, 15}};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "base" : "upright");
      EXPECT_NEAR(boxes[i].cx, expected[i].cx, 1e-4f);
      EXPECT_NEAR(boxes[i].cy, expected[i].cy, 1e-4f);
      EXPECT_NEAR(boxes[i].hx, expected[i].hx, 1e-4f);
      EXPECT_NEAR(boxes[i].hy, expected[i].hy, 1e-4f);
    }

    // Drops the draws of earlier cases, so that the count of one below belongs to this Render()
    // alone.
    rec->ClearRecords();
    SetView(Vector2(100, 50));
    statue->Render();
    ASSERT_EQ(rec->draws.size(), 1u);
    // The sprite's x scale is the signed half width.
    EXPECT_NEAR(rec->draws[0].state.world.m[0][0], c.mirrored ? -25.0f : 25.0f, 1e-4f);
    EXPECT_NEAR(rec->draws[0].state.world.m[1][1], 25.0f, 1e-4f);
    statue->Destroy();
    Step();
  }
}

TEST_F(PropsTest, BalanceBlockHasItsMassCentreAtTheBottomEdgeAndSettlesUpright) {
  struct Case {
    const char* name;
    Vector2 half;
  };
  // hx 10 / hy 20 is the size whose inertia about the origin the library's
  // own mass call would make negative.
  const Case cases[] = {{"tall block", {10, 20}}, {"wide block", {30, 20}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts tilted by 0.785398 rad, 45 degrees. The mass centre lies one half height (20) below
    // the pivot at the body's origin, so gravity swings the block back towards angle 0.
    auto* block = Spawn<GameBalanceBlock>(Stub(21, {0, 200}, c.half, "", 0.785398f));
    ASSERT_NE(block, nullptr);
    b2Body* body = block->GetPhysicsBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_NEAR(body->GetLocalCenter().x, 0.0f, 1e-4f);
    EXPECT_NEAR(body->GetLocalCenter().y, -c.half.y, 1e-4f);
    ASSERT_NE(block->pivot.anchor, nullptr);
    ASSERT_NE(block->pivot.joint, nullptr);

    // Peak |angle| per 2-s window falls and the block stays at its pivot.
    std::vector<float> peaks;
    // A window is 116 steps of 0.017 s, about 1.97 s. Twenty of them make 39.4 s, and peaks[9]
    // covers the time up to 19.7 s.
    for (int window = 0; window < 20; ++window) {
      float peak = 0.0f;
      for (int i = 0; i < 116; ++i) {
        Step();
        // The absolute value makes swings to either side count alike.
        peak = std::max(peak, std::fabs(body->GetAngle()));
      }
      peaks.push_back(peak);
    }
    EXPECT_LT(peaks[9], 0.15f) << "at 20 s";
    EXPECT_LT(peaks[19], 0.03f) << "at 40 s";
    // Compares only windows 0, 2, 4 and so on up to 18, each with the one two before it, so a
    // window may still peak above its direct neighbour.
    for (std::size_t i = 2; i < peaks.size(); i += 2) EXPECT_LT(peaks[i], peaks[i - 2]) << "window " << i;
    EXPECT_NEAR(body->GetPosition().x, 0.0f, 0.05f);
    EXPECT_NEAR(body->GetPosition().y, 200.0f, 0.05f);
    block->Destroy();
    Step();
  }
}

TEST_F(PropsTest, BalanceBlockDrawsItsPictureADarkDiscAndTheOrangePivot) {
  auto* block = Spawn<GameBalanceBlock>(Stub(21, {0, 0}, {30, 20}));
  ASSERT_NE(block, nullptr);
  rec->ClearRecords();
  block->Render();
  struct Quad {
    const char* name;
    float half;  // x half size of the sprite (y is the same for the discs)
    Color color;
  };
  // Picture at the record's size (30 x 20), a black disc of radius hy = 20,
  // the pivot of 0.6 hy = 12 in (1, 0.5, 0.1).
  const Quad quads[] = {{"picture", 30, {1, 1, 1, 1}}, {"disc", 20, {0, 0, 0, 1}}, {"pivot", 12, {1, 0.5f, 0.1f, 1}}};
  // Has to be an ASSERT: the loop below indexes three draws and must not run on a shorter list.
  ASSERT_EQ(rec->draws.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(quads[i].name);
    const auto& d = rec->draws[i].state;
    EXPECT_NEAR(d.world.m[0][0], quads[i].half, 1e-4f);
    ExpectNearColor(d.material.diffuse, quads[i].color);
  }
  // The loop reads only the x scale. The picture is 30 by 20, so its height needs a check of its
  // own.
  EXPECT_NEAR(rec->draws[0].state.world.m[1][1], 20.0f, 1e-4f);
}

TEST_F(PropsTest, BadSizesAreClampedWithoutAnInvalidShape) {
  // Both half sizes are negative. A mass centre at -20 shows that the size is used without its
  // sign; the raw value would put the centre above the pivot, at +20.
  auto* block = Spawn<GameBalanceBlock>(Stub(21, {0, 100}, {-10, -20}));
  ASSERT_NE(block, nullptr);
  EXPECT_NEAR(block->GetPhysicsBody()->GetLocalCenter().y, -20.0f, 1e-4f);
  // The text divided by 100 would give a speed of 9999.99, which is held at 250. The radius -40
  // becomes 40 and therefore gets 16 segments.
  auto* wall = Spawn<GameCircleWall>(Stub(28, {0, 300}, {-40, 1}, "999999"));
  ASSERT_NE(wall, nullptr);
  EXPECT_FLOAT_EQ(wall->radius, 40.0f);
  EXPECT_FLOAT_EQ(wall->rotationSpeed, 250.0f);
  EXPECT_EQ(wall->segmentCount, 16);
  // A radius of ten million is cut to 2560, and at that limit each segment must still have
  // received a shape.
  auto* huge = Spawn<GameCircleWall>(Stub(28, {0, -300}, {1e7f, 1}, "0"));
  ASSERT_NE(huge, nullptr);
  EXPECT_FLOAT_EQ(huge->radius, 2560.0f);
  for (int i = 0; i < huge->segmentCount; ++i) EXPECT_NE(huge->segments[i].shape, nullptr);
}

TEST_F(PropsTest, CircleWallSegmentCountFollowsTheRadius) {
  struct Case {
    const char* name;
    float radius;
    int segments;
  };
  // The switch from 10 to 16 segments is at radius 20, with 20 itself already on the larger side.
  const Case cases[] = {{"just below 20", 19.9f, 10}, {"20", 20.0f, 16}, {"40", 40.0f, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* wall = Spawn<GameCircleWall>(Stub(28, {0, 100}, {c.radius, 1}));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->segmentCount, c.segments);
    int shapes = 0;
    // Counts the fixtures on the body itself: one for each segment, and no extra shape that a
    // collision could report without a segment to match.
    for (b2Fixture* f = wall->GetPhysicsBody()->GetFixtureList(); f; f = f->GetNext()) ++shapes;
    EXPECT_EQ(shapes, c.segments);
    EXPECT_EQ(wall->GetRenderGroup(), -1);
    // The wall is exempt from streaming and follows a distance rule of its own, tested further
    // down.
    EXPECT_TRUE(wall->IsStreamingExempt());
    wall->Destroy();
    Step();
  }
}

TEST_F(PropsTest, CircleWallTurnsAtItsTextOverAHundredAboutItsPivot) {
  struct Case {
    const char* name;
    const char* text;
    float speed;
  };
  const Case cases[] = {{"100 turns at 1", "100", 1.0f}, {"-50 turns back at 0.5", "-50", -0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* wall = Spawn<GameCircleWall>(Stub(28, {0, 100}, {40, 1}, c.text));
    ASSERT_NE(wall, nullptr);
    // 58 steps are 0.986 s, so speed 1 gives an angle of 0.986 and speed -0.5 gives -0.493, both
    // within the 0.05 allowed around the speed's own value.
    Step(58);
    b2Body* body = wall->GetPhysicsBody();
    EXPECT_NEAR(body->GetAngularVelocity(), c.speed, 1e-3f);
    EXPECT_NEAR(body->GetAngle(), c.speed, 0.05f);
    EXPECT_NEAR(body->GetPosition().y, 100.0f, 0.05f);
    wall->Destroy();
    Step();
  }
}

TEST_F(PropsTest, CircleWallTouchesOnlyThePlayersSide) {
  auto* wall = Spawn<GameCircleWall>(Stub(28, {0, 100}, {40, 1}));
  ASSERT_NE(wall, nullptr);
  GameCircleWall::Segment& broken = wall->segments[3];
  // Zero health alone marks the segment as broken for ShouldCollide; BreakSegment, with its sound
  // and possible missile drop, is not needed here.
  broken.health = 0.0f;
  const PhysicsShape* intact = wall->segments[0].shape;

  // Has no body: the wall is asked directly, so being a projectile and having a team are all that
  // this object supplies.
  struct Shot : GameObject {
    bool IsProjectile() const override { return true; }
  };
  auto* enemy = new LevelTestBody(Vector2(500, 500), Vector2(1, 1), 1.0f, GameTeam_Enemy);
  auto* player = new LevelTestBody(Vector2(520, 500), Vector2(1, 1), 1.0f, GameTeam_Player);
  auto* shot = new Shot;
  shot->SetTeam(GameTeam_Player);
  auto* enemyShot = new Shot;
  enemyShot->SetTeam(GameTeam_Enemy);
  GameObject* terrainLike = new LevelTestBody(Vector2(540, 500), Vector2(1, 1), 0.0f);

  struct Case {
    const char* name;
    GameObject* other;
    const PhysicsShape* own;
    bool collides;
  };
  // Two rules meet here: only the player's side collides at all, and on that side a broken segment
  // lets shots through but still stops bodies.
  const Case cases[] = {
      {"enemy", enemy, intact, false},
      {"static world", terrainLike, intact, false},
      {"enemy shot", enemyShot, intact, false},
      {"player shot on an intact segment", shot, intact, true},
      {"player shot on a broken segment", shot, broken.shape, false},
      {"player body on a broken segment", player, broken.shape, true},
      {"player body on an intact segment", player, intact, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wall->ShouldCollide(c.other, c.own, nullptr), c.collides);
  }
}

TEST_F(PropsTest, LaserShotsBreakASegmentAndOtherShotsRicochetOncePerWall) {
  auto* wall = Spawn<GameCircleWall>(Stub(28, {0, 100}, {40, 1}));
  auto* other = Spawn<GameCircleWall>(Stub(28, {200, 100}, {40, 1}));
  ASSERT_NE(wall, nullptr);
  GameCircleWall::Segment& s = wall->segments[5];
  auto* laser = new TestShot(GameTeam_Player, GameDamage_MiningLaser, 1);
  // Twenty hits empty a health of 1, so one hit takes 0.05 and about 0.05 is left after 19. No
  // Step() runs in between, because healing would add 0.003 a step and could stretch the count.
  for (int i = 1; i <= 19; ++i) wall->CollisionAdd(laser, ContactPoint(), s.shape, nullptr);
  EXPECT_GT(s.health, 0.0f);
  EXPECT_EQ(Plays(6), 0);
  wall->CollisionAdd(laser, ContactPoint(), s.shape, nullptr);
  EXPECT_EQ(s.health, 0.0f) << "the 20th hit";
  EXPECT_EQ(Plays(6), 1);
  EXPECT_NE(s.brokenTime, GameTimer::NOT_SET);
  // A bullet's ray hit names no segment: nothing to damage.
  wall->CollisionAdd(laser, ContactPoint(), nullptr, nullptr);
  EXPECT_EQ(wall->segments[0].health, 1.0f);

  auto* blaster = new TestShot(GameTeam_Player, GameDamage_Normal, 5);
  wall->CollisionAdd(blaster, ContactPoint(), wall->segments[0].shape, nullptr);
  // Both hits fall on the same game time, since no step separates them, so the limiter lets a
  // single sound through.
  wall->CollisionAdd(blaster, ContactPoint(), wall->segments[0].shape, nullptr);
  EXPECT_EQ(Plays(11), 1) << "once per 0.15 s";
  other->CollisionAdd(blaster, ContactPoint(), other->segments[0].shape, nullptr);
  EXPECT_EQ(Plays(11), 2) << "each wall has its own limiter";
  EXPECT_EQ(wall->segments[0].health, 1.0f) << "only the laser damages";
  // Nine steps are 0.153 s, just past the 0.15 s limit; eight would be only 0.136 s.
  Step(9);
  wall->CollisionAdd(blaster, ContactPoint(), wall->segments[0].shape, nullptr);
  EXPECT_EQ(Plays(11), 3);
}

// Only shots ricochet: the car landing on a circle wall and resting on it
// makes no sound.
TEST_F(PropsTest, CarRestingOnACircleWallIsSilent) {
  Spawn<GameCircleWall>(Stub(28, {0, 100}, {40, 1}));
  auto* car = new PlayerStandIn(Vector2(0, 150));
  // About two seconds of falling and resting. The ring's top is at 100 + 40 = 140, so a car below
  // 135 would have slipped through or off.
  Step(120);
  EXPECT_GT(car->GetPosWorld().y, 135.0f) << "it rests on the ring's top";
  EXPECT_LT(car->GetPosWorld().y, 150.0f) << "after falling onto it";
  EXPECT_EQ(Plays(sound_ids::kRicochet), 0);
}

TEST_F(PropsTest, CircleWallHealsUnbrokenSegmentsOnly) {
  auto* wall = Spawn<GameCircleWall>(Stub(28, {0, 100}, {40, 1}));
  ASSERT_NE(wall, nullptr);
  wall->segments[0].health = 0.5f;
  wall->BreakSegment(wall->segments[1]);
  // Ten steps heal 10 x 0.003, taking 0.5 to 0.53. The broken segment must stay at exactly 0 and
  // the full one must not rise above 1.
  Step(10);
  EXPECT_NEAR(wall->segments[0].health, 0.5f + 10 * 0.003f, 1e-5f);
  EXPECT_EQ(wall->segments[1].health, 0.0f);
  EXPECT_EQ(wall->segments[2].health, 1.0f);
}

TEST_F(PropsTest, KilledWallBreaksOneSegmentPerTenthOfASecondThenLeaves) {
  struct Case {
    const char* name;
    int brokenBefore;
  };
  const Case cases[] = {{"intact wall", 0}, {"wall already broken all round", 10}};
  // The player stands 100 units from the wall, well inside the 500 at which the wall would remove
  // itself, and has no missiles, the one state in which breaks can drop some.
  Player(Vector2(0, 200), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* wall = Spawn<GameCircleWall>(Stub(28, {0, 100}, {10, 1}));
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->segmentCount, 10);
    for (int i = 0; i < c.brokenBefore; ++i) wall->BreakSegment(wall->segments[i]);
    // Both baselines are taken after the segments are broken by hand, because those breaks play
    // sound 6 and may drop missiles themselves. Only what the collapse adds is compared.
    const int explosionsBefore = Plays(6);
    const std::size_t pickupsBefore = Pickups().size();
    wall->Kill();
    EXPECT_FALSE(wall->IsDestroyed());
    const int handle = wall->GetHandle();
    int steps = 0;
    // Looks the wall up by handle, as its pointer is no longer usable once it has left the group.
    // The limit of 200 ends the loop if the wall never goes.
    while (g_objectGroup.GetObjectFromHandle(handle) && steps < 200) {
      Step();
      ++steps;
    }
    // Six steps (0.102 s) per break, then one more interval to leave.
    EXPECT_EQ(steps, (10 - c.brokenBefore + 1) * 6 + 1);
    EXPECT_EQ(Plays(6) - explosionsBefore, 10 - c.brokenBefore);
    // The player near by holds no missiles, yet a collapse drops none.
    EXPECT_EQ(Pickups().size(), pickupsBefore);
  }
}

TEST_F(PropsTest, ABrokenSegmentDropsMissilesHalfTheTimeOnlyBeforeACollapseToAPlayerWithout) {
  enum State { Intact, Collapsing };
  struct Case {
    const char* name;
    bool player;
    int missiles;
    State state;
    int atLeast, atMost;  // drops over the 160 seeds
  };
  // 1 in 2 over 160 seeds: 80 on average, 62..98 is beyond three deviations
  // (6.3), and 1 in 3 (53) or 2 in 3 (107) lie outside it.
  const Case cases[] = {
      {"a player without missiles: about one break in two", true, 0, Intact, 62, 98},
      {"a player with one missile: none", true, 1, Intact, 0, 0},
      {"no player: none", false, 0, Intact, 0, 0},
      {"a collapsing wall: none", true, 0, Collapsing, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GamePlayer* player = c.player ? Player(Vector2(0, 200), c.missiles) : nullptr;
    int drops = 0;
    for (uint32_t seed = 1; seed <= 160; ++seed) {
      // Seeding before each spawn makes the whole count repeatable, so the bounds either hold on
      // each run or fail on each run.
      TarvikMath::randomSeed = seed * 7919u;
      auto* wall = Spawn<GameCircleWall>(Stub(28, {0, 100}, {40, 1}));
      ASSERT_NE(wall, nullptr);
      // The collapse has to start before the break below. No step runs in between, so the drop is
      // decided by the wall's state and not by elapsed time.
      if (c.state == Collapsing) wall->Kill();
      wall->BreakSegment(wall->segments[4]);
      for (SmallPickup* p : Pickups()) {
        ++drops;
        EXPECT_EQ(p->kind, 1) << "missiles";
        // Segment 4 of 16 sits a quarter turn round: (0, 40) from the centre.
        EXPECT_NEAR(p->GetPosWorld().x, 0.0f, 1e-3f);
        EXPECT_NEAR(p->GetPosWorld().y, 140.0f, 1e-3f);
        // Removes the drop at once, so the next seed counts only its own.
        p->Destroy();
      }
      wall->Destroy();
      Step();
    }
    EXPECT_GE(drops, c.atLeast);
    EXPECT_LE(drops, c.atMost);
    if (player) player->Destroy();
    Step();
  }
}

TEST_F(PropsTest, CircleWallRemovesItselfBeyondFiveHundredUnitsFromThePlayer) {
  struct Case {
    const char* name;
    bool player;
    Vector2 at;
    bool stays;
  };
  // The wall is at (0, 100). Exactly 500 still stays, and the diagonal case is 400 off on both
  // axes but 565.7 in a straight line, so the true distance decides and not each axis.
  const Case cases[] = {
      {"player 500 away", true, {500, 100}, true},
      {"player 501 away", true, {0, 601}, false},
      {"player far off diagonally", true, {400, 500}, false},
      {"no player", false, {0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GamePlayer* player = c.player ? Player(c.at, 0) : nullptr;
    auto* wall = Spawn<GameCircleWall>(Stub(28, {0, 100}, {40, 1}));
    ASSERT_NE(wall, nullptr);
    const int handle = wall->GetHandle();
    // One step is enough to mark the wall destroyed while its pointer can still be read. The
    // second step below removes it, and from then on only the handle may be used.
    Step();
    EXPECT_EQ(!wall->IsDestroyed(), c.stays);
    // Gone as a stream-out: no collapse, no break.
    EXPECT_EQ(Plays(6), 0);
    Step();
    EXPECT_EQ(g_objectGroup.GetObjectFromHandle(handle) != nullptr, c.stays);
    if (c.stays) wall->Destroy();
    if (player) player->Destroy();
    Step();
  }
}

TEST_F(PropsTest, ASegmentBrokenDuringItsContactWithAPlayerShotLetsTheShotThrough) {
  auto* wall = Spawn<GameCircleWall>(Stub(28, {0, 100}, {40, 1}));
  ASSERT_NE(wall, nullptr);
  GameCircleWall::Segment& s = wall->segments[0];  // centred at (40, 100)
  s.health = 0.05f;  // one laser hit from breaking
  // Searches the wall body's contacts for the segment's shape on either side, since Box2D decides
  // which fixture is A. IsTouching matters because a contact already exists when only the bounding
  // boxes overlap.
  auto touching = [&] {
    for (b2ContactEdge* e = wall->GetPhysicsBody()->GetContactList(); e; e = e->next) {
      const b2Contact* contact = e->contact;
      const bool pair = (contact->GetFixtureA() == s.shape || contact->GetFixtureB() == s.shape);
      if (pair && contact->IsTouching()) return true;
    }
    return false;
  };
  auto* shot = new BodyLaserShot(Vector2(40, 100));
  Step();  // the contact begins: its hit breaks the segment inside the step's events
  EXPECT_EQ(s.health, 0.0f);
  EXPECT_EQ(Plays(6), 1);
  Step();
  EXPECT_FALSE(touching()) << "the pair with the broken segment is judged again and dropped";
  EXPECT_FALSE(shot->IsDestroyed());
  EXPECT_FLOAT_EQ(wall->segments[1].health, 1.0f);
}

TEST_F(PropsTest, CircleWallRingFadesOutAroundABrokenSegmentAndCastsNoShadow) {
  auto* wall = Spawn<GameCircleWall>(Stub(28, {0, 0}, {10, 1}));
  ASSERT_NE(wall, nullptr);
  wall->segments[2].health = 0.0f;
  wall->segments[4].health = 0.5f;
  rec->ClearRecords();
  gRenderPass = RenderPass::Shadow;
  wall->Render();
  // Triangles are batched, so without this flush an empty record would not prove that the shadow
  // pass drew nothing.
  render->FlushTriangles();
  EXPECT_TRUE(rec->draws.empty());
  gRenderPass = RenderPass::Color;
  wall->Render();
  render->FlushTriangles();
  ASSERT_EQ(rec->draws.size(), 1u);
  const auto& d = rec->draws[0];
  // 26 vertices: two leading ones, 11 pairs for 10 segments, because the last pair repeats the
  // first to close the ring, and two trailing ones.
  ASSERT_EQ(d.VertexCount(), 2 + 2 * 11 + 2);
  auto argb = [&](int i) { return d.ColorVertexAt(i).color; };
  EXPECT_EQ(argb(0), 0u);
  EXPECT_EQ(argb(1), 0u);
  EXPECT_EQ(argb(2 + 2 * 0), Color::ToDeviceColor(Color(1, 1, 1, 0.2f)));
  EXPECT_EQ(argb(2 + 2 * 2), Color::ToDeviceColor(Color(1, 1, 1, 0)));
  // Pair j has its inner vertex at 2 + 2j and its outer at 3 + 2j, so this is vertex 11, the outer
  // one of segment 4. Half health turns the white of alpha 0.2 into a red tint of alpha 0.6, while
  // a broken segment has alpha 0.
  EXPECT_EQ(argb(2 + 2 * 4 + 1), Color::ToDeviceColor(Color(1, 0.5f, 0.5f, 0.6f)));
  EXPECT_EQ(argb(d.VertexCount() - 1), 0u);
  // Each step a pair 4 units across the ring of radius 10: inner at 8,
  // outer at 12, step j at 2 j pi / 10; the first and last vertices repeat.
  struct Pair {
    int j;
    Vector2 inner, outer;
  };
  // Step 1 is at 36 degrees: 8 x cos 36 = 6.4721 and 8 x sin 36 = 4.7023, and the same with 12 for
  // the outer point.
  const Pair pairs[] = {{0, {8, 0}, {12, 0}},
                        {1, {6.4721f, 4.7023f}, {9.7082f, 7.0534f}},
                        {5, {-8, 0}, {-12, 0}},
                        {10, {8, 0}, {12, 0}}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.j);
    const auto& in = d.ColorVertexAt(2 + 2 * p.j);
    const auto& out = d.ColorVertexAt(3 + 2 * p.j);
    EXPECT_NEAR(in.x, p.inner.x, 1e-3f);
    EXPECT_NEAR(in.y, p.inner.y, 1e-3f);
    EXPECT_NEAR(out.x, p.outer.x, 1e-3f);
    EXPECT_NEAR(out.y, p.outer.y, 1e-3f);
  }
  EXPECT_NEAR(d.ColorVertexAt(0).x, 8.0f, 1e-3f);
  EXPECT_NEAR(d.ColorVertexAt(d.VertexCount() - 1).x, 12.0f, 1e-3f);
}

}  // namespace
