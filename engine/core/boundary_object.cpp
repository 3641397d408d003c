/*
 * Builds the four walls of the physics world as game objects, each with a single box shape, and
 * keeps their visibility in step with a console setting.
 */
#include "engine/core/boundary_object.h"

#include "engine/core/game_physics.h"

BoundaryObject::BoundaryObject(const Vector2& centre, const Vector2& halfSize)
    : GameObject(XForm2(centre, 0.0f)) {
  CreatePhysicsBody(XForm2(centre, 0.0f));
  ShapeDef box;
  box.SetAsBox(halfSize.x, halfSize.y);
  box.friction = g_defaultFriction;
  box.restitution = g_defaultRestitution;
  box.density = 0.0f;
  AddPhysicsShape(box);
  SetVisible(g_showPhysicsWorldBoundaries);
}

BoundaryObject::~BoundaryObject() = default;

// Read again on every update, so a change of the setting reaches existing walls.
void BoundaryObject::Update() { SetVisible(g_showPhysicsWorldBoundaries); }

void CreateWorldBoundaries() {
  // With s = 1000, the first wall is centred at y = -900 and covers -950 to -850, and x from -950
  // to 950.
  const float s = g_physics ? g_physics->GetWorldHalfSize() : g_physicsWorldHalfSize;
  // Walls 100 thick, lying 50 to 150 units inside each edge of the world box.
  new BoundaryObject(Vector2(0.0f, 100.0f - s), Vector2(s - 50.0f, 50.0f));
  new BoundaryObject(Vector2(0.0f, s - 100.0f), Vector2(s - 50.0f, 50.0f));
  new BoundaryObject(Vector2(100.0f - s, 0.0f), Vector2(50.0f, s - 50.0f));
  new BoundaryObject(Vector2(s - 100.0f, 0.0f), Vector2(50.0f, s - 50.0f));
}
