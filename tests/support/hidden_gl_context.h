// A hidden SDL window with a GL 3.3 core context, for GL tests and
// benchmarks that draw through the real device. Needs a display (Xvfb with
// Mesa's software renderer is enough); without one Ok() is false and Why()
// says what failed, so tests can skip and benchmarks can fall back to the
// recording device.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/gfx/device.h"
#include "platform/gfx/gl33_backend.h"

struct HiddenGlOptions {
  int width = 64;
  int height = 64;
  // Asks for a back buffer without alpha, as the game's window has.
  bool noAlphaChannel = false;
};

class HiddenGlContext {
 public:
  explicit HiddenGlContext(const HiddenGlOptions& options);
  ~HiddenGlContext();
  HiddenGlContext(const HiddenGlContext&) = delete;
  HiddenGlContext& operator=(const HiddenGlContext&) = delete;

  bool Ok() const { return context_ != nullptr; }
  // Why no context was made: "no DISPLAY", "SDL_Init: ...", "window: ..." or
  // "context: ...".
  const std::string& Why() const { return why_; }
  SDL_Window* Window() const { return window_; }
  SDL_GLContext Context() const { return context_; }
  // Needed when several contexts live in one process.
  void MakeCurrent() const { SDL_GL_MakeCurrent(window_, context_); }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool sdlStarted_ = false;
  std::string why_;
};

// The GL 3.3 backend on `gl`'s context (made current first, as several
// contexts may live in one process); null with the reason in `error` when it
// cannot start.
std::unique_ptr<gfx::GL33Backend> MakeHiddenGlBackend(const HiddenGlContext& gl, std::string* error);

// For benchmarks: the GL 3.3 backend on `gl`'s context, made current first as
// several contexts may exist, or the recording device when there is no
// context or the backend fails to start (its records capped, so a long run
// stays flat). `real` says which one it is.
std::unique_ptr<gfx::DeviceBackend> GlOrRecordingBackend(const HiddenGlContext& gl, bool& real);

// True when REQUIRE_GL=1: a missing context is then a failure, not a skip.
bool HiddenGlRequired();

// In a GoogleTest test body or SetUp: skips the test when `gl` has no
// context, or fails it under REQUIRE_GL=1.
#define SKIP_WITHOUT_HIDDEN_GL(gl)                                              \
  do {                                                                          \
    if (!(gl).Ok()) {                                                           \
      if (HiddenGlRequired()) FAIL() << "no GL context: " << (gl).Why();        \
      GTEST_SKIP() << "no GL context: " << (gl).Why();                          \
    }                                                                           \
  } while (0)
