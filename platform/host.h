// The host framework the engine runs on: window, message pump, device
// lifecycle callbacks, main loop, timers, cursor and focus. The engine sees
// only this interface; the program uses SdlHost (platform/sdl_host.h), tests
// install a FakeHost (tests/support/fake_host.h) through SetHost.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_message.h"

namespace platform {

// Process exit codes, one per start-up failure, so that scripts can rely on them.
enum ExitCode : int {
  kExitOk = 0,             // normal quit (window closed, Escape, Quit, -quitafterframe, SIGINT/SIGTERM)
  kExitFailure = 1,        // anything else
  kExitNoVideo = 2,        // video subsystem could not start (no display)
  kExitNoDevice = 3,       // no OpenGL 3.3 core context, or the device was refused
  kExitWindowFailed = 6,   // window or context creation failed
  kExitCreateFailed = 8,   // OnCreateDevice failed
  kExitResetFailed = 9,    // OnResetDevice failed (at start or on a later reset)
};

// The smallest window the program makes or lets the user drag it to: the
// editor's file prompt fits it with a row of its list.
inline constexpr int kMinWindowWidth = 320;
inline constexpr int kMinWindowHeight = 240;

// Command-line options of the host framework: "-name" or "-name:value", the
// name in any case. Unset values keep their std::nullopt / empty state.
struct Options {
  std::optional<bool> windowed;         // -windowed (true) / -fullscreen (false)
  std::optional<int> width;             // -width:N   windowed width, at least kMinWindowWidth
  std::optional<int> height;            // -height:N  windowed height, at least kMinWindowHeight
  int adapter = 0;                      // -adapter:N display index
  std::optional<int> startX;            // -startx:N
  std::optional<int> startY;            // -starty:N
  std::optional<bool> forceVsync;       // -forcevsync:0|1
  std::optional<float> constantFrameTime;  // -constantframetime:S (seconds)
  int quitAfterFrame = 0;               // -quitafterframe:N (0: never)
  std::string traceFile;                // -trace:FILE (empty: no trace)
};

// Parses argv[1..argc-1]. Unknown or malformed options are skipped; one
// message per skipped option is appended to warnings (when not null).
Options ParseOptions(int argc, const char* const* argv, std::vector<std::string>* warnings);

// What the created OpenGL context offers; judged by IsDeviceAcceptable.
struct DeviceCaps {
  int glMajor = 0;
  int glMinor = 0;
  bool coreProfile = false;
  bool rgba8Blendable = false;  // an RGBA8 framebuffer object is complete and blendable
  std::string renderer;         // GL_RENDERER
  std::string version;          // GL_VERSION
};

// The device settings ModifyDeviceSettings may change.
struct DeviceSettings {
  bool windowed = true;
  int width = 0;   // back-buffer size requested
  int height = 0;
  int adapter = 0;
  int presentInterval = 1;  // 1: wait for one vertical blank, 0: immediate
  int backBufferCount = 2;
  bool discardSwap = true;
  bool softwareVertexProcessing = false;
};

struct BackBufferDesc {
  int width = 0;
  int height = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

struct Point {
  int x = 0;
  int y = 0;
};

// The ten callbacks, in the framework's order. An empty callback is skipped
// (an empty IsDeviceAcceptable or ModifyDeviceSettings accepts). Callbacks run
// only from CreateDevice, MainLoop and Shutdown.
struct Callbacks {
  std::function<bool(const DeviceCaps& caps)> isDeviceAcceptable;
  // Returns false to refuse the settings.
  std::function<bool(DeviceSettings& settings, bool firstCall)> modifyDeviceSettings;
  // Return false on failure.
  std::function<bool(const BackBufferDesc& backBuffer)> onCreateDevice;
  std::function<bool(const BackBufferDesc& backBuffer)> onResetDevice;
  std::function<void()> onLostDevice;
  std::function<void()> onDestroyDevice;
  // time: seconds since the loop started; elapsed: this frame's seconds.
  std::function<void(double time, float elapsed)> onFrameMove;
  std::function<void(double time, float elapsed)> onFrameRender;
  // Every key down (auto-repeats included) and up, before the message handler,
  // with the modifier state of that key event (not the state when it is read).
  // Returns true when a text entry or the console took the key: it is typed
  // text, not input of a step, and makes no step of its own.
  std::function<bool(int vk, bool down, bool altDown, bool shiftDown, bool capsLock)> keyboard;
  // Returns true when the message was handled (no hot-key processing follows).
  std::function<bool(const WindowMessage& message)> msgProc;
};

// Engine-side numbers the trace records per frame (steps run so far, game
// clock, interpolation factor, unfocused frame). Installed by the program.
struct TraceStats {
  long long stepCount = 0;
  long long gameTimeMs = 0;
  float frameInterpolation = 1.0f;
  bool unfocused = false;
  // The player's world position and energy, when a player exists.
  bool hasPlayer = false;
  float playerX = 0.0f;
  float playerY = 0.0f;
  float playerEnergy = 0.0f;
  // The camera's world position and zoom (visible height in world units).
  float cameraX = 0.0f;
  float cameraY = 0.0f;
  float cameraZoom = 0.0f;
  // The game's run state: title screen, paused, won, and the countdown's
  // seconds left (-1 when it is not running).
  bool titleScreen = false;
  bool paused = false;
  bool won = false;
  float countdown = -1.0f;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual void SetCallbacks(const Callbacks& callbacks) = 0;
  // Hints, video start-up and command line. Returns an ExitCode (0 on success).
  virtual int Init(int argc, char** argv) = 0;
  // Shown and clipped apply in full screen only.
  virtual void SetCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen) = 0;
  virtual void SetHotkeyHandling(bool altEnterTogglesFullScreen, bool escapeQuits, bool pauseToggles) = 0;
  // Creates the (hidden) window. Runs no callback. Returns an ExitCode.
  virtual int CreateWindow(const std::string& title) = 0;
  // Creates the GL context, then runs IsDeviceAcceptable, ModifyDeviceSettings,
  // OnCreateDevice and OnResetDevice. The command line's -windowed,
  // -fullscreen, -width and -height beat the arguments. Returns an ExitCode.
  virtual int CreateDevice(bool windowed, int width, int height) = 0;
  // The size the window takes when leaving full screen.
  virtual void SetWindowedModeSize(int width, int height) = 0;
  // Runs until a quit request; returns the exit code. Returns at once with
  // the failure code when start-up failed.
  virtual int MainLoop() = 0;
  // After EngineShutdown: OnLostDevice, OnDestroyDevice, then the context,
  // the window and the video subsystem go. Safe to call more than once.
  virtual void Shutdown() = 0;

