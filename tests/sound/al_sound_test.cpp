// The sound manager on OpenAL Soft's loopback device: the voice budget of the
// 21 built-in sounds, release cycles, and the spatial mapping measured on
// rendered samples (always against a reference from the same device).
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/game_sound.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/wave_file.h"
#include "tests/sound/audio_test_util.h"
#include "tests/sound/sound_fixture.h"

namespace {

struct Registration {
  GameSoundId id;
  const char* name;
  unsigned flags;
};

// The game's registrations, in its load order.
const Registration kGameSounds[] = {
    {19, "digGun", 0},          {9, "roll", 0},
    {2, "pickupItemSound", 0},  {1, "playerBlasterFire", 0},
    {3, "droidWeaponFire", 0},  {4, "explosionSound", 0},
    {5, "explosionSound2", 0},  {6, "explosionBigSound", 0},
    {8, "jump", 0},             {7, "heartbeatSound1", 0xA0},
    {10, "door", 0},            {11, "ricochet", 0},
    {12, "rocketShot", 0},      {13, "playerDie", 0},
    {14, "playerHurt", 0},      {15, "powerup", 0},
    {16, "pickupMissileSound", 0}, {17, "jumpBoost", 0},
    {18, "startup", 0},         {20, "overheat", 0},
    {21, "blasterCharge", 0},
};

class AlSoundTest : public SoundTestBase {
 protected:
  void SetUp() override {
    SoundTestBase::SetUp();
    // A developer's own OpenAL configuration must not change the numbers.
    setenv("ALSOFT_CONF", VORLASSA_SOURCE_DIR "/tests/sound/alsoft_test.conf", 1);
    Open(4096);
  }
  void TearDown() override {
    g_sound = nullptr;
    sound.reset();
    SoundTestBase::TearDown();
  }

  void Open(int monoSources) {
    g_sound = nullptr;
    sound.reset();
    std::string error;
    auto backend = platform::AlAudioBackend::OpenLoopback(44100, monoSources, &error);
    ASSERT_NE(backend, nullptr) << error;
    al = backend.get();
    sound = std::make_unique<GameSound>(std::move(backend));
    g_sound = sound.get();
  }

  int LoadGameSounds() {
    int loaded = 0;
    for (const Registration& r : kGameSounds) loaded += sound->LoadSound(r.id, r.flags, r.name) ? 1 : 0;
    return loaded;
  }

  std::vector<float> Render(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    al->Render(out.data(), frames);
    return out;
  }

  platform::AlAudioBackend* al = nullptr;
  std::unique_ptr<GameSound> sound;
};

TEST_F(AlSoundTest, AllBuiltinSoundsLoadAndPlaySixteenVoicesEachWithRoomForTheMusic) {
  ASSERT_EQ(LoadGameSounds(), 21);
  for (const Registration& r : kGameSounds) {
    for (int i = 0; i < 16; ++i) {
      if (r.flags == 0xA0) {
        sound->PlaySound2D(1, 1, 0);
      } else {
        sound->PlaySoundAt(Vector2(10, 0), r.id, 1, 1, 0, nullptr, Vector2(), false, 50, 1e9f);
      }
    }
    int playing = 0;
    for (int e = 0; e < 16; ++e) playing += sound->GetSound(r.id)->IsEntryPlaying(e) ? 1 : 0;
    EXPECT_EQ(playing, 16) << r.name;
  }
  const int stream = al->CreateStream(2, 44100);
  EXPECT_NE(stream, 0);
  al->DeleteStream(stream);
  EXPECT_EQ(al->TakeError(), AL_NO_ERROR);
}

TEST_F(AlSoundTest, WithoutTheSourceBudgetLoadingRunsOutCleanly) {
  // A default context has too few sources for 21 x 16 voices; the loads
  // that fail leave nothing behind and report "not found".
  Open(0);
  messages.clear();
  const int loaded = LoadGameSounds();
  EXPECT_LT(loaded, 21);
  EXPECT_EQ(messages.size(), static_cast<std::size_t>(21 - loaded));
  EXPECT_EQ(messages.back(), (CapturedMessage{true, "Sound \"blasterCharge\" not found.\n"}));
  EXPECT_EQ(al->TakeError(), AL_NO_ERROR);
}

TEST_F(AlSoundTest, ReleaseCyclesWithVoicesPlayingFreeEveryBuffer) {
  std::vector<ALuint> oldBuffers;
  for (int cycle = 0; cycle < 10; ++cycle) {
    ASSERT_EQ(LoadGameSounds(), 21);
    for (const Registration& r : kGameSounds) {
      oldBuffers.push_back(al->SoundBuffer(sound->GetSound(r.id)->backendSound));
      int handle = 0;
      sound->PlaySoundAt(Vector2(), r.id, 1, 1, 0, &handle, Vector2(), false, 50, 1e9f);
    }
    Render(256);
    sound->ReleaseSounds();
    EXPECT_EQ(al->TakeError(), AL_NO_ERROR) << "cycle " << cycle;
  }
  for (ALuint b : oldBuffers) EXPECT_FALSE(alIsBuffer(b));
}

// A looping 441 Hz sine, mono 16-bit at 44.1 kHz (100 frames per cycle).
std::vector<unsigned char> SineWave(int channels = 1) {
  std::vector<unsigned char> samples;
  for (int i = 0; i < 44100; ++i) {
    const auto v = static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * 3.14159265358979 * i / 100.0)));
    for (int c = 0; c < channels; ++c) {
      samples.push_back(static_cast<unsigned char>(v & 0xFF));
      samples.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
  }
  return platform::BuildWave(channels, 16, 44100, samples);
}

