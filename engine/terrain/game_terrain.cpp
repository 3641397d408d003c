/*
 * Keeps the tiled world as a square grid of patches and turns world points into patches, tiles and
 * tile regions. A lookup subtracts the grid's corner, divides by the cell size and floors, then
 * rejects anything out of range before an index is formed. Patches own their tile words,
 * placed-object records and physics body, and the terrain walks them for record searches, clearing
 * and deactivation. Calls into the editor, game, message window, render cache and layer renderer
 * go through replaceable hook objects that fall back to built-in defaults. The first terrain built
 * becomes the global one, which the patch code and the default editor hook rely on.
 */
#include "engine/terrain/game_terrain.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "engine/core/console_variable.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/core/game_message_window.h"
#include "engine/terrain/tile_sets.h"

// Set by the first terrain constructed while this is null and reset only by that terrain's
// destructor.
GameTerrain* g_terrain = nullptr;

int GameTerrain::gridWidth = 20;
int GameTerrain::patchSize = 16;
int GameTerrain::layerCount = 2;
float GameTerrain::tileSize = 10.0f;
// Not computed from tileSize: 10 / sqrt(2) = 7.0710678, so whoever changes the tile size must set
// this too.
float GameTerrain::halfTileDiagonal = 7.0710678f;
int GameTerrain::physicsStreamingRadius = 1;
int GameTerrain::renderCacheRadius = 1;

// ---- hooks ----

namespace {
// Fallback objects. The pointers below start at them and the setters swap null for them, which is
// why the getters can return references without a test.
TerrainEditorHooks s_noEditor;
TerrainGameHooks s_noGame;
TerrainMessageSink s_defaultSink;
TerrainCacheSink s_noCache;
TerrainCacheSink* s_cacheSink = &s_noCache;
TerrainLayerRenderFactory s_noLayerRender;
TerrainLayerRenderFactory* s_layerRenderFactory = &s_noLayerRender;
TerrainEditorHooks* s_editorHooks = &s_noEditor;
TerrainGameHooks* s_gameHooks = &s_noGame;
TerrainMessageSink* s_messageSink = &s_defaultSink;
}  // namespace

// Only the pointer is stored, so an installed object must stay alive until it is replaced or reset
// with null.
void SetTerrainEditorHooks(TerrainEditorHooks* hooks) { s_editorHooks = hooks ? hooks : &s_noEditor; }
void SetTerrainGameHooks(TerrainGameHooks* hooks) { s_gameHooks = hooks ? hooks : &s_noGame; }
void SetTerrainMessageSink(TerrainMessageSink* sink) { s_messageSink = sink ? sink : &s_defaultSink; }
TerrainEditorHooks& GetTerrainEditorHooks() { return *s_editorHooks; }
TerrainGameHooks& GetTerrainGameHooks() { return *s_gameHooks; }
TerrainMessageSink& GetTerrainMessageSink() { return *s_messageSink; }
void SetTerrainCacheSink(TerrainCacheSink* sink) { s_cacheSink = sink ? sink : &s_noCache; }
TerrainCacheSink& GetTerrainCacheSink() { return *s_cacheSink; }
void SetTerrainLayerRenderFactory(TerrainLayerRenderFactory* factory) {
  s_layerRenderFactory = factory ? factory : &s_noLayerRender;
}
TerrainLayerRenderFactory& GetTerrainLayerRenderFactory() { return *s_layerRenderFactory; }

bool TerrainEditorHooks::ClearWorld() {
  if (!g_terrain) return false;
  g_terrain->Clear();
  return true;
}

TerrainEditorHooks::PatchWindow TerrainEditorHooks::GetRenderWindow(int, int) {
  // Bounds are inclusive: a width of 20 gives 0 to 19. The width is the current static setting,
  // not the dimensions stored in a terrain.
  const int last = GameTerrain::gridWidth - 1;
  return {0, 0, last, last};
}

