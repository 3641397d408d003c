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
  // A session's own: the worlds it saved or loaded and the kept ones it
  // named; the ring's files are those of its record, a crash's among them.
  userWorlds.clear();
  announcedKept.clear();
  for (std::string& file : slotFiles) file.clear();
  ReadRingRecord();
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
  // A start that failed before the editor was made (no display, no window)
  // touches no file: the ring's record was never read.
  if (!installed) return;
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
      // On a full disk the note for the next start has room only now that
      // the ring's files are gone. The edits after the kept state are only
      // in memory: there may be room for the world as it is as well, which
      // replaces the older state kept.
      if (!NoteKeptWorld(place)) {
        std::fprintf(stderr, "The next start cannot name \"%s\": its note could not be written.\n", place.c_str());
      }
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

void GameEditor::TakeKeysFromTheBox() {
  keysAreText = Dialog().IsAttributeBoxFocused();
  if (!keysAreText || !input.routed) return;
  // A press the input manager reports went down before the box took the
  // focus (it keeps the box's keys from the actions): it is the world's, as
  // at a quicker pace, where a step would have seen it first. A key held
  // from before the focus acts (and repeats) no more.
  keysAreText = false;
  for (int a = EditorAction_Tab + 1; a < EditorInput::kActionCount; ++a) {
    if (!input.actions[a].pressed) input.actions[a] = {};
  }
}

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
      frame.actions[a] = {action.held, action.pressed, action.released, action.pressed || action.repeat,
                          action.pressModifiers, action.pressOrder, action.tapHeld, action.Presses()};
    }
    frame.mouseWorld = g_input->GetMouseWorldPosition();
    frame.mouseWorldDelta = g_input->GetMouseWorldDelta();
    frame.mouseWorldPrevious = frame.mouseWorld - frame.mouseWorldDelta;
    frame.cursor = g_input->cursor;
    frame.routed = true;
  }
  // The world point under a pixel of a button message: the cursor's world
  // point moved by the pixel's offset from the cursor, through the camera.
  const auto worldAt = [&frame](const Vector2& client) {
    const Vector2 c = frame.cursor;
    return frame.mouseWorld + g_camera->ClientToWorld(client.x, client.y, g_screenWidth, g_screenHeight) -
           g_camera->ClientToWorld(c.x, c.y, g_screenWidth, g_screenHeight);
  };
  for (int b : {EditorAction_Left, EditorAction_Middle, EditorAction_Right}) {
    frame.pressCursor[b] = pressNoted[b] ? pressClient[b] : frame.cursor;
    frame.pressNoted[b] = pressNoted[b];
    frame.pressWorld[b] = pressNoted[b] && g_camera ? worldAt(pressClient[b]) : frame.mouseWorld;
    pressNoted[b] = false;
    frame.releaseKnown[b] = releaseNoted[b] && g_camera;
    if (frame.releaseKnown[b]) frame.releaseWorld[b] = worldAt(releaseClient[b]);
    releaseNoted[b] = false;
  }
  Update(frame);
}

void GameEditor::NoteButtonDown(int action, const Vector2& client) {
  if (action < EditorAction_Left || action > EditorAction_Right) return;
  pressClient[action] = client;
  pressNoted[action] = true;
}

void GameEditor::NoteButtonUp(int action, const Vector2& client) {
  if (action < EditorAction_Left || action > EditorAction_Right) return;
  releaseClient[action] = client;
  releaseNoted[action] = true;
}

bool GameEditor::ButtonGestureEnded(bool bounced) const {
  const EditorInput& in = input;
  // A left gesture with Tab is a pan; one that edited before Tab came is an edit.
  const bool left = !in.Held(EditorAction_Tab) || gestureEdited;
  if (bounced) return (in.Bounced(EditorAction_Left) && left) || in.Bounced(EditorAction_Right);
  // A quick click ends in the step that sees its press; a gesture whose
  // release the editor never saw (let go while a file prompt was open, or
  // dropped by the input manager at a focus loss) in the first step that
  // finds its buttons up.
  return (in.Ended(EditorAction_Left) && left) || in.Ended(EditorAction_Right) ||
         ((buttonGestureOpen || gestureEdited) && !in.Down(EditorAction_Left) && !in.Down(EditorAction_Right));
}