  // The window system's messages wait in one queue, in their order, and the
  // loop hands them over step by step: DeliverStepMessages, called before
  // each fixed step, dispatches (keyboard callback, MsgProc, hot keys) the
  // messages a step at full speed would have seen of the same hand: either
  // the cursor moves (and the wheel) up to the next key, button or pad
  // button going down or up, or that one change alone, so each step sees the
  // state right after one change, the cursor where it happened. It stops
  // before a message that acts at once (a quit, a hot key, a window event),
  // which the loop dispatches at the start of its next iteration, before its
  // requests run. A key a text entry took is no change: it makes no step of
  // its own. Returns true when it handed over anything.
  virtual bool DeliverStepMessages() = 0;
  // Messages wait for a step (not only one that acts at once).
  virtual bool StepMessagesWaiting() const = 0;
  // The message time of the last change of the keyboard focus handed over
  // (the message clock now when the change came without a message).
  virtual uint32_t FocusChangeTime() = 0;

  // Requests, run by the loop between events and frames.
  virtual void RequestQuit(int exitCode) = 0;
  virtual void RequestToggleFullScreen() = 0;
  // Re-run ModifyDeviceSettings(copy, false) and apply the present interval
  // after the current frame, without Lost/Reset ("vsync" changed).
  virtual void RequestSettingsReapply() = 0;

  virtual const Options& GetOptions() const = 0;
  // The first failure code recorded (0 while none).
  virtual int GetExitCode() const = 0;

  // Answers before the window exists (from the command line and the requested mode).
  virtual bool IsWindowed() const = 0;
  virtual Size GetBackBufferSize() const = 0;
  // Hz of the window's display mode; 0 when unknown or before the window exists.
  virtual int GetDisplayRefreshRate() const = 0;
  // Frames per real second, refreshed once a second.
  virtual float GetFPS() const = 0;
  // As of the messages handed over: a focus change still queued has not happened yet.
  virtual bool HasKeyboardFocus() const = 0;
  virtual void SetMouseCapture(bool capture) = 0;
  // Callers call it on change only.
  virtual void SetCursorVisible(bool visible) = 0;
  // Cursor relative to the client area; may lie outside it. While mouse
  // messages are queued, where the last one handed over left it.
  virtual Point GetCursorClientPos() const = 0;
  // Opens a web address in the user's browser without a shell (and writes
  // "OpenUrl <address>" to the trace). With VORLASSA_NO_BROWSER set in the
  // environment nothing is opened.
  virtual void OpenUrl(const std::string& url) = 0;

  // Milliseconds since boot, modulo 2^32.
  virtual uint32_t MilliClock() = 0;
  virtual void SleepMs(int milliseconds) = 0;
  // High-resolution clock in seconds.
  virtual double GetTime() = 0;

  // True once device settings exist (after ModifyDeviceSettings accepted).
  virtual bool HasSettings() const = 0;
  virtual const DeviceSettings& GetDeviceSettings() const = 0;
  // The swap interval really in effect (not the requested one).
  virtual int GetAppliedSwapInterval() const = 0;
  bool IsVsyncEnabled() const { return HasSettings() && GetAppliedSwapInterval() != 0; }

  // Runs right before every present (screenshots capture here).
  virtual void SetPrePresentHook(std::function<void()> hook) = 0;

  // -trace:FILE support. TraceLine writes one line when tracing, else nothing.
  virtual bool IsTracing() const = 0;
  virtual void TraceLine(const std::string& line) = 0;
  virtual void SetTraceStatsProvider(std::function<TraceStats()> provider) = 0;
};

// The current host: the one installed with SetHost, else the process's SdlHost.
Host& GetHost();
// Installs a host (tests: a FakeHost); nullptr returns to the default host.
void SetHost(Host* host);

// Shorthands for the current host's clock and sleep.
uint32_t MilliClock();
void SleepMs(int milliseconds);

// Monotonic milliseconds since boot, modulo 2^32 (CLOCK_MONOTONIC).
uint32_t MonotonicMilliClock();

// Cursor rule of the frame: hidden during active gameplay, except in a window
// while the cursor is off the game view (letterbox bars, outside the window).
bool CursorVisible(bool gameplayActive, bool windowed, bool overView);

}  // namespace platform
