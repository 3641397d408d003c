// Small offscreen renders through the real GL device, checked by probe pixels
// with a tolerance. Needs a display (Xvfb with Mesa's software renderer is
// enough); without one every test skips, unless REQUIRE_GL=1 makes that a
// failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/game_render.h"
#include "platform/gfx/ffp.h"
#include "platform/gfx/gl33_backend.h"
#include "platform/gfx/image_io.h"
#include "tests/support/hidden_gl_render.h"

namespace {

using gfx::ffp::Rgba;
using gfx::RenderState;
using gfx::TextureStageState;

// Both sides of the back buffer in pixels. The probes on the back buffer, such as column 10, row
// 60, and the one-unit-per-pixel projection of the batching test depend on it, so check those
// before changing it.
constexpr int kWindow = 64;

// One context for the whole process; the game's window has no alpha either.
HiddenGlContext& Gl() {
  // A function-local static, so the context is created by the first test that asks for it and then
  // shared by the later ones. State that must not pass from one test to the next therefore has to
  // be reset in the fixture, which builds a new renderer on this context for every test.
  static HiddenGlContext gl({kWindow, kWindow, /*noAlphaChannel=*/true});
  return gl;
}

// The three raw pointers are shortcuts into `gl` and are valid from the end of a successful SetUp
// until TearDown resets it. Tests work through them and must not delete them. Textures and targets
// are small value handles, passed by copy.
struct GlFixture : ::testing::Test {
  std::unique_ptr<HiddenGlRender> gl;
  gfx::GL33Backend* backend = nullptr;  // owned by gl
  gfx::Device* device = nullptr;        // owned by gl
  GameRender* render = nullptr;         // owned by gl

  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(Gl());
    // These are process-wide globals that the tests change, so they are put in a known state
    // before the renderer is made. Normal mapping is off here and turned on by the one test that
    // needs it. The pass flags matter most: a leftover shadow pass would change the colours that
    // the probes expect.
    TarvikMath::angleFromXAxis = false;
    g_normalMappingEnable = false;
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    gShadowColorOverrideCount = 0;
    std::string error;
    gl = MakeHiddenGlRender(Gl(), kWindow, kWindow, &error, {.expectNoErrors = true});
    ASSERT_TRUE(gl) << error;
    backend = gl->backend;
    device = gl->device.get();
    render = gl->render.get();
  }
  void TearDown() override {
    // gtest runs TearDown even when SetUp skipped or stopped at its ASSERT, and then there is no
    // renderer to take down.
    if (!gl) return;
    gl.reset();
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    gShadowColorOverrideCount = 0;
    g_normalMappingEnable = true;
  }

  // Colours here are packed as 0xRRGGBBAA, while Clear and the vertex colours take 0xAARRGGBB.
  // Solid(0x6699CC80) gives the bytes 0x66, 0x99, 0xCC and 0x80, that is about 0.4, 0.6, 0.8 and
  // alpha 0.5. Opaque red is 0xFF0000FF here but 0xFFFF0000 in a Clear.
  gfx::Texture Solid(uint32_t rgba, int w = 1, int h = 1) {
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      px[i] = static_cast<unsigned char>(rgba >> 24);
      px[i + 1] = static_cast<unsigned char>(rgba >> 16);
      px[i + 2] = static_cast<unsigned char>(rgba >> 8);
      px[i + 3] = static_cast<unsigned char>(rgba);
    }
    return device->CreateTexture(w, h, px.data());
  }
  // A full-target quad: identity matrices, the unit quad covers clip space.
  void FullQuad(gfx::Texture t, const Color& c) {
    // The colour goes in as the draw's colour, which reaches the picture through the material
    // while lighting is on. With RenderState::Lighting at 0 the tests pass white and let the
    // texture supply the colour.
    render->DrawTexturedPrimitive(c, gfx::Mat4::Identity(), t, render->quad.buffer, 2,
                                  gfx::PrimitiveType::TriangleStrip, sizeof(UnitVertex), gfx::kFvfUnitVertex);
  }
  // Returns the target as RGBA bytes with row 0 at the top. `w` is optional, but At needs the
  // width to find a pixel, so callers that probe single pixels ask for it and those that compare
  // whole pictures leave it out.
  std::vector<unsigned char> Read(gfx::Target t, int* w = nullptr) {
    int width = 0, height = 0;
    auto px = device->ReadPixels(t, &width, &height);
    if (w) *w = width;
    return px;
  }
  static Rgba At(const std::vector<unsigned char>& px, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    // A probe past the end of the data, or into an empty read-back, gives -1 in every channel. No
    // expected colour lies near that, so the check fails instead of reading out of bounds. An x
    // beyond the width is not caught: it lands on the following row.
    if (i + 3 >= px.size()) return Rgba{-1, -1, -1, -1};
    return Rgba{px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f, px[i + 3] / 255.0f};
  }
};

// Alpha is not compared, so a test that cares about it must look at the bytes itself. The
// tolerance allows two steps of an 8-bit channel: for a wanted 128/255, the bytes 126 to 130 pass.
void ExpectRgb(const Rgba& got, const Rgba& want, const std::string& what) {
  constexpr float kTolerance = 2.5f / 255.0f;
  EXPECT_NEAR(got.r, want.r, kTolerance) << what;
  EXPECT_NEAR(got.g, want.g, kTolerance) << what;
  EXPECT_NEAR(got.b, want.b, kTolerance) << what;
}

