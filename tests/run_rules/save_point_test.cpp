// Save points and the win trigger on the booted game with its car: how each
// is built from its record, the save in the step after the car arrives, the
// latch that keeps it from saving again, the capture's energy floor, two save
// points alive at once, and the win once however many contacts report it.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <filesystem>
#include <limits>

#include "engine/core/game_message_window.h"
#include "engine/core/game_physics.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/resource_ids.h"
#include "game/control/save_point.h"
#include "game/control/win_trigger.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "game/control/save_file.h"
#include "tests/support/booted_game.h"
#include "tests/support/game_control_access.h"
#include "tests/support/placed_records.h"

namespace {


GameObjectStub Record(int type, const Vector2& at, int handle, float sx = 1.0f, float sy = 1.0f) {
  return PlacedRecord(type, at, Vector2(sx, sy), "", 0.0f, handle);
}

class SavePointRun : public BootedGame {
 protected:
  void SetUp() override {
    BootedGame::SetUp();
    LeaveTitle();
    Step(40);  // the car lands at the new-game start and settles
    ASSERT_NE(g_player, nullptr);
  }
  Vector2 Car() const { return g_player->GetXFormWorld().GetPosition(); }
  SavePoint* MakeSavePoint(const Vector2& at, int handle) {
    return static_cast<SavePoint*>(SavePoint::Create(Record(20, at, handle)));
  }
  // Moves a save point (a static body) and lets the transforms follow.
  void Move(SavePoint* point, const Vector2& at) {
    point->SetPhysicsPosition(at);
    Step();
  }
  int Saves() const { return PlayCount(sound_ids::kPowerup); }
};

TEST_F(SavePointRun, BuiltAsAStaticSensorWithSparklesAndLight) {
  struct Case {
    const char* name;
    bool light;
    int renderGroup;
  };
  SavedGlobals light;
  light.Save(g_lightEnable);
  for (const Case& c : {Case{"with lights", true, 5000}, Case{"without lights", false, -10}}) {
    SCOPED_TRACE(c.name);
    g_lightEnable = c.light;
    SavePoint* point = MakeSavePoint(Car() + Vector2(500, 300), 30000 + c.renderGroup);
    ASSERT_NE(point->GetPhysicsBody(), nullptr);
    EXPECT_EQ(point->GetPhysicsBody()->GetType(), b2_staticBody);
    const b2Fixture* shape = point->GetPhysicsBody()->GetFixtureList();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetNext(), nullptr);
    EXPECT_TRUE(GamePhysics::IsSensor(shape));
    b2AABB box = shape->GetAABB(0);
    EXPECT_NEAR(box.upperBound.x - box.lowerBound.x, 30.0f, 0.1f);
    EXPECT_FALSE(point->HasGravity());
    EXPECT_EQ(point->GetRenderGroup(), c.renderGroup);
    ASSERT_NE(point->sparkles, nullptr);
    EXPECT_GT(point->sparkles->GetParticleCount(), 10);  // warmed up
    int lights = 0;
    for (GameObject* child : point->GetChildren()) lights += dynamic_cast<GameLight*>(child) != nullptr;
    EXPECT_EQ(lights, c.light ? 1 : 0);
    EXPECT_TRUE(point->ShouldCollide(g_player, nullptr, nullptr));
    EXPECT_FALSE(point->ShouldCollide(g_player->leftWheel, nullptr, nullptr));
    point->StreamOut();
    EXPECT_TRUE(point->IsDestroyed());
    EXPECT_TRUE(point->sparkles->IsDestroyed());
  }
}

TEST_F(SavePointRun, ABadRecordGetsARedLineAndDoesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  SavePoint* point = MakeSavePoint(Vector2(nan, Car().y), 30001);
  EXPECT_EQ(point->GetPhysicsBody(), nullptr);
  EXPECT_EQ(point->sparkles, nullptr);
  bool named = false;
  for (const std::string& line : NewMessageLines()) named |= line.find("SavePoint 30001") != std::string::npos;
  EXPECT_TRUE(named);
  ControlState(*control).savePointLatch = GameControl::kLatchClear;
  Step(5);
  EXPECT_FALSE(std::filesystem::exists(kSaveFileName));
}

