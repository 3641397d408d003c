// The Arial font drawing through the render core on a recording device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/builtin_resources.h"
#include "engine/core/game_message_window.h"
#include "engine/core/game_object.h"
#include "engine/core/game_physics.h"
#include "engine/core/object_group.h"
#include "engine/core/text_helper.h"
#include "engine/render/game_render.h"
#include "engine/render/overlay_font.h"
#include "platform/gfx/device.h"
#include "tests/control/working_folder.h"
#include "tests/support/recording_backend.h"

namespace {

// Draws text and bare physics shapes through a real GameRender and judges the result from what a
// recording backend captured. The fixture chains the backend, the device and the renderer, then
// publishes the last two through gfx::SetDevice and g_render, which the drawing code relies on.
// The text tests create a font, draw between TextHelper's Begin and End, and then read the
// recorded draws or the message window. The shape test instead reads the renderer's own triangle
// buffer. Teardown clears g_render before the renderer goes, and the renderer goes before the
// device is unset.
struct TextRenderTest : ::testing::Test {
  RecordingBackend* rec = new RecordingBackend;
  // The device takes ownership of the backend here; `rec` stays a borrowed pointer for reading
  // records and must not be deleted. The member order matters, because this initializer uses
  // `rec`.
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 640, 480};
  std::unique_ptr<GameRender> render;

  void SetUp() override {
    device.SetAbortOnMisuse(false);
    gfx::SetDevice(&device);
    render = std::make_unique<GameRender>(&device);
    render->InitDeviceObjects();
    g_render = render.get();
    // Drops anything recorded during set-up, so the tests can compare draws.size() with exact
    // counts.
    rec->ClearRecords();
  }
  void TearDown() override {
    g_render = nullptr;
    render.reset();
    gfx::SetDevice(nullptr);
  }
};

TEST_F(TextRenderTest, LinesDrawBlendedFromCachedTexturesAndRestoreState) {
  std::unique_ptr<TextFont> font = CreateArialFont();
  ASSERT_NE(font, nullptr);
  // Counted after the font exists, so the later difference covers only textures made for drawn
  // lines.
  const int texturesBefore = device.LiveCount(gfx::ResourceKind::Texture);
  // Blending starts off, so a blended draw proves that the helper turned it on, and the 0 read
  // after End proves that it put the old value back.
  device.SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
  TextHelper text(font.get());
  text.Begin();
  text.SetInsertionPos(10, 20);
  ASSERT_TRUE(text.DrawTextLine("Speed 12\xC2\xB0"));
  ASSERT_TRUE(text.DrawTextLine("Speed 12\xC2\xB0"));
  ASSERT_TRUE(text.DrawTextLine(""));  // nothing to draw, still a line
  text.End();
  // Each line moves the insertion point down by 24, the empty one included: 20 + 3 * 24 = 92.
  EXPECT_EQ(text.GetInsertionY(), 20 + 3 * 24);
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::AlphaBlendEnable), 0u);

  ASSERT_EQ(rec->draws.size(), 2u);
  EXPECT_TRUE(rec->draws[0].state.blendEnable);
  const RecordingBackend::TextureInfo* t = rec->Texture(rec->draws[0].state.textures[0]);
  ASSERT_NE(t, nullptr);
  // The line's inked part of its 24-pixel cell.
  EXPECT_LE(t->height, 24);
  EXPECT_GT(t->height, 12);
  EXPECT_GT(t->width, 40);
  // The same text reuses its texture.
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::Texture), texturesBefore + 1);
  // The font owns the cached line textures, so releasing it brings the count back. `text` still
  // holds the raw font pointer and must not draw after this.
  font.reset();
  EXPECT_EQ(device.LiveCount(gfx::ResourceKind::Texture), texturesBefore);
}

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the file is complete when the
  // function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Red lines added to the message window since `before`.
std::vector<std::string> RedLinesSince(std::size_t before) {
  std::vector<std::string> out;
  const auto& lines = GameMessageWindow::GetInstance().GetLines();
  for (std::size_t i = before; i < lines.size(); ++i) {
    if (lines[i].color.r == 1.0f && lines[i].color.g == 0.0f) out.push_back(lines[i].text);
  }
  return out;
}

