/*
 * Builds, lays out, updates and draws the editor's on-screen controls, and turns their events into
 * calls on the editor. Init has to come first: it creates the controls at no size and then calls
 * OnResetDevice, which positions them from the screen size. Update copies the editor's state into
 * texts, colours and visibility, and Render draws panels, controls, previews, palettes and, last,
 * the file prompt. Messages enter through MsgProc, which sends them to the prompt while it is open
 * and to the editor dialog otherwise, and the dialogs' callbacks act on the result. Palette
 * drawing and palette picking compute the same geometry separately, so the two must change
 * together.
 */
#include "editor/game_editor_gui.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "editor/attribute_hint.h"
#include "editor/game_editor.h"
#include "engine/control/game_control_base.h"
#include "engine/core/console_variable.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_console.h"
#include "engine/core/game_input.h"
#include "engine/core/game_message_window.h"
#include "engine/core/object_types.h"
#include "engine/core/text_helper.h"
#include "engine/render/dialog_resources.h"
#include "engine/render/game_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/tile_sets.h"
#include "game/control/resource_ids.h"
#include "platform/gfx/device.h"
#include "platform/host.h"

GameEditorGui g_editorGui;
bool g_showHelpPopups = true;
std::string g_editorHelpUrl;

namespace {

// These come after the globals they bind, because objects in one source file are constructed from
// top to bottom and the string has to exist first.
ConsoleVariable s_showHelpPopupsVar("showHelpPopups", g_showHelpPopups);
ConsoleVariable s_editorHelpUrlVar("editorHelpUrl", g_editorHelpUrl);

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreyHalf = 0x80808080u;  // (0.5, 0.5, 0.5, 0.5)
constexpr uint32_t kUnfocusedBoxText = 0xFFAAAAAAu;
constexpr uint32_t kPromptMessageColor = 0xFFFFD040u;
const Color kPanelFill(0, 0, 0, 0.7f);
const Color kPanelOutline(1, 1, 1, 1);
const Color kNone(0, 0, 0, 0);
const Color kGreen(0, 1, 0, 1);

// Palettes: centred at x = sw - 154, 300 pixels wide, 50 above the bottom.
constexpr float kPaletteRightInset = 154.0f;
constexpr float kPaletteHalfWidth = 150.0f;
constexpr float kPaletteBottom = 50.0f;
// Cells are sized to fill the 300 pixel palette: 300 / 18.75 = 16 tile cells or 300 / 37.5 = 8
// object cells across.
constexpr float kTileCell = 18.75f;
constexpr float kObjectCell = 37.5f;
// Degrees per radian in single precision.
constexpr float kDegreesPerRadian = 57.295776f;

// Tooltips of the controls under the mouse, by id.
struct Tooltip {
  int id;
  const char* text;
};
// UpdateTooltips searches this by control id. A control without an entry is no error; the search
// then goes on to the screen areas.
constexpr Tooltip kTooltips[] = {
    {kEdLayer1, "Select background tiles layer. (1)"},
    {kEdLayer0, "Select foreground tiles layer. (2)"},
    {kEdStubLayer, "Select objects layer. (3)"},
    {kEdSave, "Save terrain file to disk. (Ctrl+S)"},
    {kEdLoad, "Load terrain file from disk. (Ctrl+L)"},
    {kEdAutoSave, "Toggle if auto saving is enabled.)"},
    {kEdGrid, "Toggle showing the grid overlay. (G)"},
    {kEdSnap, "Toggle rounding position, size and angles. (G)"},
    {kEdBlockEdit, "Toggle editing block style. (B)"},
    {kEdHelp, "Open help information in browser."},
    {kEdClear, "Clear all tile and object data."},
    {kEdAttributeBox, "Change object attributes."},
};

// The attribute lets the compiler check the arguments against the format string, which a plain
// variadic function would not get.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text longer than 511 characters is cut off, since vsnprintf keeps the last byte of the buffer
// for the terminator.
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

uint32_t Toggle(bool on) { return on ? kWhite : kBlack; }

// Preview controls keep their centre in x and y and their half size in w and h, unlike an ordinary
// rectangle. The preview placed at (84, sh - 130) with size 80 therefore covers x from 4 to 164.
// RenderPreview draws by the same convention.
bool InSquare(const Vector2& p, const ui::Rect& box) {
  // The square of the control's position plus and minus its size.
  return p.x >= box.x - box.w && p.x <= box.x + box.w && p.y >= box.y - box.h && p.y <= box.y + box.h;
}

void Quad(float x, float y, float half, const Color& color, int texture) {
  if (!g_render || !g_render->GetDevice()) return;
  g_render->DrawScreenSpace(GameRender::MakeSpriteMatrix(XForm2(x, y, 0.0f), Vector2(half, -half)), g_render->quad,
                            color, texture);
}

void Outline(float x, float y, float hx, float hy, const Color& color) {
  RenderScreenQuad(Vector2(x, y), Vector2(hx, hy), kNone, color);
}

// Console hook: reports that typing belongs to the editor while the attribute box has the focus or
// the prompt is up. A hook is a plain function without an object, so it reads the global instance.
bool ConsoleTextEntryFocused() { return g_editorGui.IsAttributeBoxFocused() || g_editorGui.IsModal(); }
void ConsoleClearFocus() { GameGuiBase::ClearFocus(); }

}  // namespace

// A null pointer is allowed here; Init then falls back to the shared resource manager.
GameEditorGui::GameEditorGui(ui::Resources* resources_) : resources(resources_) {}

// An instance without an editor of its own works on the global one, so the methods go through this
// call instead of naming g_editor.
GameEditor& GameEditorGui::Editor() { return editor ? *editor : g_editor; }

Vector2 GameEditorGui::Cursor() const { return editor ? editor->input.cursor : g_editor.input.cursor; }

