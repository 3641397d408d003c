// GameDebugRender: timed debug circles and lines that any code can add
// without owning anything. Two fixed pools age with the fixed step and are
// drawn once per frame over the lit scene; nothing is allocated after start.
#pragma once

#include "engine/core/tarvik_math.h"

class GameDebugRender {
 public:
  static constexpr int kMaxCircles = 10000;
  static constexpr int kMaxLines = 10000;
  static constexpr int kLineBufferVertices = 40000;

  // A filled disc (the render core's 10-segment unit fan scaled by radius).
  // A negative lifetime is accepted and removed at the next update.
  static void AddCircle(const Vector2& position, float radius, float seconds, const Color& color);
  // Dropped when seconds is negative or the pool is exhausted. A lifetime of
  // 0 lasts until the next step's update.
  static void AddLine(const Vector2& start, const Vector2& end, float seconds, const Color& color);
  static void AddLine2D(const Line2& line, const Color& color, float seconds);
  // A circle outline of 24 lines.
  static void AddCircleLines(const Color& color, const Vector2& centre, float radius, float seconds);

  // Ages the primitives by one step: anything whose expiry is below the
  // clock goes (an expiry equal to the clock stays).
  static void Update(float step);
  static void Render();
  static void InitDeviceObjects();
  static void ReleaseDeviceObjects();
  // Removes every primitive ("clearDebugPrimitives").
  static void Clear();

  static int GetCircleCount();
  static int GetLineCount();
  // Lines written into the line buffer by the last Render.
  static int GetRenderedLineCount();
  // The debug clock in seconds (double so that it keeps advancing for weeks).
  static double GetClock();
};
