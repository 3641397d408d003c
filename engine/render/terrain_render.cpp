// Terrain drawing: the layer objects, the per-patch vertex cache, the
// CPU-batched tile-by-tile path, editor tile blocks and the map texture.
#include "engine/render/terrain_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/control_hooks.h"
#include "engine/core/profiler.h"
#include "engine/render/debug_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/tile_sets.h"

using gfx::RenderState;
using gfx::SamplerState;
using gfx::TextureStageState;

// Turns the terrain's tile words into textured triangles and draws them by three routes that share
// one RendererState. In play UpdateCache evicts far patches and fills free slots, and Render
// uploads and draws those slots. In the editor, or with the cache off, Render gathers the visible
// tiles into a per-layer batcher and flushes it once; RenderMapTexture batches all of layer 0 into
// a render target. InitDeviceObjects has to run before the cache or the split-code buffers can
// draw, and ReleaseDeviceObjects gives their buffers back to the device that made them. Objects at
// namespace scope register the file with the terrain, which then reaches it through interfaces.
bool g_terrainRender = true;
bool g_terrainCacheEnable = true;
bool g_showEdgePoints = false;
// Tiles per texture repeat for a set whose own wrap scale is 1: at 8 the picture repeats every 8
// tiles. Cache slots bake the value into their vertices when they are built, while the editor's
// merged geometry compares it on each draw.
float g_terrainTextureWrapScale = 8.0f;
static ConsoleVariable s_terrainRenderVar("terrainRender", g_terrainRender);
static ConsoleVariable s_terrainCacheEnableVar("terrainCacheEnable", g_terrainCacheEnable);
static ConsoleVariable s_showEdgePointsVar("showEdgePoints", g_showEdgePoints);
static ConsoleVariable s_terrainTextureWrapScaleVar("terrainTextureWrapScale", g_terrainTextureWrapScale);

int GameTerrainRender::primitiveCount = 0;

namespace {

// A square of side s reaches s / sqrt(2) from its centre, so dividing a tile or patch extent by
// this gives the culling radius that encloses it, corners included.
constexpr float kSqrt2 = 1.41421356f;
constexpr uint32_t kAmbientAll = 0xFFFFFFFFu;
constexpr int kMapTextureSize = 1024;

// The editor's view geometry of one patch layer, built from a copy of its
// words: greedy rectangles of whole unsplit tiles of one tile set plus the
// region polygons of split tiles, as triangles per tile set with
// world-projected texture coordinates (a rectangle shows exactly the pixels
// of its tiles). Colours are taken at draw time, so a layer switch or a pass
// changes no geometry. A change is found by comparing the words, the UV
// parameters and the sets' wrap scales: no writer has to invalidate it.
struct MergedSet {
  uint8_t tileSet = 0;
  float wrapScaleX = 1.0f, wrapScaleY = 1.0f;
  std::vector<UnitVertex> triangles;
};
struct MergedPatchLayer {
  std::vector<GameTerrainTile> words;
  TerrainUVParams params;
  Vector2 corner;
  std::vector<MergedSet> sets;
  // False until the first build, so a fresh entry can never pass for current, even when its empty
  // fields happen to match.
  bool valid = false;
};

struct RendererState {
  GameVertexBuffer splitCodes[256];
  // Slot i of layer l sits at i + l x slotsPerLayer, and one i stands for the same patch in each
  // layer. With radius 1 there are 9 slots per layer, so slot 4 of layer 1 is entry 13. Filling
  // and evicting therefore handle the layers together and look only at layer 0 to see what is
  // held.
  std::vector<GameTerrainRender::CacheSlot> slots;
  int slotsPerLayer = 0;
  int radius = 1;  // render cache radius the slots were made for
  int layers = 0;
  gfx::Device* device = nullptr;  // the device owning the buffers
  gfx::Target mapTexture;
  // While true, FillCache builds all missing patches of the window in one call; afterwards it
  // builds at most one patch per call, to spread the cost over frames.
  bool rebuild = true;
  // The tile paths: one batcher per layer (so an unchanged view reuses its
  // upload) and one for editor blocks.
  std::map<int, TerrainTileBatcher> viewBatchers;
  TerrainTileBatcher blockBatcher;
  TerrainTileBatcher overlayBatcher;  // the editor's record previews
  bool batching = false;       // inside Render: patches append, Render flushes
  // The editor's merged geometry, patch index (col + row W) x layers + layer.
  std::vector<MergedPatchLayer> merged;
  std::vector<uint8_t> mergeUsed;  // scratch of the rectangle search
};

// A function-local static is constructed on first use, so the state can also be reached from other
// static initialisers, whatever order they run in.
RendererState& State() {
  static RendererState state;
  return state;
}

bool OnScreen(const Vector2& point, float radius) {
  // Without a camera (tests, tools) everything counts as on screen.
  return !g_camera || g_camera->IsOnScreen(point, radius);
}

gfx::Device* RenderDevice() { return g_render ? g_render->GetDevice() : nullptr; }

float PatchExtent() { return static_cast<float>(GameTerrain::patchSize) * GameTerrain::tileSize; }

Vector2 PatchCorner(const GameTerrainPatch& patch) { return patch.GetXFormWorld().GetPosition(); }

Vector2 PatchCentre(const GameTerrainPatch& patch) {
  const float half = static_cast<float>(patch.GetPatchSize()) * GameTerrain::tileSize * 0.5f;
  return PatchCorner(patch) + Vector2(half, half);
}

// Leaves the slot's vertex buffer alone, so the next patch reuses it. Without a patch or batches
// the slot draws nothing, and with dirty cleared nothing is uploaded for it.
void EmptySlot(GameTerrainRender::CacheSlot& slot) {
  slot.patch = nullptr;
  slot.patchColumn = slot.patchRow = -1;
  slot.batches.clear();
  slot.vertices.clear();
  slot.dirty = false;
}

// The fixed states of every terrain draw (blending, no depth, no culling,
// lighting, wrapping sampler 0, stage 0 texture x diffuse).
void SetTerrainStates(gfx::Device& device) {
  // None of these states is saved here. Render afterwards puts back the ambient and sets standard
  // alpha blending; depth testing and culling stay off, so whoever draws next has to set what it
  // needs.
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device.SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  device.SetRenderState(RenderState::AlphaTestEnable, 0);
  device.SetRenderState(RenderState::ZEnable, 0);
  device.SetRenderState(RenderState::ZWriteEnable, 0);
  device.SetRenderState(RenderState::CullMode, gfx::kCullNone);
  device.SetRenderState(RenderState::Lighting, 1);
  device.SetSamplerState(0, SamplerState::AddressU, gfx::kAddressWrap);
  device.SetSamplerState(0, SamplerState::AddressV, gfx::kAddressWrap);
  device.SetTextureStageState(0, TextureStageState::ColorOp, gfx::kTopModulate);
  device.SetTextureStageState(0, TextureStageState::ColorArg1, gfx::kTaTexture);
  device.SetTextureStageState(0, TextureStageState::ColorArg2, gfx::kTaDiffuse);
  device.SetTextureStageState(0, TextureStageState::AlphaOp, gfx::kTopModulate);
  device.SetTextureStageState(0, TextureStageState::AlphaArg1, gfx::kTaTexture);
  device.SetTextureStageState(0, TextureStageState::AlphaArg2, gfx::kTaDiffuse);
  // A UnitVertex carries one pair of texture coordinates, so stage 1 has to read the same pair as
  // stage 0 when a material pass samples the diffuse texture there.
  device.SetTextureStageState(1, TextureStageState::TexCoordIndex, 0);
}

// The polygon of a split code's region 1 (tile-local), n points.
int CodePolygon(int code, const Vector2*& points) {
  points = g_splitTables.polygon[code & 255];
  return g_splitTables.vertexCount[code & 255];
}

// The strip order of an n-point polygon: p0, p1, p(n-1), p2, p(n-2), ...
// Returns n; 'order' holds at least SplitTables::kMaxVertices entries.
int StripOrder(int n, int* order) {
  // Walks inwards from both ends in turn, which zigzags across a convex polygon. For n = 5 the
  // order is 0, 1, 4, 2, 3, giving the triangles (0,1,4), (1,4,2) and (4,2,3): n - 2 in all. The
  // clamp keeps a bad count inside the callers' fixed arrays, and n = 0 writes nothing.
  n = std::clamp(n, 0, SplitTables::kMaxVertices);
  int k = 0, low = 1, high = n - 1;
  if (n > 0) order[k++] = 0;
  bool fromLow = true;
  while (low <= high) {
    order[k++] = fromLow ? low++ : high--;
    fromLow = !fromLow;
  }
  return n;
}

// Appends the region entries of one tile (region 1, then region 2 with the
// exchanged code) that carry material and a real polygon.
template <typename Fn>
void ForEachRegion(const GameTerrainTile& tile, Fn&& fn) {
  // Tile set 0 means no material. A tile therefore yields no call, one or two, and callers may
  // take set 0 as "none" because it never reaches fn.
  if (tile.set1 != 0 && tile.HasRegionPolygon(1)) fn(tile.set1, tile.split);
  // The polygon table holds region 1 shapes only. Exchanging the split turns region 2 into the
  // region 1 of another code, so one table of 256 entries serves both.
  if (tile.set2 != 0 && tile.IsSplit() && tile.HasRegionPolygon(2)) fn(tile.set2, tile.ExchangedSplit());
}

// Adds the two edge-point markers of a split tile (colour pass only).
void AddEdgePoints(const GameTerrainTile& tile, const Vector2& corner) {
  if (!g_showEdgePoints || gRenderPass != RenderPass::Color || !tile.IsSplit() || tile.IsEmpty()) return;
  Vector2 b, a;
  tile.GetSplitPoints(b, a);
  GameDebugRender::AddCircle(corner + b, 1.0f, 0.2f, Color(1, 0, 0, 0.5f));
  GameDebugRender::AddCircle(corner + a, 1.0f, 0.2f, Color(0, 0, 1, 0.5f));
}

// How tiles are batched: the view culls each tile against the camera and
// marks edge points; an editor block culls without the marks; the map takes
// every tile.
enum class BatchMode { View, Block, Map };

// Appends the regions of a width x height block of tiles (tileAt(x, y), x
// outer, y inner) at 'origin' to the batcher, coloured as 'layer' in the
// current pass.
template <typename TileAt>
void BatchTiles(TerrainTileBatcher& batcher, const Vector2& origin, int width, int height, TileAt&& tileAt, int layer,
                float alpha, BatchMode mode) {
  const float t = GameTerrain::tileSize;
  // Half the diagonal of a tile: tested around the tile's centre, this circle covers its corners
  // too, so a tile that shows only a corner is not culled.
  const float radius = t / kSqrt2;
  const TerrainUVParams params = GameTerrainRender::UVParams();
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      const GameTerrainTile& tile = tileAt(x, y);
      if (tile.IsEmpty()) continue;
      const Vector2 corner = origin + Vector2(static_cast<float>(x) * t, static_cast<float>(y) * t);
      if (mode != BatchMode::Map && !OnScreen(corner + Vector2(t / 2, t / 2), radius)) continue;
      ForEachRegion(tile, [&](uint8_t set, uint8_t code) {
        const TileSetInfo& info = g_tileSets[set];
        // The colour is part of the batcher's key, so regions sharing texture and colour land in
        // one list whatever tile or patch they come from, and each list costs one draw.
        batcher.AddRegion(code, corner, info, TerrainRegionColor(info, layer, gRenderPass, alpha), params);
      });
      if (mode == BatchMode::View) AddEdgePoints(tile, corner);
    }
  }
}

