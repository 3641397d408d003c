// Polygon-mode patch bodies: which tiles get which shape, with what material,
// on a body that stays put; the proxy budget; every split code and material
// building valid shapes or none.
#include <algorithm>
#include <string>
#include <utility>

#include "tests/terrain_physics/terrain_physics_fixture.h"

namespace terrain_physics_test {
namespace {

struct Neighbours {
  uint8_t below = kClear, above = kClear, left = kClear, right = kClear;
};

struct ShapeRow {
  const char* name;
  int tx, ty;  // global tile of the centre (patch 0, 0 of a 2 x 2 grid)
  GameTerrainTile centre;
  Neighbours around;
  // Expected vertices in tile-local units; empty for no shape.
  std::vector<Vector2> vertices;
};

std::vector<Vector2> Square() { return {{0, 0}, {10, 0}, {10, 10}, {0, 10}}; }

void PrintTo(const ShapeRow& row, std::ostream* os) { *os << row.name; }

class PolygonShapeTest : public TerrainPhysicsTest,
                         public ::testing::WithParamInterface<ShapeRow> {};

TEST_P(PolygonShapeTest, CentreTileGetsItsShapeOnAStaticBody) {
  const ShapeRow& row = GetParam();
  MakeTerrain(2);
  Tile(row.tx, row.ty) = row.centre;
  auto put = [&](int dx, int dy, uint8_t set) {
    if (GameTerrainTile* t = terrain->GetTileByCoords(row.tx + dx, row.ty + dy, 0)) *t = Word(0, set);
  };
  put(0, -1, row.around.below);
  put(0, 1, row.around.above);
  put(-1, 0, row.around.left);
  put(1, 0, row.around.right);

  GameTerrainPatch& patch = Patch(0, 0);
  patch.dirty = true;
  patch.BuildPhysics(*terrain);
  EXPECT_FALSE(patch.dirty);
  b2Body* body = patch.GetPhysicsBody();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(reinterpret_cast<GameTerrain*>(body->GetUserData().pointer), terrain.get());

  const std::vector<b2Fixture*> onTile = FixturesOnTile(patch, row.tx, row.ty);
  ASSERT_EQ(onTile.size(), row.vertices.empty() ? 0u : 1u);
  if (!row.vertices.empty()) {
    const b2Fixture* f = onTile[0];
    ASSERT_EQ(f->GetType(), b2Shape::e_polygon);
    const auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
    ASSERT_EQ(poly->m_count, static_cast<int>(row.vertices.size()));
    // Body-local vertices are the tile-local ones offset by (x T, y T).
    const Vector2 offset(static_cast<float>(row.tx % kPatch) * kTile,
                         static_cast<float>(row.ty % kPatch) * kTile);
    for (const Vector2& want : row.vertices) {
      const Vector2 p = want + offset;
      const bool found = std::any_of(poly->m_vertices, poly->m_vertices + poly->m_count,
                                     [&](const b2Vec2& v) {
                                       return std::fabs(v.x - p.x) < 1e-4f && std::fabs(v.y - p.y) < 1e-4f;
                                     });
      EXPECT_TRUE(found) << "missing vertex (" << want.x << ", " << want.y << ")";
    }
    EXPECT_FLOAT_EQ(f->GetFriction(), 0.3f);
    EXPECT_FLOAT_EQ(f->GetRestitution(), 0.0f);
    EXPECT_FLOAT_EQ(f->GetDensity(), 1.0f);
    EXPECT_EQ(f->GetFilterData().categoryBits, 1);
    EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFF);
    EXPECT_EQ(f->GetFilterData().groupIndex, 0);
    EXPECT_FALSE(GamePhysics::IsSensor(f));
  }

