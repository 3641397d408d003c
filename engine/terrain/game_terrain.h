#pragma once
// GameTerrain: the tiled world. One game object owning a square grid of
// patches (GameTerrainPatch), each with the tile words of every layer for a
// square block of tiles and the placed-object records lying in it; also the
// world's next free object handle, the start position of play and the set of
// objects removed for good.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/tarvik_math.h"
#include "engine/terrain/placed_objects.h"
#include "engine/terrain/terrain_tile.h"
#include "engine/terrain/world_file_codec.h"

class GameTerrain;
class GameTerrainPatch;
struct ContactPoint;
class b2Fixture;
namespace platform {
struct FileSyscalls;
}

// ---- hooks into the editor and the game (no-ops until their owners install them) ----

class TerrainEditorHooks {
 public:
  virtual ~TerrainEditorHooks() = default;
  virtual void CancelRectangleSelection() {}
  // Places a floating tile block and empties the stub selection, so that no
  // pointer into the record lists dangles when they are freed.
  virtual void CommitSelection() {}
  // The undo ring's checkpoint (writes the current slot and advances).
  virtual void SaveUndoCheckpoint(bool onlyWhenDirty) {}
  // Clears the world, unless the edits it would drop cannot be stored
  // first (the editor's undo ring); true when it cleared.
  virtual bool ClearWorld();
  virtual bool HasFloatingBlock() { return false; }
  virtual bool SelectionIsEmpty() { return true; }
  // The patch range the editor draws around a patch (bounds included).
  struct PatchWindow {
    int firstColumn = 0, firstRow = 0, lastColumn = -1, lastRow = -1;
  };
  // Without an editor: the whole grid.
  virtual PatchWindow GetRenderWindow(int column, int row);
  // The tile layer being edited, or -1 while no tile layer is (the terrain
  // renderer draws the other layers at half alpha).
  virtual int EditedTileLayer() { return -1; }
  // True while placed-object records of this type are being edited (a light
  // record then shows its reach and cone).
  virtual bool IsEditingObjectsOfType(int typeId) { return false; }
};

class TerrainGameHooks {
 public:
  virtual ~TerrainGameHooks() = default;
  // The player's world position, when a player exists.
  virtual std::optional<Vector2> PlayerPosition() { return std::nullopt; }
};

// The render cache of dug patches. Digging runs during the fixed step, so
// the sink only rebuilds CPU-side data; the renderer uploads at its next draw.
class TerrainCacheSink {
 public:
  virtual ~TerrainCacheSink() = default;
  virtual void RebuildPatchCache(GameTerrainPatch& patch) {}
};

// The drawing object of one terrain layer, made by the terrain renderer
// (which joins it to the object group). Without a renderer: none.
class TerrainLayerRenderFactory {
 public:
  virtual ~TerrainLayerRenderFactory() = default;
  virtual GameObject* CreateLayerRender(int layer, int depth) { return nullptr; }
};

// Where the terrain's messages go: red lines of the message window, white
// lines of the message window, and the console log.
class TerrainMessageSink {
 public:
  virtual ~TerrainMessageSink() = default;
  virtual void PrintError(const std::string& text);
  virtual void PrintInfo(const std::string& text);
  virtual void ConsoleLine(const std::string& text);
};

// Setters never leave a null: passing null restores the built-in no-op.
void SetTerrainEditorHooks(TerrainEditorHooks* hooks);
void SetTerrainGameHooks(TerrainGameHooks* hooks);
void SetTerrainMessageSink(TerrainMessageSink* sink);
void SetTerrainCacheSink(TerrainCacheSink* sink);
void SetTerrainLayerRenderFactory(TerrainLayerRenderFactory* factory);
TerrainEditorHooks& GetTerrainEditorHooks();
TerrainGameHooks& GetTerrainGameHooks();
TerrainMessageSink& GetTerrainMessageSink();
TerrainCacheSink& GetTerrainCacheSink();
TerrainLayerRenderFactory& GetTerrainLayerRenderFactory();

// ---- file operations ----

