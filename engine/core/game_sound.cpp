/*
 * Loads sounds into numbered slots, starts their voices on the audio backend and keeps volume,
 * pitch and placement current while they play. A play request finds the slot's CSound, which takes
 * an idle voice, stores that voice's pitch factor and sets it up before starting it. Looping plays
 * also get an entry in a handle map, through which the requester steers or stops the voice by id.
 * Listener data, time scale and message output come from replaceable functions with built-in
 * fallbacks. Sounds hold a plain pointer to the backend, so they have to be released before it.
 * Until a first play gets past its early checks, the per-frame listener and pitch work is skipped.
 */
#include "engine/core/game_sound.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/core/builtin_resources.h"
#include "engine/core/console_variable.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_object.h"
#include "engine/core/game_message_window.h"
#include "engine/core/local_override.h"
#include "platform/audio/audio_backend.h"

bool g_soundEnable = true;
float g_soundVolume = 0.85f;
float g_soundRollOffFactor = 1.0f;
float g_soundDopplerFactor = 0.5f;
float g_soundDopplerDistanceFactor = 2.0f;
bool g_enableSoundTimeScale = true;
float g_soundDefaultDistanceMin = 50.0f;
// With this default, PlaySound culls practically nothing by distance; callers of PlaySoundAt pass
// their own limits.
float g_soundDefaultDistanceMax = 1e9f;
float g_soundDefaultFrequencyRandomness = 0.1f;

namespace {

// The code below reads the globals directly and never goes through these objects.
ConsoleVariable s_soundEnableVar("soundEnable", g_soundEnable);
ConsoleVariable s_soundVolumeVar("soundVolume", g_soundVolume);
ConsoleVariable s_soundRollOffFactorVar("soundRollOffFactor", g_soundRollOffFactor);
ConsoleVariable s_soundDopplerFactorVar("soundDopplerFactor", g_soundDopplerFactor);
ConsoleVariable s_soundDopplerDistanceFactorVar("soundDopplerDistanceFactor",
                                                g_soundDopplerDistanceFactor);
ConsoleVariable s_enableSoundTimeScaleVar("enableSoundTimeScale", g_enableSoundTimeScale);
ConsoleVariable s_soundDefaultDistanceMinVar("soundDefaultDistanceMin", g_soundDefaultDistanceMin);
ConsoleVariable s_soundDefaultDistanceMaxVar("soundDefaultDistanceMax", g_soundDefaultDistanceMax);
ConsoleVariable s_soundDefaultFrequencyRandomnessVar("soundDefaultFrequencyRandomness",
                                                     g_soundDefaultFrequencyRandomness);

// Process-wide hooks: function-local statics so that registration order of
// translation units does not matter.
SoundListenerSource& ListenerSource() {
  static SoundListenerSource source;
  return source;
}

SoundTimeSource& TimeSource() {
  static SoundTimeSource source;
  return source;
}

SoundMessageSink& MessageSink() {
  static SoundMessageSink sink;
  return sink;
}

// An installed source wins outright. Otherwise the control hooks are handed both fields, which
// start at scale 1 and not paused.
SoundTimeInfo GetTimeInfo() {
  const SoundTimeSource& source = TimeSource();
  if (source) return source();
  SoundTimeInfo info;
  GetControlHooks().GetTimeScale(info.timeScale, info.paused);
  return info;
}

// The player from the control, the camera from its global.
SoundListenerInfo DefaultListenerInfo() {
  // Player and camera are filled in independently, so either flag can be set without the other.
  // Two positions are taken because culling uses the world position, while the listener follows
  // the interpolated one.
  SoundListenerInfo info;
  GameObject* player = GetControlHooks().GetPlayer();
  if (player) {
    info.hasPlayer = true;
    info.playerHandle = player->GetHandle();
    info.playerPosition = player->GetPosWorld();
    info.playerInterpolatedPosition = player->GetInterpolatedXForm().GetPosition();
    info.playerVelocity = player->GetVelocity();
  }
  if (g_camera) {
    info.hasCamera = true;
    info.cameraAngle = g_camera->GetInterpolatedXForm().angle;
  }
  return info;
}

// (int)(factor x rate), truncated; 0 here means the native rate.
int FrequencyFor(float factor, int rate) {
  const double hz = static_cast<double>(factor) * rate;
  // Written as a negated test so that NaN also falls back to the native rate. The cap of 1e9 keeps
  // the cast to an integer in range. For example, factor 1.5 at 44100 asks for 66150 before
  // ClampFrequency.
  if (!(hz >= 1.0)) return rate;
  return platform::ClampFrequency(static_cast<long long>(std::fmin(hz, 1e9)));
}

// A RIFF header of type WAVE: the file is a wave, though perhaps a broken one.
bool LooksLikeWave(const std::vector<unsigned char>& bytes) {
  // The size test has to come first, since the comparisons read up to byte 12. Bytes 4 to 7 hold
  // the chunk size and are not compared.
  return bytes.size() >= 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
         std::equal(bytes.begin() + 8, bytes.begin() + 12, "WAVE");
}

// False when the file cannot be opened. An empty file counts as read and leaves bytes empty.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

}  // namespace

