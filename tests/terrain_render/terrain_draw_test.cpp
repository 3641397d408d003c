// Drawing the terrain on the recording device: the CPU-batched tile path
// against one draw per region, cache upkeep over simulated frames, the
// passes each layer draws in, the cache path's colours, and device failures.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "engine/core/object_group.h"
#include "engine/render/debug_render.h"
#include "platform/gfx/ffp.h"
#include "tests/terrain_render/terrain_render_fixture.h"

namespace {

// Fills one patch layer with every split code, region sets cycling.
void FillEveryCode(GameTerrainPatch& patch, int layer, const int* sets, int setCount) {
  // The counter runs 0 to 255 over the 16 x 16 tiles, so each split code appears exactly once, at
  // x * 16 + y. Tile (2, 3) gets code 35; with three sets its set1 is sets[35 % 3] = sets[2] and
  // its set2 is sets[(11 + 1) % 3] = sets[0]. A smaller setCount uses just the front of the array.
  int code = 0;
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y, ++code)
      patch.TileAt(x, y, layer) =
          TerrainRenderTest::Tile(code, sets[code % setCount], sets[(code / 3 + 1) % setCount]);
}

// Renders the patch through the batched path, then builds a reference by calling RenderTileRegion
// region by region, and compares both as sorted triangle lists. Sorting makes the comparison
// independent of the order in which the two paths emit their geometry. The cache is switched off
// so that Render takes the tile path.
TEST_F(TerrainRenderTest, BatchedTilePathDrawsWhatOneDrawPerRegionDraws) {
  const int sets[] = {kSetA, kSetB, kSetC};
  GameTerrainPatch& patch = *world->GetPatch(0, 0);
  FillEveryCode(patch, 0, sets, 3);
  g_terrainCacheEnable = false;
  control->focus = PatchCentre(0, 0);

  for (RenderPass pass : {RenderPass::Color, RenderPass::Shadow}) {
    for (float alpha : {1.0f, 0.5f}) {
      SCOPED_TRACE(static_cast<int>(pass));
      gRenderPass = pass;
      rec->ClearRecords();
      GameTerrainRender::Render(control->focus, 0, alpha);
      // This has to be a copy: the next ClearRecords and the reference draws reuse the same record
      // list.
      const auto batched = rec->draws;

      rec->ClearRecords();
      // Collects the distinct pairs of texture and colour that the regions use, which is the
      // number of draws batching should need. Sets A and C share a texture, so they make two keys
      // where TerrainRegionColor gives them different colours and one key where it gives them the
      // same.
      std::set<std::pair<int, std::tuple<float, float, float, float>>> keys;
      for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 16; ++y) {
          const GameTerrainTile& t = patch.TileAt(x, y, 0);
          // Tiles are 10 units wide, so tile (3, 0) starts 30 units to the right of the patch
          // position.
          const Vector2 corner = patch.GetXFormWorld().GetPosition() + Vector2(x * 10.0f, y * 10.0f);
          // Records the key and issues the reference draw from the same colour, so the expected
          // draw count and the expected picture cannot drift apart.
          auto region = [&](int set, int code) {
            const Color c = TerrainRegionColor(g_tileSets[set], 0, pass, alpha);
            keys.insert({g_tileSets[set].texture, {c.r, c.g, c.b, c.a}});
            GameTerrainRender::RenderTileRegion(code, c, set, corner);
          };
          if (t.set1 && t.HasRegionPolygon(1)) region(t.set1, t.split);
          // Region 2 is drawn as region 1 of the code with its two halves swapped: 0x2B becomes
          // 0xB2. The shift is done in int and gives 0x2B0, so the mask is needed to drop the bits
          // above the low byte.
          if (t.set2 && t.HasRegionPolygon(2)) region(t.set2, ((t.split >> 4) | (t.split << 4)) & 255);
        }
      }
      const auto reference = rec->draws;
      EXPECT_EQ(batched.size(), keys.size()) << "one draw per (texture, colour)";
      // Shows that merging took place: the reference needs one draw for each region, so equal
      // counts would mean nothing was batched.
      EXPECT_GT(reference.size(), batched.size());
      const auto a = Triangles(batched), b = Triangles(reference);
      // Two empty lists would compare equal, so the comparison below means something only when
      // triangles were drawn.
      ASSERT_FALSE(a.empty());
      EXPECT_TRUE(a == b) << a.size() << " batched triangles vs " << b.size();
    }
  }
}

