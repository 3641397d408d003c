/*
 * Turns frames of varying length into fixed steps, resets the level and draws the result. Update
 * adds the scaled frame time to an accumulator, runs Step while a whole step is left, and turns
 * the rest into the interpolation factor. Step runs input, developer keys, physics or the editor,
 * the objects, the game's own update, streaming and the dialog in that order. A mode switch calls
 * Reset, which saves and reloads the world and raises resetPending, so that a step settles the new
 * transforms before they are drawn. Render and RenderPost draw between the device's begin and end
 * of scene, after RenderPre has prepared lists and caches.
 */
#include "engine/control/game_control_base.h"

#include <cmath>

#include "engine/control/application.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_gui_base.h"
#include "engine/core/game_object.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/core/profiler.h"
#include "engine/core/text_helper.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_console.h"
#include "engine/render/debug_render.h"
#include "engine/control/editor_hooks.h"
#include "engine/render/game_font.h"
#include "engine/core/game_input.h"
#include "engine/render/lighting/game_light.h"
#include "engine/core/game_message_window.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/render/physics_render.h"
#include "engine/render/terrain_render.h"
#include "engine/render/game_render.h"
#include "engine/terrain/game_terrain.h"
#include "platform/gfx/device.h"
#include "platform/host.h"
#include "platform/window_message.h"

GameControlBase* g_gameControl = nullptr;

constinit float GameControlBase::frameInterpolation = 1.0f;
constinit float GameControlBase::interpolationTime = kFixedStep;
constinit GameControlBase::ProcessState GameControlBase::processState{};

constinit bool g_debugInfoEnable = false;
constinit bool g_autoSaveTerrain = true;
constinit bool g_editorMovePlayerToMouse = true;
constinit bool g_useFrameDeltaSmoothing = true;
constinit bool g_useRefreshRateAsFrameDelta = false;
constinit bool g_devMode = false;
constinit bool g_enableFrameInterpolation = true;
constinit float g_timeScale = 1.0f;
constinit float g_autoScreenShotTime = 0.0f;

namespace {
ConsoleVariable s_debugInfoEnableVar("debugInfoEnable", g_debugInfoEnable);
ConsoleVariable s_autoSaveTerrainVar("autoSaveTerrain", g_autoSaveTerrain);
ConsoleVariable s_editorMovePlayerToMouseVar("editorMovePlayerToMouse", g_editorMovePlayerToMouse);
ConsoleVariable s_useFrameDeltaSmoothingVar("useFrameDeltaSmoothing", g_useFrameDeltaSmoothing);
ConsoleVariable s_useRefreshRateAsFrameDeltaVar("useRefreshRateAsFrameDelta",
                                                g_useRefreshRateAsFrameDelta);
ConsoleVariable s_devModeVar("devMode", g_devMode);
ConsoleVariable s_enableFrameInterpolationVar("enableFrameInterpolation", g_enableFrameInterpolation);

// Input actions the engine binds and reads.
enum EngineAction : int {
  // These numbers must match the action numbers that kBindings in SetupBindings ties to the
  // function keys.
  Action_F4 = 9,
  Action_F1 = 10,
  Action_F2 = 11,
  Action_F3 = 12,
  Action_F5 = 13,
  Action_F6 = 14,
};

bool ActionPressed(int action) { return g_input && g_input->actions[action].pressed; }

// The interpolation factor for a leftover of `accumulator` seconds.
float InterpolationFor(double accumulator, bool paused) {
  // Otherwise the product below is the leftover measured in steps: nothing left gives 1, a quarter
  // of a step gives 0.75. A pause or disabled interpolation gives a fixed 1.
  if (!g_enableFrameInterpolation || paused) return 1.0f;
  return TarvikMath::Saturate(1.0f - kFixedStepsPerSecond * static_cast<float>(accumulator));
}

// Sets both values together, so interpolationTime stays the same factor in seconds.
void SetFrameInterpolation(float f) {
  GameControlBase::frameInterpolation = f;
  GameControlBase::interpolationTime = f * kFixedStep;
}

// Stamp of the last automatic screenshot (unset until the first).
GameTimer s_autoScreenShotTimer;
}  // namespace

GameControlBase::GameControlBase() = default;

// The group also holds the camera and the terrain, so pointers to them are stale once this has
// run.
GameControlBase::~GameControlBase() { g_objectGroup.DeleteAll(); }

void GameControlBase::Init() { Reset(); }