// Creates every control with zero position and size and leaves the geometry to OnResetDevice, so
// that a changed screen size needs a new layout but no new controls.
void GameEditorGui::Init() {
  Editor().SetDialog(this);
  // The hooks read g_editorGui, so another instance must not install them.
  if (this == &g_editorGui) {
    GameConsole::GetInstance().textEntryFocused = &ConsoleTextEntryFocused;
    GameConsole::GetInstance().clearGuiFocus = &ConsoleClearFocus;
  }
  ui::Resources* r = resources ? resources : &DialogResourceManager::GetInstance();
  dialog.Init(r);
  // The callback keeps `this`, so the object has to stay at its address once Init has run.
  dialog.SetCallback([this](int event, int id, ui::Control* c) { OnGuiEvent(event, id, c); });
  dialog.SetFont(0, "Arial", 26);
  dialog.SetFont(1, "Arial Bold", 32);
  dialog.SetFont(2, "Arial Bold", 82);

  auto label = [this](int id, const char* text, int font, uint32_t color, uint32_t format, bool shown) {
    ui::Static* s = dialog.AddStatic(id, text, 0, 0, 0, 0);
    s->SetFont(font);
    s->SetTextColor(color);
    s->SetFormat(format);
    s->SetVisible(shown);
  };
  auto button = [this](int id, const char* text, int font) { dialog.AddButton(id, text, 0, 0, 0, 0)->SetFont(font); };

  label(kEdLayerLabel, "Layer", 1, kWhite, ui::kFormatCentre, true);
  button(kEdAutoSave, "Auto Save", 0);
  button(kEdLoad, "Load", 0);
  button(kEdSave, "Save", 0);
  button(kEdHelp, "Help", 0);
  button(kEdGrid, "Grid", 0);
  button(kEdSnap, "Snap To Grid", 0);
  button(kEdBlockEdit, "Block Edit", 0);
  button(kEdFullScreen, "Full Screen", 0);
  button(kEdRandomize, "Randomize", 0);
  button(kEdClear, "Clear", 0);
  // Clear and Full Screen are never laid out: at 0 x 0 they cannot be
  // clicked, and hidden they draw no stray text in the corner.
  dialog.GetControl(kEdFullScreen)->SetVisible(false);
  dialog.GetControl(kEdClear)->SetVisible(false);
  button(kEdLayer1, "1", 2);
  button(kEdLayer0, "2", 2);
  button(kEdStubLayer, "3", 2);
  button(kEdAtlasDown, "\u25BC", 0);
  button(kEdAtlasUp, "\u25B2", 0);
  label(kEdTooltip, "", 0, kWhite, ui::kFormatCentre, false);
  label(kEdTileSetName, "surface name", 0, kWhite, ui::kFormatLeft, true);
  label(kEdAtlasCell, "tile set name", 0, kWhite, ui::kFormatLeft, true);
  label(kEdTilePreview, "", 0, kWhite, ui::kFormatCentre, false);
  label(kEdObjectInfo, "Object Info", 0, kWhite, ui::kFormatClipped, true);
  label(kEdObjectAttributes, "Object Attributes", 0, kWhite, ui::kFormatClipped, true);
  label(kEdObjectName, "name", 0, kWhite, ui::kFormatLeft, true);
  label(kEdStubHandle, "handle", 0, kWhite, ui::kFormatLeft, true);
  label(kEdStubType, "type", 0, kWhite, ui::kFormatLeft, true);
  label(kEdStubXForm, "xform", 0, kWhite, ui::kFormatLeft, true);
  // Ownership of the box passes to the dialog below; from then on it is reached by id through
  // FindAttributeBox.
  auto box = std::make_unique<EditBox>(kEdAttributeBox);
  box->SetBorderWidth(1);
  box->SetSpacing(1);
  dialog.AddControl(std::move(box));
  label(kEdObjectPreview, "", 0, kWhite, ui::kFormatCentre, false);
  label(kEdSelectedPreview, "", 0, kWhite, ui::kFormatCentre, false);
  label(kEdMouseLine, "", 0, kWhite, ui::kFormatLeft, true);

  // The file prompt, drawn over the editor dialog while open.
  promptDialog.Init(r);
  promptDialog.SetCallback([this](int event, int id, ui::Control* c) {
    // OK submits on whatever event it sends, but the name box submits only on its string event.
    // Without that test each typed character would submit the prompt.
    if (id == kPromptOk || (id == kPromptName && event == ui::kEventEditBoxString)) {
      SubmitPrompt();
    } else if (id == kPromptCancel) {
      CancelPrompt();
    } else if (id >= kPromptFirstFile && id < kPromptFirstFile + kPromptListedFiles && c) {
      // A list button's label is the file name itself, set in SyncPromptControls, so the text of
      // the pressed button is the choice.
      prompt.Pick(c->GetText());
      SyncPromptControls();
    }
  });
  promptDialog.SetFont(0, "Arial", 26);
  promptDialog.SetFont(1, "Arial Bold", 32);
  ui::Static* title = promptDialog.AddStatic(kPromptTitle, "", 0, 0, 0, 0);
  title->SetFont(1);
  auto name = std::make_unique<EditBox>(kPromptName);
  name->SetTextColor(kWhite);
  promptDialog.AddControl(std::move(name));
  // A fixed set of row buttons is created once and reused. Row i has the id kPromptFirstFile + i,
  // which the callback's range test and the layout both rely on.
  for (int i = 0; i < kPromptListedFiles; ++i) promptDialog.AddButton(kPromptFirstFile + i, "", 0, 0, 0, 0);
  ui::Static* message = promptDialog.AddStatic(kPromptMessage, "", 0, 0, 0, 0);
  message->SetFormat(ui::kFormatClipped);
  message->SetTextColor(kPromptMessageColor);
  promptDialog.AddButton(kPromptOk, "OK", 0, 0, 0, 0);
  promptDialog.AddButton(kPromptCancel, "Cancel", 0, 0, 0, 0);
  // The prompt starts closed, and SyncPromptControls shows its controls once it opens.
  for (const auto& c : promptDialog.GetControls()) c->SetVisible(false);

  OnResetDevice();
}

// Recomputes positions from the current screen size and may run again at any time after Init.
// Labels that sit above the palettes are not placed here but in Update, because their height
// depends on the palettes' row counts.
void GameEditorGui::OnResetDevice() {
  const int sw = g_screenWidth;
  const int sh = g_screenHeight;
  dialog.SetLocation(0, 0);
  dialog.SetSize(sw, sh);
  auto place = [this](int id, int x, int y, int w = -1, int h = -1) {
    if (ui::Control* c = dialog.GetControl(id)) {
      c->SetLocation(x, y);
      // A width left at -1 keeps the control's size, which suits labels that need only a position.
      if (w >= 0) c->SetSize(w, h);
    }
  };
  place(kEdStubLayer, sw - 84, 4, 80, 80);
  place(kEdLayer0, sw - 168, 4, 80, 80);
  place(kEdLayer1, sw - 252, 4, 80, 80);
  place(kEdLayerLabel, sw - 128, 84);
  // The eight tool buttons share the bottom edge in eighths of the width.
  const float w = std::min(static_cast<float>(sw) / 8.0f, 240.0f);
  // Relies on the ids from kEdSave to kEdHelp being consecutive, because the id itself gives the
  // slot. At a width of 1920 an id of 7 has its centre at 0.5 * 240 = 120 and its left edge at 0,
  // and an id of 14 has its left edge at 1680. Renumbering the ids moves the buttons.
  for (int id = kEdSave; id <= kEdHelp; ++id) {
    const int x = static_cast<int>(static_cast<float>(static_cast<int>((id - 6.5f) * sw / 8.0f)) - w / 2.0f);
    place(id, x, sh - 44, static_cast<int>(w), 40);
  }
  place(kEdMouseLine, 4, 4);
  if (ui::Control* c = dialog.GetControl(kEdMouseLine)) c->SetTextColor(kWhite);
  place(kEdTooltip, sw / 2, 42);
  // The tile preview and the object preview share one spot, since the mode decides which is drawn.
  // The smaller preview below is for a selected record and leaves room for the labels that start
  // at x = 84.
  place(kEdTilePreview, 84, sh - 130, 80, 80);
  place(kEdObjectPreview, 84, sh - 130, 80, 80);
  place(kEdSelectedPreview, 40, sh - 174, 36, 36);
  place(kEdStubHandle, 84, sh - 208);
  place(kEdStubType, 84, sh - 184);
  place(kEdStubXForm, 84, sh - 160);
  // Starting at 8 with a width of sw - 316, these three end at sw - 308, just left of the
  // palettes, which begin at sw - 304.
  place(kEdObjectInfo, 8, sh - 136, sw - 316, 30);
  place(kEdObjectAttributes, 8, sh - 112, sw - 316, 30);
  place(kEdAttributeBox, 8, sh - 84, sw - 316, 30);
  LayoutPrompt();
}

