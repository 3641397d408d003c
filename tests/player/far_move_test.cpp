// The car moved far in one step on the booted game: its hull alone put
// several patches away (also while the game is paused, when streaming runs
// and the physics does not), a wheel left far from the hull, a wheel gone
// on its own, and the game's and the editor's own ways of placing the car
// far from where it was. The car must stay whole: both wheels live, mounted
// on the hull with their joints, and beside it.
#include <gtest/gtest.h>

#include "engine/control/application.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_input.h"
#include "engine/core/game_object.h"
#include "engine/core/object_group.h"
#include "game/control/game_control.h"
#include "game/control/game_gui.h"
#include "game/player/player.h"
#include "platform/window_message.h"
#include "tests/support/booted_game.h"
#include "tests/support/game_control_access.h"
#include "tests/support/save_files.h"

// Named: the folder is built as one unit, beside other files' constants.
namespace far_move {

// The built-in world's new-game start, on the flat soil.
const Vector2 kStart(-890.0f, 2099.0f);
// The corridor before the boss's arena, on its floor: over twenty patches
// from the start.
const Vector2 kCorridor(-1250.0f, -2318.0f);
// Four patches of 160 units: well outside the streaming window.
constexpr float kFourPatches = 640.0f;
// A mounted wheel never strays further from the hull's origin than this
// (its anchor lies 7.3 away, the suspension travels 1.5).
constexpr float kWheelReach = 12.0f;
constexpr int kActionRestart = 15;
constexpr int kActionMovePlayer = 28;
constexpr int kActionLeaveTitle = 60;
constexpr int kSettleSteps = 60;

// Whole: the player lives with both wheels in the group, each mounted on
// the hull by its suspension and axle, within reach of the hull.
void ExpectCarWhole() {
  ASSERT_NE(g_player, nullptr);
  ASSERT_TRUE(g_player->IsCarBuilt());
  const Vector2 hull = g_player->GetPhysicsXForm().GetPosition();
  for (CarWheel* w : {g_player->leftWheel, g_player->rightWheel}) {
    ASSERT_EQ(g_objectGroup.GetObjectFromHandle(w->GetHandle()), w) << "the wheel left the group";
    EXPECT_FALSE(w->IsDestroyed());
    EXPECT_EQ(w->owner, g_player);
    EXPECT_NE(w->suspensionJoint, nullptr);
    EXPECT_NE(w->axleJoint, nullptr);
    EXPECT_LT((w->GetPhysicsXForm().GetPosition() - hull).Length(), kWheelReach);
  }
}

class FarMoveTest : public BootedGame {
 protected:
  static Vector2 Hull() { return g_player->GetXFormWorld().GetPosition(); }
  // Steps with the game paused: streaming runs, the physics does not.
  void StepPaused(int count) {
    control->paused = true;
    Step(count);
    control->paused = false;
  }
};

TEST_F(FarMoveTest, HullPutFarAloneTakesItsWheelsAlong) {
  struct Case {
    const char* name;
    Vector2 offset;
    bool paused;  // moved while the game is paused, then played on
  };
  const Case cases[] = {
      {"four patches up", Vector2(0, kFourPatches), false},
      {"four patches sideways", Vector2(kFourPatches, 0), false},
      {"four patches up while paused", Vector2(0, kFourPatches), true},
      {"four patches sideways while paused", Vector2(kFourPatches, 0), true},
  };
  LeaveTitleAndSettle(kSettleSteps);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectCarWhole();
    const Vector2 to = Hull() + c.offset;
    g_player->SetPhysicsPosAndAngle(to, 0.0f);
    // The wheels are where the hull took them before anything steps.
    for (CarWheel* w : {g_player->leftWheel, g_player->rightWheel}) {
      EXPECT_LT((w->GetPhysicsXForm().GetPosition() - to).Length(), kWheelReach);
      EXPECT_LT((Vector2(w->hubBody->GetPosition().x, w->hubBody->GetPosition().y) - to).Length(), kWheelReach);
    }
    if (c.paused) {
      g_objectGroup.UpdateTransforms();
      StepPaused(3);
    }
    Step(kSettleSteps);
    ExpectCarWhole();
    EXPECT_NEAR(Hull().x, to.x, 20.0f) << "the car flew off its new place";
    Press(kActionRestart);  // the next case starts from a new car at the start
    Step(kSettleSteps);
  }
}

// Only a wheel put outside the streaming window while the hull stays: it
// is not streamed out on its own, and the suspension brings it back.
TEST_F(FarMoveTest, MountedWheelFarFromTheHullIsNotStreamedOut) {
  LeaveTitleAndSettle(kSettleSteps);
  CarWheel* wheel = g_player->rightWheel;
  wheel->SetXFormWorld(XForm2(wheel->GetPhysicsXForm().GetPosition() + Vector2(kFourPatches, 0), 0.0f));
  StepPaused(3);
  ASSERT_EQ(g_objectGroup.GetObjectFromHandle(wheel->GetHandle()), wheel);
  EXPECT_FALSE(wheel->IsDestroyed());
  EXPECT_EQ(g_player->rightWheel, wheel);
  Step(kSettleSteps);
  ExpectCarWhole();

  // Once thrown off (the car destroyed) a wheel streams out as any object.
  g_player->Kill();
  wheel->SetXFormWorld(XForm2(g_player->GetPhysicsXForm().GetPosition() + Vector2(kFourPatches, 0), 0.0f));
  StepPaused(1);
  EXPECT_TRUE(wheel->IsDestroyed());
}

