// The order in which the car's sprites reach the device: the back of the
// hull, both wheels, the charge glow (only while charged), the gun, the top
// and its emissive layer. Drawn on a recording device; each texture's
// backend id is learnt by drawing it alone first.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "game/player/player_weapons.h"
#include "tests/support/booted_game.h"
#include "tests/support/recording_render.h"

namespace {

constexpr int kDot = 3, kCarWheel = 10, kCarTop = 11, kCarTopEmissive = 12, kCarBack = 13, kCarGun = 14;

class DrawOrderTest : public BootedGame {
 protected:
  void SetUp() override {
    BootedGame::SetUp();
    rec = std::make_unique<RecordingRender>();
    recorder = rec->recorder;
    control->LoadTextures();
    for (int id : {kDot, kCarWheel, kCarTop, kCarTopEmissive, kCarBack, kCarGun}) {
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
  std::vector<int> DrawnTextures() {
    recorder->ClearRecords();
    gRenderPass = RenderPass::Color;
    g_player->Render();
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

}  // namespace