// The type passed to GetControl is what justifies the downcast. Callers have to expect null before
// Init has added the box.
EditBox* GameEditorGui::FindAttributeBox() const {
  return static_cast<EditBox*>(dialog.GetControl(kEdAttributeBox, ui::ControlType::EditBox));
}

EditBox* GameEditorGui::PromptNameBox() const {
  return static_cast<EditBox*>(promptDialog.GetControl(kPromptName, ui::ControlType::EditBox));
}

bool GameEditorGui::IsAttributeBoxFocused() {
  EditBox* box = FindAttributeBox();
  // Before the controls exist the rule reads "no control has the focus".
  if (!box) return ui::Dialog::GetFocus() == nullptr;
  return ui::Dialog::GetFocus() == box;
}

// Tells whether a key belongs to the GUI and must be kept from the editor. The order of the tests
// matters: function keys pass even through an open prompt, the prompt takes the rest, and only
// then does the focus of the attribute box count. With the box focused, Ctrl+S gives false and
// Ctrl+A gives true.
bool GameEditorGui::TakesKey(int vk) const {
  using namespace platform;
  // The program's own keys (F4 leaves the editor, F5 takes a screenshot).
  if (vk >= VK_F1 && vk <= VK_F12) return false;
  if (prompt.IsOpen()) return true;
  const EditBox* box = FindAttributeBox();
  if (!box || !box->HasFocus() || vk == VK_CONTROL) return false;
  // With Ctrl down the editor's undo, redo, save and load still work while
  // typing; every other key is the box's (its own Ctrl+A, C, V and X among
  // them), so none reaches the editor, also when the box loses the focus
  // before the next step.
  if (g_input && (g_input->modifiersDown & GameInputModifier_Ctrl) != 0) {
    return vk != 'Z' && vk != 'Y' && vk != 'S' && vk != 'L';
  }
  return true;
}

void GameEditorGui::DropAttributeFocus() {
  // The second test is needed because IsAttributeBoxFocused also answers true when there is no box
  // and nothing has the focus.
  if (!IsAttributeBoxFocused() || !FindAttributeBox()) return;
  ui::Dialog::ClearFocus();
  // The edited text becomes its own undo step now, not in the next Update.
  Editor().EndAttributeEdit();
  // Marks the loss of focus as handled; otherwise the next Update would see it too and end the
  // same edit a second time.
  boxFocusedLastStep = false;
}

// Cancels an open prompt as well. An attribute edit is not ended here: the next Update notices
// that the box has lost the focus and ends it then.
void GameEditorGui::ClearFocus() {
  if (prompt.IsOpen()) CancelPrompt();
  ui::Dialog::ClearFocus();
}

std::string GameEditorGui::GetAttributeText() {
  EditBox* box = FindAttributeBox();
  return box ? box->GetValue() : std::string();
}

// Loads the selected record's text into the box, or empties it when there is no such record. The
// focus is dropped only when nothing at all is selected, so a selection that yields no single
// record leaves the box focused.
void GameEditorGui::RefreshAttributeBox() {
  attributeEdited = false;
  EditBox* box = FindAttributeBox();
  if (!box) return;
  const GameObjectStub* stub = Editor().GetSelectedStubType();
  if (stub) {
    box->SetValue(stub->text);
    return;
  }
  box->SetValue("");
  if (Editor().selection.empty() && box->HasFocus()) ui::Dialog::ClearFocus();
}

int GameEditorGui::GetTilePaletteRows() { return TilePaletteRows(); }
int GameEditorGui::GetObjectPaletteRows() { return ObjectPaletteRows(); }

namespace {
// Cell under (mx, my) of a palette of `columns` x `rows` whose half height is
// `half`, or -1.
int PickPalette(const Vector2& mouse, int columns, int rows, float half) {
  // An empty palette has no height, and v below would divide by zero. The negated comparison also
  // turns away a NaN.
  if (rows <= 0 || !(half > 0.0f)) return -1;
  const float sw = static_cast<float>(g_screenWidth);
  const float sh = static_cast<float>(g_screenHeight);
  const float u = ((mouse.x - (sw - kPaletteRightInset)) / kPaletteHalfWidth) * 0.5f + 0.5f;
  const float v = ((mouse.y - (sh - kPaletteBottom - half)) / half) * 0.5f + 0.5f;
  const float column = std::floor(static_cast<float>(columns) * u);
  const float row = std::floor(static_cast<float>(rows) * v);
  // The range is tested on floats and in negated form, so that a NaN or a huge value gives -1
  // before anything is converted to int.
  if (!(column >= 0.0f && column < static_cast<float>(columns) && row >= 0.0f && row < static_cast<float>(rows))) {
    return -1;
  }
  return columns * static_cast<int>(row) + static_cast<int>(column);
}
}  // namespace

// A press picks where it went down: the cursor may have left the palette
// before the step.
int GameEditorGui::PickTilePalette() { return TilePaletteEntryAt(Cursor()); }
int GameEditorGui::PickObjectPalette() { return ObjectPaletteEntryAt(Cursor()); }

int GameEditorGui::TilePaletteEntryAt(const Vector2& mouse) {
  const int rows = GetTilePaletteRows();
  // Half the palette's height in pixels: 9.375 for each row of tiles, as RenderPalettes uses.
  return PickPalette(mouse, kTilePaletteColumns, rows, static_cast<float>(rows) * (kTileCell / 2.0f));
}

int GameEditorGui::ObjectPaletteEntryAt(const Vector2& mouse) {
  const int rows = GetObjectPaletteRows();
  return PickPalette(mouse, kObjectPaletteColumns, rows, static_cast<float>(rows) * (kObjectCell / 2.0f));
}

