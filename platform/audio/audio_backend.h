#pragma once
// A small voice-level audio interface under the sound manager and the music
// player. Volumes are hundredths of a decibel (mB, -10000..0), frequencies in
// Hz; each sound is one PCM buffer with a fixed number of voices that play it.
// Streams are one voice fed by two queued buffers.
//
// Implementations: OpenAL on the default device (the program), OpenAL on a
// loopback device (tests that render and measure samples), and test fakes.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/audio/wave_file.h"

namespace platform {

// Positional parameters of one voice. headRelative plays the voice at the
// listener, centred and without distance attenuation.
struct VoicePlacement {
  float x = 0.0f, y = 0.0f;
  float vx = 0.0f, vy = 0.0f;
  float minDistance = 1.0f;
  float maxDistance = 1e9f;
  float rollOff = 1.0f;
  bool headRelative = false;
};

// The listener: position and velocity in world units, the up direction.
struct ListenerPlacement {
  float x = 0.0f, y = 0.0f;
  float vx = 0.0f, vy = 0.0f;
  float upX = 0.0f, upY = 1.0f;
  float dopplerFactor = 1.0f;
  float speedOfSound = 343.3f;  // world units per second
};

enum class StreamState { Stopped, Playing, Paused };

// Volume in mB (clamped to -10000..0) as a linear gain: 0 at -10000, else 10^(mB/2000).
float GainFromMillibels(int millibels);
// Volume in mB from a linear factor: (int)(v * 9999 - 10000), truncated toward zero, then
// clamped to -10000..0.
int MillibelsFromVolume(float volume);
// Frequencies are clamped to the range a voice accepts.
inline constexpr int kMinFrequency = 100;
inline constexpr int kMaxFrequency = 200000;
int ClampFrequency(long long hz);

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  // --- sounds --------------------------------------------------------------
  // Makes one buffer of the wave and voiceCount voices bound to it. Returns a
  // sound id > 0, or 0 when anything failed (nothing is left behind then).
  virtual int CreateSound(const WaveData& wave, int voiceCount) = 0;
  // Stops every voice, deletes them and then the buffer.
  virtual void DeleteSound(int sound) = 0;
  virtual void SetVoiceVolume(int sound, int voice, int millibels) = 0;
  // hz is clamped to kMinFrequency..kMaxFrequency; pitch = hz / native rate.
  virtual void SetVoiceFrequency(int sound, int voice, int hz) = 0;
  virtual void SetVoicePlacement(int sound, int voice, const VoicePlacement& placement) = 0;
  // Starts the voice from its beginning.
  virtual void PlayVoice(int sound, int voice, bool looping) = 0;
  virtual void StopVoice(int sound, int voice) = 0;
  virtual bool IsVoicePlaying(int sound, int voice) = 0;

  // --- listener ------------------------------------------------------------
  virtual void SetListener(const ListenerPlacement& listener) = 0;

  // --- streams (music) -----------------------------------------------------
  // One head-relative voice and two buffers of 16-bit PCM. 0 on failure.
  virtual int CreateStream(int channels, int sampleRate) = 0;
  // Stops, unqueues and deletes the voice and both buffers.
  virtual void DeleteStream(int stream) = 0;
  // Fills buffer `index` (0 or 1), which must not be queued, and appends it
  // to the queue. False when the data was refused.
  virtual bool QueueStreamBuffer(int stream, int index, const void* data, std::size_t bytes) = 0;
  // Takes the oldest processed buffer off the queue: its index, or -1 when none.
  virtual int UnqueueProcessedBuffer(int stream) = 0;
  virtual int ProcessedBufferCount(int stream) = 0;
  // Play resumes a paused stream; it never restarts one that plays.
  virtual void PlayStream(int stream) = 0;
  virtual void PauseStream(int stream) = 0;
  // Stops and unqueues every buffer (both become free to fill).
  virtual void StopStream(int stream) = 0;
  virtual StreamState GetStreamState(int stream) = 0;
  virtual void SetStreamVolume(int stream, int millibels) = 0;
  virtual void SetStreamFrequency(int stream, int hz) = 0;
};

// OpenAL Soft behind the interface above.
class AlAudioBackend : public AudioBackend {
 public:
  // The default output device; null (with a reason) when it cannot be opened.
  static std::unique_ptr<AlAudioBackend> OpenDefault(std::string* error = nullptr);
  // A loopback device rendering stereo float at sampleRate; time only moves in
  // Render. monoSources caps the voices the context allows.
  static std::unique_ptr<AlAudioBackend> OpenLoopback(int sampleRate = 44100,
                                                      int monoSources = 4096,
                                                      std::string* error = nullptr);
  ~AlAudioBackend() override;

  // Loopback only: mixes frames stereo frames into out (2 * frames floats).
  bool Render(float* out, int frames);
  bool IsLoopback() const;
  // The last OpenAL error since the previous call (AL_NO_ERROR is 0).
  int TakeError();

  int CreateSound(const WaveData& wave, int voiceCount) override;
  void DeleteSound(int sound) override;
  void SetVoiceVolume(int sound, int voice, int millibels) override;
  void SetVoiceFrequency(int sound, int voice, int hz) override;
  void SetVoicePlacement(int sound, int voice, const VoicePlacement& placement) override;
  void PlayVoice(int sound, int voice, bool looping) override;
  void StopVoice(int sound, int voice) override;
  bool IsVoicePlaying(int sound, int voice) override;
  void SetListener(const ListenerPlacement& listener) override;
  int CreateStream(int channels, int sampleRate) override;
  void DeleteStream(int stream) override;
  bool QueueStreamBuffer(int stream, int index, const void* data, std::size_t bytes) override;
  int UnqueueProcessedBuffer(int stream) override;
  int ProcessedBufferCount(int stream) override;
  void PlayStream(int stream) override;
  void PauseStream(int stream) override;
  void StopStream(int stream) override;
  StreamState GetStreamState(int stream) override;
  void SetStreamVolume(int stream, int millibels) override;
  void SetStreamFrequency(int stream, int hz) override;

  // Tests: the OpenAL names behind a voice / stream (0 when unknown).
  unsigned VoiceSource(int sound, int voice) const;
  unsigned SoundBuffer(int sound) const;
  unsigned StreamSource(int stream) const;
  // Samples the stream's voice has played within its current queue.
  int StreamSampleOffset(int stream) const;

  struct Impl;

 private:
  explicit AlAudioBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl;
};

}  // namespace platform