GameSound* g_sound = nullptr;
// Starting at 1 leaves 0 free to mean "no handle". Because ids are not reused short of int
// overflow, an id kept after its loop has ended finds nothing instead of steering a newer loop.
int GameSound::nextHandleId = 1;

// Passing an empty function brings back DefaultListenerInfo, since the getter tests for a target
// on each call.
void SetSoundListenerSource(SoundListenerSource source) { ListenerSource() = std::move(source); }

SoundListenerInfo GetSoundListenerInfo() {
  const SoundListenerSource& source = ListenerSource();
  return source ? source() : DefaultListenerInfo();
}

void SetSoundTimeSource(SoundTimeSource source) { TimeSource() = std::move(source); }

void SetSoundMessageSink(SoundMessageSink sink) { MessageSink() = std::move(sink); }

// An installed sink replaces the message window entirely. The text goes through "%s" so that a
// percent sign in a sound or file name is not read as a format.
void SoundMessage(bool error, const std::string& text) {
  const SoundMessageSink& sink = MessageSink();
  if (sink) {
    sink(error, text);
    return;
  }
  if (error) {
    GameMessageWindow::GetInstance().PrintfError("%s", text.c_str());
  } else {
    GameMessageWindow::GetInstance().Printf("%s", text.c_str());
  }
}

// Angle 0 gives (0, 1), and a quarter turn of pi/2 gives (-1, 0).
Vector2 SoundListenerUp(float cameraAngle) {
  // The camera's up direction: (0, 1) for an upright camera whatever the
  // angle convention.
  return {-std::sin(cameraAngle), std::cos(cameraAngle)};
}

// ---------------------------------------------------------------------------
// CSound

CSound::CSound(platform::AudioBackend* device_, int backendSound_, int nativeRate_,
               unsigned flags_, std::size_t dataSize_)
    : dataSize(dataSize_),
      flags(flags_),
      nativeRate(nativeRate_),
      backendSound(backendSound_),
      device(device_) {
  // An entry's index is also the voice index passed to the backend, so the two must stay equal.
  for (int i = 0; i < kSoundVoiceCount; ++i) entries[static_cast<std::size_t>(i)].voice = i;
}

CSound::~CSound() {
  // A backend id of 0 means no sound was created. The device must still be alive here, which is
  // why GameSound releases its slots before the device.
  if (device && backendSound) device->DeleteSound(backendSound);
}

// Asks the backend each time, so a finished one-shot frees its voice without any bookkeeping.
// Playing voices are not taken over: with all 16 busy, the next play is dropped.
int CSound::GetFreeBuffer() {
  for (int i = 0; i < entryCount; ++i) {
    if (!device->IsVoicePlaying(backendSound, i)) return i;
  }
  return -1;
}

bool CSound::Play(float volume, float frequencyFactor) {
  const int entry = GetFreeBuffer();
  if (entry < 0) return false;
  entries[static_cast<std::size_t>(entry)].frequencyFactor = frequencyFactor;
  if (flags & SoundFlag_Volume) {
    device->SetVoiceVolume(backendSound, entry, platform::MillibelsFromVolume(volume));
  }
  // Factor 1 leaves the voice's rate alone here; PlaySound2D calls ScaleFrequency straight
  // afterwards, which sets the rate from the stored factor.
  if ((flags & SoundFlag_Frequency) && frequencyFactor != 1.0f) {
    device->SetVoiceFrequency(backendSound, entry, FrequencyFor(frequencyFactor, nativeRate));
  }
  // The voice may last have been used by Play3D, so its old world placement has to be replaced.
  platform::VoicePlacement centred;
  centred.headRelative = true;
  device->SetVoicePlacement(backendSound, entry, centred);
  device->PlayVoice(backendSound, entry, false);
  return true;
}

