/*
 * One console is built on the first GetInstance call; ParseFile answers false without opening
 * anything.
 */
#include "engine/pending/console.h"

GameConsole& GameConsole::GetInstance() {
  static GameConsole instance;
  return instance;
}

bool GameConsole::ParseFile(const std::string&, bool) { return false; }
void GameConsole::PrintWelcome() {}
void GameConsole::Update(float) {}
void GameConsole::OnKeyDown(int) {}
void GameConsole::Render() {}