// Every row is drawn by the device and then computed again on the CPU from the state read back
// from that same device. The expected colour is thus derived, not typed in, and a new row needs
// just a name, its state changes and a draw colour.
TEST_F(GlFixture, FixedFunctionRowsMatchTheReference) {
  // The same texels as `tex0` and `tex1` below, written as floats for the reference: 0x66 is
  // 102/255 = 0.4 and 0x33 is 51/255 = 0.2. Alpha 0x80 is 0.502 against 0.5 here, well inside the
  // tolerance. Change a texture and its float twin together.
  const Rgba t0{0.4f, 0.6f, 0.8f, 0.5f};
  const Rgba t1{0.2f, 0.4f, 1.0f, 0.8f};
  const gfx::Texture tex0 = Solid(0x6699CC80);
  const gfx::Texture tex1 = Solid(0x3366FFCC);
  struct Row {
    const char* name;
    std::function<void(gfx::Device&)> set;
    Color color;
  };
  // Sets five of the six stage 1 states. The second colour argument keeps its reset value, since
  // the rows that use this helper select the first colour argument and do not read the second.
  auto stage1 = [](gfx::Device& d, uint32_t cop, uint32_t ca1, uint32_t aop, uint32_t aa1, uint32_t aa2) {
    d.SetTextureStageState(1, TextureStageState::ColorOp, cop);
    d.SetTextureStageState(1, TextureStageState::ColorArg1, ca1);
    d.SetTextureStageState(1, TextureStageState::AlphaOp, aop);
    d.SetTextureStageState(1, TextureStageState::AlphaArg1, aa1);
    d.SetTextureStageState(1, TextureStageState::AlphaArg2, aa2);
  };
  // Each row lists just its differences from the reset state. The rows without changes still
  // differ in colour: the last one passes 2 in every colour channel, to check that values above 1
  // are clamped as in the reference.
  const Row rows[] = {
      {"A modulate", [](gfx::Device&) {}, Color(1, 0.5f, 0.25f, 0.8f)},
      {"B diffuse colour",
       [](gfx::Device& d) { d.SetTextureStageState(0, TextureStageState::ColorOp, gfx::kTopSelectArg2); },
       Color(1, 0.5f, 0.25f, 0.8f)},
      {"C diffuse only",
       [](gfx::Device& d) {
         d.SetTextureStageState(0, TextureStageState::ColorOp, gfx::kTopSelectArg2);
         d.SetTextureStageState(0, TextureStageState::AlphaOp, gfx::kTopSelectArg2);
       },
       Color(1, 0.5f, 0.25f, 0.6f)},
      {"D stage 1 colour",
       [&](gfx::Device& d) { stage1(d, gfx::kTopSelectArg1, gfx::kTaTexture, gfx::kTopSelectArg1, gfx::kTaCurrent, 0); },
       Color(1, 1, 1, 1)},
      {"E stage 1 alpha",
       [&](gfx::Device& d) {
         stage1(d, gfx::kTopSelectArg1, gfx::kTaCurrent, gfx::kTopModulate, gfx::kTaTexture, gfx::kTaCurrent);
       },
       Color(1, 1, 1, 1)},
      {"unlit", [](gfx::Device& d) { d.SetRenderState(RenderState::Lighting, 0); }, Color(0.3f, 0.3f, 0.3f, 0.5f)},
      {"ambient 0", [](gfx::Device& d) { d.SetRenderState(RenderState::Ambient, 0); }, Color(1, 1, 1, 1)},
      {"ambient 0xFFFFFFFF", [](gfx::Device& d) { d.SetRenderState(RenderState::Ambient, 0xFFFFFFFFu); },
       Color(0.5f, 0.5f, 0.5f, 1)},
      {"diffuse clamp", [](gfx::Device&) {}, Color(2, 2, 2, 1)},
  };
  const gfx::Target target = device->CreateRenderTarget(4, 4);
  ASSERT_TRUE(target);
  for (const Row& row : rows) {
    // The reset has to come before `row.set`, or it would wipe the row's own states; it also stops
    // one row from leaking into the next. Stage 1 gets its texture in every row, including those
    // that leave the stage alone, so a stage that reads it unasked would show in the colour.
    device->ResetStates();
    device->SetRenderTarget(0, target);
    device->Clear(gfx::kClearTarget, 0xFF000000u);
    device->SetTexture(1, tex1);
    row.set(*device);
    FullQuad(tex0, row.color);
    // The same state through the reference: blended onto black.
    gfx::ResolvedDraw s;
    // The blend factors are set by hand to ordinary alpha blending, while lighting, material and
    // stages are read back from the device. The reading comes after FullQuad because the draw's
    // colour is carried by the material.
    s.blendEnable = true;
    s.srcBlend = gfx::kBlendSrcAlpha;
    s.destBlend = gfx::kBlendInvSrcAlpha;
    s.lighting = device->GetRenderState(RenderState::Lighting) != 0;
    s.ambient = device->GetRenderState(RenderState::Ambient);
    s.material = device->GetMaterial();
    for (int i = 0; i < 2; ++i) {
      s.stages[i].colorOp = device->GetTextureStageState(i, TextureStageState::ColorOp);
      s.stages[i].colorArg1 = device->GetTextureStageState(i, TextureStageState::ColorArg1);
      s.stages[i].colorArg2 = device->GetTextureStageState(i, TextureStageState::ColorArg2);
      s.stages[i].alphaOp = device->GetTextureStageState(i, TextureStageState::AlphaOp);
      s.stages[i].alphaArg1 = device->GetTextureStageState(i, TextureStageState::AlphaArg1);
      s.stages[i].alphaArg2 = device->GetTextureStageState(i, TextureStageState::AlphaArg2);
    }
    // The destination passed to Blend is opaque black, the same colour the target was cleared to.
    // The two have to change together.
    const Rgba want = gfx::ffp::Blend(s, gfx::ffp::Evaluate(s, false, 0, t0, t1), Rgba{0, 0, 0, 1});
    int w = 0;
    const auto px = Read(target, &w);
    ExpectRgb(At(px, w, 2, 2), want, row.name);
  }
}

