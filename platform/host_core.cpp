/*
 * Runs an SDL and OpenGL program through callbacks: it starts video, opens a window, creates and
 * resets the device, loops over frames and tears everything down again. The calls build on each
 * other in the order Init, CreateWindow, CreateDevice, MainLoop, Shutdown, and one made too early
 * ends in Fail, whose code later calls return. PumpEvents moves window-system events into queue_,
 * and Dispatch hands them to the callbacks, either all at once or step by step through
 * DeliverStepMessages. Quit, toggle and resize set flags during dispatch, and RunRequests acts on
 * them between the events and the frame.
 */
#include "platform/host_core.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <cinttypes>
#include <cstdio>

#include "platform/event_translator.h"

namespace platform {

namespace {

// The run-state fields of a trace line.
std::string RunStateFields(const TraceStats& s) {
  char fields[96];
  std::snprintf(fields, sizeof fields, " title=%d paused=%d won=%d countdown=%.2f", s.titleScreen ? 1 : 0,
                s.paused ? 1 : 0, s.won ? 1 : 0, static_cast<double>(s.countdown));
  return fields;
}

// Looks for the name anywhere in the string, because drivers put versions and other details around
// it. The match is case-sensitive.
bool NamesSoftwareRasteriser(const std::string& renderer) {
  for (const char* name : {"llvmpipe", "softpipe", "swrast"})
    if (renderer.find(name) != std::string::npos) return true;
  return false;
}

}  // namespace

HostCore::HostCore(std::unique_ptr<HostBackend> backend) : backend_(std::move(backend)) {}

HostCore::~HostCore() {
  // A host destroyed without Shutdown (a static at exit, a failed test) still
  // releases the window system, but runs no callback: the engine may be gone.
  if (!shutDown_) {
    shutDown_ = true;
    if (contextCreated_) backend_->DestroyContext();
    if (windowCreated_) backend_->DestroyWindow();
    if (videoStarted_) backend_->StopVideo();
  }
  // Shutdown sets trace_ to null after closing it, so the file is not closed twice.
  if (trace_) std::fclose(trace_);
}

// The first failure's code is kept; later ones are still printed and traced. An empty message
// prints nothing, which suits callers that pass on a code from the backend. If a quit was
// requested earlier, quitCode_ keeps that older code, so MainLoop and WriteSummary look at
// failure_ first.
void HostCore::Fail(int code, const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "vorlassa: %s\n", message.c_str());
  if (failure_ == 0) failure_ = code;
  RequestQuit(code);
  TraceLine("failure exit=" + std::to_string(code));
}

int HostCore::Init(int argc, char** argv) {
  std::vector<std::string> warnings;
  options_ = ParseOptions(argc, argv, &warnings);
  for (const std::string& w : warnings) std::fprintf(stderr, "vorlassa: %s\n", w.c_str());
  // Stored before the window exists, so CreateWindow opens it at the size given on the command
  // line.
  if (options_.width) windowedSize_.width = *options_.width;
  if (options_.height) windowedSize_.height = *options_.height;
  // Opened before video starts, so that a failed start also leaves its line in the trace.
  OpenTrace();
  const int code = backend_->StartVideo();
  if (code != kExitOk) {
    Fail(code, "");
    return code;
  }
  videoStarted_ = true;
  return kExitOk;
}

void HostCore::OpenTrace() {
  // Without a trace file name, or when the file cannot be opened, trace_ stays null and TraceLine
  // does nothing; neither case stops the program.
  if (options_.traceFile.empty() || trace_) return;
  trace_ = std::fopen(options_.traceFile.c_str(), "w");
  if (!trace_) std::fprintf(stderr, "vorlassa: cannot write trace file \"%s\"\n", options_.traceFile.c_str());
}

void HostCore::OpenUrl(const std::string& url) {
  TraceLine("OpenUrl " + url);
  backend_->OpenUrl(url);
}

void HostCore::TraceLine(const std::string& line) {
  if (!trace_) return;
  std::fputs(line.c_str(), trace_);
  std::fputc('\n', trace_);
  // Flushed line by line, so that the trace is complete up to the last event if the process dies.
  std::fflush(trace_);
}

void HostCore::SetCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen) {
  showCursorFullScreen_ = showCursorWhenFullScreen;
  clipCursorFullScreen_ = clipCursorWhenFullScreen;
  // Before the context exists the values are just stored, and CreateDevice applies the grab. In a
  // window the mouse is not grabbed, whatever the setting.
  if (contextCreated_) backend_->SetMouseGrab(!settings_.windowed && clipCursorFullScreen_);
}

