// The arithmetic of the per-step run rules over their inputs: title zoom and
// rise, aim target and offset, focus clamps, slow motion and its ramp, the
// explored map, the countdown's roll, explosion rate and "escapeTest".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/terrain/game_terrain.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/game_gui.h"
#include "game/control/run_rules.h"
#include "game/control/save_file.h"
#include "tests/support/saved_globals.h"

namespace {

using namespace run_rules;

// Both curves run from 0.5 s to 6 s and hold their end values outside that span. The 3.25 s row is
// the midpoint, (3.25 - 0.5) / 5.5 = 0.5, so zoom is 0.1 + 0.5 x 174.9 = 87.55 and rise is 5. A
// midpoint alone does not tell a straight line from a symmetric ease.
TEST(TitleView, ZoomEasesInAndViewRisesBetweenHalfASecondAndSix) {
  struct Case {
    float seconds;
    float zoom;
    float rise;
  };
  const Case cases[] = {{0.0f, 0.1f, 0.0f}, {0.5f, 0.1f, 0.0f}, {3.25f, 87.55f, 5.0f}, {6.0f, 175.0f, 10.0f},
                        {60.0f, 175.0f, 10.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_NEAR(TitleZoom(c.seconds), c.zoom, 1e-3f);
    EXPECT_NEAR(TitleRise(c.seconds), c.rise, 1e-4f);
  }
}

// Full stick deflection is worth 150 units, and downward half as much again, so (0, -1) gives
// -225. A deflection of 0.3 counts as rest. While the stick holds the aim, a cursor delta of 5 is
// still ignored and 6 hands the aim to the mouse. Mouse heights are scaled by 1.44 above the
// measuring point and 3.6 below it.
TEST(Aim, TargetByStickOrMouse) {
  struct Case {
    const char* name;
    Vector2 stick, delta, mouse;
    bool gamepadBefore;
    Vector2 target;
    bool gamepadAfter;
  };
  // Player at (100, 50), zoom 175: the mouse is measured from (100, 70).
  const Case cases[] = {
      {"stick right", {1, 0}, {}, {}, false, {150, 0}, true},
      {"stick fully down reaches half as far again", {0, -1}, {}, {}, false, {0, -225}, true},
      {"stick up", {0, 0.6f}, {}, {}, false, {0, 90}, true},
      {"stick at rest, mouse still: centred, stick keeps the aim", {0.3f, 0}, {5, 0}, {500, 500}, true, {0, 0}, true},
      {"mouse moves: the mouse takes over", {}, {6, 0}, {130, 80}, true, {30, 10 * 1.44f}, false},
      {"mouse above the car", {}, {}, {100, 170}, false, {0, 144}, false},
      {"mouse below the car", {}, {}, {90, 20}, false, {-10, -50 * 3.6f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AimInput in;
    in.rightStick = c.stick;
    in.cursorDelta = c.delta;
    in.mouseWorld = c.mouse;
    in.playerPosition = {100, 50};
    in.zoom = 175.0f;
    // AimTarget both reads and updates this flag, so each case works on its own copy and checks it
    // after the call.
    bool gamepad = c.gamepadBefore;
    const Vector2 target = AimTarget(in, gamepad);
    EXPECT_NEAR(target.x, c.target.x, 1e-3f);
    EXPECT_NEAR(target.y, c.target.y, 1e-3f);
    EXPECT_EQ(gamepad, c.gamepadAfter);
  }
}

// Feeding the same target until the offset stops changing shows the share where the step's follow
// and its pull back to centre balance: a target of (100, -40) settles near (16.98, -6.79) with the
// mouse and (51.47, -20.59) with the stick.
TEST(Aim, SteadyOffsetIsAFixedShareOfTheTarget) {
  struct Case {
    const char* name;
    bool gamepad;
    float share;
  };
  const Case cases[] = {{"mouse", false, 0.1698f}, {"stick", true, 0.5147f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vector2 offset;
    // The offset is fed back in on each pass; 20000 passes leave only the steady value, so the
    // result does not depend on the start at zero.
    for (int i = 0; i < 20000; ++i) offset = StepAimOffset(offset, Vector2(100, -40), c.gamepad);
    EXPECT_NEAR(offset.x, 100 * c.share, 0.05f);
    EXPECT_NEAR(offset.y, -40 * c.share, 0.05f);
  }
}

TEST(Aim, FocusOffsetClampsBySidewaysRoomAndHeight) {
  struct Case {
    const char* name;
    Vector2 aim;
    float zoom, aspect;
    Vector2 focus;
  };
  const Case cases[] = {
      {"1.6 window: up to 10 sideways", {30, 0}, 175, 1.6f, {10, 20}},
      {"1.6 window, left", {-30, 0}, 175, 1.6f, {-10, 20}},
      {"16:9 window: never sideways", {30, 0}, 175, 1.7777778f, {0, 20}},
      {"halfway between: 5", {30, 0}, 175, 1.6888889f, {5, 20}},
      {"small offsets pass", {3, 5}, 175, 1.6f, {3, 25}},
      {"height clamped above", {0, 100}, 175, 1.6f, {0, 45}},
      {"height clamped below", {0, -100}, 175, 1.6f, {0, -45}},
      {"the car's centre follows the zoom", {0, 0}, 87.5f, 1.6f, {0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector2 f = AimFocusOffset(c.aim, c.zoom, c.aspect);
    EXPECT_NEAR(f.x, c.focus.x, 1e-3f);
    EXPECT_NEAR(f.y, c.focus.y, 1e-3f);
  }
}

TEST(SlowMotion, HeldFor24StepsReachesTheFloorAndReturnsWithin24) {
  float factor = 1.0f;
  int steps = 0;
  // The limit of 100 ends the loop if the factor stalls above the floor; the step count check then
  // fails instead of the test hanging.
  while (factor > 0.05f && steps < 100) {
    factor = StepSlowMotionFactor(factor, true);
    ++steps;
  }
  EXPECT_EQ(steps, 24);
  EXPECT_FLOAT_EQ(factor, 0.05f);
  EXPECT_FLOAT_EQ(StepSlowMotionFactor(factor, true), 0.05f);
  for (int i = 0; i < 24; ++i) factor = StepSlowMotionFactor(factor, false);
  EXPECT_FLOAT_EQ(factor, 1.0f);
  // A further step at full speed must not push the factor past 1.
  EXPECT_FLOAT_EQ(StepSlowMotionFactor(factor, false), 1.0f);
}

// Once set, the ramp is 0.1 + 0.9 x seconds / 0.4, capped at 1: 0.1 s gives 0.1 + 0.225 = 0.325.
// An unset timer means full speed, whatever its seconds say.
TEST(SlowMotion, RampFromATenthBackToFullOverFourTenthsOfASecond) {
  struct Case {
    bool set;
    float seconds;
    float ramp;
  };
  const Case cases[] = {{false, 0.0f, 1.0f}, {true, 0.0f, 0.1f}, {true, 0.1f, 0.325f},
                        {true, 0.2f, 0.55f}, {true, 0.4f, 1.0f},  {true, 5.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_NEAR(SlowMotionRamp(c.set, c.seconds), c.ramp, 1e-5f);
  }
}

// The terrain takes its dimensions from static members, so they are saved first, set before the
// terrain is built, and restored only after it is gone.
class ExploredTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved.SaveAll(GameTerrain::gridWidth, GameTerrain::patchSize, GameTerrain::tileSize);
    // A 4 x 4 grid of 10-unit patches at (0, 0).
    GameTerrain::gridWidth = 4;
    GameTerrain::patchSize = 1;
    GameTerrain::tileSize = 10.0f;
    terrain = std::make_unique<GameTerrain>(Vector2(0, 0), false);
  }
  void TearDown() override {
    terrain.reset();
    saved.Restore();
  }
  void AddRecord(int col, int row, int type) {
    GameObjectStub stub;
    stub.type = type;
    terrain->GetPatch(col, row)->stubs.push_back(stub);
  }
  // The record has a fixed stride of 32 cells per column, not the terrain's width of 4.
  int Cell(int x, int y) const { return record.explored[x * 32 + y]; }

  SavedGlobals saved;
  std::unique_ptr<GameTerrain> terrain;
  SaveRecord record;
};

// The player at (15, 15) is in patch (1, 1), so columns and rows 0 to 2 are marked. A plain patch
// gets 1, and the record types 20, 22 and 27 give 2, 3 and 4. Patch (1, 1) holds 5, 22 and 20 in
// that order: 5 is passed over and 22 decides, giving 3.
TEST_F(ExploredTest, ThreeByThreeAroundThePlayerWithCodesOfTheFirstMatchingRecord) {
  AddRecord(1, 1, 5);   // not a marked type
  AddRecord(1, 1, 22);  // first match: spawner
  AddRecord(1, 1, 20);
  AddRecord(2, 1, 27);
  AddRecord(0, 2, 20);
  AddRecord(2, 2, 22);
  // Patch (2, 2) holds a type 22 record that would give 3, so a 1 left there shows that explored
  // cells are not written again.
  record.explored[2 * 32 + 2] = 1;  // already explored: stays 1
  MarkExplored(record, *terrain, Vector2(15, 15));
  const int expected[4][4] = {
      // [x][y]
      {1, 1, 2, 0},
      {1, 3, 1, 0},
      {1, 4, 1, 0},
      {0, 0, 0, 0},
  };
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) EXPECT_EQ(Cell(x, y), expected[x][y]) << x << "," << y;
}

// A corner keeps 2 x 2 of its nine cells. At x = -5 the patch column must round down to -1,
// leaving column 0 with rows 0 to 2, 3 cells; rounding toward zero would give column 0 as the
// centre and mark 6.
TEST_F(ExploredTest, EdgesAndPositionsOutsideTheGridAreSkipped) {
  struct Case {
    const char* name;
    Vector2 position;
    int cells;  // explored afterwards
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"corner patch 0, 0", {5, 5}, 4},
      {"corner patch 3, 3", {35, 35}, 4},
      {"just outside the grid", {-5, 15}, 3},
      {"far outside", {-500, 15}, 0},
      {"not a number", {nan, nan}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record per case keeps the cells of earlier cases out of the count.
    record = SaveRecord();
    MarkExplored(record, *terrain, c.position);
    int count = 0;
    for (int32_t cell : record.explored) count += cell != 0;
    EXPECT_EQ(count, c.cells);
  }
}

TEST(ExploredWideWorld, ColumnsBeyondTheRecordGridAreSkipped) {
  SavedGlobals saved;
  saved.SaveAll(GameTerrain::gridWidth, GameTerrain::patchSize, GameTerrain::tileSize);
  GameTerrain::gridWidth = 40;
  GameTerrain::patchSize = 1;
  GameTerrain::tileSize = 10.0f;
  auto terrain = std::make_unique<GameTerrain>(Vector2(0, 0), false);
  SaveRecord record;
  // The neighbourhood is columns 31 to 33 and rows -1 to 1. Column 32 exists in the terrain but
  // its index, 32 x 32 = 1024, is past the end of a 32 x 32 record, so the terrain's width alone
  // is not a sufficient bound.
  MarkExplored(record, *terrain, Vector2(325, 5));  // patch (32, 0)
  int count = 0;
  for (int32_t cell : record.explored) count += cell != 0;
  EXPECT_EQ(count, 2);  // column 31, rows 0 and 1
  EXPECT_EQ(record.explored[31 * 32 + 0], 1);
  EXPECT_EQ(record.explored[31 * 32 + 1], 1);
  terrain.reset();
}

// The run rule writes the explored map and the GUI's map reads it with one
// index rule, whatever the world's width: in a world 20 patches wide the
// cell the car explored is the cell the map shows explored.
TEST(ExploredNarrowWorld, TheMapShowsTheCellsTheRunRuleMarked) {
  SavedGlobals saved;
  saved.SaveAll(GameTerrain::gridWidth, GameTerrain::patchSize, GameTerrain::tileSize);
  GameTerrain::gridWidth = 20;
  GameTerrain::patchSize = 1;
  GameTerrain::tileSize = 10.0f;
  auto terrain = std::make_unique<GameTerrain>(Vector2(0, 0), false);
  SaveRecord record;
  MarkExplored(record, *terrain, Vector2(35, 125));  // patch (3, 12): columns 2-4, rows 11-13
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 20; ++y) {
      const bool explored = x >= 2 && x <= 4 && y >= 11 && y <= 13;
      // A reader or writer using the world's width as stride would fail here: patch (3, 12) is
      // index 3 x 32 + 12 = 108, while 3 x 20 + 12 = 72 is the cell of patch (2, 8).
      EXPECT_EQ(GameGui::MapCellLook(record, 20, x, y, false, false, 0.0f).kind, explored ? 1 : 0) << x << "," << y;
    }
  }
  terrain.reset();
}

// While running, the intensity is 1 - timeLeft / 30 held between 0 and 1, taken afresh without
// regard to the old value: 0.5 drops straight to 0 at 30 s. Paused or stopped, the old value is
// multiplied by 0.95 instead, and pause wins even with 5 s left.
TEST(Countdown, RollGrowsOverTheLastThirtySecondsAndFades) {
  struct Case {
    const char* name;
    float roll;
    bool running, paused;
    float timeLeft;
    float expected;
  };
  const Case cases[] = {
      {"30 s or more: none", 0.5f, true, false, 30.0f, 0.0f},
      {"15 s: half", 0.0f, true, false, 15.0f, 0.5f},
      {"run out: full", 0.0f, true, false, -2.0f, 1.0f},
      {"paused: fades", 1.0f, true, true, 5.0f, 0.95f},
      {"stopped: fades", 0.5f, false, false, 0.0f, 0.475f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(StepRollIntensity(c.roll, c.running, c.paused, c.timeLeft), c.expected, 1e-5f);
  }
  // Full roll sways 0.04 rad at 4 rad/s of game clock.
  EXPECT_NEAR(RollAngle(0, 1.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(RollAngle(393, 1.0f), 0.04f, 1e-4f);  // 4 x 0.3927 = pi / 2
  // At the crest of the sway, zero intensity must still give no roll.
  EXPECT_NEAR(RollAngle(393, 0.0f), 0.0f, 1e-6f);
}

// The result n means one explosion in n steps on average. It is 60 - 40 x (1 - timeLeft / 180) by
// these rows' reckoning, with the time held between 0 and 180 s: 90 s gives 40.
TEST(Countdown, ExplosionsBecomeMoreFrequentTowardTheEnd) {
  struct Case {
    float timeLeft;
    int n;
  };
  const Case cases[] = {{240.0f, 60}, {180.0f, 60}, {90.0f, 40}, {0.0f, 20}, {-3.0f, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeLeft);
    EXPECT_EQ(ExplosionChance(c.timeLeft), c.n);
  }
}

// The play test picks out the countdown's explosions by spawn radius 20 and emitter lifetime 0.1,
// so a change to either value must be made there too. The final explosion spans 5 / 0.05 = 100
// emit intervals against 0.1 / 0.02 = 5 for the small one.
TEST(Countdown, ExplosionDefinitions) {
  const ParticleSystemDef e = CountdownExplosionDef();
  EXPECT_EQ(e.textureId, 1);
  EXPECT_FLOAT_EQ(e.startColorA.b, 0.1f);
  EXPECT_FLOAT_EQ(e.endColorB.a, 0.0f);
  EXPECT_FLOAT_EQ(e.particleLifetime, 0.7f);
  EXPECT_FLOAT_EQ(e.startSize, 100.0f);
  EXPECT_FLOAT_EQ(e.emitInterval, 0.02f);
  EXPECT_FLOAT_EQ(e.emitterLifetime, 0.1f);
  EXPECT_FLOAT_EQ(e.spawnRadius, 20.0f);
  EXPECT_FLOAT_EQ(e.speedRandomness, 1.0f);
  EXPECT_FLOAT_EQ(e.particleLifetimeRandomness, 0.5f);
  EXPECT_EQ(e.flags, ParticleFlag_Additive);
  const ParticleSystemDef big = CountdownFinalExplosionDef();
  EXPECT_FLOAT_EQ(big.emitInterval, 0.05f);
  EXPECT_FLOAT_EQ(big.emitterLifetime, 5.0f);
  EXPECT_FLOAT_EQ(big.spawnRadius, 100.0f);
  EXPECT_FLOAT_EQ(big.particleLifetime, 0.7f);
}

// Seconds become whole milliseconds, cut toward zero: 2.0009 s is 2000.9, so 2000. The clamp at
// 1000000000 either way keeps the value within a 32-bit int, since converting an out-of-range
// float is undefined. Infinity gives 0 and not the clamp's limit, so it has to be told apart from
// merely huge values.
TEST(Countdown, EscapeTestDurationIsSafeForAnyValue) {
  struct Case {
    const char* name;
    float seconds;
    int ms;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"three seconds", 3.0f, 3000},
      {"fractions truncate", 2.0009f, 2000},
      {"negative runs out at once", -1.5f, -1500},
      {"huge is clamped", 1e12f, 1000000000},
      {"huge negative is clamped", -1e12f, -1000000000},
      {"infinite starts nothing", inf, 0},
      {"NaN starts nothing", std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EscapeTestDurationMs(c.seconds), c.ms);
  }
}

}  // namespace
