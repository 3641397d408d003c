// Stand-in for the terrain's streaming window until terrain streaming lands:
// there is no window, so nothing streams out.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/tarvik_math.h"

class GameTerrain;

// The streaming window around a point; false while none exists.
bool GetTerrainStreamingWindow(const GameTerrain& terrain, const Vector2& centre, GameRect* window);
