// Batches, shapes, draws and the render-pass rules of the render core, judged
// by their effect: the fixed-function reference applied to recorded draws.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/control/game_control_base.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/game_render.h"
#include "platform/gfx/ffp.h"
#include "tests/support/recording_backend.h"

namespace {

using gfx::ffp::Rgba;

// Shared setup for the tests: a 64 x 32 device on a recording backend and a fresh GameRender on
// top. Pass flags, shadow settings and the angle convention are globals, so SetUp puts them in a
// known state before each test. Tests then draw, read the draws from rec and work out the
// resulting colour with Output.
struct DrawFixture : ::testing::Test {
  // Raw view of the backend. The unique_ptr in device, initialised right after, owns it, so rec is
  // valid as long as device lives and must not be deleted here.
  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 64, 32};
  // Declared after device, so it is destroyed before the device it points to, even without the
  // reset in TearDown.
  std::unique_ptr<GameRender> render;
  // Solid 1x1 textures registered directly into the tables.
  static constexpr GameTextureID kPlain = 1, kWithMaps = 2;

  // Order matters: the angle convention is set before InitDeviceObjects, which builds the circle
  // tables from it, and the records are cleared last, so that nothing recorded during setup counts
  // as a draw of the test.
  void SetUp() override {
    // Misuse is counted instead of ending the process, so a test can run to its end and check
    // MisuseCount.
    device.SetAbortOnMisuse(false);
    TarvikMath::angleFromXAxis = false;
    g_normalMappingEnable = false;
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    gShadowColorOverrideCount = 0;
    g_defaultShadowColor = Color(0, 0, 0, 1);
    render = std::make_unique<GameRender>(&device);
    render->InitDeviceObjects();
    Put(render->diffuseTextures[kPlain], 0x808080FF);   // grey, opaque
    Put(render->diffuseTextures[kWithMaps], 0xFFFFFF80);  // white, alpha 0.5
    Put(render->normalTextures[kWithMaps], 0x8080FFFF);
    Put(render->specularTextures[kWithMaps], 0x00FF00FF);
    Put(render->emissiveTextures[kWithMaps], 0xFF0000FF);
    rec->ClearRecords();
  }
  // Releases the renderer while the device is still alive, then puts the pass globals back,
  // because a later test in the same process would see them.
  void TearDown() override {
    render.reset();
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    gShadowColorOverrideCount = 0;
    g_normalMappingEnable = true;
  }
  // Fills a slot with a 1x1 texture. The colour is packed as red, green, blue, alpha from the top
  // byte down, so 0xFFFFFF80 is white with alpha 128/255. Batch vertex colours have alpha on top
  // instead: 0x80FF0000 is half-transparent red.
  void Put(GameTextureSlot& slot, uint32_t rgba) {
    const unsigned char px[4] = {static_cast<unsigned char>(rgba >> 24), static_cast<unsigned char>(rgba >> 16),
                                 static_cast<unsigned char>(rgba >> 8), static_cast<unsigned char>(rgba)};
    slot.texture = device.CreateTexture(1, 1, px);
    slot.name = "fixture";
  }
  // Reads back the single texel of a texture as floats. An unknown id gives -1 in each channel, a
  // value no stored byte can produce, since bytes map to 0..1.
  Rgba Texel(uint32_t backendId) {
    const RecordingBackend::TextureInfo* t = rec->Texture(backendId);
    if (!t || t->rgba.size() < 4) return Rgba{-1, -1, -1, -1};
    return Rgba{t->rgba[0] / 255.0f, t->rgba[1] / 255.0f, t->rgba[2] / 255.0f, t->rgba[3] / 255.0f};
  }
  // What the recorded draw writes for its first vertex.
  Rgba Output(const RecordingBackend::DrawRecord& d) {
    // Unit vertices carry no colour, so the vertex format decides whether a vertex colour is read
    // at all. The 0 passed for the others is a filler that goes along with hasColor false.
    const bool hasColor = d.state.fvf == gfx::kFvfColorVertex;
    const uint32_t vc = hasColor ? d.ColorVertexAt(0).color : 0;
    return gfx::ffp::Evaluate(d.state, hasColor, vc, Texel(d.state.textures[0]), Texel(d.state.textures[1]));
  }
};

// The tolerance of 0.01 is wider than one 8-bit step (about 0.004), so an expected 0.5 matches a
// stored 128/255 = 0.502.
void ExpectRgba(const Rgba& got, const Rgba& want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 0.01f) << what;
  EXPECT_NEAR(got.g, want.g, 0.01f) << what;
  EXPECT_NEAR(got.b, want.b, 0.01f) << what;
  EXPECT_NEAR(got.a, want.a, 0.01f) << what;
}

