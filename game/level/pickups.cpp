/*
 * Runs the collectable objects: each pickup carries an integer kind, polls its distance to the
 * global player in Update, hands the kind to GamePlayer::GiveUpgrade and then calls its own
 * OnPickedUp, which plays a sound and kills it. The physics shapes are sensors, so collection
 * rests on Update and not on contacts. Spawners create small pickups from what the player lacks
 * and remember their handles, holding back the next batch while one of them lives. The type-info
 * statics near the top tie the record types to the Create functions, and one file-wide time stamp
 * limits the sounds of all small pickups together.
 */
#include "game/level/pickups.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "game/scan_int.h"

namespace {

const char* SmallPickupHelp() { return "Kind: 0 energy +10, 8 energy +20, 1 missiles +2."; }
const char* ItemPickupHelp() {
  return "Kind: 2 energy tank, 3 missile tank, 4 long shot, 5 mining laser, 6 jump boosters, "
         "7 bounce shot. Give the record a handle: with handle 0 a collected item comes back "
         "whenever its patch is activated again.";
}
const char* SpawnerHelp() { return "0: small spawner, anything else: big spawner. Size x is the radius."; }

ObjectTypeInfo s_smallPickupType("SmallPickup", type_ids::kSmallPickup, texture_ids::kSmoke, Color(0.7f, 0, 1, 1),
                                 &SmallPickup::Create, nullptr, &SmallPickupHelp);
ObjectTypeInfo s_itemPickupType("ItemPickup", type_ids::kItemPickup, texture_ids::kEnergyTank, Color(1, 1, 1, 1),
                                &ItemPickup::Create, nullptr, &ItemPickupHelp);
ObjectTypeInfo s_spawnerType("PickupSpawner", type_ids::kPickupSpawner, texture_ids::kSmoke, Color(0.7f, 0, 1, 0.5f),
                             &PickupSpawner::Create, nullptr, &SpawnerHelp);

// These numbers are passed unchanged to GiveUpgrade and are also read from record text, so they
// cannot be renumbered here alone.
constexpr int kKindEnergy = 0;
constexpr int kKindMissiles = 1;
constexpr int kKindBigEnergy = 8;

constexpr float kPickupRadius = 6.0f;
constexpr float kPickupRestitution = 0.9f;
constexpr float kPickupDamping = 3.0f;
// Squared collection distances: 7 units for small pickups, 13 for items.
constexpr float kSmallCollectDistanceSq = 49.0f;
constexpr float kItemCollectDistanceSq = 169.0f;
constexpr float kAttractDistance = 80.0f;
constexpr float kAttractAcceleration = 250.0f;
constexpr float kMaxPickupSpeed = 120.0f;
constexpr float kPickupLifetime = 8.0f;
constexpr float kPickupDelay = 0.5f;
// Pickup sounds closer together than this are dropped (three pickups taken
// in one step make one sound).
constexpr float kSoundInterval = 0.2f;
constexpr float kSpawnInterval = 2.0f;
// Both item pulses run at 7 rad/s.
constexpr float kPulseRate = 7.0f;

// Game-clock stamp of the last pickup sound; unset reads as long ago.
int s_lastPickupSoundTime = GameTimer::NOT_SET;

// The contact-refusing sensor circle both pickups float on.
ShapeDef PickupCircle() {
  ShapeDef def;
  def.SetAsCircle(kPickupRadius);
  def.density = g_defaultDensity;
  def.friction = g_defaultFriction;
  def.restitution = kPickupRestitution;
  def.isSensor = true;
  return def;
}

// The glow every pickup and spawner emitter shares: life 1.5, fade-in 0.2,
// speed 0.2, spin 1, a puff every 0.3 s for ever within 0.2 of the centre,
// randomness 1 on speed and 0.3 on the rest, every direction, local and
// additive.
ParticleSystemDef Glow(int texture, const Color& startA, const Color& startB, const Color& endA,
                       const Color& endB, float size) {
  return ParticleSystemDef({
      .textureId = texture,
      .startColorA = startA, .startColorB = startB,
      .endColorA = endA, .endColorB = endB,
      .particleLifetime = 1.5f, .particleLifetimeRandomness = 0.3f, .fadeInFraction = 0.2f,
      .startSize = size, .startSizeRandomness = 0.3f, .endSize = size, .endSizeRandomness = 0.3f,
      .speed = 0.2f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.3f,
      .emitInterval = 0.3f, .spawnRadius = 0.2f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Local | ParticleFlag_Additive,
  });
}

// The white core puff: as the glow, shorter-lived and slower.
ParticleSystemDef WhiteCore(float size) {
  // Both colour pairs are equal, so anything picked between A and B is the same white; only alpha
  // changes, from 0.5 to 0.
  ParticleSystemDef def = Glow(texture_ids::kSmoke, Color(1, 1, 1, 0.5f), Color(1, 1, 1, 0.5f), Color(1, 1, 1, 0),
                               Color(1, 1, 1, 0), size);
  def.particleLifetime = 0.5f;
  def.speed = 0.1f;
  return def;
}

// The emitter sits at its parent's origin as a child. The callers here drop the returned pointer,
// so nothing in this file deletes it.
GameParticleEmitter* AddEmitter(const ParticleSystemDef& def, GameObject* parent, int renderGroup) {
  GameParticleEmitter* e = new GameParticleEmitter(def, parent, XForm2());
  e->SetRenderGroup(renderGroup);
  return e;
}

// The global player when the pickup rules may run: it exists and its
// energy fraction is defined.
GamePlayer* ActivePlayer() {
  GamePlayer* p = g_player;
  // Written as a negation so that a NaN maximum is refused along with zero and negatives; the
  // spawner divides by maxHealth relying on this.
  if (!p || !(p->maxHealth > 0.0f)) return nullptr;
  return p;
}

float RunSeconds() {
  const GameControl* control = GetGameControl();
  // Without a game control the time stays 0, which holds the item icon's glow at (1 + sin 0) / 2 =
  // 0.5.
  return control ? control->GetRunTime() : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------- small pickup

GameObject* SmallPickup::Create(const GameObjectStub& stub) { return new SmallPickup(stub); }

// Init chooses emitters and light by kind, so kind is set in the initialiser list, before the
// constructor body runs.
SmallPickup::SmallPickup(const GameObjectStub& stub) : GameItem(stub), kind(ScanInt(stub)) { Init(); }

SmallPickup::SmallPickup(const XForm2& at, int kind_) : GameItem(at), kind(kind_) { Init(); }

void SmallPickup::ResetSoundLimiter() { s_lastPickupSoundTime = GameTimer::NOT_SET; }

void SmallPickup::Init() {
  SetHasGravity(false);
  spawnTime = GameTimer::NOT_SET;
  // Only a pickup without a parent gets a body and sensor of its own; CanBePickedUp refuses a
  // parented one as well.
  if (!parent) {
    CreatePhysicsBody(localXForm);
    AddPhysicsShape(PickupCircle());
  }
  SetHasGravity(false);
  // This stamp starts both the 0.5 s collection delay and the 8 s lifetime.
  spawnTime = GameTimer::gameTime;
  SetLinearDamping(kPickupDamping);

  if (kind == kKindEnergy || kind == kKindBigEnergy) {
    // Kind 8 doubles the puffs: the glow goes from 4.5 to 9 and the white core from 2.5 to 5.
    const float s = kind == kKindEnergy ? 1.0f : 2.0f;
    new GameLight(XForm2(), this, Color(1, 0, 1, 0.8f), kind == kKindEnergy ? 8.0f : 15.0f, false);
    AddEmitter(Glow(texture_ids::kSmoke, Color(0.1f, 0.1f, 1, 0.5f), Color(1, 0.1f, 0.1f, 0.5f),
                    Color(0.1f, 0.1f, 1, 0), Color(1, 0.1f, 0.1f, 0), 4.5f * s),
               this, 1);
    AddEmitter(WhiteCore(2.5f * s), this, 1);
  } else {
    // Every kind but 0 and 8 lands here. A record with 5 gets this glow too, but neither the
    // missile quad nor a sound, since both ask for kind 1.
    AddEmitter(ParticleSystemDef({
        .textureId = texture_ids::kCircle,
        .startColorA = Color(1, 0.1f, 0.1f, 0.5f), .startColorB = Color(1, 1, 0.1f, 0.5f),
        .endColorA = Color(1, 0.1f, 0.1f, 0), .endColorB = Color(1, 1, 0.1f, 0),
        .particleLifetime = 1.5f, .particleLifetimeRandomness = 0.3f, .fadeInFraction = 0.2f,
        .startSize = 2.0f, .startSizeRandomness = 0.3f, .endSize = 7.5f, .endSizeRandomness = 0.3f,
        .speed = 0.2f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.3f,
        .emitInterval = 0.3f, .spawnRadius = 0.2f,
        .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
        .flags = ParticleFlag_Local | ParticleFlag_Additive,
    }),
               this, 1);
    new GameLight(XForm2(), this, Color(1, 0.5f, 0, 0.8f), 8.0f, false);
  }
}

bool SmallPickup::CanBePickedUp() const {
  return SecondsSince(spawnTime) > kPickupDelay && !IsDestroyed() && !parent;
}

void SmallPickup::OnPickedUp(GameObject* collector) {
  if (!collector || !collector->IsPlayer()) return;
  // An unset stamp is long ago, and so is one from a clock that was reset.
  const float sinceSound = SecondsSince(s_lastPickupSoundTime);
  const bool play = s_lastPickupSoundTime == GameTimer::NOT_SET || sinceSound > kSoundInterval || sinceSound < 0.0f;
  if (play) {
    // The stamp moves even when there is no sound system or the kind has no sound.
    s_lastPickupSoundTime = GameTimer::gameTime;
    if (g_sound) {
      if (kind == kKindEnergy) {
        g_sound->PlaySound(collector, sound_ids::kPickupItemSound, 1.0f, 1.0f, g_soundDefaultFrequencyRandomness);
      } else if (kind == kKindBigEnergy) {
        g_sound->PlaySound(collector, sound_ids::kPickupItemSound, 1.0f, 0.8f, g_soundDefaultFrequencyRandomness);
      } else if (kind == kKindMissiles) {
        g_sound->PlaySound(collector, sound_ids::kPickupMissileSound, 1.0f, 1.0f);
      }
    }
  }
  Kill();
}

void SmallPickup::Update() {
  GamePlayer* p = ActivePlayer();
  // Returning here skips the lifetime test too, so a pickup can outlast its 8 s while the player
  // is dead or absent; it then expires on the first step that finds a living player out of range.
  if (!p || p->health <= 0.0f) return;
  const Vector2 toPlayer = p->GetPosWorld() - GetPosWorld();
  if (CanBePickedUp() && toPlayer.LengthSquared() < kSmallCollectDistanceSq) {
    GamePlayer::GiveUpgrade(kind);
    OnPickedUp(p);
    // OnPickedUp has normally killed the pickup by now, and a dead one must not be pushed or
    // killed again below.
    if (IsDestroyed()) return;
  }
  const float d = toPlayer.Length();
  const bool attracted = d < kAttractDistance;
  if (attracted && d > 0.0f) {
    // Dividing by d turns toPlayer into a unit vector, hence the d > 0 test above. The pull falls
    // linearly with distance: 187.5 at 20 units, 125 at 40 and 0 at 80.
    ApplyAcceleration(toPlayer * (kAttractAcceleration * TarvikMath::Saturate(1.0f - d / kAttractDistance) / d));
  }
  CapSpeed(kMaxPickupSpeed);
  // Age alone does not remove a pickup within 80 units; one older than 8 s goes in the step that
  // finds the player beyond that range.
  if (!attracted && SecondsSince(spawnTime) > kPickupLifetime) Kill();
}

void SmallPickup::Render() {
  if (kind != kKindMissiles || !g_render) return;
  // Only the interpolated position is used. The angle is a fixed quarter turn, so a spinning body
  // does not turn the picture.
  const XForm2 xf(GetInterpolatedXForm().GetPosition(), TarvikMath::PI / 2.0f);
  const bool emissive = gRenderPass == RenderPass::Emissive;
  if (emissive) g_render->BeginEmissive();
  g_render->DrawQuad(xf, Vector2(7, 7), Color(1, 1, 1, 1), texture_ids::kMissile, true);
  if (emissive) g_render->EndEmissive();
}

// ---------------------------------------------------------------- item pickup

GameObject* ItemPickup::Create(const GameObjectStub& stub) { return new ItemPickup(stub); }

ItemPickup::ItemPickup(const GameObjectStub& stub) : GameItem(stub) {
  SetHasGravity(false);
  kind = ScanInt(stub);
  if (!parent) {
    // The record's angle is dropped in favour of 0, so the item starts upright however it was
    // placed.
    CreatePhysicsBody(XForm2(stub.x, stub.y, 0.0f));
    AddPhysicsShape(PickupCircle());
  }
  SetRenderGroup(-1);
  SetLinearDamping(kPickupDamping);
  // The light is a child of the item, and its pointer is kept because Update rewrites its colour
  // each step.
  light = new GameLight(XForm2(), this, Color(1, 1, 1, 1), 100.0f, true);
  light->overbright = 10.0f;
  light->gel = texture_ids::kLightGel2;
}

int ItemPickup::GetIconTexture(int kind) {
  // The icon numbers do not follow the order of the kinds (2 gives 47, 3 gives 46), so an offset
  // cannot replace the cases.
  switch (kind) {
    case 2: return 47;  // energyTank
    case 3: return 46;  // missilePod
    case 4: return 49;  // longShot
    case 5: return 50;  // digGun
    case 6: return 48;  // boostBoots
    case 7: return 51;  // bounceShot
    default: return texture_ids::kCircle;
  }
}

// There is no age test as for small pickups: an item can be taken from its first update.
bool ItemPickup::CanBePickedUp() const { return !IsDestroyed() && !parent; }

void ItemPickup::OnPickedUp(GameObject* collector) {
  if (!collector || !collector->IsPlayer()) return;
  if (g_sound) g_sound->PlaySound(collector, sound_ids::kPowerup, 1.0f, 1.0f, 0.0f);
  // The entry is made only on collection; an item that dies in another way is not recorded here.
  if (g_terrain) g_terrain->AddRemovedObject(handle);
  Kill();
}

void ItemPickup::Update() {
  const float t = static_cast<float>(GameTimer::gameTime) / 1000.0f;
  // Alpha swings between 0.7 and 1.0, with 0.85 in the middle. This comes before the player
  // checks, so the light keeps pulsing while the player is dead.
  if (light) light->color = Color(1, 1, 1, 0.7f + 0.3f * (0.5f * std::sin(kPulseRate * t) + 0.5f));
  GamePlayer* p = ActivePlayer();
  if (!p || p->health <= 0.0f || !CanBePickedUp()) return;
  if ((p->GetPosWorld() - GetPosWorld()).LengthSquared() < kItemCollectDistanceSq) {
    GamePlayer::GiveUpgrade(kind);
    OnPickedUp(p);
  }
}

void ItemPickup::Render() {
  if (gRenderPass == RenderPass::Shadow || !g_render) return;
  const XForm2 xf = GetInterpolatedXForm();
  const int icon = GetIconTexture(kind);
  g_render->DrawQuad(xf, Vector2(10, 10), Color(1, 1, 1, 1), icon, true);
  // Runs from 0 to 1, the share of the icon added on top of the plain one. It follows the run time
  // while the light in Update follows the game clock, so the two pulses need not be in phase.
  const float glow = (1.0f + std::sin(kPulseRate * RunSeconds())) / 2.0f;
  g_render->BeginEmissive();
  g_render->SetAdditiveBlend();
  g_render->DrawQuad(xf, Vector2(10, 10), Color(1, 1, 1, glow), icon, true);
  g_render->SetNormalBlend();
  g_render->EndEmissive();
}

// ---------------------------------------------------------------- spawner

GameObject* PickupSpawner::Create(const GameObjectStub& stub) { return new PickupSpawner(stub); }

PickupSpawner::PickupSpawner(const GameObjectStub& stub) : GameObject(stub) {
  CreatePhysicsBody(localXForm);
  kind = ScanInt(stub);
  radius = std::fabs(stub.sx);
  // Without a body, or while the physics is locked, the sensor is skipped and the spawner works on
  // without it, because Update never asks for the shape.
  if (body && g_physics && !g_physics->IsLocked()) {
    ShapeDef def;
    def.SetAsCircle(radius);
    def.density = 0.0f;
    def.friction = g_defaultFriction;
    def.restitution = g_defaultRestitution;
    def.isSensor = true;
    g_physics->CreateShape(body, def);
  }
  const float r = radius;
  if (kind == 1) {
    AddEmitter(Glow(texture_ids::kCircle, Color(1, 0.1f, 0.1f, 0.3f), Color(1, 1, 0.1f, 0.3f), Color(1, 0.1f, 0.1f, 0),
                    Color(1, 1, 0.1f, 0), 0.5f * r),
               this, 3);
    AddEmitter(Glow(texture_ids::kSmoke, Color(0.1f, 0.1f, 1, 0.4f), Color(1, 0.1f, 0.1f, 0.4f),
                    Color(0.1f, 0.1f, 1, 0), Color(1, 0.1f, 0.1f, 0), r),
               this, 3);
  } else {
    AddEmitter(Glow(texture_ids::kSmoke, Color(0.1f, 0.1f, 1, 0.5f), Color(1, 0.1f, 0.1f, 0.5f),
                    Color(0.1f, 0.1f, 1, 0), Color(1, 0.1f, 0.1f, 0), r),
               this, 3);
    AddEmitter(WhiteCore(0.5f * r), this, 3);
  }
  SetRenderGroup(2);
  // Counting from creation means the first batch comes a little over 2 s after the spawner
  // appears.
  lastSpawnTime = GameTimer::gameTime;
  new GameLight(XForm2(), this, Color(1, 0, 1, 1), 100.0f, true);
}

void PickupSpawner::Update() {
  GamePlayer* p = ActivePlayer();
  if (!p) return;
  // One living pickup holds back the whole batch. Slots are not cleared, so a handle may be stale:
  // a deleted pickup is simply not found, and one destroyed but not yet purged is caught by
  // IsDestroyed.
  for (int h : pickupHandles) {
    if (h == 0) continue;
    const GameObject* o = g_objectGroup.GetObjectFromHandle(h);
    if (o && !o->IsDestroyed()) return;
  }
  // The 2 s run from the last stamp, not from the collection: a pickup taken 3 s after it appeared
  // can be replaced on the spawner's next update.
  if (SecondsSince(lastSpawnTime) <= kSpawnInterval) return;
  // Stamped before the needs are known, so with nothing to give the next look is another 2 s away.
  lastSpawnTime = GameTimer::gameTime;

  const bool lowEnergy = p->health / p->maxHealth < 1.0f;
  const bool missilesShort = p->missiles < p->maxMissiles;
  auto spawn = [this](int slot, int pickupKind) {
    // Only the handle is kept, since the pickup may expire or be collected at any time and a
    // pointer would then dangle.
    pickupHandles[slot] = (new SmallPickup(GetXFormWorld(), pickupKind))->GetHandle();
  };
  if (kind == 0) {
    if (lowEnergy) {
      // With both short, the low random bit picks missiles or energy. With full missiles the short
      // circuit draws no random number.
      spawn(0, missilesShort && (TarvikMath::NextRandom() & 1u) == 0 ? kKindMissiles : kKindEnergy);
    } else if (missilesShort) {
      spawn(0, kKindMissiles);
    }
  } else {
    // Slot 0 is for energy, 1 and 2 for missiles. A player short of both gets all three at once,
    // and all must be gone before the next batch.
    if (lowEnergy) spawn(0, kKindBigEnergy);
    if (missilesShort) {
      spawn(1, kKindMissiles);
      spawn(2, kKindMissiles);
    }
  }
}
