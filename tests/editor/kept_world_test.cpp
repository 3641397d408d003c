// The world kept after a refused auto-save: the exit moves the newest undo
// slot out of the ring to a name of its own (beside the world file, else in
// the working folder), names it on stderr and notes it for the next start,
// which says once where it is; no later session, editor visit or clean exit
// overwrites or deletes it. A read-only world file refuses the auto-save
// like any refused save, the edits kept. Across sessions and crashes the
// ring writes over and deletes only the files it wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/game_editor.h"
#include "engine/control/game_control_base.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_message_window.h"
#include "engine/core/text_helper.h"
#include "engine/terrain/world_file_codec.h"
#include "platform/file_io.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/e2e_run.h"

namespace fs = std::filesystem;

namespace {

void MakeReadOnly(const std::string& path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

std::string NoteText() {
  std::ifstream in("temp/kept_worlds.txt");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int UndoFileCount() {
  int n = 0;
  std::error_code ec;
  for (fs::directory_iterator it("temp", ec), end; !ec && it != end; it.increment(ec)) {
    // The ring's names: "terrain_" and a slot number.
    const std::string name = it->path().filename().string();
    n += name.starts_with("terrain_") && name.size() > 8 && std::isdigit(static_cast<unsigned char>(name[8]));
  }
  return n;
}

// The message window's line that names the path as kept.
std::string KeptLine(const std::string& path) { return "Edits an earlier session could not save are kept in \"" + path + "\"."; }

// The lines of the message window that name the path as kept.
int KeptLines(const std::string& path) {
  int n = 0;
  for (const LogLine& line : GameMessageWindow::GetInstance().GetLines()) n += line.text == KeptLine(path);
  return n;
}

class KeptWorldTest : public ::testing::Test {
 public:
  KeptWorldTest() {
    saved.SaveAll(g_terrainFilename, g_autoSaveTerrain, g_gameControl, g_camera);
    g_camera = nullptr;
    g_gameControl = &control;
    g_autoSaveTerrain = true;
    g_terrainFilename = "world.2dt";
    GameMessageWindow::GetInstance().Clear();
    StartSession();
  }
  ~KeptWorldTest() override {
    g_editor.Destroy();
    ForgetSession();
  }
  // A new process as far as the editor is concerned: a fresh ring.
  void StartSession() {
    ForgetSession();
    g_editor.Init();
  }
  static void ForgetSession() {
    g_editor.undoOldest = g_editor.undoNewest = g_editor.undoCurrent = 0;
    g_editor.ringStarted = false;
    g_editor.NoteAutoSave(true);
  }
  GameTerrainTile& Tile(int tx, int ty) { return *world->GetTileByCoords(tx, ty, 0); }
  // The first editor step (slot 0), then an edit of tile (1, 1) taken into
  // the ring by a fill.
  void Edit(int set) {
    g_editor.Update(F().At(Vector2(1000, 1000)));
    g_editor.currentTileSet = set;
    g_editor.Update(F().At(Vector2(-25, -25)).Press({EditorAction_FillOrPlace}));
    ASSERT_EQ(Tile(1, 1).set1, set);
  }
  // Ten fills at (25, 25) with tile sets 10 to 19, each its own
  // checkpoint: the world after each.
  std::vector<std::vector<uint8_t>> TenFills() {
    std::vector<std::vector<uint8_t>> states;
    for (int k = 0; k < 10; ++k) {
      g_editor.currentTileSet = 10 + k;
      g_editor.Update(F().At(Vector2(25, 25)).Press({EditorAction_FillOrPlace}));
      g_editor.Update(F().At(Vector2(25, 25)));
      states.push_back(world->Encode());
    }
    return states;
  }
  void LeaveEditor() {
    control.previousMode = GameMode_Editor;
    control.mode = GameMode_Play;
    control.Reset();
  }
  std::string Quit(bool inEditor) {
    testing::internal::CaptureStderr();
    g_editor.Shutdown(inEditor);
    return testing::internal::GetCapturedStderr();
  }

  SavedGlobals saved;
  WorkingFolder folder;
  SmallTerrain world;
  EditorTestControl control;
};

TEST_F(KeptWorldTest, ARefusedExitSaveKeepsTheWorldUnderANameOfItsOwn) {
  struct Case {
    const char* name;
    const char* worldFile;
    bool worldFileReadOnly;  // else its folder is missing
    bool earlierKept;        // a kept world of an earlier session holds the first name
    const char* kept;
  };
  const Case cases[] = {
      {"a read-only world file: beside it", "maps/world.2dt", true, false, "maps/world.kept-1.2dt"},
      {"the world file's folder is missing: the working folder", "no/such/world.2dt", false, false,
       "world.kept-1.2dt"},
      {"the first name is taken: the next number, the earlier world untouched", "maps/world.2dt", true, true,
       "maps/world.kept-2.2dt"},
      {"a world file without an extension: a world file's name all the same", "maps/world", true, false,
       "maps/world.kept-1.2dt"},
      {"a read-only world file in the undo folder: beside it, and the exit deletes neither", "temp/terrain_mine.2dt",
       true, false, "temp/terrain_mine.kept-1.2dt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("maps");
    fs::remove_all("temp");
    fs::remove("world.kept-1.2dt");
    StartSession();
    g_terrainFilename = c.worldFile;
    if (c.worldFileReadOnly) {
      fs::create_directories(fs::path(c.worldFile).parent_path());
      ::WriteBytes(c.worldFile, std::vector<uint8_t>{11, 1, 2});
      MakeReadOnly(c.worldFile);
    }
    if (c.earlierKept) ::WriteBytes("maps/world.kept-1.2dt", std::vector<uint8_t>{11, 7});
    Edit(6);
    // The last edit is not checkpointed yet: the exit stores it first.
    Tile(2, 2).set1 = 4;
    g_editor.dirty = true;
    const std::string err = Quit(true);
    EXPECT_NE(err.find("The world was not saved to \"" + std::string(c.worldFile) + "\"; the edits are kept in \"" +
                       c.kept + "\"."),
              std::string::npos)
        << err;
    EXPECT_EQ(ReadBytes(c.kept), world->Encode()) << "the kept world is not the world as the editor left it";
    EXPECT_EQ(UndoFileCount(), 0) << "the ring still holds undo files";
    EXPECT_EQ(NoteText(), std::string(c.kept) + "\n");
    if (c.worldFileReadOnly) EXPECT_EQ(ReadBytes(c.worldFile), (std::vector<uint8_t>{11, 1, 2}));
    if (c.earlierKept) EXPECT_EQ(ReadBytes("maps/world.kept-1.2dt"), (std::vector<uint8_t>{11, 7}));
    fs::remove("temp/kept_worlds.txt");
  }
}

TEST_F(KeptWorldTest, TheNextStartNamesItOnceAndNoLaterSessionTouchesIt) {
  g_terrainFilename = "no/such/world.2dt";
  Edit(6);
  LeaveEditor();  // the auto-save is refused; play goes on with the edits
  ASSERT_FALSE(g_editor.MayReloadWorld());
  const std::string err = Quit(false);
  ASSERT_NE(err.find("the edits are kept in \"world.kept-1.2dt\""), std::string::npos) << err;
  const std::vector<uint8_t> kept = ReadBytes("world.kept-1.2dt");
  ASSERT_FALSE(kept.empty());

  // The next start: a yellow line, once.
  StartSession();
  g_terrainFilename = "world.2dt";
  GameMessageWindow::GetInstance().Clear();
  g_editor.AnnounceKeptWorlds();
  ASSERT_EQ(KeptLines("world.kept-1.2dt"), 1);
  EXPECT_EQ(GameMessageWindow::GetInstance().GetLines().back().color, Color(1, 1, 0, 1));
  g_editor.AnnounceKeptWorlds();
  EXPECT_EQ(KeptLines("world.kept-1.2dt"), 1) << "named twice";

  // Its editor visit writes slot 0 and more; its clean exit deletes the ring.
  Edit(5);
  ASSERT_GT(UndoFileCount(), 0);
  EXPECT_TRUE(Quit(true).empty());
  EXPECT_EQ(UndoFileCount(), 0);
  EXPECT_EQ(ReadBytes("world.kept-1.2dt"), kept) << "a later session changed the kept world";

  // A later start after the user removed it says nothing.
  fs::remove("world.kept-1.2dt");
  StartSession();
  GameMessageWindow::GetInstance().Clear();
  g_editor.AnnounceKeptWorlds();
  EXPECT_TRUE(GameMessageWindow::GetInstance().GetLines().empty());
}

TEST_F(KeptWorldTest, AReadOnlyWorldFileRefusesTheAutoSaveAndTheEditsStay) {
  ASSERT_TRUE(world->SaveFile("world.2dt"));
  const std::vector<uint8_t> file = ReadBytes("world.2dt");
  MakeReadOnly("world.2dt");
  Edit(6);
  world.messages.errors.clear();
  LeaveEditor();
  EXPECT_TRUE(world.messages.AnyErrorContains(
      "Could not write terrain file \"world.2dt\": it is read-only.  Nothing was saved."));
  EXPECT_EQ(ReadBytes("world.2dt"), file) << "the auto-save replaced a read-only file";
  EXPECT_EQ(Tile(1, 1).set1, 6) << "the reset reloaded the file over the edits";
  EXPECT_FALSE(g_editor.MayReloadWorld());
  // The exit's save is refused too: the edits are kept beside the file.
  const std::string err = Quit(false);
  EXPECT_EQ(ReadBytes("world.2dt"), file);
  EXPECT_NE(err.find("the edits are kept in \"world.kept-1.2dt\""), std::string::npos) << err;
  EXPECT_EQ(ReadBytes("world.kept-1.2dt"), world->Encode());
}

// Records the lines the message window draws.
class LineFont : public TextFont {
 public:
  bool MeasureText(std::string_view text, int& width, int& height) override {
    width = static_cast<int>(text.size()) * 10;
    height = TextHelper::kLineHeight;
    return true;
  }
  bool DrawText(std::string_view text, int, int, uint32_t) override {
    drawn.emplace_back(text);
    return true;
  }
  std::vector<std::string> drawn;
};

// The yellow line is named at every start until it was on screen: a window
// too low for the message panel's lines (below about 575 pixels), one
// narrower than the panel (which then starts left of the window, and so do
// its lines) or a panel still sliding in does not count.
TEST_F(KeptWorldTest, TheKeptWorldIsNamedAtEveryStartUntilItsLineWasOnScreen) {
  saved.SaveAll(g_screenWidth, g_screenHeight, g_textHelper);
  LineFont font;
  TextHelper text(&font);
  g_textHelper = &text;
  g_terrainFilename = "no/such/world.2dt";
  Edit(6);
  LeaveEditor();
  ASSERT_NE(Quit(false).find("kept in \"world.kept-1.2dt\""), std::string::npos);
  GameMessageWindow& window = GameMessageWindow::GetInstance();
  const std::string line = KeptLine("world.kept-1.2dt");
  struct Start {
    const char* name;
    int width, height;
    float openness;
    bool drawn, shown;
  };
  const Start starts[] = {
      {"a window 480 pixels high: the panel draws no lines", 1280, 480, 1.0f, false, false},
      {"a window 320 x 720: the panel and its lines start left of it", 320, 720, 1.0f, true, false},
      {"a window 720 pixels high, the panel sliding in", 1280, 720, 0.5f, true, false},
      {"a window 1280 x 720, the panel open", 1280, 720, 1.0f, true, true},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    StartSession();
    window.Clear();
    g_editor.AnnounceKeptWorlds();
    ASSERT_EQ(KeptLines("world.kept-1.2dt"), 1) << "not named at this start";
    // The session keeps another world before the line shows: named next time.
    if (start.shown) std::ofstream("temp/kept_worlds.txt", std::ios::app) << "later.kept-1.2dt\n";
    g_screenWidth = start.width;
    g_screenHeight = start.height;
    window.openness = start.openness;
    font.drawn.clear();
    window.Render();
    EXPECT_EQ(std::count(font.drawn.begin(), font.drawn.end(), line), start.drawn ? 1 : 0);
    EXPECT_EQ(NoteText(), start.shown ? "later.kept-1.2dt\n" : "world.kept-1.2dt\n");
  }
  std::filesystem::remove("temp/kept_worlds.txt");
  // The start after the one that showed it says nothing.
  StartSession();
  window.Clear();
  g_editor.AnnounceKeptWorlds();
  EXPECT_TRUE(window.GetLines().empty());
  EXPECT_TRUE(fs::exists("world.kept-1.2dt"));
  window.openness = 0.0f;
}

// A world file of the user's inside the undo folder, under one of the
// ring's own names: saved there, or loaded from there. The ring stores its
// slot beside it, the exit's auto-save writes it and the exit's clean-up
// leaves it; every undo step stays reachable.
TEST_F(KeptWorldTest, AWorldFileUnderAnUndoFilesNameIsNeverWrittenByTheRingOrDeleted) {
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "loaded from temp/terrain_7.2dt" : "saved as temp/terrain_7.2dt");
    fs::remove_all("temp");
    StartSession();
    g_terrainFilename = "world.2dt";
    Edit(6);
    if (loaded) {
      ASSERT_TRUE(world->SaveFile("temp/terrain_7.2dt"));
      g_terrainFilename = "temp/terrain_7.2dt";
      ASSERT_TRUE(g_editor.LoadWorld());
    } else {
      g_editor.SaveWorldAs("temp/terrain_7.2dt");
      ASSERT_EQ(g_terrainFilename, "temp/terrain_7.2dt");
    }
    const std::vector<uint8_t> file = ReadBytes("temp/terrain_7.2dt");
    // Ten fills, past slot 7: each a state of its own.
    const std::vector<std::vector<uint8_t>> states = TenFills();
    EXPECT_EQ(ReadBytes("temp/terrain_7.2dt"), file) << "the ring wrote over the world file";
    for (int k = 8; k >= 0; --k) {
      g_editor.Undo();
      EXPECT_EQ(world->Encode(), states[static_cast<std::size_t>(k)]) << "undo to fill " << k;
    }
    for (int k = 1; k < 10; ++k) g_editor.Redo();
    ASSERT_EQ(world->Encode(), states.back());
    EXPECT_TRUE(Quit(true).empty());
    EXPECT_EQ(ReadBytes("temp/terrain_7.2dt"), world->Encode()) << "the exit did not keep the auto-saved world";
    EXPECT_EQ(UndoFileCount(), 1) << "undo files are left (or the world file went)";
  }
}

// A world of the user's under one of the ring's names, saved there with the
// Save prompt or copied there by hand, across sessions: the session that
// saved it, one that never enters the editor, one whose edits reach that
// slot, and the start after a crash. The ring writes over and deletes only
// the files it wrote (its record in "temp/" says which, a crash's included).
TEST_F(KeptWorldTest, AcrossSessionsTheRingWritesAndDeletesOnlyItsOwnFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> worlds;  // the user's files, in "temp/"
    bool saved;                       // with the Save prompt; else copied by hand
  };
  const Case cases[] = {
      {"saved under slot 7's name", {"temp/terrain_7.2dt"}, true},
      {"saved under a spare name, the slot's own name saved too",
       {"temp/terrain_0.2dt", "temp/terrain_0.slot-1.2dt"}, true},
      {"copied by hand under slot 3's name", {"temp/terrain_3.2dt"}, false},
  };
  auto ringFiles = [] {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it("temp", ec), end; !ec && it != end; it.increment(ec)) {
      names.push_back("temp/" + it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("temp");
    // Session 1 makes the user's worlds (each a state of its own).
    StartSession();
    g_terrainFilename = "world.2dt";
    Edit(6);
    std::vector<std::vector<uint8_t>> files;
    for (const std::string& path : c.worlds) {
      Tile(3, 3).set1 = static_cast<uint8_t>(20 + files.size());
      g_editor.dirty = true;
      if (c.saved) {
        g_editor.SaveWorldAs(path);
        ASSERT_EQ(g_terrainFilename, path);
      }
      files.push_back(world->Encode());
    }
    g_editor.SaveWorldAs("world.2dt");
    EXPECT_TRUE(Quit(true).empty());
    if (!c.saved) {
      for (std::size_t i = 0; i < c.worlds.size(); ++i) ::WriteBytes(c.worlds[i], files[i]);
    }
    const auto expectWorlds = [&](const char* when) {
      for (std::size_t i = 0; i < c.worlds.size(); ++i) {
        EXPECT_EQ(ReadBytes(c.worlds[i]), files[i]) << c.worlds[i] << " changed or went " << when;
      }
    };
    expectWorlds("at its own session's exit");
    EXPECT_EQ(ringFiles(), c.worlds) << "the ring left files";

    // Session 2 never enters the editor.
    StartSession();
    EXPECT_TRUE(Quit(false).empty());
    expectWorlds("at the exit of a session that never edited");

    // Session 3 edits past the slot: ten fills, each undoable.
    StartSession();
    Edit(7);
    const std::vector<std::vector<uint8_t>> states = TenFills();
    expectWorlds("under the ring's checkpoints");
    for (int k = 8; k >= 0; --k) {
      g_editor.Undo();
      EXPECT_EQ(world->Encode(), states[static_cast<std::size_t>(k)]) << "undo to fill " << k;
    }
    EXPECT_TRUE(Quit(true).empty());
    expectWorlds("at the exit of a session that edited");
    EXPECT_EQ(ringFiles(), c.worlds) << "the ring left files";

    // Session 4 edits and crashes; the next start's clean exit deletes its
    // files, and only those.
    StartSession();
    Edit(8);
    ASSERT_GT(ringFiles().size(), c.worlds.size() + 1);
    StartSession();
    EXPECT_TRUE(Quit(false).empty());
    expectWorlds("after a crash");
    EXPECT_EQ(ringFiles(), c.worlds) << "the crash's undo files were left";
  }
}

// A disk of a given capacity: a write that would fill it beyond fails.
struct Disk {
  static inline std::uintmax_t capacity = UINTMAX_MAX;
  static std::uintmax_t Used() {
    std::uintmax_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec)) n += it->file_size(ec);
    }
    return n;
  }
  static ssize_t Write(int fd, const void* data, std::size_t n) {
    if (Used() + n > capacity) {
      errno = ENOSPC;
      return -1;
    }
    return platform::RealFileSyscalls().write(fd, data, n);
  }
};

