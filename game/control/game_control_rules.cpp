// The run of GameControl: the level reset and the respawn, the rules of
// every fixed step (title zoom, aim, explored map, slow motion, restart,
// pause, the countdown), winning and starting a new game.
#include "game/control/game_control.h"

#include <cmath>

#include "engine/control/application.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_input.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/tile_sets.h"
#include "game/control/resource_ids.h"
#include "game/control/run_rules.h"
#include "game/level/sky.h"
#include "game/level/text_objects.h"
#include "game/player/player.h"
#include "platform/host.h"

float GameControl::GetRunTime() const {
  return SecondsSince(runStartTime);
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
  EaseTitleZoom();
  FollowAim(player);
  if (IsEditorMode()) backBufferClearColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
  if (player && g_terrain) run_rules::MarkExplored(currentSave, *g_terrain, player->GetPhysicsXForm().GetPosition());
  StepTimeScale();
  if (!ApplyRunInputs(player)) return;
  StartEscapeTest();
  StepCountdown(player);
}

void GameControl::EaseTitleZoom() {
  // After every reset the view eases in, until the editor has been used
  // once. Runs after the camera's zoom update, which clamps to the limits;
  // that update does not run while paused.
  if (IsEditorMode()) {
    editorSeen = true;
  } else if (!editorSeen && g_camera) {
    g_camera->zoom = run_rules::TitleZoom(SecondsSince(levelStartTime));
    if (paused) g_camera->UpdateViewRect(0.0f, false);
  }
}

void GameControl::FollowAim(GameObject* player) {
  // The right stick is read once: every read advances its emulation.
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
  // The title view rises instead.
  if (IsTitleScreen() && g_camera) {
    g_camera->focusOffset = Vector2(0.0f, run_rules::TitleRise(SecondsSince(runStartTime)));
  }
}

void GameControl::StepTimeScale() {
  slowMotionFactor = run_rules::StepSlowMotionFactor(slowMotionFactor, ActionHeld(kActionSlowMotion));
  timeScale = PlayerSlowMotionRamp() * slowMotionFactor;
}

bool GameControl::ApplyRunInputs(GameObject*& player) {
  if (ActionWasPressed(kActionRestart) && !IsEditorMode()) {
    Reset();
    return false;
  }

  if (IsPlayerWaitingForRespawn() && !IsEditorMode()) {
    Reset();
    player = GetPlayer();
  }

  if (!IsTitleScreen() && !IsEditorMode() && ActionWasPressed(kActionPause)) paused = !paused;

  // Leaving the title screen does what its first menu choice does.
  if (IsTitleScreen() && ActionWasPressed(kActionLeaveTitle)) {
    if (saveExists) {
      ContinueSavedGame();
    } else {
      StartNewGame();
    }
    player = GetPlayer();
  }
  return true;
}

void GameControl::StartEscapeTest() {
  static ConsoleVariable s_escapeTestVar("escapeTest", g_escapeTest);
  if (g_escapeTest != 0.0f) {
    // NaN and infinities start nothing.
    if (std::isfinite(g_escapeTest)) {
      selfDestructTimer.startTime = GameTimer::gameTime;
      selfDestructTimer.duration = run_rules::EscapeTestDurationMs(g_escapeTest);
    }
    g_escapeTest = 0.0f;
  }
}

void GameControl::StepCountdown(GameObject* player) {
  const bool countdown = selfDestructTimer.IsSet();
  const float timeLeft = GetSelfDestructTimeLeft();
  rollIntensity = run_rules::StepRollIntensity(rollIntensity, countdown, paused, timeLeft);
  if (g_camera) {
    g_camera->SetXFormLocal(
        XForm2(g_camera->GetXFormLocal().GetPosition(), run_rules::RollAngle(GameTimer::gameTime, rollIntensity)));
  }

  if (!countdown || paused || !player) return;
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

void GameControl::SetGameWon(bool won) {
  if (won == gameWon) return;
  winTime = GameTimer::gameTime;
  finishTime = GetRunTime();
  gameWon = won;
  run_rules::PlayMusicLooping("end.ogg");
  // The time-scale ramp of the win.
  if (g_player) g_player->slowMotionTime = GameTimer::gameTime;
}

float GameControl::GetSelfDestructTimeLeft() const {
  return selfDestructTimer.IsSet() ? selfDestructTimer.GetTimeLeft() : 0.0f;
}

void GameControl::StartNewGame() {
  titleMode = false;
  loadSaveOnReset = false;
  runStartTime = GameTimer::gameTime;
  Reset();
}

void GameControl::ContinueSavedGame() {
  titleMode = false;
  loadSaveOnReset = true;
  Reset();
}
