/*
 * Runs one timed input script in the real game at a chosen frame rate and turns the state it
 * leaves into named text fields, so that runs at different rates can be compared. Begin brings the
 * process-wide editor and console to a fixed state, starts play or the editor and records the
 * starting world's hash and startup sound count. PlayAt then feeds the script through the loop and
 * notes whether the loop survived. Outcome comes last and once per run, because it measures the
 * undo ring by undoing the edits, which changes the world.
 */
#include "tests/frame_rate/paced_game.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string_view>

#include "editor/game_editor.h"
#include "engine/control/application.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_console.h"
#include "engine/core/game_input.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "platform/window_message.h"
#include "tests/support/stick_pad.h"

namespace {

std::string Fixed(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return text;
}

std::string Point(const Vector2& p) { return "(" + Fixed(p.x) + ", " + Fixed(p.y) + ")"; }

// Runs before each present and may be called while no camera or game control exists, in which case
// it leaves everything alone. The aspect has to be set before the camera is prepared, so that a
// resize within a script reaches the projection.
void PrepareCamera() {
  if (!g_camera || !g_gameControl) return;
  if (g_gameControl->IsEditorMode()) GameControlBase::frameInterpolation = 0.0f;
  g_camera->aspect = g_screenAspect;
  g_camera->PrepareForRenderInterpolated();
}

}  // namespace

void PacedGame::ResetProcessState() {
  // The editor and the console live for the process: every run starts
  // from the same state, its own undo ring included.
  GameEditor& ed = g_editor;
  ed.undoOldest = ed.undoNewest = ed.undoCurrent = 0;
  ed.ringStarted = false;
  ed.presentUnstored = false;
  ed.dirty = false;
  // Rows depend on these defaults: ZThenACursorMove expects its fill to give tile set 3, and
  // PaletteClickThenAStroke proves its pick by the change from 3 to 21.
  ed.currentTileSet = 3;
  ed.currentAtlasCell = 0;
  ed.currentLayer = 0;
  ed.tileMode = true;
  ed.currentObjectType = 1;
  ed.lineAnchor = Vector2();
  ed.tilePalettePicking = ed.objectPalettePicking = false;
  ed.rectangleSelecting = false;
  ed.tileClipboard.Free();
  ed.stubClipboard.clear();
  GameConsole& console = GameConsole::GetInstance();
  console.active = false;
  console.openness = 0.0f;
  console.inputLine.clear();
  console.history.clear();
  console.keyQueue.clear();
  console.matches.clear();
  console.selectionIndex = 0;
}

void PacedGame::Begin(Start start, const std::function<void(PacedGame&)>& setUp) {
  mode = start;
  ResetProcessState();
  // A pad is plugged in, its state scripted with the rest of the hand.
  GameInput::SetPadSourceFactory([this] { return std::make_unique<StickPad>(&host.state().pad); });
  SetUp();
  // The factory captures this fixture, so it is withdrawn as soon as SetUp is done and cannot be
  // called after the fixture is gone.
  GameInput::SetPadSourceFactory({});
  // Saved before the three writes below, so the values kept are those from before the run.
  saved.SaveAll(g_devMode, g_showGrid, g_blockEdit);
  g_devMode = true;
  g_showGrid = true;
  g_blockEdit = false;
  if (start == Start::Editor) {
    EnterEditor();
  } else {
    LeaveTitleAndSettle(60);
    // With a full load of 5, one launch reads "1 fired, 4 left", and a restart to a save without
    // missiles is visible as 0.
    g_player->missiles = g_player->maxMissiles = 5;
  }
  // No device draws here: the camera's projection, which turns the cursor
  // into a world point, is made each frame as the frame render makes it.
  host.SetPrePresentHook(&PrepareCamera);
  // The hook first runs at a present, but the cursor and the row's setUp may need a valid
  // projection before that.
  PrepareCamera();
  // Over the world, off every control of the editor's dialog.
  SetCursor(640, 300);
  if (setUp) setUp(*this);
  if (start == Start::Editor) {
    // The ring starts at the world the script starts from.
    g_editor.CommitSelection();
    // Entering the editor took steps, and setUp may have edited the world, so the ring is emptied
    // again here. Otherwise undoing could go back past the starting world and "undone to start"
    // would fail.
    g_editor.undoOldest = g_editor.undoNewest = g_editor.undoCurrent = 0;
    g_editor.ringStarted = false;
    g_editor.dirty = false;
  }
  // Taken after setUp and the committed selection, so that a script which edits nothing ends with
  // the same hash.
  startWorld = WorldHash();
  // Startup sounds played so far belong to the preparation; Outcome subtracts them to count the
  // script's restarts alone.
  startupsAtStart = PlayCount(sound_ids::kStartup);
}

void PacedGame::EnterEditor() {
  KeyboardProc(platform::VK_F4, true, false, false, false);
  Step();
  KeyboardProc(platform::VK_F4, false, false, false, false);
  Step();
  ASSERT_TRUE(control->IsEditorMode());
}

bool PacedGame::PlayAt(int framesPerSecond, const paced::Script& script) {
  paced::PacedPlayer player(host, framesPerSecond);
  // The first frame of the loop is taken as 1/29 s; the editor's first step
  // writes the ring's first slot.
  loopRan = player.Idle(4) && player.Play(script) && player.Idle(30);
  return loopRan;
}