// Runs one quad per row of the table and evaluates the recorded state, so the rows fix the visible
// result of each pass and not the way the stages are set up to reach it.
TEST_F(DrawFixture, PassRulesPutTheRightColourIntoTheTarget) {
  struct Case {
    const char* name;
    RenderPass pass;
    bool normal, specular;
    // Value for gShadowColorOverrideCount. Above zero, a shadow pass keeps the texture colour
    // instead of the shadow colour, as the last row shows.
    int override;
    // In the emissive pass this selects what is drawn: 0 and 0xFFFFFFFF give the emissive map,
    // while 0x00FFFFFF, the value BeginEmissive sets, gives the quad's own texture. The last two
    // differ only in the top byte.
    uint32_t ambient;
    GameTextureID id;
    Color color;
    Rgba expect;
  };
  const Rgba grey{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};
  // Alpha is texture alpha times colour alpha in the textured rows: the shadow row has 128/255 *
  // 0.5, about 0.25. The colour's RGB counts only where the pass shows it. In the emissive map
  // rows a colour of 0.1 still yields full red.
  const Case cases[] = {
      {"colour pass modulates", RenderPass::Color, false, false, 0, 0x00FFFFFF, kPlain, Color(1, 0.5f, 1, 0.5f),
       {grey.r, grey.r * 0.5f, grey.r, 0.5f}},
      {"id 0 is untextured", RenderPass::Color, false, false, 0, 0x00FFFFFF, 0, Color(0.2f, 0.4f, 0.6f, 1),
       {0.2f, 0.4f, 0.6f, 1}},
      {"flat normal with texture alpha", RenderPass::Color, true, false, 0, 0x00FFFFFF, kPlain, Color(1, 0, 0, 0.5f),
       {0.5f, 0.5f, 1, 0.5f}},
      {"flat normal untextured", RenderPass::Color, true, false, 0, 0x00FFFFFF, 0, Color(1, 0, 0, 1),
       {0.5f, 0.5f, 1, 1}},
      {"specular map as colour", RenderPass::Color, false, true, 0, 0x00FFFFFF, kWithMaps, Color(1, 1, 1, 1),
       {0, 1, 0, 128 / 255.0f}},
      {"no specular map draws black", RenderPass::Color, false, true, 0, 0x00FFFFFF, kPlain, Color(1, 1, 1, 1),
       {0, 0, 0, 1}},
      {"specular untextured black", RenderPass::Color, false, true, 0, 0x00FFFFFF, 0, Color(1, 1, 1, 0.7f),
       {0, 0, 0, 0.7f}},
      {"emissive map at full strength", RenderPass::Emissive, false, false, 0, 0, kWithMaps, Color(0.1f, 0.1f, 0.1f, 1),
       {1, 0, 0, 128 / 255.0f}},
      {"emissive row under the terrain's white ambient", RenderPass::Emissive, false, false, 0, 0xFFFFFFFF, kWithMaps,
       Color(0.1f, 0.1f, 0.1f, 1), {1, 0, 0, 128 / 255.0f}},
      {"inside BeginEmissive the own texture shows", RenderPass::Emissive, false, false, 0, 0x00FFFFFF, kWithMaps,
       Color(1, 1, 1, 1), {1, 1, 1, 128 / 255.0f}},
      {"emissive pass without a map is black", RenderPass::Emissive, false, false, 0, 0, kPlain, Color(1, 1, 1, 1),
       {0, 0, 0, 1}},
      {"shadow colour with texture alpha", RenderPass::Shadow, false, false, 0, 0x00FFFFFF, kWithMaps,
       Color(1, 1, 1, 0.5f), {0, 0, 0, 0.25f}},
      {"override scope keeps the texture", RenderPass::Shadow2, false, false, 1, 0x00FFFFFF, kPlain, Color(1, 1, 1, 1),
       {grey.r, grey.g, grey.b, 1}},
  };
  for (const Case& c : cases) {
    gRenderPass = c.pass;
    gRenderNormalMapPass = c.normal;
    gRenderSpecularPass = c.specular;
    gShadowColorOverrideCount = c.override;
    // Ambient is set anew for each row, and the end of the loop checks that the draw has left this
    // same value in place.
    device.SetRenderState(gfx::RenderState::Ambient, c.ambient);
    rec->ClearRecords();
    render->DrawQuad(XForm2(0, 0, 0), Vector2(1, 1), c.color, c.id);
    // With batching on, a quad may still be waiting in the batch. The flush makes the draw reach
    // the backend in either mode.
    render->FlushQuads();
    // ASSERT rather than EXPECT, because the next line reads draws[0], which does not exist if
    // nothing was drawn.
    ASSERT_EQ(rec->draws.size(), 1u) << c.name;
    ExpectRgba(Output(rec->draws[0]), c.expect, c.name);
    // The draw leaves the fixed frame state behind.
    EXPECT_EQ(device.GetTextureStageState(0, gfx::TextureStageState::ColorOp), gfx::kTopModulate) << c.name;
    EXPECT_EQ(device.GetTextureStageState(1, gfx::TextureStageState::ColorOp), gfx::kTopDisable) << c.name;
    EXPECT_FALSE(device.GetTexture(1)) << c.name;
    EXPECT_EQ(device.GetRenderState(gfx::RenderState::Ambient), c.ambient) << c.name;
  }
  EXPECT_EQ(device.MisuseCount(), 0);
}

