/*
 * Answers false and leaves the caller's window rectangle unwritten.
 */
#include "engine/pending/terrain_streaming.h"

bool GetTerrainStreamingWindow(const GameTerrain&, const Vector2&, GameRect*) { return false; }
