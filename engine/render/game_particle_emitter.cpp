/*
 * Simulates and draws particles whose records come from one fixed pool shared by all emitters.
 * Each emitter links its records by index from oldest to youngest, and trails are drawn in that
 * order. Update spawns, ages and moves particles in fixed steps; rendering goes back from the last
 * step by the interpolation lag and caches the drawn values once per frame for all passes.
 * InitParticlePool must run before the first spawn, because the free ring starts empty and spawns
 * without a free record are dropped.
 */
#include "engine/render/game_particle_emitter.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_timer.h"
#include "engine/core/profiler.h"
#include "engine/render/game_render.h"

// Switching this off blocks new spawns and makes each emitter release its particles at its next
// Update.
bool g_particleEnable = true;
// At 0 or below the test is off. Above 0, an emitter that fails the on-screen test with this
// radius spawns nothing, while its existing particles go on.
float g_particleStopRadius = 0.0f;
float g_particleShadowRenderAlpha = 0.1f;

static ConsoleVariable s_particleEnableVar("particleEnable", g_particleEnable);
static ConsoleVariable s_particleStopRadiusVar("particleStopRadius", g_particleStopRadius);
static ConsoleVariable s_particleShadowRenderAlphaVar("particleShadowRenderAlpha", g_particleShadowRenderAlpha);

namespace {

// The square root of 2, the ratio of a square's half diagonal to its half side, so the culling
// circle covers a sprite at any rotation.
constexpr float kCullRadiusScale = 1.4142135f;

// The pool and its free list: a ring of record indices, taken from the front
// and returned to the back.
std::array<GameParticle, GameParticleEmitter::kParticlePoolSize> s_pool;
// The free records are the s_freeCount entries starting at s_freeFront, wrapping round at the pool
// size.
std::array<int, GameParticleEmitter::kParticlePoolSize> s_freeRing;
int s_freeFront = 0;
int s_freeCount = 0;
int s_liveEmitters = 0;

GameParticleEmitter::OnScreenTest s_onScreen = CameraOnScreen;

// Returns -1 when the pool is used up; the same value marks the end of a particle list.
int TakeRecord() {
  if (s_freeCount <= 0) return -1;
  const int index = s_freeRing[s_freeFront];
  s_freeFront = (s_freeFront + 1) % GameParticleEmitter::kParticlePoolSize;
  --s_freeCount;
  return index;
}

void ReturnRecord(int index) {
  // A full ring has no slot left, and writing on would overwrite the front entry.
  if (s_freeCount >= GameParticleEmitter::kParticlePoolSize) return;
  s_freeRing[(s_freeFront + s_freeCount) % GameParticleEmitter::kParticlePoolSize] = index;
  ++s_freeCount;
}

// v x (1 + r x (2u - 1)).
float Spread(float value, float randomness) {
  return value * (1.0f + randomness * (2.0f * TarvikMath::NextRandomUnit() - 1.0f));
}

// The extra step is needed because drawing looks back in time: a particle just past its lifetime
// can still be within it at the interpolated moment.
bool IsAlive(const GameParticle& p) { return p.age < p.lifetime + kFixedStep; }

// A channel as a byte: 1 or more is 255, 0 or less (and NaN) is 0.
uint32_t ChannelToByte(float c) {
  if (c >= 1.0f) return 255u;
  if (!(c > 0.0f)) return 0u;
  return static_cast<uint32_t>(c * 255.0f + 0.5f);
}

uint32_t ToArgb(const Color& c) {
  return (ChannelToByte(c.a) << 24) | (ChannelToByte(c.r) << 16) | (ChannelToByte(c.g) << 8) | ChannelToByte(c.b);
}

Color WithAlphaScale(Color c, float scale) {
  c.a *= scale;
  return c;
}

Vector2 CameraStepMotion() { return g_camera ? g_camera->GetXFormDelta().GetPosition() : Vector2(); }

}  // namespace

// ---------------------------------------------------------------- definitions