// Each draw's stages get a program of their own; the generic program that
// reads the stages from uniforms must draw the very same bytes.
TEST_F(GlFixture, SpecialisedStageProgramsDrawTheGenericProgramsBytes) {
  struct Stages {
    const char* name;
    uint32_t s0[6], s1[6];  // colour op, arg1, arg2, alpha op, arg1, arg2
  };
  // Short names keep the table below readable. At stage 0 the current colour is the diffuse
  // colour, as there is no earlier stage, so Cur and Dif give the same input there and differ from
  // stage 1 on.
  constexpr uint32_t D = gfx::kTopDisable, S1 = gfx::kTopSelectArg1, S2 = gfx::kTopSelectArg2,
                     M = gfx::kTopModulate, Dif = gfx::kTaDiffuse, Cur = gfx::kTaCurrent, Tex = gfx::kTaTexture;
  // The second case leaves stage 1 set to modulate although stage 0 is off: a disabled stage ends
  // the chain, so the stages after it must not run in either kind of program.
  const Stages cases[] = {
      {"texture times diffuse, stage 1 off", {M, Tex, Cur, M, Tex, Cur}, {D, Tex, Cur, D, Tex, Cur}},
      {"stage 0 off: the diffuse colour alone", {D, Tex, Cur, D, Tex, Cur}, {M, Tex, Cur, M, Tex, Cur}},
      {"alpha op off keeps the diffuse alpha", {S1, Tex, Cur, D, Tex, Cur}, {D, Tex, Cur, D, Tex, Cur}},
      {"second argument, diffuse alpha", {S2, Tex, Dif, S2, Tex, Dif}, {D, Tex, Cur, D, Tex, Cur}},
      {"stage 1 modulates its texture into the current colour", {M, Tex, Dif, S1, Tex, Cur},
       {M, Tex, Cur, M, Cur, Tex}},
      {"stage 1 keeps current colour, takes texture alpha", {S1, Tex, Cur, S1, Tex, Cur},
       {S1, Cur, Tex, S1, Tex, Cur}},
      {"every argument from the diffuse colour", {M, Dif, Dif, M, Dif, Dif}, {M, Dif, Cur, S2, Cur, Dif}},
  };
  const gfx::Texture tex0 = Solid(0x6699CC80, 2, 2);
  const gfx::Texture tex1 = Solid(0x3366FFCC, 2, 2);
  const gfx::Target target = device->CreateRenderTarget(4, 4);
  ASSERT_TRUE(target);
  // Draws one case with either kind of program and returns the whole target. The background is a
  // mixed colour and the draw's alpha is 0.7, so a difference in alpha shows up in the blended
  // colour bytes too.
  auto draw = [&](const Stages& c, bool specialised) {
    backend->SetSpecialisedStages(specialised);
    device->ResetStates();
    device->SetRenderTarget(0, target);
    device->Clear(gfx::kClearTarget, 0xFF2050A0u);
    device->SetTexture(1, tex1);
    // The order of this list must match the order of the six numbers in Stages, because entry k of
    // both stages is written to kinds[k].
    const TextureStageState kinds[6] = {TextureStageState::ColorOp,   TextureStageState::ColorArg1,
                                        TextureStageState::ColorArg2, TextureStageState::AlphaOp,
                                        TextureStageState::AlphaArg1, TextureStageState::AlphaArg2};
    for (int k = 0; k < 6; ++k) {
      device->SetTextureStageState(0, kinds[k], c.s0[k]);
      device->SetTextureStageState(1, kinds[k], c.s1[k]);
    }
    FullQuad(tex0, Color(0.9f, 0.5f, 0.25f, 0.7f));
    return Read(target);
  };
  for (const Stages& c : cases) {
    SCOPED_TRACE(c.name);
    const auto generic = draw(c, false);
    const auto specialised = draw(c, true);
    // Two failed reads would both be empty and would compare equal, so the picture is checked for
    // content first. The comparison after it has no tolerance: both programs have to round alike.
    ASSERT_FALSE(generic.empty());
    EXPECT_EQ(generic, specialised);
  }
  backend->SetSpecialisedStages(true);
}

TEST_F(GlFixture, ColourVerticesKeepTheirBytesAndAlphaUnderLighting) {
  // Pass 2 with a black shadow colour onto white: two fills in one lit batch;
  // the transparent break vertices must leave the gap between them white.
  g_defaultShadowColor = Color(0, 0, 0, 1);
  // The projection below maps one unit to one pixel with x = 0 in the middle, so a box centred at
  // x = -10 has its centre at column 16 - 10 = 6 and one at +10 at column 26. Column 16 lies
  // halfway between them.
  const gfx::Target target = device->CreateRenderTarget(32, 8);
  device->SetRenderTarget(0, target);
  device->Clear(gfx::kClearTarget, 0xFFFFFFFFu);
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(32, 8, -1, 1));
  // The pass is set before the fills are queued and goes back after the flush, so that queuing and
  // drawing both happen in the shadow pass. The boxes are given as red, yet the probes expect the
  // black shadow colour.
  gRenderPass = RenderPass::Shadow;
  render->AddBoxFill(XForm2(-10, 0, 0), Vector2(4, 3), 0xFFFF0000u);
  render->AddBoxFill(XForm2(10, 0, 0), Vector2(4, 3), 0xFFFF0000u);
  render->FlushTriangles();
  gRenderPass = RenderPass::Color;
  int w = 0;
  auto px = Read(target, &w);
  ExpectRgb(At(px, w, 6, 4), {0, 0, 0, 1}, "first box");
  ExpectRgb(At(px, w, 26, 4), {0, 0, 0, 1}, "second box");
  ExpectRgb(At(px, w, 16, 4), {1, 1, 1, 1}, "gap");

  // Unlit, 0xFFFF0000 is red: the packed colour reaches GL unswapped.
  device->Clear(gfx::kClearTarget, 0xFF000000u);
  // Packed as alpha, red, green, blue. If red and blue changed places on the way to GL, this probe
  // would read blue.
  render->AddBoxFill(XForm2(0, 0, 0), Vector2(16, 4), 0xFFFF0000u);
  render->FlushTriangles();
  px = Read(target, &w);
  ExpectRgb(At(px, w, 16, 4), {1, 0, 0, 1}, "red vertex colour");
}

