/*
 * Grows plants on the surfaces around a placed record and makes them sway. The constructor casts a
 * row of parallel rays, turns each hit into a Plant and lays one sensor box over the area.
 * Contacts and explosions only add to a plant's angularVelocity; the next Update adds spring and
 * wind, clamps the sum and turns it into angle, which Render draws. A file-wide list of makers,
 * kept by constructor and destructor, lets the static explosion hook reach them. Update, Render,
 * contacts and explosions all return early while the maker is off screen.
 */
#include "game/level/plant_maker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_camera.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_types.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/level/level_extent.h"
#include "game/level/level_lookup.h"
#include "game/scan_int.h"

namespace {

// Angular velocity bounds of a plant (rad per step).
constexpr float kMaxAngularVelocity = 0.15f;
constexpr float kSpring = 0.005f;
constexpr float kVelocityKeep = 0.95f;
// Heavier bodies push plants no harder than this mass.
constexpr float kMaxPushMass = 150.0f;

ObjectTypeInfo s_plantMakerType("PlantMaker", type_ids::kPlantMaker, texture_ids::kArrow, Color(1, 0, 0, 0.2f),
                                PlantMaker::Create);

// Makers alive, for the explosion's hook. Never destroyed: the object group,
// built before the program starts, is torn down after any static built later
// and deletes the makers still in it at exit; each leaves this list then.
std::vector<PlantMaker*>& LiveMakers() {
  static auto* makers = new std::vector<PlantMaker*>;
  return *makers;
}

constexpr Color ColorFromBytes(float r, float g, float b, float a) { return Color(r / 255, g / 255, b / 255, a / 255); }

// The local flag is left out because Update moves the emitter each step, and local puffs would
// jump along with it.
ParticleSystemDef GlowDef() {
  return ParticleSystemDef({
      .startColorA = Color(1, 0, 0, 1), .startColorB = Color(1, 1, 0, 1),
      .endColorA = Color(1, 0, 0, 0), .endColorB = Color(1, 1, 0, 0),
      .particleLifetime = 1.0f, .particleLifetimeRandomness = 0.5f, .fadeInFraction = 0.5f,
      .startSize = 1.0f, .startSizeRandomness = 0.5f, .endSize = 1.0f, .endSizeRandomness = 0.5f,
      .speedRandomness = 1.0f, .spin = 1.0f, .spinRandomness = 0.5f,
      .gravityScale = -0.1f, .emitInterval = 0.05f,
      .particleAngleSpread = TarvikMath::PI, .emitAngleSpread = TarvikMath::PI,
      .flags = ParticleFlag_Additive,
  });
}

}  // namespace

float PlantMaker::PushFactor(int kind) {
  switch (kind) {
    case 1: return 5e-8f;
    case 4: return 1e-8f;
    default: return 1e-7f;
  }
}

float PlantMaker::WindAmplitude(int kind) {
  switch (kind) {
    case 0: return 0.002f;
    case 4: return 0.0f;
    default: return 0.001f;
  }
}

float PlantMaker::ContactDamage(int kind) {
  switch (kind) {
    case 1: return 2.5f;
    case 4: return 8.0f;
    default: return 0.0f;
  }
}

