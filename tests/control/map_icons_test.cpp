// The map icons the control draws into the map texture, and the "%d" reading
// of door kinds they depend on.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/render/game_render.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "game/scan_int.h"
#include "tests/control/working_folder.h"
#include "tests/support/fake_host.h"
#include "tests/support/recording_backend.h"

namespace {

// Checks the integer reader that door kinds go through, then the icons GameControl draws for a
// small hand-built terrain. The fixture runs on a fake host and a recording backend: a test puts
// object stubs into terrain patches with Add, and Draw has the control render its icons and hands
// back a colour and a matrix for each recorded draw. The tests compare these with expected
// colours, sprite matrices and drawing order. The fixture works through shared state, g_render and
// the static grid of GameTerrain, so the order in SetUp and TearDown matters.
TEST(ScanInt, ReadsLikePercentD) {
  struct Case {
    const char* text;
    int expected;
  };
  // Leading whitespace and one sign are accepted and reading stops at the first character that is
  // no digit, so "12abc" gives 12 and "0x10" stops after its 0. A sign must touch its digits: "-
  // 1" gives 0. Values past the int range saturate, as 99999999999 does to INT_MAX.
  const Case cases[] = {
      {"1", 1},         {"2", 2},          {" 2", 2},        {"\t\n 7", 7},  {"+1", 1},
      {"-3", -3},       {"12abc", 12},     {"4 5", 4},       {"abc", 0},     {"", 0},
      {"+", 0},         {"-", 0},          {"- 1", 0},       {"0x10", 0},    {"007", 7},
      {"99999999999", INT_MAX},            {"-99999999999", INT_MIN},        {"-2147483648", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanInt(c.text), c.expected) << "'" << c.text << "'";
  // The second argument comes back when no number can be read; the cases above show that it is 0
  // when left out.
  EXPECT_EQ(ScanInt("x", -1), -1);
}

class MapIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device.SetAbortOnMisuse(false);
    render = std::make_unique<GameRender>(&device, [](const Vector2&, float) { return true; });
    render->InitDeviceObjects();
    g_render = render.get();
    control = std::make_unique<GameControl>();
    // A 2 x 2 grid of 4-tile patches keeps the fixture small; the control set
    // the game's grid, so replace it only for the terrain built here.
    GameTerrain::gridWidth = 2;
    GameTerrain::patchSize = 4;
    terrain = std::make_unique<GameTerrain>(Vector2(-40.0f, -40.0f), false);
    rec->ClearRecords();
  }
  // The terrain and the control go while g_render still points at a live renderer, and the pointer
  // is cleared before that renderer is deleted.
  void TearDown() override {
    terrain.reset();
    control.reset();
    g_render = nullptr;
    render.reset();
    // The grid sizes are static, so without this a later test in the same process would inherit
    // the 2 x 2 grid.
    GameTerrain::gridWidth = 32;
    GameTerrain::patchSize = 16;
  }

  // The patch is chosen by col and row alone; x and y do not select it. The returned reference is
  // to the stored copy, so a caller can still set angle and size, but should do so before the next
  // Add to the same patch, as a growing container may move its elements.
  GameObjectStub& Add(int col, int row, int type, float x, float y, const char* text = "") {
    GameObjectStub stub;
    stub.type = type;
    stub.x = x;
    stub.y = y;
    stub.SetText(text);
    GameTerrainPatch* patch = terrain->GetPatch(col, row);
    patch->stubs.push_back(stub);
    return patch->stubs.back();
  }

  struct Icon {
    gfx::ColorValue color;
    gfx::Mat4 world;
  };
  // Icons come in drawing order and are copies, so they outlive the next clearing of the records.
  // The records of the latest run stay in rec for tests that also look at textures.
  std::vector<Icon> Draw() {
    rec->ClearRecords();
    control->RenderMapIcons();
    std::vector<Icon> icons;
    for (const RecordingBackend::DrawRecord& d : rec->draws) icons.push_back({d.state.material.diffuse, d.state.world});
    return icons;
  }

  platform::FakeHost host;
  WorkingFolder folder;
  // The device owns the backend; this raw pointer only keeps the records within reach. Members are
  // built in declaration order, so rec must stay above device.
  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64};
  std::unique_ptr<GameRender> render;
  std::unique_ptr<GameControl> control;
  std::unique_ptr<GameTerrain> terrain;
};

void ExpectColor(const gfx::ColorValue& got, const Color& want, const std::string& what) {
  EXPECT_FLOAT_EQ(got.r, want.r) << what;
  EXPECT_FLOAT_EQ(got.g, want.g) << what;
  EXPECT_FLOAT_EQ(got.b, want.b) << what;
  EXPECT_FLOAT_EQ(got.a, want.a) << what;
}

