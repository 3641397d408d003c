/*
 * Opens a hidden window with a GL context and builds device backends on it. Setup stops at the
 * first failure and keeps the reason, which the backend factories check through Ok() before they
 * make the context current.
 */
#include "tests/support/hidden_gl_context.h"

#include <cstdlib>

#include "tests/support/recording_backend.h"

// Each early return leaves context_ null, and the members set so far tell the destructor what to
// undo.
HiddenGlContext::HiddenGlContext(const HiddenGlOptions& options) {
  if (!std::getenv("DISPLAY")) {
    why_ = "no DISPLAY";
    return;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why_ = std::string("SDL_Init: ") + SDL_GetError();
    return;
  }
  sdlStarted_ = true;
  // Set before the window is created, because SDL uses these attributes when it makes the window
  // and the context.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (options.noAlphaChannel) SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  window_ = SDL_CreateWindow("vorlassa gl", 0, 0, options.width, options.height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window_) {
    why_ = std::string("window: ") + SDL_GetError();
    return;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) why_ = std::string("context: ") + SDL_GetError();
}

HiddenGlContext::~HiddenGlContext() {
  // The context goes before the window it was made for.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  // Balances this object's SDL_Init only; video stays up while others use it.
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<gfx::GL33Backend> MakeHiddenGlBackend(const HiddenGlContext& gl, std::string* error) {
  if (!gl.Ok()) {
    if (error) *error = "no GL context: " + gl.Why();
    return nullptr;
  }
  gl.MakeCurrent();
  auto backend = std::make_unique<gfx::GL33Backend>();
  if (!backend->Ok()) {
    if (error) *error = backend->Error();
    return nullptr;
  }
  return backend;
}

std::unique_ptr<gfx::DeviceBackend> GlOrRecordingBackend(const HiddenGlContext& gl, bool& real) {
  // The reason for a failure is dropped here; the caller learns only through real that it got the
  // recorder.
  std::unique_ptr<gfx::GL33Backend> backend = MakeHiddenGlBackend(gl, nullptr);
  real = backend != nullptr;
  if (backend) return backend;
  auto recorder = std::make_unique<RecordingBackend>();
  recorder->recordCap = RecordingBackend::kBenchmarkRecordCap;
  return recorder;
}

bool HiddenGlRequired() {
  const char* require = std::getenv("REQUIRE_GL");
  // Only the exact value 1 counts; unset, empty or "true" all give false.
  return require && std::string(require) == "1";
}
