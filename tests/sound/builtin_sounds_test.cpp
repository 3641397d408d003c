// The committed built-in sounds are exactly what the generator makes, and
// have the shape the sound manager relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/core/builtin_resources.h"
#include "platform/audio/wave_file.h"
#include "tools/soundgen/sound_synth.h"

namespace {

TEST(BuiltinSounds, CommittedFilesMatchTheGeneratorByteForByte) {
  ASSERT_EQ(soundgen::AllSounds().size(), 21u);
  for (const soundgen::SoundDef& def : soundgen::AllSounds()) {
    SCOPED_TRACE(def.name);
    const std::vector<unsigned char> generated = soundgen::WaveFile(soundgen::Render(def));
    const std::span<const unsigned char> committed = FindBuiltinResource(std::string(def.name) + ".wav");
    ASSERT_FALSE(committed.empty()) << "run the soundgen tool into resources/sounds";
    EXPECT_TRUE(std::equal(generated.begin(), generated.end(), committed.begin(), committed.end()));
  }
}

TEST(BuiltinSounds, MonoSixteenBitWithCleanEndsAndSeamlessLoops) {
  for (const soundgen::SoundDef& def : soundgen::AllSounds()) {
    SCOPED_TRACE(def.name);
    platform::WaveData wave;
    ASSERT_TRUE(platform::ParseWave(FindBuiltinResource(std::string(def.name) + ".wav"), wave));
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.bitsPerSample, 16);
    EXPECT_EQ(wave.sampleRate, 22050);
    std::vector<int> s(wave.FrameCount());
    for (std::size_t i = 0; i < s.size(); ++i) {
      s[i] = static_cast<std::int16_t>(wave.samples[2 * i] | (wave.samples[2 * i + 1] << 8));
    }
    int peak = 0;
    for (int v : s) peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.89 * 32767, 2);
    if (def.loop) {
      EXPECT_EQ(s.size(), 22050u);
      // The jump across the seam is no larger than the steps inside the loop.
      int largestStep = 0;
      for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
      EXPECT_LE(std::abs(s.front() - s.back()), largestStep);
    } else {
      EXPECT_EQ(s.front(), 0);  // fades in
      EXPECT_EQ(s.back(), 0);   // decays to exactly 0: no click
    }
  }
}

}  // namespace
