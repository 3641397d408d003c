/*
 * Replaces the audio device with plain records that a test can read or change directly.
 * CreateSound files a copy of the wave and its voices under a new id, and the voice setters,
 * PlayVoice and StopVoice write to the record that At looks up. Time never passes here, so a voice
 * keeps playing until StopVoice or FinishVoice clears its flag.
 */
#pragma once
// A recording audio backend: voices remember their last settings and play
// until the test finishes them (FinishVoice) or they are stopped.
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
    // Tells a volume set to 0 millibels, which is also the default, from one that was never set.
    bool volumeSet = false;
    int hz = 0;  // 0: never set (native)
    platform::VoicePlacement placement;
  };
  struct Sound {
    platform::WaveData wave;
    std::vector<Voice> voices;
  };

  int CreateSound(const platform::WaveData& wave, int voiceCount) override {
    // 0 is the failure result, which is why nextId starts at 1.
    if (failCreate) return 0;
    const int id = nextId++;
    sounds[id] = Sound{wave, std::vector<Voice>(static_cast<std::size_t>(voiceCount))};
    return id;
  }
  void DeleteSound(int sound) override {
    sounds.erase(sound);
    // Counts calls, so deleting an unknown id adds one too.
    ++deletedSounds;
  }
  void SetVoiceVolume(int s, int v, int mb) override {
    Voice& voice = At(s, v);
    voice.millibels = mb;
    voice.volumeSet = true;
  }
  // Stores the clamped rate, so tests see the limited value and not the requested one.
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

  // Streams: enough to make the music's calls harmless.
  int CreateStream(int, int) override { return failCreate ? 0 : nextId++; }
  void DeleteStream(int) override {}
  bool QueueStreamBuffer(int, int, const void*, std::size_t) override { return true; }
  int UnqueueProcessedBuffer(int) override { return -1; }
  int ProcessedBufferCount(int) override { return 0; }
  void PlayStream(int) override {}
  void PauseStream(int) override {}
  void StopStream(int) override {}
  platform::StreamState GetStreamState(int) override { return platform::StreamState::Stopped; }
  void SetStreamVolume(int, int) override {}
  void SetStreamFrequency(int, int) override {}

  // Both lookups use at(), so a deleted sound or a voice index out of range throws instead of
  // creating an entry.
  Voice& At(int s, int v) { return sounds.at(s).voices.at(static_cast<std::size_t>(v)); }
  void FinishVoice(int s, int v) { At(s, v).playing = false; }
  int PlayingCount(int s) {
    int n = 0;
    for (const Voice& v : sounds.at(s).voices) n += v.playing ? 1 : 0;
    return n;
  }

  std::map<int, Sound> sounds;
  platform::ListenerPlacement listener;
  int listenerUpdates = 0;
  int deletedSounds = 0;
  bool failCreate = false;
  int nextId = 1;
};
