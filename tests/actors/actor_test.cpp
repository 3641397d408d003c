// Actors: damage takes at most the health left and kills once; healing
// works only while alive and stops at the maximum.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/actors/actors_fixture.h"

namespace {

// Counts its deaths.
class CountingActor : public GameActor {
 public:
  explicit CountingActor(float health) : GameActor(XForm2(), nullptr, health) {}
  // The count goes up before the base call, which must still run because the damage table also
  // expects IsDestroyed after a death.
  void Kill() override {
    ++deaths;
    GameActor::Kill();
  }
  int deaths = 0;
};

class ActorTest : public ActorsTest {};

TEST_F(ActorTest, DamageTable) {
  // NaN compares false with every number, so a check like amount <= 0 lets it through, and
  // subtracting it would make the health NaN.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string name;
    float health;
    std::vector<float> hits;
    float healthAfter;
    int deaths;
  };
  const Case cases[] = {
      {"10 to an actor with 4 leaves 0 and kills it", 4, {10}, 0, 1},
      {"0 and negative amounts change nothing", 4, {0, -3}, 4, 0},
      {"a NaN amount is ignored", 4, {nan}, 4, 0},
      {"hits add up to the kill", 30, {10, 10, 10}, 0, 1},
      {"a dead actor ignores further damage and dies once", 5, {5, 5, 100}, 0, 1},
      {"partial damage leaves the rest", 30, {12.5f}, 17.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The actor stays readable after its death because destroyed objects are purged in Step, which
    // this test does not call; the fixture's TearDown frees them.
    CountingActor* a = new CountingActor(c.health);
    EXPECT_FLOAT_EQ(a->maxHealth, c.health);
    EXPECT_EQ(a->weapon, nullptr);
    EXPECT_EQ(a->secondaryWeapon, nullptr);
    for (float h : c.hits) a->ApplyDamage(h, nullptr, GameDamage_Normal);
    EXPECT_FLOAT_EQ(a->health, c.healthAfter);
    EXPECT_EQ(a->deaths, c.deaths);
    EXPECT_EQ(a->IsDead(), c.healthAfter <= 0.0f);
    EXPECT_EQ(a->IsDestroyed(), c.deaths > 0);
  }
}

TEST_F(ActorTest, HealOnlyWhileAliveUpToTheMaximum) {
  CountingActor* a = new CountingActor(100);
  a->ApplyDamage(30, nullptr, 0);
  // 100 - 30 leaves 70, so this gives 80; the next heal would reach 130 without the cap.
  a->Heal(10);
  EXPECT_FLOAT_EQ(a->health, 80.0f);
  a->Heal(50);
  EXPECT_FLOAT_EQ(a->health, 100.0f) << "never above the maximum";
  // Overkill: 200 against 100 must end at 0, and a heal that ignored death would then show 50.
  a->ApplyDamage(200, nullptr, 0);
  a->Heal(50);
  EXPECT_FLOAT_EQ(a->health, 0.0f) << "the dead stay dead";
}

}  // namespace