// The first match wins: a control with a tooltip, then the visible palette, the preview, the mouse
// position panel and the log window. An empty result makes ShowTooltip hide the label.
std::string GameEditorGui::UpdateTooltips() {
  GameEditor& ed = Editor();
  if (const ui::Control* over = dialog.GetMouseOver()) {
    for (const Tooltip& t : kTooltips) {
      if (t.id == over->GetId()) return t.text;
    }
  }
  if (!ed.tileMode && ObjectPaletteEntryAt(Cursor()) >= 0) return "Quick pick object type.";
  if (ed.tileMode && TilePaletteEntryAt(Cursor()) >= 0) return "Quick pick tile type.";
  const Vector2 mouse = Cursor();
  // In tile mode this picks the object preview although the tile preview is shown. Both have the
  // same rectangle, so the hit test comes out the same.
  const int previewId = (!ed.tileMode && ed.HasSingleSelection()) ? kEdSelectedPreview : kEdObjectPreview;
  if (const ui::Control* preview = dialog.GetControl(previewId)) {
    if (InSquare(mouse, preview->GetRect())) return "Displays preview of tile or object.";
  }
  // These are the edges of the panel that Render draws around (243, 17) with half size (244, 18);
  // change both together.
  if (mouse.x >= -1 && mouse.x <= 487 && mouse.y >= -1 && mouse.y <= 35) return "Displays current mouse position.";
  if (GameMessageWindow::GetInstance().IsMouseOver()) return "Show output log window.";
  return {};
}

// Does nothing until Init has added the attribute box. The helpers below use the result of
// GetControl without a test, so they rely on this check and on Init having created the whole set.
// The focus check runs first because ShowToggles needs its result, and ShowRecordTexts finds the
// record that ShowRecordControls needs.
void GameEditorGui::Update() {
  EditBox* box = FindAttributeBox();
  if (!box) return;
  const bool focused = EndEditWhenBoxLosesFocus();
  ShowLayerLabel();
  ShowToggles(*box, focused);
  ShowTooltip();
  ShowTileSetLabels();
  ShowMouseLine();
  const GameObjectStub* selected = ShowRecordTexts(*box);
  PlaceLabelsByPalettes();
  ShowRecordControls(selected);
  MarkEditedLayer();
}

bool GameEditorGui::EndEditWhenBoxLosesFocus() {
  // Leaving the box ends an edit: one undo step for the typed text.
  const bool focused = IsAttributeBoxFocused();
  // Compares with the previous step, so the edit ends once, at the change from focused to
  // unfocused, and not on each step without focus.
  if (boxFocusedLastStep && !focused) Editor().EndAttributeEdit();
  boxFocusedLastStep = focused;
  return focused;
}

void GameEditorGui::ShowLayerLabel() {
  const GameEditor& ed = Editor();
  std::string layer;
  if (!ed.tileMode) {
    layer = "Object Stubs";
  } else if (ed.currentLayer == 0) {
    layer = "Foreground Tiles";
  } else if (ed.currentLayer == 1) {
    layer = "Background Tiles";
  } else {
    // Layers above 1 have no button of their own, so their number is shown instead.
    layer = Format("Tile Layer %d", ed.currentLayer);
  }
  dialog.GetControl(kEdLayerLabel)->SetText(layer);
}

void GameEditorGui::ShowToggles(EditBox& box, bool focused) {
  auto c = [this](int id) { return dialog.GetControl(id); };
  // White while on, black while off.
  c(kEdAutoSave)->SetTextColor(Toggle(g_autoSaveTerrain));
  c(kEdGrid)->SetTextColor(Toggle(g_showGrid));
  c(kEdSnap)->SetTextColor(Toggle(g_editorSnapToGrid));
  c(kEdBlockEdit)->SetTextColor(Toggle(g_blockEdit));
  c(kEdFullScreen)->SetTextColor(Toggle(!platform::GetHost().IsWindowed()));
  box.SetTextColor(focused ? kWhite : kUnfocusedBoxText);
}

void GameEditorGui::ShowTooltip() {
  // With help popups switched off the text is empty, which hides the label through the same path
  // as having nothing to show.
  const std::string tip = g_showHelpPopups ? UpdateTooltips() : std::string();
  dialog.GetControl(kEdTooltip)->SetVisible(!tip.empty());
  if (!tip.empty()) dialog.GetControl(kEdTooltip)->SetText(tip);
}

void GameEditorGui::ShowTileSetLabels() {
  const GameEditor& ed = Editor();
  auto c = [this](int id) { return dialog.GetControl(id); };
  if (ed.tileMode) {
    const int set = ed.currentTileSet;
    // The set is checked against the table before it is used as an index. An index out of range
    // and an entry without a name both show as "N/A".
    const char* name = set >= 0 && set < kTileSetTableSize && g_tileSets[set].name ? g_tileSets[set].name : "N/A";
    c(kEdTileSetName)->SetText(Format("%s (%d)", name, set));
    c(kEdAtlasCell)->SetText(Format("Tile Set %d", ed.currentAtlasCell));
  }
  for (int id : {kEdTileSetName, kEdTilePreview}) c(id)->SetVisible(ed.tileMode);
  // The atlas label and its two arrows appear only when there are atlas cells to step through.
  for (int id : {kEdAtlasCell, kEdAtlasUp, kEdAtlasDown}) c(id)->SetVisible(ed.tileMode && kAtlasCellCount > 0);
}

// Shows the plain position first and replaces it with the longer line only when the mouse is over
// an existing tile.
void GameEditorGui::ShowMouseLine() {
  // Tile and patch only over the world.
  const Vector2 W = Editor().input.mouseWorld;
  std::string mouseLine = Format("Pos(%d, %d)", static_cast<int>(W.x), static_cast<int>(W.y));
  if (g_terrain) {
    const Vector2 q = (W - g_terrain->GetPosition()) * (1.0f / GameTerrain::tileSize);
    // Rounding down matters left of and above the origin: -0.3 becomes -1 and is rejected below,
    // while a cast to int would have made it tile 0.
    const float fx = std::floor(q.x);
    const float fy = std::floor(q.y);
    const int P = GameTerrain::patchSize;
    const float limit = static_cast<float>(GameTerrain::gridWidth * P);
    if (fx >= 0.0f && fy >= 0.0f && fx < limit && fy < limit) {
      const int tx = static_cast<int>(fx);
      const int ty = static_cast<int>(fy);
      if (g_terrain->GetTileByCoords(tx, ty, 0)) {
        // Integer division gives the patch; with patches of 16 tiles, tile 37 lies in patch 2.
        mouseLine = Format("Pos(%.0f, %.0f) Tile(%d, %d) Patch(%d, %d)", W.x, W.y, tx, ty, tx / P, ty / P);
      }
    }
  }
  dialog.GetControl(kEdMouseLine)->SetText(mouseLine);
}

