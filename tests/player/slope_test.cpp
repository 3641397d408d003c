// The car on synthetic ramps of split tiles next to the start: with the brake
// held it stays put on 14 and 26.6 degrees; left idle its wheels turn freely
// and it rolls downhill.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/control/game_control_base.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/terrain_tile.h"
#include "game/control/game_control.h"
#include "game/player/player.h"
#include "tests/support/player_actions.h"
#include "tests/support/booted_game.h"

namespace {

// Border points of a tile's split code, in quarter steps: the left side runs
// up from 0 (bottom left) to 4 (top left), the right side down from 8 (top
// right) to 12 (bottom right).
constexpr int LeftAt(int quarter) { return quarter; }
constexpr int RightAt(int quarter) { return 12 - quarter; }

class SlopeTest : public BootedGame {
 protected:
  // A ramp rising `quartersPerTile` quarter tiles per tile to the right, from
  // the ground at x0 over `tiles` columns, in the ground's own material.
  // Returns the surface height at x.
  void BuildRamp(float x0, int tiles, int quartersPerTile) {
    int tx0, tyGround;
    ASSERT_TRUE(g_terrain->WorldToTile(Vector2(x0 + 1, kGroundTop + 1), tx0, tyGround));
    const int soil = g_terrain->GetTileSetAtPos(Vector2(x0 + 1, kGroundTop - 5), 0);
    for (int i = 0; i < tiles; ++i) {
      const int entry = i * quartersPerTile;  // quarters above the ground
      const int row = entry / 4;
      for (int r = 0; r < row; ++r) {
        GameTerrainTile* full = g_terrain->GetTileByCoords(tx0 + i, tyGround + r, 0);
        *full = GameTerrainTile{};
        full->set1 = static_cast<uint8_t>(soil);
      }
      GameTerrainTile* t = g_terrain->GetTileByCoords(tx0 + i, tyGround + row, 0);
      ASSERT_NE(t, nullptr);
      *t = GameTerrainTile{};
      t->SetAB(LeftAt(entry % 4), RightAt(entry % 4 + quartersPerTile));
      t->set1 = static_cast<uint8_t>(soil);
      t->set2 = 0;
    }
    rampX0 = x0;
    rampSlope = 2.5f * static_cast<float>(quartersPerTile) / GameTerrain::tileSize;
  }
  float Surface(float x) const { return kGroundTop + (x - rampX0) * rampSlope; }

  // A new game with the car dropped onto the ramp at x, settled for 2 s.
  void StartOnRamp(float x) {
    saved.Save(g_autoSaveTerrain);
    g_autoSaveTerrain = false;  // the reset must not reload the world over the ramp
    LeaveTitleAt(Vector2(x, Surface(x) + 12.0f));
    ASSERT_NE(g_player, nullptr);
  }

  static constexpr float kGroundTop = 2090.0f;
  float rampX0 = 0.0f;
  float rampSlope = 0.0f;
};

TEST_F(SlopeTest, BrakeHoldsTheCarOnRampsAndIdleRollsDown) {
  struct Case {
    const char* name;
    int quartersPerTile;
    bool brake;
  };
  for (const Case& c : {Case{"14 degrees braked", 1, true}, Case{"26.6 degrees braked", 2, true},
                        Case{"14 degrees idle", 1, false}, Case{"26.6 degrees idle", 2, false}}) {
    SCOPED_TRACE(c.name);
    BuildRamp(-850.0f, 24, c.quartersPerTile);
    StartOnRamp(-850.0f + 120.0f);
    if (c.brake) Hold(kActionBrake);
    Step(116);
    const Vector2 before = g_player->GetXFormWorld().GetPosition();
    // On the ramp, not beside or under it.
    EXPECT_NEAR(g_player->GetXFormWorld().angle, std::atan(rampSlope), 0.1f);
    Step(c.brake ? 174 : 116);
    const Vector2 after = g_player->GetXFormWorld().GetPosition();
    ASSERT_GT(g_player->health, 0.0f);
    if (c.brake) {
      EXPECT_LT((after - before).Length(), 0.05f);
    } else {
      EXPECT_LT(after.x - before.x, -10.0f);
    }
    Release(kActionBrake);
    TearDown();
    SetUp();
  }
}

}  // namespace
