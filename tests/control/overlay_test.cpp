// What the control draws over the scene: the aim cursor (when it shows, where
// its lines and circles go) and the game's lines of the debug text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/control/application.h"
#include "engine/core/game_camera.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_input.h"
#include "engine/core/game_timer.h"
#include "engine/core/text_helper.h"
#include "engine/render/game_render.h"
#include "game/control/game_control.h"
#include "tests/control/working_folder.h"
#include "tests/support/fake_host.h"
#include "tests/support/game_control_access.h"
#include "tests/support/recording_backend.h"
#include "tests/support/stick_pad.h"

namespace {

// The pad's dead zone is 0 in these tests, so a stick value is its length.
constexpr uint32_t kCircleTexel = 0x11223344u;  // marks the circle texture's draws

class AimCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device.SetAbortOnMisuse(false);
    render = std::make_unique<GameRender>(&device, [](const Vector2&, float) { return true; });
    render->InitDeviceObjects();
    // One draw per sprite, so that each circle's matrix can be read.
    render->batchQuads = false;
    const unsigned char px[4] = {0x11, 0x22, 0x33, 0x44};
    render->diffuseTextures[2].texture = device.CreateTexture(1, 1, px);
    render->diffuseTextures[2].name = "circle";
    g_render = render.get();

    saved = {g_mouseAlpha, g_mouseSize, g_mouseLinesSize, g_gamepadDeadzone};
    g_gamepadDeadzone = 0.0f;
    GameControlBase::frameInterpolation = 1.0f;
    GameInput::SetPadSourceFactory([this] { return std::make_unique<StickPad>(&pad); });
    g_input = new GameInput();

    control = std::make_unique<GameControl>();
    g_gameControl = control.get();
    ControlState(*control).titleMode = false;
    camera = new GameCamera(XForm2(100.0f, 50.0f, 0.0f), 50, 175, 1, 1000);  // the object group owns it
    g_camera = camera;
    host.state().cursor = {640, 360};
    g_input->Update();  // first update: no movement
  }
  void TearDown() override {
    g_camera = nullptr;
    g_gameControl = nullptr;
    control.reset();  // deletes the camera with every other object
    delete g_input;
    g_input = nullptr;
    GameInput::SetPadSourceFactory({});
    g_render = nullptr;
    render.reset();
    g_mouseAlpha = saved.alpha;
    g_mouseSize = saved.size;
    g_mouseLinesSize = saved.lines;
    g_gamepadDeadzone = saved.deadzone;
  }

  // One step of input with the cursor at (x, y) and the right stick at
  // (rx, 0), then one frame's overlays.
  void Frame(int x, int y, float rx = 0.0f) {
    host.state().cursor = {x, y};
    pad.axis[3] = StickAxisFor(rx);
    pad.axis[4] = StickAxisFor(0.0f);
    g_input->Update();
    rec->ClearRecords();
    control->RenderPost();
  }

  bool IsCircle(const RecordingBackend::DrawRecord& d) const {
    const RecordingBackend::TextureInfo* t = rec->Texture(d.state.textures[0]);
    return t && t->rgba.size() == 4 &&
           (uint32_t(t->rgba[0]) << 24 | uint32_t(t->rgba[1]) << 16 | uint32_t(t->rgba[2]) << 8 | t->rgba[3]) ==
               kCircleTexel;
  }
  std::vector<const RecordingBackend::DrawRecord*> Circles() const {
    std::vector<const RecordingBackend::DrawRecord*> out;
    for (const auto& d : rec->draws)
      if (IsCircle(d)) out.push_back(&d);
    return out;
  }
  const RecordingBackend::DrawRecord* Lines() const {
    for (const auto& d : rec->draws)
      if (d.state.fvf == gfx::kFvfColorVertex && d.state.type == gfx::PrimitiveType::LineStrip) return &d;
    return nullptr;
  }
  bool Drawn() const { return !Circles().empty() || Lines() != nullptr; }

  struct Saved {
    float alpha, size, lines, deadzone;
  } saved{};
  platform::FakeHost host;
  WorkingFolder folder;
  platform::PadState pad;
  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 1280, 720};
  std::unique_ptr<GameRender> render;
  std::unique_ptr<GameControl> control;
  GameCamera* camera = nullptr;
};