  // Density-1 shapes must not turn the patch into a falling body.
  g_gravity = Vector2(0.0f, -130.0f);
  Steps(25);  // 100 sub-steps
  EXPECT_EQ(body->GetType(), b2_staticBody);
  EXPECT_EQ(body->GetMass(), 0.0f);
  EXPECT_EQ(body->GetPosition().x, patch.GetXFormWorld().x);
  EXPECT_EQ(body->GetPosition().y, patch.GetXFormWorld().y);
  EXPECT_EQ(body->GetAngle(), 0.0f);
}

const Neighbours kAllRock{kRock, kRock, kRock, kRock};

INSTANTIATE_TEST_SUITE_P(
    Tiles, PolygonShapeTest,
    ::testing::Values(
        ShapeRow{"SolidWithWeakBelow", 5, 5, Word(0, kRock), {kWeak, kRock, kRock, kRock}, Square()},
        ShapeRow{"WeakEnclosedByClosedTiles", 5, 5, Word(0, kWeak), kAllRock, {}},
        ShapeRow{"SolidEnclosedByClosedTiles", 5, 5, Word(0, kRock), kAllRock, {}},
        ShapeRow{"WorldBorderTileIsNeverInterior", 0, 5, Word(0, kRock), kAllRock, Square()},
        ShapeRow{"SplitBothSolidGivesTheSquare", 5, 5, Word(Code(2, 10), kRock, kWeak), {}, Square()},
        ShapeRow{"SplitRegion1Solid", 5, 5, Word(Code(2, 10), kRock, kClear), {},
                 {{0, 0}, {10, 0}, {10, 5}, {0, 5}}},
        ShapeRow{"SplitRegion2Solid", 5, 5, Word(Code(2, 10), kBush, kRock), {},
                 {{0, 5}, {10, 5}, {10, 10}, {0, 10}}},
        ShapeRow{"DiagonalRegion1Solid", 5, 5, Word(Code(0, 8), kRock, kClear), {},
                 {{0, 0}, {10, 0}, {10, 10}}},
        ShapeRow{"DegenerateRegion1WithSolidRegion2GivesTheSquare", 5, 5,
                 Word(Code(4, 0), kClear, kRock), {}, Square()},
        ShapeRow{"DegenerateRegion1SolidAloneGivesNothing", 5, 5, Word(Code(4, 0), kRock, kClear),
                 {}, {}},
        ShapeRow{"UnsplitWithStaleSolidRegion2GivesNothing", 5, 5, Word(0x33, kClear, kRock), {}, {}},
        ShapeRow{"NonSolidGivesNothing", 5, 5, Word(0, kBush), {}, {}}),
    [](const ::testing::TestParamInfo<ShapeRow>& info) { return std::string(info.param.name); });

TEST_F(TerrainPhysicsTest, NeighbourWithOpenRegion2KeepsTheTileExposed) {
  // The tile above is rock in region 1 but open air in its region-2 polygon.
  MakeTerrain(2);
  Tile(5, 5) = Word(0, kRock);
  Tile(5, 4) = Word(0, kRock);
  Tile(4, 5) = Word(0, kRock);
  Tile(6, 5) = Word(0, kRock);
  Tile(5, 6) = Word(Code(2, 10), kRock, kClear);
  Patch(0, 0).BuildPhysics(*terrain);
  EXPECT_EQ(FixturesOnTile(Patch(0, 0), 5, 5).size(), 1u);

  // Rock in both regions closes it.
  Tile(5, 6).set2 = kRock;
  Patch(0, 0).BuildPhysics(*terrain);
  EXPECT_EQ(FixturesOnTile(Patch(0, 0), 5, 5).size(), 0u);
}

TEST_F(TerrainPhysicsTest, NeighboursInOtherPatchesCountForTheInteriorTest) {
  MakeTerrain(2);
  // Tile (15, 5) is the last column of patch (0, 0); its right neighbour
  // lies in patch (1, 0), which has no body.
  Tile(15, 5) = Word(0, kRock);
  Tile(15, 4) = Word(0, kRock);
  Tile(15, 6) = Word(0, kRock);
  Tile(14, 5) = Word(0, kRock);
  Tile(16, 5) = Word(0, kRock);
  Patch(0, 0).BuildPhysics(*terrain);
  EXPECT_EQ(FixturesOnTile(Patch(0, 0), 15, 5).size(), 0u);
  Tile(16, 5) = Word(0, kWeak);
  Patch(0, 0).BuildPhysics(*terrain);
  EXPECT_EQ(FixturesOnTile(Patch(0, 0), 15, 5).size(), 1u);
}

TEST_F(TerrainPhysicsTest, FixedStaticBodyIgnoresTheMassRules) {
  BodyObject owner(Vector2(0, 0));
  b2Body* b = physics->CreateStaticBody(Vector2(3, 4), 0.0f, &owner);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(physics->IsFixedStatic(b));
  ShapeDef box;
  box.SetAsBox(1, 1);
  box.density = 5.0f;
  ASSERT_NE(physics->CreateShape(b, box), nullptr);
  physics->RecomputeMass(b);
  physics->SetMass(b, 10.0f, Vector2(), 1.0f);
  EXPECT_EQ(b->GetType(), b2_staticBody);
  EXPECT_EQ(b->GetMass(), 0.0f);
  EXPECT_EQ(physics->CreateStaticBody(Vector2(std::nanf(""), 0), 0.0f, &owner), nullptr);
  physics->DestroyBody(b);
}

TEST_F(TerrainPhysicsTest, OnlyTheForegroundLayerCollides) {
  MakeTerrain(2);
  Patch(0, 0).TileAt(3, 3, 1) = Word(0, kRock);
  Patch(0, 0).BuildPhysics(*terrain);
  EXPECT_TRUE(Fixtures(Patch(0, 0)).empty());
}

// Fills the world's broad phase with 'count' proxies far from the terrain:
// small bodies of up to 64 circles each.
std::vector<b2Body*> FillProxies(GamePhysics& physics, BodyObject& owner, int count) {
  std::vector<b2Body*> bodies;
  for (int i = 0; i < count; ++i) {
    if (i % 64 == 0) {
      b2BodyDef def;
      def.position.Set(-1500.0f + 10.0f * static_cast<float>(i / 64), -1500.0f);
      bodies.push_back(physics.CreateBody(def, &owner));
    }
    ShapeDef s;
    const int k = i % 64;
    s.SetAsCircle(0.4f, Vector2(static_cast<float>(k % 8), static_cast<float>(k / 8)));
    physics.CreateShape(bodies.back(), s);
  }
  return bodies;
}

TEST_F(TerrainPhysicsTest, ProxyBudgetStopsThePatchAtTheHeadroom) {
  struct Case {
    int prefilled;
    std::size_t expectedShapes;
  };
  MakeTerrain(2);
  // Every tile of the patch would get a square (a checkerboard has no
  // interior tiles).
  for (int x = 0; x < kPatch; ++x)
    for (int y = 0; y < kPatch; ++y)
      if ((x + y) % 2 == 0) Tile(x, y) = Word(0, kRock);
  BodyObject filler(Vector2(-1500.0f, -1500.0f));
  for (const Case c : {Case{kProxyBudget - kTerrainProxyHeadroom - 1, 1u},
                       Case{kProxyBudget - kTerrainProxyHeadroom, 0u}}) {
    SCOPED_TRACE(c.prefilled);
    Patch(0, 0).DestroyBody();
    const std::vector<b2Body*> fill = FillProxies(*physics, filler, c.prefilled);
    ASSERT_EQ(physics->GetProxyCount(), c.prefilled);
    Patch(0, 0).BuildPhysics(*terrain);
    EXPECT_EQ(Fixtures(Patch(0, 0)).size(), c.expectedShapes);
    // The shape that fits is the first tile in build order.
    if (c.expectedShapes == 1) {
      EXPECT_EQ(FixturesOnTile(Patch(0, 0), 0, 0).size(), 1u);
    }
    for (b2Body* b : fill) physics->DestroyBody(b);
  }
  // With the room back, the next build is complete again.
  Patch(0, 0).BuildPhysics(*terrain);
  EXPECT_EQ(Fixtures(Patch(0, 0)).size(), static_cast<std::size_t>(kPatch * kPatch / 2));
}

TEST_F(TerrainPhysicsTest, WorstPatchStaysWithinTheTerrainShare) {
  MakeTerrain(2);
  for (int x = 0; x < kPatch; ++x)
    for (int y = 0; y < kPatch; ++y) Tile(x, y) = Word(Code(1, 7), kRock, kClear);
  Patch(0, 0).BuildPhysics(*terrain);
  EXPECT_EQ(Fixtures(Patch(0, 0)).size(), static_cast<std::size_t>(kPatch * kPatch));
  EXPECT_EQ(physics->GetProxyCount(), kPatch * kPatch);
}

// Every split code with every kind of material, undefined tile sets among
// them, in both modes: the one tile gets exactly the shape its class asks
// for, the physics world accepts it, and the shape is valid.
TEST_F(TerrainPhysicsTest, EverySplitCodeAndMaterialBuildsValidShapesOrNone) {
  MakeTerrain(2);
  const uint8_t materials[] = {kClear, kRock, kWeak, kBush, kUndefined, 255};
  GameTerrainPatch& patch = Patch(0, 0);
  for (bool polygons : {true, false}) {
    g_terrainPolyPhysics = polygons;
    for (int code = 0; code < 256; ++code) {
      for (uint8_t m1 : materials) {
        for (uint8_t m2 : materials) {
          const GameTerrainTile word = Word(code, m1, m2);
          Tile(5, 5) = word;
          patch.BuildPhysics(*terrain);
          std::size_t expected = 0;
          if (polygons) {
            expected = ClassifyTileShape(word, g_tileSets) != TileShapeKind::None ? 1 : 0;
          } else {
            expected = (!word.IsEmpty() && word.IsSplit() && word.SolidityDiffers()) ? 1 : 0;
          }
          const std::vector<b2Fixture*> all = Fixtures(patch);
          ASSERT_EQ(all.size(), expected) << "code " << code << " sets " << int(m1) << "/"
                                          << int(m2) << (polygons ? " polygon" : " edge");
          for (const b2Fixture* f : all) {
            if (f->GetType() == b2Shape::e_polygon) {
              const auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
              EXPECT_TRUE(poly->Validate()) << "code " << code;
              b2MassData md;
              poly->ComputeMass(&md, 1.0f);
              EXPECT_GT(md.mass, 0.0f) << "code " << code;
            } else {
              ASSERT_EQ(f->GetType(), b2Shape::e_edge);
              const auto* edge = static_cast<const b2EdgeShape*>(f->GetShape());
              EXPECT_GT(b2Distance(edge->m_vertex1, edge->m_vertex2), 2.0f) << "code " << code;
              EXPECT_TRUE(edge->m_oneSided);
            }
          }
        }
      }
    }
  }
  g_terrainPolyPhysics = true;
}

// The split tables the polygons come from: every region with at least three
// vertices is a proper convex polygon the physics library takes unchanged.
TEST_F(TerrainPhysicsTest, SplitTablePolygonsAreProper) {
  for (int code = 0; code < 256; ++code) {
    const int n = g_splitTables.vertexCount[code];
    ASSERT_GE(n, 2) << code;
    ASSERT_LE(n, b2_maxPolygonVertices) << code;
    if (n < 3) continue;
    const Vector2* p = g_splitTables.polygon[code];
    float twiceArea = 0.0f;
    for (int i = 0; i < n; ++i) {
      twiceArea += Vector2::Cross(p[i], p[(i + 1) % n]);
      for (int j = i + 1; j < n; ++j)
        EXPECT_GT((p[i] - p[j]).Length(), 0.5f * b2_linearSlop) << code;
    }
    // The tables run clockwise.
    EXPECT_LT(twiceArea, 0.0f) << code;
  }
}

TEST_F(TerrainPhysicsTest, BoxDroppedOnASlopeRestsOnIt) {
  MakeTerrain(2);
  // Ground: a row of rock, and on it a slope rising by a quarter tile per
  // tile width (gentler than the friction of 0.3 holds).
  for (int x = 3; x <= 7; ++x) Tile(x, 4) = Word(0, kRock);
  Tile(5, 5) = Word(Code(0, 11), kRock, kClear);  // (0, 0) -> (10, 2.5): region 1 below
  Patch(0, 0).BuildPhysics(*terrain);
  ASSERT_FALSE(Fixtures(Patch(0, 0)).empty());

  g_gravity = Vector2(0.0f, -130.0f);
  const Vector2 start = At(5.5f, 5.35f);
  BodyObject* box = DropBody(start, 0.5f, 0.0f, 1.0f);
  Steps(200);
  const b2Vec2 settled = box->GetPhysicsBody()->GetPosition();
  Steps(58);
  const b2Vec2 later = box->GetPhysicsBody()->GetPosition();

  // The slope's surface below the box centre, in world units.
  const float surface = At(5.0f, 5.0f).y + (settled.x - At(5.0f, 5.0f).x) * 0.25f;
  EXPECT_GT(settled.y, surface);                    // above the face, not through it
  EXPECT_LT(settled.y, surface + 0.5f * 1.1f + 0.1f);  // resting on it
  EXPECT_LT(b2Distance(settled, later), 0.05f);     // and staying there
  EXPECT_NEAR(box->GetPhysicsBody()->GetAngle(), std::atan(0.25f), 0.02f);
}

}  // namespace
}  // namespace terrain_physics_test
