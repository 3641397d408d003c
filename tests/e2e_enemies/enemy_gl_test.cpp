// Enemy sprites through the real GL device, read back where their geometry
// is easy to get wrong: the horizontal bouncer's sprite mirrored to face the
// way it rolls, and the ball bouncer's pupil on the side it flies to. Needs
// a display (Xvfb with Mesa's software renderer is enough); without one
// every test skips, unless REQUIRE_GL=1 makes that a failure.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/render/game_render.h"
#include "game/enemies/bouncers.h"
#include "game/enemies/enemy_ids.h"
#include "platform/gfx/gl33_backend.h"
#include "tests/enemies/enemy_arena.h"
#include "tests/support/hidden_gl_context.h"

namespace {

// 128 x 128 pixels over 64 x 64 world units: 2 pixels a unit.
constexpr int kSize = 128;
constexpr float kView = 64.0f;
constexpr uint32_t kClear = 0xFF4040C0u;

HiddenGlContext& Gl() {
  static HiddenGlContext gl({kSize, kSize});
  return gl;
}

class EnemyGlTest : public EnemyArena {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(Gl());
    EnemyArena::SetUp();
    Gl().MakeCurrent();
    auto b = std::make_unique<gfx::GL33Backend>();
    ASSERT_TRUE(b->Ok()) << b->Error();
    glDevice = std::make_unique<gfx::Device>(std::move(b), kSize, kSize);
    glDevice->SetAbortOnMisuse(false);
    savedRender = g_render;
    glRender = std::make_unique<GameRender>(glDevice.get(), [](const Vector2&, float) { return true; });
    glRender->InitDeviceObjects();
    g_render = glRender.get();
  }
  void TearDown() override {
    if (!glDevice) return;
    g_render = savedRender;
    glRender.reset();
    glDevice.reset();
    EnemyArena::TearDown();
  }
  // Puts a texture of width x 1 texels (RGBA rows) into a slot.
  void PutTexture(GameTextureID id, int width, const std::vector<unsigned char>& rgba) {
    glRender->diffuseTextures[id].texture = glDevice->CreateTexture(width, 1, rgba.data());
    glRender->diffuseTextures[id].name = "probe";
  }
  // Draws in the colour pass around the origin; pixels top row first.
  std::vector<unsigned char> Draw(const std::function<void()>& draw) {
    const gfx::Target target = glDevice->CreateRenderTarget(kSize, kSize);
    EXPECT_TRUE(target);
    if (!target) return {};
    glDevice->ResetStates();
    glDevice->SetRenderTarget(0, target);
    glDevice->Clear(gfx::kClearTarget, kClear);
    glDevice->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(kView, kView, -1000.0f, 1000.0f));
    glDevice->SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(0.0f, 0.0f, 0.0f));
    gRenderPass = RenderPass::Color;
    g_render->SetNormalBlend();
    draw();
    g_render->FlushTriangles();
    glDevice->SetRenderTarget(0, glDevice->GetBackBuffer());
    std::vector<unsigned char> px = glDevice->ReadPixels(target);
    glDevice->ReleaseRenderTarget(target);
    return px;
  }
  // Matching pixels left and right of the centre column.
  static std::pair<int, int> LeftRight(const std::vector<unsigned char>& px,
                                       const std::function<bool(int, int, int)>& match) {
    int left = 0, right = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const unsigned char* p = &px[(static_cast<std::size_t>(y) * kSize + x) * 4];
        if (!match(p[0], p[1], p[2])) continue;
        (x < kSize / 2 ? left : right) += 1;
      }
    return {left, right};
  }

  std::unique_ptr<gfx::Device> glDevice;
  std::unique_ptr<GameRender> glRender;
  GameRender* savedRender = nullptr;
};

TEST_F(EnemyGlTest, HorizontalBouncerFacesTheWayItRolls) {
  // The sprite's left texel red, its right one green; the eyes clear.
  PutTexture(enemy_ids::kBouncer, 2, {255, 0, 0, 255, 0, 255, 0, 255});
  PutTexture(enemy_ids::kBouncerEyes, 1, {0, 0, 0, 0});
  GameObjectStub stub = ArenaStub(16, Vector2(0, 0), "0");
  auto* b = dynamic_cast<GameHorizontalBouncer*>(stub.GetObjectTypeInfo().Create(stub));
  ASSERT_NE(b, nullptr);
  auto red = [](int r, int g, int bl) { return r > 150 && g < 80 && bl < 80; };
  struct Case {
    const char* name;
    float rollDirection;
    bool redOnTheRight;
  };
  for (const Case& c : {Case{"rolling right: mirrored, the marked texel on the right", 1.0f, true},
                        Case{"rolling left: as drawn, the marked texel on the left", -1.0f, false}}) {
    SCOPED_TRACE(c.name);
    b->rollDirection = c.rollDirection;
    const auto [left, right] = LeftRight(Draw([&] { b->Render(); }), red);
    EXPECT_GT(c.redOnTheRight ? right : left, 20);
    EXPECT_LT(c.redOnTheRight ? left : right, 5);
  }
}

TEST_F(EnemyGlTest, BallBouncerLooksWhereItFlies) {
  auto black = [](int r, int g, int b) { return r < 30 && g < 30 && b < 30; };
  struct Case {
    const char* name;
    float angle;
    bool pupilOnTheRight;
  };
  for (const Case& c : {Case{"flying right", 0.0f, true}, Case{"flying left", TarvikMath::PI, false}}) {
    SCOPED_TRACE(c.name);
    GameObjectStub stub = ArenaStub(23, Vector2(0, 0), "", c.angle);
    GameObject* o = stub.GetObjectTypeInfo().Create(stub);
    ASSERT_NE(dynamic_cast<GameBouncer*>(o), nullptr);
    EXPECT_GT(Vector2::Dot(o->GetVelocity(), Vector2::FromAngle(c.angle)), 0.0f) << "it flies that way";
    const auto [left, right] = LeftRight(Draw([&] { o->Render(); }), black);
    EXPECT_GT(c.pupilOnTheRight ? right : left, 4);
    EXPECT_EQ(c.pupilOnTheRight ? left : right, 0);
    o->Destroy();
    Step();
  }
}

}  // namespace
