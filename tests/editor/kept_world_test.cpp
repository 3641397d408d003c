// The world kept after a refused auto-save: the exit moves the newest undo
// slot out of the ring to a name of its own (beside the world file, else in
// the working folder), names it on stderr and notes it for the next start,
// which says once where it is; no later session, editor visit or clean exit
// overwrites or deletes it. A read-only world file refuses the auto-save
// like any refused save, the edits kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/game_editor.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_message_window.h"
#include "platform/file_io.h"
#include "tests/editor/editor_fixture.h"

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
    n += it->path().filename().string().starts_with("terrain_");
  }
  return n;
}

// The lines of the message window that name the path as kept.
int KeptLines(const std::string& path) {
  int n = 0;
  for (const LogLine& line : GameMessageWindow::GetInstance().GetLines()) {
    n += line.text == "Edits an earlier session could not save are kept in \"" + path + "\".";
  }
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("maps");
    fs::remove_all("temp");
    fs::remove("world.kept-1.2dt");
    StartSession();
    g_terrainFilename = c.worldFile;
    if (c.worldFileReadOnly) {
      fs::create_directory("maps");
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
