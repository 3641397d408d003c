// Stand-in for the input manager until it lands: an empty shell whose
// actions are never pressed. The keyboard callback still stores key states.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/tarvik_math.h"
#include "platform/window_message.h"

struct GameInputAction {
  std::vector<int> codes;
  bool held = false;
  bool pressed = false;
  bool released = false;
  bool doubleClickHeld = false;
  bool doubleClicked = false;
  bool repeat = false;
  int repeatCounter = 0;
};

class GameInput {
 public:
  static constexpr int kActionCount = 256;
  static constexpr int kKeyCount = 256;

  GameInput();

  // Clears mouse, key and action states (bindings stay).
  void Reset();
  // Once per fixed step, early in the step.
  void Update();
  void OnMouseMessage(const platform::WindowMessage& message);
  void AddBinding(int action, int code);
  Vector2 GetMouseWorldPosition() const;
  Vector2 GetInterpolatedMouseWorldPosition() const;

  bool keyDown[kKeyCount] = {};
  bool keyPressed[kKeyCount] = {};
  GameInputAction actions[kActionCount];
};

// The one input manager (null before engine start-up and after shutdown).
extern GameInput* g_input;

// Until the input manager lands, action states come only from this source,
// called at the end of every Update (tests script debug keys through it).
using GameInputActionSource = std::function<void(GameInput& input)>;
void SetGameInputActionSource(GameInputActionSource source);
