// What a hand does gives the same result at any frame rate. Each row is one
// timed script of key, button and cursor events, played into the booted
// game through the host's dispatch at 58 frames a second (one step a frame)
// and at 15, 5 and 2 (several steps a frame, keys and buttons coming and
// going between two steps); every pace must end with the same world, undo
// ring, selection, tools, console and, in play, the same car within the
// physics' tolerance. The script's times are wall time inside a gesture and
// the game waits between gestures (tests/support/paced_input.h says why).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/game_editor.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_physics.h"
#include "engine/core/profiler.h"
#include "engine/core/game_console.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "tests/frame_rate/paced_rows.h"

namespace {

using namespace paced;

std::vector<Row> Rows() {
  using S = PacedGame::Start;
  std::vector<Row> rows;
  auto add = [&](const char* name, S start, Script script, std::function<bool(PacedGame&)> did = nullptr,
                 std::function<void(PacedGame&)> setUp = nullptr) {
    rows.push_back({name, start, std::move(script), std::move(did), std::move(setUp)});
  };
  auto worldIsStart = [](PacedGame& g) { return PacedGame::WorldHash() == g.startWorld; };
  auto worldChanged = [](PacedGame& g) { return PacedGame::WorldHash() != g.startWorld; };

  // ---- the editor: strokes and lines
  {
    Script s;
    Stroke(s, 0, 450, 750, kAirY).Settle(kSettle);
    add("StrokeAcrossAir", S::Editor, s, [](PacedGame&) { return TileAtPixel(740, kAirY).IsSplit(); });
  }
  {
    // The button goes up 20 ms after the last move: at a slow pace both
    // come between the same two steps.
    Script s;
    Stroke(s, 0, 450, 750, kAirY, true).Settle(kSettle);
    add("StrokeLetGoWithItsLastMove", S::Editor, s, [](PacedGame&) { return TileAtPixel(740, kAirY).IsSplit(); });
  }
  {
    Script s;
    QuickStroke(s, 0, 450, 750, kAirY).Settle(kSettle);
    add("QuickStroke", S::Editor, s, [](PacedGame&) { return TileAtPixel(600, kAirY).IsSplit(); });
  }
  {
    // The cursor jumps and the button goes down at once: no line from where
    // the cursor was.
    Script s;
    s.Move(300, kAirY).Settle(kSettle).Move(900, kAirY - 60).Down(kLeftButton).Later(60).Up(kLeftButton).Settle(
        kSettle);
    add("PressRightAfterACursorJump", S::Editor, s, [](PacedGame&) { return !TileAtPixel(600, kAirY - 30).IsSplit(); });
  }
  {
    Script s;
    // Shift stays down over the wait between the clicks.
    s.Move(450, kAirY).Down(kShift).Later(100).Down(kLeftButton).Up(kLeftButton).Settle(kSettle);
    s.Move(750, kAirY).Later(100).Down(kLeftButton).Up(kLeftButton).Settle(kSettle).Up(kShift).Settle(kSettle);
    add("ShiftLineBetweenTwoClicks", S::Editor, s, [](PacedGame&) { return TileAtPixel(600, kAirY).IsSplit(); });
  }
  // ---- fills
  {
    Script s;
    s.Move(600, kAirY).Tap(Key('z')).Settle(kSettle);
    add("FloodFillWithZ", S::Editor, s, [](PacedGame&) { return TileAtPixel(600, kAirY).set1 == 3; });
  }
  {
    Script s;
    s.Move(600, kRockY).Tap(Key('x')).Settle(kSettle);
    add("EraseFillWithX", S::Editor, s, [](PacedGame&) { return TileAtPixel(600, kRockY).IsEmpty(); });
  }
  // ---- rectangles, their cancel, drags
  {
    Script s;
    s.Move(500, kRockY).Down(kRightButton).Later(60).Move(560, kRockY + 40).Later(60).Move(620, kRockY + 80).Later(
        60).Up(kRightButton).Settle(kSettle);
    add("RectangleLiftsTheTiles", S::Editor, s, [](PacedGame&) { return g_editor.floatingBlock.Exists(); });
  }
  {
    // A quick left click while the right button drags: the cancel only.
    Script s;
    s.Move(500, kRockY).Down(kRightButton).Later(60).Move(620, kRockY + 80).Later(100).Tap(kLeftButton).Later(100).Up(
        kRightButton).Settle(kSettle);
    add("RectangleCancelledByAQuickLeftClick", S::Editor, s, [=](PacedGame& g) {
      return worldIsStart(g) && !g_editor.HasSelection();
    });
  }
  {
    // Lift, drag the block two tiles right with the left button, drop it
    // with a click outside.
    for (bool atOnce : {false, true}) {
      Script s;
      s.Move(500, kRockY).Down(kRightButton).Later(60).Move(620, kRockY + 80).Later(60).Up(kRightButton).Settle(
          kSettle);
      s.Move(560, kRockY + 40).Down(kLeftButton).Later(40).Move(600, kRockY + 40).Later(40).Move(643, kRockY + 40);
      if (!atOnce) s.Settle(kRest);
      s.Later(40).Up(kLeftButton).Settle(kSettle);
      Click(s, 0, 300, kAirY).Settle(kSettle);
      add(atOnce ? "BlockDragLetGoWithItsLastMove" : "DragOfALiftedBlock", S::Editor, s,
          [=](PacedGame& g) { return worldChanged(g) && !g_editor.HasSelection(); });
    }
  }
  {
    // Erasing down a slope and up again, resting at the bend: every tile
    // the two legs pass over goes, the rock beside them stays.
    Script s;
    s.Move(450, 430).Down(kLeftButton).Settle(kRest).Down(kRightButton);
    for (int i = 1; i <= 10; ++i) s.Later(20).Move(450 + 15 * i, 430 + 16 * i);
    s.Settle(kRest);
    for (int i = 1; i <= 10; ++i) s.Later(20).Move(600 + 15 * i, 590 - 16 * i);
    s.Settle(kRest).Up(kRightButton).Up(kLeftButton).Settle(kSettle);
    add("EraseAlongABentDrag", S::Editor, s, [](PacedGame&) {
      for (int i = 0; i <= 100; ++i) {
        const float f = static_cast<float>(i) / 100.0f;
        if (!TileAtPixel(static_cast<int>(450 + 150 * f), static_cast<int>(430 + 160 * f)).IsEmpty()) return false;
        if (!TileAtPixel(static_cast<int>(600 + 150 * f), static_cast<int>(590 - 160 * f)).IsEmpty()) return false;
      }
      return !TileAtPixel(600, 450).IsEmpty() && !TileAtPixel(450, 650).IsEmpty();
    });
  }
  {
    // Erasing leftward and up: the path's tiles go whichever way it runs.
    Script s;
    s.Move(750, 590).Down(kLeftButton).Settle(kRest).Down(kRightButton);
    for (int i = 1; i <= 10; ++i) s.Later(20).Move(750 - 15 * i, 590 - 16 * i);
    s.Settle(kRest).Up(kRightButton).Up(kLeftButton).Settle(kSettle);
    add("EraseAlongALeftwardDrag", S::Editor, s, [](PacedGame&) {
      for (int i = 0; i <= 100; ++i) {
        const float f = static_cast<float>(i) / 100.0f;
        if (!TileAtPixel(static_cast<int>(750 - 150 * f), static_cast<int>(590 - 160 * f)).IsEmpty()) return false;
      }
      return !TileAtPixel(750, 430).IsEmpty();
    });
  }
  // ---- picks
  {
    const platform::Point p = PaletteEntry(21);
    Script s;
    Click(s, 0, p.x, p.y).Settle(kSettle);
    add("PaletteClickPicksAnEntry", S::Editor, s, [=](PacedGame& g) {
      return g_editor.currentTileSet == 21 && worldIsStart(g);
    });
  }
  {
    Script s;
    s.Move(600, kRockY).Down(kCtrl).Later(50).Tap(kLeftButton).Later(50).Up(kCtrl).Settle(kSettle);
    s.Tap(Key('e')).Later(100).Tap(Key('q')).Settle(kSettle);
    add("EyedropperAndAtlasKeys", S::Editor, s, [=](PacedGame& g) {
      return g_editor.currentTileSet == TileAtPixel(600, kRockY).set1 && worldIsStart(g);
    });
  }
  {
    Script s;
    // One key a gesture: two presses of one key between two steps are one.
    for (char c : std::string("ddsa")) s.Tap(Key(c)).Settle(kSettle);
    add("PaletteKeys", S::Editor, s, [](PacedGame&) { return g_editor.currentTileSet == 3 + 1 + 16; });
  }
  {
    Script s;
    // Two quick taps of one key step twice, also between the same two steps.
    for (char c : std::string("dds")) s.Tap(Key(c)).Later(60);
    s.Tap(Key('s')).Later(60).Tap(Key('w')).Later(60).Tap(Key('s')).Settle(kSettle);
    add("PaletteKeysTappedTwice", S::Editor, s, [](PacedGame&) { return g_editor.currentTileSet == 3 + 2 + 32; });
  }
  // ---- the player and the view
  {
    Script s;
    s.Move(700, kAirY).Tap(Key('m')).Settle(kSettle);
    add("MPutsThePlayer", S::Editor, s, [](PacedGame&) { return g_player->GetXFormWorld().GetPosition().x > -880.0f; });
  }
  {
    Script s;
    s.Move(600, kAirY).Down(kTab).Later(50).Down(kLeftButton).Later(50).Move(700, kAirY).Later(50).Move(800, kAirY).Later(
        50).Up(kLeftButton).Later(50).Up(kTab).Settle(kSettle);
    add("TabPan", S::Editor, s, [=](PacedGame& g) {
      return g_camera->GetXFormLocal().GetPosition().x < -900.0f && worldIsStart(g);
    });
  }
  {
    Script s;
    s.Move(600, kAirY).Down(kMiddleButton).Later(50).Move(700, kAirY).Later(50).Up(kMiddleButton).Settle(kSettle);
    add("MiddleButtonPan", S::Editor, s, [](PacedGame&) { return g_camera->GetXFormLocal().GetPosition().x < -900.0f; });
  }
  {
    Script s;
    s.Move(600, kAirY).Down(kMiddleButton).Later(40).Move(650, kAirY).Later(40).Move(700, kAirY).Later(20).Up(
        kMiddleButton).Settle(kSettle);
    add("MiddlePanLetGoWithItsLastMove", S::Editor, s,
        [](PacedGame&) { return std::abs(g_camera->GetXFormLocal().GetPosition().x + 914.3f) < 0.1f; });
  }
  {
    // A stroke that turns into a pan: Tab goes down while the button is
    // held (the hand rests between the two, so that at every pace the moves
    // before Tab come in a batch of their own; a move and the Tab after it
    // between two steps are a pan), then the button is let go.
    Script s;
    s.Move(450, kAirY).Down(kLeftButton).Later(40).Move(550, kAirY).Later(40).Move(650, kAirY).Settle(kRest);
    s.Down(kTab).Later(40).Move(700, kAirY).Settle(kRest).Up(kLeftButton).Later(40).Up(kTab).Settle(kSettle);
    Script undo = s;
    add("StrokeTurnedTabPan", S::Editor, s, [](PacedGame&) { return g_editor.undoCurrent == 2; });
    undo.Chord({kCtrl}, Key('z')).Settle(kSettle);
    add("StrokeTurnedTabPanThenCtrlZ", S::Editor, undo, worldIsStart);
  }
  // ---- chords
  {
    Script s;
    Stroke(s, 0, 450, 750, kAirY).Settle(kSettle);
    s.Chord({kCtrl}, Key('z')).Settle(kSettle);
    add("StrokeThenCtrlZ", S::Editor, s, worldIsStart);
    Script slow = s;
    Stroke(slow, 0, 450, 750, kAirY).Settle(kSettle);
    slow.Down(kCtrl).Later(120).Tap(Key('z')).Later(120).Up(kCtrl).Settle(kSettle);
    add("SlowCtrlZ", S::Editor, slow, [](PacedGame&) { return !TileAtPixel(600, kAirY).IsSplit(); });
    s.Chord({kCtrl}, Key('y')).Settle(kSettle);
    add("CtrlZThenCtrlY", S::Editor, s, [](PacedGame&) { return TileAtPixel(600, kAirY).IsSplit(); });
  }
  {
    Script s;
    for (int i = 0; i < 10; ++i) Click(s, 0, 420 + 45 * i, i % 2 ? kAirY : kRockY, kLeftButton, 30).Settle(kSettle);
    for (int i = 0; i < 10; ++i) s.Chord({kCtrl}, Key('z')).Settle(kSettle);
    add("TenEditsTenCtrlZ", S::Editor, s, worldIsStart, [](PacedGame&) { g_editor.currentTileSet = 0; });
  }
  {
    // Two quick Ctrl+Z, and two quick Ctrl+Y after them: at a slow pace
    // both presses of each come between two steps.
    Script s;
    Stroke(s, 0, 450, 750, kAirY).Settle(kSettle);
    Stroke(s, 0, 450, 750, kAirY + 80).Settle(kSettle);
    s.Down(kCtrl).Later(30).Tap(Key('z')).Later(60).Tap(Key('z')).Later(30).Up(kCtrl).Settle(kSettle);
    Script redo = s;
    add("TwoQuickCtrlZ", S::Editor, s, worldIsStart);
    redo.Down(kCtrl).Later(30).Tap(Key('y')).Later(60).Tap(Key('y')).Later(30).Up(kCtrl).Settle(kSettle);
    add("TwoQuickCtrlZThenTwoQuickCtrlY", S::Editor, redo, [](PacedGame&) {
      return TileAtPixel(600, kAirY).IsSplit() && TileAtPixel(600, kAirY + 80).IsSplit();
    });
  }
  {
    Script s;
    s.Chord({kCtrl}, Key('s')).Settle(kSettle);
    Stroke(s, 0, 450, 750, kAirY).Settle(kSettle);
    s.Chord({kCtrl}, Key('l')).Settle(kSettle);
    add("CtrlSThenStrokeThenCtrlL", S::Editor, s, worldIsStart);
  }
  {
    // Alt held over a click paints the whole region under it; a quick chord
    // and a slower hand alike.
    Script s;
    s.Move(600, kRockY).Chord({kAlt}, kLeftButton).Settle(kSettle);
    s.Move(700, kRockY).Down(kAlt).Later(100).Tap(kLeftButton).Later(100).Up(kAlt).Settle(kSettle);
    add("AltClickPaintsARegion", S::Editor, s,
        [](PacedGame&) {
          for (int x : {600, 700}) {
            const GameTerrainTile& t = TileAtPixel(x, kRockY);
            if (t.IsSplit() || t.set1 != 3) return false;
          }
          return true;
        });
  }
  {
    // Region paint along a drag covers every tile the cursor passes over,
    // with Alt held and in block edit alike.
    const auto paintedAlong = [](PacedGame&) {
      for (int x = 460; x <= 820; x += 40) {
        if (TileAtPixel(x, kAirY).IsEmpty()) return false;
      }
      return true;
    };
    Script alt;
    alt.Down(kAlt).Later(20);
    Stroke(alt, 0, 450, 830, kAirY).Later(20).Up(kAlt).Settle(kSettle);
    add("AltDragPaintsEveryTileCrossed", S::Editor, alt, paintedAlong);
    Script block;
    block.Tap(Key('b')).Settle(kSettle);
    Stroke(block, 0, 450, 830, kAirY).Settle(kSettle);
    add("BlockEditDragPaintsEveryTileCrossed", S::Editor, block, paintedAlong);
  }
  {
    // Left, then right too: every tile the cursor passes over is erased.
    Script s;
    s.Move(450, kRockY).Down(kLeftButton).Settle(kRest).Down(kRightButton);
    for (int x = 470; x <= 750; x += 20) s.Later(20).Move(x, kRockY);
    s.Settle(kRest).Up(kRightButton).Up(kLeftButton).Settle(kSettle);
    add("EraseAlongADragWithBothButtons", S::Editor, s, [](PacedGame&) {
      for (int x = 460; x <= 740; x += 40) {
        if (!TileAtPixel(x, kRockY).IsEmpty()) return false;
      }
      return true;
    });
  }
  {
    Script s;
    s.Move(500, kRockY).Down(kRightButton).Later(60).Move(620, kRockY + 80).Later(60).Up(kRightButton).Settle(kSettle);
    s.Chord({kCtrl}, Key('c')).Settle(kSettle);
    Click(s, 0, 300, kAirY).Settle(kSettle);
    s.Move(800, kAirY).Chord({kCtrl}, Key('v')).Settle(kSettle);
    Click(s, 0, 300, kAirY - 100).Settle(kSettle);
    add("CopyAndPaste", S::Editor, s, [](PacedGame&) { return !TileAtPixel(800, kAirY).IsEmpty(); });
  }
  {
    Script s;
    s.Move(500, kRockY).Down(kRightButton).Later(60).Move(620, kRockY + 80).Later(60).Up(kRightButton).Settle(kSettle);
    s.Tap(SDL_SCANCODE_DELETE).Settle(kSettle);
    add("DeleteALiftedBlock", S::Editor, s,
        [](PacedGame&) { return TileAtPixel(560, kRockY + 40).IsEmpty() && !g_editor.HasSelection(); });
  }
  {
    Script s;
    s.Tap(Key('g')).Settle(kSettle).Tap(Key('b')).Settle(kSettle);
    add("GridAndBlockEditKeys", S::Editor, s, [](PacedGame&) { return !g_showGrid && g_blockEdit; });
    s.Tap(Key('g')).Later(60).Tap(Key('g')).Later(60).Tap(Key('b')).Later(60).Tap(Key('b')).Settle(kSettle);
    add("GridAndBlockEditKeysTappedTwice", S::Editor, s, [](PacedGame&) { return !g_showGrid && g_blockEdit; });
  }
  {
    Script s;
    s.Tap(Key('1')).Settle(kSettle);
    Stroke(s, 0, 450, 750, kAirY).Settle(kSettle);
    s.Tap(Key('2')).Settle(kSettle);
    add("LayerKeysAndAStrokeOnLayerOne", S::Editor, s, [](PacedGame&) {
      return g_editor.currentLayer == 0 && !TileAtPixel(600, kAirY).IsSplit();
    });
  }
  // ---- placed-object records
  {
    Script s;
    s.Tap(Key('3')).Settle(kSettle);
    s.Move(600, kAirY).Tap(Key('z')).Settle(kSettle);
    add("PlaceARecordWithZ", S::Editor, s, [](PacedGame&) { return g_editor.selection.size() == 1; });
    Script quick = s;
    s.Move(600, kAirY).Down(kLeftButton).Later(40).Move(650, kAirY).Later(40).Move(700, kAirY).Settle(kRest).Up(
        kLeftButton).Settle(kSettle);
    quick.Move(600, kAirY).Down(kLeftButton).Later(40).Move(650, kAirY).Later(40).Move(700, kAirY).Later(20).Up(
        kLeftButton).Settle(kSettle);
    add("RecordDragLetGoWithItsLastMove", S::Editor, quick,
        [](PacedGame&) { return g_editor.selection.size() == 1 && g_editor.selection[0]->x == -875.0f; });
    Click(s, 0, 300, kRockY).Settle(kSettle);
    add("DragARecord", S::Editor, s, [](PacedGame&) { return g_editor.selection.empty(); });
    Click(s, 0, 700, kAirY, kRightButton).Settle(kSettle);
    add("RightClickSelectsARecord", S::Editor, s, [](PacedGame&) { return g_editor.selection.size() == 1; });
  }
  // ---- the console in the editor
  {
    Script s;
    s.Tap(kConsoleKey).Later(10).Type("showgrid 0").Later(10).Tap(kReturn).Later(10).Tap(kConsoleKey).Settle(kSettle);
    add("ConsoleCommandInTheEditor", S::Editor, s, [](PacedGame&) { return !g_showGrid; });
  }
  {
    Script s;
    s.Move(600, kAirY).Tap(kConsoleKey).Later(10).Type("zx").Later(10).Tap(kConsoleKey).Settle(kSettle);
    add("ConsoleKeysNeverReachTheEditor", S::Editor, s, worldIsStart);
  }
  // ---- play
  {
    Script s;
    s.Tap(kSpace).Settle(150);
    add("SpaceTapJumps", S::Play, s, [](PacedGame& g) { return g.PlayCount(sound_ids::kJump) == 1; });
  }
  {
    Script s;
    s.Down(kSpace).Later(250).Up(kSpace).Settle(150);
    add("SpaceHeldJumps", S::Play, s, [](PacedGame& g) { return g.PlayCount(sound_ids::kJump) == 1; });
  }
  {
    Script s;
    Click(s, 0, 900, 300).Settle(kSettle);
    Click(s, 0, 900, 300, kLeftButton, 60).Settle(kSettle);
    add("BlasterClicks", S::Play, s);
  }
  {
    // Two clicks within the blaster's fire period are one shot at any pace.
    Script s;
    Click(s, 0, 900, 300).Later(60);
    Click(s, 0, 900, 300).Settle(kSettle);
    add("BlasterTwoQuickClicks", S::Play, s, [](PacedGame& g) { return g.Outcome().fields["shots"] == "1"; });
  }
  {
    Script s;
    Click(s, 0, 900, 300, kRightButton).Settle(kSettle);
    add("MissileClick", S::Play, s);
  }
  {
    Script s;
    s.Down(SDL_SCANCODE_RIGHT).Later(300).Up(SDL_SCANCODE_RIGHT).Settle(20).Tap(Key('r')).Settle(80);
    add("RRestarts", S::Play, s);
  }
  {
    Script s;
    s.Tap(kEscape).Settle(kSettle);
    add("EscapePauses", S::Play, s, [](PacedGame& g) { return g.control->paused; });
    s.Tap(kEscape).Settle(kSettle);
    add("EscapeTwiceResumes", S::Play, s, [](PacedGame& g) { return !g.control->paused; });
  }
  {
    Script s;
    s.Tap(kEscape).Later(60).Tap(kEscape).Settle(kSettle);
    add("EscapeTappedTwiceResumes", S::Play, s, [](PacedGame& g) { return !g.control->paused; });
    s.Tap(kEscape).Later(60).Tap(kTab).Later(60).Tap(kEscape).Settle(kSettle);
    add("EscapeTabEscapeQuicklyPauses", S::Play, s, [](PacedGame& g) { return g.control->paused; });
  }
  {
    // The debug toggles: two quick taps of F1, F2 and F6 leave them off.
    Script s;
    for (int key : {SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F6}) s.Tap(key).Later(60).Tap(key).Settle(kSettle);
    add("DebugTogglesTappedTwice", S::Play, s, [](PacedGame&) {
      return !g_debugInfoEnable && !g_profilerEnable && g_physics && !g_physics->IsDebugDrawEnabled();
    });
  }
  {
    Script s;
    s.Tap(kTab).Settle(kSettle);
    add("TabPausesPlay", S::Play, s, [](PacedGame& g) { return g.control->paused; });
  }
  {
    Script s;
    s.Tap(kConsoleKey).Later(10).Type("r").Later(10).Tap(kConsoleKey).Settle(80);
    add("ConsoleKeysNeverReachPlay", S::Play, s);
  }
  {
    Script s;
    s.Tap(kConsoleKey).Later(10).Type("help").Later(10).Tap(kReturn).Settle(kSettle).Tap(kConsoleKey).Settle(kSettle);
    add("ConsoleCommandInPlay", S::Play, s, [](PacedGame&) {
      const GameConsole& console = GameConsole::GetInstance();
      return console.history == std::vector<std::string>{"help"} && !console.IsActive();
    });
  }
  return rows;
}

class SameOutcomeAtAnyPace : public ::testing::TestWithParam<Row> {};

// The reference is the first pace, one step a frame.
TEST_P(SameOutcomeAtAnyPace, Row) { RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scripts, SameOutcomeAtAnyPace, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
