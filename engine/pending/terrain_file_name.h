// Stand-in for the terrain's "terrainFilename" variable until the terrain
// registers it: the name of the world file the level reset loads and saves.
#pragma once

#include <string>

extern std::string g_terrainFilename;
