#include "game/control/game_control.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/control/application.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_input.h"
#include "engine/core/game_music.h"
#include "engine/core/game_timer.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/text_helper.h"
#include "engine/render/game_font.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/tile_sets.h"
#include "game/control/resource_ids.h"
#include "game/control/run_rules.h"
#include "game/level/text_objects.h"
#include "game/level/sky.h"
#include "game/player/player.h"
#include "game/scan_int.h"
#include "platform/host.h"
#include "platform/window_message.h"

float g_projectileDensity = 1.0f;
GamePlayer* g_player = nullptr;
GamePopupMessage* g_popupMessage = nullptr;

constinit float g_mouseAlpha = 0.15f;
constinit float g_mouseSize = 1.0f;
constinit float g_mouseLinesSize = 40.0f;

// Ids are fixed: the game's objects draw and play by them.
const GameResourceEntry kGameTextures[121] = {
    {texture_ids::kWatermark, "watermark", 0}, {texture_ids::kSmoke, "smoke", 0},
    {texture_ids::kCircle, "circle", 0}, {texture_ids::kCrescent, "crescent", 0}, {texture_ids::kDot, "dot", 0},
    {texture_ids::kArrow, "arrow", 0}, {texture_ids::kLightMask, "lightMask", 0},
    {texture_ids::kGameFont, "gameFont", 0}, {texture_ids::kCarWheel, "carWheel", 0},
    {texture_ids::kCarTop, "carTop", 0}, {texture_ids::kCarTopEmissive, "carTopEmissive", 0},
    {texture_ids::kCarBack, "carBack", 0}, {texture_ids::kCarGun, "carGun", 0},
    {texture_ids::kRoundBug, "roundBug", 0}, {texture_ids::kRoundBug2, "roundBug2", 0},
    {texture_ids::kRoundBug3, "roundBug3", 0}, {texture_ids::kRoundBug3Top, "roundBug3Top", 0},
    {texture_ids::kRoundBug4, "roundBug4", 0}, {texture_ids::kRoundBug4Eyes, "roundBug4Eyes", 0},
    {texture_ids::kRoundBug5, "roundBug5", 0}, {texture_ids::kRoundBug5Top, "roundBug5Top", 0},
    {texture_ids::kRoundBug6, "roundBug6", 0}, {texture_ids::kRoundBug7, "roundBug7", 0},
    {texture_ids::kRoundBug8, "roundBug8", 0}, {texture_ids::kRoundBugEyes, "roundBugEyes", 0},
    {texture_ids::kHelpBlock, "helpBlock", 0}, {texture_ids::kHelpBlock2, "helpBlock2", 0},
    {texture_ids::kTurret, "turret", 0}, {texture_ids::kTurretLight, "turretLight", 0},
    {texture_ids::kTurretGun, "turretGun", 0}, {texture_ids::kPlayerBullet, "playerBullet", 0},
    {texture_ids::kPlayerBulletBounce, "playerBulletBounce", 0}, {texture_ids::kTurret2, "turret2", 0},
    {texture_ids::kTurretBullet2, "turretBullet2", 0}, {texture_ids::kBouncer, "bouncer", 0},
    {texture_ids::kBouncer2, "bouncer2", 0}, {texture_ids::kBouncer3, "bouncer3", 0},
    {texture_ids::kBouncerEyes, "bouncerEyes", 0}, {texture_ids::kFlyingBug, "flyingBug", 0},
    {texture_ids::kFlyingBug2, "flyingBug2", 0}, {texture_ids::kFlyingBugEyes, "flyingBugEyes", 0},
    {texture_ids::kFlyingBug2Eyes, "flyingBug2Eyes", 0}, {texture_ids::kMetroid, "metroid", 0},
    {texture_ids::kMissile, "missile", 0}, {texture_ids::kStatue, "statue", 0},
    {texture_ids::kMissilePod, "missilePod", 0}, {texture_ids::kEnergyTank, "energyTank", 0},
    {texture_ids::kBoostBoots, "boostBoots", 0}, {texture_ids::kLongShot, "longShot", 0},
    {texture_ids::kDigGun, "digGun", 0}, {texture_ids::kBounceShot, "bounceShot", 0},
    {texture_ids::kCrate, "crate", 0}, {texture_ids::kCrate2, "crate2", 0},
    {texture_ids::kBalanceBlock, "balanceBlock", 0}, {texture_ids::kGrass, "grass", 0},
    {texture_ids::kDroppingEnemy, "droppingEnemy", 0},
    {texture_ids::kDroppingEnemyOpen, "droppingEnemyOpen", 0},
    {texture_ids::kDroppingEnemy2, "droppingEnemy2", 0},
    {texture_ids::kDroppingEnemyOpen2, "droppingEnemyOpen2", 0},
    {texture_ids::kFloatingEnemy, "floatingEnemy", 0}, {texture_ids::kJumpingEnemy, "jumpingEnemy", 0},
    {texture_ids::kJumpingEnemy2, "jumpingEnemy2", 0}, {texture_ids::kJumpingEnemyEyes, "jumpingEnemyEyes", 0},
    {texture_ids::kJumpingEnemy2Eyes, "jumpingEnemy2Eyes", 0}, {texture_ids::kBoss, "boss", 0},
    {texture_ids::kBossCage, "bossCage", 0}, {texture_ids::kBossBack, "bossBack", 0},
    {texture_ids::kVignette, "vignette", 0}, {texture_ids::kMoon, "moon", 0}, {texture_ids::kSun, "sun", 0},
    {texture_ids::kSun2, "sun2", 0}, {texture_ids::kLightGel1, "lightGel1", 0},
    {texture_ids::kLightGel2, "lightGel2", 0}, {texture_ids::kTileBubbles, "tile_bubbles", 0},
    {texture_ids::kTileBubbles2, "tile_bubbles2", 0}, {texture_ids::kTileBubbles3, "tile_bubbles3", 0},
    {texture_ids::kTileBubbles4, "tile_bubbles4", 0}, {texture_ids::kTileBubbles5, "tile_bubbles5", 0},
    {texture_ids::kTileBushRed, "tile_bush_red", 0}, {texture_ids::kTileBushRed2, "tile_bush_red2", 0},
    {texture_ids::kTileBushRed3, "tile_bush_red3", 0}, {texture_ids::kTileBushRed4, "tile_bush_red4", 0},
    {texture_ids::kTileBushBlue, "tile_bush_blue", 0}, {texture_ids::kTileBushBlue2, "tile_bush_blue2", 0},
    {texture_ids::kTileBushBlue3, "tile_bush_blue3", 0}, {texture_ids::kTileBushBlue4, "tile_bush_blue4", 0},
    {texture_ids::kTileFoliageFine, "tile_foliage_fine", 0}, {texture_ids::kTileLava, "tile_lava", 0},
    {texture_ids::kTileLava2, "tile_lava2", 0}, {texture_ids::kTileWater, "tile_water", 0},
    {texture_ids::kTileMetal, "tile_metal", 0}, {texture_ids::kTileMetal2, "tile_metal2", 0},
    {texture_ids::kTileMetal3, "tile_metal3", 0}, {texture_ids::kTileMetal4, "tile_metal4", 0},
    {texture_ids::kTileMetal5, "tile_metal5", 0}, {texture_ids::kTileMetal6, "tile_metal6", 0},
    {texture_ids::kTileMetal7, "tile_metal7", 0}, {texture_ids::kTileMetal8, "tile_metal8", 0},
    {texture_ids::kTileMetal9, "tile_metal9", 0}, {texture_ids::kTileMetal10, "tile_metal10", 0},
    {texture_ids::kTileMetal11, "tile_metal11", 0}, {texture_ids::kTileMetal12, "tile_metal12", 0},
    {texture_ids::kTileMetal13, "tile_metal13", 0}, {texture_ids::kTileMetal14, "tile_metal14", 0},
    {texture_ids::kTileMetal15, "tile_metal15", 0}, {texture_ids::kTileRockBlue, "tile_rock_blue", 0},
    {texture_ids::kTileRockBlue2, "tile_rock_blue2", 0}, {texture_ids::kTileRockBlue3, "tile_rock_blue3", 0},
    {texture_ids::kTileRockBlue4, "tile_rock_blue4", 0}, {texture_ids::kTileRockBlue5, "tile_rock_blue5", 0},
    {texture_ids::kTileRockBrick, "tile_rock_brick", 0}, {texture_ids::kTileRockGrey, "tile_rock_grey", 0},
    {texture_ids::kTileRockRed, "tile_rock_red", 0}, {texture_ids::kTileRockRed2, "tile_rock_red2", 0},
    {texture_ids::kTileRockRed3, "tile_rock_red3", 0}, {texture_ids::kTileRockRed4, "tile_rock_red4", 0},
    {texture_ids::kTileRockRed5, "tile_rock_red5", 0}, {texture_ids::kTileRockRed6, "tile_rock_red6", 0},
    {texture_ids::kTileRockRed7, "tile_rock_red7", 0},
    {texture_ids::kTileRockStonework, "tile_rock_stonework", 0}, {texture_ids::kTileSoil, "tile_soil", 0},
};

