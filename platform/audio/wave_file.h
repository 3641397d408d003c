#pragma once
// RIFF/WAVE parsing over a buffer in memory. The parser is bounded: it never
// reads past the buffer, whatever the chunk sizes claim.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Decoded PCM: 1 or 2 channels, 8-bit unsigned or 16-bit signed samples,
// little-endian, interleaved; always a whole number of frames, never empty.
struct WaveData {
  int channels = 0;
  int bitsPerSample = 0;
  int sampleRate = 0;
  std::vector<unsigned char> samples;

  int FrameBytes() const { return channels * bitsPerSample / 8; }
  std::size_t FrameCount() const {
    return FrameBytes() > 0 ? samples.size() / static_cast<std::size_t>(FrameBytes()) : 0;
  }
};

// Accepted sample rates (also keeps pitch = Hz / rate away from zero).
inline constexpr int kMinSampleRate = 100;
inline constexpr int kMaxSampleRate = 200000;

// Parses a whole RIFF/WAVE file. Accepts PCM (tag 1) and WAVE_FORMAT_EXTENSIBLE
// with the PCM sub-format; 1 or 2 channels; 8 or 16 bits; a consistent block
// alignment; a rate in [kMinSampleRate, kMaxSampleRate]. The data size is
// clamped to the bytes present and truncated to whole frames. Unknown chunks
// are skipped; "fmt " and "data" may come in either order, the first of each
// counting. On failure returns false and, when asked, a short reason.
bool ParseWave(std::span<const unsigned char> bytes, WaveData& out, std::string* error = nullptr);

// Builds a canonical 44-byte-header PCM WAVE file (fmt size 16) from samples.
std::vector<unsigned char> BuildWave(int channels, int bitsPerSample, int sampleRate,
                                     std::span<const unsigned char> samples);

}  // namespace platform
