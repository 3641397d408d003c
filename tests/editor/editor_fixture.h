// Shared set-up of the editor tests: a fresh working folder (the undo ring
// writes "temp/"), a small terrain (2 x 2 patches of 4 x 4 tiles, two
// layers, T = 10, the world from (-40, -40) to (40, 40)), an editor of its
// own installed as the terrain's hooks, a fake dialog, and input frames
// built by name.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/game_editor.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_object.h"
#include "tests/control/working_folder.h"
#include "tests/support/saved_globals.h"
#include "tests/terrain/terrain_test_support.h"

class FakeDialog : public EditorDialog {
 public:
  bool IsAttributeBoxFocused() override { return focused; }
  void DropAttributeFocus() override {
    focused = false;
    ++focusDrops;
    if (editor) editor->EndAttributeEdit();
  }
  std::string GetAttributeText() override { return text; }
  bool IsAttributeTextEdited() override { return edited; }
  void RefreshAttributeBox() override {
    ++refreshes;
    const GameObjectStub* stub = editor ? editor->GetSelectedStubType() : nullptr;
    text = stub ? stub->text : "";
    edited = false;
  }
  int PickTilePalette() override { return tilePick; }
  int PickObjectPalette() override { return objectPick; }
  int GetTilePaletteRows() override { return TilePaletteRows(); }
  int GetObjectPaletteRows() override { return ObjectPaletteRows(); }
  bool IsModal() override { return modal; }

  GameEditor* editor = nullptr;
  bool focused = false;
  std::string text;
  bool edited = false;
  int tilePick = -1;
  int objectPick = -1;
  bool modal = false;
  int refreshes = 0;
  int focusDrops = 0;
};

// A tile word from its split and its two regions' tile sets.
inline GameTerrainTile TileWord(int split, int set1, int set2 = 0) {
  GameTerrainTile t;
  t.split = static_cast<uint8_t>(split);
  t.set1 = static_cast<uint8_t>(set1);
  t.set2 = static_cast<uint8_t>(set2);
  return t;
}

// A control whose player (optional, without a body) M moves.
class EditorTestControl : public GameControlBase {
 public:
  struct Player : GameObject {
    Player() : GameObject(XForm2(), nullptr, false) {}
  };
  GameObject* GetPlayer() override { return hasPlayer ? &player : nullptr; }
  Player player;
  bool hasPlayer = false;
};

// An input frame: F().At(w).Hold(a).Press(b) ...
struct F {
  EditorInput in;
  F& At(const Vector2& w, const Vector2& delta = Vector2()) {
    in.mouseWorld = w;
    in.mouseWorldDelta = delta;
    in.mouseWorldPrevious = w - delta;
    return *this;
  }
  F& Hold(std::initializer_list<int> actions) {
    for (int a : actions) in.actions[a].held = true;
    return *this;
  }
  F& Hold(const std::vector<int>& actions) {
    for (int a : actions) in.actions[a].held = true;
    return *this;
  }
  // Pressed in this step and held.
  F& Press(std::initializer_list<int> actions) {
    for (int a : actions) in.actions[a] = {true, true, false, true};
    return *this;
  }
  // Pressed and released between two steps: never held.
  F& Click(std::initializer_list<int> actions) {
    for (int a : actions) in.actions[a] = {false, true, false, true};
    return *this;
  }
  F& Release(std::initializer_list<int> actions) {
    for (int a : actions) in.actions[a] = {false, false, true, false};
    return *this;
  }
  operator const EditorInput&() const { return in; }
};

class EditorTest : public ::testing::Test {
 public:
  EditorTest() {
    saved.SaveAll(g_showGrid, g_blockEdit, g_enableCrossLayerPaste, g_pasteToCorner, g_minStubSize,
                  g_editorSnapToGrid, g_editorSnapToGridSize, g_editorSnapToGridAngle,
                  g_editorTerrainRenderWindowSize, g_terrainFilename, GameObject::nextHandle, g_autoSaveTerrain);
    saved.Save(g_gameControl);
    saved.Save(g_camera);
    g_camera = nullptr;
    g_gameControl = nullptr;
    editor.Init();
    dialog.editor = &editor;
    editor.SetDialog(&dialog);
  }
  ~EditorTest() override {
    editor.Destroy();
    GameTerrain::SetSaveSyscalls(nullptr);
  }

  // One step; the first step of a run writes slot 0.
  void Step(const EditorInput& in) { editor.Update(in); }
  void Start() { Step(F().At(Vector2(1000, 1000))); }

  GameTerrain& T() { return *world.terrain; }
  GameTerrainTile& Tile(int tx, int ty, int layer = 0) { return *T().GetTileByCoords(tx, ty, layer); }
  // World centre of global tile (tx, ty).
  Vector2 TileCentre(int tx, int ty) { return T().TileToWorld(tx, ty) + Vector2(5, 5); }
  GameObjectStub& AddStub(const Vector2& at, int type = 1, const Vector2& size = Vector2(2, 2)) {
    GameTerrainPatch* patch = T().GetPatchAtPos(at);
    EXPECT_NE(patch, nullptr);
    GameObjectStub stub;
    stub.type = type;
    stub.x = at.x;
    stub.y = at.y;
    stub.sx = size.x;
    stub.sy = size.y;
    patch->stubs.push_back(stub);
    return patch->stubs.back();
  }
  int StubCount() {
    int n = 0;
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 2; ++r) n += static_cast<int>(T().GetPatch(c, r)->stubs.size());
    return n;
  }
  bool SlotExists(int slot) { return std::filesystem::exists(GameEditor::UndoSlotPath(slot)); }

  SavedGlobals saved;
  WorkingFolder folder;
  SmallTerrain world;
  FakeDialog dialog;
  GameEditor editor;
};
