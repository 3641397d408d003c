// The editor's state, its per-step driver (pan, undo keys, toggles, save and
// load, the selection rectangle, cut/copy/paste, right clicks, the tools,
// layers and the player) and its world overlay (split lines, records,
// floating block, selection, rectangle, grid).
#include "editor/game_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/control/game_control_base.h"
#include "engine/core/console_variable.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_input.h"
#include "engine/core/game_message_window.h"
#include "engine/core/object_types.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/tile_sets.h"
#include "engine/terrain/world_file_codec.h"
#include "platform/file_io.h"
#include "platform/gfx/device.h"

constinit int g_editorTerrainRenderWindowSize = 0;
constinit bool g_showGrid = true;
constinit Color g_gridPatchColor(1.0f, 1.0f, 1.0f, 0.5f);
constinit Color g_gridColor(1.0f, 1.0f, 1.0f, 0.25f);
constinit bool g_stubCameraTest = false;

GameEditor g_editor;

namespace {
ConsoleVariable s_renderWindowVar("editorTerrainRenderWindowSize", g_editorTerrainRenderWindowSize);
ConsoleVariable s_showGridVar("showGrid", g_showGrid);
ConsoleVariable s_gridPatchColorVar("gridPatchColor", g_gridPatchColor);
ConsoleVariable s_gridColorVar("gridColor", g_gridColor);
ConsoleVariable s_stubCameraTestVar("stubCameraTest", g_stubCameraTest);

const Color kCyan(0.0f, 1.0f, 1.0f, 1.0f);

// Whether the editor's load may replace the world with the file. A file that
// is there but cannot be read or is not a complete world file is refused with
// a red line: loading it would put the built-in world, or the part of the
// file that could be read, in place of the edits. A missing file is loaded
// as the built-in world, the edits being checkpointed first.
bool MayLoadWorldFile(const std::string& path, const WorldDims& dims) {
  const platform::ReadFileResult read = platform::ReadWholeFile(path, kMaxWorldFileBytes);
  if (read.status == platform::ReadStatus::Missing) return true;
  std::string reason = read.error;
  if (read.status == platform::ReadStatus::Ok) {
    if (DecodeWorld(read.bytes, dims).status == WorldDecodeStatus::Clean) return true;
    reason = "not a complete world file";
  }
  GetTerrainMessageSink().PrintError("World not loaded from \"" + path + "\": " + reason + ".");
  return false;
}
// Zoomed out beyond this visible height the grid shows patch borders only.
constexpr float kGridFineZoomLimit = 600.0f;

void AddCyanLine(const std::string& text) { GameMessageWindow::GetInstance().AddLine(text, kCyan); }

bool OnScreen(const Vector2& point, float radius) {
  // Without a camera (tests) everything counts as on screen.
  return !g_camera || g_camera->IsOnScreen(point, radius);
}

uint32_t Argb(const Color& c) { return Color::ToDeviceColor(c); }

// While the editor draws its records, default previews go into one batch
// (a draw per texture and colour instead of one per record).
TerrainTileBatcher* s_previewBatch = nullptr;

// The default preview of a record: its type's icon as a quad at the record's
// place, half extents its size, in the type's colour with alpha scaled;
// skipped off screen.
void DrawDefaultStub(const GameObjectStub& stub, float alpha) {
  if (!g_render) return;
  const ObjectTypeInfo& info = stub.GetObjectTypeInfo();
  Color c = info.editorColor;
  c.a *= alpha;
  const XForm2 xf(stub.GetPosition(), stub.angle);
  const GameTextureID texture = static_cast<GameTextureID>(info.editorTexture);
  if (!s_previewBatch) {
    g_render->DrawQuad(xf, Vector2(stub.sx, stub.sy), c, texture, true);
    return;
  }
  if (c.a == 0.0f || !OnScreen(xf.GetPosition(), std::fabs(stub.sx) + std::fabs(stub.sy))) return;
  // The render core's unit quad, scaled, turned and moved as its sprite matrix does.
  static constexpr float kCorners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
  UnitVertex v[4];
  for (int k = 0; k < 4; ++k) {
    const Vector2 p = XForm2::TransformPoint(Vector2(kCorners[k][0] * stub.sx, kCorners[k][1] * stub.sy), xf);
    v[k] = UnitVertex{p.x, p.y, 0.0f, kCorners[k][2], kCorners[k][3]};
  }
  TileSetInfo key;
  key.texture = texture;
  std::vector<UnitVertex>& list = s_previewBatch->ListFor(key, c);
  list.insert(list.end(), {v[0], v[1], v[2], v[1], v[2], v[3]});
}
}  // namespace

