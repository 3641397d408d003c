// The game control's constructor: the engine settings it writes before the
// physics world and the terrain exist, and how it applies console settings
// by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/control/application.h"
#include "engine/core/builtin_resources.h"
#include "engine/core/console_variable.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_input.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/world_file_codec.h"
#include "game/control/game_control.h"
#include "tests/support/fake_host.h"

namespace {

// Console settings no registered variable carries; every owner is linked in
// now, so a row shows up here only when it is misspelt.
const std::vector<std::string> kPendingSettings = {};

class ControlSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Engine defaults, so every check below proves a write by the control.
    GameTerrain::gridWidth = 20;
    GameTerrain::patchSize = 8;
    GameTerrain::layerCount = 1;
    GameTerrain::tileSize = 4.0f;
    GameTerrain::halfTileDiagonal = 1.0f;
    GameTerrain::physicsStreamingRadius = 3;
    GameTerrain::renderCacheRadius = 3;
    g_physicsWorldHalfSize = 2000.0f;
    TarvikMath::angleFromXAxis = false;
    backBufferClearColor = Color(0.1f, 0.1f, 0.1f, 1.0f);
    g_editorBackBufferClearColor = Color(0.2f, 0.2f, 0.2f, 1.0f);
    g_debugInfoEnable = true;
    g_usePointFiltering = false;
    g_normalMappingEnable = true;
    g_enableSoundTimeScale = true;
    g_gravity = Vector2(0.0f, 0.0f);
    g_isCircularPlanet = false;
    g_physicsUpdateIterations = 1.0f;
    g_projectileDensity = 0.0f;
    g_terrainTextureWrapScale = 8.0f;
  }
  void TearDown() override {
    // Leave the process as the game runs it for the tests that follow.
    control.reset();
  }

  void Construct() { control = std::make_unique<GameControl>(); }

  platform::FakeHost host;
  std::unique_ptr<GameControl> control;
};

TEST_F(ControlSettingsTest, WritesWorldGeometryAndPlainSettings) {
  Construct();
  EXPECT_EQ(GameTerrain::gridWidth, 32);
  EXPECT_EQ(GameTerrain::patchSize, 16);
  EXPECT_EQ(GameTerrain::layerCount, 2);
  EXPECT_FLOAT_EQ(GameTerrain::tileSize, 10.0f);
  EXPECT_FLOAT_EQ(GameTerrain::halfTileDiagonal, 7.0710678f);
  EXPECT_EQ(GameTerrain::physicsStreamingRadius, 1);
  EXPECT_EQ(GameTerrain::renderCacheRadius, 1);
  EXPECT_FLOAT_EQ(g_physicsWorldHalfSize, 5000.0f);
  EXPECT_FLOAT_EQ(g_projectileDensity, 1.0f);
  EXPECT_TRUE(TarvikMath::angleFromXAxis);
  EXPECT_FLOAT_EQ(backBufferClearColor.r, 0.5f);
  EXPECT_FLOAT_EQ(backBufferClearColor.a, 1.0f);
  // The world is 32 x 16 x 10 units wide, centred on the origin.
  EXPECT_FLOAT_EQ(GameTerrain::gridWidth * GameTerrain::patchSize * GameTerrain::tileSize, 5120.0f);
  EXPECT_EQ(control->GetTitle(), "Vorlassa");
  EXPECT_EQ(control->GetVersion(), "0.8934");
  EXPECT_EQ(control->GetPlayer(), nullptr);
}

// The terrain decodes the built-in world against the grid the control set:
// with the engine's own defaults it is refused as a size mismatch.
TEST_F(ControlSettingsTest, BuiltInWorldMatchesTheGameGrid) {
  const auto bytes = FindBuiltinResource("terrain.2dt");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(DecodeWorld(bytes, GameTerrain::CurrentDims()).status, WorldDecodeStatus::SizeMismatch);
  Construct();
  EXPECT_EQ(DecodeWorld(bytes, GameTerrain::CurrentDims()).status, WorldDecodeStatus::Clean);
}

// A physics world built after the control reads its half-size and gravity.
TEST_F(ControlSettingsTest, PhysicsWorldCreatedAfterwardsUsesTheGameSettings) {
  Construct();
  GamePhysics physics;
  EXPECT_FLOAT_EQ(physics.GetWorldHalfSize(), 5000.0f);
  const Vector2 gravity = GamePhysics::GetGravity(Vector2(100.0f, 200.0f));
  EXPECT_FLOAT_EQ(gravity.x, 0.0f);
  EXPECT_FLOAT_EQ(gravity.y, -130.0f);
  EXPECT_FLOAT_EQ(GamePhysics::GetUpdateIterations(), 4.0f);
}

