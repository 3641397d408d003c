// GameCamera: the program's one camera. A world object that follows the
// player with an offset, rolls on circular planets, zooms, sets the device's
// view and orthographic projection, keeps the visible rectangle for the
// on-screen tests and covers the screen outside the gameplay window's aspect
// ratio with opaque bars. Also the screen-space rectangle helper.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/snapshot.h"
#include "engine/core/tarvik_math.h"
#include "platform/gfx/mat4.h"

// Console variables of the camera.
extern bool g_lockCamera;                  // "lockCamera", 0
extern bool g_clampRenderingToGameWindow;  // "clampRenderingToGameWindow", 0
extern bool g_showGameplayCameraWindow;    // "showGamplayCameraWindow", 1

class GameCamera : public GameObject {
 public:
  // Zoom, last zoom and maximum zoom all start at zoom.
  GameCamera(const XForm2& xform, float minZoom, float zoom, float nearPlane, float farPlane);

  // Following and roll, then the base update of the world transform.
  void UpdateTransforms() override;
  // The letterbox bars (nothing in the editor or without a gameplay aspect).
  void RenderPost() override;
  bool IsStreamingExempt() const override { return true; }
  bool ShouldDestroyOnReset() const override { return false; }

  // Once per fixed step, after the root transforms: limits, wheel or drag
  // zoom, view rectangle and the gameplay-window outline.
  void UpdateZoom();
  // View and projection for drawing with transform xf and zoom.
  void PrepareForRender(const XForm2& xf, float zoomValue);
  void PrepareForRenderInterpolated();
  // zoomValue > 0: only the view rectangle from that zoom. Otherwise the
  // interpolated zoom (or the larger of zoom and last zoom) for the view
  // rectangle, plus the gameplay rectangle.
  void UpdateViewRect(float zoomValue, bool interpolated);
  float GetInterpolatedZoom() const;

  // Circle tests (strict at the edges) against the view rectangle and the
  // gameplay rectangle.
  bool IsOnScreen(const Vector2& worldPoint, float radius) const;
  bool IsInGameplayWindow(const Vector2& worldPoint, float radius) const;

  // A point in client pixels (y down), through the stored projection and the
  // transform last used for rendering.
  Vector2 ClientToWorld(float x, float y, int width, int height) const;

  // 1 in the editor or when the screen is at least as wide as the gameplay
  // window; else gameplay aspect / aspect (more height is shown).
  float GetWideningFactor() const;

  const GameRect& GetViewRect() const { return viewRect; }
  const GameRect& GetGameplayRect() const { return gameplayRect; }
  const gfx::Mat4& GetProjection() const { return projection; }
  const gfx::Mat4& GetView() const { return view; }

  XForm2 inverseXForm;
  XForm2 renderInverseXForm;
  GameRect viewRect;
  GameRect gameplayRect;
  Vector2 focusOffset;
  float zoom = 0.0f;
  float lastZoom = 0.0f;
  float minZoom = 0.0f;
  float maxZoom = 0.0f;
  float gameplayAspect = 0.0f;  // 0: no bars, no widening
  float aspect = 1.0f;
  float nearPlane = 1.0f;
  float farPlane = 1000.0f;
  bool editorAngleLock = false;

  // Zoom input of the current step: wheel units (240 per notch) and the
  // cursor's vertical movement in pixels; the input manager writes them,
  // UpdateZoom consumes and clears them.
  float stepWheel = 0.0f;
  float stepCursorDeltaY = 0.0f;

 private:
  // In play, zoomed out past the maximum zoom: the gameplay window as four
  // debug lines of one step.
  void OutlineGameplayWindow();

  gfx::Mat4 projection;
  gfx::Mat4 view;
};

// The one camera (null before the program entry creates it).
extern GameCamera* g_camera;

// Whether a point (with radius) is on the one camera's screen; without a
// camera (tests, tools) every point counts as on screen.
bool CameraOnScreen(const Vector2& point, float radius);

// One opaque bar of the letterbox: centre and half size in pixels (y down).
struct ScreenBar {
  Vector2 centre;
  Vector2 halfSize;
};
// The bars that cover a W x H back buffer outside the gameplay aspect: two
// at the sides for a wider screen, two at top and bottom for a narrower one,
// none when the aspects match or the gameplay aspect is 0.
int LetterboxBars(int width, int height, float gameplayAspect, ScreenBar bars[2]);

// A screen-space rectangle in pixels (y down) covering [cx-hx, cx+hx) x
// [cy-hy, cy+hy): filled with fill (skipped when its alpha is 0), then
// outlined unless the outline's alpha is 0.
void RenderScreenQuad(const Vector2& centre, const Vector2& halfSize, const Color& fill, const Color& outline);
