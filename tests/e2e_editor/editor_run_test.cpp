// End-to-end runs of the level editor in the real program under Xvfb,
// driven the way a user edits: xdotool keys and mouse drags, F5 pictures.
// A lava stroke and a crate record are made, undone, redone and saved; a
// restart shows them again; a killed run leaves only complete or stray
// temporary undo files and the next run starts cleanly; a quit from play
// after a refused auto-save saves the world or keeps it aside; after a
// refused auto-save and digs in play, no way of ending the session writes
// the played world into the world file; the world kept after a refused
// auto-save outlives the next session, which names it once.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "engine/core/builtin_resources.h"
#include "platform/gfx/image_io.h"
#include "tests/support/e2e_pixels.h"
#include "tests/support/e2e_run.h"

namespace fs = std::filesystem;

namespace {

using e2e::Quote;
using e2e::ReadFile;

// Shell: `frames N` waits until N more frames have been drawn (trace.txt),
// so every input is seen by a fixed step however slow the machine is.
constexpr const char* kFrameFunctions =
    "drawn() { grep -c '^OnFrameRender' trace.txt 2>/dev/null || echo 0; }\n"
    "frames() { n=$(( $(drawn) + $1 )); i=0; while [ $(drawn) -lt $n ] && [ $i -lt 1200 ] && kill -0 $pid 2>/dev/null;"
    " do sleep 0.05; i=$((i+1)); done; }\n";

// Starts the program (stderr to stderr.txt, per-frame lines to trace.txt),
// shown and focused, lets the title view's zoom settle (so the editor
// keeps the same zoom every run) and puts the cursor at (300, 300) of the
// window. $win and $pid are set, and kFrameFunctions.
std::string StartGame() {
  return e2e::StartProgram("-trace:trace.txt") + kFrameFunctions +
         // The title view's zoom settles with the game clock, which a loaded
         // machine runs slower than the wall clock.
         e2e::WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "7500"), 120, 89) +
         "xdotool mousemove --window $win 300 300\n"
         "frames 3\n";
}

std::string Key(const std::string& key) { return "xdotool key --delay 60 " + key + "\nframes 3\n"; }

// A chord held over several fixed steps: `xdotool key ctrl+z` can release
// Ctrl before the next step reads it, and a lone Z places a record.
std::string Chord(const std::string& key) {
  return "xdotool keydown ctrl\nframes 2\nxdotool key " + key + "\nframes 2\nxdotool keyup ctrl\nframes 3\n";
}

// A left-button drag of `moves` relative steps, each seen by its own frame.
// While the button is down the program reads the pointer through the X
// server's pointer state, which only relative (test-extension) motion updates.
std::string Stroke(int moves, int dx, int dy) {
  return "xdotool mousedown 1\nframes 2\n"
         "for i in $(seq " + std::to_string(moves) + "); do xdotool mousemove_relative -- " + std::to_string(dx) +
         " " + std::to_string(dy) + "; frames 2; done\n"
         "xdotool mouseup 1\nframes 3\n";
}

std::string Snapshot(int n) { return "xdotool key F5\n" + e2e::AwaitFile(e2e::ScreenshotFile(n), 60) + "frames 2\n"; }

// The stroke runs from the cursor's start (300, 300) 400 pixels right and
// 20 down; the crate is placed where it ends.
struct Box {
  int x0, y0, x1, y1;
};
constexpr Box kStrip{250, 250, 760, 370};
constexpr Box kCrate{680, 300, 720, 340};

bool IsLava(const unsigned char* p) {
  const bool bright = p[0] > 180 && p[1] > 120 && p[2] < 110;
  const bool dark = p[0] > 90 && p[1] < 40 && p[2] < 40;
  return bright || dark;
}

int LavaPixels(const gfx::Image& image, const Box& b) {
  int n = 0;
  for (int y = b.y0; y < b.y1 && y < image.height; ++y)
    for (int x = b.x0; x < b.x1 && x < image.width; ++x)
      n += IsLava(&image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4]);
  return n;
}

// The part of the box whose pixels differ between two pictures.
double Differs(const gfx::Image& a, const gfx::Image& b, const Box& box) {
  int n = 0, all = 0;
  for (int y = box.y0; y < box.y1; ++y) {
    for (int x = box.x0; x < box.x1; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
      ++all;
      n += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
    }
  }
  return all ? static_cast<double>(n) / all : 0.0;
}

