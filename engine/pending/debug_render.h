// Stand-in for the debug primitives until they land: no-ops.
#pragma once

class GameDebugRender {
 public:
  // Ages the timed primitives by one step.
  static void Update(float step);
  static void Render();
  static void InitDeviceObjects();
  static void ReleaseDeviceObjects();
};
