// The tile tool: line strokes that cut the tiles the mouse crosses (the
// painted set goes to the right of the direction of travel), region paint
// and erase, Shift lines, flood and erase fill within one patch, the
// eyedropper, palette keys, and the floating tile block with the tile
// clipboard. The block's tiles leave the terrain while it floats; they come
// back when it is committed, snapped to the tile grid.
#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/game_editor.h"
#include "engine/core/console_variable.h"
#include "engine/render/debug_render.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"

constinit bool g_blockEdit = false;
constinit bool g_enableCrossLayerPaste = true;
constinit bool g_pasteToCorner = false;

namespace {
ConsoleVariable s_blockEditVar("blockEdit", g_blockEdit);
ConsoleVariable s_enableCrossLayerPasteVar("enableCrossLayerPaste", g_enableCrossLayerPaste);
ConsoleVariable s_pasteToCornerVar("pasteToCorner", g_pasteToCorner);

// A lift rectangle whose squared diagonal is below this lifts nothing.
constexpr float kMinLiftDiagonalSquared = 0.1f;
// Tile coordinates of far-away block positions are kept in int range.
constexpr float kFarTile = static_cast<float>(1 << 24);

// (v - o) / T truncated toward zero (the block's commit arithmetic).
int TruncatedTile(float v, float o, float inverseTile) {
  const float f = std::clamp((v - o) * inverseTile, -kFarTile, kFarTile);
  return std::isfinite(f) ? static_cast<int>(f) : 0;
}

// Tiles a segment may cross in one step; a cursor far outside the world
// crosses no more than these.
constexpr long kMaxSegmentTiles = 1 << 16;

// Calls visit(centre, from, to) for every tile whose square the segment from
// a to b meets, from a's tile to b's: `centre` is the tile's centre, `from`
// and `to` the ends of the segment's part in the tile (a in a's tile, b in
// b's), kept inside the square. A tool that acts on the tile, or on the
// regions of a split tile under the cursor (a straight part crosses a split
// once, so its ends lie in every region it crossed), then acts along the
// cursor's whole path, however few steps saw it.
template <class Visit>
void ForEachTileOnSegment(const GameTerrain& terrain, const Vector2& a, const Vector2& b, Visit&& visit) {
  const float t = GameTerrain::tileSize;
  int x, y, endX, endY;
  terrain.WorldToTileUnclamped(a, x, y);
  terrain.WorldToTileUnclamped(b, endX, endY);
  const Vector2 corner = terrain.TileToWorld(x, y);
  const Vector2 d = (b - a) * (1.0f / t);
  const Vector2 local = (a - corner) * (1.0f / t);  // a inside its tile, 0..1
  const int stepX = d.x > 0.0f ? 1 : -1, stepY = d.y > 0.0f ? 1 : -1;
  const float inf = std::numeric_limits<float>::infinity();
  float nextX = d.x != 0.0f ? (d.x > 0.0f ? 1.0f - local.x : local.x) / std::fabs(d.x) : inf;
  float nextY = d.y != 0.0f ? (d.y > 0.0f ? 1.0f - local.y : local.y) / std::fabs(d.y) : inf;
  const float stepTX = d.x != 0.0f ? 1.0f / std::fabs(d.x) : inf, stepTY = d.y != 0.0f ? 1.0f / std::fabs(d.y) : inf;
  const long n = std::min(std::labs(static_cast<long>(endX) - x) + std::labs(static_cast<long>(endY) - y),
                          kMaxSegmentTiles);
  // The segment's point at s (a fraction of a..b), kept inside the tile.
  const auto inside = [&](float s) {
    const Vector2 p = a + (b - a) * std::clamp(s, 0.0f, 1.0f);
    const Vector2 c = terrain.TileToWorld(x, y);
    const float in = t * 1e-3f;
    return Vector2(std::clamp(p.x, c.x + in, c.x + t - in), std::clamp(p.y, c.y + in, c.y + t - in));
  };
  float enter = 0.0f;
  for (long i = 0;; ++i) {
    const float leave = i == n ? 1.0f : std::min(nextX, nextY);
    const Vector2 centre = terrain.TileToWorld(x, y) + Vector2(t * 0.5f, t * 0.5f);
    visit(centre, i == 0 ? a : inside(enter), i == n ? b : inside(leave));
    if (i == n) break;
    if (nextX < nextY) {
      x += stepX;
      nextX += stepTX;
    } else {
      y += stepY;
      nextY += stepTY;
    }
    enter = leave;
  }
}
}  // namespace

