/*
 * Builds the player's car from several physics bodies and keeps its state across respawns and
 * saves. The constructor only sets defaults; Respawn checks the run's save, takes the carried
 * values from it and then makes the hull, the wheels jointed to it, the weapons, emitters and
 * lights, in that order. Hull and wheels stamp the time and normal of their ground contacts, and a
 * mounted wheel passes damage to its owner. Either side can end the link: a wheel tells the car
 * when it is destroyed, and the car cuts its wheels loose before it goes. SaveRecord::Capture
 * writes the carried values back into a record.
 */
#include "game/player/player.h"

#include <box2d/box2d.h>

#include <cmath>

#include "engine/core/console_variable.h"
#include "engine/core/game_message_window.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_types.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/game_control.h"
#include "game/control/game_gui.h"
#include "game/control/resource_ids.h"
#include "game/player/player_weapons.h"
#include "game/control/save_file.h"

bool g_godModeCheat = false;
bool g_digGunCheat = false;
int g_longShotCheat = 0;
bool g_jumpBoostCheat = false;
int g_bounceShotCheat = 0;
bool g_missilesCheat = false;
bool g_enablePlayerLights = true;

namespace {

ConsoleVariable s_godModeVar("godMode", g_godModeCheat);
ConsoleVariable s_digGunVar("digGun", g_digGunCheat);
ConsoleVariable s_longShotVar("longShot", g_longShotCheat);
ConsoleVariable s_jumpBoostVar("jumpBoost", g_jumpBoostCheat);
ConsoleVariable s_bounceShotVar("bounceShot", g_bounceShotCheat);
ConsoleVariable s_missilesVar("missiles", g_missilesCheat);
ConsoleVariable s_enablePlayerLightsVar("enablePlayerLights", g_enablePlayerLights);

ObjectTypeInfo s_playerType("GamePlayer", type_ids::kPlayer, texture_ids::kArrow, Color(0, 1, 0, 1),
                            &GamePlayer::Create);

// Hull outline; the wreck's is taller at the bottom and the top.
constexpr Vector2 kHullOutline[8] = {{0, -4.5f}, {5.6f, -3.9f}, {7.2f, -1.2f}, {4.8f, 1.5f},
                                     {0, 2.7f},  {-4.8f, 1.5f}, {-7.2f, -1.2f}, {-5.6f, -3.9f}};
// Both outlines are convex and run counter-clockwise, as Box2D polygons need. Eight points is also
// Box2D's default limit for one polygon, so a point can be moved within these rules but not simply
// added.
constexpr Vector2 kWreckOutline[8] = {{0, -6.6f}, {5.6f, -3.9f}, {7.2f, -1.2f}, {5.2f, 1.95f},
                                      {0, 3},     {-5.2f, 1.95f}, {-7.2f, -1.2f}, {-5.6f, -3.9f}};
// The low centre of gravity that keeps the car on its wheels.
constexpr Vector2 kHullMassCentre{0, -5};
// At mounting a wheel's lower edge is 5.25 + 2.8 = 8.05 below the hull's centre, against 4.5 for
// the hull, so on flat ground the wheels touch first.
constexpr float kWheelRadius = 2.8f;
constexpr float kWheelOffsetX = 5.0f;
constexpr float kWheelOffsetY = -5.25f;
// A hull contact stamp this far back reads as "never touched".
constexpr float kLongAgoMs = 100000;

// The smoke of a detached wheel and of the wreck; only the sizes and the
// spawn radius differ.
ParticleSystemDef WreckSmoke(float startSize, float endSize, float spawnRadius) {
  return ParticleSystemDef({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(0.8f, 0.8f, 0.8f, 0.5f), .startColorB = Color(0.1f, 0.1f, 0.1f, 0.5f),
      .endColorA = Color(0.6f, 0.6f, 0.6f, 0), .endColorB = Color(0.3f, 0.3f, 0.3f, 0),
      .particleLifetime = 3.0f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.2f,
      .startSize = startSize, .startSizeRandomness = 0.5f, .endSize = endSize, .endSizeRandomness = 0.5f,
      .speed = 1.0f, .speedRandomness = 1.0f, .spin = 0.25f, .spinRandomness = 0.5f,
      .gravityScale = -0.03f, .emitInterval = 0.1f, .spawnRadius = spawnRadius,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Shadow,
  });
}

ShapeDef PolygonShape(const Vector2 (&outline)[8]) {
  ShapeDef def;
  def.SetAsPolygon(outline, 8);
  def.density = g_defaultDensity;
  def.friction = g_defaultFriction;
  def.restitution = g_defaultRestitution;
  return def;
}

void PrintReplaced(const char* field, double value) {
  GameMessageWindow::GetInstance().PrintfError("Save record: %s out of range, using %g.", field, value);
}

// The record's values as Respawn may use them: the decoder checks the
// layout, not the values, so each bad field is replaced and named.
SaveRecord CheckedSaveRecord(const SaveRecord& in) {
  SaveRecord r = in;
  // The maximum is settled before the energy, which is limited by it. The finite test is needed
  // because NaN would pass the comparison.
  if (!std::isfinite(r.maxEnergy) || r.maxEnergy < 1.0f) {
    r.maxEnergy = 100.0f;
    PrintReplaced("maxEnergy", r.maxEnergy);
  }
  if (!std::isfinite(r.energy)) {
    r.energy = 50.0f;
    PrintReplaced("energy", r.energy);
  } else if (r.energy < 1.0f || r.energy > r.maxEnergy) {
    // With a maximum of 100, an energy of 0 becomes 1 and 130 becomes 100. A saved energy of 0
    // would otherwise respawn a dead car.
    r.energy = r.energy < 1.0f ? 1.0f : r.maxEnergy;
    PrintReplaced("energy", r.energy);
  }
  // Again the maximum first: missiles 7 of -2 ends as 0 of 0, with both fields reported.
  if (r.maxMissiles < 0) {
    r.maxMissiles = 0;
    PrintReplaced("maxMissiles", 0);
  }
  if (r.missiles < 0 || r.missiles > r.maxMissiles) {
    r.missiles = r.missiles < 0 ? 0 : r.maxMissiles;
    PrintReplaced("missiles", r.missiles);
  }
  if (r.longShotCount < 0) {
    r.longShotCount = 0;
    PrintReplaced("longShotCount", 0);
  }
  if (r.bounceCount < 0) {
    r.bounceCount = 0;
    PrintReplaced("bounceCount", 0);
  }
  return r;
}

// The surface normal of a contact with a team-0 object's solid shape,
// pointing from the surface to ownShape; false for any other contact.
bool GroundNormal(const GameObject* other, const ContactPoint& contact, const PhysicsShape* ownShape,
                  const PhysicsShape* otherShape, Vector2& normal) {
  // On false the caller's normal is left as it was, so a wheel or hull keeps its last ground
  // normal.
  if (!other || other->GetTeam() != GameTeam_None || GamePhysics::IsSensor(otherShape)) return false;
  // The contact normal points from the first shape to the second, so it is turned round when the
  // first is ours.
  normal = ownShape == contact.shape1 ? -contact.normal : contact.normal;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- wheel

CarWheel::CarWheel(const XForm2& at, GameObject* owner_, float radius_)
    : GameObject(at, nullptr, true), owner(owner_), radius(radius_) {
  team = GameTeam_Player;
  collisionGroup = 2;
  renderGroup = 2;

  CreatePhysicsBody(at);
  ShapeDef wheel;
  wheel.SetAsCircle(radius);
  wheel.density = g_defaultDensity;
  wheel.friction = 1.9f;
  wheel.restitution = 0.2f;
  AddPhysicsShape(wheel);
  SetLinearDamping(0.1f);
  SetAngularDamping(1.5f);

  if (!g_physics) return;
  b2BodyDef hubDef;
  hubDef.position.Set(at.x, at.y);
  hubDef.angle = at.angle;
  hubDef.linearDamping = 0.1f;
  hubDef.angularDamping = 1.0f;
  hubDef.allowSleep = true;
  // The hub is a second body registered with this object, so its contacts arrive at the wheel too.
  // It carries the suspension, while the wheel turns on it.
  hubBody = g_physics->CreateBody(hubDef, this);
  if (hubBody) {
    ShapeDef hub;
    hub.SetAsCircle(radius * 0.5f);
    hub.density = g_defaultDensity;
    hub.friction = 1.0f;
    hub.restitution = 0.2f;
    g_physics->CreateShape(hubBody, hub);
  }

  b2Body* ownerBody = owner ? owner->GetPhysicsBody() : nullptr;
  const b2Vec2 anchor(at.x, at.y);
  if (ownerBody && hubBody) {
    // A quarter turn from the wheel's angle: at angle 0 the hub slides straight up and down under
    // the hull.
    const Vector2 axis = Vector2::FromAngle(at.angle + TarvikMath::PI * 0.5f);
    b2PrismaticJointDef suspension;
    suspension.Initialize(ownerBody, hubBody, anchor, b2Vec2(axis.x, axis.y));
    suspension.enableLimit = true;
    // Travel is 0.5 down and 1 up from the mounting point. The motor acts as the spring: a speed
    // of -100 is far more than 1.5 units of travel allow, so it presses the hub towards the lower
    // stop with up to 14000 of force and gives way to a greater load.
    suspension.lowerTranslation = -0.5f;
    suspension.upperTranslation = 1.0f;
    suspension.enableMotor = true;
    suspension.motorSpeed = -100.0f;
    suspension.maxMotorForce = 14000.0f;
    suspension.collideConnected = false;
    suspensionJoint = g_physics->CreateJoint(suspension, &suspensionJoint);
  }
  if (hubBody && body) {
    b2RevoluteJointDef axle;
    axle.Initialize(hubBody, body, anchor);
    axle.enableLimit = false;
    axle.enableMotor = false;
    axle.motorSpeed = 0.0f;
    axle.maxMotorTorque = 100000.0f;
    axleJoint = g_physics->CreateJoint(axle, &axleJoint);
  }
  // The wheel starts at the lower suspension stop, 0.5 down. It is moved after the joints are
  // made, because their anchors are taken from the current pose: moved earlier, the axle would sit
  // 0.5 above the wheel's centre.
  if (body) SetPhysicsXForm(XForm2(XForm2::TransformPoint(Vector2(0, -0.5f), at), 0.0f));
}

CarWheel::~CarWheel() {
  if (g_physics) {
    // Destroying a Box2D body also destroys the joints on it, so the joints go before the hub; the
    // other way round these pointers could already be stale.
    if (axleJoint) g_physics->DestroyJoint(axleJoint);
    if (suspensionJoint) g_physics->DestroyJoint(suspensionJoint);
    if (hubBody) g_physics->DestroyBody(hubBody);
  }
  axleJoint = nullptr;
  suspensionJoint = nullptr;
  hubBody = nullptr;
}

void CarWheel::Destroy() {
  if (!IsDestroyed()) {
    // The car must drop its pointer before the wheel goes away. The test above keeps this to the
    // first call, and a wheel without an owner skips it.
    if (auto* car = dynamic_cast<GamePlayer*>(owner)) car->ForgetWheel(this);
  }
  GameObject::Destroy();
}

b2RevoluteJoint* CarWheel::GetAxle() const { return static_cast<b2RevoluteJoint*>(axleJoint); }

// A hit on a mounted wheel counts as a hit on its owner; a detached wheel takes no damage.
void CarWheel::ApplyDamage(float amount, GameObject* attacker, int damageType) {
  if (owner) owner->ApplyDamage(amount, attacker, damageType);
}

void CarWheel::Render() {
  if (owner || !g_render) return;
  g_render->DrawQuad(GetInterpolatedXForm(), Vector2(radius, radius), Color(1, 1, 1, 1), texture_ids::kCarWheel);
}

bool CarWheel::ShouldCollide(GameObject* other, const PhysicsShape* ownShape, const PhysicsShape* otherShape) {
  // Hull, wheels and wreck share the player's team, so a wheel does not collide with its own car.
  return !other || other->GetTeam() != team;
}

void CarWheel::RecordContact(GameObject* other, const ContactPoint& contact, const PhysicsShape* ownShape,
                             const PhysicsShape* otherShape) {
  if (GroundNormal(other, contact, ownShape, otherShape, contactNormal)) lastContactTime = GameTimer::gameTime;
}

void CarWheel::CollisionAdd(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                            PhysicsShape* otherShape) {
  RecordContact(other, contact, ownShape, otherShape);
}

void CarWheel::CollisionPersist(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                                PhysicsShape* otherShape) {
  RecordContact(other, contact, ownShape, otherShape);
}

void CarWheel::Detach(bool quiet) {
  if (!axleJoint || !owner) return;
  // Only the suspension is cut. The hub stays on the axle and travels with the wheel until the
  // destructor removes it.
  if (suspensionJoint && g_physics) g_physics->DestroyJoint(suspensionJoint);
  suspensionJoint = nullptr;
  owner = nullptr;
  if (!quiet) new GameParticleEmitter(WreckSmoke(2.0f, 5.0f, 1.0f), this, XForm2());
}

// ---------------------------------------------------------------- wreck

CarBody::CarBody(const XForm2& at) : GameObject(at, nullptr, true) {
  team = GameTeam_Player;
  collisionGroup = 2;
  CreatePhysicsBody(at);
  AddPhysicsShape(PolygonShape(kWreckOutline));
  SetLinearDamping(0.1f);
  SetAngularDamping(1.0f);
  new GameParticleEmitter(WreckSmoke(5.0f, 10.0f, 5.0f), this, XForm2());
}

void CarBody::Render() {
  if (!g_render) return;
  const XForm2 xf = GetInterpolatedXForm();
  g_render->DrawQuad(xf, Vector2(10, 10), Color(1, 1, 1, 1), texture_ids::kCarBack);
  g_render->DrawQuad(xf, Vector2(10, 10), Color(1, 1, 1, 1), texture_ids::kCarTop);
}

// ---------------------------------------------------------------- player

namespace {
GameObjectStub StubAt(const XForm2& xform) {
  GameObjectStub stub;
  stub.type = 0;
  stub.x = xform.x;
  stub.y = xform.y;
  stub.angle = xform.angle;
  stub.sx = 1.0f;
  stub.sy = 1.0f;
  stub.handle = 0;
  return stub;
}
}  // namespace

GameObject* GamePlayer::Create(const GameObjectStub& stub) { return new GamePlayer(stub); }

// Sets defaults only. There is no drivable car until Respawn has built hull, wheels and weapons.
GamePlayer::GamePlayer(const GameObjectStub& stub) : GameActor(stub, 250.0f) { ResetState(); }

GamePlayer::GamePlayer(const XForm2& xform) : GamePlayer(StubAt(xform)) {}

GamePlayer::~GamePlayer() {
  if (g_player == this) g_player = nullptr;
  StopLoopSounds();
}

void GamePlayer::StopLoopSounds() {
  if (g_sound) {
    g_sound->StopLoopingSound(rollSound);
    g_sound->StopLoopingSound(boostSound);
  }
  rollSound = 0;
  boostSound = 0;
}

void GamePlayer::ResetState() {
  health = maxHealth = 100.0f;
  renderGroup = 3;
  collisionGroup = 2;
  team = GameTeam_Player;
  trailEmitter = nullptr;
  dustEmitter = nullptr;
  rollSound = 0;
  boostSound = 0;
  missiles = maxMissiles = 0;
  longShotCount = 0;
  bounceCount = 0;
  hasMiningLaser = false;
  hasJumpBoosters = false;
  isMining = false;
  inWater = false;
  spawnTime = GameTimer::gameTime;
}

void GamePlayer::Respawn(const XForm2& startIn) {
  const int now = GameTimer::gameTime;
  // No message line, heartbeat and slow motion reset, gravity on, and a
  // save point under the start must not save at once.
  if (GameGui* gui = GetGameGui()) gui->ClearMessage();
  heartbeatPhase = 0.0f;
  SetHasGravity(true);
  if (GameControl* owner = GetGameControl()) owner->LatchSavePointsAtRespawn();
  slowMotionTime = GameTimer::NOT_SET;

  // The old hull and its emitters go.
  DetachEmitters();
  if (body && g_physics) g_physics->DestroyBody(body);
  body = nullptr;

  // What the player carries, from the run's save.
  GameControl* control = GetGameControl();
  const SaveRecord save = CheckedSaveRecord(control ? control->GetCurrentSave() : SaveRecord());
  maxHealth = save.maxEnergy;
  health = save.energy;
  missiles = save.missiles;
  maxMissiles = save.maxMissiles;
  longShotCount = save.longShotCount;
  hasMiningLaser = save.hasMiningLaser;
  bounceCount = save.bounceCount;
  hasJumpBoosters = save.hasJumpBoosters;

  Vector2 start = startIn.GetPosition();
  // One bad coordinate replaces both, so the car never starts at a mix of two places; the fallback
  // is the terrain's start, or the origin without a terrain.
  if (!std::isfinite(start.x) || !std::isfinite(start.y)) {
    start = g_terrain ? g_terrain->startPosition : Vector2();
    PrintReplaced("savePositionX", start.x);
    PrintReplaced("savePositionY", start.y);
  }

  // Driving state fresh; the long-ago hull contact reads as airborne and
  // the damage stamp a second back leaves no grace.
  gear = 0.0f;
  boosterFuel = 1.0f;
  throttle = 0.0f;
  spawnTime = deathTime = now;
  lastHullContactTime = now - static_cast<int>(kLongAgoMs);
  lastJumpTime = GameTimer::NOT_SET;
  hullContactNormal = Vector2(0, 1);
  lastDamageTime = now - 1000;
  isMining = inWater = false;

  // The hull, never asleep, with its low centre of mass.
  if (!CreatePhysicsBody(XForm2(start, 0.0f))) return;
  // Reached only with a hull body. On failure Respawn has returned above with the saved values
  // loaded but no new wheels, weapons, emitters or lights.
  SetLinearDamping(0.05f);
  SetAngularDamping(15.0f);
  body->SetSleepingAllowed(false);
  body->SetAwake(true);
  ShapeDef hull = PolygonShape(kHullOutline);
  AddPhysicsShape(hull);
  // The same outline goes in twice: first solid, to collide, then as a sensor, which reports
  // overlaps without pushing.
  hull.isSensor = true;
  AddPhysicsShape(hull);
  // Must come after the shapes: Box2D recomputes a body's mass and centre when a shape with
  // density is added, which would undo the shift.
  if (g_physics) g_physics->ShiftMassCentre(body, kHullMassCentre);

  // The hull has to exist by now, because the wheel's constructor joins itself to its owner's
  // body. From a start of (100, 50) the wheels are made at (95, 44.75) and (105, 44.75).
  leftWheel = new CarWheel(XForm2(start.x - kWheelOffsetX, start.y + kWheelOffsetY, 0.0f), this, kWheelRadius);
  rightWheel = new CarWheel(XForm2(start.x + kWheelOffsetX, start.y + kWheelOffsetY, 0.0f), this, kWheelRadius);

  // The three weapons share one mount.
  const XForm2 gunMount(0, -1, 0);
  weapon = new PlayerBlaster(gunMount, this);
  secondaryWeapon = new PlayerMissile(gunMount, this);
  digGun = new DigGun(gunMount, this);

  // The flame trail, invisible until a jump or the boosters raise its alpha.
  const ParticleSystemDef trail({
      .startColorA = Color(1, 1, 0, 0), .startColorB = Color(1, 1, 0, 0),
      .endColorA = Color(1, 0, 0, 0), .endColorB = Color(1, 0, 0, 0),
      .particleLifetime = 1.1f,
      .startSize = 4.0f, .startSizeRandomness = 0.3f, .endSizeRandomness = 0.3f,
      .speedRandomness = 1.0f, .spinRandomness = 0.3f,
      .emitInterval = 0.1f,
      .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive | ParticleFlag_StripTrail,
  });
  trailEmitter = new GameParticleEmitter(trail, this, XForm2(0, 0, -TarvikMath::PI * 0.5f));
  // Dust under the car, its alpha set by the update.
  const ParticleSystemDef dust({
      .textureId = texture_ids::kSmoke,
      .startColorA = Color(1, 1, 1, 0.1f), .startColorB = Color(0.5f, 0.5f, 0.5f, 0.1f),
      .endColorA = Color(1, 1, 1, 0), .endColorB = Color(0.5f, 0.5f, 0.5f, 0),
      .particleLifetime = 1.8f, .particleLifetimeRandomness = 0.25f, .fadeInFraction = 0.1f,
      .startSize = 5.0f, .startSizeRandomness = 0.25f, .endSize = 13.0f, .endSizeRandomness = 0.25f,
      .speedRandomness = 1.0f, .spin = 0.5f, .spinRandomness = 0.25f,
      .gravityScale = -0.05f, .emitInterval = 0.05f, .spawnRadius = 1.5f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Shadow,
  });
  // 8.5 below the centre is about where the wheels touch the ground: their lower edge is at 8.05
  // as mounted and 8.55 at the lower stop.
  dustEmitter = new GameParticleEmitter(dust, this, XForm2(0, -8.5f, TarvikMath::PI));

  // The headlight and the glow, built whatever "lightEnable" is now (lighting may be switched on
  // in play); the lighting draws no light while it is off.
  headlight = new GameLight(XForm2(), this, Color(1, 1, 1, 1), 200.0f, true);
  headlight->overbright = 6.0f;
  headlight->cone = 0.3f;
  headlight->coneFade = 0.6f;
  headlight->coneOutsideLevel = 0.0f;
  glowLight = new GameLight(XForm2(0, -2, 0), this, Color(1, 1, 1, 0), 10.0f, false);
}

float GamePlayer::GetTimeSinceDeath() {
  // 0 also stands for no player and for a living one, so a caller cannot read it as having just
  // died.
  if (!g_player || g_player->health > 0.0f) return 0.0f;
  return SecondsSince(g_player->deathTime);
}

void GamePlayer::Destroy() {
  for (CarWheel** wheel : {&leftWheel, &rightWheel}) {
    CarWheel* w = *wheel;
    if (!w) continue;
    // The same cut as in Detach, without the smoke. With the owner cleared here, the wheel's
    // Destroy finds no car to call back, and this loop clears the pointer instead.
    if (w->axleJoint && w->owner) {
      if (w->suspensionJoint && g_physics) g_physics->DestroyJoint(w->suspensionJoint);
      w->suspensionJoint = nullptr;
      w->owner = nullptr;
    }
    w->Destroy();
    *wheel = nullptr;
  }
  GameObject::Destroy();
}

void GamePlayer::ForgetWheel(const CarWheel* wheel) {
  if (leftWheel == wheel) leftWheel = nullptr;
  if (rightWheel == wheel) rightWheel = nullptr;
}

// Moves hull, wheels and hubs as one rigid group. If only the hull moved, the suspension joints
// would be stretched over the whole distance and yank the parts together.
void GamePlayer::SetPhysicsXForm(const XForm2& xform) {
  const XForm2 before = GetPhysicsXForm();
  GameActor::SetPhysicsXForm(xform);
  // The world may refuse the move (locked, or a place it cannot hold).
  const XForm2 after = GetPhysicsXForm();
  if (!body || after == before) return;
  const XForm2 toHull = XForm2::Inverse(before);
  // Takes a pose into the old hull frame and out again through the new one: with the hull going
  // from (0, 0) to (100, 50) unturned, a wheel at (-5, -5.75) lands at (95, 44.25).
  const auto carried = [&](const XForm2& at) { return XForm2::Compose(XForm2::Compose(at, toHull), after); };
  for (CarWheel* w : {leftWheel, rightWheel}) {
    // A detached wheel no longer belongs to the car and stays where it lies.
    if (!w || w->owner != this) continue;
    if (w->GetPhysicsBody()) w->SetXFormWorld(carried(w->GetPhysicsXForm()));
    if (w->hubBody && g_physics) {
      const b2Transform& t = w->hubBody->GetTransform();
      const XForm2 hub = carried(XForm2(t.p.x, t.p.y, t.q.GetAngle()));
      g_physics->SetTransform(w->hubBody, hub.GetPosition(), hub.angle);
    }
  }
}

bool GamePlayer::ShouldCollide(GameObject* other, const PhysicsShape* ownShape, const PhysicsShape* otherShape) {
  if (health > 0.0f) return true;
  // A dead hull still rests on static objects, while moving ones pass through it.
  return !other || other->IsStatic();
}

void GamePlayer::RecordHullContact(GameObject* other, const ContactPoint& contact, const PhysicsShape* ownShape,
                                   const PhysicsShape* otherShape) {
  if (GroundNormal(other, contact, ownShape, otherShape, hullContactNormal)) {
    lastHullContactTime = GameTimer::gameTime;
  }
}

void GamePlayer::CollisionAdd(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                              PhysicsShape* otherShape) {
  // Until the car is built, contacts leave the stamp and normal set by Respawn alone.
  if (!IsCarBuilt()) return;
  RecordHullContact(other, contact, ownShape, otherShape);
}

// ---------------------------------------------------------------- save

void SaveRecord::Capture(const XForm2& at) {
  GameControl* control = GetGameControl();
  if (g_player) {
    // Saving heals: 20 becomes 50 in the player as well as in the record, while 80 stays. This
    // must precede the copy of the energy below.
    if (g_player->health < 50.0f) g_player->health = 50.0f;
    g_player->slowMotionTime = GameTimer::gameTime;
  }
  // The whole run save is copied first, so fields that are not set below carry over. If this
  // record is the run's save itself, there is nothing to copy.
  if (control && &control->GetCurrentSave() != this) *this = control->GetCurrentSave();
  if (g_player) {
    energy = g_player->health;
    maxEnergy = g_player->maxHealth;
    missiles = g_player->missiles;
    maxMissiles = g_player->maxMissiles;
    longShotCount = g_player->longShotCount;
    hasMiningLaser = g_player->hasMiningLaser;
    bounceCount = g_player->bounceCount;
    hasJumpBoosters = g_player->hasJumpBoosters;
  }
  // The position comes from the caller, not from the player, and is written even when there is no
  // player.
  savePositionX = at.x;
  savePositionY = at.y;
  savePositionAngle = at.angle;
}
