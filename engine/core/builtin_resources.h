#pragma once
// Files under resources/ are embedded into the executable at build time and
// looked up here by file name, case-insensitively ("TERRAIN.2DT", "laser.wav").
#include <cstddef>
#include <span>
#include <string_view>

struct BuiltinResource {
  const char* name;            // lower-case file name
  const unsigned char* data;
  std::size_t size;
};

// The resource with this file name, or an empty span when there is none.
std::span<const unsigned char> FindBuiltinResource(std::string_view fileName);

// Every embedded resource, sorted by name.
std::span<const BuiltinResource> AllBuiltinResources();
