// The game control's private run state for tests and benchmarks, which set
// up a moment of a run (a countdown under way, a won game, a save loaded)
// without playing to it: `ControlState(*control).titleMode = false;`. The
// game itself changes that state only through the control's operations.
#pragma once

#include <unordered_set>

#include "game/control/game_control.h"

struct GameControlTestAccess {
  explicit GameControlTestAccess(GameControl& c)
      : runStartTime(c.runStartTime),
        selfDestructTimer(c.selfDestructTimer),
        score(c.score),
        creditsStartTime(c.creditsStartTime),
        currentSave(c.currentSave),
        titleMode(c.titleMode),
        loadSaveOnReset(c.loadSaveOnReset),
        saveExists(c.saveExists),
        refusalReported(c.refusalReported),
        winTime(c.winTime),
        gameWon(c.gameWon),
        skyBrightness(c.skyBrightness),
        finishTime(c.finishTime),
        aimOffset(c.aimOffset),
        openedDoors(c.openedDoors),
        savePointLatch(c.savePointLatch),
        rollIntensity(c.rollIntensity) {}

  int& runStartTime;
  GameTimer& selfDestructTimer;
  int& score;
  int& creditsStartTime;
  SaveRecord& currentSave;
  bool& titleMode;
  bool& loadSaveOnReset;
  bool& saveExists;
  bool& refusalReported;
  int& winTime;
  bool& gameWon;
  float& skyBrightness;
  float& finishTime;
  Vector2& aimOffset;
  std::unordered_set<int>& openedDoors;
  int& savePointLatch;
  float& rollIntensity;
};

inline GameControlTestAccess ControlState(GameControl& control) { return GameControlTestAccess(control); }
