#pragma once
// GameObjectStub: the placed-object record, plain data that a world object is
// built from (type, transform, box, attribute text, handle). The terrain keeps
// the records per patch and saves them with the world file.
#include <cstddef>
#include <type_traits>

#include "engine/core/tarvik_math.h"

struct ObjectTypeInfo;

struct GameObjectStub {
  static constexpr std::size_t kTextSize = 256;  // including the terminating NUL

  int type = 0;
  float x = 0.0f;
  float y = 0.0f;
  float angle = 0.0f;
  float sx = 1.0f;  // half extents of the box
  float sy = 1.0f;
  char text[kTextSize] = {};  // NUL-terminated; a line break is the two bytes '\\' 'n'
  int handle = 0;             // 0 = none: the spawned object takes a fresh handle

  // The record of this type id; "Invalid Type" for any id that is not
  // registered (never null).
  const ObjectTypeInfo& GetObjectTypeInfo() const;

  Vector2 GetPosition() const { return {x, y}; }
  // Copies at most 255 bytes of text and terminates it.
  void SetText(const char* value);
};
static_assert(std::is_trivially_copyable_v<GameObjectStub>);
