// The right stick takes over the aim of all three weapons past 0.2; the
// mouse takes it back only when it moves 5 pixels or more in one step.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_input.h"
#include "tests/player_weapons/player_weapons_fixture.h"
#include "tests/support/stick_pad.h"

namespace {


class PadAimTest : public PlayerWeaponsTest {
 protected:
  void SetUp() override {
    GameInput::SetPadSourceFactory([this] { return std::make_unique<StickPad>(&pad); });
    PlayerWeaponsTest::SetUp();
    saved.Save(g_gamepadDeadzone);
    g_gamepadDeadzone = 0.0f;
  }
  void TearDown() override {
    PlayerWeaponsTest::TearDown();
    GameInput::SetPadSourceFactory({});
  }
  // The right stick, y up.
  void Stick(float x, float y) {
    pad.axis[kStickAxisRx] = StickAxisFor(x);
    pad.axis[kStickAxisRy] = StickAxisFor(-y);
  }
  void ExpectAims(float angle, float blasterTolerance) {
    EXPECT_NEAR(TarvikMath::CapAngle(Launcher()->GetXFormWorld().angle - angle), 0.0f, 0.01f);
    EXPECT_NEAR(TarvikMath::CapAngle(Laser()->GetXFormWorld().angle - angle), 0.0f, 0.01f);
    EXPECT_NEAR(TarvikMath::CapAngle(Blaster()->GetXFormWorld().angle - angle), 0.0f,
                blasterTolerance);
  }
  platform::PadState pad;
};

TEST_F(PadAimTest, StickTakesOverAndTheMouseTakesBack) {
  StartAndSettle();
  g_player->hasMiningLaser = true;
  const Vector2 cursorAt = CarPosition() + Vector2(80, 0);
  // Pointed again each step: the view follows the aim and moves the world
  // under a still cursor.
  for (int i = 0; i < 40; ++i) {
    PointCursorAt(cursorAt);
    Step();
  }
  EXPECT_FALSE(Blaster()->padAim);
  // The launcher and the laser point straight at the cursor.
  const float toCursor = Vector2::GetAngle(cursorAt - Launcher()->GetXFormWorld().GetPosition());
  EXPECT_NEAR(TarvikMath::CapAngle(Launcher()->GetXFormWorld().angle - toCursor), 0.0f, 0.02f);

  Stick(0.0f, 0.5f);  // straight up, short of the 0.9 that would fire the blaster
  Step(60);
  EXPECT_TRUE(Blaster()->padAim);
  EXPECT_TRUE(Launcher()->padAim);
  EXPECT_TRUE(Laser()->padAim);
  ExpectAims(TarvikMath::HALF_PI, 0.02f);

  // Stick released, mouse still: the stick's aim holds.
  Stick(0.0f, 0.0f);
  Step(30);
  ExpectAims(TarvikMath::HALF_PI, 0.02f);
  // A 3-pixel nudge is not enough; a 10-pixel move in one step is.
  SetCursor(host.state().cursor.x + 3, host.state().cursor.y);
  Step(2);
  ExpectAims(TarvikMath::HALF_PI, 0.02f);
  SetCursor(host.state().cursor.x + 10, host.state().cursor.y);
  Step();
  EXPECT_FALSE(Blaster()->padAim);
  EXPECT_FALSE(Launcher()->padAim);
  Step(60);
  const Vector2 target = g_input->GetMouseWorldPosition();
  const float back = Vector2::GetAngle(target - Launcher()->GetXFormWorld().GetPosition());
  EXPECT_NEAR(TarvikMath::CapAngle(Launcher()->GetXFormWorld().angle - back), 0.0f, 0.02f);
  EXPECT_GT(std::fabs(TarvikMath::CapAngle(Blaster()->GetXFormWorld().angle - TarvikMath::HALF_PI)),
            0.3f);
}

}  // namespace
