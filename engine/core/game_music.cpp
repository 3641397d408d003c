/*
 * Plays one Ogg Vorbis file by decoding it piece by piece into two equal buffers that the audio
 * device plays in turn. Load reads the file, opens the decoder over it and fills both halves; Play
 * then starts the stream, and Update refills each half the device has finished. The end of a track
 * that does not loop passes through two flags, streamEnded and stopPending, so that the last
 * decoded data is heard before the stream stops. Outside Load a stream exists exactly while loaded
 * is set, and Play does nothing without both.
 */
#include "engine/core/game_music.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>

#include "engine/core/console_variable.h"
#include "engine/core/game_sound.h"
#include "platform/audio/audio_backend.h"

bool g_musicEnable = true;
float g_musicVolume = 0.8f;

namespace {

ConsoleVariable s_musicEnableVar("musicEnable", g_musicEnable);
ConsoleVariable s_musicVolumeVar("musicVolume", g_musicVolume);
ConsoleVariable s_musicPauseCommand("musicPause", &GameMusic::MusicPauseCommand);

// OV_HOLE marks a gap in the data (a damaged page); decoding continues after
// it, but never for ever on a badly damaged file.
constexpr int kMaxHolesPerFill = 8;

size_t VorbisRead(void* destination, size_t size, size_t count, void* source) {
  return GameMusic::MemoryRead(*static_cast<GameMusic::MemoryFile*>(source), destination, size,
                               count);
}

int VorbisSeek(void* source, ogg_int64_t offset, int mode) {
  return GameMusic::MemorySeek(*static_cast<GameMusic::MemoryFile*>(source), offset, mode);
}

long VorbisTell(void* source) {
  return GameMusic::MemoryTell(*static_cast<GameMusic::MemoryFile*>(source));
}

// The memory is owned and freed by the player, not by the decoder.
int VorbisClose(void*) { return 0; }

}  // namespace

// Defined here so that the header needs no Vorbis types. The open flag limits ov_clear to a
// decoder that was opened successfully, which makes Clear harmless to repeat.
struct GameMusic::Decoder {
  OggVorbis_File file{};
  bool open = false;

  void Clear() {
    if (open) ov_clear(&file);
    open = false;
    file = OggVorbis_File{};
  }
};

GameMusic::GameMusic() : decoder(std::make_unique<Decoder>()) {}

// A player that is still loaded deletes its stream through the device here, so the device must
// outlive it.
GameMusic::~GameMusic() {
  if (loaded) Stop();
  decoder->Clear();
}

// Returns the number of bytes copied, where fread would return items; the two agree when size is
// 1. A result of 0 tells the decoder that the data has ended.
std::size_t GameMusic::MemoryRead(MemoryFile& file, void* destination, std::size_t size,
                                  std::size_t count) {
  const std::size_t n = file.bytes.size();
  std::size_t k = size * count;
  // The comparison keeps the unsigned subtraction from wrapping should the position ever lie past
  // the end.
  const std::size_t left = file.position < n ? n - file.position : 0;
  if (k > left) k = left;
  if (k > 0) {
    std::memcpy(destination, file.bytes.data() + file.position, k);
    file.position += k;
  }
  return k;
}

int GameMusic::MemorySeek(MemoryFile& file, std::int64_t offset, int mode) {
  const auto n = static_cast<std::int64_t>(file.bytes.size());
  std::int64_t target = 0;
  switch (mode) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = static_cast<std::int64_t>(file.position) + offset;
      break;
    case SEEK_END:
      target = n + offset;
      break;
    default:
      std::fputs("*** ERROR *** Unknown seek command in VorbisSeek\n", stdout);
      return 0;
  }
  // With 1000 bytes, an offset of -200 from the end gives 800, and a further +500 from there gives
  // 1300, which is clamped to 1000.
  file.position = static_cast<std::size_t>(std::clamp<std::int64_t>(target, 0, n));
  return 0;
}