int TilePaletteRows() {
  return static_cast<int>(std::ceil(static_cast<float>(tileSetCount) / kTilePaletteColumns));
}

int ObjectPaletteRows() {
  const int highest = ObjectTypeRegistry::Global().GetListedHighestTypeId();
  return static_cast<int>(std::ceil(static_cast<float>(highest + 1) / kObjectPaletteColumns));
}

int NoDialog::GetTilePaletteRows() { return TilePaletteRows(); }
int NoDialog::GetObjectPaletteRows() { return ObjectPaletteRows(); }

void TileBlock::Free() {
  tiles.clear();
  tiles.shrink_to_fit();
  width = height = layerCount = firstLayer = 0;
}

// ---------------------------------------------------------------- life

GameEditor::GameEditor() = default;

GameEditor::~GameEditor() {
  if (installed) Destroy();
}

void GameEditor::Init() {
  // A session's own: the worlds it saved or loaded and the kept ones it named.
  userWorlds.clear();
  announcedKept.clear();
  SetTerrainEditorHooks(this);
  SetDefaultStubDrawer(DrawDefaultStub);
  installed = true;
}

void GameEditor::Destroy() {
  selection.clear();
  carried.clear();
  stubClipboard.clear();
  FreeTileBlocks();
  if (installed && &GetTerrainEditorHooks() == this) {
    SetTerrainEditorHooks(nullptr);
    SetDefaultStubDrawer(nullptr);
  }
  installed = false;
}

void GameEditor::Shutdown(bool inEditor) {
  bool saved = true;
  if (inEditor) {
    CancelRectangleSelection();
    CommitSelection();
  }
  // After a refused auto-save the file is older than the edits, and the
  // save is tried once more. In play the world in memory is the played one
  // (digs, and the car's place would become the start): the world as the
  // editor left it is put back from its slot first, the car at its start.
  if (g_terrain && inEditor && (g_autoSaveTerrain || unsavedEdits)) {
    saved = g_terrain->SaveFile(g_terrainFilename, SaveKind::Auto);
  } else if (g_terrain && unsavedEdits) {
    saved = RestoreUnsavedWorld();
    if (saved) {
      if (GameObject* player = g_gameControl ? g_gameControl->GetPlayer() : nullptr) {
        player->SetPosWorld(g_terrain->startPosition);
      }
      saved = g_terrain->SaveFile(g_terrainFilename, SaveKind::Auto);
    }
  }
  // The ring stays only when a failed save's world could not be moved out of it.
  if (!saved) {
    // The ring is then the only copy of the edits: in the editor its newest
    // slot is made the world as the save would have written it; a played
    // world never goes into it. That slot is moved out of the ring, which
    // the next session overwrites and its clean exit deletes.
    if (inEditor) StoreUnsavedWorld();
    const std::string newest = SlotFile((undoCurrent + kUndoSlotCount - 1) % kUndoSlotCount);
    std::error_code ec;
    std::string place;
    if (undoCurrent == undoOldest || !std::filesystem::is_regular_file(newest, ec)) {
      std::fprintf(stderr, "The world was not saved, and no undo file could be written.\n");
    } else if (place = KeepNewestSlot(g_terrainFilename); place.empty()) {
      std::fprintf(stderr, "The world was not saved%s; the undo files are kept, the newest is \"%s\".\n",
                   presentUnstored ? " and its last edits could not be stored in the undo files" : "",
                   newest.c_str());
    } else {
      DeleteUndoFiles();
      // The edits after the kept state are only in memory (a full disk):
      // the ring's slots gone, there may be room for the world as it is,
      // which replaces the older state kept.
      if (presentUnstored && inEditor && g_terrain->SaveFile(place, SaveKind::Auto)) presentUnstored = false;
      std::fprintf(stderr, "The world was not saved to \"%s\"%s; %s kept in \"%s\".\n", g_terrainFilename.c_str(),
                   presentUnstored ? " and its last edits could not be stored in the undo files" : "",
                   presentUnstored ? "the world before them is" : "the edits are", place.c_str());
    }
  }
  if (saved) DeleteUndoFiles();
  Destroy();
}

