// The device's state shadow, handles, draws and failure paths, over the
// recording backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>

#include "platform/gfx/device.h"
#include "platform/gfx/ffp.h"
#include "tests/support/recording_backend.h"

namespace {

using gfx::RenderState;
using gfx::SamplerState;
using gfx::TextureStageState;

// The device takes ownership of the backend and rec stays a plain pointer into it, so it is valid
// as long as the device lives. Members are initialised in declaration order, so rec must stay
// above device. The back buffer is 64 x 32, the size that the viewport checks below expect.
struct DeviceFixture : ::testing::Test {
  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 64, 32};

  // The tests provoke misuse and then read MisuseCount, so a misuse must be counted here and must
  // not end the process.
  void SetUp() override { device.SetAbortOnMisuse(false); }

  // The corners run top left, top right, bottom left, bottom right, the order a strip of two
  // triangles needs. Tests address them by index: vertex 1 has u 1 and v 0, vertex 2 has u 0 and v
  // 1. Changing the order breaks the range and recorder tests.
  gfx::VertexBuffer UnitQuadBuffer() {
    const gfx::UnitVertex v[4] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
    return device.CreateVertexBuffer(sizeof(v), gfx::kFvfUnitVertex, gfx::Usage::Static, v);
  }
  // The stride is derived from the vertex format, so the stream and the format can't disagree. A
  // buffer of another layout has to pass its own fvf.
  void Bind(gfx::VertexBuffer vb, uint32_t fvf = gfx::kFvfUnitVertex) {
    device.SetStreamSource(vb, gfx::StrideOf(fvf));
    device.SetFvf(fvf);
  }
};

// The state expected both on a new device and after a reset. It reads through the getters, so it
// checks the device's shadow and not what a draw hands to the backend.
void ExpectFrameState(const gfx::Device& d) {
  EXPECT_EQ(d.GetRenderState(RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(d.GetRenderState(RenderState::SrcBlend), gfx::kBlendSrcAlpha);
  EXPECT_EQ(d.GetRenderState(RenderState::DestBlend), gfx::kBlendInvSrcAlpha);
  EXPECT_EQ(d.GetRenderState(RenderState::Lighting), 1u);
  EXPECT_EQ(d.GetRenderState(RenderState::Ambient), 0x00FFFFFFu);
  EXPECT_EQ(d.GetRenderState(RenderState::CullMode), gfx::kCullNone);
  EXPECT_EQ(d.GetRenderState(RenderState::ZEnable), 0u);
  EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::ColorOp), gfx::kTopModulate);
  EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::ColorArg1), gfx::kTaTexture);
  EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::ColorArg2), gfx::kTaDiffuse);
  EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::AlphaOp), gfx::kTopModulate);
  EXPECT_EQ(d.GetTextureStageState(1, TextureStageState::ColorOp), gfx::kTopDisable);
  // Samplers 0 and 1 start out linear and wrapping, while sampler 2, checked after the loop, keeps
  // point filtering and no mip filter.
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(d.GetSamplerState(s, SamplerState::MinFilter), gfx::kFilterLinear);
    EXPECT_EQ(d.GetSamplerState(s, SamplerState::MipFilter), gfx::kFilterLinear);
    EXPECT_EQ(d.GetSamplerState(s, SamplerState::AddressU), gfx::kAddressWrap);
  }
  EXPECT_EQ(d.GetSamplerState(2, SamplerState::MinFilter), gfx::kFilterPoint);
  EXPECT_EQ(d.GetSamplerState(2, SamplerState::MipFilter), gfx::kFilterNone);
  EXPECT_EQ(d.GetRenderTarget(0), d.GetBackBuffer());
  EXPECT_EQ(d.GetTransform(gfx::TransformType::World), gfx::Mat4::Identity());
  EXPECT_FALSE(d.GetTexture(0));
  EXPECT_FALSE(d.GetPixelShader());
}

TEST_F(DeviceFixture, CreationAndResetHoldTheFrameState) {
  ExpectFrameState(device);
  EXPECT_EQ(device.GetViewport(), (gfx::Viewport{0, 0, 64, 32}));

  const gfx::Target backBuffer = device.GetBackBuffer();
  const gfx::Target rt = device.CreateRenderTarget(8, 8);
  // Ambient, blending, sampler 0, stage 1 and the render target all leave the values that
  // ExpectFrameState checks, so a reset that skipped one of them would fail there.
  device.SetRenderState(RenderState::Ambient, 0);
  device.SetRenderState(RenderState::AlphaBlendEnable, 0);
  device.SetSamplerState(0, SamplerState::MinFilter, gfx::kFilterPoint);
  device.SetTextureStageState(1, TextureStageState::ColorOp, gfx::kTopSelectArg1);
  device.SetRenderTarget(0, rt);
  device.SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(1, 2, 3));
  // The scene is left open on purpose: the reset has to end it, and InScene must read false
  // afterwards.
  ASSERT_TRUE(device.BeginScene());

  device.Reset(100, 50);
  ExpectFrameState(device);
  EXPECT_FALSE(device.InScene());
  EXPECT_EQ(device.GetBackBuffer(), backBuffer);  // permanent handle
  EXPECT_EQ(device.GetViewport(), (gfx::Viewport{0, 0, 100, 50}));
  int w = 0, h = 0;
  device.GetTargetSize(backBuffer, &w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  device.GetTargetSize(rt, &w, &h);  // resources survive a reset
  EXPECT_EQ(w, 8);
  // Resetting with an open scene and another target bound is an allowed use and counts as no
  // misuse.
  EXPECT_EQ(device.MisuseCount(), 0);
}

