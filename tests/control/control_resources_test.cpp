// The game's texture and sound registrations against the built-in resources,
// and the key bindings the control installs once per program.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/builtin_resources.h"
#include "engine/core/console_variable.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_input.h"
#include "game/control/game_control.h"
#include "platform/window_message.h"
#include "tests/support/fake_host.h"

namespace {

std::string Lower(std::string_view text) { return ConsoleLowerName(text); }

bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct ManifestCase {
  const char* label;
  const GameResourceEntry* entries;
  int count;
  const char* extension;
};

class ManifestTest : public ::testing::TestWithParam<ManifestCase> {};

// Ids 1..count once each, names unique, every name embedded with its extension.
TEST_P(ManifestTest, EveryIdOnceEveryNameEmbedded) {
  const ManifestCase& c = GetParam();
  std::set<int> ids;
  std::set<std::string> names;
  for (int i = 0; i < c.count; ++i) {
    const GameResourceEntry& e = c.entries[i];
    EXPECT_TRUE(ids.insert(e.id).second) << "id " << e.id << " twice";
    EXPECT_TRUE(names.insert(Lower(e.name)).second) << e.name << " twice";
    EXPECT_GE(e.id, 1);
    EXPECT_LE(e.id, c.count);
    EXPECT_FALSE(FindBuiltinResource(std::string(e.name) + c.extension).empty()) << e.name << c.extension;
  }
  EXPECT_EQ(static_cast<int>(ids.size()), c.count);
}

INSTANTIATE_TEST_SUITE_P(Tables, ManifestTest,
                         ::testing::Values(ManifestCase{"textures", kGameTextures, 121, ".png"},
                                           ManifestCase{"sounds", kGameSounds, 21, ".wav"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ManifestFlags, OnlyTheHeartbeatPlaysUnpositioned) {
  for (const GameResourceEntry& e : kGameSounds) EXPECT_EQ(e.flags, e.id == 7 ? 0xA0u : 0u) << e.name;
  for (const GameResourceEntry& e : kGameTextures) EXPECT_EQ(e.flags, 0u) << e.name;
}

// The reverse direction: no embedded image or sound the game never registers,
// apart from the emissive maps ("<texture>_e.png") of registered textures.
TEST(ManifestReverse, EveryEmbeddedImageAndSoundIsRegistered) {
  std::set<std::string> textures, sounds;
  for (const GameResourceEntry& e : kGameTextures) textures.insert(Lower(e.name) + ".png");
  for (const GameResourceEntry& e : kGameSounds) sounds.insert(Lower(e.name) + ".wav");
  for (const BuiltinResource& r : AllBuiltinResources()) {
    const std::string name = Lower(r.name);
    if (EndsWith(name, "_e.png")) {
      EXPECT_TRUE(textures.count(name.substr(0, name.size() - 6) + ".png")) << name;
    } else if (EndsWith(name, ".png")) {
      EXPECT_TRUE(textures.count(name)) << name;
    } else if (EndsWith(name, ".wav")) {
      EXPECT_TRUE(sounds.count(name)) << name;
    }
  }
}

class ControlBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameControlBase::processState = {};
    savedInput = g_input;
    input = std::make_unique<GameInput>();
    g_input = input.get();
    control = std::make_unique<GameControl>();
  }
  void TearDown() override {
    control.reset();
    g_input = savedInput;
    GameControlBase::processState = {};
  }
  const std::vector<int>& Codes(int action) const { return input->actions[action].codes; }

  platform::FakeHost host;
  GameInput* savedInput = nullptr;
  std::unique_ptr<GameInput> input;
  std::unique_ptr<GameControl> control;
};

// Device set-up twice: the bindings are installed the first time only, the
// engine's first and the game's appended in table order. Every action of the
// table holds exactly these codes and no other action holds any.
TEST_F(ControlBindingsTest, InstalledOnceWithTheGameActionsAppended) {
  using namespace platform;
  control->InitDeviceObjects();
  control->InitDeviceObjects();
  const int pad4 = GameInputCode_GamepadButton0 + 4;  // left shoulder
  const int pad5 = GameInputCode_GamepadButton0 + 5;  // right shoulder
  const int pad7 = GameInputCode_GamepadButton0 + 7;  // start
  ASSERT_EQ(pad4, 260);
  ASSERT_EQ(pad7, 263);
  const std::map<int, std::vector<int>> expected = {
      // The engine's: the editor's mouse buttons, modifiers and keys.
      {1, {VK_LBUTTON}}, {2, {VK_MBUTTON}}, {3, {VK_RBUTTON}},
      {4, {VK_CONTROL}}, {5, {VK_SHIFT}}, {6, {VK_MENU}},
      {7, {VK_TAB}}, {8, {VK_SPACE}}, {9, {VK_F4}},
      {10, {VK_F1}}, {11, {VK_F2}}, {12, {VK_F3}}, {13, {VK_F5}}, {14, {VK_F6}},
      {16, {VK_UP}}, {17, {VK_DOWN}}, {18, {VK_RIGHT}}, {19, {VK_LEFT}},
      {20, {'3'}}, {21, {'1'}}, {22, {'2'}},
      {23, {'X'}}, {24, {'C'}}, {25, {'V'}}, {26, {'Z'}}, {27, {'Y'}}, {28, {'M'}},
      {29, {'Z'}}, {30, {'X'}}, {31, {'W'}}, {32, {'S'}}, {33, {'A'}}, {34, {'D'}},
      {38, {'E'}}, {39, {'Q'}}, {40, {'S'}}, {41, {'L'}},
      {42, {VK_INSERT}}, {43, {VK_DELETE}}, {44, {'G'}}, {45, {'B'}},
      // The game's.
      {48, {'S', VK_DOWN}},                  // brake
      {49, {'D', VK_RIGHT}},                 // drive forward
      {50, {'A', VK_LEFT}},                  // drive back
      {51, {VK_SPACE, VK_UP, 'W'}},          // jump
      {53, {VK_LBUTTON}},                    // blaster
      {54, {VK_RBUTTON, pad4}},              // missile
      {55, {VK_MBUTTON, pad5, VK_CONTROL}},  // mining laser
      {59, {VK_ESCAPE, pad7, VK_TAB}},       // pause toggle
      {60, {VK_SPACE, pad7}},                // leave the title screen
      {57, {'O'}},                           // slow motion
      {15, {'R'}},                           // restart
  };
  for (int action = 0; action < static_cast<int>(std::size(input->actions)); ++action) {
    const auto it = expected.find(action);
    EXPECT_EQ(Codes(action), it == expected.end() ? std::vector<int>() : it->second)
        << "action " << action;
  }
}

}  // namespace