bool AnyUndoFile(const std::string& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir + "/temp", ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with("terrain_")) return true;
  }
  return false;
}

class EditorRun : public e2e::RunFolderTest {
 protected:
  EditorRun() : RunFolderTest("vorlassa_editor_") {}
  void WriteAutoexec() { std::ofstream(Path("autoexec.cfg")) << "devMode 1\n"; }
  int Run(const std::string& script, int timeout = 240) { return RunFolderTest::Run(script, timeout); }
  gfx::Image Picture(int n) {
    const std::string name = e2e::ScreenshotFile(n);
    gfx::Image image;
    EXPECT_TRUE(e2e::LoadScreenshot(dir_, n, image)) << name;
    if (image.width < 1280 || image.height < 720) {
      ADD_FAILURE() << name << " is " << image.width << " x " << image.height;
      image.width = image.height = 0;
    }
    return image;
  }
};

TEST_F(EditorRun, PaintPlaceUndoRedoSaveAndRestart) {
  WriteAutoexec();
  // A first visit saves the world, so that every run below starts from the
  // start position a save records (the player's, or the origin without one).
  ASSERT_EQ(Run(StartGame() + Key("F4") + Key("Escape") + e2e::kAwaitExit), 0);
  ASSERT_TRUE(fs::exists(Path("terrain.2dt")));
  // Run 1: F4, block edit, tile set 9 ("lava"), a stroke; key 3, Z places a
  // crate; two undos, two redos; Ctrl+S; Escape quits from the editor.
  std::string script = StartGame() + Key("F4") + Snapshot(0) + Key("b");
  for (int i = 0; i < 9; ++i) script += Key("d");
  script += Stroke(10, 40, 2) + Snapshot(1) + Key("3") + Snapshot(2) + Key("z") + Snapshot(3) + Chord("z") +
            Snapshot(4) + Chord("z") + Snapshot(5) + Chord("y") + Chord("y") + Snapshot(6) + Chord("s") +
            Key("Escape") + e2e::kAwaitExit;
  int code = Run(script);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 91) << "Escape in the editor did not end the program";
  EXPECT_EQ(code, 0);

  // Pictures 0 and 1 in tile mode, the others with the records edited (every
  // layer at full alpha).
  const gfx::Image before = Picture(0), painted = Picture(1), records = Picture(2), placed = Picture(3),
                   undone1 = Picture(4), undone2 = Picture(5), redone = Picture(6);
  ASSERT_GT(redone.width, 0);
  const int lava = LavaPixels(painted, kStrip);
  EXPECT_EQ(LavaPixels(before, kStrip), 0) << "lava before the stroke";
  EXPECT_GT(lava, 2000) << "the stroke painted no lava";
  EXPECT_GT(Differs(placed, records, kCrate), 0.3) << "the crate does not show";
  EXPECT_LT(Differs(undone1, records, kCrate), 0.05) << "the first undo kept the crate";
  EXPECT_GE(LavaPixels(undone1, kStrip), lava / 2) << "the first undo took the stroke";
  EXPECT_EQ(LavaPixels(undone2, kStrip), 0) << "the second undo kept the stroke";
  EXPECT_GE(LavaPixels(redone, kStrip), lava / 2) << "the redos did not bring the stroke back";
  EXPECT_GT(Differs(redone, records, kCrate), 0.3) << "the redos did not bring the crate back";

  const std::string err = Stderr();
  EXPECT_NE(err.find("message [rgba(0, 1, 1, 1)] Saved world file...\n"), std::string::npos);
  EXPECT_NE(err.find("message [rgba(0, 1, 1, 1)] terrain.2dt\n"), std::string::npos);
  const std::string world = ReadFile(Path("terrain.2dt"));
  ASSERT_FALSE(world.empty()) << "no terrain.2dt";
  EXPECT_EQ(static_cast<unsigned char>(world[0]), 11u);
  EXPECT_FALSE(AnyUndoFile(dir_)) << "undo files left after a clean exit";

  // Run 2: the same folder; the stroke and the crate are back in place.
  e2e::RunShell("mv " + Quote(Path("snapshots")) + " " + Quote(Path("snapshots_run1")));
  code = Run(StartGame() + Key("F4") + Snapshot(0) + Key("Escape") + e2e::kAwaitExit);
  EXPECT_EQ(code, 0);
  const gfx::Image restarted = Picture(0);
  ASSERT_GT(restarted.width, 0);
  EXPECT_GE(LavaPixels(restarted, kStrip), lava / 2) << "the saved stroke is not there";
  EXPECT_GT(Differs(restarted, before, kCrate), 0.3) << "the saved crate is not there";
}