TEST_F(DeviceFixture, GettersAnswerExactlyWhatWasSet) {
  // All 32 bits must come back, including the top byte, even though the lighting in
  // FfpEvaluateTest ignores that byte.
  for (uint32_t ambient : {0x00FFFFFFu, 0xFFFFFFFFu, 0u, 0x12345678u}) {
    device.SetRenderState(RenderState::Ambient, ambient);
    EXPECT_EQ(device.GetRenderState(RenderState::Ambient), ambient);
  }
  device.SetRenderState(RenderState::DestBlend, gfx::kBlendOne);
  EXPECT_EQ(device.GetRenderState(RenderState::DestBlend), gfx::kBlendOne);
  // The scale comes first and the offset second. Their y values differ (0.25 and 0.75), so swapped
  // arguments would show.
  device.SetTextureTransform(1, {0.5f, 0.25f}, {0.5f, 0.75f});
  EXPECT_EQ(device.GetTextureTransformScale(1).y, 0.25f);
  EXPECT_EQ(device.GetTextureTransformOffset(1).y, 0.75f);
  const gfx::Mat4 p = gfx::Mat4::OrthoLH(320, 180, 1, 1000);
  device.SetTransform(gfx::TransformType::Projection, p);
  // An orthographic scale is 2 / width and 2 / height. Exact comparison works because the expected
  // value is the same single float division.
  EXPECT_EQ(device.GetTransform(gfx::TransformType::Projection).m[0][0], 2.0f / 320.0f);
  EXPECT_EQ(device.GetTransform(gfx::TransformType::Projection).m[1][1], 2.0f / 180.0f);
  gfx::Material m;
  m.ambient = {0.1f, 0.2f, 0.3f, 1};
  m.diffuse.a = 0.5f;
  device.SetMaterial(m);
  EXPECT_EQ(device.GetMaterial(), m);
  EXPECT_EQ(device.MisuseCount(), 0);
}

// A state the device does not support has to be reported at the call that sets it. All cases share
// one device and the count keeps growing, so each compares with the count just before its own call
// and expects exactly one more.
TEST_F(DeviceFixture, UnsupportedStatesAreMisuse) {
  struct Case {
    const char* what;
    std::function<void(gfx::Device&)> set;
  };
  // The last case passes the back buffer, a valid handle, so what is refused there is the target
  // index 1.
  const Case cases[] = {
      {"destination alpha", [](gfx::Device& d) { d.SetRenderState(RenderState::SrcBlend, gfx::kBlendDestAlpha); }},
      {"depth test", [](gfx::Device& d) { d.SetRenderState(RenderState::ZEnable, 1); }},
      {"culling", [](gfx::Device& d) { d.SetRenderState(RenderState::CullMode, gfx::kCullCCW); }},
      {"texture op", [](gfx::Device& d) { d.SetTextureStageState(0, TextureStageState::ColorOp, 7); }},
      {"second coordinate set", [](gfx::Device& d) { d.SetTextureStageState(1, TextureStageState::TexCoordIndex, 1); }},
      {"vertex format", [](gfx::Device& d) { d.SetFvf(0x142); }},
      {"render target 1", [](gfx::Device& d) { d.SetRenderTarget(1, d.GetBackBuffer()); }},
  };
  for (const Case& c : cases) {
    const int before = device.MisuseCount();
    c.set(device);
    EXPECT_EQ(device.MisuseCount(), before + 1) << c.what;
  }
}

// Binding a target sets the viewport to its full size. A refused bind returns false, counts one
// misuse and leaves the earlier target bound.
TEST_F(DeviceFixture, RenderTargetsSetTheViewportAndRefuseBadHandles) {
  const gfx::Target big = device.CreateRenderTarget(64, 64);
  const gfx::Target small = device.CreateRenderTarget(16, 8);
  ASSERT_TRUE(big && small);
  EXPECT_TRUE(device.SetRenderTarget(0, big));
  EXPECT_EQ(device.GetViewport(), (gfx::Viewport{0, 0, 64, 64}));
  EXPECT_TRUE(device.SetRenderTarget(0, small));
  EXPECT_EQ(device.GetViewport(), (gfx::Viewport{0, 0, 16, 8}));

  EXPECT_FALSE(device.SetRenderTarget(0, gfx::Target{}));
  EXPECT_EQ(device.GetRenderTarget(0), small);
  // The released target is not the bound one, so this alone changes no binding. The handle is dead
  // from here on, and binding it is the second of the two misuses counted below.
  device.ReleaseRenderTarget(big);
  EXPECT_FALSE(device.SetRenderTarget(0, big));
  EXPECT_EQ(device.GetRenderTarget(0), small);
  EXPECT_EQ(device.MisuseCount(), 2);

  EXPECT_TRUE(device.SetRenderTarget(0, device.GetBackBuffer()));
  EXPECT_EQ(device.GetViewport(), (gfx::Viewport{0, 0, 64, 32}));
}