void HostCore::SetHotkeyHandling(bool altEnterTogglesFullScreen, bool escapeQuits, bool pauseToggles) {
  hotkeyAltEnter_ = altEnterTogglesFullScreen;
  hotkeyEscape_ = escapeQuits;
  hotkeyPause_ = pauseToggles;  // stored; the Pause key has no host action
}

int HostCore::CreateWindow(const std::string& title) {
  if (failure_) return failure_;
  if (!videoStarted_) {
    Fail(kExitFailure, "window requested before the host was initialised");
    return failure_;
  }
  const int code = backend_->CreateWindow(title, windowedSize_.width, windowedSize_.height, options_.adapter,
                                          options_.startX, options_.startY);
  if (code != kExitOk) {
    Fail(code, "");
    return code;
  }
  windowCreated_ = true;
  return kExitOk;
}

void HostCore::SetWindowedModeSize(int width, int height) {
  // A size with a zero or negative side is ignored as a whole, and the previous one stays.
  if (width > 0 && height > 0) windowedSize_ = {width, height};
}

// Answers from the best source so far: the settings in effect, then the mode CreateDevice was
// asked for (callbacks can run before the settings exist), then the command line. With none of
// these the answer is full screen.
bool HostCore::IsWindowed() const {
  if (hasSettings_) return settings_.windowed;
  if (modeKnown_) return requestedWindowed_;
  return options_.windowed.value_or(false);
}

Size HostCore::GetBackBufferSize() const {
  return windowCreated_ ? backend_->GetDrawableSize() : Size{};
}

int HostCore::GetDisplayRefreshRate() const { return windowCreated_ ? backend_->GetDisplayRefreshRate() : 0; }

bool HostCore::HasKeyboardFocus() const {
  if (!windowCreated_) return false;
  // While a focus change still waits in the queue, the answer is the focus as of the events
  // already delivered, so that it agrees with the messages the callbacks have seen.
  return queuedFocusEvents_ > 0 ? deliveredFocus_ : backend_->HasKeyboardFocus();
}

// appliedInterval_ changes only when the backend accepts, so it tells what is in effect rather
// than what was asked. With 1 in effect and 0 refused, the warning names 0 as refused and 1 as
// staying; a refusal of the value already in effect is silent.
void HostCore::ApplySwapInterval(int interval) {
  if (backend_->SetSwapInterval(interval)) {
    appliedInterval_ = interval;
  } else if (interval != appliedInterval_) {
    std::fprintf(stderr, "vorlassa: swap interval %d could not be applied; %d stays in effect\n", interval,
                 appliedInterval_);
  }
}

