#pragma once
// Placed-object records: plain data stored per patch, loaded and saved with
// the world file and turned into live objects when their patch is activated.
#include <cstddef>
#include <functional>
#include <list>
#include <type_traits>
#include <unordered_set>

#include "engine/core/game_object_stub.h"
#include "engine/core/tarvik_math.h"

struct ObjectTypeInfo;
class GameObject;

using StubList = std::list<GameObjectStub>;

// What spawning needs from the rest of the engine, so tests can count.
struct SpawnEnvironment {
  // True when the handle map holds an object with this handle (destroyed or
  // not); handle 0 never matches.
  std::function<bool(int handle)> isHandleInUse;
  // The removed-for-good set.
  const std::unordered_set<int>* removed = nullptr;
  // Resolves a record to its type (defaults to GameObjectStub::GetObjectTypeInfo).
  std::function<const ObjectTypeInfo&(const GameObjectStub&)> lookup;
};

// Calls the factory of every record that is neither alive nor removed, in
// list order. Returns the number of objects the factories created.
int SpawnStubs(const StubList& stubs, const SpawnEnvironment& env);

// Strictly inside the box of half extents (sx, sy) placed by xf; a point on
// an edge is outside. One negative half extent reverses the winding and
// nothing is inside.
bool PointInOrientedBox(const XForm2& xf, const Vector2& halfExtents, const Vector2& point);

// Border distance of a point inside a record's box, in the record's frame:
// min(sx - |lx|, sy - |ly|).
float StubBorderDistance(const GameObjectStub& stub, const Vector2& point);
