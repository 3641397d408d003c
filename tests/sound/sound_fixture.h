/*
 * Runs each sound test against settable time and listener data and a fixed random seed, and puts
 * the process-wide state back afterwards. A test changes timeInfo or listenerInfo, calls the
 * manager, then reads messages or the fake's records. The hooks capture the fixture itself, so
 * they must be cleared before it dies, and the manager must go before the hooks do.
 */
#pragma once
// Shared set-up of the sound tests: console values restored, messages and
// hooks captured, a fresh working folder for local override files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_sound.h"
#include "engine/core/tarvik_math.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/saved_globals.h"

struct CapturedMessage {
  bool error;
  std::string text;
  bool operator==(const CapturedMessage&) const = default;
};

// GoogleTest finds this by argument lookup and uses it to print mismatched messages.
inline void PrintTo(const CapturedMessage& m, std::ostream* os) {
  *os << (m.error ? "red: " : "normal: ") << '"' << m.text << '"';
}

class SoundTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    saved.SaveAll(g_soundEnable, g_enableSoundTimeScale, g_musicEnable, g_soundVolume, g_soundRollOffFactor,
                  g_soundDopplerFactor, g_soundDopplerDistanceFactor, g_soundDefaultDistanceMin,
                  g_soundDefaultDistanceMax, g_musicVolume);
    SetSoundMessageSink([this](bool error, const std::string& text) {
      messages.push_back({error, text});
    });
    SetSoundTimeSource([this] { return timeInfo; });
    SetSoundListenerSource([this] { return listenerInfo; });
    previousFolder = std::filesystem::current_path();
    // Process id and test name keep tests running in parallel out of each other's folders.
    folder = std::filesystem::temp_directory_path() /
             ("vorlassa_sound_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    // A fixed start makes random draws repeatable.
    TarvikMath::randomSeed = 12345;
  }

  void TearDown() override {
    // Leaves the folder before deleting it.
    std::filesystem::current_path(previousFolder);
    std::filesystem::remove_all(folder);
    SetSoundMessageSink(nullptr);
    SetSoundTimeSource(nullptr);
    SetSoundListenerSource(nullptr);
    saved.Restore();
  }

  // Number of generator steps between two seeds (capped).
  static int DrawsBetween(std::uint32_t from, std::uint32_t to) {
    const std::uint32_t keep = TarvikMath::randomSeed;
    TarvikMath::randomSeed = from;
    int n = 0;
    // The cap ends the search with 1000 when the second seed is not reached.
    while (TarvikMath::randomSeed != to && n < 1000) {
      TarvikMath::NextRandom();
      ++n;
    }
    TarvikMath::randomSeed = keep;
    return n;
  }

  SavedGlobals saved;
  std::vector<CapturedMessage> messages;
  SoundTimeInfo timeInfo;
  SoundListenerInfo listenerInfo;
  std::filesystem::path previousFolder;
  std::filesystem::path folder;
};

// The sound manager on the recording backend, installed as g_sound.
class FakeSoundTestBase : public SoundTestBase {
 protected:
  void SetUp() override {
    SoundTestBase::SetUp();
    auto backend = std::make_unique<FakeAudioBackend>();
    // Not owned: valid until sound is reset.
    fake = backend.get();
    sound = std::make_unique<GameSound>(std::move(backend));
    g_sound = sound.get();
  }
  void TearDown() override {
    // Clears the global before its target is destroyed.
    g_sound = nullptr;
    sound.reset();
    SoundTestBase::TearDown();
  }

  FakeAudioBackend* fake = nullptr;
  std::unique_ptr<GameSound> sound;
};
