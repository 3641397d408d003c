#include "tests/support/paced_input.h"

#include <algorithm>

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

Script& Script::Input(int code, bool down, std::string text) {
  TimedEvent e;
  e.kind = TimedEvent::Kind::Input;
  e.ms = now;
  e.code = code;
  e.down = down;
  e.text = std::move(text);
  events.push_back(e);
  return *this;
}

Script& Script::Down(int code) { return Input(code, true); }
Script& Script::Up(int code) { return Input(code, false); }
Script& Script::Tap(int code) { return Down(code).Up(code); }

Script& Script::Move(int x, int y) {
  TimedEvent e;
  e.kind = TimedEvent::Kind::Move;
  e.ms = now;
  e.x = x;
  e.y = y;
  events.push_back(e);
  return *this;
}

Script& Script::Chord(const std::vector<int>& modifiers, int code) {
  for (int m : modifiers) Down(m);
  Tap(code);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) Up(*it);
  return *this;
}

Script& Script::Type(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) Later(10);
    const int code = ScancodeOf(text[i]);
    Input(code, true, std::string(1, text[i]));
    Up(code);
  }
  return *this;
}

Script& Script::Settle(int steps) {
  TimedEvent e;
  e.kind = TimedEvent::Kind::Settle;
  e.steps = steps;
  events.push_back(e);
  now = 0;
  return *this;
}

int ScancodeOf(char c) {
  if (c >= 'a' && c <= 'z') return SDL_SCANCODE_A + (c - 'a');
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
                                         : 1.0 / framesPerSecond),
      frameMs(1000.0 / framesPerSecond) {
  cursorX = host.state().cursor.x;
  cursorY = host.state().cursor.y;
  modState = host.state().modState;
  buttons = host.state().mouseButtons;
}

void PacedPlayer::Queue(const TimedEvent& e) {
  if (e.kind == TimedEvent::Kind::Move) {
    cursorX = e.x;
    cursorY = e.y;
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = e.x;
    m.motion.y = e.y;
    m.motion.state = buttons;
    host.PushEvent(m);
    return;
  }
  if (e.code < 0) {
    const int button = -e.code;
    if (e.down) {
      buttons |= SDL_BUTTON(button);
    } else {
      buttons &= ~SDL_BUTTON(button);
    }
    host.PushEvent(platform::FakeHost::ButtonEvent(button, e.down, 1, cursorX, cursorY));
    return;
  }
  // A modifier's own key event carries the state it leaves, as SDL's does.
  if (const uint16_t mod = ModifierOf(e.code)) {
    if (e.down) {
      modState |= mod;
    } else {
      modState &= ~static_cast<uint32_t>(mod);
    }
  }
  host.PushEvent(platform::FakeHost::KeyEvent(e.code, e.down, static_cast<uint16_t>(modState)));
  if (e.down && !e.text.empty()) host.PushEvent(platform::FakeHost::TextEvent(e.text.c_str()));
}

bool PacedPlayer::Frame() {
  // The pump has read every queued event: the state SDL reports is the
  // batch's end, whichever of its events is being handled.
  platform::FakeWindowState& s = host.state();
  s.cursor = {cursorX, cursorY};
  s.modState = modState;
  s.mouseButtons = buttons;
  ++frames;
  return host.Frame(frameSeconds);
}

bool PacedPlayer::Idle(int steps) {
  if (!g_gameControl) return true;
  const int until = g_gameControl->stepCount + steps;
  while (g_gameControl && g_gameControl->stepCount < until) {
    if (!Frame()) return false;
  }
  return true;
}

bool PacedPlayer::Play(const Script& script) {
  const std::vector<TimedEvent>& events = script.Events();
  std::size_t next = 0;
  while (next < events.size()) {
    // One gesture: frames until its events are all delivered.
    std::size_t end = next;
    while (end < events.size() && events[end].kind != TimedEvent::Kind::Settle) ++end;
    std::vector<TimedEvent> gesture(events.begin() + static_cast<long>(next), events.begin() + static_cast<long>(end));
    std::stable_sort(gesture.begin(), gesture.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.ms < b.ms; });
    std::size_t i = 0;
    for (long long frame = 1; i < gesture.size(); ++frame) {
      const double windowEnd = static_cast<double>(frame) * frameMs;
      while (i < gesture.size() && gesture[i].ms < windowEnd) Queue(gesture[i++]);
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
