// GameTerrain::Dig against a real physics world: a static box stands in for
// the rock face of tile (16, 16), which spans (0, 0)-(10, 10) in patch (1, 1).
#include <gtest/gtest.h>

#include "tests/terrain_dig/dig_fixture.h"

namespace {

enum class Scene {
  Nothing,         // no shape anywhere near
  Face,            // the static box over the tile
  FaceBehindBody,  // a moving box in front of the face
  FaceIgnored,     // the face is the ignored object
  FaceOffGrid,     // a static box outside the terrain
};

struct DigCase {
  const char* name;
  Scene scene;
  GameTerrainTile word;
  Vector2 point;
  Vector2 direction;
  int requiredKind;
  bool clearRegion;
  GameTerrainTile expected;
  bool reached;  // the patch is marked and its cache renewed
};

class DigGuardTest : public DigWorldTest {};

TEST_F(DigGuardTest, TableOfDigs) {
  const Vector2 down(0, -1);
  const Vector2 left(-1, 0);
  const Vector2 top(5, 10);
  const DigCase cases[] = {
      {"ray hits nothing", Scene::Nothing, Word(0, kWeak5, 0), top, down, 0, false,
       Word(0, kWeak5, 0), false},
      {"ray hits a moving body first", Scene::FaceBehindBody, Word(0, kWeak5, 0), top, down, 0,
       true, Word(0, kWeak5, 0), false},
      {"the ignored object is not hit", Scene::FaceIgnored, Word(0, kWeak5, 0), top, down, 0,
       true, Word(0, kWeak5, 0), false},
      {"region not weak", Scene::Face, Word(0, kRock, 0), top, down, 0, true, Word(0, kRock, 0),
       false},
      {"wrong kind", Scene::Face, Word(0, kDig4, 0), top, down, TileSetKind_Weak, false,
       Word(0, kDig4, 0), false},
      {"split tile, weak region but the point is in the rock", Scene::Face,
       Word(0x80, kWeak5, kRock), top, down, 0, true, Word(0x80, kWeak5, kRock), false},
      {"hit point outside the grid", Scene::FaceOffGrid, Word(0, kWeak5, 0), {200, 10}, down, 0,
       true, Word(0, kWeak5, 0), false},
      // Cut from the top face at x = 5: notch from the quarter edge 6-7
      // widened past the upper-right corner to index 9.
      {"any kind: notch from the top", Scene::Face, Word(0, kDig4, 0), top, down, 0, false,
       Word(0x96, kDig4, 0), true},
      {"required kind matches", Scene::Face, Word(0, kWeak5, 0), top, down, TileSetKind_Weak,
       false, Word(0x96, kWeak5, 0), true},
      {"clearing empties region 2 only", Scene::Face, Word(0x80, kRock, kWeak5), top, down, 0,
       true, Word(0x80, kRock, 0), true},
      {"clearing empties region 1 only", Scene::Face, Word(0x80, kWeak5, kRock), {10, 5}, left,
       0, true, Word(0x80, 0, kRock), true},
      // The weak corner triangle of 0x35 is dug away; the rock keeps 31/32.
      {"small weak region dug, the rock stays", Scene::Face, Word(0x35, kWeak5, kRock),
       {0.5f, 10}, down, 0, false, Word(0x35, 0, kRock), true},
  };
  for (const DigCase& c : cases) {
    SCOPED_TRACE(c.name);
    objects.clear();
    sink.rebuilt.clear();
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 2; ++col) Terrain().GetPatch(col, row)->dirty = false;
    TileAt(16, 16) = c.word;

    PhysicsTestObject* face = nullptr;
    if (c.scene != Scene::Nothing) {
      face = Spawn(c.scene == Scene::FaceOffGrid ? Vector2(200, 5) : Vector2(5, 5));
      Box(face, 5, 5, 0.0f);
    }
    if (c.scene == Scene::FaceBehindBody) {
      PhysicsTestObject* body = Spawn(Vector2(5, 11.5f));
      Box(body, 0.5f, 0.5f, 1.0f);
      ASSERT_FALSE(body->IsStatic());
    }
    Terrain().Dig(c.point, c.direction, c.scene == Scene::FaceIgnored ? face : nullptr,
                  c.requiredKind, c.clearRegion, 3.0f);

    EXPECT_EQ(TileAt(16, 16), c.expected);
    GameTerrainPatch* patch = Terrain().GetPatch(1, 1);
    if (c.reached) {
      EXPECT_TRUE(patch->dirty);
      ASSERT_EQ(sink.rebuilt.size(), 1u);
      EXPECT_EQ(sink.rebuilt[0], patch);
    } else {
      EXPECT_FALSE(AnyPatchDirty());
      EXPECT_TRUE(sink.rebuilt.empty());
    }
  }
}

// Only layer 0 is dug, whatever lies behind it on layer 1.
TEST_F(DigGuardTest, BackgroundLayerIsNeverDug) {
  PhysicsTestObject* face = Spawn(Vector2(5, 5));
  Box(face, 5, 5, 0.0f);
  GameTerrainTile& back = *Terrain().GetTileByCoords(16, 16, 1);
  back = Word(0, kWeak5, 0);
  TileAt(16, 16) = Word(0, kRock, 0);
  Terrain().Dig({5, 10}, {0, -1}, nullptr, 0, true, 3.0f);
  EXPECT_EQ(back, Word(0, kWeak5, 0));
  EXPECT_EQ(TileAt(16, 16), Word(0, kRock, 0));
  EXPECT_TRUE(sink.rebuilt.empty());
}

// The contact pre-test reads the material just inside the other shape.
TEST_F(DigGuardTest, TileSetBeyondContactLooksIntoTheOtherShape) {
  TileAt(16, 16) = Word(0, kWeak5, 0);
  PhysicsTestObject* face = Spawn(Vector2(5, 5));
  PhysicsShape* rock = Box(face, 5, 5, 0.0f);
  PhysicsTestObject* shot = Spawn(Vector2(5, 12));
  PhysicsShape* ball = Circle(shot, 0.7f, 1.0f);
  // A contact point in the gap 0.0026 above the face, normal up.
  ContactPoint record;
  record.position = Vector2(5, 10.0026f);
  record.separation = -0.015f;
  for (const bool rockFirst : {true, false}) {
    SCOPED_TRACE(rockFirst);
    record.shape1 = rockFirst ? rock : ball;
    record.shape2 = rockFirst ? ball : rock;
    record.normal = rockFirst ? Vector2(0, 1) : Vector2(0, -1);
    EXPECT_EQ(Terrain().GetTileSetAtPos(record.position, 0), kClear);
    EXPECT_EQ(Terrain().GetTileSetBeyondContact(record, ball), kWeak5);
  }
}

}  // namespace
