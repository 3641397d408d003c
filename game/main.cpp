// Program entry: the engine's stages around the main loop, with the game's
// control object, GUI and camera created in between.
#include "engine/control/application.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_timer.h"
#include "engine/core/game_camera.h"
#include "game/control/game_control.h"
#include "game/control/game_gui.h"
#include "game/player/player.h"
#include "platform/host.h"

namespace {
// What a -trace run records per frame.
platform::TraceStats CurrentTraceStats() {
  // Control, player and camera are each tested, because a frame may be traced while one of them
  // does not exist; its fields then keep what TraceStats starts with.
  platform::TraceStats stats;
  stats.stepCount = g_gameControl ? g_gameControl->stepCount : 0;
  stats.gameTimeMs = GameTimer::gameTime;
  stats.frameInterpolation = GameControlBase::frameInterpolation;
  stats.unfocused = g_application.focusLost;
  if (g_player) {
    const Vector2 p = g_player->GetXFormWorld().GetPosition();
    stats.hasPlayer = true;
    stats.playerX = p.x;
    stats.playerY = p.y;
    stats.playerEnergy = g_player->health;
  }
  if (g_camera) {
    const Vector2 c = g_camera->GetXFormWorld().GetPosition();
    stats.cameraX = c.x;
    stats.cameraY = c.y;
    stats.cameraZoom = g_camera->zoom;
  }
  if (const GameControl* control = GetGameControl()) {
    stats.titleScreen = control->IsTitleScreen();
    stats.paused = control->paused;
    stats.won = control->IsGameWon();
    // -1 marks that no countdown runs, which 0 seconds left could not express.
    stats.countdown = control->GetSelfDestructTimer().IsSet() ? control->GetSelfDestructTimeLeft() : -1.0f;
  }
  return stats;
}

// Hands the code back unchanged, so that main can shut the engine down in the return statement of
// either exit.
int Shutdown(int code) {
  platform::GetHost().TraceLine("EngineShutdown");
  EngineShutdown();
  return code;
}
}  // namespace

int main(int argc, char** argv) {
  if (const int code = EnginePreInit(argc, argv); code != 0) return Shutdown(code);
  platform::GetHost().SetTraceStatsProvider(&CurrentTraceStats);

  // The three objects are made after the pre-init has succeeded and before EngineInit, which
  // receives them.
  GameControl* control = new GameControl();
  GameGui* gui = new GameGui();
  GameCamera* camera = new GameCamera(XForm2(0, 0, 0), 50, 150, 1, 1000);

  int code = EngineInit(control, gui, camera);
  // The loop is entered only if the init returned 0, and its result becomes the exit code; a
  // failed init keeps its own code.
  if (code == 0) code = MainLoop();
  return Shutdown(code);
}
