/*
 * Collects debug shapes as coloured vertices in two locked dynamic buffers and later draws them as
 * one line strip and one triangle strip. BeginFrame locks the buffers, the Draw and Add calls
 * append while there is room, and EndFrame unlocks them and fixes the primitive counts that Render
 * uses. Shapes that arrive outside that bracket, or after a failed lock, are dropped because the
 * room checks see a null pointer. The buffers keep their content between updates, so Render can
 * repeat the last one on frames without a physics step.
 */
#include "engine/render/physics_render.h"

#include <cmath>

#include "engine/core/control_hooks.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"

float g_physicsDebugAlpha = 0.5f;

namespace {

ConsoleVariable s_physicsDebugAlphaVar("physicsDebugAlpha", g_physicsDebugAlpha);

// Alpha 0 hides the strip's jumps. A piece repeats its first and last point in this colour, so the
// jump to the next piece runs between two invisible vertices and no colour fades across it.
constexpr uint32_t kInvisible = 0x00000000u;

Vector2 V(const b2Vec2& v) { return {v.x, v.y}; }

Vector2 CirclePoint(const Vector2& centre, float radius, float angle) {
  return centre + Vector2::FromAngle(angle) * radius;
}

}  // namespace

GamePhysicsRender& GamePhysicsRender::Get() {
  static GamePhysicsRender instance;
  return instance;
}

// The alpha comes from g_physicsDebugAlpha; the alpha of the incoming colour is ignored.
uint32_t GamePhysicsRender::ShapeColor(const b2Color& c) const {
  return Color::ToDeviceColor(Color(c.r, c.g, c.b, g_physicsDebugAlpha));
}

// Writes without a check: the caller must have passed LineRoom for its whole piece first, which
// also proves that the buffer is locked.
void GamePhysicsRender::Line(const Vector2& p, uint32_t argb) { lines[lineCount++] = {p.x, p.y, 0.0f, argb}; }

void GamePhysicsRender::Triangle(const Vector2& p, uint32_t argb) {
  triangles[triangleCount++] = {p.x, p.y, 0.0f, argb};
}

// The pointers are cleared first so that a missing device or buffer leaves them null and the
// frame's shapes are skipped.
void GamePhysicsRender::BeginFrame() {
  lineCount = 0;
  triangleCount = 0;
  lines = nullptr;
  triangles = nullptr;
  if (!device) return;
  if (lineBuffer.buffer) lines = static_cast<ColorVertex*>(device->Lock(lineBuffer.buffer, gfx::LockFlags::Discard));
  if (triangleBuffer.buffer) {
    triangles = static_cast<ColorVertex*>(device->Lock(triangleBuffer.buffer, gfx::LockFlags::Discard));
  }
}

// The unlocks must come before the counts are converted, because they need the number of vertices
// written.
void GamePhysicsRender::EndFrame() {
  if (device && lines) device->Unlock(lineBuffer.buffer, static_cast<std::size_t>(lineCount) * sizeof(ColorVertex));
  if (device && triangles) {
    device->Unlock(triangleBuffer.buffer, static_cast<std::size_t>(triangleCount) * sizeof(ColorVertex));
  }
  lines = nullptr;
  triangles = nullptr;
  // A strip of n vertices has n - 1 lines or n - 2 triangles, held at 0 when nothing was drawn. A
  // single DrawPoint writes 6 vertices, giving 4 triangles, of which the first and last have no
  // area.
  lineCount = lineCount > 0 ? lineCount - 1 : 0;
  triangleCount = triangleCount >= 2 ? triangleCount - 2 : 0;
  lineBuffer.primitiveCount = lineCount;
  triangleBuffer.primitiveCount = triangleCount;
}

// Takes n + 3 vertices: the n corners, the first corner again to close the loop, and two invisible
// ends. A box uses 7. The piece is written whole or not at all, so the strip is never left without
// its hidden end.
void GamePhysicsRender::DrawPolygon(const b2Vec2* v, int32 n, const b2Color& color) {
  if (n <= 0 || !LineRoom(n + 3)) return;
  const uint32_t argb = ShapeColor(color);
  Line(V(v[0]), kInvisible);
  for (int i = 0; i < n; ++i) Line(V(v[i]), argb);
  Line(V(v[0]), argb);
  Line(V(v[0]), kInvisible);
}

