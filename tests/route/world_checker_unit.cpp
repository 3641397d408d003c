// The world checker is host-tool code, compiled into this test binary here.
#include "tools/worldgen/world_checker.cpp"