// Red lines also go to stderr: they report trouble with the user's files,
// and the message window is not always on screen (start-up, shutdown).
void TerrainMessageSink::PrintError(const std::string& text) {
  // The text is passed as an argument, not as the format, so a percent sign in a file name or
  // message is printed literally.
  GameMessageWindow::GetInstance().PrintfError("%s", text.c_str());
  std::fprintf(stderr, "%s\n", text.c_str());
}
void TerrainMessageSink::PrintInfo(const std::string& text) {
  GameMessageWindow::GetInstance().Printf("%s", text.c_str());
}
void TerrainMessageSink::ConsoleLine(const std::string& text) {
  ConsoleVariableTable::GetInstance().Log(Color(1, 1, 1, 1), text);
}

// ---- patches ----

GameTerrainPatch::GameTerrainPatch(const Vector2& position, int patchSize_, int layerCount_)
    : GameObject(XForm2(position, 0.0f), nullptr, false),
      patchSize(patchSize_),
      layerCount(layerCount_),
      tiles(static_cast<std::size_t>(patchSize_ * patchSize_ * layerCount_)) {}

GameTerrainPatch::~GameTerrainPatch() { DestroyBody(); }

void GameTerrainPatch::DestroyBody() {
  // Without a physics world the handle is merely dropped. Nulling it afterwards makes a repeated
  // call harmless, as happens when a cleared patch is later destructed.
  if (body && g_physics) g_physics->DestroyBody(body);
  body = nullptr;
  active = false;
}

GameTerrainTile* GameTerrainPatch::GetTileAtPos(const Vector2& point, int layer, int* outX,
                                                int* outY) {
  const float t = GameTerrain::tileSize;
  // floor, not a cast, keeps points just below the corner out: -0.5 becomes -1 and is rejected,
  // where truncation would give tile 0. For a corner at x = 160 and tile size 10, x = 175 gives
  // tile 1.
  const float fx = std::floor((point.x - worldXForm.x) / t);
  const float fy = std::floor((point.y - worldXForm.y) / t);
  const float limit = static_cast<float>(patchSize);
  // Range-checked in float: converting NaN or a huge value to int is undefined.
  if (!(fx >= 0.0f && fx < limit && fy >= 0.0f && fy < limit)) return nullptr;
  if (layer < 0 || layer >= layerCount) return nullptr;
  const int x = static_cast<int>(fx);
  const int y = static_cast<int>(fy);
  if (outX) *outX = x;
  if (outY) *outY = y;
  return &TileAt(x, y, layer);
}

// Overwrites the tiles in place; the vector keeps its size, so TileAt stays valid for the same
// indices.
void GameTerrainPatch::ClearTiles() { std::fill(tiles.begin(), tiles.end(), GameTerrainTile()); }

void GameTerrainPatch::ClearAllButTiles() {
  DestroyBody();
  objectsSpawned = false;
  dirty = false;
  // Frees the records, so any pointer to a record of this patch must have been dropped before.
  stubs.clear();
}

void GameTerrainPatch::Clear() {
  ClearAllButTiles();
  ClearTiles();
}

void GameTerrainPatch::SetObjectsSpawned(bool spawned) {
  // Only a change from false to true spawns anything. Setting false removes no objects; it just
  // lets the next true spawn again. The flag is stored before spawning, so a nested call with true
  // returns here.
  if (spawned == objectsSpawned) return;
  objectsSpawned = spawned;
  if (!spawned) return;
  static const std::unordered_set<int> kNone;
  SpawnEnvironment env;
  env.isHandleInUse = [](int handle) {
    // Handle 0 is never looked up and always counts as free.
    return handle != 0 && g_objectGroup.GetObjectFromHandle(handle) != nullptr;
  };
  // The environment holds a pointer, so the empty set used without a terrain is static.
  env.removed = g_terrain ? &g_terrain->removedObjects : &kNone;
  SpawnStubs(stubs, env);
  SpawnTileCallbacks(*this, g_tileSets, GameTerrain::tileSize);
}

