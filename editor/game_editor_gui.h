// GameEditorGui: the level editor's screen dialog. One dialog of the dialog
// layer holds the layer buttons, the tool toggles, Save, Load and Help, the
// labels of the current tile set, object type and selected record, the
// attribute edit box and the tooltip line; the panels, previews, the two
// quick-pick palettes, the attribute hint and the banner are drawn with the
// render core's screen-space draws. As the tools' EditorDialog it answers
// whether typing goes to the attribute box and which palette cell is under
// the mouse.
//
// Save and Load open the file prompt (editor/file_prompt.h), a second dialog
// drawn over the first. It is modal without blocking: the loop runs on, the
// editor's step does nothing, the other controls take no input, Return is
// OK and Escape Cancel (both handled, so Escape does not quit from it).
#pragma once

#include <string>

#include "editor/edit_box.h"
#include "editor/editor_dialog.h"
#include "editor/file_prompt.h"
#include "engine/core/game_gui_base.h"
#include "engine/core/tarvik_math.h"

class GameEditor;
struct ObjectTypeInfo;

// "showHelpPopups", 1: the tooltip line shows.
extern bool g_showHelpPopups;
// "editorHelpUrl", "": the address Help opens (none: a line points to the README).
extern std::string g_editorHelpUrl;

// Control ids of the editor dialog.
enum EditorGuiControl {
  kEdLayerLabel = 0,
  kEdLayer1 = 1,
  kEdLayer0 = 2,
  kEdStubLayer = 3,
  kEdTooltip = 4,
  kEdMouseLine = 5,
  kEdSave = 7,
  kEdLoad = 8,
  kEdAutoSave = 9,
  kEdGrid = 10,
  kEdSnap = 11,
  kEdBlockEdit = 12,
  kEdRandomize = 13,
  kEdHelp = 14,
  kEdClear = 17,
  kEdFullScreen = 18,
  kEdTileSetName = 21,
  kEdTilePreview = 22,
  kEdAtlasCell = 23,
  kEdAtlasUp = 24,
  kEdAtlasDown = 25,
  kEdObjectName = 28,
  kEdObjectPreview = 29,
  kEdSelectedPreview = 30,
  kEdStubType = 33,
  kEdStubHandle = 34,
  kEdStubXForm = 35,
  kEdAttributeBox = 36,
  kEdObjectInfo = 37,
  kEdObjectAttributes = 38,
};

// Control ids of the file prompt's dialog.
enum FilePromptControl {
  kPromptTitle = 100,
  kPromptName = 101,
  kPromptMessage = 102,
  kPromptOk = 103,
  kPromptCancel = 104,
  kPromptFirstFile = 110,  // .. 119
};

class GameEditorGui : public GameGuiBase, public EditorDialog {
 public:
  // resources: the dialog's fonts and drawing (null: the program's manager).
  explicit GameEditorGui(ui::Resources* resources = nullptr);

  // Becomes the dialog of the editor (g_editor unless `editor` is set) and
  // the console's focus hooks; creates fonts and controls; lays them out.
  void Init() override;
  void OnResetDevice() override;
  void Update() override;
  void Render(float elapsed) override;
  bool MsgProc(const platform::WindowMessage& message) override;
  // The dialog's event callback: acts on any event of a control by its id.
  void OnGuiEvent(int event, int id, ui::Control* control);
  // The focus goes (with its checkpoint) and an open prompt is cancelled
  // (leaving the editor, a level reset).
  void ClearFocus();

  // ---- EditorDialog ----
  // The attribute box has the focus; before the controls exist: no control
  // has the focus.
  bool IsAttributeBoxFocused() override;
  void DropAttributeFocus() override;
  std::string GetAttributeText() override;
  bool IsAttributeTextEdited() override { return attributeEdited; }
  void RefreshAttributeBox() override;
  int PickTilePalette() override;
  int PickObjectPalette() override;
  int GetTilePaletteRows() override;
  int GetObjectPaletteRows() override;
  bool IsModal() override { return prompt.IsOpen(); }
  // Whether a key going down now is the dialog's text: every key but F1 to
  // F12 while the file prompt is open (modal: nothing typed into it reaches
  // the editor, however it closes); while the attribute box has the focus,
  // every key but Ctrl and those pressed with it (undo, redo, save and load
  // stay commands while typing).
  bool TakesKey(int vk) const;

  EditBox* FindAttributeBox() const;
  // The tooltip for the mouse now ("" for none).
  std::string UpdateTooltips();
  void RenderAttributeHint();
  // Width of the text in dialog font 0.
  int MeasureText(const std::string& text) const { return dialog.MeasureText(0, text); }
  void DrawTextColored(const ui::Rect& rect, const std::string& text, float r, float g, float b, float a) {
    dialog.DrawTextColored(0, rect, text, r, g, b, a);
  }

  // ---- file prompt ----
  void ShowSaveFileDialog();
  void ShowLoadFileDialog();
  // Return in the prompt: runs the save or load it accepts.
  void SubmitPrompt();
  void CancelPrompt();
  const FilePrompt& Prompt() const { return prompt; }
  EditBox* PromptNameBox() const;

  // The editor whose state the dialog shows (g_editor unless a test says).
  GameEditor* editor = nullptr;
  // Whether the attribute box had the focus at the end of the last Update.
  bool boxFocusedLastStep = false;
  ui::Dialog promptDialog;

 private:
  GameEditor& Editor();
  Vector2 Cursor() const;
  int TilePaletteEntryAt(const Vector2& mouse);
  int ObjectPaletteEntryAt(const Vector2& mouse);
  void OpenPrompt(int kind);
  void LayoutPrompt();
  void SyncPromptControls();
  void RenderPalettes(bool tileMode);
  void RenderPreview(const Vector2& centre, float half, int texture, const Color& color);

  // Update's steps, in this order. The first answers whether the box has the
  // focus; ShowRecordTexts the selected record (null for none).
  bool EndEditWhenBoxLosesFocus();
  void ShowLayerLabel();
  void ShowToggles(EditBox& box, bool focused);
  void ShowTooltip();
  void ShowTileSetLabels();
  void ShowMouseLine();
  const GameObjectStub* ShowRecordTexts(EditBox& box);
  void PlaceLabelsByPalettes();
  void ShowRecordControls(const GameObjectStub* selected);
  void MarkEditedLayer();

  ui::Resources* resources;
  FilePrompt prompt;
  bool attributeEdited = false;
  // Rows of the file list the window has room for.
  int promptRows = kPromptListedFiles;
};

extern GameEditorGui g_editorGui;