enum class TerrainLoadOutcome {
  Clean,     // read completely (findings that change nothing are allowed)
  Missing,   // no local file
  Rejected,  // unreadable, or refused by its header
  Damaged,   // accepted but truncated or partly invalid
};
enum class TerrainLoadSource { File, BuiltIn, Clear };
struct TerrainLoadResult {
  TerrainLoadOutcome outcome = TerrainLoadOutcome::Missing;
  TerrainLoadSource source = TerrainLoadSource::Clear;
};

enum class SaveKind {
  Explicit,  // the user asked: durable, clears the auto-save guard
  Auto,      // leaving the editor, shutdown: durable, guarded, never over a read-only file
  Snapshot,  // undo ring slot: not synced; a link at the target is replaced
};

// ---- patches ----

class GameTerrainPatch : public GameObject {
 public:
  // Built at its lower-left corner; never joins the object group.
  GameTerrainPatch(const Vector2& position, int patchSize, int layerCount);
  ~GameTerrainPatch() override;

  int GetPatchSize() const { return patchSize; }
  int GetLayerCount() const { return layerCount; }
  // Word index of in-patch tile (x, y) on a layer: y + P (x + P layer).
  int TileIndex(int x, int y, int layer) const { return y + patchSize * (x + patchSize * layer); }
  GameTerrainTile& TileAt(int x, int y, int layer) { return tiles[TileIndex(x, y, layer)]; }
  const GameTerrainTile& TileAt(int x, int y, int layer) const { return tiles[TileIndex(x, y, layer)]; }
  std::vector<GameTerrainTile>& GetTiles() { return tiles; }
  const std::vector<GameTerrainTile>& GetTiles() const { return tiles; }

  // The tile under a world point: in-patch coordinates floor((p - corner) / T);
  // null outside 0..P-1 (NaN and infinities included).
  GameTerrainTile* GetTileAtPos(const Vector2& point, int layer, int* outX = nullptr,
                                int* outY = nullptr);

  // Destroys the body, clears the flags, zeroes the tiles, frees the records.
  void Clear();
  void ClearTiles();
  // Clear without zeroing the tiles, for a load that writes every tile.
  void ClearAllButTiles();
  void DestroyBody();

  // Spawns the records and calls the tile-set spawn callbacks when the flag
  // changes to true.
  void SetObjectsSpawned(bool spawned);

  // Clears dirty and builds the patch's static body from its layer-0 tiles
  // (the terrain is the body's owner; the caller sets active). Without a
  // terrain argument g_terrain is used; nothing without one or without physics.
  void BuildPhysics();
  void BuildPhysics(GameTerrain& terrain);

  StubList stubs;  // file order, new records appended
  bool active = false;
  bool objectsSpawned = false;
  bool dirty = false;

 private:
  int patchSize;
  int layerCount;
  std::vector<GameTerrainTile> tiles;
};

struct TileSetInfo;
// Calls the spawn callback of every region of the patch whose tile set has
// one (column outer, row, layer inner; region 2 only when split).
void SpawnTileCallbacks(const GameTerrainPatch& patch, const TileSetInfo* table, float tileSize);

// ---- the terrain ----

class GameTerrain : public GameObject {
 public:
  // World geometry settings, set by the game control before the first
  // terrain is made. A terrain keeps the dimensions it was built with.
  static int gridWidth;               // patches per side (20 until the game sets 32)
  static int patchSize;               // tiles per side of a patch
  static int layerCount;              // 0 foreground, 1 background
  static float tileSize;              // world units per tile side
  static float halfTileDiagonal;      // tileSize / sqrt(2)
  static int physicsStreamingRadius;  // in patches
  static int renderCacheRadius;       // in patches
  static constexpr int kFileVersion = 11;
  static constexpr int kClearNextHandle = 10000;

  // Builds the split tables for the current tile size (idempotent).
  static void InitSplitTables();
  static WorldDims CurrentDims() { return {gridWidth, patchSize, layerCount}; }

  // Builds the grid at 'position' (the world's lower-left corner) with the
  // current settings, joins the object group (unless told not to), sets the
  // handle counter to 10000 and becomes g_terrain when none exists.
  explicit GameTerrain(const Vector2& position, bool joinGroup = true);
  ~GameTerrain() override;

  void Update() override;
  void Render() override {}
  void RenderPass2() override {}
  bool IsStreamingExempt() const override { return true; }
  bool ShouldDestroyOnReset() const override { return false; }

