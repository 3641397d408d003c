/*
 * Empty bodies let the frame code call debug drawing without effect.
 */
#include "engine/pending/debug_render.h"

void GameDebugRender::Update(float) {}
void GameDebugRender::Render() {}
void GameDebugRender::InitDeviceObjects() {}
void GameDebugRender::ReleaseDeviceObjects() {}
