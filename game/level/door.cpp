/*
 * Runs doors that open for the player's shots and shut by themselves, and switches that open a
 * door by its handle. A hit on the door and a hit on a switch both end in SetOpen, which changes
 * the state and starts the timer; the door's next Update then takes the blocking shape away. While
 * the door is open, contacts with its sensor set a flag that Update reads and clears, holding the
 * door past its timer. Render derives the sliding panels from the time of the last state change,
 * so no animation state is stored.
 */
#include "game/level/door.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/game_camera.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_types.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/terrain/placed_objects.h"
#include "game/actors/projectile.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/level/level_extent.h"
#include "game/level/level_lookup.h"
#include "game/level/level_projectiles.h"
#include "game/scan_int.h"

// One instance for all doors, so the ricochet sound is limited across them together.
GameDoor::ProcessState GameDoor::processState;

namespace {

constexpr float kSparkleInterval = 0.05f;

ObjectTypeInfo s_doorType("GameDoor", type_ids::kDoor, 0, Color(0, 0, 1, 1), GameDoor::Create, GameDoor::RenderStub);
ObjectTypeInfo s_switchType("GameDoorSwitch", type_ids::kDoorSwitch, texture_ids::kCircle, Color(1, 0, 0, 1),
                            GameDoorSwitch::Create, GameDoorSwitch::RenderStub);

// The sparkles inside a closed door and around a switch.
ParticleSystemDef SparkleDef(float spawnRadius) {
  // The door passes radius 0 because it moves its emitter on every update; a switch leaves its
  // emitter in place and spreads the sparkles with the radius instead.
  return ParticleSystemDef({
      .startColorA = Color(1, 1, 1, 0.5f), .startColorB = Color(1, 1, 1, 0.9f),
      .endColorA = Color(1, 1, 1, 0), .endColorB = Color(1, 1, 1, 0),
      .particleLifetime = 0.4f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.5f,
      .startSize = 1.0f, .startSizeRandomness = 0.5f, .endSize = 1.0f, .endSizeRandomness = 0.5f,
      .speedRandomness = 1.0f, .spinRandomness = 0.5f,
      .emitInterval = kSparkleInterval, .spawnRadius = spawnRadius,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive,
  });
}

// An unknown number in the text falls back to the ordinary kind, so the rest of the code has just
// three kinds to handle.
int DoorKind(std::string_view text) {
  const int kind = ScanInt(text, GameDoor::Kind_Ordinary);
  return kind == GameDoor::Kind_Heavy || kind == GameDoor::Kind_SwitchOnly ? kind : GameDoor::Kind_Ordinary;
}

void PlayAt(const GameObject* object, int sound, float randomness) {
  if (g_sound) g_sound->PlaySound(object, sound, 1.0f, 1.0f, randomness);
}

}  // namespace

// ---------------------------------------------------------------- door

GameDoor::GameDoor(const GameObjectStub& stub) : GameActor(stub, 100.0f), halfSize(stub.sx, stub.sy) {
  kind = DoorKind(stub.text);
  if (kind == Kind_Heavy) {
    const GameControl* control = GetGameControl();
    // A heavy door whose handle is already in the control's list of opened doors starts unlocked.
    // Without a control it starts locked.
    missileLocked = !(control && control->IsDoorOpened(handle));
  }
  renderGroup = -50;
  // Counts as a change to closed, so a new door slides shut on screen although its blocking shape
  // is there from the start.
  stateChangeTime = GameTimer::gameTime;
  CreatePhysicsBody(XForm2(stub.x, stub.y, stub.angle));
  AddBlockingShape();
  // The sensor is a second shape of the same size that stays for the door's whole life. The
  // blocking shape comes and goes, so only the sensor can report what stands in an open doorway.
  ShapeDef sensor;
  sensor.SetAsBox(ClampExtent(halfSize.x), ClampExtent(halfSize.y));
  sensor.isSensor = true;
  sensor.density = 0.0f;
  sensor.friction = g_defaultFriction;
  sensor.restitution = g_defaultRestitution;
  sensorShape = AddPhysicsShape(sensor);
  emitter = new GameParticleEmitter(SparkleDef(0.0f), this, XForm2());
  emitter->SetRenderGroup(2);
}