void GameEditor::NoteAutoSave(bool saved) {
  unsavedEdits = !saved;
  if (!saved) StoreUnsavedWorld();
}

bool GameEditor::MayReloadWorld() {
  if (!unsavedEdits) return true;
  GetTerrainMessageSink().PrintError(
      "World not reloaded: the edits could not be saved to \"" + g_terrainFilename + "\".");
  // Play may have dug the world since the editor was left.
  RestoreUnsavedWorld();
  return false;
}

void GameEditor::SetDialog(EditorDialog* d) { dialog = d; }

EditorDialog& GameEditor::Dialog() { return dialog ? *dialog : noDialog; }

void GameEditor::TakeKeysFromTheBox() { keysAreText = Dialog().IsAttributeBoxFocused(); }

void GameEditor::RefreshAttributeBox() { Dialog().RefreshAttributeBox(); }

// ---------------------------------------------------------------- state

void GameEditor::SetLayer(int index) {
  const int layers = g_terrain ? g_terrain->GetDims().layerCount : GameTerrain::layerCount;
  if (index >= 0 && index < layers) {
    currentLayer = index;
    tileMode = true;
  } else {
    tileMode = false;
  }
}

GameObjectStub* GameEditor::GetSelectedStubType() const {
  return HasSingleSelection() ? selection.front() : nullptr;
}

bool GameEditor::IsOverSelection(const Vector2& point) const {
  if (g_terrain) {
    if (const GameObjectStub* stub = g_terrain->PickStub(point); stub && IsStubSelected(stub)) return true;
  }
  return IsInFloatingBlock(point);
}

void GameEditor::CommitSelection() {
  if (!selection.empty() && floatingBlock.Exists()) DeleteUnselectedStubsInRect(GetFloatingBlockRect());
  selection.clear();
  RefreshAttributeBox();
  CommitFloatingBlock();
}

TerrainEditorHooks::PatchWindow GameEditor::GetRenderWindow(int column, int row) {
  const int gw = g_terrain ? g_terrain->GetDims().gridWidth : GameTerrain::gridWidth;
  const int n = g_editorTerrainRenderWindowSize;
  if (n == 0) return {0, 0, gw - 1, gw - 1};
  if (n < 0 || gw <= 0) return {0, 0, -1, -1};
  auto clampIndex = [gw](long v) { return static_cast<int>(std::clamp<long>(v, 0, gw - 1)); };
  return {clampIndex(static_cast<long>(column) - n), clampIndex(static_cast<long>(row) - n),
          clampIndex(static_cast<long>(column) + n), clampIndex(static_cast<long>(row) + n)};
}

int GameEditor::EditedTileLayer() { return tileMode ? currentLayer : -1; }
bool GameEditor::IsEditingObjectsOfType(int typeId) { return !tileMode && currentObjectType == typeId; }

void GameEditor::TakeSingleSelectionType() {
  if (!HasSingleSelection()) return;
  currentObjectType = selection.front()->type;
  RefreshAttributeBox();
}

// ---------------------------------------------------------------- the step

void GameEditor::Update() {
  EditorInput frame;
  if (g_input) {
    for (int a = 0; a < EditorInput::kActionCount; ++a) {
      const GameInputAction& action = g_input->actions[a];
      frame.actions[a] = {action.held, action.pressed, action.released, action.pressed || action.repeat};
    }
    frame.mouseWorld = g_input->GetMouseWorldPosition();
    frame.mouseWorldDelta = g_input->GetMouseWorldDelta();
    frame.mouseWorldPrevious = frame.mouseWorld - frame.mouseWorldDelta;
    frame.cursor = g_input->cursor;
  }
  Update(frame);
}

