// Projectiles: who they may touch, what an impact does, and the ray-cast
// bullet's motion and hits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/player/player_projectiles.h"
#include "game/player/player_weapons.h"
#include "tests/actors/actors_fixture.h"

namespace {

GameWeaponDef ShotDef(bool bullet, float speed = 100.0f, float radius = 1.0f) {
  GameWeaponDef d;
  d.firePeriod = 0.2f;
  d.damage = 10.0f;
  d.speed = speed;
  d.radius = radius;
  d.isBullet = bullet;
  d.autoFire = true;
  return d;
}

class ProjectileTest : public ActorsTest {};

TEST_F(ProjectileTest, FilterTable) {
  struct Case {
    std::string name;
    int shooterTeam;
    bool laser;           // a mining-laser shot instead of a plain one
    bool collideVar;      // "projectilesCollide"
    int otherKind;        // 0 owner, 1 actor of the shooter's team, 2 team-0 actor, 3 projectile
    bool expected;
  };
  const Case cases[] = {
      {"never the owner", 2, false, true, 0, false},
      {"never an object of the owner's non-zero team", 2, false, true, 1, false},
      {"a team-0 object is hit", 2, false, true, 2, true},
      {"team 0 shooters share no team with team-0 objects", 0, false, true, 1, true},
      {"another projectile while projectilesCollide is on", 0, false, true, 3, true},
      {"no other projectile while projectilesCollide is off", 0, false, false, 3, false},
      {"the laser shot ignores projectiles even with the variable on", 0, true, true, 3, false},
      {"the laser shot never hits its owner", 0, true, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_projectilesCollide = c.collideVar;
    Target* shooter = new Target(Vector2(0, 50));
    shooter->SetTeam(c.shooterTeam);
    GameWeapon* weapon = new GameWeapon(XForm2(), shooter, ShotDef(false), XForm2());
    GameProjectile* shot = c.laser ? new DigGunProjectile(*weapon, XForm2(0, 50, 0))
                                   : static_cast<GameProjectile*>(weapon->LaunchProjectile(XForm2(0, 50, 0)));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->ownerHandle, shooter->GetHandle());
    EXPECT_EQ(shot->GetTeam(), c.shooterTeam);
    GameObject* other = nullptr;
    Target* teamMate = new Target(Vector2(20, 50));
    teamMate->SetTeam(c.shooterTeam);
    Target* neutral = new Target(Vector2(40, 50));
    GameObject* otherShot = weapon->LaunchProjectile(XForm2(60, 50, 0));
    switch (c.otherKind) {
      case 0: other = shooter; break;
      case 1: other = teamMate; break;
      case 2: other = neutral; break;
      default: other = otherShot; break;
    }
    EXPECT_EQ(shot->ShouldCollide(other, nullptr, nullptr), c.expected);
    shooter->Destroy();
    teamMate->Destroy();
    neutral->Destroy();
    shot->Destroy();
    otherShot->Destroy();
    Step();
  }
}

// A solid shot launched from a moving owner: speed along the launch angle
// plus the owner's velocity, a bullet-flagged circle of the definition's
// radius, the default damping.
TEST_F(ProjectileTest, SolidShotBody) {
  Target* shooter = new Target(Vector2(0, 50));
  GiveBox(shooter, 1, 1, 1);
  shooter->SetVelocity(Vector2(10, -5));
  GameWeapon* weapon = new GameWeapon(XForm2(), shooter, ShotDef(false, 100.0f, 1.5f), XForm2());
  GameObject* shot = weapon->LaunchProjectile(XForm2(0, 50, TarvikMath::HALF_PI));
  b2Body* b = shot->GetPhysicsBody();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsBullet());
  EXPECT_NEAR(shot->GetVelocity().x, 10.0f, 1e-3f);
  EXPECT_NEAR(shot->GetVelocity().y, 95.0f, 1e-3f);
  ASSERT_NE(b->GetFixtureList(), nullptr);
  EXPECT_FLOAT_EQ(b->GetFixtureList()->GetShape()->m_radius, 1.5f);
  EXPECT_FLOAT_EQ(g_physics->GetLinearDamping(b), 0.2f);
}

