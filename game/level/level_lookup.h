// Looking up a live object by handle: the group still answers for objects
// destroyed earlier in the step (deleted at the next purge), and for the
// level objects those count as gone.
#pragma once

#include "engine/core/object_group.h"

template <typename T>
T* FindLiveObject(int handle) {
  if (handle == 0) return nullptr;
  GameObject* object = g_objectGroup.GetObjectFromHandle(handle);
  if (!object || object->IsDestroyed()) return nullptr;
  return dynamic_cast<T*>(object);
}
