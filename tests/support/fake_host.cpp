/*
 * Drives the real host loop from state that a test scripts. One FakeWindowState is shared:
 * FakeBackend answers the loop's queries from it and writes the loop's changes back, while
 * FakeHost's scripting methods change it and queue matching SDL events. Those events wait in a
 * queue until the loop polls them, so a scripted change shows in the state at once but reaches the
 * loop as an event only in a later frame. Start has to succeed before frames are run, since it
 * makes the window and the device.
 */
#include "tests/support/fake_host.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/gfx/device.h"

namespace platform {

namespace {

std::string SizeText(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// Keeps a plain pointer to the state and does not own it, so the state has to outlive the backend.
class FakeBackend : public HostBackend {
 public:
  explicit FakeBackend(FakeWindowState* s) : s_(s) {}

  int StartVideo() override {
    s_->calls.push_back("StartVideo");
    return s_->startVideoResult;
  }
  // The adapter and the position are ignored and not logged, so a test can check only the title
  // and size here.
  int CreateWindow(const std::string& title, int width, int height, int adapter, const std::optional<int>& x,
                   const std::optional<int>& y) override {
    s_->calls.push_back("CreateWindow " + title + " " + std::to_string(width) + "x" + std::to_string(height));
    // A scripted failure leaves windowExists false, so the drawable size stays 0 x 0.
    if (s_->createWindowResult != kExitOk) return s_->createWindowResult;
    s_->windowExists = true;
    s_->window = {width, height};
    return kExitOk;
  }
  int CreateContext(DeviceCaps& caps) override {
    s_->calls.push_back("CreateContext");
    // The caps are filled in even when the scripted result is a failure.
    caps = s_->caps;
    return s_->createContextResult;
  }
  bool SetFullScreen(bool fullScreen) override {
    s_->calls.push_back(std::string("SetFullScreen ") + (fullScreen ? "1" : "0"));
    // A refused switch is still logged, but changes no state and queues no event.
    if (!s_->fullScreenWorks) return false;
    if (s_->fullScreen != fullScreen) {
      s_->fullScreen = fullScreen;
      // Read after the flag flips, so the event carries the new size: the desktop's on entering
      // full screen, the window's on leaving it.
      const Size now = GetDrawableSize();
      s_->events.push_back(FakeHost::WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, now.width, now.height));
    }
    return true;
  }
  void SetWindowSize(int width, int height) override {
    s_->calls.push_back("SetWindowSize " + std::to_string(width) + "x" + std::to_string(height));
    if (s_->window.width != width || s_->window.height != height) {
      s_->window = {width, height};
      // In full screen the drawable does not change, so the size is only stored.
      // SetWindowSize(800, 600) there queues nothing, and leaving full screen later queues 800 x
      // 600.
      if (!s_->fullScreen) s_->events.push_back(FakeHost::WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, width, height));
    }
  }
  void SetMouseGrab(bool grab) override {
    s_->calls.push_back(std::string("SetMouseGrab ") + (grab ? "1" : "0"));
    s_->grab = grab;
  }
  bool SetSwapInterval(int interval) override {
    s_->calls.push_back("SetSwapInterval " + std::to_string(interval));
    if (!s_->swapIntervalWorks) return false;
    s_->swapInterval = interval;
    return true;
  }
  void ShowWindowAndWaitForFocus() override {
    s_->calls.push_back("ShowWindow");
    s_->windowShown = true;
  }
  bool PollEvent(SDL_Event& event) override {
    // Runs before the empty check, so an event the hook pushes can be returned by this same poll.
    // A hook that pushes on every call would keep the queue from running dry.
    if (s_->onPump) s_->onPump(*s_);
    if (s_->events.empty()) return false;
    event = s_->events.front();
    s_->events.pop_front();
    return true;
  }
  uint32_t ModState() override { return s_->modState; }
  uint32_t MouseButtons() override { return s_->mouseButtons; }
  Size GetDrawableSize() override {
    if (!s_->windowExists) return {};
    if (s_->minimised && s_->zeroWhenMinimised) return {};
    return s_->fullScreen ? s_->desktop : s_->window;
  }
  bool IsMinimised() override { return s_->minimised; }
  bool HasKeyboardFocus() override { return s_->focused; }
  void SetMouseCapture(bool capture) override {
    s_->calls.push_back(std::string("SetMouseCapture ") + (capture ? "1" : "0"));
    s_->capture = capture;
  }
  void SetCursorVisible(bool visible) override {
    s_->calls.push_back(std::string("SetCursorVisible ") + (visible ? "1" : "0"));
    s_->cursorVisible = visible;
  }
  Point GetCursorClientPos() override { return s_->cursor; }
  void OpenUrl(const std::string& url) override { s_->calls.push_back("OpenUrl " + url); }
  int GetDisplayRefreshRate() override { return s_->refreshRate; }
  uint32_t MilliClock() override { return s_->milli; }
  void SleepMs(int milliseconds) override {
    s_->sleeps.push_back(milliseconds);
    // A zero or negative sleep is recorded but moves no clock. Otherwise both clocks move
    // together: 5 ms adds 0.005 to time and 5 to milli.
    if (s_->sleepAdvancesClock && milliseconds > 0) {
      s_->time += milliseconds / 1000.0;
      s_->milli += static_cast<uint32_t>(milliseconds);
    }
  }
  double GetTime() override { return s_->time; }
  void ResetDevice(Size backBuffer) override {
    s_->calls.push_back("ResetDevice " + SizeText(backBuffer));
    // With no device installed the reset is only logged.
    if (gfx::Device* d = gfx::GetDevice()) d->Reset(backBuffer.width, backBuffer.height);
  }
  int LiveDeviceResources() override {
    // Zero or more is a scripted answer. A negative value counts the installed device's live
    // render targets and vertex buffers, and no other kind.
    if (s_->liveDeviceResources >= 0) return s_->liveDeviceResources;
    gfx::Device* d = gfx::GetDevice();
    if (!d) return 0;
    return d->LiveCount(gfx::ResourceKind::RenderTarget) + d->LiveCount(gfx::ResourceKind::VertexBuffer);
  }
  void Present() override {
    ++s_->presents;
    if (gfx::Device* d = gfx::GetDevice()) d->Present();
  }
  bool ReadCentrePixel(unsigned char rgb[3]) override { return false; }
  int TakeGlErrors() override { return 0; }
  void DestroyContext() override { s_->calls.push_back("DestroyContext"); }
  void DestroyWindow() override {
    s_->calls.push_back("DestroyWindow");
    s_->windowExists = false;
  }
  void StopVideo() override { s_->calls.push_back("StopVideo"); }