TEST_F(GlFixture, TexturedSpriteAndBlendPairs) {
  const gfx::Target target = device->CreateRenderTarget(16, 16);
  device->SetRenderTarget(0, target);
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(16, 16, -1, 1));
  const gfx::Texture tex = Solid(0xFF8000FF, 2, 2);
  // The sprite finds its texture through slot 3 of the renderer's table. The slot is emptied again
  // before the texture is released, so the table is not left holding a handle to a texture that is
  // gone.
  render->diffuseTextures[3].texture = tex;
  device->Clear(gfx::kClearTarget, 0xFF000000u);
  render->DrawQuad(XForm2(-4, 4, 0), Vector2(2, 2), Color(1, 1, 1, 1), 3);
  int w = 0;
  auto px = Read(target, &w);
  ExpectRgb(At(px, w, 4, 4), {1, 128 / 255.0f, 0, 1}, "sprite centre (x -4, y +4 is top left)");
  ExpectRgb(At(px, w, 12, 12), {0, 0, 0, 1}, "outside the sprite");
  render->diffuseTextures[3].texture = gfx::Texture{};
  device->ReleaseTexture(tex);

  struct Pair {
    uint32_t src, dst;
  };
  // Factor pairs for multiplying, adding, adding by alpha, destination colour with source alpha,
  // and ordinary blending. For the last one, alpha 0x99 is 0.6, so green becomes 1 * 0.6 + 64/255
  // * 0.4, about 0.70, and blue 0.2 * 0.6 + 1 * 0.4 = 0.52.
  const Pair pairs[] = {{gfx::kBlendZero, gfx::kBlendSrcColor},
                        {gfx::kBlendOne, gfx::kBlendOne},
                        {gfx::kBlendSrcAlpha, gfx::kBlendOne},
                        {gfx::kBlendDestColor, gfx::kBlendSrcAlpha},
                        {gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha}};
  for (const Pair& p : pairs) {
    device->ResetStates();
    device->SetRenderTarget(0, target);
    device->Clear(gfx::kClearTarget, 0xFF8040FFu);
    device->SetRenderState(RenderState::SrcBlend, p.src);
    device->SetRenderState(RenderState::DestBlend, p.dst);
    device->SetRenderState(RenderState::Lighting, 0);
    // With lighting off and a white draw the texel reaches the blender unchanged, which is why it
    // can be handed to the reference directly. Note the two packings: the texel is red 0x80, green
    // 0xFF, blue 0x33, alpha 0x99, and the cleared background is alpha 0xFF, red 0x80, green 0x40,
    // blue 0xFF.
    FullQuad(Solid(0x80FF3399), Color(1, 1, 1, 1));
    gfx::ResolvedDraw s;
    s.blendEnable = true;
    s.srcBlend = p.src;
    s.destBlend = p.dst;
    const Rgba want = gfx::ffp::Blend(s, Rgba{128 / 255.0f, 1, 0x33 / 255.0f, 0x99 / 255.0f},
                                      Rgba{128 / 255.0f, 64 / 255.0f, 1, 1});
    px = Read(target, &w);
    ExpectRgb(At(px, w, 8, 8), want, "blend " + std::to_string(p.src) + "/" + std::to_string(p.dst));
  }
}

// A red top row over blue, 4 x 4.
std::vector<unsigned char> RedTopImage() {
  std::vector<unsigned char> px(4 * 4 * 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      unsigned char* p = &px[(y * 4 + x) * 4];
      // Row 0 is the first in memory and the top of the picture. Red lies in that row alone, so an
      // upside-down draw moves it to row 3, where the probes look for blue.
      p[0] = y == 0 ? 255 : 0;
      p[2] = y == 0 ? 0 : 255;
      p[3] = 255;
    }
  return px;
}

// One long sequence in which the steps share targets, filters and the lighting state, so their
// order matters. Lighting stays off until the viewport step at the end, which needs the draw's own
// colour.
TEST_F(GlFixture, RenderTargetConventions) {
  const auto image = RedTopImage();
  const gfx::Texture tex = device->CreateTexture(4, 4, image.data());
  const gfx::Target a = device->CreateRenderTarget(4, 4);
  const gfx::Target b = device->CreateRenderTarget(4, 4);
  device->SetSamplerState(0, gfx::SamplerState::MinFilter, gfx::kFilterPoint);
  device->SetSamplerState(0, gfx::SamplerState::MagFilter, gfx::kFilterPoint);
  device->SetSamplerState(0, gfx::SamplerState::MipFilter, gfx::kFilterNone);
  device->SetRenderState(RenderState::Lighting, 0);

  // Image -> target -> target: row 0 stays the top.
  device->SetRenderTarget(0, a);
  FullQuad(tex, Color(1, 1, 1, 1));
  device->SetRenderTarget(0, b);
  FullQuad(a.AsTexture(), Color(1, 1, 1, 1));
  int w = 0;
  auto px = Read(b, &w);
  ExpectRgb(At(px, w, 1, 0), {1, 0, 0, 1}, "target row 0");
  ExpectRgb(At(px, w, 1, 3), {0, 0, 1, 1}, "target row 3");
  // And on the back buffer, row 0 of the read-back is the window's top.
  device->SetRenderTarget(0, device->GetBackBuffer());
  FullQuad(tex, Color(1, 1, 1, 1));
  px = Read(device->GetBackBuffer(), &w);
  // The four image rows are stretched over 64 window rows, 16 to each. Row 2 therefore lies in the
  // red band and row 60 in the last blue one.
  ExpectRgb(At(px, w, 10, 2), {1, 0, 0, 1}, "back buffer top");
  ExpectRgb(At(px, w, 10, 60), {0, 0, 1, 1}, "back buffer bottom");

  // A full-target copy by quad is pixel-exact, point and linear alike.
  std::vector<unsigned char> noise(16 * 16 * 4);
  // A xorshift generator with a fixed non-zero start, so the noise is the same on every run.
  // Neighbouring texels differ almost everywhere, so a shift by a pixel or a slight mixing of
  // neighbours changes the bytes.
  uint32_t x = 12345;
  for (auto& byte : noise) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<unsigned char>(x);
  }
  // Opaque alpha makes the blended draw replace what the target held. With random alpha the result
  // would depend on the old contents and could not equal the noise.
  for (std::size_t i = 3; i < noise.size(); i += 4) noise[i] = 255;
  const gfx::Texture noiseTex = device->CreateTexture(16, 16, noise.data());
  const gfx::Target c = device->CreateRenderTarget(16, 16);
  const gfx::Target d = device->CreateRenderTarget(16, 16);
  device->SetRenderTarget(0, c);
  FullQuad(noiseTex, Color(1, 1, 1, 1));
  const auto original = Read(c);
  EXPECT_EQ(original, noise);
  // Source and target have the same size, so each pixel centre falls on a texel centre and linear
  // filtering returns that texel alone. An offset of half a pixel would pass with neither the
  // noise nor the linear filter.
  for (uint32_t filter : {gfx::kFilterPoint, gfx::kFilterLinear}) {
    device->SetSamplerState(0, gfx::SamplerState::MinFilter, filter);
    device->SetSamplerState(0, gfx::SamplerState::MagFilter, filter);
    device->SetRenderTarget(0, d);
    FullQuad(c.AsTexture(), Color(1, 1, 1, 1));
    EXPECT_EQ(Read(d), original) << "filter " << filter;
  }
  // Copy is exact too, and the current target stays bound.
  device->SetRenderTarget(0, a);
  // The bound target `a` is neither the source nor the destination. Should the copy leave `d`
  // bound, the green clear that follows would land there, and the last comparison with `original`
  // would fail.
  ASSERT_TRUE(device->Copy(c, d));
  EXPECT_EQ(Read(d), original);
  device->Clear(gfx::kClearTarget, 0xFF00FF00u);
  px = Read(a, &w);
  ExpectRgb(At(px, w, 0, 0), {0, 1, 0, 1}, "clear after copy reaches the bound target");
  EXPECT_EQ(Read(d), original);

  // A target cleared with alpha 0 still blends as opaque.
  device->SetRenderTarget(0, a);
  // The packed colour is orange with alpha 0. If that alpha reached the blender, the draw onto `b`
  // would add nothing and leave it black.
  device->Clear(gfx::kClearTarget, 0x00FF8000u);
  device->SetRenderTarget(0, b);
  device->Clear(gfx::kClearTarget, 0xFF000000u);
  FullQuad(a.AsTexture(), Color(1, 1, 1, 1));
  px = Read(b, &w);
  ExpectRgb(At(px, w, 2, 2), {1, 128 / 255.0f, 0, 1}, "alpha-0 target drawn with SRCALPHA");

  // Mipmapped filtering of a one-level target does not read black.
  device->SetSamplerState(0, gfx::SamplerState::MinFilter, gfx::kFilterLinear);
  // In GL a texture whose filter asks for mip levels it does not have is incomplete and samples as
  // black. The half-size quad covers the middle 2 x 2 pixels of `b`, so the four-pixel target is
  // really minified, and the probe at 2, 2 lies inside it.
  device->SetSamplerState(0, gfx::SamplerState::MipFilter, gfx::kFilterLinear);
  device->Clear(gfx::kClearTarget, 0xFF000000u);
  render->DrawTexturedPrimitive(Color(1, 1, 1, 1), gfx::Mat4::Scaling(0.5f, 0.5f, 1), a.AsTexture(),
                                render->quad.buffer, 2, gfx::PrimitiveType::TriangleStrip, sizeof(UnitVertex),
                                gfx::kFvfUnitVertex);
  px = Read(b, &w);
  ExpectRgb(At(px, w, 2, 2), {1, 128 / 255.0f, 0, 1}, "minified target");

  // The viewport follows each target: a small target after a big one is covered.
  const gfx::Target big = device->CreateRenderTarget(64, 64);
  const gfx::Target small = device->CreateRenderTarget(16, 8);
  device->SetRenderState(RenderState::Lighting, 1);  // the draw's colour through the material
  device->SetRenderTarget(0, big);
  FullQuad(gfx::Texture{}, Color(1, 1, 1, 1));
  device->SetRenderTarget(0, small);
  device->Clear(gfx::kClearTarget, 0xFF000000u);
  FullQuad(gfx::Texture{}, Color(0, 0, 1, 1));
  px = Read(small, &w);
  ExpectRgb(At(px, w, 15, 7), {0, 0, 1, 1}, "small target corner");
  ExpectRgb(At(px, w, 0, 0), {0, 0, 1, 1}, "small target origin");
}

