// The editor's view: the patch window, the layer alpha of the terrain's
// layer renderers, and the overlay drawn through the recording device
// (grid lines and their colours, split-line dashes, record outlines).
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/recording_backend.h"

namespace {

// The window is the centre patch plus and minus the size, with each side clamped to the 32 x 32
// grid. Size 2 around column 10, row 20 gives columns 8 to 12 and rows 18 to 22. Size 0 stands for
// the whole grid, and a negative size gives a last index below the first, so a loop from first to
// last runs zero times.
TEST(EditorView, TheRenderWindowAroundAPatch) {
  SavedGlobals saved;
  saved.Save(g_editorTerrainRenderWindowSize);
  SmallTerrain world({32, 1, 1});
  GameEditor editor;
  struct Case {
    const char* name;
    int size, col, row;
    TerrainEditorHooks::PatchWindow want;
  };
  // The wanted window is written as first column, first row, last column, last row. The last case
  // tells the axes apart: column -1000 clamps to 0 at both ends, row 5000 to 31 at both ends.
  const Case cases[] = {
      {"0: the whole grid", 0, 5, 5, {0, 0, 31, 31}},
      {"1 at the lower-left corner", 1, 0, 0, {0, 0, 1, 1}},
      {"1 at the upper-right corner", 1, 31, 31, {30, 30, 31, 31}},
      {"2 inside", 2, 10, 20, {8, 18, 12, 22}},
      {"negative: nothing", -1, 5, 5, {0, 0, -1, -1}},
      {"a centre far outside stays in the grid", 3, -1000, 5000, {0, 31, 0, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_editorTerrainRenderWindowSize = c.size;
    const TerrainEditorHooks::PatchWindow w = editor.GetRenderWindow(c.col, c.row);
    EXPECT_EQ(w.firstColumn, c.want.firstColumn);
    EXPECT_EQ(w.firstRow, c.want.firstRow);
    EXPECT_EQ(w.lastColumn, c.want.lastColumn);
    EXPECT_EQ(w.lastRow, c.want.lastRow);
  }
}

TEST_F(EditorTest, OtherLayersDrawAtHalfAlphaWhileTilesAreEdited) {
  EditorTestControl control;
  g_gameControl = &control;
  GameTerrainLayerRender layer0(0, 0, false), layer1(1, -500, false);
  struct Case {
    const char* name;
    int mode;
    int editorLayer;  // SetLayer's index
    float alpha0, alpha1;
  };
  const Case cases[] = {
      {"editing layer 0", GameMode_Editor, 0, 1.0f, 0.5f},
      {"editing layer 1", GameMode_Editor, 1, 0.5f, 1.0f},
      {"editing records", GameMode_Editor, 2, 1.0f, 1.0f},
      {"in play", GameMode_Play, 0, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode and the layer are both set before the alphas are read. The last case keeps layer 0
    // selected, as the first does, and differs only in the mode, so it shows that the dimming is
    // tied to the editor's mode and not to the selected layer alone.
    control.mode = c.mode;
    editor.SetLayer(c.editorLayer);
    EXPECT_EQ(layer0.GetLayerAlpha(), c.alpha0);
    EXPECT_EQ(layer1.GetLayerAlpha(), c.alpha1);
  }
  // The global points at a local of this test and must not outlive it.
  g_gameControl = nullptr;
}

// The overlay through a render core on the recording device.
class OverlayTest : public ::testing::Test {
 protected:
  // 32 patches of 16 tiles make 512 tiles a side, so the world runs from -2560 to 2560 on both
  // axes. The globals are stored before the lines below overwrite them.
  OverlayTest() : world({32, 16, 2}) {
    saved.SaveAll(g_render, g_camera, g_gameControl, g_showGrid, g_gridColor, g_gridPatchColor);
    device.SetAbortOnMisuse(false);
    render = std::make_unique<GameRender>(&device);
    render->InitDeviceObjects();
    // One draw per sprite, so that a record's own quad draw can be read.
    render->batchQuads = false;
    g_render = render.get();
    // Without a camera there is no zoom to judge by, and the grid is then drawn with its tile
    // lines.
    g_camera = nullptr;
    g_gameControl = nullptr;
    editor.Init();
    GameTerrainRender::InitDeviceObjects();
    // Whatever the set-up drew is dropped, so a test counts only its own draws.
    rec->ClearRecords();
  }
  ~OverlayTest() override {
    // The editor and the terrain's device objects go while the render core still exists; the core
    // goes last, before the members, and with them the device, are destroyed.
    editor.Destroy();
    GameTerrainRender::ReleaseDeviceObjects();
    render.reset();
  }
  // Visible line segments drawn (pairs of consecutive coloured vertices of
  // the line strips), by colour.
  std::map<uint32_t, int> Segments() {
    // A strip of n vertices in one colour counts as n - 1 segments, so a closed box of five
    // vertices counts as 4. A pair with a zero colour at either end, or with two different
    // colours, is a jump between figures and is not counted.
    std::map<uint32_t, int> out;
    for (const auto& d : rec->draws) {
      if (d.state.type != gfx::PrimitiveType::LineStrip || d.state.fvf != gfx::kFvfColorVertex) continue;
      for (int i = 0; i + 1 < d.VertexCount(); ++i) {
        const uint32_t a = d.ColorVertexAt(i).color, b = d.ColorVertexAt(i + 1).color;
        if (a != 0 && b != 0 && a == b) ++out[a];
      }
    }
    return out;
  }

  // The bounding box of the line vertices drawn in one colour.
  GameRect Extent(uint32_t colour) {
    // The box starts inside out, so the first matching vertex sets all four sides. If no vertex
    // has the colour it stays inside out, with the minimum above the maximum.
    GameRect box{1e30f, 1e30f, -1e30f, -1e30f};
    for (const auto& d : rec->draws) {
      if (d.state.type != gfx::PrimitiveType::LineStrip || d.state.fvf != gfx::kFvfColorVertex) continue;
      for (int i = 0; i < d.VertexCount(); ++i) {
        const gfx::ColorVertex& v = d.ColorVertexAt(i);
        if (v.color != colour) continue;
        box = {std::min(box.minX, v.x), std::min(box.minY, v.y), std::max(box.maxX, v.x), std::max(box.maxY, v.y)};
      }
    }
    return box;
  }

  SavedGlobals saved;
  // The device's unique_ptr owns this backend; the raw pointer is kept only to read the records.
  // It must stay declared before the device, because members are initialised in declaration order
  // and the device takes the pointer over.
  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64};
  std::unique_ptr<GameRender> render;
  SmallTerrain world;
  GameEditor editor;
};

TEST_F(OverlayTest, TheGridCoversTheWorldInTilesOrPatches) {
  g_showGrid = true;
  // The two colours differ only in alpha, which is enough to give them separate device colours and
  // so separate counts. Neither alpha may be 0 here, or the lines could pass for invisible ones.
  g_gridColor = Color(1, 1, 1, 0.25f);
  g_gridPatchColor = Color(1, 1, 1, 0.5f);
  const uint32_t fine = Color::ToDeviceColor(g_gridColor), patch = Color::ToDeviceColor(g_gridPatchColor);
  editor.Render();
  render->FlushLines();
  std::map<uint32_t, int> lines = Segments();
  // 513 vertical and 513 horizontal lines; every 16th on a patch border.
  EXPECT_EQ(lines[patch], 2 * 33);
  // A patch border replaces the tile line at its place and is not drawn over it: 513 - 33 = 480
  // tile lines each way, 960 in all, beside the 66 patch lines.
  EXPECT_EQ(lines[fine], 2 * (513 - 33));
  // Patch borders every 160 units across the whole world (512 tiles of 10
  // units centred on the origin), each line from one side to the other.
  std::vector<float> columns, rows;
  for (const auto& d : rec->draws) {
    if (d.state.type != gfx::PrimitiveType::LineStrip || d.state.fvf != gfx::kFvfColorVertex) continue;
    for (int i = 0; i + 1 < d.VertexCount(); ++i) {
      const gfx::ColorVertex &a = d.ColorVertexAt(i), &b = d.ColorVertexAt(i + 1);
      // The same pairing as in Segments, but the coordinates are kept. Both ends must have the
      // patch colour, which leaves out the jumps between lines.
      if (a.color != patch || b.color != patch) continue;
      if (a.x == b.x) {
        columns.push_back(a.x);
        EXPECT_EQ(std::fabs(b.y - a.y), 5120.0f);
      } else {
        rows.push_back(a.y);
        EXPECT_EQ(std::fabs(b.x - a.x), 5120.0f);
      }
    }
  }
  std::vector<float> borders;
  // k = 0 gives -2560, k = 16 gives 0 and k = 32 gives 2560. These are whole numbers that a float
  // holds exactly, so the sorted lists can be compared for equality; a missing, doubled or shifted
  // line would fail.
  for (int k = 0; k <= 32; ++k) borders.push_back(-2560.0f + 160.0f * static_cast<float>(k));
  std::sort(columns.begin(), columns.end());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(columns, borders);
  EXPECT_EQ(rows, borders);
  // The camera joins the object group, which deletes it once destroyed.
  auto* camera = new GameCamera(XForm2(), 1.0f, 700.0f, 1.0f, 100.0f);
  g_camera = camera;
  // A visible height of exactly 600 units still shows every tile.
  camera->zoom = 600.0f;
  rec->ClearRecords();
  editor.SetLayer(2);
  editor.Render();
  render->FlushLines();
  EXPECT_EQ(Segments()[fine], 2 * (513 - 33));
  // Zoomed out beyond 600 units: patch borders only.
  camera->zoom = 700.0f;
  rec->ClearRecords();
  editor.SetLayer(2);  // no split lines
  editor.Render();
  render->FlushLines();
  lines = Segments();
  EXPECT_EQ(lines[patch], 2 * 33);
  // Looking up a colour that was not drawn adds it to the map with a count of 0, so absent colours
  // can be compared like the others.
  EXPECT_EQ(lines[fine], 0);
  // The global is cleared before the camera is destroyed, so the last Render below does not reach
  // a deleted object.
  g_camera = nullptr;
  camera->Destroy();
  g_objectGroup.DeleteDestroyed();
  // Off: no grid.
  g_showGrid = false;
  rec->ClearRecords();
  editor.Render();
  render->FlushLines();
  EXPECT_TRUE(Segments().empty());
}

TEST_F(OverlayTest, SplitLinesWithDashesAndRecordOutlines) {
  g_showGrid = false;
  // A horizontal split across tile (3, 3) of the last patch (31, 31), layer
  // 0: a line of length T, so trunc(10 x 8 / 10) = 8 pieces, the even ones
  // black.
  const int t3 = 31 * 16 + 3;
  // Tile 499 starts at -2560 + 4990 = 2430, so the split line is expected from x = 2430 to 2440 at
  // y = 2435. One white segment lies along the whole cut, and of the pieces 0 to 7 the pieces 0,
  // 2, 4 and 6 are black, which makes the 4 in the table.
  GameTerrainTile& tile = *world->GetTileByCoords(t3, t3, 0);
  tile.SetAB(2, 10);  // left middle to right middle
  tile.set1 = 1;
  // The record lies in that patch too, which the whole-grid render window
  // includes.
  GameTerrainPatch& p = *world->GetPatch(31, 31);
  GameObjectStub stub;
  stub.type = 1;
  stub.x = world->TileToWorld(31 * 16 + 8, 31 * 16 + 8).x;
  stub.y = world->TileToWorld(31 * 16 + 8, 31 * 16 + 8).y;
  p.stubs.push_back(stub);
  struct Case {
    const char* name;
    int layer;  // SetLayer index
    bool selected;
    int white, black, blue, green;
  };
  const uint32_t blueTiles = Color::ToDeviceColor(Color(0, 0, 1, 0.35f));
  const uint32_t blueStubs = Color::ToDeviceColor(Color(0, 0, 1, 1));
  const Case cases[] = {
      {"tile mode: split lines, faint record outline", 0, false, 1, 4, 4, 0},
      {"another layer: no split lines", 1, false, 0, 0, 4, 0},
      {"stub mode: a solid outline", 2, false, 0, 0, 4, 0},
      {"selected: green box and arrow instead", 2, true, 0, 0, 0, 4 + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.SetLayer(c.layer);
    editor.selection.clear();
    // The selection holds pointers to the patch's own records, so it must point at the element in
    // the vector and not at the local stub it was copied from. No record may be added to the patch
    // while it is selected, as the vector could move its elements.
    if (c.selected) editor.selection.push_back(&p.stubs.back());
    rec->ClearRecords();
    editor.Render();
    render->FlushLines();
    std::map<uint32_t, int> lines = Segments();
    EXPECT_EQ(lines[0xFFFFFFFFu], c.white);
    EXPECT_EQ(lines[0xFF000000u], c.black);
    // The same outline is looked up in the faint blue on a tile layer and in the solid blue when
    // records are edited. For the selected record the solid blue must be absent, since the green
    // box (4 segments) and arrow (3) take its place.
    EXPECT_EQ(lines[c.layer == 2 ? blueStubs : blueTiles], c.blue);
    EXPECT_EQ(lines[0xFF00FF00u], c.green);
    // The split line runs across its tile at half the tile's height.
    if (c.white > 0) {
      const Vector2 corner = world->TileToWorld(t3, t3);
      const GameRect line = Extent(0xFFFFFFFFu);
      EXPECT_EQ(line.minX, corner.x);
      EXPECT_EQ(line.maxX, corner.x + 10);
      EXPECT_EQ(line.minY, corner.y + 5);
      EXPECT_EQ(line.maxY, corner.y + 5);
    }
  }
  editor.selection.clear();
}

TEST_F(OverlayTest, TheBlockIsOutlinedWhereItWillLandAndTheRectangleByAlt) {
  g_showGrid = false;
  const uint32_t green = 0xFF00FF00u, yellow = 0xFFFFFF00u;
  struct Case {
    const char* name;
    bool block, allLayers;  // else a selection rectangle is dragged
    bool alt;
    uint32_t colour;
  };
  const Case cases[] = {
      {"a block of one layer: green, where it snaps to", true, false, false, green},
      {"a block of every layer: yellow", true, true, false, yellow},
      {"a rectangle: yellow", false, false, false, yellow},
      {"a rectangle with Alt held: green", false, false, true, green},
  };
  const Vector2 corner = world->TileToWorld(1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.SetLayer(0);
    // The block or rectangle of the case before must be gone, or its outline would be counted too.
    editor.CommitSelection();
    editor.rectangleSelecting = false;
    // The input is set directly and no Update runs, so Render sees the Alt key while the block and
    // the rectangle stay just as they are set up here.
    editor.input = c.alt ? F().At(corner).Hold({EditorAction_Alt}).in : F().At(corner).in;
    if (c.block) {
      GameRect rect{corner.x + 1, corner.y + 1, corner.x + 9, corner.y + 9};
      editor.CopyTilesToFloatingBlock(rect, c.allLayers);
      ASSERT_TRUE(editor.floatingBlock.Exists());
      // The tile starts at (-2550, -2550). Moved by (3, 2), less than half a tile on either axis,
      // the block still snaps back to that corner, so the expected box is the same 10 x 10 square
      // as the rectangle's.
      editor.floatingBlock.position += Vector2(3, 2);  // dragged, not yet snapped
    } else {
      editor.rectangleSelecting = true;
      editor.selectionStart = corner;
      editor.selectionEnd = corner + Vector2(10, 10);
    }
    rec->ClearRecords();
    editor.Render();
    render->FlushLines();
    std::map<uint32_t, int> lines = Segments();
    EXPECT_EQ(lines[c.colour], 4);
    EXPECT_EQ(lines[c.colour == green ? yellow : green], 0);
    const GameRect box = Extent(c.colour);
    EXPECT_EQ(box.minX, corner.x);
    EXPECT_EQ(box.minY, corner.y);
    EXPECT_EQ(box.maxX, corner.x + 10);
    EXPECT_EQ(box.maxY, corner.y + 10);
  }
  editor.CommitSelection();
  editor.rectangleSelecting = false;
}

TEST_F(OverlayTest, ARecordOfAnUnregisteredTypeShowsItsOutlineAndNoPicture) {
  g_showGrid = false;
  editor.SetLayer(2);
  GameObjectStub stub;
  stub.type = 999;  // no type is registered under it
  // Patch (0, 0) covers -2560 to -2400 on both axes, so the record lies inside the patch that
  // holds it.
  stub.x = -2500;
  stub.y = -2500;
  stub.sx = 3;
  stub.sy = 2;
  world->GetPatch(0, 0)->stubs.push_back(stub);
  rec->ClearRecords();
  editor.Render();
  render->FlushLines();
  int pictures = 0;
  // Pictures are drawn with unit vertices and outlines with coloured ones, so the vertex format
  // alone tells them apart.
  for (const auto& d : rec->draws) pictures += d.state.fvf == gfx::kFvfUnitVertex;
  EXPECT_EQ(pictures, 0);
  EXPECT_EQ(Segments()[Color::ToDeviceColor(Color(0, 0, 1, 1))], 4);
}

TEST_F(OverlayTest, RecordPreviewsAreBatchedWhereTheirQuadsWouldBe) {
  g_showGrid = false;
  editor.SetLayer(2);
  GameTerrainPatch& p = *world->GetPatch(0, 0);
  GameObjectStub stub;
  stub.type = 1;
  stub.x = -2500;
  stub.y = -2500;
  stub.angle = 0.7f;
  stub.sx = 3;
  stub.sy = 2;
  p.stubs.push_back(stub);
  stub.x = -2450;
  p.stubs.push_back(stub);
  auto textured = [&](gfx::PrimitiveType type) {
    std::vector<RecordingBackend::DrawRecord> out;  // copies: the records are cleared below
    for (const auto& d : rec->draws)
      if (d.state.fvf == gfx::kFvfUnitVertex && d.state.type == type) out.push_back(d);
    return out;
  };
  // One draw for both records.
  rec->ClearRecords();
  editor.Render();
  const auto batched = textured(gfx::PrimitiveType::TriangleList);
  ASSERT_EQ(batched.size(), 1u);
  // Two records of two triangles each: 2 x 6 = 12 vertices in one list.
  ASSERT_EQ(batched[0].VertexCount(), 12);
  // The first record's six vertices are the corners of its own quad draw.
  rec->ClearRecords();
  // Called directly, with quad batching turned off in the fixture, this draws the record as a
  // strip of four corners placed by the world matrix.
  p.stubs.front().GetObjectTypeInfo().renderStub(p.stubs.front(), 1.0f);
  const auto single = textured(gfx::PrimitiveType::TriangleStrip);
  ASSERT_EQ(single.size(), 1u);
  const gfx::Mat4& m = single[0].state.world;
  std::vector<std::array<float, 4>> quad, list;
  for (int i = 0; i < 4; ++i) {
    const auto& v = single[0].UnitVertexAt(i);
    // The corner is carried into the world as a row vector: the matrix's first two rows turn and
    // scale it, the fourth moves it. The batched vertices are compared as they stand, because they
    // are in world coordinates already.
    quad.push_back({v.x * m.m[0][0] + v.y * m.m[1][0] + m.m[3][0], v.x * m.m[0][1] + v.y * m.m[1][1] + m.m[3][1], v.u,
                    v.v});
  }
  for (int i = 0; i < 6; ++i) {
    const auto& v = batched[0].UnitVertexAt(i);
    list.push_back({v.x, v.y, v.u, v.v});
  }
  for (const auto& v : list) {
    bool found = false;
    for (const auto& q : quad) {
      // The two triangles repeat two of the four corners, so each vertex only has to match some
      // corner. Near 2500 neighbouring floats are about 0.00024 apart, hence the tolerance on
      // positions; the texture coordinates must be equal.
      found |= std::fabs(v[0] - q[0]) < 1e-3f && std::fabs(v[1] - q[1]) < 1e-3f && v[2] == q[2] && v[3] == q[3];
    }
    EXPECT_TRUE(found) << v[0] << ", " << v[1];
  }
  EXPECT_EQ(batched[0].state.textures[0], single[0].state.textures[0]);
  EXPECT_EQ(batched[0].state.material.diffuse, single[0].state.material.diffuse);
}

}  // namespace

namespace {

// The editor's merged terrain geometry against the tile-by-tile path.
class MergedViewTest : public ::testing::Test {
 protected:
  MergedViewTest() : world({2, 16, 2}) {
    saved.SaveAll(g_render, g_camera, g_gameControl, g_terrainCacheEnable, g_showEdgePoints,
                  GameTerrain::renderCacheRadius);
    device.SetAbortOnMisuse(false);
    render = std::make_unique<GameRender>(&device);
    render->InitDeviceObjects();
    g_render = render.get();
    g_camera = nullptr;
    g_gameControl = &control;
    g_terrainCacheEnable = false;
    g_showEdgePoints = false;
    GameTerrain::renderCacheRadius = 2;
    GameTerrainRender::InitDeviceObjects();
  }
  ~MergedViewTest() override {
    GameTerrainRender::ReleaseDeviceObjects();
    render.reset();
  }
  struct Drawn {
    std::map<std::pair<uint32_t, uint32_t>, double> area;  // by (texture, colour)
    int vertices = 0;
  };
  // The mode picks the path under test: play draws tile by tile, the editor draws merged geometry.
  // All else stays the same between two calls, so the results can be compared directly.
  Drawn Draw(int mode, int layer = 0) {
    control.mode = mode;
    rec->ClearRecords();
    GameTerrainRender::Render(Vector2(0, 0), layer, 1.0f);
    Drawn out;
    for (const auto& d : rec->draws) {
      if (d.state.fvf != gfx::kFvfUnitVertex || d.state.type != gfx::PrimitiveType::TriangleList) continue;
      const gfx::ColorValue& c = d.state.material.diffuse;
      const uint32_t argb = Color::ToDeviceColor(Color(c.r, c.g, c.b, c.a));
      for (int i = 0; i + 2 < d.VertexCount(); i += 3) {
        const auto& a = d.UnitVertexAt(i);
        const auto& b = d.UnitVertexAt(i + 1);
        const auto& e = d.UnitVertexAt(i + 2);
        // Half the cross product is the triangle's area, taken without sign so that the winding
        // does not matter. A 10 x 10 tile adds 50 + 50 = 100 however it is cut, which makes the
        // sum independent of how the regions are divided into triangles.
        out.area[{d.state.textures[0], argb}] += std::fabs((b.x - a.x) * (e.y - a.y) - (e.x - a.x) * (b.y - a.y)) / 2;
      }
      out.vertices += d.VertexCount();
    }
    return out;
  }
  void ExpectSameAreas(const Drawn& a, const Drawn& b) {
    // Equal sizes, together with each key of one map being found in the other, mean that both
    // draws used the same textures and colours. The assertions leave only this helper, not the
    // test that calls it.
    ASSERT_EQ(a.area.size(), b.area.size());
    for (const auto& [key, area] : a.area) {
      ASSERT_TRUE(b.area.count(key));
      EXPECT_NEAR(b.area.at(key), area, 1e-2);
    }
  }

  SavedGlobals saved;
  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64};
  std::unique_ptr<GameRender> render;
  SmallTerrain world;
  EditorTestControl control;
};

TEST_F(MergedViewTest, TheEditorDrawsTheSameRegionsFromFarFewerVertices) {
  // Patch (0, 0): rock with a band of another set, a few split tiles and holes.
  for (int x = 0; x < 16; ++x) {
    for (int y = 0; y < 16; ++y) {
      GameTerrainTile& t = *world->GetTileByCoords(x, y, 0);
      t = GameTerrainTile{};
      t.set1 = y < 8 ? 17 : 3;
      if ((x + y) % 7 == 0) t = GameTerrainTile{};
    }
  }
  // 4 + 10 = 14 is a multiple of 7, so the loop has just emptied this tile. Cut at half height and
  // given only a second set, it is drawn as half a tile, an area of 50.
  GameTerrainTile& split = *world->GetTileByCoords(4, 10, 0);
  split.SetAB(2, 10);
  split.set2 = 9;
  // Tile (20, 20) lies in patch (1, 1) and gives layer 1 something to draw, so that its comparison
  // below is not between two empty results.
  world->GetTileByCoords(20, 20, 1)->set1 = 5;
  const Drawn tiles = Draw(GameMode_Play);
  const Drawn merged = Draw(GameMode_Editor);
  ExpectSameAreas(tiles, merged);
  EXPECT_LT(merged.vertices * 4, tiles.vertices);
  ExpectSameAreas(Draw(GameMode_Play, 1), Draw(GameMode_Editor, 1));
  // An edit shows at the next frame without anyone invalidating anything.
  world->GetTileByCoords(1, 1, 0)->set1 = 9;
  ExpectSameAreas(Draw(GameMode_Play), Draw(GameMode_Editor));
  // The first edit changed the tile's set, this one changes only its cut; the merged geometry has
  // to follow both.
  world->GetTileByCoords(1, 1, 0)->SetAB(0, 8);
  ExpectSameAreas(Draw(GameMode_Play), Draw(GameMode_Editor));
}

}  // namespace