GameObject* GameDoor::Create(const GameObjectStub& stub) { return new GameDoor(stub); }

// Call it only when blockingShape is null: the pointer is overwritten, and an older shape could
// then no longer be removed. The corners run counter-clockwise with y up.
void GameDoor::AddBlockingShape() {
  const float hx = ClampExtent(halfSize.x), hy = ClampExtent(halfSize.y);
  ShapeDef box;
  const Vector2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  box.SetAsPolygon(corners, 4);
  box.density = 0.0f;
  box.friction = g_defaultFriction;
  box.restitution = g_defaultRestitution;
  blockingShape = AddPhysicsShape(box);
}

// Opening an open door restarts its timer without a sound, so repeated hits keep it open; closing
// a closed door does nothing. A refused close leaves the state as it was, and Update asks again on
// its next step.
void GameDoor::SetOpen(bool open) {
  // Closing onto a body would shove it through the floor: wait until it left.
  if (!open && isOpen && GamePhysics::IsShapeOccupied(sensorShape)) return;
  // Must come before isOpen is written, or the change could no longer be seen.
  if (open != isOpen) PlayAt(this, sound_ids::kDoor, g_soundDefaultFrequencyRandomness);
  if (open) {
    isOpen = true;
    openTimer.Set(kOpenTime);
  } else if (isOpen) {
    isOpen = false;
    // The old shape may still be there if no Update ran between opening and closing; a second one
    // must not be added then.
    if (!blockingShape) AddBlockingShape();
    stateChangeTime = GameTimer::gameTime;
  }
}

void GameDoor::Update() {
  if (isOpen) {
    if (blockingShape) {
      // Removed here, never in a contact handler: shapes cannot go while
      // the physics world dispatches its events.
      if (g_physics) g_physics->DestroyShape(blockingShape);
      blockingShape = nullptr;
      // The opening slide is timed from here, when the way is really free, not from the call to
      // SetOpen.
      stateChangeTime = GameTimer::gameTime;
    } else if (openTimer.HasElapsed() && !touched) {
      // Reached only on a step after the shape has gone, with the timer run out and no contact
      // since the last Update.
      SetOpen(false);
    }
  }
  if (emitter) {
    const float m = std::max(halfSize.x, halfSize.y);
    const bool onScreen = !g_camera || g_camera->IsOnScreen(GetPosWorld(), m);
    // Rewritten on every step: 0.05 seconds while the door is shut and on screen, otherwise 0.
    // Without a camera the door counts as on screen.
    emitter->GetDef().emitInterval = !isOpen && onScreen ? kSparkleInterval : 0.0f;
    // Two draws in a written order: y first, then x.
    const float y = 0.8f * TarvikMath::RandomBetween(-halfSize.y, halfSize.y);
    const float x = 0.8f * TarvikMath::RandomBetween(-halfSize.x, halfSize.x);
    emitter->SetXFormLocal(XForm2(x, y, 0.0f));
  }
  // Cleared after the closing test, so a body must touch the sensor again before the next Update
  // to keep the door open.
  touched = false;
}

void GameDoor::CollisionPersist(GameObject*, const ContactPoint&, PhysicsShape*, PhysicsShape*) {
  if (isOpen) touched = true;
}

bool GameDoor::ShouldCollide(GameObject* other, const PhysicsShape* ownShape, const PhysicsShape* otherShape) {
  // Only the sensor filters; the blocking shape meets everything. Projectiles have to pass the
  // sensor because it still fills the doorway when the door is open.
  if (!ownShape || ownShape != sensorShape) return true;
  // The sensor notices bodies, not shots, and rays that name a caster pass it.
  if (!otherShape) return false;
  return dynamic_cast<GameProjectile*>(other) == nullptr;
}

void GameDoor::Ricochet() {
  if (processState.ricochet.TryPlay()) PlayAt(this, sound_ids::kRicochet, kRicochetRandomness);
}

