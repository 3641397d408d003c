// Stand-in for the physics debug drawing until it lands: no-ops.
#pragma once

class GamePhysicsRender {
 public:
  static void Render();
  static void InitDeviceObjects();
  static void ReleaseDeviceObjects();
};
