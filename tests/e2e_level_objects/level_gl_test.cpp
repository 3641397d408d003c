// Level objects drawn through the real GL device and read back: the door's
// halves as they slide, a background box hiding a lit sprite, a circle
// wall's broken segment, grass stems at their roots, and the moon's disc
// where its orbit puts it. Needs a display (Xvfb with Mesa's software
// renderer is enough); without one every test skips, unless REQUIRE_GL=1
// makes that a failure.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/level/ambience.h"
#include "game/level/door.h"
#include "game/level/plant_maker.h"
#include "game/level/props.h"
#include "game/level/sky.h"
#include "tests/level_objects/level_fixture.h"
#include "tests/support/game_control_access.h"
#include "tests/support/gl_probe.h"
#include "tests/support/hidden_gl_render.h"

namespace {

// 256 x 256 pixels over 128 x 128 world units: 2 pixels a unit.
constexpr int kSize = 256;
constexpr float kView = 128.0f;
constexpr float kPixelsPerUnit = kSize / kView;
constexpr GlProbe kProbe{kSize, kView};

HiddenGlContext& Gl() {
  static HiddenGlContext gl({kSize, kSize});
  return gl;
}

class LevelGlTest : public LevelObjectsTest {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(Gl());
    LevelObjectsTest::SetUp();
    std::string why;
    gl = MakeHiddenGlRender(Gl(), kSize, kSize, &why, {.onScreen = EverythingOnScreen, .moveTerrainRender = true});
    ASSERT_TRUE(gl) << why;
    control->LoadTextures();
  }
  void TearDown() override {
    if (!gl) return;
    gl.reset();
    LevelObjectsTest::TearDown();
  }

  // Draws in the colour pass around centre over a clear colour; pixels top row first.
  std::vector<unsigned char> Draw(const Vector2& centre, const std::function<void()>& draw,
                                  uint32_t clear = 0xFF000000u) {
    return kProbe.Draw(*gl->device, centre, draw, clear);
  }
  // Pixels matching within a world rectangle (offsets from the view centre).
  static int Count(const std::vector<unsigned char>& px, Vector2 lo, Vector2 hi,
                   const std::function<bool(int, int, int)>& match) {
    return kProbe.Count(px, lo, hi, match);
  }
  static bool Blue(int r, int g, int b) { return b > 30 && b > r + 15; }
  static bool Lit(int r, int g, int b) { return r + g + b > 60; }

  std::unique_ptr<HiddenGlRender> gl;
};

TEST_F(LevelGlTest, DoorHalvesCoverTheClosedFractionOfTheBox) {
  // Door 10 x 80 at the origin: the band is 20 x 160 pixels.
  GameDoor* door = Spawn<GameDoor>(Stub(6, {0, 0}, {5, 40}, "0"));
  ASSERT_NE(door, nullptr);
  struct Case {
    const char* name;
    bool open;
    float secondsAgo;
    float covered;  // fraction of the band
  };
  const Case cases[] = {{"closed", false, 1.0f, 1.0f},
                        {"halfway open", true, 0.15f, 0.5f},
                        {"open", true, 1.0f, 0.0f}};
  const int band = static_cast<int>(10 * kPixelsPerUnit * 80 * kPixelsPerUnit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    door->isOpen = c.open;
    door->stateChangeTime = GameTimer::gameTime - static_cast<int>(c.secondsAgo * 1000);
    const auto px = Draw(Vector2(), [&] { door->Render(); });
    const int blue = Count(px, {-5, -40}, {5, 40}, Blue);
    EXPECT_NEAR(static_cast<float>(blue) / band, c.covered, 0.03f);
    EXPECT_EQ(Count(px, {-60, -60}, {-10, 60}, Blue), 0) << "nothing outside the box";
    if (c.covered > 0 && c.covered < 1) {
      // Halfway: the halves sit at the ends, the middle is open.
      EXPECT_EQ(Count(px, {-5, -15}, {5, 15}, Blue), 0);
      EXPECT_GT(Count(px, {-5, 25}, {5, 40}, Blue), 0);
    }
  }
}

