/*
 * Both vertex buffer calls return at once and create nothing.
 */
#include "engine/pending/font.h"

void GameFont::CreateVertexBuffer() {}
void GameFont::ReleaseVertexBuffer() {}