ParticleSystemDef::ParticleSystemDef(int textureId_, const Color& startColorA_, const Color& startColorB_,
                                     const Color& endColorA_, const Color& endColorB_, float particleLifetime_,
                                     float fadeInFraction_, float startSize_, float endSize_, float speed_,
                                     float spin_, float emitInterval_, float emitterLifetime_, float spawnRadius_,
                                     float speedRandomness_, float spinRandomness_, float startSizeRandomness_,
                                     float endSizeRandomness_, float particleLifetimeRandomness_,
                                     float emitAngleSpread_, float particleAngleSpread_, int flags_,
                                     float gravityScale_)
    : ParticleSystemFields{.textureId = textureId_,
                           .startColorA = startColorA_,
                           .startColorB = startColorB_,
                           .endColorA = endColorA_,
                           .endColorB = endColorB_,
                           .particleLifetime = particleLifetime_,
                           .particleLifetimeRandomness = particleLifetimeRandomness_,
                           .fadeInFraction = fadeInFraction_,
                           .startSize = startSize_,
                           .startSizeRandomness = startSizeRandomness_,
                           .endSize = endSize_,
                           .endSizeRandomness = endSizeRandomness_,
                           .speed = speed_,
                           .speedRandomness = speedRandomness_,
                           .spin = spin_,
                           .spinRandomness = spinRandomness_,
                           .gravityScale = gravityScale_,
                           .emitInterval = emitInterval_,
                           .emitterLifetime = emitterLifetime_,
                           .spawnRadius = spawnRadius_,
                           .particleAngleSpread = particleAngleSpread_,
                           .emitAngleSpread = emitAngleSpread_,
                           .flags = flags_} {}

ParticleSystemDef ParticleSystemDef::Simple(int textureId, const Color& startColorA, const Color& startColorB,
                                            const Color& endColorA, const Color& endColorB, float particleLifetime,
                                            float fadeInFraction, float startSize, float endSize, float speed,
                                            float spin, float emitInterval, float emitterLifetime, float spawnRadius,
                                            float r, float emitAngleSpread, float particleAngleSpread, int flags,
                                            float gravityScale) {
  // The 1.0f is the speed randomness, so speeds spread from 0 to twice the given value; r goes to
  // spin, both sizes and lifetime.
  return ParticleSystemDef(textureId, startColorA, startColorB, endColorA, endColorB, particleLifetime,
                           fadeInFraction, startSize, endSize, speed, spin, emitInterval, emitterLifetime,
                           spawnRadius, 1.0f, r, r, r, r, emitAngleSpread, particleAngleSpread, flags, gravityScale);
}

ParticleSystemDef ParticleSystemDef::Trail(const Color& startColorA, const Color& startColorB,
                                           const Color& endColorA, const Color& endColorB, float startSize,
                                           float endSize, float particleLifetime, float speed, float emitInterval,
                                           float emitterLifetime, int flags, float gravityScale, float r) {
  // The lifetime randomness is 0, so points expire in the order they were spawned and the trail
  // shortens from its old end. An angle spread of PI sends them off in any direction.
  return ParticleSystemDef(0, startColorA, startColorB, endColorA, endColorB, particleLifetime, 0.0f, startSize,
                           endSize, speed, 0.0f, emitInterval, emitterLifetime, 0.0f, 1.0f, r, r, r, 0.0f,
                           TarvikMath::PI, 0.0f, flags | ParticleFlag_StripTrail, gravityScale);
}

// ---------------------------------------------------------------- pool

void GameParticleEmitter::InitParticlePool() {
  // Emitters' own lists are not touched, so this must run while no emitter holds particles; their
  // indices would otherwise name records that are free again.
  for (int i = 0; i < kParticlePoolSize; ++i) {
    s_pool[i] = GameParticle();
    s_freeRing[i] = i;
  }
  s_freeFront = 0;
  s_freeCount = kParticlePoolSize;
}

int GameParticleEmitter::GetLiveEmitterCount() { return s_liveEmitters; }
int GameParticleEmitter::GetFreeParticleCount() { return s_freeCount; }

void GameParticleEmitter::SetOnScreenTest(OnScreenTest test) { s_onScreen = test ? test : CameraOnScreen; }

