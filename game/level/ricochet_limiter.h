// RicochetLimiter: at most one ricochet sound per interval. It remembers the
// last time it let a sound through; one that has never played always plays
// (an unset stamp would read as 0 s elapsed and silence the first hit).
#pragma once

#include "engine/core/game_timer.h"

// Ricochets play nearly at their recorded pitch: the frequency randomness of
// every ricochet sound.
inline constexpr float kRicochetRandomness = 0.01f;

struct RicochetLimiter {
  // Ricochets closer together than this (seconds, inclusive) play once.
  static constexpr float kMinInterval = 0.15f;

  int lastPlay = GameTimer::NOT_SET;

  // True when a ricochet may play now; then remembers now.
  bool TryPlay() {
    if (lastPlay != GameTimer::NOT_SET && SecondsSince(lastPlay) <= kMinInterval) return false;
    lastPlay = GameTimer::gameTime;
    return true;
  }
  void Reset() { lastPlay = GameTimer::NOT_SET; }
};
