/*
 * Turns placement records into five kinds of prop and pins the two moving ones to a pivot. The
 * file-scope ObjectTypeInfo objects pair a type id with a static Create, which builds the object
 * from a GameObjectStub. The balance block and the circle wall make their body and shapes first,
 * then hand the body to LevelPivot, and undo the pivot in their destructors. In the wall,
 * CollisionAdd lowers a segment's health and Kill stamps collapseTime; both paths end in
 * BreakSegment, whose results ShouldCollide, Update and Render read back from the segments array.
 */
#include "game/level/props.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/object_types.h"
#include "engine/control/game_control_base.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/resource_ids.h"
#include "game/level/level_extent.h"
#include "game/actors/projectile.h"
#include "game/level/level_projectiles.h"
#include "game/scan_int.h"

namespace {

// Rotation text is rad/s x 100; the physics adapter caps 250 rad/s anyway.
constexpr int kMaxRotationText = 25000;

ObjectTypeInfo s_testObjectType("TestObject", type_ids::kTestObject, texture_ids::kCircle, Color(0.7f, 0, 1, 1),
                                TestObject::Create);
ObjectTypeInfo s_hiddenAreaType("GameHiddenArea", type_ids::kHiddenArea, texture_ids::kCircle, Color(1, 0.5f, 0, 1),
                                GameHiddenArea::Create);
ObjectTypeInfo s_statueType("GameStatue", type_ids::kStatue, texture_ids::kStatue, Color(1, 1, 1, 1),
                            GameStatue::Create);
ObjectTypeInfo s_balanceBlockType("GameBalanceBlock", type_ids::kBalanceBlock, texture_ids::kBalanceBlock,
                                  Color(1, 1, 1, 1), GameBalanceBlock::Create);
ObjectTypeInfo s_circleWallType("GameCircleWall", type_ids::kCircleWall, texture_ids::kCircle,
                                Color(0.5f, 0.5f, 0.5f, 0.5f), GameCircleWall::Create);

ShapeDef SolidBox(float hx, float hy, const Vector2& centre, float angle, float density) {
  ShapeDef def;
  def.SetAsBox(hx, hy, centre, angle);
  def.density = density;
  def.friction = g_defaultFriction;
  def.restitution = g_defaultRestitution;
  return def;
}

}  // namespace

// ---------------------------------------------------------------- markers

TestObject::TestObject(const GameObjectStub& stub) : GameObject(stub), halfSize(stub.sx, stub.sy) {}

GameObject* TestObject::Create(const GameObjectStub& stub) { return new TestObject(stub); }

GameObject* GameHiddenArea::Create(const GameObjectStub& stub) { return new GameHiddenArea(stub); }

// ---------------------------------------------------------------- statue

GameStatue::GameStatue(const GameObjectStub& stub) : GameObject(stub) {
  CreatePhysicsBody(XForm2(stub.x, stub.y, stub.angle));
  mirrored = ScanInt(stub.text, 0) == 1;
  const float s = mirrored ? -1.0f : 1.0f;
  AddPhysicsShape(SolidBox(13.0f, 6.0f, Vector2(0.0f, -9.5f), 0.0f, 0.0f));
  // The upright box sits off centre: unmirrored it spans x -3.5 to 14.5, mirrored -14.5 to 3.5.
  // The base box is symmetric and needs no sign.
  AddPhysicsShape(SolidBox(9.0f, 15.0f, Vector2(s * 5.5f, 0.0f), 0.0f, 0.0f));
}

GameObject* GameStatue::Create(const GameObjectStub& stub) { return new GameStatue(stub); }

void GameStatue::Render() {
  if (!g_render) return;
  const float s = mirrored ? -1.0f : 1.0f;
  g_render->DrawQuad(GetInterpolatedXForm(), Vector2(s * 25.0f, 25.0f), Color(1, 1, 1, 1), texture_ids::kStatue, true);
}

// ---------------------------------------------------------------- pivot

