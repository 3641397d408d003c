// The self-destruct countdown on the booted game with its car: running out
// kills the car once with one big blast and one low explosion sound, random
// blasts go on while it waits, and the respawn's reset stops the countdown.
// On the title screen the kill is refused, so the blast repeats every step:
// bounded by the emitters' lifetime.
#include <gtest/gtest.h>

#include "engine/core/console_variable.h"
#include "engine/core/object_group.h"
#include "engine/render/game_particle_emitter.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "tests/support/booted_game.h"

namespace {


class CountdownRun : public BootedGame {
 protected:
  // "escapeTest" exists from the first step on.
  float& EscapeTest() {
    ConsoleVariable* v = ConsoleVariableTable::GetInstance().FindVariable("escapeTest");
    EXPECT_NE(v, nullptr);
    static float none = 0.0f;
    return v ? *static_cast<float*>(v->GetAddress()) : none;
  }
  // Live emitters of the countdown's final blast (5 s, spawn radius 100).
  static int FinalBlasts() {
    int n = 0;
    for (GameObject* o : g_objectGroup.GetObjects()) {
      const auto* e = dynamic_cast<const GameParticleEmitter*>(o);
      if (e && !e->IsDestroyed() && e->GetDef().emitterLifetime == 5.0f && e->GetDef().spawnRadius == 100.0f) ++n;
    }
    return n;
  }
};

TEST_F(CountdownRun, RunningOutKillsOnceAndTheRespawnStopsIt) {
  LeaveTitle();
  Step(30);
  ASSERT_NE(g_player, nullptr);
  ASSERT_GT(g_player->health, 0.0f);
  EscapeTest() = 3.0f;
  Step();
  ASSERT_TRUE(control->selfDestructTimer.IsSet());

  int killStep = -1;
  for (int i = 0; i < 58 * 4 && killStep < 0; ++i) {
    const int blasts = FinalBlasts();
    const int sounds = PlayCount(sound_ids::kExplosionBigSound);
    const float timeLeft = control->GetSelfDestructTimeLeft();
    Step();
    if (g_player->health <= 0.0f) {
      killStep = i;
      EXPECT_LT(timeLeft, 0.0f + 0.0171f);  // the first step with the time run out
      EXPECT_EQ(FinalBlasts(), blasts + 1);
      EXPECT_EQ(PlayCount(sound_ids::kExplosionBigSound), sounds + 1);  // no random blast in that step
    } else {
      EXPECT_EQ(FinalBlasts(), 0);
    }
  }
  ASSERT_GE(killStep, 0) << "the countdown never killed the car";
  EXPECT_NEAR(killStep, 3 * 58 + 1, 2);

  // Dead and waiting: no second kill; random blasts may go on.
  Step(58 * 2);
  EXPECT_EQ(FinalBlasts(), 1);
  EXPECT_TRUE(control->selfDestructTimer.IsSet());
  // More than 5 s after the death the reset brings the car back and stops it.
  Step(58 * 4);
  ASSERT_NE(g_player, nullptr);
  EXPECT_FLOAT_EQ(g_player->health, 50.0f);
  EXPECT_FALSE(control->selfDestructTimer.IsSet());
}

TEST_F(CountdownRun, OnTheTitleScreenTheRefusedKillRepeatsBoundedByTheBlastLifetime) {
  Step();
  ASSERT_TRUE(control->IsTitleScreen());
  EscapeTest() = 0.5f;
  Step(58 * 8);
  ASSERT_GT(g_player->health, 0.0f);
  // A final blast every step: bounded by the blasts' lifetime and the
  // particle pool, and the steps go on.
  const int blasts = FinalBlasts();
  EXPECT_GT(blasts, 1);
  EXPECT_LE(blasts, 58 * 6);
  EXPECT_LE(GameParticleEmitter::GetFreeParticleCount(), GameParticleEmitter::kParticlePoolSize);
  EXPECT_GE(GameParticleEmitter::GetFreeParticleCount(), 0);
}

}  // namespace
