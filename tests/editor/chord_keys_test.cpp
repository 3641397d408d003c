// The editor's chords as the hand types them, through the window system's
// dispatch, the input manager and the editor's step: Ctrl, Shift or Alt
// count for the key or button that went down while they were down, however
// the steps fall (a Ctrl+Z sent as one instant chord, or typed by a quick
// hand on a slow frame, undoes and never flood-fills). And keys typed into
// the debug console never act on the world, even when the "~" that closes
// the console comes before the next step.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/game_camera.h"
#include "engine/core/game_console.h"
#include "engine/core/object_group.h"
#include "tests/editor/routed_input_fixture.h"
#include "tests/support/input_script.h"

namespace {

using Event = ScriptEvent;

constexpr int kCtrl = SDL_SCANCODE_LCTRL, kAlt = SDL_SCANCODE_LALT, kTilde = SDL_SCANCODE_GRAVE;

class ChordKeysTest : public RoutedInputTest {
 protected:
  ChordKeysTest() {
    saved.SaveAll(g_terrainFilename);
    ResetConsole();
  }
  ~ChordKeysTest() override { ResetConsole(); }
  static void ResetConsole() {
    GameConsole& c = GameConsole::GetInstance();
    c.active = false;
    c.keyQueue.clear();
    c.inputLine.clear();
  }
  // The script, then a step (the cursor is over tile (4, 4) of layer 0).
  void Play(const std::vector<Event>& script) {
    for (const Event& e : script) {
      switch (e.kind) {
        case Event::KeyDown: Key(e.code, true); break;
        case Event::KeyUp: Key(e.code, false); break;
        case Event::ButtonDown: Deliver(true, e.code); break;
        case Event::ButtonUp: Deliver(false, e.code); break;
        case Event::StepHere: Drain(); break;
      }
    }
    Drain();
  }
  // Tile (4, 4): set 5 in slot C - 2, set 7 now (slot C - 1); tile set 3
  // current, so a fill or a stroke writes 3.
  void TwoEdits() {
    editor.SetLayer(0);
    editor.currentTileSet = 3;
    g_blockEdit = false;
    Tile(4, 4) = TileWord(0, 5);
    editor.SaveUndoCheckpoint(false);
    Tile(4, 4) = TileWord(0, 7);
    editor.SaveUndoCheckpoint(false);
  }
};

TEST_F(ChordKeysTest, ACtrlChordIsTheChordAtAnyPace) {
  const int z = SDL_SCANCODE_Z, s = SDL_SCANCODE_S;
  enum Outcome { Undone, Filled, Untouched };
  struct Case {
    const char* name;
    std::vector<Event> script;
    Outcome outcome;
    bool saved;  // Ctrl+S wrote the world file
  };
  const Case cases[] = {
      {"Ctrl+Z down and up between two steps: undo", {Event::Down(kCtrl), Event::Down(z), Event::Up(z), Event::Up(kCtrl)}, Undone, false},
      {"Ctrl held over a step, let go with Z tapped before the next: undo",
       {Event::Down(kCtrl), Event::Step(), Event::Down(z), Event::Up(kCtrl), Event::Up(z)}, Undone, false},
      {"Ctrl let go before Z comes up, between two steps: undo", {Event::Down(kCtrl), Event::Down(z), Event::Up(kCtrl), Event::Up(z)}, Undone,
       false},
      {"Ctrl tapped, then Z: a plain Z fills", {Event::Down(kCtrl), Event::Up(kCtrl), Event::Down(z), Event::Up(z)}, Filled, false},
      {"Z down before Ctrl: a plain Z fills", {Event::Down(z), Event::Down(kCtrl), Event::Up(kCtrl), Event::Up(z)}, Filled, false},
      {"Ctrl+S between two steps: saved, the palette stays", {Event::Down(kCtrl), Event::Down(s), Event::Up(s), Event::Up(kCtrl)}, Untouched,
       true},
      {"Ctrl held over a step, let go with S tapped: saved", {Event::Down(kCtrl), Event::Step(), Event::Down(s), Event::Up(kCtrl), Event::Up(s)},
       Untouched, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoEdits();
    g_terrainFilename = "chord" + std::to_string(++n) + ".2dt";
    Play(c.script);
    const int expected = c.outcome == Undone ? 5 : c.outcome == Filled ? 3 : 7;
    EXPECT_EQ(Tile(4, 4).set1, expected);
    EXPECT_EQ(editor.currentTileSet, 3) << "a palette key stepped";
    EXPECT_EQ(std::filesystem::exists(g_terrainFilename), c.saved);
  }
}

TEST_F(ChordKeysTest, AModifierCountsForTheClickMadeWhileItWasDown) {
  struct Case {
    const char* name;
    std::vector<Event> script;
    int tile;     // tile (4, 4)'s set after the click
    int tileSet;  // the current tile set after it
  };
  const Case cases[] = {
      // The eyedropper picks set 7 under the cursor; nothing is painted.
      {"a quick Ctrl click picks the tile", {Event::Down(kCtrl), Event::Press(SDL_BUTTON_LEFT), Event::Lift(SDL_BUTTON_LEFT), Event::Up(kCtrl)},
       7, 7},
      {"Ctrl held over a step and let go under a quick click: picked, not painted",
       {Event::Down(kCtrl), Event::Step(), Event::Press(SDL_BUTTON_LEFT), Event::Up(kCtrl), Event::Lift(SDL_BUTTON_LEFT)}, 7, 7},
      // Alt and the left button paint the tile under the cursor whole.
      {"Alt held over a step and let go under a quick click: the tile painted",
       {Event::Down(kAlt), Event::Step(), Event::Press(SDL_BUTTON_LEFT), Event::Up(kAlt), Event::Lift(SDL_BUTTON_LEFT)}, 3, 3},
      {"Alt tapped before the click: no region paint", {Event::Down(kAlt), Event::Up(kAlt), Event::Press(SDL_BUTTON_LEFT), Event::Lift(SDL_BUTTON_LEFT)},
       7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoEdits();
    Play(c.script);
    EXPECT_EQ(Tile(4, 4).set1, c.tile);
    EXPECT_EQ(editor.currentTileSet, c.tileSet);
  }
}

TEST_F(ChordKeysTest, UndoRedoAndClicksOfOneStepRunInTheOrderTheHandGaveThem) {
  const int z = SDL_SCANCODE_Z, y = SDL_SCANCODE_Y;
  const std::vector<Event> undo = {Event::Down(kCtrl), Event::Down(z), Event::Up(z), Event::Up(kCtrl)};
  const std::vector<Event> redo = {Event::Down(kCtrl), Event::Down(y), Event::Up(y), Event::Up(kCtrl)};
  // Alt and a click paint the tile under the cursor whole (set 3).
  const std::vector<Event> paint = {Event::Down(kAlt), Event::Press(SDL_BUTTON_LEFT), Event::Lift(SDL_BUTTON_LEFT), Event::Up(kAlt)};
  const auto join = [](std::vector<std::vector<Event>> parts) {
    std::vector<Event> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* name;
    std::vector<Event> script;
    int tile;       // tile (4, 4)'s set after the step
    int afterUndo;  // and after one more Ctrl+Z (-1: none typed)
    int afterRedo;  // and a Ctrl+Y after that
  };
  const Case cases[] = {
      {"Ctrl+Z then Ctrl+Y: undone and redone", {Event::Down(kCtrl), Event::Down(z), Event::Up(z), Event::Down(y), Event::Up(y), Event::Up(kCtrl)}, 7, 5, 7},
      {"Ctrl+Y then Ctrl+Z: nothing to redo, undone", {Event::Down(kCtrl), Event::Down(y), Event::Up(y), Event::Down(z), Event::Up(z), Event::Up(kCtrl)}, 5, -1, 7},
      {"Ctrl+Z, Ctrl+Y as two chords", join({undo, redo}), 7, 5, 7},
      {"after an undo, Ctrl+Y then Ctrl+Z: redone and undone again", join({undo, {Event::Step()}, redo, undo}), 5, -1, 7},
      {"a painting click, then Ctrl+Z: the paint undone", join({paint, undo}), 7, 5, 7},
      {"a painting click, Ctrl+Z, Ctrl+Y: the paint back", join({paint, undo, redo}), 3, 7, 3},
      {"Ctrl+Z, then a painting click: the paint over the undone world", join({undo, paint}), 3, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoEdits();
    Play(c.script);
    EXPECT_EQ(Tile(4, 4).set1, c.tile);
    if (c.afterUndo >= 0) {
      Play(undo);
      EXPECT_EQ(Tile(4, 4).set1, c.afterUndo);
    }
    Play(redo);
    EXPECT_EQ(Tile(4, 4).set1, c.afterRedo);
  }
}

TEST_F(ChordKeysTest, AClickThatWentDownWithTabPansWhereverTabIsAtTheStep) {
  struct Case {
    const char* name;
    bool tabOverAStep;   // Tab down over a step before the click, else tapped before it
    bool tabUpUnderClick;  // let go while the button is down, else after the click
    bool pans;
  };
  const Case cases[] = {
      {"Tab held, let go under a quick click: a pan", true, true, true},
      {"Tab held over the whole click: a pan", true, false, true},
      {"Tab tapped before the click: a stroke", false, false, false},
  };
  // A camera at the origin showing the whole world.
  GameCamera* camera = new GameCamera(XForm2(), 1.0f, 160.0f, 1.0f, 100.0f);
  g_camera = camera;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera->SetXFormLocal(XForm2());
    camera->PrepareForRender(XForm2(), 160.0f);
    TwoEdits();
    const std::string world = World();
    MoveCursor(460, 300);
    Key(SDL_SCANCODE_TAB, true);
    if (c.tabOverAStep) Step();
    if (!c.tabOverAStep) Key(SDL_SCANCODE_TAB, false);
    Deliver(true);
    // A drag across several tiles, all between two steps.
    MoveCursor(820, 300);
    if (c.tabOverAStep && c.tabUpUnderClick) Key(SDL_SCANCODE_TAB, false);
    Deliver(false);
    if (c.tabOverAStep && !c.tabUpUnderClick) Key(SDL_SCANCODE_TAB, false);
    Drain();
    EXPECT_EQ(camera->GetXFormLocal().GetPosition().x != 0.0f, c.pans);
    EXPECT_EQ(World() == world, c.pans) << "the click painted";
  }
  g_camera = nullptr;
  camera->Destroy();
  g_objectGroup.DeleteDestroyed();
}

TEST_F(ChordKeysTest, KeysTypedIntoTheConsoleNeverReachTheWorld) {
  const int z = SDL_SCANCODE_Z, x = SDL_SCANCODE_X;
  struct Case {
    const char* name;
    std::vector<Event> script;
  };
  const Case cases[] = {
      {"~, z, ~ between two steps: no flood fill", {Event::Down(kTilde), Event::Up(kTilde), Event::Down(z), Event::Up(z), Event::Down(kTilde), Event::Up(kTilde)}},
      {"~, x, ~ between two steps: no erase fill", {Event::Down(kTilde), Event::Up(kTilde), Event::Down(x), Event::Up(x), Event::Down(kTilde), Event::Up(kTilde)}},
      {"~, z held over the closing ~", {Event::Down(kTilde), Event::Up(kTilde), Event::Down(z), Event::Down(kTilde), Event::Up(kTilde), Event::Up(z)}},
      {"~, Ctrl+Z, ~: no undo", {Event::Down(kTilde), Event::Up(kTilde), Event::Down(kCtrl), Event::Down(z), Event::Up(z), Event::Up(kCtrl), Event::Down(kTilde), Event::Up(kTilde)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoEdits();
    const std::string world = World();
    Play(c.script);
    EXPECT_FALSE(GameConsole::GetInstance().IsActive());
    EXPECT_TRUE(World() == world) << "a key typed into the console acted on the world";
    GameConsole::GetInstance().Update(0.016f);
    EXPECT_NE(GameConsole::GetInstance().inputLine, "") << "the console got none of the keys";
    ResetConsole();
  }
}

}  // namespace
