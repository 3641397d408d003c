#pragma once
// BoundaryObject: one of the four static walls that close the physics world.
// Drawn by the base render while "showPhysicsWorldBoundaries" is on; never
// streamed out and never destroyed by a level reset.
#include "engine/core/game_object.h"

class BoundaryObject : public GameObject {
 public:
  // A wall at (centre, angle 0) with one box of half extents halfSize.
  BoundaryObject(const Vector2& centre, const Vector2& halfSize);
  ~BoundaryObject() override;

  void Update() override;
  bool IsStreamingExempt() const override { return true; }
  bool ShouldDestroyOnReset() const override { return false; }
};
