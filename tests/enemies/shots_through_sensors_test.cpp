// Shots pass every sensor shape: a speed booster's box, a pickup spawner's
// area and the car's sensor copy of its hull. A ground enemy's ray-cast
// shot, a turret's shot and the mining laser's shot fly through them and hit
// what lies behind or inside them, at that object's surface.
#include <box2d/box2d.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/enemies/ground_enemies.h"
#include "game/enemies/turrets_and_spawners.h"
#include "game/level/pickups.h"
#include "game/level/speed_booster.h"
#include "game/player/player_projectiles.h"
#include "game/player/player_weapons.h"
#include "tests/enemies/enemy_arena.h"

namespace {

// Where the line from `start` along +x first meets the fixture, as it
// stands.
bool SurfacePoint(const PhysicsShape* shape, const Vector2& start, Vector2& point) {
  b2RayCastInput in;
  in.p1 = b2Vec2(start.x, start.y);
  in.p2 = b2Vec2(start.x + 1000.0f, start.y);
  in.maxFraction = 1.0f;
  b2RayCastOutput out;
  if (!shape->RayCast(&out, in, 0)) return false;
  point = Vector2(start.x + 1000.0f * out.fraction, start.y);
  return true;
}

// Shots start here and fly along +x.
const Vector2 kStart(-100, 0);

// A contact as the hit object received it, with the point where the shots'
// line met its shape at that moment.
struct Contact {
  const GameObject* other;
  Vector2 position;
  const PhysicsShape* ownShape;
  bool onLine;
  Vector2 surface;
};

Contact MakeContact(const GameObject* other, const ContactPoint& contact, const PhysicsShape* ownShape) {
  Contact k{other, contact.position, ownShape, false, Vector2()};
  if (ownShape) k.onLine = SurfacePoint(ownShape, kStart, k.surface);
  return k;
}

// An arena object that records its contacts before its own handling.
template <typename Base>
class Recording : public Base {
 public:
  using Base::Base;
  void CollisionAdd(GameObject* other, const ContactPoint& contact, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override {
    contacts.push_back(MakeContact(other, contact, ownShape));
    Base::CollisionAdd(other, contact, ownShape, otherShape);
  }
  std::vector<Contact> contacts;
  [[no_unique_address]] GameObject::HandlesContacts handles{this, ContactEvent_Add};
};
// A static box (team 0).
using RecordingBlock = Recording<ArenaBlock>;
// The stand-in car.
using RecordingCar = Recording<ArenaPlayer>;

enum class Shot { GroundEnemy, Turret, Laser };
enum class Sensor { Booster, Spawner, None };
struct SensorCase {
  std::string name;
  Shot shot;
  Sensor sensor;
  Vector2 sensorCentre;
  float sensorSize;  // the booster's half extent (both axes), the spawner's radius
  bool car;          // the target is the car (its sensor copy lies on its hull)
};

class ShotsThroughSensors : public EnemyArena {
 protected:
  // The target's near face is at x 35.
  const Vector2 targetCentre = Vector2(40, 0);

  // The steps the shot flew before its hit; -1 after a failure.
  int Run(const SensorCase& c) {
    int steps = -1;
    RunCase(c, steps);
    return steps;
  }