// The viewport and the scissor take rectangles of the bound target by the
// same rule, and binding a target resets both.
TEST_F(DeviceFixture, ViewportsAndScissorsLieInsideTheTargetOrAreRefused) {
  // Pointers to the setter and getter let the viewport and the scissor run through the same
  // checks. They differ in what a bind leaves behind: the viewport becomes the whole target, the
  // scissor becomes the empty rectangle that stands for no scissor.
  struct Case {
    const char* name;
    bool (gfx::Device::*set)(const gfx::Viewport&);
    gfx::Viewport (gfx::Device::*get)() const;
    gfx::Viewport afterBind;  // what binding the back buffer leaves
  };
  const Case cases[] = {
      {"viewport", &gfx::Device::SetViewport, &gfx::Device::GetViewport, {0, 0, 64, 32}},
      {"scissor", &gfx::Device::SetScissor, &gfx::Device::GetScissor, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gfx::Target target = device.CreateRenderTarget(16, 8);
    ASSERT_TRUE(device.SetRenderTarget(0, target));
    // Edges may touch the target's border: 8 + 8 = 16 and 4 + 4 = 8 on a 16 x 8 target.
    EXPECT_TRUE((device.*c.set)(gfx::Viewport{8, 4, 8, 4}));  // the bottom-right corner exactly
    EXPECT_EQ((device.*c.get)(), (gfx::Viewport{8, 4, 8, 4}));
    // Each rectangle breaks one rule: 9 + 8 = 17 passes the right edge, 5 + 4 = 9 passes the
    // bottom, then come a negative x, a negative y, zero width, zero height, and a size one too
    // wide or one too high.
    const gfx::Viewport refused[] = {{9, 4, 8, 4}, {8, 5, 8, 4}, {-1, 0, 4, 4}, {0, -1, 4, 4}, {0, 0, 0, 4},
                                     {0, 0, 4, 0}, {0, 0, 17, 8}, {0, 0, 16, 9}};
    for (const gfx::Viewport& v : refused) {
      SCOPED_TRACE(testing::Message() << v.x << ", " << v.y << ", " << v.width << " x " << v.height);
      const int before = device.MisuseCount();
      // A refused rectangle must not be clamped or partly applied: the getter still gives the last
      // accepted one.
      EXPECT_FALSE((device.*c.set)(v));
      EXPECT_EQ(device.MisuseCount(), before + 1);
      EXPECT_EQ((device.*c.get)(), (gfx::Viewport{8, 4, 8, 4}));
    }
    // Binding a target takes the whole target again.
    (device.*c.set)(gfx::Viewport{2, 1, 4, 3});
    device.SetRenderTarget(0, device.GetBackBuffer());
    EXPECT_EQ((device.*c.get)(), c.afterBind);
    // Released after the back buffer has been bound, so the target is no longer in use when it
    // goes.
    device.ReleaseRenderTarget(target);
  }
}

// A draw carries the scissor to the backend beside its viewport, until the
// scissor is removed.
TEST_F(DeviceFixture, DrawsCarryTheScissor) {
  const gfx::Target target = device.CreateRenderTarget(16, 8);
  ASSERT_TRUE(device.SetRenderTarget(0, target));
  Bind(UnitQuadBuffer());
  ASSERT_TRUE(device.SetScissor(gfx::Viewport{2, 1, 4, 3}));
  device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
  device.RemoveScissor();
  device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
  // Both draws are inspected after the scissor is gone, so the record must hold a copy of the
  // state at the time of each draw.
  ASSERT_EQ(rec->draws.size(), 2u);
  EXPECT_EQ(rec->draws[0].state.scissor, (gfx::Viewport{2, 1, 4, 3}));
  EXPECT_EQ(rec->draws[0].state.viewport, (gfx::Viewport{0, 0, 16, 8}));
  EXPECT_EQ(rec->draws[1].state.scissor, gfx::Viewport{});
}

// A quad held back under a scissor (queued sprites) is drawn by whichever
// state call ends its batch, under the scissor it was queued with.
TEST_F(DeviceFixture, AHeldBackDrawKeepsTheScissorItWasQueuedUnder) {
  // endBatch is the state call that must flush the waiting quad first. scissorAfter is what the
  // device holds once that call has taken effect.
  struct Case {
    const char* name;
    std::function<void(gfx::Device&)> endBatch;
    gfx::Viewport scissorAfter;
  };
  // The viewport case keeps {2, 1, 4, 3}, because setting a viewport ends the batch but does not
  // touch the scissor.
  const Case cases[] = {
      {"another scissor", [](gfx::Device& d) { d.SetScissor(gfx::Viewport{8, 2, 4, 4}); }, {8, 2, 4, 4}},
      {"a viewport", [](gfx::Device& d) { d.SetViewport(gfx::Viewport{0, 0, 8, 4}); }, {2, 1, 4, 3}},
      {"the scissor removed", [](gfx::Device& d) { d.RemoveScissor(); }, {}},
  };
  const gfx::Target target = device.CreateRenderTarget(16, 8);
  Bind(UnitQuadBuffer());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Binding again resets the viewport and the scissor. Without it the 8 x 4 viewport from the
    // second case would still be set in the third, and the check for the full 16 x 8 would fail.
    ASSERT_TRUE(device.SetRenderTarget(0, target));
    ASSERT_TRUE(device.SetScissor(gfx::Viewport{2, 1, 4, 3}));
    rec->draws.clear();
    // The device keeps the callback and its pointer and runs them before it changes the state. The
    // callback itself draws on the same device, so the work must not start again from inside that
    // draw; the check for exactly one draw covers this.
    device.SetPendingWork(
        [](void* d) { static_cast<gfx::Device*>(d)->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2); },
        &device);
    c.endBatch(device);
    ASSERT_EQ(rec->draws.size(), 1u) << "the held-back quad was not drawn once";
    EXPECT_EQ(rec->draws[0].state.scissor, (gfx::Viewport{2, 1, 4, 3}));
    EXPECT_EQ(rec->draws[0].state.viewport, (gfx::Viewport{0, 0, 16, 8}));
    EXPECT_EQ(device.GetScissor(), c.scissorAfter);
  }
}

