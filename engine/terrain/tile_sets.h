#pragma once
// The tile-set table: 256 terrain materials indexed by a tile word's byte 1
// or byte 2 (so always in range), 81 of them defined.
#include <array>

#include "engine/core/tarvik_math.h"

struct TileSetInfo;
// Called for each region of a tile set when a patch spawns its objects.
using TileSetSpawnCallback = void (*)(const TileSetInfo& info, const Vector2& tileCentre, int layer);

enum TileSetKind : int {
  TileSetKind_Undefined = 0,
  TileSetKind_Ordinary = 1,
  TileSetKind_Lava = 2,
  TileSetKind_Water = 3,
  TileSetKind_Dig = 4,
  TileSetKind_Weak = 5,
};

enum TileSetFlags : int {
  TileSetFlag_Solid = 1,
  TileSetFlag_Weak = 2,
};

struct TileSetInfo {
  const char* name = nullptr;  // UTF-8; null marks an undefined record
  int texture = 0;             // texture id, 0 = flat colour
  int kind = TileSetKind_Undefined;
  Color foregroundColor{1, 1, 1, 1};
  Color backgroundColor{0.3f, 0.3f, 0.3f, 1};
  int flags = TileSetFlag_Solid;
  Color shadowColor{0, 0, 0, 1};
  Color emissiveColor{0, 0, 0, 1};
  TileSetSpawnCallback spawnCallback = nullptr;
  float wrapScaleX = 1.0f;
  float wrapScaleY = 1.0f;
  int index = -1;

  constexpr TileSetInfo() = default;
  constexpr TileSetInfo(const char* name_, int texture_, int kind_, const Color& foreground,
                        const Color& background, int flags_, const Color& shadow,
                        const Color& emissive)
      : name(name_), texture(texture_), kind(kind_), foregroundColor(foreground),
        backgroundColor(background), flags(flags_), shadowColor(shadow), emissiveColor(emissive) {}

  void Copy(const TileSetInfo& source) { *this = source; }
};

inline constexpr int kTileSetTableSize = 256;
inline constexpr int kBuiltInTileSetCount = 81;

// The process-wide table (statically filled) and what readers index.
using TileSetTable = std::array<TileSetInfo, kTileSetTableSize>;
extern TileSetTable g_tileSetTable;
extern TileSetInfo* g_tileSets;  // points at g_tileSetTable from the start
extern int tileSetCount;         // 81 from the start

// Fills a table with the built-in records (0..80) and default records.
void BuildTileSetTable(TileSetTable& table);
// Numbers the records, counts the defined ones from index 0 up to the first
// unnamed one and resets every later record to the default. Returns the count.
int FinishTileSetTable(TileSetTable& table);
// The same on the global table: sets g_tileSets and tileSetCount.
void FinishTileSetTable();
