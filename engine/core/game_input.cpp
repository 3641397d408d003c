/*
 * Merges keyboard, mouse and controller state into flags for bindable actions, and maps the cursor
 * into view and world space. Message handlers run between steps and record down states, presses,
 * double-clicks and wheel travel. Update then polls the pad, samples the cursor, evaluates the
 * codes of the actions and clears the one-step records, so a message counts in the first Update
 * after it. The console, asked through consoleActive, decides whether ordinary keys reach the
 * actions.
 */
#include "engine/core/game_input.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/console_variable.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_timer.h"
#include "engine/core/game_console.h"
#include "platform/host.h"

GameInput* g_input = nullptr;

float g_gamepadDeadzone = 0.25f;
bool g_gamepadEnable = true;
bool g_enableGamepadRightStickEmulation = true;
bool g_enableGamepadTriggerEmulation = true;
float g_gamepadRightStickEmulationSpeed = 0.1f;

namespace {

ConsoleVariable s_gamepadDeadzoneVar("gamepadDeadzone", g_gamepadDeadzone);
ConsoleVariable s_gamepadEnableVar("gamepadEnable", g_gamepadEnable);
ConsoleVariable s_rightStickEmulationVar("enableGamepadRightStickEmulation", g_enableGamepadRightStickEmulation);
ConsoleVariable s_triggerEmulationVar("enableGamepadTriggerEmulation", g_enableGamepadTriggerEmulation);
ConsoleVariable s_rightStickSpeedVar("gamepadRightStickEmulationSpeed", g_gamepadRightStickEmulationSpeed);

// Clicks that bring the window back to the front are dropped in the editor
// for this long after the focus change, on the messages' own clock.
constexpr int kEditorFocusClickDelayMs = 250;

// Pad axis slots.
enum PadAxis { Axis_X = 0, Axis_Y = 1, Axis_Z = 2, Axis_Rx = 3, Axis_Ry = 4 };

// Built on the first call, so a source can be installed even during another file's static
// initialisation.
GameInputActionSource& ActionSource() {
  static GameInputActionSource source;
  return source;
}

GameInput::PadSourceFactory& PadFactory() {
  static GameInput::PadSourceFactory factory;
  return factory;
}

bool DefaultConsoleActive() { return GameConsole::GetInstance().IsActive(); }

// The keys that keep working for the game while the console is open; the others go to the console.
bool IsConsoleKey(int vk) { return (vk >= platform::VK_F1 && vk <= platform::VK_F12) || vk == platform::VK_ESCAPE; }

// The modifier bit of a virtual key (0: not a modifier key).
uint8_t ModifierOfKey(int vk) {
  switch (vk) {
    case platform::VK_CONTROL: return GameInputModifier_Ctrl;
    case platform::VK_SHIFT: return GameInputModifier_Shift;
    case platform::VK_MENU: return GameInputModifier_Alt;
    case platform::VK_TAB: return GameInputModifier_Tab;
    default: return 0;
  }
}

// Dead-zone mapping of an already centred value a in -1..1.
float ApplyDeadzone(float a, float d) {
  if (d >= 1.0f) return 0.0f;  // the formula divides by 1 - d
  // Stretches the range beyond the dead zone back to full scale: with d = 0.25, 0.625 gives 0.375
  // / 0.75 = 0.5, while 0.2 turns negative and is clamped to 0.
  if (a > 0.0f) return std::clamp((a - d) / (1.0f - d), 0.0f, 1.0f);
  return std::clamp((a + d) / (1.0f - d), -1.0f, 0.0f);
}

float ApplyTriggerDeadzone(float t, float d) {
  if (d >= 1.0f || !(t > 0.0f)) return 0.0f;
  return std::clamp((t - d) / (1.0f - d), 0.0f, 1.0f);
}

}  // namespace

void SetGameInputActionSource(GameInputActionSource source) { ActionSource() = std::move(source); }

void GameInput::SetPadSourceFactory(PadSourceFactory factory) { PadFactory() = std::move(factory); }

