// GameObject's physics wrappers against a real physics world.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"

namespace {

// Adds nothing but a public constructor, so the tests run GameObject's own physics wrappers and no
// override.
class BodyObject : public GameObject {
 public:
  explicit BodyObject(const XForm2& xf, GameObject* parent = nullptr) : GameObject(xf, parent) {}
};

// Gives each test a new GamePhysics, reached by the wrappers through g_physics, and puts the two
// changed globals back afterwards. Objects made with new belong to g_objectGroup, so tests never
// delete them directly.
class GameObjectPhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedIterations = g_physicsUpdateIterations;
    savedGravity = g_gravity;
    // With no gravity, velocities come only from what a test applies or sets.
    g_gravity = Vector2(0, 0);
    physics = std::make_unique<GamePhysics>();
    g_physics = physics.get();
  }
  void TearDown() override {
    // Objects must go before the world, because deleting an object also removes its body from that
    // world.
    g_objectGroup.DeleteAll();
    physics.reset();
    g_physics = nullptr;
    g_physicsUpdateIterations = savedIterations;
    g_gravity = savedGravity;
  }

  // A 1 kg dynamic box (1 x 1 at density 1) without damping.
  BodyObject* MakeBox(const XForm2& xf, GameObject* parent = nullptr) {
    auto* o = new BodyObject(xf, parent);
    EXPECT_NE(o->CreatePhysicsBody(xf), nullptr);
    // SetAsBox takes half extents, so 0.5 gives a side of 1, an area of 1 and, at density 1, a
    // mass of 1. The expected velocities below rely on that mass.
    ShapeDef def;
    def.SetAsBox(0.5f, 0.5f);
    def.density = 1.0f;
    EXPECT_NE(o->AddPhysicsShape(def), nullptr);
    o->SetLinearDamping(0.0f);
    o->SetAngularDamping(0.0f);
    return o;
  }

  std::unique_ptr<GamePhysics> physics;
  float savedIterations = 1.0f;
  Vector2 savedGravity;
};

TEST_F(GameObjectPhysicsTest, ForcePerFixedStepIsIndependentOfSubSteps) {
  for (float n : {1.0f, 4.0f}) {
    g_physicsUpdateIterations = n;
    BodyObject* box = MakeBox(XForm2(0, 0, 0));
    ASSERT_NEAR(box->GetMass(), 1.0f, 1e-4f);
    // 100 N on 1 kg for 1/58 s gives about 1.724 m/s for either count. A force acting in only one
    // of four equal sub-steps would give about 0.431.
    box->ApplyForce(Vector2(0, 100));
    physics->Update(1.0f / 58.0f);
    EXPECT_NEAR(box->GetVelocity().y, 100.0f / 58.0f, 1e-3f) << "sub-steps " << n;
    // Destroy only marks the box. The purge removes its body, so the next round's box does not
    // start on top of it.
    box->Destroy();
    g_objectGroup.DeleteDestroyed();
  }
}

TEST_F(GameObjectPhysicsTest, ImpulsesAreNotScaled) {
  g_physicsUpdateIterations = 4.0f;
  BodyObject* box = MakeBox(XForm2(0, 0, 0));
  // An impulse of 2 on 1 kg changes the velocity by 2 at once, without an Update. The sub-step
  // count of 4 would show up here if it were factored in.
  box->ApplyImpulse(Vector2(2, 0));
  EXPECT_NEAR(box->GetVelocity().x, 2.0f, 1e-4f);
}

TEST_F(GameObjectPhysicsTest, CapsKeepDirectionAndSign) {
  BodyObject* box = MakeBox(XForm2(0, 0, 0));
  struct Case { float w, cap, expected; };
  for (const Case& c : {Case{-7, 5, -5}, Case{3, 5, 3}, Case{7, 5, 5}}) {
    box->SetAngularVelocity(c.w);
    box->CapAngularSpeed(c.cap);
    EXPECT_FLOAT_EQ(box->GetAngularVelocity(), c.expected);
  }
  // The speed is 50, so a cap of 10 scales both parts by 0.2, giving (6, 8) and a squared speed of
  // 100.
  box->SetVelocity(Vector2(30, 40));
  box->CapSpeed(10);
  EXPECT_NEAR(box->GetVelocity().x, 6.0f, 1e-4f);
  EXPECT_NEAR(box->GetVelocity().y, 8.0f, 1e-4f);
  EXPECT_NEAR(box->GetSpeedSquared(), 100.0f, 1e-2f);
}

TEST_F(GameObjectPhysicsTest, NegativeCapsStopInsteadOfReversing) {
  BodyObject* box = MakeBox(XForm2(0, 0, 0));
  box->SetVelocity(Vector2(30, 40));
  // Plain scaling by -10/50 would turn the velocity round to (-6, -8). A negative cap has to act
  // as zero instead.
  box->CapSpeed(-10);
  EXPECT_FLOAT_EQ(box->GetVelocity().x, 0.0f);
  EXPECT_FLOAT_EQ(box->GetVelocity().y, 0.0f);
  box->SetAngularVelocity(-7);
  box->CapAngularSpeed(-5);
  EXPECT_FLOAT_EQ(box->GetAngularVelocity(), 0.0f);
}

