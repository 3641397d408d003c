// Bitmap font: the description parser, glyph quads, measuring and the pass
// gates, drawn through the recording device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/control/game_control_base.h"
#include "engine/render/game_font.h"
#include "engine/render/game_render.h"
#include "tests/support/recording_backend.h"

namespace {

// Three glyphs with CRLF line ends, a kerning line, a wrongly cased key, an
// id outside the table and a token without "=".
constexpr const char* kFixture =
    "info face=\"Test\" size=10\r\n"
    "common lineHeight=20 base=16 scaleW=100 scaleH=50 pages=1 packed=0\r\n"
    "page id=0 file=\"test.png\"\r\n"
    "chars count=3\r\n"
    "char id=65 x=10 y=5 width=8 height=12 xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\r\n"
    "char id=66 x=30 y=5 width=6 height=12 xoffset=0 yoffset=2 xadvance=8 page=0\r\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0\r\n"
    "char Id=67 x=99 junk width=3\r\n"
    "char id=300 x=1 y=1 width=1 height=1 xadvance=1\r\n"
    "kernings count=1\r\n"
    "kerning first=65 second=66 amount=-1\r\n";

GameFont MakeFixtureFont() {
  GameFont font;
  font.Load();
  font.lineHeight = font.base = font.pages = font.scaleW = font.scaleH = 0.0f;
  font.glyphs.fill(GameFontGlyph{});
  std::istringstream in(kFixture);
  font.ParseDescriptor(in);
  return font;
}

TEST(FontParser, ReadsTheFixture) {
  const GameFont font = MakeFixtureFont();
  EXPECT_EQ(font.lineHeight, 20.0f);
  EXPECT_EQ(font.base, 16.0f);
  EXPECT_EQ(font.scaleW, 100.0f);
  EXPECT_EQ(font.scaleH, 50.0f);
  EXPECT_EQ(font.pages, 1.0f);
  const GameFontGlyph& a = font.glyphs['A'];
  EXPECT_EQ(a.x, 10.0f);
  EXPECT_EQ(a.width, 8.0f);
  EXPECT_EQ(a.yoffset, 2.0f);
  EXPECT_EQ(a.xadvance, 10.0f);
  EXPECT_EQ(font.glyphs[' '].xadvance, 5.0f);
  // "Id" is not "id": its values went into glyph 0, and 'C' stays empty.
  EXPECT_EQ(font.glyphs['C'].x, 0.0f);
  EXPECT_EQ(font.glyphs[0].x, 99.0f);
  EXPECT_EQ(font.glyphs[0].width, 3.0f);
  // id 300 wrote nothing anywhere (its x=1 would show in glyph 0 or 44).
  EXPECT_EQ(font.glyphs[300 & 0xFF].x, 0.0f);
}

TEST(FontParser, BrokenDescriptionsNeverCrash) {
  const char* inputs[] = {"", "common", "char id=", "char id=-1 x=5", "char id=65 x=abc", "common lineHeight==3",
                          "char id=65536 x=4", "\r\n\r\n", "char=1"};
  for (const char* text : inputs) {
    GameFont font = MakeFixtureFont();
    std::istringstream in(text);
    font.ParseDescriptor(in);
    EXPECT_EQ(font.glyphs['A'].width, 8.0f) << text;
  }
}

TEST(FontParser, BuiltInDescriptionLoadsWithoutALocalFile) {
  // Run from an empty folder so no local "gameFont.fnt" is found.
  const auto old = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / "vorlassa_font_builtin";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  GameFont builtin;
  { std::ofstream(dir / "gameFont.fnt") << "common lineHeight=42 scaleW=8 scaleH=8\n"; }
  GameFont local;
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(builtin.lineHeight, 168.0f);
  EXPECT_EQ(builtin.scaleW, 1024.0f);
  EXPECT_GT(builtin.glyphs['A'].width, 0.0f);
  EXPECT_EQ(builtin.texture, 73);
  EXPECT_EQ(local.lineHeight, 42.0f);
  EXPECT_EQ(local.glyphs['A'].width, 0.0f);
}

struct FontDrawTest : ::testing::Test {
  RecordingBackend* rec = nullptr;
  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;
  GameFont font = MakeFixtureFont();

