// The player's rules on the booted game: the gearbox, the level-reset lines
// that build the car, damage and its grace, death, upgrades and the save
// snapshot, and the guards for placed players and bad save records.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/console_variable.h"
#include "engine/core/game_input.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/placed_objects.h"
#include "game/actors/debris.h"
#include "game/control/resource_ids.h"
#include "game/enemies/enemy.h"
#include "game/control/game_control.h"
#include "game/control/game_gui.h"
#include "game/player/player.h"
#include "game/control/save_file.h"
#include "tests/support/game_control_access.h"
#include "tests/support/player_actions.h"
#include "tests/support/booted_game.h"

namespace {

constexpr int kActionRestart = 15;

// Position looks up g_player at each call, so after a respawn it reports the new car and not the
// old one. It needs a live player and must not be called while g_player is null.
class PlayerRulesTest : public BootedGame {
 protected:
  void StartAndSettle() { LeaveTitleAndSettle(90); }
  Vector2 Position() const { return g_player->GetXFormWorld().GetPosition(); }
  // Destroyed objects can still be listed in the group, so they are skipped here. The parameter is
  // a plain function pointer, so a lambda passed in must capture nothing.
  int Count(bool (*match)(GameObject*)) const {
    int n = 0;
    for (GameObject* o : g_objectGroup.GetObjects()) n += (!o->IsDestroyed() && match(o)) ? 1 : 0;
    return n;
  }
};

// An enemy that touches only the player's sensor shapes, as real enemies do.
class TestEnemy : public GameEnemy {
 public:
  // The body has to exist before a shape can be attached to it. Gravity is off so that the enemy
  // stays where a test puts it instead of falling between steps.
  explicit TestEnemy(const GameObjectStub& stub) : GameEnemy(stub) {
    CreatePhysicsBody(XForm2(stub.x, stub.y, 0));
    ShapeDef box;
    box.SetAsBox(4, 4);
    box.density = 1;
    AddPhysicsShape(box);
    SetHasGravity(false);
  }
  // A player part is accepted only when its shape is a sensor, so the solid hull is never pushed
  // by this enemy and the measured speeds stay free of collision impulses. A null object and
  // everything that is not part of the player collide as usual.
  bool ShouldCollide(GameObject* other, const PhysicsShape* ownShape, const PhysicsShape* otherShape) override {
    return !other || !other->IsPlayerPart() || GamePhysics::IsSensor(otherShape);
  }
};

// The title screen already has a live player, and leaving it builds another one at the level's
// start. The spawn stamp is compared to prove this, because position alone would not tell a moved
// car from a new one.
TEST_F(PlayerRulesTest, TitleRespawnsAtTheTitlePositionAndActionSixtyStartsPlay) {
  ASSERT_NE(g_player, nullptr);
  EXPECT_TRUE(control->IsTitleScreen());
  EXPECT_EQ(control->GetPlayer(), g_player);
  EXPECT_NEAR(Position().x, 2396.0f, 0.01f);
  EXPECT_NEAR(Position().y, 2411.0f, 0.01f);
  EXPECT_EQ(PlayCount(sound_ids::kStartup), 0);
  // No driving on the title screen.
  Hold(kActionForward);
  Step(60);
  EXPECT_FLOAT_EQ(g_player->throttle, 0.0f);
  EXPECT_NEAR(Position().x, 2396.0f, 0.5f);
  Release(kActionForward);

  // Handles and addresses repeat across resets; the spawn stamp does not.
  const int titleCar = g_player->spawnTime;
  LeaveTitle();
  EXPECT_FALSE(control->IsTitleScreen());
  EXPECT_NE(g_player->spawnTime, titleCar);
  EXPECT_NEAR(Position().x, -890.0f, 0.01f);
  EXPECT_NEAR(Position().y, 2099.0f, 0.01f);
  // The count was 0 on the title screen, so this one play belongs to the spawn that leaves the
  // title.
  EXPECT_EQ(PlayCount(sound_ids::kStartup), 1);
  EXPECT_FLOAT_EQ(g_player->health, 50.0f);
  EXPECT_FLOAT_EQ(g_player->maxHealth, 100.0f);
  EXPECT_EQ(control->GetSavePointLatch(), GameControl::kLatchRespawn);
  // Stamped inside the step, before the clock moved on.
  EXPECT_EQ(ControlState(*control).runStartTime, GameTimer::gameTime - 17);
}

// Two ways to a new car are tried in turn: the restart action, which takes effect within one step,
// and death, which takes effect after a delay.
TEST_F(PlayerRulesTest, RestartAndRespawnMakeANewPlayer) {
  StartAndSettle();
  const int first = g_player->spawnTime;
  Press(kActionRestart);
  Step();
  ASSERT_NE(g_player, nullptr);
  EXPECT_NE(g_player->spawnTime, first);
  EXPECT_NEAR(Position().x, -890.0f, 0.5f);

  // The stamp is read again because the restart has replaced the player; the first stamp would end
  // the wait below at once.
  const int second = g_player->spawnTime;
  g_player->ApplyDamage(1000, nullptr, 0);
  ASSERT_LE(g_player->health, 0.0f);
  // The wait ends when the spawn stamp changes, and the limit of 600 steps turns a respawn that
  // never comes into a failure instead of an endless loop. The delay must exceed 5000 ms: 294
  // steps of 17 ms give 4998, which is not enough, and 295 give 5015, hence the expected 295 with
  // 2 steps of leeway.
  const int deathStep = g_gameControl->stepCount;
  while (g_player->spawnTime == second && g_gameControl->stepCount - deathStep < 600) Step();
  // More than 5 s of game time: 5000 / 17 ms steps.
  EXPECT_NEAR(g_gameControl->stepCount - deathStep, 5000 / 17 + 1, 2);
  EXPECT_GT(g_player->health, 0.0f);
}

// A player object made from a placed record must never become the global player or build a car.
// Damage, drawing and update are called on it directly, since each of them has to cope with an
// object that has no wheels or other car parts.
TEST_F(PlayerRulesTest, PlacedPlayerRecordIsInertAndLeavesTheGlobalPlayerAlone) {
  StartAndSettle();
  GamePlayer* real = g_player;
  GameObjectStub stub;
  stub.type = 15;
  stub.x = -850;
  stub.y = 2120;
  // The record's type number alone selects the class, so the name and the editor texture are
  // checked before the object is created through the same entry.
  const ObjectTypeInfo& info = stub.GetObjectTypeInfo();
  EXPECT_STREQ(info.className, "GamePlayer");
  EXPECT_EQ(info.editorTexture, 4);
  GameObject* placed = info.Create(stub);
  ASSERT_NE(placed, nullptr);
  auto* inert = static_cast<GamePlayer*>(placed);
  EXPECT_FALSE(inert->IsCarBuilt());
  EXPECT_EQ(g_player, real);
  // A built car would lose twice this amount; the unbuilt one ignores the hit and keeps its 100.
  inert->ApplyDamage(10, nullptr, 0);
  EXPECT_FLOAT_EQ(inert->health, 100.0f);
  inert->Render();
  inert->Update();
  // The handle is taken while the object surely exists. After the steps the group may have deleted
  // it, so the pointer is only compared with what the handle finds and is not followed unless they
  // match.
  const int handle = inert->GetHandle();
  Step(5);
  EXPECT_EQ(g_player, real);
  // Its removal leaves the real player in place.
  if (g_objectGroup.GetObjectFromHandle(handle) == inert) inert->Destroy();
  Step(2);
  EXPECT_EQ(g_player, real);
  EXPECT_TRUE(g_player->IsCarBuilt());
}

// Saving the terrain also moves its start position to the player. The check reads the value in
// memory after the save, and no step runs in between, so the position can be compared without a
// tolerance for movement.
TEST_F(PlayerRulesTest, SavedWorldStartsWhereThePlayerIs) {
  StartAndSettle();
  const Vector2 at = Position();
  ASSERT_TRUE(g_terrain->SaveFile("player_start_test.dat"));
  EXPECT_FLOAT_EQ(g_terrain->startPosition.x, at.x);
  EXPECT_FLOAT_EQ(g_terrain->startPosition.y, at.y);
}

// The contact callbacks are called by hand with made-up contacts, which allows each pairing of
// shapes and each order to be tried without having to steer the car into it.
TEST_F(PlayerRulesTest, WheelsAndHullRecordOnlyGroundContacts) {
  StartAndSettle();
  CarWheel* wheel = g_player->leftWheel;
  PhysicsShape* own = wheel->GetPhysicsBody()->GetFixtureList();
  PhysicsShape* hullSolid = nullptr;
  PhysicsShape* hullSensor = nullptr;
  // The hull carries solid and sensor fixtures in one list. Each kind keeps the last one visited,
  // which is enough because the cases need just one example of each.
  for (b2Fixture* f = g_player->GetPhysicsBody()->GetFixtureList(); f; f = f->GetNext()) {
    (GamePhysics::IsSensor(f) ? hullSensor : hullSolid) = f;
  }
  ASSERT_TRUE(hullSolid && hullSensor);
  GameObjectStub stub;
  TestEnemy& enemy = *new TestEnemy(stub);
  PhysicsShape* enemyShape = enemy.GetPhysicsBody()->GetFixtureList();
  // ownIsFirst puts the wheel's shape in the contact's first or second place, which decides
  // whether the normal has to be turned. records says whether the contact counts as ground.
  struct Case {
    const char* name;
    GameObject* other;
    PhysicsShape* otherShape;
    bool ownIsFirst;
    bool records;
  };
  const Case cases[] = {
      {"terrain, own shape first: the normal turns to point at the wheel", g_terrain, nullptr, true, true},
      {"terrain, own shape second", g_terrain, nullptr, false, true},
      {"an enemy", &enemy, enemyShape, false, false},
      {"the player's own hull", g_player, hullSolid, false, false},
      {"a sensor of a team-0 object", g_terrain, hullSensor, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactPoint contact;
    contact.shape1 = c.ownIsFirst ? own : c.otherShape;
    contact.shape2 = c.ownIsFirst ? c.otherShape : own;
    // The normal points down. With the wheel's shape first it must be stored reversed, as y = +1;
    // with the wheel second it is kept as -1.
    contact.normal = Vector2(0, -1);
    // Settling has already left real contacts on the wheel. Clearing the time and the normal
    // ensures that a match further down can only come from the call under test.
    wheel->lastContactTime = GameTimer::NOT_SET;
    wheel->contactNormal = Vector2();
    wheel->CollisionPersist(c.other, contact, own, c.otherShape);
    EXPECT_EQ(wheel->lastContactTime == GameTimer::gameTime, c.records);
    if (c.records) {
      EXPECT_FLOAT_EQ(wheel->contactNormal.y, c.ownIsFirst ? 1.0f : -1.0f);
    }
    // The hull records on the first touch and on every step it lasts.
    for (bool persist : {false, true}) {
      SCOPED_TRACE(persist ? "persist" : "add");
      g_player->lastHullContactTime = GameTimer::NOT_SET;
      // The callback tells its own side by comparing shapes with the contact, so in the own-first
      // case the hull is handed the very shape that the contact names first.
      PhysicsShape* hullShape = c.ownIsFirst ? own : hullSolid;
      if (persist) {
        g_player->CollisionPersist(c.other, contact, hullShape, c.otherShape);
      } else {
        g_player->CollisionAdd(c.other, contact, hullShape, c.otherShape);
      }
      EXPECT_EQ(g_player->lastHullContactTime == GameTimer::gameTime, c.records);
    }
  }
  enemy.Destroy();
  // The enemy's touch above started a grace.
  g_player->lastDamageTime = GameTimer::gameTime - 10000;
  // Damage to a mounted wheel reaches the car.
  g_player->health = 50;
  // A hit on the wheel is passed to the car and doubled there like any other: 50 - 2 * 5 = 40.
  wheel->ApplyDamage(5, nullptr, 0);
  EXPECT_FLOAT_EQ(g_player->health, 40);
  // Damage to a detached wheel goes nowhere, even while the car lives.
  g_player->lastDamageTime = GameTimer::gameTime - 10000;
  // Detaching clears the wheel's owner, which is the path the damage took before. The grace has
  // been moved out of the way first, so the unchanged 40 can only be due to the missing owner.
  wheel->Detach(true);
  ASSERT_EQ(wheel->owner, nullptr);
  wheel->ApplyDamage(5, nullptr, 0);
  EXPECT_FLOAT_EQ(g_player->health, 40);
}

// A gear is left only when the speed exceeds its limit, so exactly 60, 100 and 130 still belong to
// the lower gear. Motor speed and torque trade against each other: 33.333 * 150000, 50 * 100000,
// 100 * 50000 and 200 * 25000 all come to about 5000000.
TEST_F(PlayerRulesTest, GearAndAxleMotorsFollowSpeedAndThrottle) {
  StartAndSettle();
  struct Case {
    const char* name;
    float vx;
    float gear;
    float motorSpeed;
    float torque;
  };
  const Case cases[] = {
      {"standstill, gear 0", 0.0f, 0, -33.333f, 150000},  {"60 is still gear 0", 60.0f, 0, -33.333f, 150000},
      {"60.1 is gear 1", 60.1f, 1, -50, 100000},          {"100 is still gear 1", 100.0f, 1, -50, 100000},
      {"100.1 is gear 2", 100.1f, 2, -100, 50000},        {"130 is still gear 2", 130.0f, 2, -100, 50000},
      {"130.1 is gear 3", 130.1f, 3, -200, 25000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The car's update alone, so that the velocity is the one set here.
    g_player->throttle = 1.0f;
    // The action state is written directly because no game step runs here to turn a key press into
    // a held action.
    g_input->actions[kActionForward].held = true;
    g_player->SetVelocity(Vector2(c.vx, 0));
    g_player->Update();
    EXPECT_FLOAT_EQ(g_player->gear, c.gear);
    b2RevoluteJoint* axle = g_player->leftWheel->GetAxle();
    EXPECT_NEAR(axle->GetMotorSpeed(), c.motorSpeed, 0.01f);
    EXPECT_NEAR(axle->GetMaxMotorTorque(), c.torque, 0.5f);
  }
  g_input->actions[kActionForward].held = false;
  // Braking with no throttle locks the wheels.
  g_player->throttle = 0.0f;
  g_player->SetVelocity(Vector2());
  g_input->actions[kActionBrake].held = true;
  g_player->Update();
  // A motor with target speed 0 and a torque limit above 0 resists any turning of the wheel, which
  // is what makes it a brake. A limit of 0 would let the wheel spin freely.
  EXPECT_FLOAT_EQ(g_player->leftWheel->GetAxle()->GetMotorSpeed(), 0.0f);
  EXPECT_FLOAT_EQ(g_player->leftWheel->GetAxle()->GetMaxMotorTorque(), 90000.0f);
}

TEST_F(PlayerRulesTest, NegativeTuningValuesActAsMagnitudesOrZero) {
  StartAndSettle();
  Step();  // registers the tuning variables
  ConsoleVariableTable& table = ConsoleVariableTable::GetInstance();
  // The table is searched by name and the results are followed without further checks below, so a
  // missing variable has to stop the test here.
  for (const char* name : {"playerEngineTorque", "playerBrakeTorque", "maxSpeed", "maxAngularSpeed"}) {
    ASSERT_NE(table.FindVariable(name), nullptr) << name;
  }
  // The address is that of the live variable, so writing through the pointer changes what the next
  // update reads.
  float* torque = static_cast<float*>(table.FindVariable("playerEngineTorque")->GetAddress());
  float* maxSpeed = static_cast<float*>(table.FindVariable("maxSpeed")->GetAddress());
  saved.SaveAll(*torque, *maxSpeed);
  *torque = -50000.0f;
  *maxSpeed = -5.0f;
  g_player->throttle = 1.0f;
  g_input->actions[kActionForward].held = true;
  g_player->SetVelocity(Vector2(30, 0));
  g_player->Update();
  // The torque of -50000 acts as 50000, and at speed 30 the car is in gear 0, which triples it to
  // 150000.
  EXPECT_NEAR(g_player->leftWheel->GetAxle()->GetMaxMotorTorque(), 150000.0f, 0.5f);
  // A negative maximum speed does not act as its magnitude: -5 counts as 0, so the speed of 30 is
  // cut to a standstill and not to 5.
  EXPECT_FLOAT_EQ(g_player->GetSpeed(), 0.0f);
}

// Each row sets the grace, the title mode and the attacker's team so that a single reason decides
// whether the hit counts. A rejected hit must leave health and sound alone; an accepted one also
// stamps the damage time, even when its amount is 0.
TEST_F(PlayerRulesTest, DamageFilterDoublesPushesAndGrantsGrace) {
  StartAndSettle();
  struct Case {
    const char* name;
    float amount;
    bool withAttacker;
    bool sameTeam;
    bool title;
    bool inGrace;
    float loss;
    bool sound;
    float knockBack;  // the attacker's push
    float minSpeedX;  // after one step: 20 + the push / 58, less the ground's drag
  };
  // For the push of 1500 the speed becomes about 20 + 1500 / 58 = 45.9 before drag, and for 4000
  // about 20 + 69 = 89. The limits of 30 and 65 leave room for the drag yet still tell the two
  // pushes apart.
  const Case cases[] = {
      {"a hit of 10 from a projectile takes 20", 10, true, false, false, false, 20, true, 1500, 30},
      {"lava-style hit without attacker", 5, false, false, false, false, 10, true, 1500, 0},
      {"the player's own team", 10, true, true, false, false, 0, false, 1500, 0},
      {"within the grace", 10, false, false, false, true, 0, false, 1500, 0},
      {"on the title screen", 10, false, false, true, false, 0, false, 1500, 0},
      {"amount 0 plays, pushes and starts the grace", 0, true, false, false, false, 0, true, 1500, 30},
      {"a strong enemy pushes by its own force", 10, true, false, false, false, 20, true, 4000, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_player->health = 50;
    // A last hit 300 ms ago lies within the grace and one 1000 ms ago lies outside it. Without
    // this reset the hit of one row would shield the car in the next.
    g_player->lastDamageTime = c.inGrace ? GameTimer::gameTime - 300 : GameTimer::gameTime - 1000;
    ControlState(*control).titleMode = c.title;
    GameObjectStub stub;
    // The attacker stands 30 to the left, so a push away from it raises the car's speed to the
    // right instead of cancelling it.
    stub.x = Position().x - 30;
    stub.y = Position().y;
    // Objects belong to the group, which deletes them.
    TestEnemy& attacker = *new TestEnemy(stub);
    attacker.SetTeam(c.sameTeam ? GameTeam_Player : GameTeam_None);
    attacker.knockBack = c.knockBack;
    g_player->SetVelocity(Vector2(40, 0));
    const int plays = PlayCount(sound_ids::kPlayerHurt);
    g_player->ApplyDamage(c.amount, c.withAttacker ? &attacker : nullptr, 0);
    EXPECT_FLOAT_EQ(g_player->health, 50 - c.loss);
    EXPECT_EQ(PlayCount(sound_ids::kPlayerHurt) - plays, c.sound ? 1 : 0);
    if (c.sound) {
      EXPECT_EQ(g_player->lastDamageTime, GameTimer::gameTime);
    }
    // Only the physics advances here, not the whole game step, so the car's own update cannot
    // change the speed between the push and the check.
    if (c.sound && c.withAttacker) {
      // Speed halved to 20, then pushed away (to the right).
      g_physics->Update(kFixedStep);
      EXPECT_GT(g_player->GetVelocity().x, c.minSpeedX);
    }
    // The flag is cleared before the full step below, which would otherwise run as a title screen
    // step and disturb the following rows.
    ControlState(*control).titleMode = false;
    attacker.Destroy();
    Step();
  }
}

// Contact damage is held back by the grace alone. Two hits lie 36 steps or 612 ms apart, since
// after 35 steps, or 595 ms, the grace still holds.
TEST_F(PlayerRulesTest, TouchingEnemyHurtsTenEveryThirtySixSteps) {
  StartAndSettle();
  g_player->health = 100;
  g_player->maxHealth = 100;
  GameObjectStub stub;
  stub.x = Position().x + 8;
  stub.y = Position().y;
  auto* enemy = new TestEnemy(stub);
  std::vector<int> hitSteps;
  float last = g_player->health;
  // Three hits fit into 110 steps if the first comes by step 37, because the third follows 72
  // steps later. At most four can fall in this span, costing 40 of the 100 energy, so the car
  // survives the whole loop.
  for (int i = 0; i < 110; ++i) {
    // The enemy is put back onto the car before each step so that the overlap never ends;
    // otherwise a drifting car could lengthen the gap between hits.
    enemy->SetPhysicsXForm(XForm2(Position() + Vector2(8, 0), 0));
    enemy->SetVelocity(Vector2());
    Step();
    if (g_player->health < last) {
      EXPECT_FLOAT_EQ(last - g_player->health, 10.0f);
      hitSteps.push_back(i);
    }
    last = g_player->health;
  }
  ASSERT_GE(hitSteps.size(), 3u);
  EXPECT_EQ(hitSteps[1] - hitSteps[0], 36);
  EXPECT_EQ(hitSteps[2] - hitSteps[1], 36);
  enemy->Destroy();
}

// Killing the car takes it apart in one call: wheels, emitters, lights and sounds leave the player
// object, while the object itself remains as a hull. Much of this is cleared on the player, so the
// pointers and handles are copied before the blow.
TEST_F(PlayerRulesTest, DeathThrowsTheWheelsLeavesAWreckAndStopsTheCar) {
  StartAndSettle();
  Hold(kActionForward);
  Step(30);
  ASSERT_NE(g_player->rollSound, 0);
  ASSERT_NE(g_sound->FindHandle(g_player->rollSound), nullptr);
  // The hit of 10 below counts as 20, so 15 energy falls to -5. The old damage time keeps the
  // grace from swallowing the deadly hit.
  g_player->health = 15;
  g_player->lastDamageTime = GameTimer::gameTime - 1000;
  CarWheel* left = g_player->leftWheel;
  CarWheel* right = g_player->rightWheel;
  const int rollHandle = g_player->rollSound;
  const int boostHandle = g_player->boostSound;
  ASSERT_NE(g_sound->FindHandle(boostHandle), nullptr) << "the booster loop runs (silent) while driving";
  const Vector2 carVelocity = g_player->GetVelocity();
  const int debrisBefore = Count([](GameObject* o) { return dynamic_cast<GameDebris*>(o) != nullptr; });
  // The player's children are inspected rather than its emitter fields, because a field could be
  // null while the emitter still hung on the car. It has to be true before death for the later
  // check to mean anything.
  auto carriesEmitter = [] {
    bool any = false;
    for (GameObject* child : g_player->GetChildren()) any |= child->IsParticleEmitter();
    return any;
  };
  ASSERT_TRUE(carriesEmitter()) << "the driving car trails its emitters";
  // No attacker is given, so no push is added to the car and the velocity copied above remains the
  // base for the wreck's kick.
  g_player->ApplyDamage(10, nullptr, 0);

  EXPECT_LE(g_player->health, 0.0f);
  EXPECT_EQ(g_player->leftWheel, nullptr);
  EXPECT_EQ(g_player->rightWheel, nullptr);
  // The thrown wheels live on as objects of their own: they lose owner and suspension, are not
  // destroyed, and each carries an emitter for its smoke.
  for (CarWheel* w : {left, right}) {
    EXPECT_EQ(w->owner, nullptr);
    EXPECT_EQ(w->suspensionJoint, nullptr);
    EXPECT_FALSE(w->IsDestroyed());
    bool smoking = false;
    for (GameObject* child : w->GetChildren()) smoking |= child->IsParticleEmitter();
    EXPECT_TRUE(smoking);
  }
  EXPECT_EQ(Count([](GameObject* o) { return dynamic_cast<CarBody*>(o) != nullptr; }), 1);
  // The wreck leaves with the car's velocity plus (-30..30, 20..30), spinning at most 4.
  for (GameObject* o : g_objectGroup.GetObjects()) {
    if (!dynamic_cast<CarBody*>(o)) continue;
    const Vector2 kick = o->GetVelocity() - carVelocity;
    EXPECT_GE(kick.x, -30.0f);
    EXPECT_LE(kick.x, 30.0f);
    EXPECT_GE(kick.y, 20.0f);
    EXPECT_LE(kick.y, 30.0f);
    EXPECT_LE(std::fabs(o->GetAngularVelocity()), 4.0f);
  }
  // Debris that existed before the blow is subtracted, so the range of 20 to 30 covers only what
  // the explosion throws.
  const int debris = Count([](GameObject* o) { return dynamic_cast<GameDebris*>(o) != nullptr; }) - debrisBefore;
  EXPECT_GE(debris, 20);
  EXPECT_LE(debris, 30);
  EXPECT_EQ(PlayCount(sound_ids::kPlayerDie), 1);
  EXPECT_EQ(g_sound->FindHandle(rollHandle), nullptr);
  EXPECT_EQ(g_player->rollSound, 0);
  EXPECT_EQ(g_sound->FindHandle(boostHandle), nullptr) << "the booster loop is stopped";
  EXPECT_EQ(g_player->boostSound, 0);
  EXPECT_FALSE(g_player->HasGravity());
  EXPECT_NEAR(g_physics->GetLinearDamping(g_player->GetPhysicsBody()), 2.0f, 1e-5f);
  EXPECT_EQ(g_player->trailEmitter, nullptr);
  EXPECT_EQ(g_player->dustEmitter, nullptr);
  EXPECT_FALSE(carriesEmitter()) << "the emitters are left behind where they are";
  EXPECT_EQ(g_player->headlight, nullptr);
  EXPECT_EQ(g_player->glowLight, nullptr);
  // Only static objects collide with the dead hull; hits are dropped.
  GameObjectStub stub;
  TestEnemy& enemy = *new TestEnemy(stub);
  // Null shapes are enough here because a dead player decides by the other object alone.
  EXPECT_FALSE(g_player->ShouldCollide(&enemy, nullptr, nullptr));
  EXPECT_TRUE(g_player->ShouldCollide(g_terrain, nullptr, nullptr));
  const int hurt = PlayCount(sound_ids::kPlayerHurt);
  g_player->ApplyDamage(10, nullptr, 0);
  EXPECT_EQ(PlayCount(sound_ids::kPlayerHurt), hurt);
  enemy.Destroy();
  // The update and the drawing do nothing now; the roll sound stays off.
  Step(5);
  EXPECT_EQ(g_player->rollSound, 0);
  EXPECT_GT(GamePlayer::GetTimeSinceDeath(), 0.0f);
}

// The wreck's kick from seeded draws, with particles off so that no emitter
// draws: one draw for each wheel's throw (left, then right), then u1, u2, u3;
// the wreck leaves at the car's velocity + (60 u2 - 30, 10 u1 + 20) and
// spins at 8 u3 - 4. Swapped or extra draws change every value.
TEST_F(PlayerRulesTest, WreckKickFollowsTheSeededDraws) {
  // This local keeps the flag's old value across the whole loop, while the fixture itself is torn
  // down and set up again for each seed.
  SavedGlobals saved;
  saved.Save(g_particleEnable);
  const uint32_t seeds[] = {1u, 12345u, 987654321u, 0xdeadbeefu};
  for (uint32_t seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The flag is set again for each seed because a fresh game is booted at the end of every pass.
    g_particleEnable = false;
    StartAndSettle();
    Hold(kActionForward);
    Step(40);  // a moving car, so that its own velocity is part of the sum
    Release(kActionForward);
    const Vector2 carVelocity = g_player->GetVelocity();
    ASSERT_GT(carVelocity.x, 10.0f);

    // The expected values are drawn first, in the same order as the death draws them. The seed is
    // then put back, so that Kill starts from the identical state.
    TarvikMath::randomSeed = seed;
    TarvikMath::NextRandom();  // the left wheel's throw
    TarvikMath::NextRandom();  // the right wheel's
    const float u1 = TarvikMath::NextRandomUnit();
    const float u2 = TarvikMath::NextRandomUnit();
    const float u3 = TarvikMath::NextRandomUnit();
    TarvikMath::randomSeed = seed;
    // Kill is called directly, without a hit before it, so nothing can draw a number between the
    // seeding and the death.
    g_player->Kill();

    CarBody* wreck = nullptr;
    for (GameObject* o : g_objectGroup.GetObjects())
      if (auto* b = dynamic_cast<CarBody*>(o)) wreck = b;
    ASSERT_NE(wreck, nullptr);
    const Vector2 kick = wreck->GetVelocity() - carVelocity;
    // With u2 = 0.5 the sideways kick is 0, and with u1 = 0.5 the upward one is 25. The small
    // tolerance covers the rounding from adding and subtracting the car's velocity.
    EXPECT_NEAR(kick.x, 60.0f * u2 - 30.0f, 1e-3f);
    EXPECT_NEAR(kick.y, 10.0f * u1 + 20.0f, 1e-3f);
    EXPECT_FLOAT_EQ(wreck->GetAngularVelocity(), 8.0f * u3 - 4.0f);
    // The car is dead after each pass, so the next seed needs a newly booted game to have one to
    // kill.
    TearDown();
    SetUp();
  }
}

// Every row lists the full state after the upgrade, so a kind that also touches a field it should
// leave alone fails too. Unknown kinds, above and below the valid range, must change nothing and
// show no message.
TEST_F(PlayerRulesTest, UpgradesByKind) {
  StartAndSettle();
  // From 50/100 energy, 3/10 missiles and nothing else.
  struct Case {
    const char* name;
    int kind;
    float health, maxHealth;
    int missiles, maxMissiles, longShots, bounces;
    bool laser, boosters;
    const char* message;  // null: none and no slow motion
  };
  const Case cases[] = {
      {"0: energy +10", 0, 60, 100, 3, 10, 0, 0, false, false, nullptr},
      {"8: energy +20", 8, 70, 100, 3, 10, 0, 0, false, false, nullptr},
      {"1: two missiles", 1, 50, 100, 5, 10, 0, 0, false, false, nullptr},
      {"2: energy tank", 2, 150, 200, 3, 10, 0, 0, false, false,
       "Energy tank acquired!\nYou can store 100 extra energy\nfor each energy tank."},
      {"3: missile tank", 3, 50, 100, 8, 15, 0, 0, false, false,
       "Missile tank acquired!\nYou can store 5 extra missiles for each missile tank."},
      {"4: long shot", 4, 50, 100, 3, 10, 1, 0, false, false,
       "Long shot upgrade acquired!\nYour blasters shoot slightly farther for each long shot upgrade."},
      {"5: mining laser", 5, 50, 100, 3, 10, 0, 0, true, false,
       "Mining laser acquired!\nYou can use it to cut through ore."},
      {"6: jump boosters", 6, 50, 100, 3, 10, 0, 0, false, true,
       "Jump boosters acquired!\nUse it like a jetpack take flight."},
      {"7: bounce count", 7, 50, 100, 3, 10, 0, 1, false, false,
       "Bounce count upgrade acquired!\nYour blasters bounce one extra time for each bounce upgrade."},
      {"9: unknown", 9, 50, 100, 3, 10, 0, 0, false, false, nullptr},
      {"-1: unknown", -1, 50, 100, 3, 10, 0, 0, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GamePlayer& p = *g_player;
    // All fields are reset for each row, because the upgrades add to what the player has and would
    // otherwise pile up from row to row.
    p.health = 50;
    p.maxHealth = 100;
    p.missiles = 3;
    p.maxMissiles = 10;
    p.longShotCount = 0;
    p.bounceCount = 0;
    p.hasMiningLaser = p.hasJumpBoosters = false;
    p.slowMotionTime = GameTimer::NOT_SET;
    gui->SetMessage("");
    // The time has to be cleared as well as the text, since a kind without a message is recognised
    // by the message time still being NOT_SET.
    gui->ClearMessage();
    GamePlayer::GiveUpgrade(c.kind);
    EXPECT_FLOAT_EQ(p.health, c.health);
    EXPECT_FLOAT_EQ(p.maxHealth, c.maxHealth);
    EXPECT_EQ(p.missiles, c.missiles);
    EXPECT_EQ(p.maxMissiles, c.maxMissiles);
    EXPECT_EQ(p.longShotCount, c.longShots);
    EXPECT_EQ(p.bounceCount, c.bounces);
    EXPECT_EQ(p.hasMiningLaser, c.laser);
    EXPECT_EQ(p.hasJumpBoosters, c.boosters);
    if (c.message) {
      EXPECT_EQ(gui->MessageText(), c.message);
      EXPECT_EQ(gui->MessageTime(), GameTimer::gameTime);
      EXPECT_EQ(p.slowMotionTime, GameTimer::gameTime);
    } else {
      EXPECT_EQ(gui->MessageTime(), GameTimer::NOT_SET);
      EXPECT_EQ(p.slowMotionTime, GameTimer::NOT_SET);
    }
  }
}

TEST_F(PlayerRulesTest, UpgradeEdges) {
  StartAndSettle();
  GamePlayer& p = *g_player;
  p.health = 95;
  p.maxHealth = 100;
  // 95 + 10 would be 105, so the energy stops at the capacity of 100. The missiles below behave
  // alike: 9 + 2 stops at 10.
  GamePlayer::GiveUpgrade(0);
  EXPECT_FLOAT_EQ(p.health, 100);
  p.missiles = 9;
  p.maxMissiles = 10;
  GamePlayer::GiveUpgrade(1);
  EXPECT_EQ(p.missiles, 10);
  p.maxHealth = 200;
  p.health = 150;
  // A tank adds 100 to both capacity and energy and does not refill the car: 150 of 200 becomes
  // 250 of 300.
  GamePlayer::GiveUpgrade(2);
  EXPECT_FLOAT_EQ(p.maxHealth, 300);
  EXPECT_FLOAT_EQ(p.health, 250);
  // Energy 0 means dead, and a pickup must not bring the car back, so the usual +10 is withheld.
  p.health = 0;
  GamePlayer::GiveUpgrade(0);
  EXPECT_FLOAT_EQ(p.health, 0);
}

// Taking the snapshot also changes the player: energy below 50 is raised first and then recorded,
// so that the live car and the record agree. Here 30 becomes 50 in both, and slow motion starts.
TEST_F(PlayerRulesTest, SaveSnapshotRaisesEnergyToFifty) {
  StartAndSettle();
  g_player->health = 30;
  g_player->maxHealth = 200;
  g_player->missiles = 4;
  g_player->maxMissiles = 5;
  g_player->longShotCount = 2;
  g_player->hasMiningLaser = true;
  g_player->bounceCount = 3;
  g_player->hasJumpBoosters = true;
  // The explored map comes from the control's current save and not from the player. One marked
  // entry is enough to show that Capture carries it over.
  ControlState(*control).currentSave.explored[7] = 2;
  SaveRecord r;
  r.Capture(XForm2(100, 200, 0.5f));
  EXPECT_FLOAT_EQ(g_player->health, 50);
  EXPECT_EQ(g_player->slowMotionTime, GameTimer::gameTime);
  EXPECT_FLOAT_EQ(r.energy, 50);
  EXPECT_FLOAT_EQ(r.maxEnergy, 200);
  EXPECT_EQ(r.missiles, 4);
  EXPECT_EQ(r.maxMissiles, 5);
  EXPECT_EQ(r.longShotCount, 2);
  EXPECT_TRUE(r.hasMiningLaser);
  EXPECT_EQ(r.bounceCount, 3);
  EXPECT_TRUE(r.hasJumpBoosters);
  EXPECT_EQ(r.explored[7], 2);
  // The position is that of the transform passed in, not the place where the car stands.
  EXPECT_FLOAT_EQ(r.savePositionX, 100);
  EXPECT_FLOAT_EQ(r.savePositionY, 200);
}

// Each row spoils a default record, and the respawn must replace the bad value and report it in
// one line. Finite energy is limited to the range from 1 to the capacity, so 500 becomes 100 and 0
// becomes 1, whereas infinity falls back to 50.
TEST_F(PlayerRulesTest, RespawnReplacesBadSaveValuesAndNamesThem) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    // The table holds plain function pointers, so its lambdas may not capture anything and fetch
    // what they need themselves.
    void (*spoil)(SaveRecord&);
    const char* line;
    void (*check)(const GamePlayer&);
  };
  const Case cases[] = {
      {"capacity NaN", [](SaveRecord& r) { r.maxEnergy = std::numeric_limits<float>::quiet_NaN(); },
       "Save record: maxEnergy out of range, using 100.",
       [](const GamePlayer& p) { EXPECT_FLOAT_EQ(p.maxHealth, 100); }},
      {"capacity below 1", [](SaveRecord& r) { r.maxEnergy = 0.5f; }, "Save record: maxEnergy out of range, using 100.",
       [](const GamePlayer& p) { EXPECT_FLOAT_EQ(p.maxHealth, 100); }},
      {"energy infinite", [](SaveRecord& r) { r.energy = std::numeric_limits<float>::infinity(); },
       "Save record: energy out of range, using 50.", [](const GamePlayer& p) { EXPECT_FLOAT_EQ(p.health, 50); }},
      {"energy above the capacity", [](SaveRecord& r) { r.energy = 500; },
       "Save record: energy out of range, using 100.", [](const GamePlayer& p) { EXPECT_FLOAT_EQ(p.health, 100); }},
      {"energy 0", [](SaveRecord& r) { r.energy = 0; }, "Save record: energy out of range, using 1.",
       [](const GamePlayer& p) { EXPECT_FLOAT_EQ(p.health, 1); }},
      {"negative capacity of missiles", [](SaveRecord& r) { r.maxMissiles = -3; },
       "Save record: maxMissiles out of range, using 0.", [](const GamePlayer& p) { EXPECT_EQ(p.maxMissiles, 0); }},
      {"more missiles than room", [](SaveRecord& r) { r.missiles = 7; r.maxMissiles = 5; },
       "Save record: missiles out of range, using 5.", [](const GamePlayer& p) { EXPECT_EQ(p.missiles, 5); }},
      {"negative long shots", [](SaveRecord& r) { r.longShotCount = -1; },
       "Save record: longShotCount out of range, using 0.", [](const GamePlayer& p) { EXPECT_EQ(p.longShotCount, 0); }},
      {"negative bounces", [](SaveRecord& r) { r.bounceCount = -9; },
       "Save record: bounceCount out of range, using 0.", [](const GamePlayer& p) { EXPECT_EQ(p.bounceCount, 0); }},
      {"position not finite", [](SaveRecord& r) { r.savePositionX = std::numeric_limits<float>::quiet_NaN(); },
       "Save record: savePositionX out of range, using -890.", [](const GamePlayer& p) {
         // A position that is not finite sends the car to the terrain's start position, the same
         // place where a new game begins.
         EXPECT_NEAR(p.GetXFormWorld().x, g_terrain->startPosition.x, 0.01f);
       }},
  };
  (void)nan;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlState(*control).currentSave = SaveRecord();
    // The record has to be spoiled before the title is left, because it is read when the player is
    // spawned there.
    c.spoil(ControlState(*control).currentSave);
    LeaveTitle();
    ASSERT_NE(g_player, nullptr);
    c.check(*g_player);
    // Other lines may be reported in the same span, so the expected one is searched for among all
    // of them and its place does not matter.
    bool found = false;
    for (const std::string& line : NewMessageLines()) found |= line == c.line;
    EXPECT_TRUE(found) << c.line;
    // Title mode is switched back on so that the next row can leave the title again and spawn
    // another player from its own record.
    ControlState(*control).titleMode = true;
  }
}

}  // namespace