// Saving over a file the ring holds a slot in: the slot moves aside first,
// so undo still loads the state it holds; a later save under another name
// leaves the first file the user's, which the exit keeps.
TEST_F(KeptWorldTest, ASaveOverASlotTheRingHoldsKeepsBothTheSlotAndTheFile) {
  Edit(6);  // slot 0, then the fill in slot 1
  const std::vector<uint8_t> slot1 = world->Encode();
  Tile(2, 2).set1 = 4;
  g_editor.dirty = true;
  g_editor.SaveWorldAs("temp/terrain_1.2dt");
  const std::vector<uint8_t> saved = world->Encode();
  ASSERT_EQ(ReadBytes("temp/terrain_1.2dt"), saved);
  g_editor.Undo();
  EXPECT_EQ(world->Encode(), slot1) << "undo loaded the saved world in place of the slot's state";
  g_editor.Redo();
  EXPECT_EQ(world->Encode(), saved);
  g_editor.SaveWorldAs("world.2dt");
  // Loading a slot's file as a world: the slot keeps a copy of its own.
  const int slot = g_editor.undoCurrent - 1;
  g_terrainFilename = GameEditor::UndoSlotPath(slot);
  ASSERT_TRUE(g_editor.LoadWorld());
  world.messages.errors.clear();
  g_editor.Undo();
  EXPECT_TRUE(world.messages.errors.empty()) << world.messages.errors.front();
  EXPECT_EQ(g_editor.undoCurrent, slot + 1) << "undo did not load the slot";
  g_terrainFilename = "world.2dt";
  EXPECT_TRUE(Quit(true).empty());
  EXPECT_EQ(ReadBytes("temp/terrain_1.2dt"), saved) << "the exit deleted or changed the file saved first";
  EXPECT_TRUE(fs::exists(GameEditor::UndoSlotPath(slot))) << "the exit deleted the file loaded";
  EXPECT_EQ(UndoFileCount(), 2);
}

