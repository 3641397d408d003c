#include "game/game_gui.h"

GameGui::GameGui() = default;
GameGui::~GameGui() = default;
