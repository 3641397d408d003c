/*
 * Empty hooks: nothing is drawn and no device object is held.
 */
#include "engine/pending/physics_render.h"

void GamePhysicsRender::Render() {}
void GamePhysicsRender::InitDeviceObjects() {}
void GamePhysicsRender::ReleaseDeviceObjects() {}
