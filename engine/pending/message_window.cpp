/*
 * Both print calls discard their format and arguments, so messages sent here appear nowhere.
 */
#include "engine/pending/message_window.h"

GameMessageWindow& GameMessageWindow::GetInstance() {
  static GameMessageWindow instance;
  return instance;
}

void GameMessageWindow::Printf(const char*, ...) {}
void GameMessageWindow::PrintfError(const char*, ...) {}
void GameMessageWindow::Update() {}
void GameMessageWindow::Render() {}