// Runs the same view through several frames and reads the upload counter after each, with one tile
// in each layer so that the counts stay easy to follow.
TEST_F(TerrainRenderTest, TilePathUploadsOnlyWhatChanged) {
  g_terrainCacheEnable = false;
  GameTerrainPatch& patch = *world->GetPatch(0, 0);
  patch.TileAt(0, 0, 0) = Tile(0, kSetA);
  patch.TileAt(0, 0, 1) = Tile(0, kSetB);
  // Clearing first makes the upload and draw counts belong to this frame alone. Layer 1 is
  // rendered before layer 0, which is why draws[1] below is the layer 0 draw.
  auto frame = [&] {
    rec->ClearRecords();
    GameTerrainRender::Render(control->focus, 1, 1.0f);
    GameTerrainRender::Render(control->focus, 0, 1.0f);
  };
  frame();
  EXPECT_EQ(rec->uploads, 2) << "one upload per layer";
  frame();
  EXPECT_EQ(rec->uploads, 0) << "an unchanged view draws from the buffers it has";
  EXPECT_EQ(rec->draws.size(), 2u);

  // A changed tile reaches the picture in the next frame.
  patch.TileAt(0, 0, 0) = Tile(0, 0);
  // With the line above, this moves the layer 0 tile from column 0 to column 3. Layer 1 is
  // untouched, so one upload is expected instead of two, and the first vertex should sit at 3 * 10
  // = 30 units from the patch.
  patch.TileAt(3, 0, 0) = Tile(0, kSetA);
  frame();
  EXPECT_EQ(rec->uploads, 1);
  ASSERT_EQ(rec->draws.size(), 2u);
  EXPECT_EQ(rec->draws[1].UnitVertexAt(0).x, patch.GetXFormWorld().x + 30.0f);
}

// Places one tile split between two sets next to an unsplit tile with code 0. The two expected
// circles must come from the split tile, and they appear only with the switch on and in the colour
// pass.
TEST_F(TerrainRenderTest, EdgePointsMarkSplitTilesInTheColourPassOnly) {
  g_terrainCacheEnable = false;
  GameTerrainPatch& patch = *world->GetPatch(0, 0);
  patch.TileAt(0, 0, 0) = Tile(CodeWithVertices(4), kSetA, kSetB);
  patch.TileAt(1, 0, 0) = Tile(0, kSetA);
  struct Case {
    bool on;
    RenderPass pass;
    int circles;
  };
  const Case cases[] = {{true, RenderPass::Color, 2}, {true, RenderPass::Shadow, 0}, {false, RenderPass::Color, 0}};
  for (const Case& c : cases) {
    // Circles gathered in the previous case would otherwise be counted again in this one.
    GameDebugRender::Clear();
    g_showEdgePoints = c.on;
    gRenderPass = c.pass;
    GameTerrainRender::Render(control->focus, 0, 1.0f);
    EXPECT_EQ(GameDebugRender::GetCircleCount(), c.circles) << c.on << static_cast<int>(c.pass);
  }
  // The fixture's TearDown touches neither g_showEdgePoints nor the debug circles, so both are put
  // back here.
  GameDebugRender::Clear();
  g_showEdgePoints = false;
  gRenderPass = RenderPass::Color;
}

