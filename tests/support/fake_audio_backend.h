#pragma once
// A recording audio backend: voices remember their last settings and play
// until the test finishes them (FinishVoice) or they are stopped; streams
// remember theirs and the settings they started with.
#include <map>
#include <vector>

#include "platform/audio/audio_backend.h"

class FakeAudioBackend : public platform::AudioBackend {
 public:
  struct Voice {
    bool playing = false;
    bool looping = false;
    int plays = 0;
    int millibels = 0;
    bool volumeSet = false;
    int hz = 0;  // 0: never set (native)
    platform::VoicePlacement placement;
  };
  struct Sound {
    platform::WaveData wave;
    std::vector<Voice> voices;
  };

  int CreateSound(const platform::WaveData& wave, int voiceCount) override {
    if (failCreate) return 0;
    const int id = nextId++;
    sounds[id] = Sound{wave, std::vector<Voice>(static_cast<std::size_t>(voiceCount))};
    return id;
  }
  void DeleteSound(int sound) override {
    sounds.erase(sound);
    ++deletedSounds;
  }
  void SetVoiceVolume(int s, int v, int mb) override {
    Voice& voice = At(s, v);
    voice.millibels = mb;
    voice.volumeSet = true;
  }
  void SetVoiceFrequency(int s, int v, int hz) override { At(s, v).hz = platform::ClampFrequency(hz); }
  void SetVoicePlacement(int s, int v, const platform::VoicePlacement& p) override {
    At(s, v).placement = p;
  }
  void PlayVoice(int s, int v, bool looping) override {
    Voice& voice = At(s, v);
    voice.playing = true;
    voice.looping = looping;
    ++voice.plays;
  }
  void StopVoice(int s, int v) override { At(s, v).playing = false; }
  bool IsVoicePlaying(int s, int v) override { return At(s, v).playing; }
  void SetListener(const platform::ListenerPlacement& l) override {
    listener = l;
    ++listenerUpdates;
  }

  // Streams: each remembers its settings, the buffers queued and what was in
  // force when it was first started. A new stream plays at full volume and
  // its native rate, as a new voice of the real device does.
  struct Stream {
    int channels = 0;
    int sampleRate = 0;
    int millibels = 0;
    int hz = 0;  // 0: never set (native)
    bool playing = false;
    int plays = 0;
    int queued = 0;
    // Settings at the first PlayStream, when the first queued buffer sounds.
    int millibelsAtStart = 0;
    int hzAtStart = 0;
  };
  int CreateStream(int channels, int sampleRate) override {
    if (failCreate) return 0;
    const int id = nextId++;
    streams[id] = Stream{channels, sampleRate};
    return id;
  }
  void DeleteStream(int s) override { streams.erase(s); }
  bool QueueStreamBuffer(int s, int, const void*, std::size_t) override {
    ++streams.at(s).queued;
    return true;
  }
  int UnqueueProcessedBuffer(int) override { return -1; }
  int ProcessedBufferCount(int) override { return 0; }
  void PlayStream(int s) override {
    Stream& stream = streams.at(s);
    if (stream.plays++ == 0) {
      stream.millibelsAtStart = stream.millibels;
      stream.hzAtStart = stream.hz;
    }
    stream.playing = true;
  }
  void PauseStream(int s) override { streams.at(s).playing = false; }
  void StopStream(int s) override { streams.at(s).playing = false; }
  platform::StreamState GetStreamState(int s) override {
    return streams.at(s).playing ? platform::StreamState::Playing : platform::StreamState::Stopped;
  }
  void SetStreamVolume(int s, int mb) override { streams.at(s).millibels = mb; }
  void SetStreamFrequency(int s, int hz) override { streams.at(s).hz = platform::ClampFrequency(hz); }

  Voice& At(int s, int v) { return sounds.at(s).voices.at(static_cast<std::size_t>(v)); }
  void FinishVoice(int s, int v) { At(s, v).playing = false; }
  int PlayingCount(int s) {
    int n = 0;
    for (const Voice& v : sounds.at(s).voices) n += v.playing ? 1 : 0;
    return n;
  }

  std::map<int, Sound> sounds;
  std::map<int, Stream> streams;
  platform::ListenerPlacement listener;
  int listenerUpdates = 0;
  int deletedSounds = 0;
  bool failCreate = false;
  int nextId = 1;
};
