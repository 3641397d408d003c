// The right stick takes over the aim of all three weapons past 0.2; the
// mouse takes it back only when it moves 5 pixels or more in one step.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/game_input.h"
#include "tests/player_weapons/player_weapons_fixture.h"
#include "tests/support/stick_pad.h"

namespace {


// A pad of two axes and eight buttons: a digital pad, whose shoulder buttons
// stand in for the triggers.
struct DigitalPad : StickPad {
  using StickPad::StickPad;
  platform::PadCaps Caps() const override { return {2, 8}; }
};

class PadAimTest : public PlayerWeaponsTest {
 protected:
  void SetUp() override {
    GameInput::SetPadSourceFactory([this]() -> std::unique_ptr<platform::PadSource> {
      if (digital) return std::make_unique<DigitalPad>(&pad);
      return std::make_unique<StickPad>(&pad);
    });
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
  // Both triggers on one axis: the left one above the centre, the right one
  // below it.
  void Triggers(float left, float right) {
    pad.axis[2] = static_cast<int>((1.0f + left - right) * 32767.5f + 0.5f);
  }
  platform::PadState pad;
  bool digital = false;
};

class DigitalPadTest : public PadAimTest {
 protected:
  DigitalPadTest() { digital = true; }
  void LeftStick(float x, float y) {
    pad.axis[0] = StickAxisFor(x);
    pad.axis[1] = StickAxisFor(-y);
  }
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


// The cursor's move within one step decides: under 5 pixels the stick's aim
// holds, 5 or more hands the aim of every weapon back to the mouse.
TEST_F(PadAimTest, FivePixelsInOneStepTakeTheAimBack) {
  StartAndSettle();
  g_player->hasMiningLaser = true;
  struct Case {
    int pixels;
    bool mouseTakesBack;
  };
  const Case cases[] = {{4, false}, {5, true}, {6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pixels) + " pixels");
    Stick(0.0f, 0.5f);
    Step(5);
    Stick(0.0f, 0.0f);
    Step(2);
    ASSERT_TRUE(Blaster()->padAim);
    SetCursor(host.state().cursor.x + c.pixels, host.state().cursor.y);
    Step();
    EXPECT_EQ(Blaster()->padAim, !c.mouseTakesBack);
    EXPECT_EQ(Launcher()->padAim, !c.mouseTakesBack);
    EXPECT_EQ(Laser()->padAim, !c.mouseTakesBack);
  }
}

// A steered missile keeps following the stick's last direction until the
// cursor moves more than 5 pixels in one step (the weapons take the aim back
// at 5 already).
TEST_F(PadAimTest, MissileSteeringReturnsToTheMouseAboveFivePixels) {
  StartAndSettle();
  struct Case {
    bool missileSteering;
    float pixels;
    AimSource expected;
  };
  const Case cases[] = {
      {true, 4, AimSource::Hold},   {true, 5, AimSource::Hold},    {true, 6, AimSource::Cursor},
      {false, 4, AimSource::Hold},  {false, 5, AimSource::Cursor}, {false, 6, AimSource::Cursor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.missileSteering ? "missile steering, " : "weapons, ") +
                 std::to_string(c.pixels) + " pixels");
    bool padAim = true;
    Vector2 direction(7, 7);
    g_input->cursorDelta = Vector2(0.0f, c.pixels);
    EXPECT_EQ(ReadAimSource(padAim, direction, c.missileSteering), c.expected);
    EXPECT_EQ(padAim, c.expected == AimSource::Hold);
    EXPECT_EQ(direction, Vector2(7, 7)) << "no stick direction without the stick";
  }
  // The stick past 0.2 always wins and hands over its direction.
  Stick(0.0f, -0.5f);
  Step();
  bool padAim = false;
  Vector2 direction;
  g_input->cursorDelta = Vector2(50.0f, 0.0f);
  EXPECT_EQ(ReadAimSource(padAim, direction, true), AimSource::Stick);
  EXPECT_TRUE(padAim);
  EXPECT_NEAR(direction.y, -1.0f, 1e-3f);
}


// The controller's buttons as the game binds them: start (7) leaves the title
// screen and then toggles the pause, the left shoulder (4) fires a missile,
// the right shoulder (5) the mining laser.
TEST_F(PadAimTest, ControllerButtonsStartPauseAndFire) {
  const auto tap = [this](int button) {
    pad.button[button] = 0x80;
    Step();
    pad.button[button] = 0;
  };
  Step(3);
  ASSERT_TRUE(control->IsTitleScreen());
  tap(7);
  EXPECT_FALSE(control->IsTitleScreen());
  ASSERT_NE(g_player, nullptr);
  Step(60);
  ASSERT_TRUE(g_player->IsCarBuilt());
  EXPECT_FALSE(control->paused) << "leaving the title is not a pause";

  g_player->missiles = g_player->maxMissiles = 3;
  g_player->hasMiningLaser = true;
  int mark = Mark();
  tap(4);
  Step(2);
  EXPECT_EQ(MadeSince<PlayerMissileProjectile>(mark).size(), 1u);
  EXPECT_EQ(g_player->missiles, 2);
  EXPECT_TRUE(MadeSince<DigGunProjectile>(mark).empty());

  mark = Mark();
  pad.button[5] = 0x80;
  Step(5);
  pad.button[5] = 0;
  EXPECT_FALSE(MadeSince<DigGunProjectile>(mark).empty());
  EXPECT_TRUE(MadeSince<PlayerMissileProjectile>(mark).empty());
  Step(30);

  tap(7);
  EXPECT_TRUE(control->paused);
  Step(3);
  tap(7);
  EXPECT_FALSE(control->paused);
}


// A missile steered by the stick keeps its heading after the stick is let go
// while the cursor moves 5 pixels a step, and turns to the cursor at 6.
TEST_F(PadAimTest, SteeredMissileTurnsToTheCursorOnlyAboveFivePixelsAStep) {
  StartAndSettle();
  g_player->missiles = g_player->maxMissiles = 5;
  struct Case {
    int pixels;
    bool turnsToTheCursor;
  };
  const Case cases[] = {{5, false}, {6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pixels) + " pixels a step");
    Release(kActionMissile);
    Stick(0.0f, 0.0f);
    // The last case's missile would still fly up the new one's path.
    for (PlayerMissileProjectile* old : MadeSince<PlayerMissileProjectile>(0)) old->Destroy();
    Step(40);
    // The stick takes the aim first: the last case's cursor moves may have
    // given it to the mouse.
    Stick(0.0f, 0.5f);
    Step(10);
    const int mark = Mark();
    Hold(kActionMissile);
    Stick(0.0f, 0.5f);  // steer straight up
    Step(20);
    const auto made = MadeSince<PlayerMissileProjectile>(mark);
    ASSERT_EQ(made.size(), 1u);
    PlayerMissileProjectile* m = made[0];
    ASSERT_NEAR(m->GetXFormWorld().angle, TarvikMath::HALF_PI, 0.1f);
    // The cursor far to the lower right, placed while the stick still steers.
    PointCursorAt(m->GetXFormWorld().GetPosition() + Vector2(300, -150));
    Step();
    Stick(0.0f, 0.0f);
    for (int i = 0; i < 12; ++i) {
      SetCursor(host.state().cursor.x + c.pixels, host.state().cursor.y);
      Step();
    }
    const float heading = m->GetXFormWorld().angle;
    if (c.turnsToTheCursor) {
      EXPECT_LT(heading, TarvikMath::HALF_PI - 0.5f);
    } else {
      EXPECT_NEAR(heading, TarvikMath::HALF_PI, 0.1f);
    }
  }
}