TEST_F(DeviceFixture, TargetSizeLimitsAndFailures) {
  // The limit is lowered in the backend before any target is made. It is inclusive: 256 passes and
  // 257 fails. A failed creation gives back an empty handle, which tests as false.
  rec->maxTextureSize = 256;
  EXPECT_FALSE(device.CreateRenderTarget(0, 8));
  EXPECT_FALSE(device.CreateRenderTarget(8, -1));
  EXPECT_FALSE(device.CreateRenderTarget(257, 8));
  EXPECT_TRUE(device.CreateRenderTarget(256, 256));
}

// The device refuses an unmatched begin or end itself. The backend sees one begin and no scene
// error, so the bad calls never reach it.
TEST_F(DeviceFixture, ScenesDoNotNest) {
  EXPECT_TRUE(device.BeginScene());
  EXPECT_FALSE(device.BeginScene());
  EXPECT_TRUE(device.EndScene());
  EXPECT_FALSE(device.EndScene());
  EXPECT_EQ(rec->sceneErrors, 0);
  EXPECT_EQ(rec->scenesBegun, 1);
}

TEST_F(DeviceFixture, ClearTakesThePackedColourOfTheWholeCurrentTarget) {
  const gfx::Target rt = device.CreateRenderTarget(8, 4);
  device.SetRenderTarget(0, rt);
  // Colour and depth are asked for together, yet one clear is recorded, with the packed colour
  // unchanged.
  device.Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF1A1A1Au);
  ASSERT_EQ(rec->clears.size(), 1u);
  EXPECT_EQ(rec->clears[0].argb, 0xFF1A1A1Au);
  // In the records target 0 is the back buffer, and a created target has a nonzero id.
  EXPECT_NE(rec->clears[0].target, 0u);
  device.SetRenderTarget(0, device.GetBackBuffer());
  device.Clear(gfx::kClearTarget, 0xFF000000u);
  EXPECT_EQ(rec->clears[1].target, 0u);
}

// The hook and the swap append to one string, so the comparison proves both the order and that
// each ran once.
TEST_F(DeviceFixture, PresentRunsTheHookBeforeTheSwap) {
  std::string order;
  device.SetPrePresentHook([&] { order += "hook "; });
  device.SetPresentFunction([&] { order += "swap"; });
  device.Present();
  EXPECT_EQ(order, "hook swap");
}

TEST_F(DeviceFixture, ReleasedHandlesAreInvalidAndSampleWhite) {
  // Red, so that the white sampled further down can come neither from the released texture nor
  // from the new one in the reused slot.
  const unsigned char red[4] = {255, 0, 0, 255};
  const gfx::Texture t = device.CreateTexture(1, 1, red);
  ASSERT_TRUE(t);
  device.ReleaseTexture(t);
  // The slot is reused with a new generation: the old handle stays dead.
  const gfx::Texture again = device.CreateTexture(1, 1, red);
  ASSERT_TRUE(again);
  EXPECT_NE(again, t);
  device.SetTexture(0, t);
  // Setting a dead handle counts as misuse and leaves stage 0 empty, not bound to the slot's new
  // texture.
  EXPECT_EQ(device.MisuseCount(), 1);
  EXPECT_FALSE(device.GetTexture(0));

  const gfx::VertexBuffer vb = UnitQuadBuffer();
  Bind(vb);
  device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
  ASSERT_EQ(rec->draws.size(), 1u);
  // A stage without a texture still gets a real one in the backend: a single white texel, which
  // leaves the other factor unchanged when modulated.
  const RecordingBackend::TextureInfo* sampled = rec->Texture(rec->draws[0].state.textures[0]);
  ASSERT_NE(sampled, nullptr);
  EXPECT_EQ(sampled->rgba, (std::vector<unsigned char>{255, 255, 255, 255}));

  device.ReleaseTexture(t);  // double release
  EXPECT_EQ(device.MisuseCount(), 2);
  // The built-in white texture belongs to the device, so releasing it from outside is refused like
  // the double release above.
  device.ReleaseTexture(device.WhiteTexture());
  EXPECT_EQ(device.MisuseCount(), 3);
}

TEST_F(DeviceFixture, PrimitiveCountsAndRanges) {
  struct Case {
    gfx::PrimitiveType type;
    int prims;
    int vertices;
  };
  // For n primitives a triangle strip or fan takes n + 2 vertices, a triangle list 3n, a line
  // strip n + 1 and a line list 2n. A count of zero or less gives 0, so a strip of -1 is 0 and not
  // 1.
  const Case cases[] = {{gfx::PrimitiveType::TriangleStrip, 3, 5}, {gfx::PrimitiveType::TriangleFan, 10, 12},
                        {gfx::PrimitiveType::TriangleList, 2, 6},  {gfx::PrimitiveType::LineStrip, 4, 5},
                        {gfx::PrimitiveType::LineList, 3, 6},      {gfx::PrimitiveType::LineList, 0, 0},
                        {gfx::PrimitiveType::TriangleStrip, -1, 0}};
  for (const Case& c : cases) EXPECT_EQ(gfx::VertexCountFor(c.type, c.prims), c.vertices);

  const gfx::VertexBuffer vb = UnitQuadBuffer();  // 4 vertices
  Bind(vb);
  // Drawing nothing is allowed: a count of zero or less is dropped without a misuse, unlike a
  // range that runs past the buffer.
  device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 0);
  device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, -3);
  EXPECT_TRUE(rec->draws.empty());
  EXPECT_EQ(device.MisuseCount(), 0);
  device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 3);  // needs 5 vertices
  device.DrawPrimitive(gfx::PrimitiveType::LineStrip, 2, 2);      // vertices 2..4
  EXPECT_TRUE(rec->draws.empty());
  EXPECT_EQ(device.MisuseCount(), 2);
  // The largest range that fits from vertex 2: one line uses vertices 2 and 3, the last of the
  // buffer.
  device.DrawPrimitive(gfx::PrimitiveType::LineStrip, 2, 1);
  ASSERT_EQ(rec->draws.size(), 1u);
  EXPECT_EQ(rec->draws[0].VertexCount(), 2);
  EXPECT_EQ(rec->draws[0].UnitVertexAt(0).v, 1.0f);  // vertex 2 of the quad
}

