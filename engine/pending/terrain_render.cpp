/*
 * The primitive count starts at 0 and nothing here changes it.
 */
#include "engine/pending/terrain_render.h"

int GameTerrainRender::primitiveCount = 0;

void GameTerrainRender::UpdateCache() {}
void GameTerrainRender::ResetCache() {}
void GameTerrainRender::InitDeviceObjects() {}
void GameTerrainRender::ReleaseDeviceObjects() {}