void LevelPivot::Create(GameObject* owner, const XForm2& xform) {
  b2Body* body = owner->GetPhysicsBody();
  if (!g_physics || !body) return;
  b2BodyDef def;
  def.position.Set(xform.x, xform.y);
  def.angle = xform.angle;
  def.linearDamping = 0.0f;
  def.angularDamping = 0.0f;
  def.allowSleep = true;
  def.fixedRotation = true;
  anchor = g_physics->CreateBody(def, owner);
  if (!anchor) return;
  b2RevoluteJointDef pin;
  // Initialize takes a world point and works out each body's local anchor from where the bodies
  // stand now, so the owner's body must already be at xform.
  pin.Initialize(anchor, body, b2Vec2(xform.x, xform.y));
  pin.collideConnected = false;
  pin.enableLimit = false;
  pin.lowerAngle = 0.0f;
  pin.upperAngle = 0.0f;
  pin.enableMotor = false;
  pin.motorSpeed = 1.0f;
  pin.maxMotorTorque = 1000.0f;
  joint = g_physics->CreateJoint(pin, &joint);
}

// The joint goes first because Box2D destroys a body's joints along with the body, which would
// leave this pointer dangling. Clearing both pointers makes a second call do nothing.
void LevelPivot::Destroy() {
  if (!g_physics) return;
  if (joint) g_physics->DestroyJoint(joint);
  joint = nullptr;
  if (anchor) g_physics->DestroyBody(anchor);
  anchor = nullptr;
}

// ---------------------------------------------------------------- balance block

GameBalanceBlock::GameBalanceBlock(const GameObjectStub& stub)
    : GameObject(stub), halfSize(ClampExtent(stub.sx), ClampExtent(stub.sy)) {
  const XForm2 xform(stub.x, stub.y, stub.angle);
  CreatePhysicsBody(xform);
  const float hx = halfSize.x, hy = halfSize.y;
  ShapeDef def;
  // Counter-clockwise order, as Box2D polygons require; it holds because ClampExtent keeps both
  // half extents positive.
  const Vector2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  def.SetAsPolygon(corners, 4);
  def.density = 2.0f * g_defaultDensity;
  def.friction = g_defaultFriction;
  def.restitution = g_defaultRestitution;
  AddPhysicsShape(def);
  pivot.Create(this, xform);
  // Moving the centre of mass with the library's own mass call can leave a
  // negative inertia about the origin (and abort); the adapter keeps the
  // central inertia instead.
  if (g_physics && body) g_physics->ShiftMassCentre(body, Vector2(0.0f, -hy));
  // The pin has neither friction nor motor, so this damping makes the swing die down between
  // contacts.
  SetAngularDamping(0.2f);
}

GameBalanceBlock::~GameBalanceBlock() { pivot.Destroy(); }

GameObject* GameBalanceBlock::Create(const GameObjectStub& stub) { return new GameBalanceBlock(stub); }

void GameBalanceBlock::Render() {
  if (!g_render) return;
  const XForm2 xf = GetInterpolatedXForm();
  const float hy = halfSize.y;
  g_render->DrawQuad(xf, halfSize, Color(1, 1, 1, 1), texture_ids::kBalanceBlock, true);
  g_render->DrawQuad(xf, Vector2(hy, hy), Color(0, 0, 0, 1), texture_ids::kCircle, true);
  g_render->DrawQuad(xf, Vector2(0.6f * hy, 0.6f * hy), Color(1, 0.5f, 0.1f, 1), texture_ids::kCircle, true);
}

// ---------------------------------------------------------------- circle wall

