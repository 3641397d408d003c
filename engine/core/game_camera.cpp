/*
 * Places, zooms and projects the camera and draws the bars around the gameplay window. In a fixed
 * step UpdateTransforms sets position, roll and the inverse transforms; UpdateZoom then turns the
 * gathered input into a zoom and rebuilds both rectangles. PrepareForRender stores the matrices
 * for drawing, and ClientToWorld undoes those same matrices, so it answers for the view last
 * prepared. The on-screen tests instead use the step's inverseXForm.
 */
#include "engine/core/game_camera.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/camera_view.h"
#include "engine/core/console_variable.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_input.h"
#include "engine/core/game_timer.h"
#include "engine/core/render_hooks.h"

GameCamera* g_camera = nullptr;

bool CameraOnScreen(const Vector2& point, float radius) { return !g_camera || g_camera->IsOnScreen(point, radius); }

bool g_lockCamera = false;
bool g_clampRenderingToGameWindow = false;
bool g_showGameplayCameraWindow = true;

namespace {

ConsoleVariable s_lockCameraVar("lockCamera", g_lockCamera);
ConsoleVariable s_clampRenderingVar("clampRenderingToGameWindow", g_clampRenderingToGameWindow);
ConsoleVariable s_showGameplayWindowVar("showGamplayCameraWindow", g_showGameplayCameraWindow);

// Drag zoom: both actions held.
constexpr int kZoomDragActionA = 7;
constexpr int kZoomDragActionB = 3;
// Puts world z 0 at view depth 10, so nearPlane and farPlane must enclose 10 for it to be drawn.
constexpr float kViewDepth = 10.0f;

}  // namespace

GameCamera::GameCamera(const XForm2& xform, float minZoomValue, float zoomValue, float nearValue, float farValue)
    : GameObject(xform),
      zoom(zoomValue),
      lastZoom(zoomValue),
      minZoom(minZoomValue),
      maxZoom(zoomValue),
      nearPlane(nearValue),
      farPlane(farValue),
      // Read once here, before any start-up script could change it.
      editorAngleLock(!g_isCircularPlanet) {}

void GameCamera::UpdateTransforms() {
  Vector2 position = localXForm.GetPosition();
  // When locked, in the editor or without a player, the camera keeps its own position; the roll is
  // still worked out below.
  if (!g_lockCamera && !InEditor()) {
    if (GameObject* player = GetControlHooks().GetPlayer()) {
      const Vector2 followed = player->GetPhysicsBody() ? player->GetPhysicsXForm().GetPosition()
                                                         : player->GetXFormWorld().GetPosition();
      position = followed + focusOffset;
    }
  }
  // On a circular planet the position just chosen decides the roll: at (0, 500) atan2 gives PI/2
  // and the angle is 0, at (500, 0) it is -PI/2.
  float angle = localXForm.angle;
  if (InEditor() && editorAngleLock) {
    angle = 0.0f;
  } else if (g_isCircularPlanet) {
    // Up points away from the planet's centre at the origin.
    angle = std::atan2(position.y, position.x) - TarvikMath::PI * 0.5f;
  }
  localXForm = XForm2(position, angle);
  inverseXForm = XForm2::Inverse(localXForm);
  renderInverseXForm = XForm2::Inverse(GetInterpolatedXForm());
  GameObject::UpdateTransforms();
}

void GameCamera::UpdateZoom() {
  // Saved before the zoom changes, because the interpolated zoom and the view rectangle need both
  // ends of the step.
  lastZoom = zoom;
  // A screen height of 0 keeps the previous aspect instead of dividing by zero.
  if (g_screenHeight > 0) aspect = static_cast<float>(g_screenWidth) / static_cast<float>(g_screenHeight);

  float low = minZoom;
  float high = maxZoom;
  if (InEditor() || GetControlHooks().IsDebugInfoEnabled()) {
    low = 1.0f;
    high = 10000.0f;
  }
  const bool drag = g_input && g_input->actions[kZoomDragActionA].held && g_input->actions[kZoomDragActionB].held;
  // The exponent makes zooming proportional, so equal movements up and down cancel out. Wheel
  // input of 240 gives k = -7.2 / kFixedStepsPerSecond, which shrinks the zoom and shows less of
  // the world.
  const float k = drag ? stepCursorDeltaY * 0.2f / kFixedStepsPerSecond : stepWheel * -0.03f / kFixedStepsPerSecond;
  // Both inputs are cleared, including the one not used, so neither carries over into the next
  // step.
  stepWheel = 0.0f;
  stepCursorDeltaY = 0.0f;
  // The clamp runs every step, so leaving the editor pulls the zoom back.
  zoom = std::clamp(zoom * std::exp(k), low, high);

  UpdateViewRect(0.0f, false);
  OutlineGameplayWindow();
}

float GameCamera::GetWideningFactor() const { return CameraWideningFactor(InEditor(), gameplayAspect, aspect); }

void GameCamera::UpdateViewRect(float zoomValue, bool interpolated) {
  const float w = GetWideningFactor();
  if (zoomValue > 0.0f) {
    viewRect = CameraViewRect(zoomValue, aspect, w);
    return;
  }
  // Outside interpolation the larger zoom is taken, so the rectangle covers every zoom between the
  // two steps.
  const float z = interpolated ? GetInterpolatedZoom() : std::max(zoom, lastZoom);
  viewRect = CameraViewRect(z, aspect, w);
  gameplayRect = CameraViewRect(maxZoom, aspect, w);
  if (g_clampRenderingToGameWindow) viewRect = gameplayRect;
}

