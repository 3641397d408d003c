// A blaster shot drawn through the real GL device and read back: its
// sprite lies along its velocity, and it shows the bounce sprite while
// bounces are left. Needs a display (Xvfb with Mesa's software renderer is
// enough); without one the test skips, unless REQUIRE_GL=1 makes that a
// failure.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "game/player/player_projectiles.h"
#include "game/player/player_weapons.h"
#include "tests/actors/actors_fixture.h"
#include "tests/support/gl_probe.h"
#include "tests/support/hidden_gl_render.h"

namespace {

// 128 x 128 pixels over 16 x 16 world units around the shot: 8 a unit.
constexpr int kSize = 128;
constexpr float kView = 16.0f;

HiddenGlContext& Gl() {
  static HiddenGlContext gl({kSize, kSize});
  return gl;
}

class ShotSpriteGlTest : public ActorsTest {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(Gl());
    ActorsTest::SetUp();
    globals.SaveAll(g_render, gRenderPass, g_normalMappingEnable, GameControlBase::frameInterpolation);
    g_normalMappingEnable = false;
    std::string why;
    gl = MakeHiddenGlRender(Gl(), kSize, kSize, &why, {.onScreen = EverythingOnScreen, .moveTerrainRender = true});
    ASSERT_TRUE(gl) << why;
    ASSERT_TRUE(gl->render->LoadTexture("playerBullet", 32));
    ASSERT_TRUE(gl->render->LoadTexture("playerBulletBounce", 52));
    GameControlBase::frameInterpolation = 0.0f;
  }
  void TearDown() override {
    if (!gl) return;
    gl.reset();
    ActorsTest::TearDown();
  }

  // A shot of radius 1 at the origin moving along `velocity`, turned by its
  // own update.
  PlayerBlasterProjectile* Shot(const Vector2& velocity) {
    Target* owner = new Target(Vector2(0, 100));
    GameWeapon* weapon = new GameWeapon(XForm2(), owner, g_playerBlasterDef, XForm2());
    auto* p = new PlayerBlasterProjectile(*weapon, XForm2(0, 0, 0));
    p->SetVelocity(velocity);
    p->Update();
    p->UpdateTransforms();
    p->ResetLastXForm();
    return p;
  }

  std::vector<unsigned char> Draw(GameObject* o) {
    return GlProbe{kSize, kView}.Draw(*gl->device, Vector2(), [o] { o->Render(); });
  }

  // The principal axis of the lit pixels (world angle, y up, modulo pi) and
  // how elongated they are (major over minor spread).
  static void Axis(const std::vector<unsigned char>& px, float& angle, float& ratio, int& lit) {
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const unsigned char* p = &px[(static_cast<std::size_t>(y) * kSize + x) * 4];
        if (p[0] + p[1] + p[2] < 150) continue;
        const double wx = x, wy = -y;  // rows run down
        n += 1;
        sx += wx;
        sy += wy;
        sxx += wx * wx;
        syy += wy * wy;
        sxy += wx * wy;
      }
    }
    lit = static_cast<int>(n);
    if (n < 2) return;
    const double mx = sx / n, my = sy / n;
    const double cxx = sxx / n - mx * mx, cyy = syy / n - my * my, cxy = sxy / n - mx * my;
    angle = static_cast<float>(0.5 * std::atan2(2 * cxy, cxx - cyy));
    const double t = 0.5 * (cxx + cyy), d = std::sqrt(0.25 * (cxx - cyy) * (cxx - cyy) + cxy * cxy);
    ratio = static_cast<float>((t + d) / std::max(t - d, 1e-6));
  }

  std::unique_ptr<HiddenGlRender> gl;
};

TEST_F(ShotSpriteGlTest, SpriteLiesAlongTheVelocity) {
  struct Case {
    std::string name;
    Vector2 velocity;
  };
  const Case cases[] = {
      {"flying right", {120, 0}},
      {"climbing at 30 degrees", {104, 60}},
      {"falling to the left at 60 degrees", {-60, -104}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerBlasterProjectile* shot = Shot(c.velocity);
    const float expected = std::atan2(c.velocity.y, c.velocity.x);
    EXPECT_NEAR(TarvikMath::CapAngle(shot->GetXFormWorld().angle - expected), 0.0f, 1e-4f);
    float angle = 0.0f, ratio = 0.0f;
    int lit = 0;
    Axis(Draw(shot), angle, ratio, lit);
    ASSERT_GT(lit, 20);
    EXPECT_GT(ratio, 1.5f) << "an elongated sprite";
    // The axis is defined modulo pi.
    const float off = std::fabs(TarvikMath::CapAngle(2.0f * (angle - expected))) / 2.0f;
    EXPECT_LT(off, 0.1f) << "axis " << angle << " for " << expected;
    shot->Destroy();
    Step();
  }
}

// While the player has bounces left for the shot, the green bounce sprite;
// after that (or without a player) the warm plain one.
TEST_F(ShotSpriteGlTest, BounceSpriteWhileBouncesAreLeft) {
  auto greenAndLit = [&](GameObject* o, int& green, int& lit) {
    green = lit = 0;
    const std::vector<unsigned char> px = Draw(o);
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
      if (px[i + 1] > 120 && px[i + 1] > px[i] + 40) ++green;
      if (px[i] + px[i + 1] + px[i + 2] > 150) ++lit;
    }
  };
  globals.Save(g_player);
  PlayerBlasterProjectile* shot = Shot(Vector2(120, 0));
  struct Case {
    std::string name;
    bool player;
    int bounceCount;
    int bounces;
    bool bounceSprite;
  };
  const Case cases[] = {
      {"no player: the plain sprite", false, 0, 0, false},
      {"two upgrades, no bounce yet: the bounce sprite", true, 2, 0, true},
      {"two upgrades, one bounce made: still the bounce sprite", true, 2, 1, true},
      {"two upgrades, both bounces made: the plain sprite", true, 2, 2, false},
  };
  GamePlayer* player = new GamePlayer(XForm2(0, -200, 0));  // inert: no car
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_player = c.player ? player : nullptr;
    player->bounceCount = c.bounceCount;
    shot->bounces = c.bounces;
    int green = 0, lit = 0;
    greenAndLit(shot, green, lit);
    EXPECT_EQ(green > 20, c.bounceSprite) << green;
    EXPECT_GT(lit, 20) << "the shot is drawn";
    if (!c.bounceSprite) {
      EXPECT_LT(green, 5);
    }
  }
  g_player = nullptr;
}

}  // namespace
