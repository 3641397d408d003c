// The enemy kinds built so far register under their ids and names; leaving
// the streaming window removes them without any death effect.
#include <typeinfo>

#include "game/actors/debris.h"
#include "game/enemies/bouncers.h"
#include "game/enemies/flying_enemies.h"
#include "game/enemies/ground_enemies.h"
#include "game/enemies/rolling_enemy.h"
#include "game/level/pickups.h"
#include "tests/enemies/enemy_arena.h"

namespace {

class EnemyRegistryTest : public EnemyArena {
 protected:
  std::vector<GameObject*> SpawnAll();
};

struct Kind {
  int type;
  const char* className;
  const char* text;
  const std::type_info& cls;
  float healthAfter1000;  // 0: killed by a hit of 1000
};
const Kind kKinds[] = {
    {2, "FlyingEnemy", "", typeid(FlyingEnemy), 0},
    {4, "RollingEnemy", "", typeid(RollingEnemy), 0},
    {4, "RollingEnemy", "4", typeid(RollingEnemy), 0},
    {4, "RollingEnemy", "6", typeid(RollingEnemy), 0},
    {17, "Metroid", "", typeid(Metroid), 0},
    {12, "DroppingEnemy", "", typeid(DroppingEnemy), 0},
    {12, "DroppingEnemy", "1", typeid(DroppingEnemy), 0},
    {24, "JumpingEnemy", "", typeid(JumpingEnemy), 0},
    {24, "JumpingEnemy", "1", typeid(JumpingEnemy), 400},  // 1400 health
    {36, "RobotEnemy", "", typeid(RobotEnemy), 0},
    {16, "GameHorizontalBouncer", "2", typeid(GameHorizontalBouncer), 0},
    {19, "FloatingEnemy", "", typeid(FloatingEnemy), 30},  // cannot be hurt
    {23, "GameBouncer", "", typeid(GameBouncer), 0},
};

// One of every kind on a grid in the open part of the arena.
std::vector<GameObject*> EnemyRegistryTest::SpawnAll() {
  std::vector<GameObject*> enemies;
  int i = 0;
  for (const Kind& k : kKinds) {
    GameObjectStub stub = ArenaStub(k.type, Vector2(-120.0f + 40.0f * (i % 7), -60.0f + 60.0f * (i / 7)), k.text);
    ++i;
    enemies.push_back(stub.GetObjectTypeInfo().Create(stub));
  }
  return enemies;
}

TEST_F(EnemyRegistryTest, EachKindCreatesItsClassFromADefaultRecord) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.className);
    GameObjectStub stub;
    stub.type = k.type;
    stub.SetText(k.text);
    EXPECT_STREQ(stub.GetObjectTypeInfo().className, k.className);
    GameObject* o = stub.GetObjectTypeInfo().Create(stub);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(typeid(*o), k.cls);
    EXPECT_EQ(o->GetTeam(), GameTeam_Enemy);
    o->Destroy();
  }
  for (int id : {0, 38, -1}) {
    SCOPED_TRACE(id);
    GameObjectStub stub;
    stub.type = id;
    EXPECT_STREQ(stub.GetObjectTypeInfo().className, "Invalid Type");
  }
}

TEST_F(EnemyRegistryTest, StreamingOutHasNoDeathEffects) {
  AddPlayer(Vector2(0, -110));
  const std::vector<GameObject*> enemies = SpawnAll();
  Step(30);
  const int sound = sounds.Total();
  for (GameObject* e : enemies) e->StreamOut();
  Step();
  EXPECT_EQ(sounds.Total(), sound);
  for (GameObject* o : g_objectGroup.GetObjects()) {
    EXPECT_EQ(dynamic_cast<GameDebris*>(o), nullptr);
    EXPECT_EQ(dynamic_cast<SmallPickup*>(o), nullptr);
    EXPECT_EQ(dynamic_cast<GameEnemy*>(o), nullptr);
  }
}

TEST_F(EnemyRegistryTest, EveryKindRunsWithoutAPlayer) {
  const std::vector<GameObject*> enemies = SpawnAll();
  Step(120);
  for (GameObject* e : enemies) EXPECT_FALSE(e->IsDestroyed()) << typeid(*e).name();
  // A hit of 1000 kills every kind but the big jumper and the fire ball; the
  // drops of the deaths, with no player to lack missiles, are energy.
  for (GameObject* e : enemies) e->ApplyDamage(1000, nullptr, 0);
  for (size_t i = 0; i < enemies.size(); ++i) {
    SCOPED_TRACE(testing::Message() << kKinds[i].className << " " << kKinds[i].text);
    const float after = kKinds[i].healthAfter1000;
    EXPECT_EQ(enemies[i]->IsDestroyed(), after == 0.0f);
    if (after > 0.0f) {
      EXPECT_FLOAT_EQ(static_cast<GameActor*>(enemies[i])->health, after);
    }
  }
  int pickups = 0;
  for (GameObject* o : g_objectGroup.GetObjects())
    if (auto* p = dynamic_cast<SmallPickup*>(o)) {
      ++pickups;
      EXPECT_TRUE(p->kind == 0 || p->kind == 8) << p->kind;
    }
  EXPECT_GE(pickups, 7 + 7) << "the two mini-bosses' large deaths at least";
  Step(2);
}

TEST_F(EnemyRegistryTest, DestroyAllEnemiesReachesEveryKind) {
  // On screen and with the camera far away (kinds that stop updating off
  // the window still go).
  for (const bool offWindow : {false, true}) {
    SCOPED_TRACE(offWindow ? "off the window" : "on the window");
    TearDown();
    SetUp();
    AddPlayer(Vector2(0, -110));
    SpawnAll();
    Step(5);
    if (offWindow) MoveCamera(Vector2(2000, 0));
    Step();
    ExpectAllEnemiesGoQuietlyInOneStep();
  }
}

}  // namespace