// Follows the set of cached patches while the focus moves over the 8 x 8 grid, which leaves room
// for a full 3 x 3 window around the patches used here.
TEST_F(TerrainRenderWideTest, CacheFollowsTheFocusOnePatchPerFrame) {
  // Gathers the grid positions of the occupied slots. The loop stops at SlotsPerLayer, so it reads
  // layer 0 alone, and a null patch marks a free slot.
  auto held = [&]() {
    std::set<std::pair<int, int>> out;
    const auto& slots = GameTerrainRender::Slots();
    for (int i = 0; i < GameTerrainRender::SlotsPerLayer(); ++i)
      if (slots[i].patch) out.insert({slots[i].patchColumn, slots[i].patchRow});
    return out;
  };
  auto window = [](int c, int r) {
    std::set<std::pair<int, int>> out;
    for (int dc = -1; dc <= 1; ++dc)
      for (int dr = -1; dr <= 1; ++dr) out.insert({c + dc, r + dr});
    return out;
  };
  // The fixture sets the cache radius to 1, which gives (2 * 1 + 1) squared = 9 slots for a layer.
  ASSERT_EQ(GameTerrainRender::SlotsPerLayer(), 9);
  control->focus = PatchCentre(3, 3);
  // No UpdateCache has run since the set-up, so the first call below takes the rebuild path and
  // not the one-patch path.
  ASSERT_TRUE(GameTerrainRender::RebuildPending());
  GameTerrainRender::UpdateCache();
  EXPECT_EQ(held(), window(3, 3)) << "a pending rebuild fills everything at once";
  EXPECT_FALSE(GameTerrainRender::RebuildPending());

  // Two patches right: six leave at once, then one arrives per frame.
  control->focus = PatchCentre(5, 3);
  // The window moves from columns 2..4 to columns 4..6. Column 4 is common to both and keeps its 3
  // patches, the other 6 leave, and 1 new patch arrives in the same call: 3 + 1 = 4.
  GameTerrainRender::UpdateCache();
  EXPECT_EQ(held().size(), 4u);
  for (int frame = 2; frame <= 6; ++frame) {
    GameTerrainRender::UpdateCache();
    // The 3 patches that stayed plus one arrival per frame: 5 after frame 2, and the full 9 after
    // frame 6.
    EXPECT_EQ(held().size(), 3u + frame) << frame;
  }
  EXPECT_EQ(held(), window(5, 3));

  // Layer 1 slots follow layer 0's.
  const auto& slots = GameTerrainRender::Slots();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(slots[i].patch, slots[i + 9].patch) << i;

  // At the grid corner only the patches inside the grid are held.
  GameTerrainRender::ResetCache();
  // The reset above makes the next update a full fill, so a single call is enough. The window
  // would span -1..1 both ways; the negative rows and columns do not exist, which leaves four
  // patches.
  control->focus = PatchCentre(0, 0);
  GameTerrainRender::UpdateCache();
  EXPECT_EQ(held(), (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

// Each case fills the cache under good conditions and then changes one of them. With a player
// present, UpdateCache itself has to empty the slots; without one, the test empties them first and
// checks that they are not filled again.
TEST_F(TerrainRenderWideTest, CacheEmptiesOrStaysEmptyWhereItMust) {
  struct Case {
    const char* name;
    bool player, editor, render, cache;
  };
  // The columns are player, editor, render and cache. The good state is true, false, true, true,
  // and each row departs from it in one column.
  const Case cases[] = {
      {"no player", false, false, true, true},
      {"editor", true, true, true, true},
      {"terrainRender 0", true, false, false, true},
      {"terrainCacheEnable 0", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control->hasPlayer = true;
    control->mode = GameMode_Play;
    g_terrainRender = g_terrainCacheEnable = true;
    control->focus = PatchCentre(4, 4);
    GameTerrainRender::ResetCache();
    GameTerrainRender::UpdateCache();
    control->hasPlayer = c.player;
    control->mode = c.editor ? GameMode_Editor : GameMode_Play;
    g_terrainRender = c.render;
    g_terrainCacheEnable = c.cache;
    // The no-player case is about staying empty, so the reset comes before the update instead of
    // relying on the update to clear the slots.
    if (!c.player) GameTerrainRender::ResetCache();
    GameTerrainRender::UpdateCache();
    // Slots() holds both layers, so this also proves layer 1 empty.
    for (const auto& slot : GameTerrainRender::Slots()) EXPECT_EQ(slot.patch, nullptr);
  }
  control->mode = GameMode_Play;
  g_terrainRender = g_terrainCacheEnable = true;
}

// Checks that a rebuild touches just the slots holding the given patch, and that the work is split
// in two: geometry is rebuilt at the call, buffers are filled at the next Render.
TEST_F(TerrainRenderTest, RebuildPatchCacheRenewsCachedPatchesAndUploadsAtTheNextDraw) {
  GameTerrainPatch& cached = *world->GetPatch(0, 0);
  cached.TileAt(2, 2, 0) = Tile(0, kSetA);
  GameTerrainRender::UpdateCache();
  ASSERT_EQ(GameTerrainRender::Slots()[0].patch, &cached);
  GameTerrainRender::Render(control->focus, 0, 1.0f);
  // Baseline taken after the first Render has uploaded the patch. No ClearRecords follows until
  // the check on the sink, so any device work in between would raise the counter.
  const int uploads = rec->uploads;

  // A patch that is not cached: nothing changes.
  const auto before = GameTerrainRender::Slots();
  // This patch lies outside the world's grid, so no slot can refer to it, and neither the patches
  // nor the dirty flags may change.
  GameTerrainPatch detached(Vector2(1000, 1000), 16, 2);
  detached.TileAt(0, 0, 0) = Tile(0, kSetB);
  GameTerrainRender::RebuildPatchCache(detached);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(GameTerrainRender::Slots()[i].patch, before[i].patch);
    EXPECT_EQ(GameTerrainRender::Slots()[i].dirty, before[i].dirty);
  }

  // A dig: the cache sink rebuilds on the CPU only; the draw uploads.
  cached.TileAt(2, 2, 0) = Tile(0, 0);
  cached.TileAt(5, 5, 0) = Tile(0, kSetB);
  GetTerrainCacheSink().RebuildPatchCache(cached);
  EXPECT_EQ(rec->uploads, uploads) << "no device work inside the fixed step";
  rec->ClearRecords();
  GameTerrainRender::Render(control->focus, 0, 1.0f);
  EXPECT_GT(rec->uploads, 0);
  bool sawB = false;
  for (const auto& d : rec->draws) {
    const gfx::UnitVertex& v = d.UnitVertexAt(0);
    // The new tile (5, 5) starts 50 units from the patch, while the removed tile (2, 2) started at
    // 20. One vertex per draw is enough because each set has at most one tile here.
    if (v.x == cached.GetXFormWorld().x + 50.0f) sawB = true;
    EXPECT_NE(v.x, cached.GetXFormWorld().x + 20.0f) << "the dug tile is gone";
  }
  EXPECT_TRUE(sawB);
}

// Adds up the batches and triangles the slots claim to hold, then checks that Render issues that
// many draws and adds that many primitives to its counter.
TEST_F(TerrainRenderTest, CacheDrawsOneCallPerBatchAndCountsItsTriangles) {
  const int sets[] = {kSetA, kSetB, kSetC};
  FillEveryCode(*world->GetPatch(0, 0), 0, sets, 3);
  // With setCount 2 this patch uses sets A and B alone, so it makes two batches beside the three
  // of the first patch.
  FillEveryCode(*world->GetPatch(1, 1), 0, sets, 2);
  GameTerrainRender::UpdateCache();
  int batches = 0, triangles = 0;
  for (int i = 0; i < GameTerrainRender::SlotsPerLayer(); ++i) {
    for (const TerrainBatch& b : GameTerrainRender::Slots()[i].batches) {
      // A strip of n vertices holds n - 2 triangles, joins included, so 6 vertices count as 4. Two
      // or fewer make no triangle and must not cost a draw call.
      if (b.vertexCount > 2) {
        ++batches;
        triangles += b.vertexCount - 2;
      }
    }
  }
  // Zeroed so that the total compared below comes from this one Render.
  GameTerrainRender::primitiveCount = 0;
  GameTerrainRender::Render(control->focus, 0, 1.0f);
  EXPECT_EQ(static_cast<int>(rec->draws.size()), batches);
  EXPECT_EQ(GameTerrainRender::primitiveCount, triangles);
  EXPECT_EQ(batches, 3 + 2);
}

// Through the object group, as the lighting pipeline's passes call it.
TEST_F(TerrainRenderTest, EachLayerDrawsInItsPasses) {
  // Empties the group so that objects left in it cannot add draws. The two layer objects below are
  // reached through the group from then on, and the DeleteAll at the end disposes of them.
  g_objectGroup.DeleteAll();
  auto* layer0 = new GameTerrainLayerRender(0, 0);
  auto* layer1 = new GameTerrainLayerRender(1, -500);
  (void)layer0;
  (void)layer1;
  world->GetPatch(0, 0)->TileAt(0, 0, 0) = Tile(0, kSetA);
  // The tiles sit in different columns so that a draw's x tells its layer: layer 0 starts at x0
  // and layer 1 spans x0 + 90 to x0 + 100.
  world->GetPatch(0, 0)->TileAt(9, 9, 1) = Tile(0, kSetB);
  GameTerrainRender::UpdateCache();
  g_objectGroup.BuildRenderList();

  const float x0 = world->GetPatch(0, 0)->GetXFormWorld().x;
  // The second round switches terrain off and expects no terrain draw in any of the five passes.
  for (bool on : {true, false}) {
    g_terrainRender = on;
    for (int pass = 0; pass <= 4; ++pass) {
      SCOPED_TRACE(pass);
      gRenderPass = static_cast<RenderPass>(pass);
      rec->ClearRecords();
      g_objectGroup.Render();
      bool drew0 = false, drew1 = false;
      for (const auto& d : rec->draws) {
        // Draws with other vertex formats are not terrain tiles and could not be read as unit
        // vertices.
        if (d.state.fvf != gfx::kFvfUnitVertex) continue;
        const float x = d.UnitVertexAt(0).x;
        if (x == x0) drew0 = true;
        // Either side of the column 9 tile is accepted, since the first vertex of its polygon may
        // lie on the left or the right edge.
        if (x == x0 + 90.0f || x == x0 + 100.0f) drew1 = true;
      }
      // Both layers draw in passes 0 and 1; passes 2 and 4 take layer 0 alone and pass 3 takes
      // layer 1 alone.
      EXPECT_EQ(drew0, on && (pass == 0 || pass == 1 || pass == 2 || pass == 4));
      EXPECT_EQ(drew1, on && (pass == 0 || pass == 1 || pass == 3));
    }
  }
  g_terrainRender = true;
  gRenderPass = RenderPass::Color;
  g_objectGroup.DeleteAll();
}

// Evaluates the recorded device state in software to get the colour a pixel would have, so the
// colours are tested without rasterizing anything.
TEST_F(TerrainRenderTest, CachePathColoursFollowThePassAndTheMaterialMaps) {
  using gfx::ffp::Rgba;
  world->GetPatch(0, 0)->TileAt(0, 0, 0) = Tile(0, kSetA);  // texture without maps
  world->GetPatch(0, 0)->TileAt(1, 0, 0) = Tile(0, kSetB);  // texture with an emissive map
  GameTerrainRender::UpdateCache();
  // The fixture's textures are 1 x 1, so their first four bytes are the whole image. An unbound
  // stage yields white, which leaves a product unchanged.
  auto texel = [&](uint32_t id) {
    const RecordingBackend::TextureInfo* t = rec->Texture(id);
    if (!t || t->rgba.size() < 4) return Rgba{1, 1, 1, 1};
    return Rgba{t->rgba[0] / 255.0f, t->rgba[1] / 255.0f, t->rgba[2] / 255.0f, t->rgba[3] / 255.0f};
  };
  struct Case {
    const char* name;
    RenderPass pass;
    bool normal;
    Rgba setA, setB;
  };
  // The channels of texture A are C0, 80, 40, and those of texture B are the same in reverse. Set
  // A's red foreground keeps just a = 0.753, while set B's green one keeps b = 0.502.
  const float a = 0xC0 / 255.0f, b = 0x80 / 255.0f, c = 0x40 / 255.0f;
  const Case cases[] = {
      {"colour: texture x foreground", RenderPass::Color, false, {a, 0, 0, 1}, {0, b, 0, 1}},
      {"emissive: black, or the map", RenderPass::Emissive, false, {0, 0, 0, 1}, {1, 0, 0, 1}},
      {"shadow: the shadow colour", RenderPass::Shadow, false, {a * 0.1f, b * 0.1f, c * 0.1f, 1},
       {c * 0.1f, b * 0.1f, a * 0.1f, 1}},
      {"normal map pass: flat normal", RenderPass::Color, true, {0.5f, 0.5f, 1, 1}, {0.5f, 0.5f, 1, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    gRenderPass = k.pass;
    gRenderNormalMapPass = k.normal;
    rec->ClearRecords();
    GameTerrainRender::Render(control->focus, 0, 1.0f);
    ASSERT_EQ(rec->draws.size(), 2u);
    for (const auto& d : rec->draws) {
      const Rgba got = gfx::ffp::Evaluate(d.state, false, 0, texel(d.state.textures[0]), texel(d.state.textures[1]));
      // The tiles are told apart by position and not by draw order: set A's tile starts at the
      // patch edge, set B's 10 units further right.
      const bool isA = d.UnitVertexAt(0).x == world->GetPatch(0, 0)->GetXFormWorld().x;
      const Rgba want = isA ? k.setA : k.setB;
      EXPECT_NEAR(got.r, want.r, 0.01f) << isA;
      EXPECT_NEAR(got.g, want.g, 0.01f) << isA;
      EXPECT_NEAR(got.b, want.b, 0.01f) << isA;
      EXPECT_NEAR(got.a, want.a, 0.01f) << isA;
    }
    // Checked after each case, because a pass that left its own ambient value behind would tint
    // whatever is drawn next.
    EXPECT_EQ(device.GetRenderState(gfx::RenderState::Ambient), 0x00FFFFFFu) << "ambient restored";
  }
  gRenderPass = RenderPass::Color;
  gRenderNormalMapPass = false;
}

// The editor's floating block: its own word layout, layers drawn last first
// in their layer's colours, and split lines in the line batch.
TEST_F(TerrainRenderTest, EditorBlockDrawsItsLayersLastFirstWithSplitLines) {
  const int split = CodeWithVertices(4);
  ASSERT_GE(split, 0);
  // 2 x 1 tiles, two layers; word index y + height (x + width layer).
  std::vector<GameTerrainTile> words(4);
  // With height 1 and width 2, x 1 in layer 1 gives 0 + 1 * (1 + 2 * 1) = 3. Words 1 and 2 keep no
  // set and so add no draw.
  words[0] = Tile(0, kSetA);            // x 0, layer 0
  words[3] = Tile(split, kSetB, kSetC);  // x 1, layer 1
  const Vector2 origin(20.0f, 30.0f);
  // Starts the line batch at zero so that the fixed indices checked below belong to this block.
  render->lineCount = 0;
  GameTerrainRender::RenderTileBlock(words.data(), origin, 2, 1, 2, 0, 0.5f);

  ASSERT_EQ(rec->draws.size(), 3u);
  struct Want {
    float r, g, b, x0, x1;
  };
  // Layer 1 first (background colours of C and B, in texture order), then
  // layer 0 (A's foreground).
  const Want want[] = {{0, 0, 0.5f, 30, 40}, {0, 0.5f, 0, 30, 40}, {1, 0, 0, 20, 30}};
  // C comes before B although B is region 1, since the batches follow texture order. The block
  // starts at x 20, so the layer 1 tile at x 1 covers 30 to 40 and the layer 0 tile covers 20 to
  // 30.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& d = rec->draws[static_cast<std::size_t>(i)];
    EXPECT_FLOAT_EQ(d.state.material.ambient.r, want[i].r);
    EXPECT_FLOAT_EQ(d.state.material.ambient.g, want[i].g);
    EXPECT_FLOAT_EQ(d.state.material.ambient.b, want[i].b);
    EXPECT_FLOAT_EQ(d.state.material.diffuse.a, 0.5f) << "alpha times the block's";
    for (int k = 0; k < d.VertexCount(); ++k) {
      EXPECT_GE(d.UnitVertexAt(k).x, want[i].x0);
      EXPECT_LE(d.UnitVertexAt(k).x, want[i].x1);
    }
  }
  // The split tile's line: white once, then black dashes, each between break vertices.
  ASSERT_GE(render->lineCount, 8);
  // Lines come in groups of four vertices: a break with colour 0, two ends, and another break.
  // Index 1 is therefore the white line's first end, and index 5 the first end of the first black
  // dash.
  EXPECT_EQ(render->lineVertices[0].color, 0u);
  EXPECT_EQ(render->lineVertices[1].color, 0xFFFFFFFFu);
  EXPECT_EQ(render->lineVertices[5].color, 0xFF000000u);
  EXPECT_EQ(render->lineCount % 4, 0);
  render->lineCount = 0;
}

// Makes buffer creation, locking and render target creation fail in turn, and checks what is left
// alive, what is drawn and whether the next attempt works.
TEST_F(TerrainRenderTest, DeviceFailuresLeaveTheRendererSafe) {
  GameTerrainRender::ReleaseDeviceObjects();
  // Counted after the release, so it covers the vertex buffers that do not belong to the terrain
  // renderer, such as those of the render core.
  const int base = device.LiveCount(gfx::ResourceKind::VertexBuffer);

  // The split-code buffers stop at the first one that cannot be made; the
  // slots are still made.
  device.FailNth(gfx::FailOp::CreateVertexBuffer, 11);
  // The 11th creation fails, so codes 0 to 9 have buffers. The 18 slot buffers, 9 for each of two
  // layers, are still made afterwards.
  GameTerrainRender::InitDeviceObjects();
  device.ClearFailures();
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(static_cast<bool>(GameTerrainRender::SplitCodeBuffer(code).buffer), code < 10) << code;
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::VertexBuffer), base + 10 + 18);
  GameTerrainRender::ReleaseDeviceObjects();
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::VertexBuffer), base) << "everything released";
  GameTerrainRender::InitDeviceObjects();

  // A lock failure leaves the slot without batches; the next build recovers.
  world->GetPatch(0, 0)->TileAt(0, 0, 0) = Tile(0, kSetA);
  GameTerrainRender::UpdateCache();
  // The failure is armed after UpdateCache because that call works on the CPU; the lock happens
  // when Render uploads the slot.
  device.FailNth(gfx::FailOp::Lock, 1);
  GameTerrainRender::Render(control->focus, 0, 1.0f);
  device.ClearFailures();
  EXPECT_TRUE(rec->draws.empty());
  GameTerrainRender::RebuildPatchCache(*world->GetPatch(0, 0));
  GameTerrainRender::Render(control->focus, 0, 1.0f);
  // The failed Render recorded nothing and the records were not cleared since, so this one draw
  // comes from the recovered slot.
  EXPECT_EQ(rec->draws.size(), 1u);

  // No map texture: nothing drawn, nothing bound.
  rec->ClearRecords();
  device.FailAll(gfx::FailOp::CreateRenderTarget);
  GameTerrainRender::RenderMapTexture();
  device.ClearFailures();
  EXPECT_FALSE(GameTerrainRender::GetMapTexture());
  EXPECT_TRUE(rec->draws.empty());
  EXPECT_EQ(device.GetRenderTarget(0), device.GetBackBuffer());
}

