// Input in the order the hand gave it, at any frame rate. Each row is a
// timed script whose events at a slow pace fall between the same two steps
// although a step at 58 frames a second sees them apart: two presses of one
// button at two places, one key with two sets of modifiers, a key and then
// a cursor move, a release and then a move, a GUI button after world input,
// something that acts at once (Escape in the editor, Alt+Enter, a resize, a
// focus change) after edits, a double click whose first click was held over
// a step, a pad button tapped between two polls, more presses than a
// frame's steps. The 58 frames a second outcome is the reference: what the
// hand gives on a fast machine. Timers a person meets (the focus-click
// delay) are the hand's, in wall time.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/game_editor.h"
#include "engine/control/application.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_console.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "game/control/gui_texts.h"
#include "game/control/resource_ids.h"
#include "game/player/player.h"
#include "tests/frame_rate/paced_rows.h"

namespace {

using namespace paced;

// The pause row's "Continue" and the editor's layer button "1", centred.
platform::Point ContinueButton() {
  const gui::Place p = gui::PauseButton(0, 1280, 720);
  return {p.x + p.w / 2, p.y + p.h / 2};
}
constexpr platform::Point kLayerOneButton{1280 - 252 + 40, 4 + 40};
// The missile's pad button (the left shoulder).
constexpr int kPadMissile = 4;

// The cursor goes to (x, y) and rests there: the next gesture starts from it.
Script& RestAt(Script& s, int x, int y) { return s.Move(x, y).Settle(kRest); }

// Lifts the rock under (500..620, 520..600) with a right drag: a floating block.
Script& LiftABlock(Script& s) {
  s.Move(500, kRockY).Down(kRightButton).Later(60).Move(560, kRockY + 40).Later(60).Move(620, kRockY + 80);
  return s.Later(60).Up(kRightButton).Settle(kSettle);
}

std::vector<Row> HandOrderRows() {
  using S = PacedGame::Start;
  std::vector<Row> rows;
  auto add = [&](const char* name, S start, Script script, std::function<bool(PacedGame&)> did = nullptr,
                 std::function<void(PacedGame&)> setUp = nullptr, bool quits = false) {
    rows.push_back({name, start, std::move(script), std::move(did), std::move(setUp), quits});
  };
  auto worldChanged = [](PacedGame& g) { return PacedGame::WorldHash() != g.startWorld; };
  auto worldIsStart = [](PacedGame& g) { return PacedGame::WorldHash() == g.startWorld; };

  // ---- a GUI button after world input, in play
  {
    // Paused, a double click on "Continue" (SDL's clicks 1 and 2, 150 ms
    // apart): the first click goes on playing, the second is a shot.
    const platform::Point c = ContinueButton();
    Script s;
    s.Tap(kEscape).Settle(kSettle);
    RestAt(s, c.x, c.y);
    s.Down(kLeftButton).At(60).Up(kLeftButton).At(150).Down(kLeftButton).At(210).Up(kLeftButton).Settle(kSettle);
    add("DoubleClickOnContinue", S::Play, s, [](PacedGame& g) { return !g.control->paused; });
  }
  // ---- two presses of one button at two places
  {
    Script s;
    RestAt(s, 450, kAirY);
    s.Down(kLeftButton).At(20).Move(550, kAirY).At(40).Move(650, kAirY).At(60).Up(kLeftButton);
    s.At(80).Move(450, kAirY + 80).At(100).Down(kLeftButton).At(120).Move(550, kAirY + 80).At(140).Move(650, kAirY + 80);
    s.At(160).Up(kLeftButton).Settle(kSettle);
    add("TwoQuickStrokes", S::Editor, s, [](PacedGame&) {
      return TileAtPixel(600, kAirY).IsSplit() && TileAtPixel(600, kAirY + 80).IsSplit();
    });
  }
  {
    // Shift down where the line starts, then two quick clicks: a line to
    // the first click and on to the second.
    Script s;
    RestAt(s, 450, kAirY);
    s.Down(kShift).At(40).Move(600, kAirY - 70).At(60).Tap(kLeftButton).At(100).Move(750, kAirY).At(120).Tap(
        kLeftButton);
    s.At(180).Up(kShift).Settle(kSettle);
    add("ShiftLineThroughTwoQuickClicks", S::Editor, s, [](PacedGame&) { return TileAtPixel(525, kAirY - 35).IsSplit(); });
  }
  {
    // The same through five clicks within 250 ms: more presses than a slow
    // frame has steps.
    Script s;
    RestAt(s, 450, kAirY);
    s.Down(kShift);
    for (int i = 1; i <= 5; ++i) s.At(40 * i).Move(450 + 60 * i, i % 2 ? kAirY - 60 : kAirY).At(40 * i + 10).Tap(kLeftButton);
    s.At(250).Up(kShift).Settle(kSettle);
    add("ShiftLineThroughFiveQuickClicks", S::Editor, s, worldChanged);
  }
  {
    // A pick in the palette and, 50 ms later, a stroke with what it picked.
    const platform::Point p = PaletteEntry(21);
    Script s;
    RestAt(s, p.x, p.y);
    s.Tap(kLeftButton).At(20).Move(950, 300).At(50).Down(kLeftButton).At(70).Move(850, 300).At(90).Move(750, 300);
    s.At(110).Up(kLeftButton).Settle(kSettle);
    add("PaletteClickThenAStroke", S::Editor, s, [](PacedGame&) {
      return g_editor.currentTileSet == 21 && TileAtPixel(800, 300).IsSplit();
    });
  }
  {
    // A click held over a step on one palette entry, then the double click
    // (SDL's clicks 2) on the next: the second pick counts.
    const platform::Point a = PaletteEntry(21);
    const platform::Point b = PaletteEntry(22);
    Script s;
    RestAt(s, a.x, a.y);
    s.Down(kLeftButton).At(250).Up(kLeftButton).At(280).Move(b.x, b.y).At(300).Down(kLeftButton).At(350).Up(
        kLeftButton);
    s.Settle(kSettle);
    add("DoubleClickWhoseFirstClickWasHeld", S::Editor, s, [](PacedGame&) { return g_editor.currentTileSet == 22; });
  }
  // ---- a release followed by a move before the next frame
  {
    // As `xdotool mousedown 1 sleep 0.05 mousemove sleep 0.05 mouseup 1
    // mousemove`: the stroke ends where the button went up.
    Script s;
    RestAt(s, 450, kAirY);
    s.Down(kLeftButton).At(50).Move(550, kAirY + 20).At(100).Up(kLeftButton).At(130).Move(900, kAirY + 100);
    s.Settle(kSettle);
    add("StrokeLetGoThenTheCursorMovesOn", S::Editor, s,
        [](PacedGame&) { return TileAtPixel(500, kAirY + 10).IsSplit() && !TileAtPixel(800, kAirY + 70).IsSplit(); });
  }
  {
    Script s;
    RestAt(s, 500, kRockY);
    s.Down(kRightButton).At(50).Up(kRightButton).At(80).Move(700, kRockY + 80).Settle(kSettle);
    add("RightClickThenTheCursorMovesOn", S::Editor, s);
  }
  {
    // A lifted block dragged 40 pixels with the right button.
    Script s;
    LiftABlock(s);
    RestAt(s, 560, kRockY + 40);
    s.Down(kRightButton).At(40).Move(600, kRockY + 40).At(80).Up(kRightButton).At(110).Move(900, kRockY + 80);
    s.Settle(kSettle);
    add("RightDragOfABlockThenTheCursorMovesOn", S::Editor, s,
        [](PacedGame&) { return g_editor.floatingBlock.Exists(); });
  }
  {
    Script s;
    RestAt(s, 450, kAirY);
    s.Down(kMiddleButton).At(50).Move(550, kAirY + 20).At(100).Up(kMiddleButton).At(130).Move(900, kAirY + 100);
    s.Settle(kSettle);
    add("MiddlePanLetGoThenTheCursorMovesOn", S::Editor, s);
  }
  // ---- Tab with the left button
  {
    Script s;
    RestAt(s, 600, kAirY);
    s.Down(kTab).At(20).Down(kLeftButton).At(40).Move(650, kAirY).At(60).Move(700, kAirY).At(80).Up(kLeftButton);
    s.At(100).Up(kTab).Settle(kSettle);
    add("QuickTabPan", S::Editor, s, worldIsStart);
  }
  {
    // A Tab pan and, after Tab goes up, a stroke, all within 160 ms.
    Script s;
    RestAt(s, 600, kAirY);
    s.Down(kTab).At(20).Down(kLeftButton).At(40).Move(650, kAirY).At(60).Move(700, kAirY).At(80).Up(kLeftButton);
    s.At(100).Up(kTab).At(120).Down(kLeftButton).At(140).Move(750, kAirY).At(160).Up(kLeftButton).Settle(kSettle);
    add("TabPanThenAStroke", S::Editor, s, [=](PacedGame& g) {
      return worldChanged(g) && g_camera->GetXFormLocal().GetPosition().x < -910.0f;
    });
  }
  {
    // A stroke, then Tab while the button stays down: the stroke's part
    // before Tab stays painted and the pan starts where Tab went down.
    Script s;
    RestAt(s, 450, kAirY);
    s.Down(kLeftButton).At(20).Move(500, kAirY).At(40).Move(550, kAirY).At(60).Down(kTab).At(80).Move(600, kAirY);
    s.At(100).Up(kLeftButton).At(120).Up(kTab).Settle(kSettle);
    add("QuickStrokeTurnedTabPan", S::Editor, s, [=](PacedGame& g) {
      return worldChanged(g) && g_camera->GetXFormLocal().GetPosition().x < -895.0f;
    });
  }
  {
    // Shift down, a move, a click, Shift up, within 0.25 s: a line from
    // where Shift went down to the click.
    Script s;
    RestAt(s, 450, kAirY);
    s.Down(kShift).At(50).Move(700, kAirY).At(100).Tap(kLeftButton).At(150).Up(kShift).Settle(kSettle);
    add("QuickShiftLine", S::Editor, s, [](PacedGame&) { return TileAtPixel(575, kAirY).IsSplit(); });
  }
  // ---- one key with two sets of modifiers
  {
    // A stroke; then z (a fill) and, 150 ms later, Ctrl+Z (its undo).
    Script s;
    Stroke(s, 0, 450, 750, kAirY).Settle(kSettle);
    RestAt(s, 600, kAirY - 100);
    s.Tap(Key('z')).At(150).Chord({kCtrl}, Key('z')).Settle(kSettle);
    add("ZThenCtrlZ", S::Editor, s, [](PacedGame&) { return TileAtPixel(600, kAirY).IsSplit(); });
  }
  {
    Script s;
    Stroke(s, 0, 450, 750, kAirY).Settle(kSettle);
    RestAt(s, 600, kAirY - 100);
    s.Chord({kCtrl}, Key('z')).At(150).Tap(Key('z')).Settle(kSettle);
    add("CtrlZThenZ", S::Editor, s, [](PacedGame&) { return !TileAtPixel(600, kAirY).IsSplit(); });
  }
  // ---- a key followed by a cursor move: the key acts where it went down
  {
    Script s;
    RestAt(s, 600, kAirY);
    s.Tap(Key('z')).At(30).Move(600, kRockY).Settle(kSettle);
    add("ZThenACursorMove", S::Editor, s, [](PacedGame&) { return TileAtPixel(600, kAirY).set1 == 3; });
  }
  {
    Script s;
    RestAt(s, 600, kRockY);
    s.Tap(Key('x')).At(30).Move(600, kAirY).Settle(kSettle);
    add("XThenACursorMove", S::Editor, s, [](PacedGame&) { return TileAtPixel(600, kRockY).IsEmpty(); });
  }
  {
    Script s;
    RestAt(s, 700, kAirY);
    s.Tap(Key('m')).At(30).Move(300, kAirY).Settle(kSettle);
    add("MThenACursorMove", S::Editor, s);
  }
  {
    Script s;
    LiftABlock(s);
    s.Chord({kCtrl}, Key('c')).Settle(kSettle);
    Click(s, 0, 300, kAirY).Settle(kSettle);
    RestAt(s, 800, kAirY);
    s.Chord({kCtrl}, Key('v')).At(30).Move(400, kAirY).Settle(kSettle);
    add("CtrlVThenACursorMove", S::Editor, s, [](PacedGame&) { return g_editor.floatingBlock.Exists(); });
  }
  {
    Script s;
    s.Tap(Key('3')).Settle(kSettle);
    RestAt(s, 600, kAirY);
    s.Tap(Key('z')).At(30).Move(800, kAirY).Settle(kSettle);
    add("RecordZThenACursorMove", S::Editor, s, [](PacedGame&) { return g_editor.selection.size() == 1; });
  }
  // ---- a toolbar button after world input
  {
    Script s;
    RestAt(s, 450, kAirY);
    QuickStroke(s, 0, 450, 750, kAirY).At(40).Move(kLayerOneButton.x, kLayerOneButton.y).At(60).Tap(kLeftButton);
    s.Settle(kSettle);
    add("StrokeThenTheLayerButton", S::Editor, s, [](PacedGame&) { return g_editor.currentLayer == 1; });
  }
  // ---- what acts at once, after edits
  {
    Script s;
    RestAt(s, 450, kAirY);
    QuickStroke(s, 0, 450, 750, kAirY).At(50).AltEnter().Settle(kSettle);
    add("StrokeThenAltEnter", S::Editor, s, worldChanged);
  }
  {
    Script s;
    s.Tap(Key('r')).At(50).AltEnter().Settle(80);
    // The restart takes the car back to the run's save: no missiles.
    add("RThenAltEnter", S::Play, s, [](PacedGame&) { return g_player && g_player->missiles == 0; });
  }
  {
    Script s;
    RestAt(s, 450, kAirY);
    QuickStroke(s, 0, 450, 750, kAirY).At(50).Resize(1100, 700).Settle(kSettle);
    add("StrokeThenAResize", S::Editor, s, worldChanged);
  }
  {
    Script s;
    RestAt(s, 450, kAirY);
    QuickStroke(s, 0, 450, 750, kAirY).At(50).Focus(false).At(1000).Focus(true).Settle(kSettle);
    add("StrokeThenTheFocusGoes", S::Editor, s, worldChanged);
  }
  {
    Script s;
    s.Tap(kSpace).At(30).Focus(false).At(600).Focus(true).Settle(150);
    // Sounds stay loaded when the focus comes back: the recording backend
    // forgets a sound's plays when it is reloaded.
    add("SpaceThenTheFocusGoes", S::Play, s, [](PacedGame& g) { return g.PlayCount(sound_ids::kJump) == 1; },
        [](PacedGame& g) {
          g.saved.Save(g_reloadAssetsOnFocus);
          g_reloadAssetsOnFocus = false;
        });
  }
  {
    // The exit saves the world as the hand left it.
    Script s;
    RestAt(s, 450, kAirY);
    QuickStroke(s, 0, 450, 750, kAirY).At(50).Tap(kEscape).Settle(kSettle);
    add("StrokeThenEscape", S::Editor, s, worldChanged, nullptr, true);
  }
  // ---- the focus-click delay, in wall time
  {
    // The focus comes back; a stroke half a second later is the hand's.
    Script s;
    s.Focus(false).At(1000).Focus(true);
    s.At(1500).Move(450, kAirY).At(1520).Down(kLeftButton);
    for (int i = 1; i <= 5; ++i) s.At(1520 + 20 * i).Move(450 + 60 * i, kAirY);
    s.At(1640).Up(kLeftButton).Settle(kSettle);
    add("StrokeHalfASecondAfterTheFocusCameBack", S::Editor, s, worldChanged);
  }
  {
    // The click that brings the window back, 50 ms after the focus, does nothing.
    Script s;
    s.Focus(false).At(1000).Focus(true).At(1050).Move(600, kAirY).Down(kLeftButton).At(1070).Move(700, kAirY).At(
        1090).Up(kLeftButton);
    s.Settle(kSettle);
    add("ClickThatBringsTheWindowBack", S::Editor, s, worldIsStart);
  }
  // ---- the window system's key repeats
  {
    // Backspace held in the console: the first delete and four repeats.
    Script s;
    s.Tap(kConsoleKey).Later(10).Type("helpxxxxx").Later(20).HoldWithRepeats(SDL_SCANCODE_BACKSPACE, 800);
    s.Later(20).Tap(kReturn).Later(10).Tap(kConsoleKey).Settle(kSettle);
    add("BackspaceHeldInTheConsole", S::Editor, s, [](PacedGame&) {
      return GameConsole::GetInstance().history == std::vector<std::string>{"help"};
    });
  }
  {
    // G held past the window system's repeat delay toggles the grid once.
    Script s;
    s.HoldWithRepeats(Key('g'), 800).Settle(kSettle);
    add("GHeldWithRepeats", S::Editor, s, [](PacedGame&) { return !g_showGrid; });
  }
  // ---- the pad
  {
    Script s;
    s.PadDown(kPadMissile).At(60).PadUp(kPadMissile).Settle(kSettle);
    add("PadButtonTap", S::Play, s, [](PacedGame& g) { return g.PlayCount(sound_ids::kRocketShot) == 1; });
  }
  return rows;
}

class InHandOrderAtAnyPace : public ::testing::TestWithParam<Row> {};

// The reference is the first pace, one step a frame.
TEST_P(InHandOrderAtAnyPace, Row) { RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scripts, InHandOrderAtAnyPace, ::testing::ValuesIn(HandOrderRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