// Fills the object mode labels and returns the selected record, or null, so that Update can pass
// it on. In tile mode the texts stay as they are, because ShowRecordControls hides those labels.
const GameObjectStub* GameEditorGui::ShowRecordTexts(EditBox& box) {
  GameEditor& ed = Editor();
  auto c = [this](int id) { return dialog.GetControl(id); };
  const ObjectTypeInfo& I = ed.GetCurrentTypeInfo();
  const GameObjectStub* r = ed.GetSelectedStubType();
  if (!ed.tileMode) {
    if (r) {
      const ObjectTypeInfo& J = r->GetObjectTypeInfo();
      c(kEdObjectName)->SetText(Format("%s (%d)", I.className, I.typeId));
      c(kEdStubType)->SetText(Format("Type: %s (%d)", J.className, r->type));
      // A type may come without a description function, so the pointer is tested before the call.
      c(kEdObjectInfo)->SetText(J.getDescription ? J.getDescription() : "");
      // This label stays empty on purpose: RenderAttributeHint uses its rectangle to draw the help
      // text in several colours, which one label could not show.
      c(kEdObjectAttributes)->SetText("");
      c(kEdStubHandle)->SetText(r->handle ? Format("ID: %d", r->handle) : std::string("ID: n/a"));
      // The record stores its angle in radians and the label shows degrees, so 1.5708 appears as
      // 90.00.
      c(kEdStubXForm)->SetText(Format("XForm: (%.2f, %.2f) %.2f", r->x, r->y, r->angle * kDegreesPerRadian));
    } else {
      c(kEdObjectName)->SetText(Format("%s (%d)", I.className, ed.currentObjectType));
      for (int id : {kEdStubType, kEdObjectInfo, kEdObjectAttributes, kEdStubHandle, kEdStubXForm}) c(id)->SetText("");
      // The box is written only when it still holds text, which avoids setting an empty value on
      // every step.
      if (!box.GetCodePoints().empty()) box.SetValue("");
      box.SetCaret(0);
    }
  }
  return r;
}

// Runs on each Update, since a changed row count moves the top of a palette and the labels have to
// follow.
void GameEditorGui::PlaceLabelsByPalettes() {
  const int sw = g_screenWidth;
  const int sh = g_screenHeight;
  auto c = [this](int id) { return dialog.GetControl(id); };
  const int rt = GetTilePaletteRows();
  // The 78 is the 50 pixels below the palette plus 28 for a line above it. With 2 tile rows on a
  // screen 1080 high the line sits at 1080 - 37 - 78 = 965, and the arrows, 26 high, end at 991,
  // just above the palette's top at 992.5.
  const int Yt = sh - static_cast<int>(rt * 18.75f) - 78;
  c(kEdAtlasUp)->SetLocation(sw - 38, Yt);
  c(kEdAtlasUp)->SetSize(30, 26);
  c(kEdAtlasDown)->SetLocation(sw - 72, Yt);
  c(kEdAtlasDown)->SetSize(30, 26);
  c(kEdAtlasCell)->SetLocation(sw - 296, Yt);
  // With atlas cells present, the set's name moves up one line of 26 pixels to make room for the
  // atlas label and arrows.
  c(kEdTileSetName)->SetLocation(sw - 296, kAtlasCellCount > 0 ? Yt - 26 : Yt);
  const int ro = GetObjectPaletteRows();
  c(kEdObjectName)->SetLocation(sw - 296, sh - static_cast<int>(ro * 37.5f) - 78);
}

void GameEditorGui::ShowRecordControls(const GameObjectStub* selected) {
  const bool tileMode = Editor().tileMode;
  auto c = [this](int id) { return dialog.GetControl(id); };
  // Both object previews are made visible here; Render decides which of the two gets a picture.
  for (int id : {kEdObjectName, kEdObjectPreview, kEdSelectedPreview}) c(id)->SetVisible(!tileMode);
  const bool single = !tileMode && selected;
  // Walks a range of ids, so these controls must stay consecutive in the enumeration. An id
  // inserted between the two ends is shown and hidden with the record.
  for (int id = kEdStubType; id <= kEdObjectAttributes; ++id) c(id)->SetVisible(single);
}

void GameEditorGui::MarkEditedLayer() {
  const GameEditor& ed = Editor();
  // The edited layer's button is red.
  const int edited = !ed.tileMode ? kEdStubLayer : ed.currentLayer == 0 ? kEdLayer0 : kEdLayer1;
  for (int id : {kEdLayer1, kEdLayer0, kEdStubLayer}) {
    dialog.GetControl(id)->SetTextColor(id == edited ? kRed : kGreyHalf);
  }
}

// Draws from back to front: the dark fill shows through transparent parts of the texture, and the
// outline goes on last so that the picture does not cover it.
void GameEditorGui::RenderPreview(const Vector2& centre, float half, int texture, const Color& color) {
  Quad(centre.x, centre.y, half, kPanelFill, 0);
  Quad(centre.x, centre.y, half, color, texture);
  Outline(centre.x, centre.y, half, half, kPanelOutline);
}