// For a corner at (160, 0) and t = 10, tile (2, 0) reports its centre as (185, 5). A split tile
// can trigger two calls, region 1 first, both with that same centre. The table is indexed directly
// by tile set number, so it needs an entry for every number the tiles hold.
void SpawnTileCallbacks(const GameTerrainPatch& patch, const TileSetInfo* table, float t) {
  const Vector2 corner = patch.GetXFormWorld().GetPosition();
  const int p = patch.GetPatchSize();
  for (int x = 0; x < p; ++x) {
    for (int y = 0; y < p; ++y) {
      for (int l = 0; l < patch.GetLayerCount(); ++l) {
        const GameTerrainTile& tile = patch.TileAt(x, y, l);
        const Vector2 centre = corner + Vector2(x * t + t / 2, y * t + t / 2);
        const TileSetInfo& r1 = table[tile.set1];
        if (r1.spawnCallback && tile.HasRegionPolygon(1)) r1.spawnCallback(r1, centre, l);
        const TileSetInfo& r2 = table[tile.set2];
        if (r2.spawnCallback && tile.HasRegionPolygon(2)) r2.spawnCallback(r2, centre, l);
      }
    }
  }
}

// ---- the terrain ----

void GameTerrain::InitSplitTables() { BuildSplitTables(tileSize); }

GameTerrain::GameTerrain(const Vector2& position, bool joinGroup)
    : GameObject(XForm2(position, 0.0f), nullptr, joinGroup),
      dims(CurrentDims()),
      cellSize(tileSize) {
  renderGroup = 0;
  const int w = dims.gridWidth;
  patches.resize(static_cast<std::size_t>(w * w));
  // With 16 tiles of size 10 a patch spans 160 units, so in a 20-wide grid patch (3, 1) starts at
  // offset (480, 160) and is stored at index 23.
  const float patchExtent = static_cast<float>(dims.patchSize) * cellSize;
  for (int row = 0; row < w; ++row)
    for (int col = 0; col < w; ++col)
      patches[static_cast<std::size_t>(PatchIndex(col, row))] = std::make_unique<GameTerrainPatch>(
          position + Vector2(col * patchExtent, row * patchExtent), dims.patchSize, dims.layerCount);
  // One drawing object per layer, owned by the object group (so none for a
  // terrain outside the group): layer 0 in the terrain's group, the others
  // behind everything.
  if (joinGroup) {
    // The factory may return null and such layers are skipped, so an index into layerRenderers
    // need not equal the layer number.
    for (int i = 0; i < dims.layerCount; ++i)
      if (GameObject* layer = GetTerrainLayerRenderFactory().CreateLayerRender(i, i == 0 ? renderGroup : -500))
        layerRenderers.push_back(layer);
  }
  // The global counter restarts for every terrain built, including one that stays outside the
  // object group.
  nextObjectHandle = kClearNextHandle;
  GameObject::nextHandle = kClearNextHandle;
  if (!g_terrain) g_terrain = this;
}

// The layer renderers belong to the object group, which may delete them
// first: they are never touched here.
GameTerrain::~GameTerrain() {
  // Destroying a second terrain leaves the global pointer alone.
  if (g_terrain == this) g_terrain = nullptr;
}

// Runs in play only: patch bodies and records follow the focus.
void GameTerrain::Update() { UpdatePhysicsStreaming(false); }

// Yields tile coordinates counted across the whole grid, 0 to 319 for 20 patches of 16 tiles. The
// outputs are written only on success.
bool GameTerrain::WorldToTile(const Vector2& point, int& tx, int& ty) const {
  const float inv = 1.0f / cellSize;
  const float fx = std::floor((point.x - worldXForm.x) * inv);
  const float fy = std::floor((point.y - worldXForm.y) * inv);
  const float limit = static_cast<float>(dims.gridWidth * dims.patchSize);
  // Written as a negated conjunction because every comparison with NaN is false, so NaN ends up
  // rejected. It must precede the casts, which are undefined for values an int cannot hold.
  if (!(fx >= 0.0f && fx < limit && fy >= 0.0f && fy < limit)) return false;
  tx = static_cast<int>(fx);
  ty = static_cast<int>(fy);
  return true;
}

