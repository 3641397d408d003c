// What the engine's ground floor reads of the loop and the application frame
// above it: the screen size the frame keeps, and ControlHooks, the narrow view
// of the one control that the control floor installs. Without a control every
// answer is "no control" (play mode, no player, the control's defaults).
#pragma once

#include <climits>
#include <optional>

#include "engine/core/tarvik_math.h"

class GameObject;

inline constexpr int kDefaultScreenWidth = 1280;
inline constexpr int kDefaultScreenHeight = 720;

// Screen size in pixels and aspect (width / height): 1280 x 720 until the
// device exists, then the back buffer's.
extern int g_screenWidth;
extern int g_screenHeight;
extern float g_screenAspect;

class ControlHooks {
 public:
  virtual ~ControlHooks() = default;
  // The control is in the editor.
  virtual bool IsEditorMode() { return false; }
  // The control's player, null without one.
  virtual GameObject* GetPlayer() { return nullptr; }
  // The control's focus position.
  virtual std::optional<Vector2> GetFocusPos() { return std::nullopt; }
  // The control's own time scale and pause; false without a control.
  virtual bool GetTimeScale(float& timeScale, bool& paused) { return false; }
  // The loop's interpolation factor (1: draw at the current step).
  virtual float GetFrameInterpolation() { return 1.0f; }
  // "debugInfoEnable".
  virtual bool IsDebugInfoEnabled() { return false; }
  // Message-clock stamp (ms) of the window's last focus change (INT_MAX: none yet).
  virtual int GetFocusChangeTime() { return INT_MAX; }
  // The focus position at the interpolated draw time.
  virtual std::optional<Vector2> GetFocusPosInterpolated() { return std::nullopt; }
  // Frames the control has rendered (the particle renderers' per-frame work).
  virtual int GetRenderFrameCount() { return 0; }
  // The control's render of the objects for the current render pass (the
  // lighting passes draw the objects through it); false without a control.
  virtual bool RenderObjects() { return false; }
  // The game's icons drawn into the map image, before its tiles.
  virtual void RenderMapIcons() {}
};

// Passing null restores the built-in "no control".
void SetControlHooks(ControlHooks* hooks);
ControlHooks& GetControlHooks();

// The control is in the editor; false without a control.
inline bool InEditor() { return GetControlHooks().IsEditorMode(); }
