/*
 * Builds the tile world from a line-based text source: terrain tiles, object records, routes and
 * header values, gathered in one WorldBuild. A line is split into tokens, its first word picks a
 * handler, and the handler applies it at once, so a later fill or carve overwrites what earlier
 * lines painted. A line that fails adds a message with its number and the build goes on, so a
 * result with errors is a partial world. Outline edges are cut into tiles with the global split
 * tables, which must be built for this tile size while the lines run. The next free handle is set
 * last, when the objects are known.
 */
#include "tools/worldgen/world_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/core/object_types.h"
#include "engine/terrain/terrain_tile.h"
#include "engine/terrain/tile_sets.h"

namespace {

// The source text is a raw string literal: world.txt opens and closes it.
constexpr char kBuiltinSource[] =
#include "tools/worldgen/world.txt"
    ;

// The grid width and patch size appear again as plain numbers in kTiles and kPatchSpan, so a
// change here must be made there too.
constexpr WorldDims kDims{32, 16, 2};
constexpr int kTiles = 32 * 16;  // tiles per world side
constexpr float kTile = 10.0f;
// The world is centred on zero: 512 tiles of 10 units span 5120, from -2560 to 2560. That is why
// the bounds checks below use -kOrigin as the upper edge.
constexpr float kOrigin = -2560.0f;
constexpr float kPatchSpan = kTile * 16;

// Within a patch y runs fastest, then x, then the layer. Tile (17, 35) of layer 1 lies in patch 1
// + 2 * 32 = 65 at index 3 + 16 * (1 + 16 * 1) = 275. The indexes are not checked here, so callers
// clip to 0..511 first.
GameTerrainTile& TileAt(WorldData& world, int tx, int ty, int layer) {
  const int p = kDims.patchSize;
  WorldPatchData& patch = world.patches[static_cast<std::size_t>(tx / p + (ty / p) * kDims.gridWidth)];
  return patch.tiles[static_cast<std::size_t>(ty % p + p * (tx % p + p * layer))];
}

// Whether a token was quoted matters later: a quoted one is refused as a number, does not start a
// comment line, and is required for an object's text.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line at blanks; a double-quoted run is one token (quotes removed,
// backslashes kept as they are, so "\n" stays the two bytes of a line break).
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    // A carriage return counts as a blank, so sources with CRLF line ends read the same.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    Token t;
    // A quote opens a text only at the start of a token; inside a bare word it is an ordinary
    // character. There is no escape for it, so a text cannot contain a double quote.
    if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos) {
        error = "unterminated quote";
        return false;
      }
      t.text = line.substr(i + 1, end - i - 1);
      t.quoted = true;
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      t.text = line.substr(i, end - i);
      i = end;
    }
    out.push_back(std::move(t));
  }
  return true;
}

bool ParseFloat(const Token& t, float& v) {
  if (t.quoted || t.text.empty()) return false;
  char* end = nullptr;
  v = std::strtof(t.text.c_str(), &end);
  // The number must use up the whole token, so "12x" fails, as do infinities, NaN and values that
  // overflow a float.
  return end == t.text.c_str() + t.text.size() && std::isfinite(v);
}

bool ParseInt(const Token& t, int& v) {
  if (t.quoted || t.text.empty()) return false;
  char* end = nullptr;
  const long l = std::strtol(t.text.c_str(), &end, 10);
  // Trailing characters are refused as above. The lower limit is one short of the int range, so
  // -2147483648 is refused as well.
  if (end != t.text.c_str() + t.text.size() || l < -2147483647L || l > 2147483647L) return false;
  v = static_cast<int>(l);
  return true;
}

// A tile set by index or by its table name.
bool ParseTileSet(const Token& t, int& set) {
  // A bare number is settled as an index: out of range it fails without a search by name. On
  // failure 'set' may already hold the rejected value.
  if (!t.quoted && ParseInt(t, set)) return set >= 0 && set < kTileSetTableSize;
  for (int i = 0; i < kTileSetTableSize; ++i) {
    const char* name = g_tileSetTable[static_cast<std::size_t>(i)].name;
    if (name && t.text == name) {
      set = i;
      return true;
    }
  }
  return false;
}

// An object type by class name (or id), through the type registry's table.
bool ParseType(const Token& t, int& type) {
  // A number is taken as the id without a look in the table; the search below is for names.
  if (ParseInt(t, type)) return true;
  for (int id = 1; id <= kGameObjectTypeCount; ++id) {
    if (t.text == ObjectTypeRegistry::Global().Lookup(id).className) {
      type = id;
      return true;
    }
  }
  return false;
}