// Heartbeat plays unpositioned: volume and frequency control, no 3D (0xA0).
const GameResourceEntry kGameSounds[21] = {
    {sound_ids::kDigGun, "digGun", 0}, {sound_ids::kRoll, "roll", 0},
    {sound_ids::kPickupItemSound, "pickupItemSound", 0},
    {sound_ids::kPlayerBlasterFire, "playerBlasterFire", 0},
    {sound_ids::kDroidWeaponFire, "droidWeaponFire", 0}, {sound_ids::kExplosionSound, "explosionSound", 0},
    {sound_ids::kExplosionSound2, "explosionSound2", 0},
    {sound_ids::kExplosionBigSound, "explosionBigSound", 0}, {sound_ids::kJump, "jump", 0},
    {sound_ids::kHeartbeatSound1, "heartbeatSound1", 0xA0}, {sound_ids::kDoor, "door", 0},
    {sound_ids::kRicochet, "ricochet", 0}, {sound_ids::kRocketShot, "rocketShot", 0},
    {sound_ids::kPlayerDie, "playerDie", 0}, {sound_ids::kPlayerHurt, "playerHurt", 0},
    {sound_ids::kPowerup, "powerup", 0}, {sound_ids::kPickupMissileSound, "pickupMissileSound", 0},
    {sound_ids::kJumpBoost, "jumpBoost", 0}, {sound_ids::kStartup, "startup", 0},
    {sound_ids::kOverheat, "overheat", 0}, {sound_ids::kBlasterCharge, "blasterCharge", 0},
};

