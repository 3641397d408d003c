// Editor rules a user meets: the file prompt forgets a pending replace when
// it is opened again and closes only on Return or Escape; deleting the
// selection drops a floating block with the records and marks the world
// changed, so a checkpoint that failed is taken again.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/file_prompt.h"
#include "editor/game_editor_gui.h"
#include "tests/editor/editor_fixture.h"
#include "tests/ui/ui_fakes.h"

namespace fs = std::filesystem;

namespace {

platform::WindowMessage KeyMessage(uint32_t msg, int vk, char32_t ch = 0) {
  platform::WindowMessage m;
  m.msg = msg;
  m.vk = vk;
  m.ch = ch;
  return m;
}

// A missing or unreadable file gives 0, so an expected size of 1 also proves that the file is
// still there.
std::size_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::size_t>(n);
}

// Adds the real dialog and its file prompt to the editor fixture, on fake resources and a 1280 x
// 720 screen, so the tests can send it window messages and read back the prompt's state.
class EditorRulesTest : public EditorTest {
 public:
  EditorRulesTest() {
    saved.SaveAll(g_screenWidth, g_screenHeight);
    g_screenWidth = 1280;
    g_screenHeight = 720;
    gui.editor = &editor;
    gui.Init();
  }
  // The members gui and res are destroyed before the base destructor calls editor.Destroy(), so
  // the editor must let go of its dialog here. ClearFocus() is static: focus is not tied to one
  // dialog object and has to be dropped while the controls still exist.
  ~EditorRulesTest() override {
    ui::Dialog::ClearFocus();
    editor.SetDialog(nullptr);
  }
  // The result tells whether the dialog consumed the key, not whether the prompt accepted the
  // name; a Return that only raises a question gives true as well.
  bool Return() { return gui.MsgProc(KeyMessage(platform::WM_KEYDOWN, platform::VK_RETURN)); }
  // A failed ASSERT in here leaves only this helper, not the test that called it.
  void OpenSaveAs(const std::string& name) {
    gui.ShowSaveFileDialog();
    ASSERT_TRUE(gui.IsModal());
    gui.PromptNameBox()->SetValue(name);
  }
  // Sends a full click, down then up, at the control's centre. The rectangle is relative to the
  // dialog and its position is not added, so this relies on the prompt dialog lying at (0, 0).
  void ClickPrompt(int id) {
    const ui::Rect r = gui.promptDialog.GetControl(id)->GetRect();
    for (uint32_t msg : {platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP}) {
      platform::WindowMessage m;
      m.msg = msg;
      m.x = r.x + r.w / 2;
      m.y = r.y + r.h / 2;
      gui.MsgProc(m);
    }
  }
  std::string PromptLine() { return gui.promptDialog.GetControl(kPromptMessage)->GetText(); }

  // Declared before gui, which takes its address: it is built first and destroyed last.
  uitest::FakeResources res;
  GameEditorGui gui{&res};
};

TEST_F(EditorRulesTest, AReopenedPromptForgetsAPendingReplace) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture and get the fixture as an
    // argument instead.
    void (*close)(EditorRulesTest&);
  };
  const Case cases[] = {
      {"closed with Escape",
       [](EditorRulesTest& t) { t.gui.MsgProc(KeyMessage(platform::WM_KEYDOWN, platform::VK_ESCAPE)); }},
      {"closed with Cancel", [](EditorRulesTest& t) { t.ClickPrompt(kPromptCancel); }},
      {"closed by leaving the editor", [](EditorRulesTest& t) { t.gui.ClearFocus(); }},
  };
  g_terrainFilename = "terrain.2dt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One byte marks the untouched file: size 1 means not replaced, more than 1 means a world was
    // written. It is written anew for each case because the case before ended by replacing it.
    std::ofstream("old.2dt", std::ios::binary) << '\x0B';
    OpenSaveAs("old.2dt");
    EXPECT_TRUE(Return());
    ASSERT_TRUE(gui.IsModal());
    EXPECT_EQ(PromptLine(), "\"old.2dt\" exists. Press Return again to replace it.");
    c.close(*this);
    ASSERT_FALSE(gui.IsModal());

    // One Return on the reopened prompt asks again and replaces nothing.
    OpenSaveAs("old.2dt");
    EXPECT_EQ(PromptLine(), "");
    EXPECT_TRUE(Return());
    EXPECT_TRUE(gui.IsModal()) << "one Return on a reopened prompt replaced the file";
    EXPECT_EQ(FileSize("old.2dt"), 1u);
    EXPECT_EQ(g_terrainFilename, "terrain.2dt");
    EXPECT_EQ(PromptLine(), "\"old.2dt\" exists. Press Return again to replace it.");
    // The second replaces it.
    EXPECT_TRUE(Return());
    EXPECT_FALSE(gui.IsModal());
    EXPECT_GT(FileSize("old.2dt"), 1u);
    // Puts the name back so that the next case's check for an unchanged name starts from the same
    // value.
    g_terrainFilename = "terrain.2dt";
  }
}

