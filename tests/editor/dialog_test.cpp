// The editor dialog without a device: layout, per-step texts and colours,
// tooltips, palette picks, the attribute box's focus and text, the hint's
// word under the caret, the edit box, and the file prompt's checks, OK and
// Escape. Fonts measure every code point 10 pixels wide.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>

#include "editor/attribute_hint.h"
#include "editor/edit_box.h"
#include "editor/file_prompt.h"
#include "editor/game_editor_gui.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_message_window.h"
#include "tests/editor/dialog_fixture.h"

namespace fs = std::filesystem;

namespace {

// Width, position and spacing follow from two fixed rules. A button takes an eighth of the screen
// but at most 240 pixels, and is centred in its eighth: at 2560 that is 320 pixels, so Save starts
// at (320 - 240) / 2 = 40 and Help at 7 * 320 + 40 = 2280. Heights hang from the bottom edge: 720
// - 44 = 676, 720 - 190 = 530, and the object name 75 above that.
TEST_F(DialogTest, LayoutFollowsTheBackBuffer) {
  struct Case {
    const char* name;
    int sw, sh;
    int saveX, helpX, width, buttonY, yt, nameY;
  };
  const Case cases[] = {
      {"1280 x 720: eighths of 160 pixels edge to edge", 1280, 720, 0, 1120, 160, 676, 530, 455},
      {"1920 x 1080: 240 pixels, edge to edge", 1920, 1080, 0, 1680, 240, 1036, 890, 815},
      {"2560 x 1440: 240 pixels with gaps", 2560, 1440, 40, 2280, 240, 1396, 1250, 1175},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_screenWidth = c.sw;
    g_screenHeight = c.sh;
    // The fixture ran Init() at 1280 x 720, so the size of each row has to reach the controls
    // through these two calls.
    gui.OnResetDevice();
    gui.Update();
    EXPECT_EQ(C(kEdSave)->GetRect().x, c.saveX);
    EXPECT_EQ(C(kEdHelp)->GetRect().x, c.helpX);
    EXPECT_EQ(C(kEdSave)->GetRect().w, c.width);
    EXPECT_EQ(C(kEdSave)->GetRect().y, c.buttonY);
    EXPECT_EQ(C(kEdTileSetName)->GetRect().y, c.yt);
    EXPECT_EQ(C(kEdObjectName)->GetRect().y, c.nameY);
    // These two follow the right edge at every size: at 1280 the button starts at 1196 and the
    // attribute box is 964 wide.
    EXPECT_EQ(C(kEdStubLayer)->GetRect().x, c.sw - 84);
    EXPECT_EQ(C(kEdAttributeBox)->GetRect().w, c.sw - 316);
  }
}

// No Update() runs here, so the texts are the ones Init() leaves, before the editor's state
// replaces them.
TEST_F(DialogTest, ControlsAreCreatedAsTabled) {
  EXPECT_EQ(C(kEdAtlasUp)->GetText(), "\u25B2");
  EXPECT_EQ(C(kEdAtlasDown)->GetText(), "\u25BC");
  EXPECT_EQ(C(kEdTileSetName)->GetText(), "surface name");
  EXPECT_EQ(C(kEdObjectInfo)->GetFormat(), ui::kFormatClipped);
  EXPECT_EQ(C(kEdLayer1)->GetFont(), 2);
  EXPECT_EQ(C(kEdLayerLabel)->GetFont(), 1);
  EXPECT_NE(gui.FindAttributeBox(), nullptr);
  // Asking for the edit box under another control type gives null, so a caller that casts by type
  // never gets the wrong class.
  EXPECT_EQ(gui.dialog.GetControl(kEdAttributeBox, ui::ControlType::Static), nullptr);
  // Never laid out: nothing to click.
  EXPECT_EQ(C(kEdClear)->GetRect().w, 0);
  EXPECT_EQ(C(kEdFullScreen)->GetRect().w, 0);
}

TEST_F(DialogTest, LayerLabelAndRedButton) {
  struct Case {
    const char* name;
    int layer;  // SetLayer argument
    const char* label;
    int red;
  };
  const Case cases[] = {
      {"tile layer 0 is the foreground, button 2", 0, "Foreground Tiles", kEdLayer0},
      {"tile layer 1 is the background, button 1", 1, "Background Tiles", kEdLayer1},
      {"beyond the layers: the records, button 3", 2, "Object Stubs", kEdStubLayer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.SetLayer(c.layer);
    gui.Update();
    EXPECT_EQ(C(kEdLayerLabel)->GetText(), c.label);
    // All three buttons are checked in each row, so the one that was red in the row before must
    // have gone back to grey.
    for (int id : {kEdLayer1, kEdLayer0, kEdStubLayer}) {
      EXPECT_EQ(C(id)->GetTextColor(), id == c.red ? 0xFFFF0000u : 0x80808080u) << id;
    }
  }
}

TEST_F(DialogTest, TogglesAreBlackWhileOff) {
  // One toggle starts off and the other on, so both colours are seen before any click.
  g_autoSaveTerrain = false;
  g_showGrid = true;
  gui.Update();
  EXPECT_EQ(C(kEdAutoSave)->GetTextColor(), 0xFF000000u);
  EXPECT_EQ(C(kEdGrid)->GetTextColor(), 0xFFFFFFFFu);
  ClickControl(gui.dialog, kEdAutoSave);
  // The click changes the flag; the colour is read only after another Update(), which refreshes
  // texts and colours.
  gui.Update();
  EXPECT_TRUE(g_autoSaveTerrain);
  EXPECT_EQ(C(kEdAutoSave)->GetTextColor(), 0xFFFFFFFFu);
}

TEST_F(DialogTest, RecordTexts) {
  editor.SetLayer(2);
  GameObjectStub& s = AddStub(TileCentre(1, 1), 1);
  // The angle is stored in radians and shown in degrees with two decimals, so pi reads 180.00.
  s.angle = 3.1415927f;
  // Handle 0 stands for a record without an ID and must not be printed as a number.
  s.handle = 0;
  editor.SelectStub(&s);
  gui.Update();
  EXPECT_EQ(C(kEdStubHandle)->GetText(), "ID: n/a");
  EXPECT_EQ(C(kEdStubType)->GetText(), "Type: GameCrate (1)");
  EXPECT_NE(C(kEdStubXForm)->GetText().find(") 180.00"), std::string::npos) << C(kEdStubXForm)->GetText();
  EXPECT_TRUE(C(kEdStubXForm)->IsVisible());
  s.handle = 42;
  s.type = 1000;  // no record: shown as the invalid type, never indexed
  gui.Update();
  EXPECT_EQ(C(kEdStubHandle)->GetText(), "ID: 42");
  EXPECT_EQ(C(kEdStubType)->GetText(), "Type: Invalid Type (1000)");

  // With nothing selected the transform line hides, and the name comes from the current object
  // type. The -5 tests the lower end of the type range as 1000 did the upper.
  editor.DeselectStub(&s);
  editor.currentObjectType = -5;
  gui.Update();
  EXPECT_FALSE(C(kEdStubXForm)->IsVisible());
  EXPECT_EQ(C(kEdObjectName)->GetText(), "Invalid Type (-5)");
}

TEST_F(DialogTest, MouseLineOnlyNamesTilesOverTheWorld) {
  // The world spans -40 to 40 in tiles of 10 units, four tiles to a patch side: (-35.5 + 40) / 10
  // gives column 0, (25.2 + 40) / 10 gives row 6, and 6 / 4 gives patch row 1.
  editor.input.mouseWorld = Vector2(-35.5f, 25.2f);  // tile (0, 6) of the 8 x 8
  gui.Update();
  EXPECT_EQ(C(kEdMouseLine)->GetText(), "Pos(-36, 25) Tile(0, 6) Patch(0, 1)");
  // Left of the world's edge at -40 there is no tile, so only the position remains. The two texts
  // shorten numbers differently: -35.5 reads -36 above, while -45.7 reads -45 here.
  editor.input.mouseWorld = Vector2(-45.7f, 25.2f);
  gui.Update();
  EXPECT_EQ(C(kEdMouseLine)->GetText(), "Pos(-45, 25)");
}

// A pick is row * columns + column, with 16 columns of tiles and 8 of objects. For (1275, 669) the
// tile column is 299 / 18.75 = 15 and the row 111.5 / 18.75 = 5, so the pick is 5 * 16 + 15 = 95.
// Object 38 is row 4, column 6.
TEST_F(DialogTest, PalettePicks) {
  // 1280 x 720: the tile palette has 6 rows of 18.75 pixels from y 557.5 to
  // 670, x 976 to 1276; the object palette 5 rows of 37.5 from 482.5.
  struct Case {
    const char* name;
    bool tiles;
    float x, y;
    // -1 means the cursor is outside the palette. An empty cell still returns its index, so
    // whoever uses a pick has to check it against the number of sets or types.
    int pick;
  };
  const Case cases[] = {
      {"tile top-left cell", true, 977, 558, 0},
      {"tile top-right cell", true, 1275, 558, 15},
      {"tile bottom-right: an empty cell past the 81 sets still picks", true, 1275, 669, 95},
      {"tile cell 81, empty", true, 977 + 18.75f, 669, 81},
      {"left of the tile palette", true, 975, 600, -1},
      {"below the tile palette", true, 1000, 671, -1},
      {"object top-left", false, 977, 483, 0},
      {"object 38: a cell the tool refuses", false, 977 + 6 * 37.5f, 669, 38},
      {"above the object palette", false, 977, 481, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The picks take no position; they read the cursor that CursorAt() puts into the editor's
    // input.
    CursorAt(c.x, c.y);
    EXPECT_EQ(c.tiles ? gui.PickTilePalette() : gui.PickObjectPalette(), c.pick);
  }
  EXPECT_EQ(gui.GetTilePaletteRows(), 6);
  EXPECT_EQ(gui.GetObjectPaletteRows(), 5);
}

// The point (1000, 600) appears twice with different tips, because both palettes cover that corner
// and the layer mode decides which one answers.
TEST_F(DialogTest, TooltipsInTheirOrder) {
  struct Case {
    const char* name;
    bool tiles;
    int x, y;
    const char* tip;
  };
  const Case cases[] = {
      {"over Auto Save: its stray parenthesis kept", true, 400, 690, "Toggle if auto saving is enabled.)"},
      {"over Snap To Grid: (G) kept", true, 720, 690, "Toggle rounding position, size and angles. (G)"},
      {"the tile palette in tile mode", true, 1000, 600, "Quick pick tile type."},
      {"the object palette in stub mode", false, 1000, 600, "Quick pick object type."},
      {"the preview box", false, 84, 590, "Displays preview of tile or object."},
      {"the mouse line", true, 487, 35, "Displays current mouse position."},
      {"nothing", true, 640, 300, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.SetLayer(c.tiles ? 0 : 2);
    // The position is given twice: the dialog learns from the mouse message which control is under
    // it, while the palettes are not found that way and need the editor's cursor.
    gui.dialog.MsgProc(Mouse(platform::WM_MOUSEMOVE, c.x, c.y));
    CursorAt(static_cast<float>(c.x), static_cast<float>(c.y));
    gui.Update();
    EXPECT_EQ(gui.UpdateTooltips(), c.tip);
    // An empty tip hides the tooltip control instead of leaving an empty one on screen.
    EXPECT_EQ(C(kEdTooltip)->IsVisible(), *c.tip != '\0');
  }
  g_showHelpPopups = false;
  gui.Update();
  EXPECT_FALSE(C(kEdTooltip)->IsVisible());
}

TEST_F(DialogTest, AttributeBoxFocusRule) {
  // Init() is left out on purpose, so this dialog has no attribute box. It must be asked before
  // the other dialog takes the focus below, since the focus is shared by all dialogs.
  GameEditorGui bare{&res};
  bare.editor = &editor;
  // No controls yet: the literal rule, true while nothing has the focus.
  EXPECT_TRUE(bare.IsAttributeBoxFocused());
  // Here the box exists and nothing has the focus, so the same rule gives false.
  EXPECT_FALSE(gui.IsAttributeBoxFocused());
  gui.dialog.RequestFocus(gui.FindAttributeBox());
  EXPECT_TRUE(gui.IsAttributeBoxFocused());
}

TEST_F(DialogTest, TypingEditsTheRecordAndLeavingTakesOneCheckpoint) {
  editor.SetLayer(2);
  Start();  // slot 0
  GameObjectStub& s = AddStub(TileCentre(1, 1), 1);
  s.SetText("12 1 0");
  editor.SelectStub(&s);
  // The cursor is far outside the world, so the step cannot act on a tile or record and only the
  // selection reaches the dialog.
  Step(F().At(Vector2(1000, 1000)));
  EXPECT_STREQ(s.text, "12 1 0") << "selecting never rewrites the text";
  EXPECT_FALSE(gui.IsAttributeTextEdited());

  FocusAttributeBoxAtEnd();
  ASSERT_FALSE(HasFatalFailure());
  // The umlaut is one code point but two bytes in UTF-8. Type() sends it as one character message,
  // and the record's text must end up with both bytes.
  Type(" ä");
  gui.Update();
  // Without the focus check this press would place a second record, which the count below would
  // show.
  Step(F().At(Vector2(1000, 1000)).Press({EditorAction_FillOrPlace}));  // a letter key is text now
  EXPECT_STREQ(s.text, "12 1 0 ä");
  EXPECT_EQ(StubCount(), 1);
  // Taken after the typing, so only what leaving the box adds is counted.
  const int before = editor.undoCurrent;
  // A press beside every control ends the edit: one checkpoint.
  gui.MsgProc(Mouse(platform::WM_LBUTTONDOWN, 600, 300));
  gui.Update();
  // The second Update() shows that the checkpoint is not repeated: one per step would end at
  // before + 2. The slots form a ring, so the expected index wraps to 0 after the last.
  gui.Update();
  EXPECT_EQ(editor.undoCurrent, (before + 1) % kUndoSlotCount);

  // Deselecting everything while typing takes the focus away.
  gui.dialog.RequestFocus(gui.FindAttributeBox());
  // Tile (6, 6) is empty and the only record stands in tile (1, 1), so this click deselects it.
  // Press and release come in separate steps.
  Step(F().At(TileCentre(6, 6)).Press({EditorAction_Left}));
  Step(F().At(TileCentre(6, 6)).Release({EditorAction_Left}));
  ASSERT_TRUE(editor.selection.empty());
  EXPECT_FALSE(gui.IsAttributeBoxFocused());
}

TEST_F(DialogTest, HelpWithoutAnAddressPointsToTheReadme) {
  g_editorHelpUrl.clear();
  ClickControl(gui.dialog, kEdHelp);
  const auto& lines = GameMessageWindow::GetInstance().GetLines();
  // back() on an empty list is undefined, so the test has to stop here if no line was written.
  ASSERT_FALSE(lines.empty());
  // The message window is a single shared instance that may hold older lines, so only the last one
  // is compared.
  EXPECT_EQ(lines.back().text, "Help: see the Editor section of README.md.");
}

// A token normally ends at a space, but one that begins with '#' keeps its spaces and ends only
// before the next '#'. So "#a b#c d" gives "#a b" and "#c d".
TEST(AttributeToken, Table) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"words between runs of spaces", "  12  1 0 ", {"12", "1", "0"}},
      {"a '#' token runs to the next '#'", "#a b#c d", {"#a b", "#c d"}},
      {"an empty '#' token", "##", {"#", "#"}},
      {"nothing but spaces", "   ", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    // The cursor carries the position from call to call; it has to start at 0 and be left alone
    // until the function returns false.
    std::size_t cursor = 0;
    std::string_view token;
    while (NextAttributeToken(c.text, cursor, &token)) got.emplace_back(token);
    EXPECT_EQ(got, c.tokens);
  }
}

// The caret picks a token by position and the token's index picks the help word. In "10 1 0.5 1"
// caret 6 lies in the third token, "0.5", so the third word, "g ", is marked together with its
// trailing space.
TEST(AttributeHint, MarksTheWordOfTheValueUnderTheCaret) {
  struct Case {
    const char* name;
    const char* text;
    // Counted in code points. In the last row caret 3 is the "1" after two umlauts and a space;
    // counted in bytes it would still lie inside the second umlaut and mark "a ".
    int caret;
    const char* help;
    const char* before;
    const char* marked;
  };
  const Case cases[] = {
      {"caret in the third number marks g", "10 1 0.5 1", 6, "radius r g b ...", "radius r ", "g "},
      {"caret at the start marks the first word", "10 1", 0, "radius r g b", "", "radius "},
      {"caret past every token marks the last one's word", "10 1", 50, "radius r g b", "radius ", "r "},
      {"empty text marks the first word", "", 0, "radius r g b", "", "radius "},
      {"a '#' token marks from its '#'", "5 #hello", 4, "size #text to show", "size ", "#text to show"},
      {"code points, not bytes, count", "ää 1", 3, "a b", "a ", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttributeHint h = SplitAttributeHint(c.text, c.caret, c.help);
    EXPECT_EQ(h.before, c.before);
    EXPECT_EQ(h.marked, c.marked);
    // The three parts joined must give the help text back exactly, so no space or word is lost at
    // the cuts.
    EXPECT_EQ(h.before + h.marked + h.after, c.help);
  }
}

TEST(EditBoxText, InvalidBytesSurviveTheRoundTrip) {
  // The last four are not valid UTF-8: bytes that never occur in it, a lead byte alone, a sequence
  // cut short, and an encoded surrogate. A record's text may hold such bytes, and editing must not
  // alter them.
  const std::string cases[] = {"plain", "caf\xC3\xA9", "\xFF\xFE raw", "\xC3", "\xE2\x82", "\xED\xA0\x80"};
  for (const std::string& s : cases) {
    SCOPED_TRACE(s);
    EXPECT_EQ(EncodeUtf8Lossless(DecodeUtf8Lossless(s)), s);
  }
  // A decoder that simply passed bytes through would survive the round trip too; this shows that a
  // valid pair becomes one code point.
  EXPECT_EQ(DecodeUtf8Lossless("\xC3\xA9").size(), 1u);
}

TEST(EditBoxKeys, EditAndMove) {
  uitest::FakeResources res;
  ui::Dialog d;
  d.Init(&res);
  d.SetFont(0, "Arial", 26);
  // The dialog owns the box from here on; the pointer stays usable only as long as the dialog
  // lives.
  auto* box = static_cast<EditBox*>(d.AddControl(std::make_unique<EditBox>(1)));
  box->SetLocation(0, 0);
  box->SetSize(100, 30);
  d.RequestFocus(box);
  for (char32_t c : U"abc") d.MsgProc(Char(c));
  // The caret goes from behind "c" to between "b" and "c", so the Backspace removes "b", and
  // Delete at the start then removes "a".
  d.MsgProc(KeyDown(platform::VK_LEFT));
  d.MsgProc(Char(8));  // Backspace: "ac"
  d.MsgProc(KeyDown(platform::VK_HOME));
  d.MsgProc(KeyDown(platform::VK_DELETE));  // "c"
  EXPECT_EQ(box->GetValue(), "c");
  EXPECT_EQ(box->GetCaret(), 0);
  d.MsgProc(Char(1));  // Ctrl+A, then typing replaces everything
  d.MsgProc(Char(U'x'));
  EXPECT_EQ(box->GetValue(), "x");
  // False means the message was not handled, which lets the caller act on Escape itself.
  EXPECT_FALSE(d.MsgProc(Char(27))) << "Escape is left to the program";
  // The caret stood at 1, behind "x"; emptying the text has to pull it back to 0.
  box->SetValue("");
  EXPECT_EQ(box->GetCaret(), 0);
  // The focus is static and points at a box that dies with this dialog, so it is given up first.
  ui::Dialog::ClearFocus();
}

// ---------------------------------------------------------------- prompt

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
// Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty string,
// so a missing file and an empty one look the same here.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST_F(DialogTest, PromptRefusesBadNamesAndChangesNothing) {
  fs::create_directory("folder");
  WriteBytes("notes.txt", "hello");
  // The leading byte 0x0B is enough for the prompt to take this for a world file: it asks before
  // replacing it, while "notes.txt" is refused outright.
  WriteBytes("other.2dt", std::string(1, '\x0B') + "x");
  g_terrainFilename = "terrain.2dt";
  struct Case {
    const char* name;
    FilePrompt::Kind kind;
    std::string typed;
    std::string message;
  };
  const Case cases[] = {
      {"empty after trimming", FilePrompt::Kind::Save, "   ", "Type a file name."},
      {"too long", FilePrompt::Kind::Save, std::string(4096, 'a'), "The name is too long (at most 4095 bytes)."},
      {"a control character", FilePrompt::Kind::Save, "a\tb.2dt", "The name contains control characters."},
      {"a folder", FilePrompt::Kind::Save, "folder", "\"folder\" is a folder."},
      {"a missing folder", FilePrompt::Kind::Save, "nowhere/x.2dt", "The folder of \"nowhere/x.2dt\" does not exist."},
      {"not a world file", FilePrompt::Kind::Save, "notes.txt",
       "Not saving over \"notes.txt\": it is not a terrain file."},
      {"another world file needs a second Return", FilePrompt::Kind::Save, "other.2dt",
       "\"other.2dt\" exists. Press Return again to replace it."},
      {"load: not a world file", FilePrompt::Kind::Load, "notes.txt", "\"notes.txt\" is not a world file."},
      {"load: a folder", FilePrompt::Kind::Load, "folder", "\"folder\" is a folder."},
  };
  // The encoded world is kept to show at the end that no refused name, not even on the load side,
  // touched it.
  const std::string world = Bytes(T().Encode());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kind == FilePrompt::Kind::Save) {
      gui.ShowSaveFileDialog();
    } else {
      gui.ShowLoadFileDialog();
    }
    gui.PromptNameBox()->SetValue(c.typed);
    // A refused Return still counts as handled, and the prompt stays open with its message so the
    // name can be corrected.
    EXPECT_TRUE(gui.MsgProc(KeyDown(platform::VK_RETURN)));
    EXPECT_TRUE(gui.IsModal());
    EXPECT_EQ(gui.promptDialog.GetControl(kPromptMessage)->GetText(), ui::StripControlCharacters(c.message));
    EXPECT_EQ(g_terrainFilename, "terrain.2dt");
    // Closes the prompt so that the next row opens a fresh one and no message carries over.
    gui.CancelPrompt();
  }
  EXPECT_FALSE(fs::exists("terrain.2dt"));
  EXPECT_EQ(ReadAll("notes.txt"), "hello");
  EXPECT_EQ(ReadAll("other.2dt"), std::string(1, '\x0B') + "x");
  EXPECT_EQ(Bytes(T().Encode()), world);
}

