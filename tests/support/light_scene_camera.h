// The camera the lighting tests look through: 16:9 at the origin with zoom
// 150 (the view +-133 x +-75), settled (no interpolation from a last place)
// and prepared for rendering.
#pragma once

#include "engine/core/game_camera.h"

// Made the process's g_camera; owned by the object group, so deleting the
// world's objects deletes it.
inline GameCamera* NewLightSceneCamera() {
  auto* camera = new GameCamera(XForm2(0.0f, 0.0f, 0.0f), 50.0f, 150.0f, 1.0f, 1000.0f);
  camera->aspect = 16.0f / 9.0f;
  camera->UpdateTransforms();
  camera->SetXFormLast(camera->GetXFormWorld());
  g_camera = camera;
  camera->PrepareForRenderInterpolated();
  return camera;
}
