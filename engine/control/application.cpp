/*
 * Carries the engine through its life around the platform host, from start-up stages through the
 * host's callbacks to shutdown. EnginePreInit hands the host its callback table and opens the
 * window; EngineInit creates the services, installs control, GUI and camera in globals and asks
 * for the device; MainLoop then leaves the host in charge. Each frame goes through OnFrameMove,
 * which updates the control, and OnFrameRender, which draws it. Keys and window messages go
 * through KeyboardProc and MsgProc to the editor's or the game's dialog and to g_input. The
 * callbacks share globals such as g_gameControl, g_render and g_application, and test the pointers
 * because a callback can run while one is null.
 */
#include "engine/control/application.h"

#include <cstdlib>
#include <istream>
#include <memory>

#include "engine/core/console_variable.h"
#include "engine/core/control_hooks.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_gui_base.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/profiler.h"
#include "engine/core/text_helper.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_console.h"
#include "engine/render/dialog_resources.h"
#include "engine/control/editor_hooks.h"
#include "engine/core/game_input.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/terrain_render.h"
#include "engine/render/game_render.h"
#include "engine/render/overlay_font.h"
#include "engine/terrain/game_terrain.h"
#include "platform/gfx/device.h"

// constinit gives these their values before any dynamic initialisation, so the console variables
// constructed below find them already set.
constinit Color backBufferClearColor(0.1f, 0.1f, 0.1f, 1.0f);
constinit Color g_editorBackBufferClearColor(0.2f, 0.2f, 0.2f, 1.0f);
constinit bool g_startFullscreen = true;
constinit bool g_reloadAssetsOnFocus = true;

constinit ApplicationState g_application{};

GameGuiBase* g_gameGui = nullptr;

namespace {
ConsoleVariable s_editorBackBufferClearColorVar("editorBackBufferClearColor",
                                                g_editorBackBufferClearColor);
ConsoleVariable s_startFullscreenVar("startFullscreen", g_startFullscreen);
ConsoleVariable s_vsyncVar("vsync", &VsyncCommand);
ConsoleVariable s_reloadAssetsOnFocusVar("reloadAssetsOnFocus", g_reloadAssetsOnFocus);

// The "Arial" 24 debug font, alive from device creation to its destruction.
std::unique_ptr<TextFont> s_debugFont;

// Called on device creation and on each reset, so the three globals follow the back buffer. 1280 x
// 720 gives an aspect of about 1.78; a height of 0 gives 1 instead of a division by zero.
void SetScreenSize(const platform::BackBufferDesc& backBuffer) {
  g_screenWidth = backBuffer.width;
  g_screenHeight = backBuffer.height;
  g_screenAspect = backBuffer.height > 0
                       ? static_cast<float>(backBuffer.width) / static_cast<float>(backBuffer.height)
                       : 1.0f;
}

// Render target 0 remembered across work that may bind other targets.
class RenderTargetGuard {
 public:
  // Without a device both members stay empty and the destructor does nothing.
  RenderTargetGuard() : device(gfx::GetDevice()) {
    if (device) target = device->GetRenderTarget(0);
  }
  ~RenderTargetGuard() {
    if (device && target) device->SetRenderTarget(0, target);
  }
  // A copy would put the target back a second time, at the end of its own scope.
  RenderTargetGuard(const RenderTargetGuard&) = delete;
  RenderTargetGuard& operator=(const RenderTargetGuard&) = delete;

