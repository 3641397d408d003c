// Physics debug drawing: vertex sequences with invisible joins, capacity
// limits per operation, and a real world drawing during its sub-steps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/game_physics.h"
#include "engine/render/game_render.h"
#include "engine/render/physics_render.h"
#include "tests/support/recording_backend.h"

namespace {

// Feeds shapes to the GamePhysicsRender singleton, directly or through a b2World, and reads back
// the vertices it wrote. BeginFrame and EndFrame bracket the writing, and Render draws the result
// afterwards. Fills go to one triangle strip and outlines to one line strip, so separate shapes
// are joined by vertices of zero alpha. Between the brackets lineCount and triangleCount count
// vertices; after EndFrame they hold primitives, which is vertices minus 1 for lines and minus 2
// for triangles.
constexpr int kCap = GamePhysicsRender::kBufferVertices;

struct PhysicsRenderTest : ::testing::Test {
  RecordingBackend* rec = nullptr;
  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;
  // The same object serves all the tests here, so its counts and flags outlive a single fixture.
  GamePhysicsRender& pr = GamePhysicsRender::Get();
  GamePhysics* savedPhysics = nullptr;

  void SetUp() override {
    // The global world is set aside for the test and put back in TearDown.
    savedPhysics = g_physics;
    g_physics = nullptr;
    TarvikMath::angleFromXAxis = true;
    // Gives the 0x80 alpha byte in the colours expected below.
    g_physicsDebugAlpha = 0.5f;
    rec = new RecordingBackend;
    device = std::make_unique<gfx::Device>(std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64);
    render = std::make_unique<GameRender>(device.get());
    render->InitDeviceObjects();
    g_render = render.get();
    GamePhysicsRender::InitDeviceObjects();
    rec->ClearRecords();
  }
  void TearDown() override {
    GamePhysicsRender::ReleaseDeviceObjects();
    g_render = nullptr;
    render.reset();
    device.reset();
    g_physics = savedPhysics;
  }
  const ColorVertex* LineVertices() const {
    // Reads the device's own copy of the buffer, so the pointer must not be used after the device
    // is gone.
    return reinterpret_cast<const ColorVertex*>(device->BufferData(pr.GetLineBuffer().buffer));
  }
  const ColorVertex* TriangleVertices() const {
    return reinterpret_cast<const ColorVertex*>(device->BufferData(pr.GetTriangleBuffer().buffer));
  }
};

TEST_F(PhysicsRenderTest, StripsJoinPiecesWithInvisibleVertices) {
  const b2Vec2 tri[3] = {{0, 0}, {1, 0}, {0, 1}};
  const b2Vec2 box[4] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  pr.BeginFrame();
  pr.DrawSolidPolygon(tri, 3, b2Color(1, 0, 0));
  pr.DrawSolidPolygon(box, 4, b2Color(0, 1, 0));
  pr.EndFrame();
  const ColorVertex* t = TriangleVertices();
  // Triangle: q0', q0, q1, q2, q2'; box: q0', q0, q1, q3, q2, q2'.
  const struct {
    float x, y;
    // Colour 0 has zero alpha. Doubling the first and last vertex of a shape with it makes the
    // triangles between two shapes invisible.
    uint32_t color;
  } expected[] = {{0, 0, 0}, {0, 0, 0x80FF0000u}, {1, 0, 0x80FF0000u}, {0, 1, 0x80FF0000u}, {0, 1, 0},
                  {0, 0, 0}, {0, 0, 0x8000FF00u}, {2, 0, 0x8000FF00u}, {0, 1, 0x8000FF00u}, {2, 1, 0x8000FF00u},
                  {2, 1, 0}};
  // 5 vertices for the triangle and 6 for the box. The box swaps its last two corners (q0, q1, q3,
  // q2) because a strip has to zigzag to cover a quad.
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(t[i].x, expected[i].x) << i;
    EXPECT_EQ(t[i].y, expected[i].y) << i;
    EXPECT_EQ(t[i].color, expected[i].color) << i;
  }
  // 11 vertices make 9 strip triangles, the invisible joins included.
  EXPECT_EQ(pr.triangleCount, 9);
  // White outlines: 3 + 3 and 4 + 3 vertices, each closed.
  EXPECT_EQ(pr.lineCount, 6 + 7 - 1);
  const ColorVertex* l = LineVertices();
  // The triangle's outline takes slots 0 to 5: invisible q0, then q0, q1, q2, q0, then invisible
  // q0. That is n + 3 vertices for n corners.
  EXPECT_EQ(l[0].color, 0u);
  EXPECT_EQ(l[1].color, 0x80FFFFFFu);
  EXPECT_EQ(l[4].x, 0.0f);  // back at q0
  EXPECT_EQ(l[5].color, 0u);
}