// The terrain renderer holds the fixture's device; a render core on a second
// device must not get the map image made, bound or drawn on it.
TEST_F(TerrainRenderTest, MapTextureStaysOnTheRenderersDevice) {
  world->GetPatch(0, 1)->TileAt(0, 15, 0) = Tile(0, kSetA);
  RecordingBackend* otherRec = new RecordingBackend;
  // The device owns the backend through the unique_ptr; otherRec is kept for reading and is valid
  // as long as this device lives.
  gfx::Device other{std::unique_ptr<gfx::DeviceBackend>(otherRec), 64, 64};
  other.SetAbortOnMisuse(false);
  GameRender otherRender(&other);
  otherRender.InitDeviceObjects();
  // Counted after the render core has made its own objects, so any increase would be the map
  // image.
  const int otherTargets = other.LiveCount(gfx::ResourceKind::RenderTarget);
  g_render = &otherRender;
  GameTerrainRender::RenderMapTexture();
  g_render = render.get();
  EXPECT_FALSE(GameTerrainRender::GetMapTexture());
  EXPECT_TRUE(otherRec->draws.empty());
  EXPECT_EQ(other.LiveCount(gfx::ResourceKind::RenderTarget), otherTargets);
  EXPECT_EQ(other.MisuseCount(), 0) << other.LastMisuse();

  // Back on its own device the map is drawn there.
  GameTerrainRender::RenderMapTexture();
  ASSERT_TRUE(GameTerrainRender::GetMapTexture());
  EXPECT_FALSE(rec->draws.empty());
  otherRender.ReleaseDeviceObjects();
}