 private:
  gfx::Device* device;
  gfx::Target target;
};

void UpdateCursor() {
  platform::Host& host = platform::GetHost();
  // Without a camera the pointer counts as over the view.
  bool overView = true;
  if (g_camera) {
    const platform::Point p = host.GetCursorClientPos();
    const Vector2 world = g_camera->ClientToWorld(static_cast<float>(p.x), static_cast<float>(p.y),
                                                  g_screenWidth, g_screenHeight);
    overView = g_camera->IsOnScreen(world, 0.0f);
  }
  const bool gameplay = g_gameControl && g_gameControl->IsGameplayActive();
  const bool visible = platform::CursorVisible(gameplay, host.IsWindowed(), overView);
  const int state = visible ? 1 : 0;
  // cursorVisible starts at -1, which is neither 0 nor 1, so the first call reaches the host in
  // any case; after that only a change does.
  if (state != g_application.cursorVisible) {
    g_application.cursorVisible = state;
    host.SetCursorVisible(visible);
  }
}
}  // namespace

// ---------------------------------------------------------------- stages

int EnginePreInit(int argc, char** argv) {
  platform::Host& host = platform::GetHost();
  // The table goes in before Init and CreateWindow, so whatever the host reports while they run
  // already reaches the engine.
  host.SetCallbacks(GetEngineCallbacks());
  if (const int code = host.Init(argc, argv); code != platform::kExitOk) return code;
  host.SetCursorSettings(true, true);
  host.SetHotkeyHandling(true, true, false);
  if (const int code = host.CreateWindow(kWindowTitle); code != platform::kExitOk) return code;
  // Both generators from one clock reading; the engine's seed is never 0.
  const uint32_t now = host.MilliClock();
  std::srand(now);
  TarvikMath::SeedRandom(now);
  return platform::kExitOk;
}

// Takes over the control and the GUI: EngineShutdown deletes both, and the camera goes with the
// control's object group.
int EngineInit(GameControlBase* control, GameGuiBase* gui, GameCamera* camera) {
  platform::Host& host = platform::GetHost();

  g_sound = new GameSound();
  g_input = new GameInput();
  g_physics = new GamePhysics();
  CreateWorldBoundaries();

  GameParticleEmitter::InitParticlePool();
  GameTerrain::InitSplitTables();

  // These are set before CreateDevice, because OnResetDevice loads the control's device objects
  // and tells the GUI only when g_gameControl is not null.
  g_camera = camera;
  g_gameControl = control;
  g_gameGui = gui;
  // The sound pitch follows the control's own time scale and stops in the pause.
  SetSoundTimeSource([] {
    SoundTimeInfo info;
    if (g_gameControl) {
      info.timeScale = g_gameControl->timeScale;
      info.paused = g_gameControl->paused;
    }
    return info;
  });
  // Opening the console takes the one dialog focus away (game and editor).
  GameConsole::GetInstance().clearGuiFocus = &GameGuiBase::ClearFocus;
  if (g_gameGui) g_gameGui->Init();
  GetEditorHooks().Init();

  // Runs before the device is made, so a "startFullscreen" or "vsync" line in the file already
  // decides how it is created below.
  GameConsole::GetInstance().ParseFile("autoexec.cfg", true);
  GameConsole::GetInstance().PrintWelcome();

  // The host option wins over autoexec.cfg. Clearing vsyncChanged avoids a needless re-apply after
  // the first frame, since ModifyDeviceSettings reads the value when the device is made.
  if (const auto& forced = host.GetOptions().forceVsync) {
    g_application.vsync = *forced;
    g_application.vsyncChanged = false;
  }

  g_screenWidth = kDefaultScreenWidth;
  g_screenHeight = kDefaultScreenHeight;
  int code;
  if (g_startFullscreen) {
    code = host.CreateDevice(false, 0, 0);
    SetWindowedModeSize();
  } else {
    code = host.CreateDevice(true, kDefaultScreenWidth, kDefaultScreenHeight);
  }
  if (code != platform::kExitOk) return code;

  // Comes last: the base control's Init resets the level and loads the terrain, which should find
  // the device objects in place.
  if (g_gameControl) g_gameControl->Init();
  return platform::kExitOk;
}

int MainLoop() { return platform::GetHost().MainLoop(); }