// Creates the context, sets the window mode, checks the capabilities, lets the callback adjust the
// settings, then runs the create and reset callbacks. A second call, once a context exists,
// changes nothing and returns success. Each flag is set as soon as its stage succeeds, so that
// Shutdown undoes just what was done after a failure half-way.
int HostCore::CreateDevice(bool windowed, int width, int height) {
  if (failure_) return failure_;
  if (!windowCreated_) {
    Fail(kExitFailure, "device requested before the window exists");
    return failure_;
  }
  if (contextCreated_) return kExitOk;
  // The command line beats the caller's choice, as the framework's overrides did.
  windowed = options_.windowed.value_or(windowed);
  if (windowed) {
    width = options_.width.value_or(width);
    height = options_.height.value_or(height);
    // Used when both sides are positive; otherwise the size from Init or SetWindowedModeSize
    // stays. Full screen ignores the width and height given here.
    if (width > 0 && height > 0) windowedSize_ = {width, height};
  }
  requestedWindowed_ = windowed;
  modeKnown_ = true;

  int code = backend_->CreateContext(caps_);
  if (code != kExitOk) {
    Fail(code, "");
    return failure_;
  }
  contextCreated_ = true;

  if (windowed) {
    backend_->SetWindowSize(windowedSize_.width, windowedSize_.height);
  } else if (!backend_->SetFullScreen(true)) {
    std::fprintf(stderr, "vorlassa: full screen unavailable; staying in a window\n");
    // From here on the local flag holds the mode really in effect, and the grab and settings_
    // follow it; requestedWindowed_ keeps the mode that was asked for.
    windowed = true;
  }
  backend_->SetMouseGrab(!windowed && clipCursorFullScreen_);

  char line[512];
  std::snprintf(line, sizeof line, "IsDeviceAcceptable gl=%d.%d core=%d blendable=%d renderer=\"%s\"", caps_.glMajor,
                caps_.glMinor, caps_.coreProfile ? 1 : 0, caps_.rgba8Blendable ? 1 : 0, caps_.renderer.c_str());
  // Traced before the checks, so that a refused device still leaves its capabilities in the trace.
  TraceLine(line);
  // The minor number counts only under major 3: 3.3 and 4.0 pass, 3.2 and 2.1 do not.
  const bool versionOk = caps_.glMajor > 3 || (caps_.glMajor == 3 && caps_.glMinor >= 3);
  if (!versionOk || !caps_.coreProfile || !caps_.rgba8Blendable) {
    Fail(kExitNoDevice, "no acceptable OpenGL device (need 3.3 core with blendable RGBA8 targets; got " +
                            std::to_string(caps_.glMajor) + "." + std::to_string(caps_.glMinor) + " \"" +
                            caps_.renderer + "\")");
    return failure_;
  }
  if (callbacks_.isDeviceAcceptable && !callbacks_.isDeviceAcceptable(caps_)) {
    Fail(kExitNoDevice, "the OpenGL device was refused (\"" + caps_.renderer + "\")");
    return failure_;
  }

  const Size drawable = backend_->GetDrawableSize();
  settings_ = DeviceSettings{};
  settings_.windowed = windowed;
  // In full screen the size is what the backend reports, since nobody chose one.
  settings_.width = windowed ? windowedSize_.width : drawable.width;
  settings_.height = windowed ? windowedSize_.height : drawable.height;
  settings_.adapter = options_.adapter;
  if (!referenceWarned_ && NamesSoftwareRasteriser(caps_.renderer)) {
    referenceWarned_ = true;
    std::fprintf(stderr, "vorlassa: note: software rasteriser in use (%s); expect low frame rates\n",
                 caps_.renderer.c_str());
  }
  // The callback works on a copy, so settings_ keeps the values applied above whatever it writes
  // or refuses.
  DeviceSettings proposed = settings_;
  const bool accepted = !callbacks_.modifyDeviceSettings || callbacks_.modifyDeviceSettings(proposed, true);
  TraceLine("ModifyDeviceSettings first=1 interval=" + std::to_string(proposed.presentInterval));
  if (!accepted) {
    Fail(kExitNoDevice, "the device settings were refused");
    return failure_;
  }
  // Only the present interval and the buffer description are the callback's
  // to change; the mode and size were applied above.
  proposed.windowed = settings_.windowed;
  proposed.width = settings_.width;
  proposed.height = settings_.height;
  settings_ = proposed;
  hasSettings_ = true;
  ApplySwapInterval(settings_.presentInterval);

  const Size size = backend_->GetDrawableSize();
  TraceLine("OnCreateDevice " + std::to_string(size.width) + "x" + std::to_string(size.height));
  if (callbacks_.onCreateDevice && !callbacks_.onCreateDevice(BackBufferDesc{size.width, size.height})) {
    Fail(kExitCreateFailed, "OnCreateDevice failed");
    return failure_;
  }
  // Set before the first reset: if that reset fails, Shutdown still calls onDestroyDevice to match
  // the create that succeeded. A failed onCreateDevice gets no destroy call.
  deviceCreated_ = true;
  if (!CallReset()) return failure_;
  return kExitOk;
}

// The backend resets its own state before the callback runs, so the callback builds its targets on
// a device of the new size. deviceReset_ becomes true only when the callback succeeds, which keeps
// RunFrame from rendering and Shutdown from reporting a loss after a failed reset.
bool HostCore::CallReset() {
  const Size size = backend_->GetDrawableSize();
  backend_->ResetDevice(size);
  lastBackBuffer_ = size;
  TraceLine("OnResetDevice " + std::to_string(size.width) + "x" + std::to_string(size.height));
  if (callbacks_.onResetDevice && !callbacks_.onResetDevice(BackBufferDesc{size.width, size.height})) {
    Fail(kExitResetFailed, "OnResetDevice failed");
    return false;
  }
  deviceReset_ = true;
  return true;
}

// The loss is reported only if a reset succeeded before, so the two callbacks stay paired. The
// reason goes to the trace alone.
bool HostCore::LoseAndReset(const char* why) {
  if (deviceReset_) {
    TraceLine(std::string("OnLostDevice ") + why);
    if (callbacks_.onLostDevice) callbacks_.onLostDevice();
    deviceReset_ = false;
#ifndef NDEBUG
    // A render target or vertex buffer surviving a lost device would have made
    // the old API's reset fail; on GL the leak would go unnoticed.
    assert(backend_->LiveDeviceResources() == 0 && "device resources alive after OnLostDevice");
#endif
  }
  return CallReset();
}