// ---------------------------------------------------------------- the tool

void GameEditor::UpdateTileTool(bool active) {
  if (!g_terrain) return;
  if (active) {
    // Keys are text while the attribute box has the focus (X would delete).
    const bool keys = !KeysAreText();
    if (keys) {
      StepPaletteByKeys(&GameEditor::StepTileSet, currentTileSet, Dialog().GetTilePaletteRows(), kTilePaletteColumns);
    }
    // The atlas keys work with Ctrl held as well.
    if (keys && input.Triggered(EditorAction_AtlasUp)) {
      StepAtlasCell(true);
    } else if (keys && input.Triggered(EditorAction_AtlasDown)) {
      StepAtlasCell(false);
    }
    if (keys) DeleteOrFillByKeys();
    PickTilePaletteOrEyedropper();
    // A selection stops painting; a rectangle or a palette pick stops the tool.
    if (!HasSelection()) {
      if (rectangleSelecting || tilePalettePicking) return;
      PaintTilesUnderCursor();
      PreviewSplitUnderCursor();
      return;
    }
  }
  DragOrSnapFloatingBlock();
}

void GameEditor::StepTileSet(bool forward) {
  // Wrapping at ">=": the eyedropper can leave any byte here, and the palette ends at n.
  StepPaletteEntry(currentTileSet, forward, std::max(Dialog().GetTilePaletteRows(), 1) * kTilePaletteColumns);
}

void GameEditor::DeleteOrFillByKeys() {
  // Z and X with Ctrl are undo and cut.
  const bool fill = input.PressedWithoutCtrl(EditorAction_FillOrPlace);
  const bool erase = input.PressedWithoutCtrl(EditorAction_EraseOrDelete);
  if (HasSelection()) {
    if (erase) {
      DeleteSelectedStubs();
      DiscardFloatingBlock();
      SaveUndoCheckpoint(false);
    }
  } else if (fill) {
    FloodFill();
    SaveUndoCheckpoint(false);
  } else if (erase) {
    EraseFill();
    SaveUndoCheckpoint(false);
  }
}

void GameEditor::PickTilePaletteOrEyedropper() {
  const EditorInput& in = input;
  EndPalettePickOnRelease(tilePalettePicking);
  if (!PalettePickAllowed()) return;
  // With Shift a press on the palette picks no entry, but it still holds the
  // palette: it never draws a Shift line under it.
  const bool shift = in.Held(EditorAction_Shift);
  bool eyedropper = !shift;
  if (in.Pressed(EditorAction_Left) || tilePalettePicking) {
    const int i = Dialog().PickTilePalette();
    TakePalettePick(i, shift ? -1 : std::numeric_limits<int>::max(), currentTileSet, tilePalettePicking);
    // Off the palette while picking, nothing happens until the release.
    eyedropper = eyedropper && !tilePalettePicking;
  }
  if (eyedropper && in.Held(EditorAction_Ctrl) && !in.Held(EditorAction_Alt)) TakeTileUnderCursor();
}

void GameEditor::TakeTileUnderCursor() {
  const Vector2 w = input.mouseWorld;
  const float t = GameTerrain::tileSize;
  if (IsInFloatingBlock(w)) {
    const TileBlock& b = floatingBlock;
    const int x = std::clamp(TruncatedTile(w.x, b.position.x, 1.0f / t), 0, b.width - 1);
    const int y = std::clamp(TruncatedTile(w.y, b.position.y, 1.0f / t), 0, b.height - 1);
    const int layer = b.layerCount > currentLayer ? currentLayer : 0;
    if (const GameTerrainTile* word = GetFloatingBlockTile(x, y, layer)) currentTileSet = word->set1;
  } else if (const GameTerrainTile* tile = g_terrain->GetTileAtPos(w, currentLayer)) {
    currentTileSet = g_terrain->GetTileSetAtPos(w, currentLayer);
    currentAtlasCell = tile->atlas;
  }
}