float GameCamera::GetInterpolatedZoom() const {
  return zoom - GetControlHooks().GetFrameInterpolation() * (zoom - lastZoom);
}

void GameCamera::PrepareForRender(const XForm2& xf, float zoomValue) {
  renderInverseXForm = XForm2::Inverse(xf);
  view = gfx::Mat4::RotationZ(renderInverseXForm.angle);
  view.m[3][0] = renderInverseXForm.x;
  view.m[3][1] = renderInverseXForm.y;
  view.m[3][2] = kViewDepth;
  // Zoom is the visible height in world units: zoom 100 with aspect 1.5 and factor 1 shows 150 x
  // 100.
  const float height = GetWideningFactor() * zoomValue;
  projection = gfx::Mat4::OrthoLH(height * aspect, height, nearPlane, farPlane);
  // Without a device the matrices are still stored, so ClientToWorld keeps working.
  if (gfx::Device* device = GetRenderHooks().GetDevice()) {
    device->SetTransform(gfx::TransformType::View, view);
    device->SetTransform(gfx::TransformType::Projection, projection);
  }
  UpdateViewRect(zoomValue, false);
}

void GameCamera::PrepareForRenderInterpolated() { PrepareForRender(GetInterpolatedXForm(), GetInterpolatedZoom()); }

bool GameCamera::IsOnScreen(const Vector2& worldPoint, float radius) const {
  // Testing in camera space lets the rectangle stay axis-aligned however the camera is rolled.
  return CircleInCameraRect(viewRect, XForm2::TransformPoint(worldPoint, inverseXForm), radius);
}

bool GameCamera::IsInGameplayWindow(const Vector2& worldPoint, float radius) const {
  return CircleInCameraRect(gameplayRect, XForm2::TransformPoint(worldPoint, inverseXForm), radius);
}

Vector2 GameCamera::ClientToWorld(float x, float y, int width, int height) const {
  // Without a usable size or projection scale the result is the camera's position, which avoids a
  // division by zero.
  if (width <= 0 || height <= 0 || projection.m[0][0] == 0.0f || projection.m[1][1] == 0.0f) {
    return XForm2::Inverse(renderInverseXForm).GetPosition();
  }
  // In a 1280 x 720 client area, pixel (640, 360) becomes (0, 0), the view's centre, and (1280, 0)
  // becomes (1, 1), its top right corner.
  const float ndcX = 2.0f * x / static_cast<float>(width) - 1.0f;
  const float ndcY = 1.0f - 2.0f * y / static_cast<float>(height);
  const Vector2 cameraSpace(ndcX / projection.m[0][0], ndcY / projection.m[1][1]);
  return XForm2::TransformPoint(cameraSpace, XForm2::Inverse(renderInverseXForm));
}

void GameCamera::OutlineGameplayWindow() {
  if (InEditor() || zoom <= maxZoom || !g_showGameplayCameraWindow) return;
  const float hx = maxZoom * aspect * 0.5f;
  const float hy = maxZoom * 0.5f;
  const Vector2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  Vector2 world[4];
  for (int i = 0; i < 4; ++i) world[i] = XForm2::TransformPoint(corners[i], localXForm);
  const Color red(1.0f, 0.0f, 0.0f, 0.5f);
  // The modulo joins the last corner back to the first.
  for (int i = 0; i < 4; ++i) GetRenderHooks().AddDebugLine(world[i], world[(i + 1) % 4], 0.0f, red);
}

void GameCamera::RenderPost() {
  if (InEditor()) return;
  ScreenBar bars[2];
  const int count = LetterboxBars(g_screenWidth, g_screenHeight, gameplayAspect, bars);
  for (int i = 0; i < count; ++i) {
    RenderScreenQuad(bars[i].centre, bars[i].halfSize, Color(0.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 0.0f, 0.0f, 0.0f));
  }
}

int LetterboxBars(int width, int height, float gameplayAspect, ScreenBar bars[2]) {
  if (gameplayAspect == 0.0f || width <= 0 || height <= 0) return 0;
  const float W = static_cast<float>(width);
  const float H = static_cast<float>(height);
  const float a = W / H;
  const float g = gameplayAspect;
  if (g < a) {
    // Each bar is 2b wide; together they leave a centre of width W g / a.
    const float b = W * (1.0f - g / a) / 4.0f;
    // For 2000 x 1000 and a gameplay aspect of 1.5, b is 125: two bars 250 wide, centred at 125
    // and 1875, leave 1500 x 1000.
    bars[0] = {{b, H * 0.5f}, {b, H * 0.5f}};
    bars[1] = {{W - b, H * 0.5f}, {b, H * 0.5f}};
    return 2;
  }
  if (g > a) {
    // For 1000 x 1000 and a gameplay aspect of 2, b is 125: two bars 250 high leave 1000 x 500.
    const float b = H * (1.0f - a / g) / 4.0f;
    bars[0] = {{W * 0.5f, b}, {W * 0.5f, b}};
    bars[1] = {{W * 0.5f, H - b}, {W * 0.5f, b}};
    return 2;
  }
  return 0;
}

void RenderScreenQuad(const Vector2& centre, const Vector2& halfSize, const Color& fill, const Color& outline) {
  GetRenderHooks().DrawScreenQuad(centre, halfSize, fill, outline);
}