// The fill and the white outline check for room separately, so the outline can still appear when
// the triangle buffer is full.
void GamePhysicsRender::DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& color) {
  if (n >= 3 && TriangleRoom(n + 2)) {
    const uint32_t argb = ShapeColor(color);
    Triangle(V(v[0]), kInvisible);
    Triangle(V(v[0]), argb);
    Triangle(V(v[1]), argb);
    // Zigzag from both ends: covers a convex polygon as one strip.
    int lo = 2;
    // For n = 6 the corners go out as 0, 1, 5, 2, 4, 3. The last index is kept so that the hidden
    // end vertex repeats the final corner.
    int hi = n - 1;
    int last = 1;
    for (bool fromEnd = true; lo <= hi; fromEnd = !fromEnd) {
      last = fromEnd ? hi-- : lo++;
      Triangle(V(v[last]), argb);
    }
    Triangle(V(v[last]), kInvisible);
  }
  DrawPolygon(v, n, b2Color(1.0f, 1.0f, 1.0f));
}

// With 32 segments this writes 35 vertices. The closing point reuses start instead of computing a
// full turn, so rounding cannot leave a gap.
void GamePhysicsRender::AddCircleOutline(const Vector2& centre, float radius, float a, uint32_t argb) {
  if (!LineRoom(kCircleSegments + 3)) return;
  const float step = 2.0f * TarvikMath::PI / kCircleSegments;
  const Vector2 start = CirclePoint(centre, radius, a);
  Line(start, kInvisible);
  Line(start, argb);
  for (int k = 1; k < kCircleSegments; ++k) Line(CirclePoint(centre, radius, a + k * step), argb);
  Line(start, argb);
  Line(start, kInvisible);
}

// Zigzags across the circle from p(0): 1, 31, 2, 30 and so on to 15, 17, and then the opposite
// point 16. That makes 34 vertices with the two hidden ends, and relies on kCircleSegments being
// even.
void GamePhysicsRender::AddCircleFill(const Vector2& centre, float radius, float a, uint32_t argb) {
  if (TriangleRoom(kCircleSegments + 2)) {
    const float step = 2.0f * TarvikMath::PI / kCircleSegments;
    const auto p = [&](int k) { return CirclePoint(centre, radius, a + k * step); };
    Triangle(p(0), kInvisible);
    Triangle(p(0), argb);
    for (int k = 1; k < kCircleSegments / 2; ++k) {
      Triangle(p(k), argb);
      Triangle(p(kCircleSegments - k), argb);
    }
    Triangle(p(kCircleSegments / 2), argb);
    Triangle(p(kCircleSegments / 2), kInvisible);
  }
  AddCircleOutline(centre, radius, a, argb);
}

void GamePhysicsRender::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
  AddCircleOutline(V(center), radius, 0.0f, ShapeColor(color));
}

// Starting the circle at the axis angle makes its first vertex meet the end of the radius line, so
// the body's rotation shows.
void GamePhysicsRender::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) {
  // The start angle follows the axis under the engine's angle convention.
  const float a = Vector2::GetAngle(Vector2(axis.x, axis.y));
  AddCircleFill(V(center), radius, a, ShapeColor(color));
  DrawSegment(center, center + radius * axis, color);
}

// Writes four vertices unchecked; callers reserve the room.
void GamePhysicsRender::Segment(const Vector2& p1, const Vector2& p2, uint32_t argb) {
  Line(p1, kInvisible);
  Line(p1, argb);
  Line(p2, argb);
  Line(p2, kInvisible);
}

void GamePhysicsRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
  if (!LineRoom(4)) return;
  Segment(V(p1), V(p2), ShapeColor(color));
}

void GamePhysicsRender::AddSegment(const Vector2& p1, const Vector2& p2, const Color& color, const XForm2& xf) {
  if (!LineRoom(4)) return;
  Segment(XForm2::TransformPoint(p1, xf), XForm2::TransformPoint(p2, xf), Color::ToDeviceColor(color));
}