// World coordinate -> grid line index; false when off the grid of 'step'.
bool OnGrid(float world, float step) {
  // The exact comparison works because the steps used, 10 and 2.5, and their multiples within the
  // world are exact in a float. For 12.5, 2572.5 / 2.5 = 1029 is on the quarter grid, while 2572.5
  // / 10 = 257.25 is off the tile grid.
  const float q = (world - kOrigin) / step;
  return q == std::floor(q);
}

int GridLine(float world) { return static_cast<int>(std::lround((world - kOrigin) / kTile)); }

// Paints by overwriting tile words, and clips to the grid before it calls TileAt. Set 0 empties a
// tile. It holds a reference to the world, whose patches must exist before the first call.
class Rasterizer {
 public:
  explicit Rasterizer(WorldData& w) : world(w) {}

  // The upper tile bounds are exclusive: a rect ending at world x 2560 passes 512 and paints up to
  // tile 511.
  void Rect(int layer, int set, int tx0, int ty0, int tx1, int ty1) {
    const GameTerrainTile word{0, static_cast<uint8_t>(set), 0, 0};
    for (int tx = std::max(tx0, 0); tx < std::min(tx1, kTiles); ++tx)
      for (int ty = std::max(ty0, 0); ty < std::min(ty1, kTiles); ++ty) TileAt(world, tx, ty, layer) = word;
  }

  void Border(int set, int n) {
    const GameTerrainTile word{0, static_cast<uint8_t>(set), 0, 0};
    for (int tx = 0; tx < kTiles; ++tx)
      for (int ty = 0; ty < kTiles; ++ty)
        if (tx < n || ty < n || tx >= kTiles - n || ty >= kTiles - n) TileAt(world, tx, ty, 0) = word;
  }

  // Counter-clockwise outline in world units; 'set' 0 carves.
  void Poly(int layer, int set, std::vector<Vector2> v) {
    // The shoelace sum gives twice the signed area, so either winding is accepted and a clockwise
    // outline is turned round. For (0,0), (0,10), (10,0) it is -100, hence reversed. PolyTile
    // relies on this: it takes the left of an edge as the interior.
    double area = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const Vector2& a = v[i];
      const Vector2& b = v[(i + 1) % v.size()];
      area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    if (area < 0.0) std::reverse(v.begin(), v.end());
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (const Vector2& p : v) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    const int tx0 = std::max(0, static_cast<int>(std::floor((minX - kOrigin) / kTile)));
    // An outline ending exactly on a grid line adds a column it merely touches. PolyTile leaves
    // those tiles alone, since no edge crosses them and their centre is outside. At 2560 the clamp
    // keeps the index at 511.
    const int tx1 = std::min(kTiles - 1, static_cast<int>(std::floor((maxX - kOrigin) / kTile)));
    const int ty0 = std::max(0, static_cast<int>(std::floor((minY - kOrigin) / kTile)));
    const int ty1 = std::min(kTiles - 1, static_cast<int>(std::floor((maxY - kOrigin) / kTile)));
    for (int tx = tx0; tx <= tx1; ++tx)
      for (int ty = ty0; ty <= ty1; ++ty) PolyTile(layer, set, v, tx, ty);
  }