std::vector<const GameParticle*> GameParticleEmitter::GetParticles() const {
  std::vector<const GameParticle*> out;
  out.reserve(static_cast<std::size_t>(particleCount));
  // The pointers lead into the pool, so a record may be released and reused by a later update.
  for (int i = firstParticle; i >= 0; i = s_pool[i].next) out.push_back(&s_pool[i]);
  return out;
}

void GameParticleEmitter::ReleaseParticle(int index) {
  GameParticle& p = s_pool[index];
  // A missing neighbour means the record is an end of the list, and the emitter's own end index
  // moves instead. The links are cleared below, so a caller walking the list must read next
  // beforehand.
  if (p.prev >= 0) {
    s_pool[p.prev].next = p.next;
  } else {
    firstParticle = p.next;
  }
  if (p.next >= 0) {
    s_pool[p.next].prev = p.prev;
  } else {
    lastParticle = p.prev;
  }
  p.prev = p.next = -1;
  p.def = nullptr;
  --particleCount;
  ReturnRecord(index);
}

void GameParticleEmitter::ReleaseAllParticles() {
  while (firstParticle >= 0) ReleaseParticle(firstParticle);
}

// ---------------------------------------------------------------- emitter

GameParticleEmitter::GameParticleEmitter(const ParticleSystemDef& def_, GameObject* parent, const XForm2& xform)
    : GameObject(xform, parent), startTime(GameTimer::gameTime), def(def_) {
  MarkAsParticleEmitter();
  renderGroup = (def.flags & ParticleFlag_Additive) ? -1 : -2;
  ++s_liveEmitters;
  // A trail needs two points before it draws. The younger one becomes the head that PinTrailHead
  // holds at the emitter, and setting the clock back one interval delays the first regular point
  // accordingly.
  if (IsTrail() && def.emitInterval > 0.0f) {
    const XForm2 at = (def.flags & ParticleFlag_Local) ? XForm2() : worldXForm;
    SpawnParticle(at, 0.0f);
    SpawnParticle(at, 0.0f);
    emissionTime -= def.emitInterval;
  }
}

GameParticleEmitter::~GameParticleEmitter() {
  // The pool outlives the emitter, so records not returned here would be lost to the others.
  ReleaseAllParticles();
  --s_liveEmitters;
}

void GameParticleEmitter::Kill() {
  // Any lifetime that could not expire (0, negative, NaN) or that is too long
  // to set back on the millisecond clock becomes a tiny one.
  if (!(def.emitterLifetime > 0.0f) || def.emitterLifetime > 1.0e6f) def.emitterLifetime = 0.0001f;
  // A lifetime of 2 seconds moves the start back by 3000 ms, so the emitter counts as expired at
  // once. It is not destroyed here: Update does that when its last particle is gone. The
  // arithmetic is 64-bit so that the subtraction cannot overflow before the clamp.
  const int64_t back = static_cast<int64_t>((def.emitterLifetime + 1.0f) * 1000.0f);
  const int64_t start = static_cast<int64_t>(startTime == GameTimer::NOT_SET ? GameTimer::gameTime : startTime);
  const int64_t moved = start - back;
  startTime = moved < INT_MIN ? INT_MIN : static_cast<int>(moved);
}

bool GameParticleEmitter::HasExpired() const {
  // A lifetime of 0, below 0 or NaN means the emitter never expires; the negated comparison also
  // catches NaN.
  if (!(def.emitterLifetime > 0.0f) || startTime == GameTimer::NOT_SET) return false;
  // Double keeps the millisecond count exact; a float would start rounding above 16,777,216 ms,
  // about 4.7 hours.
  const double elapsed = (static_cast<double>(GameTimer::gameTime) - static_cast<double>(startTime)) / 1000.0 +
                         static_cast<double>(GameTimer::timeSinceStep);
  return elapsed >= static_cast<double>(def.emitterLifetime);
}