// Appends the regions of one patch layer to the batcher.
void BatchPatch(TerrainTileBatcher& batcher, GameTerrainPatch& patch, int layer, float alpha, BatchMode mode) {
  const int p = patch.GetPatchSize();
  BatchTiles(
      batcher, PatchCorner(patch), p, p, [&](int x, int y) -> const GameTerrainTile& { return patch.TileAt(x, y, layer); },
      layer, alpha, mode);
}

// Callers read p x p words from here as words[y + p * x], so a layer has to be one contiguous run
// with y running fastest. The pointer refers to the patch's own storage and is meant for immediate
// use only.
const GameTerrainTile* LayerWords(const GameTerrainPatch& patch, int layer) {
  return patch.GetTiles().data() + patch.TileIndex(0, 0, layer);
}

bool MergedIsCurrent(const MergedPatchLayer& m, const GameTerrainPatch& patch, int layer,
                     const TerrainUVParams& params) {
  const std::size_t n = static_cast<std::size_t>(patch.GetPatchSize()) * patch.GetPatchSize();
  // The size test must come before the memcmp below, which reads n words from both sides. Colours
  // and textures are left out on purpose, as AppendMergedPatch takes them afresh on each draw.
  if (!m.valid || m.words.size() != n || m.params.wrapScale != params.wrapScale ||
      m.params.tileSize != params.tileSize || !(m.corner == PatchCorner(patch))) {
    return false;
  }
  if (std::memcmp(m.words.data(), LayerWords(patch, layer), n * sizeof(GameTerrainTile)) != 0) return false;
  for (const MergedSet& set : m.sets) {
    const TileSetInfo& info = g_tileSets[set.tileSet];
    if (info.wrapScaleX != set.wrapScaleX || info.wrapScaleY != set.wrapScaleY) return false;
  }
  return true;
}

// Scans the tiles column by column and covers them greedily: a whole unsplit tile grows into the
// largest rectangle that first goes up and then right, while a tile with partial regions adds its
// polygons one by one. The copied words, parameters, corner and wrap scales are what
// MergedIsCurrent later compares. 'used' is scratch from the caller, reset here, so rebuilding
// many patches reuses one allocation.
void BuildMerged(MergedPatchLayer& m, const GameTerrainPatch& patch, int layer, const TerrainUVParams& params,
                 std::vector<uint8_t>& used) {
  const int p = patch.GetPatchSize();
  const float t = params.tileSize;
  const GameTerrainTile* words = LayerWords(patch, layer);
  m.words.assign(words, words + static_cast<std::size_t>(p) * p);
  m.params = params;
  m.corner = PatchCorner(patch);
  // The sets stay in the list with empty triangles, which keeps their storage for the rebuild;
  // AppendMergedPatch skips those that remain empty.
  for (MergedSet& set : m.sets) set.triangles.clear();
  auto trianglesOf = [&](uint8_t tileSet) -> std::vector<UnitVertex>& {
    for (MergedSet& set : m.sets)
      if (set.tileSet == tileSet) return set.triangles;
    // The zero wrap scales are placeholders that the loop at the end of the build replaces. The
    // push can move the other sets, so a reference returned by an earlier call must not be kept
    // across this one.
    m.sets.push_back(MergedSet{tileSet, 0.0f, 0.0f, {}});
    return m.sets.back().triangles;
  };
  // The tile set of a whole unsplit tile, 0 for any other.
  auto whole = [&](int x, int y) -> uint8_t {
    const GameTerrainTile& tile = words[y + p * x];
    // Returning 0 for split, empty or shapeless tiles lets the growth loops test a single value: a
    // neighbour joins only if it is whole and of the same set.
    return !tile.IsSplit() && tile.set1 != 0 && tile.HasRegionPolygon(1) ? tile.set1 : 0;
  };
  used.assign(static_cast<std::size_t>(p) * p, 0);
  auto isUsed = [&](int x, int y) { return used[static_cast<std::size_t>(y + p * x)] != 0; };
  for (int x = 0; x < p; ++x) {
    for (int y = 0; y < p; ++y) {
      const GameTerrainTile& tile = words[y + p * x];
      if (tile.IsEmpty() || isUsed(x, y)) continue;
      const Vector2 corner = m.corner + Vector2(static_cast<float>(x) * t, static_cast<float>(y) * t);
      const uint8_t set = whole(x, y);
      if (set == 0) {
        ForEachRegion(tile, [&](uint8_t regionSet, uint8_t code) {
          AppendRegionTriangles(trianglesOf(regionSet), code, corner, g_tileSets[regionSet], params);
        });
        continue;
      }
      // Up the column first, then as many whole columns to the right.
      int h = 1;
      while (y + h < p && !isUsed(x, y + h) && whole(x, y + h) == set) ++h;
      // Because of the scan order, free tiles lie only above or to the right, so growing those two
      // ways is enough. In a 4 x 4 patch of one set with a foreign tile at (2,1), the start (0,0)
      // gives h = 4; column 1 fits, column 2 fails at k = 1, so w = 2. Later (2,0) gives h = 1 and
      // w = 2. A column joins only if all h of its tiles fit.
      int w = 1;
      for (; x + w < p; ++w) {
        bool fits = true;
        for (int k = 0; k < h && fits; ++k) fits = !isUsed(x + w, y + k) && whole(x + w, y + k) == set;
        if (!fits) break;
      }
      for (int i = 0; i < w; ++i)
        for (int k = 0; k < h; ++k) used[static_cast<std::size_t>(y + k + p * (x + i))] = 1;
      const TileSetInfo& info = g_tileSets[set];
      const Vector2 far = corner + Vector2(static_cast<float>(w) * t, static_cast<float>(h) * t);
      // Corner order is lower left, upper left, lower right, upper right, so the triangles (0,1,2)
      // and (1,2,3) inserted below share the diagonal 1-2 and cover the rectangle without overlap.
      const Vector2 quad[4] = {corner, {corner.x, far.y}, {far.x, corner.y}, far};
      UnitVertex v[4];
      for (int k = 0; k < 4; ++k) {
        const Vector2 uv = TerrainTileUV(info, quad[k], params);
        v[k] = UnitVertex{quad[k].x, quad[k].y, 0.0f, uv.x, uv.y};
      }
      std::vector<UnitVertex>& list = trianglesOf(set);
      list.insert(list.end(), {v[0], v[1], v[2], v[1], v[2], v[3]});
    }
  }
  // Records the scales for sets left empty by this build as well; a stale value there would make
  // MergedIsCurrent fail and force a rebuild on each draw.
  for (MergedSet& set : m.sets) {
    set.wrapScaleX = g_tileSets[set.tileSet].wrapScaleX;
    set.wrapScaleY = g_tileSets[set.tileSet].wrapScaleY;
  }
  m.valid = true;
}

