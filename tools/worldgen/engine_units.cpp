// The tool links the engine's own terrain data code (tile word, split tables,
// tile-set table, object-type table, world-file codec) without SDL, GL or
// Box2D, so the generator, its checker and the game agree bit for bit; the
// game's "%d" reader, so attribute numbers mean the same to the checker; and
// the game font's description and its measures with the resource lookup
// (the embedded resources are linked), so signs are measured as drawn; and
// the camera's view arithmetic with the run rules that move the view after a
// reset and the screen's fade, so the signs are watched as the screen shows
// them.
#include "engine/core/object_types.cpp"
#include "engine/terrain/terrain_tile.cpp"
#include "engine/terrain/tile_sets.cpp"
#include "engine/terrain/world_file_codec.cpp"
#include "engine/core/attribute_scan.cpp"
#include "game/scan_int.cpp"
#include "engine/core/builtin_resources.cpp"
#include "engine/render/font_description.cpp"
#include "engine/core/tarvik_math.cpp"
#include "engine/core/camera_view.cpp"
#include "game/control/run_rules_view.cpp"
#include "game/control/gui_texts.cpp"
