// GameGui: the game's GUI. Draws nothing yet.
#pragma once

#include "engine/core/game_gui_base.h"

class GameGui : public GameGuiBase {
 public:
  GameGui();
  ~GameGui() override;
};