bool CSound::Play3D(const Sound3DParams& params, bool looping, float volume, float frequencyFactor,
                    int* entryOut) {
  // Without 3D control there is no positional interface to play through.
  if (!(flags & SoundFlag_3D)) return false;
  const int entry = GetFreeBuffer();
  if (entry < 0) return false;
  entries[static_cast<std::size_t>(entry)].frequencyFactor = frequencyFactor;
  // Written only once a voice is found. On failure the caller's value stays, so PlaySoundAt
  // presets it to -1.
  if (entryOut) *entryOut = entry;
  if (flags & SoundFlag_Frequency) {
    device->SetVoiceFrequency(backendSound, entry, FrequencyFor(frequencyFactor, nativeRate));
  }
  if (flags & SoundFlag_Volume) {
    device->SetVoiceVolume(backendSound, entry, platform::MillibelsFromVolume(volume));
  }
  // Pitch, volume and placement are all set before the voice starts, so its first samples are not
  // heard with the settings of an earlier play.
  SetEntryPlacement(entry, params);
  device->PlayVoice(backendSound, entry, looping);
  return true;
}

// Works from the stored factor and not from the current rate, so repeated calls do not accumulate.
// Scale 0.5, factor 1.2 and a native rate of 22050 give 13230. A sound without the frequency flag
// keeps its rate, even during a pause.
void CSound::ScaleFrequency(float scale) {
  if (!(flags & SoundFlag_Frequency)) return;
  for (int i = 0; i < entryCount; ++i) {
    if (!device->IsVoicePlaying(backendSound, i)) continue;
    const double hz = static_cast<double>(scale) *
                      entries[static_cast<std::size_t>(i)].frequencyFactor * nativeRate;
    long long whole = hz >= 1.0 ? static_cast<long long>(std::fmin(hz, 1e9)) : 0;
    // A pause arrives here as scale 0 and becomes the lowest rate, not the native rate that
    // FrequencyFor would choose. The voices are slowed, not stopped, so they still count as
    // playing.
    if (whole == 0) whole = platform::kMinFrequency;
    device->SetVoiceFrequency(backendSound, i, platform::ClampFrequency(whole));
  }
}

void CSound::Stop() {
  for (int i = 0; i < entryCount; ++i) device->StopVoice(backendSound, i);
}

void CSound::Reset() {
  // A stopped voice starts again from its first sample; nothing to rewind.
}

void CSound::SetEntryVolume(int entry, float volume) {
  if (entry < 0 || entry >= entryCount || !(flags & SoundFlag_Volume)) return;
  device->SetVoiceVolume(backendSound, entry, platform::MillibelsFromVolume(volume));
}

// Builds the whole placement anew on each call. A changed roll-off factor therefore reaches a
// looping voice at its next UpdateAt, while a one-shot keeps the value it started with.
void CSound::SetEntryPlacement(int entry, const Sound3DParams& params) {
  if (entry < 0 || entry >= entryCount) return;
  platform::VoicePlacement p;
  p.headRelative = params.disabled;
  p.x = params.position.x;
  p.y = params.position.y;
  p.vx = params.velocity.x;
  p.vy = params.velocity.y;
  p.minDistance = params.minDistance;
  p.maxDistance = params.maxDistance;
  // The listener's roll-off factor, applied per voice.
  p.rollOff = g_soundRollOffFactor;
  device->SetVoicePlacement(backendSound, entry, p);
}

void CSound::StopEntry(int entry) {
  if (entry >= 0 && entry < entryCount) device->StopVoice(backendSound, entry);
}

bool CSound::IsEntryPlaying(int entry) {
  return entry >= 0 && entry < entryCount && device->IsVoicePlaying(backendSound, entry);
}

// ---------------------------------------------------------------------------
// GameSoundHandle

