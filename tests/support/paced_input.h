// A timed script of what a hand does (keys and buttons going down and up,
// cursor moves, each at a time in wall milliseconds) played into a running
// host at a chosen frame rate, the way the window system hands it over:
// before each frame the events whose time fell inside it are queued (the
// cursor, the modifiers and the buttons read as they stand at the end of
// that batch, as SDL's pump leaves them), then the host's loop iteration
// dispatches them through the keyboard callback and the message handler and
// runs the frame, whose fixed steps see them all at once.
//
// Fair across frame rates: the loop clamps a frame to 1/15 s, so below 15
// frames a second the game clock runs slower than the wall clock (at 2 fps,
// 2/15 of it). A script is therefore a list of gestures. Inside a gesture
// the times are the hand's, in wall time: what falls between two steps at a
// slow pace is the point. Between gestures the player waits for the game,
// as a person watching a slow picture waits for the car to land or the fill
// to show: Settle(n) runs empty frames until n fixed steps have passed, so
// every pace starts the next gesture with the game in the same state.
// Inside a gesture keep holds shorter than the auto-repeat delay (21 steps,
// 0.36 s at 58 steps a second): a held key repeating is what the game clock
// does, not the hand.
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

struct TimedEvent {
  enum class Kind { Input, Move, Settle };
  Kind kind = Kind::Input;
  int ms = 0;          // wall time from the start of its gesture
  int code = 0;        // an SDL scancode, or one of the buttons above
  bool down = false;
  int x = 0, y = 0;    // Move: the cursor in client pixels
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
  // The gesture ends: the game runs `steps` fixed steps with no input before
  // the next one starts (at its own time 0).
  Script& Settle(int steps);

  const std::vector<TimedEvent>& Events() const { return events; }

 private:
  Script& Input(int code, bool down, std::string text = "");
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
  void Queue(const TimedEvent& e);

  platform::FakeHost& host;
  double frameSeconds;
  double frameMs;
  long long frames = 0;
  int cursorX = 0, cursorY = 0;
  uint32_t modState = 0;
  uint32_t buttons = 0;
};

}  // namespace paced
