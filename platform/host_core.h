// The host framework's logic, independent of the window system: callback
// order, the main loop, request queue, resize coalescing, hot keys, vsync
// re-apply, FPS, exit codes and the trace. SdlHost runs it over SDL2; tests
// run it over a scripted backend (FakeHost).
#pragma once

#include <SDL.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/host.h"

namespace platform {

// What the loop needs from the window system and the GL context.
class HostBackend {
 public:
  virtual ~HostBackend() = default;

  // Hints and video start-up. Returns an ExitCode.
  virtual int StartVideo() = 0;
  // A hidden window of the given client size, centred on the adapter's
  // display unless a position is given. Returns an ExitCode.
  virtual int CreateWindow(const std::string& title, int width, int height, int adapter,
                           const std::optional<int>& x, const std::optional<int>& y) = 0;
  // Creates the GL context (and the drawing device over it); fills caps.
  // Returns an ExitCode (kExitNoDevice when no 3.3 core context exists).
  virtual int CreateContext(DeviceCaps& caps) = 0;
  // Enters or leaves desktop full screen; false on failure.
  virtual bool SetFullScreen(bool fullScreen) = 0;
  virtual void SetWindowSize(int width, int height) = 0;
  virtual void SetMouseGrab(bool grab) = 0;
  // True when the interval was applied.
  virtual bool SetSwapInterval(int interval) = 0;
  // Show, raise, focus, and wait (window events only) for the focus, at most 1 s.
  virtual void ShowWindowAndWaitForFocus() = 0;
  virtual bool PollEvent(SDL_Event& event) = 0;
  virtual uint32_t ModState() = 0;
  virtual uint32_t MouseButtons() = 0;
  virtual Size GetDrawableSize() = 0;
  virtual bool IsMinimised() = 0;
  virtual bool HasKeyboardFocus() = 0;
  virtual void SetMouseCapture(bool capture) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  virtual Point GetCursorClientPos() = 0;
  virtual void OpenUrl(const std::string& url) = 0;
  virtual int GetDisplayRefreshRate() = 0;
  virtual uint32_t MilliClock() = 0;
  // The clock of the events' timestamps (SDL's ticks); events without a
  // timestamp take its reading when they are pumped.
  virtual uint32_t EventClock() { return MilliClock(); }
  virtual void SleepMs(int milliseconds) = 0;
  virtual double GetTime() = 0;
  // The drawing device's state goes back to its defaults at the new size.
  virtual void ResetDevice(Size backBuffer) = 0;
  // Debug check after OnLostDevice: render targets and vertex buffers alive.
  virtual int LiveDeviceResources() = 0;
  virtual void Present() = 0;
  // Trace mode: centre pixel of the back buffer (before present), and the
  // GL errors raised since the last call.
  virtual bool ReadCentrePixel(unsigned char rgb[3]) = 0;
  virtual int TakeGlErrors() = 0;
  virtual void DestroyContext() = 0;
  virtual void DestroyWindow() = 0;
  virtual void StopVideo() = 0;
};

class HostCore : public Host {
 public:
  explicit HostCore(std::unique_ptr<HostBackend> backend);
  ~HostCore() override;

  HostBackend& Backend() { return *backend_; }

  void SetCallbacks(const Callbacks& callbacks) override { callbacks_ = callbacks; }
  int Init(int argc, char** argv) override;
  // Init without start-up output: for tests and hosts that parsed already.
  void SetOptions(const Options& options) { options_ = options; }
  void SetCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen) override;
  void SetHotkeyHandling(bool altEnterTogglesFullScreen, bool escapeQuits, bool pauseToggles) override;
  int CreateWindow(const std::string& title) override;
  int CreateDevice(bool windowed, int width, int height) override;
  void SetWindowedModeSize(int width, int height) override;
  int MainLoop() override;
  void Shutdown() override;

  void RequestQuit(int exitCode) override;
  void RequestToggleFullScreen() override { toggleRequested_ = true; }
  void RequestSettingsReapply() override { reapplyRequested_ = true; }

  const Options& GetOptions() const override { return options_; }
  int GetExitCode() const override { return failure_; }

  bool IsWindowed() const override;
  Size GetBackBufferSize() const override;
  int GetDisplayRefreshRate() const override;
  float GetFPS() const override { return fps_; }
  bool HasKeyboardFocus() const override;
  void SetMouseCapture(bool capture) override { backend_->SetMouseCapture(capture); }
  void SetCursorVisible(bool visible) override { backend_->SetCursorVisible(visible); }
  Point GetCursorClientPos() const override;

  bool DeliverStepMessages() override;
  bool StepMessagesWaiting() const override;
  uint32_t FocusChangeTime() override;
  void OpenUrl(const std::string& url) override;

  uint32_t MilliClock() override { return backend_->MilliClock(); }
  void SleepMs(int milliseconds) override { backend_->SleepMs(milliseconds); }
  double GetTime() override { return backend_->GetTime(); }

  bool HasSettings() const override { return hasSettings_; }
  const DeviceSettings& GetDeviceSettings() const override { return settings_; }
  int GetAppliedSwapInterval() const override { return appliedInterval_; }

