// The render core on a hidden GL context, for tests that draw through the
// real device and read the picture back: a device over the context's GL 3.3
// backend (misuse counted, not fatal) with a GameRender on it in g_render,
// as SwappedRender makes it. Tests that draw on a booted game move the
// terrain renderer too; tests that watch the GL side ask for a check, at
// destruction, that no GL call failed and the device was never misused.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "platform/gfx/gl33_backend.h"
#include "tests/support/hidden_gl_context.h"
#include "tests/support/recording_render.h"

struct HiddenGlRenderOptions {
  // As GameRender takes it (empty: the camera's view).
  GameRender::OnScreenTest onScreen = {};
  bool moveTerrainRender = false;
  // After the render core is released and before the device goes: no GL
  // error and no device misuse, as test failures.
  bool expectNoErrors = false;
};

class HiddenGlRender : public SwappedRender {
 public:
  HiddenGlRender(std::unique_ptr<gfx::GL33Backend> backend, int width, int height,
                 HiddenGlRenderOptions options);
  ~HiddenGlRender() override;

  gfx::GL33Backend* backend = nullptr;  // owned by the device

 private:
  bool expectNoErrors_;
};

// The render core on `gl`'s context (made current first), its back buffer
// width x height; null with the reason in `error` when the backend cannot
// start.
std::unique_ptr<HiddenGlRender> MakeHiddenGlRender(const HiddenGlContext& gl, int width, int height,
                                                   std::string* error, HiddenGlRenderOptions options = {});

// For benchmarks: the render core on `gl`'s context, or on the recording
// device (GlOrRecordingBackend) when there is none; `real` says which. The
// terrain renderer stays where it is.
std::unique_ptr<SwappedRender> GlOrRecordingRender(const HiddenGlContext& gl, int width, int height, bool& real,
                                                   GameRender::OnScreenTest onScreen = {});

// Runs `draw` into a fresh w x h target cleared to `clearArgb`, with the
// default filtering and normal alpha blending, inside one scene, and returns
// the target's pixels (RGBA, top row first). Lighting is left as it is:
// `draw` sets the state it needs.
std::vector<unsigned char> DrawAndReadBack(gfx::Device& device, GameRender& render, int w, int h, uint32_t clearArgb,
                                           const std::function<void()>& draw);

// The largest difference of any one channel between two pictures.
int LargestChannelDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);