// A fully transparent colour must end the draw before any device state is touched, in each of the
// three passes tried and in the screen-space path.
TEST_F(DrawFixture, AlphaZeroDrawsLeaveNoRecordAndNoStateChange) {
  // A marker value: a draw that got as far as setting its own world matrix would replace the 7.
  // Translation sits in the fourth row of the matrix, hence m[3][0] in the check below.
  device.SetTransform(gfx::TransformType::World, gfx::Mat4::Translation(7, 0, 0));
  for (RenderPass pass : {RenderPass::Color, RenderPass::Emissive, RenderPass::Shadow}) {
    gRenderPass = pass;
    render->DrawQuad(XForm2(1, 2, 0), Vector2(1, 1), Color(1, 1, 1, 0), kWithMaps);
  }
  gRenderPass = RenderPass::Color;
  render->DrawScreenSpace(gfx::Mat4::Identity(), render->quad, Color(1, 1, 1, 0), kPlain);
  EXPECT_TRUE(rec->draws.empty());
  EXPECT_EQ(device.GetTransform(gfx::TransformType::World).m[3][0], 7.0f);
}

// DrawBufferUntextured leaves texture, blend and material to the caller. The test gives each a
// recognisable value first and expects to find it in the draw, or still on the device, afterwards.
TEST_F(DrawFixture, UntexturedBufferDrawsTouchOnlyWorldStreamAndDraw) {
  device.SetTexture(0, render->diffuseTextures[kPlain].texture);
  device.SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendOne);
  gfx::Material m;
  m.ambient = {0.25f, 0.5f, 0.75f, 1};
  device.SetMaterial(m);
  render->DrawBufferUntextured(gfx::Mat4::Translation(3, 0, 0), render->circleFan);
  ASSERT_EQ(rec->draws.size(), 1u);
  const gfx::ResolvedDraw& d = rec->draws[0].state;
  EXPECT_EQ(d.type, gfx::PrimitiveType::TriangleFan);
  // Ten triangles in a fan take 12 vertices: the centre at index 0 and 11 rim points from index 1
  // on.
  EXPECT_EQ(d.primitiveCount, 10);
  EXPECT_EQ(d.world.m[3][0], 3.0f);
  EXPECT_EQ(d.material, m);
  EXPECT_EQ(d.destBlend, gfx::kBlendOne);
  EXPECT_EQ(device.GetTexture(0), render->diffuseTextures[kPlain].texture);
  // The fan's rim starts at angle 0 (up by default), v running upward.
  EXPECT_NEAR(rec->draws[0].UnitVertexAt(1).y, 1.0f, 1e-6f);
  EXPECT_NEAR(rec->draws[0].UnitVertexAt(1).v, 1.0f, 1e-6f);
  EXPECT_EQ(rec->draws[0].UnitVertexAt(0).u, 0.5f);
}

// With the last argument true, DrawQuad asks the callback first and draws nothing when it returns
// false. With false the callback has no say, so the second quad is drawn although the callback
// would reject it.
TEST_F(DrawFixture, CulledQuadsAskTheOnScreenTest) {
  Vector2 asked;
  float radius = 0;
  // Captures asked and radius by reference. Both are declared before culled and so outlive it.
  GameRender culled(&device, [&](const Vector2& p, float r) {
    asked = p;
    radius = r;
    return false;
  });
  culled.InitDeviceObjects();
  rec->ClearRecords();
  culled.DrawQuad(XForm2(3, 4, 0), Vector2(-2, 1.5f), Color(1, 1, 1, 1), 0, true);
  EXPECT_TRUE(rec->draws.empty());
  EXPECT_EQ(asked, Vector2(3, 4));
  // The radius is the sum of the absolute half sizes, |-2| + |1.5| = 3.5. The corners are really
  // only 2.5 from the centre, so the circle covers the quad at any rotation, and a mirrored
  // (negative) size cannot shrink it.
  EXPECT_EQ(radius, 3.5f);
  culled.DrawQuad(XForm2(3, 4, 0), Vector2(1, 1), Color(1, 1, 1, 1), 0, false);
  culled.FlushQuads();
  EXPECT_EQ(rec->draws.size(), 1u);
}

