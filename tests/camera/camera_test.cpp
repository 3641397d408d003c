// Camera: projection and view values, on-screen tests, zoom limits, following
// and the letterbox bars.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/control/application.h"
#include "engine/core/game_camera.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"

namespace {

class Marker : public GameObject {
 public:
  explicit Marker(const XForm2& xf) : GameObject(xf) {}
};

class TestControl : public GameControlBase {
 public:
  GameObject* GetPlayer() override { return player; }
  GameObject* player = nullptr;
};

struct CameraTest : ::testing::Test {
  TestControl* control = nullptr;
  GameCamera* camera = nullptr;

  void SetUp() override {
    savedWidth = g_screenWidth;
    savedHeight = g_screenHeight;
    g_screenWidth = 1280;
    g_screenHeight = 720;
    g_debugInfoEnable = false;
    g_isCircularPlanet = false;
    control = new TestControl();
    g_gameControl = control;
    GameControlBase::frameInterpolation = 1.0f;
    camera = new GameCamera(XForm2(0, 0, 0), 50, 150, 1, 1000);
  }
  void TearDown() override {
    g_gameControl = nullptr;
    delete control;  // deletes every object, the camera included
    g_screenWidth = savedWidth;
    g_screenHeight = savedHeight;
    g_lockCamera = false;
    g_clampRenderingToGameWindow = false;
    g_isCircularPlanet = false;
    GameControlBase::frameInterpolation = 1.0f;
  }
  void Step() {
    camera->UpdateTransforms();
    camera->UpdateZoom();
  }

  int savedWidth = 0;
  int savedHeight = 0;
};

TEST_F(CameraTest, ProjectionAndViewAreTheOrthographicSetUp) {
  camera->aspect = 16.0f / 9.0f;
  camera->PrepareForRender(XForm2(30.0f, -20.0f, 0.0f), 90.0f);
  const gfx::Mat4& p = camera->GetProjection();
  EXPECT_FLOAT_EQ(p.m[0][0], 2.0f / (90.0f * 16.0f / 9.0f));
  EXPECT_FLOAT_EQ(p.m[1][1], 2.0f / 90.0f);
  EXPECT_FLOAT_EQ(p.m[2][2], 1.0f / 999.0f);
  EXPECT_FLOAT_EQ(p.m[3][2], -1.0f / 999.0f);
  const gfx::Mat4& v = camera->GetView();
  EXPECT_FLOAT_EQ(v.m[3][0], -30.0f);
  EXPECT_FLOAT_EQ(v.m[3][1], 20.0f);
  EXPECT_FLOAT_EQ(v.m[3][2], 10.0f);
  // The view rectangle follows the zoom used for rendering.
  EXPECT_FLOAT_EQ(camera->GetViewRect().maxY, 45.0f);
  EXPECT_FLOAT_EQ(camera->GetViewRect().maxX, 80.0f);
}

TEST_F(CameraTest, ClientPixelsMapBackThroughTheRotatedView) {
  camera->aspect = 2.0f;
  const float angle = std::numbers::pi_v<float> / 2.0f;
  camera->PrepareForRender(XForm2(100.0f, 50.0f, angle), 10.0f);
  // The screen centre is the camera position; the right edge lies half the
  // visible width along the camera's x axis, which points up when turned 90.
  const Vector2 centre = camera->ClientToWorld(100.0f, 50.0f, 200, 100);
  EXPECT_NEAR(centre.x, 100.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 50.0f, 1e-3f);
  const Vector2 right = camera->ClientToWorld(200.0f, 50.0f, 200, 100);
  EXPECT_NEAR(right.x, 100.0f, 1e-3f);
  EXPECT_NEAR(right.y, 60.0f, 1e-3f);
  // And the same point through view x projection lands on NDC x = 1.
  const gfx::Vec4 clip = gfx::TransformPoint(camera->GetView() * camera->GetProjection(), right.x, right.y, 0.0f);
  EXPECT_NEAR(clip.x / clip.w, 1.0f, 1e-4f);
  EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-4f);
}

