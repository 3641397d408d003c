// The car drawn through the real GL device and read back: the hull's orange
// paint and the grey wheels, the gun's overheat red, the charge glow beyond
// the gun's muzzle, and nothing at all once the car is destroyed. The car is
// a real one on the booted game; only the drawing goes to a hidden GL
// context. Needs a display (Xvfb with Mesa's software renderer is enough);
// without one every test skips, unless REQUIRE_GL=1 makes that a failure.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "game/player/player_weapons.h"
#include "tests/support/booted_game.h"
#include "tests/support/gl_probe.h"
#include "tests/support/hidden_gl_render.h"

namespace {

// 256 x 256 pixels over 64 x 64 world units around the car: 4 pixels a unit.
constexpr int kSize = 256;
constexpr float kView = 64.0f;
constexpr GlProbe kProbe{kSize, kView};

HiddenGlContext& Gl() {
  static HiddenGlContext gl({kSize, kSize});
  return gl;
}

class CarDrawingGlTest : public BootedGame {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(Gl());
    BootedGame::SetUp();
    std::string why;
    gl = MakeHiddenGlRender(Gl(), kSize, kSize, &why, {.moveTerrainRender = true});
    ASSERT_TRUE(gl) << why;
    device = gl->device.get();
    control->LoadTextures();
    LeaveTitle();
    Step(90);
    ASSERT_NE(g_player, nullptr);
    blaster = static_cast<PlayerBlaster*>(g_player->weapon);
    ASSERT_NE(blaster, nullptr);
    car = g_player->GetXFormWorld().GetPosition();
    // A level gun along +x, and no interpolation between the steps.
    const XForm2 gun(car + Vector2(0, -1), 0.0f);
    blaster->SetXFormWorld(gun);
    blaster->SetXFormLast(gun);
    GameControlBase::frameInterpolation = 0.0f;
  }
  void TearDown() override {
    if (!gl) return;
    gl.reset();
    BootedGame::TearDown();
  }

  // The car alone in the colour pass, read back top row first.
  std::vector<unsigned char> Draw() {
    std::vector<unsigned char> px = kProbe.Draw(*device, car, [] { g_player->Render(); }, 0xFF000000u);
    EXPECT_FALSE(px.empty());
    return px;
  }

  // Pixels matching within a world rectangle (offsets from the car).
  int Count(const std::vector<unsigned char>& px, Vector2 lo, Vector2 hi,
            const std::function<bool(int, int, int)>& match) const {
    return kProbe.Count(px, lo, hi, match);
  }

  static bool Paint(int r, int g, int b) { return r > 180 && g > 80 && g < 190 && b < 90; }
  static bool Grey(int r, int g, int b) {
    return r > 40 && std::abs(r - g) < 24 && std::abs(g - b) < 24 && std::abs(r - b) < 24;
  }
  static bool Red(int r, int g, int b) { return r > 180 && g < 70 && b < 70; }
  static bool NotBlack(int r, int g, int b) { return r + g + b > 30; }

  std::unique_ptr<HiddenGlRender> gl;
  gfx::Device* device = nullptr;  // owned by gl
  PlayerBlaster* blaster = nullptr;
  Vector2 car;
};

TEST_F(CarDrawingGlTest, HullShowsItsPaintAndEachWheelItsGrey) {
  const std::vector<unsigned char> px = Draw();
  ASSERT_FALSE(px.empty());
  EXPECT_GT(Count(px, {-10, -10}, {10, 10}, Paint), 300);
  for (CarWheel* w : {g_player->leftWheel, g_player->rightWheel}) {
    const Vector2 c = w->GetXFormWorld().GetPosition() - car;
    // The wheel's lower half hangs below the hull's sprites.
    EXPECT_GT(Count(px, c + Vector2(-2.5f, -2.5f), c + Vector2(2.5f, -1.0f), Grey), 20);
  }
}

TEST_F(CarDrawingGlTest, GunTurnsRedWhileOverheated) {
  // The barrel beyond the hull: gun quad from 1 to 11 along x, 1 below the origin.
  const Vector2 lo(8.0f, -2.0f), hi(11.0f, 0.0f);
  blaster->charge = 0.0f;
  blaster->heat = 0.0f;
  blaster->overheated = false;
  const int coolRed = Count(Draw(), lo, hi, Red);
  blaster->heat = 1.0f;
  blaster->overheated = true;
  const int hotRed = Count(Draw(), lo, hi, Red);
  EXPECT_EQ(coolRed, 0);
  EXPECT_GT(hotRed, 10);
}

TEST_F(CarDrawingGlTest, ChargeGlowOnlyWhenChargedAndNotMining) {
  // The glow sits 16 along the gun, past its muzzle.
  const Vector2 lo(13.0f, -3.0f), hi(19.0f, 1.0f);
  struct Case {
    const char* name;
    float charge;
    bool mining;
    bool glow;
  };
  for (const Case& c : {Case{"charged", 1.0f, false, true}, Case{"uncharged", 0.0f, false, false},
                        Case{"charged but mining", 1.0f, true, false}}) {
    SCOPED_TRACE(c.name);
    blaster->charge = c.charge;
    blaster->heat = 0.0f;
    blaster->overheated = false;
    g_player->isMining = c.mining;
    if (c.mining && g_player->digGun) {
      g_player->digGun->SetXFormWorld(blaster->GetXFormWorld());
      g_player->digGun->SetXFormLast(blaster->GetXFormWorld());
    }
    const int lit = Count(Draw(), lo, hi, NotBlack);
    if (c.glow) {
      EXPECT_GT(lit, 20);
    } else {
      EXPECT_EQ(lit, 0);
    }
  }
  g_player->isMining = false;
}

TEST_F(CarDrawingGlTest, NothingIsDrawnAtZeroHealth) {
  EXPECT_GT(Count(Draw(), {-32, -32}, {32, 32}, NotBlack), 0);
  g_player->health = 0.0f;
  EXPECT_EQ(Count(Draw(), {-32, -32}, {32, 32}, NotBlack), 0);
}

}  // namespace