TEST_F(AimCursorTest, HiddenUntilTheMouseMovesAndWhileTheRightStickAims) {
  Frame(640, 360);
  EXPECT_FALSE(Drawn()) << "shown before any mouse movement";
  Frame(650, 360);
  EXPECT_TRUE(Drawn()) << "a mouse movement shows it";
  Frame(650, 360);
  EXPECT_TRUE(Drawn()) << "stays after the mouse stops";
  Frame(650, 360, 0.15f);
  EXPECT_TRUE(Drawn()) << "a stick within 0.2 leaves it";
  Frame(650, 360, 0.3f);
  EXPECT_FALSE(Drawn()) << "a stick beyond 0.2 hides it";
  Frame(650, 360, 0.0f);
  EXPECT_FALSE(Drawn()) << "stays hidden when the stick is released";
  Frame(660, 360, 0.0f);
  EXPECT_TRUE(Drawn()) << "the next mouse movement brings it back";
}

// A slow frame runs several steps: the move happens in one of them and the
// last one, still, leaves a delta of 0 for the frame to read.
TEST_F(AimCursorTest, AMoveInAnEarlierStepOfTheFrameShowsIt) {
  Frame(640, 360);
  ASSERT_FALSE(Drawn());
  host.state().cursor = {700, 300};
  g_input->Update();  // the step with the move
  g_input->Update();  // a second step of the same frame, cursor still
  ASSERT_EQ(g_input->cursorDelta.Length(), 0.0f);
  rec->ClearRecords();
  control->RenderPost();
  EXPECT_TRUE(Drawn()) << "the move of the frame's first step was lost";
}

TEST_F(AimCursorTest, NotDrawnInTheEditorOnTheTitleScreenOrWhilePaused) {
  struct Case {
    const char* name;
    int mode;
    bool title;
    bool paused;
  };
  const Case cases[] = {{"editor", GameMode_Editor, false, false},
                        {"title screen", GameMode_Play, true, false},
                        {"paused", GameMode_Play, false, true}};
  for (const Case& c : cases) {
    control->mode = c.mode;
    ControlState(*control).titleMode = c.title;
    control->paused = c.paused;
    Frame(700, 300);
    EXPECT_FALSE(Drawn()) << c.name;
  }
  control->mode = GameMode_Play;
  ControlState(*control).titleMode = false;
  control->paused = false;
  Frame(710, 300);
  EXPECT_TRUE(Drawn());
}

// At zoom 175 the cross lines reach 70 units; each line is four strip
// vertices fading from the centre, with zero-colour breaks at both ends.
TEST_F(AimCursorTest, CrossLinesAndCirclesAroundTheCursor) {
  Frame(650, 360);
  Frame(640, 360);
  Frame(640, 360);  // at rest at the screen centre: the cursor sits on the camera
  const RecordingBackend::DrawRecord* lines = Lines();
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->VertexCount(), 16);
  const uint32_t inner = Color::ToDeviceColor(Color(1, 1, 1, 0.15f));
  const uint32_t outer = Color::ToDeviceColor(Color(1, 1, 1, 0.0f));
  const float ends[4][2] = {{100, 120}, {100, -20}, {170, 50}, {30, 50}};
  for (int line = 0; line < 4; ++line) {
    const gfx::ColorVertex* v = &lines->ColorVertexAt(line * 4);
    EXPECT_EQ(v[0].color, 0u);
    EXPECT_EQ(v[1].color, inner);
    EXPECT_EQ(v[2].color, outer);
    EXPECT_EQ(v[3].color, 0u);
    for (int k : {0, 1}) {
      EXPECT_NEAR(v[k].x, 100.0f, 1e-3f) << line;
      EXPECT_NEAR(v[k].y, 50.0f, 1e-3f) << line;
    }
    for (int k : {2, 3}) {
      EXPECT_NEAR(v[k].x, ends[line][0], 1e-3f) << line;
      EXPECT_NEAR(v[k].y, ends[line][1], 1e-3f) << line;
    }
  }
  const auto circles = Circles();
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_FLOAT_EQ(circles[0]->state.world.m[0][0], 3.0f);
  EXPECT_FLOAT_EQ(circles[1]->state.world.m[0][0], 1.5f);
  EXPECT_FLOAT_EQ(circles[0]->state.world.m[3][0], 100.0f);
  EXPECT_FLOAT_EQ(circles[0]->state.world.m[3][1], 50.0f);
  EXPECT_FLOAT_EQ(circles[0]->state.material.diffuse.a, 0.15f);

  // Off centre: the view offset through the camera's projection. Halfway to
  // the right edge is a quarter of the visible width (175 x 16/9).
  camera->aspect = 16.0f / 9.0f;
  camera->PrepareForRender(camera->GetXFormWorld(), 175.0f);
  Frame(960, 360);
  Frame(960, 360);
  const auto moved = Circles();
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_NEAR(moved[0]->state.world.m[3][0], 100.0f + 175.0f * 16.0f / 9.0f / 4.0f, 1e-3f);
  EXPECT_NEAR(moved[0]->state.world.m[3][1], 50.0f, 1e-3f);
}

