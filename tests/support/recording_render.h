#pragma once
// The render core moved onto a test's own device, and back. SwappedRender
// puts a GameRender of its own on the given backend in place of the game's,
// moves the terrain renderer onto that device (so that nothing it makes there
// is released on the game's own device, or the other way round; a test that
// draws no terrain, or starts the terrain renderer itself, can leave it), and
// its destructor puts both back. RecordingRender does it on a recording device,
// one draw per sprite, so that each sprite's texture can be read in order;
// HiddenGlRender (hidden_gl_render.h) does it on the hidden GL context, for
// tests that read the picture back.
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
                GameRender::OnScreenTest onScreen = {}, bool moveTerrainRender = true)
      : moveTerrainRender_(moveTerrainRender) {
    device = std::make_unique<gfx::Device>(std::move(backend), width, height);
    device->SetAbortOnMisuse(false);
    saved_ = g_render;
    render = std::make_unique<GameRender>(device.get(), std::move(onScreen));
    render->InitDeviceObjects();
    g_render = render.get();
    if (moveTerrainRender_) {
      // Started, it holds its split-code strips. Where it was not, it is not
      // started on the old device on the way back either: that device's owner
      // would not release it there, and the next move would release it on a
      // device that is gone.
      terrainWasStarted_ = static_cast<bool>(GameTerrainRender::SplitCodeBuffer(0).buffer);
      GameTerrainRender::ReleaseDeviceObjects();
      GameTerrainRender::InitDeviceObjects();
    }
  }
  virtual ~SwappedRender() {
    ReleaseRender();
    device.reset();
  }
  SwappedRender(const SwappedRender&) = delete;
  SwappedRender& operator=(const SwappedRender&) = delete;

  // Releases the render core and puts back what it replaced, leaving the
  // device, so that a test can look at the device after the release; once.
  void ReleaseRender() {
    if (!render) return;
    if (moveTerrainRender_) GameTerrainRender::ReleaseDeviceObjects();
    render.reset();
    g_render = saved_;
    if (moveTerrainRender_ && terrainWasStarted_) GameTerrainRender::InitDeviceObjects();
  }

  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;

 private:
  GameRender* saved_ = nullptr;
  bool moveTerrainRender_;
  bool terrainWasStarted_ = false;
};

// For a render core that draws everything, wherever the camera looks.
inline bool EverythingOnScreen(const Vector2&, float) { return true; }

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