namespace {

ConsoleVariable s_mouseAlphaVar("mouseAlpha", g_mouseAlpha);
ConsoleVariable s_mouseSizeVar("mouseSize", g_mouseSize);
ConsoleVariable s_mouseLinesSizeVar("mouseLinesSize", g_mouseLinesSize);

// The world file's start position is the player's.
class PlayerTerrainHooks : public TerrainGameHooks {
 public:
  std::optional<Vector2> PlayerPosition() override {
    if (!g_player) return std::nullopt;
    return g_player->GetXFormWorld().GetPosition();
  }
};
PlayerTerrainHooks s_playerTerrainHooks;

// The right stick beyond this length takes the aim over from the mouse.
constexpr float kRightStickAimThreshold = 0.2f;

// Writes a scalar into a variable of any scalar storage; false for the
// non-scalar types.
bool WriteScalar(const ConsoleVariable& variable, double value) {
  void* address = variable.GetAddress();
  const long long whole = std::llround(value);
  switch (variable.GetType()) {
    case ConsoleVariableType_Bool: *static_cast<bool*>(address) = value != 0.0; return true;
    case ConsoleVariableType_Int8: *static_cast<int8_t*>(address) = static_cast<int8_t>(whole); return true;
    case ConsoleVariableType_UInt8: *static_cast<uint8_t*>(address) = static_cast<uint8_t>(whole); return true;
    case ConsoleVariableType_Int16: *static_cast<int16_t*>(address) = static_cast<int16_t>(whole); return true;
    case ConsoleVariableType_UInt16: *static_cast<uint16_t*>(address) = static_cast<uint16_t>(whole); return true;
    case ConsoleVariableType_Int: *static_cast<int32_t*>(address) = static_cast<int32_t>(whole); return true;
    case ConsoleVariableType_UInt: *static_cast<uint32_t*>(address) = static_cast<uint32_t>(whole); return true;
    case ConsoleVariableType_Float: *static_cast<float*>(address) = static_cast<float>(value); return true;
    case ConsoleVariableType_Double: *static_cast<double*>(address) = value; return true;
    default: return false;
  }
}

// Writes a value into a variable of exactly that type; false for any other.
template <typename T>
bool WriteExact(const ConsoleVariable& variable, ConsoleVariableType type, const T& value) {
  if (variable.GetType() != type) return false;
  *static_cast<T*>(variable.GetAddress()) = value;
  return true;
}

// Writes a setting through the registry: a name no variable carries is noted
// as unresolved, a variable that cannot take the value as mismatched.
template <typename Write>
void ApplySetting(std::string_view name, Write write, std::vector<std::string>& unresolved,
                  std::vector<std::string>& mismatched) {
  const ConsoleVariable* variable = ConsoleVariableTable::GetInstance().FindVariable(name);
  if (!variable) {
    unresolved.emplace_back(name);
  } else if (!write(*variable)) {
    mismatched.emplace_back(name);
  }
}

}  // namespace