// Appends the merged geometry of one patch layer (rebuilt when it changed).
void AppendMergedPatch(TerrainTileBatcher& batcher, const GameTerrainPatch& patch, int col, int row, int layer,
                       float alpha) {
  RendererState& s = State();
  const WorldDims& d = g_terrain->GetDims();
  const std::size_t count = static_cast<std::size_t>(d.gridWidth) * d.gridWidth * d.layerCount;
  // A world of another size or layer count throws the whole table away, since the index formula
  // depends on both. With 2 layers, patch index 5 and layer 1 give entry 5 x 2 + 1 = 11. The
  // reference m is valid until the next such resize.
  if (s.merged.size() != count) s.merged.assign(count, MergedPatchLayer{});
  MergedPatchLayer& m = s.merged[static_cast<std::size_t>(g_terrain->PatchIndex(col, row)) * d.layerCount + layer];
  const TerrainUVParams params = GameTerrainRender::UVParams();
  if (!MergedIsCurrent(m, patch, layer, params)) BuildMerged(m, patch, layer, params, s.mergeUsed);
  for (const MergedSet& set : m.sets) {
    if (set.triangles.empty()) continue;
    const TileSetInfo& info = g_tileSets[set.tileSet];
    std::vector<UnitVertex>& list = batcher.ListFor(info, TerrainRegionColor(info, layer, gRenderPass, alpha));
    // The triangles are copied, so the batcher can be cleared after its flush while the merged
    // geometry stays ready for the next frame.
    list.insert(list.end(), set.triangles.begin(), set.triangles.end());
  }
}

}  // namespace

// ---------------------------------------------------------------- layer objects

GameTerrainLayerRender::GameTerrainLayerRender(int layer_, int depth_, bool joinGroup)
    : GameObject(XForm2(), nullptr, joinGroup), layer(layer_), depth(depth_), castsShadow(layer_ == 0) {
  renderGroup = depth_;
}

// Copied again on each update so that a later change of depth moves the layer to its new render
// group.
void GameTerrainLayerRender::Update() { renderGroup = depth; }

// In the editor the layers not being edited draw at half alpha.
float GameTerrainLayerRender::GetLayerAlpha() const {
  if (!InEditor()) return 1.0f;
  const int edited = GetTerrainEditorHooks().EditedTileLayer();
  // A negative answer means that no single layer is being edited, and then all of them draw at
  // full alpha.
  return edited >= 0 && edited != layer ? 0.5f : 1.0f;
}

void GameTerrainLayerRender::Render() {
  const Vector2 focus = GetControlHooks().GetFocusPos().value_or(Vector2());
  GameTerrainRender::Render(focus, layer, GetLayerAlpha());
}

void GameTerrainLayerRender::RenderPass2() {
  // The material flags are read per pass: the emissive pass needs drawsEmissive, the shadow and
  // vision passes need castsShadow, which the constructor sets for layer 0 only. In other passes
  // this draws nothing.
  const bool emissive = gRenderPass == RenderPass::Emissive && drawsEmissive;
  const bool shadow = (gRenderPass == RenderPass::Shadow || gRenderPass == RenderPass::Vision) && castsShadow;
  if (emissive || shadow) Render();
}

void GameTerrainLayerRender::RenderPass4() { RenderPass2(); }

void GameTerrainLayerRender::RenderPass3() {
  // Leaves out layers with castsShadow, which RenderPass2 already handles, so this pass takes just
  // those marked for the second shadow alone.
  if (!castsShadow && castsSecondShadow) Render();
}

// ---------------------------------------------------------------- pure geometry

Vector2 TerrainTileUV(const TileSetInfo& ts, const Vector2& p, const TerrainUVParams& params) {
  // Coordinates come from the world position, not from the tile, so the texture runs on across
  // tile and patch borders. With wrapScale 8, tileSize 4 and set scales of 1, the point (64, 16)
  // gives u = 64 / 32 = 2 and v = -16 / 32 = -0.5. The minus sign is there because world y points
  // up and v points down. None of the scales may be zero.
  return Vector2(p.x / (params.wrapScale * params.tileSize * ts.wrapScaleX),
                 -p.y / (params.wrapScale * params.tileSize * ts.wrapScaleY));
}

void CollectTerrainRegions(const GameTerrainPatch& patch, int layer, const Vector2& patchCorner, float t,
                           std::vector<TerrainRegionEntry>& out) {
  // Cleared before the layer check, so a layer out of range returns an empty list and not the
  // entries of an earlier call.
  out.clear();
  if (layer < 0 || layer >= patch.GetLayerCount()) return;
  const int p = patch.GetPatchSize();
  for (int x = 0; x < p; ++x) {
    for (int y = 0; y < p; ++y) {
      const GameTerrainTile& tile = patch.TileAt(x, y, layer);
      const Vector2 corner = patchCorner + Vector2(static_cast<float>(x) * t, static_cast<float>(y) * t);
      ForEachRegion(tile, [&](uint8_t set, uint8_t code) { out.push_back({corner, set, code, tile.atlas}); });
    }
  }
}

// Collects the layer's regions, sorts them by tile set and atlas so that equal ones lie together,
// and writes each group as one triangle strip with its TerrainBatch. It touches no device:
// BuildCacheSlot keeps the result and RenderCacheSlot uploads it later. The build stops at the
// first region that would exceed maxVertices or maxBatches, and what was written before it remains
// valid.
void BuildTerrainSlotGeometry(const GameTerrainPatch& patch, int layer, const Vector2& patchCorner,
                              const TileSetInfo* tileSets, const TerrainUVParams& params,
                              std::vector<UnitVertex>& vertices, std::vector<TerrainBatch>& batches, int maxVertices,
                              int maxBatches) {
  vertices.clear();
  batches.clear();
  std::vector<TerrainRegionEntry> entries;
  CollectTerrainRegions(patch, layer, patchCorner, params.tileSize, entries);
  std::stable_sort(entries.begin(), entries.end(), [](const TerrainRegionEntry& a, const TerrainRegionEntry& b) {
    return a.tileSet != b.tileSet ? a.tileSet < b.tileSet : a.atlas < b.atlas;
  });
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TerrainRegionEntry& e = entries[i];
    const Vector2* poly = nullptr;
    const int n = CodePolygon(e.code, poly);
    // Skipped before a batch can be opened, so no batch is ever left without vertices.
    if (n < 3) continue;
    const bool newBatch = batches.empty() || batches.back().tileSet != e.tileSet || batches.back().atlas != e.atlas;
    if (newBatch && static_cast<int>(batches.size()) >= maxBatches) break;
    // The + 2 counts the doubled first and last vertex of each region. The test precedes the
    // opening of a batch, so a region that does not fit leaves no empty batch behind.
    if (static_cast<int>(vertices.size()) + n + 2 > maxVertices) break;
    if (newBatch) batches.push_back({static_cast<int>(vertices.size()), 0, e.tileSet, e.atlas});
    const TileSetInfo& info = tileSets[e.tileSet];
    auto put = [&](int k) {
      const Vector2 w = e.corner + poly[k];
      const Vector2 uv = TerrainTileUV(info, w, params);
      vertices.push_back(UnitVertex{w.x, w.y, 0.0f, uv.x, uv.y});
    };
    // p0, p0, p1, p(n-1), p2, p(n-2), ..., last, last
    int order[SplitTables::kMaxVertices];
    StripOrder(n, order);
    // The repeated end vertices join the regions into one strip through triangles of zero area.
    // Two four-point regions a and b become a0 a0 a1 a3 a2 a2 b0 b0 b1 b3 b2 b2: 12 vertices,
    // hence 10 triangles, of which 4 have area and 6 draw nothing.
    put(order[0]);
    for (int k = 0; k < n; ++k) put(order[k]);
    put(order[n - 1]);
    batches.back().vertexCount += n + 2;
  }
}