  void RunCase(const SensorCase& c, int& flown) {
    GameObject* sensorObject = nullptr;
    if (c.sensor == Sensor::Booster) {
      sensorObject = new SpeedBooster(PlacedRecord(14, c.sensorCentre, Vector2(c.sensorSize, c.sensorSize)));
    } else if (c.sensor == Sensor::Spawner) {
      sensorObject = new PickupSpawner(PlacedRecord(22, c.sensorCentre, Vector2(c.sensorSize, c.sensorSize)));
    }
    if (sensorObject) {
      const PhysicsShape* s = sensorObject->GetPhysicsBody() ? sensorObject->GetPhysicsBody()->GetFixtureList() : nullptr;
      ASSERT_NE(s, nullptr);
      ASSERT_TRUE(GamePhysics::IsSensor(s));
    }

    RecordingCar* car = nullptr;
    RecordingBlock* block = nullptr;
    const PhysicsShape* solid = nullptr;
    if (c.car) {
      car = new RecordingCar(targetCentre);
      car->SetHasGravity(false);
      g_player = car;
      solid = car->hullShape;
    } else {
      block = new RecordingBlock(targetCentre, Vector2(5, 10));
      solid = block->GetPhysicsBody()->GetFixtureList();
      // The laser's owner, out of the way in a corner.
      car = new RecordingCar(Vector2(-120, -100));
      car->SetHasGravity(false);
      g_player = car;
    }

    GameObject* shot = nullptr;
    float tolerance = 0.05f;
    switch (c.shot) {
      case Shot::GroundEnemy: {
        auto* owner = Spawn<DroppingEnemy>(12, Vector2(120, 100), "0");
        shot = new GameBullet(XForm2(kStart, 0.0f), owner, 90.0f, nullptr, 5.0f, 0.7f, 5);
        owner->Destroy();
        break;
      }
      case Shot::Turret: {
        auto* owner = Spawn<GameTurret>(11, Vector2(120, 100));
        shot = owner->weapon->LaunchProjectile(XForm2(kStart, 0.0f));
        owner->Destroy();
        // A circle of radius 1: it touches a slanted face off its centre line.
        tolerance = c.car ? 1.0f : 0.1f;
        break;
      }
      case Shot::Laser: {
        // With lighting on the laser counts its hits on static objects.
        g_lightEnable = true;
        ResetPlayerProjectileState();
        auto* laser = new DigGun(XForm2(), car);
        shot = laser->LaunchProjectile(XForm2(kStart, 0.0f));
        tolerance = 0.1f;
        break;
      }
    }
    ASSERT_NE(shot, nullptr);
    shot->SetHasGravity(false);
    const int handle = shot->GetHandle();

    Vector2 died;
    int steps = 0;
    for (; steps < 400 && !shot->IsDestroyed(); ++steps) {
      // The booster pushes the car: it is held in place.
      if (c.car) {
        car->SetPhysicsPosAndAngle(targetCentre, 0.0f);
        car->SetVelocity(Vector2(0, 0));
      }
      Step();
    }
    ASSERT_TRUE(shot->IsDestroyed()) << "the shot never hit anything";
    died = shot->GetXFormWorld().GetPosition();

    const std::vector<Contact>& got = c.car ? car->contacts : block->contacts;
    const Contact* hit = nullptr;
    for (const Contact& k : got)
      if (!hit && k.other == shot && k.ownShape == solid) hit = &k;
    ASSERT_NE(hit, nullptr) << "the target's solid shape was never hit";
    ASSERT_TRUE(hit->onLine);
    const Vector2 surface = hit->surface;
    EXPECT_NEAR(hit->position.x, surface.x, tolerance) << "hit at the target's surface";
    EXPECT_NEAR(hit->position.y, surface.y, tolerance) << "hit at the target's surface";
    if (c.shot == Shot::GroundEnemy) {
      EXPECT_NEAR(died.x, surface.x, 0.05f) << "a ray-cast shot ends on the surface";
      EXPECT_NEAR(died.y, surface.y, 0.05f);
    } else {
      EXPECT_NEAR(died.x, surface.x, 1.5f) << "the shot died at the target";
    }
    if (c.shot == Shot::Laser) EXPECT_EQ(GetPlayerProjectileState().laserHitCount, 1) << "one static hit: the block";
    if (sensorObject) EXPECT_FALSE(sensorObject->IsDestroyed());
    Step(2);
    EXPECT_EQ(g_objectGroup.GetObjectFromHandle(handle), nullptr);
    flown = steps;
  }
};

TEST_F(ShotsThroughSensors, PassEverySensorAndHitWhatLiesBehindOrInsideAtItsSurface) {
  const struct {
    const char* name;
    Sensor sensor;
    Vector2 centre;
    float size;
  } placements[] = {
      {"a booster's box between", Sensor::Booster, {-20, 0}, 15},
      {"a booster's box around the target", Sensor::Booster, {40, 0}, 30},
      {"a booster's box around the shot's start", Sensor::Booster, {-95, 0}, 20},
      {"a spawner's area between", Sensor::Spawner, {-20, 0}, 15},
      {"a spawner's area around the target", Sensor::Spawner, {40, 0}, 30},
      {"a spawner's area around the shot's start", Sensor::Spawner, {-100, 0}, 15},
  };
  const struct {
    const char* name;
    Shot shot;
  } shots[] = {{"a ground enemy's shot", Shot::GroundEnemy}, {"a turret's shot", Shot::Turret},
               {"the mining laser's shot", Shot::Laser}};
  for (const auto& s : shots) {
    // The laser is the car's own: it never hits the car.
    for (bool car : {false, true}) {
      if (car && s.shot == Shot::Laser) continue;
      const std::string target = car ? ", at the car" : ", at a block";
      // The same shot with no sensor in its way (the car keeps its own copy).
      int unhindered = -1;
      {
        const SensorCase c{std::string(s.name) + ", nothing in the way" + target, s.shot, Sensor::None, {}, 0, car};
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        unhindered = Run(c);
      }
      for (const auto& p : placements) {
        const SensorCase c{std::string(s.name) + ", " + p.name + target, s.shot, p.sensor, p.centre, p.size, car};
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const int steps = Run(c);
        if (steps >= 0 && unhindered >= 0) EXPECT_EQ(steps, unhindered) << "the sensor held the shot up";
      }
    }
  }
}

}  // namespace
