// GameEditor: the level editor's state and per-step driver. The editor edits
// the running world in place: the tile words of the terrain's layers (the
// tile tool, editor_tiles.cpp) and the placed-object records of its patches
// (the stub tool, editor_stubs.cpp); it undoes by whole-world snapshots in a
// ring of 100 temporary world files (editor_undo.cpp) and draws the overlay
// of split lines, records, selection and grid.
//
// The state is one process-wide object, g_editor, installed as the terrain's
// editor hooks; it survives level resets and leaving the editor. Selected
// records stay owned by their patches' lists (whose nodes keep their
// addresses), the clipboards hold the editor's own copies. The dialog is
// reached only through the narrow EditorDialog interface.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "editor/editor_dialog.h"
#include "editor/editor_input.h"
#include "engine/core/game_object.h"
#include "engine/core/tarvik_math.h"
#include "engine/terrain/game_terrain.h"

// A rectangle of tile words lifted out of the terrain or copied from it:
// word of block tile (x, y) in stored layer i at y + height (x + width i),
// laid out like a patch. A block with no words does not exist.
struct TileBlock {
  int width = 0;
  int height = 0;
  int layerCount = 0;
  int firstLayer = 0;  // terrain layer of stored layer 0
  std::vector<GameTerrainTile> tiles;
  Vector2 position;  // world position of the lower-left corner

  bool Exists() const { return !tiles.empty(); }
  void Free();
  GameTerrainTile& At(int x, int y, int layer) {
    return tiles[static_cast<std::size_t>(y + height * (x + width * layer))];
  }
};

// Console variables of the editor.
extern int g_editorTerrainRenderWindowSize;  // "editorTerrainRenderWindowSize", 0
extern bool g_showGrid;                      // "showGrid", 1
extern Color g_gridPatchColor;               // "gridPatchColor", (1, 1, 1, 0.5)
extern Color g_gridColor;                    // "gridColor", (1, 1, 1, 0.25)
extern bool g_stubCameraTest;                // "stubCameraTest", 0
extern bool g_blockEdit;                     // "blockEdit", 0
extern bool g_enableCrossLayerPaste;         // "enableCrossLayerPaste", 1
extern bool g_pasteToCorner;                 // "pasteToCorner", 0
extern float g_minStubSize;                  // "minStubSize", 1
extern bool g_editorSnapToGrid;              // "editorSnapToGrid", 1
extern float g_editorSnapToGridSize;         // "editorSnapToGridSize", 0.25 (tiles)
extern int g_editorSnapToGridAngle;          // "editorSnapToGridAngle", 32

// Cells of an atlas texture. No atlas textures exist, so the atlas keys
// always set the cell to 0.
inline constexpr int kAtlasCellCount = 0;
// Undo slots "temp/terrain_0.2dt" .. "temp/terrain_99.2dt".
inline constexpr int kUndoSlotCount = 100;

// Palette sizes: entries a row, as the dialog draws and picks them and the
// tools step through them; rows enough for every tile set and listed type.
inline constexpr int kTilePaletteColumns = 16;
inline constexpr int kObjectPaletteColumns = 8;
int TilePaletteRows();
int ObjectPaletteRows();
// The type table has a record for the id: 0 (the invalid type) or a listed
// id whose record carries it. Any other id is drawn without a picture.
bool TypeTableHasEntry(int type);

// Round half up: the nearest whole number, halves going up.
inline float RoundHalfUp(float v) { return std::floor(v + 0.5f); }
// The nearest multiple of the step (halves going up): the editor's snap.
inline float SnapValue(float v, float step) { return RoundHalfUp(v / step) * step; }

// The whole grid of patches as a window.
inline TerrainEditorHooks::PatchWindow WholeGrid(const GameTerrain& terrain) {
  const int gw = terrain.GetDims().gridWidth;
  return {0, 0, gw - 1, gw - 1};
}
// Calls visit(patch) for every patch of the window, column by column, each
// column's rows upward; downward when asked (the order a rectangle selection
// lists its records in).
template <class Visit>
void ForEachPatch(const GameTerrain& terrain, const TerrainEditorHooks::PatchWindow& window, Visit&& visit,
                  bool rowsDownward = false) {
  for (int c = window.firstColumn; c <= window.lastColumn; ++c) {
    for (int k = window.firstRow; k <= window.lastRow; ++k) {
      const int r = rowsDownward ? window.lastRow - (k - window.firstRow) : k;
      if (GameTerrainPatch* patch = terrain.GetPatch(c, r)) visit(*patch);
    }
  }
}

