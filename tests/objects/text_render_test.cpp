// The Arial font drawing through the render core on a recording device.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"
#include "engine/core/text_helper.h"
#include "engine/render/game_render.h"
#include "engine/render/overlay_font.h"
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

class ShapeObject : public GameObject {
 public:
  ShapeObject() : GameObject(XForm2()) {}
};

TEST_F(TextRenderTest, BaseRenderFillsSolidShapesBlackAndSensorsTranslucentRed) {
  GamePhysics physics;
  g_physics = &physics;
  auto* o = new ShapeObject();
  ASSERT_NE(o->CreatePhysicsBody(XForm2()), nullptr);
  ShapeDef solid;
  solid.SetAsBox(1, 1);
  ShapeDef sensor;
  sensor.SetAsBox(2, 2);
  sensor.isSensor = true;
  ASSERT_NE(o->AddPhysicsShape(solid), nullptr);
  ASSERT_NE(o->AddPhysicsShape(sensor), nullptr);
  render->lineCount = render->triangleCount = 0;
  o->Render();
  bool black = false, red = false;
  for (int i = 0; i < render->triangleCount; ++i) {
    const uint32_t c = render->triangleVertices[i].color;
    black |= c == Color::ToDeviceColor(Color(0, 0, 0, 1));
    red |= c == Color::ToDeviceColor(Color(1, 0, 0, 0.25f));
  }
  EXPECT_TRUE(black);
  EXPECT_TRUE(red);
  render->lineCount = render->triangleCount = 0;
  g_objectGroup.DeleteAll();
  g_physics = nullptr;
}

}  // namespace