TEST_F(EditorRun, AKilledRunLeavesCompleteUndoSlotsAndTheNextStartsClean) {
  WriteAutoexec();
  std::string script = StartGame() + Key("F4") + Key("b") + Key("d");
  for (int i = 0; i < 3; ++i) script += Stroke(4, 30, 10);
  script += "kill -KILL $pid\nwait $pid 2>/dev/null\nexit 0\n";
  ASSERT_EQ(Run(script), 0);
  ASSERT_TRUE(AnyUndoFile(dir_)) << "the strokes wrote no undo slot";
  // The ring's record names every slot it left, so the next start takes them over.
  const std::string record = ReadFile(Path("temp/undo_files.txt"));
  for (const auto& e : fs::directory_iterator(Path("temp"))) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp.") != std::string::npos) continue;  // a stray temporary file
    if (name == "undo_files.txt") continue;
    EXPECT_NE(record.find(name + "\n"), std::string::npos) << name << " is not in the ring's record";
    const std::string bytes = ReadFile(e.path().string());
    ASSERT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 11u) << name;
  }
  EXPECT_FALSE(fs::exists(Path("terrain.2dt"))) << "the killed run wrote the world file";

  // The next run starts without a red line; its clean exit from the editor
  // removes every undo file, the earlier run's included, and the record.
  const int code = Run(StartGame() + Key("F4") + Key("Escape") + e2e::kAwaitExit);
  EXPECT_EQ(code, 0);
  // The title screen's music has no built-in copy: its missing file is the one
  // red line a clean folder may show.
  std::istringstream lines(Stderr());
  for (std::string line; std::getline(lines, line);) {
    if (line.find("message [red]") != std::string::npos && line.find("Could not find music file") == std::string::npos)
      ADD_FAILURE() << line;
  }
  EXPECT_FALSE(AnyUndoFile(dir_));
  EXPECT_FALSE(fs::exists(Path("temp/undo_files.txt")));
}

// The Save button opens the file prompt in the window; the typed name is
// saved to and becomes the world file, so the shutdown's auto-save writes
// it too; Escape in a prompt cancels it instead of quitting.
TEST_F(EditorRun, SaveButtonPromptsForTheFileName) {
  WriteAutoexec();
  const std::string clickSave =
      "xdotool mousemove --window $win 80 696\nframes 2\nxdotool mousedown 1\nframes 2\nxdotool mouseup 1\nframes 3\n";
  std::string script = StartGame() + Key("F4") + Snapshot(0) + clickSave + Snapshot(1) + Chord("a") +
                       "xdotool type --delay 80 mine.2dt\nframes 3\n" + Key("Return") +
                       "cp mine.2dt saved.2dt 2>/dev/null\n" + clickSave + Key("Escape") + "frames 5\n" +
                       "kill -0 $pid 2>/dev/null || exit 92\n" +
                       // A stroke after the save, so that the shutdown's auto-save shows.
                       "xdotool mousemove --window $win 300 300\nframes 2\n" + Key("b") + Key("d") +
                       Stroke(6, 40, 0) + Key("Escape") + e2e::kAwaitExit;
  const int code = Run(script);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 92) << "Escape in the prompt ended the program";
  EXPECT_EQ(code, 0);

  // The dialog as the editor opens: tile layer 0, so button 2 ("2") is red
  // and button 1 is not; the palette outlines the cell of tile set 0 in green.
  const gfx::Image before = Picture(0);
  ASSERT_GT(before.width, 0);
  auto count = [&before](const Box& b, bool (*match)(const unsigned char*)) {
    int n = 0;
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) n += match(&before.rgba[(static_cast<std::size_t>(y) * before.width + x) * 4]);
    return n;
  };
  auto red = [](const unsigned char* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; };
  auto green = [](const unsigned char* p) { return p[1] > 200 && p[0] < 60 && p[2] < 60; };
  EXPECT_GT(count(Box{1112, 4, 1192, 84}, red), 50) << "the edited layer's button is not red";
  EXPECT_LT(count(Box{1028, 4, 1108, 84}, red), 5) << "another layer's button is red";
  EXPECT_GT(count(Box{972, 553, 1000, 581}, green), 10) << "no green outline on the current tile set's cell";

  // The prompt's panel covers the middle of the view.
  const gfx::Image prompt = Picture(1);
  ASSERT_GT(prompt.width, 0);
  EXPECT_GT(Differs(before, prompt, Box{360, 200, 920, 520}), 0.3) << "no prompt in the picture";

  const std::string err = Stderr();
  EXPECT_NE(err.find("message [rgba(0, 1, 1, 1)] Saved world file...\n"), std::string::npos);
  EXPECT_NE(err.find("message [rgba(0, 1, 1, 1)] mine.2dt\n"), std::string::npos);
  const std::string saved = ReadFile(Path("saved.2dt"));
  ASSERT_FALSE(saved.empty()) << "the prompt's save wrote no mine.2dt";
  EXPECT_EQ(static_cast<unsigned char>(saved[0]), 11u);
  const std::string final = ReadFile(Path("mine.2dt"));
  ASSERT_FALSE(final.empty());
  EXPECT_NE(final, saved) << "the shutdown's auto-save did not write mine.2dt";
  EXPECT_FALSE(fs::exists(Path("terrain.2dt"))) << "the world was also saved under the old name";
  EXPECT_FALSE(AnyUndoFile(dir_));
}