PlantMaker::PlantMaker(const GameObjectStub& stub) : GameObject(stub), sizeX(stub.sx), sizeY(stub.sy) {
  renderGroup = 50;
  kind = ScanInt(stub.text, 0);
  const Vector2 p(stub.x, stub.y);
  const float a = stub.angle;
  const float truncated = std::trunc(sizeY);
  // One ray per whole unit of sizeY: 12.7 gives 12, while anything below 1, negative or NaN gives
  // none. The cap is applied as a float, because converting a float too large for int is
  // undefined.
  const int n = truncated >= 1.0f ? static_cast<int>(std::min(truncated, static_cast<float>(kMaxRays))) : 0;
  const Vector2 d = Vector2::FromAngle(a);
  const Vector2 e = Vector2::FromAngle(a + TarvikMath::PI / 2.0f);
  Vector2 sum;
  plants.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n && g_physics; ++i) {
    const float jitter = TarvikMath::RandomBetween(-0.02f, 0.02f);
    const float f = static_cast<float>(i) / static_cast<float>(n);
    // Spreads the rays from -1 towards 1 across the width: for n = 4, before jitter, s is -1,
    // -0.5, 0 and 0.5. Jitter grows with f, so the first ray is exact.
    const float s = 2.0f * f - 1.0f + jitter * f;
    const Vector2 start = p + sizeX * d + (s * sizeY) * e;
    // Each ray starts sizeX out along d and runs back through the centre to the other side, so it
    // finds surfaces facing d.
    const Vector2 end = start - (2.0f * sizeX) * d;
    RaycastResult hit;
    if (!g_physics->Raycast(start, end, &hit, this, false)) continue;
    sum += hit.normal;
    const Vector2 average = sum / static_cast<float>(i + 1);
    const Vector2 m = (3.0f * hit.normal + average) / 4.0f;
    // The record's direction counts two thirds, the surface one third. With d = (1, 0) and m = (0,
    // 1) the plant leans about 27 degrees away from d. Only the angle is used, so v needs no
    // normalising.
    const Vector2 v = (2.0f * d + m) / 3.0f;
    const float angle = Vector2::GetAngle(v) + TarvikMath::RandomBetween(-0.2f, 0.2f);
    plants.push_back(MakePlant(hit.point, angle, kind));
  }

  // The body and box come after the rays, so no ray can meet the maker's own shape.
  CreatePhysicsBody(XForm2(stub.x, stub.y, stub.angle));
  SetHasGravity(false);
  ShapeDef box;
  // The box is longer than the ray span and shifted by 3 to take in the plants: for sizeX 20 it
  // reaches from -23 to 29 along the record's direction.
  box.SetAsBox(std::min(std::fabs(sizeX), kLevelMaxExtent) + 6.0f, ClampExtent(sizeY), Vector2(3.0f, 0.0f), 0.0f);
  box.friction = 0.2f;
  box.restitution = 0.0f;
  box.density = 0.0f;
  box.isSensor = true;
  box.categoryBits = 1;
  box.maskBits = 0xFFFF;
  box.groupIndex = 0;
  AddPhysicsShape(box);

  if (kind == 1) {
    auto* emitter = new GameParticleEmitter(GlowDef(), this, XForm2());
    emitter->SetRenderGroup(51);
    emitterHandle = emitter->GetHandle();
  }
  LiveMakers().push_back(this);
}

PlantMaker::~PlantMaker() {
  auto& makers = LiveMakers();
  // Without this the explosion hook would follow a dangling pointer.
  makers.erase(std::remove(makers.begin(), makers.end(), this), makers.end());
}

GameObject* PlantMaker::Create(const GameObjectStub& stub) { return new PlantMaker(stub); }

Plant PlantMaker::MakePlant(const Vector2& root, float angle, int kind) {
  Plant plant;
  plant.x = root.x;
  plant.y = root.y;
  plant.angle = angle;
  plant.petalPhase = TarvikMath::RandomBetween(-TarvikMath::PI, TarvikMath::PI);
  bool flower = false;
  if (kind == 0) flower = TarvikMath::RandomChance(8);
  if (kind == 3) flower = TarvikMath::RandomChance(15);
  if (flower) {
    plant.petalCount = TarvikMath::RandomInt(4, 7);
    plant.petalColor = TarvikMath::RandomColorPerChannel(Color(0, 0, 0, 1), Color(1, 1, 1, 1));
    plant.centreColor = TarvikMath::RandomColorPerChannel(Color(0, 0, 0, 1), Color(1, 1, 1, 1));
    plant.petalLength = TarvikMath::RandomBetween(0.7f, 2.0f);
    plant.petalWidth = TarvikMath::RandomBetween(0.2f, 0.35f) * plant.petalLength;
  }
  float L = TarvikMath::RandomBetween(1.0f, 4.0f);
  float W = L * TarvikMath::RandomBetween(0.15f, 0.25f);
  if (flower) {
    // Flowers stand taller and thinner: L 2 and W 0.4 become 3 and 0.28.
    L *= 1.5f;
    W *= 0.7f;
  }
  plant.restAngle = angle;
  plant.angularVelocity = 0.0f;
  // Taken before kinds 1 and 4 double L, so their reach does not grow with them: L 3 gives 36
  // although the plant ends with length 6.
  plant.reachSquared = (2.0f * L) * (2.0f * L);
  plant.stemTexture = 0;
  switch (kind) {
    case 1:
      plant.stemTexture = texture_ids::kGrass;
      plant.stemColor = TarvikMath::RandomColorPerChannel(Color(1, 1, 60.0f / 255, 1), Color(1, 60.0f / 255, 0, 1));
      L *= 2.0f;
      W *= 2.0f;
      break;
    case 2:
      plant.stemColor = TarvikMath::RandomColor(ColorFromBytes(200, 80, 50, 150), ColorFromBytes(60, 20, 10, 150));
      break;
    case 3:
      plant.stemColor = TarvikMath::RandomColor(ColorFromBytes(50, 80, 200, 150), ColorFromBytes(130, 180, 240, 150));
      break;
    case 4:
      plant.stemColor = TarvikMath::RandomColor(ColorFromBytes(200, 200, 200, 150), ColorFromBytes(120, 120, 120, 150));
      // The plant starts at angle but rests up to 0.3 rad away, so it swings over to its resting
      // place after creation.
      plant.restAngle = angle + TarvikMath::RandomBetween(-0.3f, 0.3f);
      W *= 0.7f;
      L *= 2.0f;
      W *= 2.0f;
      break;
    default:  // kind 0 and unknown kinds
      plant.stemColor = TarvikMath::RandomColor(ColorFromBytes(80, 200, 50, 150), ColorFromBytes(20, 60, 10, 150));
      break;
  }
  plant.length = L;
  plant.width = W;
  return plant;
}

