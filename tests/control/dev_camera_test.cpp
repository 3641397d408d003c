// Flying the camera with the drive keys before the game has a player: only
// with "devMode" on, only in play and not while paused.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_camera.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_input.h"
#include "game/game_control.h"
#include "tests/control/working_folder.h"
#include "tests/support/fake_host.h"

namespace {

class DevCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDevMode = g_devMode;
    g_input = new GameInput();
    control = std::make_unique<GameControl>();
    // The title zoom ease would set the camera's zoom every step.
    control->editorSeen = true;
    g_gameControl = control.get();
    g_camera = new GameCamera(XForm2(100.0f, 50.0f, 0.0f), 50, 175, 1, 1000);  // owned by the object group
    g_camera->UpdateTransforms();
  }
  void TearDown() override {
    g_camera = nullptr;
    g_gameControl = nullptr;
    control.reset();
    delete g_input;
    g_input = nullptr;
    g_devMode = savedDevMode;
  }

  // Holds the actions for one second of fixed steps; returns the camera's move.
  Vector2 Fly(std::initializer_list<int> actions) {
    for (int action : actions) g_input->actions[action].held = true;
    const Vector2 before = g_camera->GetXFormWorld().GetPosition();
    for (int i = 0; i < 58; ++i) {
      control->UpdateGame(1.0f / 58.0f);
      g_camera->UpdateTransforms();
    }
    for (int action : actions) g_input->actions[action].held = false;
    return g_camera->GetXFormWorld().GetPosition() - before;
  }

  platform::FakeHost host;
  WorkingFolder folder;
  std::unique_ptr<GameControl> control;
  bool savedDevMode = false;
};

TEST_F(DevCameraTest, DriveKeysMoveTheCameraOneViewHeightPerSecond) {
  g_devMode = true;
  struct Case {
    int action;
    Vector2 direction;
  };
  const Case cases[] = {{49, {1, 0}}, {50, {-1, 0}}, {51, {0, 1}}, {48, {0, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    const Vector2 moved = Fly({c.action});
    EXPECT_NEAR(moved.x, c.direction.x * 175.0f, 0.5f);
    EXPECT_NEAR(moved.y, c.direction.y * 175.0f, 0.5f);
  }
}

TEST_F(DevCameraTest, StaysWithoutDevModeWhilePausedAndInTheEditor) {
  g_devMode = false;
  EXPECT_EQ(Fly({49}).x, 0.0f);

  g_devMode = true;
  control->paused = true;
  EXPECT_EQ(Fly({49}).x, 0.0f);
  control->paused = false;

  control->mode = GameMode_Editor;
  EXPECT_EQ(Fly({49}).x, 0.0f);
}

}  // namespace
