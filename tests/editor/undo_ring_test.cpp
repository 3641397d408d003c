// The undo ring: sequences of checkpoints, undos and redos over the ring's
// indices (A, N, C), the slot files and the world they load (a marker tile
// value per state); failed writes; a crash between writes; deleting the files.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/core/console_variable.h"
#include "engine/core/game_message_window.h"
#include "platform/file_io.h"
#include "tests/editor/editor_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Ring {
  int a, n, c;
};

class UndoRingTest : public EditorTest {
 protected:
  int Marker() { return Tile(0, 0).set1; }
  // The world becomes state m (a marker tile) and is checkpointed.
  void Edit(int m) {
    Tile(0, 0).set1 = static_cast<uint8_t>(m);
    editor.dirty = true;
    editor.SaveUndoCheckpoint(false);
  }
  void ExpectRing(const Ring& r) {
    EXPECT_EQ(editor.undoOldest, r.a);
    EXPECT_EQ(editor.undoNewest, r.n);
    EXPECT_EQ(editor.undoCurrent, r.c);
  }
};

TEST_F(UndoRingTest, SequencesOfCheckpointsUndosAndRedos) {
  // Each op: 'e' edit to the marker and checkpoint, 'u' undo, 'r' redo;
  // then the ring and the marker of the world.
  struct Op {
    char op;
    int marker;  // for 'e'
    Ring ring;
    int world;
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
  };
  const std::vector<Case> cases = {
      {"one state: undo reloads it and stays",
       {{'e', 1, {0, 1, 1}, 1}, {'u', 0, {0, 1, 1}, 1}, {'u', 0, {0, 1, 1}, 1}}},
      {"two edits: undo loads the state before, redo the newest, a second redo nothing",
       {{'e', 1, {0, 1, 1}, 1},
        {'e', 2, {0, 2, 2}, 2},
        {'e', 3, {0, 3, 3}, 3},
        {'u', 0, {0, 3, 2}, 2},
        {'r', 0, {0, 3, 3}, 3},
        {'r', 0, {0, 3, 3}, 3}}},
      {"a checkpoint after an undo cuts the redo states off",
       {{'e', 1, {0, 1, 1}, 1},
        {'e', 2, {0, 2, 2}, 2},
        {'e', 3, {0, 3, 3}, 3},
        {'u', 0, {0, 3, 2}, 2},
        {'e', 9, {0, 3, 3}, 9},
        {'r', 0, {0, 3, 3}, 9},
        {'u', 0, {0, 3, 2}, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.undoOldest = editor.undoNewest = editor.undoCurrent = 0;
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      SCOPED_TRACE(i);
      const Op& op = c.ops[i];
      if (op.op == 'e') Edit(op.marker);
      if (op.op == 'u') editor.Undo();
      if (op.op == 'r') editor.Redo();
      ExpectRing(op.ring);
      EXPECT_EQ(Marker(), op.world);
      EXPECT_FALSE(editor.dirty);
    }
  }
}

TEST_F(UndoRingTest, TheFirstStepWritesSlotZeroAndALaterVisitNothing) {
  Start();
  ExpectRing({0, 1, 1});
  EXPECT_TRUE(SlotExists(0));
  fs::remove(GameEditor::UndoSlotPath(0));
  // Leaving the editor and coming back keeps the ring: no new checkpoint.
  editor.CancelRectangleSelection();
  editor.CommitSelection();
  Start();
  ExpectRing({0, 1, 1});
  EXPECT_FALSE(SlotExists(0));
}

TEST_F(UndoRingTest, TheRingWrapsAndUndoStopsAtTheOldestSlot) {
  // Checkpoint i holds marker i % 200 + 1 in slot i % 100.
  for (int i = 0; i < 100; ++i) Edit(i % 200 + 1);
  ExpectRing({1, 0, 0});
  Edit(101);
  ExpectRing({2, 1, 1});
  // 120 undos walk down to A (slot 2, checkpoint 2) and stay there.
  for (int i = 0; i < 120; ++i) editor.Undo();
  ExpectRing({2, 1, 3});
  EXPECT_EQ(Marker(), 3);
  // Redos walk back to the newest state.
  for (int i = 0; i < 120; ++i) editor.Redo();
  ExpectRing({2, 1, 1});
  EXPECT_EQ(Marker(), 101);
}

TEST_F(UndoRingTest, AFloatingBlockSuppressesCheckpointsAndUndoRestoresItsTiles) {
  Tile(1, 1).set1 = 7;
  Edit(1);
  Edit(2);
  ExpectRing({0, 2, 2});
  // Lift tiles (1, 1)..(2, 2): they leave the terrain.
  GameRect rect{-25, -25, -15, -15};
  editor.CopyTilesToFloatingBlock(rect, true);
  ASSERT_TRUE(editor.floatingBlock.Exists());
  EXPECT_EQ(Tile(1, 1).set1, 0);
  editor.dirty = true;
  for (bool onlyIfChanged : {false, true}) {
    editor.SaveUndoCheckpoint(onlyIfChanged);
    ExpectRing({0, 2, 2});
    EXPECT_TRUE(editor.dirty);
  }
  EXPECT_FALSE(SlotExists(2));
  // Undo with a block loads slot C - 1: the world before the lift.
  editor.floatingBlock.position += Vector2(20, 0);
  editor.Undo();
  EXPECT_FALSE(editor.floatingBlock.Exists());
  ExpectRing({0, 2, 2});
  EXPECT_EQ(Tile(1, 1).set1, 7);
  EXPECT_EQ(Tile(3, 1).set1, 0);
  EXPECT_EQ(Marker(), 2);
  EXPECT_FALSE(editor.dirty);
}

TEST_F(UndoRingTest, UndoWhileTypingTakesTheFocusCheckpointFirst) {
  Edit(1);
  Tile(0, 0).set1 = 2;  // typed, not yet checkpointed
  editor.dirty = true;
  dialog.focused = true;
  editor.Undo();
  EXPECT_EQ(dialog.focusDrops, 1);
  // The focus checkpoint wrote slot 1 (marker 2); the undo loaded slot 0.
  ExpectRing({0, 2, 1});
  EXPECT_EQ(Marker(), 1);
  editor.Redo();
  EXPECT_EQ(Marker(), 2);
}

TEST_F(UndoRingTest, ReleasesAndSavesWriteSlotsOnlyWhenTheyShould) {
  Start();
  ExpectRing({0, 1, 1});
  // A press, a drag over empty world that changes nothing, a release.
  Step(F().At(Vector2(1000, 1000)).Press({EditorAction_Right}));
  Step(F().At(Vector2(1001, 1000), Vector2(1, 0)).Hold({EditorAction_Right}));
  Step(F().At(Vector2(1001, 1000)).Release({EditorAction_Right}));
  ExpectRing({0, 1, 1});
  EXPECT_FALSE(SlotExists(1));
  // Ctrl+S twice: two slots with the same world.
  g_terrainFilename = "saved.2dt";
  for (int i = 0; i < 2; ++i) {
    Step(F().At(Vector2(1000, 1000)).Hold({EditorAction_Ctrl}).Press({EditorAction_Save}));
  }
  ExpectRing({0, 3, 3});
  EXPECT_EQ(ReadBytes(GameEditor::UndoSlotPath(1)), ReadBytes(GameEditor::UndoSlotPath(2)));
  EXPECT_EQ(ReadBytes("saved.2dt"), ReadBytes(GameEditor::UndoSlotPath(2)));
  const auto& lines = GameMessageWindow::GetInstance().GetLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2].text, "Saved world file...");
  EXPECT_EQ(lines.back().text, "saved.2dt");
  EXPECT_EQ(lines.back().color.g, 1.0f);
  EXPECT_EQ(lines.back().color.r, 0.0f);
}