void EngineShutdown() {
  // In the editor the selection is committed and the world auto-saved first;
  // the undo files go only when nothing would be lost with them.
  GetEditorHooks().Shutdown(InEditor());

  if (g_gameControl) {
    // Done by hand here, since OnLostDevice and OnDestroyDevice skip this call once g_gameControl
    // is null.
    g_gameControl->ReleaseDeviceObjects();
    // The global is cleared only after the delete, so code that runs while the control's objects
    // are deleted still finds it set.
    GameControlBase* control = g_gameControl;
    delete control;
    g_gameControl = nullptr;
  }
  // The object group has deleted the camera and the terrain with the control.
  g_camera = nullptr;

  // The GUI and the services outlive the control, so objects deleted with it can still reach
  // g_sound, g_input and g_physics.
  delete g_gameGui;
  g_gameGui = nullptr;
  delete g_sound;
  g_sound = nullptr;
  delete g_input;
  g_input = nullptr;
  delete g_physics;
  g_physics = nullptr;

  // The device goes last: OnLostDevice and OnDestroyDevice find no control.
  platform::GetHost().Shutdown();
}

// ---------------------------------------------------------------- device

bool IsDeviceAcceptable(const platform::DeviceCaps& caps) { return caps.rgba8Blendable; }

// Gives the same settings on the first call and later ones. Vsync is read afresh each time, which
// is how a RequestSettingsReapply picks up a changed value.
bool ModifyDeviceSettings(platform::DeviceSettings& settings, bool firstCall) {
  settings.backBufferCount = 2;
  settings.discardSwap = true;
  settings.presentInterval = g_application.vsync ? 1 : 0;
  settings.softwareVertexProcessing = false;
  return true;
}

bool OnCreateDevice(const platform::BackBufferDesc& backBuffer) {
  if (!DialogResourceManager::GetInstance().OnCreateDevice()) return false;
  s_debugFont = CreateArialFont();
  SetScreenSize(backBuffer);
  // Without a graphics device g_render stays null while the rest goes on, hence the null tests
  // wherever it is used.
  if (gfx::GetDevice()) g_render = new GameRender();
  return true;
}

bool OnResetDevice(const platform::BackBufferDesc& backBuffer) {
  if (!DialogResourceManager::GetInstance().OnResetDevice()) return false;
  // OnLostDevice has normally deleted the helper already; the delete covers a reset without a loss
  // before it. The helper holds a raw pointer to s_debugFont, so it must be gone before
  // OnDestroyDevice frees the font.
  delete g_textHelper;
  g_textHelper = new TextHelper(s_debugFont.get());
  SetScreenSize(backBuffer);
  if (g_gameControl) {
    g_gameControl->InitDeviceObjects();
    if (g_input) g_input->Reset();
    if (g_gameGui) g_gameGui->OnResetDevice();
    GetEditorHooks().OnResetDevice();
  }
  return true;
}

void OnLostDevice() {
  DialogResourceManager::GetInstance().OnLostDevice();
  delete g_textHelper;
  g_textHelper = nullptr;
  if (g_gameControl) g_gameControl->ReleaseDeviceObjects();
}

void OnDestroyDevice() {
  // After OnLostDevice this is the second release in a row, so ReleaseDeviceObjects must cope with
  // resources that are already gone. It also has to run before g_render is deleted, because it
  // calls into it.
  if (g_gameControl) g_gameControl->ReleaseDeviceObjects();
  delete g_render;
  g_render = nullptr;
  DialogResourceManager::GetInstance().OnDestroyDevice();
  s_debugFont.reset();
}

// ---------------------------------------------------------------- frame

