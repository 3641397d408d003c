// SDL events to window messages: a pure function, so that every mapping rule
// (buttons, double clicks, wheel, keys, text) is testable with hand-built events.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window_message.h"

union SDL_Event;

namespace platform {

struct TranslatedEvent {
  // Key events: what the keyboard callback receives (before any message).
  bool isKey = false;
  int vk = 0;
  bool down = false;
  bool altDown = false;
  // Shift held and Caps Lock on when the key event happened (its keysym.mod),
  // so that queued keys keep their case however late they are read.
  bool shiftDown = false;
  bool capsLock = false;
  bool repeat = false;
  // Messages for the message handler, in order (may be empty).
  std::vector<WindowMessage> messages;
};

// modState: SDL_Keymod bits at the time of the event (mouse messages take
// their MK_SHIFT/MK_CONTROL from it; key events use their own keysym.mod).
// mouseButtons: SDL_BUTTON masks held before the event (button events add or
// remove their own button). Every message takes the event's timestamp.
TranslatedEvent TranslateEvent(const SDL_Event& event, uint32_t modState, uint32_t mouseButtons);

// Positional virtual-key code of an SDL scancode (US layout); 0 when unmapped.
int ScancodeToVk(int scancode);

// Binding code of an SDL mouse button: left 1, right 2, middle 4; 0 otherwise.
int MouseButtonToVk(int sdlButton);

// The input manager's pad button number (0..9) of an SDL game-controller
// button; -1 for the buttons it has no number for.
int ControllerButtonToPad(int sdlButton);

// Decodes UTF-8 text into code points; invalid bytes become U+FFFD.
std::vector<char32_t> DecodeUtf8(const char* text);

}  // namespace platform