GameControl::GameControl() {
  // The physics world and the terrain read the settings below when they are
  // created, so both must still be missing.
  assert(g_physics == nullptr && "GameControl must be constructed before EngineInit");
  assert(g_terrain == nullptr && "GameControl must be constructed before the first level reset");

  creditsStartTime = GameTimer::gameTime;
  // Alt+Enter toggles full screen; Escape belongs to the game (pause), not quit.
  platform::GetHost().SetHotkeyHandling(true, false, false);
  SetTerrainGameHooks(&s_playerTerrainHooks);
  ApplyEngineSettings();
  // "Continue" is offered only for a save that a load can continue from; a
  // damaged file or one placed outside the world counts as no save, like one
  // of another version.
  saveExists = ReadContinuableSave().status == SaveFileStatus::Valid;
  // What saves killed mid-write left beside the file.
  RemoveLeftoverSaveTemporaries();
}

GameControl::~GameControl() = default;

GameControl* GetGameControl() { return static_cast<GameControl*>(g_gameControl); }

GameObject* GameControl::GetPlayer() { return g_player; }

float GameControl::GetRunTime() const {
  return SecondsSince(runStartTime);
}

float ClampGameplayAspect(float screenAspect) {
  return std::clamp(screenAspect, 1.6f, 1.7777778f);
}

float GameplayAspectFor(int width, int height, float previous) {
  if (height <= 0 || width <= 0) return previous;
  return ClampGameplayAspect(static_cast<float>(width) / static_cast<float>(height));
}

Color DoorIconColor(int kind) {
  switch (kind) {
    case 1: return Color(1.0f, 0.0f, 0.0f, 1.0f);
    case 2: return Color(1.0f, 1.0f, 1.0f, 1.0f);
    default: return Color(0.5f, 0.5f, 1.0f, 1.0f);
  }
}

namespace {

bool ActionHeld(int action) { return g_input && g_input->actions[action].held; }
bool ActionWasPressed(int action) { return g_input && g_input->actions[action].pressed; }

// Input actions of the run rules (bound in SetupBindings).
constexpr int kActionRestart = 15;
constexpr int kActionSlowMotion = 57;
constexpr int kActionPause = 59;
constexpr int kActionLeaveTitle = 60;

// Where the first reset puts the car on the title screen.
constexpr float kTitleSpotX = 2396.0f;
constexpr float kTitleSpotY = 2411.0f;
// The render group of the front terrain layer: drawn after the objects.
constexpr int kFrontLayerDepth = 1000;
// Damage that kills whatever the player's energy, when the countdown runs out.
constexpr float kCountdownKillDamage = 10000.0f;
// How far to the sides of and below the car the countdown's explosions go off.
constexpr float kExplosionSpread = 100.0f;
constexpr float kExplosionDepth = 135.0f;

// "escapeTest": seconds of a countdown to start (registered on the first step).
float g_escapeTest = 0.0f;

// What the rules read of the player's state; without a player nothing holds.
bool IsPlayerAlive() { return g_player && g_player->health > 0.0f; }
bool IsPlayerWaitingForRespawn() {
  return g_player && g_player->health <= 0.0f && GamePlayer::GetTimeSinceDeath() > 5.0f;
}
// The time-scale ramp after a save, an upgrade or the win.
float PlayerSlowMotionRamp() {
  if (!g_player) return 1.0f;
  return run_rules::SlowMotionRamp(g_player->slowMotionTime != GameTimer::NOT_SET,
                                   SecondsSince(g_player->slowMotionTime));
}

void PlayExplosionSound(const Vector2& at, float frequency) {
  if (!g_sound) return;
  g_sound->PlaySoundAt(at, sound_ids::kExplosionBigSound, 1.0f, frequency, g_soundDefaultFrequencyRandomness, nullptr,
                       Vector2(), false, g_soundDefaultDistanceMin, g_soundDefaultDistanceMax);
}

}  // namespace

