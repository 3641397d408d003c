// The sound manager's logic over a recording backend: loading and local
// overrides, voices, looping handles, volume and pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/game_sound.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/wave_file.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/fake_audio_backend.h"

namespace {

constexpr GameSoundId kJump = 8;  // a built-in mono 22050 Hz one-shot

// Fills frames x channels x bits / 8 bytes with one constant value, since these tests check
// headers and verdicts, not the sound itself. For example 100 frames of 16-bit stereo need 400
// bytes, and 100 frames of 8-bit mono need 100.
std::vector<unsigned char> MakeWave(int channels, int bits, int rate, std::size_t frames) {
  std::vector<unsigned char> samples(frames * static_cast<std::size_t>(channels * bits / 8), 0x40);
  return platform::BuildWave(channels, bits, rate, samples);
}

// A bare name lands in the working folder, which the fixture has pointed at a fresh temporary one;
// that is where the manager finds a local override.
void WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, so the comparison with the expected
// non-empty bytes then fails.
std::vector<unsigned char> ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Helpers that reach from a sound id to the voices the fake backend recorded for it.
class GameSoundTest : public FakeSoundTestBase {
 protected:
  // The slot must hold a loaded sound, because GetSound returns null for an empty one.
  int BackendId(GameSoundId id) { return sound->GetSound(id)->backendSound; }
  FakeAudioBackend::Voice& VoiceOf(GameSoundId id, int entry) { return fake->At(BackendId(id), entry); }
  // Plays at volume 1 with no velocity and a random amount of zero, so the recorded pitch is the
  // plain product of its factors. The huge default distance keeps range checks out of tests that
  // are not about them; passing a handle pointer turns the one-shot into a loop.
  void PlayAt(GameSoundId id, Vector2 pos, float frequency = 1.0f, int* handle = nullptr,
              bool own = false, float maxDistance = 1e9f) {
    sound->PlaySoundAt(pos, id, 1.0f, frequency, 0.0f, handle, Vector2(), own, 50.0f, maxDistance);
  }
};

// Each row loads into the same slot and compares the result, the exact messages in their order,
// and the state of the slot. A local file that is found but unusable fails the load, even though a
// built-in sound of that name exists.
TEST_F(GameSoundTest, LoadingBuiltinLocalAndMalformedFiles) {
  struct Case {
    const char* what;
    const char* name;
    unsigned flags;
    std::vector<unsigned char> localFile;  // empty: none
    bool loads;
    int rate;  // of the loaded wave
    std::vector<CapturedMessage> messages;
    const char* localName = nullptr;  // null: the name + ".wav"
  };
  // Starts like a RIFF file but has 7 bytes, fewer than the 12 of a RIFF/WAVE header.
  const std::vector<unsigned char> garbage = {'R', 'I', 'F', 'F', 1, 2, 3};
  std::vector<unsigned char> truncated = MakeWave(1, 8, 11025, 100);
  // Thirty bytes hold the 12-byte header but not the 100 sample bytes, so the file is recognised
  // as a wave and then refused as damaged, with a different message from the garbage above.
  truncated.resize(30);
  // Flags 0 load a positional sound, which must be mono; with 0xA0 the same stereo file is
  // accepted.
  const Case cases[] = {
      {"built-in", "jump", 0, {}, true, 22050, {}},
      {"missing", "noSuchSound", 0, {}, false, 0, {{true, "Sound \"noSuchSound\" not found.\n"}}},
      {"local override", "jump", 0, MakeWave(1, 8, 11025, 100), true, 11025,
       {{false, "Loaded local sound \"jump.wav\""}}},
      {"malformed local, no fallback", "jump", 0, garbage, false, 0,
       {{false, "Loaded local sound \"jump.wav\""},
        {true, "Could not use local file \"jump.wav\": not a WAV file."}}},
      {"truncated local wave", "jump", 0, truncated, false, 0,
       {{false, "Loaded local sound \"jump.wav\""},
        {true, "Could not use local file \"jump.wav\": truncated or damaged."}}},
      {"stereo positional", "jump", 0, MakeWave(2, 16, 22050, 100), false, 0,
       {{false, "Loaded local sound \"jump.wav\""},
        {true, "Could not use local file \"jump.wav\": positional sounds must be mono."}}},
      {"stereo unpositioned", "jump", 0xA0, MakeWave(2, 16, 22050, 100), true, 22050,
       {{false, "Loaded local sound \"jump.wav\""}}},
      {"found in any case, as textures are", "jump", 0, MakeWave(1, 8, 11025, 100), true, 11025,
       {{false, "Loaded local sound \"JUMP.WAV\""}}, "JUMP.WAV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An occupied slot would keep its sound and report success, so each row has to start from an
    // empty one.
    sound->ReleaseSounds();
    messages.clear();
    // Both spellings go, because on a case-sensitive file system they are two files and one left
    // by an earlier row would override the next. Removing a file that does not exist is no error.
    std::filesystem::remove("jump.wav");
    std::filesystem::remove("JUMP.WAV");
    const std::string localName = c.localName ? c.localName : std::string(c.name) + ".wav";
    if (!c.localFile.empty()) WriteFile(localName, c.localFile);
    EXPECT_EQ(sound->LoadSound(kJump, c.flags, c.name), c.loads);
    EXPECT_EQ(messages, c.messages);
    // The user's file is never touched.
    if (!c.localFile.empty()) {
      EXPECT_EQ(ReadFileBytes(localName), c.localFile);
    }
    if (c.loads) {
      ASSERT_NE(sound->GetSound(kJump), nullptr);
      // The rate tells which source won: the built-in sound has 22050 Hz, the 8-bit override 11025
      // Hz.
      EXPECT_EQ(sound->GetSound(kJump)->nativeRate, c.rate);
      EXPECT_EQ(sound->GetSlot(kJump).name, c.name);
    } else {
      // A failed load leaves neither a sound nor a name behind.
      EXPECT_EQ(sound->GetSound(kJump), nullptr);
      EXPECT_TRUE(sound->GetSlot(kJump).name.empty());
    }
  }
}

// Loading into an occupied slot succeeds without looking at the new name: the slot stays "jump"
// and no second backend buffer appears. Release must also forget handles, whose voices go away
// with their buffers.
TEST_F(GameSoundTest, OccupiedSlotKeepsItsSoundAndReleaseEmptiesAll) {
  ASSERT_TRUE(sound->LoadSound(kJump, 0, "jump"));
  EXPECT_TRUE(sound->LoadSound(kJump, 0, "roll"));
  EXPECT_EQ(sound->GetSlot(kJump).name, "jump");
  EXPECT_EQ(fake->sounds.size(), 1u);
  EXPECT_EQ(fake->sounds.begin()->second.voices.size(), 16u);
  int handle = 0;
  PlayAt(kJump, Vector2(), 1.0f, &handle);
  sound->ReleaseSounds();
  EXPECT_TRUE(fake->sounds.empty());
  EXPECT_EQ(sound->FindHandle(handle), nullptr);
  EXPECT_TRUE(sound->GetSlot(kJump).name.empty());
}

// A manager without a backend has to accept the whole interface and do nothing, so callers need no
// check of their own.
TEST_F(GameSoundTest, NoDeviceFailsEveryLoadAndPlaysNothing) {
  GameSound silent{nullptr};
  messages.clear();
  EXPECT_FALSE(silent.LoadSound(kJump, 0, "jump"));
  // The text is the same as for an unknown name; the missing device is not reported separately.
  EXPECT_EQ(messages, (std::vector<CapturedMessage>{{true, "Sound \"jump\" not found.\n"}}));
  const std::uint32_t seed = TarvikMath::randomSeed;
  int handle = 0;
  silent.PlaySoundAt(Vector2(), kJump, 1, 1, 0.5f, &handle, Vector2(), false, 50, 1e9f);
  silent.PlaySound2D(1, 1, 0.5f);
  // The handle keeps its zero, which tells the owner that no loop was started.
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(TarvikMath::randomSeed, seed);  // no draw without a sound
  silent.StopLoopingSound(0);
  silent.StopLoopingSound(12345);
  silent.StopAllSounds();
  silent.SetFrequencyScale(0.5f);
  silent.Update();
  EXPECT_EQ(silent.FindHandle(0), nullptr);
  EXPECT_FALSE(silent.music.Load("intro.ogg"));
}

// The sound exists here, but a failed buffer creation gives the same message as a missing one.
TEST_F(GameSoundTest, BackendRefusingTheBufferReportsNotFound) {
  fake->failCreate = true;
  EXPECT_FALSE(sound->LoadSound(kJump, 0, "jump"));
  EXPECT_EQ(messages, (std::vector<CapturedMessage>{{true, "Sound \"jump\" not found.\n"}}));
}

// The random generator is shared state, so the number of draws per play is part of the behaviour:
// a play that gets past the early checks draws once, whether or not a voice is free.
TEST_F(GameSoundTest, SixteenVoicesPerSoundAndEveryAcceptedPlayDraws) {
  ASSERT_TRUE(sound->LoadSound(kJump, 0, "jump"));
  const std::uint32_t start = TarvikMath::randomSeed;
  // One more play than there are voices: 16 start and the last is dropped.
  for (int i = 0; i < 17; ++i) PlayAt(kJump, Vector2(1, 2), 1.0f);
  EXPECT_EQ(fake->PlayingCount(BackendId(kJump)), 16);
  EXPECT_EQ(DrawsBetween(start, TarvikMath::randomSeed), 17);  // the dropped one draws too

  // A finished voice is the one taken next.
  fake->FinishVoice(BackendId(kJump), 5);
  PlayAt(kJump, Vector2(), 1.0f);
  // The play counter shows the reuse: voice 5 started twice while its neighbour was not disturbed.
  EXPECT_EQ(VoiceOf(kJump, 5).plays, 2);
  EXPECT_EQ(VoiceOf(kJump, 6).plays, 1);
}

// A play rejected before the voice search must leave the random seed as it was, in contrast to one
// dropped for lack of a voice.
TEST_F(GameSoundTest, EarlyReturnsDrawNothing) {
  ASSERT_TRUE(sound->LoadSound(kJump, 0, "jump"));
  // Range is measured from the player, here at the origin, so x is the distance: 50 is within the
  // limit of 100 and 150 is beyond it.
  listenerInfo.hasPlayer = true;
  listenerInfo.playerPosition = Vector2(0, 0);
  struct Case {
    const char* what;
    bool enable;
    GameSoundId id;
    Vector2 pos;
    bool handle;
    bool plays;
  };
  // The third row differs from the second by its handle alone: a loop is started even out of
  // range, since its owner can move it closer later.
  const Case cases[] = {
      {"in range", true, kJump, Vector2(50, 0), false, true},
      {"beyond max distance", true, kJump, Vector2(150, 0), false, false},
      {"beyond max distance with a handle", true, kJump, Vector2(150, 0), true, true},
      {"sounds off", false, kJump, Vector2(0, 0), false, false},
      {"empty slot", true, 3, Vector2(0, 0), false, false},
      {"slot out of range", true, 999, Vector2(0, 0), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Frees the voices of the row before, so the playing count can be compared with exactly 1 or
    // 0.
    sound->StopAllSounds();
    g_soundEnable = c.enable;
    const std::uint32_t start = TarvikMath::randomSeed;
    int handle = 0;
    PlayAt(c.id, c.pos, 1.0f, c.handle ? &handle : nullptr, false, 100.0f);
    // Counts the voices of kJump also for the rows that name another slot, which shows that a bad
    // id does not fall back to a loaded sound.
    EXPECT_EQ(fake->PlayingCount(BackendId(kJump)), c.plays ? 1 : 0);
    EXPECT_EQ(DrawsBetween(start, TarvikMath::randomSeed), c.plays ? 1 : 0);
  }
}

// The first voice is still playing when the second sound starts, so the two plays can be read from
// entries 0 and 1.
TEST_F(GameSoundTest, PlacementOfOwnAndOtherSounds) {
  ASSERT_TRUE(sound->LoadSound(kJump, 0, "jump"));
  g_soundRollOffFactor = 0.1f;
  PlayAt(kJump, Vector2(30, 40), 1.0f, nullptr, /*own=*/true);
  // Without a player nothing counts as the player's own.
  EXPECT_FALSE(VoiceOf(kJump, 0).placement.headRelative);
  EXPECT_FLOAT_EQ(VoiceOf(kJump, 0).placement.x, 30.0f);
  // The roll-off comes from the console value at the time of the play.
  EXPECT_FLOAT_EQ(VoiceOf(kJump, 0).placement.rollOff, 0.1f);
  listenerInfo.hasPlayer = true;
  PlayAt(kJump, Vector2(30, 40), 1.0f, nullptr, /*own=*/true);
  // With a player present, the same call is placed relative to the listener.
  EXPECT_TRUE(VoiceOf(kJump, 1).placement.headRelative);
  // No handle was passed, so this is a one-shot.
  EXPECT_FALSE(VoiceOf(kJump, 1).looping);
}

// A handle id is the owner's link to its loop. It must become invalid for good once the loop
// stops; a repeated id would let an old owner stop or steer somebody else's sound.
TEST_F(GameSoundTest, HandlesLoopStopOneByOneAndIdsKeepGrowing) {
  ASSERT_TRUE(sound->LoadSound(kJump, 0, "jump"));
  int a = 0, b = 0;
  PlayAt(kJump, Vector2(), 1.0f, &a);
  PlayAt(kJump, Vector2(), 1.0f, &b);
  ASSERT_NE(a, 0);
  EXPECT_EQ(b, a + 1);
  GameSoundHandle* ha = sound->FindHandle(a);
  ASSERT_NE(ha, nullptr);
  EXPECT_TRUE(VoiceOf(kJump, ha->entry).looping);
  // Copies the voice index, so that b's voice can still be checked after a is stopped.
  const int entryB = sound->FindHandle(b)->entry;

  sound->StopLoopingSound(a);
  EXPECT_EQ(sound->FindHandle(a), nullptr);
  // The first handle took the first free voice, entry 0.
  EXPECT_FALSE(VoiceOf(kJump, 0).playing);
  EXPECT_TRUE(VoiceOf(kJump, entryB).playing);
  // Zero, an id already stopped and one never given out are all ignored, and b's loop survives
  // them.
  sound->StopLoopingSound(0);
  sound->StopLoopingSound(a);
  sound->StopLoopingSound(987654);
  EXPECT_NE(sound->FindHandle(b), nullptr);

  sound->StopAllSounds();
  // Stopping everything forgets the handles too, so the owner sees that it has to start again.
  EXPECT_EQ(sound->FindHandle(b), nullptr);
  EXPECT_EQ(fake->PlayingCount(BackendId(kJump)), 0);
  // The owner restarts its loop; ids never repeat, also across a release.
  int c = 0;
  PlayAt(kJump, Vector2(), 1.0f, &c);
  EXPECT_GT(c, b);
  sound->ReleaseSounds();
  ASSERT_TRUE(sound->LoadSound(kJump, 0, "jump"));
  int d = 0;
  PlayAt(kJump, Vector2(), 1.0f, &d);
  // The id counter survives ReleaseSounds even though the slots and handles do not.
  EXPECT_GT(d, c);
}

// A loop that finds every voice busy still gets an id, with entry -1 for "no voice". Code that
// uses a handle's entry as an index has to check for that value first.
TEST_F(GameSoundTest, HandleWithoutAFreeVoice) {
  ASSERT_TRUE(sound->LoadSound(kJump, 0, "jump"));
  // Sixteen one-shots occupy all voices of the sound.
  for (int i = 0; i < 16; ++i) PlayAt(kJump, Vector2());
  int h = 0;
  PlayAt(kJump, Vector2(), 1.0f, &h);
  GameSoundHandle* handle = sound->FindHandle(h);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->entry, -1);
  GameSoundHandle::UpdateAt(handle, Vector2(5, 5), Vector2(), false, 1.0f, 0.0f);  // no voice to steer
  sound->StopLoopingSound(h);
  EXPECT_EQ(sound->FindHandle(h), nullptr);
  // Stopping the voiceless handle removed its record and left the sixteen one-shots running.
  EXPECT_EQ(fake->PlayingCount(BackendId(kJump)), 16);
}

// Guards against a stale handle: if the loop's voice ended but its handle stayed, the owner's next
// update would move and re-volume whatever sound had taken that voice since.
TEST_F(GameSoundTest, SoundsOffStopsAndForgetsTheLoopSoItsVoiceIsNotSteeredLater) {
  ASSERT_TRUE(sound->LoadSound(kJump, 0, "jump"));
  int h = 0;
  PlayAt(kJump, Vector2(), 1.0f, &h);
  const int entry = sound->FindHandle(h)->entry;
  GameSoundHandle::UpdateAt(sound->FindHandle(h), Vector2(10, 0), Vector2(), false, 1.5f, 0.7f);
  EXPECT_FLOAT_EQ(VoiceOf(kJump, entry).placement.x, 10.0f);
  // The factor is kept with the voice, so later time scale changes can start from it.
  EXPECT_FLOAT_EQ(sound->GetSound(kJump)->entries[entry].frequencyFactor, 1.5f);

  g_soundEnable = false;
  // The update itself notices that sounds are off, stops the voice and drops the handle.
  GameSoundHandle::UpdateAt(sound->FindHandle(h), Vector2(10, 0), Vector2(), false, 1.0f, 0.7f);
  EXPECT_FALSE(VoiceOf(kJump, entry).playing);
  EXPECT_EQ(sound->FindHandle(h), nullptr);

  // A one-shot takes the voice over; the former owner cannot touch it.
  g_soundEnable = true;
  g_soundVolume = 0.9f;
  // The stopped loop's voice is the first free one, so this play takes it. Volume 1.0 x 0.9 gives
  // -1000 millibels, a value that a stray update would change.
  sound->PlaySoundAt(Vector2(99, 0), kJump, 1.0f, 1.0f, 0.0f, nullptr, Vector2(), false, 50, 1e9f);
  EXPECT_EQ(VoiceOf(kJump, entry).millibels, -1000);
  EXPECT_EQ(sound->FindHandle(h), nullptr);
  // FindHandle returns null here, and UpdateAt accepts null as nothing to do. Had it reached the
  // voice, x would be 10 instead of 99.
  GameSoundHandle::UpdateAt(sound->FindHandle(h), Vector2(10, 0), Vector2(), false, 1.0f, 0.1f);
  EXPECT_EQ(VoiceOf(kJump, entry).millibels, -1000);
  EXPECT_FLOAT_EQ(VoiceOf(kJump, entry).placement.x, 99.0f);
  // The owner's restart finds a new voice.
  int again = 0;
  PlayAt(kJump, Vector2(), 1.0f, &again);
  ASSERT_NE(sound->FindHandle(again), nullptr);
  // The one-shot still holds the old voice, so the new loop must use another.
  EXPECT_NE(sound->FindHandle(again)->entry, entry);
}

// Millibels are hundredths of a decibel, so the gain is 10^(mB / 2000): -1000 gives 10^-0.5 =
// 0.31623 and -2000 gives 0.1. Volume 1.0 maps to -1, not 0; values out of range are clamped to 0
// or -10000.
TEST(SoundVolumeCurve, LinearVolumeToMillibelsToGain) {
  struct Case {
    float volume;
    int millibels;
    float gain;
  };
  const Case cases[] = {
      {1.0f, -1, 0.99885f},  {0.9f, -1000, 0.31623f}, {0.85f, -1500, 0.17783f},
      {0.8f, -2000, 0.1f},   {0.0f, -10000, 0.0f},     {2.0f, 0, 1.0f},
      {-1.0f, -10000, 0.0f}, {1e30f, 0, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    EXPECT_EQ(platform::MillibelsFromVolume(c.volume), c.millibels);
    EXPECT_NEAR(platform::GainFromMillibels(c.millibels), c.gain, 1e-4f);
  }
  // NaN compares false with everything, so a plain range check can let it through; it has to end
  // as silence.
  EXPECT_EQ(platform::MillibelsFromVolume(std::nanf("")), -10000);
  // Positive millibels do not amplify.
  EXPECT_FLOAT_EQ(platform::GainFromMillibels(500), 1.0f);
}

// The rate of a voice is native rate x play frequency x time scale, limited to 100 to 200000 Hz.
// It is set when the sound starts and again by each SetFrequencyScale call.
TEST_F(GameSoundTest, PitchFollowsRandomFactorTimeScaleAndPause) {
  ASSERT_TRUE(sound->LoadSound(kJump, 0, "jump"));
  struct Case {
    const char* what;
    float frequency;
    float timeScale;
    bool timeScaleOn;
    int hz;
  };
  // Half frequency gives 22050 x 0.5 = 11025; a factor of 100 would give 2205000 and is cut to
  // 200000.
  const Case cases[] = {
      {"native", 1.0f, 1.0f, true, 22050},
      {"half frequency", 0.5f, 1.0f, true, 11025},
      {"zero is the lowest frequency, not native", 0.0f, 1.0f, true, 100},
      {"clamped high", 100.0f, 1.0f, true, 200000},
      {"slow motion", 1.0f, 0.5f, true, 11025},
      {"slow motion ignored", 1.0f, 0.5f, false, 22050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Frees voice 0, so each row's play lands there again.
    sound->StopAllSounds();
    // The fixture's time source returns a copy of timeInfo at every call, so the next play sees
    // this value.
    timeInfo.timeScale = c.timeScale;
    g_enableSoundTimeScale = c.timeScaleOn;
    PlayAt(kJump, Vector2(), c.frequency);
    EXPECT_EQ(VoiceOf(kJump, 0).hz, c.hz);
  }

  // Every frame: paused drops playing effects to 100 Hz whatever the switch says.
  sound->StopAllSounds();
  timeInfo.timeScale = 1.0f;
  g_enableSoundTimeScale = false;
  PlayAt(kJump, Vector2(), 0.8f);
  timeInfo.paused = true;
  sound->SetFrequencyScale(0.7f);
  EXPECT_EQ(VoiceOf(kJump, 0).hz, 100);
  // The music gets the factor although the switch for effects is off.
  EXPECT_FLOAT_EQ(sound->music.timeFactor, 0.7f);
  timeInfo.paused = false;
  sound->SetFrequencyScale(0.7f);
  EXPECT_EQ(VoiceOf(kJump, 0).hz, 17640);  // 0.8 x 22050, the switch is off
  g_enableSoundTimeScale = true;
  sound->SetFrequencyScale(0.5f);
  // 0.8 x 0.5 x 22050: the scale multiplies the voice's own frequency factor, not the rate set
  // last.
  EXPECT_EQ(VoiceOf(kJump, 0).hz, 8820);
  // Stopped voices are left alone.
  fake->FinishVoice(BackendId(kJump), 0);
  sound->SetFrequencyScale(1.0f);
  // Had the finished voice been scaled, it would now be at 17640.
  EXPECT_EQ(VoiceOf(kJump, 0).hz, 8820);
}

// Player and camera are both present, so the missing first play is what holds the listener update
// back. Loading does not count as a play, and the music factor is passed on regardless.
TEST_F(GameSoundTest, NothingScalesOrMovesTheListenerBeforeTheFirstPlay) {
  ASSERT_TRUE(sound->LoadSound(kJump, 0, "jump"));
  listenerInfo.hasPlayer = true;
  listenerInfo.hasCamera = true;
  sound->SetFrequencyScale(0.25f);
  sound->Update();
  EXPECT_EQ(fake->listenerUpdates, 0);
  EXPECT_FLOAT_EQ(sound->music.timeFactor, 0.25f);
  EXPECT_FALSE(sound->WasSoundPlayed());
}

// The listener takes its position from the interpolated player position and its up vector from the
// camera angle.
TEST_F(GameSoundTest, ListenerFollowsThePlayerAndTurnsWithTheCamera) {
  ASSERT_TRUE(sound->LoadSound(kJump, 0, "jump"));
  PlayAt(kJump, Vector2());
  sound->Update();
  EXPECT_EQ(fake->listenerUpdates, 0);  // no player or camera yet: untouched
  listenerInfo.hasPlayer = true;
  listenerInfo.hasCamera = true;
  listenerInfo.playerInterpolatedPosition = Vector2(3, 4);
  listenerInfo.playerVelocity = Vector2(-1, 2);
  g_soundDopplerFactor = 0.5f;
  g_soundDopplerDistanceFactor = 0.1f;
  struct Case {
    float angle;
    float upX, upY;
  };
  // Up is (-sin, cos) of the angle: a quarter turn gives (-1, 0) and a half turn (0, -1).
  const Case cases[] = {{0.0f, 0.0f, 1.0f}, {TarvikMath::HALF_PI, -1.0f, 0.0f},
                        {TarvikMath::PI, 0.0f, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    listenerInfo.cameraAngle = c.angle;
    sound->Update();
    EXPECT_FLOAT_EQ(fake->listener.x, 3.0f);
    EXPECT_FLOAT_EQ(fake->listener.vy, 2.0f);
    // An absolute tolerance, because sine and cosine of a rounded pi seldom give exactly zero and
    // a relative comparison with zero would fail.
    EXPECT_NEAR(fake->listener.upX, c.upX, 1e-6f);
    EXPECT_NEAR(fake->listener.upY, c.upY, 1e-6f);
    EXPECT_NEAR(fake->listener.speedOfSound, 3433.0f, 0.1f);
    EXPECT_FLOAT_EQ(fake->listener.dopplerFactor, 0.5f);
  }
}

// The heartbeat slot refuses positional plays even when it is loaded. PlaySound2D takes no id and
// plays this sound, so the slot has to be filled first.
TEST_F(GameSoundTest, HeartbeatPlaysUnpositionedOnly) {
  ASSERT_TRUE(sound->LoadSound(kHeartbeatSoundId, 0xA0, "heartbeatSound1"));
  PlayAt(kHeartbeatSoundId, Vector2(10, 0));
  EXPECT_EQ(fake->PlayingCount(BackendId(kHeartbeatSoundId)), 0);
  sound->PlaySound2D(1.0f, 1.2f, 0.0f);
  FakeAudioBackend::Voice& v = VoiceOf(kHeartbeatSoundId, 0);
  EXPECT_TRUE(v.playing);
  EXPECT_TRUE(v.placement.headRelative);
  // 22050 x 1.2.
  EXPECT_EQ(v.hz, 26460);
  EXPECT_TRUE(sound->WasSoundPlayed());
}

// A control the load flags leave out must not be touched by a play, even when the caller passes a
// value for it.
TEST_F(GameSoundTest, FlagsGateVolumeAndPitch) {
  // Frequency control only: the volume is never set.
  ASSERT_TRUE(sound->LoadSound(kJump, SoundFlag_3D | SoundFlag_Frequency, "jump"));
  PlayAt(kJump, Vector2(), 0.5f);
  EXPECT_FALSE(VoiceOf(kJump, 0).volumeSet);
  EXPECT_EQ(VoiceOf(kJump, 0).hz, 11025);
  // Needed to change the flags: loading into the occupied slot would keep the old sound.
  sound->ReleaseSounds();
  // Volume control only: the pitch stays native.
  ASSERT_TRUE(sound->LoadSound(kJump, SoundFlag_3D | SoundFlag_Volume, "jump"));
  PlayAt(kJump, Vector2(), 0.5f);
  EXPECT_TRUE(VoiceOf(kJump, 0).volumeSet);
  // The backend was given no rate at all; applying the requested 0.5 would have recorded 11025.
  EXPECT_EQ(VoiceOf(kJump, 0).hz, 0);
}

}  // namespace
