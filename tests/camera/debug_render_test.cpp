// Debug primitives: lifetimes, pool limits, clearing and what one frame draws.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/console_variable.h"
#include "engine/render/debug_render.h"
#include "engine/render/game_render.h"
#include "tests/support/recording_backend.h"

namespace {

// Exercises the debug line and circle pools of GameDebugRender: first their counts alone, then the
// draws that Render issues from them. A primitive enters through an Add call, ages when Update
// moves the clock, and stays in its pool across Render. The pools are static and shared by the
// tests, so the base fixture empties them on both sides of a test. The derived fixture adds a
// device whose backend records draws, and the tests compare those records with what was added.
constexpr float kStep = 1.0f / 58.0f;
const Color kRed(1.0f, 0.0f, 0.0f, 0.5f);

struct DebugRenderTest : ::testing::Test {
  void SetUp() override { GameDebugRender::Clear(); }
  void TearDown() override { GameDebugRender::Clear(); }
};

TEST_F(DebugRenderTest, LifetimesAgainstTheStepClock) {
  // Each case: lifetime, kind, and whether it is still there after 0, 1 and
  // 2 further updates.
  struct Case {
    const char* what;
    float seconds;
    bool line;
    // False just for the negative line: a circle with the same lifetime takes a record and loses
    // it at the next update.
    bool added;
    bool after1;
    bool after2;
  } cases[] = {
      {"line lifetime 0 lasts until the next update", 0.0f, true, true, false, false},
      {"negative line is refused", -1.0f, true, false, false, false},
      {"negative circle is added, gone at the next update", -1.0f, false, true, false, false},
      {"circle of one step survives one update", kStep * 1.5f, false, true, true, false},
      {"line of one and a half steps", kStep * 1.5f, true, true, true, false},
  };
  for (const Case& c : cases) {
    GameDebugRender::Clear();
    // Evaluated afresh at each call, so the three expectations below see the pool as it is at that
    // moment.
    const auto count = [&] { return c.line ? GameDebugRender::GetLineCount() : GameDebugRender::GetCircleCount(); };
    if (c.line) {
      GameDebugRender::AddLine({0, 0}, {1, 1}, c.seconds, kRed);
    } else {
      GameDebugRender::AddCircle({0, 0}, 2.0f, c.seconds, kRed);
    }
    EXPECT_EQ(count(), c.added ? 1 : 0) << c.what;
    // A lifetime of 1.5 steps outlives this update (clock at 1 step) and ends at the next (2
    // steps). The half step keeps the case away from equality, where rounding would decide the
    // result.
    GameDebugRender::Update(kStep);
    EXPECT_EQ(count(), c.after1 ? 1 : 0) << c.what;
    GameDebugRender::Update(kStep);
    EXPECT_EQ(count(), c.after2 ? 1 : 0) << c.what;
  }
}

TEST_F(DebugRenderTest, AnExpiryEqualToTheClockStays) {
  // With a 0.5 s step the sums are exact: expiry 1.0 equals the clock after
  // two updates and is removed only at the third.
  GameDebugRender::AddLine({0, 0}, {1, 0}, 0.5f + 0.5f, kRed);
  // Taken as a base because the static clock may already have advanced; the check below then holds
  // for whatever value it starts from.
  const double start = GameDebugRender::GetClock();
  GameDebugRender::Update(0.5f);
  GameDebugRender::Update(0.5f);
  ASSERT_EQ(GameDebugRender::GetClock(), start + 1.0);
  EXPECT_EQ(GameDebugRender::GetLineCount(), 1);
  GameDebugRender::Update(0.5f);
  EXPECT_EQ(GameDebugRender::GetLineCount(), 0);
}

TEST_F(DebugRenderTest, FullPoolDropsAndRecoversAfterExpiry) {
  // Zero lifetimes let a single update empty the full pool again.
  for (int i = 0; i < GameDebugRender::kMaxLines; ++i) GameDebugRender::AddLine({0, 0}, {1, 0}, 0.0f, kRed);
  GameDebugRender::AddLine({5, 5}, {6, 6}, 10.0f, kRed);  // the 10001st
  EXPECT_EQ(GameDebugRender::GetLineCount(), GameDebugRender::kMaxLines);
  GameDebugRender::Update(kStep);
  EXPECT_EQ(GameDebugRender::GetLineCount(), 0);  // the long one never got in
  GameDebugRender::AddLine({5, 5}, {6, 6}, 10.0f, kRed);
  EXPECT_EQ(GameDebugRender::GetLineCount(), 1);

  // Circles have a limit of their own: the line still in its pool takes no room from them, and the
  // five surplus circles are dropped.
  for (int i = 0; i < GameDebugRender::kMaxCircles + 5; ++i) GameDebugRender::AddCircle({0, 0}, 1.0f, 5.0f, kRed);
  EXPECT_EQ(GameDebugRender::GetCircleCount(), GameDebugRender::kMaxCircles);
}

TEST_F(DebugRenderTest, ClearCommandFreesEveryRecord) {
  for (int i = 0; i < GameDebugRender::kMaxLines; ++i) GameDebugRender::AddLine({0, 0}, {1, 0}, 100.0f, kRed);
  GameDebugRender::AddCircle({0, 0}, 1.0f, 100.0f, kRed);
  // No Update runs in this test and the lifetimes are 100 s, so nothing but the command can empty
  // the pools.
  ASSERT_TRUE(ConsoleVariableTable::GetInstance().ExecuteLine("clearDebugPrimitives"));
  EXPECT_EQ(GameDebugRender::GetLineCount(), 0);
  EXPECT_EQ(GameDebugRender::GetCircleCount(), 0);
  // Filling up again shows that the records themselves came back. If clearing reset the count but
  // lost records, this would stop short of kMaxLines.
  for (int i = 0; i < GameDebugRender::kMaxLines; ++i) GameDebugRender::AddLine({0, 0}, {1, 0}, 100.0f, kRed);
  EXPECT_EQ(GameDebugRender::GetLineCount(), GameDebugRender::kMaxLines);
}

struct DebugRenderDrawTest : DebugRenderTest {
  // Borrowed: the device takes ownership in SetUp, so the pointer is valid until device.reset().
  RecordingBackend* rec = nullptr;
  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;

