// Stand-in for the lighting pipeline until it lands: no-ops, counts 0.
#pragma once

class GameLight {
 public:
  static int dynamicLightCount;
  static int simpleLightCount;

  // Every light buffer pass, before the back buffer is cleared.
  static void GlobalUpdate();
  // The light map multiplied over the picture.
  static void GlobalRender();
  static void InitDeviceObjects();
  static void ReleaseDeviceObjects();
};
