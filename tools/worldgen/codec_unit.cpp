// The tool links the same codec as the game.
#include "engine/terrain/world_file_codec.cpp"
