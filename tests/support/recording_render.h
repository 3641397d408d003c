#pragma once
// The render core moved onto a recording device for a test, and back: a
// GameRender of its own draws one sprite per draw call, the terrain renderer
// follows it onto the device (so that nothing it makes there is released on
// the game's own device), and the destructor puts the game's render core and
// the terrain renderer's objects back.
#include <memory>

#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "platform/gfx/device.h"
#include "tests/support/recording_backend.h"

class RecordingRender {
 public:
  RecordingRender() {
    recorder = new RecordingBackend;
    device = std::make_unique<gfx::Device>(std::unique_ptr<gfx::DeviceBackend>(recorder), 64, 64);
    device->SetAbortOnMisuse(false);
    saved_ = g_render;
    render = std::make_unique<GameRender>(device.get());
    render->InitDeviceObjects();
    // One draw per sprite, so that each sprite's texture can be read in order.
    render->batchQuads = false;
    g_render = render.get();
    GameTerrainRender::ReleaseDeviceObjects();
    GameTerrainRender::InitDeviceObjects();
  }
  ~RecordingRender() {
    GameTerrainRender::ReleaseDeviceObjects();
    render.reset();
    g_render = saved_;
    GameTerrainRender::InitDeviceObjects();
    device.reset();
  }
  RecordingRender(const RecordingRender&) = delete;
  RecordingRender& operator=(const RecordingRender&) = delete;

  RecordingBackend* recorder = nullptr;  // owned by the device
  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;

 private:
  GameRender* saved_ = nullptr;
};
