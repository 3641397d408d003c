/*
 * Renders a callback into a temporary target, reads the pixels back and counts those that match in
 * a world rectangle. Both steps use the probe's size and view, so a picture should be counted with
 * the same values it was drawn with.
 */
#include "tests/support/gl_probe.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/game_render.h"

std::vector<unsigned char> GlProbe::Draw(gfx::Device& device, const Vector2& centre,
                                         const std::function<void()>& draw, uint32_t clear) const {
  const gfx::Target target = device.CreateRenderTarget(size, size);
  EXPECT_TRUE(target);
  if (!target) return {};
  device.ResetStates();
  device.SetRenderTarget(0, target);
  device.Clear(gfx::kClearTarget, clear);
  device.SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(view, view, -1000.0f, 1000.0f));
  device.SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(-centre.x, -centre.y, 0.0f));
  gRenderPass = RenderPass::Color;
  g_render->SetNormalBlend();
  draw();
  // Flushed while the target is still bound, or triangles still batched would miss the picture.
  g_render->FlushTriangles();
  device.SetRenderTarget(0, device.GetBackBuffer());
  std::vector<unsigned char> px = device.ReadPixels(target);
  device.ReleaseRenderTarget(target);
  return px;
}

int GlProbe::Count(const std::vector<unsigned char>& px, Vector2 lo, Vector2 hi,
                   const std::function<bool(int, int, int)>& match) const {
  const float pixelsPerUnit = size / view;
  int n = 0;
  const int x0 = static_cast<int>((lo.x + view / 2) * pixelsPerUnit);
  const int x1 = static_cast<int>((hi.x + view / 2) * pixelsPerUnit);
  // Rows run down while world y runs up, so hi.y gives the first row. With size 64 and view 16, y
  // from 2 to 4 covers rows 16 up to but not including 24.
  const int y0 = static_cast<int>((view / 2 - hi.y) * pixelsPerUnit);
  const int y1 = static_cast<int>((view / 2 - lo.y) * pixelsPerUnit);
  if (px.size() < static_cast<std::size_t>(size) * size * 4) return 0;
  for (int y = std::max(0, y0); y < std::min(size, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(size, x1); ++x) {
      const unsigned char* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
      n += match(p[0], p[1], p[2]) ? 1 : 0;
    }
  }
  return n;
}