void OnFrameMove(double time, float elapsed) {
  TARVIK_PROFILE_SCOPE("OnFrameMove()", kProfileYellow, 0);
  platform::Host& host = platform::GetHost();

  // Unfocused, the game sleeps and returns without an update, so it runs at most about 10 frames a
  // second and no step passes. The editor goes on updating. The focus stamp is written again on
  // each unfocused frame.
  if (!host.HasKeyboardFocus()) {
    if (g_input) g_input->Reset();
    g_application.focusLost = true;
    g_application.focusChangeTime = static_cast<int>(host.FocusChangeTime());
    if (!InEditor()) {
      host.SleepMs(kUnfocusedSleepMs);
      return;
    }
  } else if (g_application.focusLost) {
    // Cleared before the reload, so textures and sounds are loaded once per return of the focus
    // and not on each frame after it.
    g_application.focusLost = false;
    g_application.focusChangeTime = static_cast<int>(host.FocusChangeTime());
    if (g_reloadAssetsOnFocus && g_gameControl) {
      if (g_render) {
        g_render->ReleaseTextures();
        g_gameControl->LoadTextures();
      }
      if (g_sound) {
        g_sound->ReleaseSounds();
        g_gameControl->LoadSounds();
      }
    }
  }

  // Replaces the measured time of the first frame, which may include loading. Unfocused frames
  // outside the editor return above, so the flag waits for the first frame that really runs.
  if (g_application.firstFrame) {
    g_application.firstFrame = false;
    elapsed = kFirstFrameTime;
  }

  UpdateCursor();

  if (!g_gameControl) return;
  RenderTargetGuard guard;
  g_gameControl->Update(elapsed);
}

void OnFrameRender(double time, float elapsed) {
  TARVIK_PROFILE_SCOPE("OnFrameRender()", kProfileYellow, 0);
  gfx::Device* device = gfx::GetDevice();

  // Both counters start at 0 each frame, so the debug text shows the figures of one frame and not
  // a running total.
  if (g_render) g_render->vertexStatistic = 0;
  GameTerrainRender::primitiveCount = 0;

  if (device) device->SetFrameStates();

  if (g_gameControl) {
    // The guard's scope ends before the clear below. If RenderPre has bound another target, the
    // clear and the scene still go to the back buffer.
    RenderTargetGuard guard;
    g_gameControl->RenderPre();
  }

  if (g_render) g_render->SetDefaultFiltering();

  if (device) {
    const Color& clear = InEditor() ? g_editorBackBufferClearColor : backBufferClearColor;
    device->Clear(gfx::kClearTarget | gfx::kClearZBuffer, Color::ToDeviceColor(clear), 1.0f, 0);

    // When the scene cannot begin, all drawing is skipped along with EndScene; the vsync check
    // below still runs.
    if (device->BeginScene()) {
      if (g_gameControl) {
        g_gameControl->OnBeginScene();
        g_gameControl->Render();
        {
          TARVIK_PROFILE_SCOPE("GameGui::Render()", kProfileWhite, 1);
          device->SetRenderState(gfx::RenderState::Lighting, 1);
          if (InEditor()) {
            GetEditorHooks().RenderGui(elapsed);
          } else if (g_gameGui) {
            g_gameGui->Render(elapsed);
          }
        }
        // After the dialog, so the debug text, profiler and console lie over it.
        g_gameControl->RenderPost();
      }
      if (g_render) {
        // Lines and triangles queued by the dialog or RenderPost must go out before the scene
        // ends.
        g_render->FlushLines();
        g_render->FlushTriangles();
      }
      device->EndScene();
    }
  }

  // A "vsync" change is applied by the host after this frame, without a reset.
  if (g_application.vsyncChanged) {
    g_application.vsyncChanged = false;
    platform::GetHost().RequestSettingsReapply();
  }
}

// ---------------------------------------------------------------- input

bool KeyboardProc(int vk, bool down, bool altDown, bool shiftDown, bool capsLock) {
  // Without an input manager the key counts as not taken, and the function returns false.
  bool counts = true;
  if (g_input) {
    // The keyboard callback runs before the dialog sees the key: a key typed
    // into the editor's prompt or attribute box is taken here, so that it
    // never acts once the prompt has closed or the box has lost the focus.
    const bool taken = down && g_gameControl && g_gameControl->IsEditorMode() && GetEditorHooks().TakesKey(vk);
    // A key-up is passed with taken false, so a key held down when the prompt opened is still
    // released. OnKeyMessage answers whether the key counts for the input manager, and the return
    // value is the reverse of that.
    counts = g_input->OnKeyMessage(vk, down, taken);
  }
  // The console sees a key-down even when a text entry took it, and only after the input manager
  // has judged it.
  if (down) GameConsole::GetInstance().OnKeyDown(vk, shiftDown, capsLock);
  return !counts;
}