// The choice rests on the numeric order of RenderPass: passes after Emissive use the shadow
// colour, those before it the layer's own colour. A new pass takes its colour from where it stands
// in the enum. The layer alpha is applied last and so scales whichever colour was chosen.
Color TerrainRegionColor(const TileSetInfo& ts, int layer, RenderPass pass, float layerAlpha) {
  Color c = layer == 0 ? ts.foregroundColor : ts.backgroundColor;
  if (pass == RenderPass::Emissive) {
    c = ts.emissiveColor;
  } else if (static_cast<int>(pass) > static_cast<int>(RenderPass::Emissive)) {
    c = ts.shadowColor;
  }
  c.a *= layerAlpha;
  return c;
}

// ---------------------------------------------------------------- CPU batcher

namespace {

// Appends the triangles of the strip p0, p1, p(n-1), p2, p(n-2), ... of an
// n-point polygon at 'corner' to a triangle list: the same triangulation as
// the split-code buffers and the cache.
void AppendPolygonTriangles(std::vector<UnitVertex>& list, const Vector2* poly, int n, const Vector2& corner,
                            const TileSetInfo& tileSet, const TerrainUVParams& params) {
  UnitVertex strip[SplitTables::kMaxVertices];
  int order[SplitTables::kMaxVertices];
  const int count = StripOrder(n, order);
  for (int k = 0; k < count; ++k) {
    const Vector2 w = corner + poly[order[k]];
    const Vector2 uv = TerrainTileUV(tileSet, w, params);
    strip[k] = UnitVertex{w.x, w.y, 0.0f, uv.x, uv.y};
  }
  // Each step along the strip gives one separate triangle, so n points append 3 x (n - 2)
  // vertices: 9 for n = 5. With fewer than three points the condition fails at once and nothing is
  // added.
  for (int i = 0; i + 2 < count; ++i) {
    list.push_back(strip[i]);
    list.push_back(strip[i + 1]);
    list.push_back(strip[i + 2]);
  }
}

}  // namespace

// Returns the list for this texture and exact colour, creating an empty one on first use.
// BatchMapLayer holds pointers to several lists while it adds more, so the table must not move its
// values when it grows.
std::vector<UnitVertex>& TerrainTileBatcher::ListFor(const TileSetInfo& tileSet, const Color& color) {
  Key key;
  key.texture = tileSet.texture;
  key.r = color.r;
  key.g = color.g;
  key.b = color.b;
  key.a = color.a;
  return lists[key];
}

void AppendRegionTriangles(std::vector<UnitVertex>& list, int code, const Vector2& corner, const TileSetInfo& tileSet,
                           const TerrainUVParams& params) {
  const Vector2* poly = nullptr;
  const int n = CodePolygon(code, poly);
  if (n < 3) return;
  AppendPolygonTriangles(list, poly, n, corner, tileSet, params);
}

void TerrainTileBatcher::AddRegion(int code, const Vector2& corner, const TileSetInfo& tileSet, const Color& color,
                                   const TerrainUVParams& params) {
  AppendRegionTriangles(ListFor(tileSet, color), code, corner, tileSet, params);
}

void TerrainTileBatcher::Clear() {
  // Lists keep their storage from frame to frame (an editor frame of the
  // whole world holds millions of vertices). Keys are few (texture and
  // colour per tile set and pass); the table starts over should they pile up.
  if (lists.size() > 1024) {
    lists.clear();
    return;
  }
  for (auto& entry : lists) entry.second.clear();
}

// Looks into the lists and not at the table's size, because Clear keeps emptied lists for reuse.
bool TerrainTileBatcher::Empty() const {
  for (const auto& entry : lists)
    if (!entry.second.empty()) return false;
  return true;
}

void TerrainTileBatcher::Release(gfx::Device& device) {
  buffer.Release(device);
  lists.clear();
  uploadedCount = 0;
}

// Lays the lists end to end, uploads them only if they differ from what the buffer holds, then
// draws each from its own offset. The batcher is empty afterwards on all paths, including a
// missing device or a failed upload. The buffer survives, and that is what lets an unchanged view
// skip the next upload.
void TerrainTileBatcher::Flush(GameRender& render) {
  gfx::Device* device = render.GetDevice();
  if (!device || Empty()) {
    Clear();
    return;
  }
  uint32_t savedFlags[2];
  // The vertices already carry their final coordinates; a texture transform still active from
  // another draw would scale them a second time. The flags are put back before returning.
  for (int s = 0; s < 2; ++s) {
    savedFlags[s] = device->GetTextureStageState(s, TextureStageState::TextureTransformFlags);
    device->SetTextureStageState(s, TextureStageState::TextureTransformFlags, gfx::kTtfDisable);
  }
  // Every list into one upload (lists one after another in key order), then
  // one draw per list from its offset. The lists are compared with and
  // copied into the buffer in place, without an intermediate copy.
  std::size_t total = 0;
  for (const auto& entry : lists) total += entry.second.size();
  auto eachList = [&](auto&& fn) {
    std::size_t at = 0;
    for (const auto& [key, list] : lists) {
      fn(key, list, at);
      at += list.size();
    }
  };
  const unsigned char* current = buffer.buffer ? device->BufferData(buffer.buffer) : nullptr;
  // The buffer is often larger than the data, so equal bytes prove nothing unless the count
  // uploaded last time matches too.
  bool ready = current && total == uploadedCount;
  if (ready) {
    eachList([&](const Key&, const std::vector<UnitVertex>& list, std::size_t at) {
      ready = ready && (list.empty() ||
                        std::memcmp(current + at * sizeof(UnitVertex), list.data(), list.size() * sizeof(UnitVertex)) == 0);
    });
  }
  if (!ready) {
    // Reset before trying, so that a failed Create or Lock leaves no claim about the buffer's
    // contents. Nothing is drawn then, and the next Flush attempts the upload again.
    uploadedCount = 0;
    if (total > static_cast<std::size_t>(buffer.vertexCount)) {
      // Grows by doubling, so a slowly growing view does not recreate the buffer each frame. For a
      // total of 10000 and no buffer yet, 4096 becomes 8192 and then 16384.
      std::size_t capacity = std::max<std::size_t>(static_cast<std::size_t>(buffer.vertexCount), 4096);
      while (capacity < total) capacity *= 2;
      buffer.Release(*device);
      buffer.Create(*device, static_cast<int>(capacity), gfx::kFvfUnitVertex, gfx::PrimitiveType::TriangleList, 0,
                    gfx::Usage::Dynamic, nullptr);
    }
    if (void* dst = buffer.buffer ? device->Lock(buffer.buffer, gfx::LockFlags::Discard) : nullptr) {
      auto* bytes = static_cast<unsigned char*>(dst);
      eachList([&](const Key&, const std::vector<UnitVertex>& list, std::size_t at) {
        if (!list.empty()) std::memcpy(bytes + at * sizeof(UnitVertex), list.data(), list.size() * sizeof(UnitVertex));
      });
      device->Unlock(buffer.buffer, total * sizeof(UnitVertex));
      uploadedCount = total;
      ready = true;
    }
  }
  if (ready) {
    eachList([&](const Key& key, const std::vector<UnitVertex>& list, std::size_t at) {
      // The copy refers to the same device buffer and changes only the range. Lists of 6 and 9
      // vertices draw as 2 triangles from vertex 0 and 3 triangles from vertex 6, while the member
      // keeps its own values for the next frame.
      GameVertexBuffer draw = buffer;
      draw.startVertex = static_cast<int>(at);
      draw.primitiveCount = static_cast<int>(list.size() / 3);
      if (draw.primitiveCount > 0)
        render.DrawBufferForPass(gfx::Mat4::Identity(), Color(key.r, key.g, key.b, key.a), key.texture, draw);
    });
  }
  for (int s = 0; s < 2; ++s)
    device->SetTextureStageState(s, TextureStageState::TextureTransformFlags, savedFlags[s]);
  Clear();
}

