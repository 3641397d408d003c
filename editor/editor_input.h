// The per-step input the editor's tools read: the states of the bound
// actions the editor uses and the cursor, taken once at the start of a step
// (the pan of the same step moves the camera, so later reads would differ).
// GameEditor::Update builds it from the input manager and the camera; tests
// hand-make frames and call GameEditor::Update(const EditorInput&).
#pragma once

#include "engine/core/game_input.h"
#include "engine/core/tarvik_math.h"

// Input actions of the engine's default bindings the editor reads.
enum EditorAction : int {
  EditorAction_Left = 1,
  EditorAction_Middle = 2,
  EditorAction_Right = 3,
  EditorAction_Ctrl = 4,
  EditorAction_Shift = 5,
  EditorAction_Alt = 6,
  EditorAction_Tab = 7,
  EditorAction_StubLayer = 20,    // 3
  EditorAction_Layer1 = 21,       // 1
  EditorAction_Layer0 = 22,       // 2
  EditorAction_Cut = 23,          // X (with Ctrl)
  EditorAction_Copy = 24,         // C (with Ctrl)
  EditorAction_Paste = 25,        // V (with Ctrl)
  EditorAction_Undo = 26,         // Z (with Ctrl)
  EditorAction_Redo = 27,         // Y (with Ctrl)
  EditorAction_MovePlayer = 28,   // M
  EditorAction_FillOrPlace = 29,  // Z: flood fill (tiles), place (stubs)
  EditorAction_EraseOrDelete = 30,  // X: erase fill, or delete the selection
  EditorAction_Up = 31,           // W
  EditorAction_Down = 32,         // S
  EditorAction_Back = 33,         // A
  EditorAction_Forward = 34,      // D
  EditorAction_AtlasUp = 38,      // E
  EditorAction_AtlasDown = 39,    // Q
  EditorAction_Save = 40,         // S (with Ctrl)
  EditorAction_Load = 41,         // L (with Ctrl)
  EditorAction_Insert = 42,
  EditorAction_Delete = 43,
  EditorAction_Grid = 44,         // G
  EditorAction_BlockEdit = 45,    // B
};

struct EditorInput {
  static constexpr int kActionCount = 46;

  struct Action {
    bool held = false;
    bool pressed = false;
    bool released = false;
    bool triggered = false;  // pressed, or the auto-repeat pulse of this step
  };
  Action actions[kActionCount];

  Vector2 mouseWorld;          // W: the cursor in world units
  Vector2 mouseWorldPrevious;  // Wp = W - D
  Vector2 mouseWorldDelta;     // D: the cursor's world movement of the step
  Vector2 cursor;              // client pixels, y down

  bool Held(int a) const { return actions[a].held; }
  bool Pressed(int a) const { return actions[a].pressed; }
  bool Released(int a) const { return actions[a].released; }
  bool Triggered(int a) const { return actions[a].triggered; }
  // A drag held by button a or b starts in this step: one of them was
  // pressed, and neither was held before it.
  bool DragStartsHere(int a, int b) const {
    const auto heldOn = [this](int x) { return actions[x].held && !actions[x].pressed; };
    return !heldOn(a) && !heldOn(b) && (Pressed(a) || Pressed(b));
  }
  // A key of the editor's own that means another command with Ctrl (S
  // saves, Z undoes): pressed, or its repeat pulse, without Ctrl.
  bool PressedWithoutCtrl(int a) const { return Pressed(a) && !Held(EditorAction_Ctrl); }
  bool TriggeredWithoutCtrl(int a) const { return Triggered(a) && !Held(EditorAction_Ctrl); }
};