TEST_F(AimCursorTest, ConsoleVariablesShapeTheCursor) {
  g_mouseLinesSize = 0.0f;
  g_mouseSize = 2.0f;
  Frame(650, 360);
  EXPECT_EQ(Lines(), nullptr) << "no lines with mouseLinesSize 0";
  auto circles = Circles();
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_FLOAT_EQ(circles[0]->state.world.m[0][0], 6.0f);
  EXPECT_FLOAT_EQ(circles[1]->state.world.m[0][0], 3.0f);

  // Alpha 0: the circles are skipped by the render core, the line vertices
  // still go into the batch (all invisible).
  g_mouseLinesSize = 40.0f;
  g_mouseAlpha = 0.0f;
  Frame(660, 360);
  EXPECT_TRUE(Circles().empty());
  const RecordingBackend::DrawRecord* lines = Lines();
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->VertexCount(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(lines->ColorVertexAt(i).color >> 24, 0u) << i;
}

// Records the lines drawn through the text helper.
class LineFont : public TextFont {
 public:
  struct Line {
    std::string text;
    int y;
  };
  bool MeasureText(std::string_view text, int& width, int& height) override {
    width = static_cast<int>(text.size()) * 10;
    height = 24;
    return true;
  }
  bool DrawText(std::string_view text, int, int y, uint32_t) override {
    lines.push_back({std::string(text), y});
    return true;
  }
  void Begin() override { ++begins; }
  void End() override { ++ends; }
  std::vector<Line> lines;
  int begins = 0, ends = 0;
};

class DebugLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDebug = g_debugInfoEnable;
    text = std::make_unique<TextHelper>(&font);
    g_textHelper = text.get();
    control = std::make_unique<GameControl>();
    GameControlBase::frameInterpolation = 1.0f;
    GameTimer::timeSinceStep = 0.0f;
  }
  void TearDown() override {
    g_textHelper = nullptr;
    control.reset();
    g_debugInfoEnable = savedDebug;
    GameTimer::gameTime = 0;
  }
  std::vector<std::string> GameLines() const {
    // The game's lines start at the score line's separator.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < font.lines.size(); ++i) {
      if (font.lines[i].text.rfind("Score: ", 0) == 0) {
        for (std::size_t k = i - 1; k < font.lines.size(); ++k) out.push_back(font.lines[k].text);
        break;
      }
    }
    return out;
  }

  bool savedDebug = false;
  platform::FakeHost host;
  WorkingFolder folder;
  LineFont font;
  std::unique_ptr<TextHelper> text;
  std::unique_ptr<GameControl> control;
};

// Without a player, thrust and gear read 0 and the line count stays the same.
TEST_F(DebugLinesTest, GameLinesBelowTheEngineLinesWithoutAPlayer) {
  g_debugInfoEnable = true;
  control->timeScale = 0.5f;
  GameTimer::gameTime = 10000;
  ControlState(*control).runStartTime = 7500;
  control->RenderDebugText();
  const std::vector<std::string> expected = {
      "------------------------",        "Score: 0",     "Time Scale: 0.50", "Time: 2.50", "Interp: 1.00",
      "Thrust: 0.00",                    "Gear: 0.00",   "Left Stick:  0.00, 0.00, 0.00",
      "Right Stick: 0.00, 0.00, 0.00",
  };
  EXPECT_EQ(GameLines(), expected);
  // One line height below the engine's last line.
  const std::size_t first = font.lines.size() - expected.size();
  ASSERT_GT(first, 0u);
  EXPECT_EQ(font.lines[first].y, font.lines[first - 1].y + TextHelper::kLineHeight);
  EXPECT_EQ(font.begins, 2);
  EXPECT_EQ(font.ends, 2);
}

TEST_F(DebugLinesTest, UnsetRunClockReadsZeroAndNothingWithDebugInfoOff) {
  g_debugInfoEnable = true;
  control->RenderDebugText();
  const std::vector<std::string> lines = GameLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], "Time: 0.00");

  g_debugInfoEnable = false;
  font.lines.clear();
  font.begins = font.ends = 0;
  control->RenderDebugText();
  EXPECT_TRUE(font.lines.empty());
  EXPECT_EQ(font.begins, font.ends) << "every batch ends";
}

}  // namespace
