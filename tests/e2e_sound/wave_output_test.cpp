// The real sound manager and music player on OpenAL Soft's wave-file writer:
// what the program would send to the speakers lands in a WAVE file, which is
// read back and measured. The writer mixes in real time, so each run lasts
// about a second of wall-clock time; a per-process configuration selects it
// before the library first opens a device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/console_variable.h"
#include "engine/core/game_music.h"
#include "engine/core/game_sound.h"
#include "tests/sound/audio_test_util.h"
#include "tests/sound/sound_fixture.h"

// The encoder's own leak of a setup block is not the player's fault.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_encode_setup_init\n"; }

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;

// Written once per process: the library reads its configuration on first use.
const fs::path& OutputFolder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("vorlassa_e2e_sound_" + std::to_string(::getpid()));
    fs::create_directories(f);
    std::ofstream conf(f / "alsoft.conf", std::ios::trunc);
    conf << "[general]\n"
            "drivers = wave\n"
            "channels = stereo\n"
            "sample-type = int16\n"
            "frequency = 44100\n"
            "hrtf = false\n"
            "[wave]\n"
            "file = " << (f / "out.wav").string() << "\n";
    conf.close();
    ::setenv("ALSOFT_CONF", (f / "alsoft.conf").c_str(), 1);
    // The environment's driver list would override the file's.
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(fs::temp_directory_path() / ("vorlassa_e2e_sound_" + std::to_string(::getpid())), ignored);
    });
    return f;
  }();
  return folder;
}

fs::path WavePath() { return OutputFolder() / "out.wav"; }

// Stereo frames of a WAVE file as floats in -1..1 (16-bit integer or 32-bit float).
struct Wave {
  int channels = 0;
  int rate = 0;
  std::vector<float> samples;  // interleaved
  std::size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

bool ReadWave(const fs::path& path, Wave& wave, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    why = "not a RIFF/WAVE file (" + std::to_string(b.size()) + " bytes)";
    return false;
  }
  int format = 0, bits = 0;
  std::size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const std::uint32_t size = Le32(&b[pos + 4]);
    const std::size_t body = pos + 8;
    if (std::memcmp(&b[pos], "fmt ", 4) == 0 && body + 16 <= b.size()) {
      format = Le16(&b[body]);
      wave.channels = Le16(&b[body + 2]);
      wave.rate = static_cast<int>(Le32(&b[body + 4]));
      bits = Le16(&b[body + 14]);
      if (format == 0xFFFE && size >= 40 && body + 26 <= b.size()) format = Le16(&b[body + 24]);
    } else if (std::memcmp(&b[pos], "data", 4) == 0) {
      std::size_t end = body + size;
      if (size == 0 || end > b.size()) end = b.size();  // header not final: take what is there
      if (wave.channels <= 0) {
        why = "data before fmt";
        return false;
      }
      if (format == 1 && bits == 16) {
        for (std::size_t i = body; i + 2 <= end; i += 2) {
          wave.samples.push_back(static_cast<std::int16_t>(Le16(&b[i])) / 32768.0f);
        }
      } else if (format == 3 && bits == 32) {
        for (std::size_t i = body; i + 4 <= end; i += 4) {
          const std::uint32_t u = Le32(&b[i]);
          float f;
          std::memcpy(&f, &u, 4);
          wave.samples.push_back(f);
        }
      } else {
        why = "unexpected format " + std::to_string(format) + "/" + std::to_string(bits);
        return false;
      }
      return true;
    }
    pos = body + size + (size & 1);
  }
  why = "no data chunk";
  return false;
}

// Peak magnitude over frames [from, to).
float Peak(const Wave& w, std::size_t from, std::size_t to) {
  to = std::min(to, w.Frames());
  float peak = 0.0f;
  for (std::size_t i = from * w.channels; i < to * w.channels; ++i) peak = std::max(peak, std::fabs(w.samples[i]));
  return peak;
}

class WaveOutputTest : public SoundTestBase {
 protected:
  void SetUp() override {
    OutputFolder();
    SoundTestBase::SetUp();
    g_musicVolume = 1.0f;
  }
  void TearDown() override {
    g_sound = nullptr;
    SoundTestBase::TearDown();
  }

