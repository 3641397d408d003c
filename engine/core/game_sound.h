#pragma once
// The sound manager: up to 256 named sounds (local "<name>.wav" before the
// built-in resource), each with 16 voices that can play at once, positioned
// at the objects that make them, pitched by a per-play random factor and by
// the game's time scale, heard by a listener at the player that turns with
// the camera. Owns the music player. Without an audio device every load fails
// with its message and nothing plays.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/game_music.h"
#include "engine/core/tarvik_math.h"

class GameObject;

namespace platform {
class AudioBackend;
struct VoicePlacement;
}  // namespace platform

using GameSoundId = int;

inline constexpr int kSoundSlotCount = 256;
inline constexpr int kSoundVoiceCount = 16;
inline constexpr std::size_t kSoundMaxNameLength = 63;
// The unpositioned heartbeat slot played by GameSound::PlaySound2D.
inline constexpr GameSoundId kHeartbeatSoundId = 7;

// Creation flags: capability bits of a sound's voices.
enum SoundFlags : unsigned {
  SoundFlag_3D = 0x10,
  SoundFlag_Frequency = 0x20,
  SoundFlag_Pan = 0x40,
  SoundFlag_Volume = 0x80,
  SoundFlag_Effects = 0x200,
  SoundFlags_Default = 0xB0,  // what flags 0 mean
};

// Console variables of the sound manager.
extern bool g_soundEnable;                      // "soundEnable", 1
extern float g_soundVolume;                     // "soundVolume", 0.85
extern float g_soundRollOffFactor;              // "soundRollOffFactor", 1
extern float g_soundDopplerFactor;              // "soundDopplerFactor", 0.5
extern float g_soundDopplerDistanceFactor;      // "soundDopplerDistanceFactor", 2
extern bool g_enableSoundTimeScale;             // "enableSoundTimeScale", 1
extern float g_soundDefaultDistanceMin;         // "soundDefaultDistanceMin", 50
extern float g_soundDefaultDistanceMax;         // "soundDefaultDistanceMax", 1e9
extern float g_soundDefaultFrequencyRandomness; // "soundDefaultFrequencyRandomness", 0.1

// What the sound manager needs to know each frame about the player and the
// camera. The game and the camera install a source; until then both are
// absent: sounds are not culled by distance, none counts as the player's own,
// and the listener stays where it is.
struct SoundListenerInfo {
  bool hasPlayer = false;
  int playerHandle = 0;                 // object handle of the player's body
  Vector2 playerPosition;               // world position (distance culling)
  Vector2 playerInterpolatedPosition;   // listener position
  Vector2 playerVelocity;
  bool hasCamera = false;
  float cameraAngle = 0.0f;             // world angle under the angle convention
};
using SoundListenerSource = std::function<SoundListenerInfo()>;
void SetSoundListenerSource(SoundListenerSource source);
SoundListenerInfo GetSoundListenerInfo();

// What the sound manager needs from the control: its own time scale and the
// pause flag. Until a source is installed: scale 1, not paused.
struct SoundTimeInfo {
  float timeScale = 1.0f;
  bool paused = false;
};
using SoundTimeSource = std::function<SoundTimeInfo()>;
void SetSoundTimeSource(SoundTimeSource source);

// Messages of the sound manager and the music: error (red) or normal lines.
// Default sink: the engine's message window stand-in / stderr.
using SoundMessageSink = std::function<void(bool error, const std::string& text)>;
void SetSoundMessageSink(SoundMessageSink sink);
void SoundMessage(bool error, const std::string& text);

// Positional parameters of one play.
struct Sound3DParams {
  Vector2 position;
  Vector2 velocity;
  float minDistance = 50.0f;
  float maxDistance = 1e9f;
  bool disabled = false;  // the player's own: played at the listener, centred
};

// One loaded sound: a buffer with 16 voices, each with its frequency factor.
class CSound : TarvikMath::Uncopyable {
 public:
  struct Entry {
    int voice = 0;
    float frequencyFactor = 1.0f;
  };

  CSound(platform::AudioBackend* device, int backendSound, int nativeRate, unsigned flags,
         std::size_t dataSize);
  virtual ~CSound();

