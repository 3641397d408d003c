// Stand-in for the terrain rendering until it lands: no-ops, counters 0.
#pragma once

class GameTerrainRender {
 public:
  // Primitives drawn this frame ("terrain primitives: %d").
  static int primitiveCount;

  static void UpdateCache();
  static void ResetCache();
  static void InitDeviceObjects();
  static void ReleaseDeviceObjects();
};