bool GameControlBase::IsGameplayActive() const {
  return !IsTitleScreen() && !paused && mode != GameMode_Editor;
}

// Answers whether at least one fixed step ran in this frame.
bool GameControlBase::Update(float elapsed) {
  TARVIK_PROFILE_SCOPE("GameControlBase::Update()", kProfileYellow, 1);

  // The cap keeps one long hitch from filling the accumulator. An undefined elapsed time fails the
  // comparison and becomes the cap as well.
  float dt = elapsed < kMaxFrameTime ? elapsed : kMaxFrameTime;

  const int refreshRate = GetDisplayRefreshRate();
  if (IsVsyncEnabled() && refreshRate > 0) {
    const float r = static_cast<float>(refreshRate);
    // Rounds the frame up to whole refreshes and carries the excess as a negative remainder, so
    // the error evens out over frames. At 60 Hz, 0.015 s is 0.9 refreshes; plus 1 and cut down, n
    // is 1, dt becomes 1/60 s and about -0.0017 s carries over.
    if (g_useFrameDeltaSmoothing) {
      const float total = dt + frameDeltaRemainder;
      int n = static_cast<int>(total * r + 1.0f);
      // A negative remainder can outweigh the frame's own time; one refresh still passes.
      if (n < 1) n = 1;
      dt = static_cast<float>(n) / r;
      frameDeltaRemainder = total - dt;
    }
    // Overrides the smoothing: a frame counts as one refresh however long it took, so frames
    // slower than the display slow the game down.
    if (g_useRefreshRateAsFrameDelta) dt = 1.0f / r;
  }

  // Constructed on the first Update, after EngineInit has run autoexec.cfg, unlike the variables
  // at file scope.
  static ConsoleVariable s_timeScaleVar("timeScale", g_timeScale);
  // The console runs on unscaled time, so it moves at its normal speed even in slow motion or at a
  // time scale of 0.
  const float consoleDt = dt;
  dt = dt * timeScale * g_timeScale;
  // Time never runs backwards in the accumulator: a negative (or undefined)
  // scaled frame counts as 0, so steps resume as soon as the scale does.
  if (!(dt >= 0.0f)) dt = 0.0f;

  // Zero while the steps run, then set to the leftover after them. In a pause it keeps its value.
  if (!paused) GameTimer::timeSinceStep = 0.0f;

  bool stepped = false;
  // Time gathers in a pause too, so steps go on and input, dialogs and UpdateGame still run; only
  // gameTime stands still.
  accumulator += dt;
  int steps = 0;
  // Messages still waiting after the clock's steps get extra steps, as many
  // as the frame's own (unclamped, scaled) wall time holds, so a slow frame
  // hands each step what a step at full speed would have seen of the hand;
  // what is left waits for the next frame.
  platform::Host& host = platform::GetHost();
  // Bounds the extra steps. A frame lasting 2.5 steps gives wallSteps 2.5: after one step, 2 <=
  // 2.5 allows a second, and after two, 3 is too many. A zero or negative scale gives 0, so no
  // extra steps. Extra steps take nothing from the accumulator.
  const double wallScale = static_cast<double>(timeScale) * static_cast<double>(g_timeScale);
  const double wallSteps = elapsed > 0.0f && wallScale > 0.0 ? static_cast<double>(elapsed) * wallScale *
                                                                    static_cast<double>(kFixedStepsPerSecond)
                                                              : 0.0;
  while (steps < kMaxStepsPerFrame) {
    if (accumulator >= kFixedStep) {
      accumulator -= kFixedStep;
    } else if (!(static_cast<double>(steps + 1) <= wallSteps && host.StepMessagesWaiting())) {
      break;
    }
    // Delivered before the step, so the input it reads includes them.
    host.DeliverStepMessages();
    Step(kFixedStep);
    stepped = true;
    ++steps;
    // The clocks move after Step, so code inside it reads the time at which the step began.
    GameTimer::realTime += kFixedStepMs;
    if (!paused) GameTimer::gameTime += kFixedStepMs;
  }
  // Drops whole steps beyond the bound, keeping the part of a step.
  if (accumulator >= kFixedStep) {
    // fmod of an infinite value is undefined, so an accumulator that is not finite starts again at
    // 0. A leftover of 3.4 steps becomes 0.4.
    accumulator = std::isfinite(accumulator) ? std::fmod(accumulator, static_cast<double>(kFixedStep)) : 0.0;
  }

  const float f = InterpolationFor(accumulator, paused);
  SetFrameInterpolation(f);

  if (g_sound) g_sound->Update();

  if (!paused) GameTimer::timeSinceStep = static_cast<float>(accumulator);

  GameConsole::GetInstance().Update(consoleDt);

  const float targetScale = timeScale * g_timeScale;
  // Glides from the last frame's scale to this one's. Going from 1 to 0.5 with f at 0.75 gives
  // 0.625, and a steady scale gives 0.5 on the next frame.
  const float pitch = smoothedTimeScale + (targetScale - smoothedTimeScale) * f;
  if (g_sound) g_sound->SetFrequencyScale(pitch);
  smoothedTimeScale = targetScale;

  return stepped;
}