  void SetPrePresentHook(std::function<void()> hook) override { prePresentHook_ = std::move(hook); }

  bool IsTracing() const override { return trace_ != nullptr; }
  void TraceLine(const std::string& line) override;
  void SetTraceStatsProvider(std::function<TraceStats()> provider) override { statsProvider_ = std::move(provider); }

  // One loop iteration: events (queued, and those that act at once at the
  // queue's head dispatched), requests, frame, re-apply, frame count.
  // Returns false once the loop should end.
  bool RunIteration();
  // Dispatches one event at once (keyboard callback, MsgProc, hot keys),
  // with the modifiers and buttons the window system reports now.
  void DispatchEvent(const SDL_Event& event);
  // Reads the window system's events into the queue (each iteration does
  // it first; tests that run steps without frames call it).
  void PumpEvents();
  // Events pumped and not yet handed over.
  std::size_t QueuedEventCount() const { return queue_.size(); }

  // Most events the queue holds; beyond it the oldest are handed over at
  // once, out of step (a loop that cannot drain it stays bounded).
  static constexpr std::size_t kMaxQueuedEvents = 4096;
  // Queued events wait no longer than this for a step: when the last frame
  // ran none and none ran for this long (a time scale of 0, an unfocused
  // frame), they are handed over all at once, so quitting and the hot keys
  // still work.
  static constexpr double kMaxStepWaitSeconds = 0.25;
  // Frames rendered or not since the loop started.
  long long FrameCount() const { return frames_; }
  bool QuitRequested() const { return quitRequested_; }
  bool DeviceReady() const { return deviceReset_; }

 private:
  // One pumped event with the state of the stream at it.
  struct QueuedEvent {
    SDL_Event event;
    uint32_t time = 0;      // message clock
    uint32_t modState = 0;  // SDL_Keymod bits as of the event
    uint32_t buttons = 0;   // SDL_BUTTON masks held before the event
  };
  // Dispatches a queued event; false when the keyboard callback said a text
  // entry took its key.
  bool Dispatch(const QueuedEvent& queued);
  bool DispatchFront();
  void DispatchQueue();
  bool ActsAtOnce(const QueuedEvent& queued) const;
  void Fail(int code, const std::string& message);
  bool RunRequests();
  void DoToggleFullScreen();
  void CheckResize();
  bool LoseAndReset(const char* why);
  void ApplySwapInterval(int interval);
  bool CallReset();
  void RunFrame();
  void OpenTrace();
  void WriteSummary();

  std::unique_ptr<HostBackend> backend_;
  Callbacks callbacks_;
  Options options_;

  bool videoStarted_ = false;
  bool windowCreated_ = false;
  bool contextCreated_ = false;
  bool deviceCreated_ = false;  // OnCreateDevice succeeded
  bool deviceReset_ = false;    // OnResetDevice succeeded and no OnLostDevice since
  bool shutDown_ = false;
  int failure_ = 0;

  bool showCursorFullScreen_ = true;
  bool clipCursorFullScreen_ = true;
  bool hotkeyAltEnter_ = true;
  bool hotkeyEscape_ = true;
  bool hotkeyPause_ = true;

  bool requestedWindowed_ = false;
  bool modeKnown_ = false;
  Size windowedSize_{1280, 720};
  Size lastBackBuffer_{};
  DeviceCaps caps_;
  DeviceSettings settings_;
  bool hasSettings_ = false;
  int appliedInterval_ = 0;
  bool referenceWarned_ = false;

  bool quitRequested_ = false;
  int quitCode_ = 0;
  bool toggleRequested_ = false;
  bool reapplyRequested_ = false;
  bool resizePending_ = false;

  bool loopStarted_ = false;
  double lastTime_ = 0.0;
  double loopTime_ = 0.0;
  long long frames_ = 0;
  double fpsStart_ = 0.0;
  long long fpsFrames_ = 0;
  float fps_ = 0.0f;

  std::function<void()> prePresentHook_;

  std::deque<QueuedEvent> queue_;
  // Set by the first DeliverStepMessages: until then every event is
  // dispatched as it is pumped.
  bool stepDelivery_ = false;
  double lastDelivery_ = 0.0;
  bool deliveredLastFrame_ = false;
  // The stream's modifiers and buttons after the last event queued.
  uint32_t streamMods_ = 0;
  uint32_t streamButtons_ = 0;
  // As the events handed over left them: cursor, focus and its time.
  Point deliveredCursor_{};
  bool deliveredFocus_ = true;
  bool focusEventSeen_ = false;
  uint32_t focusChangeTime_ = 0;
  int queuedPointerEvents_ = 0;
  int queuedFocusEvents_ = 0;

  std::FILE* trace_ = nullptr;
  std::function<TraceStats()> statsProvider_;
  long long lastStepCount_ = 0;
  TraceStats lastStats_;
  long long unfocusedFrames_ = 0;
  long long glErrors_ = 0;
  bool centreValid_ = false;
  unsigned char centre_[3] = {0, 0, 0};
};

}  // namespace platform