bool GameTerrain::WorldToPatch(const Vector2& point, int& col, int& row) const {
  // Same arithmetic as WorldToTile, with a whole patch as the unit.
  const float inv = 1.0f / (static_cast<float>(dims.patchSize) * cellSize);
  const float fx = std::floor((point.x - worldXForm.x) * inv);
  const float fy = std::floor((point.y - worldXForm.y) * inv);
  const float limit = static_cast<float>(dims.gridWidth);
  if (!(fx >= 0.0f && fx < limit && fy >= 0.0f && fy < limit)) return false;
  col = static_cast<int>(fx);
  row = static_cast<int>(fy);
  return true;
}

Vector2 GameTerrain::TileToWorld(int tx, int ty) const {
  return GetPosition() + Vector2(static_cast<float>(tx) * cellSize, static_cast<float>(ty) * cellSize);
}

GameTerrainPatch* GameTerrain::GetPatch(int col, int row) const {
  // Column and row are checked separately because a bad pair can still form a valid index: in a
  // 20-wide grid (20, 0) would give 20, which is patch (0, 1).
  if (col < 0 || row < 0 || col >= dims.gridWidth || row >= dims.gridWidth) return nullptr;
  return patches[static_cast<std::size_t>(PatchIndex(col, row))].get();
}

GameTerrainPatch* GameTerrain::GetPatchAtPos(const Vector2& point) const {
  int col, row;
  return WorldToPatch(point, col, row) ? GetPatch(col, row) : nullptr;
}

// Splits a global coordinate into patch and in-patch parts: with 16 tiles per patch, tx = 37 gives
// patch 2 and tile 5.
GameTerrainTile* GameTerrain::GetTileByCoords(int tx, int ty, int layer) const {
  const int p = dims.patchSize;
  GameTerrainPatch* patch = GetPatch(tx / p, ty / p);  // truncates toward zero
  if (!patch || layer < 0 || layer >= dims.layerCount) return nullptr;
  const int x = tx - p * (tx / p);
  const int y = ty - p * (ty / p);
  // Catches small negatives that the patch lookup lets through: tx = -3 divides to patch 0 and
  // leaves x = -3.
  if (x < 0 || x >= p || y < 0 || y >= p) return nullptr;
  return &patch->TileAt(x, y, layer);
}

GameTerrainTile* GameTerrain::GetTileAndCoords(const Vector2& point, int layer, int& tx,
                                               int& ty) const {
  int x, y;
  if (!WorldToTile(point, x, y)) return nullptr;
  GameTerrainTile* tile = GetTileByCoords(x, y, layer);
  // The caller's coordinates stay untouched when the point or the layer is out of range.
  if (tile) {
    tx = x;
    ty = y;
  }
  return tile;
}

GameTerrainTile* GameTerrain::GetTileAtPos(const Vector2& point, int layer) const {
  int tx, ty;
  return GetTileAndCoords(point, layer, tx, ty);
}

bool GameTerrain::IsInSecondRegion(const Vector2& point, int layer) const {
  int tx, ty;
  const GameTerrainTile* tile = GetTileAndCoords(point, layer, tx, ty);
  // The region test takes the point relative to the tile's lower-left corner, hence the
  // subtraction.
  return tile && tile->IsInSecondRegion(point - TileToWorld(tx, ty));
}

int GameTerrain::GetTileSetAtPos(const Vector2& point, int layer) const {
  int tx, ty;
  const GameTerrainTile* tile = GetTileAndCoords(point, layer, tx, ty);
  // A caller cannot tell this 0 from a tile whose set is 0.
  if (!tile) return 0;
  return tile->IsInSecondRegion(point - TileToWorld(tx, ty)) ? tile->set2 : tile->set1;
}