void GameControlBase::Step(float step) {
  ++stepCount;
  // Must come before anything moves an object: these are the transforms that drawing later blends
  // with the new ones.
  g_objectGroup.SaveLastTransforms();
  // Steps run with a factor of 1; Update sets the fractional one after the last of them.
  SetFrameInterpolation(1.0f);
  // Objects destroyed during a step stay allocated until the next one starts, so pointers held
  // within a step last to its end.
  g_objectGroup.DeleteDestroyed();
  if (g_input) g_input->Update();

  if (g_devMode) {
    if (ActionPressed(Action_F1)) g_debugInfoEnable = !g_debugInfoEnable;
    if (ActionPressed(Action_F4)) {
      if (mode == GameMode_Play) {
        mode = GameMode_Editor;
      } else {
        // Leaving the editor drops the text focus and the mouse capture, so neither carries over
        // into play.
        GetEditorHooks().ClearFocus();
        platform::GetHost().SetMouseCapture(false);
        GameObject* player = GetPlayer();
        const Vector2 mouse = g_input ? g_input->GetMouseWorldPosition() : Vector2();
        // The player moves before Reset, which stores the player's position as the terrain's start
        // position. Play then begins at the mouse, provided that point lies inside the physics
        // world.
        if (g_editorMovePlayerToMouse && player && g_physics && g_physics->IsInWorld(mouse)) {
          player->SetXFormWorld(XForm2(mouse, player->GetXFormWorld().angle));
        }
        mode = GameMode_Play;
      }
      // previousMode still holds the mode just left, and that is how Reset knows that the editor's
      // work needs saving.
      Reset();
    }
    if (ActionPressed(Action_F3)) {
      ReleaseDeviceObjects();
      InitDeviceObjects();
      GameMessageWindow::GetInstance().Printf("Texture and sound resources have been reloaded.");
    }
  }

  // Works without developer mode, unlike the other function keys here.
  if (ActionPressed(Action_F5)) SaveSnapshot();

  if (g_devMode && ActionPressed(Action_F6)) g_profilerEnable = !g_profilerEnable;

  static ConsoleVariable s_autoScreenShotTimeVar("autoScreenShotTime", g_autoScreenShotTime);
  if (g_autoScreenShotTime > 0.0f && mode != GameMode_Editor) {
    // The first snapshot comes on the first step with an interval set. The stamp is game time, so
    // a pause does not bring the next one closer.
    if (!s_autoScreenShotTimer.IsSet() || s_autoScreenShotTimer.GetElapsed() > g_autoScreenShotTime) {
      SaveSnapshot();
      s_autoScreenShotTimer.startTime = GameTimer::gameTime;
    }
  }

  if (g_devMode && ActionPressed(Action_F2) && g_physics) {
    g_physics->SetDebugDrawEnabled(!g_physics->IsDebugDrawEnabled());
  }

  GameDebugRender::Update(step);

  // Physics moves the bodies first, the transforms follow, and only then do the objects update, so
  // they read current positions. In the editor physics and object updates stand still, but
  // transforms are still brought up to date for what the tools moved.
  if (!paused) {
    if (mode == GameMode_Play) {
      if (g_physics) g_physics->Update(step);
    } else {
      GetEditorHooks().Update();
    }
    g_objectGroup.UpdateTransforms();
    if (g_camera) g_camera->UpdateZoom();
    if (mode == GameMode_Play) g_objectGroup.Update();
  }

  // Outside the pause test, so the game's own update runs in a pause as well.
  UpdateGame(step);

  // Done after UpdateGame, so objects it has just placed are included. Copying the current
  // transform over the last one keeps a new or moved object from being drawn sliding in from
  // somewhere else.
  if (resetPending) {
    g_objectGroup.UpdateTransforms();
    for (GameObject* object : g_objectGroup.GetObjects()) object->SetXFormLast(object->GetXFormWorld());
    resetPending = false;
    GameTerrainRender::ResetCache();
  }

  // Late in the step, when objects have their final places. The editor streams nothing out, so the
  // whole level stays at hand.
  if (mode == GameMode_Play) UpdateStreaming();

  if (mode == GameMode_Play) {
    if (g_gameGui) g_gameGui->Update();
  } else {
    GetEditorHooks().UpdateGui();
  }

  GameMessageWindow::GetInstance().Update();
}