void GameParticleEmitter::SpawnParticle(const XForm2& at, float ageOffset) {
  if (!g_particleEnable) return;
  if (g_particleStopRadius > 0.0f && !s_onScreen(worldXForm.GetPosition(), g_particleStopRadius)) return;

  // These draws happen whether or not a record is free.
  const Vector2 position = at.GetPosition() + TarvikMath::RandomVector(def.spawnRadius);
  const float angle = at.angle + TarvikMath::RandomBetween(-def.emitAngleSpread, def.emitAngleSpread);
  const float speed = Spread(def.speed, def.speedRandomness);
  float spin = Spread(def.spin, def.spinRandomness);
  if (!(def.flags & ParticleFlag_KeepSpinSign) && TarvikMath::RandomChance(2)) spin = -spin;

  const int index = TakeRecord();
  if (index < 0) return;

  GameParticle& p = s_pool[index];
  p.xform = XForm2(position, angle);
  // With no step motion yet, a record drawn before its first update appears exactly at its spawn
  // point.
  p.stepMotion = XForm2();
  p.velocity = Vector2::FromAngle(angle) * speed;
  p.spin = spin;
  p.age = ageOffset;
  p.lifetime = Spread(def.particleLifetime, def.particleLifetimeRandomness);
  // A negative size mirrors the sprite. Both sizes share the sign, since opposite signs would make
  // the particle shrink through zero on its way.
  float sign = 1.0f;
  if (!(def.flags & (ParticleFlag_LineTrail | ParticleFlag_StripTrail | ParticleFlag_KeepSizeSign)) &&
      TarvikMath::RandomChance(2)) {
    sign = -1.0f;
  }
  p.startSize = sign * Spread(def.startSize, def.startSizeRandomness);
  p.endSize = sign * Spread(def.endSize, def.endSizeRandomness);
  // Added after the velocity was set, so it turns only the sprite and not the direction of flight.
  p.xform.angle += TarvikMath::RandomBetween(-def.particleAngleSpread, def.particleAngleSpread);
  p.startColor = TarvikMath::RandomColor(def.startColorA, def.startColorB);
  const Color endColor = TarvikMath::RandomColor(def.endColorA, def.endColorB);
  p.colorChange = endColor - p.startColor;
  // The stamp matches no frame, so the first draw fills the cached values.
  p.frameStamp = -1;
  p.cachedVisible = false;
  p.def = &def;

  // Appending at the back keeps the list ordered by spawning, which the trail code relies on: the
  // first record is the old end, the last one the head.
  p.prev = lastParticle;
  p.next = -1;
  if (lastParticle >= 0) {
    s_pool[lastParticle].next = index;
  } else {
    firstParticle = index;
  }
  lastParticle = index;
  ++particleCount;
}

void GameParticleEmitter::Update() {
  if (!g_particleEnable) ReleaseAllParticles();

  const bool expired = HasExpired();
  // An expired emitter stops spawning but lives on until its remaining particles have run out.
  if (expired && particleCount == 0) {
    Destroy();
    return;
  }

  if (!expired && def.emitInterval > 0.0f) {
    const bool local = (def.flags & ParticleFlag_Local) != 0;
    const XForm2 delta = GetXFormDelta();
    emissionTime += kFixedStep;
    int spawns = 0;
    // A spawn is due whenever the clock reaches 0. Counted in steps, with an interval of 0.4 and a
    // clock of -0.1, the step raises it to 0.9; spawns then leave 0.5, 0.1 and -0.3, giving f of
    // 0.5, 0.1 and 0.
    while (emissionTime >= 0.0f) {
      if (spawns >= kMaxSpawnsPerStep) {
        // At the cap the backlog is dropped and a full interval is waited, so a tiny interval
        // cannot pile up debt from step to step.
        emissionTime = -def.emitInterval;
        break;
      }
      emissionTime -= def.emitInterval;
      const float f = TarvikMath::Saturate(emissionTime * kFixedStepsPerSecond);
      // Places the spawn f of a step back along the emitter's motion, so a fast emitter leaves
      // spaced particles instead of a clump. The same f becomes the starting age below.
      const XForm2 at = local ? XForm2()
                              : XForm2(worldXForm.x - f * delta.x, worldXForm.y - f * delta.y,
                                       worldXForm.angle - f * delta.angle);
      SpawnParticle(at, f / kFixedStepsPerSecond);
      ++spawns;
    }
  }

  UpdateParticles();
  // Pinning comes after the move, which would otherwise carry the head away from the emitter by
  // its own velocity.
  PinTrailHead(expired);
}

