#include "tools/worldgen/world_preview.h"

#include <array>
#include <cmath>
#include <fstream>

#include "engine/terrain/tile_sets.h"

namespace {

constexpr int kSide = 512;
constexpr int kP = 16;
constexpr int kW = 32;

using Rgb = std::array<uint8_t, 3>;

Rgb SetColour(int set, bool back) {
  const TileSetInfo& info = g_tileSetTable[static_cast<std::size_t>(set)];
  Rgb c{110, 110, 110};
  if (info.kind == TileSetKind_Dig) c = {210, 60, 40};
  else if (info.kind == TileSetKind_Weak) c = {200, 60, 200};
  else if (info.kind == TileSetKind_Lava) c = {250, 120, 0};
  else if (info.kind == TileSetKind_Water) c = {40, 90, 220};
  else if (set == 24) c = {120, 84, 44};
  else if (set == 14 || set == 15 || set == 35) c = {80, 100, 140};
  else if (set == 18 || set == 19 || set == 21) c = {140, 80, 70};
  if (!(info.flags & TileSetFlag_Solid)) c = {static_cast<uint8_t>(c[0] / 2 + 60), static_cast<uint8_t>(c[1] / 2 + 60), static_cast<uint8_t>(c[2] / 2 + 60)};
  if (back) c = {static_cast<uint8_t>(c[0] / 3), static_cast<uint8_t>(c[1] / 3), static_cast<uint8_t>(c[2] / 3)};
  return c;
}

Rgb TypeColour(int type) {
  switch (type) {
    case 5: return {0, 255, 0};
    case 6: return {60, 60, 255};
    case 20: return {255, 255, 0};
    case 22: return {190, 0, 255};
    case 25: return {255, 0, 0};
    case 28: return {255, 255, 255};
    case 30: return {0, 255, 255};
    case 34: return {255, 210, 160};
    default: return {255, 140, 0};
  }
}

void Put(std::vector<uint8_t>& rgb, int tx, int ty, const Rgb& c) {
  if (tx < 0 || ty < 0 || tx >= kSide || ty >= kSide) return;
  const std::size_t i = 3 * static_cast<std::size_t>((kSide - 1 - ty) * kSide + tx);
  rgb[i] = c[0];
  rgb[i + 1] = c[1];
  rgb[i + 2] = c[2];
}

uint32_t Crc(const uint8_t* data, std::size_t n, uint32_t crc = 0xFFFFFFFFu) {
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  Be32(out, static_cast<uint32_t>(body.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  Be32(out, Crc(typed.data(), typed.size()) ^ 0xFFFFFFFFu);
}

}  // namespace

std::vector<uint8_t> RenderWorldPreview(const WorldData& world) {
  std::vector<uint8_t> rgb(3 * kSide * kSide, 0);
  for (int col = 0; col < kW; ++col) {
    for (int row = 0; row < kW; ++row) {
      const WorldPatchData& p = world.patches[static_cast<std::size_t>(col + row * kW)];
      for (int x = 0; x < kP; ++x) {
        for (int y = 0; y < kP; ++y) {
          const GameTerrainTile& front = p.tiles[static_cast<std::size_t>(y + kP * x)];
          const GameTerrainTile& back = p.tiles[static_cast<std::size_t>(y + kP * (x + kP))];
          Rgb c{130, 175, 230};
          if (!front.IsEmpty()) c = SetColour(front.set1 ? front.set1 : front.set2, false);
          else if (!back.IsEmpty()) c = SetColour(back.set1, true);
          if (front.IsSplit() && !front.IsEmpty()) c = {230, 210, 70};
          Put(rgb, col * kP + x, row * kP + y, c);
        }
      }
      for (const GameObjectStub& s : p.stubs) {
        const int tx = static_cast<int>(std::floor((s.x + 2560.0f) / 10.0f));
        const int ty = static_cast<int>(std::floor((s.y + 2560.0f) / 10.0f));
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy) Put(rgb, tx + dx, ty + dy, TypeColour(s.type));
      }
    }
  }
  // The patches the minimap points to, in goal order.
  static constexpr int kGoals[][2] = {{29, 22}, {22, 10}, {12, 8}, {5, 1}};
  for (const auto& g : kGoals) {
    for (int k = 0; k < kP; ++k) {
      Put(rgb, g[0] * kP + k, g[1] * kP, {255, 255, 255});
      Put(rgb, g[0] * kP + k, g[1] * kP + kP - 1, {255, 255, 255});
      Put(rgb, g[0] * kP, g[1] * kP + k, {255, 255, 255});
      Put(rgb, g[0] * kP + kP - 1, g[1] * kP + k, {255, 255, 255});
    }
  }
  return rgb;
}

bool WritePreviewPng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
  // Scanlines with filter byte 0, as stored (uncompressed) deflate blocks.
  std::vector<uint8_t> raw;
  const std::size_t stride = 3 * static_cast<std::size_t>(width);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + static_cast<std::ptrdiff_t>(y * stride),
               rgb.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
  }
  std::vector<uint8_t> z{0x78, 0x01};
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    if (last) break;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Be32(z, (b << 16) | a);
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  Be32(header, static_cast<uint32_t>(width));
  Be32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}