// One row per storage type through the registry: bool, float, two floats,
// four floats.
TEST_F(ControlSettingsTest, ConsoleRowsReachTheirVariables) {
  Construct();
  EXPECT_FALSE(g_debugInfoEnable);
  EXPECT_TRUE(g_usePointFiltering);
  EXPECT_FALSE(g_normalMappingEnable);
  EXPECT_FALSE(g_enableSoundTimeScale);
  struct FloatRow {
    const char* name;
    const float* value;
    float expected;
  };
  const FloatRow rows[] = {
      {"particleShadowRenderAlpha", &g_particleShadowRenderAlpha, 0.6f},
      {"defaultRestitution", &g_defaultRestitution, 0.1f},
      {"defaultAngularDampening", &g_defaultAngularDampening, 0.05f},
      {"physicsUpdateIterations", &g_physicsUpdateIterations, 4.0f},
      {"soundVolume", &g_soundVolume, 0.9f},
      {"soundRollOffFactor", &g_soundRollOffFactor, 0.1f},
      {"gamepadRightStickEmulationSpeed", &g_gamepadRightStickEmulationSpeed, 0.01f},
      {"terrainTextureWrapScale", &g_terrainTextureWrapScale, 1.0f},
  };
  for (const FloatRow& row : rows) EXPECT_FLOAT_EQ(*row.value, row.expected) << row.name;
  EXPECT_FLOAT_EQ(g_gravity.x, 0.0f);
  EXPECT_FLOAT_EQ(g_gravity.y, -130.0f);
  EXPECT_FLOAT_EQ(g_editorBackBufferClearColor.r, 0.5f);
  EXPECT_FLOAT_EQ(g_editorBackBufferClearColor.g, 0.5f);
  EXPECT_FLOAT_EQ(g_editorBackBufferClearColor.b, 0.5f);
  EXPECT_FLOAT_EQ(g_editorBackBufferClearColor.a, 1.0f);
}

TEST_F(ControlSettingsTest, UnregisteredNamesAreCollectedInTableOrder) {
  Construct();
  EXPECT_EQ(control->GetUnresolvedSettings(), kPendingSettings);
  EXPECT_TRUE(control->GetMismatchedSettings().empty());
}

// Once an owner registers a pending name, the row lands in its storage,
// converted to the variable's own scalar type; a value of the wrong shape is
// reported instead of written. One name, its owner's record taken out of the
// table for the while, stands in for each storage type in turn (its row
// writes 1).
TEST_F(ControlSettingsTest, LateRegisteredVariablesTakeTheirRowsByStorageType) {
  const char* const kName = "projectilesCollide";
  // The projectiles own this name; their record leaves the table for the test
  // so that each stand-in below is the one the control finds.
  ConsoleVariableTable& table = ConsoleVariableTable::GetInstance();
  ConsoleVariable* owner = table.FindVariable(kName);
  ASSERT_NE(owner, nullptr);
  {
    table.RemoveVariable(owner);
    struct Restore {
      ConsoleVariableTable& table;
      ConsoleVariable* owner;
      ~Restore() { table.AddVariable(owner); }
    } restore{table, owner};
    {
      int value = 7;
      ConsoleVariable v(kName, value);
      Construct();
      EXPECT_EQ(value, 1);
      EXPECT_TRUE(control->GetUnresolvedSettings().empty());
      EXPECT_TRUE(control->GetMismatchedSettings().empty());
    }
    {
      bool value = false;
      ConsoleVariable v(kName, value);
      Construct();
      EXPECT_TRUE(value);
    }
    {
      double value = 7.0;
      ConsoleVariable v(kName, &value, ConsoleVariableType_Double);
      Construct();
      EXPECT_DOUBLE_EQ(value, 1.0);
    }
    {
      uint8_t value = 7;
      ConsoleVariable v(kName, &value, ConsoleVariableType_UInt8);
      Construct();
      EXPECT_EQ(value, 1);
    }
    {
      Vector2 wrongShape(7.0f, 7.0f);  // a float row written to a two-float variable
      ConsoleVariable v(kName, wrongShape);
      Construct();
      EXPECT_FLOAT_EQ(wrongShape.x, 7.0f);
      EXPECT_EQ(control->GetMismatchedSettings(), std::vector<std::string>{kName});
    }
  }
  // The lighting's own rows resolve against its registered variables.
  Construct();
  EXPECT_EQ(control->GetUnresolvedSettings(), kPendingSettings);
  EXPECT_FLOAT_EQ(g_shadowMapTextureSize, 512.0f);
  EXPECT_FLOAT_EQ(g_visionRadius, 160.0f);
  EXPECT_EQ(g_emissiveBlurPassCount, 2);
  EXPECT_FLOAT_EQ(g_ambientLightColor.r, 0.05f);
  EXPECT_FLOAT_EQ(g_emissiveBlurAlpha, 0.5f);
}

}  // namespace