namespace {

// The object's position, the velocity of the first object with a body up its
// parent chain, and whether that body is the player's.
void PlacementOf(const GameObject* object, Vector2& position, Vector2& velocity, bool& isPlayer) {
  // An object without a body borrows the velocity of the nearest ancestor that has one, but the
  // position stays its own. If that ancestor is the player, the sound counts as the player's. With
  // no body anywhere up the chain, the velocity is zero and isPlayer is false.
  const GameObject* withBody = object;
  while (withBody && !withBody->GetPhysicsBody()) withBody = withBody->GetParent();
  position = object->GetPosWorld();
  velocity = Vector2();
  isPlayer = false;
  if (withBody) {
    const b2Vec2 v = withBody->GetPhysicsBody()->GetLinearVelocity();
    velocity = Vector2(v.x, v.y);
    const SoundListenerInfo info = GetSoundListenerInfo();
    isPlayer = info.hasPlayer && withBody->GetHandle() == info.playerHandle;
  }
}

}  // namespace

void GameSoundHandle::Update(GameSoundHandle* handle, const GameObject* object, float frequency,
                             float volume) {
  if (!object) return;
  Vector2 position, velocity;
  bool isPlayer = false;
  PlacementOf(object, position, velocity, isPlayer);
  UpdateAt(handle, position, velocity, isPlayer, frequency, volume);
}

void GameSoundHandle::UpdateAt(GameSoundHandle* handle, const Vector2& position,
                               const Vector2& velocity, bool isPlayer, float frequency,
                               float volume) {
  // A handle whose play found no free voice has entry -1 and is ignored here.
  if (!handle || handle->id == 0 || handle->entry < 0 || !handle->sound) return;
  if (!g_soundEnable) {
    // Stop and forget: a kept handle would steer a voice that the next
    // one-shot may take over, and the loop would never come back.
    handle->sound->StopEntry(handle->entry);
    // This erases the map element that handle points to, so handle must not be touched afterwards,
    // and callers must look it up again by id.
    if (handle->owner) handle->owner->StopLoopingSound(handle->id);
    return;
  }
  Sound3DParams params;
  params.position = position;
  params.velocity = velocity;
  params.minDistance = handle->minDistance;
  params.maxDistance = handle->maxDistance;
  params.disabled = isPlayer;
  handle->sound->SetEntryPlacement(handle->entry, params);
  // Replaces the factor chosen at the start, including its random part.
  handle->sound->entries[static_cast<std::size_t>(handle->entry)].frequencyFactor = frequency;
  handle->sound->SetEntryVolume(handle->entry, g_soundVolume * volume);
}

// ---------------------------------------------------------------------------
// GameSound

GameSound::GameSound() {
  std::string error;
  std::unique_ptr<platform::AudioBackend> backend = platform::AlAudioBackend::OpenDefault(&error);
  if (!backend) {
    // The one line that explains the silence; each load then reports its sound.
    const std::string line = "Sound disabled: " + error + ".\n";
    std::fputs(line.c_str(), stderr);
    SoundMessage(true, line);
  }
  // Runs with a null backend too; the manager then exists without a device, and its methods test
  // for that.
  Init(std::move(backend));
}

GameSound::GameSound(std::unique_ptr<platform::AudioBackend> backend) { Init(std::move(backend)); }

void GameSound::Init(std::unique_ptr<platform::AudioBackend> backend) {
  soundPlayed = false;
  device = std::move(backend);
  // The music only borrows the device. The destructor clears this pointer once the device is gone,
  // because the music member outlives the destructor's body.
  music.device = device.get();
}

GameSound::~GameSound() {
  // The music first, then the sounds, then the device; the member music
  // then finds nothing loaded.
  music.Stop();
  ReleaseSounds();
  device.reset();
  music.device = nullptr;
}

// Null both for an id out of range and for a slot with nothing loaded, so callers need a single
// test.
CSound* GameSound::GetSound(GameSoundId id) const {
  if (id < 0 || id >= kSoundSlotCount) return nullptr;
  return slots[static_cast<std::size_t>(id)].sound.get();
}

