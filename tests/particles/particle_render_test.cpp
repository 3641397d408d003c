// Emitter drawing over the recording device: sprites, trails, blending and
// the per-pass rules.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/game_render.h"
#include "tests/particles/particle_fixture.h"
#include "tests/support/recording_backend.h"

namespace {

// Radius of the most recent on-screen query. It starts at -1, which no real radius can be, and it
// is not reset between tests, so read it only after the render it belongs to.
float g_lastCullRadius = -1.0f;
// Stands in for the camera test and answers true every time, so nothing is culled and each render
// reaches the recorder.
bool RecordCull(const Vector2&, float radius) {
  g_lastCullRadius = radius;
  return true;
}

struct ParticleRenderTest : ParticleTest {
  // Raw view of the backend that the next member takes over through a unique_ptr. Members
  // initialise in declaration order, so rec has to stay above device; it must not be deleted here.
  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64};
  // Built on the address of device, so it has to be gone before device is. The declaration order
  // and the reset in TearDown both ensure that.
  std::unique_ptr<GameRender> render;

  void SetUp() override {
    ParticleTest::SetUp();
    device.SetAbortOnMisuse(false);
    // The pass, the normal and specular switches and the shadow override count are globals, so a
    // previous test's values would otherwise leak into this one.
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    gShadowColorOverrideCount = 0;
    render = std::make_unique<GameRender>(&device);
    render->InitDeviceObjects();
    // One draw per sprite, so that each particle's matrix can be read.
    render->batchQuads = false;
    g_render = render.get();
    GameParticleEmitter::SetOnScreenTest(RecordCull);
    // Whatever creating the device objects recorded is dropped, so draws[0] is the first draw of
    // the test body.
    rec->ClearRecords();
  }
  // The global pointer is cleared before the object it points to is destroyed, so g_render never
  // dangles.
  void TearDown() override {
    ParticleTest::TearDown();
    g_render = nullptr;
    render.reset();
    gRenderPass = RenderPass::Color;
  }
  // One sprite emitter holding one particle of the given start size.
  GameParticleEmitter* OneSprite(float size, int flags) {
    ParticleSystemDef d = Plain(1.0f);
    // Equal start and end sizes keep the sprite at one size, however far its life has run.
    d.startSize = d.endSize = size;
    d.flags = flags | ParticleFlag_KeepSizeSign | ParticleFlag_KeepSpinSign;
    auto* e = new GameParticleEmitter(d, nullptr, XForm2(1, 2, 0.5f));
    e->Update();
    return e;
  }
  // Pushes out the batched trail geometry. Trails are only collected by Render, so their last draw
  // is not recorded until a flush like this one.
  void Flush() {
    render->FlushLines();
    render->FlushTriangles();
  }
  // Reads the blend state left on the device now, as opposed to the state stored with each
  // recorded draw.
  uint32_t DestBlend() const { return device.GetRenderState(gfx::RenderState::DestBlend); }
};

TEST_F(ParticleRenderTest, NegativeSizeIsTheSpriteTurnedByPiWithTheAbsoluteCullRadius) {
  auto* plus = OneSprite(2.0f, 0);
  auto* minus = OneSprite(-2.0f, 0);
  plus->Render();
  minus->Render();
  // The last query came from the sprite of size -2. Its quad has corners at (±1, ±1), so the
  // radius is |-2| * sqrt(2) = 2.828; a signed size would give -2.828.
  EXPECT_NEAR(g_lastCullRadius, 2.0f * 1.4142135f, 1e-5f);
  ASSERT_EQ(rec->draws.size(), 2u);
  const gfx::Mat4& a = rec->draws[0].state.world;
  const gfx::Mat4& b = rec->draws[1].state.world;
  // Corner (x, y) of the unit quad: the negative sprite's is the positive
  // sprite's corner rotated by pi about the centre.
  for (const Vector2 c : {Vector2(1, 1), Vector2(-1, 1), Vector2(1, -1)}) {
    // Row-vector convention: the corner is multiplied from the left and the translation sits in
    // row 3. For corner (1, 1) this is m[0][0] + m[1][0] + m[3][0].
    const float ax = c.x * a.m[0][0] + c.y * a.m[1][0] + a.m[3][0];
    const float ay = c.x * a.m[0][1] + c.y * a.m[1][1] + a.m[3][1];
    const float bx = c.x * b.m[0][0] + c.y * b.m[1][0] + b.m[3][0];
    const float by = c.x * b.m[0][1] + c.y * b.m[1][1] + b.m[3][1];
    // Both offsets are taken from the first sprite's centre, so a shifted second sprite would fail
    // too. Three corners are enough to fix an affine map of the plane.
    EXPECT_NEAR(bx - a.m[3][0], -(ax - a.m[3][0]), 1e-5f);
    EXPECT_NEAR(by - a.m[3][1], -(ay - a.m[3][1]), 1e-5f);
  }
}