// Batched and single quads must end up at the same world positions, though one is recorded as a
// triangle list and the other as a strip.
TEST_F(DrawFixture, SpriteMatrixScalesRotatesThenMoves) {
  for (bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "batched" : "one draw");
    render->batchQuads = batched;
    rec->ClearRecords();
    render->DrawQuad(XForm2(10, 20, 3.1415927f / 2), Vector2(2, 1), Color(1, 1, 1, 1), 0);
    render->FlushQuads();
    ASSERT_EQ(rec->draws.size(), 1u);
    const gfx::Mat4& w = rec->draws[0].state.world;
    EXPECT_EQ(rec->draws[0].state.type, batched ? gfx::PrimitiveType::TriangleList : gfx::PrimitiveType::TriangleStrip);
    // Unit corner (-1, -1), scaled to (-2, -1) and turned by a quarter to
    // (1, -2), lands at (11, 18) with v 1: v runs downward.
    bool found = false;
    // Each vertex goes through the recorded world matrix, so the check holds whether the transform
    // is in the matrix or already in the vertices.
    for (int i = 0; i < rec->draws[0].VertexCount(); ++i) {
      const gfx::UnitVertex v = rec->draws[0].UnitVertexAt(i);
      const gfx::Vec4 p = gfx::TransformPoint(w, v.x, v.y, v.z);
      // After the quarter turn the half sizes (2, 1) change places: every corner is 1 away from
      // the centre in x and 2 in y.
      EXPECT_NEAR(std::fabs(p.x - 10.0f), 1.0f, 1e-4f);
      EXPECT_NEAR(std::fabs(p.y - 20.0f), 2.0f, 1e-4f);
      // The corner is searched by position and not by index, since a list repeats corners that a
      // strip shares.
      if (std::fabs(p.x - 11.0f) < 1e-4f && std::fabs(p.y - 18.0f) < 1e-4f) {
        found = true;
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.v, 1.0f);
      }
    }
    EXPECT_TRUE(found);
  }
}

// Adds one vertex more than a batch holds. The full batch is drawn, and the vertices that the next
// primitive shares with it are carried over to the start of the new one.
TEST_F(DrawFixture, BatchSeamsLoseNoSegment) {
  for (int i = 0; i < GameRender::kBatchSize + 1; ++i) render->AddLineVertex(Vector2(float(i), 0), 0xFFFFFFFFu);
  ASSERT_EQ(rec->draws.size(), 1u);
  // A strip of 2000 vertices has 1999 segments. The last vertex is repeated and the new one
  // follows it, which leaves a lineCount of 2.
  EXPECT_EQ(rec->draws[0].state.primitiveCount, 1999);
  EXPECT_EQ(render->lineCount, 2);
  EXPECT_EQ(render->lineVertices[0].x, 1999.0f);  // the 2000th vertex starts the next strip
  EXPECT_EQ(render->lineVertices[1].x, 2000.0f);

  for (int i = 0; i < GameRender::kBatchSize + 1; ++i) render->AddTriangleVertex(Vector2(float(i), 0), 0xFFFFFFFFu);
  ASSERT_EQ(rec->draws.size(), 2u);
  // A triangle strip of 2000 vertices has 1998 triangles and needs its last two vertices again, so
  // vertices 1998 and 1999 plus the new one make 3.
  EXPECT_EQ(rec->draws[1].state.primitiveCount, 1998);
  EXPECT_EQ(render->triangleCount, 3);
  EXPECT_EQ(render->triangleVertices[0].x, 1998.0f);
  // Two full batches of 2000 vertices drawn; the ones still waiting are not in the count.
  EXPECT_EQ(render->vertexStatistic, 4000);

  // Too few vertices draw nothing and empty the batch.
  rec->ClearRecords();
  // Setting the counts by hand drops the leftover vertices without drawing them.
  render->lineCount = 0;
  render->triangleCount = 0;
  render->AddLineVertex(Vector2(0, 0), 0xFFFFFFFFu);
  render->FlushLines();
  render->AddTriangleVertex(Vector2(0, 0), 0xFFFFFFFFu);
  render->AddTriangleVertex(Vector2(1, 0), 0xFFFFFFFFu);
  render->FlushTriangles();
  EXPECT_TRUE(rec->draws.empty());
  EXPECT_EQ(render->lineCount, 0);
  EXPECT_EQ(render->triangleCount, 0);
}

// A convex polygon becomes a strip by zigzagging between its two ends: 0, 1, n-1, 2, n-2 and so
// on, so six points give 0, 1, 5, 2, 4, 3. Two transparent vertices go before and two after, which
// separates the shape from its neighbours in the same strip.
TEST_F(DrawFixture, PolygonFillVertexOrder) {
  struct Case {
    int n;
    std::vector<int> order;  // -1: a transparent break at the given index next
  };
  const Case cases[] = {
      {3, {0, 1, 2}}, {4, {0, 1, 3, 2}}, {5, {0, 1, 4, 2, 3}}, {6, {0, 1, 5, 2, 4, 3}}};
  for (const Case& c : cases) {
    std::vector<Vector2> pts;
    // x equals the point's index, so the order can be read straight from the vertices. y = x * x
    // keeps the polygon convex.
    for (int i = 0; i < c.n; ++i) pts.push_back(Vector2(float(i), float(i * i)));
    // Drops the previous polygon, so the indices below start at 0 for each case.
    render->triangleCount = 0;
    render->AddPolygonFill(pts.data(), c.n, 0xFF112233u);
    ASSERT_EQ(render->triangleCount, static_cast<int>(c.order.size()) + 4) << c.n;
    EXPECT_EQ(render->triangleVertices[0].color, 0u);
    EXPECT_EQ(render->triangleVertices[1].color, 0u);
    EXPECT_EQ(render->triangleVertices[0].x, 0.0f);
    for (std::size_t k = 0; k < c.order.size(); ++k) {
      EXPECT_EQ(render->triangleVertices[k + 2].x, float(c.order[k])) << c.n << " at " << k;
      EXPECT_EQ(render->triangleVertices[k + 2].color, 0xFF112233u);
    }
    // Index of the point the zigzag ends on: 6 points give 3 + 0 = 3, 5 points give 2 + 1 = 3. The
    // first closing break vertex repeats its position.
    const int last = c.n / 2 + c.n % 2;
    EXPECT_EQ(render->triangleVertices[c.order.size() + 2].x, float(last));
    EXPECT_EQ(render->triangleVertices[c.order.size() + 3].color, 0u);
  }
}

