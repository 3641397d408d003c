// Fake lights, lava and steam, background boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/lighting/game_light.h"
#include "game/level/ambience.h"
#include "tests/level_objects/level_fixture.h"
#include "tests/support/game_control_access.h"

namespace {

class AmbienceTest : public LevelObjectsTest {};

// The text holds the hue in percent and then the light switch. Hue 0 means white instead of red,
// and 50 gives cyan; with no text the glow is white and lit. Overbright is 8 up to a half width of
// 20 and the half width less 5 beyond it, so 25 gives 20.
TEST_F(AmbienceTest, FakeLightReadsHueAndRealLight) {
  struct Case {
    const char* name;
    const char* text;
    float halfX;
    Color color;
    bool light;
    float overbright;
  };
  const Case cases[] = {
      {"empty: white with a light", "", 10, Color(1, 1, 1, 0.5f), true, 8},
      {"0 0: white, no light", "0 0", 10, Color(1, 1, 1, 0.5f), false, 0},
      {"50 1: cyan with a light", "50 1", 10, Color(0, 1, 1, 0.5f), true, 8},
      {"wide glow: overbright hx - 5", "0 1", 25, Color(1, 1, 1, 0.5f), true, 20},
      {"20 is not above 20: overbright 8", "0 1", 20, Color(1, 1, 1, 0.5f), true, 8},
      {"any non-zero light is on", "0 -3", 10, Color(1, 1, 1, 0.5f), true, 8},
      {"hue above 100 clamps to 1", "250 0", 10, Color::FromHSV(1, 1, 1, 0.5f), false, 0},
      {"negative half size: the light uses |hx|", "", -25, Color(1, 1, 1, 0.5f), true, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* f = Spawn<GameFakeLight>(Stub(26, {0, 0}, {c.halfX, 5}, c.text));
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(f->color.r, c.color.r, 1e-4f);
    EXPECT_NEAR(f->color.g, c.color.g, 1e-4f);
    EXPECT_NEAR(f->color.b, c.color.b, 1e-4f);
    EXPECT_NEAR(f->color.a, c.color.a, 1e-4f);
    ASSERT_EQ(f->light != nullptr, c.light);
    // The render group depends on whether a real light was made: 5000 with one, 500 without.
    EXPECT_EQ(f->GetRenderGroup(), c.light ? 5000 : 500);
    if (c.light) {
      // The light's measures follow the size without its sign: a half width of 10 gives radius 100
      // and halo 5, and -25 gives the same as 25.
      const float hx = std::fabs(c.halfX);
      EXPECT_EQ(f->light->GetParent(), f);
      EXPECT_FLOAT_EQ(f->light->radius, 10 * hx);
      EXPECT_FLOAT_EQ(f->light->halo, 0.5f * hx);
      EXPECT_FLOAT_EQ(f->light->overbright, c.overbright);
      EXPECT_TRUE(f->light->shadows);
      EXPECT_FLOAT_EQ(f->light->color.a, 0.7f);
    }
    f->Destroy();
    // The step after Destroy lets the object go before the next case spawns its own.
    Step();
  }
}

TEST_F(AmbienceTest, FakeLightPulsesDuringTheCountdownAndCastsNoShadow) {
  auto* f = Spawn<GameFakeLight>(Stub(26, {0, 0}, {10, 10}, "0 1"));
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->light, nullptr);
  Step();
  EXPECT_FLOAT_EQ(f->light->color.a, 0.7f);  // no countdown: untouched

  // The countdown is started straight on the control's state, so no level event is needed for it.
  ControlState(*control).selfDestructTimer.Set(60.0f);
  Step(5);
  // The time left is read after the five steps, so it is the value that the last update used for
  // the alpha.
  const float left = control->GetSelfDestructTimer().GetTimeLeft();
  EXPECT_NEAR(f->light->color.a, 0.5f + 0.5f * std::sin(5 * left), 1e-4f);

  rec->ClearRecords();
  f->Render();
  ASSERT_EQ(rec->draws.size(), 1u);
  // The same wave drives the size, but squeezed from 0..1 into 0.7..1, so a half size of 10 is
  // drawn between 7 and 10 and does not vanish at the low point.
  const float p = TarvikMath::Lerp(0.7f, 1.0f, 0.5f + 0.5f * std::sin(5 * left));
  EXPECT_NEAR(rec->draws[0].state.world.m[0][0], 10 * p, 1e-3f);
  EXPECT_NEAR(rec->draws[0].state.world.m[1][1], 10 * p, 1e-3f) << "both axes pulse";
  // The glow is added to what lies beneath it. The blend state has to be put back afterwards, or
  // later sprites would be drawn additively too.
  EXPECT_EQ(rec->draws[0].state.destBlend, gfx::kBlendOne);
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::DestBlend), gfx::kBlendInvSrcAlpha) << "normal blending after";

  // It glows into the emissive map too.
  rec->ClearRecords();
  gRenderPass = RenderPass::Emissive;
  device.SetRenderState(gfx::RenderState::Ambient, 0);  // as the pass starts
  f->Render();
  gRenderPass = RenderPass::Color;
  ASSERT_EQ(rec->draws.size(), 1u);
  // Full white ambient during the draw and 0 after it show that the glow raises the ambient for
  // itself alone.
  EXPECT_EQ(rec->draws[0].state.ambient, 0x00FFFFFFu);
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::Ambient), 0u);

  rec->ClearRecords();
  gRenderPass = RenderPass::Shadow;
  // Both entry points are tried under the shadow pass, and neither may draw.
  f->RenderPass2();
  f->Render();
  EXPECT_TRUE(rec->draws.empty());
  gRenderPass = RenderPass::Color;

  // The pulse freezes at its last value when the countdown stops.
  const float last = f->light->color.a;
  ControlState(*control).selfDestructTimer.Clear();
  Step(3);
  EXPECT_FLOAT_EQ(f->light->color.a, last);
}

