// What the car's step pushes and turns it with, read in the air without
// gravity or damping from one physics step's change of the car's momentum:
// the low-speed push, the tilt while the hull is free, the self-righting and
// the brake's press toward the car's floor from the S key or the left stick,
// with the stick brake's hold on the axles.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_input.h"
#include "engine/core/game_physics.h"
#include "game/actors/actor.h"
#include "game/player/player.h"
#include "tests/support/booted_game.h"
#include "tests/support/player_actions.h"
#include "tests/support/stick_pad.h"

namespace {

// Axis slots of the left stick.
constexpr int kStickAxisX = 0;
constexpr int kStickAxisY = 1;

class CarForcesTest : public BootedGame {
 protected:
  struct Momentum {
    Vector2 linear;
    float angular = 0.0f;
  };
  // What the car's update applied to the hull in one step.
  struct Applied {
    Vector2 acceleration;
    float angularAcceleration = 0.0f;
  };

  void SetUp() override {
    GameInput::SetPadSourceFactory([this] { return std::make_unique<StickPad>(&pad); });
    BootedGame::SetUp();
  }
  void TearDown() override {
    BootedGame::TearDown();
    GameInput::SetPadSourceFactory({});
  }

  // A new car 210 units above the start's ground, weightless.
  void Float() {
    LeaveTitleAt(Vector2(-890.0f, 2300.0f));
    ASSERT_NE(g_player, nullptr);
    saved.SaveAll(g_gravity, g_gamepadDeadzone);
    g_gravity = Vector2();
    // Just enough to keep the stick's centre at 0.
    g_gamepadDeadzone = 0.001f;
    Step(10);  // the suspensions reach their lower limits
  }
  // The left stick, y up.
  void LeftStick(float x, float y) {
    pad.axis[kStickAxisX] = StickAxisFor(x);
    pad.axis[kStickAxisY] = StickAxisFor(-y);
  }
  std::vector<b2Body*> Bodies() const {
    return {g_player->GetPhysicsBody(), g_player->leftWheel->GetPhysicsBody(), g_player->leftWheel->hubBody,
            g_player->rightWheel->GetPhysicsBody(), g_player->rightWheel->hubBody};
  }
  Momentum Total(const b2Vec2& about) const {
    Momentum m;
    for (b2Body* b : Bodies()) {
      const b2Vec2 v = b->GetLinearVelocity();
      const b2Vec2 r = b->GetWorldCenter() - about;
      m.linear += Vector2(v.x, v.y) * b->GetMass();
      m.angular += GamePhysics::GetCentralInertia(b) * b->GetAngularVelocity() + b->GetMass() * b2Cross(r, v);
    }
    return m;
  }
  // The whole car turned to `angle` about the hull's origin.
  void TurnCarTo(float angle) {
    b2Body* hull = g_player->GetPhysicsBody();
    const b2Vec2 o = hull->GetPosition();
    const b2Rot turn(angle - hull->GetAngle());
    for (b2Body* b : Bodies()) b->SetTransform(o + b2Mul(turn, b->GetPosition() - o), b->GetAngle() + turn.GetAngle());
    g_player->UpdateTransforms();
    g_player->leftWheel->UpdateTransforms();
    g_player->rightWheel->UpdateTransforms();
  }
  // Every body of the car moving at v without turning and undamped, so that
  // one step changes the car's momentum by what the update applied.
  void Coast(const Vector2& v) {
    for (b2Body* b : Bodies()) {
      b->SetLinearVelocity(b2Vec2(v.x, v.y));
      b->SetAngularVelocity(0.0f);
      b->SetLinearDamping(0.0f);
      b->SetAngularDamping(0.0f);
    }
  }
  // The car's update and one physics step. Joints and motors move momentum
  // between the car's bodies only, so the change of the total, over the
  // hull's mass and inertia, is the hull's applied acceleration.
  Applied Measure() {
    b2Body* hull = g_player->GetPhysicsBody();
    const b2Vec2 about = hull->GetWorldCenter();
    const Momentum before = Total(about);
    GameTimer::timeSinceStep = 0.0f;
    g_player->Update();
    g_physics->Update(kFixedStep);
    const Momentum after = Total(about);
    Applied a;
    a.acceleration = (after.linear - before.linear) * (1.0f / (hull->GetMass() * kFixedStep));
    a.angularAcceleration =
        (after.angular - before.angular) / (GamePhysics::GetCentralInertia(hull) * kFixedStep);
    return a;
  }

