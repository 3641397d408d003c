// The self-destruct countdown on the booted game with its car: running out
// kills the car once with one big blast and one low explosion sound, random
// blasts go on while it waits, and the respawn's reset stops the countdown.
// On the title screen the kill is refused, so the blast repeats every step:
// bounded by the emitters' lifetime.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/console_variable.h"
#include "engine/core/game_sound.h"
#include "engine/core/object_group.h"
#include "engine/render/game_particle_emitter.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "tests/support/booted_game.h"
#include "tests/support/fake_audio_backend.h"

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
  static std::vector<const GameParticleEmitter*> FinalBlastEmitters() {
    std::vector<const GameParticleEmitter*> out;
    for (GameObject* o : g_objectGroup.GetObjects()) {
      const auto* e = dynamic_cast<const GameParticleEmitter*>(o);
      if (e && !e->IsDestroyed() && e->GetDef().emitterLifetime == 5.0f && e->GetDef().spawnRadius == 100.0f) {
        out.push_back(e);
      }
    }
    return out;
  }
  static int FinalBlasts() { return static_cast<int>(FinalBlastEmitters().size()); }

  // The explosion sound's voices: how often each has started.
  std::vector<int> ExplosionVoicePlays() const {
    std::vector<int> plays;
    for (const FakeAudioBackend::Voice& v : ExplosionSound().voices) plays.push_back(v.plays);
    return plays;
  }
  const FakeAudioBackend::Sound& ExplosionSound() const {
    return audio->sounds.at(g_sound->GetSound(sound_ids::kExplosionBigSound)->backendSound);
  }
  // The fake's voices never end by themselves; a blast's sound is short, so
  // the ones started in earlier steps have ended by the next (else the
  // random blasts' count, which the random draws decide, could fill every
  // voice before the final one).
  void EndExplosionVoices() {
    for (FakeAudioBackend::Voice& v : audio->sounds.at(g_sound->GetSound(sound_ids::kExplosionBigSound)->backendSound).voices)
      v.playing = false;
  }
  // The voice started since `before`, or null (also when several were).
  const FakeAudioBackend::Voice* StartedVoice(const std::vector<int>& before) const {
    const FakeAudioBackend::Voice* started = nullptr;
    const auto& voices = ExplosionSound().voices;
    for (std::size_t i = 0; i < voices.size(); ++i) {
      if (voices[i].plays == before[i]) continue;
      if (started || voices[i].plays != before[i] + 1) return nullptr;
      started = &voices[i];
    }
    return started;
  }
  // The voice's pitch against the sound's own rate.
  float PitchOf(const FakeAudioBackend::Voice& v) const {
    return static_cast<float>(v.hz) / static_cast<float>(ExplosionSound().wave.sampleRate);
  }
};

TEST_F(CountdownRun, RunningOutKillsOnceAndTheRespawnStopsIt) {
  LeaveTitle();
  Step(30);
  ASSERT_NE(g_player, nullptr);
  ASSERT_GT(g_player->health, 0.0f);
  EscapeTest() = 3.0f;
  Step();
  ASSERT_TRUE(control->GetSelfDestructTimer().IsSet());

  int killStep = -1;
  const float r = g_soundDefaultFrequencyRandomness;
  for (int i = 0; i < 58 * 4 && killStep < 0; ++i) {
    const int blasts = FinalBlasts();
    const std::vector<int> voices = ExplosionVoicePlays();
    const float timeLeft = control->GetSelfDestructTimeLeft();
    const Vector2 car = g_player->GetXFormWorld().GetPosition();
    EndExplosionVoices();
    Step();
    if (g_player->health <= 0.0f) {
      killStep = i;
      EXPECT_LT(timeLeft, 0.0f + 0.0171f);  // the first step with the time run out
      EXPECT_EQ(FinalBlasts(), blasts + 1);
      // One big blast at the car, already burning (warmed up by 1 s).
      const std::vector<const GameParticleEmitter*> final = FinalBlastEmitters();
      ASSERT_EQ(final.size(), 1u);
      EXPECT_NEAR(final[0]->GetXFormWorld().x, car.x, 3.0f);
      EXPECT_NEAR(final[0]->GetXFormWorld().y, car.y, 3.0f);
      EXPECT_FLOAT_EQ(final[0]->GetDef().emitInterval, 0.05f);
      EXPECT_GT(final[0]->GetParticleCount(), 10) << "not warmed up";
      // One sound, no random blast's in that step: low (0.35 of the sound's
      // rate, give or take the default randomness), at the car.
      const FakeAudioBackend::Voice* v = StartedVoice(voices);
      ASSERT_NE(v, nullptr);
      EXPECT_GE(PitchOf(*v), 0.35f * (1.0f - r) - 0.01f);
      EXPECT_LE(PitchOf(*v), 0.35f * (1.0f + r) + 0.01f);
      EXPECT_NEAR(v->placement.x, car.x, 3.0f);
      EXPECT_NEAR(v->placement.y, car.y, 3.0f);
    } else {
      EXPECT_EQ(FinalBlasts(), 0);
    }
  }
  ASSERT_GE(killStep, 0) << "the countdown never killed the car";
  EXPECT_NEAR(killStep, 3 * 58 + 1, 2);

  // Dead and waiting: no second kill; random blasts may go on.
  Step(58 * 2);
  EXPECT_EQ(FinalBlasts(), 1);
  EXPECT_TRUE(control->GetSelfDestructTimer().IsSet());
  // More than 5 s after the death the reset brings the car back and stops it.
  Step(58 * 4);
  ASSERT_NE(g_player, nullptr);
  EXPECT_FLOAT_EQ(g_player->health, 50.0f);
  EXPECT_FALSE(control->GetSelfDestructTimer().IsSet());
}

TEST_F(CountdownRun, OnTheTitleScreenTheRefusedKillBlastsEveryStepBoundedByTheBlastLifetime) {
  Step();
  ASSERT_TRUE(control->IsTitleScreen());
  const float health = g_player->health;
  EscapeTest() = 0.5f;
  Step();
  for (int i = 0; i < 58 && control->GetSelfDestructTimeLeft() >= 0.0f; ++i) Step();
  ASSERT_LT(control->GetSelfDestructTimeLeft(), 0.0f);
  // The title's car takes no damage, so every step finds it alive: one
  // final blast and one low explosion sound each step, and nothing else.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const int blasts = FinalBlasts();
    const std::vector<int> voices = ExplosionVoicePlays();
    Step();
    EXPECT_EQ(FinalBlasts(), blasts + 1);
    const FakeAudioBackend::Voice* v = StartedVoice(voices);
    ASSERT_NE(v, nullptr);
    EXPECT_LT(PitchOf(*v), 0.45f) << "the final blast's 0.35, not a random blast's 0.5";
  }
  EXPECT_FLOAT_EQ(g_player->health, health);
  // Each blast emits for its 5 s and lives on until its last particles (0.7 s,
  // up to half as long again) fade: after 8 s the blasts of the last 5 to
  // 6.05 s (290 to 351 steps) are alive, and the steps go on.
  Step(58 * 8);
  EXPECT_GE(FinalBlasts(), 5 * 58);
  EXPECT_LE(FinalBlasts(), 351);
  EXPECT_GE(GameParticleEmitter::GetFreeParticleCount(), 0);
  EXPECT_FLOAT_EQ(g_player->health, health);
}

}  // namespace