void GameControl::UpdateGame(float step) {
  GameObject* player = GetPlayer();

  // Title zoom: after every reset the view eases in, until the editor has
  // been used once. Runs after the camera's zoom update, which clamps to the
  // limits; that update does not run while paused.
  if (IsEditorMode()) {
    editorSeen = true;
  } else if (!editorSeen && g_camera) {
    g_camera->zoom = run_rules::TitleZoom(SecondsSince(levelStartTime));
    if (paused) g_camera->UpdateViewRect(0.0f, false);
  }

  // Aim offset and camera focus. The right stick is read once: every read
  // advances its emulation.
  if (player && g_input && g_camera) {
    run_rules::AimInput in;
    in.rightStick = g_input->GetGamepadRightStick();
    in.cursorDelta = g_input->cursorDelta;
    in.mouseWorld = g_input->GetMouseWorldPosition();
    in.playerPosition = player->GetXFormWorld().GetPosition();
    in.zoom = g_camera->zoom;
    const Vector2 target = run_rules::AimTarget(in, gamepadAim);
    aimOffset = run_rules::StepAimOffset(aimOffset, target, gamepadAim);
    g_camera->focusOffset = run_rules::AimFocusOffset(aimOffset, g_camera->zoom, g_camera->gameplayAspect);
  }

  if (IsTitleScreen() && g_camera) {
    g_camera->focusOffset = Vector2(0.0f, run_rules::TitleRise(SecondsSince(runStartTime)));
  }

  if (IsEditorMode()) backBufferClearColor = Color(0.5f, 0.5f, 0.5f, 1.0f);

  if (player && g_terrain) run_rules::MarkExplored(currentSave, *g_terrain, player->GetPhysicsXForm().GetPosition());

  slowMotionFactor = run_rules::StepSlowMotionFactor(slowMotionFactor, ActionHeld(kActionSlowMotion));
  timeScale = PlayerSlowMotionRamp() * slowMotionFactor;

  if (ActionWasPressed(kActionRestart) && !IsEditorMode()) {
    Reset();
    return;
  }

  if (IsPlayerWaitingForRespawn() && !IsEditorMode()) {
    Reset();
    player = GetPlayer();
  }

  if (!IsTitleScreen() && !IsEditorMode() && ActionWasPressed(kActionPause)) paused = !paused;

  if (IsTitleScreen() && ActionWasPressed(kActionLeaveTitle)) {
    titleMode = false;
    if (saveExists) {
      loadSaveOnReset = true;
    } else {
      loadSaveOnReset = false;
      runStartTime = GameTimer::gameTime;
    }
    Reset();
    player = GetPlayer();
  }

  static ConsoleVariable s_escapeTestVar("escapeTest", g_escapeTest);
  if (g_escapeTest != 0.0f) {
    // NaN and infinities start nothing.
    if (std::isfinite(g_escapeTest)) {
      selfDestructTimer.startTime = GameTimer::gameTime;
      selfDestructTimer.duration = run_rules::EscapeTestDurationMs(g_escapeTest);
    }
    g_escapeTest = 0.0f;
  }

  const bool countdown = selfDestructTimer.IsSet();
  const float timeLeft = GetSelfDestructTimeLeft();
  rollIntensity = run_rules::StepRollIntensity(rollIntensity, countdown, paused, timeLeft);
  if (g_camera) {
    g_camera->SetXFormLocal(
        XForm2(g_camera->GetXFormLocal().GetPosition(), run_rules::RollAngle(GameTimer::gameTime, rollIntensity)));
  }

  if (countdown && !paused && player) {
    const int n = run_rules::ExplosionChance(timeLeft);
    const Vector2 at = player->GetXFormWorld().GetPosition();
    if (timeLeft < 0.0f && IsPlayerAlive()) {
      player->ApplyDamage(kCountdownKillDamage, nullptr, 0);
      auto* blast = new GameParticleEmitter(run_rules::CountdownFinalExplosionDef(), nullptr, XForm2(at, 0.0f));
      blast->WarmUp(1.0f);
      PlayExplosionSound(at, 0.35f);
      return;
    }
    if (TarvikMath::RandomChance(n)) {
      const Vector2 q(at.x + TarvikMath::RandomBetween(-kExplosionSpread, kExplosionSpread), at.y - kExplosionDepth);
      PlayExplosionSound(q, 0.5f);
      new GameParticleEmitter(run_rules::CountdownExplosionDef(), nullptr, XForm2(q, 0.0f));
    }
  }
}