// Shell: the newest undo file copied to edited.2dt.
constexpr const char* kCopyNewestSlot = "cp \"$(ls -t temp/terrain_*.2dt | head -n 1)\" edited.2dt\n";

// What stderr names after "kept in \"" ("" for nothing).
std::string KeptName(const std::string& err) {
  const std::string kept = "the edits are kept in \"";
  const std::size_t at = err.find(kept);
  if (at == std::string::npos) return {};
  const std::size_t from = at + kept.size();
  return err.substr(from, err.find('"', from) - from);
}

// F4, a stroke, F4 with "terrainFilename" in a folder that does not exist:
// the auto-save is refused and play goes on with the world in memory. A
// SIGTERM then quits from play: the save is tried again. While the folder is
// still missing the newest undo file, which holds the stroke, is kept in the
// working folder and named; once the folder exists the quit saves the world
// there. Either way no undo file is left.
TEST_F(EditorRun, QuittingFromPlayAfterARefusedAutoSaveSavesOrKeepsTheWorld) {
  struct Case {
    const char* name;
    bool folderBeforeQuit;
  };
  for (const Case& c : {Case{"the folder is still missing at the quit", false},
                        Case{"the folder exists by the quit", true}}) {
    SCOPED_TRACE(c.name);
    e2e::RunShell("cd " + Quote(dir_) + " && rm -rf temp later stderr.txt trace.txt edited.2dt world.kept-*.2dt");
    std::ofstream(Path("autoexec.cfg")) << "devMode 1\nterrainFilename later/world.2dt\n";
    std::string script = StartGame() + Key("F4") + Key("b") + Key("d") + Stroke(6, 40, 0) + Key("F4") + "frames 5\n" +
                         kCopyNewestSlot + "kill -0 $pid 2>/dev/null || exit 93\n";
    if (c.folderBeforeQuit) script += "mkdir later\n";
    script += std::string("kill -TERM $pid\n") + e2e::kAwaitExit;
    const int code = Run(script);
    ASSERT_NE(code, 90) << "no window appeared";
    ASSERT_NE(code, 93) << "the program ended before the quit";
    EXPECT_EQ(code, 0);
    const std::string err = Stderr();
    EXPECT_NE(err.find("Could not write terrain file \"later/world.2dt\""), std::string::npos)
        << "the auto-save at F4 was not refused";
    const std::string edited = ReadFile(Path("edited.2dt"));
    ASSERT_FALSE(edited.empty()) << "no undo file after F4";
    EXPECT_FALSE(AnyUndoFile(dir_)) << "undo files left after the quit";
    if (c.folderBeforeQuit) {
      EXPECT_EQ(KeptName(err), "");
      const std::string world = ReadFile(Path("later/world.2dt"));
      ASSERT_FALSE(world.empty()) << "the quit did not save the world";
      EXPECT_TRUE(world == edited) << "the world file is not the world as the editor left it";
    } else {
      EXPECT_FALSE(fs::exists(Path("later"))) << "the world file's folder appeared";
      ASSERT_EQ(KeptName(err), "world.kept-1.2dt") << "stderr names no kept world";
      EXPECT_TRUE(ReadFile(Path("world.kept-1.2dt")) == edited) << "the kept world is not the stroke's";
    }
  }
}

