// Stand-in for the particles until they land: no emitters, no pool.
#pragma once

class GameParticleEmitter {
 public:
  static constexpr int kParticlePoolSize = 2000;

  // Puts the static particle records on the free list.
  static void InitParticlePool();
  static int GetLiveEmitterCount();
  static int GetFreeParticleCount();
};