void GameTerrain::SetTileSetAtPos(const Vector2& point, int layer, int tileSet) {
  int tx, ty;
  GameTerrainTile* tile = GetTileAndCoords(point, layer, tx, ty);
  if (!tile) return;
  // Keeps the low byte only, so 256 is stored as 0. Just the tile changes here; the patch's dirty
  // flag and body are left as they are.
  const uint8_t value = static_cast<uint8_t>(tileSet);
  if (tile->IsInSecondRegion(point - TileToWorld(tx, ty)))
    tile->set2 = value;
  else
    tile->set1 = value;
}

// Searches every patch, not just the one under the point, so a record whose box reaches beyond its
// own patch is still found.
GameObjectStub* GameTerrain::PickStub(const Vector2& point) const {
  GameObjectStub* best = nullptr;
  float bestDistance = 0.0f;
  for (int col = 0; col < dims.gridWidth; ++col) {
    for (int row = 0; row < dims.gridWidth; ++row) {
      for (GameObjectStub& stub : GetPatch(col, row)->stubs) {
        if (!PointInOrientedBox(XForm2(stub.x, stub.y, stub.angle), {stub.sx, stub.sy}, point))
          continue;
        const float distance = StubBorderDistance(stub, point);
        // The <= lets a later record win a tie: border distances 3, 1, 1 select the third.
        if (!best || distance <= bestDistance) {
          best = &stub;
          bestDistance = distance;
        }
      }
    }
  }
  return best;
}

// Records are matched by address, not by content, so an identical copy does not count. After true
// the pointer is dangling.
bool GameTerrain::RemoveStubFromPatch(GameTerrainPatch& patch, const GameObjectStub* stub) {
  for (auto it = patch.stubs.begin(); it != patch.stubs.end(); ++it) {
    if (&*it == stub) {
      patch.stubs.erase(it);
      return true;
    }
  }
  return false;
}

// A linear scan over all records that compares addresses without reading through the given
// pointer.
GameTerrainPatch* GameTerrain::FindStubOwner(const GameObjectStub* stub) const {
  for (const auto& patch : patches)
    for (const GameObjectStub& s : patch->stubs)
      if (&s == stub) return patch.get();
  return nullptr;
}

GameObjectStub* GameTerrain::MoveStubToPatch(GameObjectStub* stub, GameTerrainPatch& to) {
  GameTerrainPatch* from = FindStubOwner(stub);
  if (!from) return nullptr;
  for (auto it = from->stubs.begin(); it != from->stubs.end(); ++it) {
    if (&*it == stub) {
      // Splicing relinks the node without copying it, so pointers to the record stay valid. It
      // lands at the end of the target list, which is its new place in file order.
      to.stubs.splice(to.stubs.end(), from->stubs, it);
      return stub;
    }
  }
  return nullptr;
}

void GameTerrain::Clear() {
  // Record lists are freed here: the editor must have committed its selection.
  assert(GetTerrainEditorHooks().SelectionIsEmpty() && "clearing under a live stub selection");
  for (auto& patch : patches) patch->Clear();
  // Both counters are reset together, after the records that carried the old handles are gone.
  nextObjectHandle = kClearNextHandle;
  GameObject::nextHandle = kClearNextHandle;
}

// Tiles and records are kept, so the patches can be built and spawned again later. Clearing the
// spawn flag makes the next SetObjectsSpawned(true) take effect.
void GameTerrain::DeactivateAllPatches() {
  for (auto& patch : patches) {
    if (patch->active) patch->DestroyBody();
    patch->objectsSpawned = false;
  }
}

GameRect MakeAABB(const Vector2& a, const Vector2& b) {
  // The corners may come in any order: (5, 1) and (2, 4) give {2, 1, 5, 4}. If one of two
  // coordinates is NaN, fmin and fmax return the other.
  return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
}
