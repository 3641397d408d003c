#pragma once
// Pixel probes for pictures drawn by GL tests and read back: a square
// picture of `size` pixels (RGBA, top row first) showing `view` world units
// around its centre.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/core/tarvik_math.h"

// Pixels matching within a world rectangle, given as offsets from the centre.
inline int CountPixelsInView(const std::vector<unsigned char>& px, int size, float view, Vector2 lo, Vector2 hi,
                             const std::function<bool(int, int, int)>& match) {
  const float perUnit = static_cast<float>(size) / view;
  const int x0 = static_cast<int>((lo.x + view / 2) * perUnit);
  const int x1 = static_cast<int>((hi.x + view / 2) * perUnit);
  const int y0 = static_cast<int>((view / 2 - hi.y) * perUnit);
  const int y1 = static_cast<int>((view / 2 - lo.y) * perUnit);
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(size, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(size, x1); ++x) {
      const unsigned char* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
      n += match(p[0], p[1], p[2]) ? 1 : 0;
    }
  }
  return n;
}
