// The bounded RIFF/WAVE parser: valid layouts, and a table of malformed files
// that must fail (or be clamped) without reading past the buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/wave_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Least significant byte first, as RIFF requires: 0x12345678 becomes 78 56 34 12.
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
// Copies exactly four characters without the terminator, so shorter names need their space, as in
// "fmt ".
void Tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// The defaults describe valid 16-bit mono PCM, so each test names just the fields it bends.
// Designated initializers must follow this order.
struct Fmt {
  int tag = 1;
  int channels = 1;
  int rate = 22050;
  int bits = 16;
  int blockAlign = -1;  // -1: consistent
  int size = 16;        // chunk size (40 for extensible)
  bool pcmSubFormat = true;
};

// Builds the full body first and then fits it to f.size, so the declared chunk size and the bytes
// present agree even for odd sizes.
Bytes FmtChunk(const Fmt& f) {
  Bytes b;
  Tag(b, "fmt ");
  Put32(b, static_cast<std::uint32_t>(f.size));
  // For 16-bit stereo 2 x 16 / 8 = 4 bytes per frame.
  const int align = f.blockAlign >= 0 ? f.blockAlign : f.channels * f.bits / 8;
  Bytes body;
  Put16(body, static_cast<std::uint32_t>(f.tag));
  Put16(body, static_cast<std::uint32_t>(f.channels));
  Put32(body, static_cast<std::uint32_t>(f.rate));
  Put32(body, static_cast<std::uint32_t>(f.rate * align));
  Put16(body, static_cast<std::uint32_t>(align));
  Put16(body, static_cast<std::uint32_t>(f.bits));
  if (f.size >= 40) {
    // The extension has 22 bytes: valid bits (2), channel mask (4) and the sub-format GUID (16).
    // With the 16 basic bytes and this 2-byte length, the GUID starts at offset 24.
    Put16(body, 22);
    Put16(body, static_cast<std::uint32_t>(f.bits));
    Put32(body, f.channels == 2 ? 3u : 4u);
    const unsigned char pcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    body.insert(body.end(), pcm, pcm + 16);
    if (!f.pcmSubFormat) body[24] = 0x03;  // IEEE float
  }
  // Cuts or pads with zeros: size 14 loses the bit depth, 18 gains an empty extension length.
  body.resize(static_cast<std::size_t>(f.size), 0);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// The default for declared means "the true size". It is not 0xFFFFFFFF because that is itself one
// of the lying sizes under test.
Bytes Chunk(const char* tag, const Bytes& body, std::uint32_t declared = 0xFFFFFFFEu) {
  Bytes b;
  Tag(b, tag);
  Put32(b, declared == 0xFFFFFFFEu ? static_cast<std::uint32_t>(body.size()) : declared);
  b.insert(b.end(), body.begin(), body.end());
  // Chunks start at even offsets; the pad byte is not part of the declared size, so 5 bytes
  // declare 5 and occupy 6.
  if (body.size() & 1) b.push_back(0);
  return b;
}

// The RIFF size counts the "WAVE" tag and the chunks, but not its own 8-byte header. The parameter
// is 64 bits wide so that -1 can mean "correct" beside any 32-bit value.
Bytes Riff(const std::vector<Bytes>& chunks, std::int64_t riffSize = -1) {
  Bytes b;
  Tag(b, "RIFF");
  std::size_t total = 4;
  for (const Bytes& c : chunks) total += c.size();
  Put32(b, riffSize >= 0 ? static_cast<std::uint32_t>(riffSize) : static_cast<std::uint32_t>(total));
  Tag(b, "WAVE");
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  return b;
}

// Changing values (1, 8, 15, ...) make shifted or lost bytes visible, which a constant fill would
// hide.
Bytes Samples(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 1);
  return b;
}

// The format fields matter just for accepted files and stay zero in the refused rows.
struct Case {
  const char* what;
  Bytes file;
  bool ok;
  int channels = 0, bits = 0, rate = 0;
  std::size_t dataBytes = 0;
};

