// The car's per-step rules that need a set-up rather than a drive: when a
// jump may start and the boosters refill, lava and water under the car,
// healing, the heartbeat, the "kill" variable and the cheats.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/console_variable.h"
#include "engine/core/game_input.h"
#include "engine/core/game_sound.h"
#include "engine/core/object_group.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "tests/support/player_actions.h"
#include "tests/support/booted_game.h"

namespace {

constexpr int kLavaSet = 9;
constexpr int kWaterSet = 60;

class ControlRulesTest : public BootedGame {
 protected:
  void StartAndSettle() { LeaveTitleAndSettle(90); }
  // The tiles of layer 0 around the car's lower half (the row above the
  // ground) set to one material, and the terrain's shapes rebuilt.
  void FillUnderCar(int set) {
    const Vector2 p = g_player->GetXFormWorld().GetPosition();
    for (float x = p.x - 20; x <= p.x + 20; x += 5) g_terrain->SetTileSetAtPos(Vector2(x, 2095), 0, set);
  }
};

TEST_F(ControlRulesTest, JumpStartsOnlyOnUpwardGroundTouchedLatelyAndNotTooSoon) {
  StartAndSettle();
  struct Case {
    const char* name;
    float normalY;    // both wheels' contact normal
    int contactAgoMs; // both wheels' contact stamp; -1: never touched
    int hullAgoMs;    // the hull's contact stamp
    Vector2 hullNormal;
    int lastJumpAgoMs;  // -1: never jumped
    bool jumps;
    float directionY;  // the jump direction's y; -1: normalise(n + (0, 3))
  };
  const Case cases[] = {
      {"ground normal y 0.49 is too steep", 0.49f, 0, 100000, {0, 1}, -1, false, 0},
      {"ground normal y 0.51 jumps", 0.51f, 0, 100000, {0, 1}, -1, true, -1},
      {"contact 0.09 s ago jumps", 1.0f, 90, 100000, {0, 1}, -1, true, 1},
      {"contact 0.11 s ago does not", 1.0f, 110, 100000, {0, 1}, -1, false, 0},
      {"last jump 0.49 s ago is too soon", 1.0f, 0, 100000, {0, 1}, 490, false, 0},
      {"last jump 0.51 s ago jumps", 1.0f, 0, 100000, {0, 1}, 510, true, 1},
      {"wheels never touched: straight up from a hull contact on a wall", 1.0f, -1, 0, {1, 0}, -1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int now = GameTimer::gameTime;
    const Vector2 n(std::sqrt(1.0f - c.normalY * c.normalY), c.normalY);
    for (CarWheel* w : {g_player->leftWheel, g_player->rightWheel}) {
      w->contactNormal = n;
      w->lastContactTime = c.contactAgoMs < 0 ? GameTimer::NOT_SET : now - c.contactAgoMs;
    }
    g_player->lastHullContactTime = now - c.hullAgoMs;
    g_player->hullContactNormal = c.hullNormal;
    g_player->lastJumpTime = c.lastJumpAgoMs < 0 ? GameTimer::NOT_SET : now - c.lastJumpAgoMs;
    const int sounds = PlayCount(sound_ids::kJump);
    g_input->actions[kActionJump].held = true;
    g_player->Update();
    g_input->actions[kActionJump].held = false;
    EXPECT_EQ(g_player->lastJumpTime == now, c.jumps);
    EXPECT_EQ(PlayCount(sound_ids::kJump) - sounds, c.jumps ? 1 : 0);
    if (c.jumps && c.directionY > 0) {
      EXPECT_NEAR(g_player->jumpDirection.y, c.directionY, 1e-4f);
    }
    if (c.jumps && c.directionY < 0) {
      const Vector2 expected = (n + Vector2(0, 3)).GetNormalized();
      EXPECT_NEAR(g_player->jumpDirection.x, expected.x, 1e-4f);
      EXPECT_NEAR(g_player->jumpDirection.y, expected.y, 1e-4f);
    }
    g_player->SetVelocity(Vector2());
  }
}

TEST_F(ControlRulesTest, BoostersRefillOnlyOnAContactThisStepOnUpwardGround) {
  StartAndSettle();
  struct Case {
    const char* name;
    int contactAgoMs;
    float normalY;
    bool refills;
  };
  for (const Case& c : {Case{"contact this step, upward", 0, 1.0f, true}, Case{"contact a step ago", 17, 1.0f, false},
                        Case{"contact this step on a wall", 0, 0.2f, false}}) {
    SCOPED_TRACE(c.name);
    const int now = GameTimer::gameTime;
    for (CarWheel* w : {g_player->leftWheel, g_player->rightWheel}) {
      w->contactNormal = Vector2(std::sqrt(1.0f - c.normalY * c.normalY), c.normalY);
      w->lastContactTime = now - c.contactAgoMs;
    }
    g_player->lastHullContactTime = now - 100000;
    g_player->boosterFuel = 0.2f;
    g_player->Update();
    EXPECT_EQ(g_player->boosterFuel == 1.0f, c.refills);
  }
}

TEST_F(ControlRulesTest, LavaHurtsTenEveryThirtySixStepsWithoutAPush) {
  StartAndSettle();
  g_player->health = 100;
  FillUnderCar(kLavaSet);
  std::vector<int> hits;
  float last = g_player->health;
  for (int i = 0; i < 80; ++i) {
    Step();
    if (g_player->health < last) {
      EXPECT_FLOAT_EQ(last - g_player->health, 10.0f);
      hits.push_back(i);
    }
    last = g_player->health;
    EXPECT_LT(std::fabs(g_player->GetVelocity().x), 0.5f);
  }
  ASSERT_GE(hits.size(), 2u);
  EXPECT_EQ(hits[1] - hits[0], 36);
}

TEST_F(ControlRulesTest, EnteringAndLeavingWaterSplashesOnce) {
  StartAndSettle();
  // Splashes are the root emitters made since a handle mark; each lives
  // 0.2 s (11 steps), so a repeated splash would still be there 4 steps on.
  auto splashesSince = [](int mark) {
    int n = 0;
    for (GameObject* o : g_objectGroup.GetObjects())
      n += (o->IsParticleEmitter() && !o->GetParent() && o->GetHandle() >= mark) ? 1 : 0;
    return n;
  };
  const int entering = GameObject::nextHandle;
  FillUnderCar(kWaterSet);
  Step();
  EXPECT_TRUE(g_player->inWater);
  EXPECT_EQ(splashesSince(entering), 1);
  Step(3);
  EXPECT_EQ(splashesSince(entering), 1) << "none while the car stays in the water";
  // Leaving makes a splash of its own.
  const int leaving = GameObject::nextHandle;
  FillUnderCar(0);
  Step();
  EXPECT_FALSE(g_player->inWater);
  EXPECT_EQ(splashesSince(leaving), 1);
  Step(3);
  EXPECT_EQ(splashesSince(leaving), 1) << "none while the car stays out of the water";
}

TEST_F(ControlRulesTest, LowEnergyHealsAfterThreeQuietSeconds) {
  StartAndSettle();
  g_player->health = 40;
  g_player->lastDamageTime = GameTimer::gameTime - 2900;
  Step(5);  // not yet 3 s
  EXPECT_FLOAT_EQ(g_player->health, 40.0f);
  Step(58);
  EXPECT_NEAR(g_player->health, 40.0f + 0.04f * 58, 0.2f);
  g_player->health = 60;
  Step(10);
  EXPECT_FLOAT_EQ(g_player->health, 60.0f);
}

TEST_F(ControlRulesTest, HeartbeatQuickensBelowFiftyEnergy) {
  StartAndSettle();
  struct Case {
    const char* name;
    float health;
    int minBeats, maxBeats;
  };
  for (const Case& c : {Case{"60 energy: silent", 60, 0, 0}, Case{"10 energy: six a second", 10, 5, 7}}) {
    SCOPED_TRACE(c.name);
    const int before = PlayCount(sound_ids::kHeartbeatSound1);
    for (int i = 0; i < 58; ++i) {
      g_player->health = c.health;
      g_player->lastDamageTime = GameTimer::gameTime;  // no healing meanwhile
      Step();
    }
    const int beats = PlayCount(sound_ids::kHeartbeatSound1) - before;
    EXPECT_GE(beats, c.minBeats);
    EXPECT_LE(beats, c.maxBeats);
  }
}

TEST_F(ControlRulesTest, KillVariableDestroysTheCarAndClearsItself) {
  StartAndSettle();
  const ConsoleVariable* kill = ConsoleVariableTable::GetInstance().FindVariable("kill");
  ASSERT_NE(kill, nullptr) << "registered by the first update";
  *static_cast<bool*>(kill->GetAddress()) = true;
  Step();
  EXPECT_LE(g_player->health, 0.0f);
  EXPECT_FALSE(*static_cast<bool*>(kill->GetAddress()));
}

TEST_F(ControlRulesTest, CheatsGrantWhatTheyName) {
  StartAndSettle();
  saved.SaveAll(g_godModeCheat, g_longShotCheat, g_bounceShotCheat, g_missilesCheat, g_jumpBoostCheat);
  g_missilesCheat = true;
  g_longShotCheat = 3;
  g_bounceShotCheat = 2;
  g_jumpBoostCheat = true;
  Step();
  EXPECT_EQ(g_player->missiles, 10);
  EXPECT_EQ(g_player->maxMissiles, 10);
  EXPECT_EQ(g_player->longShotCount, 3);
  EXPECT_EQ(g_player->bounceCount, 2);
  EXPECT_TRUE(g_player->hasJumpBoosters);
  g_godModeCheat = true;
  g_player->health = 20;
  Step();
  EXPECT_FLOAT_EQ(g_player->maxHealth, 1000.0f);
  EXPECT_GE(g_player->health, 100.0f);
  EXPECT_EQ(g_player->missiles, 100);
  EXPECT_TRUE(g_player->hasMiningLaser);
}

TEST_F(ControlRulesTest, RollingSoundRestartsAfterEveryReset) {
  StartAndSettle();
  ASSERT_NE(g_sound->FindHandle(g_player->rollSound), nullptr);
  Press(15);  // R: the reset stops every sound
  Step();
  Step();
  EXPECT_NE(g_sound->FindHandle(g_player->rollSound), nullptr);
  EXPECT_NE(g_sound->FindHandle(g_player->boostSound), nullptr);
}

}  // namespace