void HostCore::DoToggleFullScreen() {
  // Cleared before the callbacks run, so a toggle requested from inside one of them waits for the
  // next RunRequests.
  toggleRequested_ = false;
  if (!deviceCreated_) return;
  const bool toFullScreen = settings_.windowed;
  // The device is lost before the mode switch, so the callbacks release their resources while the
  // old mode is still in place.
  if (deviceReset_) {
    TraceLine("OnLostDevice toggle");
    if (callbacks_.onLostDevice) callbacks_.onLostDevice();
    deviceReset_ = false;
#ifndef NDEBUG
    assert(backend_->LiveDeviceResources() == 0 && "device resources alive after OnLostDevice");
#endif
  }
  // If the switch fails, the old mode stays, but the reset below still has to run because the
  // resources were released above.
  if (backend_->SetFullScreen(toFullScreen)) {
    settings_.windowed = !toFullScreen;
    // Back in a window, the last windowed size is restored, not the full-screen one.
    if (!toFullScreen) backend_->SetWindowSize(windowedSize_.width, windowedSize_.height);
  } else {
    std::fprintf(stderr, "vorlassa: could not %s full screen\n", toFullScreen ? "enter" : "leave");
  }
  backend_->SetMouseGrab(!settings_.windowed && clipCursorFullScreen_);
  const Size size = backend_->GetDrawableSize();
  settings_.width = size.width;
  settings_.height = size.height;
  CallReset();
  resizePending_ = false;  // the reset above already took the new size
}

void HostCore::CheckResize() {
  if (!resizePending_) return;
  // Any number of size events since the last check end in at most one reset, for the size the
  // drawable has now.
  resizePending_ = false;
  if (!deviceCreated_) return;
  const Size size = backend_->GetDrawableSize();
  // A minimised or empty drawable gets no reset: 0 x 0 targets would switch
  // features off for good. The restore brings the next check.
  if (backend_->IsMinimised() || size.width <= 0 || size.height <= 0) return;
  // SDL can report one resize as several events, and a restore may bring back the old size;
  // neither needs new targets.
  if (deviceReset_ && size.width == lastBackBuffer_.width && size.height == lastBackBuffer_.height) return;
  // Remembers a size the user dragged, so that leaving full screen later returns to it.
  if (settings_.windowed) windowedSize_ = size;
  settings_.width = size.width;
  settings_.height = size.height;
  LoseAndReset("resize");
}

void HostCore::RequestQuit(int exitCode) {
  // The first request decides the exit code; later ones change nothing.
  if (!quitRequested_) quitCode_ = exitCode;
  quitRequested_ = true;
}

namespace {

bool IsPointerEvent(const SDL_Event& e) {
  return e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP;
}

bool IsFocusEvent(const SDL_Event& e) {
  return e.type == SDL_WINDOWEVENT &&
         (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST);
}

bool IsKeyEvent(const SDL_Event& e) { return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP; }
bool IsButtonEvent(const SDL_Event& e) { return e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP; }
bool IsPadButtonEvent(const SDL_Event& e) {
  return e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP || e.type == SDL_JOYBUTTONDOWN ||
         e.type == SDL_JOYBUTTONUP;
}
// The cursor moving, or the wheel turning: what a step gathers.
bool IsMove(const SDL_Event& e) { return e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEWHEEL; }

// A key (not its auto-repeat), mouse button or pad button going down or up.
bool IsChange(const SDL_Event& e) {
  // A key that ScancodeToVk maps to 0 does not count as a change, so it takes up no step in
  // DeliverStepMessages.
  return (IsKeyEvent(e) && e.key.repeat == 0 && ScancodeToVk(e.key.keysym.scancode) != 0) || IsButtonEvent(e) ||
         IsPadButtonEvent(e);
}

// The modifier bits one key changes (0: not a modifier key).
uint32_t ModifierOfScancode(int scancode) {
  // Left and right keys have separate bits, so releasing one Shift leaves the other one held.
  switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
    case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
    case SDL_SCANCODE_LALT: return KMOD_LALT;
    case SDL_SCANCODE_RALT: return KMOD_RALT;
    case SDL_SCANCODE_LGUI: return KMOD_LGUI;
    case SDL_SCANCODE_RGUI: return KMOD_RGUI;
    default: return 0;
  }
}

}  // namespace

// Delivers one event directly, past the queue, with the modifiers and buttons as the backend
// reports them now. A zero timestamp is replaced by the current event clock.
void HostCore::DispatchEvent(const SDL_Event& event) {
  QueuedEvent q;
  q.event = event;
  q.time = event.common.timestamp != 0 ? event.common.timestamp : backend_->EventClock();
  q.modState = backend_->ModState();
  q.buttons = backend_->MouseButtons();
  Dispatch(q);
}

