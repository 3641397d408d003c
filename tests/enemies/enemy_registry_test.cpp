// The enemy kinds built so far register under their ids and names; leaving
// the streaming window removes them without any death effect.
#include <typeinfo>

#include "game/actors/debris.h"
#include "game/enemies/flying_enemies.h"
#include "game/enemies/rolling_enemy.h"
#include "game/level/pickups.h"
#include "tests/enemies/enemy_arena.h"

namespace {

using EnemyRegistryTest = EnemyArena;

struct Kind {
  int type;
  const char* className;
  const char* text;
  const std::type_info& cls;
};
const Kind kKinds[] = {
    {2, "FlyingEnemy", "", typeid(FlyingEnemy)},       {4, "RollingEnemy", "", typeid(RollingEnemy)},
    {4, "RollingEnemy", "4", typeid(RollingEnemy)},   {4, "RollingEnemy", "6", typeid(RollingEnemy)},
    {17, "Metroid", "", typeid(Metroid)},
};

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
  std::vector<GameObject*> enemies;
  float x = -120;
  for (const Kind& k : kKinds) {
    GameObjectStub stub = ArenaStub(k.type, Vector2(x, -90), k.text);
    x += 60;
    enemies.push_back(stub.GetObjectTypeInfo().Create(stub));
  }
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

}  // namespace
