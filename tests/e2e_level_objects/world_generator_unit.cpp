// The world generator is host-tool code, compiled into this test binary here
// so that the door run can build its small world from source text.
#include "tools/worldgen/world_generator.cpp"
