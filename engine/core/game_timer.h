// A timer on the engine's integer millisecond game clock.
#pragma once

#include <climits>

// The fixed step: the single-precision 1/58 s. Compared against a double
// accumulator in float on purpose (a double 1/58 is larger and would turn a
// float-1/58 frame into zero steps).
inline constexpr float kFixedStep = 0.017241379f;
inline constexpr float kFixedStepsPerSecond = 58.0f;
// The same as a whole count, for loops over seconds of steps.
inline constexpr int kStepsPerSecond = 58;
// Game-clock milliseconds per fixed step (986 ms per second of steps).
inline constexpr int kFixedStepMs = 17;

class GameTimer {
 public:
  // startTime value meaning "not set".
  static constexpr int NOT_SET = INT_MAX;

  // Game clock in ms: +17 per fixed step while not paused.
  static int gameTime;
  // Second clock in ms: +17 per fixed step, also while paused.
  static int realTime;
  // Seconds of frame time accumulated since the last fixed step (0 inside a
  // step); timer queries add it so timers move smoothly between steps.
  static float timeSinceStep;

  int startTime = NOT_SET;
  int duration = 0;

  constexpr GameTimer() = default;

  // duration := trunc(seconds * 1000), start := now - trunc(alreadyElapsed * 1000).
  void Set(float seconds, float alreadyElapsed = 0.0f);
  // Moves the start so that `seconds` have elapsed; the duration is kept.
  void SetElapsed(float seconds);
  void Clear() { startTime = NOT_SET; }
  bool IsSet() const { return startTime != NOT_SET; }

  // Seconds since the start (0 when not set).
  float GetElapsed() const;
  // Seconds left (0 when not set); negative once run out.
  float GetTimeLeft() const;
  // Fraction elapsed in [0, 1] (0 when not set). A zero duration reads 1
  // once it has started.
  float GetPercent() const;
  // False when not set, else duration <= elapsed.
  bool HasElapsed() const;

 private:
  float ElapsedMs() const;
};

// Seconds since a game-clock stamp, with the time since the last fixed step
// (as GameTimer::GetElapsed); an unset stamp (GameTimer::NOT_SET) reads 0.
float SecondsSince(int stamp);