class GameEditor : public TerrainEditorHooks {
 public:
  GameEditor();
  ~GameEditor() override;
  GameEditor(const GameEditor&) = delete;
  GameEditor& operator=(const GameEditor&) = delete;

  // Installs the editor as the terrain's editor hooks and the records'
  // default preview; Destroy frees the blocks and lists and uninstalls.
  void Init();
  void Destroy();
  // Program exit: in the editor cancels the rectangle, commits the
  // selection and auto-saves (when on). While the last auto-save failed the
  // save is tried again: in the editor with the world in memory, in play
  // with the world as the editor left it (its undo slot; the world in
  // memory is the played one), never with the played world. When that save
  // fails the newest slot is kept out of the ring (KeepNewestSlot) and named
  // on stderr. The undo files are deleted unless the kept world could not be
  // moved out of them; Destroy.
  void Shutdown(bool inEditor);
  // Start-up: a yellow line in the message window for each world kept by a
  // session that could not save it; said at every start until the line was
  // on screen.
  void AnnounceKeptWorlds();
  // The result of the reset's auto-save when leaving the editor. A failed
  // one checkpoints the world as the editor left it; while the last one
  // failed, resets put that world back instead of reloading the file (with
  // a red line), or keep the world when no slot holds it. An explicit save
  // or load ends that.
  void NoteAutoSave(bool saved);
  bool MayReloadWorld();

  // The dialog the tools ask (null: a built-in one with no controls).
  void SetDialog(EditorDialog* dialog);
  EditorDialog& Dialog();

  // One fixed step in editor mode: reads the input manager and the camera.
  void Update();
  // The same from a prepared input frame.
  void Update(const EditorInput& input);
  // The world overlay, once per frame in editor mode (world space).
  void Render();

  // ---- state, selection, layers ----
  // Below the layer count: that tile layer; otherwise the object-stub layer.
  void SetLayer(int index);
  bool HasSelection() const { return !selection.empty() || floatingBlock.Exists(); }
  bool HasSingleSelection() const { return selection.size() == 1 && !floatingBlock.Exists(); }
  // The one selected record on a single selection, else null.
  GameObjectStub* GetSelectedStubType() const;
  // The type record of currentObjectType (the registry's lookup: an id
  // without a record shows as the invalid type).
  const ObjectTypeInfo& GetCurrentTypeInfo() const;

  // ---- saving and loading (Ctrl+S, Ctrl+L, the dialog's prompts) ----
  // Commits a floating block, saves to "terrainFilename", checkpoints; the
  // cyan lines only when the save succeeded.
  void SaveWorld() { SaveWorldAs(g_terrainFilename); }
  // The same to another name, which becomes "terrainFilename" only when
  // the save succeeded.
  void SaveWorldAs(const std::string& path);
  // Commits, checkpoints the edits, loads "terrainFilename", checkpoints.
  // Refused (false, with a red line, the world and the ring unchanged) when
  // the file is there but is no complete world file, or when the edits could
  // not be checkpointed. Clear likewise.
  bool LoadWorld();
  // Commits, clears the world, checkpoints (the edits stay undoable).
  bool ClearWorld() override;
  bool IsOverSelection(const Vector2& point) const;
  void CommitSelection() override;
  void CancelRectangleSelection() override { rectangleSelecting = false; }
  bool HasFloatingBlock() override { return floatingBlock.Exists(); }
  bool SelectionIsEmpty() override { return selection.empty(); }
  PatchWindow GetRenderWindow(int column, int row) override;
  int EditedTileLayer() override;
  bool IsEditingObjectsOfType(int typeId) override;

  // ---- undo ring ----
  void SaveUndoCheckpoint(bool onlyIfChanged) override;
  void Undo();
  void Redo();
  // Removes the ring's own files in "temp/" (files and links): the slots'
  // names "terrain_K.2dt" (K 0..99), their spare names and the temporary
  // files of their writes. Never a world file of the user's, whatever its
  // name.
  void DeleteUndoFiles();
  // The slot's own name, "temp/terrain_K.2dt".
  static std::string UndoSlotPath(int slot);
  // The file that holds the slot: its own name, or a spare one while that
  // name is a world file of the user's.
  std::string SlotFile(int slot) const;
  // "terrainFilename", or a file the editor saved the world to or loaded it
  // from: the ring never writes over it or deletes it.
  bool IsUserWorld(const std::string& path) const;
  // The path becomes a world file of the user's: a slot stored there is
  // moved to a spare name (copied, when the file stays as it is).
  void NoteUserWorld(const std::string& path, bool fileStays);
  // Moves the newest slot to a name of its own, "STEM.kept-N.2dt" with the
  // first free N: beside the world file, else in the working folder, else
  // "temp/kept_STEM.kept-N.2dt". No later session overwrites or deletes it,
  // and the next start names it. The path, or "" when no slot could move.
  std::string KeepNewestSlot(const std::string& worldFile);
  // After a refused auto-save: a checkpoint, so that slot C - 1 holds the
  // world exactly as the auto-save would have written it.
  void StoreUnsavedWorld();
  // Loads that slot back over a played world; false (the world as it is)
  // when no slot holds the present or it cannot be loaded.
  bool RestoreUnsavedWorld();