// The backend keeps the scissor test and rectangle as GL last had them and
// changes them only when a draw asks for other ones: whatever came before
// (a removed scissor, a clear, a copy, another target, the back buffer's
// flipped rows), each draw is clipped to exactly the scissor it was given.
TEST_F(GlFixture, EachDrawIsClippedToItsOwnScissor) {
  const gfx::Target t = device->CreateRenderTarget(16, 8);
  const gfx::Target u = device->CreateRenderTarget(16, 8);
  const gfx::Target back = device->GetBackBuffer();
  device->SetRenderState(RenderState::Lighting, 1);  // the draw's colour through the material
  // The two rectangles share no column, so a leftover one is easy to see. Neither is centred from
  // top to bottom: `box` takes rows 1 to 4 of 8 and would take rows 3 to 6 if the rows were
  // flipped.
  const gfx::Viewport box{4, 1, 8, 4};
  const gfx::Viewport corner{0, 4, 4, 4};
  const gfx::Viewport none{};
  const Rgba black{0, 0, 0, 1}, white{1, 1, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
  // Every pixel of `target`: `in` inside `rect` (the whole target when
  // `rect` is empty), `out` elsewhere.
  auto expectPicture = [&](gfx::Target target, const gfx::Viewport& rect, const Rgba& in, const Rgba& out,
                           const std::string& what) {
    int w = 0, h = 0;
    const auto px = device->ReadPixels(target, &w, &h);
    // Inside a lambda an ASSERT leaves just the lambda. The test itself goes on with its next step
    // after a failure here.
    ASSERT_GT(w * h, 0) << what;
    int wrong = 0;
    std::string first;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool inside = rect.width == 0 || (x >= rect.x && x < rect.x + rect.width && y >= rect.y &&
                                                y < rect.y + rect.height);
        const Rgba want = inside ? in : out;
        const Rgba got = At(px, w, x, y);
        const float tolerance = 2.5f / 255.0f;
        if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
            std::abs(got.b - want.b) > tolerance) {
          // Counts the wrong pixels and remembers the first, so a bad picture gives one message
          // instead of one for every pixel.
          if (wrong++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
        }
      }
    }
    EXPECT_EQ(wrong, 0) << what << ": pixels of the wrong colour, the first at " << first;
  };
  auto fill = [&](const Rgba& c) { FullQuad(gfx::Texture{}, Color(c.r, c.g, c.b, 1)); };
  // Binding a target drops the scissor, as the steps below check, so the clear here is unclipped
  // and a step that wants a scissor sets it after this call.
  auto bindCleared = [&](gfx::Target target) {
    device->SetRenderTarget(0, target);
    device->Clear(gfx::kClearTarget, 0xFF000000u);
  };

  bindCleared(t);
  ASSERT_TRUE(device->SetScissor(box));
  fill(white);
  expectPicture(t, box, white, black, "a scissor clips the draw");

  // The scissor is still set at this point. GL clips its own clear by the scissor test, so the
  // test has to be off for the clear and on again for the green draw.
  device->Clear(gfx::kClearTarget, 0xFF000000u);
  fill(green);
  expectPicture(t, box, green, black, "a clear under a scissor covers the target, the next draw is clipped");

  device->RemoveScissor();
  fill(red);
  expectPicture(t, none, red, red, "after the scissor is removed a draw covers the target");

  device->Clear(gfx::kClearTarget, 0xFF000000u);
  ASSERT_TRUE(device->SetScissor(corner));
  fill(blue);
  expectPicture(t, corner, blue, black, "a new rectangle replaces the old one");

  bindCleared(u);
  fill(white);
  expectPicture(u, none, white, white, "another target bound: no scissor");
  // `t` had the corner rectangle when `u` was bound. Coming back to it does not bring that
  // rectangle back, so the red draw covers everything.
  device->SetRenderTarget(0, t);
  fill(red);
  expectPicture(t, none, red, red, "the scissored target bound again: no scissor");

  // The same rectangle lies on other GL rows on the back buffer than on a
  // target (the back buffer's rows run from the bottom).
  bindCleared(back);
  // On the 64-pixel-high back buffer the rectangle's rows 1 to 4 from the top start at GL row 64 -
  // 1 - 4 = 59, while on a render target they start at row 1.
  ASSERT_TRUE(device->SetScissor(box));
  fill(white);
  expectPicture(back, box, white, black, "the back buffer's scissor counts rows from its top");
  bindCleared(t);
  ASSERT_TRUE(device->SetScissor(box));
  fill(green);
  expectPicture(t, box, green, black, "the same rectangle on a target after the back buffer");

  // `u` is still white from its own step and `t` is bound with the scissor on. The copy has to
  // ignore the rectangle but leave it in force, so the red that follows fills the box and the
  // white stays around it.
  ASSERT_TRUE(device->Copy(u, t));
  expectPicture(t, none, white, white, "a copy under a scissor copies the whole target");
  fill(red);
  expectPicture(t, box, red, white, "after the copy the draw is clipped again");

  // Another target is bound before `t` is released, so the current target is not one that has been
  // given back.
  device->SetRenderTarget(0, back);
  device->ReleaseRenderTarget(t);
  device->ReleaseRenderTarget(u);
}