TEST_F(ParticleRenderTest, AdditiveSpritesDrawAdditiveAndRestoreNormalBlendInEveryPass) {
  auto* glow = OneSprite(1.0f, ParticleFlag_Additive);
  auto* plain = OneSprite(1.0f, 0);
  EXPECT_EQ(glow->GetRenderGroup(), -1);
  EXPECT_EQ(plain->GetRenderGroup(), -2);

  gRenderPass = RenderPass::Color;
  glow->Render();
  ASSERT_EQ(rec->draws.size(), 1u);
  EXPECT_EQ(rec->draws[0].state.destBlend, gfx::kBlendOne);
  // The draw used blend one, yet the device is already back at the normal blend when Render
  // returns, so the next sprite does not inherit it.
  EXPECT_EQ(DestBlend(), gfx::kBlendInvSrcAlpha);

  // Emissive pass: the additive sprite glows (white ambient), the normal one
  // draws black (ambient 0).
  gRenderPass = RenderPass::Emissive;
  rec->ClearRecords();
  glow->Render();
  plain->Render();
  ASSERT_EQ(rec->draws.size(), 2u);
  // The mask drops the alpha byte, since just the colour part of the ambient value matters here.
  EXPECT_EQ(rec->draws[0].state.ambient & 0x00FFFFFFu, 0x00FFFFFFu);
  EXPECT_EQ(rec->draws[1].state.ambient & 0x00FFFFFFu, 0u);
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::Ambient), 0u);
  EXPECT_EQ(DestBlend(), gfx::kBlendInvSrcAlpha);
}

TEST_F(ParticleRenderTest, ShadowPassesNeedTheirFlagAndScaleAlphaAtDrawTime) {
  g_particleShadowRenderAlpha = 0.5f;
  struct Case {
    const char* name;
    RenderPass pass;
    int flags;
    float shadowAlpha;
    int draws;
  };
  const Case cases[] = {
      {"pass 2 with 0x80", RenderPass::Shadow, ParticleFlag_Shadow, 0.5f, 1},
      {"pass 2 without 0x80", RenderPass::Shadow, ParticleFlag_Shadow2, 0.5f, 0},
      {"pass 2 with alpha 0", RenderPass::Shadow, ParticleFlag_Shadow, 0.0f, 0},
      {"pass 3 with 0x100", RenderPass::Shadow2, ParticleFlag_Shadow2, 0.5f, 1},
      {"pass 3 without 0x100", RenderPass::Shadow2, ParticleFlag_Shadow, 0.5f, 0},
      {"pass 4 draws nothing", RenderPass::Vision, ParticleFlag_Shadow | ParticleFlag_Shadow2, 0.5f, 0},
  };
  auto* e = OneSprite(1.0f, 0);
  for (const Case& c : cases) {
    // The flags are replaced, not added to, so a shadow flag from the previous row cannot let this
    // row draw.
    e->GetDef().flags = c.flags | ParticleFlag_KeepSizeSign;
    g_particleShadowRenderAlpha = c.shadowAlpha;
    gRenderPass = c.pass;
    rec->ClearRecords();
    switch (c.pass) {
      case RenderPass::Shadow: e->RenderPass2(); break;
      case RenderPass::Shadow2: e->RenderPass3(); break;
      default: e->RenderPass4(); break;
    }
    // An assert and not an expect, because the next check reads draws[0].
    ASSERT_EQ(static_cast<int>(rec->draws.size()), c.draws) << c.name;
    if (c.draws) {
      // The particle's own alpha is 1, so the drawn alpha equals the shadow factor: 1 * 0.5 = 0.5.
      EXPECT_NEAR(rec->draws[0].state.material.diffuse.a, c.shadowAlpha, 1e-5f) << c.name;
    }
  }
  // The next colour pass is at full alpha again: nothing was baked in.
  gRenderPass = RenderPass::Color;
  rec->ClearRecords();
  e->Render();
  ASSERT_EQ(rec->draws.size(), 1u);
  EXPECT_FLOAT_EQ(rec->draws[0].state.material.diffuse.a, 1.0f);
}

