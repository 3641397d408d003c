/*
 * Draws triangle lists in screen space by copying them, a chunk at a time, through the sprite
 * batch's vertex buffer. Rectangles are appended as six coloured vertices, and
 * DrawColouredScreenList wraps the draw in untextured, unlit state that it puts back afterwards.
 * FillScreenRect joins these steps for a single rectangle and works out its colour before that
 * state changes.
 */
#include "engine/render/screen_lists.h"

#include <algorithm>
#include <cstring>

#include "engine/render/game_render.h"

// The size is that of one vertex in bytes and must match fvf. The call returns without drawing
// when there is no device, no data or no batch buffer.
void DrawScreenList(const void* vertices, std::size_t count, std::size_t size, uint32_t fvf, gfx::Texture texture) {
  if (!g_render || !g_render->GetDevice() || count == 0 || size == 0) return;
  gfx::Device* device = g_render->GetDevice();
  // The lists reuse the sprite batch's buffer.
  g_render->FlushQuads();
  const GameVertexBuffer& batch = g_render->quadBatch;
  if (!batch.buffer) return;
  const std::size_t capacityBytes = static_cast<std::size_t>(batch.vertexCount) * static_cast<std::size_t>(batch.stride);
  // Rounds down to whole groups of six so that no triangle or rectangle is split between draws. A
  // buffer of 100000 bytes with 16-byte vertices holds 6250, which becomes 6246.
  const std::size_t perDraw = capacityBytes / size / 6 * 6;
  if (perDraw == 0) return;
  // A second description of the batch's buffer with this list's stride and format. It borrows the
  // buffer, so it must not release it.
  GameVertexBuffer vb;
  vb.buffer = batch.buffer;
  vb.primitiveType = gfx::PrimitiveType::TriangleList;
  vb.stride = static_cast<int>(size);
  vb.format = fvf;
  for (std::size_t first = 0; first < count; first += perDraw) {
    const std::size_t n = std::min(perDraw, count - first);
    // Discard gives each chunk fresh memory, so draws already queued keep their vertices. If a
    // lock fails, the remaining chunks are dropped.
    void* dst = device->Lock(batch.buffer, gfx::LockFlags::Discard);
    if (!dst) return;
    std::memcpy(dst, static_cast<const char*>(vertices) + first * size, n * size);
    device->Unlock(batch.buffer, n * size);
    vb.primitiveCount = static_cast<int>(n / 3);
    vb.vertexCount = static_cast<int>(n);
    g_render->DrawScreenSpaceTexture(texture, vb, gfx::Mat4::Identity(), Color(1, 1, 1, 1));
  }
}

void DrawColouredScreenList(const std::vector<gfx::ColorVertex>& list) {
  if (list.empty() || !g_render || !g_render->GetDevice()) return;
  gfx::Device* device = g_render->GetDevice();
  using gfx::TextureStageState;
  const uint32_t lighting = device->GetRenderState(gfx::RenderState::Lighting);
  const uint32_t colorOp = device->GetTextureStageState(0, TextureStageState::ColorOp);
  const uint32_t alphaOp = device->GetTextureStageState(0, TextureStageState::AlphaOp);
  device->SetRenderState(gfx::RenderState::Lighting, 0);
  // With stage 0 disabled and lighting off, the vertex colour reaches the screen unchanged.
  device->SetTextureStageState(0, TextureStageState::ColorOp, gfx::kTopDisable);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, gfx::kTopDisable);
  DrawScreenList(list.data(), list.size(), sizeof(gfx::ColorVertex), gfx::kFvfColorVertex, gfx::Texture{});
  device->SetTextureStageState(0, TextureStageState::ColorOp, colorOp);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, alphaOp);
  device->SetRenderState(gfx::RenderState::Lighting, lighting);
}

uint32_t UntexturedScreenColour(const gfx::Device& device, const Color& colour) {
  if (device.GetRenderState(gfx::RenderState::Lighting) == 0) return 0xFFFFFFFFu;
  const uint32_t ambient = device.GetRenderState(gfx::RenderState::Ambient);
  auto channel = [](uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; };
  return Color::ToDeviceColor(Color(channel(ambient, 16) * colour.r, channel(ambient, 8) * colour.g,
                                    channel(ambient, 0) * colour.b, colour.a));
}

void AppendScreenRect(std::vector<gfx::ColorVertex>& out, float x0, float y0, float x1, float y1, uint32_t argb) {
  const gfx::ColorVertex a{x0, y0, 0.0f, argb}, b{x1, y0, 0.0f, argb}, c{x0, y1, 0.0f, argb},
      d{x1, y1, 0.0f, argb};
  // Two triangles, a b c and c b d, share the diagonal from b to c and wind the same way.
  out.insert(out.end(), {a, b, c, c, b, d});
}

void FillScreenRect(std::vector<gfx::ColorVertex>& scratch, float x0, float y0, float x1, float y1,
                    const Color& colour) {
  if (!g_render || !g_render->GetDevice()) return;
  scratch.clear();
  // The colour has to be worked out before DrawColouredScreenList switches lighting off, or it
  // would come out white. Clearing scratch keeps its memory for the next call.
  AppendScreenRect(scratch, x0, y0, x1, y1, UntexturedScreenColour(*g_render->GetDevice(), colour));
  DrawColouredScreenList(scratch);
}
