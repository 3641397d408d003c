/*
 * Turns a script of timed events into SDL events and feeds them to a fake host frame by frame.
 * Script only records: each call appends at the running time `now`, and Settle closes a gesture.
 * PacedPlayer::Play takes one gesture at a time, queues the events that fall inside the coming
 * frame, then runs it. Queue updates the player's own copy of the input state as it pushes, and
 * Frame hands that copy to the host at the pump, so events must be queued before their frame.
 */
#include "tests/support/paced_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/control/game_control_base.h"
#include "engine/core/game_timer.h"

namespace paced {

Script& Script::At(int ms) {
  now = ms;
  return *this;
}

Script& Script::Later(int ms) {
  now += ms;
  return *this;
}

// Events are kept in the order of the calls, not of their times; Play sorts each gesture, so At
// may go back in time.
Script& Script::Add(TimedEvent::Kind kind, int code, bool down, int x, int y) {
  TimedEvent e;
  e.kind = kind;
  e.ms = now;
  e.code = code;
  e.down = down;
  e.x = x;
  e.y = y;
  events.push_back(std::move(e));
  return *this;
}

Script& Script::Input(int code, bool down, std::string text, bool repeat) {
  Add(TimedEvent::Kind::Input, code, down);
  // Add has just appended this event, so back() is the one to complete.
  events.back().repeat = repeat;
  events.back().text = std::move(text);
  return *this;
}

Script& Script::Down(int code) { return Input(code, true); }
Script& Script::Up(int code) { return Input(code, false); }
Script& Script::Tap(int code) { return Down(code).Up(code); }
Script& Script::Repeat(int code) { return Input(code, true, "", true); }
Script& Script::Move(int x, int y) { return Add(TimedEvent::Kind::Move, 0, false, x, y); }

Script& Script::Chord(const std::vector<int>& modifiers, int code) {
  for (int m : modifiers) Down(m);
  Tap(code);
  // Released in the reverse order of pressing. All share one time, and Play's stable sort keeps
  // this order.
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) Up(*it);
  return *this;
}

Script& Script::AltEnter() { return Chord({SDL_SCANCODE_LALT}, SDL_SCANCODE_RETURN); }

Script& Script::Type(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The gap comes before each character but the first: "abc" typed at 0 goes out at 0, 10 and 20
    // and leaves the time at 20.
    if (i > 0) Later(10);
    const int code = ScancodeOf(text[i]);
    Input(code, true, std::string(1, text[i]));
    Up(code);
  }
  return *this;
}

Script& Script::HoldWithRepeats(int code, int ms) {
  const int start = now;
  Down(code);
  // Times count from the start, and a repeat due exactly at the release is left out. A hold of 800
  // ms repeats at 660, 700, 740 and 780, then goes up at 800.
  for (int t = kKeyRepeatDelayMs; t < ms; t += kKeyRepeatIntervalMs) At(start + t).Repeat(code);
  return At(start + ms).Up(code);
}

Script& Script::Focus(bool gained) { return Add(TimedEvent::Kind::Focus, 0, gained); }
Script& Script::Resize(int width, int height) { return Add(TimedEvent::Kind::Resize, 0, false, width, height); }
Script& Script::PadDown(int button) { return Add(TimedEvent::Kind::Pad, button, true); }
Script& Script::PadUp(int button) { return Add(TimedEvent::Kind::Pad, button, false); }

Script& Script::Settle(int steps) {
  TimedEvent e;
  e.kind = TimedEvent::Kind::Settle;
  e.steps = steps;
  events.push_back(e);
  // Times in the next gesture count from its own start.
  now = 0;
  return *this;
}

int ScancodeOf(char c) {
  if (c >= 'a' && c <= 'z') return SDL_SCANCODE_A + (c - 'a');
  // SDL numbers the 0 key after 9, so it cannot be reached by counting from 1.
  if (c == '0') return SDL_SCANCODE_0;
  if (c >= '1' && c <= '9') return SDL_SCANCODE_1 + (c - '1');
  if (c == ' ') return SDL_SCANCODE_SPACE;
  if (c == '`') return SDL_SCANCODE_GRAVE;
  return SDL_SCANCODE_UNKNOWN;
}