TEST_F(DialogTest, PromptSavesUnderTheTypedNameAndEscapeCancels) {
  g_terrainFilename = "terrain.2dt";
  Start();
  ClickControl(gui.dialog, kEdSave);
  ASSERT_TRUE(gui.IsModal());
  EXPECT_EQ(gui.promptDialog.GetControl(kPromptTitle)->GetText(), "Save file as...");
  EXPECT_EQ(gui.PromptNameBox()->GetValue(), "terrain.2dt");
  // Typing goes to the prompt's name box, not the attribute box.
  EXPECT_EQ(ui::Dialog::GetFocus(), gui.PromptNameBox());
  EXPECT_FALSE(gui.IsAttributeBoxFocused());
  // While open the editor's step does nothing and other controls take no input.
  Step(F().At(Vector2(1000, 1000)).Press({EditorAction_StubLayer}));
  EXPECT_TRUE(editor.tileMode);

  // The suggestion is selected: typing replaces it.
  Type("mine.2dt");
  EXPECT_TRUE(gui.MsgProc(KeyDown(platform::VK_RETURN)));
  EXPECT_FALSE(gui.IsModal());
  EXPECT_EQ(g_terrainFilename, "mine.2dt");
  EXPECT_TRUE(IsWorldFile("mine.2dt"));
  // The suggested name was only a proposal: nothing may be written under it once another was
  // typed.
  EXPECT_FALSE(fs::exists("terrain.2dt"));
  const auto& lines = GameMessageWindow::GetInstance().GetLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back().text, "mine.2dt");

  // The listed file is picked by a click; Escape cancels and is handled.
  gui.ShowLoadFileDialog();
  // The list holds just the file saved above, which makes it the first entry that the click below
  // hits.
  ASSERT_EQ(gui.Prompt().files, std::vector<std::string>{"mine.2dt"});
  // A different value goes in first, so the click has something visible to replace.
  gui.PromptNameBox()->SetValue("x");
  ClickControl(gui.promptDialog, kPromptFirstFile);
  EXPECT_EQ(gui.PromptNameBox()->GetValue(), "mine.2dt");
  Type("other.2dt");
  EXPECT_EQ(gui.PromptNameBox()->GetValue(), "other.2dt") << "typing did not replace the picked name";
  EXPECT_TRUE(gui.MsgProc(KeyDown(platform::VK_ESCAPE)));
  EXPECT_FALSE(gui.IsModal());
  // The typed name was never confirmed, so the world keeps the name it was saved under.
  EXPECT_EQ(g_terrainFilename, "mine.2dt");

  // Leaving the editor cancels an open prompt.
  gui.ShowSaveFileDialog();
  gui.ClearFocus();
  EXPECT_FALSE(gui.IsModal());
}