TEST_F(LevelGlTest, BackgroundBoxHidesALitSpriteBehindIt) {
  GameBackground* box = Spawn<GameBackground>(Stub(18, {0, 0}, {20, 20}));
  ASSERT_NE(box, nullptr);
  const auto px = Draw(Vector2(), [&] {
    g_render->DrawQuad(XForm2(0, 0, 0), Vector2(40, 40), Color(1, 1, 1, 1), 0);
    box->Render();
  });
  EXPECT_EQ(Count(px, {-19, -19}, {19, 19}, Lit), 0) << "the box is opaque black";
  EXPECT_GT(Count(px, {-39, -39}, {-22, 39}, Lit), 0) << "the sprite around it shows";
}

// A broken segment draws nothing: the picture behind the wall shows there
// unchanged, while an intact segment lays its faint white over it.
TEST_F(LevelGlTest, BrokenCircleWallSegmentLeavesTheBackgroundShowing) {
  auto* wall = Spawn<GameCircleWall>(Stub(28, {0, 0}, {40, 1}, "0"));
  ASSERT_NE(wall, nullptr);
  ASSERT_EQ(wall->segmentCount, 16);
  wall->BreakSegment(wall->segments[4]);  // the top of the ring
  const uint32_t background = 0xFF000080u;  // dark blue
  const auto px = Draw(Vector2(), [&] { wall->Render(); }, background);
  auto pixel = [&](const Vector2& at) {
    const int x = static_cast<int>((at.x + kView / 2) * kPixelsPerUnit);
    const int y = static_cast<int>((kView / 2 - at.y) * kPixelsPerUnit);
    const unsigned char* p = &px[(static_cast<std::size_t>(y) * kSize + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const std::array<int, 3> broken = pixel(wall->segments[4].centre);
  const std::array<int, 3> intact = pixel(wall->segments[12].centre);  // the bottom
  const std::array<int, 3> inside = pixel(Vector2(0, 0));
  EXPECT_NEAR(broken[0], 0, 2);
  EXPECT_NEAR(broken[2], 128, 2);
  // Alpha 0.2 of white over (0, 0, 128): about (51, 51, 153).
  EXPECT_NEAR(intact[0], 51, 3);
  EXPECT_NEAR(intact[2], 153, 3);
  EXPECT_EQ(inside, (std::array<int, 3>{0, 0, 128})) << "the ring is hollow";
}

TEST_F(LevelGlTest, GrassStemsStandAtTheirRoots) {
  Floor();
  PlantMaker* maker = Spawn<PlantMaker>(Stub(13, {0, 5}, {10, 20}, "0", 1.5707963f));
  ASSERT_NE(maker, nullptr);
  ASSERT_GE(maker->plants.size(), 10u);
  const auto px = Draw(Vector2(), [&] { maker->Render(); });
  auto green = [](int r, int g, int b) { return g > 8 && g > r && g > b; };
  for (const Plant& p : maker->plants) {
    // Each stem rises from its root: green just above it.
    EXPECT_GT(Count(px, {p.x - 1.0f, 0.0f}, {p.x + 1.0f, 1.5f}, green), 0) << "root x " << p.x;
  }
  EXPECT_EQ(Count(px, {-60, -60}, {60, -1}, green), 0) << "nothing below the floor";
}

TEST_F(LevelGlTest, MoonDiscSitsWhereItsOrbitPutsIt) {
  SetView(Vector2(0, 2100));
  ControlState(*control).runStartTime = GameTimer::gameTime;
  auto* moon = new GameMoon();
  Step();
  const Vector2 u(moon->GetXFormLocal().x, moon->GetXFormLocal().y);
  // Relative to the camera: the disc at (140 u.x, 140 u.y - 60).
  const Vector2 disc(140 * u.x, 140 * u.y - 60);
  const Vector2 centre = Vector2(0, 2100) + disc;
  const auto px = Draw(centre, [&] { moon->Render(); });
  auto bright = [](int r, int g, int b) { return r + g + b > 450; };
  EXPECT_GT(Count(px, {-10, -10}, {10, 10}, bright), 200) << "the disc at its orbit point";
  EXPECT_EQ(Count(px, {-60, -60}, {-35, 60}, bright), 0) << "only the faint halo beyond the disc";
}

}  // namespace