TEST_F(GlFixture, TextureTransformPicksOneCell) {
  // 2 x 2 cells: red, green / blue, white.
  const unsigned char cells[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const gfx::Texture tex = device->CreateTexture(2, 2, cells);
  const gfx::Target target = device->CreateRenderTarget(4, 4);
  device->SetRenderTarget(0, target);
  device->SetRenderState(RenderState::Lighting, 0);
  device->SetSamplerState(0, gfx::SamplerState::MinFilter, gfx::kFilterPoint);
  device->SetSamplerState(0, gfx::SamplerState::MagFilter, gfx::kFilterPoint);
  device->SetSamplerState(0, gfx::SamplerState::MipFilter, gfx::kFilterNone);
  struct Case {
    gfx::Vec2 offset;
    Rgba expect;
  };
  for (const Case& c : {Case{{0.5f, 0}, {0, 1, 0, 1}}, Case{{0, 0.5f}, {0, 0, 1, 1}}, Case{{0.5f, 0.5f}, {1, 1, 1, 1}}}) {
    // Texture coordinates are scaled first and then shifted: with offset (0.5, 0), u runs from 0.5
    // to 1 and v from 0 to 0.5, which is the green cell. Point filtering keeps neighbouring cells
    // from mixing at the edges, and the probes at opposite corners show that one cell fills the
    // whole target.
    device->SetTextureTransform(0, {0.5f, 0.5f}, c.offset);
    device->SetTextureStageState(0, TextureStageState::TextureTransformFlags, gfx::kTtfCount2);
    FullQuad(tex, Color(1, 1, 1, 1));
    int w = 0;
    const auto px = Read(target, &w);
    ExpectRgb(At(px, w, 0, 0), c.expect, "cell corner");
    ExpectRgb(At(px, w, 3, 3), c.expect, "cell far corner");
  }
}

TEST_F(GlFixture, SavedImagesReadBackAsDrawn) {
  // Red top half over blue: wide enough for JPEG's colour subsampling.
  std::vector<unsigned char> image(16 * 16 * 4, 255);
  for (int i = 0; i < 16 * 16; ++i) {
    // Pixels 0 to 127 are rows 0 to 7. The probes at rows 2 and 13 keep clear of the edge between
    // the colours, where JPEG smears them.
    const bool top = i < 16 * 8;
    image[i * 4 + 0] = top ? 255 : 0;
    image[i * 4 + 1] = 0;
    image[i * 4 + 2] = top ? 0 : 255;
  }
  const gfx::Texture tex = device->CreateTexture(16, 16, image.data());
  const gfx::Target target = device->CreateRenderTarget(16, 16);
  device->SetRenderTarget(0, target);
  device->SetRenderState(RenderState::Lighting, 0);
  FullQuad(tex, Color(1, 1, 1, 1));
  const std::string dir = ::testing::TempDir();
  for (gfx::ImageFormat format : {gfx::ImageFormat::Png, gfx::ImageFormat::Jpeg}) {
    const std::string path = dir + (format == gfx::ImageFormat::Png ? "/gfx_saved.png" : "/gfx_saved.jpg");
    ASSERT_TRUE(device->SaveImage(target, path, format));
    gfx::Image back;
    ASSERT_TRUE(gfx::DecodeImageFile(path, &back));
    EXPECT_EQ(back.width, 16);
    const Rgba top = At(back.rgba, 16, 8, 2);
    const Rgba bottom = At(back.rgba, 16, 8, 13);
    // JPEG is lossy, so the colours need just be strong, not exact. The alpha check below also
    // covers JPEG, which stores no alpha: the decoder has to fill in 255.
    EXPECT_GT(top.r, 0.8f);
    EXPECT_GT(bottom.b, 0.8f);
    EXPECT_EQ(back.rgba[3], 255);
    std::remove(path.c_str());
  }
  // A path whose folder does not exist must be reported by the return value.
  EXPECT_FALSE(device->SaveImage(target, dir + "/no/such/folder/x.png", gfx::ImageFormat::Png));
}

TEST_F(GlFixture, MatricesTranslateAndClipLikeTheOldPipeline) {
  const gfx::Target target = device->CreateRenderTarget(16, 16);
  device->SetRenderTarget(0, target);
  device->SetRenderState(RenderState::Lighting, 0);
  // A translation in _41 moves the quad right.
  device->Clear(gfx::kClearTarget, 0xFF000000u);
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(16, 16, -1, 1));
  render->DrawQuad(XForm2(6, 0, 0), Vector2(2, 2), Color(1, 1, 1, 1), 0);
  int w = 0;
  auto px = Read(target, &w);
  ExpectRgb(At(px, w, 14, 8), {1, 1, 1, 1}, "moved right");
  ExpectRgb(At(px, w, 2, 8), {0, 0, 0, 1}, "not left");

  // Near 1, far 1000 in view space.
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(16, 16, 1, 1000));
  struct Case {
    float z;
    bool drawn;
  };
  for (const Case& c : {Case{1.5f, true}, Case{999, true}, Case{0.5f, false}, Case{1001, false}}) {
    device->Clear(gfx::kClearTarget, 0xFF000000u);
    device->SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(0, 0, c.z));
    render->DrawQuad(XForm2(0, 0, 0), Vector2(4, 4), Color(1, 1, 1, 1), 0);
    px = Read(target, &w);
    EXPECT_EQ(At(px, w, 8, 8).r > 0.5f, c.drawn) << "view z " << c.z;
  }
}

