// The music player on the loopback device with Ogg fixtures encoded at test
// time: pre-fill, seamless loops, clean ends, pause, the enable switch, pitch,
// starvation, and files that are broken in every way.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "engine/core/game_music.h"
#include "engine/core/game_sound.h"
#include "platform/audio/audio_backend.h"
#include "tests/sound/audio_test_util.h"
#include "tests/sound/sound_fixture.h"

// The encoder leaks one setup block when it makes a six-channel fixture (a
// fault of the library, not of the player); the player's own frees are
// still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_encode_setup_init\n"; }

namespace {

using audiotest::LongestSilence;
using audiotest::Rms;

// Runs the real player and decoder on a loopback device, where time advances only when a test
// renders. Play therefore acts as the clock, and the checks read the rendered samples, the AL
// source and the player's own flags.
class GameMusicTest : public SoundTestBase {
 protected:
  void SetUp() override {
    SoundTestBase::SetUp();
    // Has to be set before the device is opened, because OpenAL Soft reads its configuration when
    // it initialises.
    setenv("ALSOFT_CONF", VORLASSA_SOURCE_DIR "/tests/sound/alsoft_test.conf", 1);
    std::string error;
    auto backend = platform::AlAudioBackend::OpenLoopback(44100, 4096, &error);
    ASSERT_NE(backend, nullptr) << error;
    // The raw pointer is taken before the move empties backend. It stays valid because the manager
    // then owns the same object.
    al = backend.get();
    sound = std::make_unique<GameSound>(std::move(backend));
    g_sound = sound.get();
    // Fixes the level for the loudness checks: a sine of amplitude 0.5 has an RMS of 0.5 /
    // sqrt(2), about 0.35, which leaves a margin above the 0.2 the tests ask for.
    g_musicVolume = 1.0f;
  }
  void TearDown() override {
    // The global is cleared first so that it never points at a destroyed manager. A test may
    // already have reset sound itself; a second reset does nothing.
    g_sound = nullptr;
    sound.reset();
    SoundTestBase::TearDown();
  }

  GameMusic& music() { return sound->music; }

  // Renders in 20 ms frames, updating the music after each like the game.
  std::vector<float> Play(double seconds, bool update = true) {
    // 882 frames are 44100 / 50, and each chunk holds two floats per frame. Play(0.5) renders 25
    // chunks, or 22050 frames; a fraction of a chunk is dropped. With update false nothing refills
    // the queue, which is how a test starves the stream.
    std::vector<float> out;
    const int frame = 882;
    const int frames = static_cast<int>(seconds * 44100 / frame);
    std::vector<float> chunk(2 * frame);
    for (int i = 0; i < frames; ++i) {
      al->Render(chunk.data(), frame);
      out.insert(out.end(), chunk.begin(), chunk.end());
      if (update) music().Update();
    }
    return out;
  }

  void Command(const char* text) {
    std::istringstream args(text);
    GameMusic::MusicPauseCommand(args);
  }

  // Asks the AL source itself, so the value is what the mixer uses. It is the playback rate
  // divided by the track's own rate, and needs a loaded stream.
  float Pitch() {
    ALfloat pitch = 0;
    alGetSourcef(al->StreamSource(music().stream), AL_PITCH, &pitch);
    return pitch;
  }

