#pragma once
// The render core moved onto a test's own device, and back. SwappedRender
// puts a GameRender of its own on the given backend in place of the game's,
// moves the terrain renderer onto that device (so that nothing it makes there
// is released on the game's own device, or the other way round), and its
// destructor puts both back. RecordingRender does it on a recording device,
// one draw per sprite, so that each sprite's texture can be read in order;
// GL tests give it the hidden context's backend and read the picture back
// with gl_probe.h.
#include <memory>
#include <utility>

#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "platform/gfx/device.h"
#include "tests/support/recording_backend.h"

class SwappedRender {
 public:
  // `onScreen` as GameRender takes it (empty: the camera's view).
  SwappedRender(std::unique_ptr<gfx::DeviceBackend> backend, int width, int height,
                GameRender::OnScreenTest onScreen = {}) {
    device = std::make_unique<gfx::Device>(std::move(backend), width, height);
    device->SetAbortOnMisuse(false);
    saved_ = g_render;
    render = std::make_unique<GameRender>(device.get(), std::move(onScreen));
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
