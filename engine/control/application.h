// The application frame: the stages around the host's main loop, the host
// callbacks that drive the device lifecycle, the frame and the input routing,
// and the frame's engine-wide globals.
#pragma once

#include <climits>
#include <iosfwd>

#include "engine/core/control_hooks.h"
#include "engine/core/tarvik_math.h"
#include "platform/host.h"
#include "platform/window_message.h"

class GameControlBase;
class GameGuiBase;
class GameCamera;

// The window title (the control does not exist yet when the window is made).
inline constexpr const char* kWindowTitle = "Vorlassa";
// The first frame counts as 1/29 s.
inline constexpr float kFirstFrameTime = 0.03448276f;
// Sleep per frame while unfocused outside the editor.
inline constexpr int kUnfocusedSleepMs = 100;

// The clear colour in play; the game writes it.
extern Color backBufferClearColor;

// Console variables of the frame.
extern Color g_editorBackBufferClearColor;  // "editorBackBufferClearColor", (0.2, 0.2, 0.2, 1)
extern bool g_startFullscreen;              // "startFullscreen", 1
extern bool g_reloadAssetsOnFocus;          // "reloadAssetsOnFocus", 1

// Frame state that must start fresh in every test.
struct ApplicationState {
  bool focusLost = false;
  // Message-clock stamp (the host's event clock, ms) of the last focus
  // change (INT_MAX until the first): the editor's focus click is judged
  // against the click message's own time.
  int focusChangeTime = INT_MAX;
  bool firstFrame = true;
  // "vsync" and whether it changed since the last re-apply.
  bool vsync = true;
  bool vsyncChanged = false;
  // Last cursor visibility handed to the host (-1: none yet).
  int cursorVisible = -1;
};
extern ApplicationState g_application;

// Stages around the main loop, called by the program entry. Each returns a
// process exit code (0: go on).
int EnginePreInit(int argc, char** argv);
// Installs the camera, control and GUI, creates the services and the device,
// then starts the control.
int EngineInit(GameControlBase* control, GameGuiBase* gui, GameCamera* camera);
int MainLoop();
void EngineShutdown();

// The ten host callbacks.
bool IsDeviceAcceptable(const platform::DeviceCaps& caps);
bool ModifyDeviceSettings(platform::DeviceSettings& settings, bool firstCall);
bool OnCreateDevice(const platform::BackBufferDesc& backBuffer);
bool OnResetDevice(const platform::BackBufferDesc& backBuffer);
void OnLostDevice();
void OnDestroyDevice();
void OnFrameMove(double time, float elapsed);
void OnFrameRender(double time, float elapsed);
// True when a text entry or the console took the key.
bool KeyboardProc(int vk, bool down, bool altDown, bool shiftDown = false, bool capsLock = false);
bool MsgProc(const platform::WindowMessage& message);
// The callbacks above, in the host's struct.
platform::Callbacks GetEngineCallbacks();

// The "vsync" console command: reads a bool; a change is applied after the frame.
void VsyncCommand(std::istream& args);
// True when the device presents with an applied interval other than immediate.
bool IsVsyncEnabled();
// Hz of the window's display, 0 when unknown.
int GetDisplayRefreshRate();
// The size the window takes when leaving full screen: 1280 x 720.
void SetWindowedModeSize();
