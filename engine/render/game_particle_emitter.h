// Particle effects: ParticleSystemDef (the record every effect is written
// in) and GameParticleEmitter, a world object that emits particles from one
// process-wide pool of 2000 records, integrates them in fixed steps and draws
// them as sprites, a line trail or a triangle-strip trail.
#pragma once

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/tarvik_math.h"

// Bits of ParticleSystemDef::flags.
enum ParticleFlags : int {
  ParticleFlag_Local = 0x1,         // stored relative to the emitter, moving with it
  ParticleFlag_CameraMotion = 0x2,  // also moved by the camera's last step motion
  ParticleFlag_Additive = 0x4,      // additive blending, glows in the emissive pass
  ParticleFlag_LineTrail = 0x8,     // one coloured line strip
  ParticleFlag_StripTrail = 0x10,   // one coloured triangle strip, width = size
  ParticleFlag_KeepSpinSign = 0x20,
  ParticleFlag_KeepSizeSign = 0x40,
  ParticleFlag_Shadow = 0x80,   // drawn into the first shadow map
  ParticleFlag_Shadow2 = 0x100,  // drawn into the second shadow map
};

// The fields of a definition as a plain aggregate, so that a definition is
// written with named fields in field order, each value beside its name:
//   const ParticleSystemDef kPuff({.textureId = 1, .particleLifetime = 2.0f, ...});
// Fields left out keep the defaults below.
struct ParticleSystemFields {
  int textureId = 0;  // GameTextureID; 0 for trails
  Color startColorA;
  Color startColorB;
  Color endColorA;
  Color endColorB;
  float particleLifetime = 0.0f;
  float particleLifetimeRandomness = 0.0f;
  float fadeInFraction = 0.0f;
  float startSize = 0.0f;
  float startSizeRandomness = 0.0f;
  float endSize = 0.0f;
  float endSizeRandomness = 0.0f;
  float speed = 0.0f;
  float speedRandomness = 0.0f;
  float spin = 0.0f;
  float spinRandomness = 0.0f;
  float gravityScale = 0.0f;
  float emitInterval = 0.0f;     // 0 or less emits nothing
  float emitterLifetime = 0.0f;  // 0 or less: until killed
  float spawnRadius = 0.0f;
  float particleAngleSpread = 0.0f;
  float emitAngleSpread = 0.0f;
  int flags = 0;
};

struct ParticleSystemDef : ParticleSystemFields {
  ParticleSystemDef() = default;
  // A definition written with named fields (see ParticleSystemFields).
  ParticleSystemDef(const ParticleSystemFields& fields) : ParticleSystemFields(fields) {}
  // Note the argument order: the two angle spreads come emit first, the
  // reverse of the field order.
  ParticleSystemDef(int textureId, const Color& startColorA, const Color& startColorB, const Color& endColorA,
                    const Color& endColorB, float particleLifetime, float fadeInFraction, float startSize,
                    float endSize, float speed, float spin, float emitInterval, float emitterLifetime,
                    float spawnRadius, float speedRandomness, float spinRandomness, float startSizeRandomness,
                    float endSizeRandomness, float particleLifetimeRandomness, float emitAngleSpread,
                    float particleAngleSpread, int flags, float gravityScale);

  // Speed randomness 1; spin, size and lifetime randomness r.
  static ParticleSystemDef Simple(int textureId, const Color& startColorA, const Color& startColorB,
                                  const Color& endColorA, const Color& endColorB, float particleLifetime,
                                  float fadeInFraction, float startSize, float endSize, float speed, float spin,
                                  float emitInterval, float emitterLifetime, float spawnRadius, float randomness,
                                  float emitAngleSpread, float particleAngleSpread, int flags, float gravityScale);

  // A strip trail: texture 0, flags | 0x10, no fade-in, spin or spawn radius,
  // speed randomness 1, spin and size randomness r, fixed lifetime, launch
  // spread pi.
  static ParticleSystemDef Trail(const Color& startColorA, const Color& startColorB, const Color& endColorA,
                                 const Color& endColorB, float startSize, float endSize, float particleLifetime,
                                 float speed, float emitInterval, float emitterLifetime, int flags,
                                 float gravityScale, float randomness);
};

