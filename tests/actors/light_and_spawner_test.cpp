// The light object's fade timer, the weapon trail's lifetime and the
// object-spawner weapon.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/object_types.h"
#include "engine/terrain/placed_objects.h"
#include "game/player/player_weapons.h"
#include "tests/actors/actors_fixture.h"

namespace {

class LightTest : public ActorsTest {
 protected:
  // Lights made in this step are new: the per-frame update skips them
  // until the next purge.
  static void Settle() { g_objectGroup.DeleteDestroyed(); }
  // Advances the game clock by ms and runs the lights' per-frame update.
  void Advance(int ms) {
    GameTimer::gameTime += ms;
    GameLight::GlobalUpdate();
  }
};

// A flash with a 500 ms timer and both flags swells to full strength at
// 250 ms and removes itself at 500 ms; a pulse alone fades in and stays; a
// plain timer is a lifetime; no timer is full strength for ever.
TEST_F(LightTest, FadeTimerTable) {
  struct Case {
    std::string name;
    bool fade;
    bool pulse;
    float fadeAt250;
    bool aliveAfter;
  };
  const Case cases[] = {
      {"fade and pulse: sin(pi t), then gone", true, true, 1.0f, false},
      {"fade alone: 1 - t, then gone", true, false, 0.5f, false},
      {"pulse alone: a fade-in that stays at full strength", false, true, 0.5f, true},
      {"neither: a plain lifetime", false, false, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameLight* light = new GameLight(XForm2(1, 2, 0), nullptr, Color(1, 0.5f, 0.5f, 1), 80.0f, true);
    EXPECT_EQ(light->GetRenderGroup(), GameLight::kRenderGroup);
    EXPECT_FLOAT_EQ(light->GetFade(), 1.0f) << "no timer";
    Settle();
    light->fadeTimer.Set(0.5f);
    light->fadeActive = c.fade;
    light->fadePulse = c.pulse;
    Advance(250);
    EXPECT_NEAR(light->GetFade(), c.fadeAt250, 1e-5f);
    EXPECT_FALSE(light->IsDestroyed());
    Advance(249);
    EXPECT_FALSE(light->IsDestroyed());
    Advance(1);
    EXPECT_EQ(!light->IsDestroyed(), c.aliveAfter);
    if (c.aliveAfter) {
      EXPECT_FALSE(light->fadeTimer.IsSet());
      EXPECT_FLOAT_EQ(light->GetFade(), 1.0f);
    }
    Step();
  }
}

TEST_F(LightTest, CodeLightDefaultsAndFadeOut) {
  Target* parent = new Target(Vector2(10, 0));
  GameLight* light = new GameLight(XForm2(5, 0, 0), parent, Color(1, 1, 1, 0.5f), 120.0f, false);
  EXPECT_EQ(light->GetParent(), parent);
  EXPECT_FLOAT_EQ(light->GetXFormWorld().x, 15.0f);
  EXPECT_FLOAT_EQ(light->radius, 120.0f);
  EXPECT_FALSE(light->shadows);
  EXPECT_FLOAT_EQ(light->cone, TarvikMath::TWO_PI);
  EXPECT_FLOAT_EQ(light->height, 40.0f);
  EXPECT_EQ(light->overbright, 0.0f);
  EXPECT_EQ(light->halo, 0.0f);
  EXPECT_EQ(light->gel, 0);
  EXPECT_FALSE(light->IsStreamingExempt());
  light->keepAlive = true;
  EXPECT_TRUE(light->IsStreamingExempt());
  Settle();
  light->FadeOut(0.1f, false);
  EXPECT_TRUE(light->fadeActive);
  EXPECT_FALSE(light->fadePulse);
  EXPECT_EQ(light->fadeTimer.duration, 100);
  Advance(100);
  EXPECT_TRUE(light->IsDestroyed());
}

// ---------------------------------------------------------------- weapon trail

// The weapon trail starts with the first shot and ends (killed, its
// particles left to finish) once a fire period passed without a shot. An
// emitter that is gone by itself is simply forgotten.
TEST_F(LightTest, WeaponTrailLivesWhileFiring) {
  ParticleSystemDef trail = ParticleSystemDef::Trail(Color(1, 1, 1, 1), Color(1, 1, 1, 1),
                                                     Color(1, 1, 1, 0), Color(1, 1, 1, 0), 1.0f,
                                                     0.0f, 1.0f, 0.0f, 1.0f / 58.0f, 0.0f, 0, 0.0f, 0.0f);
  GameWeaponDef def;
  def.firePeriod = 0.1f;
  def.autoFire = true;
  def.weaponTrail = &trail;
  Target* owner = new Target(Vector2());
  CountingWeapon* w = new CountingWeapon(owner, def);
  w->PullTrigger();
  w->Update();
  ASSERT_EQ(w->launches.size(), 1u);
  ASSERT_NE(w->trailEmitterHandle, 0);
  GameObject* emitter = g_objectGroup.GetObjectFromHandle(w->trailEmitterHandle);
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->GetParent(), w);
  for (int i = 0; i < 5; ++i) {
    GameTimer::gameTime += kFixedStepMs;
    w->Update();
  }
  EXPECT_NE(w->trailEmitterHandle, 0) << "85 ms without a shot";
  GameTimer::gameTime += kFixedStepMs;
  w->Update();
  EXPECT_EQ(w->trailEmitterHandle, 0) << "102 ms without a shot";
  EXPECT_TRUE(static_cast<GameParticleEmitter*>(emitter)->HasExpired());

  w->PullTrigger();
  w->Update();
  ASSERT_NE(w->trailEmitterHandle, 0);
  g_objectGroup.GetObjectFromHandle(w->trailEmitterHandle)->Destroy();
  Step();  // purged
  w->Update();
  EXPECT_EQ(w->trailEmitterHandle, 0);
}

// ---------------------------------------------------------------- spawner

GameObject* CreateBall(const GameObjectStub& stub);

class Ball : public GameObject {
 public:
  explicit Ball(const GameObjectStub& s) : GameObject(s), stub(s) {
    CreatePhysicsBody(localXForm);
    ShapeDef c;
    c.SetAsCircle(1.0f);
    c.density = 1.0f;
    AddPhysicsShape(c);
  }
  GameObjectStub stub;
};
GameObject* CreateBall(const GameObjectStub& stub) { return new Ball(stub); }
GameObject* CreateNothing(const GameObjectStub&) { return nullptr; }
// Ids no game type uses.
constexpr int kBallType = 250;
constexpr int kNothingType = 251;
constexpr int kUnregisteredType = 252;
ObjectTypeInfo s_ballType("TestBall", kBallType, 0, Color(1, 1, 1, 1), CreateBall);
ObjectTypeInfo s_nothingType("TestNothing", kNothingType, 0, Color(1, 1, 1, 1), CreateNothing);

TEST_F(LightTest, SpawnerWeaponMakesObjectsOfItsType) {
  GameWeaponDef def;
  def.firePeriod = 0.5f;
  def.speed = 30.0f;
  Target* owner = new Target(Vector2(0, 50));
  struct Case {
    std::string name;
    int type;
    bool made;
  };
  const Case cases[] = {
      {"a registered type: its object leaves at the weapon's speed", kBallType, true},
      {"a factory that makes nothing: null, nothing else happens", kNothingType, false},
      {"an unregistered type: null", kUnregisteredType, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectSpawnerWeapon* w =
        new ObjectSpawnerWeapon(XForm2(), owner, def, XForm2(), c.type, Vector2(3, 4), -17);
    const std::size_t before = g_objectGroup.GetObjectCount();
    GameObject* made = w->LaunchProjectile(XForm2(5, 60, TarvikMath::HALF_PI));
    EXPECT_EQ(made != nullptr, c.made);
    if (Ball* ball = dynamic_cast<Ball*>(made)) {
      EXPECT_EQ(ball->stub.type, kBallType);
      EXPECT_FLOAT_EQ(ball->stub.x, 5.0f);
      EXPECT_FLOAT_EQ(ball->stub.angle, TarvikMath::HALF_PI);
      EXPECT_FLOAT_EQ(ball->stub.sx, 3.0f);
      EXPECT_FLOAT_EQ(ball->stub.sy, 4.0f);
      EXPECT_STREQ(ball->stub.text, "-17");
      EXPECT_EQ(ball->stub.handle, 0);
      EXPECT_NEAR(ball->GetVelocity().x, 0.0f, 1e-4f);
      EXPECT_NEAR(ball->GetVelocity().y, 30.0f, 1e-4f);
    } else {
      EXPECT_EQ(g_objectGroup.GetObjectCount(), before);
    }
    w->Destroy();
  }
}

}  // namespace