void GameEditor::PaintTilesUnderCursor() {
  const EditorInput& in = input;
  const Vector2 w = in.mouseWorld;
  const Vector2 wp = in.mouseWorldPrevious;
  // The first case that applies: erase, region paint, a Shift line, a stroke.
  const bool left = in.Held(EditorAction_Left) && !in.Held(EditorAction_Tab);
  const bool shift = in.Held(EditorAction_Shift);
  const bool alt = in.Held(EditorAction_Alt);
  const bool ctrl = in.Held(EditorAction_Ctrl);
  if (left && (in.Held(EditorAction_Right) || (shift && (g_blockEdit || alt)))) {
    // Every tile the cursor passed over in this step.
    ForEachTileOnSegment(*g_terrain, wp, w, [&](const Vector2& p, const Vector2&, const Vector2&) {
      if (GameTerrainTile* tile = g_terrain->GetTileAtPos(p, currentLayer)) *tile = GameTerrainTile{};
    });
    dirty = true;
  } else if (left && (g_blockEdit || alt) && !ctrl) {
    // Every region the cursor passed over in this step (Ctrl's eyedropper
    // takes the button).
    const auto paint = [&](const Vector2& at) {
      g_terrain->SetTileSetAtPos(at, currentLayer, currentTileSet);
      if (GameTerrainTile* tile = g_terrain->GetTileAtPos(at, currentLayer)) {
        tile->atlas = static_cast<uint8_t>(currentAtlasCell);
      }
    };
    ForEachTileOnSegment(*g_terrain, wp, w, [&](const Vector2&, const Vector2& from, const Vector2& to) {
      paint(from);
      paint(to);
    });
    dirty = true;
  } else if (!g_blockEdit && shift && !in.Held(EditorAction_Tab)) {
    // Shift pressed anchors the line; each click draws it on to the click.
    if (in.Pressed(EditorAction_Shift)) lineAnchor = w;
    if (in.Pressed(EditorAction_Left)) {
      PaintSegment(lineAnchor, w, currentTileSet);
      lineAnchor = w;
    }
    GameDebugRender::AddLine(lineAnchor, w, 0.0f, Color(1, 0, 0, 1));
  } else if (left && !alt && !ctrl) {
    PaintSegment(wp, w, currentTileSet);
  }
}

void GameEditor::PreviewSplitUnderCursor() {
  int tx, ty;
  const GameTerrainTile* tile = g_terrain->GetTileAndCoords(input.mouseWorld, currentLayer, tx, ty);
  if (tile && !tile->IsEmpty() && tile->IsSplit()) {
    const Vector2 corner = g_terrain->TileToWorld(tx, ty);
    Vector2 b, a;
    tile->GetSplitPoints(b, a);
    GameDebugRender::AddCircle(corner + b, 1.0f, 0.0f, Color(1, 0, 0, 0.4f));
    GameDebugRender::AddCircle(corner + a, 1.0f, 0.0f, Color(0, 0, 1, 0.4f));
  }
}

void GameEditor::DragOrSnapFloatingBlock() {
  const EditorInput& in = input;
  // The block follows a held button, else snaps to the grid.
  if (!floatingBlock.Exists()) return;
  // A press off the block drops it (the left one) and never drags it.
  const bool pressOff =
      in.DragStartsHere(EditorAction_Left, EditorAction_Right) && !IsInFloatingBlock(in.mouseWorld);
  const bool held = in.Held(EditorAction_Left) || in.Held(EditorAction_Right);
  if (!PickingFlag() && !pressOff && !in.Held(EditorAction_Tab) && held && !in.Held(EditorAction_Ctrl) &&
      !in.Held(EditorAction_Shift)) {
    floatingBlock.position += in.mouseWorldDelta;
    return;
  }
  SnapFloatingBlock();
}

void GameEditor::SnapFloatingBlock() {
  if (!floatingBlock.Exists()) return;
  const Vector2 grid = SnapToTileGrid(floatingBlock.position);
  const Vector2 offset = grid - floatingBlock.position;
  if (offset.x != 0.0f || offset.y != 0.0f) {
    // Moving can reorder the selection: walk a copy (kept storage).
    walkOrder.assign(selection.begin(), selection.end());
    for (GameObjectStub* stub : walkOrder) MoveStubToPatch(offset, stub);
  }
  floatingBlock.position = grid;
}