// Equal encoded terrain gives equal text within one process. std::hash promises no more than that,
// so these values must not be stored as expected results.
std::string PacedGame::WorldHash() {
  if (!g_terrain) return "none";
  const std::vector<uint8_t> bytes = g_terrain->Encode();
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return std::to_string(std::hash<std::string_view>{}(view));
}

// The inverse of PointCursorAt's job: world to camera space, then projection to -1..1, then pixels
// with y turned downwards. At 1280x720 the camera's centre gives (640, 360), and a projected (0.5,
// 0.5) gives (960, 180). Only the two scale terms are used, so this holds for a centred projection
// without perspective.
platform::Point PacedGame::PixelOf(const Vector2& world) {
  const XForm2 cam = g_camera->GetXFormWorld();
  const Vector2 local = XForm2::TransformPoint(world, XForm2::Inverse(cam));
  const gfx::Mat4& proj = g_camera->GetProjection();
  const float cx = (local.x * proj.m[0][0] + 1.0f) * 0.5f * static_cast<float>(g_screenWidth);
  const float cy = (1.0f - local.y * proj.m[1][1]) * 0.5f * static_cast<float>(g_screenHeight);
  return {static_cast<int>(std::lround(cx)), static_cast<int>(std::lround(cy))};
}

PacedOutcome PacedGame::Outcome() {
  PacedOutcome out;
  auto& f = out.fields;
  f["mode"] = control->IsEditorMode() ? "editor" : (control->IsTitleScreen() ? "title" : "play");
  f["paused"] = control->paused ? "yes" : "no";
  const GameConsole& console = GameConsole::GetInstance();
  std::string history;
  for (const std::string& h : console.history) history += "[" + h + "]";
  f["console"] = std::string(console.IsActive() ? "open" : "closed") + " line [" + console.inputLine + "] history " +
                 history;
  std::string lines;
  for (const std::string& l : NewMessageLines()) lines += "[" + l + "]";
  f["messages"] = lines;
  // Must be read before the undo loop at the end alters the terrain.
  f["world"] = WorldHash();
  f["loop"] = loopRan ? "runs" : "ended";
  const platform::FakeWindowState& window = host.state();
  f["window"] = std::string(window.fullScreen ? "full screen " : "windowed ") + std::to_string(g_screenWidth) + "x" +
                std::to_string(g_screenHeight);
  if (mode == Start::Play) {
    f["jumps"] = std::to_string(PlayCount(sound_ids::kJump));
    f["shots"] = std::to_string(PlayCount(sound_ids::kPlayerBlasterFire));
    f["missiles"] = std::to_string(PlayCount(sound_ids::kRocketShot)) + " fired, " +
                    std::to_string(g_player ? g_player->missiles : -1) + " left";
    f["restarts"] = std::to_string(PlayCount(sound_ids::kStartup) - startupsAtStart);
    if (g_player) {
      // The car's position stays numeric instead of becoming rounded text, and hasCar tells a
      // reader whether it was filled in.
      out.hasCar = true;
      out.car = g_player->GetXFormWorld().GetPosition();
    }
    return out;
  }
  const GameEditor& ed = g_editor;
  std::string selection = std::to_string(ed.selection.size()) + " records";
  for (const GameObjectStub* s : ed.selection) selection += " " + Point(Vector2(s->x, s->y));
  if (ed.floatingBlock.Exists()) {
    selection += ", block " + std::to_string(ed.floatingBlock.width) + "x" + std::to_string(ed.floatingBlock.height) +
                 " at " + Point(ed.floatingBlock.position);
  }
  if (ed.rectangleSelecting) selection += ", rectangle open";
  f["selection"] = selection;
  f["tools"] = "set " + std::to_string(ed.currentTileSet) + " atlas " + std::to_string(ed.currentAtlasCell) +
               " layer " + (ed.tileMode ? std::to_string(ed.currentLayer) : std::string("stubs")) + " type " +
               std::to_string(ed.currentObjectType) + " blockEdit " + std::to_string(g_blockEdit) + " grid " +
               std::to_string(g_showGrid);
  f["camera"] = Point(g_camera->GetXFormLocal().GetPosition());
  f["player start"] = g_terrain ? Point(g_terrain->startPosition) : "none";
  f["player"] = g_player ? Point(g_player->GetXFormWorld().GetPosition()) : "none";
  // The ring, newest to oldest: every undo loads the state before, and the
  // last gives the world the script started from.
  std::string ring;
  int undos = 0;
  // An undo that leaves undoCurrent where it was had nothing older to load, which ends the count;
  // the slot count bounds the loop in any case. Two successful undos give "2 undos:" and two
  // shortened hashes, none gives "0 undos:".
  for (; undos < kUndoSlotCount; ++undos) {
    const int before = g_editor.undoCurrent;
    g_editor.Undo();
    if (g_editor.undoCurrent == before) break;
    ring += " " + WorldHash().substr(0, 6);
  }
  f["ring"] = std::to_string(undos) + " undos:" + ring;
  // Compares the full hash after the rewind, so a lost or extra undo state shows here even if the
  // final worlds agree.
  f["undone to start"] = WorldHash() == startWorld ? "yes" : "no";
  return out;
}