GameInput::GameInput() : consoleActive(&DefaultConsoleActive) {
  firstUpdate = false;
  gamepadStateValid = false;
  // Must come before InitGamepad, which opens it. A factory may return null; the controller then
  // stays closed.
  pad = PadFactory() ? PadFactory()() : platform::CreateSdlPadSource();
  InitGamepad();
  Reset();
}

GameInput::~GameInput() {
  // After a failed Open this is a second Close, so a PadSource has to accept that.
  if (pad) pad->Close();
}

void GameInput::InitGamepad() {
  padOpen = false;
  if (!pad) return;
  if (pad->Open()) {
    padOpen = true;
    padCaps = pad->Caps();
  } else {
    pad->Close();
  }
}

void GameInput::PollGamepad() {
  if (!padOpen || !g_gamepadEnable) return;
  // Polls into a copy, so a failed poll leaves the last good state in force.
  platform::PadState next = padState;
  if (pad->Poll(next)) {
    padState = next;
    gamepadStateValid = true;
  }
}

// Leaves padMessages, padState and emulatedRightStick alone. As held is cleared, a code still read
// as down counts as a new press in the next Update.
void GameInput::Reset() {
  leftDown = rightDown = middleDown = false;
  leftDoubleClick = rightDoubleClick = middleDoubleClick = false;
  leftPressed = rightPressed = middlePressed = false;
  cursor = previousCursor = cursorDelta = Vector2();
  wheel = wheelAccumulator = 0.0f;
  std::fill(std::begin(keyDown), std::end(keyDown), false);
  std::fill(std::begin(keyPressed), std::end(keyPressed), false);
  std::fill(std::begin(keyTaken), std::end(keyTaken), false);
  std::fill(std::begin(padButtonDown), std::end(padButtonDown), false);
  modifiersDown = 0;
  for (GameInputAction& a : actions) {
    a.held = a.pressed = a.released = a.doubleClickHeld = a.doubleClicked = a.repeat = false;
    a.repeatCounter = 0;
  }
  firstUpdate = true;
}

void GameInput::ReleaseKeysForConsole() {
  for (int vk = 0; vk < kKeyCount; ++vk) {
    // keyPressed is kept: a press recorded before the console opened still counts in the next
    // step.
    if (!IsConsoleKey(vk)) keyDown[vk] = false;
  }
}

bool GameInput::OnKeyMessage(int vk, bool down, bool taken) {
  if (vk < 0 || vk >= kKeyCount) return true;
  // Done before the console and text-entry tests, so the bits are right whoever takes the key.
  if (const uint8_t m = ModifierOfKey(vk)) modifiersDown = down ? (modifiersDown | m) : (modifiersDown & ~m);
  const bool console = ConsoleOpen();
  if (console) ReleaseKeysForConsole();
  if (!down) {
    // Read before keyTaken is cleared below. A release is text if its press was taken, or if the
    // console is open now.
    const bool text = keyTaken[vk] || (console && !IsConsoleKey(vk));
    keyDown[vk] = false;
    keyTaken[vk] = false;
    return !text;
  }
  // Sticks until the key-up, so auto-repeated key-downs stay text even after the text box loses
  // the focus.
  if (taken) keyTaken[vk] = true;
  if (keyTaken[vk] || (console && !IsConsoleKey(vk))) return false;
  keyDown[vk] = true;
  keyPressed[vk] = true;
  return true;
}

void GameInput::OnPadMessage(int button, bool down) {
  if (button < 0 || button >= platform::kPadButtonCount) return;
  padMessages = true;
  padButtonDown[button] = down;
}