// ---------------------------------------------------------------- painting

void GameEditor::PaintSegment(const Vector2& from, const Vector2& to, int tileSet) {
  if (!g_terrain) return;
  ForEachPatch(*g_terrain, WholeGrid(*g_terrain),
               [&](GameTerrainPatch& patch) { PaintSegmentInPatch(patch, from, to, tileSet); });
}

void GameEditor::PaintSegmentInPatch(GameTerrainPatch& patch, const Vector2& from, const Vector2& to, int tileSet) {
  if (currentLayer < 0 || currentLayer >= patch.GetLayerCount()) return;
  const float t = GameTerrain::tileSize;
  const int p = patch.GetPatchSize();
  const Vector2 corner = patch.GetXFormWorld().GetPosition();
  const float extent = static_cast<float>(p) * t;
  const GameRect box = MakeAABB(from, to);
  if (box.maxX < corner.x || box.minX > corner.x + extent || box.maxY < corner.y || box.minY > corner.y + extent) {
    return;
  }
  const uint8_t set = static_cast<uint8_t>(tileSet);
  bool changed = false;
  for (int x = 0; x < p; ++x) {
    for (int y = 0; y < p; ++y) {
      const Vector2 c = corner + Vector2(static_cast<float>(x) * t, static_cast<float>(y) * t);
      GameTerrainTile& tile = patch.TileAt(x, y, currentLayer);
      if (!tile.SetSplitFromLine(from - c, to - c)) continue;
      // The former material moves to the left of the stroke.
      if (tile.set1 != set) tile.set2 = tile.set1;
      tile.set1 = set;
      tile.atlas = static_cast<uint8_t>(currentAtlasCell);
      changed = true;
    }
  }
  if (changed) dirty = true;
}

// ---------------------------------------------------------------- fills

void GameEditor::FloodFill() {
  if (!g_terrain) return;
  if (GameTerrainPatch* patch = g_terrain->GetPatchAtPos(input.mouseWorld)) {
    FloodFillPatch(*patch, input.mouseWorld, currentTileSet);
  }
}

void GameEditor::EraseFill() {
  if (!g_terrain) return;
  if (GameTerrainPatch* patch = g_terrain->GetPatchAtPos(input.mouseWorld)) FloodFillPatch(*patch, input.mouseWorld, 0);
}

void GameEditor::FloodFillPatch(GameTerrainPatch& patch, const Vector2& point, int tileSet) {
  if (!g_terrain || currentLayer < 0 || currentLayer >= patch.GetLayerCount()) return;
  int x, y;
  const GameTerrainTile* tile = patch.GetTileAtPos(point, currentLayer, &x, &y);
  if (!tile) return;
  const bool second = g_terrain->IsInSecondRegion(point, currentLayer);
  const int old = second ? tile->set2 : tile->set1;
  const int set = tileSet & 255;
  if (old != set) FloodFillTile(patch, x, y, set, old, second ? 2 : 1);
}

void GameEditor::FloodFillTile(GameTerrainPatch& patch, int x, int y, int newSet, int oldSet, int region) {
  const int p = patch.GetPatchSize();
  if (x < 0 || y < 0 || x >= p || y >= p) return;
  GameTerrainTile& tile = patch.TileAt(x, y, currentLayer);
  // Only the region entered counts: accepting the other region's byte would
  // spill the fill into another material.
  uint8_t& byte = region == 2 ? tile.set2 : tile.set1;
  if (region == 2 ? !(tile.IsSplit() && tile.set2 == oldSet) : tile.set1 != oldSet) return;
  if (byte == newSet) return;
  if (!tile.IsSplit() && tile.set1 == newSet) return;
  // The sides the fill may leave by are those of the region as it was: a
  // tile unsplit by this write would open every side, and the fill would
  // pass through a wall into a separate cave.
  const GameTerrainTile before = tile;
  byte = static_cast<uint8_t>(newSet);
  tile.atlas = static_cast<uint8_t>(currentAtlasCell);
  dirty = true;
  if (tile.set1 == tile.set2) {
    tile.split = 0;
    tile.set2 = 0;
  }
  for (int side = 0; side < 4; ++side) FloodFillNeighbour(patch, x, y, before, side, newSet, oldSet, region);
}

