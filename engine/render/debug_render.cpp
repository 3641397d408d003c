/*
 * Keeps timed discs and lines in two fixed pools and draws them until they expire. Adding takes a
 * free record and stamps it with the debug clock plus its lifetime; Update advances that clock and
 * frees what has run out; Render walks the active lists, one draw per disc and a single draw for
 * all lines. Adding and ageing need no device, but lines are drawn only after InitDeviceObjects
 * has made their buffer on the current one.
 */
#include "engine/render/debug_render.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/console_variable.h"
#include "engine/render/game_render.h"

namespace {

struct DebugCircle {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  Color color;
  double expiry = 0.0;
  float radius = 0.0f;
};

struct DebugLine {
  float x1 = 0.0f, y1 = 0.0f, z1 = 0.0f;
  float x2 = 0.0f, y2 = 0.0f, z2 = 0.0f;
  Color color;
  double expiry = 0.0;
};

// Records by index: each is either on its free list or on its active list.
// Taking uses the last free record; returning appends to the free list; the
// active list keeps insertion order (the draw order).
template <typename Record, int N>
struct Pool {
  std::array<Record, N> records{};
  std::vector<int> freeList;
  std::vector<int> active;

  // Both lists reserve N up front. An index sits in just one of them, so neither can outgrow its
  // reserve and reallocate.
  Pool() {
    freeList.reserve(N);
    active.reserve(N);
    for (int i = 0; i < N; ++i) freeList.push_back(i);
  }
  // The record still holds its previous user's values, so the caller must set every field. Null
  // means the pool is exhausted.
  Record* Take() {
    if (freeList.empty()) return nullptr;
    const int index = freeList.back();
    freeList.pop_back();
    active.push_back(index);
    return &records[index];
  }
  // Compacts the active list in place: kept never passes the read position, so no unread index is
  // overwritten. With active 4, 7, 9 and 7 expired, the list becomes 4, 9 and 7 goes back to the
  // free list.
  void Expire(double clock) {
    std::size_t kept = 0;
    for (int index : active) {
      if (records[index].expiry < clock) {
        freeList.push_back(index);
      } else {
        active[kept++] = index;
      }
    }
    active.resize(kept);
  }
  void Clear() {
    for (int index : active) freeList.push_back(index);
    active.clear();
  }
};

Pool<DebugCircle, GameDebugRender::kMaxCircles>& Circles() {
  static Pool<DebugCircle, GameDebugRender::kMaxCircles> pool;
  return pool;
}
Pool<DebugLine, GameDebugRender::kMaxLines>& Lines() {
  static Pool<DebugLine, GameDebugRender::kMaxLines> pool;
  return pool;
}

double s_clock = 0.0;
GameVertexBuffer s_lineBuffer;
// The device that made the line buffer; the buffer must be released on this one, and Render
// refuses to use it with another.
gfx::Device* s_lineBufferDevice = nullptr;

void ClearCommand(std::istream&) { GameDebugRender::Clear(); }
ConsoleVariable s_clearCommand("clearDebugPrimitives", &ClearCommand);

// Touch the pools at static initialisation so that no allocation happens later.
const bool s_poolsReady = (Circles(), Lines(), true);

// k must be from 0 to kMaxCircleSegments - 1. Without a renderer the point is computed directly,
// so outlines can be added before the tables exist.
Vector2 UnitCirclePoint(int k) {
  if (g_render) return g_render->circleTables[GameRender::kMaxCircleSegments][k];
  return Vector2::FromAngle(static_cast<float>(k) * 2.0f * TarvikMath::PI /
                            static_cast<float>(GameRender::kMaxCircleSegments));
}

}  // namespace

void GameDebugRender::AddCircle(const Vector2& position, float radius, float seconds, const Color& color) {
  DebugCircle* c = Circles().Take();
  if (!c) return;
  c->x = position.x;
  c->y = position.y;
  c->z = 0.0f;
  c->color = color;
  c->radius = radius;
  // Expiry is an absolute time on the debug clock: 2 seconds added at clock 10 gives 12, and the
  // disc goes at the first update past 12.
  c->expiry = s_clock + seconds;
}

void GameDebugRender::AddLine(const Vector2& start, const Vector2& end, float seconds, const Color& color) {
  if (seconds < 0.0f) return;
  DebugLine* l = Lines().Take();
  if (!l) return;
  l->x1 = start.x;
  l->y1 = start.y;
  l->z1 = 0.0f;
  l->x2 = end.x;
  l->y2 = end.y;
  l->z2 = 0.0f;
  l->color = color;
  l->expiry = s_clock + seconds;
}

