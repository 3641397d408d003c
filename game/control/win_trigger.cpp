/*
 * Turns a placed record into a sensor that ends the game. The constructor builds the box from the
 * record's transform and size, ShouldCollide admits only the player, and CollisionAdd stops the
 * countdown, marks the game won and kills the trigger.
 */
#include "game/control/win_trigger.h"

#include "engine/core/game_physics.h"
#include "engine/core/object_types.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/resource_ids.h"
#include "game/control/sensor_box.h"
#include "game/control/game_control.h"

namespace {
ObjectTypeInfo s_winTriggerType("GameWinTrigger", type_ids::kWinTrigger, 0, Color(0, 1, 0, 0.2f),
                                &GameWinTrigger::Create);
}  // namespace

GameObject* GameWinTrigger::Create(const GameObjectStub& stub) { return new GameWinTrigger(stub); }

GameWinTrigger::GameWinTrigger(const GameObjectStub& stub) : GameObject(stub) {
  const ShapeDef defaults;
  CreateSensorBox(*this, "GameWinTrigger", XForm2(stub.x, stub.y, stub.angle), Vector2(stub.sx, stub.sy),
                  defaults.friction, defaults.restitution);
}

bool GameWinTrigger::ShouldCollide(GameObject* other, const PhysicsShape*, const PhysicsShape*) {
  return other && other->IsPlayer();
}

void GameWinTrigger::CollisionAdd(GameObject* other, const ContactPoint&, PhysicsShape*, PhysicsShape*) {
  if (IsDestroyed() || !other || !other->IsPlayer()) return;
  if (GameControl* control = GetGameControl()) {
    control->StopSelfDestruct();
    control->SetGameWon(true);
  }
  // Recorded apart from Kill: this entry is what keeps the record from spawning the trigger again.
  if (g_terrain) g_terrain->AddRemovedObject(GetHandle());
  Kill();
}