float PlantMaker::GetCullRadius() const { return std::sqrt(sizeX * sizeX + sizeY * sizeY); }

bool PlantMaker::OnScreen(float radius) const {
  // Without a camera everything counts as on screen, so the plants still move and react.
  return !g_camera || g_camera->IsOnScreen(GetPosWorld(), radius);
}

GameParticleEmitter* PlantMaker::GetEmitter() const { return FindLiveObject<GameParticleEmitter>(emitterHandle); }

void PlantMaker::Update() {
  if (!OnScreen(GetCullRadius())) return;
  if (GameParticleEmitter* emitter = GetEmitter()) {
    // This radius is smaller than the cull radius: sizes 30 and 40 give 40 here and 50 there, so
    // near the screen's edge the plants can still move with the interval at 0.
    emitter->GetDef().emitInterval = OnScreen(std::max(sizeX, sizeY)) ? 0.05f : 0.0f;
    // Two draws in a written order: x first, then y.
    const float x = 0.8f * TarvikMath::RandomBetween(-sizeX, sizeX);
    const float y = 0.8f * TarvikMath::RandomBetween(-sizeY, sizeY);
    emitter->SetXFormLocal(XForm2(x, y, 0.0f));
  }
  const GameControl* control = GetGameControl();
  const float t = control ? control->GetRunTime() : 0.0f;
  const float amplitude = WindAmplitude(kind);
  for (Plant& plant : plants) {
    // The spring pulls towards restAngle: from standstill, 0.1 rad off gives 0.0005, and 0.000475
    // after the damping below. No step length enters, so the swing's pace depends on the update
    // rate.
    float w = plant.angularVelocity + kSpring * (plant.restAngle - plant.angle);
    if (kind != 4) {
      // The phase depends on the plant's position, so neighbours sway as a travelling wave instead
      // of in unison.
      w -= amplitude * std::sin(0.05f * (plant.x + plant.y) + 2.0f * t) * TarvikMath::RandomBetween(0.9f, 1.0f);
    }
    // This clamp also bounds whatever contacts and explosions added since the last update.
    w = std::clamp(kVelocityKeep * w, -kMaxAngularVelocity, kMaxAngularVelocity);
    plant.angularVelocity = w;
    plant.angle += w;
  }
}

void PlantMaker::Render() {
  if (!g_render) return;
  const bool emissive = gRenderPass == RenderPass::Emissive;
  // All kinds draw in the colour pass; kinds 0 and 4 stay out of the emissive one.
  if (gRenderPass != RenderPass::Color && !(emissive && kind != 0 && kind != 4)) return;
  if (!OnScreen(GetCullRadius())) return;
  const float k = emissive ? (kind == 2 ? 0.8f : 0.6f) : 1.0f;
  g_render->BeginEmissive();
  for (const Plant& plant : plants) {
    const XForm2 P(plant.x, plant.y, plant.angle);
    const float L = plant.length, W = plant.width;
    const Color stem = plant.stemColor * k;
    if (kind == 4) {
      const Vector2 kite[4] = {{0, -W}, {-0.2f * L, 0}, {0, W}, {2 * L, 0}};
      g_render->AddQuadFill(kite, P, Color::ToDeviceColor(stem));
    } else if (plant.stemTexture != 0) {
      // Centred at 0.9 L with half length L, the textured stem spans -0.1 L to 1.9 L, the same as
      // the plain quad below.
      g_render->DrawQuad(XForm2::Compose(XForm2(0.9f * L, 0, 0), P), Vector2(L, W), stem, plant.stemTexture, true);
    } else {
      // Untextured stems share the triangle batch: one draw for the lot.
      const Vector2 quad[4] = {{-0.1f * L, -W}, {1.9f * L, -W}, {1.9f * L, W}, {-0.1f * L, W}};
      g_render->AddQuadFill(quad, P, Color::ToDeviceColor(stem));
    }
    const int c = plant.petalCount;
    if (c > 0) {
      const uint32_t petal = Color::ToDeviceColor(plant.petalColor * k);
      for (int j = 0; j < c; ++j) {
        const float turn = 2.0f * static_cast<float>(j) * TarvikMath::PI / static_cast<float>(c) + plant.petalPhase;
        // Shifting the petal by its own half length puts its inner end on the stem's tip at 2 L,
        // about which it is turned; four petals stand a quarter turn apart.
        const XForm2 T = XForm2::Compose(XForm2(0, plant.petalLength, 0), XForm2::Compose(XForm2(2 * L, 0, turn), P));
        g_render->AddBoxFill(T, Vector2(plant.petalWidth, plant.petalLength), petal);
      }
      // Drawn after the petals so that the centre covers their inner ends.
      g_render->AddBoxFill(XForm2::Compose(XForm2(2 * L, 0, 0), P), Vector2(2 * plant.petalWidth, 2 * plant.petalWidth),
                           Color::ToDeviceColor(plant.centreColor * k));
    }
  }
  if (emissive) {
    // Inside the emissive scope, so that the batch glows with its colours.
    g_render->FlushTrianglesGlowing();
    g_render->EndEmissive();
  }
}