TEST_F(ParticleRenderTest, TrailsBreakAtTheEndsAndAnAdditiveTrailFlushesAfterANormalOne) {
  ParticleSystemDef d = Plain(1.0f);
  d.flags |= ParticleFlag_LineTrail;
  auto* normal = new GameParticleEmitter(d, nullptr, XForm2(0, 0, 0));
  // Set after the first emitter was built. That emitter must still draw with the normal blend, as
  // checked below.
  d.flags |= ParticleFlag_Additive;
  auto* additive = new GameParticleEmitter(d, nullptr, XForm2(5, 0, 0));
  normal->Render();
  EXPECT_EQ(render->lineCount, 5);  // break, 2 particles, emitter, break
  // The top byte is alpha. A break vertex with alpha 0 makes the link to a neighbouring trail
  // invisible.
  EXPECT_EQ(render->lineVertices[0].color >> 24, 0u);
  EXPECT_EQ(render->lineVertices[4].color >> 24, 0u);
  EXPECT_EQ(render->lineVertices[1].color, 0xFFFFFFFFu);
  additive->Render();
  // The normal trail was drawn on its own before the additive one began.
  ASSERT_EQ(rec->draws.size(), 1u);
  EXPECT_EQ(rec->draws[0].state.destBlend, gfx::kBlendInvSrcAlpha);
  EXPECT_TRUE(render->batchAdditive);
  Flush();
  // The additive trail is recorded only now; until the flush it was still waiting in the batch.
  ASSERT_EQ(rec->draws.size(), 2u);
  EXPECT_EQ(rec->draws[1].state.destBlend, gfx::kBlendOne);
}

TEST_F(ParticleRenderTest, StripTrailIsWrappedInDegenerateBreakVertices) {
  ParticleSystemDef d = Plain(0.05f);
  d.flags |= ParticleFlag_StripTrail;
  auto* e = new GameParticleEmitter(d, nullptr, XForm2(0, 0, 0));
  // Moving the emitter three units before the update gives the strip some length and at least the
  // two particles needed below.
  e->SetXFormLocal(XForm2(0, 3, 0));
  e->UpdateTransforms();
  e->Update();
  const int n = e->GetParticleCount();
  ASSERT_GE(n, 2);
  e->Render();
  // 2 breaks, 2 per particle, the emitter point, 2 breaks.
  ASSERT_EQ(render->triangleCount, 2 + 2 * n + 3);
  // With two particles there are nine vertices: 0 and 1 are breaks, 2 to 5 belong to particles, 6
  // is the emitter point, 7 and 8 are breaks.
  for (int i : {0, 1, render->triangleCount - 2, render->triangleCount - 1}) {
    EXPECT_EQ(render->triangleVertices[i].color >> 24, 0u) << i;
  }
  for (int i = 2; i < 2 + 2 * n; ++i) EXPECT_NE(render->triangleVertices[i].color >> 24, 0u) << i;
}

