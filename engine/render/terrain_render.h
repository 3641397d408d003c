// Terrain drawing. GameTerrainLayerRender objects (one per layer, in the
// object group) take part in the scene's render groups and lighting passes;
// GameTerrainRender is the one static renderer behind them. It draws a layer
// from a per-patch vertex cache in play, or tile by tile (batched on the CPU
// per texture and colour) in the editor and with the cache switched off. It
// also renders the foreground layer into the map texture and draws the
// editor's floating tile blocks.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/game_render.h"
#include "engine/terrain/terrain_tile.h"

class GameTerrain;
class GameTerrainPatch;
struct TileSetInfo;

// ---- console variables ----
extern bool g_terrainRender;              // "terrainRender", 1
extern bool g_terrainCacheEnable;         // "terrainCacheEnable", 1
extern bool g_showEdgePoints;             // "showEdgePoints", 0
extern float g_terrainTextureWrapScale;   // "terrainTextureWrapScale", 8

// ---- the layer objects ----

class GameTerrainLayerRender : public GameObject {
 public:
  // depth: the render group (-500 for background layers, 0 for layer 0).
  GameTerrainLayerRender(int layer, int depth, bool joinGroup = true);

  void Update() override;
  void Render() override;
  void RenderPass2() override;
  void RenderPass4() override;
  void RenderPass3() override;
  bool IsStreamingExempt() const override { return true; }
  bool ShouldDestroyOnReset() const override { return false; }

  // 0.5 while the editor edits tiles of another layer, else 1.
  float GetLayerAlpha() const;

  int layer = 0;
  int depth = 0;
  bool castsShadow = false;       // layer 0
  bool castsSecondShadow = true;  // every layer
  bool drawsEmissive = true;      // kept; pass 1 always draws through Render
};

// ---- pure geometry of the cache ----

// One run of vertices of a cache slot sharing a tile set and atlas cell.
struct TerrainBatch {
  int firstVertex = 0;
  int vertexCount = 0;
  uint8_t tileSet = 0;
  uint8_t atlas = 0;
};

// One region to be drawn: its tile corner in world units, tile set, split
// code of its polygon and atlas byte.
struct TerrainRegionEntry {
  Vector2 corner;
  uint8_t tileSet = 0;
  uint8_t code = 0;
  uint8_t atlas = 0;
};

// Texture-coordinate parameters: wrap scale S and tile size T (the tile
// sets give their own wrap scales).
struct TerrainUVParams {
  float wrapScale = 8.0f;
  float tileSize = 10.0f;
};

// World-projected texture coordinates of a point for one tile set:
// u = x / (S T wx), v = -y / (S T wy).
Vector2 TerrainTileUV(const TileSetInfo& tileSet, const Vector2& worldPoint, const TerrainUVParams& params);

// The regions of one layer of a patch at 'patchCorner' in collection order
// (tiles x outer, y inner; region 1 then region 2 with the exchanged code).
void CollectTerrainRegions(const GameTerrainPatch& patch, int layer, const Vector2& patchCorner, float tileSize,
                           std::vector<TerrainRegionEntry>& out);

// Builds one slot's strip vertices and batch table from a patch layer:
// entries stably sorted by (tile set, atlas), each polygon written as
// p0, p0, p1, p(n-1), p2, ..., last, last. Never writes more than
// maxVertices vertices or maxBatches batches (excess regions are dropped).
void BuildTerrainSlotGeometry(const GameTerrainPatch& patch, int layer, const Vector2& patchCorner,
                              const TileSetInfo* tileSets, const TerrainUVParams& params,
                              std::vector<UnitVertex>& vertices, std::vector<TerrainBatch>& batches,
                              int maxVertices = 4096, int maxBatches = 512);

// The region colour of a tile set on a layer in a pass (cache rules):
// foreground on layer 0, background elsewhere; emissive colour in pass 1,
// shadow colour in passes above 1; alpha times layerAlpha.
Color TerrainRegionColor(const TileSetInfo& tileSet, int layer, RenderPass pass, float layerAlpha);

// Appends the triangles of the region polygon of 'code' at 'corner' (the
// strip p0, p1, p(n-1), p2, ... as a list) with UVs of tileSet.
void AppendRegionTriangles(std::vector<UnitVertex>& list, int code, const Vector2& corner, const TileSetInfo& tileSet,
                           const TerrainUVParams& params);

