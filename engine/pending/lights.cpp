#include "engine/pending/lights.h"

int GameLight::dynamicLightCount = 0;
int GameLight::simpleLightCount = 0;

void GameLight::GlobalUpdate() {}
void GameLight::GlobalRender() {}
void GameLight::InitDeviceObjects() {}
void GameLight::ReleaseDeviceObjects() {}