  void SetUp() override {
    rec = new RecordingBackend;
    device = std::make_unique<gfx::Device>(std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64);
    render = std::make_unique<GameRender>(device.get());
    render->InitDeviceObjects();
    g_render = render.get();
    GameFont::CreateVertexBuffer();
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    rec->ClearRecords();
  }
  void TearDown() override {
    GameFont::ReleaseVertexBuffer();
    g_render = nullptr;
    render.reset();
    device.reset();
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = false;
    g_usePointFiltering = false;
  }
  // Vertex i of the last draw through its world matrix.
  Vector2 WorldVertex(int i) const {
    const auto& d = rec->draws.back();
    const gfx::UnitVertex& v = d.UnitVertexAt(i);
    const gfx::Vec4 p = gfx::TransformPoint(d.state.world, v.x, v.y, v.z);
    return {p.x, p.y};
  }
};

TEST_F(FontDrawTest, TwoCentredLinesAndTheCentredBlock) {
  // Flag 1: 'A' spans 1..9 (centre 5), 'B' spans 0..6 (centre 3).
  font.DrawText(Color(1, 1, 1, 1), "A\nB", XForm2(100.0f, 50.0f, 0.0f), 40.0f, GameFontFlag_CenterLines);
  ASSERT_EQ(rec->draws.size(), 1u);
  const auto& d = rec->draws[0];
  ASSERT_EQ(d.VertexCount(), 12);
  EXPECT_EQ(d.state.primitiveCount, 10);
  const float scale = 2.0f;  // 40 / lineHeight 20
  EXPECT_NEAR(WorldVertex(0).x, 100.0f + (1.0f - 5.0f) * scale, 1e-4f);  // A left
  EXPECT_NEAR(WorldVertex(2).x, 100.0f + (9.0f - 5.0f) * scale, 1e-4f);  // A right
  EXPECT_NEAR(WorldVertex(3).y, 50.0f - 2.0f * scale, 1e-4f);              // A top hangs below
  EXPECT_NEAR(WorldVertex(6).x, 100.0f - 3.0f * scale, 1e-4f);            // B left
  EXPECT_NEAR(WorldVertex(9).y, 50.0f - (20.0f + 2.0f) * scale, 1e-4f);   // one line lower
  // Exact texture coordinates of 'A': u 10/100..18/100, v 5/50 (top)..17/50.
  EXPECT_FLOAT_EQ(d.UnitVertexAt(0).u, 0.1f);
  EXPECT_FLOAT_EQ(d.UnitVertexAt(0).v, 17.0f / 50.0f);
  EXPECT_FLOAT_EQ(d.UnitVertexAt(4).u, 0.18f);
  EXPECT_FLOAT_EQ(d.UnitVertexAt(4).v, 0.1f);

  // Flags 1|2: the block's top is the pen origin (max y starts at 0), its
  // bottom that of 'B' at -(20 + 2 + 12): raised by 17 font pixels.
  rec->ClearRecords();
  font.DrawText(Color(1, 1, 1, 1), "A\nB", XForm2(100.0f, 50.0f, 0.0f), 40.0f,
                GameFontFlag_CenterLines | GameFontFlag_CenterBlock);
  ASSERT_EQ(rec->draws.size(), 1u);
  EXPECT_NEAR(WorldVertex(3).y, 50.0f + (17.0f - 2.0f) * scale, 1e-4f);
  EXPECT_NEAR(WorldVertex(9).y, 50.0f + (17.0f - 22.0f) * scale, 1e-4f);
}

TEST_F(FontDrawTest, WhatProducesNoQuads) {
  struct Case {
    std::string text;
    int vertices;  // 0: no draw at all
  } cases[] = {
      {"   ", 0},
      {" \n \n", 0},
      {"\xC8\xC8", 0},            // bytes above 127: zero glyphs, no quad, no advance
      {"A\xC8" "B", 12},
      {std::string(1025, 'A'), GameFont::kBufferVertices},  // cut at the buffer
  };
  for (const Case& c : cases) {
    rec->ClearRecords();
    font.DrawText(Color(1, 1, 1, 1), c.text.c_str(), XForm2(), 20.0f, 0);
    if (c.vertices == 0) {
      EXPECT_TRUE(rec->draws.empty()) << c.text.size();
    } else {
      ASSERT_EQ(rec->draws.size(), 1u) << c.text.size();
      EXPECT_EQ(rec->draws[0].VertexCount(), c.vertices);
    }
  }
  // The byte above 127 did not move the pen: 'B' starts right after 'A'.
  rec->ClearRecords();
  font.DrawText(Color(1, 1, 1, 1), "A\xC8" "B", XForm2(), 20.0f, 0);
  EXPECT_FLOAT_EQ(rec->draws[0].UnitVertexAt(6).x, 10.0f);
}

TEST_F(FontDrawTest, PassGatesAndTheFilteringAfterwards) {
  struct Case {
    RenderPass pass;
    bool normalMap;
    int flags;
    bool drawn;
  } cases[] = {
      {RenderPass::Color, false, 0, true},
      {RenderPass::Emissive, false, 0, true},
      {RenderPass::Shadow, false, 0, false},
      {RenderPass::Shadow, false, GameFontFlag_AllPasses, true},
      {RenderPass::Vision, false, GameFontFlag_AllPasses, true},
      {RenderPass::Color, true, GameFontFlag_NoNormalMap, false},
  };
  for (const Case& c : cases) {
    rec->ClearRecords();
    gRenderPass = c.pass;
    gRenderNormalMapPass = c.normalMap;
    font.DrawText(Color(1, 1, 1, 1), "A", XForm2(), 20.0f, c.flags);
    EXPECT_EQ(!rec->draws.empty(), c.drawn) << static_cast<int>(c.pass) << " flags " << c.flags;
  }
  gRenderPass = RenderPass::Color;
  gRenderNormalMapPass = false;
  for (bool point : {true, false}) {
    g_usePointFiltering = point;
    rec->ClearRecords();
    font.DrawText(Color(1, 1, 1, 1), "A", XForm2(), 20.0f, 0);
    ASSERT_EQ(rec->draws.size(), 1u);
    EXPECT_EQ(rec->draws[0].state.samplers[0].magFilter, gfx::kFilterLinear);  // text is always smooth
    EXPECT_EQ(device->GetSamplerState(0, gfx::SamplerState::MagFilter),
              point ? gfx::kFilterPoint : gfx::kFilterLinear);
  }
}

}  // namespace