// Area of the coloured, non-degenerate triangles of the strip.
float StripArea(const GameRender& r) {
  float area = 0;
  // Each vertex from the third on forms a triangle with the two before it. The winding alternates
  // along a strip, so the signed area needs fabs.
  for (int i = 2; i < r.triangleCount; ++i) {
    const ColorVertex& a = r.triangleVertices[i - 2];
    const ColorVertex& b = r.triangleVertices[i - 1];
    const ColorVertex& c = r.triangleVertices[i];
    // A triangle with even one transparent corner is left out, so the breaks add nothing and a
    // link between shapes counts only if all three of its corners are coloured.
    if ((a.color >> 24) == 0 || (b.color >> 24) == 0 || (c.color >> 24) == 0) continue;
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  return area;
}

TEST_F(DrawFixture, ConvexFillsCoverTheirAreaWithoutSlivers) {
  std::vector<Vector2> hexagon;
  // The angle step is pi / 3, giving a regular hexagon of radius 1 with area 3 * sqrt(3) / 2,
  // about 2.598.
  for (int k = 0; k < 6; ++k) hexagon.push_back(Vector2(std::cos(k * 1.0471976f), std::sin(k * 1.0471976f)));
  render->AddPolygonFill(hexagon.data(), 6, 0xFFFFFFFFu);
  // A 2 x 2 square, area 4, placed well away from the hexagon so that a coloured triangle joining
  // the two would clearly raise the sum.
  const Vector2 square[4] = {{10, 10}, {12, 10}, {12, 12}, {10, 12}};
  render->AddPolygonFill(square, 4, 0xFFFFFFFFu);
  // Two shapes in one strip: the area is exactly the sum, no connecting sliver.
  EXPECT_NEAR(StripArea(*render), 3 * std::sqrt(3.0f) / 2 + 4, 1e-4f);
}

TEST_F(DrawFixture, LongPolygonsAreCutTo256Points) {
  std::vector<Vector2> pts;
  // 299 steps of 0.02 come to 5.98 radians, just short of a full turn, so the points do not
  // overlap.
  for (int i = 0; i < 300; ++i) pts.push_back(Vector2(std::cos(i * 0.02f), std::sin(i * 0.02f)));
  render->AddPolygon(pts.data(), 300, XForm2(0, 0, 0), 0xFFFFFFFFu, 0xFFFFFFFFu);
  // The limit applies to fill and outline alike. The fill adds its 4 break vertices, the outline a
  // break at each end and the repeated first point.
  EXPECT_EQ(render->triangleCount, 256 + 4);
  EXPECT_EQ(render->lineCount, 256 + 3);
}

// A lone segment takes 4 line vertices: a transparent break, the two ends, and another break. The
// transform moves the end (2, 0) by (1, 1) to x = 3.
TEST_F(DrawFixture, ShapeOperations) {
  render->AddSegment(Vector2(0, 0), XForm2(1, 1, 0), Vector2(2, 0), 0xFFFF0000u);
  ASSERT_EQ(render->lineCount, 4);
  EXPECT_EQ(render->lineVertices[0].color, 0u);
  EXPECT_EQ(render->lineVertices[2].x, 3.0f);
  EXPECT_EQ(render->lineVertices[3].color, 0u);

  render->lineCount = 0;
  // The size is given as half extents, so a box of (2, 1) has its corners at x = 2 and y = -1.
  render->AddBoxOutline(XForm2(0, 0, 0), Vector2(2, 1), 0xFFFFFFFFu);
  ASSERT_EQ(render->lineCount, 7);  // break, 4 corners, back to the first, break
  EXPECT_EQ(render->lineVertices[1].x, 2.0f);
  EXPECT_EQ(render->lineVertices[2].y, -1.0f);
  EXPECT_EQ(render->lineVertices[5].x, render->lineVertices[1].x);

  // Circle tables follow the angle convention: point 0 points up by default.
  EXPECT_NEAR(render->circleTables[12][0].x, 0.0f, 1e-6f);
  EXPECT_NEAR(render->circleTables[12][0].y, 1.0f, 1e-6f);
  // Point 1 of the four-point table is a quarter turn counter-clockwise from the start: from up
  // that is (-1, 0), and from the x axis, further down, it is (0, 1).
  EXPECT_NEAR(render->circleTables[4][1].x, -1.0f, 1e-6f);
  TarvikMath::angleFromXAxis = true;
  // The tables are filled here, so it is called again after the flag changes to rebuild them.
  render->InitDeviceObjects();
  EXPECT_NEAR(render->circleTables[12][0].x, 1.0f, 1e-6f);
  EXPECT_NEAR(render->circleTables[4][1].y, 1.0f, 1e-6f);
  // The flag is global and is put back by hand.
  TarvikMath::angleFromXAxis = false;
}

// The shape's local position is added to the transform, and its type decides what is drawn:
// circles and polygons get a fill and an outline, an edge only a line.
TEST_F(DrawFixture, PhysicsShapes) {
  b2CircleShape circle;
  circle.m_p.Set(1, 0);
  circle.m_radius = 2;
  render->AddPhysicsShape(&circle, 0xFF00FF00u, XForm2(10, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(render->triangleCount, 12 + 4);  // fill
  EXPECT_EQ(render->lineCount, 12 + 3);      // and outline
  EXPECT_NEAR(render->lineVertices[1].x, 11.0f, 1e-5f);  // centre (11, 0), point 0 up
  EXPECT_NEAR(render->lineVertices[1].y, 2.0f, 1e-5f);

  // Both counts go back to zero so that the next shape can be checked with exact numbers.
  render->lineCount = render->triangleCount = 0;
  b2PolygonShape box;
  box.SetAsBox(1, 1);
  render->AddPhysicsShape(&box, 0xFF00FF00u, XForm2(0, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(render->triangleCount, 4 + 4);
  EXPECT_EQ(render->lineCount, 4 + 3);

  render->lineCount = render->triangleCount = 0;
  b2EdgeShape edge;
  edge.SetTwoSided(b2Vec2(0, 0), b2Vec2(5, 0));
  render->AddPhysicsShape(&edge, 0xFF00FF00u, XForm2(0, 0, 0), 0xFF0000FFu);
  // An edge has no area to fill. Its segment is framed by two breaks and takes the first of the
  // two colours.
  EXPECT_EQ(render->triangleCount, 0);
  EXPECT_EQ(render->lineCount, 4);
  EXPECT_EQ(render->lineVertices[1].color, 0xFF00FF00u);
}

// Batches carry their colour in the vertices. Where the pass shows it, lighting is off for the
// draw; where the pass replaces it with a colour of its own, lighting is on and only the vertex
// alpha of 128/255 survives.
TEST_F(DrawFixture, BatchFlushPassHandling) {
  struct Case {
    const char* name;
    RenderPass pass;
    bool normal, specular, additive;
    uint32_t destBlend;
    bool expectLighting;
    Rgba expect;  // for a vertex coloured 0x80FF0000 (red, alpha 0.5)
  };
  const Case cases[] = {
      {"colour pass shows vertex colours", RenderPass::Color, false, false, false, gfx::kBlendInvSrcAlpha, false,
       {1, 0, 0, 128 / 255.0f}},
      {"emissive pass hides normal batches", RenderPass::Emissive, false, false, false, gfx::kBlendInvSrcAlpha, true,
       {0, 0, 0, 128 / 255.0f}},
      {"emissive pass shows additive batches", RenderPass::Emissive, false, false, true, gfx::kBlendInvSrcAlpha, false,
       {1, 0, 0, 128 / 255.0f}},
      {"normal pass flat colour", RenderPass::Color, true, false, false, gfx::kBlendInvSrcAlpha, true,
       {0.5f, 0.5f, 1, 128 / 255.0f}},
      {"specular pass black", RenderPass::Color, false, true, false, gfx::kBlendInvSrcAlpha, true,
       {0, 0, 0, 128 / 255.0f}},
      {"shadow pass uses the shadow colour", RenderPass::Shadow, false, false, false, gfx::kBlendInvSrcAlpha, true,
       {0, 0, 0, 128 / 255.0f}},
  };
  for (const Case& c : cases) {
    gRenderPass = c.pass;
    gRenderNormalMapPass = c.normal;
    gRenderSpecularPass = c.specular;
    render->batchAdditive = c.additive;
    // The emissive rows start from ambient 0, and the additive one must leave it at 0 after its
    // flush.
    device.SetRenderState(gfx::RenderState::Ambient, c.pass == RenderPass::Emissive ? 0u : 0x00FFFFFFu);
    device.SetRenderState(gfx::RenderState::DestBlend, c.destBlend);
    rec->ClearRecords();
    // Two vertices are the fewest that make a segment; with one, the flush would draw nothing.
    render->AddLineVertex(Vector2(0, 0), 0x80FF0000u);
    render->AddLineVertex(Vector2(1, 0), 0x80FF0000u);
    render->FlushLines();
    ASSERT_EQ(rec->draws.size(), 1u) << c.name;
    EXPECT_EQ(rec->draws[0].state.lighting, c.expectLighting) << c.name;
    ExpectRgba(Output(rec->draws[0]), c.expect, c.name);
    // Batch vertices already hold world positions, so the draw needs an identity world matrix.
    EXPECT_EQ(rec->draws[0].state.world, gfx::Mat4::Identity());
    // Fixed restores: lighting on, modulate, and after additive INVSRCALPHA.
    EXPECT_EQ(device.GetRenderState(gfx::RenderState::Lighting), 1u) << c.name;
    EXPECT_EQ(device.GetTextureStageState(0, gfx::TextureStageState::AlphaOp), gfx::kTopModulate) << c.name;
    if (c.additive) {
      EXPECT_EQ(rec->draws[0].state.destBlend, gfx::kBlendOne) << c.name;
      EXPECT_EQ(device.GetRenderState(gfx::RenderState::DestBlend), gfx::kBlendInvSrcAlpha) << c.name;
      EXPECT_EQ(device.GetRenderState(gfx::RenderState::Ambient), 0u) << c.name;
    }
  }
}

// The emissive and shadow scopes come in pairs: what Begin changes, End must undo, without going
// below the starting state.
TEST_F(DrawFixture, BlendHelpersAndScopes) {
  render->SetAdditiveBlend();
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::DestBlend), gfx::kBlendOne);
  render->SetNormalBlend();
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::DestBlend), gfx::kBlendInvSrcAlpha);
  gRenderSpecularPass = true;
  EXPECT_TRUE(GameRender::IsMaterialMapPass());
  render->SetAdditiveBlend();  // unchanged in the material-map passes
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::DestBlend), gfx::kBlendInvSrcAlpha);
  gRenderSpecularPass = false;

  gRenderPass = RenderPass::Emissive;
  device.SetRenderState(gfx::RenderState::Ambient, 0);
  render->BeginEmissive();
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::Ambient), 0x00FFFFFFu);
  render->EndEmissive();
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::Ambient), 0u);
  EXPECT_FALSE(GameRender::BeginShadowColorOverride());  // pass 1: no scope
  gRenderPass = RenderPass::Shadow;
  // The result tells whether the count was raised and must be handed to the matching End, which
  // lowers it only for true. With false, as from a call outside the shadow passes, the count stays
  // at 0 and does not turn negative.
  const bool raised = GameRender::BeginShadowColorOverride();
  EXPECT_EQ(gShadowColorOverrideCount, 1);
  GameRender::EndShadowColorOverride(raised);
  EXPECT_EQ(gShadowColorOverrideCount, 0);
  GameRender::EndShadowColorOverride(false);
  EXPECT_EQ(gShadowColorOverrideCount, 0);
}

