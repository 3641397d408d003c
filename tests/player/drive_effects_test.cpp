// What the car's step writes into its effects: the dust's alpha from speed,
// water and air time, the flame trail's alpha and speed from the jump drive
// and the boosters, and the booster loop's volume.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_input.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/render/game_particle_emitter.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "platform/audio/audio_backend.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/booted_game.h"
#include "tests/support/player_actions.h"

namespace {


class DriveEffectsTest : public BootedGame {
 protected:
  // All three contact stamps `ms` ago (the air time); "now" with 0.
  void SetAirTime(int ms) {
    const int at = GameTimer::gameTime - ms;
    g_player->lastHullContactTime = at;
    g_player->leftWheel->lastContactTime = at;
    g_player->rightWheel->lastContactTime = at;
  }
  int BoosterVolume() const {
    GameSoundHandle* h = g_sound->FindHandle(g_player->boostSound);
    if (!h || !h->sound) return 1;
    return audio->sounds.at(h->sound->backendSound).voices.at(static_cast<std::size_t>(h->entry)).millibels;
  }
};

TEST_F(DriveEffectsTest, DustFlameAndBoosterLoopTable) {
  LeaveTitleAndSettle(60);
  ASSERT_NE(g_player->dustEmitter, nullptr);
  ASSERT_NE(g_player->trailEmitter, nullptr);
  struct Case {
    std::string name;
    Vector2 velocity;
    bool inWater;
    int airMs;
    bool jumpHeld;
    int msSinceJump;  // -1: never jumped
    bool boosters;
    float dustAlpha;
    float flameAlpha;
    float flameSpeed;
    bool boosting;
  };
  // Dust alpha = 0.3 min(speed / 2000, 1) x Percent(0.6, 0, air time);
  // flame = 1 - e / 0.3 in the jump drive, 1 while boosting, else 0; its
  // speed 14 + 8 flame (0 without flame).
  const Case cases[] = {
      {"at 100 u/s on the ground: 0.015", {100, 0}, false, 0, false, -1, false, 0.015f, 0, 0, false},
      {"at 4000 u/s the speed part saturates", {4000, 0}, false, 0, false, -1, false, 0.3f, 0, 0, false},
      {"in water no dust", {100, 0}, true, 0, false, -1, false, 0.0f, 0, 0, false},
      {"0.3 s in the air halves it", {1000, 0}, false, 300, false, -1, false, 0.075f, 0, 0, false},
      {"0.6 s in the air: none", {1000, 0}, false, 600, false, -1, false, 0.0f, 0, 0, false},
      {"halfway through the jump drive", {0, 0}, false, 1000, true, 150, false, 0.0f, 0.5f, 18.0f, false},
      {"the jump drive ends when the input does", {0, 0}, false, 1000, false, 150, false, 0.0f, 0, 0, false},
      {"boosting: full flame", {0, 0}, false, 1000, true, 2000, true, 0.0f, 1.0f, 22.0f, true},
      {"boosters without the input: nothing", {0, 0}, false, 1000, false, 2000, true, 0.0f, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_player->SetVelocity(c.velocity);
    g_player->SetAngularVelocity(0.0f);
    g_player->inWater = c.inWater;
    SetAirTime(c.airMs);
    g_player->lastJumpTime = c.msSinceJump < 0 ? GameTimer::NOT_SET : GameTimer::gameTime - c.msSinceJump;
    g_player->hasJumpBoosters = c.boosters;
    g_player->boosterFuel = 1.0f;
    g_input->actions[kActionJump].held = c.jumpHeld;
    GameTimer::timeSinceStep = 0.0f;
    g_player->Update();
    const ParticleSystemDef& dust = g_player->dustEmitter->GetDef();
    EXPECT_NEAR(dust.startColorA.a, c.dustAlpha, 1e-4f);
    EXPECT_NEAR(dust.startColorB.a, c.dustAlpha, 1e-4f);
    const ParticleSystemDef& flame = g_player->trailEmitter->GetDef();
    EXPECT_NEAR(flame.startColorA.a, c.flameAlpha, 1e-4f);
    EXPECT_NEAR(flame.startColorB.a, c.flameAlpha, 1e-4f);
    EXPECT_NEAR(flame.speed, c.flameSpeed, 1e-4f);
    EXPECT_NEAR(g_player->boosterFuel, c.boosting ? 0.988f : 1.0f, 1e-5f) << "0.012 per boosted step";
    // The booster loop: heard while boosting (0.85, placed at the car),
    // silent otherwise.
    if (c.boosting) {
      EXPECT_GT(BoosterVolume(), platform::MillibelsFromVolume(0.5f));
    } else {
      EXPECT_EQ(BoosterVolume(), platform::MillibelsFromVolume(0.0f));
    }
    g_input->actions[kActionJump].held = false;
  }
}

}  // namespace