 private:
  FakeWindowState* s_;
};

}  // namespace

// The state holder is the first base class, so fakeState is already built when its address is
// taken here, and it is destroyed after HostCore.
FakeHost::FakeHost() : HostCore(std::make_unique<FakeBackend>(&fakeState)) {
  SetHost(this);
}

FakeHost::~FakeHost() {
  // Clears the current host only if it is still this one, so a host installed later stays in
  // place.
  if (&GetHost() == this) SetHost(nullptr);
}

int FakeHost::Start(const std::vector<std::string>& args, bool windowed, int width, int height) {
  std::vector<std::string> storage;
  storage.push_back("vorlassa");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once storage has stopped growing, as growth could move the strings.
  // They are valid until Start returns.
  for (std::string& a : storage) argv.push_back(a.data());
  // The closing null is not counted in argc: one argument gives argc 2 and three entries in argv.
  argv.push_back(nullptr);
  int code = Init(static_cast<int>(storage.size()), argv.data());
  if (code) return code;
  code = CreateWindow("Vorlassa");
  if (code) return code;
  return CreateDevice(windowed, width, height);
}

void FakeHost::Advance(double seconds) {
  fakeState.time += seconds;
  // Each step is rounded to whole milliseconds on its own, so the clocks can drift apart: 60 steps
  // of 1/60 s add 1 s to time but 60 x 17 = 1020 to milli.
  fakeState.milli += static_cast<uint32_t>(std::lround(seconds * 1000.0));
}

bool FakeHost::Frame(double dt) {
  Advance(dt);
  return RunIteration();
}

int FakeHost::Frames(int n, double dt) {
  int run = 0;
  while (run < n) {
    ++run;
    // The frame that ends the loop is counted too: if the third frame returns false, the result is
    // 3.
    if (!Frame(dt)) break;
  }
  return run;
}

int FakeHost::FramesUntilDelivered(double dt, int limit) {
  int run = 0;
  // Events wait in two places: the scripted queue, and the host's own queue after polling. Both
  // must be empty to finish, so a result equal to limit can mean that some are still waiting.
  while (run < limit && (!fakeState.events.empty() || QueuedEventCount() > 0)) {
    ++run;
    if (!Frame(dt)) break;
  }
  return run;
}

// Unlike SetWindowSize, this queues the event even when the size is unchanged or the host is in
// full screen, where GetDrawableSize still reports the desktop.
void FakeHost::Resize(int width, int height) {
  fakeState.window = {width, height};
  PushEvent(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, width, height));
}

void FakeHost::SetMinimised(bool minimised) {
  fakeState.minimised = minimised;
  PushEvent(WindowEvent(minimised ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED));
}

void FakeHost::SetFocus(bool focused) {
  fakeState.focused = focused;
  PushEvent(WindowEvent(focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST));
}

void FakeHost::Key(int scancode, bool down, uint16_t mod, bool repeat) {
  PushEvent(KeyEvent(scancode, down, mod, repeat));
}

void FakeHost::Button(int sdlButton, bool down, int clicks, int x, int y) {
  PushEvent(ButtonEvent(sdlButton, down, clicks, x, y));
}

void FakeHost::Wheel(float preciseY, bool flipped) { PushEvent(WheelEvent(preciseY, flipped)); }

void FakeHost::Quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  PushEvent(e);
}

// Fills in the scancode but leaves the keycode at 0. The state's modState is separate and is not
// changed by mod.
SDL_Event FakeHost::KeyEvent(int scancode, bool down, uint16_t mod, bool repeat) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  e.key.keysym.mod = mod;
  return e;
}

// The state's mouseButtons and cursor are not touched, so a test that needs them to agree sets
// them itself.
SDL_Event FakeHost::ButtonEvent(int sdlButton, bool down, int clicks, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = static_cast<Uint8>(sdlButton);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = static_cast<Uint8>(clicks);
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event FakeHost::WheelEvent(float preciseY, bool flipped, float preciseX) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = preciseY;
  e.wheel.preciseX = preciseX;
  // The whole-step fields truncate toward zero: 0.5 gives 0 and -1.75 gives -1. Flipping sets only
  // the direction, not the sign.
  e.wheel.y = static_cast<Sint32>(preciseY);
  e.wheel.x = static_cast<Sint32>(preciseX);
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}

SDL_Event FakeHost::WindowEvent(uint8_t windowEvent, int data1, int data2) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = windowEvent;
  e.window.data1 = data1;
  e.window.data2 = data2;
  return e;
}

SDL_Event FakeHost::TextEvent(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Copies at most one byte less than the field holds. The event starts zeroed, so the text stays
  // terminated, but a long one is cut, perhaps inside a multi-byte character.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

SDL_Event FakeHost::PadButtonEvent(int button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e.jbutton.which = 0;
  e.jbutton.button = static_cast<Uint8>(button);
  e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

}  // namespace platform
