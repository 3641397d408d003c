/*
 * Computes the camera's visible rectangle and tests circles against it, using only the values
 * passed in.
 */
#include "engine/core/camera_view.h"

float CameraWideningFactor(bool inEditor, float gameplayAspect, float aspect) {
  if (inEditor || gameplayAspect < aspect) return 1.0f;
  // Gameplay aspect 1.6 on a 1.25 screen gives 1.28, so aspect * widening in CameraViewRect comes
  // back to 1.6.
  return gameplayAspect / aspect;
}

GameRect CameraViewRect(float zoom, float aspect, float widening) {
  const float halfWidth = aspect * widening * zoom * 0.5f, halfHeight = zoom * 0.5f;
  return {-halfWidth, -halfHeight, halfWidth, halfHeight};
}

bool CircleInCameraRect(const GameRect& rect, const Vector2& p, float r) {
  return rect.maxX > p.x - r && rect.minX < p.x + r && rect.maxY > p.y - r && rect.minY < p.y + r;
}
