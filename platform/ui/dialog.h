// The dialog layer shared by the game GUI and the level editor's dialog: a
// dialog of controls (statics, buttons, and whatever a user derives from
// Control, such as the editor's edit box) with text layout, mouse hit tests,
// button states, one process-wide keyboard focus and a click event.
//
// The model holds no device state: it measures text through a ui::FontSet
// and draws through a ui::Canvas, both handed out by ui::Resources. The
// program's implementation lives over the render core
// (engine/render/dialog_resources.h); tests pass fakes with fixed advances.
//
// Text formats are the bit sets of the text-drawing flags the layouts were
// written for, kept as numbers: centre 0x1, word break 0x10, no clip 0x100.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_message.h"

namespace ui {

// The format bits: each line centred on x, words broken at the width, no
// clipping, only measuring.
inline constexpr uint32_t kFormatCentreBit = 0x1;
inline constexpr uint32_t kFormatWordBreak = 0x10;
inline constexpr uint32_t kFormatNoClip = 0x100;
inline constexpr uint32_t kFormatCalcRect = 0x400;
// The layouts in use: centred on x (unsized static), starting at x, centred
// and wrapped to the control's width, top-left clipped to the control.
inline constexpr uint32_t kFormatCentre = kFormatCentreBit | kFormatNoClip;                        // 0x101
inline constexpr uint32_t kFormatLeft = kFormatNoClip;                                            // 0x100
inline constexpr uint32_t kFormatCentreWrapped = kFormatCentreBit | kFormatWordBreak | kFormatNoClip;  // 0x111
inline constexpr uint32_t kFormatClipped = 0;

// Events of the dialog callback (the values the dialog's users were written
// against). Only clicks are raised by this layer; an edit box raises its own.
inline constexpr int kEventButtonClicked = 0x0101;
inline constexpr int kEventEditBoxString = 0x0601;
inline constexpr int kEventEditBoxChange = 0x0602;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  // Half-open: [x, x + w) x [y, y + h).
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Measures text in fonts it hands out by (face, pixel height).
class FontSet {
 public:
  virtual ~FontSet() = default;
  // A handle for the face at that cell height (weight 400; "Arial Bold" is
  // the bold face). The same (face, height) gives the same handle. A face
  // that cannot be opened still gets a handle: it measures 0 and draws nothing.
  virtual int AddFont(const std::string& face, int heightPx) = 0;
  // Line advance in pixels (the cell height asked for).
  virtual int LineHeight(int font) const = 0;
  // Width in pixels of one line (no '\n'), trailing spaces included.
  virtual int MeasureLine(int font, std::string_view line) = 0;
};

// Draws for the dialog in back-buffer pixels, y down.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void Begin() {}
  virtual void End() {}
  virtual void FillRect(const Rect& rect, uint32_t argb) = 0;
  // A 1-pixel outline just inside the rectangle.
  virtual void OutlineRect(const Rect& rect, uint32_t argb) = 0;
  // One line (no control characters) with its top-left at (x, y), tinted
  // argb. With a clip rectangle the line is cut to it.
  virtual void DrawLine(int font, std::string_view line, int x, int y, uint32_t argb, const Rect* clip) = 0;
};

class Resources {
 public:
  virtual ~Resources() = default;
  virtual FontSet& Fonts() = 0;
  virtual Canvas& GetCanvas() = 0;
  // The window keeps the mouse while a button is held down.
  virtual void SetMouseCapture(bool capture) {}
};

enum class ControlType { Static, Button, EditBox, Other };
enum class ControlState { Normal, MouseOver, Pressed, Focus, Disabled, Hidden };
inline constexpr int kControlStateCount = 6;

// Text without control characters other than '\n' (a tab would draw a box).
std::string StripControlCharacters(std::string_view text);

// One laid-out line: a view into the text it was laid out from.
struct TextLine {
  std::string_view text;
  int x = 0, y = 0, width = 0;
};

// Lays text (already stripped) out in a rectangle by format. Unsized
// (w = 0) centre and left formats anchor at (x, y); word break wraps at
// spaces to the width; format 0 starts at the top-left. Lines advance by
// the font's line height. Appends to lines (cleared first).
void LayoutText(FontSet& fonts, int font, std::string_view text, uint32_t format, const Rect& rect,
                std::vector<TextLine>& lines);

class Dialog;

class Control {
 public:
  Control(ControlType type, int id);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  ControlType GetType() const { return type; }
  int GetId() const { return id; }
  Dialog* GetDialog() const { return dialog; }

  // UTF-8; control characters other than '\n' are not drawn.
  void SetText(std::string_view text);
  const std::string& GetText() const { return text; }
  void SetTextColor(uint32_t argb) { textColor = argb; }
  uint32_t GetTextColor() const { return textColor; }
  // A dialog font index, for every drawing element of the control.
  void SetFont(int index) { font = index; }
  int GetFont() const { return font; }
  void SetFormat(uint32_t flags) { format = flags; }
  uint32_t GetFormat() const { return format; }
  // Hiding or disabling the focused control takes the focus away.
  void SetVisible(bool visible);
  bool IsVisible() const { return visible; }
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled; }
  void SetLocation(int x, int y) {
    rect.x = x;
    rect.y = y;
  }
  void SetSize(int w, int h) {
    rect.w = w;
    rect.h = h;
  }
  // Relative to the dialog's origin.
  const Rect& GetRect() const { return rect; }
  bool HasFocus() const;

  // Whether the control takes mouse presses and can hold the focus (visible
  // and enabled buttons and edit boxes; never statics).
  virtual bool IsInteractive() const { return false; }
  virtual bool CanHaveFocus() const { return IsInteractive() && visible && enabled; }
  // Mouse messages in dialog coordinates; true when handled.
  virtual bool HandleMouse(const platform::WindowMessage& message, int x, int y) { return false; }
  // Key and character messages, given while the control has the focus.
  virtual bool HandleKeyboard(const platform::WindowMessage& message) { return false; }
  virtual void OnFocusIn() {}
  virtual void OnFocusOut() {}
  // Hidden controls are not drawn (the dialog skips them).
  virtual void Render(Canvas& canvas, float elapsed) = 0;

 protected:
  friend class Dialog;
  // Draws the text in the control's rectangle (moved by the dialog origin)
  // with the format, in a colour; nothing when its alpha is 0.
  void DrawText(Canvas& canvas, uint32_t argb, uint32_t withFormat);

  ControlType type;
  int id;
  Dialog* dialog = nullptr;
  std::string text;
  std::string drawText;  // text without control characters
  uint32_t textColor = 0xFFFFFFFFu;
  int font = 0;
  uint32_t format = kFormatCentre;
  bool visible = true;
  bool enabled = true;
  Rect rect;
};