void GamePhysicsRender::DrawTransform(const b2Transform& xf) {
  // Two segments: all eight vertices must fit.
  if (!LineRoom(8)) return;
  const Vector2 p = V(xf.p);
  // Both axes are two world units long and opaque, whatever g_physicsDebugAlpha says: y in red, x
  // in blue.
  Segment(p, p + 2.0f * V(xf.q.GetYAxis()), 0xFFFF0000u);
  Segment(p, p + 2.0f * V(xf.q.GetXAxis()), 0xFF0000FFu);
}

void GamePhysicsRender::DrawPoint(const b2Vec2& p, float size, const b2Color& color) {
  if (!TriangleRoom(6)) return;
  const float zoom = g_camera ? g_camera->zoom : 1.0f;
  const float height = g_screenHeight > 0 ? static_cast<float>(g_screenHeight) : 1.0f;
  // Half the side in world units, with zoom / height as units per pixel. Size 10 at zoom 72 and
  // height 720 gives 0.5, a square one unit wide.
  const float h = 0.5f * size * zoom / height;
  const uint32_t argb = ShapeColor(color);
  const Vector2 c = V(p);
  const Vector2 q0 = c + Vector2(-h, -h), q1 = c + Vector2(h, -h), q2 = c + Vector2(h, h), q3 = c + Vector2(-h, h);
  Triangle(q0, kInvisible);
  Triangle(q0, argb);
  Triangle(q1, argb);
  // q3 goes before q2 because a strip needs the corners in zigzag order; going round the square
  // would fold it.
  Triangle(q3, argb);
  Triangle(q2, argb);
  Triangle(q2, kInvisible);
}

// Releasing first makes a repeated call harmless to the old buffers. The drawer is installed even
// without a device, in which case its shapes are dropped.
void GamePhysicsRender::InitDeviceObjects() {
  GamePhysicsRender& self = Get();
  ReleaseDeviceObjects();
  gfx::Device* device = g_render ? g_render->GetDevice() : nullptr;
  if (device) {
    self.device = device;
    self.lineBuffer.Create(*device, kBufferVertices, gfx::kFvfColorVertex, gfx::PrimitiveType::LineStrip, 0,
                           gfx::Usage::Dynamic, nullptr);
    self.triangleBuffer.Create(*device, kBufferVertices, gfx::kFvfColorVertex, gfx::PrimitiveType::TriangleStrip, 0,
                               gfx::Usage::Dynamic, nullptr);
  }
  if (g_physics) g_physics->SetDebugDraw(&self);
}

void GamePhysicsRender::ReleaseDeviceObjects() {
  GamePhysicsRender& self = Get();
  // New buffers start empty: nothing from before the release is drawn.
  self.lineCount = self.triangleCount = 0;
  self.lines = self.triangles = nullptr;
  // The buffers are released through the device that made them, before the handles are reset. The
  // null device then stops BeginFrame and Render until the next set-up.
  if (self.device) {
    self.lineBuffer.Release(*self.device);
    self.triangleBuffer.Release(*self.device);
  }
  self.lineBuffer = GameVertexBuffer{};
  self.triangleBuffer = GameVertexBuffer{};
  self.device = nullptr;
}

void GamePhysicsRender::Render() {
  GamePhysicsRender& self = Get();
  // The physics world may have been made after the device set-up.
  if (g_physics) g_physics->SetDebugDraw(&self);
  // Buffers belong to one device, so nothing is drawn if the renderer has moved to another.
  if (!g_render || !self.device || g_render->GetDevice() != self.device) return;
  gfx::Device& device = *self.device;
  using gfx::RenderState;
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device.SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  device.SetRenderState(RenderState::Lighting, 0);
  const Color white(1.0f, 1.0f, 1.0f, 1.0f);
  g_render->DrawBuffer(self.triangleBuffer, white, gfx::Mat4::Identity(), 0);
  // Set again so that the lines do not depend on the state DrawBuffer left behind.
  device.SetRenderState(RenderState::Lighting, 0);
  g_render->DrawBuffer(self.lineBuffer, white, gfx::Mat4::Identity(), 0);
}