void GameControlBase::Reset() {
  GameObject* player = GetPlayer();
  // Read now, because DestroyLevelObjects below may take the player away.
  if (player && g_terrain) g_terrain->startPosition = player->GetXFormWorld().GetPosition();

  // Before the save, so the file includes the committed selection.
  GetEditorHooks().CommitForReset();

  // Saves only after editor mode; a reset from play to play leaves the file alone.
  if (g_autoSaveTerrain && previousMode == GameMode_Editor && g_terrain) {
    GetEditorHooks().NoteAutoSave(g_terrain->SaveFile(g_terrainFilename, SaveKind::Auto));
  }

  paused = false;
  levelStartTime = GameTimer::gameTime;

  // Numbering goes back to the terrain's own counter, so handles handed out since do not shift
  // those of the reloaded level.
  if (g_terrain) GameObject::nextHandle = g_terrain->nextObjectHandle;

  g_objectGroup.DestroyLevelObjects();

  // Only a flag, since the level's objects are not all in place yet; Step finishes the work.
  resetPending = true;

  if (!g_terrain) {
    // Puts the terrain's corner at (-half, -half), which centres the square grid on the origin.
    // For example, 4 patches of 16 tiles of size 1 are 64 wide, so half is 32.
    const float half = static_cast<float>(GameTerrain::gridWidth * GameTerrain::patchSize) *
                       GameTerrain::tileSize * 0.5f;
    // The result is not stored here: g_terrain is read on the next line, so the constructor has to
    // set it.
    new GameTerrain(Vector2(-half, -half));
    if (g_terrain) g_terrain->LoadFile(g_terrainFilename);
  } else if (g_autoSaveTerrain && GetEditorHooks().MayReloadWorld()) {
    g_terrain->LoadFile(g_terrainFilename);
  }

  if (firstReset) {
    // Only the first reset places the camera; later ones leave it where it is. With a physics body
    // it is moved through physics, otherwise its transform is set and its angle kept.
    firstReset = false;
    if (g_camera && g_terrain) {
      const Vector2 start = g_terrain->startPosition;
      if (g_camera->GetPhysicsBody()) {
        g_camera->SetPhysicsPosition(start);
      } else {
        g_camera->SetXFormLocal(XForm2(start, g_camera->GetXFormLocal().angle));
      }
    }
  }

  // Set last, since the save above needs the mode of the previous reset.
  previousMode = mode;
}

void GameControlBase::UpdateStreaming() {
  // Objects stream out around the player only: without one (a camera
  // focus in play) nothing leaves.
  GameObject* player = GetPlayer();
  if (!player || !g_terrain) return;
  const GameRect window = g_terrain->GetStreamingWindow(player->GetXFormWorld().GetPosition());
  for (GameObject* object : g_objectGroup.GetObjects()) {
    // Children are skipped, as they belong to a parent that is judged itself.
    if (object->GetParent() || object->IsDestroyed() || object->IsStreamingExempt()) continue;
    // A static object stays as long as its position is inside the window, even if part of it
    // sticks out. Any other leaves as soon as it is not wholly inside.
    const bool outside = object->IsStatic() ? !IsPointInRect(object->GetPosWorld(), window)
                                            : !object->IsFullyInsideRect(window);
    if (outside) object->StreamOut();
  }
}

void GameControlBase::RenderPre() {
  g_objectGroup.BuildRenderList();
  GameTerrainRender::UpdateCache();
  GameLight::GlobalUpdate();
}