class Static : public Control {
 public:
  explicit Static(int id) : Control(ControlType::Static, id) {}
  void Render(Canvas& canvas, float elapsed) override;
};

class Button : public Control {
 public:
  static constexpr uint32_t kDisabledTextColor = 0xFF909090u;

  explicit Button(int id);
  void SetFillColor(ControlState state, uint32_t argb) { fill[static_cast<int>(state)] = argb; }
  uint32_t GetFillColor(ControlState state) const { return fill[static_cast<int>(state)]; }
  bool IsPressed() const { return pressed; }
  // The state the button draws in now.
  ControlState GetState() const;

  bool IsInteractive() const override { return true; }
  bool HandleMouse(const platform::WindowMessage& message, int x, int y) override;
  void Render(Canvas& canvas, float elapsed) override;

 private:
  friend class Dialog;
  uint32_t fill[kControlStateCount];
  bool pressed = false;
};

class Dialog {
 public:
  using Callback = std::function<void(int event, int id, Control* control)>;

  Dialog();
  ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Binds fonts and drawing; the callback runs inside MsgProc or ActivateFocus.
  void Init(Resources* resources);
  void SetCallback(Callback callback) { this->callback = std::move(callback); }
  Resources* GetResources() const { return resources; }

  // Font index -> (face, pixel height). Needs Init.
  void SetFont(int index, const std::string& face, int heightPx);
  int GetFontHandle(int index) const;

  // Creation order is drawing order, and the one created last wins a hit test.
  Static* AddStatic(int id, std::string_view text, int x, int y, int w, int h);
  Button* AddButton(int id, std::string_view text, int x, int y, int w, int h);
  Control* AddControl(std::unique_ptr<Control> control);
  // Null for unknown ids.
  Control* GetControl(int id) const;
  Control* GetControl(int id, ControlType type) const;
  Static* GetStatic(int id) const;
  Button* GetButton(int id) const;
  const std::vector<std::unique_ptr<Control>>& GetControls() const { return controls; }

  // The origin moves every control and DrawTextColored.
  void SetLocation(int x, int y) {
    originX = x;
    originY = y;
  }
  void SetSize(int w, int h) {
    width = w;
    height = h;
  }
  int GetX() const { return originX; }
  int GetY() const { return originY; }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }

  void Render(float elapsed);
  // True when the dialog handled the message (it then goes no further).
  bool MsgProc(const platform::WindowMessage& message);
  // false: MsgProc answers false without looking at the message.
  void SetInputEnabled(bool enabled);
  bool IsInputEnabled() const { return inputEnabled; }

  // The one focused control of the process, in any dialog (null for none).
  static Control* GetFocus();
  // The focused control gets its focus-out, none is focused, every dialog's
  // pressed button is let go and the mouse capture released.
  static void ClearFocus();
  // Focuses a control of this dialog (the previous one gets its focus-out).
  void RequestFocus(Control* control);
  // Next (+1) or previous (-1) focusable control in creation order, wrapping;
  // from none, the first or the last. False when nothing can take the focus.
  bool MoveFocus(int direction);
  // The focused button of this dialog fires its click. False otherwise.
  bool ActivateFocus();

  // The visible, enabled button or edit box under the last mouse position.
  Control* GetMouseOver() const;

  // Width of the widest line of the text in a dialog font (trailing spaces count).
  int MeasureText(int fontIndex, std::string_view text) const;
  // Format 0 into the rectangle moved by the origin, clipped to it; channels
  // clamped to 0..1 and rounded to bytes; nothing when a is 0.
  void DrawTextColored(int fontIndex, const Rect& rect, std::string_view text, float r, float g, float b,
                       float a);

  // Raises an event through the callback.
  void SendEvent(int event, Control* control);
  // The layout buffer shared by the controls' draws.
  std::vector<TextLine>& LayoutBuffer() { return layout; }

 private:
  friend class Control;
  friend class Button;
  Control* HitTest(int x, int y) const;
  void ReleasePress();

  Resources* resources = nullptr;
  Callback callback;
  std::vector<std::unique_ptr<Control>> controls;
  std::vector<int> fontHandles;
  std::vector<TextLine> layout;
  int originX = 0, originY = 0, width = 0, height = 0;
  int mouseX = -1000000, mouseY = -1000000;
  bool inputEnabled = true;
  Button* pressedButton = nullptr;
};

// Packs a colour given as floats (clamped to 0..1, rounded) into ARGB.
uint32_t PackArgb(float r, float g, float b, float a);

}  // namespace ui
