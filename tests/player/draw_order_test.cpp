// The order in which the car's sprites reach the device: the back of the
// hull, both wheels, the charge glow (only while charged), the gun, the top
// and its emissive layer; and the blaster's trajectory preview. Drawn on a
// recording device; each texture's backend id is learnt by drawing it alone
// first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_physics.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "game/control/game_control.h"
#include "engine/render/lighting/light_settings.h"
#include "game/player/player.h"
#include "game/player/player_projectiles.h"
#include "game/player/player_weapons.h"
#include "tests/support/booted_game.h"
#include "tests/support/recording_render.h"

namespace {

constexpr int kDot = 3, kCarWheel = 10, kCarTop = 11, kCarTopEmissive = 12, kCarBack = 13, kCarGun = 14;
// The blaster shot's sprites: plain, and while it has bounces left.
constexpr int kShot = 32, kBouncingShot = 52;

class DrawOrderTest : public BootedGame {
 protected:
  void SetUp() override {
    BootedGame::SetUp();
    rec = std::make_unique<RecordingRender>();
    recorder = rec->recorder;
    control->LoadTextures();
    for (int id : {kDot, kCarWheel, kCarTop, kCarTopEmissive, kCarBack, kCarGun, kShot, kBouncingShot}) {
      recorder->ClearRecords();
      g_render->DrawQuad(XForm2(), Vector2(1, 1), Color(1, 1, 1, 1), id);
      ASSERT_EQ(recorder->draws.size(), 1u);
      textureOf[recorder->draws[0].state.textures[0]] = id;
    }
    LeaveTitle();
    Step(30);
    ASSERT_NE(g_player, nullptr);
  }
  void TearDown() override {
    rec.reset();
    BootedGame::TearDown();
  }
  std::vector<int> DrawnTextures(GameObject* o = nullptr) {
    recorder->ClearRecords();
    gRenderPass = RenderPass::Color;
    (o ? o : g_player)->Render();
    std::vector<int> ids;
    for (const RecordingBackend::DrawRecord& d : recorder->draws) {
      auto it = textureOf.find(d.state.textures[0]);
      ids.push_back(it == textureOf.end() ? -1 : it->second);
    }
    return ids;
  }