TEST_F(GlFixture, PixelShadersCompileBindStagesAndTakeConstants) {
  gfx::PixelShader ps;
  gfx::ConstantTable ct;
  // The missing semicolon has to fail at creation. The second source fails for its own #version
  // line: these shaders use stage0 and vUV0 without declaring them, so the device puts text in
  // front, and GLSL wants #version first.
  EXPECT_FALSE(device->CreatePixelShader("vec4 ps_main() { return vec4(1.0) }", &ps, &ct));
  EXPECT_FALSE(device->CreatePixelShader("#version 330 core\nvec4 ps_main() { return vec4(1.0); }", &ps, &ct));
  ASSERT_TRUE(device->CreatePixelShader(
      "uniform mat4 m;\nuniform vec3 tint;\nuniform float scale;\n"
      "vec4 ps_main() {\n"
      "  vec4 t = texture(stage0, vUV0) + texture(stage1, vUV1) + texture(stage2, vUV2);\n"
      "  return vec4((m * vec4(tint, 0.0)).xyz * scale, 1.0) * 0.5 + t * 0.0 + vec4(0.5, 0.5, 0.5, 0.0);\n"
      "}\n",
      &ps, &ct));
  EXPECT_TRUE(device->SetMatrix(ct, "m", gfx::Mat4::RotationZ(3.1415927f / 2)));
  EXPECT_TRUE(device->SetVector(ct, "tint", gfx::Vec4{1, 0, 0, 99}));  // vec4 into a vec3
  EXPECT_TRUE(device->SetFloat(ct, "scale", 0.5f));
  // A name the shader does not have is reported as false, not silently accepted.
  EXPECT_FALSE(device->SetFloat(ct, "nothing", 1));
  const gfx::Target target = device->CreateRenderTarget(4, 4);
  device->SetRenderTarget(0, target);
  // The shader's alpha works out as 1 * 0.5 = 0.5. With blending on, the green value of 0.75 would
  // be mixed half and half with the old target contents and miss the expected colour.
  device->SetRenderState(RenderState::AlphaBlendEnable, 0);
  device->SetPixelShader(ps);
  FullQuad(gfx::Texture{}, Color(1, 1, 1, 1));
  int w = 0;
  auto px = Read(target, &w);
  // (1, 0, 0) turned by +90 degrees is (0, 1, 0); * 0.5 * 0.5 + 0.5.
  ExpectRgb(At(px, w, 1, 1), {0.5f, 0.75f, 0.5f, 1}, "constants");
  device->SetPixelShader(gfx::PixelShader{});
  FullQuad(Solid(0x102030FF), Color(1, 1, 1, 1));
  px = Read(target, &w);
  ExpectRgb(At(px, w, 1, 1), {0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1}, "back to fixed function");
  device->ReleasePixelShader(ps);

  // Each stage reads its own unit.
  ASSERT_TRUE(device->CreatePixelShader(
      "vec4 ps_main() { return vec4(texture(stage0, vUV0).r, texture(stage1, vUV1).g, texture(stage2, vUV2).b, 1); }",
      &ps, &ct));
  // Each texture is full in one channel and the shader takes a different channel from each stage.
  // White comes out only when stages 0, 1 and 2 read their own textures; if all read the first
  // one, the result would be red.
  device->SetTexture(1, Solid(0x00FF00FF));
  device->SetTexture(2, Solid(0x0000FFFF));
  device->SetPixelShader(ps);
  FullQuad(Solid(0xFF0000FF), Color(1, 1, 1, 1));
  px = Read(target, &w);
  ExpectRgb(At(px, w, 1, 1), {1, 1, 1, 1}, "stages 0..2");
  device->SetPixelShader(gfx::PixelShader{});
}

TEST_F(GlFixture, NormalMapShaderTurnsNormalsWithTheSprite) {
  g_normalMappingEnable = true;
  const std::string path = std::string(VORLASSA_SOURCE_DIR) + "/resources/shaders/normalMapShader.psh";
  ASSERT_TRUE(render->LoadPixelShader(path, &render->normalMapShader, &render->normalMapConstants));
  render->diffuseTextures[4].texture = Solid(0xFFFFFFFF);
  // The sprite takes its diffuse and its normal texture from the same slot number, so both tables
  // are filled at index 4.
  render->normalTextures[4].texture = Solid(0x80FF80FF);  // (0, 1, 0)
  const gfx::Target target = device->CreateRenderTarget(8, 8);
  device->SetRenderTarget(0, target);
  device->SetRenderState(RenderState::AlphaBlendEnable, 0);
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(8, 8, -1, 1));
  gRenderNormalMapPass = true;
  struct Case {
    float angle;
    Rgba expect;
  };
  // Turned by +90 degrees, the normal (0, 1, 0) becomes (-1, 0, 0), stored as red 0 and green 128.
  // A shader that ignored the angle would give green 255 again, which matches the first case
  // alone.
  for (const Case& c : {Case{0, {128 / 255.0f, 1, 128 / 255.0f, 1}}, Case{3.1415927f / 2, {0, 128 / 255.0f, 128 / 255.0f, 1}}}) {
    device->Clear(gfx::kClearTarget, 0xFF000000u);
    render->DrawQuad(XForm2(0, 0, c.angle), Vector2(4, 4), Color(1, 1, 1, 1), 4);
    int w = 0;
    const auto px = Read(target, &w);
    const Rgba got = At(px, w, 4, 4);
    EXPECT_NEAR(got.r, c.expect.r, 1.5f / 255) << c.angle;
    EXPECT_NEAR(got.g, c.expect.g, 1.5f / 255) << c.angle;
    EXPECT_NEAR(got.b, c.expect.b, 1.5f / 255) << c.angle;
  }
  gRenderNormalMapPass = false;
}