  platform::PadState pad;
};

TEST_F(CarForcesTest, PushTiltRightingAndBrakePressTable) {
  Float();
  struct Case {
    std::string name;
    int action;        // held this step, -1 none
    float throttle;    // before the step
    Vector2 stick;     // left stick
    float vx;          // the car's speed along x
    int hullAgoMs;     // the hull's last contact
    float angle;       // the car's angle
    Vector2 acceleration;
    float angularAcceleration;
    bool brakes;  // the axles under the brake's torque
  };
  // Push = t Percent(80, 0, |vx|) 100 along x; tilt = -8 t while the hull
  // has been free 0.1 s; righting = -20 sin(angle); the brake presses with
  // 100 k toward the car's floor, k = 1 for S, else Percent(-0.3, -0.9,
  // stick y). -20 sin(0.5) = -9.589; 50 (sin 0.5, -cos 0.5) = (23.97, -43.88);
  // Percent(80, 0, 5.1) = 0.93625.
  const Case cases[] = {
      {"level, no input: nothing", -1, 0.0f, {0, 0}, 0, 100000, 0.0f, {0, 0}, 0.0f, false},
      {"full throttle from standstill: push 100, tilt -8", kActionForward, 0.95f, {0, 0}, 0, 100000, 0.0f,
       {100, 0}, -8.0f, false},
      {"full throttle at 40: half the push", kActionForward, 0.95f, {0, 0}, 40, 100000, 0.0f, {50, 0}, -8.0f,
       false},
      {"full throttle at 80: the push has faded", kActionForward, 0.95f, {0, 0}, 80, 100000, 0.0f, {0, 0}, -8.0f,
       false},
      {"full reverse: push -100, tilt +8", kActionBack, -0.95f, {0, 0}, 0, 100000, 0.0f, {-100, 0}, 8.0f, false},
      {"hull touched 0.05 s ago: push without tilt", kActionForward, 0.95f, {0, 0}, 0, 50, 0.0f, {100, 0}, 0.0f,
       false},
      {"tilted 0.5 rad: rights itself", -1, 0.0f, {0, 0}, 0, 100000, 0.5f, {0, 0}, -9.589f, false},
      {"tilted -0.5 rad: the other way", -1, 0.0f, {0, 0}, 0, 100000, -0.5f, {0, 0}, 9.589f, false},
      {"S held: pressed down with 100", kActionBrake, 0.0f, {0, 0}, 0, 100000, 0.0f, {0, -100}, 0.0f, true},
      {"stick at -0.2: no brake", -1, 0.0f, {0, -0.2f}, 0, 100000, 0.0f, {0, 0}, 0.0f, false},
      {"stick at -0.6: half the press", -1, 0.0f, {0, -0.6f}, 0, 100000, 0.0f, {0, -50}, 0.0f, true},
      {"stick at -0.95: the full press", -1, 0.0f, {0, -0.95f}, 0, 100000, 0.0f, {0, -100}, 0.0f, true},
      {"stick at -0.6 tilted 0.5: toward the car's floor", -1, 0.0f, {0, -0.6f}, 0, 100000, 0.5f,
       {23.97f, -43.88f}, -9.589f, true},
      // Touching: throttle against a motion faster than 5 locks the axles.
      {"throttle ahead while rolling back at 5.1: the axles brake", kActionForward, 0.95f, {0, 0}, -5.1f, 0, 0.0f,
       {93.63f, 0}, 0.0f, true},
      {"throttle ahead while rolling back at 5: they drive", kActionForward, 0.95f, {0, 0}, -5.0f, 0, 0.0f,
       {93.75f, 0}, 0.0f, false},
      {"reverse while rolling ahead at 5.1: the axles brake", kActionBack, -0.95f, {0, 0}, 5.1f, 0, 0.0f,
       {-93.63f, 0}, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TurnCarTo(c.angle);
    Coast(Vector2(c.vx, 0));
    LeftStick(c.stick.x, c.stick.y);
    g_input->Update();  // reads the pad
    g_player->throttle = c.throttle;
    g_player->lastHullContactTime = GameTimer::gameTime - c.hullAgoMs;
    if (c.action >= 0) g_input->actions[c.action].held = true;
    const Applied a = Measure();
    if (c.action >= 0) g_input->actions[c.action].held = false;
    EXPECT_NEAR(a.acceleration.x, c.acceleration.x, 0.5f);
    EXPECT_NEAR(a.acceleration.y, c.acceleration.y, 0.5f);
    EXPECT_NEAR(a.angularAcceleration, c.angularAcceleration, 0.1f);
    EXPECT_EQ(g_player->leftWheel->GetAxle()->GetMaxMotorTorque() == 90000.0f, c.brakes);
  }
}

// The stick's brake, with a forward tilt of the stick as the throttle: the
// axles keep a tenth of their speed times |t| under the brake's torque.
TEST_F(CarForcesTest, StickBrakeHoldsTheAxles) {
  Float();
  LeftStick(0.5f, -0.6f);
  g_input->Update();
  g_player->throttle = 0.0f;
  g_player->lastHullContactTime = GameTimer::gameTime - 100000;
  Coast(Vector2());
  const Applied a = Measure();
  // t = 0.5: gear 0 gives a motor speed of -0.5 x 100 / 3 = -16.67; braked
  // to 0.1 x -16.67 x 0.5 = -0.833 under the brake's 90000.
  for (CarWheel* w : {g_player->leftWheel, g_player->rightWheel}) {
    EXPECT_NEAR(w->GetAxle()->GetMotorSpeed(), -0.833f, 0.01f);
    EXPECT_FLOAT_EQ(w->GetAxle()->GetMaxMotorTorque(), 90000.0f);
  }
  // The push of t = 0.5 and half the brake's press; the tilt of t = 0.5.
  EXPECT_NEAR(a.acceleration.x, 50.0f, 0.5f);
  EXPECT_NEAR(a.acceleration.y, -50.0f, 0.5f);
  EXPECT_NEAR(a.angularAcceleration, -4.0f, 0.1f);
}

// Halfway through the jump drive (k = 0.5) the car is driven along its jump
// direction with k "jumpAccel" = 600 and pushes off what lies within 25
// units behind it with the opposite force, times the car's mass.
TEST_F(CarForcesTest, JumpDrivePushesOffWhatTheCarStandsOn) {
  Float();
  const XForm2 at(g_player->GetXFormWorld().GetPosition() - Vector2(0, 20), 0.0f);
  GameActor* block = new GameActor(at, nullptr, 100.0f);  // team 0; the group deletes it
  block->CreatePhysicsBody(at);
  ShapeDef box;
  box.SetAsBox(3, 3);
  box.density = 1;
  block->AddPhysicsShape(box);
  block->SetHasGravity(false);
  block->SetLinearDamping(0.0f);
  Coast(Vector2());
  g_player->lastJumpTime = GameTimer::gameTime - 150;
  g_player->jumpDirection = Vector2(0, 1);
  g_input->actions[kActionJump].held = true;
  const Applied a = Measure();
  g_input->actions[kActionJump].held = false;
  EXPECT_NEAR(a.acceleration.x, 0.0f, 0.5f);
  EXPECT_NEAR(a.acceleration.y, 600.0f, 1.0f);
  const Vector2 push = block->GetVelocity() * (block->GetMass() / (g_player->GetMass() * kFixedStep));
  EXPECT_NEAR(push.x, 0.0f, 1.0f);
  EXPECT_NEAR(push.y, -600.0f, 1.0f);
}

}  // namespace