TEST_F(TerrainRenderTest, MapTextureHoldsLayerZeroOverTheIconsAndRestoresTheTarget) {
  world->GetPatch(0, 1)->TileAt(0, 15, 0) = Tile(0, kSetA);
  world->GetPatch(0, 1)->TileAt(1, 15, 1) = Tile(0, kSetB);  // layer 1: not in the map
  control->icon = true;
  // An unusual matrix, so that the check below can tell a restored projection from a default one.
  const gfx::Mat4 projection = gfx::Mat4::Scaling(2, 3, 4);
  device.SetTransform(gfx::TransformType::Projection, projection);
  GameTerrainRender::RenderMapTexture();
  const gfx::Target map = GameTerrainRender::GetMapTexture();
  ASSERT_TRUE(map);
  int w = 0, h = 0;
  device.GetTargetSize(map, &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 1024);
  EXPECT_EQ(device.GetRenderTarget(0), device.GetBackBuffer());
  EXPECT_EQ(device.GetTransform(gfx::TransformType::Projection), projection);
  ASSERT_GE(rec->draws.size(), 2u);
  EXPECT_EQ(rec->draws.front().state.fvf, gfx::kFvfColorVertex) << "icons first";
  const auto& tiles = rec->draws.back();
  EXPECT_EQ(tiles.state.fvf, gfx::kFvfUnitVertex);
  EXPECT_FALSE(tiles.state.blendEnable);
  EXPECT_EQ(tiles.VertexCount(), 6) << "one layer-0 tile";
  EXPECT_EQ(tiles.state.material.ambient.r, 1.0f) << "foreground colour";
  // The test device is 64 x 64, so a width of 1024 shows that the viewport follows the map image
  // and not the back buffer.
  EXPECT_EQ(tiles.state.viewport.width, 1024);
}

}  // namespace