void GameEditorGui::RenderPalettes(bool tileMode) {
  GameEditor& ed = Editor();
  const float sw = static_cast<float>(g_screenWidth);
  const float sh = static_cast<float>(g_screenHeight);
  const float cx = sw - kPaletteRightInset;
  // The palette's left edge, 154 + 150 pixels from the right side of the screen. Cell centres are
  // counted from here.
  const float left = sw - 304.0f;
  if (tileMode) {
    const int rt = GetTilePaletteRows();
    const float ht = static_cast<float>(rt) * 9.375f;
    const float cy = sh - kPaletteBottom - ht;
    RenderScreenQuad(Vector2(cx, cy), Vector2(kPaletteHalfWidth, ht), Color(0.5f, 0.5f, 0.5f, 0.5f), kNone);
    for (int row = 0; row < rt; ++row) {
      for (int col = 0; col < kTilePaletteColumns; ++col) {
        const int i = kTilePaletteColumns * row + col;
        // The last row may be only partly filled; its remaining cells show just the grey
        // background.
        if (i >= tileSetCount) continue;
        // A cell's centre is the palette's top left corner plus whole cells plus half a cell. On a
        // 1920 x 1080 screen with 2 rows, column 1 of row 1 is centred at (1644.125, 1020.625),
        // and PickPalette returns that same cell for the points inside it.
        Quad(left + kTileCell * col + 9.375f, sh - kPaletteBottom - 2 * ht + kTileCell * row + 9.375f, 9.375f,
             g_tileSets[i].foregroundColor, g_tileSets[i].texture);
      }
    }
    Outline(cx, cy, kPaletteHalfWidth, ht, kPanelOutline);
    const int set = ed.currentTileSet;
    Outline(left + kTileCell * (set % kTilePaletteColumns) + 9.375f,
            sh - kPaletteBottom - 2 * ht + kTileCell * static_cast<float>(set / kTilePaletteColumns) + 9.375f, 9.375f,
            9.375f, kGreen);
    return;
  }
  const int ro = GetObjectPaletteRows();
  const float ho = static_cast<float>(ro) * 18.75f;
  const float cy = sh - kPaletteBottom - ho;
  RenderScreenQuad(Vector2(cx, cy), Vector2(kPaletteHalfWidth, ho), Color(0, 0, 0, 0.5f), kNone);
  const int highest = ObjectTypeRegistry::Global().GetListedHighestTypeId();
  for (int row = 0; row < ro; ++row) {
    for (int col = 0; col < kObjectPaletteColumns; ++col) {
      const int id = kObjectPaletteColumns * row + col;
      if (id > highest) continue;
      const float x = left + kObjectCell * col + 18.75f;
      const float y = sh - kPaletteBottom - 2 * ho + kObjectCell * row + 18.75f;
      // Type ids can have gaps. An id without an entry keeps its cell and its faint outline but
      // gets no picture, so positions still follow from the id.
      if (TypeTableHasEntry(id)) {
        const ObjectTypeInfo& info = ObjectTypeRegistry::Global().Lookup(id);
        Quad(x, y, 18.75f, info.editorColor, info.editorTexture);
      }
      Outline(x, y, 18.75f, 18.75f, Color(1, 1, 1, 0.25f));
    }
  }
  Outline(cx, cy, kPaletteHalfWidth, ho, kPanelOutline);
  // The current type's cell, where the palette has one (any id can be current).
  const int t = ed.currentObjectType;
  if (t >= 0 && t < ro * kObjectPaletteColumns) {
    Outline(left + kObjectCell * (t % kObjectPaletteColumns) + 18.75f,
            sh - kPaletteBottom - 2 * ho + kObjectCell * static_cast<float>(t / kObjectPaletteColumns) + 18.75f, 18.75f,
            18.75f, kGreen);
  }
}

// Draws from back to front, so the order of the blocks decides what covers what: panels first,
// then controls, previews, palettes, attribute hint and banner, and the prompt at the end.
void GameEditorGui::Render(float elapsed) {
  GameEditor& ed = Editor();
  const float sw = static_cast<float>(g_screenWidth);
  const float sh = static_cast<float>(g_screenHeight);
  gfx::Device* device = g_render ? g_render->GetDevice() : nullptr;

  // Panels.
  RenderScreenQuad(Vector2(243, 17), Vector2(244, 18), kPanelFill, kPanelOutline);
  RenderScreenQuad(Vector2(sw - 130, 61), Vector2(130, 62), kPanelFill, kPanelOutline);
  if (dialog.GetControl(kEdTooltip) && dialog.GetControl(kEdTooltip)->IsVisible()) {
    RenderScreenQuad(Vector2(std::floor(sw / 2), 56), Vector2(220, 15), kPanelFill, kPanelOutline);
  }
  // The bar along the bottom is 50 pixels high, and the palettes and the record panel stand on its
  // upper edge.
  RenderScreenQuad(Vector2(std::floor(sw / 2) - 1, sh - 25), Vector2(std::floor(sw / 2) + 2, 25), kPanelFill,
                   kPanelOutline);
  // Panels behind the palettes and the record's labels.
  if (ed.tileMode) {
    const float ht = static_cast<float>(GetTilePaletteRows()) * 9.375f;
    // Reaches from the bar to 56 pixels above the palette, enough for the two lines of 26 pixels
    // that PlaceLabelsByPalettes puts there. The object panel below leaves 30 pixels, for its
    // single line.
    RenderScreenQuad(Vector2(sw - 154, sh - ht - 78), Vector2(150, ht + 28), kPanelFill, kPanelOutline);
  } else {
    if (ed.HasSingleSelection()) {
      ScreenRect rect;
      rect.left = 2;
      rect.top = g_screenHeight - 260;
      rect.right = g_screenWidth - 304;
      rect.bottom = g_screenHeight - 50;
      RenderScreenRect(rect, kPanelFill, kPanelOutline);
    }
    const float ho = static_cast<float>(GetObjectPaletteRows()) * 18.75f;
    RenderScreenQuad(Vector2(sw - 154, sh - ho - 65), Vector2(150, ho + 15), kPanelFill, kPanelOutline);
  }

  // The controls; the prompt takes the input while it is open.
  dialog.SetInputEnabled(!prompt.IsOpen());
  dialog.Render(elapsed);
  if (device) device->SetRenderState(gfx::RenderState::Lighting, 1);

  // Previews and palettes.
  if (ed.tileMode) {
    if (const ui::Control* box = dialog.GetControl(kEdTilePreview)) {
      const int set = ed.currentTileSet;
      // The clamp keeps the index inside the table; a set out of range previews the first or the
      // last entry.
      const TileSetInfo& info = g_tileSets[std::clamp(set, 0, kTileSetTableSize - 1)];
      RenderPreview(Vector2(box->GetRect().x, box->GetRect().y), box->GetRect().w, info.texture,
                    info.foregroundColor);
    }
  } else {
    const GameObjectStub* r = ed.GetSelectedStubType();
    // A selected record uses the small preview beside its labels and shows its own type, while
    // without one the large preview shows the type to be placed.
    const ui::Control* box = dialog.GetControl(r ? kEdSelectedPreview : kEdObjectPreview);
    const ObjectTypeInfo& info = r ? r->GetObjectTypeInfo() : ed.GetCurrentTypeInfo();
    if (box) {
      RenderPreview(Vector2(box->GetRect().x, box->GetRect().y), box->GetRect().w, info.editorTexture,
                    info.editorColor);
    }
  }
  RenderPalettes(ed.tileMode);
  if (!ed.tileMode && !ed.floatingBlock.Exists()) RenderAttributeHint();

  // The banner, linearly filtered.
  if (device) {
    device->SetSamplerState(0, gfx::SamplerState::MinFilter, gfx::kFilterLinear);
    device->SetSamplerState(0, gfx::SamplerState::MagFilter, gfx::kFilterLinear);
    device->SetSamplerState(0, gfx::SamplerState::MipFilter, gfx::kFilterLinear);
    // A device was found through g_render above, so g_render is not null here. When the watermark
    // texture has no id, the banner is written as text instead, and only in the colour pass.
    if (g_render->GetTexture(texture_ids::kWatermark).id) {
      g_render->DrawScreenSpace(
          GameRender::MakeSpriteMatrix(XForm2(std::floor(sw / 2), 20, 0.0f), Vector2(120, -30)), g_render->quad,
          Color(1, 1, 1, 1), texture_ids::kWatermark);
    } else if (gRenderPass == RenderPass::Color && g_textHelper) {
      // The black copy, 2 pixels right and down, goes first and acts as the shadow of the white
      // one.
      g_textHelper->DrawEngineBanner(g_screenWidth / 2 + 2, 22, Color(0, 0, 0, 1));
      g_textHelper->DrawEngineBanner(g_screenWidth / 2, 20, Color(1, 1, 1, 1));
    }
    // Ends the linear filtering set for the banner, so that it does not carry over into later
    // drawing.
    g_render->SetDefaultFiltering();
  }

  // The file prompt over everything.
  if (prompt.IsOpen()) {
    const ui::Control* title = promptDialog.GetControl(kPromptTitle);
    const ui::Control* cancel = promptDialog.GetControl(kPromptCancel);
    if (title && cancel) {
      // The panel is measured from the placed title and Cancel button, so it follows the number of
      // listed rows. Its width repeats the formula in LayoutPrompt and has to change along with
      // it.
      const float top = static_cast<float>(title->GetRect().y) - 16.0f;
      const float bottom = static_cast<float>(cancel->GetRect().y + cancel->GetRect().h) + 16.0f;
      const float half = std::min(sw - 40.0f, 640.0f) / 2.0f;
      RenderScreenQuad(Vector2(std::floor(sw / 2), (top + bottom) / 2), Vector2(half, (bottom - top) / 2),
                       Color(0, 0, 0, 0.9f), kPanelOutline);
    }
    promptDialog.Render(elapsed);
  }
}

