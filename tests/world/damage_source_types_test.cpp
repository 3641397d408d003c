// The warning rules judge what the game makes hurt: one record of every
// registered type is made in the booted game, and the checker takes it for
// a damage source exactly when the game made a hostile object of it (one
// that touches, shoots, explodes, flies at the car, or launches such), or
// plants that hurt by touch. A kind added to the game, or one the checker's
// list forgot, fails here by name.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>

#include "engine/core/game_object.h"
#include "engine/core/object_types.h"
#include "game/enemies/enemy.h"
#include "game/level/plant_maker.h"
#include "tests/support/booted_game.h"
#include "tests/support/placed_records.h"
#include "tools/worldgen/world_checker.h"

namespace {

class DamageSourceTypes : public BootedGame {};

// Whether the game's object made from the record can hurt the car.
bool Hurts(const GameObject* o) {
  if (dynamic_cast<const GameEnemy*>(o)) return true;
  const auto* plants = dynamic_cast<const PlantMaker*>(o);
  return plants && PlantMaker::ContactDamage(plants->kind) > 0.0f;
}

TEST_F(DamageSourceTypes, TheCheckerJudgesEveryTypeTheGameMakesHurt) {
  LeaveTitleAndSettle(5);
  // Far from the car, so that nothing made here touches it.
  const Vector2 far(300.0f, 300.0f);
  // Every kind number a plant record may carry, and one past them; the
  // other types read theirs too, and none turns hostile by it.
  const char* const texts[] = {"", "0", "1", "2", "3", "4", "5"};
  std::set<int> hostile;
  for (int id = 1; id < ObjectTypeRegistry::kTableSize; ++id) {
    if (!ObjectTypeRegistry::Global().IsRegistered(id)) continue;
    const ObjectTypeInfo& info = ObjectTypeRegistry::Global().Lookup(id);
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(info.className) + " \"" + text + "\"");
      GameObject* o = info.Create(PlacedRecord(id, far, Vector2(10.0f, 10.0f), text));
      if (!o) {
        EXPECT_FALSE(IsDamageSource(id, text)) << "the game makes nothing of it";
        continue;
      }
      const bool hurts = Hurts(o);
      if (hurts) hostile.insert(id);
      EXPECT_EQ(IsDamageSource(id, text), hurts) << typeid(*o).name();
      o->Destroy();
      Step();
    }
  }
  // The walk met the game's hostile kinds, not an empty registry.
  EXPECT_GT(hostile.size(), 10u);
}

}  // namespace
