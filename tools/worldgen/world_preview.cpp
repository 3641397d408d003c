/*
 * Paints a world into a 512 x 512 RGB buffer, packs that buffer into a PNG and writes a matching
 * text legend. Painting goes patch by patch, tiles first and then that patch's objects, with the
 * goal outlines last so nothing covers them. Tile colours come from the tile set table and object
 * colours from one shared table of kinds, which the legend also reads, so image and text agree.
 */
#include "tools/worldgen/world_preview.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>

#include "engine/terrain/tile_sets.h"
#include "tools/common/asset_files.h"

namespace {

constexpr int kSide = 512;
constexpr int kP = 16;
// 32 patches of 16 tiles per side give the 512 pixels of kSide; the three constants must change
// together.
constexpr int kW = 32;

using Rgb = std::array<uint8_t, 3>;

// The set's kind decides first, and the index lists only serve sets of no special kind. The two
// dimming steps then stack: a non-solid dig set goes from 210, 60, 40 to 165, 90, 80, and on the
// back layer to 55, 30, 26.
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

// Object colours by kind, one row per group the review cares about.
struct KindColour {
  const char* kind;
  Rgb colour;
  std::initializer_list<int> types;
};
// A type number may stand in one row only. TypeColour takes the first match and the legend the
// last, so a repeated type would be drawn as one kind and counted as another. Types in no row,
// such as 15, become "other".
const KindColour kKinds[] = {
    {"upgrade item", {0, 255, 0}, {5}},
    {"small pickup, pickup spawner", {190, 0, 255}, {10, 22}},
    {"door, door switch", {60, 60, 255}, {6, 29}},
    {"save point", {255, 255, 0}, {20}},
    {"enemy", {255, 40, 40}, {2, 4, 8, 9, 11, 12, 16, 17, 19, 23, 24, 32, 36}},
    {"boss", {150, 0, 0}, {25}},
    {"circle wall", {255, 255, 255}, {28}},
    {"win trigger", {0, 255, 255}, {30}},
    {"light, fake light", {255, 210, 160}, {34, 26}},
    {"text decal, help block", {120, 255, 180}, {37, 33}},
    {"crate, speed booster", {255, 120, 200}, {1, 14}},
    {"plant maker", {60, 170, 60}, {13}},
    {"prop, hidden area, backdrop", {170, 170, 120}, {3, 7, 18, 21, 27}},
    {"lava and steam effect", {255, 150, 40}, {31, 35}},
};
constexpr Rgb kOtherColour{255, 140, 0};

Rgb TypeColour(int type) {
  for (const KindColour& k : kKinds)
    for (int t : k.types)
      if (t == type) return k.colour;
  return kOtherColour;
}

void Put(std::vector<uint8_t>& rgb, int tx, int ty, const Rgb& c) {
  if (tx < 0 || ty < 0 || tx >= kSide || ty >= kSide) return;
  // World y grows upwards while the image starts at its top row, so rows are flipped: tile row 0
  // lands on image row 511. The bounds test above lets dots at the world's edge lose the pixels
  // that fall outside.
  const std::size_t i = 3 * static_cast<std::size_t>((kSide - 1 - ty) * kSide + tx);
  rgb[i] = c[0];
  rgb[i + 1] = c[1];
  rgb[i + 2] = c[2];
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
          // Tiles are stored column by column, with the second layer 16 columns after the first: x
          // 2, y 3 is index 35 in front and 291 behind.
          const GameTerrainTile& back = p.tiles[static_cast<std::size_t>(y + kP * (x + kP))];
          Rgb c{130, 175, 230};
          if (!front.IsEmpty()) c = SetColour(front.set1 ? front.set1 : front.set2, false);
          else if (!back.IsEmpty()) c = SetColour(back.set1, true);
          // Yellow replaces the set's colour, so a split front tile shows its shape type but not
          // its material.
          if (front.IsSplit() && !front.IsEmpty()) c = {230, 210, 70};
          Put(rgb, col * kP + x, row * kP + y, c);
        }
      }
      for (const GameObjectStub& s : p.stubs) {
        // Shifts world units to tiles counted from the lower left corner; x -890 gives tile 167.
        // Floor keeps a position just outside at -1, where a plain cast would pull it into tile 0.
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
  // The size test also protects the loop below, which reads three bytes at a time.
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3) return false;
  std::vector<uint8_t> rgba;
  rgba.reserve(rgb.size() / 3 * 4);
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  return assetgen::SavePngRgba(path, width, height, rgba);
}

std::string RenderPreviewLegend(const WorldData& world) {
  std::map<std::string, int> counts;
  for (const WorldPatchData& p : world.patches) {
    for (const GameObjectStub& s : p.stubs) {
      const char* kind = "other";
      for (const KindColour& k : kKinds)
        for (int t : k.types)
          if (t == s.type) kind = k.kind;
      ++counts[kind];
    }
  }
  std::string text =
      "Preview legend: one pixel per tile (layer 0 over a darker layer 1, sky blue where both are empty;\n"
      "split tiles yellow, dig rock red, weak rock purple, lava orange, water blue), objects as 3 x 3 dots,\n"
      "the goal patches outlined in white.\n\n";
  char line[160];
  for (const KindColour& k : kKinds) {
    // Kinds with no records still get a row with a count of 0, while "other" appears only when
    // something fell into it.
    std::snprintf(line, sizeof(line), "#%02x%02x%02x  %-30s %d\n", k.colour[0], k.colour[1], k.colour[2], k.kind,
                  counts.count(k.kind) ? counts[k.kind] : 0);
    text += line;
  }
  if (counts.count("other")) {
    std::snprintf(line, sizeof(line), "#%02x%02x%02x  %-30s %d\n", kOtherColour[0], kOtherColour[1],
                  kOtherColour[2], "other", counts["other"]);
    text += line;
  }
  return text;
}