// ---------------------------------------------------------------- lifecycle

void GameTerrainRender::StaticInit() {
  // Forgets the handles without releasing anything. ReleaseDeviceObjects turns to it when no
  // device is recorded as their owner.
  RendererState& s = State();
  for (GameVertexBuffer& vb : s.splitCodes) vb = GameVertexBuffer{};
  s.slots.clear();
  s.slotsPerLayer = 0;
  s.mapTexture = gfx::Target{};
  s.rebuild = true;
}

void GameTerrainRender::InitDeviceObjects() {
  gfx::Device* device = RenderDevice();
  if (!device) return;
  RendererState& s = State();
  // A repeated call frees the previous set first, through the device that made it, before the new
  // one is recorded.
  if (s.device) ReleaseDeviceObjects();
  s.device = device;
  // CodePolygon reads these tables, so they have to be filled before the loop below.
  GameTerrain::InitSplitTables();

  // Split-code strips in the order p0, p1, p(n-1), p2, p(n-2), ...
  const float t = GameTerrain::tileSize;
  for (int code = 0; code < 256; ++code) {
    const Vector2* poly = nullptr;
    const int n = CodePolygon(code, poly);
    // All split-code buffers have the same size. Unused vertices stay zero and are not drawn,
    // because the primitive count passed to Create is n - 2, or 0 when the code has no real
    // polygon.
    UnitVertex v[kSplitCodeVertices] = {};
    int order[SplitTables::kMaxVertices];
    const int count = StripOrder(n, order);
    for (int k = 0; k < count && k < kSplitCodeVertices; ++k) {
      const Vector2& p = poly[order[k]];
      // Tile-local coordinates: (0, 0) maps to (0, 1) and (t, t) to (1, 0). RenderTileRegion's
      // texture transform turns them into the world-projected ones at draw time, so one buffer
      // serves any position and tile set.
      v[k] = UnitVertex{p.x, p.y, 0.0f, p.x / t, 1.0f - p.y / t};
    }
    GameVertexBuffer& vb = s.splitCodes[code];
    if (!vb.Create(*device, kSplitCodeVertices, gfx::kFvfUnitVertex, gfx::PrimitiveType::TriangleStrip,
                   n >= 3 ? n - 2 : 0, gfx::Usage::Static, v))
      break;
  }

  // Radius and layer count are copied because slot indices are computed from them until the next
  // call; a changed GameTerrain value takes effect only then. Radius 1 gives a 3 x 3 window, so 9
  // slots per layer and 18 for two layers.
  s.radius = GameTerrain::renderCacheRadius;
  const int d = 2 * s.radius + 1;
  s.slotsPerLayer = d * d;
  s.layers = GameTerrain::layerCount;
  s.slots.assign(static_cast<std::size_t>(s.slotsPerLayer * s.layers), CacheSlot{});
  for (int i = 0; i < static_cast<int>(s.slots.size()); ++i) {
    s.slots[static_cast<std::size_t>(i)].buffer.Create(*device, kSlotVertices, gfx::kFvfUnitVertex, gfx::PrimitiveType::TriangleStrip, 0,
                       gfx::Usage::Dynamic, nullptr);
  }
  // Also raises the rebuild flag, so the first FillCache with a player fills the whole window at
  // once.
  ResetCache();
}

// Buffers go back through the recorded device and not through the render core's current one, which
// may differ by now. The merged editor geometry is kept, as it lives in ordinary memory and
// depends on no device.
void GameTerrainRender::ReleaseDeviceObjects() {
  RendererState& s = State();
  gfx::Device* device = s.device;
  s.device = nullptr;
  if (!device) {
    StaticInit();
    return;
  }
  for (GameVertexBuffer& vb : s.splitCodes) vb.Release(*device);
  if (s.mapTexture) device->ReleaseRenderTarget(s.mapTexture);
  s.mapTexture = gfx::Target{};
  for (CacheSlot& slot : s.slots) slot.buffer.Release(*device);
  s.slots.clear();
  s.slotsPerLayer = 0;
  for (auto& entry : s.viewBatchers) entry.second.Release(*device);
  s.viewBatchers.clear();
  s.blockBatcher.Release(*device);
  s.overlayBatcher.Release(*device);
}

void GameTerrainRender::ResetCache() {
  RendererState& s = State();
  for (CacheSlot& slot : s.slots) EmptySlot(slot);
  s.rebuild = true;
}

// ---------------------------------------------------------------- cache upkeep

void GameTerrainRender::UpdateCache() {
  RendererState& s = State();
  if (s.slots.empty()) return;
  // In these cases Render does not read the slots, or there is no terrain, so they are emptied and
  // hold no pointers to patches that may change or go away meanwhile.
  if (!g_terrainRender || !g_terrainCacheEnable || InEditor() || !g_terrain) {
    for (CacheSlot& slot : s.slots) EmptySlot(slot);
    return;
  }
  int fc, fr;
  const Vector2 focus = GetControlHooks().GetFocusPos().value_or(Vector2());
  // Unclamped, so a focus outside the world still gives true distances and the window slides off
  // the edge instead of sticking to it.
  g_terrain->WorldToPatchUnclamped(focus, fc, fr);
  for (int i = 0; i < s.slotsPerLayer; ++i) {
    const CacheSlot& slot = s.slots[static_cast<std::size_t>(i)];
    if (!slot.patch) continue;
    // Keeps a square window: with radius 1 and the focus in column 5, columns 4 to 6 stay and a
    // patch in column 7 goes, from all layers. Evicting has to come before FillCache, which needs
    // the freed slots.
    if (std::abs(slot.patchColumn - fc) > s.radius || std::abs(slot.patchRow - fr) > s.radius) {
      for (int l = 0; l < s.layers; ++l) EmptySlot(s.slots[static_cast<std::size_t>(i + l * s.slotsPerLayer)]);
    }
  }
  FillCache();
}

void GameTerrainRender::FillCache() {
  RendererState& s = State();
  // Play without a player fills nothing (the title screen draws no terrain).
  ControlHooks& control = GetControlHooks();
  // Returning here leaves the rebuild flag as it is, so a pending full fill still happens once a
  // player exists.
  if (!control.GetPlayer() || !g_terrain || s.slots.empty()) return;
  int fc, fr;
  g_terrain->WorldToPatchUnclamped(control.GetFocusPos().value_or(Vector2()), fc, fr);
  for (int col = fc - s.radius; col <= fc + s.radius; ++col) {
    for (int row = fr - s.radius; row <= fr + s.radius; ++row) {
      GameTerrainPatch* patch = g_terrain->GetPatch(col, row);
      if (!patch) continue;
      bool held = false;
      int free = -1;
      for (int i = 0; i < s.slotsPerLayer; ++i) {
        const CacheSlot& slot = s.slots[static_cast<std::size_t>(i)];
        if (slot.patch == patch) held = true;
        if (!slot.patch && free < 0) free = i;
      }
      // The layer has exactly as many slots as the window has patches, so once outside patches are
      // evicted there is room for each missing one. A patch already held is skipped and keeps its
      // geometry.
      if (held || free < 0) continue;
      for (int l = 0; l < s.layers; ++l) BuildCacheSlot(free + l * s.slotsPerLayer, patch, l);
      if (!s.rebuild) return;
    }
  }
  s.rebuild = false;
}

