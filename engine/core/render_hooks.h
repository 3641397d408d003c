// What the engine's ground floor draws through the render core above it:
// debug lines, physics outlines, screen quads and the batch flushes between
// render groups. The render core installs its RenderHooks at start-up;
// without it drawing does nothing and the device is the platform's current.
#pragma once

#include <cstdint>

#include "engine/core/tarvik_math.h"
#include "platform/gfx/device.h"

class b2Shape;

class RenderHooks {
 public:
  virtual ~RenderHooks() = default;
  // The device the render core draws on, else the platform's current one.
  virtual gfx::Device* GetDevice() { return gfx::GetDevice(); }
  // A timed debug line (the debug renderer's pools).
  virtual void AddDebugLine(const Vector2& start, const Vector2& end, float seconds, const Color& color) {}
  // A physics shape outlined and filled in packed device colours.
  virtual void AddPhysicsShape(const b2Shape* shape, uint32_t outlineArgb, const XForm2& xf, uint32_t fillArgb) {}
  // A screen-space rectangle in pixels (y down); a fill of alpha 0 is
  // skipped, an outline of alpha 0 is not drawn.
  virtual void DrawScreenQuad(const Vector2& centre, const Vector2& halfSize, const Color& fill,
                              const Color& outline) {}
  // Sends the batched lines and triangles out (between render groups).
  virtual void FlushBatches() {}
  // The current render pass: 0 colour, 1 emissive, 2 first shadow map,
  // 3 second shadow map, 4 vision.
  virtual int GetRenderPass() { return 0; }
};

// Passing null restores the built-in no-op.
void SetRenderHooks(RenderHooks* hooks);
RenderHooks& GetRenderHooks();
