/*
 * Runs the final fight from the arena door to the escape countdown. Each Update checks whether the
 * player is past the entry line and if so shuts the door, then advances the pulse that Render
 * turns into the face's size, and last runs the shared enemy update. Kill replaces the base
 * version: it puts its own steps around and between the two halves of GameEnemy's large death, so
 * the countdown, slow motion and wall removal all come before the boss is destroyed.
 */
#include "game/enemies/boss_enemy.h"

#include <cmath>

#include "engine/core/game_message_window.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/render/game_render.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/resource_ids.h"
#include "game/control/game_control.h"
#include "game/level/door.h"
#include "game/level/props.h"
#include "game/player/player.h"

namespace {

ObjectTypeInfo s_bossType("BossEnemy", type_ids::kBoss, texture_ids::kBoss, Color(1, 1, 1, 1), &BossEnemy::Create);

constexpr float kHealth = 1500.0f;
constexpr float kHalfWidth = 30.0f;
constexpr float kHalfHeight = 25.0f;
// The sprites sit this far below the body's centre.
constexpr float kDrawDrop = 5.0f;
constexpr float kFrameHalf = 50.0f;
constexpr float kFaceHalf = 45.0f;
constexpr float kFaceSwell = 4.0f;

// The large death's numbers for the boss.
constexpr int kPickupCount = 15;
constexpr float kBossPickupRadius = 25.0f;
constexpr float kFireLifetime = 1.0f;
constexpr float kBossFlashOverbright = 20.0f;
constexpr float kBossFlashSeconds = 2.0f;

}  // namespace

GameObject* BossEnemy::Create(const GameObjectStub& stub) { return new BossEnemy(stub); }

BossEnemy::BossEnemy(const GameObjectStub& stub) : GameEnemy(stub) {
  contactDamage = 10.0f;
  health = maxHealth = kHealth;
  CreatePhysicsBody(XForm2(Vector2(stub.x, stub.y), 0.0f));
  ShapeDef shape;
  shape.SetAsBox(kHalfWidth, kHalfHeight);
  shape.density = 0.0f;
  shape.friction = g_defaultFriction;
  shape.restitution = g_defaultRestitution;
  AddPhysicsShape(shape);
  SetLinearDamping(1.0f);
  SetAngularDamping(100.0f);
  SetHasGravity(true);
}

// Called on every update while the player is left of the line, so a door that opens again is shut
// on the next one. A missing door leaves the fight running.
void BossEnemy::LockArenaDoor() {
  auto* door = dynamic_cast<GameDoor*>(enemy::LiveObject(kArenaDoorHandle));
  if (!door) {
    if (!reportedMissingDoor)
      GameMessageWindow::GetInstance().PrintfError("Boss arena door %d not found", kArenaDoorHandle);
    reportedMissingDoor = true;
    return;
  }
  door->bossLocked = true;
  if (door->isOpen) door->SetOpen(false);
}

void BossEnemy::Update() {
  if (DestroyIfAllEnemiesGo()) return;
  const GamePlayer* player = enemy::Player();
  if (player && player->GetXFormWorld().x < kArenaEntryX) LockArenaDoor();
  // The pulse quickens with damage: 0.03 radians an update at full health, 0.28 at 750 of 1500,
  // and close to 0.53 near death.
  pulsePhase += (1.0f - health / maxHealth) * 0.5f + 0.03f;
  GameEnemy::Update();
}

bool BossEnemy::ShouldCollide(GameObject* other, const PhysicsShape*, const PhysicsShape*) {
  return !other || other->GetTeam() != team;
}

void BossEnemy::Render() {
  if (!g_render) return;
  XForm2 xf = GetInterpolatedXForm();
  xf.y -= kDrawDrop;
  const Color white(1, 1, 1, 1);
  // The face's half size swings between 41 and 49, so it stays inside the frame's 50.
  const float s = std::sin(pulsePhase) * kFaceSwell + kFaceHalf;
  g_render->DrawQuad(xf, Vector2(kFrameHalf, kFrameHalf), white, texture_ids::kBossBack, true);
  g_render->DrawQuad(xf, Vector2(s, s), white, texture_ids::kBoss, true);
  g_render->DrawQuad(xf, Vector2(kFrameHalf, kFrameHalf), white, texture_ids::kBossCage, true);
}

void BossEnemy::Kill() {
  // A second call must not restart the countdown or drop the pickups twice.
  if (IsDestroyed()) return;
  if (GameControl* control = GetGameControl()) control->StartSelfDestruct(kCountdownSeconds);
  LargeDeathEffects(kPickupCount, kBossPickupRadius, kFireLifetime, kBossFlashOverbright, kBossFlashSeconds);
  if (GamePlayer* player = enemy::Player()) player->slowMotionTime = GameTimer::gameTime;
  // The walk is over a copy: killing a wall may change the group.
  for (GameObject* o : g_objectGroup.GetObjects()) {
    // Killing one wall may destroy others still in the copy, hence the IsDestroyed test.
    if (o == this || o->GetParent() || o->IsDestroyed() || !dynamic_cast<GameCircleWall*>(o)) continue;
    if (g_terrain) g_terrain->AddRemovedObject(o->GetHandle());
    o->Kill();
  }
  FinishLargeDeath();
}