TEST_F(EditorRulesTest, AnotherNameSubmittedInBetweenForgetsAPendingReplace) {
  struct Case {
    const char* name;
    std::string between;
    const char* line;
  };
  // Each name is refused with its own line and leaves the prompt open. Two blanks count as an
  // empty name.
  const Case cases[] = {
      {"an empty name", "  ", "Type a file name."},
      {"a folder", "folder", "\"folder\" is a folder."},
      {"a file that is not a world file", "notes.txt", "Not saving over \"notes.txt\": it is not a terrain file."},
  };
  fs::create_directory("folder");
  std::ofstream("notes.txt") << "hello";
  g_terrainFilename = "terrain.2dt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream("old.2dt", std::ios::binary) << '\x0B';
    OpenSaveAs("old.2dt");
    // This Return raises the replace question for old.2dt; the refused name below must cancel it,
    // so that the last Return asks again instead of saving.
    Return();
    gui.PromptNameBox()->SetValue(c.between);
    Return();
    EXPECT_EQ(PromptLine(), c.line);
    gui.PromptNameBox()->SetValue("old.2dt");
    Return();
    EXPECT_TRUE(gui.IsModal()) << "one Return after another name replaced the file";
    EXPECT_EQ(FileSize("old.2dt"), 1u);
    gui.CancelPrompt();
  }
}

TEST_F(EditorRulesTest, ThePromptListsTheWorldFilesByName) {
  // Created out of order; short names, other endings and folders are not listed.
  for (const char* name : {"zeta.2dt", "ab", "Beta.2DT", "x.2dtx", "2dt", "alpha.2dt", "m.2dt"}) {
    std::ofstream(name) << '\x0B';
  }
  fs::create_directory("folder.2dt");
  gui.ShowLoadFileDialog();
  // "Beta.2DT" shows two rules at once: the ending matches in either case, while the sort puts
  // capitals before small letters ('B' is 66, 'a' is 97).
  EXPECT_EQ(gui.Prompt().files, (std::vector<std::string>{"Beta.2DT", "alpha.2dt", "m.2dt", "zeta.2dt"}));
  gui.CancelPrompt();
}

TEST_F(EditorRulesTest, OnlyReturnAndEscapeCloseThePrompt) {
  using namespace platform;
  struct Case {
    const char* name;
    std::vector<WindowMessage> messages;
  };
  const Case cases[] = {
      {"a letter", {KeyMessage(WM_KEYDOWN, 'Q'), KeyMessage(WM_CHAR, 0, U'q'), KeyMessage(WM_KEYUP, 'Q')}},
      {"Space", {KeyMessage(WM_KEYDOWN, VK_SPACE), KeyMessage(WM_CHAR, 0, U' ')}},
      {"Tab", {KeyMessage(WM_KEYDOWN, VK_TAB), KeyMessage(WM_CHAR, 0, U'\t')}},
      {"Backspace", {KeyMessage(WM_KEYDOWN, VK_BACK), KeyMessage(WM_CHAR, 0, 8)}},
      {"Delete", {KeyMessage(WM_KEYDOWN, VK_DELETE)}},
      {"Insert", {KeyMessage(WM_KEYDOWN, VK_INSERT)}},
      {"F4, the editor's key", {KeyMessage(WM_KEYDOWN, VK_F4), KeyMessage(WM_KEYUP, VK_F4)}},
      {"Return and Escape let go", {KeyMessage(WM_KEYUP, VK_RETURN), KeyMessage(WM_KEYUP, VK_ESCAPE)}},
      {"an auto-repeated Return", {[] {
         // KeyMessage() has no argument for the repeat flag, so a lambda called on the spot builds
         // this message.
         WindowMessage m = KeyMessage(WM_KEYDOWN, VK_RETURN);
         m.repeat = true;
         return m;
       }()}},
  };
  g_terrainFilename = "terrain.2dt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No file has this name, so a single accepted Return would save at once without a question.
    // That is what gives the checks after the loop their force. Setting the name per case also
    // undoes what the keys typed into the box.
    OpenSaveAs("mine.2dt");
    for (const WindowMessage& m : c.messages) {
      EXPECT_TRUE(gui.MsgProc(m)) << "a key of the open prompt reached the editor";
    }
    EXPECT_TRUE(gui.IsModal());
    gui.CancelPrompt();
  }
  EXPECT_FALSE(fs::exists("mine.2dt"));
  EXPECT_EQ(g_terrainFilename, "terrain.2dt");
}

