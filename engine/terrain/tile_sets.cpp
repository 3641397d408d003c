/*
 * Defines the materials that a tile's set1 and set2 bytes index, and names the tile textures. The
 * rows are built at compile time by chaining setters on Row, and the result initialises
 * g_tileSetTable, which the rest of the code reads through g_tileSets and tileSetCount.
 * BuildTileSetTable puts the built-in rows back into a table. After the global table's rows
 * change, FinishTileSetTable() has to run so that indices, count and pointer agree with the
 * contents again.
 */
#include "engine/terrain/tile_sets.h"

#include "engine/terrain/tile_texture_ids.h"

namespace {

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kOpaqueGrey{0.3f, 0.3f, 0.3f, 1};
constexpr Color kHalfGrey{0.3f, 0.3f, 0.3f, 0.5f};
constexpr Color kBlack{0, 0, 0, 1};

// A built-in record with the usual values: ordinary, solid, white in front,
// half-transparent grey behind, black shadow, no glow.
struct Row {
  TileSetInfo info;
  // The index is not among the TileSetInfo constructor's arguments, so it is set in the body.
  constexpr Row(int index, const char* name, int texture)
      : info(name, texture, TileSetKind_Ordinary, kWhite, kHalfGrey, TileSetFlag_Solid, kBlack,
             kBlack) {
    info.index = index;
  }
  // Each setter overwrites its whole field, so the last call in a chain wins. The chain hands on a
  // reference to a temporary Row, which must be converted to TileSetInfo within the same
  // expression, as the table does; a kept reference would dangle.
  constexpr Row& Kind(int k) { info.kind = k; return *this; }
  constexpr Row& Flags(int f) { info.flags = f; return *this; }
  constexpr Row& Fg(const Color& c) { info.foregroundColor = c; return *this; }
  constexpr Row& Bg(const Color& c) { info.backgroundColor = c; return *this; }
  constexpr Row& Shadow(const Color& c) { info.shadowColor = c; return *this; }
  constexpr Row& Glow(const Color& c) { info.emissiveColor = c; return *this; }
  // Dig and Weak set the same two flags and differ only in kind. A Flags call placed after either
  // one replaces both bits instead of adding to them.
  constexpr Row& Dig() { return Kind(TileSetKind_Dig).Flags(TileSetFlag_Solid | TileSetFlag_Weak); }
  constexpr Row& Weak() { return Kind(TileSetKind_Weak).Flags(TileSetFlag_Solid | TileSetFlag_Weak); }
  // Front and back get the same colour. Kind and flags are untouched, so the glass rows stay
  // ordinary and solid.
  constexpr Row& Glass(const Color& c, const Color& shadow) { return Fg(c).Bg(c).Shadow(shadow); }
  constexpr operator TileSetInfo() const { return info; }  // NOLINT: table rows
};

// Replacements for the black default shadow, differing only in alpha.
constexpr Color kShadowWhite{1, 1, 1, 1};
constexpr Color kShadowHalf{1, 1, 1, 0.5f};
constexpr Color kShadowNone{1, 1, 1, 0};

}  // namespace