void GameParticleEmitter::UpdateParticles() {
  const bool trail = IsTrail();
  const bool cameraMotion = (def.flags & ParticleFlag_CameraMotion) != 0;
  const Vector2 cameraStep = cameraMotion ? CameraStepMotion() : Vector2();
  for (int index = firstParticle; index >= 0;) {
    GameParticle& p = s_pool[index];
    // Read before a possible release, which clears the record's links.
    const int next = p.next;
    if (!IsAlive(p)) {
      // A trail keeps its old end while the younger neighbour lives.
      const bool keep = trail && next >= 0 && IsAlive(s_pool[next]);
      // A kept point goes on ageing and moving; drawing clamps its age fraction to 1, so it holds
      // its end size and colour.
      if (!keep) {
        ReleaseParticle(index);
        index = next;
        continue;
      }
    }
    const XForm2 old = p.xform;
    p.age += kFixedStep;
    if (def.gravityScale != 0.0f) {
      // Local particles sample the gravity at their local position, unrotated.
      p.velocity += GamePhysics::GetGravity(p.xform.GetPosition()) * def.gravityScale * kFixedStep;
    }
    p.xform.x += p.velocity.x * kFixedStep;
    p.xform.y += p.velocity.y * kFixedStep;
    p.xform.angle += p.spin * kFixedStep;
    if (cameraMotion) {
      p.xform.x += cameraStep.x;
      p.xform.y += cameraStep.y;
    }
    // The whole displacement of this step, camera motion included. Drawing subtracts a fraction of
    // it to find the position between two steps.
    p.stepMotion = XForm2(p.xform.x - old.x, p.xform.y - old.y, TarvikMath::CapAngle(p.xform.angle - old.angle));
    index = next;
  }
}

void GameParticleEmitter::PinTrailHead(bool expired) {
  if (!IsTrail() || particleCount < 2) return;
  // After expiry the head is let go and moves like the other points. A detached emitter gets one
  // more pin, at the point where it was detached, and the flag is then cleared.
  if (expired && !detached) return;
  detached = false;
  GameParticle& head = s_pool[lastParticle];
  if (def.flags & ParticleFlag_Local) {
    // Local particles are stored relative to the emitter, so its own position is the origin.
    head.xform.SetPosition(Vector2());
    head.stepMotion = XForm2();
    return;
  }
  head.xform.SetPosition(worldXForm.GetPosition());
  head.stepMotion = GetXFormDelta();
  if (expired) {
    const Vector2 cameraStep = CameraStepMotion();
    head.xform.x += cameraStep.x;
    head.xform.y += cameraStep.y;
    head.stepMotion.x += cameraStep.x;
    head.stepMotion.y += cameraStep.y;
  }
}

// Runs whole steps only: time worth 2.5 steps gives two updates. It stops early if an update
// destroys the emitter. The loop does not advance the game clock itself.
void GameParticleEmitter::WarmUp(float seconds) {
  while (seconds >= kFixedStep && !IsDestroyed()) {
    Update();
    seconds -= kFixedStep;
  }
}

void GameParticleEmitter::DetachAt(const Vector2& point) {
  // Leaving the parent comes before the position is written, so that the point is not taken
  // relative to the parent.
  if (parent) parent->RemoveChild(this);
  Kill();
  localXForm.SetPosition(point);
  detached = true;
  if (lastParticle >= 0) {
    GameParticle& head = s_pool[lastParticle];
    const Vector2 move = point - head.xform.GetPosition();
    head.xform.SetPosition(point);
    // The jump is added to the step motion so that interpolation still starts from the old place.
    // A head at x 10 that moved by 2 came from 8; put at 13, its motion becomes 5, and 13 - 5 is 8
    // again.
    head.stepMotion.x += move.x;
    head.stepMotion.y += move.y;
  }
}