// ---- the CPU batcher of the tile-by-tile paths ----

// Collects regions as triangle lists per (texture id, colour) and draws each
// list once through the render core's pass rules.
class TerrainTileBatcher {
 public:
  struct Key {
    int texture = 0;
    float r = 0, g = 0, b = 0, a = 0;
    bool operator<(const Key& o) const {
      return std::tie(texture, r, g, b, a) < std::tie(o.texture, o.r, o.g, o.b, o.a);
    }
  };

  // Appends the region polygon of 'code' at 'corner' with UVs of tileSet.
  void AddRegion(int code, const Vector2& corner, const TileSetInfo& tileSet, const Color& color,
                 const TerrainUVParams& params);
  // The list of a tile set's texture in a colour.
  std::vector<UnitVertex>& ListFor(const TileSetInfo& tileSet, const Color& color);
  // Draws every list (world identity, texture transforms off) and empties
  // them. The vertices are uploaded only when they differ from the last
  // upload of this batcher (an unchanged editor view costs no upload).
  void Flush(GameRender& render);
  // Empties every list (keeping its storage).
  void Clear();
  // Frees the draw buffer (on the device it was made with) and the lists.
  void Release(gfx::Device& device);
  bool Empty() const;

  std::map<Key, std::vector<UnitVertex>> lists;  // triangle lists

 private:
  GameVertexBuffer buffer;        // grown on demand
  std::size_t uploadedCount = 0;  // vertices in the buffer from the last upload
};

// ---- the renderer ----

class GameTerrainRender {
 public:
  static constexpr int kSplitCodeVertices = 6;
  static constexpr int kSlotVertices = 4096;
  static constexpr int kSlotBatches = 512;

  struct CacheSlot {
    GameVertexBuffer buffer;
    GameTerrainPatch* patch = nullptr;  // null: holds no patch
    int patchColumn = -1, patchRow = -1;
    std::vector<UnitVertex> vertices;  // CPU copy, uploaded when dirty
    std::vector<TerrainBatch> batches;
    bool dirty = false;  // vertices changed since the last upload
  };

  // Triangles drawn from the cache this frame ("terrain primitives: %d").
  static int primitiveCount;

  static void StaticInit();
  static void InitDeviceObjects();
  static void ReleaseDeviceObjects();
  static void ResetCache();
  static void UpdateCache();
  static void FillCache();
  static void BuildCacheSlot(int slot, GameTerrainPatch* patch, int layer);
  static void RebuildPatchCache(GameTerrainPatch& patch);
  static void Render(const Vector2& focus, int layer, float alpha);
  static void RenderCacheSlot(int layer, int slot, float alpha);
  static void RenderPatchImmediate(GameTerrainPatch& patch, int layer, float alpha);
  static void RenderTileRegion(int code, const Color& color, int tileSet, const Vector2& corner);
  static Vector2 GetTileUV(int tileSet, const Vector2& worldPoint);
  // tiles: index y + height (x + width layer); origin: world lower-left.
  static void RenderTileBlock(const GameTerrainTile* tiles, const Vector2& origin, int width, int height,
                              int layerCount, int firstLayer, float alpha);
  // Draws layer 0 and the game's icons into the map image on the renderer's
  // device; nothing while the render core draws on another device.
  static void RenderMapTexture();
  // A split tile's line from B to A in white with black dashes over it
  // (line batch), the tile's lower-left corner at 'corner'.
  static void AddSplitLine(const GameTerrainTile& tile, const Vector2& corner);
  // A batcher for the editor's textured quads (record previews), released
  // with the renderer's device objects.
  static TerrainTileBatcher& OverlayBatcher();

  // ---- state (read by tests, the minimap and the benchmarks) ----
  static int SlotsPerLayer();  // (2R + 1)^2
  static std::vector<CacheSlot>& Slots();
  static bool RebuildPending();
  static gfx::Target GetMapTexture();
  // The region-1 strip of a split code (tile-local units).
  static const GameVertexBuffer& SplitCodeBuffer(int code);
  // The current UV parameters (console wrap scale, terrain tile size).
  static TerrainUVParams UVParams();
};
