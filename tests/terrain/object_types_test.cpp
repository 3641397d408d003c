/*
 * Tests how object type ids lead to behaviour: registering and looking up types, spawning the
 * records of a patch, and picking the record under a point. Types made with NoRegister are handed
 * to a local registry or lookup, which keeps the global table out of these cases. Spawning asks
 * its environment which handles are in use or removed and which type a record has, so a fake
 * creator can log the calls without making real objects. Picking and moving records run on a small
 * terrain of 2 by 2 patches.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "engine/core/object_types.h"
#include "engine/terrain/tile_sets.h"
#include "tests/terrain/terrain_test_support.h"

namespace {

// A creator for types that are registered and looked up but whose objects are not needed.
GameObject* NoObject(const GameObjectStub&) { return nullptr; }

TEST(ObjectTypeRegistry, UnknownIdsResolveToInvalidType) {
  ObjectTypeRegistry local;
  ObjectTypeInfo a(ObjectTypeInfo::NoRegister{}, "A", 1, 0, {1, 1, 1, 1}, &NoObject, nullptr, nullptr, nullptr);
  // Id 2 is left free so that a gap below the highest id can be looked up as well.
  ObjectTypeInfo c(ObjectTypeInfo::NoRegister{}, "C", 3, 0, {1, 1, 1, 1}, &NoObject, nullptr, nullptr, nullptr);
  ASSERT_TRUE(local.Register(a));
  ASSERT_TRUE(local.Register(c));
  EXPECT_EQ(local.GetHighestTypeId(), 3);
  EXPECT_EQ(&local.Lookup(1), &a);
  EXPECT_EQ(&local.Lookup(3), &c);
  // Missing callbacks get the defaults.
  EXPECT_STREQ(a.getAttributeHelp(), "N/A");
  EXPECT_STREQ(a.getDescription(), "Unknown object type.");
  EXPECT_NE(a.renderStub, nullptr);
  // Covers both sides of the registered range, the gap at 2, the first id after the highest, and
  // 256, which Register refuses below. The extremes would show an index computed before the range
  // check.
  for (int id : {-1, 0, 2, 4, 38, 255, 256, INT_MIN, INT_MAX}) {
    const ObjectTypeInfo& info = local.Lookup(id);
    EXPECT_STREQ(info.className, "Invalid Type") << id;
    EXPECT_EQ(info.Create(GameObjectStub()), nullptr) << id;
    EXPECT_STREQ(info.getDescription(), "Unknown object type.");
  }
  ObjectTypeInfo outside(ObjectTypeInfo::NoRegister{}, "X", 256, 0, {}, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(local.Register(outside));
  ObjectTypeInfo negative(ObjectTypeInfo::NoRegister{}, "X", -1, 0, {}, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(local.Register(negative));
}

TEST(ObjectTypeRegistryDeathTest, DuplicateIdAsserts) {
  ObjectTypeRegistry local;
  ObjectTypeInfo a(ObjectTypeInfo::NoRegister{}, "A", 5, 0, {}, nullptr, nullptr, nullptr, nullptr);
  ObjectTypeInfo b(ObjectTypeInfo::NoRegister{}, "B", 5, 0, {}, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(local.Register(a));
  // In builds without assertions this macro just runs the statement and expects no death.
  EXPECT_DEBUG_DEATH(local.Register(b), "duplicate object type id");
}

TEST(ObjectTypeRegistry, GlobalTableNamesTheGameTypes) {
  const ObjectTypeRegistry& global = ObjectTypeRegistry::Global();
  EXPECT_EQ(global.GetListedHighestTypeId(), 37);
  EXPECT_STREQ(global.Lookup(32).className, "GamEnemySpawner");
  EXPECT_STREQ(global.Lookup(37).className, "GameTextDecal");
  EXPECT_EQ(global.Lookup(1).editorTexture, 53);
  for (int id : {-1, 0, 38, 255}) EXPECT_STREQ(global.Lookup(id).className, "Invalid Type");
  GameObjectStub stub;
  // 38 is one past the highest listed id. Comparing addresses shows that the shared invalid record
  // itself is returned, not a lookalike.
  stub.type = 38;
  EXPECT_EQ(&stub.GetObjectTypeInfo(), &ObjectTypeRegistry::InvalidType());
}

// ---- spawning ----

struct FakeWorld {
  // Static, because Create is passed as a plain function and has no object to keep state in. The
  // contents outlive a test, so each use must set them first.
  static inline std::set<int> alive;
  static inline std::vector<int> spawned;  // handles, in spawn order
  static GameObject* Create(const GameObjectStub& s) {
    spawned.push_back(s.handle);
    // Handle 0 is not entered, so a record without a handle is never taken for one that is already
    // alive.
    if (s.handle != 0) alive.insert(s.handle);
    return reinterpret_cast<GameObject*>(1);  // counted only, never used
  }
};

GameObjectStub Stub(int handle, int type = 1) {
  GameObjectStub s;
  s.handle = handle;
  s.type = type;
  return s;
}

TEST(Spawning, AliveRemovedAndRepeatedActivations) {
  ObjectTypeInfo fake(ObjectTypeInfo::NoRegister{}, "Fake", 1, 0, {}, &FakeWorld::Create, nullptr, nullptr, nullptr);
  std::unordered_set<int> removed = {30};
  SpawnEnvironment env;
  // Reads the set at the time of the call, so a record spawned earlier in the same pass already
  // counts as in use.
  env.isHandleInUse = [](int h) { return h != 0 && FakeWorld::alive.count(h) != 0; };
  env.removed = &removed;
  env.lookup = [&](const GameObjectStub& s) -> const ObjectTypeInfo& {
    return s.type == 1 ? fake : ObjectTypeRegistry::InvalidType();
  };
  FakeWorld::alive = {40};  // present in the handle map, destroyed or not
  FakeWorld::spawned.clear();
  // The first 10 spawns and blocks the second, 0 spawns, 30 is removed, 40 is in use, and types 38
  // and -1 are invalid, which leaves two.
  const StubList stubs = {Stub(10), Stub(10), Stub(0), Stub(30), Stub(40), Stub(50, 38), Stub(60, -1)};
  EXPECT_EQ(SpawnStubs(stubs, env), 2);
  EXPECT_EQ(FakeWorld::spawned, (std::vector<int>{10, 0}));  // duplicate, removed, alive, invalid skipped
  // A second activation brings back only what has no live object.
  EXPECT_EQ(SpawnStubs(stubs, env), 1);
  // Handle 10 is still alive, so the record with handle 0 is the one that comes back.
  EXPECT_EQ(FakeWorld::spawned, (std::vector<int>{10, 0, 0}));
  FakeWorld::alive.erase(10);  // streamed out
  // Once 10 is free again, one of its two records spawns along with handle 0.
  EXPECT_EQ(SpawnStubs(stubs, env), 2);
}

TEST(Spawning, PatchFlagAndTileCallbacks) {
  SmallTerrain terrain;
  // Static so that the callback, a lambda without captures, can reach it; cleared because it
  // survives a repeated run.
  static std::vector<std::pair<Vector2, int>> calls;
  calls.clear();
  TileSetTable table;
  BuildTileSetTable(table);
  table[7].spawnCallback = [](const TileSetInfo& info, const Vector2& centre, int layer) {
    // Packs layer and tile set into one number: set 7 on layer 1 gives 1007.
    calls.push_back({centre, layer * 1000 + info.index});
  };
  table[7].index = 7;
  GameTerrainPatch* patch = terrain->GetPatch(1, 0);  // corner (0, -40)
  patch->TileAt(0, 0, 1) = {0x00, 7, 7, 0};  // unsplit: region 2 has no area
  patch->TileAt(2, 1, 0) = {0x80, 3, 7, 0};  // region 2 of a diagonal
  patch->TileAt(3, 3, 0) = {0x13, 7, 0, 0};  // region 1 degenerate: no call
  SpawnTileCallbacks(*patch, table.data(), 10.0f);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, Vector2(5, -35));  // x outer: (0, 0) before (2, 1)
  EXPECT_EQ(calls[0].second, 1007);
  // The tile centre: 2 * 10 + 5 = 25 across, and -40 + 1 * 10 + 5 = -25 up.
  EXPECT_EQ(calls[1].first, Vector2(25, -25));
  EXPECT_EQ(calls[1].second, 7);

  // The flag: spawning happens only on a change to true.
  patch->stubs.push_back(Stub(0, 38));
  // The one record has the invalid type 38, so the flag can be switched without creating an
  // object.
  patch->SetObjectsSpawned(true);
  EXPECT_TRUE(patch->objectsSpawned);
  patch->SetObjectsSpawned(true);
  patch->SetObjectsSpawned(false);
  EXPECT_FALSE(patch->objectsSpawned);
  EXPECT_EQ(patch->stubs.size(), 1u);  // records never change
}

// ---- picking ----

TEST(Picking, NearestBorderWins) {
  SmallTerrain terrain;
  // The patch is chosen independently of the position, so a record may be stored far from where it
  // lies and picking has to look through all patches.
  auto add = [&](int col, int row, float x, float y, float sx, float sy, float angle, int handle) {
    GameObjectStub s = Stub(handle);
    s.x = x;
    s.y = y;
    s.sx = sx;
    s.sy = sy;
    s.angle = angle;
    terrain->GetPatch(col, row)->stubs.push_back(s);
  };
  add(0, 0, 0, 0, 10, 10, 0, 1);                      // big
  add(1, 1, 2, 0, 3, 3, 0, 2);                        // nested, visited last
  add(0, 1, 30, 30, 5, 5, 0, 3);                      // twins: the later one wins
  add(0, 1, 30, 30, 5, 5, 0, 4);
  add(1, 0, -30, 0, 8, 1, TarvikMath::HALF_PI, 5);    // rotated upright
  add(0, 0, 30, -30, -3, 2, 0, 6);                    // one negative extent
  add(1, 1, -30, -30, -3, -2, 0, 7);                  // both negative: a plain box
  struct Case {
    Vector2 point;
    int handle;  // 0: nothing
  } cases[] = {
      {{2, 0}, 2},     {{4.5f, 0}, 2},   {{-8, 0}, 1},     {{10, 0}, 0},  // on the big box's edge
      {{9.99f, 0}, 1}, {{30, 30}, 4},    {{-30, 7}, 5},    {{-25, 0}, 0},
      {{30, -30}, 0},  {{-30, -30}, 7},  {{39, 39}, 0},
  };
  // At (4.5, 0) the big box's border is 5.5 away and the nested box's 0.5, so handle 2 wins. At
  // (-25, 0) the upright box reaches just 1 unit sideways from x = -30, a miss that an unrotated
  // box would have made a hit. A box with one negative extent contains no point.
  for (const Case& c : cases) {
    const GameObjectStub* s = terrain->PickStub(c.point);
    EXPECT_EQ(s ? s->handle : 0, c.handle) << c.point.x << ", " << c.point.y;
  }
  // Points on the border are outside; points just within a corner are inside.
  EXPECT_FALSE(PointInOrientedBox(XForm2(0, 0, 0), {5, 5}, {5, 0}));
  EXPECT_TRUE(PointInOrientedBox(XForm2(0, 0, 0), {5, 5}, {4.999f, 4.999f}));
}

TEST(Picking, RecordsKeepTheirAddresses) {
  SmallTerrain terrain;
  GameTerrainPatch* a = terrain->GetPatch(0, 0);
  GameTerrainPatch* b = terrain->GetPatch(1, 1);
  a->stubs.push_back(Stub(1));
  GameObjectStub* first = &a->stubs.back();
  // Enough appends to make a container with contiguous storage reallocate, which would leave the
  // pointer dangling.
  for (int i = 0; i < 100; ++i) a->stubs.push_back(Stub(100 + i));
  EXPECT_EQ(first->handle, 1);
  EXPECT_EQ(terrain->FindStubOwner(first), a);
  // The move must hand over the record itself, so that pointers held elsewhere keep working.
  EXPECT_EQ(terrain->MoveStubToPatch(first, *b), first);
  EXPECT_EQ(terrain->FindStubOwner(first), b);
  // A removal through the wrong patch has to report failure and leave the record where it is.
  EXPECT_FALSE(GameTerrain::RemoveStubFromPatch(*a, first));
  EXPECT_TRUE(GameTerrain::RemoveStubFromPatch(*b, first));
  EXPECT_TRUE(b->stubs.empty());
  EXPECT_EQ(a->stubs.size(), 100u);
}

}  // namespace