TEST_F(GlFixture, ScreenSpaceOutlinesHitTheirPixels) {
  device->SetRenderTarget(0, device->GetBackBuffer());
  device->Clear(gfx::kClearTarget, 0xFF000000u);
  // The unit quad runs from -1 to 1; scaled by 5 and moved by 5 it spans 0 to 10 in window pixels.
  // The fill therefore covers pixels 0 to 9, while the outline draws on both end positions and
  // touches column and row 10.
  const gfx::Mat4 m = gfx::Mat4::Scaling(5, 5, 1) * gfx::Mat4::Translation(5, 5, 0);
  render->DrawScreenSpace(m, render->quad, Color(0, 0, 1, 1), 0);
  auto px = Read(device->GetBackBuffer());
  ExpectRgb(At(px, kWindow, 0, 0), {0, 0, 1, 1}, "fill origin");
  ExpectRgb(At(px, kWindow, 9, 9), {0, 0, 1, 1}, "fill last pixel");
  ExpectRgb(At(px, kWindow, 10, 5), {0, 0, 0, 1}, "fill ends before 10");
  device->Clear(gfx::kClearTarget, 0xFF000000u);
  render->DrawScreenSpace(m, render->quadOutline, Color(1, 1, 1, 1), 0);
  px = Read(device->GetBackBuffer());
  ExpectRgb(At(px, kWindow, 0, 5), {1, 1, 1, 1}, "column 0");
  ExpectRgb(At(px, kWindow, 10, 5), {1, 1, 1, 1}, "column 10");
  ExpectRgb(At(px, kWindow, 5, 0), {1, 1, 1, 1}, "row 0");
  ExpectRgb(At(px, kWindow, 5, 10), {1, 1, 1, 1}, "row 10");
  ExpectRgb(At(px, kWindow, 5, 5), {0, 0, 0, 1}, "inside");
}

// Batched sprites give the same picture, pixel for pixel, as one draw per
// sprite: a mixed sequence of textures, colours, blend changes, a line
// batch, an invisible sprite and a batch longer than one buffer.
TEST_F(GlFixture, BatchedSpritesDrawTheSamePictureAsOneDrawEach) {
  const uint32_t checker[4] = {0xFF0000FF, 0x00FF0080, 0x0000FFFF, 0xFFFFFF40};
  std::vector<unsigned char> px;
  for (uint32_t c : checker) {
    // Splits the packed colour into red, green, blue and alpha bytes, highest first. Texels with
    // alpha 0x80 and 0x40 make the picture depend on the order in which sprites are drawn.
    for (int shift : {24, 16, 8, 0}) px.push_back(static_cast<unsigned char>(c >> shift));
  }
  render->diffuseTextures[1].texture = device->CreateTexture(2, 2, px.data());
  render->diffuseTextures[2].texture = Solid(0x80C040C0);
  render->diffuseTextures[3].texture = Solid(0x2040FFFF);
  device->SetTransform(gfx::TransformType::View, gfx::Mat4::Identity());
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(kWindow, kWindow, 0.0f, 1.0f));

  auto scene = [&](bool batched) {
    render->batchQuads = batched;
    device->BeginScene();
    device->Clear(gfx::kClearTarget, 0xFF1A1A1Au);
    // Seeded anew for both runs, so the two pictures get the same positions and angles. Every
    // sprite takes its three random numbers in either mode, the invisible one included; a call
    // made in just one mode would shift all sprites after it.
    TarvikMath::SeedRandom(7);
    const auto at = [] {
      return XForm2(TarvikMath::RandomBetween(-30, 30), TarvikMath::RandomBetween(-30, 30),
                    TarvikMath::RandomBetween(-3.1f, 3.1f));
    };
    for (int i = 0; i < 12; ++i) render->DrawQuad(at(), Vector2(6, 4), Color(1, 1, 1, 0.7f), 1);
    for (int i = 0; i < 6; ++i) render->DrawQuad(at(), Vector2(5, 5), Color(0.3f, 0.8f, 0.6f, 0.5f), 2);
    render->DrawQuad(at(), Vector2(9, 9), Color(1, 0, 0, 0.0f), 1);  // invisible
    // The line has to lie above the sprites drawn so far and below the later ones, so sprites
    // still waiting in a batch must be drawn before it.
    render->AddLineVertex(Vector2(-30, -30), 0xFFFFFF00u);
    render->AddLineVertex(Vector2(30, 25), 0xFF00FFFFu);
    render->FlushLines();
    render->SetAdditiveBlend();
    // Odd sprites use texture 3 and even ones texture 1, so the texture changes at every sprite.
    // They overlap, and their order must survive the batching.
    for (int i = 0; i < 8; ++i) render->DrawQuad(at(), Vector2(4, 7), Color(0.5f, 0.4f, 0.9f, 0.6f), i % 2 ? 3 : 1);
    render->SetNormalBlend();
    // Forty sprites more than one batch holds, so the batch has to be sent and started again in
    // the middle of a run with the same texture.
    for (int i = 0; i < GameRender::kQuadBatchQuads + 40; ++i) {
      render->DrawQuad(at(), Vector2(1.5f, 1.5f), Color(1, 1, 1, 0.05f), 3);
    }
    // The red part grows from 0 to 0.9, so sprites that share a texture must still keep their own
    // colours.
    for (int i = 0; i < 10; ++i) render->DrawQuad(at(), Vector2(3, 2), Color(0.1f * i, 1, 0.5f, 0.9f), 2);
    device->EndScene();
    return Read(device->GetBackBuffer());
  };
  const int callsBefore = device->DrawCallCount();
  const std::vector<unsigned char> single = scene(false);
  const int singleCalls = device->DrawCallCount() - callsBefore;
  const std::vector<unsigned char> batched = scene(true);
  // The counter keeps running, so the first run's calls are subtracted too. With 5 calls before,
  // 205 after the single draws and 215 at the end, the counts are 200 and 10, and 10 is below the
  // limit of 200 / 10 = 20.
  const int batchedCalls = device->DrawCallCount() - callsBefore - singleCalls;
  ASSERT_FALSE(single.empty());
  // Stops here when the sizes differ, because the loop below indexes both pictures by the length
  // of the first.
  ASSERT_EQ(single.size(), batched.size());
  int differing = 0;
  for (std::size_t i = 0; i < single.size(); ++i) differing += single[i] != batched[i];
  EXPECT_EQ(differing, 0) << "bytes that differ between the batched and the single-draw picture";
  EXPECT_LT(batchedCalls, singleCalls / 10) << singleCalls << " single draws, " << batchedCalls << " batched";
}

}  // namespace