void GameTerrainRender::BuildCacheSlot(int index, GameTerrainPatch* patch, int layer) {
  RendererState& s = State();
  if (index < 0 || index >= static_cast<int>(s.slots.size()) || !patch) return;
  CacheSlot& slot = s.slots[static_cast<std::size_t>(index)];
  slot.patch = patch;
  const Vector2 corner = PatchCorner(*patch);
  slot.patchColumn = slot.patchRow = -1;
  // Looked up from the centre because the corner lies on the border between patches, where
  // rounding could name the neighbour. UpdateCache relies on these indices for eviction; without a
  // terrain they stay at -1.
  if (g_terrain) g_terrain->WorldToPatchUnclamped(PatchCentre(*patch), slot.patchColumn, slot.patchRow);
  // The limits match the size given to the slot's buffer, so the later copy cannot run past its
  // end.
  BuildTerrainSlotGeometry(*patch, layer, corner, g_tileSets, UVParams(), slot.vertices, slot.batches,
                           kSlotVertices, kSlotBatches);
  // Only marks the upload as due; RenderCacheSlot does it when the slot is first seen on screen.
  // Building thus needs no device, and several changes between draws cost one upload.
  slot.dirty = true;
}

void GameTerrainRender::RebuildPatchCache(GameTerrainPatch& patch) {
  RendererState& s = State();
  for (int i = 0; i < s.slotsPerLayer; ++i) {
    // A patch held by no slot needs nothing, as FillCache builds it from its current tiles when it
    // enters the window.
    if (s.slots[static_cast<std::size_t>(i)].patch != &patch) continue;
    for (int l = 0; l < s.layers; ++l) BuildCacheSlot(i + l * s.slotsPerLayer, &patch, l);
    return;
  }
}

namespace {
// Digging reaches the cache through the terrain's sink.
struct RenderCacheSink : TerrainCacheSink {
  // Registration happens while s_cacheSink is constructed during static initialisation; the object
  // lives as long as the program, so the registered pointer stays valid.
  RenderCacheSink() { SetTerrainCacheSink(this); }
  void RebuildPatchCache(GameTerrainPatch& patch) override { GameTerrainRender::RebuildPatchCache(patch); }
};
RenderCacheSink s_cacheSink;
// A terrain's layers are drawn by GameTerrainLayerRender objects.
struct LayerRenderFactory : TerrainLayerRenderFactory {
  LayerRenderFactory() { SetTerrainLayerRenderFactory(this); }
  GameObject* CreateLayerRender(int layer, int depth) override { return new GameTerrainLayerRender(layer, depth); }
};
LayerRenderFactory s_layerRenderFactory;
}  // namespace

// ---------------------------------------------------------------- drawing

void GameTerrainRender::Render(const Vector2& focus, int layer, float alpha) {
  TARVIK_PROFILE_SCOPE("GameTerrainRender::Render()", Color(1, 1, 1, 1), 4);
  if (!g_terrainRender || !g_render || !g_terrain) return;
  gfx::Device* device = g_render->GetDevice();
  if (!device) return;
  RendererState& s = State();

  const uint32_t savedAmbient = device->GetRenderState(RenderState::Ambient);
  // The region colour is drawn as material ambient, which the device multiplies by this state.
  // Full white makes emissive, shadow and similar passes show the colour itself, undimmed by the
  // scene's ambient; the saved value returns at the end.
  if (gRenderPass != RenderPass::Color) device->SetRenderState(RenderState::Ambient, kAmbientAll);
  SetTerrainStates(*device);

  const bool editor = InEditor();
  if (!g_terrainCacheEnable || editor) {
    int fc, fr;
    g_terrain->WorldToPatchUnclamped(focus, fc, fr);
    const int r = GameTerrain::renderCacheRadius;
    int c0 = fc - r, r0 = fr - r, c1 = fc + r, r1 = fr + r;
    if (editor) {
      const TerrainEditorHooks::PatchWindow w = GetTerrainEditorHooks().GetRenderWindow(fc, fr);
      c0 = w.firstColumn;
      r0 = w.firstRow;
      c1 = w.lastColumn;
      r1 = w.lastRow;
    }
    const int gw = g_terrain->GetDims().gridWidth;
    const float radius = PatchExtent() / kSqrt2;
    // RenderPatchImmediate appends to this same per-layer batcher and flushes it itself unless the
    // flag is set. Setting it here turns the whole view into one upload and one draw per list.
    s.batching = true;
    TerrainTileBatcher& batcher = s.viewBatchers[layer];
    batcher.Clear();
    // The window may reach beyond the world, so it is clamped here. With radius 1 and the focus in
    // column 0, columns -1 to 1 become 0 to 1.
    for (int col = std::max(c0, 0); col <= std::min(c1, gw - 1); ++col) {
      for (int row = std::max(r0, 0); row <= std::min(r1, gw - 1); ++row) {
        GameTerrainPatch* patch = g_terrain->GetPatch(col, row);
        if (!patch || !OnScreen(PatchCentre(*patch), radius)) continue;
        // The editor draws the whole world: merged geometry (edge points
        // need the tile-by-tile path).
        if (editor && !g_showEdgePoints && layer >= 0 && layer < patch->GetLayerCount()) {
          AppendMergedPatch(batcher, *patch, col, row, layer, alpha);
        } else {
          RenderPatchImmediate(*patch, layer, alpha);
        }
      }
    }
    s.batching = false;
    batcher.Flush(*g_render);
  } else {
    for (int i = 0; i < s.slotsPerLayer; ++i) RenderCacheSlot(layer, i, alpha);
  }

  device->SetRenderState(RenderState::Ambient, savedAmbient);
  // Sets the standard alpha blend instead of restoring the caller's, so any other blend mode has
  // to be set again after a terrain draw.
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
}

void GameTerrainRender::RenderCacheSlot(int layer, int slotIndex, float alpha) {
  RendererState& s = State();
  if (!g_render || layer < 0 || layer >= s.layers || slotIndex < 0 || slotIndex >= s.slotsPerLayer) return;
  gfx::Device* device = g_render->GetDevice();
  CacheSlot& slot = s.slots[static_cast<std::size_t>(slotIndex + layer * s.slotsPerLayer)];
  if (!device || !slot.patch || !slot.buffer.buffer) return;
  // Tested before the upload, so a rebuilt slot that is out of view stays dirty and costs no
  // transfer until it shows.
  if (!OnScreen(PatchCentre(*slot.patch), PatchExtent() / kSqrt2)) return;

  if (slot.dirty) {
    // Cleared before the lock, so a failure is not retried on each frame; the slot draws nothing
    // until BuildCacheSlot fills it again.
    slot.dirty = false;
    void* dst = device->Lock(slot.buffer.buffer, gfx::LockFlags::Discard);
    if (!dst) {
      slot.batches.clear();  // the slot stays without batches
      return;
    }
    const std::size_t bytes = slot.vertices.size() * sizeof(UnitVertex);
    if (bytes) std::memcpy(dst, slot.vertices.data(), bytes);
    device->Unlock(slot.buffer.buffer, bytes);
  }

  device->SetTransform(gfx::TransformType::World, gfx::Mat4::Identity());
  device->SetStreamSource(slot.buffer.buffer, slot.buffer.stride);
  device->SetFvf(gfx::kFvfUnitVertex);
  const bool materialPass = GameRender::IsMaterialMapPass();
  for (const TerrainBatch& batch : slot.batches) {
    if (batch.vertexCount <= 2) continue;
    const TileSetInfo& info = g_tileSets[batch.tileSet];
    Color color = TerrainRegionColor(info, layer, gRenderPass, alpha);
    gfx::Texture texture = g_render->GetTexture(info.texture);
    bool stage0Changed = false, stage1Changed = false;
    if (materialPass) {
      // The normal pass is tested first, then specular, and any remaining material pass takes the
      // emissive map. The three cases below must set the texture and colour to match, and note
      // which stages they changed.
      const gfx::Texture map = gRenderNormalMapPass    ? g_render->GetNormalTexture(info.texture)
                               : gRenderSpecularPass ? g_render->GetSpecularTexture(info.texture)
                                                     : g_render->GetEmissiveTexture(info.texture);
      if (map && !gRenderNormalMapPass) {
        // The map gives the colour, the diffuse texture on stage 1 the alpha.
        color = Color(1, 1, 1, 1);
        // Stage 1 passes the map's colour through and multiplies its alpha by that of the diffuse
        // texture, so the map is cut out along the same transparent edges as the tile itself.
        device->SetTextureStageState(1, TextureStageState::ColorOp, gfx::kTopSelectArg1);
        device->SetTextureStageState(1, TextureStageState::ColorArg1, gfx::kTaCurrent);
        device->SetTextureStageState(1, TextureStageState::AlphaOp, gfx::kTopModulate);
        device->SetTextureStageState(1, TextureStageState::AlphaArg1, gfx::kTaTexture);
        device->SetTextureStageState(1, TextureStageState::AlphaArg2, gfx::kTaCurrent);
        device->SetTexture(1, texture);
        texture = map;
        stage1Changed = true;
      } else if (map) {
        color = Color(1, 1, 1, 1);
        texture = map;
      } else {
        // Constant values stand in for a map: (0.5, 0.5, 1) is the usual encoding of a normal
        // pointing straight out of the surface, and black means no specular or emissive
        // contribution. The region's alpha is kept so the edges of a faded layer still blend.
        color = gRenderNormalMapPass ? Color(0.5f, 0.5f, 1.0f, color.a) : Color(0, 0, 0, color.a);
        g_render->SetStageSelectDiffuse();
        stage0Changed = true;
      }
    }
    gfx::Material material;
    // With lighting on, colour comes from ambient and the output alpha from the diffuse alpha. The
    // black diffuse, specular and emissive colours keep scene lights from adding to the tiles.
    material.ambient = {color.r, color.g, color.b, 1.0f};
    material.diffuse = {0.0f, 0.0f, 0.0f, color.a};
    material.specular = {0.0f, 0.0f, 0.0f, 1.0f};
    material.emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    material.power = 0.0f;
    device->SetMaterial(material);
    device->SetTexture(0, texture);
    device->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, batch.firstVertex, batch.vertexCount - 2);
    // Counts the strip's zero-area joining triangles too, so the figure is higher than the number
    // of visible triangles.
    primitiveCount += batch.vertexCount - 2;
    // Undone per batch, because the next tile set may have a map where this one had none, or the
    // other way round.
    if (stage0Changed) g_render->SetStageModulate();
    if (stage1Changed) g_render->ClearStage1();
  }
}