// Returns false only when the keyboard callback took the key; DeliverStepMessages uses this to
// tell typed text from game input.
bool HostCore::Dispatch(const QueuedEvent& queued) {
  const SDL_Event& event = queued.event;
  if (event.type == SDL_QUIT) {
    // A quit event ends here and reaches no callback.
    RequestQuit(kExitOk);
    return true;
  }
  if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_RESTORED:
      // Just marked here: CheckResize does the reset after dispatch, so resources are not rebuilt
      // in the middle of message delivery.
      case SDL_WINDOWEVENT_MAXIMIZED: resizePending_ = true; break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_FOCUS_LOST:
        deliveredFocus_ = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        focusEventSeen_ = true;
        focusChangeTime_ = queued.time;
        break;
      default: break;
    }
  }
  // Updated before the callbacks, so GetCursorClientPos can give the position at this event while
  // later pointer events still wait.
  if (event.type == SDL_MOUSEMOTION) deliveredCursor_ = {event.motion.x, event.motion.y};
  if (IsButtonEvent(event)) deliveredCursor_ = {event.button.x, event.button.y};
  TranslatedEvent t = TranslateEvent(event, queued.modState, queued.buttons);
  bool taken = false;
  // Taking the key here does not hold back the messages below; msgProc gets them as well.
  if (t.isKey && callbacks_.keyboard) taken = callbacks_.keyboard(t.vk, t.down, t.altDown, t.shiftDown, t.capsLock);
  for (WindowMessage& m : t.messages) {
    m.time = queued.time;
    const bool handled = callbacks_.msgProc && callbacks_.msgProc(m);
    // A handled message triggers no hot key, and neither does an auto-repeat, so holding Alt+Enter
    // toggles once.
    if (handled || m.repeat) continue;
    // Both kinds are needed because a key pressed with Alt held arrives as WM_SYSKEYDOWN.
    if (m.msg != WM_KEYDOWN && m.msg != WM_SYSKEYDOWN) continue;
    if (m.vk == VK_RETURN && m.altDown && hotkeyAltEnter_) RequestToggleFullScreen();
    if (m.vk == VK_ESCAPE && !m.altDown && hotkeyEscape_) RequestQuit(kExitOk);
    // The Pause key has no host action.
  }
  return !taken;
}

void HostCore::PumpEvents() {
  // The stream's state before this batch: the window system reports it as
  // the batch leaves it, so each modifier, button and the focus is taken
  // back to what its first event in the batch changed it from.
  std::vector<SDL_Event> batch;
  // Read before polling, which can already bring the cursor to its place after the batch.
  if (queue_.empty()) deliveredCursor_ = backend_->GetCursorClientPos();
  SDL_Event event;
  while (backend_->PollEvent(event)) batch.push_back(event);
  if (batch.empty()) return;
  // With older events still queued, the stream state already continues from the last of them, so
  // it must not be rebuilt from the backend.
  if (queue_.empty()) {
    uint32_t mods = backend_->ModState();
    uint32_t buttons = backend_->MouseButtons();
    uint32_t modsSeen = 0, buttonsSeen = 0;
    bool focusSeen = false, pointerSeen = false;
    const bool focusNow = backend_->HasKeyboardFocus();
    deliveredFocus_ = focusNow;
    for (const SDL_Event& e : batch) {
      if (!pointerSeen && (e.type == SDL_MOUSEMOTION || IsButtonEvent(e))) {
        // Where the pointer was before the batch: where its first motion
        // started, or where its first button went.
        pointerSeen = true;
        // A motion to 120,80 with a relative move of 5,-3 started at 115,83. A button event
        // carries no relative move, so its own position has to do.
        deliveredCursor_ = e.type == SDL_MOUSEMOTION
                               ? Point{e.motion.x - e.motion.xrel, e.motion.y - e.motion.yrel}
                               : Point{e.button.x, e.button.y};
      }
      if (IsKeyEvent(e) && e.key.repeat == 0) {
        const uint32_t m = ModifierOfScancode(e.key.keysym.scancode) & ~modsSeen;
        // A key whose first event is a press was up before it, and one whose first event is a
        // release was down. If Shift is pressed late in the batch and still held, its bit is
        // cleared here, so the keys queued before it are not taken as shifted. modsSeen keeps
        // later events of the same key from undoing this.
        if (m) mods = e.type == SDL_KEYDOWN ? (mods & ~m) : (mods | m);
        modsSeen |= m;
      } else if (IsButtonEvent(e)) {
        const uint32_t b = SDL_BUTTON(e.button.button) & ~buttonsSeen;
        if (b) buttons = e.type == SDL_MOUSEBUTTONDOWN ? (buttons & ~b) : (buttons | b);
        buttonsSeen |= b;
      } else if (IsFocusEvent(e) && !focusSeen) {
        focusSeen = true;
        // Gaining the focus means it was absent before, and losing it means it was there.
        deliveredFocus_ = e.window.event != SDL_WINDOWEVENT_FOCUS_GAINED;
      }
    }
    streamMods_ = mods;
    streamButtons_ = buttons;
  }
  for (const SDL_Event& e : batch) {
    QueuedEvent q;
    q.event = e;
    q.time = e.common.timestamp != 0 ? e.common.timestamp : backend_->EventClock();
    // Buttons are noted before this event's own change, modifiers after it. A left press with
    // nothing else held is queued with no buttons, and the next motion carries the left bit; a
    // Shift press already carries its Shift bit.
    q.buttons = streamButtons_;
    if (IsKeyEvent(e) && e.key.repeat == 0) {
      if (const uint32_t m = ModifierOfScancode(e.key.keysym.scancode))
        streamMods_ = e.type == SDL_KEYDOWN ? (streamMods_ | m) : (streamMods_ & ~m);
      // Caps Lock as the key event says.
      streamMods_ = (streamMods_ & ~static_cast<uint32_t>(KMOD_CAPS)) | (e.key.keysym.mod & KMOD_CAPS);
    }
    q.modState = streamMods_;
    if (IsButtonEvent(e)) {
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        streamButtons_ |= SDL_BUTTON(e.button.button);
      } else {
        streamButtons_ &= ~SDL_BUTTON(e.button.button);
      }
    }
    // These counts let GetCursorClientPos and HasKeyboardFocus know whether to answer from the
    // delivered events; DispatchFront must lower them in step with the queue.
    if (IsPointerEvent(e)) ++queuedPointerEvents_;
    if (IsFocusEvent(e)) ++queuedFocusEvents_;
    queue_.push_back(q);
  }
  // Bounded: the oldest go at once beyond the limit.
  while (queue_.size() > kMaxQueuedEvents) DispatchFront();
}