void GameEditor::FloodFillNeighbour(GameTerrainPatch& patch, int x, int y, const GameTerrainTile& from, int side,
                                    int newSet, int oldSet, int region) {
  static constexpr int kDx[4] = {-1, 0, 1, 0};
  static constexpr int kDy[4] = {0, 1, 0, -1};
  const int p = patch.GetPatchSize();
  const int nx = x + kDx[side], ny = y + kDy[side];
  if (nx < 0 || ny < 0 || nx >= p || ny >= p) return;
  const std::pair<bool, bool> connected = GameTerrainTile::GetConnectedRegions(
      patch.TileAt(nx, ny, currentLayer), from, region, side, kDx[side], kDy[side]);
  if (connected.first) FloodFillTile(patch, nx, ny, newSet, oldSet, 1);
  if (connected.second) FloodFillTile(patch, nx, ny, newSet, oldSet, 2);
}

// ---------------------------------------------------------------- the floating block

void GameEditor::CopyTilesToFloatingBlock(GameRect& rect, bool allLayers) {
  CommitFloatingBlock();
  rect = MakeAABB(Vector2(rect.minX, rect.minY), Vector2(rect.maxX, rect.maxY));
  const float w = rect.maxX - rect.minX, h = rect.maxY - rect.minY;
  if (!(w * w + h * h >= kMinLiftDiagonalSquared) || !g_terrain) return;

  const WorldDims& d = g_terrain->GetDims();
  const int n = d.gridWidth * d.patchSize;
  int x0, y0, x1, y1;
  g_terrain->WorldToTileUnclamped(Vector2(rect.minX, rect.minY), x0, y0);
  g_terrain->WorldToTileUnclamped(Vector2(rect.maxX, rect.maxY), x1, y1);
  x0 = std::clamp(x0, 0, n);
  y0 = std::clamp(y0, 0, n);
  x1 = std::clamp(x1 + 1, 0, n);
  y1 = std::clamp(y1 + 1, 0, n);
  const Vector2 low = g_terrain->TileToWorld(x0, y0), high = g_terrain->TileToWorld(x1, y1);
  rect = {low.x, low.y, high.x, high.y};

  // A block with no words must not exist (it would count as a selection).
  const int width = x1 - x0, height = y1 - y0;
  if (width <= 0 || height <= 0) return;
  TileBlock& b = floatingBlock;
  b.width = width;
  b.height = height;
  b.layerCount = allLayers ? d.layerCount : 1;
  b.firstLayer = allLayers ? 0 : currentLayer;
  b.tiles.assign(static_cast<std::size_t>(width) * height * b.layerCount, GameTerrainTile{});
  for (int i = 0; i < b.layerCount; ++i) {
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) {
        if (GameTerrainTile* tile = g_terrain->GetTileByCoords(x0 + x, y0 + y, b.firstLayer + i)) {
          b.At(x, y, i) = *tile;
          *tile = GameTerrainTile{};
        }
      }
    }
  }
  b.position = low;
}

void GameEditor::CommitFloatingBlock() {
  if (!floatingBlock.Exists()) return;
  TileBlock& b = floatingBlock;
  if (g_terrain) {
    const WorldDims& d = g_terrain->GetDims();
    const int p = d.patchSize;
    const float inv = 1.0f / GameTerrain::tileSize;
    const Vector2 o = g_terrain->GetPosition();
    const int tx0 = TruncatedTile(b.position.x, o.x, inv);
    const int ty0 = TruncatedTile(b.position.y, o.y, inv);
    for (int i = 0; i < b.layerCount; ++i) {
      const int layer = b.firstLayer + i;
      if (layer < 0 || layer >= d.layerCount) continue;
      for (int x = 0; x < b.width; ++x) {
        for (int y = 0; y < b.height; ++y) {
          // Patch t / P and in-patch t - P (t / P), truncating division:
          // words landing outside the world are dropped.
          const int tx = tx0 + x, ty = ty0 + y;
          const int px = tx / p, py = ty / p;
          const int ix = tx - p * px, iy = ty - p * py;
          GameTerrainPatch* patch = g_terrain->GetPatch(px, py);
          if (!patch || ix < 0 || iy < 0 || ix >= p || iy >= p) continue;
          patch->TileAt(ix, iy, layer) = b.At(x, y, i);
        }
      }
    }
  }
  dirty = true;
  b.Free();
  carried.clear();
}

