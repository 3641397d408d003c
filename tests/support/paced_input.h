// A timed script of what a hand does (keys and buttons going down and up,
// cursor moves, the window's focus and size, a pad's buttons, each at a
// time in wall milliseconds) played into a running host at a chosen frame
// rate, the way the window system hands it over: before each frame the
// events whose time fell inside it are queued, then the host's loop
// iteration pumps them (from then on the cursor, the modifiers, the
// buttons, the focus, the window's size and the pad read as they stand at
// the end of that batch, as SDL's pump leaves them; before it, as the last
// batch left them), dispatches them through the keyboard callback and the
// message handler and runs the frame.
//
// The script's clock is the host's: a frame that sleeps (the game gives the
// time back while it has no focus) moves the later events into later
// frames, as on the desktop. Button downs carry SDL's click count: a
// second down of one button within 500 ms and 32 pixels of the first is
// its double click, whatever the pace.
//
// Fair across frame rates: the loop clamps a frame to 1/15 s, so below 15
// frames a second the game clock runs slower than the wall clock (at 2 fps,
// 2/15 of it). A script is therefore a list of gestures. Inside a gesture
// the times are the hand's, in wall time: what falls between two steps at a
// slow pace is the point, and so are the timers a person meets (the
// focus-click delay). Between gestures the player waits for the game, as a
// person watching a slow picture waits for the car to land or the fill to
// show: Settle(n) runs empty frames until n fixed steps have passed, so
// every pace starts the next gesture with the game in the same state.
// Inside a gesture keep holds shorter than the game's auto-repeat delay
// (21 steps, 0.36 s at 58 steps a second): a held key repeating is what
// the game clock does, not the hand. The window system's own key repeats
// (HoldWithRepeats) are the hand's and come in wall time.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"

namespace paced {

// Mouse buttons in a script, beside the SDL scancodes of keys.
inline constexpr int kLeftButton = -SDL_BUTTON_LEFT;
inline constexpr int kMiddleButton = -SDL_BUTTON_MIDDLE;
inline constexpr int kRightButton = -SDL_BUTTON_RIGHT;

// SDL's double-click rule (its defaults): the next down of the same button
// within this time and distance of the last down counts on.
inline constexpr int kDoubleClickMs = 500;
inline constexpr int kDoubleClickRadius = 32;
// The X server's default auto-repeat: the first repeat after 660 ms, then
// one every 40 ms (25 a second).
inline constexpr int kKeyRepeatDelayMs = 660;
inline constexpr int kKeyRepeatIntervalMs = 40;

struct TimedEvent {
  enum class Kind { Input, Move, Settle, Focus, Resize, Pad };
  Kind kind = Kind::Input;
  int ms = 0;          // wall time from the start of its gesture
  int code = 0;        // an SDL scancode, one of the buttons above, or a pad button
  bool down = false;   // Input and Pad: down; Focus: gained
  bool repeat = false; // Input: a key-down the window system repeats
  int x = 0, y = 0;    // Move: the cursor in client pixels; Resize: the client size
  std::string text;    // the text a key-down types (empty: none)
  int steps = 0;       // Settle: fixed steps to wait
};

class Script {
 public:
  // The following events at `ms` after the start of the current gesture.
  Script& At(int ms);
  Script& Later(int ms);
  Script& Down(int code);
  Script& Up(int code);
  // Down and up at the same moment.
  Script& Tap(int code);
  Script& Move(int x, int y);
  // Every modifier down, the key down and up, the modifiers up, at one moment
  // (as `xdotool key ctrl+z` sends them).
  Script& Chord(const std::vector<int>& modifiers, int code);
  // Lower-case letters, digits, space and "`": each key down (with its text) and up, at
  // one moment each, 10 ms apart.
  Script& Type(const std::string& text);
  // A key held for `ms`: down now, the window system's repeats of it at
  // its delay and rate, up at the end.
  Script& HoldWithRepeats(int code, int ms);
  // One repeated key-down of a key that is down.
  Script& Repeat(int code);
  // The window loses or gets back the keyboard focus.
  Script& Focus(bool gained);
  // The user drags the window's edge: the client area becomes w x h.
  Script& Resize(int width, int height);
  // Alt, Enter down and up, Alt up at one moment: the full-screen hot key.
  Script& AltEnter();
  // A game-controller button (the joystick's own numbering, from 0).
  Script& PadDown(int button);
  Script& PadUp(int button);
  // The gesture ends: the game runs `steps` fixed steps with no input before
  // the next one starts (at its own time 0).
  Script& Settle(int steps);

  const std::vector<TimedEvent>& Events() const { return events; }

 private:
  Script& Input(int code, bool down, std::string text = "", bool repeat = false);
  Script& Add(TimedEvent::Kind kind, int code, bool down, int x = 0, int y = 0);
  std::vector<TimedEvent> events;
  int now = 0;
};

// The SDL scancode of a typed character (lower-case letters, digits, space, "`").
int ScancodeOf(char c);

struct Pace {
  const char* name;
  int framesPerSecond;
};
// One step a frame, then several steps a frame as the software renderer runs.
inline constexpr Pace kPaces[] = {{"58fps", 58}, {"15fps", 15}, {"5fps", 5}, {"2fps", 2}};

// Plays scripts into one host at one frame rate.
class PacedPlayer {
 public:
  PacedPlayer(platform::FakeHost& host, int framesPerSecond);

  // Runs frames until every event is delivered and every settle waited out.
  // False when the loop ended (a quit) on the way.
  bool Play(const Script& script);
  // Frames of no input until `steps` fixed steps have run.
  bool Idle(int steps);
  // One frame of this pace.
  bool Frame();

  long long FramesRun() const { return frames; }

 private:
  // `atMs`: the event's time on the host's clock.
  void Queue(const TimedEvent& e, double atMs);
  // Pushes an event stamped, as SDL stamps it, with its time in the host's milliseconds.
  void Push(SDL_Event event, double atMs);
  // The host's clock in milliseconds.
  double NowMs();
  // SDL's click count of a button event at `atMs` (a down counts on or
  // starts again; an up carries its down's).
  int ClicksOf(int button, bool down, double atMs);

  platform::FakeHost& host;
  double frameSeconds;
  long long frames = 0;
  int cursorX = 0, cursorY = 0;
  uint32_t modState = 0;
  uint32_t buttons = 0;
  bool focused = true;
  platform::Size window;
  platform::PadState pad;
  // Per button (left, middle, right): its last down, for the click count.
  struct ClickState {
    double lastDownMs = -1e9;
    int x = 0, y = 0;
    int count = 0;
  };
  ClickState clickStates[4];
};

}  // namespace paced
