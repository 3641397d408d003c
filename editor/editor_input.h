// The per-step input the editor's tools read: the states of the bound
// actions the editor uses and the cursor, taken once at the start of a step
// (the pan of the same step moves the camera, so later reads would differ).
// GameEditor::Update builds it from the input manager and the camera; tests
// hand-make frames and call GameEditor::Update(const EditorInput&).
#pragma once

#include <algorithm>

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

  // Action::modifiers of a frame that latched none: With reads the
  // modifiers held in the step (hand-made frames).
  static constexpr int kModifiersAsHeld = -1;

  struct Action {
    bool held = false;
    bool pressed = false;
    bool released = false;
    bool triggered = false;  // pressed, or the auto-repeat pulse of this step
    // GameInputModifier bits down at the press of this step (see With).
    int modifiers = kModifiersAsHeld;
    // In a step with a press: where it came among the presses since the
    // last step (1 the first; 0 unknown), and whether it went up again
    // before the step (a quick click or tap).
    uint32_t order = 0;
    bool tap = false;
    // Presses of this step (GameInputAction::pressCount; 0 reads as one).
    int presses = 0;
  };
  Action actions[kActionCount];

  // Taken from the input manager, which keeps a key typed into a text
  // field out of the actions from its press on: every press of such a frame
  // went down while no text field had the focus. Hand-made frames: false.
  bool routed = false;

  Vector2 mouseWorld;          // W: the cursor in world units
  Vector2 mouseWorldPrevious;  // Wp = W - D
  Vector2 mouseWorldDelta;     // D: the cursor's world movement of the step
  Vector2 cursor;              // client pixels, y down
  // Where each button (left, middle, right) went down, for a press of this
  // step: the cursor may have moved before and after the press within it.
  Vector2 pressWorld[EditorAction_Right + 1];
  // Where each button went up, for a release of this step that an earlier
  // step saw held (known only from the window messages).
  Vector2 releaseWorld[EditorAction_Right + 1];
  bool releaseKnown[EditorAction_Right + 1] = {};
  // And in client pixels, where the window reported the press.
  Vector2 pressCursor[EditorAction_Right + 1];
  bool pressNoted[EditorAction_Right + 1] = {};

  bool Held(int a) const { return actions[a].held; }
  bool Pressed(int a) const { return actions[a].pressed; }
  bool Released(int a) const { return actions[a].released; }
  bool Triggered(int a) const { return actions[a].triggered; }
  // On a slow frame a press and its release often fall between the same two
  // steps: the step then sees the press without the action held, and never
  // its release. Such a quick click is the press step and the release step
  // of a slower click in one: it is down in this step, and it ends here.
  // A gesture held by the action ends here when it is up at the end of the
  // step; one let go before a new press ended at the step's start (Bounced).
  bool Down(int a) const { return actions[a].held || actions[a].pressed; }
  bool Ended(int a) const { return !actions[a].held && (actions[a].released || actions[a].pressed); }
  // Released and pressed in one step: the action went up and down again
  // since the last step, so the gesture it held ended before this press.
  bool Bounced(int a) const { return actions[a].released && actions[a].pressed; }
  // Where this step's part of a drag held by button a or b starts: Wp while
  // one of them stays down from an earlier step, else the point of this
  // step's press (the cursor's move before the press is no part of it).
  Vector2 DragFrom(int a, int b) const {
    if (!DragStartsHere(a, b)) return mouseWorldPrevious;
    return Pressed(a) ? pressWorld[a] : pressWorld[b];
  }
  bool DragStartsHere(int a, int b) const {
    const auto heldOn = [this](int x) { return actions[x].held && !actions[x].pressed; };
    return !heldOn(a) && !heldOn(b) && (Pressed(a) || Pressed(b));
  }
  Vector2 DragFrom(int a) const { return DragFrom(a, a); }
  // Whether the modifier m (EditorAction_Ctrl, _Shift, _Alt or _Tab) goes with
  // action a in this step: in the step of a's press, whether m was down when
  // a went down (a Ctrl+Z whose keys both came and went since the last step
  // is Ctrl+Z; Ctrl let go before Z went down makes a plain Z); in every
  // other step, whether m is held.
  bool With(int m, int a) const {
    const Action& x = actions[a];
    if (!x.pressed || x.modifiers == kModifiersAsHeld) return Held(m);
    return (x.modifiers & ModifierBit(m)) != 0;
  }
  // A key of the editor's own that means another command with Ctrl (S
  // saves, Z undoes): pressed, or its repeat pulse, without Ctrl.
  bool PressedWithoutCtrl(int a) const { return Pressed(a) && !With(EditorAction_Ctrl, a); }
  bool TriggeredWithoutCtrl(int a) const { return Triggered(a) && !With(EditorAction_Ctrl, a); }
  // How often a stepping key acts in this step: once for each of its
  // presses (two taps between two steps step twice), once for its repeat
  // pulse, else never.
  int Triggers(int a) const {
    if (!Triggered(a)) return 0;
    return Pressed(a) ? Presses(a) : 1;
  }
  // Presses of this step: 0 without one, else at least 1.
  int Presses(int a) const { return Pressed(a) ? std::max(actions[a].presses, 1) : 0; }
  int TriggersWithoutCtrl(int a) const { return TriggeredWithoutCtrl(a) ? Triggers(a) : 0; }
  // With for the mouse buttons: of the left button in the step it goes
  // down, else of the right.
  bool WithButtons(int m) const {
    return Pressed(EditorAction_Left) ? With(m, EditorAction_Left) : With(m, EditorAction_Right);
  }
  // The pixel a press of this step picks the palette at: where the left
  // button (else the right) went down, else the cursor.
  Vector2 PickCursor() const {
    for (int b : {EditorAction_Left, EditorAction_Right}) {
      if (Pressed(b) && pressNoted[b]) return pressCursor[b];
    }
    return cursor;
  }
  static int ModifierBit(int m) {
    switch (m) {
      case EditorAction_Ctrl: return GameInputModifier_Ctrl;
      case EditorAction_Shift: return GameInputModifier_Shift;
      case EditorAction_Alt: return GameInputModifier_Alt;
      case EditorAction_Tab: return GameInputModifier_Tab;
      default: return 0;
    }
  }
  // Let go in this step, held in the last, and where known: the cursor's
  // moves before the release, which came between the same two steps, are
  // the drag's last part.
  bool LetGo(int a) const {
    const Action& x = actions[a];
    return x.released && !x.held && !x.pressed && a <= EditorAction_Right && releaseKnown[a];
  }
  // The drag of button a is on in this step: down, or let go in it.
  bool Dragging(int a) const { return Down(a) || LetGo(a); }
  // Where this step's part of a drag held by button a or b ends: where it
  // was let go in the step that sees that, else W.
  Vector2 DragTo(int a, int b) const {
    if (LetGo(a)) return releaseWorld[a];
    if (LetGo(b)) return releaseWorld[b];
    return mouseWorld;
  }
  Vector2 DragTo(int a) const { return DragTo(a, a); }
};