// ---- a refused auto-save, digs in play, and each way a session ends ----

// The built-in world is the world file "later/world.2dt". In the editor a
// stroke of weak rock (tile set 65: four rows down, one right) is painted;
// the folder "later" is removed and F4 leaves the editor: the auto-save is
// refused. The newest undo file then is the world as the editor left it
// (copied to edited.2dt). Play digs a gap into the stroke with the mining
// laser and missiles, the case's middle part runs, and the session ends.
// The world file never receives the played world: it holds the edited world
// when the folder is back by the quit, or it is not written and the world
// kept in the working folder, named on stderr, is the edited world.
struct RefusedSaveCase {
  const char* name;
  const char* middle;  // shell, after the digs
  const char* ending;  // shell that makes the program quit
  bool folderAtQuit;
};

class RefusedSaveRun : public EditorRun, public ::testing::WithParamInterface<RefusedSaveCase> {};

void PrintTo(const RefusedSaveCase& c, std::ostream* os) { *os << c.name; }

// Shell: aim at the stroke's middle ($wx, $wy in world units), placed by
// the newest frame line's camera in the 1280 x 720 window.
constexpr const char* kAimAtStroke =
    "aim() { set -- $(last | sed 's/.* camera=\\([^ ]*\\).*/\\1/' | tr ',' ' ')\n"
    "  mx=$(awk -v x=$wx -v cx=$1 -v z=$3 'BEGIN{printf \"%d\", 640 + (x - cx) * 720 / z}')\n"
    "  my=$(awk -v y=$wy -v cy=$2 -v z=$3 'BEGIN{printf \"%d\", 360 - (y - cy) * 720 / z}')\n"
    "  xdotool mousemove --window $win $mx $my; frames 2; }\n";

// The laser held over 2 s of game time, then three missiles.
constexpr const char* kDig =
    "aim; xdotool keydown ctrl; for k in 1 2 3 4; do wait_game 500; aim; done; xdotool keyup ctrl; frames 2\n"
    "for k in 1 2 3; do aim; xdotool click 3; wait_game 600; done\n";

