// OpenAL Soft behind platform::AudioBackend.
//
// Semantics kept from the voice model above it: a stopped voice restarts from
// 0; the distance law is 6 dB per doubling beyond the minimum distance scaled
// by the roll-off, flat beyond the maximum (exponent model, clamped); the cone
// is left omnidirectional; the listener looks along -z (right-handed).
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cassert>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace platform {

// 2000 mB are a factor of ten in amplitude: -2000 gives 0.1 and -600 about 0.5. The floor is made
// exact silence, where the formula would leave 0.00001, and positive values are capped at gain 1.
float GainFromMillibels(int millibels) {
  if (millibels <= -10000) return 0.0f;
  if (millibels > 0) millibels = 0;
  return std::pow(10.0f, static_cast<float>(millibels) / 2000.0f);
}

// Linear in millibels, not in loudness: 0.5 gives -5000 after truncation, and 1.0 gives -1 rather
// than 0.
int MillibelsFromVolume(float volume) {
  const double mb = static_cast<double>(volume) * 9999.0 - 10000.0;
  if (!(mb > -10000.0)) return -10000;  // NaN too
  if (mb > 0.0) return 0;
  return static_cast<int>(mb);
}

// The wide parameter lets a product beyond the int range be clamped before it is narrowed.
int ClampFrequency(long long hz) {
  if (hz < kMinFrequency) return kMinFrequency;
  if (hz > kMaxFrequency) return kMaxFrequency;
  return static_cast<int>(hz);
}

// Owns the device, the context and every AL object made through the backend. Callers hold only
// integer ids, so a stale or unknown id ends in a failed lookup instead of a bad AL name.
struct AlAudioBackend::Impl {
  struct Sound {
    ALuint buffer = 0;
    int rate = 0;
    // One source per voice, the voice number being the index; all play the same buffer.
    std::vector<ALuint> sources;
  };
  struct Stream {
    ALuint source = 0;
    // The index into this pair is what callers pass to QueueStreamBuffer and get back from
    // UnqueueProcessedBuffer.
    ALuint buffers[2] = {0, 0};
    ALenum format = 0;
    int rate = 0;
  };

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  // Sounds and streams draw from the same counter, so an id never names one of each. It starts at
  // 1 because 0 reports failure.
  int nextId = 1;
  std::unordered_map<int, Sound> sounds;
  std::unordered_map<int, Stream> streams;

  // AL objects can be deleted only while their context is current, so they go first, then the
  // context, then the device. The null tests cover an opening that failed halfway.
  ~Impl() {
    for (auto& [id, s] : streams) DestroyStream(s);
    for (auto& [id, s] : sounds) DestroySound(s);
    streams.clear();
    sounds.clear();
    if (context) {
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }

  // Also used on a half-built sound that is not in the map yet, so it copes with missing sources
  // and a zero buffer.
  static void DestroySound(Sound& s) {
    if (!s.sources.empty()) {
      alSourceStopv(static_cast<ALsizei>(s.sources.size()), s.sources.data());
      // Deleting the sources detaches the buffer, so it can be deleted next.
      alDeleteSources(static_cast<ALsizei>(s.sources.size()), s.sources.data());
      s.sources.clear();
    }
    if (s.buffer) alDeleteBuffers(1, &s.buffer);
    s.buffer = 0;
  }

  static void DestroyStream(Stream& s) {
    if (s.source) {
      alSourceStop(s.source);
      // Releases the queued buffers, which could not be deleted while still attached.
      alSourcei(s.source, AL_BUFFER, 0);
      alDeleteSources(1, &s.source);
    }
    for (ALuint& b : s.buffers) {
      if (b) alDeleteBuffers(1, &b);
      b = 0;
    }
    s.source = 0;
  }

  // 0 stands for an unknown sound or a voice out of range; AL does not use it as a source name, so
  // callers can test for it.
  ALuint Source(int sound, int voice) const {
    auto it = sounds.find(sound);
    if (it == sounds.end() || voice < 0 || voice >= static_cast<int>(it->second.sources.size())) {
      return 0;
    }
    return it->second.sources[static_cast<std::size_t>(voice)];
  }

  Stream* FindStream(int id) {
    auto it = streams.find(id);
    return it == streams.end() ? nullptr : &it->second;
  }

  // Needs an open device and a zero-terminated attribute list. On failure the context, if any,
  // stays in the member for the destructor to release.
  bool MakeContext(const std::vector<ALCint>& attributes) {
    context = alcCreateContext(device, attributes.data());
    if (!context || !alcMakeContextCurrent(context)) return false;
    // With a roll-off of 1, twice the reference distance gives half the gain, which is the 6 dB
    // step.
    alDistanceModel(AL_EXPONENT_DISTANCE_CLAMPED);
    // Clears the error flag so that later checks start fresh.
    alGetError();
    return true;
  }
};

namespace {

// Key and value pairs ended by a single 0, as alcCreateContext expects.
std::vector<ALCint> ContextAttributes(int monoSources, int sampleRate) {
  return {ALC_MONO_SOURCES, monoSources, ALC_STEREO_SOURCES, 4, ALC_HRTF_SOFT, ALC_FALSE,
          ALC_FREQUENCY, sampleRate, 0};
}

// Depths other than 8 are treated as 16 bits, and channel counts other than 1 as stereo.
ALenum FormatOf(int channels, int bits) {
  if (channels == 1) return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

}  // namespace

AlAudioBackend::AlAudioBackend(std::unique_ptr<Impl> impl_) : impl(std::move(impl_)) {}

AlAudioBackend::~AlAudioBackend() = default;

std::unique_ptr<AlAudioBackend> AlAudioBackend::OpenDefault(std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->device = alcOpenDevice(nullptr);
  if (!impl->device) {
    if (error) *error = "no audio output device";
    return nullptr;
  }
  if (!impl->MakeContext(ContextAttributes(4096, 44100))) {
    if (error) *error = "could not create an audio context";
    return nullptr;  // Impl's destructor closes what was opened
  }
  return std::unique_ptr<AlAudioBackend>(new AlAudioBackend(std::move(impl)));
}

// Opens a device that plays to no hardware: samples are mixed only when Render asks for them. Its
// context must be told the channel layout, sample type and rate, as there is no output to take
// them from.
std::unique_ptr<AlAudioBackend> AlAudioBackend::OpenLoopback(int sampleRate, int monoSources,
                                                             std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->loopback = true;
  impl->device = alcLoopbackOpenDeviceSOFT(nullptr);
  if (!impl->device) {
    if (error) *error = "no loopback device";
    return nullptr;
  }
  std::vector<ALCint> attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                    ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT};
  // Zero or less leaves the source counts to the library.
  if (monoSources > 0) {
    attributes.insert(attributes.end(), {ALC_MONO_SOURCES, monoSources, ALC_STEREO_SOURCES, 4});
  }
  // This must be the last insertion, because its closing 0 ends the list.
  attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE, ALC_FREQUENCY, sampleRate, 0});
  if (!impl->MakeContext(attributes)) {
    if (error) *error = "could not create a loopback context";
    return nullptr;
  }
  return std::unique_ptr<AlAudioBackend>(new AlAudioBackend(std::move(impl)));
}

