// Placed upgrade items (collected within 13 units, never back) and the
// pickup spawners' decisions.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "tests/pickups/pickups_fixture.h"

namespace {

class ItemPickupTest : public PickupsTest {};

// Each upgrade kind: the upgrade, its message, sound 15, the handle in the
// removed set and the item gone.
TEST_F(ItemPickupTest, CollectedUpgradesTable) {
  StartAndSettle();
  struct Case {
    std::string name;
    const char* text;
    std::string message;  // first line
    std::function<bool(const GamePlayer&)> granted;
  };
  const Case cases[] = {
      {"2: energy tank", "2", "Energy tank acquired!", [](const GamePlayer& p) { return p.maxHealth == 200.0f; }},
      {"3: missile tank", " 3", "Missile tank acquired!", [](const GamePlayer& p) { return p.maxMissiles == 5; }},
      {"4: long shot", "4x", "Long shot upgrade acquired!", [](const GamePlayer& p) { return p.longShotCount == 1; }},
      {"5: mining laser", "5", "Mining laser acquired!", [](const GamePlayer& p) { return p.hasMiningLaser; }},
      {"6: jump boosters", "+6", "Jump boosters acquired!", [](const GamePlayer& p) { return p.hasJumpBoosters; }},
      {"7: bounce shot", "7", "Bounce count upgrade acquired!", [](const GamePlayer& p) { return p.bounceCount == 1; }},
  };
  g_player->maxMissiles = 0;
  g_player->missiles = 0;
  int handle = 40001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int sounds = PlayCount(sound_ids::kPowerup);
    gui->SetMessage("");  // the text of the case before goes
    ItemPickup* item = Spawn<ItemPickup>(MakeStub(5, CarPosition() + Vector2(12, 0), c.text, Vector2(1, 1), 0, handle));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetHandle(), handle);
    Step(2);
    EXPECT_FALSE(IsAlive(handle));
    EXPECT_TRUE(g_terrain->IsRemoved(handle));
    EXPECT_EQ(PlayCount(sound_ids::kPowerup) - sounds, 1);
    EXPECT_TRUE(c.granted(*g_player));
    EXPECT_EQ(gui->MessageText().rfind(c.message, 0), 0u) << gui->MessageText();
    EndUpgradeSlowMotion();
    ++handle;
  }
}

// Out of reach (14 units), or with the car wrecked: not collected. The
// light pulses within [0.7, 1].
TEST_F(ItemPickupTest, NotCollectedOutOfReachOrByAWreck) {
  StartAndSettle();
  ItemPickup* far = Spawn<ItemPickup>(MakeStub(5, CarPosition() + Vector2(0, 14), "4", Vector2(1, 1), 0, 40010));
  ASSERT_NE(far->light, nullptr);
  float lo = 2.0f, hi = -1.0f;
  for (int i = 0; i < 60; ++i) {
    Step();
    lo = std::min(lo, far->light->color.a);
    hi = std::max(hi, far->light->color.a);
  }
  EXPECT_TRUE(IsAlive(40010));
  // Only the player collects: the terrain handing it over takes nothing.
  const int powerups = PlayCount(sound_ids::kPowerup);
  far->OnPickedUp(g_terrain);
  EXPECT_TRUE(IsAlive(40010));
  EXPECT_EQ(PlayCount(sound_ids::kPowerup), powerups);
  EXPECT_GE(lo, 0.7f - 1e-4f);
  EXPECT_LE(hi, 1.0f + 1e-4f);
  EXPECT_GT(hi - lo, 0.25f) << "a full period passes in a second";

  g_player->ApplyDamage(100000.0f, nullptr, 0);
  Spawn<ItemPickup>(MakeStub(5, g_player->GetPosWorld(), "5", Vector2(1, 1), 0, 40011));
  Step(30);
  EXPECT_TRUE(IsAlive(40011));
  EXPECT_FALSE(g_player->hasMiningLaser);
}

// A collected item's record does not spawn it again when its patch is
// activated again; an uncollected one's does.
TEST_F(ItemPickupTest, CollectedItemStaysGoneAcrossActivation) {
  StartAndSettle();
  const Vector2 at = CarPosition() + Vector2(5, 0);
  GameTerrainPatch* patch = g_terrain->GetPatchAtPos(at);
  ASSERT_NE(patch, nullptr);
  patch->stubs.push_back(MakeStub(5, at, "2", Vector2(1, 1), 0, 40020));
  patch->stubs.push_back(MakeStub(5, at + Vector2(0, 300), "3", Vector2(1, 1), 0, 40021));
  patch->SetObjectsSpawned(false);
  patch->SetObjectsSpawned(true);
  ASSERT_TRUE(IsAlive(40020));
  Step(2);
  ASSERT_FALSE(IsAlive(40020));
  EndUpgradeSlowMotion();
  Step();  // purged
  ASSERT_EQ(g_objectGroup.GetObjectFromHandle(40020), nullptr);
  g_objectGroup.GetObjectFromHandle(40021)->Kill();
  Step();
  patch->SetObjectsSpawned(false);
  patch->SetObjectsSpawned(true);
  EXPECT_EQ(g_objectGroup.GetObjectFromHandle(40020), nullptr);
  EXPECT_TRUE(IsAlive(40021));
}