// The queue must not be empty. The event is copied, removed and uncounted before its callbacks
// run, so they see a queue that holds just the later events; once the last pointer event is out,
// GetCursorClientPos asks the backend again.
bool HostCore::DispatchFront() {
  const QueuedEvent q = queue_.front();
  queue_.pop_front();
  if (IsPointerEvent(q.event)) --queuedPointerEvents_;
  if (IsFocusEvent(q.event)) --queuedFocusEvents_;
  return Dispatch(q);
}

void HostCore::DispatchQueue() {
  while (!queue_.empty()) DispatchFront();
}

// Picks the events that RunIteration delivers itself and that end a step: quitting, window state
// and focus changes, and active hot keys. The hot-key tests need to match those in Dispatch, or a
// hot key would wait for a step.
bool HostCore::ActsAtOnce(const QueuedEvent& queued) const {
  const SDL_Event& e = queued.event;
  if (e.type == SDL_QUIT) return true;
  if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_FOCUS_LOST:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_HIDDEN:
      case SDL_WINDOWEVENT_CLOSE: return true;
      default: return false;
    }
  }
  // The hot keys: Alt+Enter resets the device, Escape quits where it does.
  if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
    const int vk = ScancodeToVk(e.key.keysym.scancode);
    const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
    if (vk == VK_RETURN && alt && hotkeyAltEnter_) return true;
    if (vk == VK_ESCAPE && !alt && hotkeyEscape_) return true;
  }
  return false;
}

bool HostCore::DeliverStepMessages() {
  // From now on the loop takes the messages step by step.
  stepDelivery_ = true;
  // RunIteration measures from this time to notice that the steps have stopped taking messages.
  lastDelivery_ = backend_->GetTime();
  deliveredLastFrame_ = true;
  // A step takes either the cursor moves up to the next key, button or pad
  // button going down or up, or that one change alone: what a step sees is
  // the hand's state right after one change (its modifiers, the cursor where
  // it happened), and a drag's last moves are held ones, as at full speed.
  bool changed = false;
  bool moved = false;
  bool any = false;
  while (!queue_.empty()) {
    const SDL_Event& e = queue_.front().event;
    if (ActsAtOnce(queue_.front())) break;
    // Both tests are made before DispatchFront, because it removes the element that the reference
    // points to.
    const bool change = IsChange(e);
    const bool move = IsMove(e);
    // With two moves, a press and a release queued, the first step gets both moves, the second the
    // press and the third the release. Events that are neither move nor change go along with
    // whichever step reaches them.
    if ((change && (changed || moved)) || (move && changed)) break;
    const bool counts = DispatchFront();
    any = true;
    // A key a text entry took is typed text: no step of its own.
    if (change && counts) changed = true;
    if (move) moved = true;
  }
  return any;
}

bool HostCore::StepMessagesWaiting() const {
  // True when another call to DeliverStepMessages would deliver something now; an event that acts
  // at once is left to RunIteration.
  return stepDelivery_ && !queue_.empty() && !ActsAtOnce(queue_.front());
}

