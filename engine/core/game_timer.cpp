#include "engine/core/game_timer.h"

#include "engine/core/tarvik_math.h"

constinit int GameTimer::gameTime = 0;
constinit int GameTimer::realTime = 0;
constinit float GameTimer::timeSinceStep = 0.0f;

// Float products on purpose: a double product changes many millisecond values
// (0.01 s is 10 ms in float, 9 ms in double).
void GameTimer::Set(float seconds, float alreadyElapsed) {
  duration = static_cast<int>(seconds * 1000.0f);
  startTime = gameTime - static_cast<int>(alreadyElapsed * 1000.0f);
}

void GameTimer::SetElapsed(float seconds) {
  startTime = gameTime - static_cast<int>(seconds * 1000.0f);
}

float GameTimer::ElapsedMs() const {
  return static_cast<float>(gameTime - startTime) + timeSinceStep * 1000.0f;
}

float GameTimer::GetElapsed() const {
  if (!IsSet()) return 0.0f;
  return static_cast<float>(gameTime - startTime) / 1000.0f + timeSinceStep;
}

float GameTimer::GetTimeLeft() const {
  if (!IsSet()) return 0.0f;
  return (static_cast<float>(duration) - ElapsedMs()) / 1000.0f;
}

float GameTimer::GetPercent() const {
  if (!IsSet()) return 0.0f;
  const float elapsed = ElapsedMs();
  // A zero duration would be 0/0 at its start; agree with HasElapsed instead.
  if (duration <= 0) return elapsed >= 0.0f ? 1.0f : 0.0f;
  return TarvikMath::Saturate(elapsed / static_cast<float>(duration));
}

bool GameTimer::HasElapsed() const {
  if (!IsSet()) return false;
  return static_cast<float>(duration) <= ElapsedMs();
}

float SecondsSince(int stamp) {
  GameTimer timer;
  timer.startTime = stamp;
  return timer.GetElapsed();
}