TEST_F(ParticleRenderTest, TrailColourChannelsBecomeBytesWithNaNAsZero) {
  struct Case {
    float channel;
    uint32_t byte;
  };
  // Out-of-range channels clamp to 0 or 255, and the rest round to nearest: 0.5 * 255 = 127.5
  // becomes 128, where truncation would give 127.
  const Case cases[] = {{1.2f, 255u}, {-0.1f, 0u}, {0.5f, 128u}, {std::nanf(""), 0u}, {1.0f, 255u}};
  for (const Case& c : cases) {
    ParticleSystemDef d = Plain(1.0f);
    d.flags |= ParticleFlag_LineTrail;
    // All four colours are equal, so the result does not depend on which start colour is taken or
    // on how far it has faded.
    d.startColorA = d.startColorB = d.endColorA = d.endColorB = Color(c.channel, 0, 0, 1);
    auto* e = new GameParticleEmitter(d);
    // Emptying the batch puts the leading break at index 0 and the first particle at index 1,
    // which is the vertex read below.
    render->lineCount = 0;
    e->Render();
    EXPECT_EQ((render->lineVertices[1].color >> 16) & 0xFFu, c.byte) << c.channel;
    render->lineCount = 0;
    // The emitter is marked and then deleted within the row, so it does not live on into the next
    // one.
    e->Destroy();
    g_objectGroup.DeleteDestroyed();
  }
}

TEST_F(ParticleRenderTest, DrawingValuesAreCachedPerRenderFrameAndStayFinite) {
  ParticleSystemDef d = Plain(1.0f, 0.0f);  // zero lifetime: t = 0
  d.fadeInFraction = 0.0f;
  auto* e = new GameParticleEmitter(d);
  e->Update();
  GameControlBase::frameInterpolation = 1.0f;  // t would be negative without the guards
  e->Render();
  for (const GameParticle* p : e->GetParticles()) {
    EXPECT_TRUE(std::isfinite(p->cachedColor.a));
    EXPECT_EQ(p->frameStamp, control->renderFrameCount);
  }
  // Same frame counter: the cache is reused even though the particle moved.
  ParticleSystemDef m = Plain(1.0f);
  m.speed = 58.0f;
  auto* mover = new GameParticleEmitter(m);
  GameControlBase::frameInterpolation = 0.0f;
  mover->Update();
  mover->Render();
  // Held by value, because a later render overwrites the cached position in the particle.
  const Vector2 first = mover->GetParticles().at(0)->cachedPosition;
  mover->Update();
  mover->Render();
  EXPECT_EQ(mover->GetParticles().at(0)->cachedPosition, first);
  // Advancing the counter makes the particle's frame stamp stale, so the next render computes the
  // position again and picks up the second update's movement.
  ++control->renderFrameCount;
  mover->Render();
  EXPECT_NE(mover->GetParticles().at(0)->cachedPosition, first);
}

}  // namespace

namespace {

TEST_F(ParticleRenderTest, LocalParticlesSpawnAtTheOriginAndDrawInTheEmitterFrame) {
  ParticleSystemDef d = Plain(1.0f);
  d.flags |= ParticleFlag_Local;
  d.speed = 58.0f;  // one unit per step along the emitter's angle 0 (up)
  auto* e = new GameParticleEmitter(d, nullptr, XForm2(10, 20, TarvikMath::HALF_PI));
  e->Update();
  const GameParticle* p = e->GetParticles().at(0);
  // After one step the particle stands at (0, 1), with nothing of the emitter's position (10, 20)
  // or its turn in it.
  EXPECT_NEAR(p->xform.x, 0.0f, 1e-5f);
  EXPECT_NEAR(p->xform.y, 1.0f, 1e-5f);
  // Rendering applies the emitter transform and stores the result in cachedPosition: (-1, 0) +
  // (10, 20) = (9, 20).
  e->Render();
  // Local (0, 1) turned a quarter counter-clockwise is (-1, 0), then moved.
  EXPECT_NEAR(p->cachedPosition.x, 9.0f, 1e-4f);
  EXPECT_NEAR(p->cachedPosition.y, 20.0f, 1e-4f);
}

}  // namespace