void ExpectWorld(const gfx::Mat4& got, const gfx::Mat4& want, const std::string& what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-4f) << what << " [" << r << "][" << c << "]";
}

TEST_F(MapIconsTest, DoorColourFollowsTheKindReadFromItsText) {
  struct Case {
    const char* text;
    Color color;
  };
  const Color red(1, 0, 0, 1), white(1, 1, 1, 1), blue(0.5f, 0.5f, 1, 1);
  const Case cases[] = {{"1", red}, {"2", white}, {"abc", blue}, {"", blue}, {" 2", white},
                        {"+1", red}, {"0", blue}, {"3", blue}, {"1 0", red}};
  // The doors share one patch and one spot, so only list order tells them apart and icon i belongs
  // to case i.
  for (const Case& c : cases) Add(0, 0, 6, -30.0f, -30.0f, c.text);
  const std::vector<Icon> icons = Draw();
  ASSERT_EQ(icons.size(), std::size(cases));
  for (std::size_t i = 0; i < icons.size(); ++i) ExpectColor(icons[i].color, cases[i].color, cases[i].text);
}

// Doors are drawn at their own angle and size; save points and spawners at
// angle 0 and scale 20; everything untextured; other types draw nothing.
TEST_F(MapIconsTest, PlacementPerTypeAndNothingForOtherTypes) {
  GameObjectStub& door = Add(0, 0, 6, -25.0f, -35.0f, "1");
  door.angle = 0.5f;
  door.sx = 2.0f;
  door.sy = 7.5f;
  GameObjectStub& save = Add(0, 0, 20, -15.0f, -22.0f);
  // The stub's own angle 1 and size 3 differ from the 0 and 20 expected below, so using them for a
  // save point would fail the test.
  save.angle = 1.0f;
  save.sx = save.sy = 3.0f;
  Add(0, 0, 22, -5.0f, -8.0f);
  // These carry "1", a valid door kind, so only their type can keep them from being drawn.
  for (int type : {1, 5, 15, 25, 30, 34}) Add(0, 0, type, -20.0f, -20.0f, "1");

  const std::vector<Icon> icons = Draw();
  ASSERT_EQ(icons.size(), 3u);
  ExpectWorld(icons[0].world, GameRender::MakeSpriteMatrix(XForm2(-25.0f, -35.0f, 0.5f), Vector2(2.0f, 7.5f)), "door");
  ExpectWorld(icons[1].world, GameRender::MakeSpriteMatrix(XForm2(-15.0f, -22.0f, 0.0f), Vector2(20, 20)), "save");
  ExpectColor(icons[1].color, Color(1, 1, 0, 1), "save point");
  ExpectWorld(icons[2].world, GameRender::MakeSpriteMatrix(XForm2(-5.0f, -8.0f, 0.0f), Vector2(20, 20)), "spawner");
  ExpectColor(icons[2].color, Color(0.7f, 0, 1, 1), "spawner");
  // Untextured: the device binds its white texture in place of none.
  for (const RecordingBackend::DrawRecord& d : rec->draws) {
    const RecordingBackend::TextureInfo* t = rec->Texture(d.state.textures[0]);
    ASSERT_NE(t, nullptr);
    for (unsigned char c : t->rgba) EXPECT_EQ(c, 255);
  }
}

// Patches column by column (x outer, y inner), records in list order.
TEST_F(MapIconsTest, PatchesColumnByColumnRecordsInListOrder) {
  Add(1, 0, 20, 5.0f, -30.0f);   // third
  Add(0, 1, 22, -30.0f, 5.0f);   // second
  Add(0, 0, 6, -30.0f, -30.0f, "1");  // first
  Add(0, 0, 6, -20.0f, -30.0f, "2");  // first, second record
  Add(1, 1, 6, 5.0f, 5.0f, "x");      // last
  const std::vector<Icon> icons = Draw();
  ASSERT_EQ(icons.size(), 5u);
  // The patches come as (0,0), (0,1), (1,0), (1,1). Going row by row would swap the third and
  // fourth icon.
  const float expectedX[] = {-30.0f, -20.0f, -30.0f, 5.0f, 5.0f};
  const float expectedY[] = {-30.0f, -30.0f, 5.0f, -30.0f, 5.0f};
  for (int i = 0; i < 5; ++i) {
    // Row 3 of the world matrix holds the translation, which is the icon's position.
    EXPECT_FLOAT_EQ(icons[i].world.m[3][0], expectedX[i]) << i;
    EXPECT_FLOAT_EQ(icons[i].world.m[3][1], expectedY[i]) << i;
  }
  ExpectColor(icons[0].color, Color(1, 0, 0, 1), "first door");
  ExpectColor(icons[1].color, Color(1, 1, 1, 1), "second door");
  ExpectColor(icons[4].color, Color(0.5f, 0.5f, 1, 1), "last door");
}

}  // namespace
