/*
 * Defaults the control object's constructor and destructor outside its class definition.
 */
#include "game/game_control.h"

GameControl::GameControl() = default;
GameControl::~GameControl() = default;