 private:
  static bool Inside(const std::vector<Vector2>& v, const Vector2& p) {
    bool in = false;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      // Even-odd test with a ray to the right. The one-sided comparison counts a corner at the
      // ray's height once for the two edges passing through it, and skips level edges, which would
      // divide by zero below.
      if ((v[i].y > p.y) != (v[j].y > p.y)) {
        const float x = v[j].x + (p.y - v[j].y) * (v[i].x - v[j].x) / (v[i].y - v[j].y);
        if (p.x < x) in = !in;
      }
    }
    return in;
  }

  // The part of segment a->b inside the square passes through its open interior.
  static bool CrossesInterior(const Vector2& a, const Vector2& b, float ox, float oy) {
    // Clips the segment against the four sides of the tile in turn: t0..t1 is the stretch still
    // inside, as fractions of a->b.
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - ox, ox + kTile - a.x, a.y - oy, oy + kTile - a.y};
    for (int k = 0; k < 4; ++k) {
      // Parallel to this side: the segment is either wholly beyond it or not limited by it.
      if (p[k] == 0.0) {
        if (q[k] < 0.0) return false;
        continue;
      }
      const double r = q[k] / p[k];
      if (p[k] < 0.0) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
    }
    // A segment that just touches a corner leaves a stretch of no length.
    if (t1 <= t0 + 1e-9) return false;
    const double t = 0.5 * (t0 + t1);
    const double mx = a.x + dx * t, my = a.y + dy * t;
    const double eps = 1e-4;
    // The midpoint test drops an edge that runs along a tile side. For (0,0)->(20,0) and the tile
    // at (0,0) the stretch is 0..0.5 and its midpoint (5,0) lies on the side, so it is no
    // crossing.
    return mx > ox + eps && mx < ox + kTile - eps && my > oy + eps && my < oy + kTile - eps;
  }

  // A tile word holds one straight split between two sets. A tile crossed by exactly one edge,
  // with no outline corner inside, is therefore cut along that edge; the others become full or
  // stay as they are by whether their centre is inside.
  void PolyTile(int layer, int set, const std::vector<Vector2>& v, int tx, int ty) {
    const float ox = kOrigin + static_cast<float>(tx) * kTile;
    const float oy = kOrigin + static_cast<float>(ty) * kTile;
    GameTerrainTile& tile = TileAt(world, tx, ty, layer);
    const GameTerrainTile full{0, static_cast<uint8_t>(set), 0, 0};
    bool vertexInside = false;
    for (const Vector2& p : v)
      if (p.x > ox && p.x < ox + kTile && p.y > oy && p.y < oy + kTile) vertexInside = true;
    int crossings = 0;
    std::size_t edge = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (CrossesInterior(v[i], v[(i + 1) % v.size()], ox, oy)) {
        ++crossings;
        edge = i;
      }
    }
    const Vector2 centre{ox + kTile / 2, oy + kTile / 2};
    if (vertexInside || crossings != 1) {
      if (Inside(v, centre)) tile = full;
      return;
    }
    // The edge's line across the tile: entering point A, leaving point B,
    // region 2 on its left, which is the interior of a counter-clockwise outline.
    // Passed as a short segment around the point of the line nearest the
    // tile centre, in tile-local units, so corner crossings stay exact.
    const Vector2& a = v[edge];
    const Vector2& b = v[(edge + 1) % v.size()];
    const double ux0 = static_cast<double>(b.x) - a.x, uy0 = static_cast<double>(b.y) - a.y;
    const double length = std::sqrt(ux0 * ux0 + uy0 * uy0);
    const double ux = ux0 / length, uy = uy0 / length;
    // Distance along the edge to the foot of the perpendicular from the tile centre. For the edge
    // (0,0)->(20,10) and the tile at (0,0) it is about 6.71, which gives the nearest point (6,3).
    // The reach of 20 each way exceeds the tile's diagonal of about 14.1, so the segment spans the
    // tile.
    const double along = (static_cast<double>(centre.x) - a.x) * ux + (static_cast<double>(centre.y) - a.y) * uy;
    const Vector2 nearest{static_cast<float>(a.x + ux * along - ox), static_cast<float>(a.y + uy * along - oy)};
    const Vector2 reach{static_cast<float>(ux * 2 * kTile), static_cast<float>(uy * 2 * kTile)};
    GameTerrainTile cut;
    if (!cut.SetSplitFromLine(nearest - reach, nearest + reach)) {
      if (Inside(v, centre)) tile = full;
      return;
    }
    if (!cut.HasRegionPolygon(2)) return;  // the interior side has no area here
    if (!cut.HasRegionPolygon(1)) {
      tile = full;
      return;
    }
    // The outer side keeps the material the old word has there.
    const int n = g_splitTables.vertexCount[cut.split];
    // The mean of the polygon's corners serves as a sample point on the outer side. The old word,
    // perhaps split itself, is read there, so this must come before the tile is overwritten.
    Vector2 centroid;
    for (int i = 0; i < n; ++i) centroid += g_splitTables.polygon[cut.split][i];
    centroid = centroid / static_cast<float>(n);
    const uint8_t outer = tile.IsInSecondRegion(centroid) ? tile.set2 : tile.set1;
    const uint8_t inner = static_cast<uint8_t>(set);
    // With one set on both sides the split would divide nothing, so the plain word is stored.
    if (outer == inner) {
      tile = full;
      return;
    }
    tile = GameTerrainTile{cut.split, outer, inner, 0};
  }

  WorldData& world;
};

