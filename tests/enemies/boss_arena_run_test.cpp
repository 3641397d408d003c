// The boss's arena in the built-in world on the booted game: the car is
// driven west through the arena door and on to the boss, from a new game in
// the corridor before the door and from a save continued at the save point
// nearest the arena, and once more after the car was destroyed in the arena
// and came back. The door is locked in the first step past the entry line,
// stays live and locked while the car fights in the arena's far half (two
// patches west of the door), and no red line reports it missing. Away from
// the arena the door streams as any object unless the boss locked it.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/object_group.h"
#include "game/enemies/boss_enemy.h"
#include "game/level/door.h"
#include "game/player/player.h"
#include "tests/support/booted_game.h"
#include "tests/support/game_control_access.h"
#include "tests/support/save_files.h"

namespace {

// The corridor east of the arena door, on its floor.
const Vector2 kCorridor(-1250.0f, -2318.0f);
// The save point nearest the arena: the booster room above the long drop.
const Vector2 kNearestSavePoint(-850.0f, -1163.0f);
// Past this x the car is in the arena's west half, by the boss, where the
// door's patch lies outside the streaming window around the car.
constexpr float kFarHalfX = -1610.0f;
// East of this x, in the corridor, the door's patch is out of the window.
constexpr float kDoorOutOfRangeX = -1110.0f;

constexpr int kActionForward = 49;  // drives the car east
constexpr int kActionBack = 50;     // and west
constexpr int kActionBlaster = 53;
constexpr int kActionLeaveTitle = 60;
// Enough for the drive from the save point: the drop takes about 7 s.
constexpr int kDriveSteps = 40 * 58;
// Steps the car stays by the boss before the checks end.
constexpr int kFightSteps = 2 * 58;
constexpr int kRespawnSteps = 6 * 58;

const char* const kMissingDoorLine = "Boss arena door 36984 not found";

struct Start {
  const char* name;
  bool continueSave;
  Vector2 at;
};

class BossArenaRun : public BootedGame, public ::testing::WithParamInterface<Start> {
 protected:
  Vector2 Car() const { return g_player->GetXFormWorld().GetPosition(); }
  static GameDoor* LiveDoor() {
    GameObject* o = g_objectGroup.GetObjectFromHandle(BossEnemy::kArenaDoorHandle);
    return o && !o->IsDestroyed() ? dynamic_cast<GameDoor*>(o) : nullptr;
  }
  int MissingDoorLines() const {
    int n = 0;
    for (const std::string& line : NewMessageLines()) n += line.find(kMissingDoorLine) != std::string::npos;
    return n;
  }

  void StartRun(const Start& start) {
    if (start.continueSave) {
      SaveFileContents save;
      save.record.savePositionX = start.at.x;
      save.record.savePositionY = start.at.y;
      save.record.missiles = save.record.maxMissiles = 5;
      save.record.hasMiningLaser = save.record.hasJumpBoosters = true;
      WriteSaveFile(save);
      ControlState(*control).saveExists = true;
      Press(kActionLeaveTitle);
      Step();
    } else {
      LeaveTitleAt(start.at);
    }
    ASSERT_NE(g_player, nullptr);
    ASSERT_FALSE(control->IsTitleScreen());
    ASSERT_NEAR(Car().x, start.at.x, 1.0f);
    Step(30);
  }

  // Drives west with the blaster aimed ahead (it opens the door) until the
  // car is past the entry line, then on into the arena's west half and
  // stays there a while. Fails when the door is not live and locked in the
  // first step past the line or in any step after it.
  void DriveToTheBoss() {
    SetCursor(0, 400);
    Hold(kActionBack);
    int step = 0;
    for (; step < kDriveSteps && Car().x >= BossEnemy::kArenaEntryX; ++step) {
      if (step % 20 == 0) Press(kActionBlaster);
      Step();
    }
    ASSERT_LT(Car().x, BossEnemy::kArenaEntryX) << "the car never reached the arena";
    GameDoor* door = LiveDoor();
    ASSERT_NE(door, nullptr) << "no door in the first step past the line";
    EXPECT_TRUE(door->bossLocked) << "not locked in the first step past the line";
    for (; step < kDriveSteps && Car().x >= kFarHalfX; ++step) {
      Step();
      ASSERT_NE(LiveDoor(), nullptr) << "the door went at x " << Car().x;
    }
    ASSERT_LT(Car().x, kFarHalfX) << "the car never reached the boss";
    Release(kActionBack);
    for (int i = 0; i < kFightSteps; ++i) {
      Step();
      ASSERT_NE(LiveDoor(), nullptr) << "the door went at x " << Car().x;
    }
    EXPECT_LT(Car().x, kFarHalfX + 20.0f);
    door = LiveDoor();
    EXPECT_TRUE(door->bossLocked);
    EXPECT_FALSE(door->isOpen) << "the car is in the arena: the door is shut behind it";
    EXPECT_NE(door->blockingShape, nullptr);
    EXPECT_EQ(MissingDoorLines(), 0);
  }
};

TEST_P(BossArenaRun, DoorLockedFromTheLineOnWithNoRedLineAlsoAfterARespawn) {
  const Start& start = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartRun(start));
  {
    SCOPED_TRACE("first crossing");
    ASSERT_NO_FATAL_FAILURE(DriveToTheBoss());
  }
  // Destroyed in the fight; back where the run started 5 s later.
  g_player->ApplyDamage(10000.0f, nullptr, 0);
  Step(kRespawnSteps);
  ASSERT_NE(g_player, nullptr);
  ASSERT_GT(g_player->health, 0.0f) << "no respawn";
  ASSERT_NEAR(Car().x, start.at.x, 5.0f);
  {
    SCOPED_TRACE("after the respawn");
    ASSERT_NO_FATAL_FAILURE(DriveToTheBoss());
  }
}

class ArenaDoorStreaming : public BootedGame {};

TEST_F(ArenaDoorStreaming, OnlyALockedDoorStaysWhenTheCarDrivesAway) {
  struct Case {
    const char* name;
    bool locked;
  };
  for (const Case c : {Case{"unlocked: streamed out", false}, Case{"boss-locked: stays", true}}) {
    SCOPED_TRACE(c.name);
    LeaveTitleAt(kCorridor);
    Step(30);
    auto* door = dynamic_cast<GameDoor*>(g_objectGroup.GetObjectFromHandle(BossEnemy::kArenaDoorHandle));
    ASSERT_NE(door, nullptr) << "the car in the corridor has the door in range";
    door->bossLocked = c.locked;
    // East down the corridor until the door's patch is two columns behind.
    Hold(kActionForward);
    for (int i = 0; i < kDriveSteps && g_player->GetXFormWorld().x < kDoorOutOfRangeX; ++i) Step();
    Release(kActionForward);
    ASSERT_GT(g_player->GetXFormWorld().x, kDoorOutOfRangeX);
    Step(3);
    GameObject* after = g_objectGroup.GetObjectFromHandle(BossEnemy::kArenaDoorHandle);
    if (c.locked) {
      EXPECT_EQ(after, door);
      EXPECT_FALSE(door->IsDestroyed());
    } else {
      EXPECT_EQ(after, nullptr);
    }
    // The next case boots again.
    TearDown();
    SetUp();
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, BossArenaRun,
                         ::testing::Values(Start{"NewGameInTheCorridor", false, kCorridor},
                                           Start{"ContinuedAtTheNearestSavePoint", true, kNearestSavePoint}),
                         [](const ::testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

}  // namespace
