// The per-step run rules and the level reset as play shows them, on the
// booted game with its car: the explored map marked as the car moves, the
// camera's focus following the aim in play, the countdown's camera roll and
// its random explosions, the sky and hot keys of each reset, and the help
// block's sound when a shot hits it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_sound.h"
#include "engine/core/object_group.h"
#include "engine/render/game_particle_emitter.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/control/save_file.h"
#include "game/level/sky.h"
#include "game/level/text_objects.h"
#include "game/player/player.h"
#include "tests/support/booted_game.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/game_control_access.h"
#include "tests/support/placed_records.h"

namespace {

constexpr int kRestartAction = 15;
constexpr int kStartupSound = 18;

template <typename T>
int LiveObjects() {
  int n = 0;
  for (GameObject* o : g_objectGroup.GetObjects()) n += dynamic_cast<T*>(o) != nullptr && !o->IsDestroyed();
  return n;
}

class PlayRun : public BootedGame {
 protected:
  Vector2 Car() const { return g_player->GetXFormWorld().GetPosition(); }
  int Cell(int x, int y) const { return control->GetCurrentSave().explored[SaveRecord::ExploredIndex(x, y)]; }
  int ExploredCells() const {
    return static_cast<int>(std::count_if(std::begin(control->GetCurrentSave().explored),
                                          std::end(control->GetCurrentSave().explored), [](int c) { return c != 0; }));
  }
  float& EscapeTest() {
    ConsoleVariable* v = ConsoleVariableTable::GetInstance().FindVariable("escapeTest");
    EXPECT_NE(v, nullptr);
    static float none = 0.0f;
    return v ? *static_cast<float*>(v->GetAddress()) : none;
  }
  float CameraAngle() const { return camera->GetXFormLocal().angle; }
};

TEST_F(PlayRun, TheExploredMapIsMarkedAsTheCarMoves) {
  LeaveTitleAndSettle(5);
  // The new game's start (-890, 2099) lies in patch (10, 29) of the 32 x 32
  // grid of 160-unit patches from (-2560, -2560): the 3 x 3 around it.
  EXPECT_EQ(ExploredCells(), 9);
  for (int x = 9; x <= 11; ++x)
    for (int y = 28; y <= 30; ++y) EXPECT_NE(Cell(x, y), 0) << x << "," << y;
  EXPECT_EQ(Cell(12, 29), 0);

  // Two patches to the right, (-570, 2099): columns 11 to 13 join in.
  g_player->Respawn(XForm2(-570.0f, 2099.0f, 0.0f));
  Step();
  EXPECT_EQ(ExploredCells(), 15);
  for (int y = 28; y <= 30; ++y) {
    EXPECT_NE(Cell(12, y), 0) << y;
    EXPECT_NE(Cell(13, y), 0) << y;
  }
  EXPECT_EQ(Cell(14, 29), 0);
}

TEST_F(PlayRun, TheFocusFollowsTheAimInPlayWithinItsClamps) {
  LeaveTitleAndSettle(5);
  struct Case {
    const char* name;
    int cursorX, cursorY;  // in the 1280 x 720 window
    float lowY, highY;     // the focus height after the aim has settled
  };
  // A 16:9 window never shifts sideways. Upward the aim counts 1.44 times,
  // downward 3.6 times, where the focus stops at -45.
  const Case cases[] = {
      {"cursor at the top right", 1270, 5, 30.0f, 44.0f},
      {"cursor at the bottom left", 10, 715, -45.0f, -45.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 300; ++i) {
      SetCursor(c.cursorX + (i % 2), c.cursorY);  // keeps the mouse aiming
      camera->PrepareForRenderInterpolated();     // the projection a frame gives the cursor
      Step();
    }
    EXPECT_FLOAT_EQ(camera->focusOffset.x, 0.0f);
    EXPECT_GE(camera->focusOffset.y, c.lowY);
    EXPECT_LE(camera->focusOffset.y, c.highY);
    EXPECT_NE(ControlState(*control).aimOffset.x, 0.0f) << "the aim itself moved sideways";
  }
}

TEST_F(PlayRun, TheCountdownRollsTheCameraInItsLastThirtySecondsAndFadesAfter) {
  LeaveTitleAndSettle(5);
  auto maxRoll = [&](int steps) {
    float m = 0.0f;
    for (int i = 0; i < steps; ++i) {
      Step();
      m = std::max(m, std::fabs(CameraAngle()));
    }
    return m;
  };
  EXPECT_EQ(maxRoll(30), 0.0f) << "no countdown, no roll";
  EscapeTest() = 60.0f;
  Step();
  EXPECT_EQ(maxRoll(116), 0.0f) << "60 s left: no roll yet";

  EscapeTest() = 15.0f;
  Step();
  // Over 2 s the sway (4 rad/s) passes a crest: 0.04 rad times the
  // intensity, which grows from 0.5 at 15 s left to 0.57 at 13 s.
  const float swing = maxRoll(116);
  EXPECT_GT(swing, 0.04f * 0.5f * 0.9f);
  EXPECT_LT(swing, 0.04f * 0.57f * 1.01f);

  // Paused: the intensity fades by 0.95 a step.
  Press(59);
  Step();
  ASSERT_TRUE(control->paused);
  Step(60);
  EXPECT_LT(ControlState(*control).rollIntensity, 0.6f * std::pow(0.95f, 55.0f));
  Press(59);
  Step();

  // The restart stops the countdown; the roll fades away.
  Press(kRestartAction);
  Step();
  EXPECT_FALSE(control->GetSelfDestructTimer().IsSet());
  Step(120);
  EXPECT_LT(maxRoll(1), 0.04f * 0.6f * std::pow(0.95f, 120.0f));
}

TEST_F(PlayRun, TheCountdownSetsOffRandomExplosionsBelowTheCar) {
  LeaveTitleAndSettle(5);
  EscapeTest() = 120.0f;
  Step();
  // 120 s left: one in trunc(60 - 40 x 60/180) = 46 steps. 20 s of steps
  // (1160) expect about 25 explosions.
  std::set<int> seen;
  int badPlace = 0;
  const int sounds = PlayCount(sound_ids::kExplosionBigSound);
  for (int i = 0; i < 1160; ++i) {
    Step();
    for (GameObject* o : g_objectGroup.GetObjects()) {
      const auto* e = dynamic_cast<const GameParticleEmitter*>(o);
      if (!e || e->GetParent() || e->GetDef().spawnRadius != 20.0f || e->GetDef().emitterLifetime != 0.1f) continue;
      if (!seen.insert(e->GetHandle()).second) continue;
      // 135 below the car and at most 100 to either side.
      const Vector2 at = e->GetXFormWorld().GetPosition();
      if (std::fabs(at.y - (Car().y - 135.0f)) > 5.0f || std::fabs(at.x - Car().x) > 105.0f) ++badPlace;
    }
  }
  const int blasts = static_cast<int>(seen.size());
  EXPECT_GE(blasts, 10);
  EXPECT_LE(blasts, 45);
  // Each with its sound (the voices of one sound are limited, so fewer may start).
  EXPECT_GE(PlayCount(sound_ids::kExplosionBigSound) - sounds, 10);
  EXPECT_EQ(badPlace, 0);
  EXPECT_GT(g_player->health, 0.0f) << "the random blasts do not hurt";

  // Paused: none.
  Press(59);
  Step();
  const int pausedSounds = PlayCount(sound_ids::kExplosionBigSound);
  Step(300);
  EXPECT_EQ(PlayCount(sound_ids::kExplosionBigSound), pausedSounds);
}

TEST_F(PlayRun, EachResetMakesTheSkyAndSetsTheHotKeysForItsMode) {
  // Escape pressed and released, through the host's loop: true when it quit.
  auto escapeQuits = [&] {
    host.Key(SDL_SCANCODE_ESCAPE, true);
    host.Key(SDL_SCANCODE_ESCAPE, false);
    host.Frame(0.017);
    return host.QuitRequested();
  };
  Step();
  // The title screen is play too: one moon and one cloud system.
  EXPECT_EQ(LiveObjects<GameMoon>(), 1);
  EXPECT_EQ(LiveObjects<CloudSystem>(), 1);
  LeaveTitleAndSettle(5);
  EXPECT_EQ(LiveObjects<GameMoon>(), 1);
  EXPECT_EQ(LiveObjects<CloudSystem>(), 1);
  Press(kRestartAction);
  Step();
  EXPECT_EQ(LiveObjects<GameMoon>(), 1);
  EXPECT_EQ(LiveObjects<CloudSystem>(), 1);
  EXPECT_FALSE(escapeQuits()) << "in play Escape pauses";

  // A reset in the editor: no moon and no clouds, and Escape quits.
  control->mode = GameMode_Editor;
  control->Reset();
  EXPECT_EQ(LiveObjects<GameMoon>(), 0);
  EXPECT_EQ(LiveObjects<CloudSystem>(), 0);
  EXPECT_TRUE(escapeQuits());
}

TEST_F(PlayRun, TheStartupSoundMarksEachStartOfPlayAtTheCar) {
  Step();
  // What the start-up sound (18 "startup") did in one reset: starts, and
  // the pitch and place of the last start.
  struct Start {
    int plays = 0;
    float pitch = 0.0f;
    Vector2 at;
  };
  auto startup = [&](const std::function<void()>& reset) {
    const auto& sound = audio->sounds.at(g_sound->GetSound(kStartupSound)->backendSound);
    std::vector<int> before;
    for (const auto& v : sound.voices) before.push_back(v.plays);
    reset();
    Start s;
    for (std::size_t i = 0; i < sound.voices.size(); ++i) {
      if (sound.voices[i].plays == before[i]) continue;
      s.plays += sound.voices[i].plays - before[i];
      s.pitch = static_cast<float>(sound.voices[i].hz) / static_cast<float>(sound.wave.sampleRate);
      s.at = Vector2(sound.voices[i].placement.x, sound.voices[i].placement.y);
    }
    return s;
  };
  EXPECT_EQ(startup([&] { control->Reset(); }).plays, 0) << "the title screen's reset";

  // Leaving the title and a restart: once each, at its own pitch, at the car.
  auto once = [&](const char* name, const Start& s) {
    SCOPED_TRACE(name);
    EXPECT_EQ(s.plays, 1);
    EXPECT_FLOAT_EQ(s.pitch, 1.0f) << "no randomness";
    EXPECT_NEAR(s.at.x, Car().x, 2.0f);
    EXPECT_NEAR(s.at.y, Car().y, 2.0f);
  };
  once("leaving the title", startup([&] { LeaveTitle(); }));
  once("a restart", startup([&] {
         Press(kRestartAction);
         Step();
       }));

  // A reset in the editor and the one leaving it: none.
  control->mode = GameMode_Editor;
  EXPECT_EQ(startup([&] { control->Reset(); }).plays, 0) << "in the editor";
  control->mode = GameMode_Play;
  EXPECT_EQ(startup([&] { control->Reset(); }).plays, 0) << "leaving the editor";
}

// A player shot for the help block: what it reads of the other object.
class PlayerShot : public GameObject {
 public:
  explicit PlayerShot(const Vector2& at) : GameObject(XForm2(at, 0.0f)) { SetTeam(GameTeam_Player); }
  bool IsProjectile() const override { return true; }
};

TEST_F(PlayRun, TheHelpBlockSoundsOncePerShotSecondAndOnlyForPlayerShots) {
  LeaveTitleAndSettle(5);
  auto* block = static_cast<GameHelpBlock*>(
      GameHelpBlock::Create(PlacedRecord(type_ids::kHelpBlock, Car() + Vector2(0, 80), Vector2(10, 10),
                                         "Drive on", 0.0f, 30500)));
  // Both near the car, so that neither streams out while the steps run.
  auto* shot = new PlayerShot(Car() + Vector2(0, 60));
  auto* wheel = g_player->leftWheel;
  ContactPoint contact;
  const int before = PlayCount(sound_ids::kPickupMissileSound);
  block->CollisionAdd(wheel, contact, nullptr, nullptr);
  EXPECT_EQ(PlayCount(sound_ids::kPickupMissileSound), before) << "the car itself is no shot";
  block->CollisionAdd(shot, contact, nullptr, nullptr);
  EXPECT_EQ(PlayCount(sound_ids::kPickupMissileSound), before + 1);
  Step(29);  // half a second
  block->CollisionAdd(shot, contact, nullptr, nullptr);
  EXPECT_EQ(PlayCount(sound_ids::kPickupMissileSound), before + 1) << "within a second of the last hit";
  Step(30);
  block->CollisionAdd(shot, contact, nullptr, nullptr);
  EXPECT_EQ(PlayCount(sound_ids::kPickupMissileSound), before + 2);
  shot->SetTeam(GameTeam_Enemy);
  Step(60);
  block->CollisionAdd(shot, contact, nullptr, nullptr);
  EXPECT_EQ(PlayCount(sound_ids::kPickupMissileSound), before + 2) << "an enemy shot";
}

}  // namespace