uint32_t HostCore::FocusChangeTime() {
  // The stored time counts only while the last delivered focus change still matches the present
  // focus; otherwise the current clock stands in.
  if (focusEventSeen_ && deliveredFocus_ == HasKeyboardFocus()) return focusChangeTime_;
  return backend_->EventClock();
}

Point HostCore::GetCursorClientPos() const {
  // While pointer events wait, the cursor is where the delivered ones left it, not where the hand
  // has moved since.
  return queuedPointerEvents_ > 0 ? deliveredCursor_ : backend_->GetCursorClientPos();
}

bool HostCore::RunRequests() {
  if (quitRequested_) return false;
  // The toggle goes before the resize check because it clears resizePending_, so a toggle that
  // also changes the size costs one reset.
  if (toggleRequested_) DoToggleFullScreen();
  CheckResize();
  // Tested again because a failed reset in either call requests a quit.
  return !quitRequested_;
}

void HostCore::RunFrame() {
  const double now = backend_->GetTime();
  // Clamped at zero, so a clock that steps back cannot give a negative frame time.
  float elapsed = static_cast<float>(std::max(0.0, now - lastTime_));
  lastTime_ = now;
  // A fixed frame time replaces the measured one for both the callback and the loop's running
  // total, so runs do not depend on the machine's speed.
  if (options_.constantFrameTime) elapsed = *options_.constantFrameTime;
  loopTime_ += elapsed;
  // Frames are numbered from 1 in the trace, since RunIteration raises frames_ after the frame.
  const long long frame = frames_ + 1;

  if (callbacks_.onFrameMove) callbacks_.onFrameMove(loopTime_, elapsed);
  if (trace_) {
    TraceStats stats = statsProvider_ ? statsProvider_() : TraceStats{};
    if (stats.unfocused) ++unfocusedFrames_;
    char line[384];
    const int used =
        std::snprintf(line, sizeof line, "OnFrameMove frame=%lld elapsed=%.9g steps=%lld gameTime=%lld f=%.6g unfocused=%d",
                      frame, elapsed, stats.stepCount - lastStepCount_, stats.gameTimeMs, stats.frameInterpolation,
                      stats.unfocused ? 1 : 0);
    // snprintf returns the length it wanted, so a value of 384 or more means the line was cut and
    // there is no room for the rest. After 100 characters, 284 bytes remain.
    if (used > 0 && static_cast<std::size_t>(used) < sizeof line) {
      char* rest = line + used;
      const std::size_t room = sizeof line - static_cast<std::size_t>(used);
      if (stats.hasPlayer) {
        std::snprintf(rest, room, " player=%.3f,%.3f,%.3f camera=%.3f,%.3f,%.3f", stats.playerX, stats.playerY,
                      stats.playerEnergy, stats.cameraX, stats.cameraY, stats.cameraZoom);
      } else {
        std::snprintf(rest, room, " player=none camera=%.3f,%.3f,%.3f", stats.cameraX, stats.cameraY,
                      stats.cameraZoom);
      }
    }
    TraceLine(line + RunStateFields(stats));
    // The trace shows steps per frame: a count going from 120 to 123 is written as 3.
    lastStepCount_ = stats.stepCount;
    lastStats_ = stats;
  }

  const Size size = backend_->GetDrawableSize();
  const bool minimised = backend_->IsMinimised() || size.width <= 0 || size.height <= 0;
  // The move callback above runs even while minimised; rendering needs both a visible drawable and
  // a device that was reset.
  if (!minimised && deviceReset_) {
    if (callbacks_.onFrameRender) callbacks_.onFrameRender(loopTime_, elapsed);
    TraceLine("OnFrameRender frame=" + std::to_string(frame));
    if (prePresentHook_) prePresentHook_();
    // Read before Present, because the back buffer's contents are undefined after a swap.
    if (trace_) centreValid_ = backend_->ReadCentrePixel(centre_);
    backend_->Present();
    TraceLine("present frame=" + std::to_string(frame));
  } else {
    // Nothing is presented, so nothing paces the loop: give the time back
    // instead of spinning (a minimised editor would otherwise use a whole core).
    backend_->SleepMs(10);
  }
  if (trace_) glErrors_ += backend_->TakeGlErrors();

  const double real = backend_->GetTime();
  ++fpsFrames_;
  if (real - fpsStart_ >= 1.0) {
    // Averaged over at least one second: 90 frames in 1.5 seconds give 60.
    fps_ = static_cast<float>(fpsFrames_ / (real - fpsStart_));
    fpsStart_ = real;
    fpsFrames_ = 0;
  }
}

