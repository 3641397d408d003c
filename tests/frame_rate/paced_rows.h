// The table the frame-rate rows share: a row is one timed script played
// into the booted game at 58 frames a second (one step a frame, the
// reference: what the hand gives on a fast machine) and at 15, 5 and 2;
// every pace must end with the reference's outcome, field by field. The
// script helpers here are the hand's usual gestures over the editor's start
// view.
#pragma once

#include <SDL.h>

#include <functional>
#include <ostream>
#include <string>

#include "tests/frame_rate/paced_game.h"
#include "tests/support/paced_input.h"

class GameTerrainTile;

namespace paced {

inline constexpr int kCtrl = SDL_SCANCODE_LCTRL;
inline constexpr int kShift = SDL_SCANCODE_LSHIFT;
inline constexpr int kAlt = SDL_SCANCODE_LALT;
inline constexpr int kTab = SDL_SCANCODE_TAB;
inline constexpr int kConsoleKey = SDL_SCANCODE_GRAVE;
inline constexpr int kReturn = SDL_SCANCODE_RETURN;
inline constexpr int kSpace = SDL_SCANCODE_SPACE;
inline constexpr int kEscape = SDL_SCANCODE_ESCAPE;
inline int Key(char c) { return ScancodeOf(c); }

// The editor's view at its start (the camera over the car's start, about
// 41 pixels a tile): the ground's top lies at y 397, air above, rock below.
inline constexpr int kAirY = 250;
inline constexpr int kRockY = 520;
// How long the game waits after a gesture: a fill or a landing shows.
inline constexpr int kSettle = 40;
// A hand resting with a button down before it lets go.
inline constexpr int kRest = 5;

// A straight stroke of the left button from (x0, y) to (x1, y), the cursor
// moving every 20 ms, starting at the gesture's time `at`. The hand rests a
// moment at the end before letting go (the release then comes in a batch of
// its own); `letGoAtOnce` lets go 20 ms after the last move instead.
Script& Stroke(Script& s, int at, int x0, int x1, int y, bool letGoAtOnce = false);
// The same stroke done in 20 ms: down, one move, up.
Script& QuickStroke(Script& s, int at, int x0, int x1, int y);
// A click at (x, y): a quick one has its down and up at one moment.
Script& Click(Script& s, int at, int x, int y, int button = kLeftButton, int holdMs = 0);
// The centre of a tile palette entry (16 a row, 18.75 pixels each, the
// palette's corner 154 pixels from the window's right and its rows ending
// 50 above the bottom).
platform::Point PaletteEntry(int entry);
// The tile of layer 0 under a client pixel, through the camera as it stands.
const GameTerrainTile& TileAtPixel(int x, int y);

struct Row {
  const char* name;
  PacedGame::Start start;
  Script script;
  // What the row does, true at every pace (null: nothing to state beyond
  // the outcome being the same).
  std::function<bool(PacedGame&)> did;
  std::function<void(PacedGame&)> setUp;
  // The script ends the program (its loop ends on the way).
  bool quits = false;
};

inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Plays the row at every pace and checks each against the first.
void RunRow(const Row& row);

}  // namespace paced
