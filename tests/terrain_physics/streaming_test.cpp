// Physics streaming around the focus: which patches get and lose bodies and
// spawn their records, and the streaming window.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object_types.h"
#include "tests/terrain_physics/terrain_physics_fixture.h"

namespace terrain_physics_test {
namespace {

using Cell = std::pair<int, int>;
using CellSet = std::set<Cell>;

// Records every spawn call; creates nothing.
std::vector<int> g_spawnedHandles;
// Returning null means a call leaves only its handle behind. SpawnedCells later turns those
// handles back into patch coordinates.
GameObject* CountSpawn(const GameObjectStub& stub) {
  g_spawnedHandles.push_back(stub.handle);
  return nullptr;
}
constexpr int kCounterType = 250;
ObjectTypeInfo s_counterType("StreamingTestCounter", kCounterType, 0, Color(1, 1, 1, 1), CountSpawn);

// The record handle of a patch.
int HandleOf(int col, int row) { return 20000 + col * 100 + row; }

// An 8 by 8 grid with one counting record in every patch, so the patches that were asked to spawn
// can be compared with those that are active. With tiles of 10 and 16 tiles per side, a patch
// spans 160 units and the grid starts at (-640, -640).
class StreamingTest : public TerrainPhysicsTest {
 protected:
  // The base SetUp has to come first: it sets the tile size, patch size and streaming radius that
  // MakeTerrain and PatchCentre work with. The handle list is a global that outlives each test, so
  // it is emptied here.
  void SetUp() override {
    TerrainPhysicsTest::SetUp();
    MakeTerrain(8);
    g_spawnedHandles.clear();
    for (int c = 0; c < 8; ++c) {
      for (int r = 0; r < 8; ++r) {
        GameObjectStub stub;
        stub.type = kCounterType;
        const Vector2 p = PatchCentre(c, r);
        stub.x = p.x;
        stub.y = p.y;
        stub.handle = HandleOf(c, r);
        Patch(c, r).stubs.push_back(stub);
      }
    }
  }

