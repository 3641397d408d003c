/*
 * Turns one SDL event into zero or more Windows-style messages, plus a set of key details for
 * keyboard events. The public entry point hands the event to a switch on its type, which uses the
 * lookup helpers for keys, buttons and text, and then stamps the resulting messages with the
 * event's time. No state is kept between calls: modifiers and held mouse buttons come from the
 * event where it carries them and from the caller otherwise. Events without a counterpart give an
 * empty message list.
 */
#include "platform/event_translator.h"

#include <SDL.h>

#include <cmath>

namespace platform {

namespace {

// The KMOD masks cover the left and right keys alike. Alt has no bit here; key messages carry it
// in altDown.
uint32_t ModifierBits(uint32_t modState) {
  uint32_t bits = 0;
  if (modState & KMOD_SHIFT) bits |= MK_SHIFT;
  if (modState & KMOD_CTRL) bits |= MK_CONTROL;
  return bits;
}

// Bits are mapped one at a time because SDL orders them left, middle, right and Windows does not:
// left plus right is 5 in SDL but 3 as MK_ flags.
uint32_t ButtonBits(uint32_t sdlMask) {
  uint32_t bits = 0;
  if (sdlMask & SDL_BUTTON_LMASK) bits |= MK_LBUTTON;
  if (sdlMask & SDL_BUTTON_RMASK) bits |= MK_RBUTTON;
  if (sdlMask & SDL_BUTTON_MMASK) bits |= MK_MBUTTON;
  if (sdlMask & SDL_BUTTON_X1MASK) bits |= MK_XBUTTON1;
  if (sdlMask & SDL_BUTTON_X2MASK) bits |= MK_XBUTTON2;
  return bits;
}

// DOWN, UP, DBLCLK message numbers of one SDL button; false when unknown.
bool ButtonMessages(int sdlButton, uint32_t& down, uint32_t& up, uint32_t& dbl) {
  // When this returns false the outputs are left unset, so the caller must test the result before
  // using them.
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: down = WM_LBUTTONDOWN; up = WM_LBUTTONUP; dbl = WM_LBUTTONDBLCLK; return true;
    case SDL_BUTTON_RIGHT: down = WM_RBUTTONDOWN; up = WM_RBUTTONUP; dbl = WM_RBUTTONDBLCLK; return true;
    case SDL_BUTTON_MIDDLE: down = WM_MBUTTONDOWN; up = WM_MBUTTONUP; dbl = WM_MBUTTONDBLCLK; return true;
    case SDL_BUTTON_X1:
    // Both side buttons share one set of message numbers; only the button bits tell them apart.
    case SDL_BUTTON_X2: down = WM_XBUTTONDOWN; up = WM_XBUTTONUP; dbl = WM_XBUTTONDBLCLK; return true;
    default: return false;
  }
}

// Control characters a key produces, as WM_CHAR would carry them
// (text input events carry printable text only). 0: none.
char32_t ControlChar(int vk, uint32_t mod) {
  // Alt wins over Ctrl, so Ctrl+Alt+C makes no control character.
  if (mod & KMOD_ALT) return 0;
  switch (vk) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    default: break;
  }
  // Ctrl+C gives 'C' - 'A' + 1 = 3. Letter key codes are upper case whatever Shift or Caps Lock
  // says.
  if ((mod & KMOD_CTRL) && vk >= 'A' && vk <= 'Z') return static_cast<char32_t>(vk - 'A' + 1);
  return 0;
}

}  // namespace

// Returns 0 for the side buttons, although ButtonMessages does accept them.
int MouseButtonToVk(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return VK_LBUTTON;
    case SDL_BUTTON_RIGHT: return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
    default: return 0;
  }
}