TEST_F(DialogTest, ReplacingAnotherWorldFileTakesASecondReturn) {
  g_terrainFilename = "terrain.2dt";
  // One byte passes as a world file, and its size tells the outcomes apart: still 1 after the
  // first Return, more once the whole world has been written.
  WriteBytes("old.2dt", std::string(1, '\x0B'));
  gui.ShowSaveFileDialog();
  gui.PromptNameBox()->SetValue("old.2dt");
  // The first Return only asks; the same name has to be confirmed by the second.
  gui.MsgProc(KeyDown(platform::VK_RETURN));
  EXPECT_TRUE(gui.IsModal());
  EXPECT_EQ(ReadAll("old.2dt").size(), 1u);
  gui.MsgProc(KeyDown(platform::VK_RETURN));
  EXPECT_FALSE(gui.IsModal());
  EXPECT_GT(ReadAll("old.2dt").size(), 1u);
  EXPECT_EQ(g_terrainFilename, "old.2dt");
}

}  // namespace

namespace {

TEST_F(DialogTest, ButtonEvents) {
  struct Case {
    const char* name;
    int id;
    // The fixture is passed in because the lambdas capture nothing; the checks on plain globals
    // ignore it.
    std::function<bool(DialogTest&)> holds;
  };
  const Case cases[] = {
      {"1: tile layer 1", kEdLayer1, [](DialogTest& t) { return t.editor.tileMode && t.editor.currentLayer == 1; }},
      {"2: tile layer 0", kEdLayer0, [](DialogTest& t) { return t.editor.tileMode && t.editor.currentLayer == 0; }},
      {"3: the records", kEdStubLayer, [](DialogTest& t) { return !t.editor.tileMode; }},
      {"Grid toggles showGrid", kEdGrid, [](DialogTest&) { return !g_showGrid; }},
      {"Snap toggles editorSnapToGrid", kEdSnap, [](DialogTest&) { return !g_editorSnapToGrid; }},
      {"Block Edit toggles blockEdit", kEdBlockEdit, [](DialogTest&) { return g_blockEdit; }},
      {"atlas up without atlas cells: 0", kEdAtlasUp, [](DialogTest& t) { return t.editor.currentAtlasCell == 0; }},
      {"atlas down without atlas cells: 0", kEdAtlasDown,
       [](DialogTest& t) { return t.editor.currentAtlasCell == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from the opposite of what its check expects, so an event that does nothing
    // fails, as does a value left over from the row before.
    g_showGrid = true;
    g_editorSnapToGrid = true;
    g_blockEdit = false;
    // Cell 3 is out of range when there are no atlas cells; both arrows must land on 0, not on 2
    // or 4.
    editor.currentAtlasCell = 3;
    gui.OnGuiEvent(ui::kEventButtonClicked, c.id, C(c.id));
    EXPECT_TRUE(c.holds(*this));
  }
}

TEST_F(DialogTest, ClearAndLoadKeepTheEditsUndoable) {
  Start();
  Tile(0, 0).set1 = 7;  // an edit not yet checkpointed
  // The tile was written directly, not by a tool, so the flag that marks unsaved edits for the
  // undo has to be set by hand.
  editor.dirty = true;
  // The event is sent directly because the Clear button has no size and cannot be clicked.
  gui.OnGuiEvent(ui::kEventButtonClicked, kEdClear, C(kEdClear));
  EXPECT_EQ(Tile(0, 0).set1, 0);
  // This works only if Clear checkpoints the pending edit before it wipes the world; otherwise the
  // undo would go back to the state from Start(), without the 7.
  editor.Undo();
  EXPECT_EQ(Tile(0, 0).set1, 7) << "the undo after Clear lost the edit";

  // Load through the prompt: the file's world comes in, named, and one undo
  // brings the edits back.
  Tile(0, 0).set1 = 5;
  ASSERT_TRUE(T().SaveFile("other.2dt", SaveKind::Explicit));
  // The file holds 5 and the world now 9, so the value read later tells whether it came from the
  // file or from the undo.
  Tile(0, 0).set1 = 9;
  editor.dirty = true;
  gui.ShowLoadFileDialog();
  gui.PromptNameBox()->SetValue("other.2dt");
  gui.MsgProc(KeyDown(platform::VK_RETURN));
  EXPECT_FALSE(gui.IsModal());
  EXPECT_EQ(g_terrainFilename, "other.2dt");
  EXPECT_EQ(Tile(0, 0).set1, 5);
  EXPECT_EQ(GameMessageWindow::GetInstance().GetLines().back().text, "other.2dt");
  editor.Undo();
  EXPECT_EQ(Tile(0, 0).set1, 9);

  // A world file cut short passes the prompt but not the load: the world
  // stays, and "terrainFilename" keeps naming the file it came from, so the
  // next auto-save does not go to the refused file.
  std::vector<uint8_t> cut = T().Encode();
  // Half the data keeps the start that the prompt accepts, but the load itself has to fail.
  cut.resize(cut.size() / 2);
  ::WriteBytes("cut.2dt", cut);
  gui.ShowLoadFileDialog();
  gui.PromptNameBox()->SetValue("cut.2dt");
  gui.MsgProc(KeyDown(platform::VK_RETURN));
  EXPECT_FALSE(gui.IsModal());
  EXPECT_EQ(Tile(0, 0).set1, 9);
  EXPECT_EQ(g_terrainFilename, "other.2dt");
  // The refused file must also stay as it was, byte for byte.
  EXPECT_EQ(ReadBytes("cut.2dt"), cut);
}

}  // namespace