void GameTerrainRender::RenderPatchImmediate(GameTerrainPatch& patch, int layer, float alpha) {
  if (!g_render || layer < 0 || layer >= patch.GetLayerCount()) return;
  RendererState& s = State();
  TerrainTileBatcher& batcher = s.viewBatchers[layer];
  BatchPatch(batcher, patch, layer, alpha, BatchMode::View);
  if (!s.batching) batcher.Flush(*g_render);
}

void GameTerrainRender::RenderTileRegion(int code, const Color& color, int tileSet, const Vector2& corner) {
  if (!g_render) return;
  gfx::Device* device = g_render->GetDevice();
  const GameVertexBuffer& vb = State().splitCodes[code & 255];
  if (!device || !vb.buffer || vb.primitiveCount <= 0) return;
  const TileSetInfo& info = g_tileSets[tileSet & 255];
  const float sc = g_terrainTextureWrapScale;
  const float t = GameTerrain::tileSize;
  // Maps the buffer's local u = x / t, v = 1 - y / t to what TerrainTileUV gives for the world
  // point. For v: (1 - y / t) / k - corner.y / (k t) - 1 / k = -(corner.y + y) / (k t), with k =
  // sc x wrapScaleY. A change to either formula or to the split-code buffers has to be made in all
  // three places, or tiles drawn this way no longer line up with the rest.
  const gfx::Vec2 scale{1.0f / (sc * info.wrapScaleX), 1.0f / (sc * info.wrapScaleY)};
  const gfx::Vec2 offset{corner.x / (sc * info.wrapScaleX * t),
                         -corner.y / (sc * info.wrapScaleY * t) - 1.0f / (sc * info.wrapScaleY)};
  uint32_t savedFlags[2];
  for (int st = 0; st < 2; ++st) {
    savedFlags[st] = device->GetTextureStageState(st, TextureStageState::TextureTransformFlags);
    device->SetTextureTransform(st, scale, offset);
    device->SetTextureStageState(st, TextureStageState::TextureTransformFlags, gfx::kTtfCount2);
  }
  g_render->DrawBuffer(vb, color, gfx::Mat4::Translation(corner.x, corner.y, 0.0f), info.texture);
  for (int st = 0; st < 2; ++st)
    device->SetTextureStageState(st, TextureStageState::TextureTransformFlags, savedFlags[st]);
}

Vector2 GameTerrainRender::GetTileUV(int tileSet, const Vector2& p) {
  return TerrainTileUV(g_tileSets[tileSet & 255], p, UVParams());
}

void GameTerrainRender::RenderTileBlock(const GameTerrainTile* tiles, const Vector2& origin, int width, int height,
                                        int layerCount, int firstLayer, float alpha) {
  if (!g_render || !tiles || width <= 0 || height <= 0 || layerCount <= 0) return;
  gfx::Device* device = g_render->GetDevice();
  if (!device) return;
  SetTerrainStates(*device);
  const float t = GameTerrain::tileSize;
  const float radius = t / kSqrt2;
  TerrainTileBatcher& batcher = State().blockBatcher;
  auto tileAt = [&](int x, int y, int l) -> const GameTerrainTile& {
    // Layers follow one another, columns within a layer, y fastest. In a block 3 wide and 2 high,
    // tile (1, 1) of layer 1 is entry 1 + 2 x (1 + 3) = 9.
    return tiles[static_cast<std::size_t>(y + height * (x + width * l))];
  };
  auto cornerOf = [&](int x, int y) { return origin + Vector2(static_cast<float>(x) * t, static_cast<float>(y) * t); };
  auto visible = [&](const GameTerrainTile& tile, const Vector2& corner) {
    return !tile.IsEmpty() && OnScreen(corner + Vector2(t / 2, t / 2), radius);
  };
  // Layers overlap: draw layer by layer, the last one first.
  for (int l = layerCount - 1; l >= 0; --l) {
    // Each layer has its own flush, because lists within one batcher draw in key order, which says
    // nothing about layers. Gathered together, a back layer could end up over a front one.
    batcher.Clear();
    BatchTiles(
        batcher, origin, width, height, [&](int x, int y) -> const GameTerrainTile& { return tileAt(x, y, l); },
        firstLayer + l, alpha, BatchMode::Block);
    batcher.Flush(*g_render);
  }
  // Split lines: white, then black dashes over it.
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      for (int l = layerCount - 1; l >= 0; --l) {
        const GameTerrainTile& tile = tileAt(x, y, l);
        const Vector2 corner = cornerOf(x, y);
        if (!tile.IsSplit() || !visible(tile, corner)) continue;
        AddSplitLine(tile, corner);
      }
    }
  }
}

TerrainTileBatcher& GameTerrainRender::OverlayBatcher() { return State().overlayBatcher; }

void GameTerrainRender::AddSplitLine(const GameTerrainTile& tile, const Vector2& corner) {
  if (!g_render) return;
  const uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u;
  const float t = GameTerrain::tileSize;
  Vector2 b, a;
  tile.GetSplitPoints(b, a);
  b = corner + b;
  a = corner + a;
  g_render->AddSegment(b, XForm2(), a, white);
  // trunc(length x 8 / T) equal pieces; the even ones drawn again in black.
  const int n = static_cast<int>((a - b).Length() * 8.0f / t);
  // A segment one tile long has n = 8 and gets 4 black dashes; a tile's diagonal gives 11.3, so n
  // = 11 and 6 dashes. Below an eighth of a tile n is 0 and the loop does not run, so nothing is
  // divided by zero.
  for (int k = 0; k < n; k += 2) {
    const Vector2 p0 = b + (a - b) * (static_cast<float>(k) / static_cast<float>(n));
    const Vector2 p1 = b + (a - b) * (static_cast<float>(k + 1) / static_cast<float>(n));
    g_render->AddSegment(p0, XForm2(), p1, black);
  }
}