bool GameSound::LoadSound(GameSoundId id, unsigned flags, const std::string& name) {
  if (id < 0 || id >= kSoundSlotCount) return false;
  GameSoundSlot& slot = slots[static_cast<std::size_t>(id)];
  // A filled slot is kept and reported as success, even if the name or flags differ. ReleaseSounds
  // has to empty it before another sound can go in.
  if (slot.sound) return true;
  if (flags == 0) flags = SoundFlags_Default;
  const auto notFound = [&name] {
    SoundMessage(true, "Sound \"" + name + "\" not found.\n");
    return false;
  };
  if (!device || name.empty()) return notFound();

  // A local "<name>.wav" in the working folder comes before the built-in copy;
  // once it opens, the built-in copy is not tried even if it does not parse,
  // and a local file that cannot be used says why.
  const std::string localName = name + ".wav";
  const std::optional<std::string> localPath = FindLocalOverride(localName);
  std::vector<unsigned char> localBytes;
  platform::WaveData wave;
  bool parsed = false;
  const bool local = localPath && ReadWholeFile(*localPath, localBytes);
  // A local file that cannot be read is reported, but the load still goes on to the built-in copy.
  // One that was read but does not parse ends the load below.
  if (localPath && !local) SoundMessage(true, UnusableLocalFileLine(*localPath, "cannot be read"));
  if (local) {
    SoundMessage(false, "Loaded local sound \"" + *localPath + "\"");
    parsed = platform::ParseWave(localBytes, wave);
    if (!parsed) {
      SoundMessage(true, UnusableLocalFileLine(*localPath, LooksLikeWave(localBytes) ? "truncated or damaged"
                                                                                      : "not a WAV file"));
      return false;
    }
  } else {
    const std::span<const unsigned char> builtin = FindBuiltinResource(localName);
    if (builtin.empty()) return notFound();
    parsed = platform::ParseWave(builtin, wave);
  }
  // Only a built-in copy can fail here, since a local file that does not parse has already
  // returned.
  if (!parsed) return notFound();
  // A positional sound must be mono: a stereo voice ignores its position.
  if ((flags & SoundFlag_3D) && wave.channels != 1) {
    if (!local) return notFound();
    SoundMessage(true, UnusableLocalFileLine(*localPath, "positional sounds must be mono"));
    return false;
  }

  const int backendSound = device->CreateSound(wave, kSoundVoiceCount);
  if (!backendSound) return notFound();
  // From here the CSound owns the backend sound and deletes it in its destructor.
  slot.sound = std::make_unique<CSound>(device.get(), backendSound, wave.sampleRate, flags,
                                        wave.samples.size());
  slot.name = ConsoleCutUtf8(name, kSoundMaxNameLength);
  return true;
}

void GameSound::DeleteHandles() { handles.clear(); }

// Handles keep plain pointers to the CSound objects, so they have to go together with the slots.
void GameSound::ReleaseSounds() {
  for (GameSoundSlot& slot : slots) {
    slot.sound.reset();
    slot.name.clear();
  }
  DeleteHandles();
}

// Lets a new voice start at the current game speed instead of waiting for the next
// SetFrequencyScale.
float GameSound::CurrentTimeFactor() const {
  return g_enableSoundTimeScale ? GetTimeInfo().timeScale : 1.0f;
}

void GameSound::PlaySound(const GameObject* object, GameSoundId id, float volume, float frequency,
                          float randomness, int* handle) {
  if (!object) return;
  Vector2 position, velocity;
  bool isPlayer = false;
  PlacementOf(object, position, velocity, isPlayer);
  PlaySoundAt(position, id, volume, frequency, randomness, handle, velocity, isPlayer,
              g_soundDefaultDistanceMin, g_soundDefaultDistanceMax);
}

void GameSound::PlaySoundAt(const Vector2& position, GameSoundId id, float volume, float frequency,
                            float randomness, int* handle, const Vector2& velocity, bool isPlayer,
                            float minDistance, float maxDistance) {
  CSound* sound = GetSound(id);
  // On this return and on the distance cull below, *handle is not written and keeps the caller's
  // value.
  if (!g_soundEnable || !device || !sound) return;
  const SoundListenerInfo info = GetSoundListenerInfo();
  // Only one-shots are culled. A loop is started at any distance, because later updates can bring
  // it nearer. With a maxDistance of 300, a one-shot at 300 still plays and one at 301 does not.
  if (info.hasPlayer && !handle && (position - info.playerPosition).Length() > maxDistance) return;

  Sound3DParams params;
  params.position = position;
  params.velocity = velocity;
  params.minDistance = minDistance;
  params.maxDistance = maxDistance;
  params.disabled = isPlayer && info.hasPlayer;

  // Frequency 1 with randomness 0.1 gives a factor between 0.9 and 1.1; randomness 0 leaves the
  // frequency unchanged.
  const float frequencyFactor =
      frequency * TarvikMath::RandomBetween(1.0f - randomness, 1.0f + randomness);
  const float finalVolume = g_soundVolume * volume;
  const float t = CurrentTimeFactor();
  soundPlayed = true;

  if (handle) {
    const int newId = nextHandleId++;
    // References into an unordered_map survive later insertions, so a pointer from FindHandle
    // stays valid until its own handle is erased.
    GameSoundHandle& h = handles[newId];
    h.id = newId;
    h.owner = this;
    h.sound = sound;
    h.entry = -1;
    // The result is ignored because the entry tells the same: if no voice was free, the handle
    // exists with entry -1 and its id is still handed out.
    sound->Play3D(params, true, finalVolume, frequencyFactor, &h.entry);
    sound->ScaleFrequency(t);
    h.minDistance = minDistance;
    h.maxDistance = maxDistance;
    *handle = newId;
  } else {
    sound->Play3D(params, false, finalVolume, frequencyFactor, nullptr);
    // Re-pitches all playing voices of this sound, not just the new one; each uses its own stored
    // factor.
    sound->ScaleFrequency(t);
  }
}