void GameDebugRender::AddLine2D(const Line2& line, const Color& color, float seconds) {
  AddLine(line.p1, line.p2, seconds, color);
}

void GameDebugRender::AddCircleLines(const Color& color, const Vector2& centre, float radius, float seconds) {
  constexpr int n = GameRender::kMaxCircleSegments;
  for (int k = 0; k < n; ++k) {
    // The modulo joins the last segment to point 0. Each segment takes its own line record, so a
    // nearly full pool leaves the outline incomplete.
    AddLine(centre + UnitCirclePoint(k) * radius, centre + UnitCirclePoint((k + 1) % n) * radius, seconds, color);
  }
}

void GameDebugRender::Update(float step) {
  // The clock moves before the expiry test, so a lifetime of 0 survives until this call and goes
  // with any positive step that advances the clock.
  s_clock += step;
  Circles().Expire(s_clock);
  Lines().Expire(s_clock);
}

void GameDebugRender::Clear() {
  Circles().Clear();
  Lines().Clear();
}

int GameDebugRender::GetCircleCount() { return static_cast<int>(Circles().active.size()); }
int GameDebugRender::GetLineCount() { return static_cast<int>(Lines().active.size()); }
int GameDebugRender::GetRenderedLineCount() { return s_lineBuffer.primitiveCount; }
double GameDebugRender::GetClock() { return s_clock; }

void GameDebugRender::InitDeviceObjects() {
  // Releasing first makes a repeated call harmless to the old buffer: it is given back before the
  // new one replaces it.
  ReleaseDeviceObjects();
  gfx::Device* device = g_render ? g_render->GetDevice() : nullptr;
  if (!device) return;
  // Two vertices per line: the full pool of 10000 lines fills 20000 of the 40000 vertices, so
  // Render needs no bounds check.
  if (s_lineBuffer.Create(*device, kLineBufferVertices, gfx::kFvfColorVertex, gfx::PrimitiveType::LineList, 0,
                          gfx::Usage::Dynamic, nullptr)) {
    s_lineBufferDevice = device;
  }
}

void GameDebugRender::ReleaseDeviceObjects() {
  if (s_lineBufferDevice) s_lineBuffer.Release(*s_lineBufferDevice);
  s_lineBuffer = GameVertexBuffer{};
  s_lineBufferDevice = nullptr;
}

void GameDebugRender::Render() {
  if (!g_render || !g_render->GetDevice()) return;
  gfx::Device& device = *g_render->GetDevice();
  using gfx::RenderState;
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device.SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  device.SetRenderState(RenderState::Lighting, 1);

  for (int index : Circles().active) {
    const DebugCircle& c = Circles().records[index];
    const gfx::Mat4 world = gfx::Mat4::Scaling(c.radius, c.radius, c.radius) * gfx::Mat4::Translation(c.x, c.y, c.z);
    g_render->DrawBuffer(g_render->circleFan, c.color, world, 0);
  }

  // Zeroed before the attempt, so an empty list or a failed lock draws nothing instead of the
  // previous frame's lines.
  s_lineBuffer.primitiveCount = 0;
  const std::vector<int>& lines = Lines().active;
  if (!lines.empty() && s_lineBuffer.buffer && s_lineBufferDevice == &device) {
    if (auto* v = static_cast<ColorVertex*>(device.Lock(s_lineBuffer.buffer, gfx::LockFlags::Discard))) {
      int written = 0;
      for (int index : lines) {
        const DebugLine& l = Lines().records[index];
        const uint32_t argb = Color::ToDeviceColor(l.color);
        v[written * 2] = {l.x1, l.y1, l.z1, argb};
        v[written * 2 + 1] = {l.x2, l.y2, l.z2, argb};
        ++written;
      }
      // The size passed covers only the bytes written: 3 lines make 6 vertices.
      device.Unlock(s_lineBuffer.buffer, static_cast<std::size_t>(written) * 2 * sizeof(ColorVertex));
      s_lineBuffer.primitiveCount = written;
    }
  }

  // Discs take their colour from the draw call and lines from their vertices, hence the white
  // passed below; lighting is off for the lines.
  device.SetRenderState(RenderState::Lighting, 0);
  if (s_lineBuffer.primitiveCount > 0) {
    g_render->DrawBuffer(s_lineBuffer, Color(1.0f, 1.0f, 1.0f, 1.0f), gfx::Mat4::Identity(), 0);
  }
}
