// GameControl: the game's control object, derived from the engine's control
// base. Holds the game's title and version; the player and the run rules
// come with the game itself.
#pragma once

#include <string>

#include "engine/core/game_control_base.h"

class GameControl : public GameControlBase {
 public:
  GameControl();
  ~GameControl() override;

  std::string GetTitle() const override { return "Vorlassa"; }
  std::string GetVersion() const override { return "0.8934"; }
  // No player exists yet.
  GameObject* GetPlayer() override { return nullptr; }
};