void GameInput::OnMouseMessage(const platform::WindowMessage& message) {
  using namespace platform;
  switch (message.msg) {
    case WM_LBUTTONDOWN: leftDown = leftPressed = true; break;
    case WM_LBUTTONUP: leftDown = false; break;
    // Sets no press flag; the action's pressed then comes from the button going from up to held.
    case WM_LBUTTONDBLCLK: leftDown = leftDoubleClick = true; break;
    case WM_RBUTTONDOWN: rightDown = rightPressed = true; break;
    case WM_RBUTTONUP: rightDown = false; break;
    case WM_RBUTTONDBLCLK: rightDown = rightDoubleClick = true; break;
    case WM_MBUTTONDOWN: middleDown = middlePressed = true; break;
    case WM_MBUTTONUP: middleDown = false; break;
    case WM_MBUTTONDBLCLK: middleDown = middleDoubleClick = true; break;
    case WM_MOUSEWHEEL: wheelAccumulator += static_cast<float>(message.wheelDelta); break;
    // Other messages leave here, before the focus test below can clear a button.
    default: return;
  }
  if (InEditor()) {
    const int stamp = GetControlHooks().GetFocusChangeTime();
    // Unsigned subtraction keeps the difference right when the 32-bit clock wraps: stamp
    // 0xFFFFFFF0 and time 0x10 give 32.
    const int32_t since = static_cast<int32_t>(message.time - static_cast<uint32_t>(stamp));
    if (stamp != GameTimer::NOT_SET && since >= 0 && since < kEditorFocusClickDelayMs) {
      // The down state goes along with the press, or the button would still act as held. Clicks
      // from before the stamp, or 250 ms and more after it, pass.
      leftDown = leftDoubleClick = leftPressed = false;
      rightDown = rightDoubleClick = rightPressed = false;
    }
  }
}

void GameInput::AddBinding(int action, int code) {
  if (action >= 0 && action < kActionCount) actions[action].codes.push_back(code);
}

bool GameInput::PadButton(int index) const {
  if (index < 0 || index >= platform::kPadButtonCount) return false;
  return padMessages ? padButtonDown[index] : (padState.button[index] & 0x80) != 0;
}

bool GameInput::IsCodeHeld(int code, bool& pressed, bool& doubleClicked, bool oldHeld) const {
  auto button = [&](bool down, bool press, bool doubleClick) {
    // Adds to the flags and never clears them, so the caller starts with false and collects over
    // the codes of an action.
    doubleClicked |= doubleClick;
    pressed |= press;
    return down;
  };
  switch (code) {
    case platform::VK_LBUTTON: return button(leftDown, leftPressed, leftDoubleClick);
    case platform::VK_RBUTTON: return button(rightDown, rightPressed, rightDoubleClick);
    case platform::VK_MBUTTON: return button(middleDown, middlePressed, middleDoubleClick);
    default: break;
  }
  if (code >= 0 && code < kKeyCount) {
    // Key-downs repeat while a key is held, so a press counts only if the action was up. A tap
    // between two steps leaves keyDown false and still reports its press.
    if (!oldHeld && keyPressed[code]) pressed = true;
    return keyDown[code];
  }
  // The controller's codes are inert without an open controller.
  if (code < GameInputCode_GamepadButton0 || code >= GameInputCode_End || !padOpen) return false;
  if (code < GameInputCode_LeftStickUp) return PadButton(code - GameInputCode_GamepadButton0);
  switch (code) {
    // The stick is already dead-zoned, so rest reads 0 and any remaining deflection counts as
    // down.
    case GameInputCode_LeftStickUp: return GetGamepadLeftStick().y > 0.0f;
    case GameInputCode_LeftStickDown: return GetGamepadLeftStick().y < 0.0f;
    case GameInputCode_LeftStickRight: return GetGamepadLeftStick().x > 0.0f;
    case GameInputCode_LeftStickLeft: return GetGamepadLeftStick().x < 0.0f;
    case GameInputCode_LeftTrigger: return GetGamepadLeftTrigger() > 0.0f;
    case GameInputCode_RightTrigger: return GetGamepadRightTrigger() > 0.0f;
    default: return false;
  }
}

