/*
 * The create and reset hooks answer true, so a caller that checks them carries on with start-up.
 */
#include "engine/pending/dialog_resources.h"

DialogResourceManager& DialogResourceManager::GetInstance() {
  static DialogResourceManager instance;
  return instance;
}

bool DialogResourceManager::OnCreateDevice() { return true; }
bool DialogResourceManager::OnResetDevice() { return true; }
void DialogResourceManager::OnLostDevice() {}
void DialogResourceManager::OnDestroyDevice() {}
