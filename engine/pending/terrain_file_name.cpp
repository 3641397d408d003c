/*
 * Holds the world file name as a mutable global string.
 */
#include "engine/pending/terrain_file_name.h"

std::string g_terrainFilename = "terrain.2dt";