  // Borrowed from sound and dangling once sound is reset.
  platform::AlAudioBackend* al = nullptr;
  std::unique_ptr<GameSound> sound;
};

TEST_F(GameMusicTest, LoadPrefillsWithoutPlayingAndPlayStartsAtTheFirstSample) {
  audiotest::WriteFile("intro.ogg", audiotest::SineOgg(2, 44100, 2.0));
  ASSERT_TRUE(music().Load("intro.ogg"));
  EXPECT_TRUE(music().loaded);
  EXPECT_EQ(al->GetStreamState(music().stream), platform::StreamState::Stopped);
  // These ten updates also show that Update alone does not start a track that is loaded but was
  // never played.
  EXPECT_LT(Rms(Play(0.2)).left, 1e-6);
  music().Play(true);
  EXPECT_EQ(al->StreamSampleOffset(music().stream), 0);
  // 22050 frames reach past the first half of 16384, so the second buffer is heard as well.
  const std::vector<float> out = Play(0.5);
  EXPECT_GT(Rms(out).left, 0.2);
  EXPECT_TRUE(messages.empty());
}

// On the recording backend: what the stream is set to when it starts.
class GameMusicStartTest : public FakeSoundTestBase {
 protected:
  void SetUp() override {
    FakeSoundTestBase::SetUp();
    audiotest::WriteFile("intro.ogg", audiotest::SineOgg(2, 44100, 0.5));
  }
};

// The first buffer sounds at the set volume and pitch, not at full level
// until the next frame's update.
TEST_F(GameMusicStartTest, FirstBufferPlaysAtTheSetVolumeAndPitch) {
  struct Case {
    const char* name;
    float volume;
    float timeScale;
    int millibels;  // (int)(volume * 9999 - 10000)
    int hz;         // 44100 x the time scale
  };
  // The conversion to int cuts toward zero: 0.5 gives 4999.5 - 10000 = -5000.5, hence -5000, and
  // 0.8 gives -2000.8, hence -2000.
  const Case cases[] = {
      {"silent", 0.0f, 1.0f, -10000, 44100},
      {"half volume at half speed", 0.5f, 0.5f, -5000, 22050},
      {"the default volume", 0.8f, 1.0f, -2000, 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_musicVolume = c.volume;
    sound->SetFrequencyScale(c.timeScale);
    ASSERT_TRUE(sound->music.Load("intro.ogg"));
    sound->music.Play(true);
    const FakeAudioBackend::Stream& stream = fake->streams.at(sound->music.stream);
    EXPECT_EQ(stream.queued, 2);
    EXPECT_EQ(stream.plays, 1);
    EXPECT_EQ(stream.millibelsAtStart, c.millibels);
    EXPECT_EQ(stream.hzAtStart, c.hz);
    sound->music.Stop();
  }
}

TEST_F(GameMusicTest, LoopingTrackRepeatsWithoutAGap) {
  // One second holds exactly 441 cycles, so the end meets the start in phase and a correct seam is
  // as smooth as the rest.
  audiotest::WriteFile("loop.ogg", audiotest::SineOgg(2, 44100, 1.0));
  ASSERT_TRUE(music().Load("loop.ogg"));
  music().Play(true);
  // Crosses the seam three times, at 1, 2 and 3 seconds. The search below skips the first 2000
  // frames, so the start of playback cannot count as a gap.
  const std::vector<float> out = Play(3.5);
  // A 441 Hz sine never rests near zero for more than a sample or two.
  EXPECT_LT(LongestSilence(out, 2000), 8u);
  EXPECT_FALSE(music().streamEnded);
  EXPECT_EQ(al->GetStreamState(music().stream), platform::StreamState::Playing);
}

TEST_F(GameMusicTest, NonLoopingTrackEndsWithinOneHalf) {
  audiotest::WriteFile("end.ogg", audiotest::SineOgg(2, 44100, 1.0));
  ASSERT_TRUE(music().Load("end.ogg"));
  music().Play(false);
  const std::vector<float> out = Play(3.0);
  // The window stops short of the track's 44100 frames, so it measures sound only.
  EXPECT_GT(Rms(out, 0, 40000).left, 0.2);
  // Silent from the end of the track plus one half (16384 frames) on.
  EXPECT_LT(Rms(out, 44100 + 16384 + 1000).left, 1e-6);
  EXPECT_EQ(al->GetStreamState(music().stream), platform::StreamState::Stopped);
  EXPECT_TRUE(music().streamEnded);
  EXPECT_TRUE(music().stopPending);
  // Reaching the end stops the stream but does not unload the track.
  EXPECT_TRUE(music().loaded);
}

TEST_F(GameMusicTest, TrackShorterThanAHalfRestartsOncePerRefill) {
  // 0.1 s is 4410 frames, so a half of 16384 is left with 11974 frames of zeros, far more than the
  // 4000 checked below.
  audiotest::WriteFile("short.ogg", audiotest::SineOgg(2, 44100, 0.1));
  ASSERT_TRUE(music().Load("short.ogg"));
  music().Play(true);
  const std::vector<float> out = Play(2.0);
  // Each half holds the track once, then zeros: sound keeps coming back.
  EXPECT_GT(LongestSilence(out, 0), 4000u);
  // The window of 22000 frames is longer than one half, so wherever it falls it covers at least
  // one copy's worth of sound.
  EXPECT_GT(Rms(out, 66000, 88000).left, 0.05);
  EXPECT_EQ(al->GetStreamState(music().stream), platform::StreamState::Playing);
}

TEST_F(GameMusicTest, PauseKeepsThePositionAndRepeatsAreIgnored) {
  audiotest::WriteFile("intro.ogg", audiotest::SineOgg(2, 44100, 3.0));
  Command("1");  // no stream: nothing
  EXPECT_FALSE(music().paused);
  ASSERT_TRUE(music().Load("intro.ogg"));
  music().Play(true);
  Play(0.3);
  Command("1");
  EXPECT_TRUE(music().paused);
  // Playback must stand at this sample through the rendering and the ignored commands below, so
  // the resume continues the track instead of restarting it.
  const int offset = al->StreamSampleOffset(music().stream);
  EXPECT_LT(Rms(Play(0.5)).left, 1e-6);
  EXPECT_EQ(al->StreamSampleOffset(music().stream), offset);
  Command("1");
  Command("= 0");  // not a number: ignored
  // A number other than 0 or 1 must not resume the track either.
  Command("7");
  EXPECT_TRUE(music().paused);
  EXPECT_EQ(al->StreamSampleOffset(music().stream), offset);
  Command("0");
  EXPECT_FALSE(music().paused);
  EXPECT_GT(Rms(Play(0.3)).left, 0.2);
}

TEST_F(GameMusicTest, EnableSwitchPausesAndOnlyPlayOrAResumeRestarts) {
  audiotest::WriteFile("intro.ogg", audiotest::SineOgg(2, 44100, 3.0));
  ASSERT_TRUE(music().Load("intro.ogg"));
  music().Play(true);
  Play(0.2);
  g_musicEnable = false;
  // The first 882 frames are left out because Update sees the switch only after that chunk has
  // been rendered.
  EXPECT_LT(Rms(Play(0.3), 882).left, 1e-6);
  EXPECT_FALSE(music().Load("intro.ogg"));  // nothing loads while off
  g_musicEnable = true;
  EXPECT_LT(Rms(Play(0.3)).left, 1e-6);  // still silent
  Command("0");                           // not paused: nothing
  EXPECT_LT(Rms(Play(0.2)).left, 1e-6);
  // Pausing first makes the following 0 a real resume, which is what restarts the stream. That it
  // sounds again also shows that the refused Load above left the current track in place.
  Command("1");
  Command("0");
  EXPECT_GT(Rms(Play(0.3)).left, 0.2);
  g_musicEnable = false;
  Play(0.1);
  g_musicEnable = true;
  music().Play(true);
  EXPECT_GT(Rms(Play(0.3)).left, 0.2);
}

TEST_F(GameMusicTest, PitchFollowsTheTimeFactorWithinLimits) {
  audiotest::WriteFile("intro.ogg", audiotest::SineOgg(2, 44100, 2.0));
  ASSERT_TRUE(music().Load("intro.ogg"));
  music().Play(true);
  struct Case {
    float scale;
    bool paused;
    float pitch;
  };
  // The limits are 100 and 200000 Hz on a 44100 Hz track. A scale of 10 asks for 441000 Hz and is
  // cut to 200000, a pitch of about 4.54; a scale of 0 is raised to 100 Hz, so the stream never
  // stands still.
  const Case cases[] = {
      {1.0f, false, 1.0f},
      {0.5f, false, 0.5f},
      {0.5f, true, 0.5f},  // the game's pause leaves the music's pitch alone
      {0.0f, false, 100.0f / 44100.0f},
      {10.0f, false, 200000.0f / 44100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    timeInfo.paused = c.paused;
    g_enableSoundTimeScale = false;  // ignored by the music
    sound->SetFrequencyScale(c.scale);
    sound->Update();
    EXPECT_NEAR(Pitch(), c.pitch, 1e-5f);
  }
}

TEST_F(GameMusicTest, StarvedQueueRecoversOnTheNextUpdate) {
  audiotest::WriteFile("intro.ogg", audiotest::SineOgg(2, 44100, 4.0));
  ASSERT_TRUE(music().Load("intro.ogg"));
  music().Play(true);
  // Two halves of 16384 frames last about 0.74 s, so one second without a refill drains the queue
  // and the source stops by itself. The track is 4 s long, so there is still music left to recover
  // with.
  Play(1.0, /*update=*/false);
  EXPECT_EQ(al->GetStreamState(music().stream), platform::StreamState::Stopped);
  music().Update();
  EXPECT_EQ(al->GetStreamState(music().stream), platform::StreamState::Playing);
  EXPECT_GT(Rms(Play(0.5)).left, 0.2);
}

TEST_F(GameMusicTest, BrokenFilesGiveSilenceAndAtMostOneMessage) {
  const std::vector<unsigned char> good = audiotest::SineOgg(2, 44100, 2.0);
  std::vector<unsigned char> corrupt = good;
  // Flips bits in 200 bytes at the middle and leaves the start of the file intact, so Load
  // succeeds and the damage is met during playback.
  for (std::size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 200; ++i) corrupt[i] ^= 0x5A;
  std::vector<unsigned char> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 3));
  std::vector<unsigned char> garbage(5000);
  // A fixed formula keeps the bytes the same on each run.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<unsigned char>(i * 131 + 7);
  const std::vector<unsigned char> sixChannels = audiotest::SineOgg(6, 44100, 0.5);
  const std::string longName = std::string(60, 'm') + ".ogg";  // 64 bytes
  // The file exists and is valid, so the failure expected below can only come from the length of
  // its name.
  audiotest::WriteFile(longName, good);

  struct Case {
    const char* what;
    std::string name;
    std::vector<unsigned char> bytes;  // written unless empty and absent
    bool write;
    int loads;  // 0 no, 1 yes, 2 either (the decoder may refuse a cut file)
    bool message;
  };
  const Case cases[] = {
      {"corrupt middle", "corrupt.ogg", corrupt, true, 1, false},
      {"truncated", "truncated.ogg", truncated, true, 2, false},
      {"garbage", "garbage.ogg", garbage, true, 0, false},
      {"empty", "empty.ogg", {}, true, 0, false},
      {"six channels", "six.ogg", sixChannels, true, 0, false},
      {"missing", "missing.ogg", {}, false, 0, true},
      {"name over 63 bytes", longName, {}, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    if (c.write) audiotest::WriteFile(c.name, c.bytes);
    const bool loads = music().Load(c.name);
    if (c.loads != 2) {
      EXPECT_EQ(loads, c.loads == 1);
    }
    if (c.message) {
      EXPECT_EQ(messages, (std::vector<CapturedMessage>{{true, "Could not find music file \"" + c.name + "\""}}));
    } else {
      // Only a file that cannot be found is reported; one that is found but cannot be decoded is
      // refused without a message.
      EXPECT_TRUE(messages.empty());
    }
    EXPECT_EQ(music().loaded, loads);
    // A refused file must not leave a stream behind.
    EXPECT_EQ(music().HasStream(), loads);
    if (loads) {
      music().Play(false);
      // 3 s outlasts the 2 s source, so the stream must have stopped by itself even where the data
      // is damaged or cut short.
      const std::vector<float> out = Play(3.0);
      for (float v : out) ASSERT_TRUE(std::isfinite(v));
      EXPECT_EQ(al->GetStreamState(music().stream), platform::StreamState::Stopped);
      // Gives the next case a player without a stream; otherwise the HasStream check after a
      // refused file could see this one.
      music().Stop();
    }
  }
  EXPECT_EQ(al->TakeError(), AL_NO_ERROR);
}

TEST_F(GameMusicTest, RepeatedLoadsAndTeardownWithATrackLoaded) {
  audiotest::WriteFile("intro.ogg", audiotest::SineOgg(1, 22050, 0.5));
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(music().Load("intro.ogg"));
    // Odd rounds stop the track and even rounds leave it loaded, so Load is tried both on an empty
    // player and over a track it has to replace.
    if (i % 2) music().Stop();
  }
  EXPECT_EQ(al->TakeError(), AL_NO_ERROR);
  music().Play(true);
  Play(0.1);
  // Destroying the manager with a track loaded frees everything once.
  g_sound = nullptr;
  sound.reset();
}

TEST(MusicMemoryFile, ReadSeekTell) {
  GameMusic::MemoryFile f;
  f.bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  unsigned char buf[16] = {};
  // The result counts bytes, not items as fread does. The second read asks for 2 x 5 = 10 bytes at
  // position 4, where 6 are left, and returns 6.
  EXPECT_EQ(GameMusic::MemoryRead(f, buf, 1, 4), 4u);
  EXPECT_EQ(buf[3], 4);
  EXPECT_EQ(GameMusic::MemoryRead(f, buf, 2, 5), 6u);  // cut at the end
  EXPECT_EQ(buf[0], 5);
  EXPECT_EQ(GameMusic::MemoryRead(f, buf, 1, 4), 0u);

  struct Case {
    std::int64_t offset;
    int mode;
    long from;
    long expected;
  };
  // Targets are clamped to 0..10: from position 4, -9 would give -5 and lands on 0, while +20
  // would give 24 and lands on 10. The unknown mode 7 leaves the position at 4.
  const Case cases[] = {
      {3, SEEK_SET, 0, 3},   {-5, SEEK_SET, 4, 0},  {50, SEEK_SET, 0, 10},
      {2, SEEK_CUR, 4, 6},   {-9, SEEK_CUR, 4, 0},  {20, SEEK_CUR, 4, 10},
      {0, SEEK_END, 2, 10},  {-4, SEEK_END, 0, 6},  {5, SEEK_END, 0, 10},
      {-40, SEEK_END, 3, 0}, {1, 7, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " mode " << c.mode);
    f.position = static_cast<std::size_t>(c.from);
    if (c.mode == 7) testing::internal::CaptureStdout();
    // The result is 0 even for a clamped target or an unknown mode, so the caller learns the real
    // position only from MemoryTell.
    EXPECT_EQ(GameMusic::MemorySeek(f, c.offset, c.mode), 0);
    if (c.mode == 7) {
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "*** ERROR *** Unknown seek command in VorbisSeek\n");
    }
    EXPECT_EQ(GameMusic::MemoryTell(f), c.expected);
  }
  // Set directly because a clamped seek cannot get here. The unsigned difference 10 - 12 would
  // wrap to a huge count, so the read has to compare before it subtracts.
  f.position = 12;  // beyond the end
  EXPECT_EQ(GameMusic::MemoryRead(f, buf, 1, 1), 0u);
}

}  // namespace
