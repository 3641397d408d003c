#pragma once
// The render core moved onto a test's own device, and back. SwappedRender
// puts a GameRender of its own on the given backend in place of the game's,
// moves the terrain renderer onto that device (so that nothing it makes there
// is released on the game's own device, or the other way round), and its
// destructor puts both back. RecordingRender does it on a recording device,
// one draw per sprite, so that each sprite's texture can be read in order.
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "platform/gfx/device.h"
#include "tests/support/recording_backend.h"

class SwappedRender {
 public:
  SwappedRender(std::unique_ptr<gfx::DeviceBackend> backend, int width, int height) {
    device = std::make_unique<gfx::Device>(std::move(backend), width, height);
    device->SetAbortOnMisuse(false);
    saved_ = g_render;
    render = std::make_unique<GameRender>(device.get());
    render->InitDeviceObjects();
    g_render = render.get();
    GameTerrainRender::ReleaseDeviceObjects();
    GameTerrainRender::InitDeviceObjects();
  }
  ~SwappedRender() {
    GameTerrainRender::ReleaseDeviceObjects();
    render.reset();
    g_render = saved_;
    GameTerrainRender::InitDeviceObjects();
    device.reset();
  }
  SwappedRender(const SwappedRender&) = delete;
  SwappedRender& operator=(const SwappedRender&) = delete;

  // Runs `draw` in the colour pass into a square render target of `size`
  // pixels cleared to `clearArgb`, showing `view` world units around
  // `centre`, and reads it back (RGBA, top row first; empty on failure).
  std::vector<unsigned char> DrawPicture(int size, float view, const Vector2& centre, uint32_t clearArgb,
                                         const std::function<void()>& draw) {
    const gfx::Target target = device->CreateRenderTarget(size, size);
    if (!target) return {};
    device->ResetStates();
    device->SetRenderTarget(0, target);
    device->Clear(gfx::kClearTarget, clearArgb);
    device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(view, view, -1000.0f, 1000.0f));
    device->SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(-centre.x, -centre.y, 0.0f));
    gRenderPass = RenderPass::Color;
    g_render->SetNormalBlend();
    draw();
    g_render->FlushTriangles();
    device->SetRenderTarget(0, device->GetBackBuffer());
    std::vector<unsigned char> px = device->ReadPixels(target);
    device->ReleaseRenderTarget(target);
    return px;
  }

  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;

 private:
  GameRender* saved_ = nullptr;
};

class RecordingRender : public SwappedRender {
 public:
  RecordingRender() : RecordingRender(new RecordingBackend) {}

  RecordingBackend* recorder = nullptr;  // owned by the device

 private:
  explicit RecordingRender(RecordingBackend* backend)
      : SwappedRender(std::unique_ptr<gfx::DeviceBackend>(backend), 64, 64), recorder(backend) {
    render->batchQuads = false;
  }
};
