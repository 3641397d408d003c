// The light as an object: record parsing and its clamps, fades and the
// timer rule (timers run while lighting is off and in the editor), the type
// record, the editor preview's lines and the halo.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/core/attribute_scan.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_types.h"
#include "engine/render/debug_render.h"
#include "engine/terrain/placed_objects.h"
#include "tests/lighting/lighting_fixture.h"

namespace {

using TarvikMath::PI;
using TarvikMath::TWO_PI;

// The tests make lights in two ways: from the text of a type 34 record, as placed objects are, or
// in code with AddLight. Time-dependent tests set GameTimer's static clock by hand, so no result
// depends on how fast the test runs.
struct LightObjectTest : LightingTest {
  // Goes through the type registry rather than straight to GameLight::Create, so the registration
  // of type 34 is exercised too. The result is null when the created object is no GameLight;
  // callers must check it before use.
  GameLight* FromRecord(const char* text) {
    GameObjectStub stub;
    stub.type = 34;
    stub.SetText(text);
    GameObject* object = ObjectTypeRegistry::Global().Lookup(34).Create(stub);
    return dynamic_cast<GameLight*>(object);
  }
};

// Each text gives the values in the order radius, r, g, b, a, overbright, halo, cone, coneFade,
// gel, shadows, renderGroup, height. A text that ends or fails early leaves the later values at
// their defaults: "30 0.5 x 0.1" sets radius 30 and red 0.5, stops at x, and green stays 1 instead
// of taking the 0.1.
TEST_F(LightObjectTest, RecordTextIsReadInOrderWithItsClamps) {
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    const char* text;
    float radius;
    Color color;
    float overbright, halo, cone, coneFade;
    int gel;
    bool shadows;
    int group;
    float height;  // NaN: expect NaN
  };
  const Color white(1, 1, 1, 1);
  const Case cases[] = {
      {"an empty text is a white shadowed full-circle light of the default radius", "", 100, white, 0, 0, TWO_PI, 0,
       0, true, 10000, 40},
      {"every value given", "50 0.5 0.25 0.75 0.5 8 12 1 0.5 7 0 200 30", 50, Color(0.5f, 0.25f, 0.75f, 0.5f), 8, 12,
       1, 0.5f, 7, false, 200, 30},
      {"cone 0 and fade 0 light the full circle", "80 1 1 1 1 0 0 0 0", 80, white, 0, 0, TWO_PI, 0, 0, true, 10000,
       40},
      {"cone 0 with a fade keeps cone 0 (only the soft edges)", "80 1 1 1 1 0 0 0 0.5", 80, white, 0, 0, 0, 0.5f, 0,
       true, 10000, 40},
      {"a negative radius becomes 0", "-5", 0, white, 0, 0, TWO_PI, 0, 0, true, 10000, 40},
      {"a NaN radius becomes 0", "nan", 0, white, 0, 0, TWO_PI, 0, 0, true, 10000, 40},
      {"an infinite radius becomes 0", "inf", 0, white, 0, 0, TWO_PI, 0, 0, true, 10000, 40},
      {"colours clamp to 0..1, NaN to 0", "10 2 nan -1 0.5", 10, Color(1, 0, 0, 0.5f), 0, 0, TWO_PI, 0, 0, true,
       10000, 40},
      {"negative and NaN overbright and halo become 0", "10 1 1 1 1 -3 nan", 10, white, 0, 0, TWO_PI, 0, 0, true,
       10000, 40},
      {"cone NaN is 0 and +inf fade is a full turn", "10 1 1 1 1 0 0 nan inf", 10, white, 0, 0, 0, TWO_PI, 0, true,
       10000, 40},
      {"a cone beyond a turn is a full turn", "10 1 1 1 1 0 0 9 0", 10, white, 0, 0, TWO_PI, 0, 0, true, 10000, 40},
      {"a negative gel becomes 0", "10 1 1 1 1 0 0 0 0 -3", 10, white, 0, 0, TWO_PI, 0, 0, true, 10000, 40},
      {"a render group beyond int saturates", "10 1 1 1 1 0 0 0 0 0 1 99999999999", 10, white, 0, 0, TWO_PI, 0, 0,
       true, INT_MAX, 40},
      {"a fractional shadows value stops the scan there", "10 1 1 1 1 0 0 0 0 0 3.5 1", 10, white, 0, 0, TWO_PI, 0,
       0, true, 10000, 40},
      {"garbage stops the scan; the rest keep their defaults", "30 0.5 x 0.1", 30, Color(0.5f, 1, 1, 1), 0, 0, TWO_PI,
       0, 0, true, 10000, 40},
      {"a NaN height is kept", "10 1 1 1 1 0 0 0 0 0 1 5 nan", 10, white, 0, 0, TWO_PI, 0, 0, true, 5, nan},
  };
  // One loop checks every field in every case, so a value that slips into its neighbour's field
  // shows up even where the case is about another field.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameLight* light = FromRecord(c.text);
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->radius, c.radius);
    EXPECT_EQ(light->color, c.color);
    EXPECT_FLOAT_EQ(light->overbright, c.overbright);
    EXPECT_FLOAT_EQ(light->halo, c.halo);
    EXPECT_FLOAT_EQ(light->cone, c.cone);
    EXPECT_FLOAT_EQ(light->coneFade, c.coneFade);
    EXPECT_EQ(light->gel, c.gel);
    EXPECT_EQ(light->shadows, c.shadows);
    // For the text with shadows "3.5", the scan takes 3 and is left with ".5", which is no
    // integer. The group therefore stays 10000 and does not become the 1 that follows.
    EXPECT_EQ(light->GetRenderGroup(), c.group);
    // NaN compares unequal to everything, itself included, so an expected NaN needs isnan;
    // EXPECT_FLOAT_EQ would fail even on the right result.
    if (std::isnan(c.height)) {
      EXPECT_TRUE(std::isnan(light->height));
    } else {
      EXPECT_FLOAT_EQ(light->height, c.height);
    }
    light->Kill();
  }
}

