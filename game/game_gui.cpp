/*
 * Stores a message's text with the game time it was set.
 */
#include "game/game_gui.h"

GameGui::GameGui() = default;
GameGui::~GameGui() = default;

void GameGui::SetMessage(std::string_view text) {
  messageText.assign(text);
  messageTime = GameTimer::gameTime;
}