// A row's position in this list is the number that tiles store, and the index given to Row does
// not place it. Inserting or removing a row in the middle would therefore change the material of
// existing tiles; new rows belong after 80. Names are not unique: rows 22 and 54 are both
// "rock_red5", the second without the solid flag. Behaviour follows kind and flags, not the name:
// row 53 shares its texture and glow with row 9 but keeps the ordinary kind.
constexpr TileSetTable MakeBuiltInTable() {
  return TileSetTable{
    Row(0, "clear", kTexNone).Flags(0).Bg(kOpaqueGrey),
    Row(1, "black", kTexNone).Fg({0.2f, 0.2f, 0.2f, 1}).Bg(kOpaqueGrey),
    Row(2, "bubbles1", kTexTileBubbles).Bg(kOpaqueGrey).Shadow(kShadowWhite),
    Row(3, "bubbles2", kTexTileBubbles2).Bg(kOpaqueGrey).Shadow(kShadowWhite),
    Row(4, "bubbles3", kTexTileBubbles3).Bg(kOpaqueGrey).Shadow(kShadowWhite),
    Row(5, "bubbles4", kTexTileBubbles4).Bg(kOpaqueGrey),
    Row(6, "bubbles5", kTexTileBubbles5).Bg(kOpaqueGrey).Shadow(kShadowWhite),
    Row(7, "bush_red3", kTexTileBushRed3),
    Row(8, "foliage_fine", kTexTileFoliageFine).Bg(kOpaqueGrey),
    Row(9, "lava", kTexTileLava).Kind(TileSetKind_Lava).Flags(0).Glow({1, 1, 1, 0.3f}),
    Row(10, "metal", kTexTileMetal),
    Row(11, "metal2", kTexTileMetal2),
    Row(12, "metal3", kTexTileMetal3),
    Row(13, "metal4", kTexTileMetal4).Glow(kWhite),
    Row(14, "rock_blue", kTexTileRockBlue),
    Row(15, "rock_blue2", kTexTileRockBlue2),
    Row(16, "rock_brick", kTexTileRockBrick),
    Row(17, "rock_grey", kTexTileRockGrey),
    Row(18, "rock_red", kTexTileRockRed),
    Row(19, "rock_red2", kTexTileRockRed2),
    Row(20, "rock_red7 dig", kTexTileRockRed7).Dig().Glow(kWhite),
    Row(21, "rock_red4", kTexTileRockRed4),
    Row(22, "rock_red5", kTexTileRockRed5).Bg(kOpaqueGrey),
    Row(23, "rock_stonework", kTexTileRockStonework),
    Row(24, "soil", kTexTileSoil),
    Row(25, "bush_blue3", kTexTileBushBlue3),
    Row(26, "bush_blue4", kTexTileBushBlue4),
    Row(27, "bush_red4", kTexTileBushRed4),
    Row(28, "metal5", kTexTileMetal5),
    Row(29, "metal6", kTexTileMetal6),
    Row(30, "metal7", kTexTileMetal7),
    Row(31, "metal8", kTexTileMetal8),
    Row(32, "metal9", kTexTileMetal9),
    Row(33, "metal10", kTexTileMetal10),
    Row(34, "rock_blue5 dig", kTexTileRockBlue5).Dig().Glow(kWhite),
    Row(35, "rock_blue4", kTexTileRockBlue4),
    Row(36, "rock_red6", kTexTileRockRed6),
    Row(37, "bush_blue no collis", kTexTileBushBlue).Flags(0).Shadow(kShadowHalf),
    Row(38, "bush_blue2 no collis", kTexTileBushBlue2).Flags(0).Shadow(kShadowHalf),
    Row(39, "blue no collis", kTexTileRockBlue).Flags(0),
    Row(40, "bush_red no collis", kTexTileBushRed).Flags(0),
    Row(41, "bush_red2 no collis", kTexTileBushRed2).Flags(0),
    Row(42, "red no collis", kTexTileRockRed2).Flags(0),
    Row(43, "rock_blue dig", kTexTileRockBlue).Dig(),
    Row(44, "rock_red2 dig", kTexTileRockRed2).Dig(),
    Row(45, "bubbles4 no collis", kTexTileBubbles4).Flags(0),
    Row(46, "rock_stonework dig", kTexTileRockStonework).Dig(),
    Row(47, "red", kTexNone).Fg({1, 0, 0, 1}),
    Row(48, "metal11", kTexTileMetal11),
    Row(49, "metal12", kTexTileMetal12),
    Row(50, "metal13", kTexTileMetal13),
    Row(51, "metal3 no collis", kTexTileMetal3).Flags(0),
    Row(52, "metal8 no collis", kTexTileMetal8).Flags(0),
    Row(53, "lava no damage", kTexTileLava).Flags(0).Glow({1, 1, 1, 0.3f}),
    Row(54, "rock_red5", kTexTileRockRed5).Flags(0),
    Row(55, "bubbles1 no collis", kTexTileBubbles).Flags(0).Shadow(kShadowWhite),
    Row(56, "bubbles2 no collis", kTexTileBubbles2).Flags(0).Shadow(kShadowWhite),
    Row(57, "bubbles3 no collis", kTexTileBubbles3).Flags(0).Shadow(kShadowWhite),
    Row(58, "bubbles5 no collis", kTexTileBubbles5).Flags(0).Shadow(kShadowWhite),
    Row(59, "lava green", kTexTileLava2).Kind(TileSetKind_Lava).Flags(0).Bg(kOpaqueGrey)
        .Shadow(kShadowHalf).Glow({1, 1, 1, 0.1f}),
    Row(60, "water", kTexTileWater).Kind(TileSetKind_Water).Flags(0).Bg(kOpaqueGrey)
        .Shadow(kShadowHalf),
    Row(61, "metal14", kTexTileMetal14),
    Row(62, "metal14 no collis", kTexTileMetal14).Flags(0),
    Row(63, "help block", kTexNone).Fg({0, 1, 0, 1}).Shadow(kShadowNone),
    Row(64, "metal15", kTexTileMetal15).Shadow(kShadowNone),
    Row(65, "rock_blue weak", kTexTileRockBlue3).Weak().Glow(kWhite),
    Row(66, "rock_red2 weak", kTexTileRockRed3).Weak().Glow(kWhite),
    Row(67, "metal14 weak", kTexTileMetal14).Weak(),
    Row(68, "metal14 solid back", kTexTileMetal14).Bg(kOpaqueGrey),
    Row(69, "red glass", kTexNone).Glass({1, 0, 0, 0.3f}, {1, 0, 0, 0.5f}),
    Row(70, "orange glass", kTexNone).Glass({1, 0.5f, 0, 0.3f}, {1, 0.5f, 0, 0.5f}),
    Row(71, "yellow glass", kTexNone).Glass({1, 1, 0, 0.3f}, {1, 1, 0, 0.5f}),
    Row(72, "green glass", kTexNone).Glass({0, 1, 0, 0.3f}, {0, 1, 0, 0.5f}),
    Row(73, "blue glass", kTexNone).Glass({0, 0, 1, 0.3f}, {0, 0, 1, 0.5f}),
    Row(74, "purple glass", kTexNone).Glass({0.7f, 0, 1, 0.3f}, {0.7f, 0, 1, 0.5f}),
    Row(75, "black glass", kTexNone).Glass({0, 0, 0, 0.3f}, {0, 0, 0, 0.5f}),
    Row(76, "metal7 solid back", kTexTileMetal7).Bg(kOpaqueGrey),
    Row(77, "metal8 solid back", kTexTileMetal8).Bg(kOpaqueGrey),
    Row(78, "rock_red6 solid back", kTexTileRockRed6).Bg(kOpaqueGrey),
    Row(79, "rock_grey solid back", kTexTileRockGrey).Bg(kOpaqueGrey),
    Row(80, "rock_blue4 solid back", kTexTileRockBlue4).Bg(kOpaqueGrey),
    // 81..255: default records
  };
}