// The interval shrinks as the area grows, down to a floor: about 0.0078 s for the huge lava and
// 0.0045 s for the huge steam, against 0.25 and 0.1 at 10 x 10. Without a floor a large area would
// emit far faster than the particle pool could serve.
TEST_F(AmbienceTest, LavaAndSteamEmitByAreaWithAFloorAndStayInTheirRectangle) {
  struct Case {
    const char* name;
    int type;
    Vector2 half;
    float interval;
  };
  const Case cases[] = {
      {"lava 10 x 10", 31, {10, 10}, 0.25f},
      {"steam 10 x 10", 35, {10, 10}, 0.1f},
      {"huge lava keeps a quarter of the pool", 31, {1000, 1000}, 2.6f * 1.5f / 500},
      {"huge steam keeps a quarter of the pool", 35, {1000, 1000}, 1.8f * 1.25f / 500},
      {"negative sizes read as their size", 31, {-10, -10}, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* e = Spawn<GameAreaEffect>(Stub(c.type, {50, 60}, c.half));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->emitter, nullptr);
    EXPECT_NEAR(e->emitter->GetDef().emitInterval, c.interval, 1e-6f);

    // The emitter moves within the rectangle; y comes from the first draw.
    const uint32_t seed = TarvikMath::randomSeed;
    const float hx = std::fabs(c.half.x), hy = std::fabs(c.half.y);
    const float y = TarvikMath::RandomBetween(-hy, hy);
    const float x = TarvikMath::RandomBetween(-hx, hx);
    TarvikMath::randomSeed = seed;
    e->Update();
    EXPECT_FLOAT_EQ(e->emitter->GetXFormLocal().x, x);
    EXPECT_FLOAT_EQ(e->emitter->GetXFormLocal().y, y);
    // One match does not prove the limits, so fifty more random moves are checked against the
    // rectangle.
    for (int i = 0; i < 50; ++i) {
      e->Update();
      EXPECT_LE(std::fabs(e->emitter->GetXFormLocal().x), hx);
      EXPECT_LE(std::fabs(e->emitter->GetXFormLocal().y), hy);
    }
    e->Destroy();
    Step();
  }
}

TEST_F(AmbienceTest, BackgroundIsAnOpaqueBlackBoxAndAShadowCaster) {
  auto* b = Spawn<GameBackground>(Stub(18, {0, 0}, {-20, 30}));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetRenderGroup(), -100);
  EXPECT_EQ(b->GetPhysicsBody(), nullptr);
  EXPECT_TRUE(b->IsStreamingExempt());
  // The negative width of the record is stored as a positive half size.
  EXPECT_EQ(b->halfSize.x, 20.0f);
  for (RenderPass pass : {RenderPass::Color, RenderPass::Shadow}) {
    SCOPED_TRACE(static_cast<int>(pass));
    rec->ClearRecords();
    gRenderPass = pass;
    // Each pass has its own entry point, Render for colour and RenderPass2 for the first shadow
    // map, and both must give the same box.
    if (pass == RenderPass::Shadow) b->RenderPass2();
    else b->Render();
    render->FlushTriangles();
    ASSERT_EQ(rec->draws.size(), 1u);
    const auto& d = rec->draws[0];
    int opaque = 0;
    for (int i = 0; i < d.VertexCount(); ++i) {
      const uint32_t argb = d.ColorVertexAt(i).color;
      // Colours are ARGB, so 0xFF000000 is opaque black and 0 is fully transparent. Exactly four
      // vertices are opaque, and any others in the batch must be invisible.
      EXPECT_TRUE(argb == 0u || argb == 0xFF000000u) << std::hex << argb;
      opaque += argb == 0xFF000000u;
    }
    EXPECT_EQ(opaque, 4);
  }
  gRenderPass = RenderPass::Color;
}

TEST_F(AmbienceTest, SteamCastsIntoTheFirstShadowMapAndLavaDoesNot) {
  struct Case {
    const char* name;
    int type;
    bool shadow;
  };
  const Case cases[] = {{"steam", 35, true}, {"lava", 31, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* e = Spawn<GameAreaEffect>(Stub(c.type, {0, 0}, {10, 10}));
    ASSERT_NE(e, nullptr);
    // The emitter needs time to fill; straight after spawning, an empty draw list would say
    // nothing about the pass.
    for (int i = 0; i < 30; ++i) Step();  // 0.5 s of smoke
    struct Pass {
      RenderPass pass;
      bool draws;
    };
    // The colour pass must draw for both types, which proves that particles exist and that lava's
    // empty shadow pass is a real choice.
    for (const Pass& p : {Pass{RenderPass::Color, true}, Pass{RenderPass::Shadow, c.shadow},
                          Pass{RenderPass::Shadow2, false}}) {
      SCOPED_TRACE(static_cast<int>(p.pass));
      gRenderPass = p.pass;
      rec->ClearRecords();
      if (p.pass == RenderPass::Shadow) e->emitter->RenderPass2();
      else if (p.pass == RenderPass::Shadow2) e->emitter->RenderPass3();
      else e->emitter->Render();
      // The flush comes before the pass is set back, so that the batched particles are drawn under
      // the pass being tested.
      render->FlushTriangles();
      gRenderPass = RenderPass::Color;
      EXPECT_EQ(!rec->draws.empty(), p.draws);
    }
    e->Destroy();
    Step();
  }
}

}  // namespace