GameCircleWall::GameCircleWall(const GameObjectStub& stub) : GameObject(stub) {
  const XForm2 xform(stub.x, stub.y, stub.angle);
  CreatePhysicsBody(xform);
  radius = ClampExtent(stub.sx);
  // Text 150 gives 1.5 rad/s. Clamping the integer first limits the result to 250 rad/s either
  // way.
  rotationSpeed = static_cast<float>(std::clamp(ScanInt(stub.text, 0), -kMaxRotationText, kMaxRotationText)) / 100.0f;
  segmentCount = radius < 20.0f ? 10 : kMaxSegments;
  // Half length of a segment, a little over half its share of the circumference so that neighbours
  // overlap on the ring's centre line: radius 32 with 16 segments gives 6.5, so 13 long against an
  // arc of about 12.6.
  const float l = radius * 3.25f / static_cast<float>(segmentCount);
  for (int i = 0; i < segmentCount; ++i) {
    const float a = 2.0f * static_cast<float>(i) * TarvikMath::PI / static_cast<float>(segmentCount);
    const Vector2 c = radius * Vector2::FromAngle(a);
    Segment& s = segments[i];
    s.centre = c;
    // The box is turned by the same angle as its centre, which keeps its thin side along the
    // radius. The stored shape pointer is the key by which FindSegment maps a contact back to its
    // segment.
    s.shape = AddPhysicsShape(SolidBox(2.0f, l, c, a, g_defaultDensity));
  }
  pivot.Create(this, xform);
  renderGroup = -1;
}

GameCircleWall::~GameCircleWall() { pivot.Destroy(); }

GameObject* GameCircleWall::Create(const GameObjectStub& stub) { return new GameCircleWall(stub); }

GameCircleWall::Segment* GameCircleWall::FindSegment(const PhysicsShape* shape) {
  if (!shape) return nullptr;
  for (int i = 0; i < segmentCount; ++i) {
    if (segments[i].shape == shape) return &segments[i];
  }
  return nullptr;
}

void GameCircleWall::Kill() { collapseTime = GameTimer::gameTime; }

bool GameCircleWall::ShouldCollide(GameObject* other, const PhysicsShape* ownShape, const PhysicsShape*) {
  if (!other || other->GetTeam() != GameTeam_Player) return false;
  if (other->IsProjectile()) {
    // A broken segment lets projectiles through but still stops the player's other objects. A
    // shape that matches no segment counts as solid.
    const Segment* s = FindSegment(ownShape);
    return !(s && s->health <= 0.0f);
  }
  return true;
}

void GameCircleWall::CollisionAdd(GameObject* other, const ContactPoint&, PhysicsShape* ownShape, PhysicsShape*) {
  if (!other || !other->IsProjectile()) return;
  if (ProjectileDamageType(other) != GameDamage_MiningLaser) {
    if (ricochet.TryPlay() && g_sound) g_sound->PlaySound(this, sound_ids::kRicochet, 1.0f, 1.0f, kRicochetRandomness);
    return;
  }
  // A bullet's ray hit names no shape: no segment to damage.
  Segment* s = FindSegment(ownShape);
  if (!s || s->health <= 0.0f) return;
  // The clamp turns an overshoot into exactly 0, which the equality test below needs. From full
  // health a segment takes about 20 hits in quick succession; 17 healing steps undo one hit.
  s->health = std::clamp(s->health - kLaserDamage, 0.0f, 1.0f);
  if (s->health == 0.0f) BreakSegment(*s);
}

void GameCircleWall::BreakSegment(Segment& segment) {
  if (g_sound) g_sound->PlaySound(this, sound_ids::kExplosionBigSound, 1.0f, 1.0f, g_soundDefaultFrequencyRandomness);
  // The collapse comes here with health still above 0, so it is zeroed for both callers; otherwise
  // Update would pick the same segment again. The brokenTime stamp then keeps the healing loop
  // away.
  segment.health = 0.0f;
  segment.brokenTime = GameTimer::gameTime;
  const Vector2 at = XForm2::TransformPoint(segment.centre, worldXForm);

  ParticleSystemDef def({
      .startColorA = Color(1, 0, 0, 0.5f), .startColorB = Color(1, 1, 1, 0.5f),
      .endColorA = Color(1, 0, 0, 0), .endColorB = Color(1, 1, 1, 0),
      .particleLifetime = 0.5f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.1f,
      .startSize = 2.0f, .startSizeRandomness = 0.5f, .endSize = 1.0f, .endSizeRandomness = 0.5f,
      .speed = 8.0f, .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
      .emitInterval = 0.02f, .emitterLifetime = 0.1f, .spawnRadius = 5.0f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive,
  });
  new GameParticleEmitter(def, nullptr, XForm2(at, 0.0f));

  // Existing pairs with player shots are judged again (allowed during dispatch).
  if (g_physics) g_physics->Refilter(this);

  // The draw happens whatever follows, so the random sequence does not
  // depend on the player's state.
  const bool lucky = TarvikMath::RandomChance(2);
  // No pickup drops while the wall is collapsing, so Kill yields none.
  if (lucky && collapseTime == GameTimer::NOT_SET && PlayerHoldsNoMissiles()) {
    GameObjectStub stub;
    stub.type = type_ids::kSmallPickup;
    stub.x = at.x;
    stub.y = at.y;
    stub.angle = 0.0f;
    stub.handle = 0;
    stub.SetText("1");
    ObjectTypeRegistry::Global().Lookup(type_ids::kSmallPickup).Create(stub);
  }
}