// ---- failures ----

struct FaultyCalls {
  static inline int mode = 0;  // 1 ENOSPC after 50 bytes, 2 rename fails, 3 rename fails and unlink does nothing
  static inline std::size_t written = 0;
  static ssize_t Write(int fd, const void* d, std::size_t n) {
    if (mode == 1) {
      if (written >= 50) {
        errno = ENOSPC;
        return -1;
      }
      n = std::min<std::size_t>(n, 50 - written);
    }
    const ssize_t r = platform::RealFileSyscalls().write(fd, d, n);
    if (r > 0) written += static_cast<std::size_t>(r);
    return r;
  }
  // Only the world files' renames: the ring's record of its names is written.
  static int Rename(const char* a, const char* b) {
    if (mode >= 2 && std::string_view(b).ends_with(".2dt")) {
      errno = EIO;
      return -1;
    }
    return platform::RealFileSyscalls().rename(a, b);
  }
  static int Unlink(const char* path) { return mode == 3 ? 0 : platform::RealFileSyscalls().unlink(path); }
};

TEST_F(UndoRingTest, FailedWritesLeaveTheRingAndEveryOlderSlotAsTheyWere) {
  platform::FileSyscalls calls = platform::RealFileSyscalls();
  calls.write = &FaultyCalls::Write;
  calls.rename = &FaultyCalls::Rename;
  calls.unlink = &FaultyCalls::Unlink;
  struct Case {
    const char* name;
    int mode;          // syscall fault
    bool tempIsAFile;  // "temp" is a regular file
  };
  for (const Case& c : {Case{"no space after some bytes", 1, false}, Case{"rename fails", 2, false},
                        Case{"\"temp\" is a regular file", 0, true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all("temp");
    editor.undoOldest = editor.undoNewest = editor.undoCurrent = 0;
    GameTerrain::SetSaveSyscalls(&calls);
    FaultyCalls::mode = 0;
    Edit(1);
    Edit(2);
    const std::vector<uint8_t> slot0 = ReadBytes(GameEditor::UndoSlotPath(0));
    const std::vector<uint8_t> slot1 = ReadBytes(GameEditor::UndoSlotPath(1));
    if (c.tempIsAFile) {
      fs::rename("temp", "temp.kept");
      std::ofstream("temp") << "not a folder";
    }
    FaultyCalls::mode = c.mode;
    world.messages.errors.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
      FaultyCalls::written = 0;
      Tile(0, 0).set1 = 3;
      editor.dirty = true;
      editor.SaveUndoCheckpoint(true);
      ExpectRing({0, 2, 2});
      EXPECT_TRUE(editor.dirty);
      EXPECT_EQ(Marker(), 3);
    }
    EXPECT_EQ(world.messages.errors.size(), 2u);
    if (c.tempIsAFile) {
      fs::remove("temp");
      fs::rename("temp.kept", "temp");
    }
    EXPECT_EQ(ReadBytes(GameEditor::UndoSlotPath(0)), slot0);
    EXPECT_EQ(ReadBytes(GameEditor::UndoSlotPath(1)), slot1);
    EXPECT_FALSE(SlotExists(2));
    // The fault cleared, the next checkpoint writes slot 2 and advances.
    FaultyCalls::mode = 0;
    editor.SaveUndoCheckpoint(true);
    ExpectRing({0, 3, 3});
    EXPECT_FALSE(editor.dirty);
    editor.Undo();
    EXPECT_EQ(Marker(), 2);
  }
}

TEST_F(UndoRingTest, AFailedCheckpointNeverMakesOneUndoTakeTwoEdits) {
  platform::FileSyscalls calls = platform::RealFileSyscalls();
  calls.write = &FaultyCalls::Write;
  struct Case {
    const char* name;
    bool fullAtUndo;  // the disk is still full when Ctrl+Z comes
  };
  for (const Case& c : {Case{"space again at the undo: the present is stored first, so redo brings it back", false},
                        Case{"still full at the undo: a red line, and undo takes the second fill only", true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all("temp");
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) Tile(x, y) = GameTerrainTile{};
    editor.undoOldest = editor.undoNewest = editor.undoCurrent = 0;
    editor.ringStarted = false;
    GameTerrain::SetSaveSyscalls(&calls);
    FaultyCalls::mode = 0;
    Start();
    // Fill 1 fills patch (0, 0) with set 5 and is stored in slot 1.
    editor.currentTileSet = 5;
    Step(F().At(TileCentre(1, 1)).Press({EditorAction_FillOrPlace}));
    ExpectRing({0, 2, 2});
    // Fill 2 fills patch (1, 1) with set 6; its checkpoint finds the disk full.
    FaultyCalls::mode = 1;
    FaultyCalls::written = 0;
    world.messages.errors.clear();
    editor.currentTileSet = 6;
    Step(F().At(TileCentre(5, 5)).Press({EditorAction_FillOrPlace}));
    ASSERT_EQ(Tile(5, 5).set1, 6);
    ExpectRing({0, 2, 2});
    EXPECT_EQ(world.messages.errors.size(), 1u);
    // The world is marked changed, so the next gesture's checkpoint tries again.
    EXPECT_TRUE(editor.dirty);
    if (!c.fullAtUndo) FaultyCalls::mode = 0;
    world.messages.errors.clear();
    Step(F().At(Vector2(1000, 1000)).Hold({EditorAction_Ctrl}).Press({EditorAction_Undo}));
    EXPECT_EQ(Tile(1, 1).set1, 5) << "the undo took fill 1 too";
    EXPECT_TRUE(Tile(5, 5).IsEmpty());
    EXPECT_EQ(world.messages.AnyErrorContains("redo cannot bring it back"), c.fullAtUndo);
    Step(F().At(Vector2(1000, 1000)).Hold({EditorAction_Ctrl}).Release({EditorAction_Undo}));
    Step(F().At(Vector2(1000, 1000)).Hold({EditorAction_Ctrl}).Press({EditorAction_Redo}));
    EXPECT_EQ(Tile(1, 1).set1, 5);
    EXPECT_EQ(Tile(5, 5).set1, c.fullAtUndo ? 0 : 6);
    FaultyCalls::mode = 0;
  }
}

TEST_F(UndoRingTest, ACheckpointThatFailedWithoutAMarkedChangeIsStoredByTheNextUndo) {
  // "replaceTile" changes tiles and takes its own checkpoint without marking
  // the world changed; that checkpoint finds the disk full.
  Tile(3, 3).set1 = 5;
  Edit(1);
  Edit(2);
  platform::FileSyscalls calls = platform::RealFileSyscalls();
  calls.write = &FaultyCalls::Write;
  GameTerrain::SetSaveSyscalls(&calls);
  FaultyCalls::mode = 1;
  FaultyCalls::written = 0;
  ASSERT_TRUE(ConsoleVariableTable::GetInstance().ExecuteLine("replaceTile 5 6"));
  ASSERT_EQ(Tile(3, 3).set1, 6);
  ExpectRing({0, 2, 2});
  FaultyCalls::mode = 0;
  editor.Undo();
  EXPECT_EQ(Tile(3, 3).set1, 5);
  EXPECT_EQ(Marker(), 2);
  editor.Redo();
  EXPECT_EQ(Tile(3, 3).set1, 6);
}

TEST_F(UndoRingTest, AMissingSlotLeavesTheWorldAndTheRing) {
  Edit(1);
  Edit(2);
  Edit(3);
  fs::remove(GameEditor::UndoSlotPath(1));
  world.messages.errors.clear();
  editor.Undo();
  ExpectRing({0, 3, 3});
  EXPECT_EQ(Marker(), 3);
  EXPECT_EQ(world.messages.errors.size(), 1u);
}

TEST_F(UndoRingTest, ACrashBetweenWritesLeavesOldSlotsAndANewRunNeverLoadsThem) {
  platform::FileSyscalls calls = platform::RealFileSyscalls();
  calls.rename = &FaultyCalls::Rename;
  calls.unlink = &FaultyCalls::Unlink;
  GameTerrain::SetSaveSyscalls(&calls);
  FaultyCalls::mode = 0;
  Edit(1);
  Edit(2);
  Edit(3);
  const std::vector<uint8_t> slot0 = ReadBytes(GameEditor::UndoSlotPath(0));
  // The killed process: the rename never happened, the temporary file stays.
  FaultyCalls::mode = 3;
  Edit(4);
  FaultyCalls::mode = 0;
  EXPECT_EQ(ReadBytes(GameEditor::UndoSlotPath(0)), slot0);
  int strays = 0;
  for (const auto& e : fs::directory_iterator("temp")) {
    if (e.path().filename().string().starts_with("terrain_3.2dt.tmp.")) ++strays;
  }
  EXPECT_EQ(strays, 1);

  // A new run: slot 0 is written over, redo stops at N.
  editor.Destroy();
  GameEditor next;
  next.Init();
  next.SetDialog(&dialog);
  dialog.editor = &next;
  Tile(0, 0).set1 = 9;
  next.Update(F().At(Vector2(1000, 1000)));
  EXPECT_EQ(next.undoCurrent, 1);
  EXPECT_EQ(ReadBytes(GameEditor::UndoSlotPath(0)), T().Encode());
  next.Redo();
  next.Redo();
  EXPECT_EQ(Marker(), 9);
  next.Undo();
  EXPECT_EQ(Marker(), 9);
  next.DeleteUndoFiles();
  EXPECT_TRUE(fs::is_empty("temp"));
  next.Destroy();
  dialog.editor = &editor;
  editor.Init();
}

TEST_F(UndoRingTest, DeleteUndoFilesRemovesTheRingsOwnFilesOnly) {
  // Nothing without "temp/".
  editor.DeleteUndoFiles();
  EXPECT_FALSE(fs::exists("temp"));
  fs::create_directory("temp");
  for (int i = 0; i < 120; ++i) std::ofstream("temp/terrain_" + std::to_string(i) + ".2dt") << i;
  // The ring's record (an earlier session's, read at the start): every slot
  // but 5, whose file is a copy of the user's; a spare name with an
  // unfinished write beside it (slot 3's and 8's have one too); names of
  // other forms, which it never acts on; a name that is a folder now.
  std::ofstream("temp/terrain_3.slot-2.2dt") << "spare";
  std::ofstream("temp/terrain_3.slot-2.2dt.tmp.123.0") << "unfinished";
  {
    std::ofstream record("temp/undo_files.txt");
    for (int i = 0; i < 100; ++i) {
      if (i != 5) record << "terrain_" << i << ".2dt\n";
    }
    for (const char* name : {"terrain_3.slot-2.2dt", "terrain_007.2dt", "terrain_100.2dt", "terrain_mine.2dt",
                             "other.2dt", "../target.2dt", "terrain_3.slot-x.2dt", "terrain_3.2dt.tmp.9.0"}) {
      record << name << "\n";
    }
  }
  for (const char* name : {"terrain_007.2dt", "terrain_5.2dtx", "terrain_.2dt", "terrain_3.slot-.2dt",
                           "terrain_mine.2dt", "terrain_mine.kept-1.2dt", "terrain_backup.2dt",
                           "terrain_3.slot-x.2dt", "other.2dt", "terrain_3.2dt.tmp.9.0", "terrain_8.2dt.tmp.1.0"}) {
    std::ofstream(std::string("temp/") + name) << "foreign";
  }
  editor.ReadRingRecord();
  // Slot names that are worlds of the user's: "terrainFilename", and a file saved to.
  g_terrainFilename = "temp/terrain_7.2dt";
  ASSERT_TRUE(editor.NoteUserWorld("temp/../temp/terrain_9.2dt", false));
  // A link goes itself, never its target; a folder stays.
  std::ofstream("target.2dt") << "link target";
  fs::remove("temp/terrain_4.2dt");
  fs::create_symlink(fs::absolute("target.2dt"), "temp/terrain_4.2dt");
  fs::remove("temp/terrain_6.2dt");
  fs::create_directory("temp/terrain_6.2dt");
  std::ofstream("temp/terrain_6.2dt/inside.2dt") << "kept";
  editor.DeleteUndoFiles();
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator("temp")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {
      "terrain_.2dt",       "terrain_3.slot-.2dt", "other.2dt",        "terrain_007.2dt",
      "terrain_3.slot-x.2dt", "terrain_5.2dt",     "terrain_5.2dtx",   "terrain_7.2dt",
      "terrain_9.2dt",      "terrain_backup.2dt",  "terrain_6.2dt",    "terrain_mine.2dt",
      "terrain_mine.kept-1.2dt"};
  for (int i = 100; i < 120; ++i) expected.push_back("terrain_" + std::to_string(i) + ".2dt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected) << "the record is gone with the last of its files";
  EXPECT_TRUE(fs::exists("target.2dt"));
  EXPECT_TRUE(fs::exists("temp/terrain_6.2dt/inside.2dt"));
}

}  // namespace