// A mounted wheel that goes on its own is let go by its car, which then
// neither drives, draws nor damages through it.
TEST_F(FarMoveTest, WheelGoneOnItsOwnIsForgottenByTheCar) {
  LeaveTitleAndSettle(kSettleSteps);
  CarWheel* wheel = g_player->leftWheel;
  wheel->Destroy();
  EXPECT_EQ(g_player->leftWheel, nullptr);
  EXPECT_NE(g_player->rightWheel, nullptr);
  EXPECT_FALSE(g_player->IsCarBuilt());
  Step(kSettleSteps);  // the wheel is deleted; the car's update must not reach it
  ASSERT_NE(g_player, nullptr);
  EXPECT_GT(g_player->health, 0.0f);
  // The restart builds a whole car again.
  Press(kActionRestart);
  Step(kSettleSteps);
  ExpectCarWhole();
}

// The game's and the editor's ways of putting the car far from where it
// was; each ends with a whole car at the new place.
struct FarPath {
  const char* name;
  void (*run)(class FarPathTest&);
  Vector2 arrival;
};

class FarPathTest : public FarMoveTest, public ::testing::WithParamInterface<FarPath> {
 public:
  void SetUp() override {
    FarMoveTest::SetUp();
    saved.SaveAll(g_devMode, g_editorMovePlayerToMouse);
    g_devMode = true;
  }
  // In the editor: the view and the cursor at `at`.
  void PointAt(const Vector2& at) {
    g_camera->SetXFormLocal(XForm2(at, 0.0f));
    SetCursor(640, 360);
    Step();
    ASSERT_LT((g_input->GetMouseWorldPosition() - at).Length(), 1.0f);
  }
  // A new game, then the editor with the cursor in the corridor.
  void EditorPointingAtCorridor() {
    LeaveTitleAndSettle(kSettleSteps);
    ToggleEditor();
    ASSERT_EQ(control->mode, GameMode_Editor);
    PointAt(kCorridor);
  }
  // A car settled at the start, put far away whole, settled there.
  void CarInCorridor() {
    LeaveTitleAndSettle(kSettleSteps);
    g_player->SetPhysicsPosAndAngle(kCorridor, 0.0f);
    Step(kSettleSteps);
    ExpectCarWhole();
  }

  static void Restart(FarPathTest& t) {
    t.CarInCorridor();
    t.Press(kActionRestart);
    t.Step();
  }
  static void RespawnAfterDeath(FarPathTest& t) {
    t.CarInCorridor();
    g_player->ApplyDamage(10000.0f, nullptr, 0);
    ASSERT_LE(g_player->health, 0.0f);
    t.Step(6 * 58);
  }
  // A save file made in the corridor, which the title offers to continue.
  void SaveInCorridor() {
    SaveFileContents save;
    save.record.savePositionX = kCorridor.x;
    save.record.savePositionY = kCorridor.y;
    WriteSaveFile(save);
    ControlState(*control).saveExists = true;
  }

  static void ContinueSave(FarPathTest& t) {
    t.SaveInCorridor();
    t.gui->OnResetDevice();
    t.Step();
    t.gui->OnGuiEvent(0, kGuiContinue);
  }
  static void LeaveTitleWithSave(FarPathTest& t) {
    t.SaveInCorridor();
    t.Press(kActionLeaveTitle);
    t.Step();
  }
  static void LeaveEditorAtMouse(FarPathTest& t) {
    t.EditorPointingAtCorridor();
    if (t.HasFatalFailure()) return;
    g_editorMovePlayerToMouse = true;
    t.ToggleEditor();
  }
  static void EditorMoveThenLeave(FarPathTest& t) {
    t.EditorPointingAtCorridor();
    if (t.HasFatalFailure()) return;
    t.Hold(kActionMovePlayer);
    t.Step(5);
    // The whole car follows the cursor in the editor.
    EXPECT_LT((g_player->GetPhysicsXForm().GetPosition() - kCorridor).Length(), 1.0f);
    ExpectCarWhole();
    t.Release(kActionMovePlayer);
    t.Step(3);
    ExpectCarWhole();
    // Leaving with the cursor elsewhere: the car stays where M put it.
    g_editorMovePlayerToMouse = false;
    t.PointAt(kCorridor + Vector2(60, 0));
    t.ToggleEditor();
  }
};

TEST_P(FarPathTest, LeavesTheCarWholeAtItsNewPlace) {
  const FarPath& path = GetParam();
  path.run(*this);
  if (HasFatalFailure()) return;
  ASSERT_NE(g_player, nullptr);
  ASSERT_EQ(control->mode, GameMode_Play);
  Step(kSettleSteps);
  ExpectCarWhole();
  EXPECT_LT((Hull() - path.arrival).Length(), 30.0f) << "the car is at " << Hull().x << ", " << Hull().y;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FarPathTest,
    ::testing::Values(FarPath{"RestartFromFarAway", &FarPathTest::Restart, kStart},
                      FarPath{"RespawnAfterDeathFarAway", &FarPathTest::RespawnAfterDeath, kStart},
                      FarPath{"ContinueASaveFarAway", &FarPathTest::ContinueSave, kCorridor},
                      FarPath{"LeaveTheTitleForASaveFarAway", &FarPathTest::LeaveTitleWithSave, kCorridor},
                      FarPath{"LeaveTheEditorAtTheMouse", &FarPathTest::LeaveEditorAtMouse, kCorridor},
                      FarPath{"MoveWithMThenLeaveTheEditor", &FarPathTest::EditorMoveThenLeave, kCorridor}),
    [](const ::testing::TestParamInfo<FarPath>& info) { return std::string(info.param.name); });

}  // namespace far_move
