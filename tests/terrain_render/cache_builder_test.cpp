// The patch cache's pure builder: strip layout, batch breaks and order,
// which regions produce vertices, the worst patch, and texture coordinates
// that agree with the tile-by-tile path's stage transform.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/terrain_render/terrain_render_fixture.h"

namespace {

using Geometry = std::pair<std::vector<UnitVertex>, std::vector<TerrainBatch>>;

// Returns the vertices first and the batches second. The patch's world position goes in as the
// corner, so vertices come out in world space.
Geometry Build(const GameTerrainPatch& patch, int layer, const TerrainUVParams& params = {8.0f, 10.0f}) {
  Geometry g;
  BuildTerrainSlotGeometry(patch, layer, patch.GetXFormWorld().GetPosition(), g_tileSets, params, g.first, g.second);
  return g;
}

TEST_F(TerrainRenderTest, EachPolygonIsWrittenAsAStripWithRepeatedEnds) {
  // Polygon point indices in the order the strip must hold them.
  struct Case {
    int vertices;
    std::vector<int> order;
  };
  // Each strip doubles its first and last point, so strips can be chained in one buffer with
  // zero-area triangles between them. The points between zigzag across the polygon: for five
  // points, 0 1 4 2 3 gives the triangles 0-1-4, 1-4-2 and 4-2-3.
  const Case cases[] = {
      {3, {0, 0, 1, 2, 2}},
      {4, {0, 0, 1, 3, 2, 2}},
      {5, {0, 0, 1, 4, 2, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertices);
    const int code = CodeWithVertices(c.vertices);
    ASSERT_GE(code, 0);
    GameTerrainPatch& patch = *world->GetPatch(1, 0);
    patch.ClearTiles();
    patch.TileAt(3, 5, 0) = Tile(code, kSetA);
    const Geometry g = Build(patch, 0);
    ASSERT_EQ(g.second.size(), 1u);
    EXPECT_EQ(g.second[0].firstVertex, 0);
    EXPECT_EQ(g.second[0].vertexCount, c.vertices + 2);
    ASSERT_EQ(g.first.size(), c.order.size());
    // Tile (3, 5) times the tile size of 10.
    const Vector2 corner = patch.GetXFormWorld().GetPosition() + Vector2(30.0f, 50.0f);
    for (std::size_t i = 0; i < c.order.size(); ++i) {
      const Vector2 want = corner + g_splitTables.polygon[code][c.order[i]];
      EXPECT_EQ(g.first[i].x, want.x) << i;
      EXPECT_EQ(g.first[i].y, want.y) << i;
      EXPECT_EQ(g.first[i].z, 0.0f);
    }
  }
}

TEST_F(TerrainRenderTest, BatchesBreakAtEveryTileSetOrAtlasChangeInStableOrder) {
  GameTerrainPatch& patch = *world->GetPatch(0, 0);
  // Collection order is x outer, y inner: (0,0), (0,1), (0,2), (0,3), (1,0).
  patch.TileAt(0, 0, 0) = Tile(0, kSetB);
  patch.TileAt(0, 1, 0) = Tile(0, kSetA);
  patch.TileAt(0, 2, 0) = Tile(0, kSetB);
  patch.TileAt(0, 3, 0) = Tile(0, kSetA);
  patch.TileAt(1, 0, 0) = Tile(0, kSetA, 0, 0x21);  // same set, other atlas cell
  const Geometry g = Build(patch, 0);
  ASSERT_EQ(g.second.size(), 3u);
  struct Want {
    int set, atlas, first, count;
  };
  // Each unsplit tile is a quad and takes 4 + 2 = 6 vertices. The two plain kSetA tiles share a
  // batch of 12, the one with the other atlas cell follows at 12, and the kSetB tiles start at 18
  // although one of them was collected first.
  const Want want[] = {{kSetA, 0, 0, 12}, {kSetA, 0x21, 12, 6}, {kSetB, 0, 18, 12}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g.second[i].tileSet, want[i].set) << i;
    EXPECT_EQ(g.second[i].atlas, want[i].atlas) << i;
    EXPECT_EQ(g.second[i].firstVertex, want[i].first) << i;
    EXPECT_EQ(g.second[i].vertexCount, want[i].count) << i;
  }
  // Stable: within the first batch, tile (0,1) comes before tile (0,3).
  EXPECT_EQ(g.first[0].y, patch.GetXFormWorld().y + 10.0f);
  // Vertex 6 opens the second tile's strip, right after the six vertices of the first.
  EXPECT_EQ(g.first[6].y, patch.GetXFormWorld().y + 30.0f);
}

TEST_F(TerrainRenderTest, RegionsWithoutMaterialOrAreaGiveNoVertices) {
  const int degenerate = CodeWithVertices(2);
  ASSERT_GE(degenerate, 0);
  const int split = CodeWithVertices(4);
  struct Case {
    const char* name;
    GameTerrainTile tile;
    int vertices;
  };
  // In an unsplit tile region 1 fills the square, so region 2 is dropped whatever its set: 6
  // vertices, not 12. In a split tile each region stands alone, so one without area or with set 0
  // doesn't suppress the other. Region 2 takes its polygon from the code with its halves
  // exchanged, as 0x21 becomes 0x12.
  const Case cases[] = {
      {"empty", Tile(0, 0, 0), 0},
      {"set 0 in region 1 of an unsplit tile", Tile(0, 0, kSetA), 0},
      {"region 2 of an unsplit tile", Tile(0, kSetA, kSetB), 6},
      {"2-vertex region 1", Tile(degenerate, kSetA, 0), 0},
      {"2-vertex region 1, full region 2", Tile(degenerate, kSetA, kSetB),
       g_splitTables.vertexCount[((degenerate >> 4) | (degenerate << 4)) & 255] + 2},
      {"split with region 2 at set 0", Tile(split, kSetA, 0), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameTerrainPatch& patch = *world->GetPatch(0, 1);
    patch.ClearTiles();
    patch.TileAt(7, 7, 0) = c.tile;
    EXPECT_EQ(static_cast<int>(Build(patch, 0).first.size()), c.vertices);
    EXPECT_TRUE(Build(patch, 1).first.empty()) << "the other layer is empty";
  }
}

TEST_F(TerrainRenderTest, WorstPatchFitsTheSlot) {
  // Every tile split with the code whose two regions have the most points,
  // every region its own tile set where the table allows.
  int worst = 0, most = 0;
  for (int code = 0; code < 256; ++code) {
    const int exchanged = ((code >> 4) | (code << 4)) & 255;
    // Equal halves name the same perimeter point twice, so there is no cut between two regions.
    if ((code & 15) == (code >> 4)) continue;
    const int n = g_splitTables.vertexCount[code] + g_splitTables.vertexCount[exchanged];
    // Both regions need at least three points; otherwise one would be dropped and the tile would
    // not be the worst case.
    if (g_splitTables.vertexCount[code] > 2 && g_splitTables.vertexCount[exchanged] > 2 && n > most) {
      most = n;
      worst = code;
    }
  }
  GameTerrainPatch& patch = *world->GetPatch(1, 1);
  int k = 0;
  // The sets run from 1 to 255 and skip 0, which would give no vertices. Since k grows by two per
  // tile, the two regions of a tile always get different sets: at k = 254 they are 255 and 1.
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y, k += 2) patch.TileAt(x, y, 0) = Tile(worst, 1 + k % 255, 1 + (k + 1) % 255);
  const Geometry g = Build(patch, 0);
  // Every tile writes both regions, and each region adds two repeated ends, hence the 4.
  EXPECT_EQ(static_cast<int>(g.first.size()), 256 * (most + 4)) << "no region dropped";
  // 4096 vertices over 256 tiles leave 16 per tile, so the two polygons may have at most 12 points
  // together. The 512 batches below are one for each region of each tile.
  EXPECT_LE(g.first.size(), 4096u);
  EXPECT_LE(g.second.size(), 512u);
  int sum = 0;
  for (const TerrainBatch& b : g.second) sum += b.vertexCount;
  EXPECT_EQ(sum, static_cast<int>(g.first.size()));
}

// Draws every region through the tile-by-tile path, takes each vertex back to its world position,
// and checks that its coordinates after the stage's scale and offset equal GetTileUV at that
// position.
TEST_F(TerrainRenderTest, CacheUVsMatchTheSplitCodeUVsThroughTheStageTransform) {
  struct Wrap {
    float scale, wx, wy;
  };
  const Wrap wraps[] = {{1.0f, 1.0f, 1.0f}, {8.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 0.5f}};
  const Vector2 corners[] = {{-160.0f, -160.0f}, {-10.0f, 40.0f}, {150.0f, 0.0f}};
  for (const Wrap& w : wraps) {
    g_terrainTextureWrapScale = w.scale;
    g_tileSets[kSetA].wrapScaleX = w.wx;
    g_tileSets[kSetA].wrapScaleY = w.wy;
    for (const Vector2& corner : corners) {
      for (int code = 0; code < 256; ++code) {
        // Fewer than three points enclose no area, so there is no draw to compare.
        if (g_splitTables.vertexCount[code] < 3) continue;
        // Without this, draws would pile up and the check for exactly one would fail at the second
        // code.
        rec->ClearRecords();
        GameTerrainRender::RenderTileRegion(code, Color(1, 1, 1, 1), kSetA, corner);
        ASSERT_EQ(rec->draws.size(), 1u) << code;
        const auto& d = rec->draws[0];
        const gfx::StageState& st = d.state.stages[0];
        ASSERT_EQ(st.transformFlags, gfx::kTtfCount2);
        for (int i = 0; i < d.VertexCount(); ++i) {
          const gfx::UnitVertex& u = d.UnitVertexAt(i);
          const gfx::Vec4 p = gfx::TransformPoint(d.state.world, u.x, u.y, 0.0f);
          const Vector2 want = GameTerrainRender::GetTileUV(kSetA, Vector2(p.x, p.y));
          // The tolerance grows with the coordinates because float error does: at (16, 16) it is
          // 1e-5 * 33, or 3.3e-4.
          const float tol = 1e-5f * (1.0f + std::fabs(want.x) + std::fabs(want.y));
          EXPECT_NEAR(u.u * st.transformScale.x + st.transformOffset.x, want.x, tol) << code;
          EXPECT_NEAR(u.v * st.transformScale.y + st.transformOffset.y, want.y, tol) << code;
        }
      }
    }
  }
}

TEST(TerrainTileUV, ProjectsTexturesInWorldSpace) {
  TileSetInfo ts;
  ts.wrapScaleX = 2.0f;
  ts.wrapScaleY = 0.5f;
  // The second coordinate runs against world y, so -20 gives +4. The two wrap scales differ so
  // that mixing up the axes would show: 40 divided by the y scale would give 8, not 2.
  const Vector2 uv = TerrainTileUV(ts, Vector2(40.0f, -20.0f), {1.0f, 10.0f});
  EXPECT_FLOAT_EQ(uv.x, 2.0f);   // 40 / (1 * 10 * 2)
  EXPECT_FLOAT_EQ(uv.y, 4.0f);   // 20 / (1 * 10 * 0.5)
}

}  // namespace