TEST_F(LightObjectTest, UnterminatedRecordTextIsReadWithinItsBuffer) {
  GameObjectStub stub;
  stub.type = 34;
  std::memset(stub.text, '7', sizeof stub.text);  // 256 digits, no terminator
  // Create is called directly because SetText is bypassed here: the text must reach the parser
  // with all of its bytes filled and no zero at the end.
  GameLight* light = dynamic_cast<GameLight*>(GameLight::Create(stub));
  ASSERT_NE(light, nullptr);
  // 256 digits read as one number beyond float: an infinite radius, which
  // never draws; a read past the buffer would find more text or fault.
  EXPECT_FLOAT_EQ(light->radius, 0.0f);
  // The single number uses up the whole buffer, so nothing is left for red and the colour keeps
  // its white default.
  EXPECT_EQ(light->color, Color(1, 1, 1, 1));
}

// The first number is one below INT_MIN: it saturates, yet the read still succeeds. "12abc" gives
// 12 and leaves "abc", where the third read fails. The 3 behind it is never reached, c keeps its
// 5, and Count reports the two successful reads.
TEST_F(LightObjectTest, ScannerSaturatesAndStopsAtTheFirstFailure) {
  AttributeScanner scan("  -2147483649 12abc 3");
  int a = 0, b = 0, c = 5;
  EXPECT_TRUE(scan.Int(a));
  EXPECT_TRUE(scan.Int(b));
  EXPECT_FALSE(scan.Int(c));
  EXPECT_EQ(a, INT_MIN);
  EXPECT_EQ(b, 12);
  EXPECT_EQ(c, 5);
  float f = 1.0f;
  EXPECT_FALSE(scan.Float(f));  // stopped for good
  EXPECT_EQ(scan.Count(), 2);
}

