// GameGui: the game's GUI. Draws nothing yet; it holds the message line's
// data (text and the time it was set), which the game writes and the drawn
// GUI will show.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/game_gui_base.h"
#include "engine/core/game_timer.h"

class GameGui : public GameGuiBase {
 public:
  GameGui();
  ~GameGui() override;

  // Shows a message on the message line: its text and the game-clock stamp.
  void SetMessage(std::string_view text);

  std::string messageText;
  int messageTime = GameTimer::NOT_SET;  // game-clock stamp of SetMessage; unset: no message
};