  void SetUp() override {
    DebugRenderTest::SetUp();
    rec = new RecordingBackend;
    device = std::make_unique<gfx::Device>(std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64);
    // Global angle convention; the circle-lines test relies on it when it expects point 0 along
    // +x.
    TarvikMath::angleFromXAxis = true;
    render = std::make_unique<GameRender>(device.get());
    render->InitDeviceObjects();
    g_render = render.get();
    GameDebugRender::InitDeviceObjects();
    rec->ClearRecords();
  }
  // Reverse order of SetUp: the debug objects go while the device still exists, and g_render is
  // cleared before the object it points to is destroyed.
  void TearDown() override {
    GameDebugRender::ReleaseDeviceObjects();
    g_render = nullptr;
    render.reset();
    device.reset();
    DebugRenderTest::TearDown();
  }
};

TEST_F(DebugRenderDrawTest, CirclesAreLitDiscsAndLinesOneUnlitList) {
  GameDebugRender::AddCircle({3, 4}, 2.0f, 1.0f, Color(0, 1, 0, 1));
  GameDebugRender::AddLine({0, 0}, {10, 0}, 1.0f, Color(1, 0, 0, 0.5f));
  GameDebugRender::AddLine({0, 1}, {10, 1}, 1.0f, Color(0, 0, 1, 1));
  GameDebugRender::Render();
  // One draw for the circle and one shared by both lines.
  ASSERT_EQ(rec->draws.size(), 2u);

  const auto& disc = rec->draws[0];
  EXPECT_EQ(disc.state.type, gfx::PrimitiveType::TriangleFan);
  EXPECT_EQ(disc.state.primitiveCount, 10);
  EXPECT_TRUE(disc.state.lighting);
  // Just the sum is fixed, so the colour may be split between emissive and ambient in any
  // proportion.
  EXPECT_FLOAT_EQ(disc.state.material.emissive.g + disc.state.material.ambient.g, 1.0f);
  // Radius and centre arrive through the world matrix: scale 2 on the diagonal, translation (3, 4)
  // in the last row.
  EXPECT_FLOAT_EQ(disc.state.world.m[0][0], 2.0f);
  EXPECT_FLOAT_EQ(disc.state.world.m[3][0], 3.0f);
  EXPECT_FLOAT_EQ(disc.state.world.m[3][1], 4.0f);

  const auto& lines = rec->draws[1];
  EXPECT_EQ(lines.state.type, gfx::PrimitiveType::LineList);
  EXPECT_EQ(lines.state.primitiveCount, 2);
  EXPECT_FALSE(lines.state.lighting);
  // The line vertices already hold world coordinates, so a matrix other than identity would move
  // them twice.
  EXPECT_EQ(lines.state.world, gfx::Mat4::Identity());
  EXPECT_EQ(lines.ColorVertexAt(0).color, 0x80FF0000u);  // 0.5 packs to 128
  // Line n owns vertices 2n and 2n + 1, so vertex 3 is the far end of the second line.
  EXPECT_EQ(lines.ColorVertexAt(3).color, 0xFF0000FFu);
  EXPECT_FLOAT_EQ(lines.ColorVertexAt(1).x, 10.0f);
  EXPECT_FLOAT_EQ(lines.ColorVertexAt(2).y, 1.0f);
}

TEST_F(DebugRenderDrawTest, CircleLinesCloseAndAFailedLockDrawsNoLines) {
  GameDebugRender::AddCircleLines(kRed, {1, 1}, 5.0f, 0.0f);
  ASSERT_EQ(GameDebugRender::GetLineCount(), 24);
  GameDebugRender::Render();
  ASSERT_EQ(rec->draws.size(), 1u);
  const auto& d = rec->draws[0];
  ASSERT_EQ(d.state.primitiveCount, 24);
  for (int k = 0; k < 24; ++k) {
    const auto& end = d.ColorVertexAt(2 * k + 1);
    // The modulo closes the ring: for k = 23 the end vertex 47 is compared with vertex 48 % 48 =
    // 0.
    const auto& nextStart = d.ColorVertexAt((2 * k + 2) % 48);
    EXPECT_FLOAT_EQ(end.x, nextStart.x) << k;
    EXPECT_FLOAT_EQ(end.y, nextStart.y) << k;
    const auto& start = d.ColorVertexAt(2 * k);
    EXPECT_NEAR((start.x - 1) * (start.x - 1) + (start.y - 1) * (start.y - 1), 25.0f, 1e-3f);
  }
  EXPECT_FLOAT_EQ(d.ColorVertexAt(0).x, 6.0f);  // point 0 along +x

  rec->ClearRecords();
  // Just the next lock fails. The lines have lifetime 0 but no Update runs, so they are still
  // pooled for the Render after it.
  device->FailNth(gfx::FailOp::Lock, 1);
  GameDebugRender::Render();
  EXPECT_TRUE(rec->draws.empty());
  EXPECT_EQ(GameDebugRender::GetRenderedLineCount(), 0);
  GameDebugRender::Render();  // drawn again the next frame
  EXPECT_EQ(rec->draws.size(), 1u);
}

TEST_F(DebugRenderDrawTest, PrimitivesAddedWithoutADeviceAreDrawnOnceItIsBack) {
  GameDebugRender::ReleaseDeviceObjects();
  GameDebugRender::AddLine({0, 0}, {1, 0}, 1.0f, kRed);
  GameDebugRender::Render();
  EXPECT_TRUE(rec->draws.empty());
  // Ageing goes on without a device; one step of 1/58 s leaves most of the 1 s lifetime.
  GameDebugRender::Update(kStep);
  GameDebugRender::InitDeviceObjects();
  GameDebugRender::Render();
  EXPECT_EQ(rec->draws.size(), 1u);
}

}  // namespace