// The impact: damage of the projectile's type to the other object, death in
// OnHit, and no push from the dead rule of the sensor pair. There is no
// "already dead" guard: two records of one step damage twice.
TEST_F(ProjectileTest, ImpactDamagesAndKillsWithoutExtraPush) {
  Target* shooter = new Target(Vector2(0, 50));
  GameWeapon* weapon = new GameWeapon(XForm2(), shooter, ShotDef(false), XForm2());
  GameProjectile* shot = static_cast<GameProjectile*>(weapon->LaunchProjectile(XForm2(0, 50, 0)));
  Target* target = new Target(Vector2(10, 50));
  PhysicsShape* targetShape = GiveBox(target, 2, 2, 1);
  ContactPoint record;
  record.shape1 = shot->GetPhysicsBody()->GetFixtureList();
  record.shape2 = targetShape;
  record.position = Vector2(8, 50);
  record.normal = Vector2(1, 0);
  shot->CollisionAdd(target, record, record.shape1, targetShape);
  shot->CollisionAdd(target, record, record.shape1, targetShape);
  EXPECT_TRUE(shot->IsDestroyed());
  ASSERT_EQ(target->hits.size(), 2u);
  EXPECT_FLOAT_EQ(target->hits[0].amount, 10.0f);
  EXPECT_EQ(target->hits[0].attacker, shot);
  EXPECT_EQ(target->hits[0].type, GameDamage_Normal);
  EXPECT_EQ(target->GetVelocity(), Vector2()) << "a solid hit gives no extra push";

  // A sensor on the other side is ignored altogether.
  Target* ghost = new Target(Vector2(30, 50));
  PhysicsShape* sensor = GiveBox(ghost, 2, 2, 1, true);
  GameProjectile* second = static_cast<GameProjectile*>(weapon->LaunchProjectile(XForm2(30, 50, 0)));
  second->CollisionAdd(ghost, record, second->GetPhysicsBody()->GetFixtureList(), sensor);
  EXPECT_FALSE(second->IsDestroyed());
  EXPECT_TRUE(ghost->hits.empty());
}

// A real shot in the physics world hits a box and dies on it; its owner,
// overlapping the muzzle, is never touched.
TEST_F(ProjectileTest, SolidShotHitsABoxNotItsOwner) {
  Target* shooter = new Target(Vector2(0, 50));
  GiveBox(shooter, 3, 3, 1);
  Target* box = new Target(Vector2(30, 50));
  GiveBox(box, 3, 3, 1);
  GameWeapon* weapon = new GameWeapon(XForm2(), shooter, ShotDef(false, 200.0f), XForm2());
  GameObject* shot = weapon->LaunchProjectile(XForm2(0, 50, 0));
  const int handle = shot->GetHandle();
  for (int i = 0; i < 20 && g_objectGroup.GetObjectFromHandle(handle); ++i) Step();
  EXPECT_EQ(g_objectGroup.GetObjectFromHandle(handle), nullptr);
  EXPECT_TRUE(shooter->hits.empty());
  ASSERT_EQ(box->hits.size(), 1u);
  EXPECT_FLOAT_EQ(box->hits[0].amount, 10.0f);
}