TEST_F(GameObjectPhysicsTest, RootReadsItsBodyAChildWithABodyFollowsItsParent) {
  BodyObject* root = MakeBox(XForm2(0, 0, 0));
  BodyObject* child = MakeBox(XForm2(2, 0, 0), root);
  // This moves only the root's body. UpdateTransforms then copies the pose into the root's world
  // transform and passes it on to the child.
  root->SetPhysicsXForm(XForm2(10, 5, 0.25f));
  root->UpdateTransforms();
  EXPECT_NEAR(root->GetXFormWorld().x, 10.0f, 1e-5f);
  EXPECT_NEAR(root->GetXFormWorld().angle, 0.25f, 1e-5f);
  // The child's own body stays where it was; its transform follows the parent.
  const XForm2 expected = XForm2::Compose(child->GetXFormLocal(), root->GetXFormWorld());
  EXPECT_NEAR(child->GetXFormWorld().x, expected.x, 1e-5f);
  EXPECT_NEAR(child->GetXFormWorld().y, expected.y, 1e-5f);
}

TEST_F(GameObjectPhysicsTest, WithoutBodyTheWrappersAnswerNothing) {
  auto* o = new BodyObject(XForm2(1, 2, 0.5f));
  EXPECT_TRUE(o->IsStatic());
  EXPECT_EQ(o->GetVelocity(), Vector2(0, 0));
  EXPECT_EQ(o->GetMass(), 0.0f);
  // With no body to ask, the object's own transform is returned. Rotate likewise turns the local
  // transform, from 0.5 to 1.0.
  EXPECT_EQ(o->GetPhysicsXForm(), XForm2(1, 2, 0.5f));
  o->ApplyForce(Vector2(1, 1));
  o->Rotate(0.5f);
  EXPECT_FLOAT_EQ(o->GetXFormLocal().angle, 1.0f);
  EXPECT_EQ(o->AddPhysicsShape(ShapeDef()), nullptr);
}

TEST_F(GameObjectPhysicsTest, ZeroDensityBodyIsStatic) {
  auto* o = new BodyObject(XForm2(0, 0, 0));
  ASSERT_NE(o->CreatePhysicsBody(XForm2(0, 0, 0)), nullptr);
  // Unlike in MakeBox, the density keeps its default, and adding the shape leaves the body static.
  ShapeDef def;
  def.SetAsBox(1, 1);
  ASSERT_NE(o->AddPhysicsShape(def), nullptr);
  EXPECT_TRUE(o->IsStatic());
}

TEST_F(GameObjectPhysicsTest, FullyInsideRectUsesTightBoundsAndSkipsSensors) {
  BodyObject* box = MakeBox(XForm2(0, 0, 0));
  // The box reaches 0.5 from its centre, which leaves a margin of 0.1. In the next check the left
  // edge at -0.4 cuts into it.
  EXPECT_TRUE(box->IsFullyInsideRect({-0.6f, -0.6f, 0.6f, 0.6f}));
  EXPECT_FALSE(box->IsFullyInsideRect({-0.4f, -0.6f, 0.6f, 0.6f}));
  ShapeDef sensor;
  // A radius of 5 reaches far beyond the rectangle, so the answer would flip if sensors counted.
  sensor.SetAsCircle(5.0f);
  sensor.isSensor = true;
  ASSERT_NE(box->AddPhysicsShape(sensor), nullptr);
  EXPECT_TRUE(box->IsFullyInsideRect({-0.6f, -0.6f, 0.6f, 0.6f}));
}

TEST_F(GameObjectPhysicsTest, SetPosWorldMovesTheBodyAndKeepsTheAngle) {
  BodyObject* box = MakeBox(XForm2(0, 0, 0.75f));
  box->SetPosWorld(Vector2(4, -3));
  // Read back from the body rather than from the object's transform, which shows that the body
  // itself moved.
  const XForm2 xf = box->GetPhysicsXForm();
  EXPECT_NEAR(xf.x, 4.0f, 1e-5f);
  EXPECT_NEAR(xf.y, -3.0f, 1e-5f);
  EXPECT_NEAR(xf.angle, 0.75f, 1e-5f);
}

TEST_F(GameObjectPhysicsTest, DeletingTheObjectRemovesItsBody) {
  const int before = physics->GetBodyCount();
  BodyObject* box = MakeBox(XForm2(0, 0, 0));
  EXPECT_EQ(physics->GetBodyCount(), before + 1);
  box->Destroy();
  g_objectGroup.DeleteDestroyed();
  EXPECT_EQ(physics->GetBodyCount(), before);
}

TEST_F(GameObjectPhysicsTest, DuplicateHandleNewcomerLeavesNoColliderBehind) {
  const int before = physics->GetBodyCount();
  BodyObject* first = MakeBox(XForm2(0, 0, 0));
  const int saved = GameObject::nextHandle;
  GameObject::nextHandle = first->GetHandle();  // the next object collides with it
  // The newcomer is already marked destroyed when its constructor returns, yet MakeBox still gives
  // it a body and a shape. Hence two extra bodies until the purge, and one afterwards.
  BodyObject* second = MakeBox(XForm2(5, 0, 0));
  GameObject::nextHandle = saved;
  EXPECT_TRUE(second->IsDestroyed());
  EXPECT_EQ(physics->GetBodyCount(), before + 2);
  g_objectGroup.DeleteDestroyed();
  EXPECT_EQ(physics->GetBodyCount(), before + 1);
  EXPECT_EQ(g_objectGroup.GetObjectFromHandle(first->GetHandle()), first);
}

}  // namespace