// Uses the fixed heartbeat slot and takes no position, so neither the listener nor distance
// culling plays a part.
void GameSound::PlaySound2D(float volume, float frequency, float randomness) {
  CSound* sound = GetSound(kHeartbeatSoundId);
  if (!g_soundEnable || !device || !sound) return;
  const float frequencyFactor =
      frequency * TarvikMath::RandomBetween(1.0f - randomness, 1.0f + randomness);
  sound->Play(g_soundVolume * volume, frequencyFactor);
  sound->ScaleFrequency(CurrentTimeFactor());
  soundPlayed = true;
}

void GameSound::Update() {
  // The music is updated before the tests below, so it runs even if no sound has been played yet.
  music.Update();
  if (!device || !soundPlayed) return;
  const SoundListenerInfo info = GetSoundListenerInfo();
  // The listener needs a position from the player and an angle from the camera. If either is
  // absent, its last placement stays.
  if (!info.hasPlayer || !info.hasCamera) return;
  platform::ListenerPlacement l;
  l.x = info.playerInterpolatedPosition.x;
  l.y = info.playerInterpolatedPosition.y;
  l.vx = info.playerVelocity.x;
  l.vy = info.playerVelocity.y;
  const Vector2 up = SoundListenerUp(info.cameraAngle);
  l.upX = up.x;
  l.upY = up.y;
  // With the default distance factor of 2, the speed of sound set below is 343.3 / 2 = 171.65
  // world units per second.
  l.dopplerFactor = g_soundDopplerFactor;
  // Metres per world unit as a speed of sound in world units per second; the
  // backend keeps its previous value for a factor <= 0 or not finite.
  l.speedOfSound = 343.3f / g_soundDopplerDistanceFactor;
  device->SetListener(l);
}

void GameSound::SetFrequencyScale(float scale) {
  // The music follows the blended time scale always, also while paused.
  music.timeFactor = scale;
  if (!device || !soundPlayed) return;
  if (!g_enableSoundTimeScale) scale = 1.0f;
  // Must follow the line above, so that a pause still slows the voices when time scaling is
  // switched off.
  if (GetTimeInfo().paused) scale = 0.0f;
  for (GameSoundSlot& slot : slots) {
    if (slot.sound) slot.sound->ScaleFrequency(scale);
  }
}

// Silences every voice but keeps the sounds loaded, unlike ReleaseSounds, and leaves the music
// alone. The handles are dropped so that old ids cannot steer voices taken by later plays.
void GameSound::StopAllSounds() {
  if (!device || !soundPlayed) return;
  for (GameSoundSlot& slot : slots) {
    if (!slot.sound) continue;
    slot.sound->Stop();
    slot.sound->Reset();
  }
  DeleteHandles();
}

// The id is taken by value because UpdateAt passes the one stored in the very element that is
// erased here.
void GameSound::StopLoopingSound(int id) {
  if (id == 0) return;
  auto it = handles.find(id);
  if (it == handles.end()) return;
  // The voice is stopped before the handle goes; once erased, nothing would hold its index and the
  // loop would play on.
  if (it->second.sound && it->second.entry >= 0) it->second.sound->StopEntry(it->second.entry);
  handles.erase(it);
}

GameSoundHandle* GameSound::FindHandle(int id) {
  if (id == 0) return nullptr;
  auto it = handles.find(id);
  return it == handles.end() ? nullptr : &it->second;
}