long GameMusic::MemoryTell(const MemoryFile& file) { return static_cast<long>(file.position); }

// ov_read usually delivers far less than it is asked for, so the loop goes on until the buffer is
// full. Gaps are counted per call: eight are skipped and the ninth counts as the end.
std::size_t GameMusic::Decode(unsigned char* dest, std::size_t bytes, bool& atEnd) {
  atEnd = false;
  std::size_t filled = 0;
  int holes = 0;
  while (filled < bytes) {
    int bitstream = 0;
    const long want = static_cast<long>(std::min<std::size_t>(bytes - filled, 0x10000));
    // The constants ask for little-endian, 16-bit, signed samples.
    const long got = ov_read(&decoder->file, reinterpret_cast<char*>(dest + filled),
                             static_cast<int>(want), 0, 2, 1, &bitstream);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got == OV_HOLE && ++holes <= kMaxHolesPerFill) {
      continue;
    } else {
      // The end, or an error that is treated as the end.
      atEnd = true;
      break;
    }
  }
  return filled;
}

bool GameMusic::RefillHalf(int index) {
  staging.assign(kHalfBytes, 0);
  bool atEnd = false;
  std::size_t filled = Decode(staging.data(), kHalfBytes, atEnd);
  if (atEnd && filled < kHalfBytes) {
    // Rewinding within the same half keeps the loop free of a gap: with 20000 bytes left, the
    // other 45536 come from the start of the track. It rewinds at most once per refill, so a track
    // too short to fill the rest is followed by zeros.
    if (looping && ov_pcm_seek(&decoder->file, 0) == 0) {
      filled += Decode(staging.data() + filled, kHalfBytes - filled, atEnd);
    } else {
      streamEnded = true;
    }
  }
  // staging is zeroed beyond what was decoded.
  return device->QueueStreamBuffer(stream, index, staging.data(), kHalfBytes);
}

// A rate of 44100 with a time factor of 0.5 plays at 22050. Zero, negative and NaN products fail
// the comparison and get the minimum frequency. Huge ones are limited to 1e9 before the cast,
// because converting an out-of-range double to an integer is undefined.
void GameMusic::ApplyPitchAndVolume() {
  const double hz = static_cast<double>(sampleRate) * timeFactor;
  device->SetStreamFrequency(
      stream, hz >= 1.0 ? platform::ClampFrequency(static_cast<long long>(std::fmin(hz, 1e9)))
                        : platform::kMinFrequency);
  device->SetStreamVolume(stream, platform::MillibelsFromVolume(g_musicVolume));
}

void GameMusic::ReleaseStream() {
  if (stream && device) device->DeleteStream(stream);
  stream = 0;
}

bool GameMusic::Load(const std::string& name) {
  if (!device || !g_musicEnable) return false;
  // Comes after the checks above, so a call refused there leaves the current track playing. From
  // here on a failure leaves nothing loaded.
  if (loaded) Stop();
  fileName = name.substr(0, 255);
  // The name is never cut: a shortened name could open another file.
  std::ifstream file;
  if (name.size() <= kMaxNarrowName) file.open(name, std::ios::binary);
  if (!file.is_open() || !file) {
    SoundMessage(true, "Could not find music file \"" + name + "\"");
    return false;
  }
  memory.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  memory.position = 0;
  file.close();

  const ov_callbacks callbacks = {VorbisRead, VorbisSeek, VorbisClose, VorbisTell};
  decoder->Clear();
  // The decoder keeps the address of memory and reads from it during every later Decode, so the
  // bytes must stay in place until the decoder is cleared. That is why fail and Stop clear the
  // decoder first.
  if (ov_open_callbacks(&memory, &decoder->file, nullptr, 0, callbacks) < 0) {
    // The library has already released its own state after a failed open, so the struct is only
    // reset.
    decoder->file = OggVorbis_File{};
    memory = MemoryFile{};
    return false;
  }
  decoder->open = true;

  const vorbis_info* info = ov_info(&decoder->file, -1);
  channels = info ? info->channels : 0;
  sampleRate = info ? static_cast<int>(info->rate) : 0;
  const auto fail = [this] {
    ReleaseStream();
    decoder->Clear();
    memory = MemoryFile{};
    return false;
  };
  if ((channels != 1 && channels != 2) || sampleRate < platform::kMinSampleRate ||
      sampleRate > platform::kMaxSampleRate) {
    return fail();
  }
  stream = device->CreateStream(channels, sampleRate);
  if (!stream) return fail();

  // One contiguous pre-fill of both halves, zeroed beyond the data.
  staging.assign(kStreamBytes, 0);
  bool atEnd = false;
  Decode(staging.data(), kStreamBytes, atEnd);
  if (!device->QueueStreamBuffer(stream, 0, staging.data(), kHalfBytes) ||
      !device->QueueStreamBuffer(stream, 1, staging.data() + kHalfBytes, kHalfBytes)) {
    return fail();
  }
  lastHalf = currentHalf = 0;
  streamEnded = false;
  paused = false;
  shouldPlay = false;
  loaded = true;
  return true;
}