  // Opens the default device (the wave writer), runs `start`, then updates
  // like the game's frames for `seconds` of real time, calling `tick` with
  // the elapsed seconds; closes the device and reads the written file.
  Wave Record(const std::function<void(GameSound&)>& start, double seconds,
              const std::function<void(GameSound&, double)>& tick = nullptr) {
    Wave wave;
    {
      GameSound sound;
      g_sound = &sound;
      EXPECT_TRUE(sound.HasDevice()) << "the wave writer did not open";
      if (!sound.HasDevice()) {
        g_sound = nullptr;
        return wave;
      }
      start(sound);
      const auto begin = std::chrono::steady_clock::now();
      for (;;) {
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (t >= seconds) break;
        if (tick) tick(sound, t);
        sound.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      g_sound = nullptr;
    }
    std::string why;
    EXPECT_TRUE(ReadWave(WavePath(), wave, why)) << why;
    EXPECT_EQ(wave.rate, kRate);
    EXPECT_EQ(wave.channels, 2);
    return wave;
  }

  // Frames written so far (the writer appends as it mixes).
  static std::size_t FramesWrittenNow() {
    struct stat st{};
    if (::stat(WavePath().c_str(), &st) != 0) return 0;
    const long long header = 44;  // a lower bound; the margins below absorb the rest
    return st.st_size > header ? static_cast<std::size_t>((st.st_size - header) / 4) : 0;
  }
};

TEST_F(WaveOutputTest, BuiltinSoundAndMusicReachTheOutput) {
  // The built-in sound alone.
  const Wave effect = Record(
      [](GameSound& s) {
        ASSERT_TRUE(s.LoadSound(1, 0, "digGun"));
        s.PlaySoundAt(Vector2(0, 0), 1, 1.0f, 1.0f, 0.0f, nullptr, Vector2(0, 0), false, 50.0f, 1e9f);
      },
      0.8);
  ASSERT_GT(effect.Frames(), static_cast<std::size_t>(kRate / 4));
  EXPECT_GT(Peak(effect, 0, effect.Frames()), 0.01f);

  // The music alone.
  audiotest::WriteFile("intro.ogg", audiotest::SineOgg(2, kRate, 3.0));
  const Wave music = Record(
      [](GameSound& s) {
        ASSERT_TRUE(s.music.Load("intro.ogg"));
        s.music.Play(true);
      },
      1.0);
  ASSERT_GT(music.Frames(), static_cast<std::size_t>(kRate / 2));
  EXPECT_GT(Peak(music, 0, music.Frames()), 0.2f);
  // Steady once it began (the writer mixes silence until Play, so the start
  // is found first): no stretch of silence in a looping sine.
  std::size_t first = 0;
  while (first < music.Frames() && std::fabs(music.samples[2 * first]) < 0.01f) ++first;
  ASSERT_LT(first + kRate / 4, music.Frames());
  EXPECT_LT(audiotest::LongestSilence(music.samples, first + 100, music.Frames() - 2000), 8u);
  EXPECT_TRUE(messages.empty());
}

TEST_F(WaveOutputTest, MusicPauseCommandSilencesTheMusic) {
  audiotest::WriteFile("intro.ogg", audiotest::SineOgg(2, kRate, 4.0));
  std::size_t pausedAt = 0;
  const Wave out = Record(
      [](GameSound& s) {
        ASSERT_TRUE(s.music.Load("intro.ogg"));
        s.music.Play(true);
      },
      1.6,
      [&pausedAt](GameSound&, double t) {
        if (t >= 0.6 && pausedAt == 0) {
          pausedAt = FramesWrittenNow();
          EXPECT_TRUE(ConsoleVariableTable::GetInstance().ExecuteLine("musicPause 1"));
        }
      });
  ASSERT_GT(pausedAt, 0u);
  ASSERT_GT(out.Frames(), pausedAt + kRate / 2);
  EXPECT_GT(Peak(out, kRate / 10, pausedAt > kRate / 10 ? pausedAt - 2000 : 0), 0.2f);
  // Silent from a short margin (the writer's queued mix) after the pause on.
  EXPECT_LT(Peak(out, pausedAt + kRate / 5, out.Frames()), 1e-4f);
}

TEST_F(WaveOutputTest, CorruptMusicFileGivesSilenceWithoutCrashOrHang) {
  // A real encoding with its identification and setup headers damaged: the
  // decoder refuses it; and a file that is not there at all.
  std::vector<unsigned char> corrupt = audiotest::SineOgg(2, kRate, 2.0);
  for (std::size_t i = 20; i < 400 && i < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
  audiotest::WriteFile("intro.ogg", corrupt);
  const fs::path here = fs::current_path();

  // Runs on a worker so a hang fails the test instead of stalling the run.
  auto run = std::async(std::launch::async, [this, here] {
    fs::current_path(here);
    bool loaded = true;
    Wave w = Record(
        [&loaded](GameSound& s) {
          loaded = s.music.Load("intro.ogg");
          if (loaded) s.music.Play(true);
        },
        0.8);
    return std::make_pair(loaded, w);
  });
  if (run.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // The worker cannot be joined; leave the process so the run goes on.
    std::fputs("music load hung\n", stderr);
    std::_Exit(1);
  }
  const auto [loaded, out] = run.get();
  EXPECT_FALSE(loaded);
  ASSERT_GT(out.Frames(), static_cast<std::size_t>(kRate / 4));
  EXPECT_LT(Peak(out, 0, out.Frames()), 1e-4f);

  messages.clear();
  const Wave missing = Record([](GameSound& s) { EXPECT_FALSE(s.music.Load("missing.ogg")); }, 0.3);
  EXPECT_EQ(messages, (std::vector<CapturedMessage>{{true, "Could not find music file \"missing.ogg\""}}));
  EXPECT_LT(Peak(missing, 0, missing.Frames()), 1e-4f);
}

}  // namespace