void GameInput::Update() {
  // Comes first because the actions below read the pad.
  PollGamepad();

  const platform::Point p = platform::GetHost().GetCursorClientPos();
  previousCursor = cursor;
  cursor = Vector2(static_cast<float>(p.x), static_cast<float>(p.y));
  cursorDelta = cursor - previousCursor;
  if (firstUpdate) previousCursor = cursor;

  // Keys pressed while the console was open never went down; the presses
  // left were typed before it opened and count.
  if (ConsoleOpen()) ReleaseKeysForConsole();

  for (GameInputAction& a : actions) {
    const bool oldHeld = a.held;
    bool held = false;
    bool pressed = false;
    bool doubleClicked = false;
    // The |= does not short-circuit, so a later code's press or double-click is not lost behind an
    // earlier code that is held.
    for (int code : a.codes) held |= IsCodeHeld(code, pressed, doubleClicked, oldHeld);
    a.held = held;
    a.doubleClicked = doubleClicked;
    if (doubleClicked) {
      // A double-click released before the step still sets this; the next step without held or
      // another double-click clears it.
      a.doubleClickHeld = true;
    } else if (!held) {
      a.doubleClickHeld = false;
    }
    // The edge test covers codes that record no press of their own, such as pad buttons and
    // sticks.
    a.pressed = pressed || (!oldHeld && held);
    // Moving from one bound key to another without a gap keeps held true and gives no release.
    a.released = oldHeld && !held;
    a.repeat = false;
    if (held) {
      if (a.repeatCounter == 0) {
        a.repeat = true;
        // The press pulses and loads 20; steps 1 to 20 count down to 0, step 21 pulses and loads
        // 5, and step 27 pulses next.
        a.repeatCounter = a.pressed ? 20 : 5;
      } else {
        --a.repeatCounter;
      }
    } else {
      a.repeatCounter = 0;
    }
  }

  wheel = wheelAccumulator;
  wheelAccumulator = 0.0f;
  if (g_camera) {
    g_camera->stepWheel = wheel;
    g_camera->stepCursorDeltaY = cursorDelta.y;
  }

  // Cleared only after the actions have read them; down states stay, as only their own messages, a
  // Reset or the console end them.
  leftPressed = rightPressed = middlePressed = false;
  leftDoubleClick = rightDoubleClick = middleDoubleClick = false;
  std::fill(std::begin(keyPressed), std::end(keyPressed), false);
  firstUpdate = false;

  // Runs last, so it can override the action states just computed.
  if (ActionSource()) ActionSource()(*this);
}

// ---------------------------------------------------------------- cursor

Vector2 GameInput::ViewPosition(const Vector2& client) const {
  if (!g_camera || g_screenWidth <= 0 || g_screenHeight <= 0) return Vector2();
  const gfx::Mat4& proj = g_camera->GetProjection();
  const float p11 = proj.m[0][0];
  const float p22 = proj.m[1][1];
  if (p11 == 0.0f || p22 == 0.0f) return Vector2();
  // Undoes the projection: with width 800, x = 600 gives 0.5, and a p11 of 0.1 makes that 5.
  // Client y runs down and view y up, hence the minus sign on the next line.
  const float vx = (2.0f * client.x / static_cast<float>(g_screenWidth) - 1.0f) / p11;
  const float vy = -(2.0f * client.y / static_cast<float>(g_screenHeight) - 1.0f) / p22;
  return Vector2(vx, vy);
}

Vector2 GameInput::WorldPosition(const Vector2& client) const {
  if (!g_camera) return Vector2();
  return XForm2::TransformPoint(ViewPosition(client), g_camera->GetXFormWorld());
}

Vector2 GameInput::GetMouseWorldPosition() const { return WorldPosition(cursor); }

// Both points go through the current camera, so camera movement does not show up as mouse
// movement.
Vector2 GameInput::GetMouseWorldDelta() const { return WorldPosition(cursor) - WorldPosition(previousCursor); }

Vector2 GameInput::GetInterpolatedMouseWorldPosition() const {
  const float f = GetControlHooks().GetFrameInterpolation();
  // f weights the previous position: 0.25 takes a quarter of it and three quarters of the current
  // one.
  return WorldPosition(previousCursor) * f + WorldPosition(cursor) * (1.0f - f);
}