// A capped recorder (benchmarks) keeps its lists short over any number of
// frames, and the draws it keeps are the latest, with their vertices.
TEST_F(DeviceFixture, CappedRecordsStayBoundedAndKeepTheLatestDraws) {
  rec->recordCap = 3;
  const gfx::VertexBuffer vb = UnitQuadBuffer();
  Bind(vb);
  for (int frame = 0; frame <= 10; ++frame) {
    device.BeginScene();
    // The frame number sits in the low byte of the colour, so the last clear can be recognised:
    // frame 10 gives 0xFF00000A.
    device.Clear(gfx::kClearTarget, 0xFF000000u | static_cast<uint32_t>(frame));
    // The start goes 0, 1, 2 and round again, so the line's second vertex is at most 3 and stays
    // within the quad.
    device.DrawPrimitive(gfx::PrimitiveType::LineStrip, frame % 3, 1);
    device.EndScene();
    ASSERT_LE(rec->draws.size(), 3u);
    ASSERT_LE(rec->clears.size(), 3u);
  }
  ASSERT_FALSE(rec->draws.empty());
  // The last frame drew from vertex 10 % 3 = 1, the quad's top right.
  EXPECT_EQ(rec->draws.back().UnitVertexAt(0).u, 1.0f);
  EXPECT_EQ(rec->draws.back().UnitVertexAt(0).v, 0.0f);
  EXPECT_EQ(rec->clears.back().argb, 0xFF00000Au);
  // Frames 0 to 10 make 11 draws. The cap trims the recorder's lists, not the device's own
  // counter.
  EXPECT_EQ(device.DrawCallCount(), 11) << "the device counts every draw";
}

TEST_F(DeviceFixture, DynamicBuffersLockIntoAPoisonedStagingCopy) {
  // Room for 10 vertices of 16 bytes each, with no initial data.
  const gfx::VertexBuffer vb = device.CreateVertexBuffer(16 * 10, gfx::kFvfColorVertex, gfx::Usage::Dynamic);
  ASSERT_TRUE(vb);
  auto* v = static_cast<gfx::ColorVertex*>(device.Lock(vb));
  ASSERT_NE(v, nullptr);
#ifndef NDEBUG
  // Byte 100 lies in vertex 6, which nothing has written yet. In debug builds a lock fills the
  // staging copy with 0xCD, so vertices a caller forgets to write stand out.
  EXPECT_EQ(device.BufferData(vb)[100], 0xCD);
#endif
  v[0] = {0, 0, 0, 0xFFFF0000u};
  v[1] = {1, 0, 0, 0xFF00FF00u};
  // The byte count limits the upload to what was written: 2 x 16 = 32 bytes out of 160.
  device.Unlock(vb, 2 * sizeof(gfx::ColorVertex));
  EXPECT_EQ(rec->lastUploadBytes, 32u);
  // Asking for a lock without flags is refused with a null pointer and a misuse, while the default
  // flags above succeed.
  EXPECT_EQ(device.Lock(vb, gfx::LockFlags::None), nullptr);
  EXPECT_EQ(device.MisuseCount(), 1);

  Bind(vb, gfx::kFvfColorVertex);
  device.DrawPrimitive(gfx::PrimitiveType::LineStrip, 0, 1);
  ASSERT_EQ(rec->draws.size(), 1u);
  EXPECT_EQ(rec->draws[0].ColorVertexAt(1).color, 0xFF00FF00u);
}