void GameDoor::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  if (!attacker || !attacker->IsProjectile()) return;
  // Hits without damage are ignored, except the mining laser's, which may open a door with an
  // amount of 0.
  if (amount == 0.0f && damageType != GameDamage_MiningLaser) return;
  if (kind == Kind_SwitchOnly || attacker->GetTeam() != GameTeam_Player) return;
  // The boss lock is tested before the missile lock, so missiles bounce off it without being
  // counted. A bounced shot is not killed here.
  if (bossLocked) {
    Ricochet();
    return;
  }
  if (missileLocked) {
    if (damageType != GameDamage_PlayerMissile) {
      Ricochet();
      return;
    }
    PlayAt(this, sound_ids::kExplosionBigSound, 0.01f);
    // Earlier hits stop here; the one that reaches kHeavyDoorHits falls through, unlocks the door
    // and opens it at once. From then on any damaging player shot will do.
    if (++missileHits < kHeavyDoorHits) return;
    missileLocked = false;
    // Pairs with the IsDoorOpened test in the constructor, so a door built again from its record
    // stays unlocked. The hits counted so far are not recorded.
    if (GameControl* control = GetGameControl()) control->AddOpenedDoor(handle);
  }
  attacker->Kill();
  SetOpen(true);
}

// f climbs from 0 to 1 over kSlideTime after a change and then stays at 1. A quarter of the way
// through, a closing door gives 0.25 and an opening one 0.75.
float GameDoor::GetClosedFraction() const {
  const float f = TarvikMath::Saturate(SecondsSince(stateChangeTime) / kSlideTime);
  return isOpen ? 1.0f - f : f;
}

void GameDoor::Render() {
  if (!g_render) return;
  const int pass = static_cast<int>(gRenderPass);
  // Passes above 1 draw the shadow, which an open door loses at once, even while its panels are
  // still sliding.
  if (isOpen && pass > 1) return;
  const float f = GetClosedFraction();
  bool raised = false;
  if (pass == 1) g_render->BeginEmissive();
  if (pass > 1) raised = GameRender::BeginShadowColorOverride();
  // Fully shut, the alpha is 0.4 in the colour pass, 0.12 in the emissive pass and 1 in the shadow
  // passes.
  const float alpha = pass == 0 ? 0.4f * f : (pass == 1 ? 0.12f * f : f);
  Color color(0.5f, 0.5f, 1.0f, alpha);
  if (bossLocked || kind == Kind_SwitchOnly) {
    color = pass > 1 ? Color(0.85f, 0.85f, 0.85f, 1.0f) : Color(0.7f, 0.7f, 0.7f, alpha);
  } else if (missileLocked) {
    color = Color(1.0f, 0.3f, 0.3f, alpha);
  }
  const float hx = halfSize.x, hy = halfSize.y;
  // Each panel's outer edge stays at hy while its inner edge moves. With hy = 20, a shut door (f =
  // 1) has centres at 10 and half heights of 10, so the panels meet in the middle; at f = 0.5 they
  // are 15 and 5, covering 10 to 20; at f = 0 the height is zero.
  const float c = TarvikMath::Lerp(hy, hy / 2.0f, f);
  const XForm2 xf = GetInterpolatedXForm();
  const Vector2 half(hx, f * hy / 2.0f);
  g_render->DrawQuad(XForm2::Compose(XForm2(0, c, 0), xf), half, color, 0, true);
  g_render->DrawQuad(XForm2::Compose(XForm2(0, -c, 0), xf), half, color, 0, true);
  GameRender::EndShadowColorOverride(raised);
  g_render->EndEmissive();
}

void GameDoor::RenderStub(const GameObjectStub& stub, float alpha) {
  if (!g_render) return;
  const int kind = DoorKind(stub.text);
  Color color = kind == Kind_Heavy ? Color(1, 0, 0, 1) : (kind == Kind_SwitchOnly ? Color(1, 1, 1, 1) : Color(0, 0, 1, 1));
  color.a *= alpha;
  g_render->DrawQuad(XForm2(stub.x, stub.y, stub.angle), Vector2(stub.sx, stub.sy), color,
                     stub.GetObjectTypeInfo().editorTexture, true);
}