namespace {

uint16_t ModifierOf(int scancode) {
  switch (scancode) {
    case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
    case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
    case SDL_SCANCODE_LALT: return KMOD_LALT;
    case SDL_SCANCODE_RALT: return KMOD_RALT;
    default: return 0;
  }
}

}  // namespace

PacedPlayer::PacedPlayer(platform::FakeHost& host, int framesPerSecond)
    : host(host),
      // At 58 frames a second a hair over one step, so that every frame runs
      // exactly one step however the clock's sums round.
      frameSeconds(framesPerSecond == 58 ? static_cast<double>(kFixedStep) * (1.0 + 1e-6)
                                         : 1.0 / framesPerSecond) {
  // Starting from what the host already reports keeps the first pump from changing a state no
  // event has touched, and gives the first move a true distance.
  const platform::FakeWindowState& s = host.state();
  cursorX = s.cursor.x;
  cursorY = s.cursor.y;
  modState = s.modState;
  buttons = s.mouseButtons;
  focused = s.focused;
  window = s.window;
  pad = s.pad;
}

double PacedPlayer::NowMs() { return host.state().time * 1000.0; }

int PacedPlayer::ClicksOf(int button, bool down, double atMs) {
  // A button outside the table counts as a single click.
  if (button < 0 || button >= static_cast<int>(std::size(clickStates))) return 1;
  ClickState& c = clickStates[button];
  // An up carries the count of its down, or 1 if there was none.
  if (!down) return std::max(c.count, 1);
  // Each down is measured from the one before: downs at 0, 400 and 850 ms in one place count 1, 2
  // and 3, while one at 1350 is a full 500 later and counts 1 again.
  if (atMs >= c.lastDownMs + kDoubleClickMs || std::abs(cursorX - c.x) > kDoubleClickRadius ||
      std::abs(cursorY - c.y) > kDoubleClickRadius) {
    c.count = 0;
  }
  c.lastDownMs = atMs;
  c.x = cursorX;
  c.y = cursorY;
  // SDL holds the count in 8 bits, so it stops at 255 instead of wrapping to 0.
  c.count = std::min(c.count + 1, 255);
  return c.count;
}

void PacedPlayer::Push(SDL_Event event, double atMs) {
  // SDL stamps an event with its milliseconds clock when the event comes:
  // the host's milliseconds at the event's time.
  const double stamp = static_cast<double>(host.state().milli) + (atMs - NowMs());
  // With the host at 1000 ms, an event 12.4 ms ahead is stamped 1012. The floor of 0 keeps a
  // negative time from wrapping in the unsigned field.
  event.common.timestamp = static_cast<Uint32>(std::max(0L, std::lround(stamp)));
  host.PushEvent(event);
}

