/*
 * Converts between RIFF/WAVE bytes in memory and raw PCM samples. The parser walks the chunk list
 * once, remembering where the format and sample bodies lie, checks the format fields, and copies
 * the samples last, so a failed parse leaves the output untouched. The builder writes the same
 * layout through small little-endian append helpers. It checks none of its arguments, so its
 * result parses back only when they meet the parser's limits.
 */
#include "platform/audio/wave_file.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Assembles the value byte by byte, so host byte order and alignment do not matter. The caller
// must already know that four bytes are readable.
std::uint32_t ReadU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t ReadU16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutTag(std::vector<unsigned char>& out, const char* tag) {
  for (; *tag; ++tag) out.push_back(static_cast<unsigned char>(*tag));
}

void PutU16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

// The KSDATAFORMAT_SUBTYPE_PCM GUID as stored in a WAVE_FORMAT_EXTENSIBLE chunk.
constexpr unsigned char kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                             0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Returns false so a caller can record the reason and leave in one statement; error may be null.
bool Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

}  // namespace

bool ParseWave(std::span<const unsigned char> bytes, WaveData& out, std::string* error) {
  const std::uint64_t size = bytes.size();
  if (size < 12) return Fail(error, "shorter than a RIFF header");
  const unsigned char* base = bytes.data();
  if (std::memcmp(base, "RIFF", 4) != 0 || std::memcmp(base + 8, "WAVE", 4) != 0) {
    return Fail(error, "not a RIFF/WAVE file");
  }
  // A wrong RIFF size (0xFFFFFFFF from an unfinished writer) is tolerated.
  const std::uint64_t limit = std::min<std::uint64_t>(8ull + ReadU32(base + 4), size);

  const unsigned char* fmt = nullptr;
  std::uint64_t fmtSize = 0;
  const unsigned char* data = nullptr;
  std::uint64_t dataSize = 0;

  // Offsets are 64-bit so that adding a 32-bit chunk size cannot wrap around.
  std::uint64_t offset = 12;
  // Guarantees eight readable header bytes, and so body <= limit, which keeps limit - body below
  // from underflowing.
  while (limit >= offset + 8) {
    const unsigned char* header = base + offset;
    const std::uint64_t chunkSize = ReadU32(header + 4);
    const std::uint64_t body = offset + 8;
    const bool isData = std::memcmp(header, "data", 4) == 0;
    if (isData) {
      if (!data) {
        data = base + body;
        // Clamp to what is actually present.
        dataSize = std::min(chunkSize, limit - body);
      }
    } else {
      // Only the data chunk may claim more than is present; for other chunks an overrun is fatal.
      if (body + chunkSize > limit) return Fail(error, "chunk runs past the end of the file");
      if (std::memcmp(header, "fmt ", 4) == 0 && !fmt) {
        fmt = base + body;
        fmtSize = chunkSize;
      }
    }
    // Steps by the claimed size: a 5-byte chunk with its body at 44 puts the next header at 50.
    // After an oversized data chunk the loop ends.
    offset = body + chunkSize + (chunkSize & 1);  // pad byte after an odd size
  }

  if (!fmt) return Fail(error, "no fmt chunk");
  if (fmtSize < 16) return Fail(error, "fmt chunk too short");
  const std::uint16_t tag = ReadU16(fmt);
  const int channels = ReadU16(fmt + 2);
  const std::uint32_t rate = ReadU32(fmt + 4);
  const int blockAlign = ReadU16(fmt + 12);
  const int bits = ReadU16(fmt + 14);
  if (tag == 0xFFFE) {
    // The sub-format GUID fills bytes 24..39 of the chunk body, hence the minimum of 40.
    if (fmtSize < 40) return Fail(error, "extensible fmt chunk too short");
    if (std::memcmp(fmt + 24, kPcmSubFormat, 16) != 0) return Fail(error, "unsupported sub-format");
  } else if (tag != 1) {
    return Fail(error, "unsupported format tag");
  }
  if (channels != 1 && channels != 2) return Fail(error, "unsupported channel count");
  if (bits != 8 && bits != 16) return Fail(error, "unsupported sample size");
  if (rate < static_cast<std::uint32_t>(kMinSampleRate) ||
      rate > static_cast<std::uint32_t>(kMaxSampleRate)) {
    return Fail(error, "sample rate out of range");
  }
  // 16-bit stereo must give 4. Passing this check also makes blockAlign non-zero for the modulo
  // below.
  if (blockAlign != channels * bits / 8) return Fail(error, "inconsistent block alignment");
  if (!data) return Fail(error, "no data chunk");
  const std::uint64_t frameBytes = static_cast<std::uint64_t>(blockAlign);
  // Drops a partial last frame: 10 bytes of 4-byte frames become 8.
  dataSize -= dataSize % frameBytes;
  if (dataSize == 0) return Fail(error, "empty data");

  out.channels = channels;
  out.bitsPerSample = bits;
  out.sampleRate = static_cast<int>(rate);
  out.samples.assign(data, data + dataSize);
  return true;
}

std::vector<unsigned char> BuildWave(int channels, int bitsPerSample, int sampleRate,
                                     std::span<const unsigned char> samples) {
  std::vector<unsigned char> out;
  out.reserve(44 + samples.size() + 1);
  const auto dataSize = static_cast<std::uint32_t>(samples.size());
  const auto blockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
  PutTag(out, "RIFF");
  // Counts everything after the first 8 bytes, pad included: 5 sample bytes give 42, for a file of
  // 50.
  PutU32(out, 36 + dataSize + (dataSize & 1));
  PutTag(out, "WAVEfmt ");
  PutU32(out, 16);
  PutU16(out, 1);
  PutU16(out, static_cast<std::uint16_t>(channels));
  PutU32(out, static_cast<std::uint32_t>(sampleRate));
  PutU32(out, static_cast<std::uint32_t>(sampleRate) * blockAlign);
  PutU16(out, blockAlign);
  PutU16(out, static_cast<std::uint16_t>(bitsPerSample));
  PutTag(out, "data");
  // The chunk's own size leaves out the pad byte.
  PutU32(out, dataSize);
  out.insert(out.end(), samples.begin(), samples.end());
  if (dataSize & 1) out.push_back(0);
  return out;
}

}  // namespace platform
