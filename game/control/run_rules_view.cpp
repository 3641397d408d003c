#include "game/control/run_rules.h"

#include <algorithm>

#include "engine/core/game_timer.h"

// The rules that move the view: the title zoom and rise after a reset, the
// aim offset and the camera's focus. They depend on nothing but the engine's
// arithmetic, so tools reproduce the view with them headless.
namespace run_rules {
namespace {

using TarvikMath::Lerp;
using TarvikMath::Percent;
using TarvikMath::Saturate;

// A push of the right stick beyond this length takes the aim over.
constexpr float kStickAimThreshold = 0.5f;
// A mouse move beyond this many pixels hands the aim back to the mouse.
constexpr float kMouseAimThreshold = 5.0f;
// Stick target: this many units at full deflection, half as much again downward.
constexpr float kStickReach = 150.0f;
constexpr float kStickDownScale = 1.5f;
// Mouse target: its height scaled by 1.2 twice, and by 2.5 more when below.
constexpr float kMouseHeightScale = 1.2f;
constexpr float kMouseDownScale = 2.5f;
// The car's centre lies this far above its position at the gameplay zoom.
constexpr float kFocusHeight = 20.0f;
constexpr float kAimGain = 0.15f * kFixedStep;
constexpr float kAimKeepMouse = 0.985f;
constexpr float kAimKeepStick = 0.995f;
constexpr float kFocusMaxSideways = 10.0f;
constexpr float kFocusMaxVertical = 45.0f;
constexpr float kNarrowGameplayAspect = 1.6f;
constexpr float kWideGameplayAspect = 1.7777778f;

}  // namespace

float ClampGameplayAspect(float screenAspect) {
  return std::clamp(screenAspect, kNarrowGameplayAspect, kWideGameplayAspect);
}

float TitleZoom(float secondsSinceLevelStart) {
  return Lerp(kTitleStartZoom, kGameplayZoom, Percent(kTitleEaseStart, kTitleEaseEnd, secondsSinceLevelStart));
}

float TitleRise(float secondsSinceRunStart) {
  return Lerp(0.0f, kTitleRise, Percent(kTitleEaseStart, kTitleEaseEnd, secondsSinceRunStart));
}

Vector2 AimTarget(const AimInput& in, bool& gamepadAim) {
  if (in.rightStick.Length() > kStickAimThreshold) {
    gamepadAim = true;
    Vector2 target = in.rightStick * kStickReach;
    if (target.y < 0.0f) target.y *= kStickDownScale;
    return target;
  }
  if (gamepadAim && in.cursorDelta.Length() <= kMouseAimThreshold) return Vector2();
  gamepadAim = false;
  Vector2 target = in.mouseWorld - (in.playerPosition + Vector2(0.0f, kFocusHeight * in.zoom / kGameplayZoom));
  target.y *= kMouseHeightScale;
  if (target.y < 0.0f) target.y *= kMouseDownScale;
  target.y *= kMouseHeightScale;
  return target;
}

Vector2 StepAimOffset(const Vector2& aimOffset, const Vector2& target, bool gamepadAim) {
  return (aimOffset + target * kAimGain) * (gamepadAim ? kAimKeepStick : kAimKeepMouse);
}

Vector2 AimFocusOffset(const Vector2& aimOffset, float zoom, float gameplayAspect) {
  const float m = Saturate(Percent(kNarrowGameplayAspect, kWideGameplayAspect, gameplayAspect));
  const float sideways = kFocusMaxSideways - kFocusMaxSideways * m;
  return Vector2(std::clamp(aimOffset.x, -sideways, sideways),
                 std::clamp(kFocusHeight * zoom / kGameplayZoom + aimOffset.y, -kFocusMaxVertical, kFocusMaxVertical));
}

}  // namespace run_rules