bool HostCore::RunIteration() {
  PumpEvents();
  if (!stepDelivery_ || (!deliveredLastFrame_ && backend_->GetTime() - lastDelivery_ > kMaxStepWaitSeconds)) {
    // No loop takes them step by step (or none has for too long): all now.
    DispatchQueue();
  } else {
    // What acts at once does so here, after the steps of what came before it.
    while (!queue_.empty() && ActsAtOnce(queue_.front())) DispatchFront();
  }
  if (!RunRequests()) return false;

  // Cleared before the frame, so a DeliverStepMessages call made during it sets the flag again and
  // the next iteration knows the steps are still taking messages.
  deliveredLastFrame_ = false;
  RunFrame();

  if (reapplyRequested_ && hasSettings_) {
    reapplyRequested_ = false;
    // A copy again, so that a refusal, or changes to anything but the interval, leave settings_ as
    // it is.
    DeviceSettings copy = settings_;
    const bool accepted = !callbacks_.modifyDeviceSettings || callbacks_.modifyDeviceSettings(copy, false);
    TraceLine("ModifyDeviceSettings first=0 interval=" + std::to_string(copy.presentInterval));
    // Only the present interval changes here: no Lost/Reset.
    if (accepted && copy.presentInterval != settings_.presentInterval) {
      settings_.presentInterval = copy.presentInterval;
      ApplySwapInterval(settings_.presentInterval);
    }
  }

  ++frames_;
  // Counted after the frame is finished: a value of 3 ends the loop once the third frame is
  // complete, while zero or less sets no limit.
  if (options_.quitAfterFrame > 0 && frames_ == options_.quitAfterFrame) RequestQuit(kExitOk);
  return !quitRequested_;
}

int HostCore::MainLoop() {
  if (failure_) return failure_;
  if (!deviceReset_) {
    Fail(kExitFailure, "main loop started without a device");
    return failure_;
  }
  // The window is shown and the clock started on the first call only.
  if (!loopStarted_) {
    loopStarted_ = true;
    backend_->ShowWindowAndWaitForFocus();
    // Taken after the wait for focus, so that the waiting time does not land in the first frame's
    // elapsed time.
    lastTime_ = backend_->GetTime();
    fpsStart_ = lastTime_;
  }
  while (RunIteration()) {
  }
  const int code = failure_ ? failure_ : quitCode_;
  TraceLine("MainLoop exit=" + std::to_string(code));
  return code;
}

void HostCore::WriteSummary() {
  if (!trace_) return;
  const Size bb = lastBackBuffer_;
  char line[1024];
  // The temporary strings behind the centre value live until this whole call ends, so their
  // pointers stay valid while the line is formatted.
  std::snprintf(line, sizeof line,
                "summary frames=%lld windowed=%d backBuffer=%dx%d gl=%d.%d core=%d renderer=\"%s\" swapInterval=%d "
                "vsync=%d refresh=%d steps=%lld gameTime=%lld f=%.6g unfocusedFrames=%lld glErrors=%lld "
                "centre=%s exit=%d",
                frames_, settings_.windowed ? 1 : 0, bb.width, bb.height, caps_.glMajor, caps_.glMinor,
                caps_.coreProfile ? 1 : 0, caps_.renderer.c_str(), appliedInterval_, IsVsyncEnabled() ? 1 : 0,
                windowCreated_ ? backend_->GetDisplayRefreshRate() : 0, lastStats_.stepCount, lastStats_.gameTimeMs,
                lastStats_.frameInterpolation, unfocusedFrames_, glErrors_,
                centreValid_ ? (std::to_string(centre_[0]) + "," + std::to_string(centre_[1]) + "," +
                                std::to_string(centre_[2]))
                                   .c_str()
                             : "none",
                failure_ ? failure_ : quitCode_);
  TraceLine(line + RunStateFields(lastStats_));
}

// Undoes the stages in reverse order and skips those never reached, so it also fits after a failed
// start. A second call does nothing.
void HostCore::Shutdown() {
  if (shutDown_) return;
  if (deviceReset_) {
    TraceLine("OnLostDevice shutdown");
    if (callbacks_.onLostDevice) callbacks_.onLostDevice();
    deviceReset_ = false;
  }
  if (deviceCreated_) {
    TraceLine("OnDestroyDevice");
    if (callbacks_.onDestroyDevice) callbacks_.onDestroyDevice();
    deviceCreated_ = false;
  }
  // Written after the last callbacks but before the window goes, since it still asks the backend
  // for the refresh rate.
  WriteSummary();
  shutDown_ = true;
  if (contextCreated_) backend_->DestroyContext();
  if (windowCreated_) backend_->DestroyWindow();
  if (videoStarted_) backend_->StopVideo();
  // With the flags down, queries such as GetBackBufferSize return their empty values instead of
  // asking a backend that has stopped.
  contextCreated_ = windowCreated_ = videoStarted_ = false;
  if (trace_) {
    std::fclose(trace_);
    trace_ = nullptr;
  }
}

}  // namespace platform