TEST_F(EditorRulesTest, DeletingTheSelectionDropsTheFloatingBlockAndMarksTheWorldChanged) {
  struct Case {
    const char* name;
    bool tileMode;
    bool records;  // a record on tile (1, 1)
    bool block;    // tile (1, 1) lifted by a rectangle (with the record), else the record clicked
  };
  const Case cases[] = {
      {"tile mode, a record and a block", true, true, true},
      {"tile mode, a block alone", true, false, true},
      {"stub mode, a record and a block", false, true, true},
      {"stub mode, a block alone", false, false, true},
      {"stub mode, a record alone", false, true, false},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.SetLayer(c.tileMode ? 0 : 2);
    Tile(1, 1).set1 = 6;
    // On the snap grid: selecting it changes nothing.
    if (c.records) AddStub(TileCentre(1, 1), 1, Vector2(2.5f, 2.5f));
    editor.dirty = true;
    // Stores the tile with set 6 and the record, if any, as the state that the undo at the end of
    // the case must bring back.
    editor.SaveUndoCheckpoint(true);
    if (c.block) {
      // A right drag over tile (1, 1) lifts it (and selects the record).
      Step(F().At(Vector2(-29, -29)).Press({EditorAction_Right}));
      Step(F().At(Vector2(-21, -21), Vector2(8, 8)).Release({EditorAction_Right}));
    } else {
      // Pressed and released within one step, so the click selects the record without starting a
      // drag.
      Step(F().At(TileCentre(1, 1)).Click({EditorAction_Left}));
    }
    ASSERT_EQ(editor.floatingBlock.Exists(), c.block);
    ASSERT_EQ(editor.selection.size(), c.records ? 1u : 0u);
    // Read after the selecting gesture, so that a slot taken by that gesture is not counted as the
    // deletion's.
    const int slot = editor.undoCurrent;

    // The ring cannot be written while X deletes.
    fs::rename("temp", "temp.kept");
    // A plain file in the folder's place makes every write below "temp/" fail. The folder is
    // renamed rather than deleted because the undo below needs its slots.
    std::ofstream("temp") << "not a folder";
    Step(F().At(Vector2(-25, -25)).Press({EditorAction_EraseOrDelete}));
    EXPECT_FALSE(editor.HasSelection());
    // Lifting the block emptied the tile, so it stays 0 when the block is dropped; without a block
    // the tile was never touched and keeps 6.
    EXPECT_EQ(Tile(1, 1).set1, c.block ? 0 : 6) << "the dropped block was written back";
    EXPECT_EQ(StubCount(), 0);
    EXPECT_TRUE(editor.dirty) << "the deletion did not mark the world changed";
    // A checkpoint that could not be written must not advance the ring.
    EXPECT_EQ(editor.undoCurrent, slot);

    // With the ring back, the next gesture's checkpoint stores the deletion,
    // and one undo brings the tile and the record back.
    fs::remove("temp");
    // The plain file has to be removed first, since a folder cannot be renamed onto an existing
    // file.
    fs::rename("temp.kept", "temp");
    // Nothing is selected or painted here; the release alone makes the editor take the checkpoint
    // that is still due, because the world is still marked changed.
    Step(F().At(Vector2(-25, -25)).Release({EditorAction_Left}));
    EXPECT_EQ(editor.undoCurrent, slot + 1);
    Step(F().At(Vector2(-25, -25)).Hold({EditorAction_Ctrl}).Press({EditorAction_Undo}));
    EXPECT_EQ(Tile(1, 1).set1, 6);
    EXPECT_EQ(StubCount(), c.records ? 1 : 0);
    // Gone for the next case.
    Tile(1, 1) = GameTerrainTile{};
    // Clears all 2 x 2 patches, since StubCount() sums over the whole terrain and a leftover
    // record would spoil the next case.
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row) T().GetPatch(col, row)->stubs.clear();
  }
}

}  // namespace
