// The static sensor box of the game's trigger objects (save point, win
// trigger): one box shape of density 0 on a body at the object's record, so
// contacts are reported and nothing is pushed.
#pragma once

#include "engine/core/tarvik_math.h"

class GameObject;

// Builds the body and its box of half extents `half`. A record with a
// non-finite transform or a box the physics world refuses gets a red line
// naming the type and the handle, and no body (the object then does nothing).
bool CreateSensorBox(GameObject& object, const char* typeName, const XForm2& xform, const Vector2& half,
                     float friction, float restitution);