// One record of the pool. prev/next link the owning emitter's list (oldest
// first) or are -1.
struct GameParticle {
  XForm2 xform;       // world space, or relative to the emitter (local flag)
  XForm2 stepMotion;  // change of xform in the last step (angle wrapped)
  Vector2 velocity;
  float spin = 0.0f;
  float age = 0.0f;
  float lifetime = 0.0f;
  float startSize = 0.0f;
  float endSize = 0.0f;
  Color startColor;
  Color colorChange;
  // Render-frame counter of the cached values; -1 before the first draw.
  int frameStamp = -1;
  bool cachedVisible = false;  // sprites: life fraction within [0, 1]
  Color cachedColor;
  Vector2 cachedPosition;
  float cachedAngle = 0.0f;
  float cachedSize = 0.0f;
  const ParticleSystemDef* def = nullptr;
  int prev = -1;
  int next = -1;
};

// Console variables of the particles.
extern bool g_particleEnable;              // "particleEnable", 1
extern float g_particleStopRadius;         // "particleStopRadius", 0
extern float g_particleShadowRenderAlpha;  // "particleShadowRenderAlpha", 0.1

class GameParticleEmitter : public GameObject {
 public:
  static constexpr int kParticlePoolSize = 2000;
  // More spawns than this in one step are dropped with the backlog (a tiny
  // emit interval would otherwise loop for ever).
  static constexpr int kMaxSpawnsPerStep = kParticlePoolSize;

  // Copies the definition; joins the object group under the parent (or as a
  // root) at xform. Trails with an emit interval start with two particles.
  explicit GameParticleEmitter(const ParticleSystemDef& def, GameObject* parent = nullptr,
                               const XForm2& xform = XForm2());
  // Returns every particle to the pool.
  ~GameParticleEmitter() override;

  // Expires now; the particles run out, then the emitter destroys itself.
  void Kill() override;
  void Update() override;
  // The colour and emissive passes: additive blending allowed.
  void Render() override;
  void RenderPass2() override;
  void RenderPass3() override;
  void StreamOut() override { Kill(); }

  // Draws the particles for the current render pass.
  void RenderParticles(bool additiveAllowed);
  // Runs Update while at least one fixed step of the seconds remains.
  void WarmUp(float seconds);
  // Leaves the parent, expires, stays at point and pins the youngest
  // particle there.
  void DetachAt(const Vector2& point);
  bool HasExpired() const;

  ParticleSystemDef& GetDef() { return def; }
  const ParticleSystemDef& GetDef() const { return def; }
  int GetParticleCount() const { return particleCount; }
  float GetEmissionTime() const { return emissionTime; }
  int GetStartTime() const { return startTime; }
  bool IsDetached() const { return detached; }
  // The live particles, oldest first (for inspection; allocates).
  std::vector<const GameParticle*> GetParticles() const;

  // Puts all records on the free list. Every emitter must be gone.
  static void InitParticlePool();
  static int GetLiveEmitterCount();
  static int GetFreeParticleCount();

  // Circle test for sprite culling and the stop radius; the default asks the
  // camera and answers true without one. Null restores the default.
  using OnScreenTest = bool (*)(const Vector2& worldPoint, float radius);
  static void SetOnScreenTest(OnScreenTest test);

 private:
  void SpawnParticle(const XForm2& at, float ageOffset);
  void ReleaseParticle(int index);
  void ReleaseAllParticles();
  void UpdateParticles();
  void PinTrailHead(bool expired);
  void UpdateDrawingValues(GameParticle& p, const XForm2& emitterXForm, int frame) const;
  void RenderSprites(bool additive, float alphaScale);
  void RenderLineTrail(float alphaScale);
  void RenderStripTrail(float alphaScale);
  bool IsTrail() const { return (def.flags & (ParticleFlag_LineTrail | ParticleFlag_StripTrail)) != 0; }

  bool detached = false;
  int startTime = 0;
  float emissionTime = 0.0f;
  ParticleSystemDef def;
  int firstParticle = -1;  // oldest
  int lastParticle = -1;   // youngest
  int particleCount = 0;
};
