#pragma once
// Helpers of the tests that render real output: Ogg Vorbis fixtures made at
// test time, and level measurements of rendered stereo float frames.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/musicgen/music_synth.h"

namespace audiotest {

// Encodes frames x channels samples given by sample(frame, channel) in -1..1
// at quality 0.4 (the music generator's encoder).
inline std::vector<unsigned char> EncodeOgg(int channels, int rate, long frames,
                                            const std::function<float(long, int)>& sample) {
  return musicgen::EncodeOgg(channels, rate, frames, sample, 0.4f, 1234);
}

// A steady sine of whole cycles (441 Hz at 44.1 kHz: 100 frames per cycle).
inline std::vector<unsigned char> SineOgg(int channels, int rate, double seconds, double amplitude = 0.5) {
  const long frames = static_cast<long>(seconds * rate);
  return EncodeOgg(channels, rate, frames, [=](long i, int) {
    return static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979 * 441.0 * i / rate));
  });
}

inline void WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Levels {
  double left = 0.0;
  double right = 0.0;
};

// RMS of each channel of interleaved stereo frames [from, to).
inline Levels Rms(const std::vector<float>& stereo, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  const std::size_t frames = stereo.size() / 2;
  if (to > frames) to = frames;
  Levels l;
  if (to <= from) return l;
  for (std::size_t i = from; i < to; ++i) {
    l.left += static_cast<double>(stereo[2 * i]) * stereo[2 * i];
    l.right += static_cast<double>(stereo[2 * i + 1]) * stereo[2 * i + 1];
  }
  l.left = std::sqrt(l.left / static_cast<double>(to - from));
  l.right = std::sqrt(l.right / static_cast<double>(to - from));
  return l;
}

// The longest run of frames whose both channels are below the threshold.
inline std::size_t LongestSilence(const std::vector<float>& stereo, std::size_t from = 0,
                                  std::size_t to = SIZE_MAX, float threshold = 1e-4f) {
  const std::size_t frames = stereo.size() / 2;
  if (to > frames) to = frames;
  std::size_t best = 0, run = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (std::fabs(stereo[2 * i]) < threshold && std::fabs(stereo[2 * i + 1]) < threshold) {
      best = std::max(best, ++run);
    } else {
      run = 0;
    }
  }
  return best;
}

}  // namespace audiotest
