/*
 * Turns stored placed-object records into live objects and tells where a point lies relative to a
 * rotated box. The two box queries share Rotate: one turns the corners into the world, the other
 * turns the point back into the record's frame.
 */
#include "engine/terrain/placed_objects.h"

#include <cmath>

#include "engine/core/object_types.h"

int SpawnStubs(const StubList& stubs, const SpawnEnvironment& env) {
  int created = 0;
  for (const GameObjectStub& stub : stubs) {
    if (env.isHandleInUse && env.isHandleInUse(stub.handle)) continue;
    if (env.removed && env.removed->count(stub.handle)) continue;
    const ObjectTypeInfo& info = env.lookup ? env.lookup(stub) : stub.GetObjectTypeInfo();
    if (info.Create(stub)) ++created;
  }
  return created;
}

namespace {
Vector2 Rotate(const Vector2& v, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

bool PointInOrientedBox(const XForm2& xf, const Vector2& halfExtents, const Vector2& point) {
  const float sx = halfExtents.x;
  const float sy = halfExtents.y;
  const Vector2 origin(xf.x, xf.y);
  const Vector2 corners[4] = {origin + Rotate({sx, sy}, xf.angle), origin + Rotate({sx, -sy}, xf.angle),
                              origin + Rotate({-sx, -sy}, xf.angle), origin + Rotate({-sx, sy}, xf.angle)};
  for (int i = 0; i < 4; ++i) {
    const Vector2 edge = corners[(i + 1) % 4] - corners[i];
    const Vector2 rel = point - corners[i];
    // The corners run clockwise: the inside lies strictly to the right of each edge.
    if (!(edge.x * rel.y - edge.y * rel.x < 0.0f)) return false;
  }
  return true;
}

float StubBorderDistance(const GameObjectStub& stub, const Vector2& point) {
  const Vector2 local = Rotate(point - stub.GetPosition(), -stub.angle);
  // With sx = 2, sy = 1 and local (1.5, 0) the result is min(0.5, 1) = 0.5; a point outside the
  // box gives a negative value.
  return std::fmin(stub.sx - std::fabs(local.x), stub.sy - std::fabs(local.y));
}
