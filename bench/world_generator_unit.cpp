// The world generator is host-tool code, compiled into the benchmarks here.
#include "tools/worldgen/world_generator.cpp"