void GameEditor::Update(const EditorInput& frame) {
  input = frame;
  if (!g_terrain || Dialog().IsModal()) return;
  const EditorInput& in = input;
  TakeKeysFromTheBox();
  // Tab goes with the button it was down for: in the step of a left or
  // right press, Tab counts as held as it was when the button went down
  // (held, then let go under a quick click, the click pans).
  const int press = in.Pressed(EditorAction_Left) ? EditorAction_Left : in.Pressed(EditorAction_Right) ? EditorAction_Right : 0;
  if (press != 0) input.actions[EditorAction_Tab].held = in.With(EditorAction_Tab, press);
  // Text typed since the last step belongs to the record it was typed for,
  // before a click or an undo of this step refreshes the box from another.
  StoreTypedAttributeText();
  // A button let go and pressed again since the last step: the gesture it
  // held ends here, snapped as at a release and with one checkpoint, before
  // the new press starts the next.
  if (ButtonGestureEnded(true)) {
    const bool heldAtRelease = (in.Held(EditorAction_Left) && !in.Bounced(EditorAction_Left)) ||
                               (in.Held(EditorAction_Right) && !in.Bounced(EditorAction_Right));
    if (!heldAtRelease) SnapSelectionAsReleased();
    SaveUndoCheckpoint(true);
    gestureEdited = false;
  }
  // A new press is not the one spent on a cancel.
  if (in.Bounced(EditorAction_Left)) leftPressSpent = false;

  // Pan: the world point under the cursor (where the button went down, in
  // its press step) stays under it.
  const bool middlePan = in.Dragging(EditorAction_Middle);
  if (middlePan || (in.Held(EditorAction_Tab) && in.Dragging(EditorAction_Left))) {
    if (g_camera) {
      const int button = middlePan ? EditorAction_Middle : EditorAction_Left;
      const XForm2 xf = g_camera->GetXFormLocal();
      g_camera->SetXFormLocal(XForm2(xf.GetPosition() - (in.DragTo(button) - in.DragFrom(button)), xf.angle));
    }
  }

  // Undo and redo; after a click of this step that came before them, once
  // the click's edit has its checkpoint, at the end of the step.
  const bool undoAfterClick = UndoFollowsClick();
  if (!undoAfterClick) UndoAndRedo();

  // Toggles.
  if (!KeysAreText()) {
    // Each press toggles: two taps between two steps leave it as it was.
    if (in.Presses(EditorAction_Grid) % 2 != 0) g_showGrid = !g_showGrid;
    if (in.Presses(EditorAction_BlockEdit) % 2 != 0) g_blockEdit = !g_blockEdit;
  }

  // Save and load.
  if (in.Pressed(EditorAction_Save) && in.With(EditorAction_Ctrl, EditorAction_Save)) {
    SaveWorld();
  } else if (in.Pressed(EditorAction_Load) && in.With(EditorAction_Ctrl, EditorAction_Load)) {
    LoadWorld();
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
  // Where it went down, or where the selection dragged since then lies.
  if (!PickingFlag() && in.Pressed(EditorAction_Left) && HasSelection() &&
      !IsOverSelection(in.pressWorld[EditorAction_Left]) && !IsOverSelection(in.mouseWorld)) {
    CommitSelection();
    SaveUndoCheckpoint(true);
  }

  if (!KeysAreText()) UpdateLayersAndPlayer();

  // Checkpoints: the first step of the process, then gesture ends. A
  // stroke that turned into a Tab pan ends with its checkpoint too; a pan
  // alone writes none.
  const bool editing = (in.Down(EditorAction_Left) && !in.Held(EditorAction_Tab)) || in.Down(EditorAction_Right);
  if (editing && dirty) gestureEdited = true;
  const bool ended = ButtonGestureEnded(false);
  buttonGestureOpen = (in.Held(EditorAction_Left) && !in.Held(EditorAction_Tab)) || in.Held(EditorAction_Right);
  if (!in.Held(EditorAction_Left) && !in.Held(EditorAction_Right)) gestureEdited = false;
  if (!ringStarted) {
    ringStarted = true;
    SaveUndoCheckpoint(false);
    return;
  }
  if (ended || undoAfterClick) SaveUndoCheckpoint(true);
  if (undoAfterClick) {
    gestureEdited = false;
    UndoAndRedo();
  }
}

void GameEditor::UndoAndRedo() {
  const EditorInput& in = input;
  const bool undo = in.Triggered(EditorAction_Undo) && in.With(EditorAction_Ctrl, EditorAction_Undo);
  const bool redo = in.Triggered(EditorAction_Redo) && in.With(EditorAction_Ctrl, EditorAction_Redo);
  // Each press between two steps runs once (a repeat pulse once); both in
  // one step: each runs, in the order of their first presses (a repeat
  // pulse counts as first).
  const auto times = [&in](int a) { return in.Pressed(a) ? in.Presses(a) : 1; };
  const auto undoAll = [&] { for (int n = times(EditorAction_Undo); n > 0; --n) Undo(); };
  const auto redoAll = [&] { for (int n = times(EditorAction_Redo); n > 0; --n) Redo(); };
  const bool both = undo && redo;
  if (both && in.actions[EditorAction_Redo].order < in.actions[EditorAction_Undo].order) {
    redoAll();
    undoAll();
  } else if (undo) {
    undoAll();
    if (both) redoAll();
  } else if (redo) {
    redoAll();
  }
}

bool GameEditor::UndoFollowsClick() const {
  const EditorInput& in = input;
  uint32_t key = 0;
  for (int a : {EditorAction_Undo, EditorAction_Redo}) {
    const EditorInput::Action& x = in.actions[a];
    if (x.pressed && x.order != 0 && in.With(EditorAction_Ctrl, a) && (key == 0 || x.order < key)) key = x.order;
  }
  if (key == 0) return false;
  // The click went down and up before the step: at a quicker pace its
  // release, and its checkpoint, came before the key.
  const auto clickFirst = [&](int b) {
    const EditorInput::Action& x = in.actions[b];
    return x.pressed && x.tap && x.order != 0 && x.order < key;
  };
  return clickFirst(EditorAction_Left) || clickFirst(EditorAction_Right);
}

void GameEditor::SaveWorldAs(const std::string& path) {
  if (!g_terrain) return;
  if (floatingBlock.Exists()) CommitSelection();
  // A file the ring's record still names would be deleted by a later clean-up.
  if (!NoteUserWorld(path, false)) {
    GetTerrainMessageSink().PrintError("World not saved to \"" + path + "\".");
    return;
  }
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
  if (!NoteUserWorld(g_terrainFilename, true)) {
    GetTerrainMessageSink().PrintError("World not loaded from \"" + g_terrainFilename + "\".");
    return false;
  }
  g_terrain->LoadFile(g_terrainFilename, true);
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
  if (rectangleSelecting) {
    if (in.Bounced(EditorAction_Right)) {
      // Let go and pressed again since the last step: this rectangle ends
      // where the last step saw the cursor, and the press may start the next.
      FinishRectangle();
    } else if (!in.Down(EditorAction_Right) && !in.Released(EditorAction_Right)) {
      // Its button went up unseen (over an open file prompt, or dropped at a
      // focus loss): nothing is selected.
      rectangleSelecting = false;
    }
  }
  if (!rectangleSelecting && in.Pressed(EditorAction_Right) && !in.Held(EditorAction_Tab) &&
      !in.With(EditorAction_Shift, EditorAction_Right) && !in.With(EditorAction_Ctrl, EditorAction_Right)) {
    const int pick = tileMode ? Dialog().PickTilePalette() : Dialog().PickObjectPalette();
    if (pick < 0 && !IsOverSelection(in.pressWorld[EditorAction_Right])) {
      CommitSelection();
      SaveUndoCheckpoint(true);
      rectangleSelecting = true;
      selectionStart = in.pressWorld[EditorAction_Right];  // where the button went down
    }
  }
  if (!rectangleSelecting) return;

  // Dragging and finishing run in the step of the start too.
  selectionEnd = in.DragTo(EditorAction_Right);
  if (in.Down(EditorAction_Left)) {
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
  if (in.With(EditorAction_Alt, EditorAction_Right)) {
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
  auto ctrl = [&in](int key) { return in.With(EditorAction_Ctrl, key); };
  auto shift = [&in](int key) { return in.With(EditorAction_Shift, key); };
  const bool paste = ctrl(EditorAction_Paste) && in.Pressed(EditorAction_Paste);
  if (in.Pressed(EditorAction_Delete) ||
      (HasSelection() && ctrl(EditorAction_Cut) && in.Pressed(EditorAction_Cut))) {
    CopySelectedStubs();
    DeleteSelectedStubs();
    CopyFloatingBlock();
    DiscardFloatingBlock();
    SaveUndoCheckpoint(false);
  } else if (ctrl(EditorAction_Copy) && in.Pressed(EditorAction_Copy)) {
    int col, row;
    if (shift(EditorAction_Copy) && g_terrain->WorldToPatch(w, col, row)) {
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
    if (shift(paste ? EditorAction_Paste : EditorAction_Insert)) {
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
  const Vector2 w = in.pressWorld[EditorAction_Right];
  if (in.With(EditorAction_Shift, EditorAction_Right)) {
    if (!tileMode) {
      GameObjectStub* stub = g_terrain->PickStub(w);
      if (stub && !IsStubSelected(stub)) SelectStub(stub);
    }
  } else if (in.With(EditorAction_Ctrl, EditorAction_Right)) {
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
  // A move ends at its release, at a release and a new press since the last
  // step (before the press puts the player again), and at a release the
  // editor never saw (M let go while a file prompt was open). A release of
  // M whose press the editor never saw ends nothing.
  if (movingPlayer && (in.Released(EditorAction_MovePlayer) || !in.Down(EditorAction_MovePlayer))) {
    EndPlayerMove(player);
  }
  if (in.Down(EditorAction_MovePlayer)) movingPlayer = true;
  if (in.Down(EditorAction_MovePlayer) && player) {
    if (player->GetPhysicsBody()) {
      player->SetPhysicsPosition(in.mouseWorld);
    } else {
      player->SetXFormLocal(XForm2(in.mouseWorld, player->GetXFormLocal().angle));
    }
    g_terrain->startPosition = in.mouseWorld;
    dirty = true;
    playerPlace = in.mouseWorld;
  }
  // A quick press ends in the step that sees it.
  if (movingPlayer && !in.Held(EditorAction_MovePlayer)) EndPlayerMove(player);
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
  // W, A, S and D with Ctrl are other commands (Ctrl+S saves). Each press
  // steps once, also two of one key between two steps.
  const EditorInput& in = input;
  const int forward = in.TriggersWithoutCtrl(EditorAction_Forward) - in.TriggersWithoutCtrl(EditorAction_Back);
  for (int i = 0; i < std::abs(forward); ++i) (this->*stepOne)(forward > 0);
  const int n = std::max(rows, 1) * columns;
  const int down = in.TriggersWithoutCtrl(EditorAction_Down) - in.TriggersWithoutCtrl(EditorAction_Up);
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
  // A press of this step counts as held: a click whose press and release
  // fall between two steps (a normal click on a slow frame) picks too.
  const bool left = input.Held(EditorAction_Left) || input.Pressed(EditorAction_Left);
  return !rectangleSelecting && left && !input.Held(EditorAction_Right) && !input.Held(EditorAction_Tab);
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