bool GameEditor::ButtonGestureEnded() const {
  const EditorInput& in = input;
  // A left gesture with Tab is a pan; one that edited before Tab came is an edit.
  const bool left = !in.Held(EditorAction_Tab) || gestureEdited;
  // A gesture whose release the editor never saw (let go while a file prompt
  // was open, or dropped by the input manager at a focus loss) ends in the
  // first step that finds its buttons up.
  return (in.Released(EditorAction_Left) && left) || in.Released(EditorAction_Right) ||
         ((buttonGestureOpen || gestureEdited) && !in.Held(EditorAction_Left) && !in.Held(EditorAction_Right));
}

void GameEditor::Update(const EditorInput& frame) {
  input = frame;
  if (!g_terrain || Dialog().IsModal()) return;
  const EditorInput& in = input;
  TakeKeysFromTheBox();
  // Text typed since the last step belongs to the record it was typed for,
  // before a click or an undo of this step refreshes the box from another.
  StoreTypedAttributeText();

  // Pan: the world point under the cursor stays under it.
  const bool middlePan = in.Held(EditorAction_Middle);
  if (middlePan || (in.Held(EditorAction_Tab) && in.Held(EditorAction_Left))) {
    if (g_camera) {
      const XForm2 xf = g_camera->GetXFormLocal();
      g_camera->SetXFormLocal(XForm2(xf.GetPosition() - in.mouseWorldDelta, xf.angle));
    }
  }

  UndoAndRedo();

  // Toggles.
  if (!KeysAreText()) {
    if (in.Pressed(EditorAction_Grid)) g_showGrid = !g_showGrid;
    if (in.Pressed(EditorAction_BlockEdit)) g_blockEdit = !g_blockEdit;
  }

  // Save and load.
  if (in.Held(EditorAction_Ctrl)) {
    if (in.Pressed(EditorAction_Save)) {
      SaveWorld();
    } else if (in.Pressed(EditorAction_Load)) {
      LoadWorld();
    }
  }

  UpdateRectangle();
  // A left press spent on cancelling a rectangle paints, erases and picks
  // nothing: the tools see the button up until its release.
  if (leftPressSpent) {
    leftPressSpent = input.Held(EditorAction_Left);
    input.actions[EditorAction_Left] = {};
  }
  if (!KeysAreText()) UpdateClipboard();
  UpdateRightClicks();

  // Tools; the inactive one still moves and drops the selection it holds.
  if (tileMode) {
    UpdateTileTool(true);
    UpdateStubTool(false);
  } else {
    UpdateStubTool(true);
    UpdateTileTool(false);
  }

  // A left click outside the selection drops it.
  if (!PickingFlag() && in.Pressed(EditorAction_Left) && HasSelection() && !IsOverSelection(in.mouseWorld)) {
    CommitSelection();
    SaveUndoCheckpoint(true);
  }

  if (!KeysAreText()) UpdateLayersAndPlayer();

  // Checkpoints: the first step of the process, then gesture ends. A
  // stroke that turned into a Tab pan ends with its checkpoint too; a pan
  // alone writes none.
  const bool editing = (in.Held(EditorAction_Left) && !in.Held(EditorAction_Tab)) || in.Held(EditorAction_Right);
  if (editing && dirty) gestureEdited = true;
  const bool ended = ButtonGestureEnded();
  buttonGestureOpen = (in.Held(EditorAction_Left) && !in.Held(EditorAction_Tab)) || in.Held(EditorAction_Right);
  if (!in.Held(EditorAction_Left) && !in.Held(EditorAction_Right)) gestureEdited = false;
  if (!ringStarted) {
    ringStarted = true;
    SaveUndoCheckpoint(false);
    return;
  }
  if (ended) SaveUndoCheckpoint(true);
}

void GameEditor::UndoAndRedo() {
  const EditorInput& in = input;
  if (!in.Held(EditorAction_Ctrl)) return;
  if (in.Triggered(EditorAction_Undo)) {
    Undo();
  } else if (in.Triggered(EditorAction_Redo)) {
    Redo();
  }
}