TEST_F(LightObjectTest, CodeConstructionAndTypeRecord) {
  // Set before the light is made, and to an unusual value, so that the height of 33 checked below
  // can only come from this global.
  g_shadowLightHeightDefault = 33.0f;
  GameLight* light = AddLight(Vector2(3, 4), 70, false, Color(1, 0.5f, 0, 1));
  EXPECT_FLOAT_EQ(light->radius, 70.0f);
  EXPECT_FALSE(light->shadows);
  EXPECT_FLOAT_EQ(light->cone, TWO_PI);
  EXPECT_FLOAT_EQ(light->height, 33.0f);
  EXPECT_EQ(light->GetRenderGroup(), 10000);
  EXPECT_FALSE(light->IsDynamic());
  EXPECT_FALSE(light->IsStreamingExempt());
  light->keepAlive = true;
  EXPECT_TRUE(light->IsStreamingExempt());
  const ObjectTypeInfo& info = ObjectTypeRegistry::Global().Lookup(34);
  EXPECT_STREQ(info.className, "GameLight");
  EXPECT_EQ(info.create, &GameLight::Create);
  EXPECT_EQ(info.editorTexture, 4);
  // The help text names the values in the order the parser reads them. A field added to or moved
  // in the record has to change here and in the record table above.
  EXPECT_STREQ(info.getAttributeHelp(), "radius r g b a overbright halo cone coneFade gel shadows renderGroup height");
  EXPECT_STREQ(info.getDescription(), "Dynamic game light");
}