// Picks column 2, row 1 of a 4 x 2 atlas: scale (1/4, 1/2) and offset (2/4, 1/2).
TEST_F(DrawFixture, AtlasCellTransforms) {
  const float saved = g_tileSetUVFix;
  struct Case {
    float fix;
    gfx::Vec2 scale, offset;
  };
  // A factor of 0.97 shrinks the cell by 3 percent: 0.25 * 0.03 = 0.0075 in x and 0.5 * 0.03 =
  // 0.015 in y. The offset moves by half of that, which keeps the sampled area centred in its
  // cell. A factor of 0 means no shrinking.
  const Case cases[] = {{0.97f, {0.25f - 0.0075f, 0.5f - 0.015f}, {0.5f + 0.00375f, 0.5f + 0.0075f}},
                        {0.0f, {0.25f, 0.5f}, {0.5f, 0.5f}}};
  for (const Case& c : cases) {
    g_tileSetUVFix = c.fix;
    rec->ClearRecords();
    render->DrawAtlasCell(Color(1, 1, 1, 1), render->quad, 4, 2, 2, 1, gfx::Mat4::Identity(), kPlain);
    ASSERT_EQ(rec->draws.size(), 1u);
    // Both stages get the same transform, so a second texture would be read from the same cell as
    // the first.
    for (int s = 0; s < 2; ++s) {
      const gfx::StageState& st = rec->draws[0].state.stages[s];
      EXPECT_EQ(st.transformFlags, gfx::kTtfCount2);
      EXPECT_NEAR(st.transformScale.x, c.scale.x, 1e-6f);
      EXPECT_NEAR(st.transformScale.y, c.scale.y, 1e-6f);
      EXPECT_NEAR(st.transformOffset.x, c.offset.x, 1e-6f);
      EXPECT_NEAR(st.transformOffset.y, c.offset.y, 1e-6f);
    }
    // The transform is switched off again after the draw; left on, it would make the next textured
    // draw sample one cell only.
    EXPECT_EQ(device.GetTextureStageState(0, gfx::TextureStageState::TextureTransformFlags), gfx::kTtfDisable);
  }
  g_tileSetUVFix = saved;
}