  // ---- tile tool ----
  void UpdateTileTool(bool active);
  void StepTileSet(bool forward);
  // One cell up or down, wrapping within kAtlasCellCount; 0 while it is 0.
  void StepAtlasCell(bool up);
  void PaintSegment(const Vector2& from, const Vector2& to, int tileSet);
  void PaintSegmentInPatch(GameTerrainPatch& patch, const Vector2& from, const Vector2& to, int tileSet);
  void FloodFill();
  void EraseFill();
  void FloodFillPatch(GameTerrainPatch& patch, const Vector2& point, int tileSet);
  void FloodFillTile(GameTerrainPatch& patch, int x, int y, int newSet, int oldSet, int region);
  // `from` is the word of (x, y) before the fill rewrote it.
  void FloodFillNeighbour(GameTerrainPatch& patch, int x, int y, const GameTerrainTile& from, int side, int newSet,
                          int oldSet, int region);
  // Lifts the tiles under the rectangle (normalised and widened to whole
  // tiles in place) into a new floating block.
  void CopyTilesToFloatingBlock(GameRect& rect, bool allLayers);
  void CommitFloatingBlock();
  void DiscardFloatingBlock();
  void CopyFloatingBlock();
  void PasteFloatingBlock(const Vector2& offset);
  Vector2 GetPastePosition(const Vector2& point) const;
  Vector2 GetFloatingBlockSnapOffset() const;
  GameRect GetFloatingBlockRect() const;
  bool IsInFloatingBlock(const Vector2& point) const;
  GameTerrainTile* GetFloatingBlockTile(int x, int y, int layer);
  void RenderFloatingBlock();
  void FreeTileBlocks();

  // ---- stub tool ----
  void UpdateStubTool(bool active);
  // The attribute box's typed text into the single selected record.
  void StoreTypedAttributeText();
  // The box lost the focus: its text stored, and one checkpoint when the
  // world changed since the last (a gesture that ended while the box had the
  // focus already took the edit's).
  void EndAttributeEdit();
  void StepObjectType(bool forward);
  void DragSelectedStubs(GameObjectStub* stub);
  // The snap of a record whose drag ended (the parts still dragged are
  // kept); the record, which may have changed patch.
  GameObjectStub* SnapStub(GameObjectStub* stub, bool moved, bool resized, bool rotated);
  // The world changed when a record's place, size or angle did.
  void MarkChangedStub(const GameObjectStub& before, const GameObjectStub& after);
  GameObjectStub* MoveStubToPatch(const Vector2& offset, GameObjectStub* stub);
  void PlaceStub();
  void SelectStubsInRect(const GameRect& rect);
  void DeleteUnselectedStubsInRect(const GameRect& rect);
  void DeleteSelectedStubs();
  // Unlinks the list node that holds the record and deletes it.
  void RemoveStubFromPatch(GameTerrainPatch& patch, const GameObjectStub* stub);
  void SelectStubAt(const Vector2& point);
  bool IsStubSelected(const GameObjectStub* stub) const;
  void SelectStub(GameObjectStub* stub);
  void DeselectStub(const GameObjectStub* stub);
  void CopySelectedStubs();
  void PasteStubs(const Vector2& offset);
  Vector2 GetClipboardCentre(const Vector2& point) const;
  static GameRect NormalizeRect(const Vector2& a, const Vector2& b);
  void RenderStubSelection();

  // ---- drawing ----
  void RenderPatchSplitLines(GameTerrainPatch& patch);
  void RenderPatchStubs(GameTerrainPatch& patch);
  void RenderGrid();