// Scancodes name key positions, so the result ignores the keyboard layout: the key right of Tab is
// 'Q' even where it prints A. The range checks rely on both numberings being consecutive. Returns
// 0 for a key without a mapping.
int ScancodeToVk(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  // Zero is handled in the switch, because SDL places it after 9 while '0' comes before '1'. The
  // keypad digits need the same split.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return VK_F1 + (scancode - SDL_SCANCODE_F1);
  // Num Lock is not consulted: keypad 5 is always VK_NUMPAD0 + 5.
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (scancode - SDL_SCANCODE_KP_1);
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_LSHIFT:
    // Left and right modifiers merge into one code, so releasing one reports the key as up even
    // while its twin is held.
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    default: return 0;
  }
}

// Decodes NUL-terminated text, which must not be null, into code points. Malformed input yields
// U+FFFD instead of stopping. Example: E2 82 AC starts with cp = 2 and two bytes to follow,
// becomes 0x82, then 0x20AC, the euro sign.
std::vector<char32_t> DecodeUtf8(const char* text) {
  std::vector<char32_t> out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned char c = *p;
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      // A stray continuation byte or an impossible lead byte costs one byte and one replacement
      // character.
      out.push_back(0xFFFD);
      ++p;
      continue;
    }
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i) {
      // The terminating NUL fails this test too, so a cut-off sequence never reads past the end.
      // The offending byte is not consumed: E2 41 gives U+FFFD and then 'A'.
      if ((*p & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
      ++p;
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin, indexed by the number of continuation bytes, rejects overlong forms: C0 80 decodes to
    // 0, below 0x80. Surrogates and values above 0x10FFFF are replaced as well.
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    out.push_back(cp);
  }
  return out;
}

// Uses the same numbering as the polled state in controller.cpp, so a button event and a poll name
// the same button. Buttons outside that layout, such as the D-pad, give -1.
int ControllerButtonToPad(int sdlButton) {
  switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: return 0;
    case SDL_CONTROLLER_BUTTON_B: return 1;
    case SDL_CONTROLLER_BUTTON_X: return 2;
    case SDL_CONTROLLER_BUTTON_Y: return 3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
    case SDL_CONTROLLER_BUTTON_BACK: return 6;
    case SDL_CONTROLLER_BUTTON_START: return 7;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 8;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 9;
    default: return -1;
  }
}