void GameControl::Reset() {
  const bool cameFromEditor = previousMode == GameMode_Editor;
  SetGameWon(false);
  selfDestructTimer.Clear();
  if (g_sound) g_sound->StopAllSounds();
  if (IsEditorMode()) titleMode = false;
  if (IsTitleScreen()) {
    run_rules::PlayMusicLooping("intro.ogg");
  } else if (g_sound) {
    g_sound->music.Stop();
  }
  platform::GetHost().SetHotkeyHandling(true, IsEditorMode(), false);
  GameControlBase::Reset();
  // The base reset destroyed the old popup with every object; the new one
  // shows nothing until its first Show.
  g_popupMessage = new GamePopupMessage(XForm2(0.0f, 0.0f, 0.0f), Color(1, 1, 1, 0), 5.0f, 0.0f);
  runStartTime = GameTimer::gameTime;
  LoadGame();
  g_player = new GamePlayer(XForm2(g_terrain ? g_terrain->startPosition : Vector2(), 0.0f));
  if (g_camera) {
    g_camera->minZoom = g_camera->maxZoom = run_rules::kGameplayZoom;
    if (mode == GameMode_Play) g_camera->zoom = run_rules::kGameplayZoom;
    g_camera->focusOffset = Vector2();
    g_camera->aspect = g_screenAspect;
    g_camera->gameplayAspect = GameplayAspectFor(g_screenWidth, g_screenHeight, g_camera->gameplayAspect);
  }
  aimOffset = Vector2();
  skyBrightness = 0.0f;
  if (mode != GameMode_Editor) new GameMoon();
  FinishTileSetTable();
  if (g_terrain && !g_terrain->layerRenderers.empty() && g_terrain->layerRenderers[0]) {
    // The layer copies its depth into its render group every step: set both.
    // The terrain renderer made the layer objects.
    auto* front = static_cast<GameTerrainLayerRender*>(g_terrain->layerRenderers[0]);
    front->depth = kFrontLayerDepth;
    front->SetRenderGroup(kFrontLayerDepth);
  }
  GameTerrainRender::RenderMapTexture();
  g_player->Respawn(GetRespawnXForm(cameFromEditor));
  if (!cameFromEditor && !IsEditorMode() && !titleMode && g_sound)
    g_sound->PlaySound(g_player, sound_ids::kStartup, 1.0f, 1.0f, 0.0f);
  if (mode == GameMode_Play && g_terrain) {
    new CloudSystem(Vector2(1.0f, 0.1f));
    // The patches around the respawned player get their bodies before the
    // first step.
    g_terrain->DeactivateAllPatches();
    g_terrain->UpdatePhysicsStreaming(true);
  }
  score = 0;
}

XForm2 GameControl::GetRespawnXForm(bool cameFromEditor) {
  if (IsEditorMode() || cameFromEditor) {
    // The new player stands at the terrain's start, which the engine's reset
    // took from the old player.
    if (g_player) return g_player->GetXFormWorld();
    return g_terrain ? XForm2(g_terrain->startPosition, 0.0f) : XForm2();
  }
  if (IsTitleScreen()) return XForm2(kTitleSpotX, kTitleSpotY, 0.0f);
  // The record stores an angle; the car always comes back upright.
  return XForm2(currentSave.savePositionX, currentSave.savePositionY, 0.0f);
}

void GameControl::InitDeviceObjects() {
  GameControlBase::InitDeviceObjects();
  if (g_terrain) GameTerrainRender::RenderMapTexture();
  if (g_camera) g_camera->gameplayAspect = GameplayAspectFor(g_screenWidth, g_screenHeight, g_camera->gameplayAspect);
  // Never two fonts, even when a set-up arrives without a release before it.
  g_gameFont.reset();
  g_gameFont = std::make_unique<GameFont>();
}

void GameControl::ReleaseDeviceObjects() {
  GameControlBase::ReleaseDeviceObjects();
  g_gameFont.reset();
}

void GameControl::RenderPost() {
  if (g_input) {
    if (g_input->GetGamepadRightStick().Length() > kRightStickAimThreshold) aimCursorVisible = false;
    const bool movedSinceLastFrame = aimCursorLastFrameSet && g_input->cursor != aimCursorLastFrame;
    if (g_input->cursorDelta.Length() > 0.0f || movedSinceLastFrame) aimCursorVisible = true;
    aimCursorLastFrame = g_input->cursor;
    aimCursorLastFrameSet = true;
  }
  if (aimCursorVisible && mode == GameMode_Play && !IsTitleScreen() && !paused) DrawAimCursor();
  GameControlBase::RenderPost();
}

void GameControl::DrawAimCursor() {
  if (!g_render || !g_camera || !g_input) return;
  const XForm2 camera = g_camera->GetInterpolatedXForm();
  const XForm2 cursor(XForm2::TransformPoint(g_input->GetInterpolatedMouseViewOffset(), camera), camera.angle);
  const float u = g_camera->GetInterpolatedZoom() / 100.0f;

  if (g_mouseLinesSize > 0.0f) {
    const float l = g_mouseLinesSize * u;
    const Vector2 ends[4] = {{0.0f, l}, {0.0f, -l}, {l, 0.0f}, {-l, 0.0f}};
    const Vector2 centre = cursor.GetPosition();
    const uint32_t inner = Color::ToDeviceColor(Color(1.0f, 1.0f, 1.0f, g_mouseAlpha));
    const uint32_t outer = Color::ToDeviceColor(Color(1.0f, 1.0f, 1.0f, 0.0f));
    // The zero-colour vertices at both ends keep the strip invisible between lines.
    for (const Vector2& end : ends) {
      const Vector2 tip = XForm2::TransformPoint(end, cursor);
      g_render->AddLineVertex(centre, 0);
      g_render->AddLineVertex(centre, inner);
      g_render->AddLineVertex(tip, outer);
      g_render->AddLineVertex(tip, 0);
    }
  }
  const Color white(1.0f, 1.0f, 1.0f, g_mouseAlpha);
  g_render->DrawQuad(cursor, Vector2(3.0f * g_mouseSize, 3.0f * g_mouseSize), white, texture_ids::kCircle, true);
  g_render->DrawQuad(cursor, Vector2(1.5f * g_mouseSize, 1.5f * g_mouseSize), white, texture_ids::kCircle, true);
  // Lines over the circles.
  g_render->FlushLines();
  g_render->FlushTriangles();
}