// Draws the selected type's attribute help where the empty attributes label lies. While the box
// has the focus, the help is split by the caret's position and the matching part is drawn in red;
// otherwise it is all white.
void GameEditorGui::RenderAttributeHint() {
  GameEditor& ed = Editor();
  const GameObjectStub* r = ed.GetSelectedStubType();
  const ui::Control* area = dialog.GetControl(kEdObjectAttributes);
  if (ed.tileMode || !r || !area) return;
  const ObjectTypeInfo& J = r->GetObjectTypeInfo();
  const std::string help = J.getAttributeHelp ? J.getAttributeHelp() : "";
  ui::Rect rect = area->GetRect();
  EditBox* box = FindAttributeBox();
  if (!box || !box->HasFocus()) {
    DrawTextColored(rect, help, 1, 1, 1, 1);
  } else {
    // The caret is a position in the box while the text comes from the record, so the split is
    // right only as long as the two hold the same text.
    const AttributeHint hint = SplitAttributeHint(r->text, box->GetCaret(), help);
    ui::Rect piece = rect;
    // With nothing before the marked part the step is skipped too; otherwise the line would begin
    // with a gap of 6 pixels.
    if (!hint.before.empty()) {
      DrawTextColored(piece, hint.before, 1, 1, 1, 1);
      const int step = MeasureText(hint.before) + 6;
      piece.x += step;
      // The width shrinks by as much as x grows, which keeps the right edge fixed. Starting from x
      // 8 and width 1604, a piece 100 pixels wide leads to x 114 and width 1498.
      piece.w -= step;
    }
    DrawTextColored(piece, hint.marked, 1, 0, 0, 1);
    const int step = MeasureText(hint.marked) + 6;
    piece.x += step;
    piece.w -= step;
    DrawTextColored(piece, hint.after, 1, 1, 1, 1);
  }
  if (g_render && g_render->GetDevice()) {
    // Puts filtering and lighting back for whatever is drawn after the text.
    g_render->SetDefaultFiltering();
    g_render->GetDevice()->SetRenderState(gfx::RenderState::Lighting, 1);
  }
}

// While the prompt is open, a result of true keeps the message from the caller's further handling.
bool GameEditorGui::MsgProc(const platform::WindowMessage& message) {
  using namespace platform;
  if (!prompt.IsOpen()) return dialog.MsgProc(message);
  // Modal: Return is OK, Escape Cancel, and nothing reaches the editor.
  if (message.msg == WM_KEYDOWN && message.vk == VK_RETURN) {
    // Key repeats are swallowed without submitting, so holding Return down does not send the name
    // again and again.
    if (!message.repeat) SubmitPrompt();
    return true;
  }
  if (message.msg == WM_KEYDOWN && message.vk == VK_ESCAPE) {
    CancelPrompt();
    return true;
  }
  // These are the characters 13 (Return) and 27 (Escape) that follow the key messages handled
  // above. They are dropped so that the name box does not receive them as typed text.
  if (message.msg == WM_CHAR && (message.ch == 13 || message.ch == 27)) return true;
  promptDialog.MsgProc(message);
  // A click beside the box keeps typing in it.
  if (prompt.IsOpen() && IsButtonUpMessage(message.msg) && !ui::Dialog::GetFocus()) {
    promptDialog.RequestFocus(PromptNameBox());
  }
  // Size, focus and close messages are reported as unhandled, so the program can still react to
  // them while the prompt is open.
  return message.msg != WM_SIZE && message.msg != WM_SETFOCUS && message.msg != WM_KILLFOCUS &&
         message.msg != WM_CLOSE;
}

