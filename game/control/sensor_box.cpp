/*
 * Checks the transform and half extents, then gives the object a body and attaches one sensor
 * shape, with false telling the caller that a stage failed.
 */
#include "game/control/sensor_box.h"

#include <cmath>

#include "engine/core/game_message_window.h"
#include "engine/core/game_object.h"
#include "engine/core/game_physics.h"

namespace {
// The physics world's smallest shape side; boxes below it are refused there.
constexpr float kMinHalfExtent = 0.005f;

// The sign is ignored, so -15 passes and 0.004 fails; isfinite stops infinity, which the
// comparison alone would let through.
bool IsUsableHalfExtent(float h) { return std::isfinite(h) && std::fabs(h) >= kMinHalfExtent; }
}  // namespace

bool CreateSensorBox(GameObject& object, const char* typeName, const XForm2& xform, const Vector2& half,
                     float friction, float restitution) {
  const bool finite = std::isfinite(xform.x) && std::isfinite(xform.y) && std::isfinite(xform.angle);
  // CreatePhysicsBody comes last so that short-circuiting rejects bad values before any body
  // exists.
  if (!finite || !IsUsableHalfExtent(half.x) || !IsUsableHalfExtent(half.y) || !object.CreatePhysicsBody(xform)) {
    GameMessageWindow::GetInstance().PrintfError("%s %d: the record's position or size is not valid; it does nothing.",
                                                 typeName, object.GetHandle());
    return false;
  }
  ShapeDef box;
  box.SetAsBox(half.x, half.y);
  box.isSensor = true;
  box.density = 0.0f;
  box.friction = friction;
  box.restitution = restitution;
  return object.AddPhysicsShape(box) != nullptr;
}
