/*
 * Holds key and action state that is cleared each step and then filled by a replaceable callback.
 */
#include "engine/pending/input.h"

#include <utility>

GameInput* g_input = nullptr;

namespace {
// A function-local static is built on first use, so setting a source during static initialisation
// works.
GameInputActionSource& ActionSource() {
  static GameInputActionSource source;
  return source;
}
}  // namespace

void SetGameInputActionSource(GameInputActionSource source) { ActionSource() = std::move(source); }

GameInput::GameInput() { Reset(); }

void GameInput::Reset() {
  for (bool& k : keyDown) k = false;
  for (bool& k : keyPressed) k = false;
  for (GameInputAction& a : actions) {
    a.held = a.pressed = a.released = a.doubleClickHeld = a.doubleClicked = a.repeat = false;
    a.repeatCounter = 0;
  }
}

// The callback runs last, or the clearing would wipe what it set; keyDown, doubleClickHeld and
// repeatCounter carry over between steps.
void GameInput::Update() {
  for (GameInputAction& a : actions) {
    a.held = a.pressed = a.released = a.doubleClicked = a.repeat = false;
  }
  for (bool& k : keyPressed) k = false;
  if (ActionSource()) ActionSource()(*this);
}

void GameInput::OnMouseMessage(const platform::WindowMessage&) {}

void GameInput::AddBinding(int action, int code) {
  if (action >= 0 && action < kActionCount) actions[action].codes.push_back(code);
}

Vector2 GameInput::GetMouseWorldPosition() const { return {}; }
Vector2 GameInput::GetInterpolatedMouseWorldPosition() const { return {}; }