TEST_F(SavePointRun, SavesInTheStepAfterArrivingAndOnlyOnceUntilRearmed) {
  // The respawn armed the latch; a save point far away clears it.
  ASSERT_EQ(control->GetSavePointLatch(), GameControl::kLatchRespawn);
  SavePoint* far = MakeSavePoint(Car() + Vector2(400, 0), 30010);
  Step();
  EXPECT_EQ(control->GetSavePointLatch(), GameControl::kLatchClear);
  far->Destroy();

  g_player->health = 30.0f;
  const Vector2 at = Car() + Vector2(3, 2);
  SavePoint* point = MakeSavePoint(at, 30011);
  Step();
  EXPECT_NE(point->touchTime, GameTimer::NOT_SET);
  EXPECT_EQ(Saves(), 0) << "saved in the step of the touch";
  Step();
  ASSERT_EQ(Saves(), 1);
  EXPECT_EQ(control->GetSavePointLatch(), 30011);
  EXPECT_TRUE(ControlState(*control).loadSaveOnReset);
  EXPECT_NEAR(control->timeScale, 0.1f, 0.01f);  // the save's slow-motion ramp starts
  const SaveFileReadResult file = ReadSaveFile(kSaveFileName);
  ASSERT_EQ(file.status, SaveFileStatus::Valid);
  EXPECT_EQ(std::filesystem::file_size(kSaveFileName), 4153u);
  EXPECT_EQ(file.contents.record.savePositionX, at.x);
  EXPECT_NEAR(file.contents.record.savePositionY, Car().y, 1.0f);
  EXPECT_FLOAT_EQ(file.contents.record.savePositionAngle, 0.0f);
  EXPECT_FLOAT_EQ(file.contents.record.energy, 50.0f);
  EXPECT_FLOAT_EQ(g_player->health, 50.0f);
  EXPECT_EQ(control->GetCurrentSave(), file.contents.record);

  struct Case {
    const char* name;
    Vector2 offset;  // of the save point from the car, held for 5 steps
    int savesAfter;  // once back at the car
  };
  const Case cases[] = {
      {"standing still: no second save", {3, 2}, 1},
      {"between 10 and 50: the latch stays", {30, 0}, 1},
      {"48, just short of 50: the latch stays", {48, 0}, 1},
      {"beyond 50 and back: saves again", {80, 0}, 2},
      {"52, just beyond 50, and back: saves again", {52, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A save slows the game down for a moment: let it recover first.
    for (int i = 0; i < 200 && control->timeScale < 1.0f; ++i) Step();
    Move(point, Car() + c.offset);
    Step(5);
    Move(point, Car() + Vector2(3, 2));
    Step(5);
    EXPECT_EQ(Saves(), c.savesAfter);
  }

  // A respawn on a save point does not save there.
  control->LatchSavePointsAtRespawn();
  Step(10);
  EXPECT_EQ(Saves(), 3);
}

// The car saves only when its centre comes within 10 units of the point:
// inside the point's box at 12 it does not, at 8 it does.
TEST_F(SavePointRun, SavesOnlyWithinTenUnits) {
  ControlState(*control).savePointLatch = GameControl::kLatchClear;
  SavePoint* point = MakeSavePoint(Car() + Vector2(12, 0), 30012);
  Step(10);
  EXPECT_EQ(point->touchTime, GameTimer::NOT_SET);
  EXPECT_EQ(Saves(), 0);
  Move(point, Car() + Vector2(8, 0));
  Step(3);
  EXPECT_EQ(Saves(), 1);
}

TEST_F(SavePointRun, TwoSavePointsAliveSaveOnceNotEveryStep) {
  SavePoint* far = MakeSavePoint(Car() + Vector2(200, 0), 30020);
  SavePoint* near = MakeSavePoint(Car() + Vector2(2, 0), 30021);
  Step(30);
  // One save after the respawn's latch was cleared by the far one, then none.
  EXPECT_EQ(Saves(), 1);
  EXPECT_EQ(control->GetSavePointLatch(), near->GetHandle());
  (void)far;
}

TEST_F(SavePointRun, AFailedWriteKeepsTheLatchAndTheFlag) {
  std::filesystem::create_directory(kSaveFileName);
  ControlState(*control).savePointLatch = GameControl::kLatchClear;
  ControlState(*control).loadSaveOnReset = false;
  MakeSavePoint(Car(), 30030);
  Step(10);
  EXPECT_EQ(Saves(), 1);  // one attempt, no retry every step
  EXPECT_EQ(control->GetSavePointLatch(), 30030);
  EXPECT_FALSE(ControlState(*control).loadSaveOnReset);
  bool said = false;
  for (const std::string& line : NewMessageLines()) said |= line.find("The game was not saved.") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST_F(SavePointRun, NoSaveWhilePaused) {
  ControlState(*control).savePointLatch = GameControl::kLatchClear;
  control->paused = true;
  MakeSavePoint(Car(), 30040);
  Step(10);
  EXPECT_EQ(Saves(), 0);
  control->paused = false;
  Step(3);
  EXPECT_EQ(Saves(), 1);
}

using WinTriggerRun = SavePointRun;

TEST_F(WinTriggerRun, TheCarInsideWinsOnceStopsTheCountdownAndRemovesTheTrigger) {
  ControlState(*control).selfDestructTimer.startTime = GameTimer::gameTime;
  ControlState(*control).selfDestructTimer.duration = 100000;
  ControlState(*control).runStartTime = GameTimer::gameTime - 42000;
  auto* trigger = static_cast<GameWinTrigger*>(GameWinTrigger::Create(Record(30, Car(), 30050, 40, 20)));
  ASSERT_NE(trigger->GetPhysicsBody(), nullptr);
  EXPECT_EQ(trigger->GetPhysicsBody()->GetType(), b2_staticBody);
  EXPECT_TRUE(GamePhysics::IsSensor(trigger->GetPhysicsBody()->GetFixtureList()));
  EXPECT_EQ(trigger->GetRenderGroup(), 1);
  EXPECT_TRUE(trigger->ShouldCollide(g_player, nullptr, nullptr));
  EXPECT_FALSE(trigger->ShouldCollide(g_player->rightWheel, nullptr, nullptr));

  int steps = 0;
  while (!control->IsGameWon() && steps < 5) {
    Step();
    ++steps;
  }
  ASSERT_TRUE(control->IsGameWon()) << "the car inside the box never touched it";
  EXPECT_FALSE(control->GetSelfDestructTimer().IsSet());
  EXPECT_NEAR(control->GetFinishTime(), 42.0f, 0.2f);
  EXPECT_TRUE(trigger->IsDestroyed());
  EXPECT_TRUE(g_terrain->IsRemoved(30050));
  bool endMusic = false;
  for (const std::string& line : NewMessageLines()) endMusic |= line.find("\"end.ogg\"") != std::string::npos;
  EXPECT_TRUE(endMusic);

  // The contacts of that step that arrive after the kill change nothing.
  const int winTime = control->GetWinTime();
  ControlState(*control).gameWon = false;
  trigger->CollisionAdd(g_player, ContactPoint(), nullptr, nullptr);
  EXPECT_FALSE(control->IsGameWon());
  ControlState(*control).gameWon = true;

  // A second trigger while won: the win stays as it was, the trigger goes.
  GameTimer::gameTime += 1000;
  auto* second = static_cast<GameWinTrigger*>(GameWinTrigger::Create(Record(30, Car(), 30051, 40, 20)));
  second->CollisionAdd(g_player, ContactPoint(), nullptr, nullptr);
  EXPECT_EQ(control->GetWinTime(), winTime);
  EXPECT_TRUE(second->IsDestroyed());
  EXPECT_TRUE(g_terrain->IsRemoved(30051));

  // A reset without a later save brings it back.
  ControlState(*control).loadSaveOnReset = false;
  control->Reset();
  EXPECT_FALSE(control->IsGameWon());
  EXPECT_FALSE(g_terrain->IsRemoved(30050));
}

TEST_F(WinTriggerRun, OnlyTheCarWinsAndABadBoxDoesNothing) {
  auto* trigger = static_cast<GameWinTrigger*>(GameWinTrigger::Create(Record(30, Car() + Vector2(500, 0), 30060, 40, 20)));
  trigger->CollisionAdd(g_player->leftWheel, ContactPoint(), nullptr, nullptr);
  EXPECT_FALSE(control->IsGameWon());
  EXPECT_FALSE(trigger->IsDestroyed());

  const float inf = std::numeric_limits<float>::infinity();
  auto* bad = static_cast<GameWinTrigger*>(GameWinTrigger::Create(Record(30, Car(), 30061, 0.0f, inf)));
  EXPECT_EQ(bad->GetPhysicsBody(), nullptr);
  bool named = false;
  for (const std::string& line : NewMessageLines()) named |= line.find("GameWinTrigger 30061") != std::string::npos;
  EXPECT_TRUE(named);
  Step(5);
  EXPECT_FALSE(control->IsGameWon());
}

}  // namespace