// A full disk: the first edit's checkpoint is the last the ring could
// write, the later edits are only in memory, the exit's save is refused.
// Moving the newest slot out of the ring and deleting the older slots frees
// room: the exit then writes the world as it is in its place.
TEST_F(KeptWorldTest, OnAFullDiskTheExitKeepsTheWorldAsItIsOnceTheRingFreesRoom) {
  platform::FileSyscalls calls = platform::RealFileSyscalls();
  calls.write = &Disk::Write;
  GameTerrain::SetSaveSyscalls(&calls);
  Edit(6);  // slot 0, then the fill in slot 1
  Disk::capacity = Disk::Used() + 100;  // less than a world file
  g_editor.currentTileSet = 5;
  g_editor.Update(F().At(Vector2(25, 25)).Press({EditorAction_FillOrPlace}));
  ASSERT_TRUE(g_editor.presentUnstored);
  Tile(2, 2).set1 = 4;
  g_editor.dirty = true;
  const std::string err = Quit(true);
  EXPECT_NE(err.find("The world was not saved to \"world.2dt\"; the edits are kept in \"world.kept-1.2dt\"."),
            std::string::npos)
      << err;
  EXPECT_EQ(ReadBytes("world.kept-1.2dt"), world->Encode()) << "the kept world is not the world as it is";
  EXPECT_EQ(UndoFileCount(), 0);
  EXPECT_EQ(NoteText(), "world.kept-1.2dt\n");
  GameTerrain::SetSaveSyscalls(nullptr);
  Disk::capacity = UINTMAX_MAX;
}

