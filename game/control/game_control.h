// GameControl: the game's control object, derived from the engine's control
// base. Its constructor turns the engine into this game: world geometry,
// physics, lighting, sound and input settings, and the save-file probe. It
// registers the game's textures, sounds and bindings, keeps the run state,
// and draws the aim cursor, the game's debug lines and the map icons.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/control/game_control_base.h"
#include "engine/core/game_timer.h"
#include "engine/core/tarvik_math.h"
#include "game/control/save_file.h"

namespace platform {
struct FileSyscalls;
}

class GamePlayer;
class GamePopupMessage;

// Density of the projectiles' physics shapes (1).
extern float g_projectileDensity;
// The player (set by the level reset, cleared by the player's destructor)
// and the popup message; null until those objects exist.
extern GamePlayer* g_player;
extern GamePopupMessage* g_popupMessage;

// Console variables of the aim cursor.
extern float g_mouseAlpha;       // "mouseAlpha", 0.15
extern float g_mouseSize;        // "mouseSize", 1: scale of the circles
extern float g_mouseLinesSize;   // "mouseLinesSize", 40: cross length at zoom 100; <= 0: no lines

// The gameplay window's aspect for a back buffer (run_rules::
// ClampGameplayAspect of its aspect); a drawable without height (minimised) keeps
// `previous`, since width / 0 would reach the camera as NaN or infinity.
float GameplayAspectFor(int width, int height, float previous);