Vector2 GameInput::GetInterpolatedMouseViewOffset() const {
  const float f = GetControlHooks().GetFrameInterpolation();
  return ViewPosition(previousCursor) * f + ViewPosition(cursor) * (1.0f - f);
}

// ---------------------------------------------------------------- controller

float GameInput::MapAxis(int value, float deadzone) {
  // Centres the raw range: 0 gives -1 and 65535 gives 1, with the middle between 32767 and 32768.
  return ApplyDeadzone(static_cast<float>(value) / 32767.5f - 1.0f, deadzone);
}

float GameInput::MappedAxis(int slot) const { return MapAxis(padState.axis[slot], g_gamepadDeadzone); }

bool GameInput::IsGamepadUsable() const { return padOpen && g_gamepadEnable && gamepadStateValid; }

bool GameInput::IsDigitalGamepad() const {
  return IsGamepadUsable() && padCaps.axes == 2 && padCaps.buttons == 8;
}

Vector2 GameInput::GetGamepadLeftStick() const {
  if (!IsGamepadUsable() || padCaps.axes < 2) return Vector2();
  return Vector2(MappedAxis(Axis_X), -MappedAxis(Axis_Y));
}

Vector2 GameInput::GetGamepadRightStick() {
  if (!IsGamepadUsable()) return Vector2();
  if (IsDigitalGamepad() && g_enableGamepadRightStickEmulation) {
    const float s = g_gamepadRightStickEmulationSpeed;
    const int ix = (PadButton(0) ? -1 : 0) + (PadButton(3) ? 1 : 0);
    const int iy = (PadButton(1) ? 1 : 0) + (PadButton(2) ? -1 : 0);
    Vector2& e = emulatedRightStick;
    // Moves by s on each call, so two reads in one step move it twice; at 0.1 about ten calls
    // reach full deflection. Opposite buttons cancel and count as released.
    e.x = std::clamp(e.x + s * static_cast<float>(ix), -1.0f, 1.0f);
    e.y = std::clamp(e.y + s * static_cast<float>(iy), -1.0f, 1.0f);
    // A released axis loses 5% per call: from 1 it drops below 0.01 after 90 calls and is then set
    // to 0, where multiplying alone would leave a long tail.
    if (ix == 0) e.x *= 0.95f;
    if (iy == 0) e.y *= 0.95f;
    if (std::abs(e.x) < 0.01f) e.x = 0.0f;
    if (std::abs(e.y) < 0.01f) e.y = 0.0f;
    return e;
  }
  if (padCaps.axes < 4) return Vector2();
  return Vector2(MappedAxis(Axis_Rx), -MappedAxis(Axis_Ry));
}

float GameInput::GetGamepadLeftTrigger() const {
  if (!IsGamepadUsable()) return 0.0f;
  if (IsDigitalGamepad() && g_enableGamepadTriggerEmulation) return PadButton(4) ? 1.0f : 0.0f;
  if (padCaps.axes < 5) return 0.0f;
  // Both analogue triggers share the Z axis and the left one reads its upper half: raw 65535 gives
  // 1 here and 0 on the right, so the two are never above 0 together.
  return ApplyTriggerDeadzone(static_cast<float>(padState.axis[Axis_Z]) / 32767.5f - 1.0f, g_gamepadDeadzone);
}

float GameInput::GetGamepadRightTrigger() const {
  if (!IsGamepadUsable()) return 0.0f;
  if (IsDigitalGamepad() && g_enableGamepadTriggerEmulation) return PadButton(5) ? 1.0f : 0.0f;
  if (padCaps.axes < 5) return 0.0f;
  // Negated to read the lower half: raw 0 gives 1.
  return ApplyTriggerDeadzone(-(static_cast<float>(padState.axis[Axis_Z]) / 32767.5f - 1.0f), g_gamepadDeadzone);
}