void GameEditor::SaveWorldAs(const std::string& path) {
  if (!g_terrain) return;
  if (floatingBlock.Exists()) CommitSelection();
  NoteUserWorld(path, false);
  const bool saved = g_terrain->SaveFile(path, SaveKind::Explicit);
  if (saved) {
    unsavedEdits = false;
    g_terrainFilename = path;
  }
  SaveUndoCheckpoint(false);
  // A failed save has printed the terrain's red line; claiming success would hide it.
  if (saved) {
    AddCyanLine("Saved world file...");
    AddCyanLine(g_terrainFilename);
  }
}

bool GameEditor::EditsStoredBefore(const char* replacement) {
  SaveUndoCheckpoint(true);
  if (!presentUnstored) return true;
  // Replacing the world now would lose the edits: nothing else holds them.
  GetTerrainMessageSink().PrintError(std::string("World not ") + replacement +
                                     ": the edits could not be stored in the undo files.");
  return false;
}

bool GameEditor::ClearWorld() {
  if (!g_terrain) return false;
  CommitSelection();
  if (!EditsStoredBefore("cleared")) return false;
  g_terrain->Clear();
  dirty = true;
  SaveUndoCheckpoint(false);
  return true;
}

const ObjectTypeInfo& GameEditor::GetCurrentTypeInfo() const {
  return ObjectTypeRegistry::Global().Lookup(currentObjectType);
}

bool GameEditor::LoadWorld() {
  if (!g_terrain || !MayLoadWorldFile(g_terrainFilename, g_terrain->GetDims())) return false;
  // The load replaces the world: keep the edits reachable by undo. A
  // floating block is written back first, since no checkpoint is taken
  // while one exists.
  CancelRectangleSelection();
  CommitSelection();
  if (!EditsStoredBefore("loaded")) return false;
  g_terrain->LoadFile(g_terrainFilename);
  NoteUserWorld(g_terrainFilename, true);
  dirty = true;
  unsavedEdits = false;
  SaveUndoCheckpoint(false);
  AddCyanLine("Loaded world file...");
  AddCyanLine(g_terrainFilename);
  return true;
}

void GameEditor::UpdateRectangle() {
  const EditorInput& in = input;
  const Vector2 w = in.mouseWorld;
  // Its button went up unseen (over an open file prompt, or dropped at a
  // focus loss): nothing is selected.
  if (rectangleSelecting && !in.Held(EditorAction_Right) && !in.Released(EditorAction_Right)) {
    rectangleSelecting = false;
  }
  if (!rectangleSelecting && in.Pressed(EditorAction_Right) && !in.Held(EditorAction_Tab) &&
      !in.Held(EditorAction_Shift) && !in.Held(EditorAction_Ctrl)) {
    const int pick = tileMode ? Dialog().PickTilePalette() : Dialog().PickObjectPalette();
    if (pick < 0 && !IsOverSelection(w)) {
      CommitSelection();
      SaveUndoCheckpoint(true);
      rectangleSelecting = true;
      selectionStart = w;
    }
  }
  if (!rectangleSelecting) return;

  // Dragging and finishing run in the step of the start too.
  selectionEnd = w;
  if (in.Held(EditorAction_Left)) {
    rectangleSelecting = false;  // cancelled, nothing selected
    // A left press is spent on the cancel; a left button already held when
    // the right one went down is no cancel but the erase (left and right).
    leftPressSpent = in.Pressed(EditorAction_Left);
    return;
  }
  if (in.Held(EditorAction_Right) && !in.Held(EditorAction_Tab)) return;
  FinishRectangle();
}

void GameEditor::FinishRectangle() {
  const EditorInput& in = input;
  const Vector2 end = selectionEnd;
  rectangleSelecting = false;
  GameRect rect = NormalizeRect(selectionStart, selectionEnd);
  if (in.Held(EditorAction_Alt)) {
    if (tileMode) {
      CopyTilesToFloatingBlock(rect, false);
    } else {
      SelectStubsInRect(rect);
    }
  } else {
    CopyTilesToFloatingBlock(rect, true);
    SelectStubsInRect(rect);
    if (floatingBlock.Exists()) carried.assign(selection.begin(), selection.end());
  }
  // A right click without dragging on a record selects it.
  if (!HasSelection() && !tileMode) {
    const GameObjectStub* under = g_terrain->PickStub(end);
    if (under && under == g_terrain->PickStub(selectionStart)) SelectStubAt(end);
  }
}

