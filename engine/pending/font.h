// Stand-in for the bitmap font until it lands: no-ops.
#pragma once

class GameFont {
 public:
  static void CreateVertexBuffer();
  static void ReleaseVertexBuffer();
};
