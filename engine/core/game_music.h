#pragma once
// The music player: one Ogg Vorbis file at a time, read whole into memory,
// decoded over memory callbacks and streamed through two queued halves of
// 0x10000 bytes of 16-bit PCM. The first member of the sound manager, which
// updates it once per frame.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/tarvik_math.h"

namespace platform {
class AudioBackend;
}

// Console variables of the music (defaults: on, 0.8).
extern bool g_musicEnable;
extern float g_musicVolume;

class GameMusic : TarvikMath::Uncopyable {
 public:
  static constexpr std::size_t kHalfBytes = 0x10000;
  static constexpr std::size_t kStreamBytes = 2 * kHalfBytes;
  static constexpr std::size_t kMaxNarrowName = 63;

  // The whole compressed file and the decoder's read position.
  struct MemoryFile {
    std::vector<unsigned char> bytes;
    std::size_t position = 0;
  };

  GameMusic();
  ~GameMusic();

  // Opens and pre-fills the stream; does not start it. False without a
  // device, with "musicEnable" off, for a missing file (red message) or for
  // data the decoder refuses (silent).
  bool Load(const std::string& fileName);
  // Starts the loaded stream from where it stands.
  void Play(bool looping);
  // Unloads: stream, decoder and memory.
  void Stop();
  // Once per frame: pitch, volume, refills at half changes.
  void Update();
  // Pause (true) or resume (false); nothing when unchanged or without a stream.
  void SetPause(bool pause);
  // The "musicPause" console command: reads 0 or 1.
  static void MusicPauseCommand(std::istream& args);

  bool HasStream() const { return stream != 0; }
  bool IsLoaded() const { return loaded; }

  // Memory callbacks (also the decoder's): read up to size * count bytes,
  // seek by mode 0/1/2 clamped into 0..n (any other mode prints an error line
  // to stdout and keeps the position; all return 0), tell.
  static std::size_t MemoryRead(MemoryFile& file, void* destination, std::size_t size,
                                std::size_t count);
  static int MemorySeek(MemoryFile& file, std::int64_t offset, int mode);
  static long MemoryTell(const MemoryFile& file);

  // State (read by tests and the console).
  bool streamEnded = false;
  bool stopPending = true;
  bool looping = false;
  bool paused = false;
  bool loaded = false;
  bool shouldPlay = false;  // the stream was started and not paused or stopped since
  int lastHalf = 0;
  int currentHalf = 0;
  bool followsTimeScale = true;
  float timeFactor = 1.0f;
  platform::AudioBackend* device = nullptr;
  int stream = 0;  // the backend's stream id, 0 when none
  int channels = 0;
  int sampleRate = 0;
  std::string fileName;

 private:
  struct Decoder;

  // Decodes into dest until full or the end of the stream; returns the bytes
  // written (a whole number of frames) and sets atEnd when the end was hit.
  std::size_t Decode(unsigned char* dest, std::size_t bytes, bool& atEnd);
  // Refills one half (looping seek or zero padding) and queues it.
  bool RefillHalf(int index);
  // Pitch from the sample rate and the time factor; volume from "musicVolume".
  void ApplyPitchAndVolume();
  void ReleaseStream();

  MemoryFile memory;
  std::unique_ptr<Decoder> decoder;
  std::vector<unsigned char> staging;
};