void PacedPlayer::Queue(const TimedEvent& e, double atMs) {
  // The window system's state changes with its event: whatever the frame
  // asks after the pump is the batch's end.
  switch (e.kind) {
    case TimedEvent::Kind::Settle: return;
    case TimedEvent::Kind::Move: {
      SDL_Event m{};
      m.type = SDL_MOUSEMOTION;
      m.motion.x = e.x;
      m.motion.y = e.y;
      // As SDL's: the way from where the pointer was.
      m.motion.xrel = e.x - cursorX;
      m.motion.yrel = e.y - cursorY;
      cursorX = e.x;
      cursorY = e.y;
      m.motion.state = buttons;
      Push(m, atMs);
      return;
    }
    case TimedEvent::Kind::Focus:
      focused = e.down;
      Push(platform::FakeHost::WindowEvent(e.down ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST), atMs);
      return;
    case TimedEvent::Kind::Resize:
      window = {e.x, e.y};
      Push(platform::FakeHost::WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, e.x, e.y), atMs);
      return;
    case TimedEvent::Kind::Pad:
      // A button beyond the pad's table still sends its event but has no state to keep.
      if (e.code >= 0 && e.code < platform::kPadButtonCount) pad.button[e.code] = e.down ? 0x80 : 0;
      Push(platform::FakeHost::PadButtonEvent(e.code, e.down), atMs);
      return;
    case TimedEvent::Kind::Input: break;
  }
  // Scancodes are not negative, so a negative code is a mouse button and its negation is SDL's
  // button number.
  if (e.code < 0) {
    const int button = -e.code;
    if (e.down) {
      buttons |= SDL_BUTTON(button);
    } else {
      buttons &= ~SDL_BUTTON(button);
    }
    Push(platform::FakeHost::ButtonEvent(button, e.down, ClicksOf(button, e.down, atMs), cursorX, cursorY), atMs);
    return;
  }
  // A modifier's own key event carries the state it leaves, as SDL's does.
  if (const uint16_t mod = ModifierOf(e.code)) {
    // Left and right keys have separate bits, so letting go of one Shift leaves the other held.
    if (e.down) {
      modState |= mod;
    } else {
      modState &= ~static_cast<uint32_t>(mod);
    }
  }
  Push(platform::FakeHost::KeyEvent(e.code, e.down, static_cast<uint16_t>(modState), e.repeat), atMs);
  if (e.down && !e.text.empty()) Push(platform::FakeHost::TextEvent(e.text.c_str()), atMs);
}

bool PacedPlayer::Frame() {
  // The frame's pump reads every queued event: from then on the state SDL
  // reports is the batch's end, whichever of its events is being handled;
  // before it, the last batch's.
  const platform::Point cursor{cursorX, cursorY};
  const uint32_t mods = modState, held = buttons;
  const bool focus = focused;
  const platform::Size size = window;
  const platform::PadState padNow = pad;
  // Captures copies of the values, so the hook hands over this batch's end state; each frame
  // replaces the hook.
  host.state().onPump = [=](platform::FakeWindowState& s) {
    s.cursor = cursor;
    s.modState = mods;
    s.mouseButtons = held;
    s.focused = focus;
    s.window = size;
    s.pad = padNow;
  };
  ++frames;
  return host.Frame(frameSeconds);
}

bool PacedPlayer::Idle(int steps) {
  if (!g_gameControl) return true;
  const int until = g_gameControl->stepCount + steps;
  // A slow frame runs several steps, so the wait can end a little past `until`. The game control
  // is looked up anew because a frame may remove it.
  while (g_gameControl && g_gameControl->stepCount < until) {
    if (!Frame()) return false;
  }
  return true;
}

bool PacedPlayer::Play(const Script& script) {
  const std::vector<TimedEvent>& events = script.Events();
  std::size_t next = 0;
  while (next < events.size()) {
    // One gesture: frames until its events are all delivered, each frame
    // taking those whose time falls before its end on the host's clock.
    std::size_t end = next;
    while (end < events.size() && events[end].kind != TimedEvent::Kind::Settle) ++end;
    std::vector<TimedEvent> gesture(events.begin() + static_cast<long>(next), events.begin() + static_cast<long>(end));
    // Stable, so that events at the same time, such as a tap's down and up, stay in script order.
    std::stable_sort(gesture.begin(), gesture.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.ms < b.ms; });
    const double startMs = NowMs();
    std::size_t i = 0;
    while (i < gesture.size()) {
      // The end of the coming frame, counted from the gesture's start. At 5 frames a second the
      // first frame takes events at 0 and 150 ms and leaves one at 250 for the second.
      const double windowEnd = NowMs() + frameSeconds * 1000.0 - startMs;
      while (i < gesture.size() && gesture[i].ms < windowEnd) {
        Queue(gesture[i], startMs + gesture[i].ms);
        ++i;
      }
      // Runs even when no event was due, since only frames move the clock towards the next one.
      if (!Frame()) return false;
    }
    next = end;
    if (end < events.size()) {
      if (!Idle(events[end].steps)) return false;
      next = end + 1;
    }
  }
  return true;
}

}  // namespace paced