// Applies source lines to a build it refers to but does not own; the build must outlive it and
// have its patches set up first.
class SourceBuilder {
 public:
  explicit SourceBuilder(WorldBuild& b) : build(b), raster(b.world) {}

  void Line(int number, const std::string& line) {
    lineNumber = number;
    std::vector<Token> t;
    std::string error;
    if (!Tokenize(line, t, error)) return Fail(error);
    // A '#' marks a comment only when it starts the line's first token; after other tokens it is
    // ordinary text.
    if (t.empty() || (!t[0].quoted && t[0].text[0] == '#')) return;
    const std::string& op = t[0].text;
    if (op == "start") return Start(t);
    if (op == "fill") return Fill(t, false);
    if (op == "carve") return Fill(t, true);
    if (op == "border") return Border(t);
    if (op == "obj") return Obj(t);
    if (op == "route") return Route(t);
    Fail("unknown op \"" + op + "\"");
  }

  // Must run after the last line, since it looks through the objects placed so far. With 17223 as
  // the highest handle the next is 36985; with 40000 it is 40001.
  void Finish() {
    int highest = 0;
    for (const WorldPatchData& p : build.world.patches)
      for (const GameObjectStub& s : p.stubs) highest = std::max(highest, s.handle);
    // Above every handle, and above the fixed handles the game code names.
    build.world.header.nextObjectHandle = std::max(highest + 1, 36985);
  }

 private:
  void Fail(const std::string& message) {
    build.errors.push_back("line " + std::to_string(lineNumber) + ": " + message);
  }

  void Start(const std::vector<Token>& t) {
    float x, y;
    if (t.size() != 3 || !ParseFloat(t[1], x) || !ParseFloat(t[2], y)) return Fail("start x y");
    build.world.header.startPosition = {x, y};
  }

  void Fill(const std::vector<Token>& t, bool carve) {
    // A carve line names no tile set, so its shape word stands one token earlier, and 'set' stays
    // 0, which empties the tiles.
    const std::size_t shapeAt = carve ? 2 : 3;
    int layer = 0, set = 0;
    if (t.size() <= shapeAt || !ParseInt(t[1], layer) || layer < 0 || layer >= kDims.layerCount)
      return Fail("layer must be 0 or 1");
    if (!carve && !ParseTileSet(t[2], set)) return Fail("unknown tile set \"" + t[2].text + "\"");
    std::vector<float> c;
    for (std::size_t i = shapeAt + 1; i < t.size(); ++i) {
      float v;
      if (!ParseFloat(t[i], v)) return Fail("bad number \"" + t[i].text + "\"");
      // Both world edges are allowed here, because these numbers are outlines rather than
      // positions in a patch.
      if (v < kOrigin || v > -kOrigin) return Fail("coordinate outside the world");
      c.push_back(v);
    }
    const std::string& shape = t[shapeAt].text;
    if (shape == "rect") {
      if (c.size() != 4) return Fail("rect x0 y0 x1 y1");
      for (float v : c)
        if (!OnGrid(v, kTile)) return Fail("rect corners must lie on the tile grid");
      if (c[0] >= c[2] || c[1] >= c[3]) return Fail("empty rect");
      raster.Rect(layer, set, GridLine(c[0]), GridLine(c[1]), GridLine(c[2]), GridLine(c[3]));
      return;
    }
    if (shape == "poly") {
      if (c.size() < 6 || c.size() % 2) return Fail("poly needs three or more x y pairs");
      std::vector<Vector2> v;
      for (std::size_t i = 0; i < c.size(); i += 2) {
        if (!OnGrid(c[i], kTile / 4) || !OnGrid(c[i + 1], kTile / 4))
          return Fail("poly vertices must lie on tile corners or quarter points");
        v.push_back({c[i], c[i + 1]});
      }
      raster.Poly(layer, set, std::move(v));
      return;
    }
    Fail("shape must be rect or poly");
  }

  void Border(const std::vector<Token>& t) {
    int set = 0, n = 0;
    // At 256, half the world's width in tiles, the border already covers the whole side.
    if (t.size() != 3 || !ParseTileSet(t[1], set) || !ParseInt(t[2], n) || n < 1 || n > kTiles / 2)
      return Fail("border set n");
    raster.Border(set, n);
  }

