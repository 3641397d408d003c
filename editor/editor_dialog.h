// The editor dialog as the tools see it: whether typing goes to the
// attribute box, the box's text, the palettes under the mouse. GameEditorGui
// implements it; NoDialog is what the editor uses without one (no controls,
// no palettes), and tests install fakes.
#pragma once

#include <string>

class EditorDialog {
 public:
  virtual ~EditorDialog() = default;
  // True while the attribute box has the keyboard focus: the editor's keys
  // are then text, not commands.
  virtual bool IsAttributeBoxFocused() = 0;
  // Drops the box's focus, ending the edit with its checkpoint (before an undo
  // loads another state over the record being typed into).
  virtual void DropAttributeFocus() = 0;
  // The box's text as UTF-8, and whether it changed since the last refresh
  // (only typed text is written into a record).
  virtual std::string GetAttributeText() = 0;
  virtual bool IsAttributeTextEdited() = 0;
  // Shows the single selection's text in the box (empty without one).
  virtual void RefreshAttributeBox() = 0;
  // Palette entry under the mouse, or -1.
  virtual int PickTilePalette() = 0;
  virtual int PickObjectPalette() = 0;
  virtual int GetTilePaletteRows() = 0;
  virtual int GetObjectPaletteRows() = 0;
  // A modal prompt is open: the editor's step does nothing.
  virtual bool IsModal() = 0;
};

// No controls: nothing has the focus, no palette is under the mouse, the
// box text is kept only to be handed back.
class NoDialog : public EditorDialog {
 public:
  bool IsAttributeBoxFocused() override { return false; }
  void DropAttributeFocus() override {}
  std::string GetAttributeText() override { return {}; }
  bool IsAttributeTextEdited() override { return false; }
  void RefreshAttributeBox() override {}
  int PickTilePalette() override { return -1; }
  int PickObjectPalette() override { return -1; }
  int GetTilePaletteRows() override;
  int GetObjectPaletteRows() override;
  bool IsModal() override { return false; }
};
