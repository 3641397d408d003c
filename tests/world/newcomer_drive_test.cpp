// The world checker's newcomer's drives against the real game: from a new
// game with a drive key held, the view the checker takes at each step (the
// pull-back included) is the one the real camera shows, its test of a sign
// whole on screen is the camera's own test of the sign's corners, and its
// pace stays a little ahead of the real car.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_timer.h"
#include "engine/render/game_font.h"
#include "game/control/gui_texts.h"
#include "game/control/type_ids.h"
#include "game/level/text_objects.h"
#include "game/player/player.h"
#include "tests/support/booted_game.h"
#include "tests/support/player_actions.h"
#include "tools/worldgen/world_checker.h"
#include "tools/worldgen/world_generator.h"

namespace {

constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;
constexpr int kDriveStepsPerSecond = 58;
// The drive east from the start stops at the first wall's west face.
constexpr float kFirstWallFace = -280.0f;
// Backing up west, the car stops at the low wall's east face.
constexpr float kWestWallFace = -960.0f;
// East of the way down into the cave the ground is level up to the title
// hill's foot; the hill climbs one per tile to the title plateau.
constexpr float kTitleHillStartX = 1420.0f;
constexpr float kTitleHillFoot = 2000.0f;
constexpr float kTitleHillTop = 2310.0f;
constexpr float kDrivenCarHalf = 10.0f;
// The checker's view and the camera's agree to this many units.
constexpr float kViewAgreement = 0.5f;

// The signs of the built-in world that the picture shows, with their boxes.
std::vector<GameRect> SignBoxes() {
  static const WorldData world = GenerateBuiltinWorld();
  static const GameFont font;
  std::vector<GameRect> boxes;
  for (const WorldPatchData& p : world.patches)
    for (const GameObjectStub& s : p.stubs)
      if (s.type == type_ids::kTextDecal && s.text[0] != '#' && s.text[0] != '\0') boxes.push_back(SignInk(font, s));
  return boxes;
}

// A sign counts as on screen only whole: its box's corners strictly inside
// the view, as the camera tests a point.
TEST(WholeOnScreen, TheWholeBoxStrictlyInside) {
  const GameRect view{-100.0f, 0.0f, 100.0f, 100.0f};
  const struct {
    const char* name;
    GameRect box;
    bool whole;
  } rows[] = {
      {"inside", {-50, 40, 50, 60}, true},
      {"its centre inside, its left end out", {-130, 40, -30, 60}, false},
      {"its centre inside, its top out", {-50, 90, 50, 110}, false},
      {"its right end on the edge", {0, 40, 100, 60}, false},
      {"its bottom on the edge", {-50, 0, 50, 20}, false},
      {"wider than the view", {-120, 40, 120, 60}, false},
  };
  for (const auto& r : rows) EXPECT_EQ(WholeOnScreen(view, r.box), r.whole) << r.name;
}

// The checker's box of a sign is the one the game draws: the text as the
// decal decodes it, measured with the game's font at the decal's height.
TEST(SignInk, EverySignOfTheWorldAsTheGameDrawsIt) {
  const WorldData world = GenerateBuiltinWorld();
  const GameFont font;
  ASSERT_GT(font.lineHeight, 0.0f);
  int signs = 0;
  for (const WorldPatchData& p : world.patches)
    for (const GameObjectStub& s : p.stubs) {
      if (s.type != type_ids::kTextDecal) continue;
      DecalLook look;
      DecodeTextDecal(s, look);
      Vector2 lo, hi;
      font.MeasureCentredBlock(look.text, &lo, &hi);
      const float scale = 2.0f * look.height / font.lineHeight;
      const GameRect box = SignInk(font, s);
      SCOPED_TRACE(look.text);
      EXPECT_NEAR(box.minX, s.x + lo.x * scale, 1e-3f);
      EXPECT_NEAR(box.maxX, s.x + hi.x * scale, 1e-3f);
      EXPECT_NEAR(box.minY, s.y + lo.y * scale, 1e-3f);
      EXPECT_NEAR(box.maxY, s.y + hi.y * scale, 1e-3f);
      ++signs;
    }
  EXPECT_GT(signs, 10);
}

class NewcomerDrive : public BootedGame {
 protected:
  // A new game with the key held from the reset, the cursor resting on the
  // title's first button, where the click on New Game leaves it; the car at
  // the world's start, or at 'at'.
  void StartHolding(int key, int width = kWindowWidth, int height = kWindowHeight,
                    std::optional<Vector2> at = std::nullopt) {
    // The screen's size as the device reports it: the reset takes the
    // gameplay window's aspect from it, the camera its aspect.
    g_screenWidth = width;
    g_screenHeight = height;
    const gui::Place button = gui::TitleButton(0, width, height);
    SetCursor(button.x + button.w / 2, button.y + button.h / 2);
    cursor = Vector2(static_cast<float>(button.x + button.w / 2), static_cast<float>(button.y + button.h / 2));
    held.clear();
    Hold(key);
    if (at)
      LeaveTitleAt(*at);
    else
      LeaveTitle();
    ASSERT_NE(g_player, nullptr);
  }
  // One step as the program takes it: the fixed step, then the camera's
  // set-up for a frame drawn at the step's end (the view rectangle drawn).
  void FrameStep() {
    Step();
    const float lag = GameControlBase::frameInterpolation;
    GameControlBase::frameInterpolation = 0.0f;
    camera->PrepareForRenderInterpolated();
    GameControlBase::frameInterpolation = lag;
  }
  Vector2 Car() const { return g_player->GetPhysicsXForm().GetPosition(); }
  void TearDown() override {
    g_screenWidth = kWindowWidth;
    g_screenHeight = kWindowHeight;
    BootedGame::TearDown();
  }