  // Unpositioned one-shot. False when all voices are busy.
  bool Play(float volume, float frequencyFactor);
  // Positional play; hands the voice's index out. False when all are busy
  // (or the sound has no 3D control).
  bool Play3D(const Sound3DParams& params, bool looping, float volume, float frequencyFactor,
              int* entryOut);
  // Re-pitches every playing voice to scale x its factor x the native rate.
  void ScaleFrequency(float scale);
  void Stop();
  // Rewinds every voice (a stopped voice restarts from 0 anyway).
  void Reset();
  // The first voice that is not playing, or -1.
  int GetFreeBuffer();

  void SetEntryVolume(int entry, float volume);
  void SetEntryPlacement(int entry, const Sound3DParams& params);
  void StopEntry(int entry);
  bool IsEntryPlaying(int entry);

  std::array<Entry, kSoundVoiceCount> entries;
  std::size_t dataSize = 0;
  int entryCount = kSoundVoiceCount;
  unsigned flags = SoundFlags_Default;
  int nativeRate = 0;
  int backendSound = 0;

 private:
  platform::AudioBackend* device = nullptr;
};

// A looping sound started with a handle request.
class GameSound;

struct GameSoundHandle {
  CSound* sound = nullptr;
  int entry = -1;  // -1: no voice was free
  float minDistance = 0.0f;
  float maxDistance = 0.0f;
  int id = 0;
  GameSound* owner = nullptr;

  // Called each step by the owner: places the voice at the object, stores the
  // frequency factor (applied by the next SetFrequencyScale) and sets the
  // volume. While "soundEnable" is off the voice stops and the handle is
  // erased, so the owner starts it again once sounds are back on.
  static void Update(GameSoundHandle* handle, const GameObject* object, float frequency,
                     float volume);
  // The same with the placement given directly.
  static void UpdateAt(GameSoundHandle* handle, const Vector2& position, const Vector2& velocity,
                       bool isPlayer, float frequency, float volume);
};

struct GameSoundSlot {
  std::string name;  // empty when free
  std::unique_ptr<CSound> sound;
};

class GameSound : TarvikMath::Uncopyable {
 public:
  // Opens the default audio device; without one the manager has no device.
  GameSound();
  // Uses the given backend (null: no device).
  explicit GameSound(std::unique_ptr<platform::AudioBackend> backend);
  ~GameSound();

  GameMusic music;  // first member

  bool HasDevice() const { return device != nullptr; }
  platform::AudioBackend* GetDevice() const { return device.get(); }

  bool LoadSound(GameSoundId id, unsigned flags, const std::string& name);
  void ReleaseSounds();

  void PlaySound(const GameObject* object, GameSoundId id, float volume = 1.0f,
                 float frequency = 1.0f, float randomness = 0.0f, int* handle = nullptr);
  void PlaySoundAt(const Vector2& position, GameSoundId id, float volume, float frequency,
                   float randomness, int* handle, const Vector2& velocity, bool isPlayer,
                   float minDistance, float maxDistance);
  void PlaySound2D(float volume, float frequency, float randomness);

  // Once per frame after the fixed steps: the music, then the listener.
  void Update();
  // Once per frame with the blended time scale (the music takes it as is).
  void SetFrequencyScale(float scale);
  void StopAllSounds();
  // Stops one looping sound and forgets its handle; 0 and unknown ids do nothing.
  void StopLoopingSound(int id);
  // The handle of this id, or null (0, unknown or deleted).
  GameSoundHandle* FindHandle(int id);

  const GameSoundSlot& GetSlot(GameSoundId id) const { return slots[static_cast<std::size_t>(id)]; }
  CSound* GetSound(GameSoundId id) const;
  bool WasSoundPlayed() const { return soundPlayed; }
  std::size_t HandleCount() const { return handles.size(); }

  // Process-wide handle id counter: starts at 1, never reset.
  static int nextHandleId;

 private:
  void Init(std::unique_ptr<platform::AudioBackend> backend);
  void DeleteHandles();
  float CurrentTimeFactor() const;

  bool soundPlayed = false;
  std::unique_ptr<platform::AudioBackend> device;
  std::array<GameSoundSlot, kSoundSlotCount> slots;
  std::unordered_map<int, GameSoundHandle> handles;
};

// The one sound manager (null before engine start-up and after shutdown).
extern GameSound* g_sound;

// The listener's up vector for a camera angle (the camera's up direction).
Vector2 SoundListenerUp(float cameraAngle);
