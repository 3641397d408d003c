// Bouncers drawn through the real GL device and read back: the horizontal
// bouncer's sprite is mirrored to face the way it rolls (a marked texel
// lands on the other side), and the ball bouncer's pupil sits on the side
// it flies toward. Needs a display (Xvfb with Mesa's software renderer is
// enough); without one every test skips, unless REQUIRE_GL=1 makes that a
// failure.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/render/game_render.h"
#include "game/enemies/bouncers.h"
#include "game/control/resource_ids.h"
#include "tests/enemies/enemy_arena.h"
#include "tests/support/gl_probe.h"
#include "tests/support/hidden_gl_render.h"

namespace {

// 128 x 128 pixels over 32 x 32 world units: 4 pixels a unit.
constexpr int kSize = 128;
constexpr float kView = 32.0f;
constexpr GlProbe kProbe{kSize, kView};

HiddenGlContext& Gl() {
  static HiddenGlContext gl({kSize, kSize});
  return gl;
}

class BouncersGlTest : public EnemyArena {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(Gl());
    EnemyArena::SetUp();
    renderSaved.SaveAll(g_render, gRenderPass, gShadowColorOverrideCount, GameControlBase::frameInterpolation);
    GameControlBase::frameInterpolation = 0.0f;  // draw where the objects are
    std::string why;
    gl = MakeHiddenGlRender(Gl(), kSize, kSize, &why, {.onScreen = EverythingOnScreen, .moveTerrainRender = true});
    ASSERT_TRUE(gl) << why;
  }
  void TearDown() override {
    if (!gl) return;
    gl.reset();
    renderSaved.Restore();
    EnemyArena::TearDown();
  }

  // A texture of texels (RGBA bytes, one row) in a game texture slot.
  void PutTexture(GameTextureID id, const std::vector<unsigned char>& rgba) {
    gl->render->diffuseTextures[id].texture =
        gl->device->CreateTexture(static_cast<int>(rgba.size() / 4), 1, rgba.data());
  }

  // Draws in the colour pass around the origin over black; pixels top row first.
  std::vector<unsigned char> Draw(const std::function<void()>& draw) {
    return kProbe.Draw(*gl->device, Vector2(), draw);
  }
  // Pixels matching within a world rectangle.
  static int Count(const std::vector<unsigned char>& px, Vector2 lo, Vector2 hi,
                   const std::function<bool(int, int, int)>& match) {
    return kProbe.Count(px, lo, hi, match);
  }
  static bool Red(int r, int g, int b) { return r > 150 && g < 80 && b < 80; }
  static bool Green(int r, int g, int b) { return g > 150 && r < 80 && b < 80; }
  static bool Yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 80; }
  static bool Black(int r, int g, int b) { return r < 30 && g < 30 && b < 30; }

  SavedGlobals renderSaved;
  std::unique_ptr<HiddenGlRender> gl;
};

TEST_F(BouncersGlTest, HorizontalBouncerFacesTheWayItRolls) {
  // The sprite's left half red, its right half green; the eyes invisible.
  PutTexture(texture_ids::kBouncer, {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255});
  PutTexture(texture_ids::kBouncerEyes, {0, 0, 0, 0});
  auto* b = Spawn<GameHorizontalBouncer>(16, Vector2(0, 0), "0");
  struct Case {
    float direction;
    bool redOnTheRight;
  };
  // Drawn with half size (-2 h direction, 2 h): rolling right mirrors it.
  for (const Case& c : {Case{1.0f, true}, Case{-1.0f, false}}) {
    SCOPED_TRACE(c.direction);
    b->rollDirection = c.direction;
    const auto px = Draw([&] { b->Render(); });
    const float h = 2.0f * b->halfSize.x;  // drawn half size
    const int redRight = Count(px, {0.3f * h, -0.5f * h}, {0.9f * h, 0.5f * h}, Red);
    const int greenRight = Count(px, {0.3f * h, -0.5f * h}, {0.9f * h, 0.5f * h}, Green);
    const int redLeft = Count(px, {-0.9f * h, -0.5f * h}, {-0.3f * h, 0.5f * h}, Red);
    const int greenLeft = Count(px, {-0.9f * h, -0.5f * h}, {-0.3f * h, 0.5f * h}, Green);
    if (c.redOnTheRight) {
      EXPECT_GT(redRight, 50);
      EXPECT_GT(greenLeft, 50);
      EXPECT_EQ(greenRight, 0);
      EXPECT_EQ(redLeft, 0);
    } else {
      EXPECT_GT(redLeft, 50);
      EXPECT_GT(greenRight, 50);
      EXPECT_EQ(redRight, 0);
      EXPECT_EQ(greenLeft, 0);
    }
  }
}

TEST_F(BouncersGlTest, BallBouncerLooksWhereItFlies) {
  struct Case {
    const char* name;
    float angle;
    bool pupilRight;
  };
  const Case cases[] = {{"flying right", 0.0f, true}, {"flying left", TarvikMath::PI, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* b = Spawn<GameBouncer>(23, Vector2(0, 0), "", c.angle);
    const float r = b->halfSize.x;
    EXPECT_GT(Vector2::Dot(b->GetVelocity(), Vector2(c.pupilRight ? 1.0f : -1.0f, 0)), 0.0f);
    const auto px = Draw([&] { b->Render(); });
    const int blackRight = Count(px, {0.2f * r, -0.3f * r}, {0.8f * r, 0.3f * r}, Black);
    const int blackLeft = Count(px, {-0.8f * r, -0.3f * r}, {-0.2f * r, 0.3f * r}, Black);
    EXPECT_GT(Count(px, {-r, -r}, {r, r}, Yellow), 0) << "the yellow ball";
    if (c.pupilRight) {
      EXPECT_GT(blackRight, 4);
      EXPECT_EQ(blackLeft, 0);
    } else {
      EXPECT_GT(blackLeft, 4);
      EXPECT_EQ(blackRight, 0);
    }
    b->Destroy();
  }
}

}  // namespace