// ---------------------------------------------------------------- rendering

void GameParticleEmitter::Render() { RenderParticles(true); }

void GameParticleEmitter::RenderPass2() {
  // Passing false keeps even an additive emitter in normal blending here.
  if ((def.flags & ParticleFlag_Shadow) && g_particleShadowRenderAlpha > 0.0f) RenderParticles(false);
}

void GameParticleEmitter::RenderPass3() {
  if ((def.flags & ParticleFlag_Shadow2) && g_particleShadowRenderAlpha > 0.0f) RenderParticles(false);
}

void GameParticleEmitter::UpdateDrawingValues(GameParticle& p, const XForm2& emitterXForm, int frame) const {
  // The first pass of a frame does the work and later passes reuse the cached values.
  if (p.frameStamp == frame) return;
  p.frameStamp = frame;
  const float lag = GetControlHooks().GetFrameInterpolation();
  // The age is taken back by the same lag as the position. A lifetime of 0 gives 0 instead of a
  // division by zero.
  float t = p.lifetime != 0.0f ? (p.age - lag / kFixedStepsPerSecond) / p.lifetime : 0.0f;
  if (IsTrail()) {
    // Trail points are never hidden, since a missing one would break the line; their fraction is
    // clamped instead.
    t = TarvikMath::Saturate(t);
    if (std::isnan(t)) t = 0.0f;
  } else if (!(t >= 0.0f && t <= 1.0f)) {
    p.cachedVisible = false;
    return;
  }
  p.cachedVisible = true;
  XForm2 xf(p.xform.x - lag * p.stepMotion.x, p.xform.y - lag * p.stepMotion.y,
            p.xform.angle - lag * p.stepMotion.angle);
  // Composed after the interpolation, because both the position and its step motion are in the
  // emitter's space.
  if (def.flags & ParticleFlag_Local) xf = XForm2::Compose(xf, emitterXForm);
  p.cachedPosition = xf.GetPosition();
  p.cachedAngle = xf.angle;
  p.cachedSize = p.startSize + (p.endSize - p.startSize) * t;
  Color c = p.startColor + p.colorChange * t;
  // Alpha rises linearly from 0: with a fade-in fraction of 0.2, a particle at t 0.05 has a
  // quarter of its alpha.
  if (def.fadeInFraction > 0.0f && t < def.fadeInFraction) c.a *= t / def.fadeInFraction;
  p.cachedColor = c;
}

void GameParticleEmitter::RenderParticles(bool additiveAllowed) {
  if (!g_render || particleCount == 0) return;
  TARVIK_PROFILE_SCOPE("GameParticleEmitter::Render()", Color(1, 1, 1, 1), 6);

  const XForm2 emitterXForm = (def.flags & ParticleFlag_Local) ? GetInterpolatedXForm() : XForm2();
  const int frame = GetControlHooks().GetRenderFrameCount();
  // All values are filled before any drawing, because the strip trail reads the second point while
  // it is still at the first.
  for (int i = firstParticle; i >= 0; i = s_pool[i].next) UpdateDrawingValues(s_pool[i], emitterXForm, frame);

  const float alphaScale =
      static_cast<int>(gRenderPass) > static_cast<int>(RenderPass::Emissive) ? g_particleShadowRenderAlpha : 1.0f;
  const bool additive = additiveAllowed && (def.flags & ParticleFlag_Additive) != 0;

  if (!IsTrail()) {
    RenderSprites(additive, alphaScale);
    return;
  }
  if (particleCount < 2) return;
  // Lines and triangles already queued belong to the old blend mode, so they are flushed before
  // the mode changes.
  if (additive != g_render->batchAdditive) {
    g_render->FlushLines();
    g_render->FlushTriangles();
    g_render->batchAdditive = additive;
  }
  if (def.flags & ParticleFlag_LineTrail) {
    RenderLineTrail(alphaScale);
  } else {
    RenderStripTrail(alphaScale);
  }
}