  Vector2 cursor;
};

TEST_F(NewcomerDrive, TheCheckersViewIsTheCamerasAtEveryStepOfThePullBack) {
  const std::vector<GameRect> signs = SignBoxes();
  ASSERT_FALSE(signs.empty());
  const struct {
    const char* name;
    int width, height;
  } windows[] = {{"16:9", kWindowWidth, kWindowHeight}, {"16:10", 1152, kWindowHeight}};
  for (const auto& win : windows)
  for (const int key : {kActionBack, kActionForward}) {
    SCOPED_TRACE(std::string(win.name) + (key == kActionBack ? ", A held" : ", D held"));
    TearDown();
    SetUp();
    StartHolding(key, win.width, win.height);
    ResetView view(win.width, win.height, cursor);
    ASSERT_FLOAT_EQ(camera->gameplayAspect, static_cast<float>(win.width) / static_cast<float>(win.height));
    float worst = 0.0f;
    int cut = 0;  // steps with a sign's centre on screen and not its whole box
    for (int step = 1; step <= 8 * kDriveStepsPerSecond; ++step) {
      FrameStep();
      const GameRect shown = view.Step(Car());
      const Vector2 c = camera->GetXFormWorld().GetPosition();
      const GameRect& r = camera->GetViewRect();
      worst = std::max({worst, std::fabs(shown.minX - (c.x + r.minX)), std::fabs(shown.maxX - (c.x + r.maxX)),
                        std::fabs(shown.minY - (c.y + r.minY)), std::fabs(shown.maxY - (c.y + r.maxY))});
      for (const GameRect& b : signs) {
        // Clear of the edges by more than the views differ.
        const float margin = std::min({std::fabs(b.minX - shown.minX), std::fabs(b.maxX - shown.maxX),
                                       std::fabs(b.minY - shown.minY), std::fabs(b.maxY - shown.maxY),
                                       std::fabs(b.minX - shown.maxX), std::fabs(b.maxX - shown.minX),
                                       std::fabs(b.minY - shown.maxY), std::fabs(b.maxY - shown.minY)});
        if (margin < kViewAgreement) continue;
        const bool whole = camera->IsOnScreen(Vector2(b.minX, b.minY), 0.0f) &&
                           camera->IsOnScreen(Vector2(b.maxX, b.maxY), 0.0f);
        ASSERT_EQ(WholeOnScreen(shown, b), whole) << "step " << step << ", the sign at " << b.minX << ", " << b.minY;
        const Vector2 centre(0.5f * (b.minX + b.maxX), 0.5f * (b.minY + b.maxY));
        cut += camera->IsOnScreen(centre, 0.0f) && !whole;
      }
    }
    // The cursor's world place lags a frame in the game (it goes through the
    // last frame's projection): the aim, and with it the focus, drift by a
    // fraction of a unit.
    EXPECT_LT(worst, kViewAgreement) << "the checker's view strays from the camera's";
    EXPECT_GT(cut, 0) << "no sign came into view by its centre before it was whole";
  }
}

// Ahead of the real car all the way, up the title hill too (the checked car
// takes a climb at its pace along the floor, the real one slows on it), and
// on the level ground only a little ahead.
TEST_F(NewcomerDrive, TheCheckedPaceStaysALittleAheadOfTheRealCar) {
  const struct {
    const char* name;
    int key;
    std::optional<Vector2> start;  // none: the world's start
    float level, until;  // the car's front: on level ground short of 'level', judged short of 'until'
    float levelSeconds;  // judged on the level ground at least this long
  } drives[] = {
      {"east to the first wall", kActionForward, std::nullopt, kFirstWallFace - 5.0f, kFirstWallFace - 5.0f, 3.0f},
      // The wall is 60 on: a second of backing up from rest.
      {"backing up west to the low wall", kActionBack, std::nullopt, kWestWallFace + 5.0f, kWestWallFace + 5.0f, 0.9f},
      {"east up the title hill", kActionForward, Vector2(kTitleHillStartX, 2099.0f), kTitleHillFoot, kTitleHillTop, 3.0f}};
  for (const auto& d : drives) {
    SCOPED_TRACE(d.name);
    TearDown();
    SetUp();
    StartHolding(d.key, kWindowWidth, kWindowHeight, d.start);
    const float x0 = Car().x, ahead = d.key == kActionForward ? 1.0f : -1.0f;
    int level = 0;
    for (int step = 1; step <= 10 * kDriveStepsPerSecond; ++step) {
      Step();
      const float front = ahead * (Car().x + ahead * kDrivenCarHalf);
      if (front >= ahead * d.until) break;
      const float real = std::fabs(Car().x - x0);
      const float checked = CheckedDriveDistance(static_cast<float>(step) * kFixedStep);
      ASSERT_GE(checked, real - 0.5f) << "behind the real car " << step * kFixedStep << " s into the drive";
      if (front >= ahead * d.level) continue;
      ASSERT_LE(checked, 1.1f * real + 20.0f) << "far ahead of the real car " << step * kFixedStep << " s into the drive";
      ++level;
    }
    EXPECT_GT(level, d.levelSeconds * kDriveStepsPerSecond);
  }
}

}  // namespace