void GameEditor::UpdateClipboard() {
  const EditorInput& in = input;
  const Vector2 w = in.mouseWorld;
  const bool ctrl = in.Held(EditorAction_Ctrl);
  const bool shift = in.Held(EditorAction_Shift);
  const bool paste = ctrl && in.Pressed(EditorAction_Paste);
  if (in.Pressed(EditorAction_Delete) || (HasSelection() && ctrl && in.Pressed(EditorAction_Cut))) {
    CopySelectedStubs();
    DeleteSelectedStubs();
    CopyFloatingBlock();
    DiscardFloatingBlock();
    SaveUndoCheckpoint(false);
  } else if (ctrl && in.Pressed(EditorAction_Copy)) {
    int col, row;
    if (shift && g_terrain->WorldToPatch(w, col, row)) {
      const int p = g_terrain->GetDims().patchSize;
      GameRect rect = NormalizeRect(g_terrain->TileToWorld(col * p, row * p),
                                    g_terrain->TileToWorld(col * p + p - 1, row * p + p - 1));
      CopyTilesToFloatingBlock(rect, true);
      SelectStubsInRect(rect);
      if (floatingBlock.Exists()) carried.assign(selection.begin(), selection.end());
    }
    if (HasSelection()) {
      CopySelectedStubs();
      CopyFloatingBlock();
    }
  } else if (paste || in.Pressed(EditorAction_Insert)) {
    if (shift) {
      const GameTerrainPatch* patch = g_terrain->GetPatchAtPos(w);
      if (!HasSelection() || !patch) return;
      const float half = static_cast<float>(patch->GetPatchSize()) * GameTerrain::tileSize * 0.5f;
      const Vector2 centre = patch->GetXFormWorld().GetPosition() + Vector2(half, half);
      const bool tiles = tileClipboard.Exists();
      const Vector2 offset = tiles ? GetPastePosition(centre) : GetClipboardCentre(centre);
      PasteStubs(offset);
      if (tiles) {
        PasteFloatingBlock(offset);
        carried.assign(selection.begin(), selection.end());
      }
      SaveUndoCheckpoint(false);
    } else if (!tileClipboard.Exists()) {
      const Vector2 offset = GetClipboardCentre(w);
      CommitSelection();
      PasteStubs(offset);
      SaveUndoCheckpoint(false);
    } else {
      const Vector2 offset = GetPastePosition(w);
      if (HasSelection()) {
        CommitSelection();
        SaveUndoCheckpoint(false);
      }
      PasteStubs(offset);
      PasteFloatingBlock(offset);
      carried.assign(selection.begin(), selection.end());
    }
  }
}

void GameEditor::UpdateRightClicks() {
  const EditorInput& in = input;
  if (!in.Pressed(EditorAction_Right) || in.Held(EditorAction_Tab)) return;
  const Vector2 w = in.mouseWorld;
  if (in.Held(EditorAction_Shift)) {
    if (!tileMode) {
      GameObjectStub* stub = g_terrain->PickStub(w);
      if (stub && !IsStubSelected(stub)) SelectStub(stub);
    }
  } else if (in.Held(EditorAction_Ctrl)) {
    // The only selected record is never removed this way.
    if (!HasSingleSelection()) {
      if (const GameObjectStub* stub = g_terrain->PickStub(w)) DeselectStub(stub);
    }
  } else if (HasSelection() && !IsOverSelection(w)) {
    CommitSelection();
  }
}

void GameEditor::UpdateLayersAndPlayer() {
  const EditorInput& in = input;
  if (in.Pressed(EditorAction_StubLayer)) {
    SetLayer(g_terrain->GetDims().layerCount);
  } else if (in.Pressed(EditorAction_Layer1)) {
    SetLayer(1);
  } else if (in.Pressed(EditorAction_Layer0)) {
    SetLayer(0);
  }

  GameObject* player = g_gameControl ? g_gameControl->GetPlayer() : nullptr;
  // A move ends at its release, and at a release the editor never saw (M
  // let go while a file prompt was open).
  if (movingPlayer && !in.Held(EditorAction_MovePlayer)) EndPlayerMove(player);
  if (in.Held(EditorAction_MovePlayer)) {
    movingPlayer = true;
    if (player) {
      if (player->GetPhysicsBody()) {
        player->SetPhysicsPosition(in.mouseWorld);
      } else {
        player->SetXFormLocal(XForm2(in.mouseWorld, player->GetXFormLocal().angle));
      }
      g_terrain->startPosition = in.mouseWorld;
      dirty = true;
      playerPlace = in.mouseWorld;
    }
  }
}