TEST_F(DeviceFixture, InjectedFailuresLookLikeRealOnes) {
  const unsigned char px[4] = {1, 2, 3, 4};
  // The count starts when the failure is armed: the first call works, the second fails, and the
  // third works again without any clearing.
  device.FailNth(gfx::FailOp::CreateTexture, 2);
  EXPECT_TRUE(device.CreateTexture(1, 1, px));
  EXPECT_FALSE(device.CreateTexture(1, 1, px));
  EXPECT_TRUE(device.CreateTexture(1, 1, px));

  // FailAll holds for every later call of that kind until ClearFailures, which lifts both of the
  // kinds armed here.
  device.FailAll(gfx::FailOp::CreateRenderTarget);
  EXPECT_FALSE(device.CreateRenderTarget(4, 4));
  EXPECT_FALSE(device.CreateRenderTarget(4, 4));
  device.FailAll(gfx::FailOp::CreateVertexBuffer);
  EXPECT_FALSE(device.CreateVertexBuffer(64, gfx::kFvfColorVertex, gfx::Usage::Dynamic));
  device.ClearFailures();
  EXPECT_TRUE(device.CreateRenderTarget(4, 4));
  const gfx::VertexBuffer vb = device.CreateVertexBuffer(64, gfx::kFvfColorVertex, gfx::Usage::Dynamic);
  ASSERT_TRUE(vb);

  device.FailNth(gfx::FailOp::Lock, 1);
  EXPECT_EQ(device.Lock(vb), nullptr);
  // This lock succeeds and stays open, so the unlock after it is needed.
  EXPECT_NE(device.Lock(vb), nullptr);
  device.Unlock(vb);

  device.FailAll(gfx::FailOp::SaveImage);
  EXPECT_FALSE(device.SaveImage(device.GetBackBuffer(), "never_written.png", gfx::ImageFormat::Png));
  EXPECT_FALSE(std::filesystem::exists("never_written.png"));
  device.FailAll(gfx::FailOp::LoadPixelShader);
  gfx::PixelShader ps;
  gfx::ConstantTable ct;
  // The failure is injected, so the shader handle must stay empty just as after a source that does
  // not compile.
  EXPECT_FALSE(device.CreatePixelShader("vec4 ps_main() { return vec4(1.0); }", &ps, &ct));
  EXPECT_FALSE(ps);
  // A failed resource is a condition the caller has to handle, not a wrong call, so the misuse
  // count stays at zero.
  EXPECT_EQ(device.MisuseCount(), 0);
  // The failed creation counts as a call too. The device's own white and black textures do not
  // show in the number.
  EXPECT_EQ(device.CallCount(gfx::FailOp::CreateTexture), 3);
}

TEST_F(DeviceFixture, LiveCountsReturnToTheBaseline) {
  const int baseTextures = device.LiveCount(gfx::ResourceKind::Texture);
  EXPECT_EQ(baseTextures, 2);  // the white and black textures
  const unsigned char px[4] = {};
  // Several rounds, so that a leak in any one of them would add up in the final counts.
  for (int cycle = 0; cycle < 3; ++cycle) {
    const gfx::Texture t = device.CreateTexture(1, 1, px);
    const gfx::Target rt = device.CreateRenderTarget(4, 4);
    const gfx::VertexBuffer vb = UnitQuadBuffer();
    // The render target is alive here as well, yet the texture count rises by one: a target is
    // counted under its own kind even though it can be sampled as a texture.
    EXPECT_EQ(device.LiveCount(gfx::ResourceKind::Texture), baseTextures + 1);
    device.ReleaseTexture(t);
    device.ReleaseRenderTarget(rt);
    device.ReleaseVertexBuffer(vb);
  }
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::Texture), baseTextures);
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::RenderTarget), 0);
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::VertexBuffer), 0);
}

TEST_F(DeviceFixture, DrawsResolveTheEffectiveState) {
  const gfx::VertexBuffer vb = UnitQuadBuffer();
  Bind(vb);
  const gfx::Mat4 world = gfx::Mat4::Translation(5, 0, 0);
  const gfx::Mat4 view = gfx::Mat4::Translation(0, 0, 10);
  const gfx::Mat4 projection = gfx::Mat4::OrthoLH(20, 10, 1, 1000);
  device.SetTransform(gfx::TransformType::World, world);
  device.SetTransform(gfx::TransformType::View, view);
  device.SetTransform(gfx::TransformType::Projection, projection);
  device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
  ASSERT_EQ(rec->draws.size(), 1u);
  const gfx::ResolvedDraw& d = rec->draws[0].state;
  // Points are row vectors, so the matrices multiply in the order they apply: world, view,
  // projection.
  EXPECT_EQ(d.wvp, world * view * projection);
  const gfx::Vec4 c = gfx::TransformPoint(d.wvp, 0, 0, 0);
  EXPECT_FLOAT_EQ(c.x, 0.5f);  // x = 5 of a 20-wide view
  // The view moves the origin to depth 10, which maps to (10 - 1) / (1000 - 1), about 0.009, in a
  // depth range from 0 to 1.
  EXPECT_NEAR(c.z, (10.0f - 1.0f) / 999.0f, 1e-6f);
  EXPECT_EQ(d.target, 0u);
  EXPECT_EQ(d.viewport, (gfx::Viewport{0, 0, 64, 32}));
}

TEST_F(DeviceFixture, SamplingTheBoundTargetIsMisuse) {
  const gfx::Target rt = device.CreateRenderTarget(8, 8);
  device.SetRenderTarget(0, rt);
  device.SetTexture(0, rt.AsTexture());
  Bind(UnitQuadBuffer());
  device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
  EXPECT_EQ(device.MisuseCount(), 1);
  // An unused stage holding the target is harmless.
  device.SetTexture(0, gfx::Texture{});
  // Stage 1's colour op is disabled in the frame state, so the stage is never sampled. Holding the
  // bound target there adds no misuse.
  device.SetTexture(1, rt.AsTexture());
  device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
  EXPECT_EQ(device.MisuseCount(), 1);
}

