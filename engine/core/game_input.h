// GameInput: the keyboard, the mouse and the first game controller as 256
// bindable actions, evaluated once per fixed step; the cursor in client and
// world coordinates; the controller's sticks and triggers. Window messages
// only set members between frames; every derived state is computed in Update.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/tarvik_math.h"
#include "platform/controller.h"
#include "platform/window_message.h"

// The modifier keys as bits: which of Ctrl, Shift, Alt and Tab were down
// (the editor pans with Tab and the left button).
enum GameInputModifier : uint8_t {
  GameInputModifier_Ctrl = 1,
  GameInputModifier_Shift = 2,
  GameInputModifier_Alt = 4,
  GameInputModifier_Tab = 8,
};

// Binding codes beyond the virtual keys (1, 2 and 4 are the mouse buttons,
// every other value below 256 a virtual key; 272 and above are never active).
enum GameInputCode : int {
  GameInputCode_GamepadButton0 = 256,  // ..265: controller buttons 0..9
  GameInputCode_LeftStickUp = 266,
  GameInputCode_LeftStickDown = 267,
  GameInputCode_LeftStickRight = 268,
  GameInputCode_LeftStickLeft = 269,
  GameInputCode_LeftTrigger = 270,
  GameInputCode_RightTrigger = 271,
  GameInputCode_End = 272,
};

struct GameInputAction {
  // Bound codes in binding order; duplicates allowed.
  std::vector<int> codes;
  // Some bound code is down in this step.
  bool held = false;
  // The action went down in this step (a key tapped between two steps
  // gives pressed without held).
  bool pressed = false;
  // The action went up in this step.
  bool released = false;
  // Set by a double-click; stays set while the action is held.
  bool doubleClickHeld = false;
  // A double-click message arrived for a bound mouse button since the last step.
  bool doubleClicked = false;
  // Auto-repeat pulse of this step: at the press, 21 steps later, then every 6.
  bool repeat = false;
  int repeatCounter = 0;
};

// Console variables of the input manager.
extern float g_gamepadDeadzone;                     // "gamepadDeadzone", 0.25
extern bool g_gamepadEnable;                        // "gamepadEnable", 1
extern bool g_enableGamepadRightStickEmulation;     // "enableGamepadRightStickEmulation", 1
extern bool g_enableGamepadTriggerEmulation;        // "enableGamepadTriggerEmulation", 1
extern float g_gamepadRightStickEmulationSpeed;     // "gamepadRightStickEmulationSpeed", 0.1

class GameInput {
 public:
  static constexpr int kActionCount = 256;
  static constexpr int kKeyCount = 256;

  // The pad source the next GameInput opens (null: SDL's). Tests install fakes.
  using PadSourceFactory = std::function<std::unique_ptr<platform::PadSource>()>;
  static void SetPadSourceFactory(PadSourceFactory factory);

  // Opens the first controller, then Reset.
  GameInput();
  ~GameInput();
  GameInput(const GameInput&) = delete;
  GameInput& operator=(const GameInput&) = delete;

  // Clears mouse, key and action states (bindings stay); the next Update is a first update.
  void Reset();
  // Once per fixed step, early in the step.
  void Update();
  // Mouse-button and wheel messages from the window-message handler.
  void OnMouseMessage(const platform::WindowMessage& message);
  // A key message from the keyboard callback: the key's down state and, for
  // a key-down, its press. `taken`: a text entry takes the key going down
  // now; until its key-up it makes no press and does not go down for the
  // actions (a key the game already holds stays held). While the console is
  // open (consoleActive), a key-down other than F1-F12 and Escape makes no
  // press and does not go down, and every such key held is let go, so a key
  // typed into the console never acts, even when the console closes again
  // before the next step. The modifier keys are tracked in modifiersDown
  // whatever takes them. Returns false when the key went to a text entry or
  // the console (its message is text, no input of a step).
  bool OnKeyMessage(int vk, bool down, bool taken = false);
  // A controller button's down or up message (the pad's own numbering).
  // Once one arrived, the buttons read as the messages leave them rather
  // than as the step's poll finds them: a tap between two polls is a press.
  void OnPadMessage(int button, bool down);
  // Appends a code to an action's list (out-of-range actions are ignored; codes are not checked).
  void AddBinding(int action, int code);

  // The cursor through the camera's current transform and projection.
  Vector2 GetMouseWorldPosition() const;
  Vector2 GetMouseWorldDelta() const;
  Vector2 GetInterpolatedMouseWorldPosition() const;
  // The cursor's offset from the camera centre in world units (no position, no rotation).
  Vector2 GetInterpolatedMouseViewOffset() const;

  // x right, y up, -1..1. The right stick advances its emulation on every call.
  Vector2 GetGamepadLeftStick() const;
  Vector2 GetGamepadRightStick();
  // 0..1.
  float GetGamepadLeftTrigger() const;
  float GetGamepadRightTrigger() const;
  // Usable, with exactly 2 axes and 8 buttons.
  bool IsDigitalGamepad() const;
  // A device is open, "gamepadEnable" is on and a state has been read.
  bool IsGamepadUsable() const;

  // Dead-zone mapping of a raw axis value 0..65535 onto -1..1.
  static float MapAxis(int value, float deadzone);

  // Whether the console takes the keyboard now (read at every key message,
  // and at each step, where keys other than F1-F12 and Escape still held are
  // let go before the actions are evaluated). Defaults to the console.
  bool (*consoleActive)() = nullptr;

  bool leftDown = false, rightDown = false, middleDown = false;
  bool leftDoubleClick = false, rightDoubleClick = false, middleDoubleClick = false;
  bool leftPressed = false, rightPressed = false, middlePressed = false;
  // Client pixels, x right, y down.
  Vector2 cursor;
  Vector2 previousCursor;
  Vector2 cursorDelta;
  // Wheel units of this step (120 per notch, positive away from the user).
  float wheel = 0.0f;
  float wheelAccumulator = 0.0f;
  bool keyDown[kKeyCount] = {};
  bool keyPressed[kKeyCount] = {};
  // Keys a text entry took at their press, until their release.
  bool keyTaken[kKeyCount] = {};
  // The modifier keys down now (GameInputModifier bits), as the key messages
  // leave them: the hand's state, also while the console or a text field
  // takes the keys.
  uint8_t modifiersDown = 0;
  GameInputAction actions[kActionCount];
  bool firstUpdate = false;
  bool gamepadStateValid = false;
  // The pad's buttons as their messages leave them; padMessages once any came.
  bool padButtonDown[platform::kPadButtonCount] = {};
  bool padMessages = false;

 private:
  void InitGamepad();
  void PollGamepad();
  bool IsCodeHeld(int code, bool& pressed, bool& doubleClicked, bool oldHeld) const;
  // Lets go of every key held but F1-F12 and Escape (the console takes them).
  void ReleaseKeysForConsole();
  bool ConsoleOpen() const { return consoleActive && consoleActive(); }
  bool PadButton(int index) const;
  Vector2 ViewPosition(const Vector2& client) const;
  Vector2 WorldPosition(const Vector2& client) const;
  float MappedAxis(int slot) const;

  std::unique_ptr<platform::PadSource> pad;
  bool padOpen = false;
  platform::PadCaps padCaps;
  platform::PadState padState;
  Vector2 emulatedRightStick;
};

// The one input manager (null before engine start-up and after shutdown).
extern GameInput* g_input;

// An extra source of action states, called at the end of every Update
// (tests script debug keys through it).
using GameInputActionSource = std::function<void(GameInput& input)>;
void SetGameInputActionSource(GameInputActionSource source);
