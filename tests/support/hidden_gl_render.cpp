/*
 * Sets up render cores for tests and compares what they draw. The two factories differ in how they
 * treat a backend that cannot start: one returns null, the other takes whatever
 * GlOrRecordingBackend supplies. DrawAndReadBack then works on any device and render pair, and its
 * pixel buffers are what LargestChannelDifference takes.
 */
#include "tests/support/hidden_gl_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

HiddenGlRender::HiddenGlRender(std::unique_ptr<gfx::GL33Backend> glBackend, int width, int height,
                               HiddenGlRenderOptions options)
    : SwappedRender(std::move(glBackend), width, height, std::move(options.onScreen), options.moveTerrainRender),
      expectNoErrors_(options.expectNoErrors) {
  // The base now owns the moved backend, so the pointer is fetched back from the device. The cast
  // holds because the constructor accepts no other backend type.
  backend = static_cast<gfx::GL33Backend*>(&device->Backend());
}

HiddenGlRender::~HiddenGlRender() {
  if (!expectNoErrors_) return;
  // Released first, so that errors made while the render core goes are counted too.
  ReleaseRender();
  EXPECT_EQ(backend->ErrorCount(), 0);
  EXPECT_EQ(device->MisuseCount(), 0) << device->LastMisuse();
}

std::unique_ptr<HiddenGlRender> MakeHiddenGlRender(const HiddenGlContext& gl, int width, int height,
                                                   std::string* error, HiddenGlRenderOptions options) {
  std::unique_ptr<gfx::GL33Backend> backend = MakeHiddenGlBackend(gl, error);
  if (!backend) return nullptr;
  return std::make_unique<HiddenGlRender>(std::move(backend), width, height, std::move(options));
}

std::unique_ptr<SwappedRender> GlOrRecordingRender(const HiddenGlContext& gl, int width, int height, bool& real,
                                                   GameRender::OnScreenTest onScreen) {
  return std::make_unique<SwappedRender>(GlOrRecordingBackend(gl, real), width, height, std::move(onScreen),
                                         /*moveTerrainRender=*/false);
}

std::vector<unsigned char> DrawAndReadBack(gfx::Device& device, GameRender& render, int w, int h, uint32_t clearArgb,
                                           const std::function<void()>& draw) {
  const gfx::Target target = device.CreateRenderTarget(w, h);
  EXPECT_TRUE(target);
  // A zeroed picture of the full size lets the caller index pixels after the failure is reported.
  if (!target) return std::vector<unsigned char>(static_cast<std::size_t>(w) * h * 4);
  device.SetRenderTarget(0, target);
  device.Clear(gfx::kClearTarget, clearArgb);
  render.SetDefaultFiltering();
  device.SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
  device.SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device.SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  EXPECT_TRUE(device.BeginScene());
  draw();
  // Quads still batched must be drawn while the target is bound and the scene open.
  render.FlushQuads();
  device.EndScene();
  device.SetRenderTarget(0, device.GetBackBuffer());
  std::vector<unsigned char> px = device.ReadPixels(target);
  device.ReleaseRenderTarget(target);
  return px;
}

int LargestChannelDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  int worst = 0;
  // Only the length both pictures share is compared; an empty one gives 0.
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
    worst = std::max(worst, std::abs(static_cast<int>(a[k]) - static_cast<int>(b[k])));
  }
  return worst;
}