// The door kind's icon colour: kind 1 red, kind 2 white, any other light blue.
Color DoorIconColor(int kind);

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
  // The global player (null before the first level reset).
  GameObject* GetPlayer() override;
  bool IsTitleScreen() const override { return titleMode; }
  // Sky factor 0..1 that the moon stores each step; the clouds read it.
  virtual float GetSkyBrightness() const { return skyBrightness; }

  // Every device set-up: the game's sounds and textures under their fixed ids.
  void LoadSounds() override;
  void LoadTextures() override;
  // Once per program: the engine's bindings, then the game's.
  void SetupBindings() override;
  // The level reset around the engine's: win and countdown cleared, music,
  // hot keys, the save loaded, camera limits, the front terrain layer, the
  // map texture, the respawn, and in play the terrain physics rebuilt around
  // the player.
  void Reset() override;
  // Where the reset puts the player: the terrain's start in or from the
  // editor, the title spot on the title screen, else the save position
  // (always upright).
  XForm2 GetRespawnXForm(bool cameFromEditor);
  // Every device reset: the engine's device objects, sounds, textures and
  // (once) bindings, then the map texture, the gameplay aspect and the font.
  void InitDeviceObjects() override;
  // The engine's release, then the font.
  void ReleaseDeviceObjects() override;
  // The run rules of every fixed step, after the object updates (also while
  // paused): title zoom, aim offset, explored map, slow motion, restart,
  // respawn, pause, leaving the title screen, the countdown.
  void UpdateGame(float step) override;
  // The aim cursor, then the engine's overlays.
  void RenderPost() override;
  // The engine's lines, then the game's.
  void RenderDebugText() override;
  // Door, save-point and spawner icons into the map texture (world space).
  void RenderMapIcons() override;

  // Console-variable settings whose name no registered variable carried when
  // the constructor ran (their owners are not linked yet), in table order.
  const std::vector<std::string>& GetUnresolvedSettings() const { return unresolvedSettings; }
  // Settings whose variable exists but cannot hold the value's shape (a
  // colour written to a float, say); never expected.
  const std::vector<std::string>& GetMismatchedSettings() const { return mismatchedSettings; }

  // ---- run state ----
  // The escape countdown; unset while none runs.
  const GameTimer& GetSelfDestructTimer() const { return selfDestructTimer; }
  // The boss's death starts it; the win stops it.
  void StartSelfDestruct(float seconds) { selfDestructTimer.Set(seconds); }
  void StopSelfDestruct() { selfDestructTimer.Clear(); }
  // The run's save record: what the car carries, where a respawn puts it and
  // the explored map.
  const SaveRecord& GetCurrentSave() const { return currentSave; }
  // A save that can be continued exists ("Continue" is offered).
  bool HasContinuableSave() const { return saveExists; }
  bool IsGameWon() const { return gameWon; }
  int GetWinTime() const { return winTime; }           // game-clock stamp of the last won change
  float GetFinishTime() const { return finishTime; }   // seconds of run time at the win
  int GetCreditsStartTime() const { return creditsStartTime; }
  // The moon stores its sky factor here every step.
  void SetSkyBrightness(float factor) { skyBrightness = factor; }

  // Seconds since runStartTime, with the time since the last step; 0 when unset.
  float GetRunTime() const;

  // ---- run rules ----
  // Records a change of the won state: win and finish times, the end music,
  // the player's slow-motion stamp. Nothing when unchanged.
  void SetGameWon(bool won);
  // Seconds left of the countdown: 0 when it is not running, negative once
  // it has run out.
  float GetSelfDestructTimeLeft() const;
  // "New Game": a fresh run from the save record's start, then the reset.
  void StartNewGame();
  // "Continue": leaves the title screen, then the reset loads the save.
  void ContinueSavedGame();

  // ---- save game ----
  // Writes "vorla.sav" atomically (the previous file survives any failure).
  // True on success, which makes every later reset load it; false with a
  // red line naming the reason.
  bool SaveGame();
  // Clears the opened doors, the removed objects and the explored map, then
  // reads the save: into the run only when loadSaveOnReset is set (true),
  // otherwise it only notes that a save exists. Bad files get a red line
  // and change nothing.
  bool LoadGame();
  // The save file as a load would take it: besides the reader's checks, its
  // position must lie in the world (the terrain's, or before the first reset
  // the one the engine's reset builds). The start-up probe and LoadGame both
  // ask this, so "Continue" is offered exactly for a save the load continues.
  SaveFileReadResult ReadContinuableSave() const;
  void AddOpenedDoor(int handle) { openedDoors.insert(handle); }
  bool IsDoorOpened(int handle) const { return openedDoors.count(handle) != 0; }
  // The save-point latch holds who armed it: kLatchClear, kLatchRespawn, or
  // the handle of the save point that saved. A save point beyond its reach
  // clears only a respawn's latch or its own, so a second save point alive at
  // the same time cannot re-arm the first one every step.
  static constexpr int kLatchClear = 0;
  static constexpr int kLatchRespawn = -1;
  void LatchSavePointsAtRespawn() { savePointLatch = kLatchRespawn; }
  int GetSavePointLatch() const { return savePointLatch; }
  // A save point's save: the record becomes the run's, the latch this save
  // point's, then SaveGame writes the file (its result returned).
  bool SaveAtSavePoint(const SaveRecord& record, int savePoint);
  // A save point beyond its reach: clears a respawn's latch or its own.
  void ReleaseSavePointLatch(int savePoint) {
    if (savePointLatch == kLatchRespawn || savePointLatch == savePoint) savePointLatch = kLatchClear;
  }
  // The system calls of the save's write (null: the real ones); tests fail them.
  static void SetSaveSyscalls(const platform::FileSyscalls* syscalls);

 private:
  // The steps of UpdateGame, in its order.
  void EaseTitleZoom();
  // The aim offset and the camera focus it moves, or the title's rise.
  void FollowAim(GameObject* player);
  // Slow motion held, times the player's ramp after a save, upgrade or win.
  void StepTimeScale();
  // Restart, respawn, pause and leaving the title screen; a reset renews
  // `player`. False when a restart ended the step.
  bool ApplyRunInputs(GameObject*& player);
  // The "escapeTest" console variable starts a countdown of that many seconds.
  void StartEscapeTest();
  // The countdown's camera roll, its explosions and the kill when it runs out.
  void StepCountdown(GameObject* player);

  void DrawAimCursor();

  void ApplyEngineSettings();
  // Typed setters through the console-variable registry. Scalars convert to
  // the variable's own scalar storage; vectors and colours need their type.
  void SetConsoleSetting(std::string_view name, double value);
  void SetConsoleSetting(std::string_view name, const Vector2& value);
  void SetConsoleSetting(std::string_view name, const Color& value);

  std::vector<std::string> unresolvedSettings;
  std::vector<std::string> mismatchedSettings;

  // ---- run state ----
  int runStartTime = GameTimer::NOT_SET;  // game-clock stamp: start of the run's play clock
  GameTimer selfDestructTimer;    // the escape countdown
  int score = 0;                  // shown by the debug text; nothing adds to it
  int creditsStartTime = GameTimer::NOT_SET;  // the title's credits clock: the game clock at construction
  SaveRecord currentSave;
  bool titleMode = true;          // the title screen is shown and no play has started
  bool loadSaveOnReset = false;   // the next level reset reads the save file
  bool saveExists = false;        // a save that can be continued exists ("Continue")
  // The refused save's red line has been printed: every reset reads the
  // file again, and the same refusal is told once, not at every reset.
  // Cleared when the file is missing, valid or written anew.
  bool refusalReported = false;
  int winTime = GameTimer::NOT_SET;
  bool gameWon = false;
  float skyBrightness = 0.0f;
  float finishTime = 0.0f;        // seconds of run time at the win
  Vector2 aimOffset;              // smoothed aim offset of the camera

  std::unordered_set<int> openedDoors;  // doors opened for good in this run
  int savePointLatch = kLatchClear;
  // State of the per-step rules, kept across level resets.
  bool editorSeen = false;        // ends the title zoom ease for good
  bool gamepadAim = false;        // the aim offset follows the right stick
  float slowMotionFactor = 1.0f;  // eased toward 0.05 while slow motion is held
  float rollIntensity = 0.0f;     // camera roll of the countdown

  // Whether the aim cursor shows: hidden until the mouse first moves and
  // whenever the right stick takes over.
  bool aimCursorVisible = false;
  // The cursor at the last frame: a frame of several steps sees only the
  // last step's delta, so a move in an earlier step shows as a change here.
  Vector2 aimCursorLastFrame;
  bool aimCursorLastFrameSet = false;

  // Tests and benchmarks set up a moment of a run through it
  // (tests/support/game_control_access.h).
  friend struct GameControlTestAccess;
};

// The one control with its full type (null before the program entry creates
// it); a view of the engine's control pointer, so it never goes stale.
GameControl* GetGameControl();