// ---------------------------------------------------------------- switch

GameDoorSwitch::GameDoorSwitch(const GameObjectStub& stub) : GameObject(stub) {
  doorHandle = ScanInt(stub.text, 0);
  CreatePhysicsBody(XForm2(stub.x, stub.y, stub.angle));
  mode = 0;
  // The handle just read and mode 0 serve as defaults for the second scan.
  std::array<int, 2> values = {doorHandle, mode};
  ScanInts(stub.text, values);
  doorHandle = values[0];
  mode = values[1];
  // The switch is round, so only the record's x size counts.
  const float r = ClampExtent(stub.sx);
  halfSize = Vector2(r, r);
  ShapeDef circle;
  circle.SetAsCircle(r);
  circle.density = 0.0f;
  circle.friction = g_defaultFriction;
  circle.restitution = g_defaultRestitution;
  AddPhysicsShape(circle);
  auto* sparkles = new GameParticleEmitter(SparkleDef(0.8f * r), this, XForm2());
  sparkles->SetRenderGroup(2);
  if (g_lightEnable) {
    const Color color = mode == 1 ? Color(0, 1, 0, 0.9f) : Color(1, 0, 0, 0.9f);
    light = new GameLight(XForm2(), this, color, 120.0f, true);
    light->overbright = r;
  }
}

GameObject* GameDoorSwitch::Create(const GameObjectStub& stub) { return new GameDoorSwitch(stub); }

void GameDoorSwitch::CollisionAdd(GameObject* other, const ContactPoint&, PhysicsShape*, PhysicsShape*) {
  if (!other || other->GetTeam() != GameTeam_Player || !other->IsProjectile()) return;
  const bool missile = IsPlayerMissile(other);
  // Mode 0 answers only to missiles and mode 1 only to other shots; any other mode takes both.
  if (mode == 0 && !missile) return;
  if (mode == 1 && missile) return;
  // SetOpen is called directly, past the kind and lock tests in ApplyDamage, which is how a
  // switch-only door gets opened. If no live door has the handle, nothing happens.
  if (GameDoor* door = FindLiveObject<GameDoor>(doorHandle)) door->SetOpen(true);
}

Color GameDoorSwitch::GetColor() const {
  // With no live door or no timer set, p stays 1 and the switch shows its plain mode colour.
  // Otherwise the timer blends from white: at 0.5 a red switch is (1, 0.5, 0.5).
  float p = 1.0f;
  if (const GameDoor* door = FindLiveObject<GameDoor>(doorHandle)) {
    if (door->openTimer.IsSet()) p = door->openTimer.GetPercent();
  }
  const Color base = mode == 1 ? Color(0, 1, 0, 1) : Color(1, 0, 0, 1);
  return TarvikMath::Lerp(Color(1, 1, 1, 1), base, p);
}

void GameDoorSwitch::Render() {
  if (!g_render || gRenderPass != RenderPass::Color) return;
  const Color color = GetColor();
  g_render->DrawQuad(GetInterpolatedXForm(), halfSize, color, texture_ids::kCircle, true);
  // The light takes its colour here so that it follows the blend; its alpha stays 0.9. It is null
  // if lighting was off when the switch was made.
  if (light) light->color = Color(color.r, color.g, color.b, 0.9f);
}

void GameDoorSwitch::RenderStub(const GameObjectStub& stub, float alpha) {
  if (!g_render) return;
  std::array<int, 2> values = {0, 0};
  ScanInts(stub.text, values);
  Color color = values[1] == 1 ? Color(0, 1, 0, 1) : Color(1, 0, 0, 1);
  color.a *= alpha;
  g_render->DrawQuad(XForm2(stub.x, stub.y, stub.angle), Vector2(stub.sx, stub.sy), color,
                     stub.GetObjectTypeInfo().editorTexture, true);
}
