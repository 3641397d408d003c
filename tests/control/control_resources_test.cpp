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
// engine's first and the game's appended in table order.
TEST_F(ControlBindingsTest, InstalledOnceWithTheGameActionsAppended) {
  control->InitDeviceObjects();
  control->InitDeviceObjects();
  const std::map<int, std::vector<int>> expected = {
      {48, {0x53, 0x28}},
      {49, {0x44, 0x27}},
      {50, {0x41, 0x25}},
      {51, {0x20, 0x26, 0x57}},
      {53, {0x01}},
      {54, {0x02, 260}},
      {55, {0x04, 261, 0x11}},
      {59, {0x1B, 263, 0x09}},
      {60, {0x20, 263}},
      {57, {0x4F}},
      {15, {0x52}},
      // Engine actions stay as the base installs them.
      {4, {0x11}},
      {7, {0x09}},
      {8, {0x20}},
      {40, {0x53}},
  };
  for (const auto& [action, codes] : expected) EXPECT_EQ(Codes(action), codes) << "action " << action;
}

}  // namespace