namespace {

TranslatedEvent TranslateMessages(const SDL_Event& event, uint32_t modState, uint32_t mouseButtons) {
  TranslatedEvent out;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_KeyboardEvent& key = event.key;
      const int vk = ScancodeToVk(key.keysym.scancode);
      // An unmapped key sends nothing and leaves isKey unset.
      if (vk == 0) break;
      // Taken from the key event itself, not from modState, so it matches the moment of the key
      // press.
      const uint32_t mod = key.keysym.mod;
      const bool down = event.type == SDL_KEYDOWN;
      out.isKey = true;
      out.vk = vk;
      out.down = down;
      out.altDown = (mod & KMOD_ALT) != 0;
      out.shiftDown = (mod & KMOD_SHIFT) != 0;
      out.capsLock = (mod & KMOD_CAPS) != 0;
      out.repeat = down && key.repeat != 0;
      // Alt (held, or the Alt key itself) and F10 make system-key messages.
      const bool sys = out.altDown || vk == VK_MENU || vk == VK_F10;
      WindowMessage m;
      m.msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      m.vk = vk;
      m.repeat = out.repeat;
      m.altDown = out.altDown;
      out.messages.push_back(m);
      if (down) {
        // The character follows its key-down message in the list, and auto-repeat produces it
        // again. Releases produce none.
        if (char32_t ch = ControlChar(vk, mod)) {
          WindowMessage c;
          c.msg = WM_CHAR;
          c.ch = ch;
          c.vk = vk;
          c.repeat = out.repeat;
          out.messages.push_back(c);
        }
      }
      break;
    }
    case SDL_TEXTINPUT: {
      // One text event may hold several characters. Each code point becomes one WM_CHAR, not a
      // UTF-16 pair.
      for (char32_t cp : DecodeUtf8(event.text.text)) {
        WindowMessage c;
        c.msg = WM_CHAR;
        c.ch = cp;
        out.messages.push_back(c);
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      WindowMessage m;
      m.msg = WM_MOUSEMOVE;
      m.x = event.motion.x;
      m.y = event.motion.y;
      // Motion events carry their own button mask but no modifiers, which is why only the latter
      // come from the caller.
      m.buttons = ButtonBits(event.motion.state) | ModifierBits(modState);
      out.messages.push_back(m);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& b = event.button;
      uint32_t downMsg, upMsg, dblMsg;
      if (!ButtonMessages(b.button, downMsg, upMsg, dblMsg)) break;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      // The caller's mask may or may not include this change yet. Forcing the bit on for a press
      // and off for a release gives the same result either way.
      uint32_t mask = mouseButtons;
      if (down)
        mask |= SDL_BUTTON(b.button);
      else
        mask &= ~SDL_BUTTON(b.button);
      WindowMessage m;
      // Windows reports DOWN, UP, DBLCLK, UP, DOWN... for repeated clicks:
      // every second click of a series is the double click.
      m.msg = down ? ((b.clicks >= 2 && b.clicks % 2 == 0) ? dblMsg : downMsg) : upMsg;
      m.x = b.x;
      m.y = b.y;
      m.buttons = ButtonBits(mask) | ModifierBits(modState);
      out.messages.push_back(m);
      break;
    }
    case SDL_MOUSEWHEEL: {
      const SDL_MouseWheelEvent& w = event.wheel;
      // SDL marks reversed ("natural") scrolling as flipped; the sign undoes that reversal.
      const float sign = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      const int mx = w.mouseX;
      const int my = w.mouseY;
      const uint32_t bits = ButtonBits(mouseButtons) | ModifierBits(modState);
      // One wheel notch is 120 units, so a half-notch step of 0.5 from a fine-grained device gives
      // 60.
      const long dy = std::lround(w.preciseY * 120.0f * sign);
      const long dx = std::lround(w.preciseX * 120.0f * sign);
      auto wheel = [&](uint32_t msg, long delta) {
        // An axis that did not move, or that rounded to zero, sends nothing. A diagonal scroll
        // sends two messages, vertical first.
        if (delta == 0) return;
        WindowMessage m;
        m.msg = msg;
        m.wheelDelta = static_cast<int>(delta);
        m.x = mx;
        m.y = my;
        m.buttons = bits;
        out.messages.push_back(m);
      };
      wheel(WM_MOUSEWHEEL, dy);
      wheel(WM_MOUSEHWHEEL, dx);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      const bool controller = event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP;
      // Controller and joystick events sit in different union members, so the type decides which
      // to read. Joystick indices pass through unchanged.
      const int index = controller ? ControllerButtonToPad(event.cbutton.button) : event.jbutton.button;
      if (index < 0) break;
      WindowMessage m;
      m.msg = (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_JOYBUTTONDOWN) ? WM_PADBUTTONDOWN
                                                                                          : WM_PADBUTTONUP;
      // Here vk holds the pad button index, not a virtual-key code.
      m.vk = index;
      out.messages.push_back(m);
      break;
    }
    case SDL_WINDOWEVENT: {
      WindowMessage m;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: m.msg = WM_SETFOCUS; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: m.msg = WM_KILLFOCUS; break;
        // SDL sends this for size changes made by the program as well as by the user; data1 and
        // data2 are the new width and height.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          m.msg = WM_SIZE;
          m.width = event.window.data1;
          m.height = event.window.data2;
          break;
        default: break;
      }
      // A number still 0 means the window event matched no case above.
      if (m.msg != 0) out.messages.push_back(m);
      break;
    }
    default: break;
  }
  return out;
}

}  // namespace

TranslatedEvent TranslateEvent(const SDL_Event& event, uint32_t modState, uint32_t mouseButtons) {
  TranslatedEvent out = TranslateMessages(event, modState, mouseButtons);
  // Stamped in one place, so messages made from the same event share one time.
  for (WindowMessage& m : out.messages) m.time = event.common.timestamp;
  return out;
}

}  // namespace platform
