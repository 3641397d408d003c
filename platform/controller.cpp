/*
 * Reads one game pad through SDL and presents it in a fixed joystick layout. Opening picks the
 * first usable device and keeps it either as a mapped controller or as a raw joystick; polling
 * then follows whichever handle is set. Mapped values pass through a pure conversion function,
 * while raw ones are copied slot by slot. Closing releases the handle and the SDL subsystem, and
 * must come before opening again once a device is held.
 */
#include "platform/controller.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace platform {

// Overwrites the whole state. Adding 32768 shifts a stick from -32768..32767 to 0..65535, so a
// centred stick reads 32768, one above kPadAxisCentre.
void SynthesizePadState(const int16_t sticks[4], int16_t leftTrigger, int16_t rightTrigger,
                        const bool buttons[10], PadState& state) {
  state = PadState();
  state.axis[0] = sticks[0] + 32768;
  state.axis[1] = sticks[1] + 32768;
  // One shared Z: the left trigger raises it above the centre, the right one lowers it.
  const long z = kPadAxisCentre +
                 std::lround((static_cast<double>(leftTrigger) - rightTrigger) * 32768.0 / 32767.0);
  // Full left gives 32767 + 32768 = 65535; full right gives -1, clamped to 0. Equal pulls cancel
  // out at the centre.
  state.axis[2] = static_cast<int>(std::clamp(z, 0L, 65535L));
  state.axis[3] = sticks[2] + 32768;
  state.axis[4] = sticks[3] + 32768;
  state.axis[5] = kPadAxisCentre;
  for (int i = 0; i < 10; ++i) state.button[i] = buttons[i] ? 0x80 : 0;
}

namespace {

class SdlPadSource : public PadSource {
 public:
  ~SdlPadSource() override { Close(); }

  bool Open() override {
    // The flag survives a failed search, so retrying does not raise SDL's subsystem count again
    // and one quit in Close balances it.
    if (!initialised) {
      if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
      initialised = true;
      // Button changes reach the host's queue as events, so a tap between
      // two polls is a press of its own step.
      SDL_JoystickEventState(SDL_ENABLE);
      SDL_GameControllerEventState(SDL_ENABLE);
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
      // Opened as a joystick first to count axes and buttons; a mapped device is then closed and
      // reopened as a controller.
      SDL_Joystick* js = SDL_JoystickOpen(i);
      if (!js) continue;
      const int axes = SDL_JoystickNumAxes(js);
      const int buttons = SDL_JoystickNumButtons(js);
      const bool digital = axes == 2 && buttons == 8;
      if (SDL_IsGameController(i) && !digital) {
        SDL_JoystickClose(js);
        controller = SDL_GameControllerOpen(i);
        if (!controller) continue;
        // Matches what SynthesizePadState fills: the sixth axis stays centred and is not reported.
        caps = {5, 10};
        return true;
      }
      joystick = js;
      // The caps also bound the loops in Poll, so they must not exceed the PadState arrays.
      caps = {std::min(axes, kPadAxisCount), std::min(buttons, kPadButtonCount)};
      return true;
    }
    return false;
  }

  bool Poll(PadState& state) override {
    if (controller) {
      SDL_GameControllerUpdate();
      // A detached device fails before state is touched, so the caller's last values survive.
      if (!SDL_GameControllerGetAttached(controller)) return false;
      const int16_t sticks[4] = {SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX),
                                 SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY),
                                 SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX),
                                 SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY)};
      // The order defines the button indices and must agree with ControllerButtonToPad, which
      // numbers button events.
      static constexpr SDL_GameControllerButton kButtons[10] = {
          SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,           SDL_CONTROLLER_BUTTON_X,
          SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
          SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,       SDL_CONTROLLER_BUTTON_LEFTSTICK,
          SDL_CONTROLLER_BUTTON_RIGHTSTICK};
      bool buttons[10];
      for (int i = 0; i < 10; ++i) buttons[i] = SDL_GameControllerGetButton(controller, kButtons[i]) != 0;
      SynthesizePadState(sticks, SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT),
                         SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), buttons, state);
      return true;
    }
    if (joystick) {
      SDL_JoystickUpdate();
      if (!SDL_JoystickGetAttached(joystick)) return false;
      // Starting from a fresh state leaves slots the device lacks at their rest values.
      PadState next;
      for (int i = 0; i < caps.axes; ++i) next.axis[i] = SDL_JoystickGetAxis(joystick, i) + 32768;
      for (int i = 0; i < caps.buttons; ++i) next.button[i] = SDL_JoystickGetButton(joystick, i) ? 0x80 : 0;
      state = next;
      return true;
    }
    return false;
  }

  PadCaps Caps() const override { return caps; }

  void Close() override {
    // Handles go before the subsystem that owns them. Everything is reset afterwards, so the
    // destructor may call this again after an explicit Close.
    if (controller) SDL_GameControllerClose(controller);
    if (joystick) SDL_JoystickClose(joystick);
    controller = nullptr;
    joystick = nullptr;
    caps = {};
    if (initialised) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    initialised = false;
  }

 private:
  bool initialised = false;
  SDL_GameController* controller = nullptr;
  SDL_Joystick* joystick = nullptr;
  PadCaps caps;
};

}  // namespace

std::unique_ptr<PadSource> CreateSdlPadSource() { return std::make_unique<SdlPadSource>(); }

}  // namespace platform