void GameControlBase::Render() {
  TARVIK_PROFILE_SCOPE("GameControlBase::Render()", kProfileYellow, 1);

  ++renderFrameCount;

  // Step and Update leave other factors behind, so it is set again here. The editor draws with a
  // fixed 0, so leftover time does not shift what is drawn.
  SetFrameInterpolation(mode == GameMode_Editor ? 0.0f : InterpolationFor(accumulator, paused));

  if (g_camera) {
    g_camera->aspect = g_screenAspect;
    g_camera->PrepareForRenderInterpolated();
  }

  RenderObjects();

  GameLight::GlobalRender();

  if (g_camera) g_camera->RenderPost();

  if (mode == GameMode_Editor) {
    GetEditorHooks().Render();
    // Flushed here so that the editor's queued shapes lie under the message window and the dialog
    // drawn later.
    if (g_render) {
      g_render->FlushLines();
      g_render->FlushTriangles();
    }
  } else if (g_physics && g_physics->IsDebugDrawEnabled()) {
    GamePhysicsRender::Render();
  }

  GameDebugRender::Render();
  GameMessageWindow::GetInstance().Render();

  if (gfx::Device* device = gfx::GetDevice()) device->SetRenderState(gfx::RenderState::Lighting, 1);
  g_objectGroup.RenderPost();
}

void GameControlBase::RenderPost() {
  TARVIK_PROFILE_SCOPE("RenderPost()", kProfileYellow, 0);
  RenderDebugText();
  TarvikProfiler::Render();
  // Drawn last, over the debug text and the profiler.
  GameConsole::GetInstance().Render();
}

void GameControlBase::RenderObjects() { g_objectGroup.Render(); }

void GameControlBase::RenderDebugText() {
  TextHelper* text = g_textHelper;
  if (!text) return;
  text->Begin();
  text->SetInsertionPos(8, 40);
  const bool physicsDrawing = g_physics && g_physics->IsDebugDrawEnabled();
  // The title lines show for either switch; the two blocks below each depend on their own.
  if (g_debugInfoEnable || physicsDrawing) {
    text->SetForegroundColor(Color(1.0f, 1.0f, 1.0f, 0.8f));
    text->DrawFormattedTextLine("%s v%s", GetTitle().c_str(), GetVersion().c_str());
    text->DrawFormattedTextLine("%s v%s", "Tarvik Engine", "0.536");

    if (g_debugInfoEnable) {
      text->DrawTextLine("------------------------");
      text->DrawFormattedTextLine("fps: %.0f", static_cast<double>(platform::GetHost().GetFPS()));
      text->DrawFormattedTextLine("objects: %d", static_cast<int>(g_objectGroup.GetObjectCount()));
      // Particles in use are the pool size less the free ones.
      text->DrawFormattedTextLine(
          "particles: %d / %d", GameParticleEmitter::GetLiveEmitterCount(),
          GameParticleEmitter::kParticlePoolSize - GameParticleEmitter::GetFreeParticleCount());
      text->DrawFormattedTextLine("dynamic lights: %d", GameLight::dynamicLightCount);
      text->DrawFormattedTextLine("simple lights: %d", GameLight::simpleLightCount);
      text->DrawFormattedTextLine("simple verts: %d", g_render ? g_render->vertexStatistic : 0);
      text->DrawFormattedTextLine("terrain primitives: %d", GameTerrainRender::primitiveCount);
      GameObject* player = GetPlayer();
      if (player) {
        // In the editor this is the mouse, so position, tile and patch describe the point under it
        // and not the player.
        const Vector2 pos = GetFocusPos();
        text->DrawFormattedTextLine("pos: (%.2f, %.2f)", static_cast<double>(pos.x),
                                    static_cast<double>(pos.y));
        if (g_terrain) {
          const float cell = GameTerrain::tileSize;
          const Vector2 corner = g_terrain->GetXFormWorld().GetPosition();
          // floor and not a plain cast: half a tile left of the corner is tile -1, while a cast
          // would give 0.
          const int tx = static_cast<int>(std::floor((pos.x - corner.x) / cell));
          const int ty = static_cast<int>(std::floor((pos.y - corner.y) / cell));
          text->DrawFormattedTextLine("tile: (%d, %d)", tx, ty);
          const int ps = GameTerrain::patchSize > 0 ? GameTerrain::patchSize : 1;
          // Integer division would turn tile -5 into patch 0, so negative tiles give -1. With
          // patches of 16, tile 37 lies in patch 2.
          const int px = tx >= 0 ? tx / ps : -1;
          const int py = ty >= 0 ? ty / ps : -1;
          text->DrawFormattedTextLine("patch: (%d, %d)", px, py);
        }
        if (mode == GameMode_Play) {
          text->DrawFormattedTextLine("speed: %.2f, %.2f\u00b0", static_cast<double>(player->GetSpeed()),
                                      static_cast<double>(player->GetAngularVelocity()));
        }
      }
    }

    if (physicsDrawing) {
      text->DrawTextLine("------------------------");
      text->DrawFormattedTextLine("proxys: %d (%d)", g_physics->GetProxyCount(), GamePhysics::kMaxProxies);
      // The library exposes no pair count; the contact count stands in for it.
      text->DrawFormattedTextLine("pairs: %d (%d)", g_physics->GetContactCount(), GamePhysics::kMaxPairs);
      text->DrawFormattedTextLine("bodys: %d", g_physics->GetBodyCount());
      text->DrawFormattedTextLine("contacts: %d", g_physics->GetContactCount());
      text->DrawFormattedTextLine("joints: %d", g_physics->GetJointCount());
      // The library keeps no count of allocated bytes.
      text->DrawFormattedTextLine("heap bytes: %d", 0);
    }
  }
  text->End();
}