void GameEditor::DiscardFloatingBlock() {
  // Its tiles were lifted out of the terrain: dropping them changes the world.
  if (floatingBlock.Exists()) dirty = true;
  floatingBlock.Free();
  carried.clear();
}

void GameEditor::CopyFloatingBlock() {
  tileClipboard.Free();
  if (floatingBlock.Exists()) tileClipboard = floatingBlock;
}

void GameEditor::PasteFloatingBlock(const Vector2& offset) {
  if (!tileClipboard.Exists()) return;
  CommitFloatingBlock();
  floatingBlock = tileClipboard;
  floatingBlock.position = offset + tileClipboard.position;
  if (g_enableCrossLayerPaste && floatingBlock.layerCount == 1) floatingBlock.firstLayer = currentLayer;
}

Vector2 GameEditor::GetPastePosition(const Vector2& q) const {
  if (!tileClipboard.Exists()) return q;
  const float t = GameTerrain::tileSize;
  const TileBlock& c = tileClipboard;
  const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
  if (g_pasteToCorner) return Vector2(q.x - c.position.x - t / 2, q.y - c.position.y - h * t + t / 2);
  return Vector2(q.x - c.position.x - w * t / 2, q.y - c.position.y - h * t / 2);
}

Vector2 GameEditor::SnapToTileGrid(const Vector2& position) const {
  const float t = GameTerrain::tileSize;
  const float inv = 1.0f / t;
  const Vector2 o = g_terrain ? g_terrain->GetPosition() : Vector2();
  // Through the single-precision reciprocal, as the grid has always been found.
  return Vector2(o.x + RoundHalfUp((position.x - o.x) * inv) * t, o.y + RoundHalfUp((position.y - o.y) * inv) * t);
}

Vector2 GameEditor::GetFloatingBlockSnapOffset() const {
  if (!floatingBlock.Exists()) return Vector2();
  return SnapToTileGrid(floatingBlock.position) - floatingBlock.position;
}

GameRect GameEditor::GetFloatingBlockRect() const {
  const float t = GameTerrain::tileSize;
  const Vector2 p = floatingBlock.position;
  return NormalizeRect(p, p + Vector2(static_cast<float>(floatingBlock.width) * t,
                                      static_cast<float>(floatingBlock.height) * t));
}

bool GameEditor::IsInFloatingBlock(const Vector2& point) const {
  return floatingBlock.Exists() && IsPointInRect(point, GetFloatingBlockRect());
}

GameTerrainTile* GameEditor::GetFloatingBlockTile(int x, int y, int layer) {
  const TileBlock& b = floatingBlock;
  if (!b.Exists() || x < 0 || y < 0 || layer < 0 || x >= b.width || y >= b.height || layer >= b.layerCount) {
    return nullptr;
  }
  return &floatingBlock.At(x, y, layer);
}

void GameEditor::RenderFloatingBlock() {
  if (!floatingBlock.Exists() || !g_render) return;
  const TileBlock& b = floatingBlock;
  const float t = GameTerrain::tileSize;
  const Vector2 at = b.position + GetFloatingBlockSnapOffset();
  GameTerrainRender::RenderTileBlock(b.tiles.data(), at, b.width, b.height, b.layerCount, b.firstLayer, 1.0f);
  const Color c = b.layerCount == 1 ? Color(0, 1, 0, 1) : Color(1, 1, 0, 1);
  g_render->AddRectOutline(
      NormalizeRect(at, at + Vector2(static_cast<float>(b.width) * t, static_cast<float>(b.height) * t)),
      Color::ToDeviceColor(c));
}

void GameEditor::FreeTileBlocks() {
  floatingBlock.Free();
  tileClipboard.Free();
  carried.clear();
}
