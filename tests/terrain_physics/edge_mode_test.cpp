// Edge mode: finding the split line beyond each end, the corner data of an
// edge, and one-sided edges facing the open side of their tile.
#include <string>

#include "tests/terrain_physics/terrain_physics_fixture.h"

namespace terrain_physics_test {
namespace {

bool Near(const Vector2& a, const Vector2& b, float eps = 1e-4f) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}
bool Near(const b2Vec2& a, const Vector2& b, float eps = 1e-4f) {
  return Near(Vector2(a.x, a.y), b, eps);
}

// The given tile of every lookup: a line across tile (5, 5) from B on the
// right edge's middle to A on the left edge's middle, rock below it.
const GameTerrainTile kAcross = Word(Code(2, 10), kRock, kClear);

struct NeighbourRow {
  const char* name;
  bool atB;                 // look beyond B (else beyond A)
  GameTerrainTile neighbour;  // put at (6, 5) for B, (4, 5) for A
  bool found;
};
void PrintTo(const NeighbourRow& row, std::ostream* os) { *os << row.name; }

class EdgeNeighbourTest : public TerrainPhysicsTest,
                          public ::testing::WithParamInterface<NeighbourRow> {};

TEST_P(EdgeNeighbourTest, MidEdgeCandidateIsTheSideNeighbour) {
  const NeighbourRow& row = GetParam();
  MakeTerrain(2);
  Tile(5, 5) = kAcross;
  const int nx = row.atB ? 6 : 4;
  Tile(nx, 5) = row.neighbour;
  int fx = -1, fy = -1;
  const GameTerrainTile* found = row.atB ? terrain->FindEdgeTileAtB(5, 5, &fx, &fy)
                                         : terrain->FindEdgeTileAtA(5, 5, &fx, &fy);
  if (!row.found) {
    EXPECT_EQ(found, nullptr);
    return;
  }
  ASSERT_EQ(found, &Tile(nx, 5));
  EXPECT_EQ(fx, nx);
  EXPECT_EQ(fy, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EdgeNeighbourTest,
    ::testing::Values(
        NeighbourRow{"ContinuingLineBeyondB", true, Word(Code(2, 9), kRock, kClear), true},
        NeighbourRow{"BrokenLineBeyondB", true, Word(Code(3, 9), kRock, kClear), false},
        NeighbourRow{"EmptyNeighbourBeyondB", true, Word(0, kClear, kClear), true},
        NeighbourRow{"UnsplitRockBeyondB", true, Word(0, kRock, kRock), true},
        NeighbourRow{"UnsplitRockWithStaleOpenRegion2", true, Word(0, kRock, kClear), false},
        NeighbourRow{"AllRockSplitNotContinuing", true, Word(Code(3, 9), kRock, kRock), true},
        NeighbourRow{"ContinuingLineBeyondA", false, Word(Code(1, 10), kRock, kClear), true},
        NeighbourRow{"BrokenLineBeyondA", false, Word(Code(1, 11), kRock, kClear), false}),
    [](const ::testing::TestParamInfo<NeighbourRow>& info) { return std::string(info.param.name); });

TEST_F(TerrainPhysicsTest, NoEdgeTileForEmptyUnsplitOrBorderTiles) {
  MakeTerrain(2);
  Tile(5, 5) = Word(0, kRock);
  EXPECT_EQ(terrain->FindEdgeTileAtB(5, 5), nullptr);  // not split
  Tile(5, 5) = Word(Code(2, 10), kClear, kClear);
  EXPECT_EQ(terrain->FindEdgeTileAtB(5, 5), nullptr);  // empty
  // B on the right edge of the world's last column, A on the first's left.
  Tile(31, 5) = kAcross;
  Tile(0, 5) = kAcross;
  EXPECT_EQ(terrain->FindEdgeTileAtB(31, 5), nullptr);
  EXPECT_EQ(terrain->FindEdgeTileAtA(0, 5), nullptr);
  EXPECT_EQ(terrain->FindEdgeTileAtB(-1, 5), nullptr);
}

struct CornerRow {
  const char* name;
  // Which of the three candidates around the corner carry a continuing line
  // (in clockwise order); a candidate with "allRock" has both regions solid.
  bool first, second, third;
  bool firstAllRock;
  int expected;  // 0 none, else 1..3
};
void PrintTo(const CornerRow& row, std::ostream* os) { *os << row.name; }

class EdgeCornerTest : public TerrainPhysicsTest, public ::testing::WithParamInterface<CornerRow> {};

TEST_P(EdgeCornerTest, CornerCandidatesAreVisitedClockwise) {
  const CornerRow& row = GetParam();
  MakeTerrain(2);
  // B at the upper-right corner (4, 4), A at the lower-left corner.
  Tile(5, 5) = Word(Code(0, 8), kRock, kClear);
  // Lines starting at the corner point: above (its (4, 0)), above-right
  // (its (0, 0)), right (its (0, 4)).
  struct Candidate {
    int x, y;
    int code;
  } const cands[3] = {{5, 6, Code(12, 6)}, {6, 6, Code(0, 6)}, {6, 5, Code(4, 10)}};
  const bool present[3] = {row.first, row.second, row.third};
  for (int i = 0; i < 3; ++i) {
    if (present[i])
      Tile(cands[i].x, cands[i].y) = Word(cands[i].code, kRock, (i == 0 && row.firstAllRock) ? kRock : kClear);
    else
      Tile(cands[i].x, cands[i].y) = Word(Code(1, 7), kRock, kClear);  // a line elsewhere
  }
  int fx = -1, fy = -1;
  const GameTerrainTile* found = terrain->FindEdgeTileAtB(5, 5, &fx, &fy);
  if (row.expected == 0) {
    EXPECT_EQ(found, nullptr);
    return;
  }
  const Candidate& want = cands[row.expected - 1];
  EXPECT_EQ(found, &Tile(want.x, want.y));
  EXPECT_EQ(fx, want.x);
  EXPECT_EQ(fy, want.y);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EdgeCornerTest,
    ::testing::Values(CornerRow{"AllThreeTakesAbove", true, true, true, false, 1},
                      CornerRow{"AboveRightBeforeRight", false, true, true, false, 2},
                      CornerRow{"OnlyRight", false, false, true, false, 3},
                      CornerRow{"AllRockAboveIsSkipped", true, false, true, true, 3},
                      CornerRow{"NoneContinues", false, false, false, false, 0}),
    [](const ::testing::TestParamInfo<CornerRow>& info) { return std::string(info.param.name); });

TEST_F(TerrainPhysicsTest, CornerCandidatesBeyondAStartBelow) {
  MakeTerrain(2);
  Tile(5, 5) = Word(Code(0, 8), kRock, kClear);  // A at the lower-left corner
  // Below-left ends its line at its (4, 4), left at its (4, 0).
  Tile(4, 4) = Word(Code(2, 8), kRock, kClear);
  Tile(4, 5) = Word(Code(6, 12), kRock, kClear);
  EXPECT_EQ(terrain->FindEdgeTileAtA(5, 5), &Tile(4, 4));
  Tile(5, 4) = Word(Code(10, 4), kRock, kClear);  // below, ending at its (0, 4)
  EXPECT_EQ(terrain->FindEdgeTileAtA(5, 5), &Tile(5, 4));
}

TEST(LinkEdgeCornersTest, StraightContinuationInsetsTheCoreVertices) {
  const Vector2 b(0, 0), a(10, 10);
  const Vector2 d = (a - b).GetNormalized();
  const EdgeCorners c = LinkEdgeCorners(b, a, d, d);
  EXPECT_TRUE(Near(c.start.coreVertex, Vector2(-0.028284f, 0.028284f), 1e-5f));
  EXPECT_TRUE(Near(c.end.coreVertex, a + Vector2(-0.028284f, 0.028284f), 1e-5f));
  EXPECT_TRUE(Near(c.start.direction, d));
  EXPECT_TRUE(Near(c.end.direction, d));
  EXPECT_FALSE(c.start.convex);
  EXPECT_FALSE(c.end.convex);
}

TEST(LinkEdgeCornersTest, BentJunctionFollowsTheHalfAngle) {
  // Arriving upwards at B, then running along +x.
  const EdgeCorners c = LinkEdgeCorners({0, 0}, {10, 0}, {0, 1}, {0, -1});
  EXPECT_TRUE(Near(c.start.coreVertex, Vector2(-0.04f, 0.04f), 1e-5f));
  EXPECT_TRUE(Near(c.start.direction, Vector2(0.70710678f, 0.70710678f)));
  EXPECT_FALSE(c.start.convex);
  // Leaving downwards at A: ne = (-1, 0), tan(-pi/4) = -1.
  EXPECT_TRUE(Near(c.end.coreVertex, Vector2(10.0f + 0.04f, 0.04f), 1e-5f));
  EXPECT_TRUE(Near(c.end.direction, Vector2(0.70710678f, -0.70710678f)));
  EXPECT_FALSE(c.end.convex);
}

// The library decides convexity from the ghost vertices alone; with the rock
// in region 1 that agrees with the corner data except for a straight
// continuation, which the library counts as convex.
TEST(LinkEdgeCornersTest, ConvexFlagsMatchTheLibrarysGhostTest) {
  const Vector2 b(0, 0), a(10, 0);
  const Vector2 d(1, 0);
  for (int deg = -170; deg <= 170; deg += 10) {
    const float r = static_cast<float>(deg) * TarvikMath::PI / 180.0f;
    const Vector2 s(std::cos(r), std::sin(r));
    const Vector2 e = s;
    const EdgeCorners c = LinkEdgeCorners(b, a, s, e);
    ShapeDef def;
    SetTerrainEdge(def, b, a, s, e, true, 10.0f);
    const bool libStart = Vector2::Cross(def.edgeVertex1 - def.edgeVertex0,
                                         def.edgeVertex2 - def.edgeVertex1) >= 0.0f;
    const bool libEnd = Vector2::Cross(def.edgeVertex2 - def.edgeVertex1,
                                       def.edgeVertex3 - def.edgeVertex2) >= 0.0f;
    if (deg == 0) {
      EXPECT_TRUE(libStart);
      EXPECT_FALSE(c.start.convex);
      continue;
    }
    EXPECT_EQ(c.start.convex, libStart) << deg;
    EXPECT_EQ(c.end.convex, libEnd) << deg;
  }
}

TEST(SetTerrainEdgeTest, OrientationFollowsTheRock) {
  const Vector2 b(10, 5), a(0, 5), s(-1, 0), e(0, 1);
  ShapeDef rock1;
  SetTerrainEdge(rock1, b, a, s, e, true, 10.0f);
  EXPECT_TRUE(rock1.edgeOneSided);
  EXPECT_TRUE(Near(rock1.edgeVertex0, Vector2(20, 5)));
  EXPECT_TRUE(Near(rock1.edgeVertex1, b));
  EXPECT_TRUE(Near(rock1.edgeVertex2, a));
  EXPECT_TRUE(Near(rock1.edgeVertex3, Vector2(0, 15)));
  ShapeDef rock2;
  SetTerrainEdge(rock2, b, a, s, e, false, 10.0f);
  EXPECT_TRUE(Near(rock2.edgeVertex0, Vector2(0, 15)));
  EXPECT_TRUE(Near(rock2.edgeVertex1, a));
  EXPECT_TRUE(Near(rock2.edgeVertex2, b));
  EXPECT_TRUE(Near(rock2.edgeVertex3, Vector2(20, 5)));
}

TEST_F(TerrainPhysicsTest, EdgeModeBuildsOneSidedEdgesWithNeighbourGhosts) {
  g_terrainPolyPhysics = false;
  MakeTerrain(2);
  Tile(5, 5) = kAcross;
  Tile(6, 5) = Word(Code(2, 9), kRock, kClear);  // continues beyond B
  // Beyond A: (4, 5) is empty, so its direction is the unsplit (0, 1).
  Tile(5, 8) = Word(0, kRock);                    // unsplit rock: no edge
  Patch(0, 0).BuildPhysics(*terrain);
  const std::vector<b2Fixture*> onTile = FixturesOnTile(Patch(0, 0), 5, 5);
  ASSERT_EQ(onTile.size(), 1u);
  EXPECT_TRUE(FixturesOnTile(Patch(0, 0), 5, 8).empty());
  const b2Fixture* f = onTile[0];
  ASSERT_EQ(f->GetType(), b2Shape::e_edge);
  EXPECT_FLOAT_EQ(f->GetFriction(), 0.3f);
  EXPECT_FLOAT_EQ(f->GetRestitution(), 0.2f);
  EXPECT_FLOAT_EQ(f->GetDensity(), 0.0f);
  EXPECT_EQ(f->GetFilterData().categoryBits, 1);
  const auto* edge = static_cast<const b2EdgeShape*>(f->GetShape());
  EXPECT_TRUE(edge->m_oneSided);
  const Vector2 b(60, 55), a(50, 55);
  EXPECT_TRUE(Near(edge->m_vertex1, b));
  EXPECT_TRUE(Near(edge->m_vertex2, a));
  const Vector2 s = (Vector2(0, 5) - Vector2(10, 7.5f)).GetNormalized();
  EXPECT_TRUE(Near(edge->m_vertex0, b - s * 10.0f));
  EXPECT_TRUE(Near(edge->m_vertex3, a + Vector2(0, 10)));
  EXPECT_EQ(Patch(0, 0).GetPhysicsBody()->GetType(), b2_staticBody);
}

struct SideRow {
  const char* name;
  bool rockInRegion1;  // else the rock is region 2
  bool fromOpenSide;
  bool stops;
};
void PrintTo(const SideRow& row, std::ostream* os) { *os << row.name; }

class EdgeSideTest : public TerrainPhysicsTest, public ::testing::WithParamInterface<SideRow> {};

TEST_P(EdgeSideTest, CircleStopsOnlyOnTheOpenSideAndRaysHitFromThere) {
  const SideRow& row = GetParam();
  g_terrainPolyPhysics = false;
  MakeTerrain(2);
  // The line runs across tile (5, 5) at half height. Region 1 is the lower
  // half, region 2 the upper one.
  Tile(5, 5) = row.rockInRegion1 ? Word(Code(2, 10), kRock, kClear) : Word(Code(2, 10), kClear, kRock);
  Patch(0, 0).BuildPhysics(*terrain);
  ASSERT_EQ(Fixtures(Patch(0, 0)).size(), 1u);
  const float lineY = At(0, 5.5f).y;
  const bool openAbove = row.rockInRegion1;
  const bool startAbove = row.fromOpenSide == openAbove;
  const float dir = startAbove ? -1.0f : 1.0f;  // towards the line
  const Vector2 start(At(5.5f, 0).x, lineY - dir * 4.0f);

  // A ray from the open side hits the terrain; from the rock side it does not.
  GameObject* hit = physics->Raycast(start, start + Vector2(0, dir * 8.0f), nullptr, nullptr, false);
  EXPECT_EQ(hit == terrain.get(), row.fromOpenSide);

  BodyObject* ball = DropBody(start, 0.0f, 1.0f);
  ball->SetHasGravity(false);
  ball->GetPhysicsBody()->SetLinearVelocity(b2Vec2(0.0f, dir * 20.0f));
  Steps(40);
  const float y = ball->GetPhysicsBody()->GetPosition().y;
  const bool stillOnStartSide = startAbove ? y > lineY + 0.5f : y < lineY - 0.5f;
  EXPECT_EQ(stillOnStartSide, row.stops) << "y " << y << " line " << lineY;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EdgeSideTest,
    ::testing::Values(SideRow{"Rock1FromOpenSideStops", true, true, true},
                      SideRow{"Rock1FromRockSidePasses", true, false, false},
                      SideRow{"Rock2FromOpenSideStops", false, true, true},
                      SideRow{"Rock2FromRockSidePasses", false, false, false}),
    [](const ::testing::TestParamInfo<SideRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace terrain_physics_test