TEST_F(AlSoundTest, SpatialMappingMeasured) {
  audiotest::WriteFile("tone.wav", SineWave());
  audiotest::WriteFile("tone2d.wav", SineWave());
  constexpr GameSoundId kTone = 30;
  ASSERT_TRUE(sound->LoadSound(kTone, 0, "tone"));
  ASSERT_TRUE(sound->LoadSound(kHeartbeatSoundId, 0xA0, "tone2d"));
  g_soundVolume = 1.0f;
  g_soundRollOffFactor = 0.1f;
  listenerInfo.hasPlayer = true;
  listenerInfo.hasCamera = true;

  // Plays one voice with the listener at the origin and measures 0.25 s.
  struct Play {
    Vector2 pos;
    bool own = false;
    bool twoD = false;
    float minDistance = 50.0f;
    float maxDistance = 1e9f;
    float cameraAngle = 0.0f;
  };
  const auto measure = [&](const Play& p) {
    sound->StopAllSounds();
    listenerInfo.cameraAngle = p.cameraAngle;
    if (p.twoD) {
      sound->PlaySound2D(1, 1, 0);
    } else {
      // With a handle: a source beyond the maximum distance still plays.
      int handle = 0;
      sound->PlaySoundAt(p.pos, kTone, 1, 1, 0, &handle, Vector2(), p.own, p.minDistance, p.maxDistance);
    }
    sound->Update();  // the listener
    Render(2205);     // let the mixer settle
    const audiotest::Levels l = audiotest::Rms(Render(11025));
    sound->StopAllSounds();
    Render(512);
    return l;
  };

  const audiotest::Levels right = measure({Vector2(100, 0)});
  const audiotest::Levels left = measure({Vector2(-100, 0)});
  EXPECT_GT(right.right, 2 * right.left);
  EXPECT_GT(left.left, 2 * left.right);

  // The camera's up direction turns the ears: upside down, +x is on the left.
  const audiotest::Levels turned = measure({Vector2(100, 0), false, false, 50, 1e9f, TarvikMath::PI});
  EXPECT_GT(turned.left, 2 * turned.right);

  const audiotest::Levels own = measure({Vector2(300, 0), true});
  const audiotest::Levels twoD = measure({Vector2(), false, true});
  EXPECT_GT(own.left, 0.1);
  EXPECT_NEAR(own.left, own.right, 0.01 * own.left);
  EXPECT_NEAR(twoD.left, own.left, 0.01 * own.left);
  EXPECT_NEAR(twoD.right, own.right, 0.01 * own.left);

  // Distance: 6 dB per doubling scaled by the roll-off, from the minimum on.
  const audiotest::Levels atMin = measure({Vector2(0, 50)});
  const audiotest::Levels at4Min = measure({Vector2(0, 200)});
  EXPECT_NEAR(at4Min.left / atMin.left, std::pow(4.0, -0.1), 0.01);
  // Flat beyond the maximum.
  const audiotest::Levels atMax = measure({Vector2(0, 100), false, false, 50, 100});
  const audiotest::Levels beyondMax = measure({Vector2(0, 400), false, false, 50, 100});
  EXPECT_NEAR(beyondMax.left / atMax.left, 1.0, 0.01);
  // A source in the plane loses nothing to the cone: its level to a centred
  // one is OpenAL Soft's panning ratio (0.497 / 0.593), not half of it.
  EXPECT_NEAR(atMin.left / own.left, 0.497 / 0.593, 0.05);
}

TEST_F(AlSoundTest, PausedVoicesCrawlAtOneHundredHertz) {
  audiotest::WriteFile("tone.wav", SineWave());
  constexpr GameSoundId kTone = 30;
  ASSERT_TRUE(sound->LoadSound(kTone, 0, "tone"));
  int handle = 0;
  sound->PlaySoundAt(Vector2(), kTone, 1, 1, 0, &handle, Vector2(), false, 50, 1e9f);
  const ALuint source = al->VoiceSource(sound->GetSound(kTone)->backendSound, sound->FindHandle(handle)->entry);
  timeInfo.paused = true;
  sound->SetFrequencyScale(1.0f);
  ALint before = 0, after = 0;
  alGetSourcei(source, AL_SAMPLE_OFFSET, &before);
  Render(44100);
  alGetSourcei(source, AL_SAMPLE_OFFSET, &after);
  EXPECT_NEAR(after - before, 100, 5);
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
  // Unpaused, it runs at its own rate again.
  timeInfo.paused = false;
  sound->SetFrequencyScale(1.0f);
  alGetSourcei(source, AL_SAMPLE_OFFSET, &before);
  Render(4410);
  alGetSourcei(source, AL_SAMPLE_OFFSET, &after);
  EXPECT_NEAR((after - before + 44100) % 44100, 4410, 5);
}

}  // namespace