std::vector<Case> Cases() {
  const Bytes data8 = Chunk("data", Samples(8));
  std::vector<Case> c;
  // Accepted layouts.
  c.push_back({"mono 16", Riff({FmtChunk({}), data8}), true, 1, 16, 22050, 8});
  c.push_back({"stereo 16", Riff({FmtChunk({.channels = 2}), data8}), true, 2, 16, 22050, 8});
  c.push_back({"mono 8", Riff({FmtChunk({.bits = 8}), data8}), true, 1, 8, 22050, 8});
  c.push_back({"stereo 8", Riff({FmtChunk({.channels = 2, .bits = 8}), data8}), true, 2, 8, 22050, 8});
  c.push_back({"extensible PCM", Riff({FmtChunk({.tag = 0xFFFE, .channels = 2, .rate = 44100, .size = 40}), data8}),
               true, 2, 16, 44100, 8});
  c.push_back({"LIST before fmt", Riff({Chunk("LIST", Samples(10)), FmtChunk({}), data8}), true, 1, 16, 22050, 8});
  // The parser has to step over 6 bytes here; stepping 5 would make it read the next tag one byte
  // early.
  c.push_back({"odd chunk with its pad byte", Riff({Chunk("junk", Samples(5)), FmtChunk({}), data8}), true, 1, 16, 22050, 8});
  c.push_back({"data before fmt", Riff({data8, FmtChunk({})}), true, 1, 16, 22050, 8});
  // The expected 8 bytes tell the first chunk from the second, which has 20.
  c.push_back({"first data wins", Riff({FmtChunk({}), data8, Chunk("data", Samples(20))}), true, 1, 16, 22050, 8});
  c.push_back({"fmt of 18 bytes", Riff({FmtChunk({.size = 18}), data8}), true, 1, 16, 22050, 8});
  c.push_back({"rate at the low limit", Riff({FmtChunk({.rate = 100}), data8}), true, 1, 16, 100, 8});
  // Sizes that lie are clamped.
  c.push_back({"data longer than the file", Riff({FmtChunk({}), Chunk("data", Samples(8), 1000)}), true, 1, 16, 22050, 8});
  c.push_back({"data size 0xFFFFFFFF", Riff({FmtChunk({}), Chunk("data", Samples(8), 0xFFFFFFFFu)}), true, 1, 16, 22050, 8});
  c.push_back({"RIFF size 0xFFFFFFFF", Riff({FmtChunk({}), data8}, 0xFFFFFFFFll), true, 1, 16, 22050, 8});
  // A stereo frame is 4 bytes, so 7 bytes hold one whole frame and the 3 left over are dropped.
  c.push_back({"data not whole frames", Riff({FmtChunk({.channels = 2}), Chunk("data", Samples(7))}), true, 2, 16, 22050, 4});
  // Refused.
  c.push_back({"empty", {}, false});
  c.push_back({"fewer than 12 bytes", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, false});
  c.push_back({"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false});
  c.push_back({"header only", Riff({}), false});
  c.push_back({"no data", Riff({FmtChunk({})}), false});
  c.push_back({"no fmt", Riff({data8}), false});
  c.push_back({"zero data", Riff({FmtChunk({}), Chunk("data", {})}), false});
  // Rounding 3 bytes down to whole 4-byte frames leaves nothing, which is refused like empty data.
  c.push_back({"less than one frame", Riff({FmtChunk({.channels = 2}), Chunk("data", Samples(3))}), false});
  c.push_back({"fmt shorter than 16", Riff({FmtChunk({.size = 14}), data8}), false});
  c.push_back({"float", Riff({FmtChunk({.tag = 3, .bits = 32}), data8}), false});
  c.push_back({"ADPCM", Riff({FmtChunk({.tag = 2, .bits = 4}), data8}), false});
  c.push_back({"extensible float", Riff({FmtChunk({.tag = 0xFFFE, .size = 40, .pcmSubFormat = false}), data8}), false});
  // 24 bytes end exactly where the sub-format GUID would begin.
  c.push_back({"extensible too short", Riff({FmtChunk({.tag = 0xFFFE, .size = 24}), data8}), false});
  c.push_back({"24-bit", Riff({FmtChunk({.bits = 24}), data8}), false});
  c.push_back({"3 channels", Riff({FmtChunk({.channels = 3}), data8}), false});
  c.push_back({"0 channels", Riff({FmtChunk({.channels = 0}), data8}), false});
  c.push_back({"rate 0", Riff({FmtChunk({.rate = 0}), data8}), false});
  c.push_back({"rate above the limit", Riff({FmtChunk({.rate = 200001}), data8}), false});
  // 16-bit mono has 2 bytes per frame, not 4.
  c.push_back({"bad block alignment", Riff({FmtChunk({.blockAlign = 4}), data8}), false});
  // Unlike data, a format chunk that claims more than the file holds is not clamped.
  c.push_back({"fmt runs past the end", Riff({Chunk("fmt ", Samples(16), 0xFFFFFFFFu)}), false});
  // The claimed 100 bytes swallow the data chunk behind it, so no data is found.
  c.push_back({"LIST runs past the end", Riff({FmtChunk({}), Chunk("LIST", Samples(4), 100), data8}), false});
  {
    Bytes truncated = Riff({FmtChunk({}), data8});
    // The fmt body spans bytes 20 to 36, so 10 of its 16 bytes remain.
    truncated.resize(30);  // cut inside fmt
    c.push_back({"truncated inside fmt", truncated, false});
  }
  return c;
}

TEST(WaveFile, ParsesOrRefusesEachLayout) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    platform::WaveData wave;
    std::string error;
    // A copy with no slack after it, so that over-reads show under ASan.
    std::vector<unsigned char> exact(c.file.begin(), c.file.end());
    const bool ok = platform::ParseWave(exact, wave, &error);
    EXPECT_EQ(ok, c.ok) << error;
    // Compares the fields when both verdicts are "accepted"; a wrong verdict is already reported
    // above.
    if (ok && c.ok) {
      EXPECT_EQ(wave.channels, c.channels);
      EXPECT_EQ(wave.bitsPerSample, c.bits);
      EXPECT_EQ(wave.sampleRate, c.rate);
      EXPECT_EQ(wave.samples.size(), c.dataBytes);
      EXPECT_EQ(wave.samples.size() % static_cast<std::size_t>(wave.FrameBytes()), 0u);
    }
    if (!ok) {
      // A refusal must give a reason, since the game shows it to the user.
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(WaveFile, BuiltWaveRoundTrips) {
  const Bytes samples = Samples(9);
  const Bytes file = platform::BuildWave(1, 8, 8000, samples);
  platform::WaveData wave;
  // The error argument may be left out.
  ASSERT_TRUE(platform::ParseWave(file, wave));
  EXPECT_EQ(wave.samples, samples);  // 8-bit data stays unsigned, untouched
  EXPECT_EQ(file.size() % 2, 0u);    // odd data keeps its pad byte
}

// Every single-byte mutation and every truncation of a valid file either
// parses into whole frames within the buffer or fails; none may over-read.
TEST(WaveFile, MutatedAndTruncatedFilesStayInBounds) {
  // 74 bytes with a skipped chunk, a format and data, so a changed byte can hit any kind of field.
  const Bytes base = Riff({Chunk("LIST", Samples(6)), FmtChunk({.channels = 2}), Chunk("data", Samples(16))});
  // A fixed seed makes a failing round repeatable. It must not be zero, because this xorshift
  // generator would then stay at zero.
  std::uint32_t rng = 2463534242u;
  for (int round = 0; round < 3000; ++round) {
    Bytes file = base;
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    // The position comes from the remainder and the new value from the top byte.
    file[rng % file.size()] = static_cast<unsigned char>(rng >> 24);
    // Every third round also cuts the changed file to a length from 0 up to its full size.
    if (round % 3 == 0) file.resize(rng % (file.size() + 1));
    platform::WaveData wave;
    // Either verdict is fine; an accepted file must still keep the parser's promises of at least
    // one whole frame and no more samples than the file has bytes.
    if (platform::ParseWave(file, wave)) {
      ASSERT_GT(wave.FrameBytes(), 0);
      ASSERT_FALSE(wave.samples.empty());
      ASSERT_LE(wave.samples.size(), file.size());
      ASSERT_EQ(wave.samples.size() % static_cast<std::size_t>(wave.FrameBytes()), 0u);
    }
  }
}

}  // namespace
