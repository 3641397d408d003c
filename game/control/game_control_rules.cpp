// The run-state operations of GameControl: winning, the countdown's time
// left and starting a new game.
#include "engine/core/game_timer.h"
#include "game/control/run_rules.h"
#include "game/control/game_control.h"
#include "game/player/player.h"

void GameControl::SetGameWon(bool won) {
  if (won == gameWon) return;
  winTime = GameTimer::gameTime;
  finishTime = GetRunTime();
  gameWon = won;
  run_rules::PlayMusicLooping("end.ogg");
  // The time-scale ramp of the win.
  if (g_player) g_player->slowMotionTime = GameTimer::gameTime;
}

float GameControl::GetSelfDestructTimeLeft() const {
  return selfDestructTimer.IsSet() ? selfDestructTimer.GetTimeLeft() : 0.0f;
}

void GameControl::StartNewGame() {
  titleMode = false;
  loadSaveOnReset = false;
  runStartTime = GameTimer::gameTime;
  Reset();
}
