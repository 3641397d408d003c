// One step of a scripted input sequence: a key or mouse-button message (an
// SDL scancode or button) or a fixed step. Tests play a list of them through
// their own fixture's delivery, so that the order of downs, ups and steps
// is written out as it happens.
#pragma once

struct ScriptEvent {
  enum Kind { KeyDown, KeyUp, ButtonDown, ButtonUp, StepHere } kind;
  int code = 0;
  static ScriptEvent Down(int scancode) { return {KeyDown, scancode}; }
  static ScriptEvent Up(int scancode) { return {KeyUp, scancode}; }
  static ScriptEvent Press(int button) { return {ButtonDown, button}; }
  static ScriptEvent Lift(int button) { return {ButtonUp, button}; }
  static ScriptEvent Step() { return {StepHere}; }
};