  std::unique_ptr<RecordingRender> rec;
  RecordingBackend* recorder = nullptr;
  std::map<uint32_t, int> textureOf;
};

TEST_F(DrawOrderTest, BackWheelsGlowGunTopEmissive) {
  auto* blaster = static_cast<PlayerBlaster*>(g_player->weapon);
  ASSERT_NE(blaster, nullptr);
  blaster->charge = 0.0f;
  EXPECT_EQ(DrawnTextures(), (std::vector<int>{kCarBack, kCarWheel, kCarWheel, kCarGun, kCarTop, kCarTopEmissive}));
  blaster->charge = 0.5f;
  EXPECT_EQ(DrawnTextures(),
            (std::vector<int>{kCarBack, kCarWheel, kCarWheel, kDot, kCarGun, kCarTop, kCarTopEmissive}));
}

// "showWeaponTrajectory" draws the blaster's arc as a line strip: the shot's
// path p0 + v t + g t^2 / 2 at t = 0, 0.1, ... 1.9 with v the blaster's speed
// along its aim plus the car's velocity, fading from opaque to alpha 1 - t / 2,
// opened and closed by transparent vertices at its ends.
TEST_F(DrawOrderTest, TrajectoryPreviewFollowsTheBlastersArc) {
  DrawnTextures();  // registers the variable
  const ConsoleVariable* show = ConsoleVariableTable::GetInstance().FindVariable("showWeaponTrajectory");
  ASSERT_NE(show, nullptr);
  bool& on = *static_cast<bool*>(show->GetAddress());
  saved.SaveAll(on, g_gravity);
  auto* blaster = static_cast<PlayerBlaster*>(g_player->weapon);
  auto strip = [&] {
    g_render->lineCount = 0;
    DrawnTextures();
    return std::vector<ColorVertex>(g_render->lineVertices.begin(), g_render->lineVertices.begin() + g_render->lineCount);
  };
  on = false;
  EXPECT_TRUE(strip().empty()) << "off: no preview";

  on = true;
  g_gravity = Vector2(0, -100);
  g_player->SetVelocity(Vector2(10, 0));
  // The blaster aimed along +x in the world, at its speed of 120.
  // (The base class's transform update: the blaster's own would aim it.)
  blaster->SetXFormLocal(XForm2(blaster->GetXFormLocal().GetPosition(), -g_player->GetXFormWorld().angle));
  blaster->GameObject::UpdateTransforms();
  ASSERT_FLOAT_EQ(blaster->def.speed, 120.0f);
  const Vector2 p0 = blaster->GetXFormWorld().GetPosition();
  struct Case {
    const char* name;
    bool gravity;
    Vector2 atOne;       // p(1) - p0
    Vector2 atOneNine;   // p(1.9) - p0
  };
  // v = (130, 0); g t^2 / 2 = -50 at 1 s and -180.5 at 1.9 s.
  for (const Case& c : {Case{"with gravity", true, {130, -50}, {247, -180.5f}},
                        Case{"without the car's gravity flag: straight", false, {130, 0}, {247, 0}}}) {
    SCOPED_TRACE(c.name);
    g_player->SetHasGravity(c.gravity);
    const std::vector<ColorVertex> v = strip();
    ASSERT_EQ(v.size(), 22u);
    auto at = [&](int i) { return Vector2(v[i].x, v[i].y) - p0; };
    auto alpha = [&](int i) { return v[i].color >> 24; };
    EXPECT_EQ(alpha(0), 0u);
    EXPECT_NEAR(at(0).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(v[1].color, 0xFFFFFFFFu) << "t = 0: opaque white";
    EXPECT_NEAR(at(1).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(v[11].color, 0x80FFFFFFu) << "t = 1: alpha 127.5, rounded";
    EXPECT_NEAR(at(11).x, c.atOne.x, 0.01f);
    EXPECT_NEAR(at(11).y, c.atOne.y, 0.01f);
    EXPECT_EQ(v[20].color, 0x0DFFFFFFu) << "t = 1.9: alpha 12.75, rounded";
    EXPECT_NEAR(at(20).x, c.atOneNine.x, 0.02f);
    EXPECT_NEAR(at(20).y, c.atOneNine.y, 0.02f);
    EXPECT_EQ(alpha(21), 0u);
    EXPECT_NEAR((at(21) - at(20)).Length(), 0.0f, 1e-3f);
  }
  g_player->SetHasGravity(true);
}

// The gun's colour: white while charged; otherwise white to yellow to red
// over heat 0.3 to 1 (q = Percent(0.3, 1, heat), yellow at q = 0.5); red
// while overheated. Its alpha is the hurt blink, Percent(0, 0.3, seconds
// since the last hit), while lighting is off.
TEST_F(DrawOrderTest, GunColourFromChargeHeatAndTheHurtBlink) {
  saved.Save(g_lightEnable);
  auto* blaster = static_cast<PlayerBlaster*>(g_player->weapon);
  struct Case {
    std::string name;
    float charge, heat;
    bool overheated, lighting;
    int msSinceHit;
    Color gun;
  };
  const Case cases[] = {
      {"cool: white", 0, 0, false, true, 5000, {1, 1, 1, 1}},
      {"heat 0.3: still white", 0, 0.3f, false, true, 5000, {1, 1, 1, 1}},
      {"heat 0.475: halfway to yellow", 0, 0.475f, false, true, 5000, {1, 1, 0.5f, 1}},
      {"heat 0.825: halfway from yellow to red", 0, 0.825f, false, true, 5000, {1, 0.5f, 0, 1}},
      {"overheated: red", 0, 0.5f, true, true, 5000, {1, 0, 0, 1}},
      {"charged and hot: white", 0.5f, 0.825f, false, true, 5000, {1, 1, 1, 1}},
      {"hit 0.15 s ago, lighting off: half blink", 0, 0, false, false, 150, {1, 1, 1, 0.5f}},
      {"hit 0.15 s ago, lighting on: no blink", 0, 0, false, true, 150, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    blaster->charge = c.charge;
    blaster->heat = c.heat;
    blaster->overheated = c.overheated;
    g_lightEnable = c.lighting;
    g_player->lastDamageTime = GameTimer::gameTime - c.msSinceHit;
    GameTimer::timeSinceStep = 0.0f;
    const std::vector<int> ids = DrawnTextures();
    const auto gun = std::find(ids.begin(), ids.end(), kCarGun);
    ASSERT_NE(gun, ids.end());
    const auto& drawn = recorder->draws[gun - ids.begin()].state.material.diffuse;
    EXPECT_NEAR(drawn.r, c.gun.r, 1e-3f);
    EXPECT_NEAR(drawn.g, c.gun.g, 1e-3f);
    EXPECT_NEAR(drawn.b, c.gun.b, 1e-3f);
    EXPECT_NEAR(drawn.a, c.gun.a, 1e-3f);
  }
  blaster->overheated = false;
  blaster->heat = blaster->charge = 0.0f;
}

// A blaster shot with bounces left shows the bouncing sprite, then the plain one.
TEST_F(DrawOrderTest, BlasterShotSpriteByBouncesLeft) {
  auto* blaster = static_cast<PlayerBlaster*>(g_player->weapon);
  auto* shot = new PlayerBlasterProjectile(*blaster, XForm2(g_player->GetXFormWorld().GetPosition() + Vector2(0, 40), 0));
  g_player->bounceCount = 1;
  EXPECT_EQ(DrawnTextures(shot), std::vector<int>{kBouncingShot});
  shot->bounces = 1;
  EXPECT_EQ(DrawnTextures(shot), std::vector<int>{kShot});
  shot->Destroy();
}

// The shot's quad is 2 radius half wide both ways, and it glows: in the
// emissive pass it is drawn inside the emissive scope, which it closes.
TEST_F(DrawOrderTest, BlasterShotSizeAndGlow) {
  auto* blaster = static_cast<PlayerBlaster*>(g_player->weapon);
  auto* shot = new PlayerBlasterProjectile(*blaster, XForm2(g_player->GetXFormWorld().GetPosition() + Vector2(0, 40), 0));
  shot->radius = 2.0f;
  shot->ResetLastXForm();
  GameTimer::timeSinceStep = 0.0f;
  ASSERT_EQ(DrawnTextures(shot).size(), 1u);
  const gfx::Mat4& world = recorder->draws[0].state.world;
  EXPECT_NEAR(std::hypot(world.m[0][0], world.m[0][1]), 4.0f, 1e-4f);
  EXPECT_NEAR(std::hypot(world.m[1][0], world.m[1][1]), 4.0f, 1e-4f);
  recorder->ClearRecords();
  gRenderPass = RenderPass::Emissive;
  // The pass starts at ambient 0; the emissive scope raises it.
  rec->device->SetRenderState(gfx::RenderState::Ambient, 0);
  shot->Render();
  g_render->DrawQuad(XForm2(), Vector2(1, 1), Color(1, 1, 1, 1), kDot);
  g_render->FlushTriangles();
  gRenderPass = RenderPass::Color;
  ASSERT_EQ(recorder->draws.size(), 2u);
  EXPECT_NE(recorder->draws[0].state.ambient, 0u) << "the shot glows";
  EXPECT_EQ(recorder->draws[1].state.ambient, 0u) << "what follows does not";
  shot->Destroy();
}

}  // namespace