bool PlantMaker::ShouldCollide(GameObject* other, const PhysicsShape*, const PhysicsShape* otherShape) {
  if (!otherShape || GamePhysics::IsSensor(otherShape) || !other) return false;
  return body ? !other->IsStatic() : other->IsStatic();
}

void PlantMaker::CollisionPersist(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                                  PhysicsShape*) {
  if (!other || !OnScreen(GetCullRadius())) return;
  const bool hurts = other->IsPlayerPart() && ContactDamage(kind) > 0.0f;
  // The sign of contact.velocity goes with the order of the shapes, so it is flipped when the
  // maker's shape is second; otherwise equal hits could bend plants opposite ways.
  const Vector2 u = ownShape == contact.shape1 ? contact.velocity : -contact.velocity;
  // At the mass cap, kind 0 gains 0.0015 rad per step from a contact speed of 100 straight across
  // the stem.
  const float push = PushFactor(kind) * std::min(other->GetMass(), kMaxPushMass);
  for (Plant& plant : plants) {
    const Vector2 q(plant.x + plant.length * std::cos(plant.angle), plant.y + plant.length * std::sin(plant.angle));
    // q lies halfway up the stem, which is drawn to about 2 L. For an undoubled L of 2 the limit
    // is 0.8 * 16 = 12.8, or about 3.6 units.
    if ((q - contact.position).LengthSquared() > 0.8f * plant.reachSquared) continue;
    // Applied once per plant in reach, so three plants of kind 1 deal 7.5 for a single contact.
    if (hurts) other->ApplyDamage(ContactDamage(kind), nullptr, 0);
    // Only the part of the motion across the stem turns it; motion along it adds nothing.
    plant.angularVelocity += push * Vector2::Dot(u, Vector2::FromAngle(plant.angle + TarvikMath::PI / 2.0f));
  }
}

void PlantMaker::ApplyExplosion(const Vector2& position, float radius, float strength) {
  // The negated test refuses NaN as well as zero, by which the falloff below would divide.
  if (!(radius > 0.0f) || !OnScreen(GetCullRadius())) return;
  const float scale = 3.0f * PushFactor(kind) * strength;
  for (Plant& plant : plants) {
    const Vector2 q = XForm2::TransformPoint(Vector2(plant.length, 0), XForm2(plant.x, plant.y, plant.angle));
    const Vector2 delta = q - position;
    if (delta.LengthSquared() > radius * radius) continue;
    // The push falls linearly to 0 at the radius, so a plant halfway out gets half.
    plant.angularVelocity +=
        (1.0f - delta.Length() / radius) *
        Vector2::Dot(delta.GetNormalized(), Vector2::FromAngle(plant.angle + TarvikMath::PI / 2.0f)) * scale;
  }
}

void PlantMaker::ApplyExplosionToMakers(const GameRect& blastBox, const Vector2& position, float radius,
                                        float strength) {
  // Pushing plants creates and deletes nothing, so the list is stable here.
  for (PlantMaker* maker : LiveMakers()) {
    // A destroyed maker stays listed until it is deleted, hence the first test. One that only
    // partly overlaps the blast box gets no push at all.
    if (maker->IsDestroyed() || !maker->IsStatic() || !maker->IsFullyInsideRect(blastBox)) continue;
    maker->ApplyExplosion(position, radius, strength);
  }
}