// Constant-initialised, so it is complete before any other static
// initialiser (or test) reads it, whatever the order of translation units.
constinit TileSetTable g_tileSetTable = MakeBuiltInTable();
// Readers such as SolidityDiffers go through this pointer, so it must point at a table long enough
// for every byte value a tile can hold.
constinit TileSetInfo* g_tileSets = g_tileSetTable.data();
// Starts from the constant rather than from a count of the rows, so the constant has to follow
// when built-in rows are added.
constinit int tileSetCount = kBuiltInTileSetCount;

// Overwrites the entire table, including rows past the built-in ones. It leaves g_tileSets and
// tileSetCount alone, so resetting the global table this way calls for FinishTileSetTable()
// afterwards.
void BuildTileSetTable(TileSetTable& table) {
  table = MakeBuiltInTable();
}

// Numbers the rows by position and returns how many come before the first null name. That name
// ends the table: with names in rows 0 to 80 and 82 but none in 81, the result is 81 and row 82 is
// wiped.
int FinishTileSetTable(TileSetTable& table) {
  for (int i = 0; i < kTileSetTableSize; ++i) table[i].index = i;
  int count = 0;
  while (count < kTileSetTableSize && table[count].name != nullptr) ++count;
  // Resets the tail to default records, which also discards the index just written there.
  for (int i = count; i < kTileSetTableSize; ++i) table[i] = TileSetInfo();
  return count;
}

// Finishes the global table in place and points g_tileSets back at it, whatever it pointed to
// before.
void FinishTileSetTable() {
  g_tileSets = g_tileSetTable.data();
  tileSetCount = FinishTileSetTable(g_tileSetTable);
}

// The names are string literals, so the caller may keep the pointer and must not free it. An id
// outside the tile texture range gives null.
const char* TileTextureName(int id) {
  static const char* const kNames[] = {
      "tile_bubbles", "tile_bubbles2", "tile_bubbles3", "tile_bubbles4", "tile_bubbles5",
      "tile_bush_red", "tile_bush_red2", "tile_bush_red3", "tile_bush_red4", "tile_bush_blue",
      "tile_bush_blue2", "tile_bush_blue3", "tile_bush_blue4", "tile_foliage_fine", "tile_lava",
      "tile_lava2", "tile_water", "tile_metal", "tile_metal2", "tile_metal3", "tile_metal4",
      "tile_metal5", "tile_metal6", "tile_metal7", "tile_metal8", "tile_metal9", "tile_metal10",
      "tile_metal11", "tile_metal12", "tile_metal13", "tile_metal14", "tile_metal15",
      "tile_rock_blue", "tile_rock_blue2", "tile_rock_blue3", "tile_rock_blue4", "tile_rock_blue5",
      "tile_rock_brick", "tile_rock_grey", "tile_rock_red", "tile_rock_red2", "tile_rock_red3",
      "tile_rock_red4", "tile_rock_red5", "tile_rock_red6", "tile_rock_red7",
      "tile_rock_stonework", "tile_soil"};
  // Checks only the number of names, not their order. Two swapped entries would still compile and
  // return the wrong names, so a new texture id needs its name at the matching position.
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == kTexTileSoil - kTexTileBubbles + 1);
  if (id < kTexTileBubbles || id > kTexTileSoil) return nullptr;
  return kNames[id - kTexTileBubbles];
}