void GameMusic::Play(bool looping_) {
  if (!stream || !loaded || !g_musicEnable) return;
  paused = false;
  looping = looping_;
  // stopPending is true in a fresh or stopped player; left set, it would end a track that does not
  // loop at its first buffer change.
  streamEnded = stopPending = false;
  shouldPlay = true;
  // A new stream is at full level: its first buffer must already sound as set.
  ApplyPitchAndVolume();
  device->PlayStream(stream);
}

// Goes back to the state before Load, so playing again needs a new Load. A second call finds no
// stream and returns.
void GameMusic::Stop() {
  if (!stream || !loaded) return;
  loaded = false;
  shouldPlay = false;
  decoder->Clear();
  memory = MemoryFile{};
  ReleaseStream();
  stopPending = true;
}

void GameMusic::SetPause(bool pause) {
  if (!stream || pause == paused) return;
  paused = pause;
  if (pause) {
    // Update restarts a stopped voice while shouldPlay is set, so a pause has to clear it.
    shouldPlay = false;
    device->PauseStream(stream);
  } else {
    shouldPlay = true;
    device->PlayStream(stream);
  }
}

void GameMusic::MusicPauseCommand(std::istream& args) {
  int value = 0;
  // Missing or non-numeric input and any number other than 0 and 1 are ignored.
  if (!(args >> value) || (value != 0 && value != 1)) return;
  if (g_sound) g_sound->music.SetPause(value == 1);
}

void GameMusic::Update() {
  if (!stream || !device) return;
  if (!g_musicEnable && loaded) {
    // Paused in place; only Play or a resume through "musicPause" restarts it.
    shouldPlay = false;
    device->PauseStream(stream);
  }
  ApplyPitchAndVolume();
  if (!loaded) return;

  // Each processed buffer is a half change: refill the half just played. The
  // count is taken once: on a stopped voice a requeued buffer counts as
  // processed again at once.
  for (int pending = device->ProcessedBufferCount(stream); pending > 0; --pending) {
    const int index = device->UnqueueProcessedBuffer(stream);
    if (index < 0) break;
    if (stopPending && !looping) {
      device->StopStream(stream);
      shouldPlay = false;
      return;
    }
    // Suppose half 0 received the last data while half 1 was playing. When half 1 finishes, this
    // sets stopPending and half 1 is refilled with silence. When half 0 finishes, the last data
    // has been heard and the branch above stops the stream.
    if (streamEnded && !looping) stopPending = true;
    if (!RefillHalf(index)) break;
    // With two halves, the one that did not just finish is the one now playing.
    currentHalf = 1 - index;
    lastHalf = currentHalf;
  }
  // A late update starves the queue and stops the voice: start it again.
  if (shouldPlay && device->GetStreamState(stream) == platform::StreamState::Stopped) {
    device->PlayStream(stream);
  }
}