// The font is part of the program: in an empty working folder (no font file
// anywhere the program looks) it still opens, measures and draws.
TEST_F(TextRenderTest, TheBuiltInFontDrawsInAnEmptyFolder) {
  WorkingFolder folder;
  // The message window is a singleton that may already hold lines from earlier tests, so only
  // lines past this count are examined.
  const std::size_t before = GameMessageWindow::GetInstance().GetLines().size();
  std::unique_ptr<TextFont> font = CreateArialFont();
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(RedLinesSince(before).empty());
  int w = 0, h = 0;
  ASSERT_TRUE(font->MeasureText("TARVIK ENGINE", w, h));
  EXPECT_EQ(h, 24);
  EXPECT_GT(w, 120);
  TextHelper text(font.get());
  text.Begin();
  text.SetInsertionPos(0, 0);
  EXPECT_TRUE(text.DrawTextLine("console"));
  text.End();
  EXPECT_EQ(rec->draws.size(), 1u);
}

// A local font that cannot be used is named in one red line, left as it is,
// and the built-in font is used instead.
TEST_F(TextRenderTest, AnUnusableLocalFontSaysSoAndTheBuiltInOneDraws) {
  const std::span<const unsigned char> builtin = FindBuiltinResource("LiberationSans-Regular.ttf");
  ASSERT_FALSE(builtin.empty());
  // The length is passed explicitly because font data can contain zero bytes, which would end a C
  // string early.
  const std::string real(reinterpret_cast<const char*>(builtin.data()), builtin.size());
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    const char* reason;  // null: the file is used without a word
  } cases[] = {
      {"an empty file", "LiberationSans-Regular.ttf", "", "not a TrueType or OpenType font"},
      {"text named .ttf, found in any case", "liberationsans-regular.TTF", "not a font\n",
       "not a TrueType or OpenType font"},
      {"a truncated font", "LiberationSans-Regular.ttf", real.substr(0, 2000), "not a TrueType or OpenType font"},
      {"a whole font is used", "LiberationSans-Regular.ttf", real, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingFolder folder;
    WriteAll(folder.path() / c.file, c.bytes);
    const std::size_t before = GameMessageWindow::GetInstance().GetLines().size();
    std::unique_ptr<TextFont> font = CreateArialFont();
    ASSERT_NE(font, nullptr);
    const std::vector<std::string> red = RedLinesSince(before);
    if (c.reason) {
      ASSERT_EQ(red.size(), 1u);
      // The message must spell the name as it is on disk, which the mixed-case file checks.
      EXPECT_NE(red[0].find(c.file), std::string::npos) << red[0];
      EXPECT_NE(red[0].find(c.reason), std::string::npos) << red[0];
    } else {
      EXPECT_TRUE(red.empty());
    }
    int w = 0, h = 0;
    EXPECT_TRUE(font->MeasureText("console", w, h));
    EXPECT_GT(w, 0);
    // Releasing the font first makes the byte comparison cover its whole life, not just its
    // creation.
    font.reset();
    EXPECT_EQ(ReadAll(folder.path() / c.file), c.bytes);
  }
}

class ShapeObject : public GameObject {
 public:
  // Render is not overridden, so the test below runs the drawing of GameObject itself.
  ShapeObject() : GameObject(XForm2()) {}
};

TEST_F(TextRenderTest, BaseRenderFillsSolidShapesBlackAndSensorsTranslucentRed) {
  GamePhysics physics;
  g_physics = &physics;
  auto* o = new ShapeObject();
  ASSERT_NE(o->CreatePhysicsBody(XForm2()), nullptr);
  ShapeDef solid;
  solid.SetAsBox(1, 1);
  ShapeDef sensor;
  sensor.SetAsBox(2, 2);
  sensor.isSensor = true;
  ASSERT_NE(o->AddPhysicsShape(solid), nullptr);
  ASSERT_NE(o->AddPhysicsShape(sensor), nullptr);
  // Emptied so that the scan sees only triangles queued by this one Render call.
  render->lineCount = render->triangleCount = 0;
  o->Render();
  bool black = false, red = false;
  for (int i = 0; i < render->triangleCount; ++i) {
    const uint32_t c = render->triangleVertices[i].color;
    // Both shapes share one triangle buffer in no assumed order, so each colour only has to turn
    // up once.
    black |= c == Color::ToDeviceColor(Color(0, 0, 0, 1));
    red |= c == Color::ToDeviceColor(Color(1, 0, 0, 0.25f));
  }
  EXPECT_TRUE(black);
  EXPECT_TRUE(red);
  render->lineCount = render->triangleCount = 0;
  // The object owns a physics body, so it is deleted while `physics` is still alive and g_physics
  // still points to it.
  g_objectGroup.DeleteAll();
  g_physics = nullptr;
}

}  // namespace
