// The route search is host-tool code, compiled into this test binary here.
#include "tools/worldgen/world_route.cpp"