  void Obj(const std::vector<Token>& t) {
    if (t.size() != 9 || !t[8].quoted) return Fail("obj TypeName handle x y angle sx sy \"text\"");
    GameObjectStub s;
    if (!ParseType(t[1], s.type)) return Fail("unknown object type \"" + t[1].text + "\"");
    if (!ParseInt(t[2], s.handle)) return Fail("bad handle");
    if (!ParseFloat(t[3], s.x) || !ParseFloat(t[4], s.y) || !ParseFloat(t[5], s.angle) ||
        !ParseFloat(t[6], s.sx) || !ParseFloat(t[7], s.sy))
      return Fail("bad number");
    // Leaves room for the closing zero byte. A line break written as "\n" counts as two bytes.
    if (t[8].text.size() >= GameObjectStub::kTextSize) return Fail("text longer than 255 bytes");
    // Unlike fill coordinates, the edges are excluded: an object at 2560 would fall in column 32,
    // past the last patch.
    if (!(s.x > kOrigin && s.x < -kOrigin && s.y > kOrigin && s.y < -kOrigin))
      return Fail("object outside the world");
    std::memcpy(s.text, t[8].text.data(), t[8].text.size());
    s.text[t[8].text.size()] = '\0';
    // The record goes to the patch that contains its position. For (-1450, 2090) the column is
    // floor(1110 / 160) = 6 and the row floor(4650 / 160) = 29, so patch 6 + 29 * 32 = 934.
    const int col = static_cast<int>(std::floor((s.x - kOrigin) / kPatchSpan));
    const int row = static_cast<int>(std::floor((s.y - kOrigin) / kPatchSpan));
    build.world.patches[static_cast<std::size_t>(col + row * kDims.gridWidth)].stubs.push_back(s);
  }

  // Routes paint nothing; they are handed on beside the world.
  void Route(const std::vector<Token>& t) {
    if (t.size() < 2) return Fail("route name ...");
    WorldRoute r;
    r.name = t[1].text;
    std::size_t i = 2;
    if (i < t.size() && t[i].text == "needs") {
      // Reads requirement words until the first one it does not know, which should be the first
      // coordinate. A misspelt requirement thus ends up as a bad route word below.
      for (++i; i < t.size(); ++i) {
        const std::string& w = t[i].text;
        if (w == "missiles") r.needsMissiles = true;
        else if (w == "laser") r.needsLaser = true;
        else if (w == "boosters") r.needsBoosters = true;
        else if (w == "boss") r.needsBoss = true;
        else break;
      }
    }
    std::vector<float> c;
    for (; i < t.size(); ++i) {
      float v;
      if (!ParseFloat(t[i], v)) return Fail("bad route word \"" + t[i].text + "\"");
      c.push_back(v);
    }
    if (c.size() < 4 || c.size() % 2) return Fail("route needs two or more x y pairs");
    for (std::size_t k = 0; k < c.size(); k += 2) r.points.push_back({c[k], c[k + 1]});
    build.routes.push_back(std::move(r));
  }

  WorldBuild& build;
  Rasterizer raster;
  int lineNumber = 0;
};

}  // namespace

// The split tables are one global shared with other code, so their tile size is noted before they
// are rebuilt for 10 units. Nothing that needs another size may use them while the scope lives.
WorldSplitTableScope::WorldSplitTableScope() : previous(g_splitTables.tileSize) {
  if (previous != kTile) BuildSplitTables(kTile);
}

WorldSplitTableScope::~WorldSplitTableScope() {
  // With no positive earlier size there is nothing to put back, and the tables stay built for 10
  // units.
  if (previous > 0.0f && previous != kTile) BuildSplitTables(previous);
}

std::string_view BuiltinWorldSource() { return kBuiltinSource; }

WorldBuild BuildWorldFromSource(std::string_view source) {
  // Declared first so that the tables are ready before a poly line cuts tiles, and are put back
  // after the build is finished.
  const WorldSplitTableScope tables;
  WorldBuild build;
  // Sets up the patches that fills and objects index into, so it must precede the first line.
  build.world.Reset(kDims);
  SourceBuilder builder(build);
  std::istringstream in{std::string(source)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) builder.Line(++number, line);
  builder.Finish();
  return build;
}

WorldBuild GenerateBuiltinWorldBuild() { return BuildWorldFromSource(BuiltinWorldSource()); }

// Passes on the world alone; a caller that needs the routes or the errors must take the whole
// build.
WorldData GenerateBuiltinWorld() { return GenerateBuiltinWorldBuild().world; }

std::vector<uint8_t> GenerateBuiltinWorldBytes() { return EncodeWorld(GenerateBuiltinWorld()); }
