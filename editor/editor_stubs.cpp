// The stub tool: places, selects, moves, resizes, rotates, deletes, copies
// and pastes the placed-object records of the patches, and writes the
// dialog's attribute text into the one selected record. The selection holds
// addresses of records in the patches' lists; moving a record into another
// patch splices its node, so the address stays valid.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "editor/game_editor.h"
#include "engine/core/console_variable.h"
#include "engine/core/object_types.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/game_render.h"

// constinit sets these before any dynamic initialiser runs, so the ConsoleVariable objects below,
// whose constructors take them, find the defaults in place.
constinit float g_minStubSize = 1.0f;
constinit bool g_editorSnapToGrid = true;
constinit float g_editorSnapToGridSize = 0.25f;
constinit int g_editorSnapToGridAngle = 32;

namespace {
ConsoleVariable s_minStubSizeVar("minStubSize", g_minStubSize);
ConsoleVariable s_editorSnapToGridVar("editorSnapToGrid", g_editorSnapToGrid);
ConsoleVariable s_editorSnapToGridSizeVar("editorSnapToGridSize", g_editorSnapToGridSize);
ConsoleVariable s_editorSnapToGridAngleVar("editorSnapToGridAngle", g_editorSnapToGridAngle);

// The loader's own floor of a record's half extent.
constexpr float kSmallestStubSize = 0.1f;

// "minStubSize" as used: at least the loader's floor, NaN as the default.
float MinStubSize() {
  // NaN needs its own test: std::max(NaN, floor) compares false and would return the NaN.
  const float m = g_minStubSize;
  if (std::isnan(m)) return 1.0f;
  return std::max(m, kSmallestStubSize);
}

// Box to record: at most 255 bytes, cut on a UTF-8 character boundary.
// True when the record's text changed.
bool WriteAttributeText(GameObjectStub& stub, const std::string& text) {
  // One byte is kept for the terminator. The loop then looks at the first byte cut off: if it is a
  // continuation byte, the cut lies inside a character and moves back. With a three-byte character
  // at 254..256, n goes from 255 to 254 and the whole character is dropped.
  std::size_t n = std::min(text.size(), GameObjectStub::kTextSize - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  // Length and bytes are both compared, so rewriting the same text returns false and the caller
  // does not set dirty.
  if (strnlen(stub.text, GameObjectStub::kTextSize) == n && std::equal(text.data(), text.data() + n, stub.text)) return false;
  std::copy_n(text.data(), n, stub.text);
  stub.text[n] = '\0';
  return true;
}

// Returns the next free handle and copies the advanced counter into the terrain, so the two stay
// in step after each handle taken here.
int TakeHandle() {
  const int handle = GameObject::nextHandle;
  ++GameObject::nextHandle;
  if (g_terrain) g_terrain->nextObjectHandle = GameObject::nextHandle;
  return handle;
}
}  // namespace

// Type 0 counts as present without a lookup. Other ids are range-checked before Lookup, and the
// typeId comparison rejects an id for which Lookup gives a different entry.
bool TypeTableHasEntry(int type) {
  const ObjectTypeRegistry& registry = ObjectTypeRegistry::Global();
  return type == 0 ||
         (type >= 1 && type <= registry.GetListedHighestTypeId() && registry.Lookup(type).typeId == type);
}

// ---------------------------------------------------------------- the tool

void GameEditor::UpdateStubTool(bool active) {
  const EditorInput& in = input;
  if (!g_terrain) return;
  // With active false the keys, the palette and the click are skipped, but the typed text is still
  // stored and the drags below still run.
  if (active) {
    if (!KeysAreText()) {
      StepPaletteByKeys(&GameEditor::StepObjectType, currentObjectType, Dialog().GetObjectPaletteRows(),
                        kObjectPaletteColumns);
      if (in.PressedWithoutCtrl(EditorAction_FillOrPlace)) {
        PlaceStub();
      } else if (in.PressedWithoutCtrl(EditorAction_EraseOrDelete) && HasSelection()) {
        // The checkpoint comes last so that it is taken with both the records and the floating
        // block gone.
        DeleteSelectedStubs();
        DiscardFloatingBlock();
        SaveUndoCheckpoint(false);
      }
    }
    EndPalettePickOnRelease(objectPalettePicking);
    if (PalettePickAllowed() && (in.Pressed(EditorAction_Left) || objectPalettePicking)) {
      TakePalettePick(Dialog().PickObjectPalette(), ObjectTypeRegistry::Global().GetListedHighestTypeId(),
                      currentObjectType, objectPalettePicking);
    }
    // A left click on a selected record keeps the group.
    if (!objectPalettePicking && in.Pressed(EditorAction_Left) && !in.Held(EditorAction_Tab)) {
      const Vector2 at = in.mouseWorld;
      // A click beside the selection commits it and takes a checkpoint before PickStub runs, so
      // the pick works on the committed state.
      if (HasSelection() && !IsOverSelection(at)) {
        CommitSelection();
        SaveUndoCheckpoint(true);
      }
      GameObjectStub* stub = g_terrain->PickStub(at);
      // Without Shift an unselected record replaces the whole selection; with Shift the selection
      // is left as it is here.
      if (stub && !IsStubSelected(stub) && !in.Held(EditorAction_Shift)) {
        selection.assign(1, stub);
        RefreshAttributeBox();
      }
      TakeSingleSelectionType();
    }
  }

  // Comes after the click handling: a newly picked record has already had its text loaded by
  // RefreshAttributeBox, so text typed for the previous record is not written into it.
  StoreTypedAttributeText();

  // Dragging. Moves reorder the selection: walk a copy (kept storage).
  walkOrder.assign(selection.begin(), selection.end());
  for (GameObjectStub* stub : walkOrder) DragSelectedStubs(stub);
}

void GameEditor::StoreTypedAttributeText() {
  // Typed attribute text goes into the one selected record; selecting a
  // record never rewrites it.
  if (HasSingleSelection() && Dialog().IsAttributeTextEdited()) {
    if (WriteAttributeText(*selection.front(), Dialog().GetAttributeText())) dirty = true;
  }
}

void GameEditor::EndAttributeEdit() {
  // The text has to be in the record before the checkpoint, or the checkpoint would miss the last
  // typing.
  StoreTypedAttributeText();
  SaveUndoCheckpoint(true);
}

void GameEditor::StepObjectType(bool forward) {
  // The floor of one row keeps the entry count above zero when the dialog reports no rows.
  StepPaletteEntry(currentObjectType, forward, std::max(Dialog().GetObjectPaletteRows(), 1) * kObjectPaletteColumns);
}

// Applies this step's cursor movement to one record: Ctrl resizes and Shift rotates, each only
// with a single selection, and without either the record moves. The three flags tell SnapStub
// which part the mouse is driving, so that part is not snapped during the drag, where a movement
// smaller than the grid step could be swallowed.
void GameEditor::DragSelectedStubs(GameObjectStub* stub) {
  const EditorInput& in = input;
  const GameObjectStub before = *stub;
  bool resized = false, rotated = false, moved = false;
  const Vector2 w = in.mouseWorld;
  const Vector2 wp = in.mouseWorldPrevious;
  const bool ctrl = in.Held(EditorAction_Ctrl), shift = in.Held(EditorAction_Shift);

  const bool held = in.Held(EditorAction_Left) || in.Held(EditorAction_Right);
  if (!PickingFlag() && !in.Held(EditorAction_Tab) && held) {
    const Vector2 pos = stub->GetPosition();
    if (HasSingleSelection() && ctrl) {
      // The cursor in the record's own frame now and one step earlier.
      const XForm2 inverse = XForm2::Inverse(XForm2(pos, stub->angle));
      const Vector2 a = XForm2::TransformPoint(w, inverse), b = XForm2::TransformPoint(wp, inverse);
      const float m = MinStubSize();
      // The half extent changes by how much further the cursor got from the centre, on either side
      // because of fabs. With sx = 2 and a cursor going from 1.5 to 1.8 in the record's frame, sx
      // becomes 2.3.
      stub->sx = std::max(stub->sx + std::fabs(a.x) - std::fabs(b.x), m);
      stub->sy = std::max(stub->sy + std::fabs(a.y) - std::fabs(b.y), m);
      resized = true;
    } else if (HasSingleSelection() && shift) {
      // Adds the angle the cursor swept around the record's centre. An angle of 0.1 with a sweep
      // of -0.3 gives -0.2, which the correction below turns into about 6.08. A sweep measured
      // across the wrap of GetAngle is brought back the same way.
      stub->angle += Vector2::GetAngle(pos - w) - Vector2::GetAngle(pos - wp);
      if (stub->angle < 0.0f) {
        stub->angle += TarvikMath::TWO_PI;
      } else if (stub->angle > TarvikMath::TWO_PI) {
        stub->angle -= TarvikMath::TWO_PI;
      }
      rotated = true;
    }
    if (!ctrl && !shift) {
      stub = MoveStubToPatch(w - wp, stub);
      moved = true;
    }
  }

  stub = SnapStub(stub, moved, resized, rotated);
  MarkChangedStub(before, *stub);
}

// Snaps the parts of a record that are not being dragged, so a dragged part lands on the grid in
// the first step after the drag. Alt turns snapping on even when the console variable has it off.
// The step variables are read only after their query has returned true.
GameObjectStub* GameEditor::SnapStub(GameObjectStub* stub, bool moved, bool resized, bool rotated) {
  if (!input.Held(EditorAction_Alt) && !g_editorSnapToGrid) return stub;
  float s;
  if (!floatingBlock.Exists() && !moved && PositionSnapStep(s)) {
    // Through the patch move, so a record snapped across a border changes list.
    const Vector2 pos = stub->GetPosition();
    const Vector2 snapped(SnapValue(pos.x, s), SnapValue(pos.y, s));
    if (snapped.x != pos.x || snapped.y != pos.y) stub = MoveStubToPatch(snapped - pos, stub);
  }
  if (!resized && PositionSnapStep(s)) {
    const float m = MinStubSize();
    // The minimum is applied after snapping, so a size that snaps below it, even to 0, still ends
    // at m.
    stub->sx = std::max(SnapValue(stub->sx, s), m);
    stub->sy = std::max(SnapValue(stub->sy, s), m);
  }
  float step;
  if (!rotated && AngleSnapStep(step)) stub->angle = SnapValue(stub->angle, step);
  return stub;
}

// Compares only position, angle and size, the values a drag or snap can change; text changes set
// dirty in StoreTypedAttributeText.
void GameEditor::MarkChangedStub(const GameObjectStub& before, const GameObjectStub& after) {
  if (after.x != before.x || after.y != before.y || after.angle != before.angle || after.sx != before.sx ||
      after.sy != before.sy) {
    dirty = true;
  }
}

// Moves a record by an offset and, when it enters another grid cell, into that patch's list. A
// target outside the world leaves the record untouched. The selection may be reordered, so callers
// must not be iterating over it.
GameObjectStub* GameEditor::MoveStubToPatch(const Vector2& offset, GameObjectStub* stub) {
  if (!g_terrain || !stub) return stub;
  const Vector2 target = stub->GetPosition() + offset;
  int nc, nr;
  // A record cannot be moved out of the world.
  if (!g_terrain->WorldToPatch(target, nc, nr)) return stub;
  int oc = -1, orow = -1;
  // When the old position is outside the grid, hadPatch is false and the list is checked even
  // though there is no old cell to compare.
  const bool hadPatch = g_terrain->WorldToPatch(stub->GetPosition(), oc, orow);
  stub->x = target.x;
  stub->y = target.y;
  if (hadPatch && oc == nc && orow == nr) return stub;

  GameTerrainPatch* to = g_terrain->GetPatch(nc, nr);
  // The actual owner is asked for, not the old cell, so a record already in the target's list is
  // not moved again.
  if (to && g_terrain->FindStubOwner(stub) != to) g_terrain->MoveStubToPatch(stub, *to);
  // As a copy appended to the new patch would be: at the front of the selection.
  const auto it = std::find(selection.begin(), selection.end(), stub);
  if (it != selection.end()) {
    selection.erase(it);
    selection.insert(selection.begin(), stub);
  }
  dirty = true;
  return stub;
}

void GameEditor::PlaceStub() {
  if (!g_terrain) return;
  GameTerrainPatch* patch = g_terrain->GetPatchAtPos(input.mouseWorld);
  if (!patch) return;
  GameObjectStub stub;
  stub.type = currentObjectType;
  stub.x = input.mouseWorld.x;
  stub.y = input.mouseWorld.y;
  stub.angle = 0.0f;
  // sx and sy are half extents, so the new record covers one tile.
  stub.sx = stub.sy = GameTerrain::tileSize / 2.0f;
  // Taken only after the patch was found, so a click outside the world uses up no handle.
  stub.handle = TakeHandle();
  // The selection is empty while the checkpoint is taken; the new record is selected afterwards by
  // its address in the patch's list.
  selection.clear();
  patch->stubs.push_back(stub);
  dirty = true;
  SaveUndoCheckpoint(false);
  selection.push_back(&patch->stubs.back());
  RefreshAttributeBox();
}

// ---------------------------------------------------------------- selection

void GameEditor::SelectStubsInRect(const GameRect& r) {
  selection.clear();
  if (g_terrain) {
    // The corners may come in any order. A record is selected when its position lies inside,
    // whatever its size.
    const GameRect rect = NormalizeRect(Vector2(r.minX, r.minY), Vector2(r.maxX, r.maxY));
    ForEachPatch(
        *g_terrain, WholeGrid(*g_terrain),
        [&](GameTerrainPatch& patch) {
          for (GameObjectStub& stub : patch.stubs) {
            if (IsPointInRect(stub.GetPosition(), rect)) selection.push_back(&stub);
          }
        },
        /*rowsDownward=*/true);
  }
  TakeSingleSelectionType();
  RefreshAttributeBox();
}

void GameEditor::DeleteUnselectedStubsInRect(const GameRect& r) {
  if (!g_terrain) return;
  const GameRect rect = NormalizeRect(Vector2(r.minX, r.minY), Vector2(r.maxX, r.maxY));
  // Sets are built once so that each record is tested without searching the vectors. As selected
  // and carried records are both spared, neither list is left with the address of a deleted one.
  const std::unordered_set<const GameObjectStub*> kept(selection.begin(), selection.end());
  const std::unordered_set<const GameObjectStub*> lifted(carried.begin(), carried.end());
  ForEachPatch(*g_terrain, WholeGrid(*g_terrain), [&](GameTerrainPatch& patch) {
    for (auto it = patch.stubs.begin(); it != patch.stubs.end();) {
      // The iterator steps on before the record can be erased, because erasing invalidates the
      // iterator to it.
      const GameObjectStub* stub = &*it++;
      // Records carried with the block are what lands, not what it lands on.
      if (IsPointInRect(stub->GetPosition(), rect) && !kept.count(stub) && !lifted.count(stub)) {
        RemoveStubFromPatch(patch, stub);
      }
    }
  });
}

void GameEditor::DeleteSelectedStubs() {
  if (selection.empty() || !g_terrain) return;
  // Each record once, however often it is listed.
  const std::unordered_set<const GameObjectStub*> doomed(selection.begin(), selection.end());
  for (const GameObjectStub* stub : doomed) {
    // A record that no patch owns is not erased, only dropped from the lists.
    if (GameTerrainPatch* patch = g_terrain->FindStubOwner(stub)) RemoveStubFromPatch(*patch, stub);
    Forget(stub);
  }
  // Cleared before the refresh, so the box is not filled from a deleted record.
  selection.clear();
  RefreshAttributeBox();
}

// Finds the record by address, not by content, so an identical copy stays. The caller has to clear
// the address from selection and carried.
void GameEditor::RemoveStubFromPatch(GameTerrainPatch& patch, const GameObjectStub* stub) {
  for (auto it = patch.stubs.begin(); it != patch.stubs.end(); ++it) {
    if (&*it != stub) continue;
    patch.stubs.erase(it);
    dirty = true;
    return;
  }
}

// Covers carried only; DeleteSelectedStubs clears the selection itself.
void GameEditor::Forget(const GameObjectStub* stub) {
  carried.erase(std::remove(carried.begin(), carried.end(), stub), carried.end());
}

void GameEditor::SelectStubAt(const Vector2& point) {
  if (!g_terrain) return;
  GameObjectStub* stub = g_terrain->PickStub(point);
  // Adds to the selection instead of replacing it, and the box is refreshed only if a record was
  // added.
  if (stub && !IsStubSelected(stub)) {
    selection.push_back(stub);
    RefreshAttributeBox();
  }
  TakeSingleSelectionType();
}

bool GameEditor::IsStubSelected(const GameObjectStub* stub) const {
  return std::find(selection.begin(), selection.end(), stub) != selection.end();
}

// Null and already selected records are ignored, so no address is listed twice through here. The
// attribute box is not refreshed.
void GameEditor::SelectStub(GameObjectStub* stub) {
  if (!stub || IsStubSelected(stub)) return;
  selection.push_back(stub);
  TakeSingleSelectionType();
}

void GameEditor::DeselectStub(const GameObjectStub* stub) {
  selection.erase(std::remove(selection.begin(), selection.end(), stub), selection.end());
  TakeSingleSelectionType();
}

// ---------------------------------------------------------------- clipboard

void GameEditor::CopySelectedStubs() {
  stubClipboard.clear();
  for (const GameObjectStub* stub : selection) {
    stubClipboard.push_back(*stub);
    // The clipboard holds copies, so it outlives the originals. The handle is cleared because
    // PasteStubs gives each pasted record a new one.
    stubClipboard.back().handle = 0;
  }
}

// Replaces the selection with the pasted records and takes no checkpoint itself. The clipboard
// stays as it was, so it can be pasted again.
void GameEditor::PasteStubs(const Vector2& offset) {
  selection.clear();
  RefreshAttributeBox();
  if (stubClipboard.size() == 1) currentObjectType = stubClipboard.front().type;
  for (const GameObjectStub& source : stubClipboard) {
    GameObjectStub stub = source;
    stub.x += offset.x;
    stub.y += offset.y;
    // A record dropped outside the world keeps its handle used.
    stub.handle = TakeHandle();
    GameTerrainPatch* patch = g_terrain ? g_terrain->GetPatchAtPos(stub.GetPosition()) : nullptr;
    if (!patch) continue;
    patch->stubs.push_back(stub);
    // Inserting at the front reverses the order: a clipboard of A, B leaves the selection as B, A.
    selection.insert(selection.begin(), &patch->stubs.back());
    dirty = true;
  }
  RefreshAttributeBox();
}

// Returns the offset that brings the mean position of the clipboard to point, not the mean itself.
// Records at x = 2 and 6 with point.x = 10 give 10 - 4 = 6, so they would land at 8 and 12. The
// early return avoids dividing by zero.
Vector2 GameEditor::GetClipboardCentre(const Vector2& point) const {
  if (stubClipboard.empty()) return Vector2();
  float sx = 0.0f, sy = 0.0f;
  for (const GameObjectStub& stub : stubClipboard) {
    sx += stub.x;
    sy += stub.y;
  }
  const float inverse = 1.0f / static_cast<float>(stubClipboard.size());
  return Vector2(point.x - sx * inverse, point.y - sy * inverse);
}

GameRect GameEditor::NormalizeRect(const Vector2& a, const Vector2& b) { return MakeAABB(a, b); }

// ---------------------------------------------------------------- drawing

void GameEditor::RenderStubSelection() {
  if (!g_render) return;
  const EditorInput& in = input;
  const uint32_t green = Color::ToDeviceColor(Color(0, 1, 0, 1));
  // The same condition under which DragSelectedStubs acts, so the preview appears only while a
  // drag can happen.
  const bool dragging =
      !PickingFlag() && !in.Held(EditorAction_Tab) && (in.Held(EditorAction_Left) || in.Held(EditorAction_Right));
  for (const GameObjectStub* selected : selection) {
    // A copy, so the preview's offsets and snapping never reach the record.
    GameObjectStub stub = *selected;
    if (floatingBlock.Exists()) {
      const Vector2 offset = GetFloatingBlockSnapOffset();
      stub.x += offset.x;
      stub.y += offset.y;
    } else if (dragging && (in.Held(EditorAction_Alt) || g_editorSnapToGrid)) {
      // Where the drag will land.
      float s;
      if (PositionSnapStep(s)) {
        // Position, size and angle are all snapped here, including the part being dragged, which
        // SnapStub leaves alone until the drag ends.
        stub.x = SnapValue(stub.x, s);
        stub.y = SnapValue(stub.y, s);
        stub.sx = SnapValue(stub.sx, s);
        stub.sy = SnapValue(stub.sy, s);
      }
      stub.sx = std::max(stub.sx, MinStubSize());
      stub.sy = std::max(stub.sy, MinStubSize());
      float step;
      if (AngleSnapStep(step)) stub.angle = SnapValue(stub.angle, step);
    }
    // The type is checked before its info is fetched; a record of an unlisted type still gets the
    // outline and arrow below.
    if (TypeTableHasEntry(stub.type)) {
      const ObjectTypeInfo& info = stub.GetObjectTypeInfo();
      if (info.renderStub) info.renderStub(stub, 1.0f);
    }
    const Vector2 pos = stub.GetPosition();
    const XForm2 xf(pos, stub.angle);
    g_render->AddBoxOutline(xf, Vector2(stub.sx, stub.sy), green);
    g_render->AddCircleFill(xf, Vector2(0.5f, 0.5f), green);
    const Vector2 d = Vector2::FromAngle(stub.angle);
    const Vector2 p = Vector2::FromAngle(stub.angle + TarvikMath::HALF_PI);
    const float h = stub.sy;
    // An arrow along the record's angle, scaled by sy. With sy = 1 the shaft is 2 long and the
    // ends of the head lie 1.5 along it and 0.5 to each side.
    const Vector2 tip = pos + d * (2.0f * h);
    g_render->AddSegment(pos, XForm2(), tip, green);
    g_render->AddSegment(tip, XForm2(), tip - d * (h / 2) + p * (h / 2), green);
    g_render->AddSegment(tip, XForm2(), tip - d * (h / 2) - p * (h / 2), green);
  }
}