bool MsgProc(const platform::WindowMessage& message) {
  if (!g_gameControl) return false;

  // The wheel goes to the input manager before the dialogs, whether or not one of them handles it
  // afterwards.
  if (message.msg == platform::WM_MOUSEWHEEL && g_input) g_input->OnMouseMessage(message);
  // The pad's buttons are no dialog's.
  if (message.msg == platform::WM_PADBUTTONDOWN || message.msg == platform::WM_PADBUTTONUP) {
    if (g_input) g_input->OnPadMessage(message.vk, message.msg == platform::WM_PADBUTTONDOWN);
    return false;
  }

  bool handled;
  if (g_gameControl->IsEditorMode()) {
    handled = GetEditorHooks().MsgProc(message);
  } else {
    handled = g_gameGui && g_gameGui->MsgProc(message);
  }

  // A button-up reaches the input manager and ends the capture even when a
  // dialog takes it: a button held over the world and let go over a control
  // or an open prompt would otherwise stay down until the next click.
  const bool up = platform::IsButtonUpMessage(message.msg);
  // A press that a dialog handled neither captures the mouse nor reaches g_input, so clicking a
  // control does not also act in the world. An unhandled press captures the mouse, so its release
  // arrives even outside the window.
  if ((!handled || up) && platform::IsMouseButtonMessage(message.msg)) {
    if (platform::IsButtonDownMessage(message.msg)) {
      platform::GetHost().SetMouseCapture(true);
    } else if (up) {
      platform::GetHost().SetMouseCapture(false);
    }
    if (g_input) g_input->OnMouseMessage(message);
  }
  return handled;
}

platform::Callbacks GetEngineCallbacks() {
  platform::Callbacks callbacks;
  callbacks.isDeviceAcceptable = &IsDeviceAcceptable;
  callbacks.modifyDeviceSettings = &ModifyDeviceSettings;
  callbacks.onCreateDevice = &OnCreateDevice;
  callbacks.onResetDevice = &OnResetDevice;
  callbacks.onLostDevice = &OnLostDevice;
  callbacks.onDestroyDevice = &OnDestroyDevice;
  callbacks.onFrameMove = &OnFrameMove;
  callbacks.onFrameRender = &OnFrameRender;
  callbacks.keyboard = &KeyboardProc;
  callbacks.msgProc = &MsgProc;
  return callbacks;
}

// ---------------------------------------------------------------- settings

void VsyncCommand(std::istream& args) {
  // Plain extraction, as every command reads: "0" or "1", nothing skipped.
  bool on = false;
  // Stream extraction into a bool accepts only 0 and 1 by default. "vsync 2", "vsync true" or a
  // missing argument fails and leaves the setting as it was.
  if (!(args >> on)) return;
  // Setting the current value again asks for no re-apply. Switching there and back within one
  // frame leaves vsyncChanged set, so the old value is simply applied once more.
  if (on != g_application.vsync) {
    g_application.vsync = on;
    g_application.vsyncChanged = true;
  }
}

bool IsVsyncEnabled() { return platform::GetHost().IsVsyncEnabled(); }

int GetDisplayRefreshRate() {
  platform::Host& host = platform::GetHost();
  // The 0 makes GameControlBase::Update leave out its rounding to whole refreshes.
  if (!host.HasSettings()) return 0;
  return host.GetDisplayRefreshRate();
}

void SetWindowedModeSize() {
  platform::GetHost().SetWindowedModeSize(kDefaultScreenWidth, kDefaultScreenHeight);
}