  // The patches within the radius of the focus's patch, clipped to the grid.
  CellSet Around(const Vector2& focus) {
    int cx = 0, cy = 0;
    // The focus must lie inside the grid; the tests with a focus outside it check for an empty set
    // instead.
    EXPECT_TRUE(terrain->WorldToPatch(focus, cx, cy));
    CellSet out;
    // The 1 here repeats the physicsStreamingRadius set by the fixture, and the two must change
    // together. Patch (3, 3) gives nine cells, while the corner (0, 0) gives only the four with
    // columns and rows 0 and 1.
    for (int c = cx - 1; c <= cx + 1; ++c)
      for (int r = cy - 1; r <= cy + 1; ++r)
        if (c >= 0 && r >= 0 && c < 8 && r < 8) out.insert({c, r});
    return out;
  }
  CellSet Active() {
    CellSet out;
    for (int c = 0; c < 8; ++c)
      for (int r = 0; r < 8; ++r)
        if (Patch(c, r).active) out.insert({c, r});
    return out;
  }
  CellSet Spawned() {
    CellSet out;
    for (int c = 0; c < 8; ++c)
      for (int r = 0; r < 8; ++r)
        if (Patch(c, r).objectsSpawned) out.insert({c, r});
    return out;
  }
  // Patches whose body holds the rock painted after their build.
  CellSet BuiltSincePaint() {
    CellSet out;
    for (int c = 0; c < 8; ++c)
      for (int r = 0; r < 8; ++r)
        if (!Fixtures(Patch(c, r)).empty()) out.insert({c, r});
    return out;
  }
  // One rock tile in every patch, without marking anything dirty: only a
  // body built from now on has a shape.
  void PaintEveryPatch() {
    for (int c = 0; c < 8; ++c)
      for (int r = 0; r < 8; ++r) Patch(c, r).TileAt(3, 3, 0) = Word(0, kRock);
  }
  CellSet SpawnedCells() {
    CellSet out;
    // Undoes HandleOf: 20403 leaves 403, which is column 4 and row 3. Being a set, the result
    // doesn't show whether a patch was asked more than once.
    for (int h : g_spawnedHandles) out.insert({(h - 20000) / 100, (h - 20000) % 100});
    return out;
  }
};

CellSet Minus(const CellSet& a, const CellSet& b) {
  CellSet out;
  for (const Cell& c : a)
    if (!b.count(c)) out.insert(c);
  return out;
}

// One move of the focus from patch to patch, with the conditions it happens under. A negative
// dirty column means that no patch is marked.
struct MoveRow {
  const char* name;
  Cell from, to;
  bool streamingOff = false;
  bool resetRebuild = false;  // DeactivateAllPatches, then the full rebuild
  Cell dirty{-1, -1};         // marked dirty before the move
};
void PrintTo(const MoveRow& row, std::ostream* os) { *os << row.name; }

class StreamingMoveTest : public StreamingTest, public ::testing::WithParamInterface<MoveRow> {};

// Builds the window around the first patch, changes the tiles behind the terrain's back, moves the
// focus, then works out from the two windows which patches must have been built, kept or freed.
TEST_P(StreamingMoveTest, MoveBuildsAndFreesPatches) {
  const MoveRow& row = GetParam();
  const Vector2 from = PatchCentre(row.from.first, row.from.second);
  const Vector2 to = PatchCentre(row.to.first, row.to.second);
  terrain->UpdatePhysicsStreaming(true, from);
  ASSERT_EQ(Active(), Around(from));
  ASSERT_EQ(Spawned(), Around(from));
  ASSERT_EQ(SpawnedCells(), Around(from));

  // Must stay between the two streaming calls. The first call built its bodies from blank tiles,
  // so a fixture found later proves that the body was made by the second one.
  PaintEveryPatch();
  g_spawnedHandles.clear();
  if (row.dirty.first >= 0) Patch(row.dirty.first, row.dirty.second).dirty = true;
  g_enablePhysicsStreaming = !row.streamingOff;
  if (row.resetRebuild) {
    terrain->DeactivateAllPatches();
    terrain->UpdatePhysicsStreaming(true, to);
  } else {
    terrain->UpdatePhysicsStreaming(false, to);
  }
  // The focus is remembered even with streaming switched off, which decides what a later call
  // frees; see TurningStreamingBackOnLeavesTheOldPatchesActive.
  EXPECT_EQ(terrain->lastFocusPosition, to);

  // With the switch off, an ordinary call neither builds nor frees, and a dirty patch keeps its
  // flag. A forced rebuild doesn't take this branch, as it ignores the switch.
  if (row.streamingOff && !row.resetRebuild) {
    EXPECT_EQ(Active(), Around(from));
    EXPECT_EQ(Spawned(), Around(from));
    EXPECT_TRUE(BuiltSincePaint().empty());
    EXPECT_TRUE(g_spawnedHandles.empty());
    if (row.dirty.first >= 0) {
      EXPECT_TRUE(Patch(row.dirty.first, row.dirty.second).dirty);
    }
    return;
  }
  const CellSet now = Around(to);
  EXPECT_EQ(Active(), now);
  EXPECT_EQ(Spawned(), now);
  // An ordinary move builds just the patches that enter the window. From (3, 3) to (4, 3) the
  // columns go from 2-4 to 3-5, so only column 5, rows 2 to 4, is new.
  CellSet built = row.resetRebuild ? now : Minus(now, Around(from));
  // A dirty patch is rebuilt only if it is still in the window. (4, 4) is the single patch built
  // when the focus stays at (3, 3), but (2, 3) falls outside after the move to (4, 3) and is freed
  // instead.
  if (row.dirty.first >= 0 && now.count(row.dirty)) built.insert(row.dirty);
  EXPECT_EQ(BuiltSincePaint(), built);
  // Records of patches that were spawned before are not asked again.
  EXPECT_EQ(SpawnedCells(), row.resetRebuild ? now : Minus(now, Around(from)));
  for (const Cell& c : now) EXPECT_FALSE(Patch(c.first, c.second).dirty);
}

// Both corner moves end in a four-cell window lying wholly inside the old one, so they expect
// patches to be freed and none to be built.
INSTANTIATE_TEST_SUITE_P(
    Moves, StreamingMoveTest,
    ::testing::Values(MoveRow{"OnePatchRight", {3, 3}, {4, 3}},
                      MoveRow{"DiagonalJumpOfFive", {1, 1}, {6, 6}},
                      MoveRow{"StayingRebuildsTheDirtyPatch", {3, 3}, {3, 3}, false, false, {4, 4}},
                      MoveRow{"DirtyPatchLeftBehindIsFreed", {3, 3}, {4, 3}, false, false, {2, 3}},
                      MoveRow{"StreamingOffChangesNothing", {3, 3}, {4, 3}, true, false, {3, 3}},
                      MoveRow{"FullRebuildIgnoresTheSwitch", {3, 3}, {5, 5}, true, true},
                      MoveRow{"IntoTheCornerSkipsCellsOutsideTheGrid", {1, 1}, {0, 0}},
                      MoveRow{"AlongTheTopEdge", {6, 6}, {7, 7}}),
    [](const ::testing::TestParamInfo<MoveRow>& info) { return std::string(info.param.name); });

TEST_F(StreamingTest, TurningStreamingBackOnLeavesTheOldPatchesActive) {
  const Vector2 a = PatchCentre(2, 2);
  const Vector2 b = PatchCentre(5, 5);
  terrain->UpdatePhysicsStreaming(true, a);
  g_enablePhysicsStreaming = false;
  // Changes nothing but the remembered focus, which is now b.
  terrain->UpdatePhysicsStreaming(false, b);
  g_enablePhysicsStreaming = true;
  terrain->UpdatePhysicsStreaming(false, b);
  // The old centre is already b's: nothing around a is freed.
  CellSet both = Around(a);
  // The windows cover columns 1 to 3 and 4 to 6, so they share no patch and 18 stay active.
  for (const Cell& c : Around(b)) both.insert(c);
  EXPECT_EQ(Active(), both);
  EXPECT_EQ(Spawned(), both);
}

TEST_F(StreamingTest, FocusOutsideTheGridFreesEverything) {
  terrain->UpdatePhysicsStreaming(true, PatchCentre(7, 3));
  // Three patches to the right of column 7 is column 10. Its window starts at column 9, so not
  // even its edge touches the grid.
  terrain->UpdatePhysicsStreaming(false, PatchCentre(7, 3) + Vector2(3 * 160.0f, 0));
  EXPECT_TRUE(Active().empty());
  // A NaN focus must not activate patches, nor stop the next valid focus from building its window.
  terrain->UpdatePhysicsStreaming(false, Vector2(std::nanf(""), 0.0f));
  EXPECT_TRUE(Active().empty());
  terrain->UpdatePhysicsStreaming(false, PatchCentre(0, 0));
  EXPECT_EQ(Active(), Around(PatchCentre(0, 0)));
}

TEST_F(StreamingTest, TerrainUpdateFollowsTheControlFocus) {
  class FocusControl : public GameControlBase {
   public:
    GameObject* GetPlayer() override { return nullptr; }
    Vector2 GetFocusPos() override { return focus; }
    Vector2 focus;
  } control;
  control.focus = PatchCentre(4, 4);
  g_gameControl = &control;
  terrain->Update();
  EXPECT_EQ(Active(), Around(control.focus));
  control.focus = PatchCentre(5, 4);
  terrain->Update();
  EXPECT_EQ(Active(), Around(control.focus));
  // The control lives on this test's stack and is gone before TearDown runs, so the global must
  // let go of it here.
  g_gameControl = nullptr;
}

TEST_F(StreamingTest, WindowSpansTheRadiusAndIsNotClamped) {
  struct Case {
    Vector2 point;
    GameRect window;
  };
  const Vector2 o = terrain->GetPosition();  // (-640, -640)
  const float p = 160.0f;
  // Patch (3, 4) spans columns 2 to 4, which is x from -320 to 160. The last point is one unit
  // left of the grid and one beyond its far y edge, so it counts as column -1, row 8. Truncating
  // -1/160 would give column 0 and shift the window by a patch; the division has to round down.
  const Case cases[] = {
      {PatchCentre(3, 4), {o.x + 2 * p, o.y + 3 * p, o.x + 5 * p, o.y + 6 * p}},
      {PatchCentre(0, 0), {o.x - p, o.y - p, o.x + 2 * p, o.y + 2 * p}},
      {PatchCentre(7, 7), {o.x + 6 * p, o.y + 6 * p, o.x + 9 * p, o.y + 9 * p}},
      {o + Vector2(-1.0f, 8 * p + 1.0f), {o.x - 2 * p, o.y + 7 * p, o.x + p, o.y + 10 * p}},
  };
  for (const Case& c : cases) {
    const GameRect w = terrain->GetStreamingWindow(c.point);
    EXPECT_FLOAT_EQ(w.minX, c.window.minX);
    EXPECT_FLOAT_EQ(w.minY, c.window.minY);
    EXPECT_FLOAT_EQ(w.maxX, c.window.maxX);
    EXPECT_FLOAT_EQ(w.maxY, c.window.maxY);
  }
}

TEST_F(StreamingTest, UnclampedPatchAgreesWithWorldToPatchInsideTheGrid) {
  // Points near patch borders, where the float subtraction decides.
  const Vector2 o = terrain->GetPosition();
  for (int i = 0; i <= 8; ++i) {
    // Near x = 640 neighbouring floats are about 6.1e-5 apart, so 7.6e-5 lands on the very next
    // value beside the border.
    for (float delta : {-1e-3f, -7.6e-5f, 0.0f, 7.6e-5f, 1e-3f}) {
      const Vector2 pt(o.x + static_cast<float>(i) * 160.0f + delta, 3.0f);
      int c1 = -5, r1 = -5, c2 = -5, r2 = -5;
      terrain->WorldToPatchUnclamped(pt, c2, r2);
      if (terrain->WorldToPatch(pt, c1, r1)) {
        EXPECT_EQ(c1, c2) << pt.x;
        EXPECT_EQ(r1, r2);
      } else {
        // Only the column can be outside: y = 3 always falls in row 4.
        EXPECT_TRUE(c2 < 0 || c2 >= 8) << pt.x;
      }
    }
  }
}

}  // namespace
}  // namespace terrain_physics_test
