// Placed-object records for tests: one record built from its fields, and the
// built-in world written with extra records, for runs of the real program
// that need objects of their own where the car starts.
#pragma once

#include <string>
#include <vector>

#include "engine/core/tarvik_math.h"
#include "engine/terrain/placed_objects.h"

// A record of `type` at `pos` of `size` with its attribute text.
GameObjectStub PlacedRecord(int type, const Vector2& pos, const Vector2& size, const char* text = "",
                            float angle = 0.0f, int handle = 0);

// Writes the built-in world to `path` with the records added to the patches
// holding their points, their handles numbered from 40001 and the world's
// next handle past the last. False when the built-in world cannot be read or
// the file cannot be written.
bool WriteBuiltinWorldWith(const std::string& path, std::vector<GameObjectStub> records);