void GameControlBase::SetupBindings() {
  struct Binding {
    int action;
    int code;
  };
  using namespace platform;
  // A key may serve several actions: Z, X and S each appear twice, so one press reaches both.
  // Actions 9 to 14 must agree with EngineAction.
  static constexpr Binding kBindings[] = {
      {1, VK_LBUTTON}, {2, VK_MBUTTON}, {3, VK_RBUTTON},
      {4, VK_CONTROL}, {5, VK_SHIFT},   {6, VK_MENU},
      {7, VK_TAB},     {8, VK_SPACE},   {9, VK_F4},
      {10, VK_F1},     {11, VK_F2},     {12, VK_F3},
      {13, VK_F5},     {14, VK_F6},     {16, VK_UP},
      {17, VK_DOWN},   {18, VK_RIGHT},  {19, VK_LEFT},
      {20, '3'},       {21, '1'},       {22, '2'},
      {23, 'X'},       {24, 'C'},       {25, 'V'},
      {26, 'Z'},       {27, 'Y'},       {28, 'M'},
      {29, 'Z'},       {30, 'X'},       {31, 'W'},
      {32, 'S'},       {33, 'A'},       {34, 'D'},
      {38, 'E'},       {39, 'Q'},       {40, 'S'},
      {41, 'L'},       {42, VK_INSERT}, {43, VK_DELETE},
      {44, 'G'},       {45, 'B'},
  };
  if (!g_input) return;
  for (const Binding& b : kBindings) g_input->AddBinding(b.action, b.code);
}

// Runs on each device reset and on the F3 reload, and ReleaseDeviceObjects is its counterpart.
void GameControlBase::InitDeviceObjects() {
  if (g_render) g_render->InitDeviceObjects();  // null without a device
  GameDebugRender::InitDeviceObjects();
  GamePhysicsRender::InitDeviceObjects();
  GameTerrainRender::InitDeviceObjects();
  GameLight::InitDeviceObjects();
  GameFont::CreateVertexBuffer();
  LoadSounds();
  LoadTextures();
  // Bindings do not depend on the device. The flag lasts for the whole process, so repeated resets
  // do not add them again.
  if (!processState.bindingsInstalled) {
    processState.bindingsInstalled = true;
    SetupBindings();
  }
}

// Sounds and input bindings are not released here. Called on a lost or destroyed device, on F3 and
// at shutdown.
void GameControlBase::ReleaseDeviceObjects() {
  if (g_render) g_render->ReleaseDeviceObjects();
  GameDebugRender::ReleaseDeviceObjects();
  GamePhysicsRender::ReleaseDeviceObjects();
  GameTerrainRender::ReleaseDeviceObjects();
  GameLight::ReleaseDeviceObjects();
  GameFont::ReleaseVertexBuffer();
}

Vector2 GameControlBase::GetFocusPos() {
  // Without an input manager the focus is the origin, as it is in play without player or camera.
  if (mode == GameMode_Editor) return g_input ? g_input->GetMouseWorldPosition() : Vector2();
  GameObject* player = GetPlayer();
  if (player) return player->GetXFormWorld().GetPosition();
  // Before the game has a player, streaming and drawing follow the camera.
  return g_camera ? g_camera->GetXFormWorld().GetPosition() : Vector2();
}

// Must choose its source in the same order as GetFocusPos, or drawing would follow another point
// than the steps do.
Vector2 GameControlBase::GetFocusPosInterpolated() {
  if (mode == GameMode_Editor) return g_input ? g_input->GetInterpolatedMouseWorldPosition() : Vector2();
  GameObject* player = GetPlayer();
  if (player) return player->GetInterpolatedXForm().GetPosition();
  return g_camera ? g_camera->GetInterpolatedXForm().GetPosition() : Vector2();
}
