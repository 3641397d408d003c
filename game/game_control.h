// GameControl: the game's control object, derived from the engine's control
// base. Its constructor turns the engine into this game: world geometry,
// physics, lighting, sound and input settings. Holds the game's title and
// version; the player and the run rules come with the game itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_control_base.h"
#include "engine/core/tarvik_math.h"

// Density of the projectiles' physics shapes (1).
extern float g_projectileDensity;

// A sound or texture the game registers: fixed id, file stem, creation flags.
struct GameResourceEntry {
  int id;
  const char* name;
  unsigned flags;
};
// In registration order: 121 textures (ids 1-121) and 21 sounds (ids 1-21).
extern const GameResourceEntry kGameTextures[121];
extern const GameResourceEntry kGameSounds[21];

class GameControl : public GameControlBase {
 public:
  // Must run before EngineInit creates the physics world and before the first
  // level reset creates the terrain: both read the settings written here.
  GameControl();
  ~GameControl() override;

  std::string GetTitle() const override { return "Vorlassa"; }
  std::string GetVersion() const override { return "0.8934"; }
  // No player exists yet.
  GameObject* GetPlayer() override { return nullptr; }

  // Every device set-up: the game's sounds and textures under their fixed ids.
  void LoadSounds() override;
  void LoadTextures() override;
  // Once per program: the engine's bindings, then the game's.
  void SetupBindings() override;
  // The level reset: sounds stopped, Escape quits only in the editor, then the
  // engine's reset. The run state, save game and player join it as they land.
  void Reset() override;

  // Console-variable settings whose name no registered variable carried when
  // the constructor ran (their owners are not linked yet), in table order.
  const std::vector<std::string>& GetUnresolvedSettings() const { return unresolvedSettings; }
  // Settings whose variable exists but cannot hold the value's shape (a
  // colour written to a float, say); never expected.
  const std::vector<std::string>& GetMismatchedSettings() const { return mismatchedSettings; }

 private:
  void ApplyEngineSettings();
  // Typed setters through the console-variable registry. Scalars convert to
  // the variable's own scalar storage; vectors and colours need their type.
  void SetConsoleSetting(std::string_view name, double value);
  void SetConsoleSetting(std::string_view name, const Vector2& value);
  void SetConsoleSetting(std::string_view name, const Color& value);

  std::vector<std::string> unresolvedSettings;
  std::vector<std::string> mismatchedSettings;
};