// A trail with a lifetime of its own ends in flight and removes itself; the
// projectile then hits something with no trail to pin. An endless trail is
// still there at the impact and stays behind, pinned at the contact.
TEST_F(ProjectileTest, TrailThatExpiresInFlightThenAnImpact) {
  struct Case {
    std::string name;
    bool bullet;
    float trailLife;  // seconds; 0 endless
  };
  const Case cases[] = {
      {"a solid shot whose trail ended a few steps before the hit", false, 0.1f},
      {"a bullet whose trail ended a few steps before the hit", true, 0.1f},
      {"a solid shot with an endless trail leaves it at the hit", false, 0.0f},
      {"a bullet with an endless trail leaves it at the hit", true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A line trail, so the impact would pin its head.
    const ParticleSystemDef trail(0, Color(1, 1, 1, 1), Color(1, 1, 1, 1), Color(1, 1, 1, 0),
                                  Color(1, 1, 1, 0), 0.5f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.05f,
                                  c.trailLife, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  ParticleFlag_LineTrail, 0.0f);
    GameWeaponDef def = ShotDef(c.bullet, 200.0f);
    def.projectileTrail = &trail;
    Target* shooter = new Target(Vector2(0, 50));
    // 200 u/s from x 0: the near face at x 95 is reached after about 0.47 s,
    // long after a 0.1 s trail has gone.
    Target* box = new Target(Vector2(100, 50));
    GiveBox(box, 5, 20, 0);
    GameWeapon* weapon = new GameWeapon(XForm2(), shooter, def, XForm2());
    GameProjectile* shot = static_cast<GameProjectile*>(weapon->LaunchProjectile(XForm2(0, 50, 0)));
    ASSERT_NE(shot, nullptr);
    shot->SetHasGravity(false);
    ASSERT_NE(shot->GetTrailEmitter(), nullptr);
    const int trailHandle = shot->GetTrailEmitter()->GetHandle();
    const int shotHandle = shot->GetHandle();
    int steps = 0;
    while (g_objectGroup.GetObjectFromHandle(shotHandle) && !shot->IsDestroyed() && steps < 60) {
      Step();
      ++steps;
      if (c.trailLife > 0.0f && steps == 15) {
        EXPECT_EQ(g_objectGroup.GetObjectFromHandle(trailHandle), nullptr) << "the trail is gone";
        EXPECT_EQ(shot->GetTrailEmitter(), nullptr) << "and the projectile knows it";
      }
    }
    ASSERT_LT(steps, 60) << "the shot reached the box";
    EXPECT_NEAR(shot->GetXFormWorld().x, 95.0f, 4.0f);
    ASSERT_EQ(box->hits.size(), 1u);
    EXPECT_FLOAT_EQ(box->hits[0].amount, 10.0f);
    GameObject* left = g_objectGroup.GetObjectFromHandle(trailHandle);
    if (c.trailLife > 0.0f) {
      EXPECT_EQ(left, nullptr);
    } else {
      ASSERT_NE(left, nullptr) << "an endless trail stays behind";
      EXPECT_EQ(left->GetParent(), nullptr);
      EXPECT_NEAR(left->GetXFormLocal().x, 95.0f, 4.0f) << "pinned at the impact";
    }
    box->Destroy();
    shooter->Destroy();
    Step(80);
  }
}

// ---------------------------------------------------------------- bullets

class BulletTest : public ActorsTest {};

// v := (v + g dt)(1 - drag); p += v dt + g dt^2 / 2; the angle follows v.
TEST_F(BulletTest, OneStepOfMotion) {
  g_gravity = Vector2(0, -130);
  Target* shooter = new Target(Vector2(0, 200));
  GameWeapon* weapon = new GameWeapon(XForm2(), shooter, ShotDef(true, 100.0f), XForm2());
  GameBullet* b = static_cast<GameBullet*>(weapon->LaunchProjectile(XForm2(0, 200, 0.5f)));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetPhysicsBody(), nullptr);
  EXPECT_FLOAT_EQ(b->drag, 0.005f);
  b->UpdateTransforms();
  const double dt = 1.0 / 58.0;
  const double vx = (100 * std::cos(0.5)) * (1 - 0.005);
  const double vy = (100 * std::sin(0.5) - 130 * dt) * (1 - 0.005);
  EXPECT_NEAR(b->velocity.x, vx, 1e-3);
  EXPECT_NEAR(b->velocity.y, vy, 1e-3);
  EXPECT_NEAR(b->GetXFormWorld().x, vx * dt, 1e-4);
  EXPECT_NEAR(b->GetXFormWorld().y, 200 + vy * dt - 130 * dt * dt / 2, 1e-4);
  EXPECT_NEAR(b->GetXFormWorld().angle, std::atan2(vy, vx), 1e-5);
  // Accelerations act on the own velocity: a / 58.
  b->ApplyAcceleration(Vector2(58, 0));
  EXPECT_NEAR(b->GetVelocity().x, vx + 1, 1e-3);
}

// The ray covers this step's path under gravity, not more: a box 2 units
// below a level bullet is out of reach of one step (it drops 130 / 58^2 / 2,
// about 0.02, and the ray ends there), and the bullet flies on over it.
TEST_F(BulletTest, TheRayFollowsOneStepOfTheFall) {
  g_gravity = Vector2(0, -130);
  Target* ledge = new Target(Vector2(10, 48));
  GiveBox(ledge, 20, 2, 0);  // top face at y 50
  GameBullet* b = new GameBullet(XForm2(0, 52, 0), nullptr, 100.0f, nullptr, 5.0f, 0.5f, 0);
  b->UpdateTransforms();
  EXPECT_FALSE(b->IsDestroyed());
  EXPECT_TRUE(ledge->hits.empty());
  EXPECT_NEAR(b->GetXFormWorld().y, 52.0f - 130.0f / (58.0f * 58.0f) * 1.5f, 1e-3f);
}

