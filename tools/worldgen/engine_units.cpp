// The tool links the engine's own terrain data code (tile word, split tables,
// tile-set table, object-type table, world-file codec) without SDL, GL or
// Box2D, so the generator, its checker and the game agree bit for bit; the
// game's "%d" reader, so attribute numbers mean the same to the checker; and
// the game font's description and its measures with the resource lookup
// (the embedded resources are linked), so signs are measured as drawn.
#include "engine/core/object_types.cpp"
#include "engine/terrain/terrain_tile.cpp"
#include "engine/terrain/tile_sets.cpp"
#include "engine/terrain/world_file_codec.cpp"
#include "engine/core/attribute_scan.cpp"
#include "game/scan_int.cpp"
#include "engine/core/builtin_resources.cpp"
#include "engine/render/font_description.cpp"