  const WorldDims& GetDims() const { return dims; }
  Vector2 GetPosition() const { return worldXForm.GetPosition(); }
  float GetWorldSize() const { return static_cast<float>(dims.gridWidth * dims.patchSize) * cellSize; }

  // ---- lookups (null or 0 outside the grid; NaN and infinities are outside) ----
  // Patch index col + row W.
  int PatchIndex(int col, int row) const { return col + row * dims.gridWidth; }
  bool WorldToTile(const Vector2& point, int& tx, int& ty) const;
  bool WorldToPatch(const Vector2& point, int& col, int& row) const;
  Vector2 TileToWorld(int tx, int ty) const;
  GameTerrainPatch* GetPatch(int col, int row) const;
  GameTerrainPatch* GetPatchAtPos(const Vector2& point) const;
  GameTerrainTile* GetTileByCoords(int tx, int ty, int layer) const;
  GameTerrainTile* GetTileAndCoords(const Vector2& point, int layer, int& tx, int& ty) const;
  GameTerrainTile* GetTileAtPos(const Vector2& point, int layer) const;
  bool IsInSecondRegion(const Vector2& point, int layer) const;
  int GetTileSetAtPos(const Vector2& point, int layer) const;
  void SetTileSetAtPos(const Vector2& point, int layer, int tileSet);

  // ---- digging (terrain_dig.cpp) ----
  // Casts a ray of 'reach' both ways along 'direction' through 'point'
  // (ignoring ignoredObject); where it enters static, weak layer-0 material
  // of the required kind (0: any), clears the region hit (clearRegion) or
  // cuts a notch, then marks the patch dirty and renews its render cache.
  void Dig(const Vector2& point, const Vector2& direction, GameObject* ignoredObject,
           int requiredKind, bool clearRegion, float reach);
  // The tile set just beyond a contact point inside the other shape of the
  // record (0.05 past the point along the normal into it): contact points
  // lie in the gap on the open side, so sampling them directly reads air.
  int GetTileSetBeyondContact(const ContactPoint& contact, const b2Fixture* ownShape,
                              int layer = 0) const;

  // ---- records ----
  // The record strictly inside whose box the point lies, nearest border
  // first; ties go to the later record visited. Null when none.
  GameObjectStub* PickStub(const Vector2& point) const;
  // Unlinks the record at this address; false when it is not in that patch.
  static bool RemoveStubFromPatch(GameTerrainPatch& patch, const GameObjectStub* stub);
  // The patch whose list holds the record at this address, or null.
  GameTerrainPatch* FindStubOwner(const GameObjectStub* stub) const;
  // Moves a record into another patch keeping its address.
  GameObjectStub* MoveStubToPatch(GameObjectStub* stub, GameTerrainPatch& to);

  // ---- state ----
  // Every patch: body destroyed, flags cleared, tiles zeroed, records freed;
  // then the next handle and the global counter become 10000. The start
  // position and the removed set stay.
  void Clear();
  void DeactivateAllPatches();

  // ---- physics streaming (terrain_physics.cpp) ----
  // Frees the bodies of patches the focus left and builds those around it;
  // the full rebuild skips the freeing and the "enablePhysicsStreaming" test.
  // The focus comes from the game control (unchanged without one).
  void UpdatePhysicsStreaming(bool fullRebuild);
  void UpdatePhysicsStreaming(bool fullRebuild, const Vector2& focus);
  // The world rectangle of the patches within the streaming radius of the
  // point's patch; not clamped to the grid.
  GameRect GetStreamingWindow(const Vector2& point) const;
  // Patch column and row of a point without clamping to the grid (the same
  // arithmetic as WorldToPatch; non-finite points land far outside).
  void WorldToPatchUnclamped(const Vector2& point, int& col, int& row) const;
  // Tile column and row of a point the same way (WorldToTile's arithmetic).
  void WorldToTileUnclamped(const Vector2& point, int& tx, int& ty) const;
  // Edge mode: the layer-0 tile whose split line continues the line of the
  // tile at global (tx, ty) beyond its B (respectively A) point, with its
  // global coordinates; null when there is none.
  GameTerrainTile* FindEdgeTileAtB(int tx, int ty, int* outX = nullptr, int* outY = nullptr) const;
  GameTerrainTile* FindEdgeTileAtA(int tx, int ty, int* outX = nullptr, int* outY = nullptr) const;
  void AddRemovedObject(int handle) { removedObjects.insert(handle); }
  bool IsRemoved(int handle) const { return removedObjects.count(handle) != 0; }

