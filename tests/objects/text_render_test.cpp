// The Arial font drawing through the render core on a recording device.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/text_helper.h"
#include "engine/render/game_render.h"
#include "platform/gfx/device.h"
#include "tests/support/recording_backend.h"

namespace {

struct TextRenderTest : ::testing::Test {
  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 640, 480};
  std::unique_ptr<GameRender> render;

  void SetUp() override {
    device.SetAbortOnMisuse(false);
    gfx::SetDevice(&device);
    render = std::make_unique<GameRender>(&device);
    render->InitDeviceObjects();
    g_render = render.get();
    rec->ClearRecords();
  }
  void TearDown() override {
    g_render = nullptr;
    render.reset();
    gfx::SetDevice(nullptr);
  }
};

TEST_F(TextRenderTest, LinesDrawBlendedFromCachedTexturesAndRestoreState) {
  std::unique_ptr<TextFont> font = CreateArialFont();
  ASSERT_NE(font, nullptr);
  const int texturesBefore = device.LiveCount(gfx::ResourceKind::Texture);
  device.SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
  TextHelper text(font.get());
  text.Begin();
  text.SetInsertionPos(10, 20);
  ASSERT_TRUE(text.DrawTextLine("Speed 12\xC2\xB0"));
  ASSERT_TRUE(text.DrawTextLine("Speed 12\xC2\xB0"));
  ASSERT_TRUE(text.DrawTextLine(""));  // nothing to draw, still a line
  text.End();
  EXPECT_EQ(text.GetInsertionY(), 20 + 3 * 24);
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::AlphaBlendEnable), 0u);

  ASSERT_EQ(rec->draws.size(), 2u);
  EXPECT_TRUE(rec->draws[0].state.blendEnable);
  const RecordingBackend::TextureInfo* t = rec->Texture(rec->draws[0].state.textures[0]);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->height, 24);
  EXPECT_GT(t->width, 40);
  // The same text reuses its texture.
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::Texture), texturesBefore + 1);
  font.reset();
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::Texture), texturesBefore);
}

}  // namespace