void GameEditor::EndPlayerMove(GameObject* player) {
  movingPlayer = false;
  SaveUndoCheckpoint(false);
  // The place snapped is where M put the player (a quick press puts it there
  // in this step, before the loop's transform update).
  float s;
  if (player && PositionSnapStep(s)) {
    player->SetPosWorld(Vector2(SnapValue(playerPlace.x, s), SnapValue(playerPlace.y, s)));
  }
}

void GameEditor::StepPaletteByKeys(void (GameEditor::*stepOne)(bool), int& entry, int rows, int columns) {
  // W, A, S and D with Ctrl are other commands (Ctrl+S saves).
  const EditorInput& in = input;
  const auto step = [&in](int a) { return in.TriggeredWithoutCtrl(a) ? 1 : 0; };
  const int forward = step(EditorAction_Forward) - step(EditorAction_Back);
  if (forward != 0) (this->*stepOne)(forward > 0);
  const int n = std::max(rows, 1) * columns;
  const int down = step(EditorAction_Down) - step(EditorAction_Up);
  if (down != 0) entry = ((entry + down * columns) % n + n) % n;
}

void GameEditor::StepPaletteEntry(int& entry, bool forward, int count) {
  if (forward) {
    ++entry;
    if (entry >= count) entry = 0;
  } else {
    --entry;
    if (entry < 0) entry = count - 1;
  }
}

void GameEditor::EndPalettePickOnRelease(bool& picking) const {
  if (!input.Held(EditorAction_Left) || input.Held(EditorAction_Tab) || input.Held(EditorAction_Right)) {
    picking = false;
  }
}

bool GameEditor::PalettePickAllowed() const {
  return !rectangleSelecting && input.Held(EditorAction_Left) && !input.Held(EditorAction_Right) &&
         !input.Held(EditorAction_Tab);
}

void GameEditor::TakePalettePick(int pick, int highest, int& current, bool& picking) {
  if (pick < 0) return;
  // Any cell holds the press, so nothing under the palette is edited.
  picking = true;
  if (pick <= highest) current = pick;
}

void GameEditor::StepAtlasCell(bool up) {
  const int n = kAtlasCellCount;
  if (n <= 0) {
    currentAtlasCell = 0;
  } else if (up) {
    currentAtlasCell = (currentAtlasCell + 1) % std::max(n, 1);  // max: n is a constant 0 today
  } else {
    currentAtlasCell = currentAtlasCell == 0 ? n - 1 : currentAtlasCell - 1;
  }
}

bool GameEditor::PositionSnapStep(float& step) {
  const float g = g_editorSnapToGridSize;
  if (!(g > 0.0f) || !std::isfinite(g)) return false;
  step = g * GameTerrain::tileSize;
  return step > 0.0f && std::isfinite(step);
}

bool GameEditor::AngleSnapStep(float& step) {
  if (g_editorSnapToGridAngle <= 0) return false;
  step = TarvikMath::PI / static_cast<float>(g_editorSnapToGridAngle);
  return true;
}

// ---------------------------------------------------------------- drawing