// Writes interleaved stereo floats, so out needs room for two per frame: 512 frames fill 1024
// floats.
bool AlAudioBackend::Render(float* out, int frames) {
  if (!impl->loopback || frames <= 0) return false;
  alcRenderSamplesSOFT(impl->device, out, frames);
  return true;
}

bool AlAudioBackend::IsLoopback() const { return impl->loopback; }

// Reading the error also clears it.
int AlAudioBackend::TakeError() { return alGetError(); }

// All or nothing: if any voice cannot be set up, the buffer and the sources made so far are
// deleted and 0 is returned.
int AlAudioBackend::CreateSound(const WaveData& wave, int voiceCount) {
  if (wave.samples.empty() || wave.FrameBytes() <= 0 || voiceCount <= 0) return 0;
  // Drops an error left by an earlier call, which would otherwise be blamed on the buffer.
  alGetError();
  Impl::Sound s;
  s.rate = wave.sampleRate;
  alGenBuffers(1, &s.buffer);
  if (alGetError() != AL_NO_ERROR) return 0;
  alBufferData(s.buffer, FormatOf(wave.channels, wave.bitsPerSample), wave.samples.data(),
               static_cast<ALsizei>(wave.samples.size()), wave.sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    Impl::DestroySound(s);
    return 0;
  }
  for (int i = 0; i < voiceCount; ++i) {
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
      Impl::DestroySound(s);
      return 0;
    }
    // Stored before its setup is checked, so the cleanup below includes this source.
    s.sources.push_back(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(s.buffer));
    // An omnidirectional cone: an outside volume of 0 mB is gain 1.
    alSourcef(source, AL_CONE_OUTER_GAIN, 1.0f);
    if (alGetError() != AL_NO_ERROR) {
      Impl::DestroySound(s);
      return 0;
    }
  }
  const int id = impl->nextId++;
  impl->sounds.emplace(id, std::move(s));
  return id;
}

void AlAudioBackend::DeleteSound(int sound) {
  auto it = impl->sounds.find(sound);
  if (it == impl->sounds.end()) return;
  Impl::DestroySound(it->second);
  impl->sounds.erase(it);
}