TEST_F(LightObjectTest, FadesFollowTheTimerAndFlags) {
  // The clock is static and shared by all tests, so it is put back at the end. Keep the checks in
  // between as EXPECT: a failing ASSERT would return at once and leave the altered time to the
  // tests that follow.
  const int savedTime = GameTimer::gameTime;
  const float savedSince = GameTimer::timeSinceStep;
  GameTimer::timeSinceStep = 0.0f;
  GameTimer::gameTime = 1000;
  GameLight* light = AddLight(Vector2(), 50, false);
  EXPECT_FLOAT_EQ(light->GetFade(), 1.0f);  // no timer
  struct Case {
    const char* name;
    bool active, pulse;
    float at0, at250, at375;
  };
  // The samples are taken 0, 250 and 375 ms into a 500 ms timer, so progress is 0, 0.5 and 0.75.
  // The pulse is sin(PI x progress), about 0.707 at the last sample; the fade-in is the progress
  // itself and the fade-out one minus it, 0.25.
  const Case cases[] = {
      {"both flags: a sine pulse", true, true, 0.0f, 1.0f, std::sin(PI * 0.75f)},
      {"pulse alone: a fade-in", false, true, 0.0f, 0.5f, 0.75f},
      {"active alone: a fade-out", true, false, 1.0f, 0.5f, 0.25f},
      {"neither: full strength", false, false, 1.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock goes back before Set, since the timer counts from the game time at which it is
    // set. Set takes seconds while gameTime is in milliseconds.
    GameTimer::gameTime = 1000;
    light->fadeTimer.Set(0.5f);
    light->fadeActive = c.active;
    light->fadePulse = c.pulse;
    EXPECT_NEAR(light->GetFade(), c.at0, 1e-5f);
    GameTimer::gameTime = 1250;
    EXPECT_NEAR(light->GetFade(), c.at250, 1e-5f);
    GameTimer::gameTime = 1375;
    EXPECT_NEAR(light->GetFade(), c.at375, 1e-5f);
  }
  // The time since the last fixed step counts: 125 ms of steps and 125 ms
  // since the last one are half of the 500 ms fade-out.
  GameTimer::gameTime = 1000;
  light->fadeTimer.Set(0.5f);
  light->fadeActive = true;
  light->fadePulse = false;
  GameTimer::gameTime = 1125;
  GameTimer::timeSinceStep = 0.125f;
  EXPECT_NEAR(light->GetFade(), 0.5f, 1e-5f);
  GameTimer::timeSinceStep = 0.0f;
  GameTimer::gameTime = 1000;
  // fadePulse was false until this call, so the true below comes from the second argument. The 0.3
  // seconds are stored as a whole 300 milliseconds.
  light->FadeOut(0.3f, true);
  EXPECT_EQ(light->fadeTimer.duration, 300);
  EXPECT_TRUE(light->fadeActive);
  EXPECT_TRUE(light->fadePulse);
  GameTimer::gameTime = savedTime;
  GameTimer::timeSinceStep = savedSince;
}

// The timer ends a light whatever the lighting does: on, off, or in the editor.
TEST_F(LightObjectTest, TimersKillOrReleaseLightsInEveryMode) {
  const int savedTime = GameTimer::gameTime;
  const float savedSince = GameTimer::timeSinceStep;
  GameTimer::timeSinceStep = 0.0f;
  struct Case {
    const char* name;
    bool lightEnable;
    int mode;
  };
  // The same three lights go through the same half second in each mode, so a mode that skipped the
  // timers would leave the first two alive.
  const Case modes[] = {
      {"lighting on", true, GameMode_Play},
      {"lighting off", false, GameMode_Play},
      {"editor", true, GameMode_Editor},
  };
  for (const Case& m : modes) {
    SCOPED_TRACE(m.name);
    g_lightEnable = m.lightEnable;
    control->mode = m.mode;
    GameTimer::gameTime = 5000;
    GameLight* flash = AddLight(Vector2(), 40, false);
    // The three lights differ in flags alone. Pulse without active is a fade-in, which must
    // survive its timer; both flags, or neither as for the lifetime light, end the light when the
    // time is up.
    flash->fadeTimer.Set(0.5f);
    flash->fadeActive = flash->fadePulse = true;
    GameLight* fadeIn = AddLight(Vector2(), 40, false);
    fadeIn->fadeTimer.Set(0.5f);
    fadeIn->fadePulse = true;
    GameLight* lifetime = AddLight(Vector2(), 40, false);
    lifetime->fadeTimer.Set(0.5f);
    Settle();
    // Half way through, 250 of 500 ms: no light may end early.
    GameTimer::gameTime = 5250;
    GameLight::GlobalUpdate();
    EXPECT_FALSE(flash->IsDestroyed());
    // Exactly 500 ms after the start, which already counts as elapsed; no further step is needed.
    GameTimer::gameTime = 5500;
    GameLight::GlobalUpdate();
    EXPECT_TRUE(flash->IsDestroyed());
    EXPECT_TRUE(lifetime->IsDestroyed());
    EXPECT_FALSE(fadeIn->IsDestroyed());
    // The finished timer is cleared rather than left expired, and a light without a timer has fade
    // 1, so the fade-in stays at full strength.
    EXPECT_FALSE(fadeIn->fadeTimer.IsSet());
    EXPECT_FLOAT_EQ(fadeIn->GetFade(), 1.0f);
    // The fade-in is the one light still alive, so it is ended by hand and the next mode starts
    // without it.
    fadeIn->Kill();
    Settle();
  }
  control->mode = GameMode_Play;
  GameTimer::gameTime = savedTime;
  GameTimer::timeSinceStep = savedSince;
}

TEST_F(LightObjectTest, PreviewLinesCircleTheRadiusAndMarkTheCone) {
  GameObjectStub stub;
  stub.type = 34;
  stub.x = 10.0f;
  stub.y = 20.0f;
  stub.SetText("50 1 0 0 1 5 0 0.5 0.25");
  const std::vector<LightPreviewLine> lines = GameLight::BuildStubPreview(stub, 0.5f);
  // 24 segments for the radius circle, 24 for the overbright circle, then two cone edges and two
  // fade edges. This must be an ASSERT, because the checks below index into the list by that
  // layout.
  ASSERT_EQ(lines.size(), 24u + 24u + 4u);
  for (int i = 0; i < 24; ++i) {
    const Vector2 d = lines[i].a - stub.GetPosition();
    EXPECT_NEAR(d.Length(), 50.0f, 1e-3f);
  }
  // Segment 24 is the first of the second circle, whose radius is the record's overbright value,
  // 5.
  EXPECT_NEAR((lines[24].a - stub.GetPosition()).Length(), 5.0f, 1e-3f);
  // The second argument of BuildStubPreview, 0.5, shows up as the alpha of the lines; red comes
  // from the record.
  EXPECT_EQ(lines[0].argb, Color::ToDeviceColor(Color(1, 0, 0, 0.5f)));
  for (std::size_t i = 48; i < lines.size(); ++i) {
    EXPECT_NEAR((lines[i].b - lines[i].a).Length(), 50.0f, 1e-3f);
  }
  stub.SetText("");  // full circle: no cone edges
  EXPECT_EQ(GameLight::BuildStubPreview(stub, 1.0f).size(), 48u);
}

// The cone's edges turn with the record's angle. A quarter turn with angle
// 0 along +y: the edges at 90 +- 30 degrees and the fade edges at 90 +- 60
// from +y, 40 units long, end at these points (cos and sin of 0, 30, 60).
TEST_F(LightObjectTest, PreviewConeEdgesTurnWithTheRecordsAngle) {
  SavedGlobals axis;
  axis.SaveAll(TarvikMath::angleFromXAxis);
  // The end points below hold for this axis setting only: counted from +x, the same angle would
  // turn the edges by a quarter turn.
  TarvikMath::angleFromXAxis = false;
  GameObjectStub stub;
  stub.type = 34;
  stub.x = 10.0f;
  stub.y = 20.0f;
  stub.angle = PI / 2;
  stub.SetText("40 1 1 1 1 0 0 0.5235988 0.5235988");  // cone and fade 30 degrees
  const std::vector<LightPreviewLine> lines = GameLight::BuildStubPreview(stub, 1.0f);
  ASSERT_EQ(lines.size(), 52u);
  struct Edge {
    const char* name;
    Vector2 end;
  };
  // FromAngle(a) = (-sin a, cos a): a = 90 deg -+ 30 and -+ 60.
  const Edge edges[] = {
      {"cone edge, angle - 30", Vector2(10 - 40 * 0.8660254f, 20 + 40 * 0.5f)},
      {"cone edge, angle + 30", Vector2(10 - 40 * 0.8660254f, 20 - 40 * 0.5f)},
      {"fade edge, angle - 60", Vector2(10 - 40 * 0.5f, 20 + 40 * 0.8660254f)},
      {"fade edge, angle + 60", Vector2(10 - 40 * 0.5f, 20 - 40 * 0.8660254f)},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(edges[i].name);
    EXPECT_NEAR(lines[48 + i].a.x, 10.0f, 1e-4f);
    EXPECT_NEAR(lines[48 + i].a.y, 20.0f, 1e-4f);
    EXPECT_NEAR(lines[48 + i].b.x, edges[i].end.x, 1e-3f);
    EXPECT_NEAR(lines[48 + i].b.y, edges[i].end.y, 1e-3f);
  }
}

// With "lightDebug" the colour pass marks each light: the radius and
// overbright circles, and for a cone its facing, its two edges and, with a
// fade, the two fade edges; no other pass draws them.
TEST_F(LightObjectTest, DebugLinesMarkTheRadiusAndTheConeInTheColourPassOnly) {
  g_lightDebug = true;
  GameLight* light = AddLight(Vector2(5, 5), 40, false);
  light->overbright = 6.0f;
  // Clears the collected lines first, so each count belongs to one Render call, and puts both pass
  // globals back so that one call's pass does not carry over into the next.
  auto linesIn = [&](RenderPass pass, bool normalPass) {
    GameDebugRender::Clear();
    gRenderPass = pass;
    gRenderNormalMapPass = normalPass;
    light->Render();
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = false;
    return GameDebugRender::GetLineCount();
  };
  // The count for a full-circle light is the baseline. The cone checks compare with it, so they
  // hold whatever number of segments a circle is drawn with.
  const int circles = linesIn(RenderPass::Color, false);
  EXPECT_GT(circles, 0);
  light->cone = 0.5f;
  EXPECT_EQ(linesIn(RenderPass::Color, false), circles + 3);
  light->coneFade = 0.25f;
  EXPECT_EQ(linesIn(RenderPass::Color, false), circles + 5);
  EXPECT_EQ(linesIn(RenderPass::Color, true), 0);
  EXPECT_EQ(linesIn(RenderPass::Emissive, false), 0);
  EXPECT_EQ(linesIn(RenderPass::Shadow, false), 0);
  // The light still has its cone and fade here, so a count of 0 shows that the flag alone turns
  // the lines off.
  g_lightDebug = false;
  EXPECT_EQ(linesIn(RenderPass::Color, false), 0);
  GameDebugRender::Clear();
}

// The halo of the emissive pass: "lightMask" at the light with half size
// halo, the light's colour with alpha x fade x "lightHaloAlpha", added
// (destination one); nothing in the colour pass or with lighting off.
TEST_F(LightObjectTest, HaloIsTheMaskAtTheHaloSizeInTheLightsColourAdded) {
  g_lightHaloAlpha = 0.5f;
  GameLight* light = AddLight(Vector2(30, -20), 80, false, Color(1.0f, 0.5f, 0.25f, 0.8f));
  light->halo = 12.0f;
  light->fadeTimer.Set(0.5f);
  light->fadeActive = true;  // at its start: fade 1
  struct Case {
    const char* name;
    RenderPass pass;
    bool lightEnable;
    bool drawn;
    float halo = 12.0f;
  };
  const Case cases[] = {
      {"the emissive pass draws the halo", RenderPass::Emissive, true, true},
      {"the colour pass draws no halo", RenderPass::Color, true, false},
      {"lighting off draws no halo", RenderPass::Emissive, false, false},
      {"a halo of 0 draws nothing", RenderPass::Emissive, true, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    light->halo = c.halo;
    gRenderPass = c.pass;
    g_lightEnable = c.lightEnable;
    // Drops the draws of the case before; otherwise its halo would be counted again in a case that
    // expects none.
    rec->ClearRecords();
    light->Render();
    // Quads are batched, so the halo reaches the recorder only with this flush. It has to come
    // before the draws are read.
    render->FlushQuads();
    gRenderPass = RenderPass::Color;
    // Halo draws are picked out by the mask texture in slot 5, so other draws do not disturb the
    // count. The pointers refer to the recorder's own list and are good only until it is cleared
    // for the next case.
    std::vector<const RecordingBackend::DrawRecord*> halos;
    for (const auto& d : rec->draws)
      if (d.state.textures[0] == Id(render->diffuseTextures[5].texture)) halos.push_back(&d);
    // Fatal on purpose: halos[0] is read below and must exist when a draw is expected.
    ASSERT_EQ(halos.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    const auto& d = *halos[0];
    EXPECT_EQ(d.state.destBlend, gfx::kBlendOne);
    // 0.8 x 1 x 0.5 = 0.4.
    EXPECT_NEAR(d.state.material.diffuse.a, 0.4f, 1e-5f);
    EXPECT_NEAR(d.state.material.diffuse.g, 0.5f, 1e-5f);
    EXPECT_NEAR(d.state.material.diffuse.b, 0.25f, 1e-5f);
    // The quad's corners in the world (the batched quads carry them in
    // their vertices): 30 +- 12 by -20 +- 12.
    const Box box = WorldBox(d);
    EXPECT_NEAR(box.minX, 18.0f, 1e-3f);
    EXPECT_NEAR(box.maxX, 42.0f, 1e-3f);
    EXPECT_NEAR(box.minY, -32.0f, 1e-3f);
    EXPECT_NEAR(box.maxY, -8.0f, 1e-3f);
  }
  // The additive blend must not outlast the halo: the destination factor is back at inverse source
  // alpha, so later draws blend normally.
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::DestBlend), gfx::kBlendInvSrcAlpha);
}

}  // namespace