void GameEditor::Render() {
  if (!g_terrain || !g_render) return;
  const Vector2 focus = g_gameControl ? g_gameControl->GetFocusPos() : input.mouseWorld;
  int col, row;
  g_terrain->WorldToPatchUnclamped(focus, col, row);
  const PatchWindow window = GetRenderWindow(col, row);
  ForEachPatch(*g_terrain, window, [this](GameTerrainPatch& patch) { RenderPatchSplitLines(patch); });
  TerrainTileBatcher& previews = GameTerrainRender::OverlayBatcher();
  previews.Clear();
  s_previewBatch = &previews;
  ForEachPatch(*g_terrain, window, [this](GameTerrainPatch& patch) { RenderPatchStubs(patch); });
  s_previewBatch = nullptr;
  previews.Flush(*g_render);
  g_render->FlushLines();
  g_render->FlushTriangles();

  RenderFloatingBlock();
  RenderStubSelection();

  if (rectangleSelecting) {
    const Color c = input.Held(EditorAction_Alt) ? Color(0, 1, 0, 1) : Color(1, 1, 0, 1);
    const Vector2 p[4] = {selectionStart, {selectionEnd.x, selectionStart.y}, selectionEnd,
                          {selectionStart.x, selectionEnd.y}};
    g_render->AddPolygonOutline(p, 4, Argb(c));
  }

  if (g_showGrid) RenderGrid();
}

void GameEditor::RenderGrid() {
  const WorldDims& d = g_terrain->GetDims();
  const float t = GameTerrain::tileSize;
  const int p = d.patchSize;
  const int n = d.gridWidth * p;
  const bool coarse = g_camera && g_camera->zoom > kGridFineZoomLimit;
  const int step = coarse ? p : 1;
  const Vector2 o = g_terrain->GetPosition();
  const float extent = static_cast<float>(n) * t;
  const uint32_t patchColor = Argb(g_gridPatchColor);
  const uint32_t fineColor = Argb(g_gridColor);
  auto colorOf = [&](int i) { return step == 1 && p > 0 && i % p != 0 ? fineColor : patchColor; };
  for (int i = 0; i <= n; i += step) {
    const float x = o.x + static_cast<float>(i) * t;
    g_render->AddSegment(Vector2(x, o.y), XForm2(), Vector2(x, o.y + extent), colorOf(i));
  }
  for (int i = 0; i <= n; i += step) {
    const float y = o.y + static_cast<float>(i) * t;
    g_render->AddSegment(Vector2(o.x, y), XForm2(), Vector2(o.x + extent, y), colorOf(i));
  }
}

void GameEditor::RenderPatchSplitLines(GameTerrainPatch& patch) {
  if (!tileMode || !g_render) return;
  const int p = patch.GetPatchSize();
  if (currentLayer < 0 || currentLayer >= patch.GetLayerCount()) return;
  const float t = GameTerrain::tileSize;
  const Vector2 corner = patch.GetXFormWorld().GetPosition();
  const float half = static_cast<float>(p) * t * 0.5f;
  if (!OnScreen(corner + Vector2(half, half), static_cast<float>(p) * GameTerrain::halfTileDiagonal)) return;
  for (int x = 0; x < p; ++x) {
    for (int y = 0; y < p; ++y) {
      const GameTerrainTile& tile = patch.TileAt(x, y, currentLayer);
      if (tile.IsEmpty() || !tile.IsSplit()) continue;
      const Vector2 c = corner + Vector2(static_cast<float>(x) * t, static_cast<float>(y) * t);
      if (!OnScreen(c + Vector2(t * 0.5f, t * 0.5f), GameTerrain::halfTileDiagonal)) continue;
      GameTerrainRender::AddSplitLine(tile, c);
    }
  }
}

void GameEditor::RenderPatchStubs(GameTerrainPatch& patch) {
  if (!g_render) return;
  const float alpha = tileMode ? 0.5f : 1.0f;
  const uint32_t blue = Argb(Color(0.0f, 0.0f, 1.0f, tileMode ? 0.35f : 1.0f));
  for (GameObjectStub& stub : patch.stubs) {
    if (IsStubSelected(&stub)) continue;
    const Vector2 pos = stub.GetPosition();
    const ObjectTypeInfo& info = stub.GetObjectTypeInfo();
    if (TypeTableHasEntry(stub.type) && info.renderStub) {
      const float radius = std::sqrt(stub.sx * stub.sx + stub.sy * stub.sy);
      if (!g_stubCameraTest || OnScreen(pos, radius)) info.renderStub(stub, alpha);
    }
    const XForm2 xf(pos, stub.angle);
    g_render->AddBoxOutline(xf, Vector2(stub.sx, stub.sy), blue);
    g_render->AddCircleFill(xf, Vector2(0.5f, 0.5f), blue);
  }
}