TEST_F(DrawFixture, ScreenSpaceWorksInPixelsFromTheTopLeft) {
  // A view that is not identity: it must not affect pixel positions and must be back in place
  // after the draws.
  const gfx::Mat4 view = gfx::Mat4::Translation(0, 0, 10);
  device.SetTransform(gfx::TransformType::View, view);
  // The quad scaled to half size (5, 5) at pixel (5, 5).
  const gfx::Mat4 m = gfx::Mat4::Scaling(5, 5, 1) * gfx::Mat4::Translation(5, 5, 0);
  render->DrawScreenSpace(m, render->quad, Color(1, 1, 1, 1), kPlain);
  render->DrawScreenSpace(m, render->quadOutline, Color(1, 1, 1, 1), 0);
  ASSERT_EQ(rec->draws.size(), 2u);
  // Quad vertex (-1, -1) is pixel (0, 0); (1, 1) is pixel (10, 10).
  const gfx::Vec4 topLeft = gfx::TransformPoint(rec->draws[0].state.wvp, -1, -1, 0);
  EXPECT_NEAR(topLeft.x, -1.0f, 1e-6f);  // pixel (0, 0) of the 64 x 32 back buffer
  EXPECT_NEAR(topLeft.y, 1.0f, 1e-6f);
  const gfx::Vec4 bottomRight = gfx::TransformPoint(rec->draws[0].state.wvp, 1, 1, 0);
  // Clip space is 2 wide, so 10 of 64 pixels are 20/64 to the right, and 10 of 32 are 20/32 down
  // from the top.
  EXPECT_NEAR(bottomRight.x, -1.0f + 20.0f / 64, 1e-6f);
  EXPECT_NEAR(bottomRight.y, 1.0f - 20.0f / 32, 1e-6f);
  // Lines move half a pixel onto the pixel centres.
  const gfx::Vec4 lineTopLeft = gfx::TransformPoint(rec->draws[1].state.wvp, -1, -1, 0);
  // Half a pixel is 1/64 of clip space in x and 1/32 in y.
  EXPECT_NEAR(lineTopLeft.x, -1.0f + 1.0f / 64, 1e-6f);
  EXPECT_NEAR(lineTopLeft.y, 1.0f - 1.0f / 32, 1e-6f);
  EXPECT_EQ(device.GetTransform(gfx::TransformType::View), view);

  // In the specular pass a missing map draws white times the colour.
  gRenderSpecularPass = true;
  rec->ClearRecords();
  render->DrawScreenSpace(m, render->quad, Color(0.5f, 0.5f, 0.5f, 1), kPlain);
  ASSERT_EQ(rec->draws.size(), 1u);
  // The diffuse texel is not used: grey times 0.5 would give about 0.25. DrawQuad differs here and
  // draws black when the specular map is missing.
  ExpectRgba(Output(rec->draws[0]), {0.5f, 0.5f, 0.5f, 1}, "screen-space specular without a map");
}