// A disk with no free block at the exit, as a file system of a few pages
// gives it (the test runs itself again in a private mount namespace, its
// temporary folder on a 1 MB tmpfs): the auto-save and the ring fail, the
// newest slot is kept, and the note for the next start is written once the
// ring's files have freed room. A normal start then names the kept world.
TEST_F(KeptWorldTest, OnADiskWithNoFreeBlockTheNextStartStillNamesTheKeptWorld) {
  constexpr const char* kInside = "VORLASSA_TEST_ON_A_FULL_DISK";
  if (!std::getenv(kInside)) {
    std::string disk = (fs::temp_directory_path() / "vorlassa_full_disk_XXXXXX").string();
    ASSERT_NE(mkdtemp(disk.data()), nullptr);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string inner = "mount -t tmpfs -o size=1m none \"$1\" || exit 77; TMPDIR=\"$1\" " +
                              std::string(kInside) + "=1 exec \"$0\" --gtest_filter=" +
                              testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                              testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string log = disk + ".log";
    const int status = e2e::RunShell("unshare -rm true >/dev/null 2>&1 || exit 77; unshare -rm sh -c " +
                                     e2e::Quote(inner) + " " + e2e::Quote(self) + " " + e2e::Quote(disk) + " >" +
                                     e2e::Quote(log) + " 2>&1");
    const std::string output = e2e::ReadFile(log);
    fs::remove(log);
    fs::remove(disk);
    if (status == 77) GTEST_SKIP() << "no private mount namespace for a small file system here";
    EXPECT_EQ(status, 0) << output;
    return;
  }
  Edit(6);  // slots 0 and 1
  // Every block taken.
  {
    const int fd = ::open("filler", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    ::close(fd);
  }
  const std::string err = Quit(true);
  EXPECT_NE(err.find("kept in \"world.kept-1.2dt\""), std::string::npos) << err;
  EXPECT_EQ(DecodeWorld(ReadBytes("world.kept-1.2dt"), world->GetDims()).status, WorldDecodeStatus::Clean);
  EXPECT_EQ(NoteText(), "world.kept-1.2dt\n") << "the note for the next start is lost";
  EXPECT_EQ(UndoFileCount(), 0);
  // The next start, on the same full disk.
  StartSession();
  GameMessageWindow::GetInstance().Clear();
  g_editor.AnnounceKeptWorlds();
  EXPECT_EQ(KeptLines("world.kept-1.2dt"), 1) << "the next start does not name the kept world";
}

// The move that keeps a world never replaces a file of that name, even one
// racing in after the name was found free.
TEST_F(KeptWorldTest, TheMoveNeverReplacesAFile) {
  ::WriteBytes("slot.2dt", std::vector<uint8_t>{11, 1});
  ::WriteBytes("taken.2dt", std::vector<uint8_t>{11, 2});
  std::string why;
  EXPECT_FALSE(platform::RenameWithoutReplacing("slot.2dt", "taken.2dt", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(ReadBytes("slot.2dt"), (std::vector<uint8_t>{11, 1}));
  EXPECT_EQ(ReadBytes("taken.2dt"), (std::vector<uint8_t>{11, 2}));
  EXPECT_TRUE(platform::RenameWithoutReplacing("slot.2dt", "free.2dt"));
  EXPECT_FALSE(fs::exists("slot.2dt"));
  EXPECT_EQ(ReadBytes("free.2dt"), (std::vector<uint8_t>{11, 1}));
}

}  // namespace