TEST_P(RefusedSaveRun, TheWorldFileNeverGetsThePlayedWorld) {
  SKIP_WITHOUT_XVFB();
  const RefusedSaveCase& c = GetParam();
  const std::span<const unsigned char> builtIn = FindBuiltinResource("terrain.2dt");
  ASSERT_FALSE(builtIn.empty());
  fs::create_directories(Path("later"));
  std::ofstream(Path("later/world.2dt"), std::ios::binary)
      .write(reinterpret_cast<const char*>(builtIn.data()), static_cast<std::streamsize>(builtIn.size()));
  std::ofstream(Path("autoexec.cfg")) << "devMode 1\nterrainFilename later/world.2dt\ndigGun 1\nmissiles 1\n";

  // A program started in the background of a script ignores SIGINT; from a
  // terminal Ctrl+C reaches it with the default handling, as here.
  std::string script = std::string("printf '#!/bin/sh\\nexec env --default-signal=INT \"%s\" \"$@\"\\n' \"$VORLASSA\" > "
                                   "interruptible.sh\nchmod +x interruptible.sh\nVORLASSA=\"$PWD/interruptible.sh\"\n") +
                       StartGame() + e2e::GameClockFunctions() + kAimAtStroke + Key("F4");
  for (const char* k : {"b", "s", "s", "s", "s", "d"}) script += Key(k);
  // The stroke runs from (300, 300) 240 pixels right: its middle in world units.
  script += "set -- $(last | sed 's/.* camera=\\([^ ]*\\).*/\\1/' | tr ',' ' ')\n"
            "wx=$(awk -v cx=$1 -v z=$3 'BEGIN{printf \"%.2f\", cx + (420 - 640) * z / 720}')\n"
            "wy=$(awk -v cy=$2 -v z=$3 'BEGIN{printf \"%.2f\", cy - (300 - 360) * z / 720}')\n" +
            Stroke(6, 40, 0) +
            // The car is put where the cursor is when the editor is left.
            "xdotool mousemove --window $win 420 420\nframes 3\n"
            "rm -rf later\n" +
            Key("F4") + "frames 5\n" + kCopyNewestSlot + "wait_game 1500\n" + kDig + c.middle +
            "kill -0 $pid 2>/dev/null || exit 93\n";
  if (c.folderAtQuit) script += "mkdir later\n";
  script += std::string(c.ending) + e2e::kAwaitExit;
  const int code = Run(script);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 93) << "the program ended before the quit";
  EXPECT_EQ(code, 0);

  const std::string err = Stderr();
  EXPECT_NE(err.find("Could not write terrain file \"later/world.2dt\""), std::string::npos)
      << "the auto-save at F4 was not refused";
  const std::string edited = ReadFile(Path("edited.2dt"));
  ASSERT_FALSE(edited.empty()) << "no undo file after F4";
  const std::string kept = KeptName(err);
  if (c.folderAtQuit) {
    EXPECT_EQ(kept, "");
    const std::string world = ReadFile(Path("later/world.2dt"));
    ASSERT_FALSE(world.empty()) << "the quit did not save the world";
    EXPECT_TRUE(world == edited) << "the world file is not the world as the editor left it";
    EXPECT_FALSE(AnyUndoFile(dir_)) << "undo files left after the world was saved";
  } else {
    EXPECT_FALSE(fs::exists(Path("later/world.2dt"))) << "the played world was saved";
    ASSERT_EQ(kept, "world.kept-1.2dt") << "stderr names no kept world";
    EXPECT_TRUE(ReadFile(Path(kept)) == edited) << kept << " is not the world as the editor left it";
  }
}

// R twice (each reset puts the edited world back, so the second dig finds
// the stroke whole again); F4 into the editor and out again (the car goes
// to the cursor: the refused save's start, copied again).
constexpr const char* kTwoRestarts = "xdotool key --delay 60 r\nframes 3\nwait_game 1000\n"
                                     "xdotool key --delay 60 r\nframes 3\nwait_game 1000\n";
constexpr const char* kEditorInAndOut =
    "xdotool key --delay 60 F4\nframes 5\nxdotool key --delay 60 F4\nframes 5\n"
    "cp \"$(ls -t temp/terrain_*.2dt | head -n 1)\" edited.2dt\nwait_game 1000\n";
constexpr const char* kEditorIn = "xdotool key --delay 60 F4\nframes 5\n";

INSTANTIATE_TEST_SUITE_P(
    Endings, RefusedSaveRun,
    ::testing::Values(RefusedSaveCase{"QuitFromPlayBySigterm", "", "kill -TERM $pid\n", false},
                      RefusedSaveCase{"TwoRestartsThenCtrlC_FolderBack", kTwoRestarts, "kill -INT $pid\n", true},
                      RefusedSaveCase{"EditorInAndOutThenWindowClosed_FolderBack", kEditorInAndOut,
                                      "xdotool windowclose $win\n", true},
                      RefusedSaveCase{"EditorInThenEscape_FolderBack", kEditorIn,
                                      "xdotool key --delay 60 Escape\n", true}),
    [](const ::testing::TestParamInfo<RefusedSaveCase>& info) { return std::string(info.param.name); });

// ---- the world kept after a refused auto-save, and the next session ----

// Session 1: F4, a stroke, F4 with the auto-save refused (the newest undo
// file, the world as the editor left it, copied to edited.2dt), then a quit
// from play, whose save is refused again. Session 2 starts with the world
// file writable again: Space, F4 into the editor (its first step writes
// slot 0) and out, a quit from play (a clean exit, which deletes the undo
// files). The kept world is still there, byte for byte the edited world,
// named by session 1's stderr and once by session 2's start.
struct KeptWorldCase {
  const char* name;
  const char* autoexec;   // session 1's lines after "devMode 1"
  bool readOnlyWorld;     // terrain.2dt is the built-in world, read-only
  const char* refusal;    // in session 1's stderr
  const char* kept;       // the kept world's name
};