TEST_F(CameraTest, OnScreenTestsAreStrictAtTheEdges) {
  camera->SetXFormLocal(XForm2(10.0f, 0.0f, 0.0f));
  Step();  // aspect 16:9, zoom 150: view x in (-133.3, 133.3), y in (-75, 75)
  struct Case {
    Vector2 point;
    float radius;
    bool visible;
  } cases[] = {
      {{10.0f, 0.0f}, 0.0f, true},
      {{10.0f, 75.0f}, 0.0f, false},   // on the top edge: not inside
      {{10.0f, 80.0f}, 5.0f, false},   // circle touches the edge at one point
      {{10.0f, 80.0f}, 5.01f, true},
      {{10.0f, -80.0f}, 5.0f, false},
      {{-130.0f, 0.0f}, 8.0f, true},  // camera space -140, edge at -133.3
      {{-130.0f, 0.0f}, 6.0f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(camera->IsOnScreen(c.point, c.radius), c.visible) << c.point.x << "," << c.point.y << " r" << c.radius;
  }
  // The test turns with the camera: at 90 degrees the long side is vertical.
  camera->SetXFormLocal(XForm2(0.0f, 0.0f, std::numbers::pi_v<float> / 2.0f));
  Step();
  EXPECT_TRUE(camera->IsOnScreen({0.0f, 120.0f}, 0.0f));
  EXPECT_FALSE(camera->IsOnScreen({120.0f, 0.0f}, 0.0f));
}

TEST_F(CameraTest, ClampToGameWindowCullsOutsideItWhenZoomedOut) {
  control->mode = GameMode_Editor;  // wide limits to zoom out past the maximum
  camera->zoom = 300.0f;
  Step();
  control->mode = GameMode_Play;
  camera->zoom = 300.0f;
  camera->UpdateViewRect(0.0f, false);
  EXPECT_TRUE(camera->IsOnScreen({0.0f, 100.0f}, 0.0f));
  EXPECT_FALSE(camera->IsInGameplayWindow({0.0f, 100.0f}, 0.0f));
  g_clampRenderingToGameWindow = true;
  camera->UpdateViewRect(0.0f, false);
  EXPECT_FALSE(camera->IsOnScreen({0.0f, 100.0f}, 0.0f));
  EXPECT_TRUE(camera->IsOnScreen({0.0f, 70.0f}, 0.0f));
}

TEST_F(CameraTest, ZoomLimitsInPlayAndEditorAndTheSnapBack) {
  const float notch = 240.0f;
  for (int i = 0; i < 200; ++i) {
    camera->stepWheel = notch;  // zoom in
    Step();
  }
  EXPECT_FLOAT_EQ(camera->zoom, 50.0f);
  for (int i = 0; i < 200; ++i) {
    camera->stepWheel = -notch;
    Step();
  }
  EXPECT_FLOAT_EQ(camera->zoom, 150.0f);

  control->mode = GameMode_Editor;
  for (int i = 0; i < 400; ++i) {
    camera->stepWheel = -notch;
    Step();
  }
  EXPECT_FLOAT_EQ(camera->zoom, 10000.0f);
  for (int i = 0; i < 400; ++i) {
    camera->stepWheel = notch;
    Step();
  }
  EXPECT_FLOAT_EQ(camera->zoom, 1.0f);
  camera->zoom = 5000.0f;

  control->mode = GameMode_Play;
  Step();
  EXPECT_FLOAT_EQ(camera->zoom, 150.0f);
  EXPECT_FLOAT_EQ(camera->lastZoom, 5000.0f);
  // Culling covers both frames of the zoom change.
  EXPECT_FLOAT_EQ(camera->GetViewRect().maxY, 2500.0f);
}

TEST_F(CameraTest, OneWheelNotchScalesByAboutPointEightEight) {
  camera->zoom = 100.0f;
  camera->stepWheel = 240.0f;
  Step();
  EXPECT_NEAR(camera->zoom, 100.0f * std::exp(-240.0f * 0.03f / 58.0f), 1e-3f);
  EXPECT_FLOAT_EQ(camera->stepWheel, 0.0f);  // consumed
  EXPECT_NEAR(camera->GetInterpolatedZoom(), 100.0f, 1e-3f);  // f = 1: the previous step's zoom
  GameControlBase::frameInterpolation = 0.0f;
  EXPECT_NEAR(camera->GetInterpolatedZoom(), camera->zoom, 1e-5f);
}

TEST_F(CameraTest, FollowsThePlayerWithTheOffsetUnlessLocked) {
  Marker* player = new Marker(XForm2(40.0f, 25.0f, 0.0f));
  player->UpdateTransforms();
  control->player = player;
  camera->focusOffset = Vector2(0.0f, 5.0f);
  Step();
  EXPECT_EQ(camera->GetXFormWorld().GetPosition(), Vector2(40.0f, 30.0f));

  g_lockCamera = true;
  player->SetXFormLocal(XForm2(-100.0f, 0.0f, 0.0f));
  player->UpdateTransforms();
  Step();
  EXPECT_EQ(camera->GetXFormWorld().GetPosition(), Vector2(40.0f, 30.0f));
  EXPECT_FALSE(camera->IsOnScreen(player->GetPosWorld(), 1.0f));

  g_lockCamera = false;
  control->mode = GameMode_Editor;  // the editor moves the camera itself
  Step();
  EXPECT_EQ(camera->GetXFormWorld().GetPosition(), Vector2(40.0f, 30.0f));
}

TEST_F(CameraTest, RollsUpAwayFromThePlanetCentre) {
  g_isCircularPlanet = true;
  camera->SetXFormLocal(XForm2(100.0f, 0.0f, 0.0f));
  Step();
  EXPECT_NEAR(camera->GetXFormWorld().angle, -std::numbers::pi_v<float> / 2.0f, 1e-5f);
  // The angle lock was decided at construction (planet flag off then), so the
  // editor holds angle 0.
  control->mode = GameMode_Editor;
  Step();
  EXPECT_FLOAT_EQ(camera->GetXFormWorld().angle, 0.0f);
}

TEST_F(CameraTest, NarrowScreensShowMoreHeightBehindTheBars) {
  g_screenWidth = 1024;
  g_screenHeight = 768;
  camera->gameplayAspect = 1.6f;
  Step();
  camera->PrepareForRender(camera->GetXFormWorld(), 150.0f);
  // w = 1.6 / (4/3) = 1.2: projected height 180, view rectangle height 150.
  EXPECT_FLOAT_EQ(camera->GetProjection().m[1][1], 2.0f / 180.0f);
  EXPECT_FLOAT_EQ(camera->GetViewRect().maxY, 75.0f);
  EXPECT_FLOAT_EQ(camera->GetViewRect().maxX, 1.6f * 150.0f / 2.0f);
  control->mode = GameMode_Editor;  // no widening in the editor
  camera->PrepareForRender(camera->GetXFormWorld(), 150.0f);
  EXPECT_FLOAT_EQ(camera->GetProjection().m[1][1], 2.0f / 150.0f);
}

TEST(LetterboxBars, BarsPerScreenShape) {
  struct Case {
    int width, height;
    float gameplay;
    int count;
    ScreenBar first;
  } cases[] = {
      // 4:3 against 1.6: top and bottom, each (1 - 1.333/1.6) x H / 2 high.
      {1024, 768, 1.6f, 2, {{512.0f, 768.0f * (1.0f - (4.0f / 3.0f) / 1.6f) / 4.0f},
                            {512.0f, 768.0f * (1.0f - (4.0f / 3.0f) / 1.6f) / 4.0f}}},
      // 21:9 against 16:9: at the sides.
      {2520, 1080, 16.0f / 9.0f, 2, {{2520.0f * (1.0f - (16.0f / 9.0f) / (21.0f / 9.0f)) / 4.0f, 540.0f},
                                     {2520.0f * (1.0f - (16.0f / 9.0f) / (21.0f / 9.0f)) / 4.0f, 540.0f}}},
      {1280, 800, 1.6f, 0, {}},  // 16:10 kept at 1.6
      {1280, 720, 0.0f, 0, {}},  // no gameplay aspect
      {1280, 0, 1.6f, 0, {}},
  };
  for (const Case& c : cases) {
    ScreenBar bars[2];
    ASSERT_EQ(LetterboxBars(c.width, c.height, c.gameplay, bars), c.count) << c.width << "x" << c.height;
    if (c.count == 0) continue;
    EXPECT_NEAR(bars[0].centre.x, c.first.centre.x, 1e-2f);
    EXPECT_NEAR(bars[0].centre.y, c.first.centre.y, 1e-2f);
    EXPECT_NEAR(bars[0].halfSize.x, c.first.halfSize.x, 1e-2f);
    EXPECT_NEAR(bars[0].halfSize.y, c.first.halfSize.y, 1e-2f);
    // The second bar mirrors the first and the uncovered centre has the
    // gameplay aspect.
    const float W = static_cast<float>(c.width), H = static_cast<float>(c.height);
    EXPECT_NEAR(bars[0].centre.x + bars[1].centre.x, W, 1e-2f);
    EXPECT_NEAR(bars[0].centre.y + bars[1].centre.y, H, 1e-2f);
    const bool sides = bars[0].halfSize.y == H / 2;
    const float openW = sides ? W - 4.0f * bars[0].halfSize.x : W;
    const float openH = sides ? H : H - 4.0f * bars[0].halfSize.y;
    EXPECT_NEAR(openW / openH, c.gameplay, 1e-3f);
  }
}

}  // namespace