  // ---- state (the names of the editor's data model) ----
  int currentTileSet = 0;
  Vector2 lineAnchor;
  int currentLayer = 0;
  int currentAtlasCell = 0;
  TileBlock floatingBlock;
  TileBlock tileClipboard;
  bool tilePalettePicking = false;
  std::vector<GameObjectStub*> selection;  // selection order; records owned by patches
  std::vector<GameObjectStub> stubClipboard;
  int currentObjectType = 1;
  bool objectPalettePicking = false;
  Vector2 selectionStart;
  Vector2 selectionEnd;
  bool tileMode = true;
  bool rectangleSelecting = false;
  bool dirty = false;
  int undoOldest = 0;
  int undoNewest = 0;
  int undoCurrent = 0;
  // Records lifted or pasted together with the floating block: a commit
  // never deletes them as records the block lands on.
  std::vector<const GameObjectStub*> carried;
  // The last checkpoint failed: the present world is only in memory, slot
  // C - 1 holds the state before it.
  bool presentUnstored = false;
  // The first checkpoint of the process has been attempted (a failed one is
  // not retried every step).
  bool ringStarted = false;
  // The input of the current (or last) step.
  EditorInput input;
  bool keysAreText = false;
  // Slots stored under a spare name ("": the slot's own name).
  std::string slotFiles[kUndoSlotCount];
  // Files the editor saved the world to or loaded it from.
  std::vector<std::string> userWorlds;
  // Kept worlds named in the message window by this process.
  std::vector<std::string> announcedKept;

 private:
  // Keys are the attribute box's text in this step: the box has the focus.
  bool KeysAreText() const { return keysAreText; }
  void TakeKeysFromTheBox();
  bool PickingFlag() const { return tileMode ? tilePalettePicking : objectPalettePicking; }
  void TakeSingleSelectionType();
  void RefreshAttributeBox();
  void UpdateRectangle();
  // A button gesture ended in this step and takes its only-if-changed
  // checkpoint: a left gesture with Tab held only when it edited before Tab
  // came.
  bool ButtonGestureEnded() const;
  // Ctrl+Z, else Ctrl+Y, triggered in this step.
  void UndoAndRedo();
  // The rectangle from its start to the cursor lifts the tiles and selects the records.
  void FinishRectangle();
  void UpdateClipboard();
  void UpdateRightClicks();
  void UpdateLayersAndPlayer();
  // The end of M's move: its checkpoint, then the player snapped.
  void EndPlayerMove(GameObject* player);
  void UndoLoad(int slot);
  // A name of the ring's own for the slot that is no world of the user's.
  std::string SpareSlotName(int slot) const;
  // Checkpoints the edits; when that fails, a red line says the world was
  // not `replacement` ("loaded", "cleared") and the answer is false.
  bool EditsStoredBefore(const char* replacement);
  void Forget(const GameObjectStub* stub);
  // Snap step s = "editorSnapToGridSize" x T, when it is usable (> 0, finite).
  static bool PositionSnapStep(float& step);
  static bool AngleSnapStep(float& step);
  Vector2 SnapToTileGrid(const Vector2& position) const;

  // Palettes, shared by both tools. The keys: A and D step one entry back
  // and forward (the tool's own step), W and S one row up and down in the
  // same column, wrapping once within rows x columns.
  void StepPaletteByKeys(void (GameEditor::*stepOne)(bool), int& entry, int rows, int columns);
  // One entry forward or back within count entries, wrapping at both ends.
  static void StepPaletteEntry(int& entry, bool forward, int count);
  // A pick ends when the left button is released, or Tab or the right button
  // joins it.
  void EndPalettePickOnRelease(bool& picking) const;
  // The left button alone is held or was pressed in this step, outside a
  // rectangle selection.
  bool PalettePickAllowed() const;
  // A cell under the cursor (-1: off the palette) holds the pick, so the
  // press belongs to the palette; its entry becomes current when it is at
  // most `highest`.
  static void TakePalettePick(int pick, int highest, int& current, bool& picking);

  // The tile tool's steps, in this order.
  void DeleteOrFillByKeys();
  void PickTilePaletteOrEyedropper();
  void TakeTileUnderCursor();
  void PaintTilesUnderCursor();
  void PreviewSplitUnderCursor();
  void DragOrSnapFloatingBlock();
  // The block, and the records it carries, onto the tile grid.
  void SnapFloatingBlock();

  // The selection as it was when a walk over it began (moves reorder it).
  std::vector<GameObjectStub*> walkOrder;
  // The editor saw M down since its last release; where it last put the player.
  bool movingPlayer = false;
  // The editor saw the left (without Tab) or the right button held at the
  // end of its last step: a gesture is open until a step finds both up.
  bool buttonGestureOpen = false;
  // The open gesture changed the world while its left button (without Tab)
  // or its right button was down.
  bool gestureEdited = false;
  // The left press that cancelled a rectangle is still held: until its
  // release the tools see the left button up.
  bool leftPressSpent = false;
  Vector2 playerPlace;
  bool unsavedEdits = false;
  EditorDialog* dialog = nullptr;
  NoDialog noDialog;
  bool installed = false;
};

// The program's one editor.
extern GameEditor g_editor;
