// The control's device set-up on every device reset: textures and sounds
// registered again each time, one font alive, and the gameplay aspect.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/control/application.h"
#include "engine/core/game_camera.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_input.h"
#include "engine/core/game_message_window.h"
#include "engine/core/game_sound.h"
#include "engine/render/game_font.h"
#include "engine/render/game_render.h"
#include "game/control/game_control.h"
#include "tests/control/working_folder.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/fake_host.h"
#include "tests/support/recording_backend.h"

namespace {

TEST(GameplayAspect, ClampedToTheGameplayWindowAndKeptWithoutHeight) {
  struct Case {
    int width, height;
    float previous, expected;
  };
  const Case cases[] = {
      {1920, 1080, 0.0f, 1.7777778f}, {2560, 1080, 0.0f, 1.7777778f}, {1280, 720, 0.0f, 1.7777778f},
      {1280, 1024, 0.0f, 1.6f},       {800, 600, 0.0f, 1.6f},         {1680, 1050, 0.0f, 1.6f},
      {1700, 1000, 0.0f, 1.7f},       {1280, 0, 1.7f, 1.7f},          {0, 0, 1.6f, 1.6f},
  };
  for (const Case& c : cases) {
    // Exact: 1920 x 1080 must equal the upper bound, not merely be close.
    EXPECT_EQ(GameplayAspectFor(c.width, c.height, c.previous), c.expected) << c.width << " x " << c.height;
  }
}

class DeviceSetUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameControlBase::processState = {};
    savedWidth = g_screenWidth;
    savedHeight = g_screenHeight;
    g_input = new GameInput();
    control = std::make_unique<GameControl>();
    g_gameControl = control.get();
    camera = new GameCamera(XForm2(0, 0, 0), 50, 150, 1, 1000);  // owned by the object group
    g_camera = camera;
  }
  void TearDown() override {
    g_gameFont.reset();
    g_camera = nullptr;
    g_gameControl = nullptr;
    control.reset();
    delete g_sound;
    g_sound = nullptr;
    delete g_input;
    g_input = nullptr;
    g_render = nullptr;
    render.reset();
    gfx::SetDevice(nullptr);
    device.reset();
    GameControlBase::processState = {};
    g_screenWidth = savedWidth;
    g_screenHeight = savedHeight;
  }
  // A recording device with the render core, and a recording sound backend.
  void UseDevices() {
    rec = new RecordingBackend;
    device = std::make_unique<gfx::Device>(std::unique_ptr<gfx::DeviceBackend>(rec), 1280, 720);
    device->SetAbortOnMisuse(false);
    gfx::SetDevice(device.get());
    render = std::make_unique<GameRender>(device.get(), [](const Vector2&, float) { return true; });
    g_render = render.get();
    audio = new FakeAudioBackend;
    g_sound = new GameSound(std::unique_ptr<platform::AudioBackend>(audio));
  }
  // Handles of the registered textures' images.
  std::set<uint32_t> RegisteredImages() const {
    std::set<uint32_t> ids;
    for (const GameResourceEntry& e : kGameTextures) {
      const gfx::Texture t = render->GetTexture(e.id);
      EXPECT_TRUE(t) << e.name << " has no image";
      if (t) ids.insert(t.id);
    }
    return ids;
  }

  platform::FakeHost host;
  WorkingFolder folder;
  int savedWidth = 0, savedHeight = 0;
  RecordingBackend* rec = nullptr;
  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;
  FakeAudioBackend* audio = nullptr;
  std::unique_ptr<GameControl> control;
  GameCamera* camera = nullptr;
};

// Every set-up releases and registers the whole set again and replaces the
// font; the bindings are added only the first time.
TEST_F(DeviceSetUpTest, TwiceRegistersEverythingAgainWithOneFont) {
  UseDevices();
  const std::size_t firstMessage = GameMessageWindow::GetInstance().GetLines().size();

  control->InitDeviceObjects();
  EXPECT_EQ(RegisteredImages().size(), 121u);
  const int liveImages = device->LiveCount(gfx::ResourceKind::Texture);
  EXPECT_EQ(audio->sounds.size(), 21u);
  ASSERT_NE(g_gameFont, nullptr);
  EXPECT_EQ(g_gameFont->lineHeight, 168.0f) << "the built-in description was read";
  g_gameFont->lineHeight = -1.0f;  // marks the first font

  control->InitDeviceObjects();
  EXPECT_EQ(RegisteredImages().size(), 121u);
  EXPECT_EQ(device->LiveCount(gfx::ResourceKind::Texture), liveImages) << "the first set outlived the second set-up";
  EXPECT_EQ(audio->sounds.size(), 21u);
  EXPECT_EQ(audio->deletedSounds, 21);
  ASSERT_NE(g_gameFont, nullptr);
  // A freshly loaded font replaced the first (the unique owner deletes the
  // old one; a leak would show under the sanitizer build).
  EXPECT_EQ(g_gameFont->lineHeight, 168.0f);
  EXPECT_EQ(g_input->actions[48].codes, (std::vector<int>{0x53, 0x28}));
  EXPECT_EQ(g_input->actions[59].codes, (std::vector<int>{0x1B, 263, 0x09}));
  EXPECT_EQ(g_input->actions[60].codes, (std::vector<int>{0x20, 263}));
  EXPECT_EQ(g_input->actions[15].codes, (std::vector<int>{0x52}));

  const auto& lines = GameMessageWindow::GetInstance().GetLines();
  for (std::size_t i = firstMessage; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text.find("Could not find texture"), std::string::npos) << lines[i].text;
    EXPECT_EQ(lines[i].text.find("not found"), std::string::npos) << lines[i].text;
    EXPECT_EQ(lines[i].text.find("Count not find font data file"), std::string::npos) << lines[i].text;
  }

  control->ReleaseDeviceObjects();
  EXPECT_EQ(g_gameFont, nullptr);
}

// The camera's gameplay aspect follows the back buffer at each set-up; a
// minimised (0-height) drawable keeps the last value.
TEST_F(DeviceSetUpTest, GameplayAspectFollowsTheBackBuffer) {
  struct Step {
    int width, height;
    float expected;
  };
  const Step steps[] = {{1920, 1080, 1.7777778f}, {1280, 0, 1.7777778f}, {1280, 1024, 1.6f}, {0, 0, 1.6f}};
  for (const Step& s : steps) {
    g_screenWidth = s.width;
    g_screenHeight = s.height;
    control->InitDeviceObjects();
    EXPECT_EQ(camera->gameplayAspect, s.expected) << s.width << " x " << s.height;
  }
}

}  // namespace