void AlAudioBackend::SetVoiceVolume(int sound, int voice, int millibels) {
  if (ALuint s = impl->Source(sound, voice)) alSourcef(s, AL_GAIN, GainFromMillibels(millibels));
}

void AlAudioBackend::SetVoiceFrequency(int sound, int voice, int hz) {
  ALuint s = impl->Source(sound, voice);
  if (!s) return;
  // at() cannot throw here, since Source has just found the sound.
  const int rate = impl->sounds.at(sound).rate;
  // Pitch is relative to the recorded rate: 22050 Hz on a 44100 Hz sound gives 0.5, an octave
  // down.
  const float pitch = static_cast<float>(ClampFrequency(hz)) / static_cast<float>(rate);
  // A pitch of 0 would freeze the voice silently.
  assert(pitch > 0.0f);
  alSourcef(s, AL_PITCH, pitch);
}

void AlAudioBackend::SetVoicePlacement(int sound, int voice, const VoicePlacement& p) {
  ALuint s = impl->Source(sound, voice);
  if (!s) return;
  // Placing the voice on the listener with no roll-off plays it without distance loss, wherever
  // the listener moves.
  if (p.headRelative) {
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    return;
  }
  alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
  alSource3f(s, AL_POSITION, p.x, p.y, 0.0f);
  alSource3f(s, AL_VELOCITY, p.vx, p.vy, 0.0f);
  // The comparison also turns NaN into 0, and the maximum below is never less than the minimum.
  const float minDistance = p.minDistance > 0.0f ? p.minDistance : 0.0f;
  alSourcef(s, AL_REFERENCE_DISTANCE, minDistance);
  alSourcef(s, AL_MAX_DISTANCE, p.maxDistance > minDistance ? p.maxDistance : minDistance);
  // A value outside 0 to 10, or not finite, leaves the source's present roll-off in place.
  if (std::isfinite(p.rollOff) && p.rollOff >= 0.0f && p.rollOff <= 10.0f) {
    alSourcef(s, AL_ROLLOFF_FACTOR, p.rollOff);
  }
}

