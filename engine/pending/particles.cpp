#include "engine/pending/particles.h"

void GameParticleEmitter::InitParticlePool() {}
int GameParticleEmitter::GetLiveEmitterCount() { return 0; }
// No pool yet: report it full so that "used" reads 0.
int GameParticleEmitter::GetFreeParticleCount() { return kParticlePoolSize; }
