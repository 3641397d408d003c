#include "platform/sdl_host.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/device.h"
#include "platform/gfx/gl33_backend.h"
#include "platform/sdl_host_x11.h"

namespace platform {

Point SdlCursorClientPos(SDL_Window* window) {
  // Over the window, the position its motion events keep current. SDL's
  // global position is a cache that only the input devices' raw motion
  // refreshes: a warped pointer (another program's warp, or xdotool) leaves
  // it where the pointer was, and an aim read from it points elsewhere.
  if (window && SDL_GetMouseFocus() == window) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return {x, y};
  }
  // Outside, the global position minus the window's keeps counting beyond
  // the edge, where the window's own state stops.
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  if (window) SDL_GetWindowPosition(window, &wx, &wy);
  return {gx - wx, gy - wy};
}

namespace {

class SdlBackend : public HostBackend {
 public:
  ~SdlBackend() override {
    if (context_) DestroyContext();
  }

  int StartVideo() override {
    // Before SDL_Init: no automatic capture on every press (the engine
    // captures only for presses nobody handled), and the double-click time
    // and radius of the desktop convention rather than SDL's own defaults.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, "500");
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "4");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
      std::fprintf(stderr, "vorlassa: no video: %s\n", SDL_GetError());
      return kExitNoVideo;
    }
    // Text input is on by default on desktops; only a focused edit box turns it on.
    SDL_StopTextInput();
    return kExitOk;
  }

  int CreateWindow(const std::string& title, int width, int height, int adapter, const std::optional<int>& x,
                   const std::optional<int>& y) override {
    const int displays = SDL_GetNumVideoDisplays();
    if (adapter >= displays) {
      std::fprintf(stderr, "vorlassa: display %d does not exist; using display 0\n", adapter);
      adapter = 0;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // No destination alpha is ever used; an alpha visual can make the window
    // translucent under a compositor.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
#ifndef NDEBUG
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
    const int px = x ? *x : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(adapter));
    const int py = y ? *y : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(adapter));
    window_ = SDL_CreateWindow(title.c_str(), px, py, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) {
      std::fprintf(stderr, "vorlassa: window creation failed: %s\n", SDL_GetError());
      return kExitWindowFailed;
    }
    SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
    LeaveWhenTheDisplayIsLost();
    WatchForTheWindowsLoss(window_);
    return kExitOk;
  }

  int CreateContext(DeviceCaps& caps) override {
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      std::fprintf(stderr, "vorlassa: no OpenGL 3.3 core context: %s\n", SDL_GetError());
      return kExitNoDevice;
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
      std::fprintf(stderr, "vorlassa: OpenGL context failed: %s\n", SDL_GetError());
      return kExitWindowFailed;
    }
    QueryCaps(caps);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    std::string error;
    device_ = gfx::CreateGL33Device(w, h, &error);
    if (!device_) {
      std::fprintf(stderr, "vorlassa: the OpenGL device cannot run on this context: %s\n", error.c_str());
      return kExitNoDevice;
    }
    SDL_Window* window = window_;
    device_->SetPresentFunction([window] { SDL_GL_SwapWindow(window); });
    gfx::SetDevice(device_.get());
    return kExitOk;
  }

  bool SetFullScreen(bool fullScreen) override {
    return SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
  }
  void SetWindowSize(int width, int height) override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w != width || h != height) SDL_SetWindowSize(window_, width, height);
  }
  void SetMouseGrab(bool grab) override {
    if (window_) SDL_SetWindowMouseGrab(window_, grab ? SDL_TRUE : SDL_FALSE);
  }
  bool SetSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }

  void ShowWindowAndWaitForFocus() override {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    // Start focused, as the window would be on the desktop it came from:
    // without the wait the first frames take the unfocused path.
    const Uint64 start = SDL_GetTicks64();
    while (SDL_GetTicks64() - start < 1000) {
      SDL_PumpEvents();
      if (SDL_GetKeyboardFocus() == window_) break;
      SDL_Event events[16];
      const int n = SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
      bool gained = false;
      for (int i = 0; i < n; ++i) gained |= events[i].window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      if (gained) break;
      SDL_Delay(5);
    }
  }

  bool PollEvent(SDL_Event& event) override {
    while (SDL_PollEvent(&event) != 0) {
      // A pad opened as a game controller sends its buttons twice: the
      // controller's events are the ones in the input manager's numbering.
      if ((event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP) &&
          SDL_GameControllerFromInstanceID(event.jbutton.which) != nullptr) {
        continue;
      }
      if (event.type != SDL_SYSWMEVENT) return true;
      NoteWindowSystemEvent(event);
    }
    // A window destroyed from outside ends the program as a close request
    // does; the request comes once.
    if (WindowLost() && !lossReported_) {
      lossReported_ = true;
      event = SDL_Event{};
      event.type = SDL_QUIT;
      event.quit.timestamp = SDL_GetTicks();
      return true;
    }
    return TakeUnreportedResize(event);
  }
  uint32_t ModState() override { return static_cast<uint32_t>(SDL_GetModState()); }
  uint32_t MouseButtons() override { return SDL_GetMouseState(nullptr, nullptr); }

  Size GetDrawableSize() override {
    Size s;
    if (window_) SDL_GL_GetDrawableSize(window_, &s.width, &s.height);
    // In full screen SDL reports the size it asked for, not the one the
    // window got.
    if (IsFullScreen())
      if (const std::optional<Size> real = X11WindowSize(window_)) s = *real;
    return s;
  }
  bool IsMinimised() override { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
  bool HasKeyboardFocus() override { return window_ && SDL_GetKeyboardFocus() == window_; }
  void SetMouseCapture(bool capture) override { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }
  void SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
  // SDL starts the desktop's opener directly (no shell); its result says
  // nothing about a browser appearing, so it is not reported.
  void OpenUrl(const std::string& url) override {
    if (std::getenv("VORLASSA_NO_BROWSER")) return;
    SDL_OpenURL(url.c_str());
  }
  Point GetCursorClientPos() override { return SdlCursorClientPos(window_); }
  int GetDisplayRefreshRate() override {
    if (!window_) return 0;
    const int index = SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode mode{};
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0;
    return mode.refresh_rate;
  }
  uint32_t MilliClock() override { return MonotonicMilliClock(); }
  uint32_t EventClock() override { return SDL_GetTicks(); }
  void SleepMs(int milliseconds) override {
    if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
  }
  double GetTime() override {
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
  }

  void ResetDevice(Size backBuffer) override {
    if (device_) device_->Reset(backBuffer.width, backBuffer.height);
  }
  int LiveDeviceResources() override {
    if (!device_) return 0;
    return device_->LiveCount(gfx::ResourceKind::RenderTarget) + device_->LiveCount(gfx::ResourceKind::VertexBuffer);
  }
  void Present() override {
    if (device_)
      device_->Present();
    else if (window_)
      SDL_GL_SwapWindow(window_);
  }

  bool ReadCentrePixel(unsigned char rgb[3]) override {
    if (!context_) return false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) return false;
    GLint readFbo = 0, readBuffer = 0, packAlignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    unsigned char px[4] = {0, 0, 0, 0};
    glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glReadBuffer(static_cast<GLenum>(readBuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
    rgb[0] = px[0];
    rgb[1] = px[1];
    rgb[2] = px[2];
    return true;
  }

  int TakeGlErrors() override {
    if (!context_) return 0;
    int errors = 0;
    while (glGetError() != GL_NO_ERROR && errors < 1000) ++errors;
    if (device_) {
      if (auto* gl = dynamic_cast<gfx::GL33Backend*>(&device_->Backend())) {
        errors += gl->ErrorCount() - countedBackendErrors_;
        countedBackendErrors_ = gl->ErrorCount();
      }
    }
    return errors;
  }

  void DestroyContext() override {
    if (device_) {
      if (gfx::GetDevice() == device_.get()) gfx::SetDevice(nullptr);
      device_.reset();
    }
    if (context_) {
      SDL_GL_DeleteContext(context_);
      context_ = nullptr;
    }
  }
  void DestroyWindow() override {
    if (window_) {
      DestroyWatchedWindow(window_);
      window_ = nullptr;
    }
  }
  void StopVideo() override { SDL_Quit(); }

 private:
  void QueryCaps(DeviceCaps& caps) {
    const auto str = [](GLenum name) {
      const GLubyte* s = glGetString(name);
      return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    caps.renderer = str(GL_RENDERER);
    caps.version = str(GL_VERSION);
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    caps.glMajor = major;
    caps.glMinor = minor;
    caps.coreProfile = (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    // RGBA8 colour targets must be complete framebuffers (blending on them is
    // core in 3.3).
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    caps.rgba8Blendable = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  bool IsFullScreen() const { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

  // SDL sends one size event on entering full screen, with the desktop's
  // size, and none when the window manager later gives the window that size
  // (nor when nothing ever does). In full screen the window's real size is
  // watched at the end of each event queue, and a change becomes a size event.
  bool TakeUnreportedResize(SDL_Event& event) {
    if (!IsFullScreen()) {
      watchedSize_.reset();
      return false;
    }
    const std::optional<Size> real = X11WindowSize(window_);
    if (!real || (watchedSize_ && real->width == watchedSize_->width && real->height == watchedSize_->height))
      return false;
    watchedSize_ = real;
    event = SDL_Event{};
    event.type = SDL_WINDOWEVENT;
    event.window.type = SDL_WINDOWEVENT;
    event.window.timestamp = SDL_GetTicks();
    event.window.windowID = SDL_GetWindowID(window_);
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.data1 = real->width;
    event.window.data2 = real->height;
    return true;
  }

  SDL_Window* window_ = nullptr;
  bool lossReported_ = false;
  std::optional<Size> watchedSize_;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<gfx::Device> device_;
  int countedBackendErrors_ = 0;
};

}  // namespace

SdlHost::SdlHost() : HostCore(std::make_unique<SdlBackend>()) {}

}  // namespace platform
