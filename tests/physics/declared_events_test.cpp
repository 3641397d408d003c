// Every object of the game declares exactly the contact events its class
// handles: a handler overridden without its declaration would never be
// called, and a declaration without a handler would queue records nobody
// reads. The objects are the booted game's (the car and its wheels), one of
// each registered type, the projectiles every live weapon launches, and an
// explosion.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "engine/core/game_object.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "game/actors/explosion.h"
#include "game/actors/weapon.h"
#include "game/enemies/enemy.h"
#include "tests/support/booted_game.h"
#include "tests/support/placed_records.h"

namespace {

using PointHandler = void (GameObject::*)(GameObject*, const ContactPoint&, PhysicsShape*,
                                          PhysicsShape*);
using ResultHandler = void (GameObject::*)(GameObject*, const ContactResult&, PhysicsShape*,
                                           PhysicsShape*);

// The function a virtual member resolves to for the object's class, read
// from its virtual table as the Itanium C++ ABI (GCC and Clang) lays out a
// pointer to a virtual member: the table offset plus one, then an
// adjustment (0 here: GameObject is every object's primary base).
template <typename Handler>
const void* Resolved(const GameObject* object, Handler handler) {
  struct Representation {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  };
  static_assert(sizeof(Handler) == sizeof(Representation));
  Representation r;
  std::memcpy(&r, &handler, sizeof r);
  if ((r.ptr & 1u) == 0 || r.adj != 0) return nullptr;
  const char* table = *reinterpret_cast<const char* const*>(object);
  return *reinterpret_cast<const void* const*>(table + (r.ptr - 1));
}

// A class that overrides nothing, and an enemy that keeps its base's
// handlers, which do nothing.
class PlainObject final : public GameObject {
 public:
  PlainObject() : GameObject(XForm2(), nullptr, false) {}
};

class PlainEnemy final : public GameEnemy {
 public:
  explicit PlainEnemy(const GameObjectStub& stub) : GameEnemy(stub) {}
};

class DeclaredEventsOfTheGame : public BootedGame {};

TEST_F(DeclaredEventsOfTheGame, EveryObjectDeclaresTheHandlersItsClassOverrides) {
  LeaveTitleAndSettle(5);
  const Vector2 far(300.0f, 300.0f);
  for (int id = 0; id < ObjectTypeRegistry::kTableSize; ++id) {
    if (!ObjectTypeRegistry::Global().IsRegistered(id)) continue;
    ObjectTypeRegistry::Global().Lookup(id).Create(PlacedRecord(id, far, Vector2(10.0f, 10.0f)));
  }
  for (GameObject* o : g_objectGroup.GetObjects()) {
    if (auto* weapon = dynamic_cast<GameWeapon*>(o)) weapon->LaunchProjectile(XForm2(far, 0.0f));
  }
  new GameExplosion(XForm2(far, 0.0f), 100.0f, 10.0f, 1.0f, 0.5f);

  const PlainObject plain;
  PlainEnemy* plainEnemy = new PlainEnemy(PlacedRecord(0, far, Vector2(10.0f, 10.0f)));
  struct Event {
    const char* name;
    unsigned bit;
    const void* (*resolve)(const GameObject*);
  };
  const Event events[] = {
      {"add", ContactEvent_Add,
       [](const GameObject* o) { return Resolved(o, PointHandler(&GameObject::CollisionAdd)); }},
      {"persist", ContactEvent_Persist,
       [](const GameObject* o) { return Resolved(o, PointHandler(&GameObject::CollisionPersist)); }},
      {"remove", ContactEvent_Remove,
       [](const GameObject* o) { return Resolved(o, PointHandler(&GameObject::CollisionRemove)); }},
      {"result", ContactEvent_Result,
       [](const GameObject* o) { return Resolved(o, ResultHandler(&GameObject::CollisionResult)); }},
  };
  int handling = 0;
  int objects = 0;
  for (GameObject* o : g_objectGroup.GetObjects()) {
    if (o == plainEnemy) continue;
    ++objects;
    const bool enemy = dynamic_cast<GameEnemy*>(o) != nullptr;
    for (const Event& e : events) {
      SCOPED_TRACE(std::string(typeid(*o).name()) + " " + e.name);
      const void* own = e.resolve(o);
      ASSERT_NE(own, nullptr);
      const bool overridden =
          own != e.resolve(&plain) && !(enemy && own == e.resolve(plainEnemy));
      EXPECT_EQ(overridden, (o->GetContactEvents() & e.bit) != 0);
      if (overridden) ++handling;
    }
  }
  // The walk saw the game's objects, some of which handle contacts.
  EXPECT_GT(objects, 20);
  EXPECT_GT(handling, 5);
  plainEnemy->Destroy();
  Step();
}

}  // namespace
