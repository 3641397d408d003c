// Digging with the terrain's own patch bodies: the dug patch is rebuilt by
// streaming, and shots touching real terrain shapes dig where they hit.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/terrain_dig/dig_fixture.h"

namespace {

class DigPhysicsTest : public DigWorldTest {
 protected:
  void SetUp() override {
    DigWorldTest::SetUp();
    savedPolyPhysics = g_terrainPolyPhysics;
    savedStreaming = g_enablePhysicsStreaming;
    g_terrainPolyPhysics = true;
    g_enablePhysicsStreaming = true;
  }
  void TearDown() override {
    g_terrainPolyPhysics = savedPolyPhysics;
    g_enablePhysicsStreaming = savedStreaming;
    DigWorldTest::TearDown();
  }
  // Builds the patch bodies around the dug tile.
  void BuildBodies() { Terrain().UpdatePhysicsStreaming(true, Vector2(5, 5)); }
  // One fixed step as the game runs it: physics with its contact dispatch,
  // then the terrain's update, which rebuilds dirty patches.
  void GameStep() {
    physics->Update(kStep);
    Terrain().Update();
  }
  static int FixtureCount(const GameTerrainPatch& patch) {
    int n = 0;
    if (const b2Body* b = patch.GetPhysicsBody())
      for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ++n;
    return n;
  }

  bool savedPolyPhysics = true;
  bool savedStreaming = true;
};

TEST_F(DigPhysicsTest, DugPatchIsRebuiltAndTheBoxOnItFalls) {
  g_gravity = Vector2(0, -50);
  TileAt(16, 16) = Word(0, kWeak5, 0);
  BuildBodies();
  GameTerrainPatch& patch = *Terrain().GetPatch(1, 1);
  const int before = FixtureCount(patch);
  ASSERT_EQ(before, 1);

  PhysicsTestObject* box = Spawn(Vector2(5, 10.6f), 0, true);
  Box(box, 0.5f, 0.5f, 1.0f);
  for (int i = 0; i < 200 && box->GetPhysicsBody()->IsAwake(); ++i) GameStep();
  ASSERT_FALSE(box->GetPhysicsBody()->IsAwake()) << "the box never came to rest";
  ASSERT_NEAR(box->GetPhysicsBody()->GetPosition().y, 10.5f, 0.05f);

  // From the side, so that the ray does not meet the box first.
  Terrain().Dig({0, 5}, {1, 0}, nullptr, TileSetKind_Weak, true, 3.0f);
  EXPECT_EQ(TileAt(16, 16), Word(0, 0, 0));
  EXPECT_TRUE(patch.dirty);
  ASSERT_EQ(sink.rebuilt.size(), 1u);
  EXPECT_EQ(sink.rebuilt[0], &patch);

  GameStep();
  GameStep();
  EXPECT_FALSE(patch.dirty);
  EXPECT_TRUE(patch.active);
  EXPECT_LT(FixtureCount(patch), before);
  EXPECT_TRUE(box->GetPhysicsBody()->IsAwake());
  for (int i = 0; i < 20; ++i) GameStep();
  EXPECT_LT(box->GetPhysicsBody()->GetPosition().y, 9.0f);
  EXPECT_EQ(sink.rebuilt.size(), 1u);
}

// A shot whose contact handler does what the game's projectiles do: test
// the material just beyond the contact, then dig along its heading.
struct ShotCase {
  const char* name;
  GameTerrainTile word;
  Vector2 start;
  Vector2 heading;
};

TEST_F(DigPhysicsTest, ShotsDigFromEveryFace) {
  const float r = 1.0f / std::sqrt(2.0f);
  const ShotCase cases[] = {
      {"from above", Word(0, kWeak5, 0), {5, 20}, {0, -1}},
      {"from below", Word(0, kWeak5, 0), {5, -10}, {0, 1}},
      {"from the left", Word(0, kWeak5, 0), {-10, 5}, {1, 0}},
      {"from the right", Word(0, kWeak5, 0), {20, 5}, {-1, 0}},
      // 0x80: weak lower-right triangle under a diagonal face.
      {"onto a diagonal split face", Word(0x80, kWeak5, 0), {-3, 13}, {r, -r}},
  };
  for (const ShotCase& c : cases) {
    SCOPED_TRACE(c.name);
    objects.clear();
    sink.rebuilt.clear();
    TileAt(16, 16) = c.word;
    Terrain().GetPatch(1, 1)->dirty = true;  // rebuilt for this word
    BuildBodies();

    PhysicsTestObject* shot = Spawn(c.start);
    Circle(shot, 0.7f, 1.0f);
    shot->GetPhysicsBody()->SetBullet(true);
    shot->GetPhysicsBody()->SetLinearVelocity(b2Vec2(400 * c.heading.x, 400 * c.heading.y));
    int hits = 0;
    int rawSet = -1;
    shot->onAdd = [&](const ContactPoint& p, PhysicsShape* own) {
      if (hits++ > 0) return;
      rawSet = Terrain().GetTileSetAtPos(p.position, 0);
      const int beyond = Terrain().GetTileSetBeyondContact(p, own);
      if (g_tileSets[beyond].flags & TileSetFlag_Weak)
        Terrain().Dig(p.position, c.heading, shot, TileSetKind_Weak, false, 3.0f);
    };
    for (int i = 0; i < 10 && hits == 0; ++i) GameStep();
    ASSERT_GT(hits, 0) << "the shot never touched the terrain";
    // The contact point itself lies in the open gap before the face.
    EXPECT_EQ(rawSet, kClear);
    EXPECT_NE(TileAt(16, 16), c.word);
    EXPECT_EQ(sink.rebuilt.size(), 1u);
  }
}

}  // namespace
