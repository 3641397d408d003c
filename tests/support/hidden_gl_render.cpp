#include "tests/support/hidden_gl_render.h"

#include <gtest/gtest.h>

#include <utility>

HiddenGlRender::HiddenGlRender(std::unique_ptr<gfx::GL33Backend> glBackend, int width, int height,
                               HiddenGlRenderOptions options)
    : SwappedRender(std::move(glBackend), width, height, std::move(options.onScreen), options.moveTerrainRender),
      expectNoErrors_(options.expectNoErrors) {
  backend = static_cast<gfx::GL33Backend*>(&device->Backend());
}

HiddenGlRender::~HiddenGlRender() {
  if (!expectNoErrors_) return;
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
