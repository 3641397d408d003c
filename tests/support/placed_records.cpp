/*
 * Builds single placed-object records and writes a copy of the built-in world with more of them.
 * The world is decoded from the program's resources, each record is numbered and filed under the
 * patch its point lies in, and the whole is encoded again to a file.
 */
#include "tests/support/placed_records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <span>

#include "engine/core/builtin_resources.h"
#include "engine/terrain/world_file_codec.h"

namespace {

// The built-in world's grid: 32 x 32 patches of 16 x 16 tiles in two layers,
// 160 units a patch, its corner at (-2560, -2560).
constexpr WorldDims kBuiltinDims{32, 16, 2};
constexpr float kPatchSize = 160.0f;
constexpr float kWorldCorner = -2560.0f;
constexpr int kFirstHandle = 40001;

}  // namespace

GameObjectStub PlacedRecord(int type, const Vector2& pos, const Vector2& size, const char* text, float angle,
                            int handle) {
  GameObjectStub s;
  s.type = type;
  s.x = pos.x;
  s.y = pos.y;
  s.angle = angle;
  s.sx = size.x;
  s.sy = size.y;
  s.handle = handle;
  s.SetText(text);
  return s;
}

bool WriteBuiltinWorldWith(const std::string& path, std::vector<GameObjectStub> records) {
  const auto builtin = FindBuiltinResource("terrain.2dt");
  if (builtin.empty()) return false;
  WorldDecodeResult decoded = DecodeWorld(std::span<const uint8_t>(builtin.data(), builtin.size()), kBuiltinDims);
  if (!decoded.HeaderAccepted()) return false;
  WorldData& world = decoded.world;
  int handle = kFirstHandle;
  for (GameObjectStub& r : records) {
    r.handle = handle++;
    const int col = static_cast<int>(std::floor((r.x - kWorldCorner) / kPatchSize));
    const int row = static_cast<int>(std::floor((r.y - kWorldCorner) / kPatchSize));
    // Patches are stored row by row. A point at (5, -100) gives column 16 and row 15, so index 16
    // + 32 * 15 = 496. Points must lie from -2560 up to but not including 2560, as the index is
    // not checked.
    world.patches[static_cast<std::size_t>(col + kBuiltinDims.gridWidth * row)].stubs.push_back(r);
  }
  // Two records take 40001 and 40002, so the next handle becomes at least 40004; a higher one is
  // kept.
  world.header.nextObjectHandle = std::max(world.header.nextObjectHandle, handle + 1);
  const std::vector<uint8_t> bytes = EncodeWorld(world);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