// Playing a voice that is already sounding starts it again from the beginning.
void AlAudioBackend::PlayVoice(int sound, int voice, bool looping) {
  ALuint s = impl->Source(sound, voice);
  if (!s) return;
  alSourcei(s, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  alSourcePlay(s);
}

void AlAudioBackend::StopVoice(int sound, int voice) {
  if (ALuint s = impl->Source(sound, voice)) alSourceStop(s);
}

bool AlAudioBackend::IsVoicePlaying(int sound, int voice) {
  ALuint s = impl->Source(sound, voice);
  if (!s) return false;
  ALint state = 0;
  alGetSourcei(s, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void AlAudioBackend::SetListener(const ListenerPlacement& l) {
  alListener3f(AL_POSITION, l.x, l.y, 0.0f);
  alListener3f(AL_VELOCITY, l.vx, l.vy, 0.0f);
  // Front (0, 0, 1) of a left-handed system is (0, 0, -1) here.
  const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, l.upX, l.upY, 0.0f};
  alListenerfv(AL_ORIENTATION, orientation);
  // Unusable Doppler and sound-speed values are skipped, leaving the previous settings in force.
  if (std::isfinite(l.dopplerFactor) && l.dopplerFactor >= 0.0f && l.dopplerFactor <= 10.0f) {
    alDopplerFactor(l.dopplerFactor);
  }
  if (std::isfinite(l.speedOfSound) && l.speedOfSound > 0.0f) alSpeedOfSound(l.speedOfSound);
}

// Streams take 16-bit samples only. The new stream is silent until buffers are queued and
// PlayStream is called.
int AlAudioBackend::CreateStream(int channels, int sampleRate) {
  if ((channels != 1 && channels != 2) || sampleRate < kMinSampleRate ||
      sampleRate > kMaxSampleRate) {
    return 0;
  }
  alGetError();
  Impl::Stream s;
  s.format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  s.rate = sampleRate;
  alGenSources(1, &s.source);
  if (alGetError() != AL_NO_ERROR) return 0;
  alGenBuffers(2, s.buffers);
  if (alGetError() != AL_NO_ERROR) {
    // A failed alGenBuffers creates no buffers, so the names are zeroed to keep DestroyStream from
    // deleting any.
    s.buffers[0] = s.buffers[1] = 0;
    Impl::DestroyStream(s);
    return 0;
  }
  alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(s.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(s.source, AL_ROLLOFF_FACTOR, 0.0f);
  // A looping source would not report its buffers as processed, and the refill cycle would stall.
  alSourcei(s.source, AL_LOOPING, AL_FALSE);
  const int id = impl->nextId++;
  impl->streams.emplace(id, s);
  return id;
}

void AlAudioBackend::DeleteStream(int stream) {
  auto it = impl->streams.find(stream);
  if (it == impl->streams.end()) return;
  Impl::DestroyStream(it->second);
  impl->streams.erase(it);
}

// A buffer still in the queue cannot be refilled: take it back with UnqueueProcessedBuffer, or
// empty the queue with StopStream, before passing its index again.
bool AlAudioBackend::QueueStreamBuffer(int stream, int index, const void* data, std::size_t bytes) {
  Impl::Stream* s = impl->FindStream(stream);
  if (!s || index < 0 || index > 1) return false;
  alGetError();
  alBufferData(s->buffers[index], s->format, data, static_cast<ALsizei>(bytes), s->rate);
  if (alGetError() != AL_NO_ERROR) return false;
  alSourceQueueBuffers(s->source, 1, &s->buffers[index]);
  return alGetError() == AL_NO_ERROR;
}

// Hands back the oldest finished buffer as its index, ready for refilling, or -1 when none has
// finished.
int AlAudioBackend::UnqueueProcessedBuffer(int stream) {
  Impl::Stream* s = impl->FindStream(stream);
  if (!s || ProcessedBufferCount(stream) < 1) return -1;
  ALuint buffer = 0;
  alSourceUnqueueBuffers(s->source, 1, &buffer);
  if (buffer == s->buffers[0]) return 0;
  if (buffer == s->buffers[1]) return 1;
  return -1;
}

int AlAudioBackend::ProcessedBufferCount(int stream) {
  Impl::Stream* s = impl->FindStream(stream);
  if (!s) return 0;
  ALint processed = 0;
  alGetSourcei(s->source, AL_BUFFERS_PROCESSED, &processed);
  return processed;
}

// A paused stream resumes where it was; a stopped one starts at the head of its queue.
void AlAudioBackend::PlayStream(int stream) {
  Impl::Stream* s = impl->FindStream(stream);
  if (!s) return;
  ALint state = 0;
  alGetSourcei(s->source, AL_SOURCE_STATE, &state);
  // Playing an already playing source would restart its queue.
  if (state != AL_PLAYING) alSourcePlay(s->source);
}

void AlAudioBackend::PauseStream(int stream) {
  if (Impl::Stream* s = impl->FindStream(stream)) alSourcePause(s->source);
}

void AlAudioBackend::StopStream(int stream) {
  Impl::Stream* s = impl->FindStream(stream);
  if (!s) return;
  // Stopping must come first, since AL refuses to change the buffer of a playing or paused source.
  // Afterwards both indexes are free to be filled.
  alSourceStop(s->source);
  alSourcei(s->source, AL_BUFFER, 0);  // unqueues every buffer
}

StreamState AlAudioBackend::GetStreamState(int stream) {
  Impl::Stream* s = impl->FindStream(stream);
  if (!s) return StreamState::Stopped;
  ALint state = 0;
  alGetSourcei(s->source, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) return StreamState::Playing;
  if (state == AL_PAUSED) return StreamState::Paused;
  // Covers a stream that has not been started as well as one that ran out of buffers.
  return StreamState::Stopped;
}

void AlAudioBackend::SetStreamVolume(int stream, int millibels) {
  if (Impl::Stream* s = impl->FindStream(stream)) {
    alSourcef(s->source, AL_GAIN, GainFromMillibels(millibels));
  }
}

void AlAudioBackend::SetStreamFrequency(int stream, int hz) {
  Impl::Stream* s = impl->FindStream(stream);
  if (!s) return;
  const float pitch = static_cast<float>(ClampFrequency(hz)) / static_cast<float>(s->rate);
  assert(pitch > 0.0f);
  alSourcef(s->source, AL_PITCH, pitch);
}

unsigned AlAudioBackend::VoiceSource(int sound, int voice) const {
  return impl->Source(sound, voice);
}

unsigned AlAudioBackend::SoundBuffer(int sound) const {
  auto it = impl->sounds.find(sound);
  return it == impl->sounds.end() ? 0 : it->second.buffer;
}

unsigned AlAudioBackend::StreamSource(int stream) const {
  auto it = impl->streams.find(stream);
  return it == impl->streams.end() ? 0 : it->second.source;
}

// Counted from the start of the oldest buffer still queued, so it drops back when a processed
// buffer is unqueued.
int AlAudioBackend::StreamSampleOffset(int stream) const {
  auto it = impl->streams.find(stream);
  if (it == impl->streams.end()) return 0;
  ALint offset = 0;
  alGetSourcei(it->second.source, AL_SAMPLE_OFFSET, &offset);
  return offset;
}

}  // namespace platform
