// One run of the booted game for a paced script: booted, put into the
// editor or into play in a fixed start state, the script played at one
// frame rate through the host, and the outcome read as named fields.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/core/tarvik_math.h"
#include "tests/support/booted_game.h"
#include "tests/support/paced_input.h"

struct PacedOutcome {
  // Every field must match the reference pace's exactly.
  std::map<std::string, std::string> fields;
  // In play, the car's place after the last settle: equal within the
  // physics' tolerance.
  bool hasCar = false;
  Vector2 car;
};

class PacedGame : public BootedGame {
 public:
  enum class Start { Editor, Play };

  // Boots and reaches the start state; `setUp` then changes it alike at
  // every pace (the editor's undo ring starts after it).
  void Begin(Start start, const std::function<void(PacedGame&)>& setUp);
  // Plays at the pace, then lets the game settle.
  bool PlayAt(int framesPerSecond, const paced::Script& script);
  PacedOutcome Outcome();
  void End() { TearDown(); }

  void TestBody() override {}

  using BootedGame::control;
  using BootedGame::host;
  using BootedGame::PlayCount;
  using BootedGame::saved;
  using BootedGame::SetCursor;
  using BootedGame::Step;

  // The world as its file bytes, hashed.
  static std::string WorldHash();
  // The client pixel over a world point, through the camera as it stands.
  static platform::Point PixelOf(const Vector2& world);

  Start mode = Start::Editor;
  std::string startWorld;
  // False once the loop ended on the way (a quit).
  bool loopRan = true;

 private:
  void ResetProcessState();
  void EnterEditor();
  int startupsAtStart = 0;
};
