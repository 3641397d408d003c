// EditBox: the one-line text entry of the editor's dialogs (a record's
// attribute text, a file name), built on the dialog layer's control base.
// It holds code points; UTF-8 goes in and out losslessly (bytes that are not
// valid UTF-8 become U+DC80 + byte and turn back into the same byte). Typed
// characters insert at the caret; Backspace, Delete, Left, Right, Home and
// End edit and move; Ctrl+A selects everything for the next edit, Ctrl+C and
// Ctrl+X copy (and cut) the whole text, Ctrl+V pastes at the caret. Return
// raises kEventEditBoxString, every change kEventEditBoxChange; Escape is
// left to whoever handles it next.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/dialog.h"

std::u32string DecodeUtf8Lossless(std::string_view text);
std::string EncodeUtf8Lossless(std::u32string_view text);

class EditBox : public ui::Control {
 public:
  static constexpr uint32_t kBackground = 0xC0000000u;
  static constexpr uint32_t kSelectionColor = 0xFF3050A0u;

  explicit EditBox(int id);

  // Replaces the text (UTF-8); the caret goes to the end ("" puts it at 0).
  void SetValue(std::string_view utf8);
  std::string GetValue() const { return EncodeUtf8Lossless(value); }
  const std::u32string& GetCodePoints() const { return value; }
  // Caret position in code points.
  int GetCaret() const { return caret; }
  void SetCaret(int position);
  // Everything selected, as Ctrl+A does: the next typed text replaces it.
  void SelectAll() { allSelected = true; }
  void SetBorderWidth(int width) { border = width; }
  void SetSpacing(int pixels) { spacing = pixels; }

  bool IsInteractive() const override { return true; }
  bool HandleMouse(const platform::WindowMessage& message, int x, int y) override;
  bool HandleKeyboard(const platform::WindowMessage& message) override;
  void OnFocusIn() override;
  void OnFocusOut() override;
  void Render(ui::Canvas& canvas, float elapsed) override;

 private:
  void Changed();
  void ReplaceAll(std::u32string_view with);
  int TextWidth(std::size_t from, std::size_t to) const;
  void ScrollToCaret();

  std::u32string value;
  int caret = 0;
  int firstVisible = 0;  // code point at the box's left edge
  bool allSelected = false;
  int border = 1;
  int spacing = 1;
  float blink = 0.0f;
};