namespace {

// Appends every region of layer 0 of the world to the map's batcher. Whole
// square regions of one tile set that follow each other up a world column
// become one quad (an untouched rock face is a handful of quads instead of
// thousands); every other region goes in as the tile paths add it. The
// quad's vertices are the outer vertices of the tiles it stands for and the
// texture coordinates are world-projected, so the picture is the same: the
// lists draw without blending in key order, and regions within one list
// share texture and colour.
void BatchMapLayer(TerrainTileBatcher& batcher, const GameTerrain& terrain) {
  const float t = GameTerrain::tileSize;
  const TerrainUVParams params = GameTerrainRender::UVParams();
  const Vector2* square = nullptr;
  const int squareCount = CodePolygon(0, square);
  bool whole[256];
  for (int code = 0; code < 256; ++code) {
    const Vector2* poly = nullptr;
    // The order of the conditions matters: CodePolygon sets poly before std::equal reads it, and
    // equal counts keep the comparison within both polygons. A code qualifies only if its points
    // match code 0's exactly and in the same order, since endRun stretches that outline.
    whole[code] = squareCount >= 3 && CodePolygon(code, poly) == squareCount &&
                  std::equal(poly, poly + squareCount, square,
                             [](const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; });
  }
  // Each tile set's list, looked up once.
  std::vector<UnitVertex>* listOf[256] = {};
  auto listFor = [&](uint8_t set) -> std::vector<UnitVertex>& {
    if (!listOf[set]) {
      const TileSetInfo& info = g_tileSets[set];
      // The kept pointer stays good only while the batcher is neither cleared nor released, which
      // holds for the length of this function.
      listOf[set] = &batcher.ListFor(info, TerrainRegionColor(info, 0, gRenderPass, 1.0f));
    }
    return *listOf[set];
  };

  // The open run of whole squares: its set, the corners of its lowest and
  // highest tiles.
  uint8_t runSet = 0;
  Vector2 runLow, runHigh;
  auto endRun = [&] {
    // Set 0 serves as "no run open"; ForEachRegion never passes it, so it cannot be mistaken for a
    // real set.
    if (runSet == 0) return;
    Vector2 quad[SplitTables::kMaxVertices];
    for (int k = 0; k < squareCount; ++k)
      quad[k] = Vector2(runLow.x + square[k].x, (square[k].y > t * 0.5f ? runHigh.y : runLow.y) + square[k].y);
    AppendPolygonTriangles(listFor(runSet), quad, squareCount, Vector2(), g_tileSets[runSet], params);
    runSet = 0;
  };

  const int gw = terrain.GetDims().gridWidth;
  for (int col = 0; col < gw; ++col) {
    int columns = 0;
    // Patches in a column may differ in size or be absent, so the widest one sets how many tile
    // columns are walked.
    for (int row = 0; row < gw; ++row)
      if (const GameTerrainPatch* patch = terrain.GetPatch(col, row)) columns = std::max(columns, patch->GetPatchSize());
    for (int x = 0; x < columns; ++x) {
      // Rows run inside the tile column, so a run can carry on from the top of one patch into the
      // next one above.
      for (int row = 0; row < gw; ++row) {
        GameTerrainPatch* patch = terrain.GetPatch(col, row);
        const int p = patch ? patch->GetPatchSize() : 0;
        // A missing patch has p = 0 and always ends up here, so the dereference below is never
        // reached with null.
        if (x >= p) {
          endRun();
          continue;
        }
        const Vector2 origin = PatchCorner(*patch);
        for (int y = 0; y < p; ++y) {
          const GameTerrainTile& tile = patch->TileAt(x, y, 0);
          if (tile.IsEmpty()) {
            endRun();
            continue;
          }
          const Vector2 corner = origin + Vector2(static_cast<float>(x) * t, static_cast<float>(y) * t);
          bool extended = false;
          ForEachRegion(tile, [&](uint8_t set, uint8_t code) {
            if (!whole[code]) {
              const Vector2* poly = nullptr;
              const int n = CodePolygon(code, poly);
              AppendPolygonTriangles(listFor(set), poly, n, corner, g_tileSets[set], params);
              return;
            }
            // Joins the run when it continues it exactly (same set, same
            // column, resting on the last tile's top edge).
            if (runSet == set && corner.x == runHigh.x && corner.y == runHigh.y + t) {
              runHigh = corner;
              extended = true;
              return;
            }
            endRun();
            runSet = set;
            runLow = runHigh = corner;
            extended = true;
          });
          // A tile without a whole square interrupts the column, so the run below it is closed
          // before a tile further up could be compared with it.
          if (!extended) endRun();
        }
      }
      endRun();
    }
  }
}

}  // namespace

void GameTerrainRender::RenderMapTexture() {
  if (!g_render || !g_terrain) return;
  RendererState& s = State();
  // The map image belongs to the device the renderer holds; the render core
  // draws its icons and tiles, so while the core sits on another device the
  // map is left as it is rather than drawn with one device's handles on the
  // other.
  gfx::Device* device = s.device ? s.device : g_render->GetDevice();
  if (!device || g_render->GetDevice() != device) return;
  s.device = device;
  if (!s.mapTexture) {
    s.mapTexture = device->CreateRenderTarget(kMapTextureSize, kMapTextureSize);
    if (!s.mapTexture) return;
  }
  const gfx::Target previous = device->GetRenderTarget(0);
  const gfx::Mat4 savedView = device->GetTransform(gfx::TransformType::View);
  const gfx::Mat4 savedProjection = device->GetTransform(gfx::TransformType::Projection);
  // Tried before any other state is touched, so a refusal can simply return with nothing to
  // restore.
  if (!device->SetRenderTarget(0, s.mapTexture)) return;
  device->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, 1.0f);

  const float size = g_terrain->GetWorldSize();
  const Vector2 centre = g_terrain->GetPosition() + Vector2(size * 0.5f, size * 0.5f);
  // The projection spans exactly one world size in both directions, and the view moves the world's
  // centre to the origin, so the map shows the whole terrain from edge to edge.
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(size, size, -1000.0f, 1000.0f));
  device->SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(-centre.x, -centre.y, 0.0f));
  device->SetTransform(gfx::TransformType::World, gfx::Mat4::Identity());
  device->SetRenderState(RenderState::AlphaBlendEnable, 0);
  device->SetRenderState(RenderState::Lighting, 1);
  device->SetRenderState(RenderState::Ambient, kAmbientWhite);
  device->SetRenderState(RenderState::DitherEnable, 0);
  device->SetRenderState(RenderState::SpecularEnable, 0);
  device->SetRenderState(RenderState::CullMode, gfx::kCullNone);
  device->SetRenderState(RenderState::ZEnable, 0);
  device->SetRenderState(RenderState::ZWriteEnable, 0);
  device->SetSamplerState(0, SamplerState::MinFilter, gfx::kFilterLinear);
  device->SetSamplerState(0, SamplerState::MagFilter, gfx::kFilterLinear);
  device->SetSamplerState(0, SamplerState::AddressU, gfx::kAddressWrap);
  device->SetSamplerState(0, SamplerState::AddressV, gfx::kAddressWrap);

  // Icons first, so the tiles cover them: they show only in open space.
  GetControlHooks().RenderMapIcons();
  // Flushed while the map is still the target and its matrices are set; left queued, the icons
  // would be drawn later into another target and over the tiles.
  g_render->FlushTriangles();
  g_render->FlushLines();
  // Switched off again because the icon drawing and the flushes may have turned blending on, and
  // the tiles must replace what lies beneath them.
  device->SetRenderState(RenderState::AlphaBlendEnable, 0);

  const RenderPass savedPass = gRenderPass;
  // Region colours depend on the global pass, so it is forced to Color for the batch and its flush
  // and put back afterwards, whichever pass asked for the map.
  gRenderPass = RenderPass::Color;
  // The map is drawn once per reset: its batcher (the whole layer's
  // vertices) is freed again at once.
  TerrainTileBatcher batcher;
  BatchMapLayer(batcher, *g_terrain);
  batcher.Flush(*g_render);
  // The vertex buffer needs its device to be freed, so it is released here before the local
  // batcher goes out of scope.
  batcher.Release(*device);
  gRenderPass = savedPass;

  device->SetRenderTarget(0, previous);
  device->SetTransform(gfx::TransformType::View, savedView);
  device->SetTransform(gfx::TransformType::Projection, savedProjection);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);
}

// ---------------------------------------------------------------- state

int GameTerrainRender::SlotsPerLayer() { return State().slotsPerLayer; }
// Refers to the live slots, so a reference to one of them ends with the next InitDeviceObjects or
// ReleaseDeviceObjects.
std::vector<GameTerrainRender::CacheSlot>& GameTerrainRender::Slots() { return State().slots; }
bool GameTerrainRender::RebuildPending() { return State().rebuild; }
gfx::Target GameTerrainRender::GetMapTexture() { return State().mapTexture; }
const GameVertexBuffer& GameTerrainRender::SplitCodeBuffer(int code) { return State().splitCodes[code & 255]; }
// Read afresh on each call, so a console change of the wrap scale reaches the next geometry that
// is built.
TerrainUVParams GameTerrainRender::UVParams() { return {g_terrainTextureWrapScale, GameTerrain::tileSize}; }