void GameCircleWall::Update() {
  if (collapseTime != GameTimer::NOT_SET) {
    // One segment breaks per interval, lowest index first. Once none has health left, one more
    // interval passes before the wall streams out: 16 intact segments take at least 17 intervals,
    // about 1.7 s.
    if (SecondsSince(collapseTime) > kCollapseInterval) {
      collapseTime = GameTimer::gameTime;
      for (int i = 0; i < segmentCount; ++i) {
        if (segments[i].health > 0.0f) {
          BreakSegment(segments[i]);
          return;
        }
      }
      StreamOut();
    }
    return;
  }
  GameObject* player = g_gameControl ? g_gameControl->GetPlayer() : nullptr;
  if (player && (player->GetPosWorld() - GetPosWorld()).Length() > kPlayerRange) {
    StreamOut();
    return;
  }
  for (int i = 0; i < segmentCount; ++i) {
    Segment& s = segments[i];
    // Tests brokenTime, not health, so a broken segment at 0 is not healed back to life.
    if (s.brokenTime == GameTimer::NOT_SET) s.health = std::clamp(s.health + kHealPerStep, 0.0f, 1.0f);
  }
  // The pivot's motor is off, so the spin is kept up by writing the velocity anew each step,
  // whatever contacts did to it.
  SetAngularVelocity(rotationSpeed);
}

// Draws the ring as one triangle strip from radius - 2 to radius + 2, the thickness of the boxes.
// Vertex pairs sit at segment centres, so the colours of neighbours blend between them.
void GameCircleWall::Render() {
  if (!g_render || gRenderPass == RenderPass::Shadow) return;
  const XForm2 xf = GetInterpolatedXForm();
  const float n = static_cast<float>(segmentCount);
  auto inner = [&](int j) {
    return XForm2::TransformPoint(
        (radius - 2.0f) * Vector2::FromAngle(2.0f * static_cast<float>(j) * TarvikMath::PI / n), xf);
  };
  auto outer = [&](int j) {
    return XForm2::TransformPoint(
        (radius + 2.0f) * Vector2::FromAngle(2.0f * static_cast<float>(j) * TarvikMath::PI / n), xf);
  };
  const Vector2 first = inner(0);
  // The repeated points with colour 0, here and at the end, make zero-area triangles that separate
  // this strip from others in the batch.
  g_render->AddTriangleVertex(first, 0);
  g_render->AddTriangleVertex(first, 0);
  Vector2 last = first;
  // Runs one past the last segment; the modulo brings back segment 0 at a full turn, which closes
  // the ring.
  for (int j = 0; j <= segmentCount; ++j) {
    const float h = segments[j % segmentCount].health;
    // Damage shows as redder and more opaque: health 1 gives white at alpha 0.2, health 0.5 gives
    // (1, 0.5, 0.5) at 0.6. At exactly 0 the alpha drops to 0 and leaves a gap.
    const Color c = h == 0.0f ? Color(1, 1, 1, 0) : Color(1, h, h, 1.0f - 0.8f * h);
    const uint32_t argb = Color::ToDeviceColor(c);
    g_render->AddTriangleVertex(inner(j), argb);
    last = outer(j);
    g_render->AddTriangleVertex(last, argb);
  }
  g_render->AddTriangleVertex(last, 0);
  g_render->AddTriangleVertex(last, 0);
}
