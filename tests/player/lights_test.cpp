// The car's two lights: built with the car whatever the lighting was at
// respawn (so lighting switched on in play lights the car), their colours
// from the shot flash, the blaster's heat and "enablePlayerLights", and the
// headlight carried at the gun's muzzle toward the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/game_input.h"
#include "engine/core/game_timer.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "game/player/player.h"
#include "game/player/player_weapons.h"
#include "tests/support/booted_game.h"

namespace {

// The "restart" action: a level reset with a new car.
constexpr int kRestartActionNumber = 15;

class PlayerLightsTest : public BootedGame {
 protected:
  PlayerBlaster* Blaster() const { return static_cast<PlayerBlaster*>(g_player->weapon); }
  static void ExpectColor(const Color& got, const Color& want) {
    EXPECT_NEAR(got.r, want.r, 1e-4f);
    EXPECT_NEAR(got.g, want.g, 1e-4f);
    EXPECT_NEAR(got.b, want.b, 1e-4f);
    EXPECT_NEAR(got.a, want.a, 1e-4f);
  }
};

TEST_F(PlayerLightsTest, BuiltWhateverTheLightingAtRespawnAndLitWhenSwitchedOn) {
  saved.SaveAll(g_lightEnable, g_enablePlayerLights);
  g_enablePlayerLights = true;
  bool first = true;
  for (bool lightingAtRespawn : {false, true}) {
    SCOPED_TRACE(lightingAtRespawn ? "lighting on at respawn" : "lighting off at respawn");
    g_lightEnable = lightingAtRespawn;
    if (first) {
      LeaveTitleAndSettle(10);
    } else {
      Press(kRestartActionNumber);
      Step(10);
    }
    first = false;
    GameLight* head = g_player->headlight;
    GameLight* glow = g_player->glowLight;
    ASSERT_NE(head, nullptr);
    ASSERT_NE(glow, nullptr);
    // The car's headlight: a shadow-casting spot of radius 200, overbright
    // 6, cone 0.3 fading over 0.6, dark outside; the glow: radius 10 at
    // (0, -2) without shadows.
    EXPECT_EQ(head->GetParent(), g_player);
    EXPECT_FLOAT_EQ(head->radius, 200.0f);
    EXPECT_TRUE(head->shadows);
    EXPECT_FLOAT_EQ(head->overbright, 6.0f);
    EXPECT_FLOAT_EQ(head->cone, 0.3f);
    EXPECT_FLOAT_EQ(head->coneFade, 0.6f);
    EXPECT_FLOAT_EQ(head->coneOutsideLevel, 0.0f);
    EXPECT_EQ(glow->GetParent(), g_player);
    EXPECT_FLOAT_EQ(glow->radius, 10.0f);
    EXPECT_FALSE(glow->shadows);
    EXPECT_EQ(glow->GetXFormLocal().GetPosition(), Vector2(0, -2));

    // Lighting switched on in play: the next step colours them (no shot
    // yet, so full brightness; the glow at a tenth).
    g_lightEnable = true;
    Step();
    ExpectColor(g_player->headlight->color, Color(1, 1, 1, 1));
    ExpectColor(g_player->glowLight->color, Color(1, 1, 1, 0.1f));
    g_lightEnable = false;
    Step();
    EXPECT_NE(g_player->headlight, nullptr) << "switching lighting off keeps the lights";
  }
}

TEST_F(PlayerLightsTest, ColourTable) {
  saved.SaveAll(g_lightEnable, g_enablePlayerLights);
  g_lightEnable = true;
  LeaveTitleAndSettle(10);
  struct Case {
    std::string name;
    bool playerLights;
    int msSinceShot;  // -1: never shot
    bool overheated;
    float heat;
    Color head;
    Color glow;
  };
  // The shot flash f = Percent(0.11, 1.5, seconds since the shot): 0.805 s
  // gives 0.5 and 0.11 s gives 0. While overheated the headlight runs white
  // -> yellow over heat 0..0.25 (4 h), then yellow -> red over 0.25..1.
  const Case cases[] = {
      {"never shot: full white, glow at a tenth", true, -1, false, 0.0f, {1, 1, 1, 1}, {1, 1, 1, 0.1f}},
      {"right after a shot both go dark", true, 110, false, 0.0f, {1, 1, 1, 0}, {1, 1, 1, 0}},
      {"halfway back after 0.805 s", true, 805, false, 0.0f, {1, 1, 1, 0.5f}, {1, 1, 1, 0.05f}},
      {"back to full 1.5 s after", true, 1600, false, 0.0f, {1, 1, 1, 1}, {1, 1, 1, 0.1f}},
      {"heat 0.125 overheated: halfway to yellow", true, -1, true, 0.125f, {1, 1, 0.5f, 1}, {1, 1, 1, 0.1f}},
      {"heat 0.625 overheated: halfway yellow to red", true, -1, true, 0.625f, {1, 0.5f, 0, 1}, {1, 1, 1, 0.1f}},
      {"heat without overheating leaves it white", true, -1, false, 0.625f, {1, 1, 1, 1}, {1, 1, 1, 0.1f}},
      {"enablePlayerLights off: both invisible", false, -1, true, 0.625f, {1, 1, 1, 0}, {1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_enablePlayerLights = c.playerLights;
    // Set just before the car's update reads them (the blaster cools in
    // its own update, after the car's).
    g_player->lastShotTime =
        c.msSinceShot < 0 ? GameTimer::NOT_SET : GameTimer::gameTime - c.msSinceShot;
    Blaster()->overheated = c.overheated;
    Blaster()->heat = c.heat;
    GameTimer::timeSinceStep = 0.0f;
    g_player->Update();
    ExpectColor(g_player->headlight->color, c.head);
    ExpectColor(g_player->glowLight->color, c.glow);
  }
  Blaster()->overheated = false;
  Blaster()->heat = 0.0f;
}

// The headlight sits at the point (9, 0) of the gun's local frame and points
// from the car toward the cursor (minus the car's own angle).
TEST_F(PlayerLightsTest, HeadlightAtTheMuzzleTowardTheCursor) {
  saved.SaveAll(g_lightEnable);
  g_lightEnable = true;
  LeaveTitleAndSettle(30);
  for (int x : {1200, 100}) {
    SCOPED_TRACE(x);
    SetCursor(x, 200);
    Step(2);  // the cursor moved: the mouse aims
    g_player->Update();
    const XForm2 gun = Blaster()->GetXFormLocal();
    const XForm2 light = g_player->headlight->GetXFormLocal();
    const Vector2 muzzle = XForm2::TransformPoint(Vector2(9, 0), gun);
    EXPECT_NEAR(light.x, muzzle.x, 1e-4f);
    EXPECT_NEAR(light.y, muzzle.y, 1e-4f);
    const Vector2 toCursor = g_input->GetMouseWorldPosition() - g_player->GetXFormWorld().GetPosition();
    const float want = std::atan2(toCursor.y, toCursor.x) - g_player->GetXFormWorld().angle;
    EXPECT_NEAR(TarvikMath::CapAngle(light.angle - want), 0.0f, 1e-4f);
    // Cursor to the right: the light points right (about 0); to the left:
    // about pi either way.
    if (x > 640) EXPECT_LT(std::fabs(light.angle), 1.2f);
    else EXPECT_GT(std::fabs(light.angle), 1.9f);
  }
}

}  // namespace