void GameParticleEmitter::RenderSprites(bool additive, float alphaScale) {
  if (additive) {
    g_render->SetAdditiveBlend();
    g_render->BeginEmissive();
  }
  for (int i = firstParticle; i >= 0; i = s_pool[i].next) {
    const GameParticle& p = s_pool[i];
    if (!p.cachedVisible) continue;
    const float size = p.cachedSize;
    // The size may be negative for a mirrored sprite, and a radius must not be.
    if (!s_onScreen(p.cachedPosition, std::fabs(size) * kCullRadiusScale)) continue;
    g_render->DrawQuad(XForm2(p.cachedPosition, p.cachedAngle), Vector2(size, size),
                       WithAlphaScale(p.cachedColor, alphaScale), def.textureId);
  }
  // Restored in every pass, so that an additive emitter never leaves the
  // colour pass additive; the emissive pass also resets after normal sprites.
  if (additive || gRenderPass == RenderPass::Emissive) {
    g_render->EndEmissive();
    g_render->SetNormalBlend();
  }
}

void GameParticleEmitter::RenderLineTrail(float alphaScale) {
  GameRender& r = *g_render;
  // Colour 0 is fully transparent. At both ends a transparent vertex shares the place of a
  // coloured one, so the trail ends sharply instead of fading over a visible segment.
  r.AddLineVertex(s_pool[firstParticle].cachedPosition, 0);
  uint32_t color = 0;
  for (int i = firstParticle; i >= 0; i = s_pool[i].next) {
    const GameParticle& p = s_pool[i];
    color = ToArgb(WithAlphaScale(p.cachedColor, alphaScale));
    r.AddLineVertex(p.cachedPosition, color);
  }
  // The line runs on to the interpolated emitter position, so it reaches the emitter between steps
  // too.
  const Vector2 end = GetInterpolatedXForm().GetPosition();
  r.AddLineVertex(end, color);
  r.AddLineVertex(end, 0);
}

void GameParticleEmitter::RenderStripTrail(float alphaScale) {
  GameRender& r = *g_render;
  const GameParticle& oldest = s_pool[firstParticle];
  const GameParticle& second = s_pool[oldest.next];
  // Extends the line backwards by one point, so the oldest point gets the direction of the first
  // segment. With points at x 4 and 6 this gives 2. It needs two particles, which RenderParticles
  // has checked.
  Vector2 previous = oldest.cachedPosition * 2.0f - second.cachedPosition;
  uint32_t color = 0;
  Vector2 last = previous;
  bool first = true;
  for (int i = firstParticle; i >= 0; i = s_pool[i].next) {
    const GameParticle& p = s_pool[i];
    const Vector2 d = (p.cachedPosition - previous).GetNormalized();
    // The perpendicular of the direction, with the size as half the width: a size of 3 makes a
    // strip 6 wide.
    const Vector2 offset = Vector2(d.y, -d.x) * p.cachedSize;
    color = ToArgb(WithAlphaScale(p.cachedColor, alphaScale));
    if (first) {
      // Two transparent vertices at the first corner make the triangles leading into the strip
      // empty.
      r.AddTriangleVertex(p.cachedPosition - offset, 0);
      r.AddTriangleVertex(p.cachedPosition - offset, 0);
      first = false;
    }
    r.AddTriangleVertex(p.cachedPosition - offset, color);
    r.AddTriangleVertex(p.cachedPosition + offset, color);
    previous = p.cachedPosition;
    last = p.cachedPosition;
  }
  // The points of such a trail follow the camera while the expired emitter does not, so the strip
  // closes at its last point instead of stretching to the emitter.
  if (HasExpired() && (def.flags & ParticleFlag_CameraMotion)) {
    r.AddTriangleVertex(last, 0);
    r.AddTriangleVertex(last, 0);
    return;
  }
  const Vector2 end = GetInterpolatedXForm().GetPosition();
  // Otherwise both edges run together in one point at the emitter, and the transparent repeats end
  // the strip there.
  r.AddTriangleVertex(end, color);
  r.AddTriangleVertex(end, 0);
  r.AddTriangleVertex(end, 0);
}