class KeptWorldRun : public EditorRun, public ::testing::WithParamInterface<KeptWorldCase> {};

void PrintTo(const KeptWorldCase& c, std::ostream* os) { *os << c.name; }

TEST_P(KeptWorldRun, TheKeptWorldOutlivesTheNextSessionAndIsNamedOnce) {
  SKIP_WITHOUT_XVFB();
  const KeptWorldCase& c = GetParam();
  const std::span<const unsigned char> builtIn = FindBuiltinResource("terrain.2dt");
  ASSERT_FALSE(builtIn.empty());
  const std::string builtInBytes(reinterpret_cast<const char*>(builtIn.data()), builtIn.size());
  if (c.readOnlyWorld) {
    std::ofstream(Path("terrain.2dt"), std::ios::binary) << builtInBytes;
    fs::permissions(Path("terrain.2dt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  std::ofstream(Path("autoexec.cfg")) << "devMode 1\n" << c.autoexec;
  const std::string session1 = StartGame() + Key("F4") + Key("b") + Key("d") + Stroke(6, 40, 0) + Key("F4") +
                               "frames 5\n" + kCopyNewestSlot + "kill -0 $pid 2>/dev/null || exit 93\n" +
                               "kill -TERM $pid\n" + e2e::kAwaitExit;
  int code = Run(session1);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 93) << "the program ended before the quit";
  EXPECT_EQ(code, 0);
  const std::string err1 = Stderr();
  EXPECT_NE(err1.find(c.refusal), std::string::npos) << "the auto-save at F4 was not refused";
  const std::string edited = ReadFile(Path("edited.2dt"));
  ASSERT_FALSE(edited.empty()) << "no undo file after F4";
  ASSERT_EQ(KeptName(err1), c.kept) << "session 1 names no kept world";
  EXPECT_TRUE(ReadFile(Path(c.kept)) == edited) << "the kept world is not the world as the editor left it";
  EXPECT_FALSE(AnyUndoFile(dir_));
  if (c.readOnlyWorld) {
    EXPECT_TRUE(ReadFile(Path("terrain.2dt")) == builtInBytes) << "the read-only world file was replaced";
    fs::permissions(Path("terrain.2dt"), fs::perms::owner_write, fs::perm_options::add);
  }

  e2e::RunShell("cd " + Quote(dir_) + " && mv stderr.txt stderr1.txt && rm -f trace.txt");
  std::ofstream(Path("autoexec.cfg")) << "devMode 1\n";
  code = Run(e2e::StartInPlay("-trace:trace.txt") + kFrameFunctions + Key("F4") + Key("F4") + "frames 5\n" +
             "kill -TERM $pid\n" + e2e::kAwaitExit);
  ASSERT_NE(code, 88) << "play never began";
  EXPECT_EQ(code, 0);
  const std::string err2 = Stderr();
  const std::string named = "could not save are kept in \"" + std::string(c.kept) + "\"";
  const std::size_t at = err2.find(named);
  EXPECT_NE(at, std::string::npos) << "the next start does not name the kept world";
  EXPECT_EQ(err2.find(named, at + 1), std::string::npos) << "named more than once";
  EXPECT_TRUE(ReadFile(Path(c.kept)) == edited) << "the next session changed or deleted the kept world";
  EXPECT_FALSE(AnyUndoFile(dir_)) << "the clean exit left undo files";
  EXPECT_FALSE(fs::exists(Path("temp/kept_worlds.txt"))) << "the next start would name it again";
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, KeptWorldRun,
    ::testing::Values(KeptWorldCase{"WorldFileInAMissingFolder", "terrainFilename later/world.2dt\n", false,
                                    "Could not write terrain file \"later/world.2dt\"", "world.kept-1.2dt"},
                      KeptWorldCase{"ReadOnlyWorldFile", "", true,
                                    "Could not write terrain file \"terrain.2dt\": it is read-only.",
                                    "terrain.kept-1.2dt"}),
    [](const ::testing::TestParamInfo<KeptWorldCase>& info) { return std::string(info.param.name); });

}  // namespace