void GameControl::RenderDebugText() {
  GameControlBase::RenderDebugText();
  TextHelper* text = g_textHelper;
  if (!text) return;
  text->Begin();
  if (g_debugInfoEnable) {
    text->SetForegroundColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    text->DrawTextLine("------------------------");
    text->DrawFormattedTextLine("Score: %d", score);
    text->DrawFormattedTextLine("Time Scale: %.2f", static_cast<double>(timeScale));
    text->DrawFormattedTextLine("Time: %.2f", static_cast<double>(GetRunTime()));
    text->DrawFormattedTextLine("Interp: %.2f", static_cast<double>(frameInterpolation));
    // Without a player they read 0.
    const float throttle = g_player ? g_player->throttle : 0.0f;
    const float gear = g_player ? g_player->gear : 0.0f;
    text->DrawFormattedTextLine("Thrust: %.2f", static_cast<double>(throttle));
    text->DrawFormattedTextLine("Gear: %.2f", static_cast<double>(gear));
    Vector2 left, right;
    float leftTrigger = 0.0f, rightTrigger = 0.0f;
    if (g_input) {
      left = g_input->GetGamepadLeftStick();
      right = g_input->GetGamepadRightStick();
      leftTrigger = g_input->GetGamepadLeftTrigger();
      rightTrigger = g_input->GetGamepadRightTrigger();
    }
    text->DrawFormattedTextLine("Left Stick:  %.2f, %.2f, %.2f", static_cast<double>(left.x),
                                static_cast<double>(left.y), static_cast<double>(leftTrigger));
    text->DrawFormattedTextLine("Right Stick: %.2f, %.2f, %.2f", static_cast<double>(right.x),
                                static_cast<double>(right.y), static_cast<double>(rightTrigger));
  }
  text->End();
}

void GameControl::RenderMapIcons() {
  if (!g_render || !g_terrain) return;
  const int w = g_terrain->GetDims().gridWidth;
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < w; ++y) {
      const GameTerrainPatch* patch = g_terrain->GetPatch(x, y);
      if (!patch) continue;
      for (const GameObjectStub& stub : patch->stubs) {
        Color color;
        XForm2 xf(stub.x, stub.y, 0.0f);
        Vector2 scale(20.0f, 20.0f);
        if (stub.type == type_ids::kDoor) {
          color = DoorIconColor(ScanInt(stub));
          xf.angle = stub.angle;
          scale = Vector2(stub.sx, stub.sy);
        } else if (stub.type == type_ids::kSavePoint) {
          color = Color(1.0f, 1.0f, 0.0f, 1.0f);
        } else if (stub.type == type_ids::kPickupSpawner) {
          color = Color(0.7f, 0.0f, 1.0f, 1.0f);
        } else {
          continue;
        }
        g_render->DrawBuffer(g_render->quad, color, GameRender::MakeSpriteMatrix(xf, scale), 0);
      }
    }
  }
}

void GameControl::LoadSounds() {
  if (!g_sound) return;
  g_sound->ReleaseSounds();
  // A missing sound is reported by the loader; its id stays silent.
  for (const GameResourceEntry& e : kGameSounds) g_sound->LoadSound(e.id, e.flags, e.name);
}

void GameControl::LoadTextures() {
  if (!g_render) return;  // no device
  g_render->ReleaseTextures();
  // A missing texture is reported by the loader; its id draws untextured.
  for (const GameResourceEntry& e : kGameTextures) g_render->LoadTexture(e.name, e.id);
}

