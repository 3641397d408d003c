// Engine start-up with the game's control on a fake host: the first level
// reset builds the terrain and loads the built-in world in the game's grid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/application.h"
#include "engine/core/game_message_window.h"
#include "engine/core/game_physics.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "tests/control/started_engine.h"
#include "tests/support/booted_game.h"

namespace {

using ControlStartupTest = StartedEngineTest;

TEST_F(ControlStartupTest, StartsWithTheBuiltInWorldAndEveryResourceWithoutComplaint) {
  const std::size_t linesBefore = GameMessageWindow::GetInstance().GetLines().size();
  Start();
  ASSERT_NE(g_terrain, nullptr);
  EXPECT_FLOAT_EQ(g_terrain->GetWorldSize(), 5120.0f);
  ASSERT_NE(g_physics, nullptr);
  EXPECT_FLOAT_EQ(g_physics->GetWorldHalfSize(), 5000.0f);

  const auto& lines = GameMessageWindow::GetInstance().GetLines();
  for (std::size_t i = linesBefore; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text.find("terrain"), std::string::npos) << lines[i].text;
    EXPECT_EQ(lines[i].text.find("mismatch"), std::string::npos) << lines[i].text;
    // Every registered texture and sound is embedded.
    EXPECT_EQ(lines[i].text.find("Could not find texture"), std::string::npos) << lines[i].text;
    EXPECT_EQ(lines[i].text.find("not found"), std::string::npos) << lines[i].text;
  }
}

}  // namespace