TEST(MatrixTest, ValuesMatchTheClassicHelpers) {
  const gfx::Mat4 o = gfx::Mat4::OrthoLH(4, 2, 1, 1001);
  EXPECT_EQ(o.m[0][0], 0.5f);
  EXPECT_EQ(o.m[1][1], 1.0f);
  // Depth scales by 1 / (far - near) = 1 / 1000 and shifts by near / (near - far) = 1 / -1000, so
  // near maps to 0 and far to 1.
  EXPECT_EQ(o.m[2][2], 1.0f / 1000.0f);
  EXPECT_EQ(o.m[3][2], 1.0f / -1000.0f);
  EXPECT_EQ(o.m[3][3], 1.0f);
  const gfx::Mat4 r = gfx::Mat4::RotationZ(3.14159265f / 2);
  const gfx::Vec4 p = gfx::TransformPoint(r, 1, 0, 0);  // +x turns to +y
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);
  // Row 1 is where +y goes: to -x. A matrix laid out for column vectors would have the opposite
  // sign here.
  EXPECT_NEAR(r.m[1][0], -1.0f, 1e-6f);
  // Scale, then rotate, then translate: X * Y * Z applies X first.
  const gfx::Mat4 m = gfx::Mat4::Scaling(2, 3, 0) * r * gfx::Mat4::Translation(10, 20, 0);
  // Traced by step: (1, 0, 5) scales to (2, 0, 0), turns to (0, 2, 0) and moves to (10, 22, 0).
  // The z scale of 0 removes the 5.
  const gfx::Vec4 q = gfx::TransformPoint(m, 1, 0, 5);
  EXPECT_NEAR(q.x, 10.0f, 1e-5f);
  EXPECT_NEAR(q.y, 22.0f, 1e-5f);
  EXPECT_EQ(q.z, 0.0f);
}

// ---------------------------------------------------------------- shaders

struct ShaderFixture : DeviceFixture {
  // The process id and the test name keep parallel runs and other tests out of this directory. The
  // test name can be read here because the fixture is built while its test is already current.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("gfx_shader_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    // The base set-up has to run too, or the misuse setting it makes would be lost.
    DeviceFixture::SetUp();
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. The directory must already exist, because a failed open is not reported.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
};