// Looks at the event only for the attribute box; for a button, any event it sends triggers the
// action. The toggles just flip their global, and the next Update recolours the button to match.
void GameEditorGui::OnGuiEvent(int event, int id, ui::Control*) {
  GameEditor& ed = Editor();
  switch (id) {
    case kEdLayer1: ed.SetLayer(1); break;
    case kEdLayer0: ed.SetLayer(0); break;
    // Layer number 2 stands for the objects, after the tile layers 0 and 1.
    case kEdStubLayer: ed.SetLayer(2); break;
    case kEdSave:
      if (g_terrain) ShowSaveFileDialog();
      break;
    case kEdLoad:
      if (g_terrain) ShowLoadFileDialog();
      break;
    case kEdAutoSave: g_autoSaveTerrain = !g_autoSaveTerrain; break;
    case kEdGrid: g_showGrid = !g_showGrid; break;
    case kEdSnap: g_editorSnapToGrid = !g_editorSnapToGrid; break;
    case kEdBlockEdit: g_blockEdit = !g_blockEdit; break;
    case kEdRandomize:
      if (g_gameControl) g_gameControl->Randomize();
      break;
    case kEdHelp:
      // An address is opened, never a command line built from it.
      if (g_editorHelpUrl.empty()) {
        GameMessageWindow::GetInstance().AddLine("Help: see the Editor section of README.md.", Color(1, 1, 1, 1));
      } else {
        platform::GetHost().OpenUrl(g_editorHelpUrl);
        GameMessageWindow::GetInstance().AddLine("Opening " + g_editorHelpUrl, Color(1, 1, 1, 1));
      }
      break;
    case kEdClear: ed.ClearWorld(); break;
    case kEdFullScreen:
      platform::GetHost().RequestToggleFullScreen();
      break;
    case kEdAtlasUp:
    case kEdAtlasDown: ed.StepAtlasCell(id == kEdAtlasUp); break;
    case kEdAttributeBox:
      // Only records that the user typed something; RefreshAttributeBox clears the flag when it
      // loads the box anew.
      if (event == ui::kEventEditBoxChange) attributeEdited = true;
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- prompt

void GameEditorGui::LayoutPrompt() {
  const int sw = g_screenWidth;
  const int sh = g_screenHeight;
  const int w = std::min(sw - 40, 640);
  const int x0 = (sw - w) / 2;
  // From the title's top to the buttons' bottom: the title, the name, the
  // listed files, the message line and the buttons, with the panel's 16
  // pixels above and below. The list has as many rows as leave the panel
  // inside the window.
  constexpr int kRowStep = 30;
  constexpr int kPanelMargin = 16;
  // The Cancel button's offset of 128 plus its height of 36, without any rows. Keep it in step
  // with the offsets used below.
  constexpr int kWithoutRows = 164;
  constexpr int kScreenMargin = 4;
  // For a window 480 high this is 480 - 40 - 164 = 276, room for 9 rows if that many buttons
  // exist. The prompt is then 434 high and starts at 23, so its panel runs from 7 to 473.
  const int room = sh - 2 * (kPanelMargin + kScreenMargin) - kWithoutRows;
  // In a very low window the room is negative, and the clamp turns that into no rows.
  promptRows = std::clamp(room / kRowStep, 0, kPromptListedFiles);
  const int height = kWithoutRows + kRowStep * promptRows;
  // The top never goes above 20, so the title and the panel's margin stay on screen even when the
  // rest does not fit.
  const int y0 = std::max((sh - height) / 2, kPanelMargin + kScreenMargin);
  auto place = [this](int id, int x, int y, int cw, int ch) {
    if (ui::Control* c = promptDialog.GetControl(id)) {
      c->SetLocation(x, y);
      c->SetSize(cw, ch);
    }
  };
  promptDialog.SetLocation(0, 0);
  promptDialog.SetSize(sw, sh);
  place(kPromptTitle, sw / 2, y0, 0, 0);
  place(kPromptName, x0 + 20, y0 + 44, w - 40, 36);
  // Rows that do not fit stay hidden, at no size.
  for (int i = 0; i < kPromptListedFiles; ++i) {
    const bool fits = i < promptRows;
    place(kPromptFirstFile + i, x0 + 20, y0 + 88 + kRowStep * i, fits ? w - 40 : 0, fits ? 28 : 0);
  }
  const int list = kRowStep * promptRows;
  place(kPromptMessage, x0 + 20, y0 + 92 + list, w - 40, 30);
  place(kPromptOk, x0 + w - 260, y0 + 128 + list, 110, 36);
  place(kPromptCancel, x0 + w - 130, y0 + 128 + list, 110, 36);
  // A new row count changes which list buttons may be shown, so visibility has to be worked out
  // again. With the prompt closed this merely keeps its controls hidden.
  SyncPromptControls();
}

// Copies the prompt's state into its controls, so it has to run after each change to that state.
// Everything is shown or hidden at once first, and the loop then hides the rows without a file.
void GameEditorGui::SyncPromptControls() {
  const bool open = prompt.IsOpen();
  for (const auto& c : promptDialog.GetControls()) c->SetVisible(open);
  if (!open) return;
  promptDialog.GetControl(kPromptTitle)->SetText(prompt.Title());
  promptDialog.GetControl(kPromptMessage)->SetText(prompt.message);
  for (int i = 0; i < kPromptListedFiles; ++i) {
    ui::Control* b = promptDialog.GetControl(kPromptFirstFile + i);
    // A row needs both a place in the window and a file, so files beyond promptRows are not
    // listed.
    const bool listed = i < promptRows && i < static_cast<int>(prompt.files.size());
    b->SetVisible(listed);
    b->SetText(listed ? prompt.files[i] : "");
  }
  if (EditBox* box = PromptNameBox()) {
    // The box is written only when its text differs, and it then takes the focus back, so that
    // typing goes on after a click on a listed file.
    if (box->GetValue() != prompt.text) box->SetValue(prompt.text);
    promptDialog.RequestFocus(box);
  }
}

// A second request is ignored while the prompt is open, which protects a name being typed. The
// name starts out as the current terrain file.
void GameEditorGui::OpenPrompt(int kind) {
  if (prompt.IsOpen()) return;
  // Takes the focus from the attribute box too, so the next Update ends a running attribute edit.
  ui::Dialog::ClearFocus();
  prompt.Open(static_cast<FilePrompt::Kind>(kind), g_terrainFilename);
  if (EditBox* box = PromptNameBox()) box->SetValue(prompt.text);
  SyncPromptControls();
}

void GameEditorGui::ShowSaveFileDialog() { OpenPrompt(static_cast<int>(FilePrompt::Kind::Save)); }
void GameEditorGui::ShowLoadFileDialog() { OpenPrompt(static_cast<int>(FilePrompt::Kind::Load)); }

// Reached from the OK button, the name box and the Return key. Unless the name is accepted,
// nothing is saved or loaded and the controls are refreshed, with the prompt's message among them.
void GameEditorGui::SubmitPrompt() {
  if (!prompt.IsOpen()) return;
  EditBox* box = PromptNameBox();
  // Read before Submit, so the choice between saving and loading does not depend on what Submit
  // does to the prompt's state.
  const FilePrompt::Kind kind = prompt.GetKind();
  if (prompt.Submit(box ? box->GetValue() : prompt.text) != FilePrompt::Outcome::Accepted) {
    SyncPromptControls();
    return;
  }
  ui::Dialog::ClearFocus();
  SyncPromptControls();
  const std::string name = prompt.Chosen();
  // The prompt is settled by now; without a terrain there is nothing to save or load into.
  if (!g_terrain) return;
  if (kind == FilePrompt::Kind::Save) {
    Editor().SaveWorldAs(name);
  } else {
    // The name becomes "terrainFilename" only when the load happened, so
    // a refused load never aims the next auto-save at the refused file.
    const std::string previous = g_terrainFilename;
    // LoadWorld gets no name as an argument, so the global has to be set before the call and put
    // back if it fails.
    g_terrainFilename = name;
    if (!Editor().LoadWorld()) g_terrainFilename = previous;
  }
}

// Leaves the terrain and its file name alone, and does nothing when the prompt is already closed,
// so callers may call it twice.
void GameEditorGui::CancelPrompt() {
  if (!prompt.IsOpen()) return;
  prompt.Cancel();
  ui::Dialog::ClearFocus();
  SyncPromptControls();
}