TEST_F(PhysicsRenderTest, SolidCircleIsDiscOutlineAndRadius) {
  pr.BeginFrame();
  pr.DrawSolidCircle(b2Vec2(1, 1), 2.0f, b2Vec2(0, 1), b2Color(0, 0, 1));
  pr.EndFrame();
  // 34 fill vertices: 32 visible ones in slots 1 to 32 with an invisible one at either end.
  EXPECT_EQ(pr.triangleCount, 34 - 2);
  EXPECT_EQ(pr.lineCount, 35 + 4 - 1);
  const ColorVertex* t = TriangleVertices();
  // The fill starts on the axis and ends opposite it.
  EXPECT_NEAR(t[1].x, 1.0f, 1e-5f);
  // Centre y 1 plus radius 2 along the axis (0, 1) gives 3; the opposite point is 1 - 2 = -1.
  EXPECT_NEAR(t[1].y, 3.0f, 1e-5f);
  EXPECT_NEAR(t[32].y, -1.0f, 1e-5f);
  EXPECT_EQ(t[33].color, 0u);
  const ColorVertex* l = LineVertices();
  // The outline fills slots 0 to 34. The radius segment follows with an invisible vertex at 35,
  // its two ends at 36 and 37, and an invisible one at 38.
  EXPECT_NEAR(l[35 + 2].y, 3.0f, 1e-5f);  // the radius line's far end
}