// ... and all of it: under a gravity of 58^2 a step's fall g dt^2 is 1 unit,
// and the ray reaches the undamped prediction (v + g dt) dt + g dt^2 / 2, 1.5
// below a level bullet: a ledge 1 unit below is hit on this step.
TEST_F(BulletTest, TheRayReachesAllOfOneStepOfTheFall) {
  g_gravity = Vector2(0, -58.0f * 58.0f);
  Target* ledge = new Target(Vector2(10, 49));
  GiveBox(ledge, 20, 2, 0);  // top face at y 51
  GameBullet* b = new GameBullet(XForm2(0, 52, 0), nullptr, 100.0f, nullptr, 5.0f, 0.5f, 0);
  b->UpdateTransforms();
  EXPECT_TRUE(b->IsDestroyed());
  ASSERT_EQ(ledge->hits.size(), 1u);
  EXPECT_NEAR(b->GetXFormWorld().y, 51.0f, 0.02f) << "stopped on the ledge's top";
}

TEST_F(BulletTest, SetUpTable) {
  struct Case {
    std::string name;
    float dampening;
    float radius;
    float drag;
    float impulseMass;
  };
  const Case cases[] = {
      {"the default drag and a radius-1 mass of pi", 0.005f, 1.0f, 0.005f, TarvikMath::PI},
      {"a drag above 1 is clamped: it would reverse every bullet", 1.5f, 1.0f, 1.0f, TarvikMath::PI},
      {"a negative drag is clamped to 0", -0.5f, 2.0f, 0.0f, 4.0f * TarvikMath::PI},
      {"a small bullet pushes with mass 1 at least", 0.005f, 0.1f, 0.005f, 1.0f},
      {"a bullet without radius pushes with mass 1", 0.005f, 0.0f, 0.005f, 1.0f},
      {"a negative radius pushes with mass 1", 0.005f, -3.0f, 0.005f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_bulletDampening = c.dampening;
    GameBullet* b = new GameBullet(XForm2(0, 100, 0), nullptr, 100.0f, nullptr, 5.0f, c.radius, 0);
    EXPECT_FLOAT_EQ(b->drag, c.drag);
    EXPECT_FLOAT_EQ(b->impulseMass, c.impulseMass);
    EXPECT_EQ(b->ownerHandle, 0);
    b->UpdateTransforms();
    EXPECT_GE(b->velocity.x, 0.0f) << "never reversed";
    b->Destroy();
  }
}

// At 1000 u/s toward a box: it stops on the surface in the step whose path
// crosses it, pushes the box by velocity x impulseMass x 0.1 and dies there.
TEST_F(BulletTest, FastBulletStopsAtTheSurfaceAndPushes) {
  Target* shooter = new Target(Vector2(0, 50));
  Target* wall = new Target(Vector2(200, 50));
  GiveBox(wall, 5, 20, 1);  // near face at x = 195
  wall->SetHasGravity(false);
  const float mass = wall->GetMass();
  GameWeapon* weapon = new GameWeapon(XForm2(), shooter, ShotDef(true, 1000.0f), XForm2());
  GameBullet* b = static_cast<GameBullet*>(weapon->LaunchProjectile(XForm2(0, 50, 0)));
  Vector2 before;
  Vector2 velocityAtHit;
  int steps = 0;
  while (!b->IsDestroyed() && steps < 30) {
    before = b->GetXFormWorld().GetPosition();
    velocityAtHit = b->velocity;
    Step();
    ++steps;
  }
  ASSERT_TRUE(b->IsDestroyed());
  EXPECT_LT(before.x, 195.0f);
  EXPECT_GT(before.x + velocityAtHit.x / 58.0f, 195.0f) << "it died in the step it would cross";
  EXPECT_NEAR(b->GetXFormWorld().x, 195.0f, 0.01f);
  EXPECT_NEAR(wall->GetVelocity().x, velocityAtHit.x * TarvikMath::PI * 0.1f / mass, 1e-3f);
  ASSERT_EQ(wall->hits.size(), 1u);
  EXPECT_FLOAT_EQ(wall->hits[0].amount, 10.0f);
  EXPECT_TRUE(shooter->hits.empty());
}

// Bullet records reach the terrain's handlers (the ray hits a patch).
TEST_F(BulletTest, RecordsWithoutShapesReachTheTerrain) {
  TileAt(16, 16) = Word(0, kRock, 0);
  BuildTerrainBodies();
  GameBullet* b = new GameBullet(XForm2(5, 40, -TarvikMath::HALF_PI), nullptr, 300.0f, nullptr,
                                 5.0f, 0.5f, 0);
  for (int i = 0; i < 30 && !b->IsDestroyed(); ++i) Step();
  ASSERT_TRUE(b->IsDestroyed());
  EXPECT_NEAR(b->GetXFormWorld().y, 10.0f, 0.01f);
}

}  // namespace