void GameControl::SetupBindings() {
  GameControlBase::SetupBindings();
  if (!g_input) return;
  using namespace platform;
  struct Binding {
    int action;
    int code;
  };
  constexpr int kPadLeftShoulder = GameInputCode_GamepadButton0 + 4;
  constexpr int kPadRightShoulder = GameInputCode_GamepadButton0 + 5;
  constexpr int kPadStart = GameInputCode_GamepadButton0 + 7;
  static constexpr Binding kGameBindings[] = {
      {48, 'S'},         {48, VK_DOWN},                                     // brake
      {49, 'D'},         {49, VK_RIGHT},                                    // drive forward
      {50, 'A'},         {50, VK_LEFT},                                     // drive back
      {51, VK_SPACE},    {51, VK_UP},          {51, 'W'},                   // jump
      {53, VK_LBUTTON},                                                     // blaster
      {54, VK_RBUTTON},  {54, kPadLeftShoulder},                            // missile
      {55, VK_MBUTTON},  {55, kPadRightShoulder}, {55, VK_CONTROL},         // mining laser
      {59, VK_ESCAPE},   {59, kPadStart},      {59, VK_TAB},                // pause toggle
      {60, VK_SPACE},    {60, kPadStart},                                   // leave the title screen
      {57, 'O'},                                                            // slow motion (held)
      {15, 'R'},                                                            // restart the level
  };
  for (const Binding& b : kGameBindings) g_input->AddBinding(b.action, b.code);
}

void GameControl::ApplyEngineSettings() {
  // In table order; values equal to the engine default are written as well.
  SetConsoleSetting("debugInfoEnable", 0.0);
  SetConsoleSetting("ambientLightColor", Color(0.05f, 0.05f, 0.05f, 1.0f));
  SetConsoleSetting("emissiveBlurAlpha", 0.5);
  SetConsoleSetting("usePointFiltering", 1.0);
  SetConsoleSetting("emissiveBlurSize", 1.5);
  TarvikMath::angleFromXAxis = true;  // angle 0 points along +x
  SetConsoleSetting("lightEnable", 1.0);
  SetConsoleSetting("backgroundLightBlurAlpha", 0.3);
  SetConsoleSetting("normalMappingEnable", 0.0);
  SetConsoleSetting("visionOverbrightRadius", 12.0);
  SetConsoleSetting("emissiveBlurPassCount", 2.0);
  SetConsoleSetting("visionSoftening", 0.5);
  SetConsoleSetting("projectilesCollide", 1.0);
  GameTerrain::layerCount = 2;
  SetConsoleSetting("visionRadius", 160.0);
  GameTerrain::gridWidth = 32;
  GameTerrain::patchSize = 16;
  SetConsoleSetting("shadowSoftening", 0.1);
  GameTerrain::physicsStreamingRadius = 1;
  GameTerrain::renderCacheRadius = 1;
  SetConsoleSetting("backgroundLightRedrawAlpha", 0.0);
  SetConsoleSetting("shadowMapTextureSize", 512.0);
  SetConsoleSetting("lightTextureSize", 256.0);
  SetConsoleSetting("particleShadowRenderAlpha", 0.6);
  SetConsoleSetting("defaultFriction", 0.3);
  SetConsoleSetting("defaultRestitution", 0.1);
  SetConsoleSetting("defaultDensity", 1.0);
  SetConsoleSetting("defaultLinearDampening", 0.2);
  SetConsoleSetting("defaultAngularDampening", 0.05);
  g_physicsWorldHalfSize = 5000.0f;
  SetConsoleSetting("physicsUpdateIterations", 4.0);
  g_projectileDensity = 1.0f;
  GameTerrain::tileSize = 10.0f;
  GameTerrain::halfTileDiagonal = 7.0710678f;
  GameTerrain::InitSplitTables();
  SetConsoleSetting("gravity", Vector2(0.0f, -130.0f));
  SetConsoleSetting("terrainTextureWrapScale", 1.0);
  SetConsoleSetting("soundVolume", 0.9);
  SetConsoleSetting("soundRollOffFactor", 0.1);
  SetConsoleSetting("soundDopplerDistanceFactor", 0.1);
  SetConsoleSetting("enableSoundTimeScale", 0.0);
  SetConsoleSetting("autoSaveTerrain", 1.0);
  SetConsoleSetting("gamepadRightStickEmulationSpeed", 0.01);
  backBufferClearColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
  SetConsoleSetting("editorBackBufferClearColor", Color(0.5f, 0.5f, 0.5f, 1.0f));
}

void GameControl::SetConsoleSetting(std::string_view name, double value) {
  ApplySetting(name, [&](const ConsoleVariable& v) { return WriteScalar(v, value); }, unresolvedSettings,
               mismatchedSettings);
}

void GameControl::SetConsoleSetting(std::string_view name, const Vector2& value) {
  ApplySetting(name, [&](const ConsoleVariable& v) { return WriteExact(v, ConsoleVariableType_Vector2, value); },
               unresolvedSettings, mismatchedSettings);
}

void GameControl::SetConsoleSetting(std::string_view name, const Color& value) {
  ApplySetting(name, [&](const ConsoleVariable& v) { return WriteExact(v, ConsoleVariableType_Color, value); },
               unresolvedSettings, mismatchedSettings);
}