  // ---- world file ----
  // Loads the local file, falling back to the built-in world whatever the
  // file's name, else a clear terrain. Messages go to the red print. A
  // missing file other than the default name says so in one line: at every
  // explicit load (the editor's Load), at a reset's reload only when the
  // last load was not of this same missing file.
  TerrainLoadResult LoadFile(const std::string& path, bool explicitLoad = false);
  // Replaces the content from the built-in resource of that name (case
  // folded); clear when there is none. False when the terrain ends clear.
  bool LoadBuiltIn(const std::string& name);
  // The same; 'announced' adds a line when no resource exists, because a
  // message already promised the built-in world.
  bool LoadBuiltIn(const std::string& name, bool announced);
  // Undo and redo slots: loads only a complete, clean file; otherwise prints
  // a red line, leaves the world as it is and returns false.
  bool LoadSnapshot(const std::string& path);
  // Writes the world (start position := the player's, or (0, 0)) through a
  // temporary file and a rename. False, with a red line, on any failure;
  // an auto-save also refuses a read-only file.
  bool SaveFile(const std::string& path, SaveKind kind = SaveKind::Explicit);
  // The outcome of the last load of this terrain from a local path.
  std::optional<TerrainLoadOutcome> GetLastLoadOutcome(const std::string& path) const;

  Vector2 startPosition;
  Vector2 lastFocusPosition;
  int nextObjectHandle = kClearNextHandle;
  std::vector<GameObject*> layerRenderers;  // owned by the object group
  std::unordered_set<int> removedObjects;

  // Resource lookup used by LoadBuiltIn (tests inject a table).
  using ResourceFinder = std::span<const unsigned char> (*)(std::string_view name);
  static void SetResourceFinder(ResourceFinder finder);  // null: the built-in table
  // System calls of SaveFile (tests inject failures); null: the real ones.
  static void SetSaveSyscalls(const platform::FileSyscalls* calls) { s_saveSyscalls = calls; }
  static const platform::FileSyscalls* GetSaveSyscalls() { return s_saveSyscalls; }

  // The world as file bytes.
  std::vector<uint8_t> Encode() const;

 private:
  void RememberLoad(const std::string& path, TerrainLoadOutcome outcome);
  // Clear, then move the decoded patches in; sets the handle counter.
  void ApplyDecoded(WorldData& world);
  // Patch storage LoadSnapshot decodes into, kept between loads.
  WorldData snapshotScratch;
  // Decodes straight into the patches. Once the header is accepted: each
  // patch cleared as the decode reaches it (which writes every tile), then
  // the header's start position and handle counter. A refused header leaves
  // the terrain as it is.
  WorldDecodeResult DecodeIntoPatches(std::span<const uint8_t> bytes);

  static const platform::FileSyscalls* s_saveSyscalls;

  WorldDims dims;
  float cellSize;  // tile size at construction
  std::vector<std::unique_ptr<GameTerrainPatch>> patches;
  std::string guardPath;  // canonical path of the last local load
  TerrainLoadOutcome guardOutcome = TerrainLoadOutcome::Missing;
};

// The built-in world's resource, and the world file's default name.
inline constexpr const char* kBuiltInWorldName = "terrain.2dt";

// Console variables of the terrain.
extern std::string g_terrainFilename;  // "terrainFilename", kBuiltInWorldName
extern bool g_enablePhysicsStreaming;  // "enablePhysicsStreaming", 1
extern bool g_terrainPolyPhysics;      // "terrainPolyPhysics", 1

// Replaces tile set 'from' by 'to' (as a byte) in both regions of every
// tile word; returns the number of words changed.
int ReplaceTileSets(GameTerrain& terrain, int from, int to);

// The one terrain, or null before the first reset.
extern GameTerrain* g_terrain;

// Rectangle {min, max} spanned by two corner points.
GameRect MakeAABB(const Vector2& a, const Vector2& b);