TEST_F(PhysicsRenderTest, EachOperationNeedsRoomForAllItsVertices) {
  const b2Vec2 box[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const b2Color c(1, 1, 1);
  struct Case {
    const char* what;
    // Vertices the operation appends to the buffer under test, invisible ones included.
    int k;
    bool lines;
    std::function<void(GamePhysicsRender&)> draw;
  } cases[] = {
      {"polygon outline", 4 + 3, true, [&](GamePhysicsRender& p) { p.DrawPolygon(box, 4, c); }},
      {"solid polygon", 4 + 2, false, [&](GamePhysicsRender& p) { p.DrawSolidPolygon(box, 4, c); }},
      {"circle outline", 35, true, [&](GamePhysicsRender& p) { p.DrawCircle(b2Vec2(0, 0), 1, c); }},
      {"circle fill", 34, false, [&](GamePhysicsRender& p) { p.DrawSolidCircle(b2Vec2(0, 0), 1, b2Vec2(1, 0), c); }},
      {"segment", 4, true, [&](GamePhysicsRender& p) { p.DrawSegment(b2Vec2(0, 0), b2Vec2(1, 1), c); }},
      {"transform", 8, true, [&](GamePhysicsRender& p) { p.DrawTransform(b2Transform(b2Vec2(0, 0), b2Rot(0))); }},
      {"point", 6, false, [&](GamePhysicsRender& p) { p.DrawPoint(b2Vec2(0, 0), 4, c); }},
  };
  for (const Case& cs : cases) {
    // An operation is accepted while count + k stays below kCap. The first start ends at kCap - 1
    // and is written; the second would end exactly at kCap and is refused whole.
    for (int start : {kCap - cs.k - 1, kCap - cs.k}) {
      pr.BeginFrame();
      int& count = cs.lines ? pr.lineCount : pr.triangleCount;
      // Setting the count by hand stands for a nearly full buffer without drawing that much.
      count = start;
      cs.draw(pr);
      const bool written = start == kCap - cs.k - 1;
      EXPECT_EQ(count, written ? start + cs.k : start) << cs.what << " at " << start;
      EXPECT_LT(count, kCap) << cs.what;
      // Zeroed before EndFrame so that it does not close a frame with the made-up count.
      pr.lineCount = pr.triangleCount = 0;
      pr.EndFrame();
    }
  }
  // The transform writes eight vertices: 99993 would reach index 100000.
  for (int start : {99991, 99992, 99993}) {
    pr.BeginFrame();
    pr.lineCount = start;
    pr.DrawTransform(b2Transform(b2Vec2(0, 0), b2Rot(0)));
    // 99991 + 8 = 99999 still fits; 99992 + 8 = 100000 is already refused.
    EXPECT_EQ(pr.lineCount, start == 99991 ? kCap - 1 : start) << start;
    pr.lineCount = 0;
    pr.EndFrame();
  }
}

TEST_F(PhysicsRenderTest, NothingIsWrittenWithoutALock) {
  device->FailAll(gfx::FailOp::Lock);
  pr.BeginFrame();
  // The lock failed in BeginFrame, so this call must leave the count at zero.
  pr.DrawSegment(b2Vec2(0, 0), b2Vec2(1, 1), b2Color(1, 1, 1));
  pr.EndFrame();
  EXPECT_EQ(pr.lineCount, 0);
  GamePhysicsRender::Render();
  EXPECT_TRUE(rec->draws.empty());
}

TEST_F(PhysicsRenderTest, AWorldDrawsEverySubStepAndTheNextStepStartsOver) {
  b2World world(b2Vec2(0, -10));
  world.SetDebugDraw(&pr);
  // Shapes alone; other debug flags would add vertices and upset the counts.
  pr.SetFlags(b2Draw::e_shapeBit);
  b2BodyDef def;
  def.type = b2_dynamicBody;
  b2Body* body = world.CreateBody(&def);
  b2PolygonShape shape;
  shape.SetAsBox(1, 1);
  body->CreateFixture(&shape, 1.0f);
  // 58 units per second over 1/232 s moves the box 0.25 per sub-step.
  body->SetLinearVelocity(b2Vec2(58, 0));

  pr.BeginFrame();
  for (int i = 0; i < 4; ++i) {
    world.Step(1.0f / 232.0f, 8, 3);
    world.DebugDraw();
  }
  pr.EndFrame();
  // Four boxes (6 fill + 7 outline vertices each), moved between sub-steps.
  EXPECT_EQ(pr.triangleCount, 4 * 6 - 2);
  EXPECT_EQ(pr.lineCount, 4 * 7 - 1);
  const ColorVertex* t = TriangleVertices();
  // Each box occupies 6 fill slots, and the + 1 skips its invisible lead vertex.
  EXPECT_LT(t[1].x, t[6 + 1].x);
  // The fourth box is three sub-steps after the first: 3 * 0.25 = 0.75.
  EXPECT_LT(t[18 + 1].x - t[1].x, 1.0f);

  GamePhysicsRender::Render();
  ASSERT_EQ(rec->draws.size(), 2u);
  EXPECT_EQ(rec->draws[0].state.type, gfx::PrimitiveType::TriangleStrip);
  EXPECT_EQ(rec->draws[0].state.primitiveCount, 22);
  EXPECT_FALSE(rec->draws[0].state.lighting);
  EXPECT_EQ(rec->draws[1].state.type, gfx::PrimitiveType::LineStrip);

  pr.BeginFrame();
  world.Step(1.0f / 232.0f, 8, 3);
  world.DebugDraw();
  pr.EndFrame();
  // BeginFrame discarded the four earlier boxes; a count carried over would give 28 instead of 4.
  EXPECT_EQ(pr.triangleCount, 6 - 2);
  world.SetDebugDraw(nullptr);
}

TEST_F(PhysicsRenderTest, CountsStartAtZeroAfterTheDeviceSetUp) {
  pr.BeginFrame();
  pr.DrawSegment(b2Vec2(0, 0), b2Vec2(1, 1), b2Color(1, 1, 1));
  pr.EndFrame();
  // Makes sure there is something to reset; otherwise the zeros below would prove nothing.
  ASSERT_GT(pr.lineCount, 0);
  GamePhysicsRender::InitDeviceObjects();
  EXPECT_EQ(pr.lineCount, 0);
  EXPECT_EQ(pr.triangleCount, 0);
  rec->ClearRecords();
  GamePhysicsRender::Render();
  EXPECT_TRUE(rec->draws.empty());
}

}  // namespace
