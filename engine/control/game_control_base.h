// GameControlBase: the engine's control object and owner of the game loop.
// Once per frame it turns the measured frame time into fixed steps of 1/58 s,
// runs each step in a fixed order, computes the interpolation factor the
// renderers draw with, performs the level reset and orders the frame's render
// work. The game derives GameControl from it; one instance exists.
#pragma once

#include <climits>
#include <string>

#include "engine/core/game_timer.h"
#include "engine/core/tarvik_math.h"

class GameObject;

// Longest frame time the loop accepts (1/15 s).
inline constexpr float kMaxFrameTime = 0.06666667f;
// Most fixed steps one frame runs; the scaled time beyond them is dropped, so
// a huge time scale cannot stall the loop. Slow motion and a clamped frame at
// "timeScale" 10 (at most 50 steps, vsync rounding included) never reach it.
inline constexpr int kMaxStepsPerFrame = 64;

enum GameMode : int {
  GameMode_Play = 0,
  GameMode_Editor = 1,
};

class GameControlBase : private TarvikMath::Uncopyable {
 public:
  GameControlBase();

  // ---- virtual operations, in slot order ----
  // Has the object group delete every object.
  virtual ~GameControlBase();
  // Called once at the end of engine start-up: the first level reset.
  virtual void Init();
  // The level reset.
  virtual void Reset();
  virtual void LoadTextures() {}
  virtual void LoadSounds() {}
  // The engine's default input bindings.
  virtual void SetupBindings();
  // The world part of the frame.
  virtual void Render();
  // Work before the back buffer is cleared (render list, terrain cache, lighting).
  virtual void RenderPre();
  // Empty hook, right after the scene begins.
  virtual void OnBeginScene() {}
  // Overlays after the GUI: debug text, profiler, console.
  virtual void RenderPost();
  // The object group's render of the current render pass.
  virtual void RenderObjects();
  virtual void RenderDebugText();
  // The frame update; true when at least one fixed step ran.
  virtual bool Update(float elapsed);
  virtual void InitDeviceObjects();
  virtual void ReleaseDeviceObjects();
  virtual Vector2 GetFocusPos();
  virtual Vector2 GetFocusPosInterpolated();
  virtual bool IsTitleScreen() const { return false; }
  // Not on the title screen, not paused, not in the editor.
  virtual bool IsGameplayActive() const;
  // Hook of the editor's "Randomize" button.
  virtual void Randomize() {}
  virtual std::string GetTitle() const { return "Untitled"; }
  virtual std::string GetVersion() const { return "0.0"; }
  virtual GameObject* GetPlayer() = 0;
  // Draws the game's icons into the map texture, before its tiles (world space).
  virtual void RenderMapIcons() {}
  // The game's own per-step rules (also while paused).
  virtual void UpdateGame(float step) {}

  // ---- non-virtual operations ----
  // One fixed step.
  void Step(float step);
  // Streams out the objects that left the area around the player (play only).
  void UpdateStreaming();

  bool IsEditorMode() const { return mode == GameMode_Editor; }

  // ---- fields ----
  // Scaled frame time not yet consumed by fixed steps, in seconds.
  double accumulator = 0.0;
  // Game-clock stamp restarted by every level reset (INT_MAX: unset).
  int levelStartTime = INT_MAX;
  int mode = GameMode_Play;
  // The mode at the end of the last reset.
  int previousMode = GameMode_Play;
  // The control's own time scale (slow motion, win ramp); the sound pitch follows it.
  float timeScale = 1.0f;
  // The effective time scale of the previous frame (sound pitch blending).
  float smoothedTimeScale = 1.0f;
  // Steps keep running, but physics, editor tools, transforms, camera zoom,
  // object updates and the game clock stand still.
  bool paused = false;
  // Set by a reset: the next step refreshes all transforms and the terrain cache.
  bool resetPending = false;
  // Incremented by every Render (per-frame work of the particle renderers).
  int renderFrameCount = 0;
  // Incremented by every fixed step.
  int stepCount = 0;
  // Carried remainder of the vsync frame-time smoothing (0 or negative).
  float frameDeltaRemainder = 0.0f;
  // True until the first level reset has placed the camera.
  bool firstReset = true;

  // 1 - 58 * (time since the last step), clamped to [0, 1]; 1 with
  // interpolation off, while paused and inside a step; 0 when rendering in
  // the editor. Objects draw at world - frameInterpolation * (world - last).
  static float frameInterpolation;
  // frameInterpolation * 1/58: the same lag in seconds.
  static float interpolationTime;

  // Whether the key bindings have been installed in this process (once per
  // process, at the first device set-up). Tests clear it.
  struct ProcessState {
    bool bindingsInstalled = false;
  };
  static ProcessState processState;
};

// The one control (the game's GameControl); null before the program entry
// creates it and after shutdown.
extern GameControlBase* g_gameControl;

// Console variables of the control base.
extern bool g_debugInfoEnable;             // "debugInfoEnable", 0
extern bool g_autoSaveTerrain;             // "autoSaveTerrain", 1
extern bool g_editorMovePlayerToMouse;     // "editorMovePlayerToMouse", 1
extern bool g_useFrameDeltaSmoothing;      // "useFrameDeltaSmoothing", 1
extern bool g_useRefreshRateAsFrameDelta;  // "useRefreshRateAsFrameDelta", 0
extern bool g_devMode;                     // "devMode", 0
extern bool g_enableFrameInterpolation;    // "enableFrameInterpolation", 1
// Registered the first time GameControlBase::Update runs.
extern float g_timeScale;                  // "timeScale", 1
// Registered the first time a step runs.
extern float g_autoScreenShotTime;         // "autoScreenShotTime", 0
