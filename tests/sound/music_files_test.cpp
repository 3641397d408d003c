// The game's music: the generator makes the same bytes on every run, and the
// committed loops decode as stereo 44.1 kHz files of their lengths that join
// end to start without a jump.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/musicgen/music_synth.h"

namespace {

struct DecodedMusic {
  int channels = 0;
  long rate = 0;
  std::vector<float> samples;  // interleaved
};

bool DecodeOggFile(const std::string& path, DecodedMusic& out) {
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) return false;
  const vorbis_info* info = ov_info(&file, -1);
  out.channels = info->channels;
  out.rate = info->rate;
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    const long got = ov_read_float(&file, &pcm, 4096, &section);
    if (got == OV_HOLE) continue;
    if (got <= 0) break;
    for (long i = 0; i < got; ++i)
      for (int c = 0; c < out.channels; ++c) out.samples.push_back(pcm[c][i]);
  }
  ov_clear(&file);
  return true;
}

TEST(MusicGeneratorTest, SameBytesOnEveryRun) {
  // A short loop of each track: the composition, the synthesis and the
  // encoder all take part, in a fraction of the whole render's time.
  const long frames = 2 * musicgen::kRate;
  std::vector<std::vector<unsigned char>> first;
  for (const musicgen::Track& track : musicgen::AllTracks())
    first.push_back(musicgen::EncodeTrack(musicgen::Render(track, frames), track.name));
  std::size_t i = 0;
  for (const musicgen::Track& track : musicgen::AllTracks()) {
    SCOPED_TRACE(track.name);
    const std::vector<unsigned char> again = musicgen::EncodeTrack(musicgen::Render(track, frames), track.name);
    ASSERT_GT(again.size(), 1000u);
    EXPECT_TRUE(again == first[i]) << "the second run differs";
    ++i;
  }
  EXPECT_FALSE(first[0] == first[1]);
}

TEST(MusicFilesTest, CommittedLoopsDecodeAndJoinWithoutAClick) {
  struct Case {
    const char* name;
    double minSeconds, maxSeconds;
  };
  // The title's loop is calm and long, the win screen's shorter.
  const Case cases[] = {{"intro.ogg", 60.0, 120.0}, {"end.ogg", 30.0, 60.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(VORLASSA_SOURCE_DIR) + "/resources/music/" + c.name;
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_LT(std::filesystem::file_size(path), 2u * 1024 * 1024);
    DecodedMusic music;
    ASSERT_TRUE(DecodeOggFile(path, music));
    EXPECT_EQ(music.channels, 2);
    EXPECT_EQ(music.rate, 44100);
    ASSERT_EQ(music.channels, 2);
    const std::size_t frames = music.samples.size() / 2;
    const double seconds = static_cast<double>(frames) / 44100.0;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    ASSERT_GT(frames, 2u);
    // Not silence: the loop carries music at a usual level.
    double sum = 0.0;
    for (std::size_t i = 0; i < frames; ++i) sum += music.samples[2 * i] * music.samples[2 * i];
    EXPECT_GT(std::sqrt(sum / frames), 0.03);
    for (int ch = 0; ch < 2; ++ch) {
      SCOPED_TRACE(ch == 0 ? "left" : "right");
      const double seam = std::fabs(double(music.samples[ch]) - double(music.samples[2 * (frames - 1) + ch]));
      // One percent of full scale: a jump that size is a click; neighbouring
      // samples of these loops step by up to about 0.07 (intro) and 0.18 (end).
      EXPECT_LT(seam, 0.01);
    }
  }
}

}  // namespace