class PickupSpawnerTest : public PickupsTest {
 protected:
  // Steps with the car kept short of energy (it heals meanwhile).
  void StepLow(int count = 1) {
    for (int i = 0; i < count; ++i) {
      g_player->health = 50.0f;
      Step();
    }
  }
  // A seed whose next draw has the given lowest bit.
  static uint32_t SeedWithBit(uint32_t bit) {
    for (uint32_t s = 1;; ++s) {
      TarvikMath::randomSeed = s;
      if ((TarvikMath::NextRandom() & 1u) == bit) return s;
    }
  }
};

// One decision of each spawner for each player state, run directly once the
// wait is over: what spawns into which slots, and how many draws it takes.
TEST_F(PickupSpawnerTest, DecisionTable) {
  StartAndSettle();
  struct Case {
    std::string name;
    const char* text;
    bool lowEnergy;
    bool missilesShort;
    int bit;             // lowest bit of the next draw
    int kinds[3];        // per slot, -1 none
    bool draws;
  };
  const Case cases[] = {
      {"small, low, short, bit 0: missiles", "0", true, true, 0, {1, -1, -1}, true},
      {"small, low, short, bit 1: energy", "0", true, true, 1, {0, -1, -1}, true},
      {"small, low, full rack: energy without a draw", "", true, false, 0, {0, -1, -1}, false},
      {"small, full energy, short: missiles", "x", false, true, 0, {1, -1, -1}, false},
      {"small, full energy, full rack: nothing", "0", false, false, 0, {-1, -1, -1}, false},
      {"big, low, short: energy +20 and two missiles", "1", true, true, 0, {8, 1, 1}, false},
      {"big, full energy, short: two missiles", "2", false, true, 0, {-1, 1, 1}, false},
      {"big, low, full rack: energy +20", "5", true, false, 0, {8, -1, -1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickupSpawner* s = Spawn<PickupSpawner>(MakeStub(22, CarPosition() + Vector2(0, 300), c.text, Vector2(8, 8)));
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->radius, 8.0f);
    g_player->maxHealth = 100.0f;
    g_player->health = c.lowEnergy ? 60.0f : 100.0f;
    g_player->maxMissiles = 5;
    g_player->missiles = c.missilesShort ? 2 : 5;
    s->lastSpawnTime = GameTimer::gameTime - 2001;
    const uint32_t seed = SeedWithBit(static_cast<uint32_t>(c.bit));
    TarvikMath::randomSeed = seed;
    const int mark = Mark();
    s->Update();
    EXPECT_EQ(TarvikMath::randomSeed != seed, c.draws);
    EXPECT_EQ(s->lastSpawnTime, GameTimer::gameTime) << "the wait restarts, also when nothing spawns";
    const auto made = MadeSince<SmallPickup>(mark);
    std::size_t expectedCount = 0;
    for (int slot = 0; slot < 3; ++slot) {
      if (c.kinds[slot] < 0) continue;
      ++expectedCount;
      const GameObject* o = g_objectGroup.GetObjectFromHandle(s->pickupHandles[slot]);
      const SmallPickup* p = dynamic_cast<const SmallPickup*>(o);
      ASSERT_NE(p, nullptr) << "slot " << slot;
      EXPECT_EQ(p->kind, c.kinds[slot]) << "slot " << slot;
      EXPECT_NEAR(p->GetPosWorld().x, s->GetPosWorld().x, 1e-3f);
    }
    EXPECT_EQ(made.size(), expectedCount);
    for (SmallPickup* p : made) p->Kill();
    s->Kill();
    Step();
  }
}

// Through the running game: spawns come 118 steps (2006 ms) apart, the
// first one step later for a spawner placed between steps (new objects wait
// a step); none while the last pickup lives; once it is gone the next waits
// out the 2 s from the last spawn.
TEST_F(PickupSpawnerTest, IntervalAndLivePickups) {
  StartAndSettle();
  g_player->health = 50.0f;
  PickupSpawner* s = Spawn<PickupSpawner>(MakeStub(22, CarPosition() + Vector2(0, 300), "0", Vector2(-8, 8)));
  EXPECT_FLOAT_EQ(s->radius, 8.0f) << "the absolute size";
  int mark = Mark();
  StepLow(118);
  EXPECT_TRUE(MadeSince<SmallPickup>(mark).empty());
  StepLow();
  auto made = MadeSince<SmallPickup>(mark);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(s->pickupHandles[0], made[0]->GetHandle());
  mark = Mark();
  StepLow(300);
  EXPECT_TRUE(MadeSince<SmallPickup>(mark).empty()) << "the last pickup still lives";
  made[0]->Kill();
  StepLow();
  made = MadeSince<SmallPickup>(mark);
  ASSERT_EQ(made.size(), 1u) << "more than 2 s since the last spawn";
  mark = Mark();
  made[0]->Kill();
  StepLow(117);
  EXPECT_TRUE(MadeSince<SmallPickup>(mark).empty());
  StepLow();
  EXPECT_EQ(MadeSince<SmallPickup>(mark).size(), 1u);
}

// A big spawner waits while any of its last pickups lives, not only the
// first: with the second missile pickup gone and the third still there it
// makes nothing; once the third is gone too it makes the next pair.
TEST_F(PickupSpawnerTest, BigSpawnerWaitsForEachOfItsPickups) {
  StartAndSettle();
  PickupSpawner* s = Spawn<PickupSpawner>(MakeStub(22, CarPosition() + Vector2(0, 300), "1", Vector2(8, 8)));
  g_player->health = g_player->maxHealth;
  g_player->maxMissiles = 5;
  g_player->missiles = 2;
  s->lastSpawnTime = GameTimer::gameTime - 2001;
  int mark = Mark();
  Step(2);
  auto made = MadeSince<SmallPickup>(mark);
  ASSERT_EQ(made.size(), 2u) << "full energy, short of missiles: two missile pickups";
  EXPECT_EQ(s->pickupHandles[0], 0);
  ASSERT_EQ(s->pickupHandles[1], made[0]->GetHandle());
  ASSERT_EQ(s->pickupHandles[2], made[1]->GetHandle());
  made[0]->Kill();
  mark = Mark();
  Step(300);
  ASSERT_TRUE(IsAlive(s->pickupHandles[2])) << "not yet expired";
  EXPECT_TRUE(MadeSince<SmallPickup>(mark).empty()) << "the third pickup still lives";
  made[1]->Kill();
  Step(2);
  EXPECT_EQ(MadeSince<SmallPickup>(mark).size(), 2u);
}

// Without a usable player (maximum energy 0) a spawner does nothing.
TEST_F(PickupSpawnerTest, NothingWithoutEnergyFraction) {
  StartAndSettle();
  PickupSpawner* s = Spawn<PickupSpawner>(MakeStub(22, CarPosition() + Vector2(0, 300), "1", Vector2(8, 8)));
  g_player->maxHealth = 0.0f;
  g_player->health = 10.0f;
  s->lastSpawnTime = GameTimer::gameTime - 5000;
  const int mark = Mark();
  s->Update();
  EXPECT_TRUE(MadeSince<SmallPickup>(mark).empty());
  g_player->maxHealth = 100.0f;
}

// The spawner's area is a sensor: the car drives straight through a
// spawner three times its height standing on the track, and the pickup made
// at its centre leaves it and is collected on the way.
TEST_F(PickupSpawnerTest, CarAndPickupsPassThroughTheArea) {
  StartAndSettle();
  const Vector2 start = CarPosition();
  const Vector2 centre = start + Vector2(100, 0);
  PickupSpawner* s = Spawn<PickupSpawner>(MakeStub(22, centre, "0", Vector2(30, 30)));
  ASSERT_NE(s, nullptr);
  g_player->maxMissiles = 0;
  g_player->missiles = 0;
  g_player->health = 50.0f;
  s->lastSpawnTime = GameTimer::gameTime - 2001;
  const int mark = Mark();
  Hold(kActionForward);
  float top = start.y;
  std::set<int> made;  // collected pickups leave the group: note them as they come
  for (int i = 0; i < 600 && CarPosition().x < centre.x + 60.0f; ++i) {
    Step();
    top = std::max(top, CarPosition().y);
    for (SmallPickup* p : MadeSince<SmallPickup>(mark)) made.insert(p->GetHandle());
  }
  Release(kActionForward);
  EXPECT_GT(CarPosition().x, centre.x + 60.0f) << "the car stopped at x " << CarPosition().x;
  EXPECT_LT(top - start.y, 10.0f) << "it drove through, not over";
  ASSERT_FALSE(made.empty());
  for (int h : made) EXPECT_FALSE(IsAlive(h)) << "every pickup reached the car";
  EXPECT_FLOAT_EQ(g_player->health, 50.0f + 10.0f * static_cast<float>(made.size()));
}

}  // namespace