TEST_F(DrawFixture, NormalMapShaderRowSetsItsConstants) {
  // A minimal shader that declares the two uniforms checked below; they are found by name.
  std::string body = "uniform mat4 transformMatrix;\nuniform vec4 diffuseColor;\nvec4 ps_main() { return diffuseColor; }";
  ASSERT_TRUE(device.CreatePixelShader(body, &render->normalMapShader, &render->normalMapConstants));
  gRenderNormalMapPass = true;
  // The quad is recorded without a FlushQuads call, so a draw that uses the shader does not wait
  // in the batch.
  render->DrawQuad(XForm2(0, 0, 3.1415927f / 2), Vector2(1, 1), Color(1, 0, 0, 0.25f), kWithMaps);
  ASSERT_EQ(rec->draws.size(), 1u);
  const RecordingBackend::DrawRecord& d = rec->draws[0];
  EXPECT_NE(d.state.pixelShader, 0u);
  for (const gfx::UniformValue& v : d.constants) {
    if (v.info.name == "diffuseColor") {
      // The alpha of the draw colour reaches the shader in the fourth component.
      EXPECT_EQ(v.values[3], 0.25f);
    }
    if (v.info.name == "transformMatrix") {
      // The sprite's own rotation: +90 degrees turns the normal (0, 1) to (-1, 0).
      gfx::Mat4 m;
      std::memcpy(&m.m[0][0], v.values.data(), sizeof(float) * 16);
      const gfx::Vec4 n = gfx::TransformPoint(m, 0, 1, 0);
      EXPECT_NEAR(n.x, -1.0f, 1e-5f);
      EXPECT_NEAR(n.y, 0.0f, 1e-5f);
    }
  }
  // Shader and second texture are unbound after the draw, so that later draws do not pick them up.
  EXPECT_FALSE(device.GetPixelShader());
  EXPECT_FALSE(device.GetTexture(1));
  // Batches never take the shader row.
  rec->ClearRecords();
  // The normal-map pass is still on and the shader still set, yet the batch must be drawn without
  // it. Three vertices are the fewest that make a triangle.
  render->AddTriangleVertex(Vector2(0, 0), 0xFFFFFFFFu);
  render->AddTriangleVertex(Vector2(1, 0), 0xFFFFFFFFu);
  render->AddTriangleVertex(Vector2(0, 1), 0xFFFFFFFFu);
  render->FlushTriangles();
  ASSERT_EQ(rec->draws.size(), 1u);
  EXPECT_EQ(rec->draws[0].state.pixelShader, 0u);
}

}  // namespace
