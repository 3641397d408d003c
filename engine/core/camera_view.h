// The camera's view arithmetic, apart from the camera object: how much the
// view widens for the gameplay window, the rectangle a zoom shows and the
// strict circle test against a rectangle. The camera uses these; tools that
// reproduce what the screen shows (the world checker) use the same, headless.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/tarvik_math.h"

// 1 in the editor or when the screen is at least as wide as the gameplay
// window; else gameplay aspect / aspect (more height is shown).
float CameraWideningFactor(bool inEditor, float gameplayAspect, float aspect);
// The rectangle in camera space that a zoom (visible height) shows on a
// screen of the aspect, centred on the camera.
GameRect CameraViewRect(float zoom, float aspect, float widening);
// A circle in camera space against a rectangle, strict at the edges: one
// touching an edge only at a point is outside.
bool CircleInCameraRect(const GameRect& rect, const Vector2& cameraSpace, float radius);