TEST_F(ShaderFixture, LoaderOutcomes) {
  gfx::PixelShader ps;
  gfx::ConstantTable ct;
  EXPECT_FALSE(device.LoadPixelShader((dir / "missing.psh").string(), &ps, &ct));
  // The device puts its own #version line in front of the body, and GLSL allows that directive
  // only at the start, so a file that brings one is refused.
  EXPECT_FALSE(device.LoadPixelShader(Write("version.psh", "#version 330 core\nvec4 ps_main() { return vec4(1); }"),
                                      &ps, &ct));
  EXPECT_FALSE(device.LoadPixelShader(Write("bad.psh", "vec4 ps_main() { SYNTAX_ERROR }"), &ps, &ct));
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::PixelShader), 0);

  // The file name's case is resolved on disk.
  Write("Good.PSH",
        "uniform mat4 transformMatrix;\nuniform vec3 lightColor;\nuniform float lightHeight;\n"
        "vec4 ps_main() { return vec4(lightColor, lightHeight); }\n");
  ASSERT_TRUE(device.LoadPixelShader((dir / "good.psh").string(), &ps, &ct));
  EXPECT_TRUE(ps);
  EXPECT_TRUE(device.SetMatrix(ct, "transformMatrix", gfx::Mat4::Translation(1, 2, 3)));
  // The uniform is a vec3 and the value a Vec4. The call is accepted, and the draw below still
  // carries 0.75 as the third component.
  EXPECT_TRUE(device.SetVector(ct, "lightColor", gfx::Vec4{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_TRUE(device.SetFloat(ct, "lightHeight", 0.125f));
  EXPECT_FALSE(device.SetFloat(ct, "lightColor", 1.0f));  // wrong type
  EXPECT_FALSE(device.SetVector(ct, "unknownName", gfx::Vec4{}));
  EXPECT_FALSE(device.SetMatrix(ct, "stage0", gfx::Mat4{}));  // samplers are bound by the device

  device.SetPixelShader(ps);
  const gfx::VertexBuffer vb = UnitQuadBuffer();
  Bind(vb);
  device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
  ASSERT_EQ(rec->draws.size(), 1u);
  const RecordingBackend::DrawRecord& d = rec->draws[0];
  EXPECT_NE(d.state.pixelShader, 0u);
  bool sawMatrix = false;
  for (const gfx::UniformValue& v : d.constants) {
    if (v.info.name == "transformMatrix") {
      sawMatrix = true;
      // Element 12 is row 3, column 0: the x translation of 1 set above.
      EXPECT_EQ(v.values[12], 1.0f);  // _41 in row-major memory
    }
    if (v.info.name == "lightColor") {
      EXPECT_EQ(v.values[2], 0.75f);
    }
  }
  // Without this flag the loop would pass even if the draw carried no constants at all.
  EXPECT_TRUE(sawMatrix);

  // Releasing the bound shader also unbinds it, and its constant table goes dead with it: a setter
  // that worked before now returns false.
  device.ReleasePixelShader(ps);
  EXPECT_FALSE(device.GetPixelShader());
  EXPECT_FALSE(device.SetFloat(ct, "lightHeight", 1.0f));
}

TEST(PixelShaderSourceTest, WrapsTheBodyBetweenPreludeAndEpilogue) {
  const std::string s = gfx::PixelShaderSource("BODY");
  // rfind with position 0 can match only at the very start, so this tests that the source begins
  // with the version line.
  EXPECT_EQ(s.rfind("#version 330 core\n", 0), 0u);
  EXPECT_NE(s.find("uniform sampler2D stage0, stage1, stage2;"), std::string::npos);
  // The #line directive restarts the numbering at the body, so a compile error names the line in
  // the shader's own file.
  EXPECT_LT(s.find("#line 1\nBODY"), s.find("oColor = ps_main();"));
}

// ---------------------------------------------------------------- ffp reference

TEST(FfpEvaluateTest, StageCombinations) {
  using gfx::ffp::Rgba;
  const Rgba t0{0.4f, 0.6f, 0.8f, 0.5f};
  const Rgba t1{0.1f, 0.2f, 0.3f, 0.9f};
  // Builds a new draw for each case, so no change leaks into the next. Lighting gives the colour
  // ambient x material ambient = (1, 0.5, 0.25) and takes the alpha 0.5 from the material's
  // diffuse. Times t0 that is (0.4, 0.3, 0.2, 0.25), the result of case A.
  auto base = [] {
    gfx::ResolvedDraw s;
    s.lighting = true;
    s.ambient = 0x00FFFFFFu;
    s.material.ambient = {1.0f, 0.5f, 0.25f, 1.0f};
    s.material.diffuse = {1.0f, 0.5f, 0.25f, 0.5f};
    s.stages[0] = {gfx::kTopModulate, gfx::kTaTexture, gfx::kTaDiffuse, gfx::kTopModulate, gfx::kTaTexture,
                   gfx::kTaDiffuse};
    return s;
  };
  // change edits the base draw and expect is the final colour. vertex is a packed ARGB colour that
  // matters when hasColor is set.
  struct Case {
    const char* name;
    std::function<void(gfx::ResolvedDraw&)> change;
    bool hasColor;
    uint32_t vertex;
    Rgba expect;
  };
  // A colour vertex under lighting replaces the alpha alone: 0x80 gives 128 / 255, times the
  // texel's 0.5. Without lighting it supplies the whole diffuse colour. An ambient of 2 is cut to
  // 1 before the texel multiplies it, so the texel colour comes out unchanged.
  const Case cases[] = {
      {"A modulate", [](gfx::ResolvedDraw&) {}, false, 0, {0.4f, 0.3f, 0.2f, 0.25f}},
      {"B diffuse colour, texture alpha",
       [](gfx::ResolvedDraw& s) { s.stages[0].colorOp = gfx::kTopSelectArg2; }, false, 0, {1.0f, 0.5f, 0.25f, 0.25f}},
      {"C diffuse only",
       [](gfx::ResolvedDraw& s) {
         s.stages[0].colorOp = gfx::kTopSelectArg2;
         s.stages[0].alphaOp = gfx::kTopSelectArg2;
       },
       false, 0, {1.0f, 0.5f, 0.25f, 0.5f}},
      {"D stage 1 texture colour",
       [](gfx::ResolvedDraw& s) {
         // The colour comes from t1, while the alpha passes through from stage 0: 0.5 x 0.5 =
         // 0.25.
         s.stages[1] = {gfx::kTopSelectArg1, gfx::kTaTexture, gfx::kTaCurrent, gfx::kTopSelectArg1, gfx::kTaCurrent,
                        gfx::kTaCurrent};
       },
       false, 0, {0.1f, 0.2f, 0.3f, 0.25f}},
      {"E stage 1 alpha modulate",
       [](gfx::ResolvedDraw& s) {
         // The colour passes through and the alpha is multiplied once more: 0.25 x 0.9 = 0.225.
         s.stages[1] = {gfx::kTopSelectArg1, gfx::kTaCurrent, gfx::kTaCurrent, gfx::kTopModulate, gfx::kTaTexture,
                        gfx::kTaCurrent};
       },
       false, 0, {0.4f, 0.3f, 0.2f, 0.225f}},
      {"lit colour vertex keeps its alpha", [](gfx::ResolvedDraw&) {}, true, 0x80000000u, {0.4f, 0.3f, 0.2f, 0.5f * 128 / 255}},
      {"unlit colour vertex",
       [](gfx::ResolvedDraw& s) { s.lighting = false; }, true, 0xFFFF0000u, {0.4f, 0, 0, 0.5f}},
      {"unlit unit vertex is white", [](gfx::ResolvedDraw& s) { s.lighting = false; }, false, 0, {0.4f, 0.6f, 0.8f, 0.5f}},
      {"ambient 0 is black", [](gfx::ResolvedDraw& s) { s.ambient = 0; }, false, 0, {0, 0, 0, 0.25f}},
      {"ambient alpha is ignored", [](gfx::ResolvedDraw& s) { s.ambient = 0xFFFFFFFFu; }, false, 0, {0.4f, 0.3f, 0.2f, 0.25f}},
      {"diffuse clamps before the texel",
       [](gfx::ResolvedDraw& s) { s.material.ambient = {2, 2, 2, 1}; }, false, 0, {0.4f, 0.6f, 0.8f, 0.25f}},
      {"emissive adds",
       [](gfx::ResolvedDraw& s) {
         // With the ambient at 0 the emissive term is the only light, so the result is half of
         // t0's colour.
         s.ambient = 0;
         s.material.emissive = {0.5f, 0.5f, 0.5f, 0};
       },
       false, 0, {0.2f, 0.3f, 0.4f, 0.25f}},
  };
  for (const Case& c : cases) {
    gfx::ResolvedDraw s = base();
    c.change(s);
    const Rgba r = gfx::ffp::Evaluate(s, c.hasColor, c.vertex, t0, t1);
    EXPECT_NEAR(r.r, c.expect.r, 1e-5f) << c.name;
    EXPECT_NEAR(r.g, c.expect.g, 1e-5f) << c.name;
    EXPECT_NEAR(r.b, c.expect.b, 1e-5f) << c.name;
    EXPECT_NEAR(r.a, c.expect.a, 1e-5f) << c.name;
  }
}

}  // namespace
