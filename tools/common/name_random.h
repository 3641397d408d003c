#pragma once
// The generators' random numbers: an xorshift32 seeded from a name (FNV-1a),
// so that each asset draws its own fixed sequence on every platform.
#include <cstdint>
#include <string>

namespace assetgen {

class NameRandom {
 public:
  explicit NameRandom(const std::string& name) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    state = h ? h : 1u;
  }
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // Uniform in [-1, 1].
  double Noise() { return static_cast<double>(Next()) / 2147483647.5 - 1.0; }

 private:
  std::uint32_t state;
};

}  // namespace assetgen