// The analog pad fires and jumps too: the right stick pushed past 0.9 fires
// the blaster, the right trigger past 0.2 a missile, any left trigger jumps.
TEST_F(PadAimTest, StickAndTriggersFireAndJump) {
  StartAndSettle();
  g_player->missiles = g_player->maxMissiles = 5;
  struct Case {
    const char* name;
    float stick, left, right;
    bool blaster, missile, jump;
  };
  const Case cases[] = {
      {"right stick at 0.85 only aims", 0.85f, 0, 0, false, false, false},
      {"right stick at 0.95 fires the blaster", 0.95f, 0, 0, true, false, false},
      {"right trigger at 0.15: nothing", 0, 0, 0.15f, false, false, false},
      {"right trigger at 0.3: a missile, not the blaster", 0.95f, 0, 0.3f, false, true, false},
      {"a light left trigger jumps", 0, 0.05f, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stick(0.0f, 0.0f);
    Triggers(0.0f, 0.0f);
    Step(90);  // the blaster cools, the launcher reloads, the car lands
    const int mark = Mark();
    const int jumps = PlayCount(sound_ids::kJump);
    Stick(c.stick, 0.0f);
    Triggers(c.left, c.right);
    Step(3);
    EXPECT_EQ(!MadeSince<PlayerBlasterProjectile>(mark).empty(), c.blaster);
    EXPECT_EQ(!MadeSince<PlayerMissileProjectile>(mark).empty(), c.missile);
    EXPECT_EQ(PlayCount(sound_ids::kJump) > jumps, c.jump);
  }
}

// On a digital pad the stick pushed up jumps and only the missile binding
// (the left shoulder) fires a missile: the right shoulder, standing in for
// the right trigger, does not.
TEST_F(DigitalPadTest, StickUpJumpsAndOnlyTheBindingFiresAMissile) {
  StartAndSettle();
  ASSERT_TRUE(g_input->IsDigitalGamepad());
  g_player->missiles = g_player->maxMissiles = 5;
  struct Case {
    const char* name;
    float stickY;
    int button;
    bool missile, jump;
  };
  const Case cases[] = {
      {"stick up at 0.6 jumps", 0.6f, -1, false, true},
      {"stick up at 0.4 does not", 0.4f, -1, false, false},
      {"left shoulder: a missile, no jump", 0, 4, true, false},
      {"right shoulder: no missile", 0, 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeftStick(0.0f, 0.0f);
    Step(90);
    const int mark = Mark();
    const int jumps = PlayCount(sound_ids::kJump);
    LeftStick(0.0f, c.stickY);
    if (c.button >= 0) pad.button[c.button] = 0x80;
    Step(3);
    if (c.button >= 0) pad.button[c.button] = 0;
    EXPECT_EQ(!MadeSince<PlayerMissileProjectile>(mark).empty(), c.missile);
    EXPECT_EQ(PlayCount(sound_ids::kJump) > jumps, c.jump);
  }
}


// The headlight follows the aim: the blaster's angle while the stick aims,
// the cursor again as soon as the cursor moves at all (a 1-pixel move, which
// leaves the weapons on the stick).
TEST_F(PadAimTest, HeadlightFollowsTheStickUntilTheCursorMoves) {
  StartAndSettle();
  ASSERT_NE(g_player->headlight, nullptr);
  PointCursorAt(CarPosition() + Vector2(150, -40));
  Step(2);
  Stick(0.0f, 0.5f);
  Step(30);
  const float gun = Blaster()->GetXFormLocal().angle;
  EXPECT_NEAR(TarvikMath::CapAngle(g_player->headlight->GetXFormLocal().angle - gun), 0.0f, 1e-4f);
  EXPECT_NEAR(TarvikMath::CapAngle(gun + g_player->GetXFormWorld().angle - TarvikMath::HALF_PI), 0.0f, 0.05f);

  Stick(0.0f, 0.0f);
  Step(2);
  SetCursor(host.state().cursor.x + 1, host.state().cursor.y);
  Step();
  EXPECT_TRUE(Blaster()->padAim) << "1 pixel leaves the weapons on the stick";
  const Vector2 toCursor = g_input->GetMouseWorldPosition() - g_player->GetXFormWorld().GetPosition();
  const float want = Vector2::GetAngle(toCursor) - g_player->GetXFormWorld().angle;
  EXPECT_NEAR(TarvikMath::CapAngle(g_player->headlight->GetXFormLocal().angle - want), 0.0f, 1e-3f);
}

}  // namespace
