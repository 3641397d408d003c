/*
 * Lays out text, draws controls and turns window messages into clicks and focus changes. Messages
 * enter at MsgProc, which moves them into dialog coordinates, picks a control by hit test or by
 * the focus, and raises a finished click through SendEvent. Drawing goes from Render to the
 * visible controls, whose text passes through LayoutText into the dialog's shared line buffer and
 * on to the canvas. The focus is one pointer for the whole process, while a held button belongs to
 * its dialog. Init has to come before SetFont, or the font slot stays without a handle.
 */
#include "platform/ui/dialog.h"

#include <algorithm>

namespace ui {

namespace {

// The one focused control of the process and every live dialog (so that
// clearing the focus can also let go of every pressed button).
Control* s_focus = nullptr;

// A function-local static is built on first use, so a dialog constructed during static
// initialisation finds the list ready, and the list outlives such a dialog at exit.
std::vector<Dialog*>& LiveDialogs() {
  static std::vector<Dialog*> dialogs;
  return dialogs;
}

uint32_t ChannelByte(float c) {
  // The negated test catches NaN too, since every comparison with NaN is false; converting NaN to
  // an integer would be undefined. In between, 0.5 gives 127.5 + 0.5 = 128.
  if (!(c > 0.0f)) return 0;  // also NaN
  if (c >= 1.0f) return 255;
  return static_cast<uint32_t>(c * 255.0f + 0.5f);
}

bool IsSpace(char c) { return c == ' '; }

// Wraps one paragraph (no '\n') at spaces to the width: a line grows word by
// word while it fits; a word wider than the width stays alone and unbroken;
// the spaces at a break belong to no line.
void WrapParagraph(FontSet& fonts, int font, std::string_view p, int width, std::vector<std::string_view>& out) {
  const std::size_t n = p.size();
  if (n == 0) {
    out.push_back(p);
    return;
  }
  std::size_t start = 0;
  while (start < n) {
    std::size_t end = start;
    while (end < n && IsSpace(p[end])) ++end;  // leading spaces of the paragraph stay
    while (end < n && !IsSpace(p[end])) ++end;
    // Tries one more word at a time, measuring the whole line from start. With 10-pixel characters
    // and width 50, "ab cd ef" grows to "ab cd" (50, still fits), then stops at 80, so "ef" opens
    // the next line.
    while (true) {
      std::size_t wordStart = end;
      while (wordStart < n && IsSpace(p[wordStart])) ++wordStart;
      if (wordStart >= n) break;
      std::size_t wordEnd = wordStart;
      while (wordEnd < n && !IsSpace(p[wordEnd])) ++wordEnd;
      if (fonts.MeasureLine(font, p.substr(start, wordEnd - start)) > width) break;
      end = wordEnd;
    }
    // At least one character has been taken by now, because the first word is accepted unmeasured;
    // this is what makes the outer loop end even at a tiny width.
    out.push_back(p.substr(start, end - start));
    start = end;
    while (start < n && IsSpace(p[start])) ++start;
  }
}

}  // namespace

// Works on bytes: those from 0x80 up are kept, so UTF-8 sequences survive. The unsigned cast
// matters where char is signed, as such bytes would otherwise compare below 0x20. A "\r\n" comes
// out as "\n".
std::string StripControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n' || (u >= 0x20 && u != 0x7F)) out += c;
  }
  return out;
}

// Alpha sits in the top byte, so callers test argb >> 24 for invisibility. Red 1, green 0.5, blue
// 0, alpha 1 packs to 0xFFFF8000.
uint32_t PackArgb(float r, float g, float b, float a) {
  return (ChannelByte(a) << 24) | (ChannelByte(r) << 16) | (ChannelByte(g) << 8) | ChannelByte(b);
}

// Splits at '\n' first, then wraps each paragraph if asked. An empty text or paragraph still
// yields one empty line, which keeps blank lines in the vertical spacing. The results are views
// into text, so the caller must keep that storage alive and unchanged while it reads them.
void LayoutText(FontSet& fonts, int font, std::string_view text, uint32_t format, const Rect& rect,
                std::vector<TextLine>& lines) {
  lines.clear();
  const int lineHeight = fonts.LineHeight(font);
  const bool wrap = (format & kFormatWordBreak) != 0 && rect.w > 0;
  // Kept between calls to reuse its memory; each call clears it before use.
  static thread_local std::vector<std::string_view> pieces;
  pieces.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    const std::string_view paragraph =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (wrap) {
      WrapParagraph(fonts, font, paragraph, rect.w, pieces);
    } else {
      pieces.push_back(paragraph);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  int y = rect.y;
  for (std::string_view piece : pieces) {
    TextLine line;
    line.text = piece;
    line.width = piece.empty() ? 0 : fonts.MeasureLine(font, piece);
    if (format & kFormatCentreBit) {
      line.x = rect.w > 0 ? rect.x + (rect.w - line.width) / 2 : rect.x - line.width / 2;
    } else {
      line.x = rect.x;
    }
    line.y = y;
    y += lineHeight;
    lines.push_back(line);
  }
}

// ---------------------------------------------------------------- controls

Control::Control(ControlType type_, int id_) : type(type_), id(id_) {}

Control::~Control() {
  // The pointer is dropped without OnFocusOut: the derived part is already destroyed here, so a
  // virtual call could no longer reach it.
  if (s_focus == this) s_focus = nullptr;
}

// Keeps two copies: the text as given for GetText, and the stripped one that DrawText lays out.
// Setting an equal text returns early and skips the stripping.
void Control::SetText(std::string_view value) {
  if (value == text) return;
  text.assign(value);
  drawText = StripControlCharacters(value);
}

bool Control::HasFocus() const { return s_focus == this; }

// A button can be held without having the focus, since Button::HandleMouse never asks for it. The
// press is therefore checked separately, after ClearFocus has had its chance to release it.
void Control::SetVisible(bool value) {
  visible = value;
  if (!value) {
    if (HasFocus()) Dialog::ClearFocus();
    if (dialog && dialog->pressedButton == this) dialog->ReleasePress();
  }
}

void Control::SetEnabled(bool value) {
  enabled = value;
  if (!value) {
    if (HasFocus()) Dialog::ClearFocus();
    if (dialog && dialog->pressedButton == this) dialog->ReleasePress();
  }
}

// The control must belong to a dialog with resources, as font handle, origin and line buffer all
// come from there. Any format without the no-clip bit cuts the lines to the control's rectangle.
void Control::DrawText(Canvas& canvas, uint32_t argb, uint32_t withFormat) {
  if ((argb >> 24) == 0 || drawText.empty() || !dialog || !dialog->resources) return;
  FontSet& fonts = dialog->resources->Fonts();
  const int handle = dialog->GetFontHandle(font);
  Rect r = rect;
  r.x += dialog->originX;
  r.y += dialog->originY;
  const bool clip = (withFormat & kFormatNoClip) == 0;
  if (clip && (r.w <= 0 || r.h <= 0)) return;  // nothing of it can show
  std::vector<TextLine>& lines = dialog->LayoutBuffer();
  LayoutText(fonts, handle, drawText, withFormat, r, lines);
  if (type == ControlType::Button) {
    // Buttons centre their text block vertically as well.
    const int block = static_cast<int>(lines.size()) * fonts.LineHeight(handle);
    // The whole block moves by one offset: two 16-pixel lines in a button 40 high start 4 pixels
    // down. A block taller than the button gets a negative offset and is clipped at both ends.
    for (TextLine& line : lines) line.y += (r.h - block) / 2;
  }
  for (const TextLine& line : lines) {
    if (!line.text.empty()) canvas.DrawLine(handle, line.text, line.x, line.y, argb, clip ? &r : nullptr);
  }
}

void Static::Render(Canvas& canvas, float elapsed) { DrawText(canvas, textColor, format); }

Button::Button(int id_) : Control(ControlType::Button, id_) {
  SetFillColor(ControlState::Normal, 0x80333333u);
  SetFillColor(ControlState::MouseOver, 0xA0505050u);
  SetFillColor(ControlState::Pressed, 0xC0202020u);
  SetFillColor(ControlState::Focus, 0xA0505050u);
  SetFillColor(ControlState::Disabled, 0xC8808080u);
  SetFillColor(ControlState::Hidden, 0u);
  format = kFormatCentre;
}

// The order of the tests is the priority: a held button stays Pressed even when the mouse has left
// it, and the focus hides the mouse-over look.
ControlState Button::GetState() const {
  if (!visible) return ControlState::Hidden;
  if (!enabled) return ControlState::Disabled;
  if (pressed) return ControlState::Pressed;
  if (HasFocus()) return ControlState::Focus;
  if (dialog && dialog->GetMouseOver() == this) return ControlState::MouseOver;
  return ControlState::Normal;
}

// Only starts the click; Dialog::MsgProc finishes it on release. The dialog pointer is used
// unchecked, because the call comes from a dialog's hit test on its own controls.
bool Button::HandleMouse(const platform::WindowMessage& message, int x, int y) {
  if (message.msg != platform::WM_LBUTTONDOWN && message.msg != platform::WM_LBUTTONDBLCLK) return false;
  pressed = true;
  dialog->pressedButton = this;
  if (dialog->resources) dialog->resources->SetMouseCapture(true);
  return true;
}

void Button::Render(Canvas& canvas, float elapsed) {
  const ControlState state = GetState();
  Rect r = rect;
  r.x += dialog->originX;
  r.y += dialog->originY;
  const uint32_t fillColor = fill[static_cast<int>(state)];
  if (fillColor >> 24) canvas.FillRect(r, fillColor);
  const uint32_t color = enabled ? textColor : kDisabledTextColor;
  if (state == ControlState::Focus) canvas.OutlineRect(r, color);
  // Centred horizontally and vertically, never wrapped, and clipped to the
  // button: a button that was never given a size shows no text.
  DrawText(canvas, color, kFormatCentreBit);
}

// ---------------------------------------------------------------- dialog

Dialog::Dialog() { LiveDialogs().push_back(this); }

Dialog::~Dialog() {
  auto& dialogs = LiveDialogs();
  dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
  // The controls are destroyed after this body, so the focus is let go while the focused control
  // can still be asked for its dialog.
  if (s_focus && s_focus->dialog == this) s_focus = nullptr;
}

void Dialog::Init(Resources* resources_) { resources = resources_; }

void Dialog::SetFont(int index, const std::string& face, int heightPx) {
  if (index < 0) return;
  // Slots skipped over get -1, meaning no font: a first SetFont(3, ...) leaves 0 to 2 at -1.
  if (static_cast<std::size_t>(index) >= fontHandles.size()) fontHandles.resize(index + 1, -1);
  fontHandles[index] = resources ? resources->Fonts().AddFont(face, heightPx) : -1;
}

int Dialog::GetFontHandle(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= fontHandles.size()) return -1;
  return fontHandles[index];
}

// Takes ownership. The returned pointer stays valid as the list grows, since the vector moves only
// the unique_ptrs, not the controls.
Control* Dialog::AddControl(std::unique_ptr<Control> control) {
  if (!control) return nullptr;
  control->dialog = this;
  controls.push_back(std::move(control));
  return controls.back().get();
}

Static* Dialog::AddStatic(int id, std::string_view text, int x, int y, int w, int h) {
  auto control = std::make_unique<Static>(id);
  control->SetText(text);
  control->SetLocation(x, y);
  control->SetSize(w, h);
  return static_cast<Static*>(AddControl(std::move(control)));
}

Button* Dialog::AddButton(int id, std::string_view text, int x, int y, int w, int h) {
  auto control = std::make_unique<Button>(id);
  control->SetText(text);
  control->SetLocation(x, y);
  control->SetSize(w, h);
  return static_cast<Button*>(AddControl(std::move(control)));
}

// With duplicate ids the control created first is returned.
Control* Dialog::GetControl(int id) const {
  for (const auto& c : controls) {
    if (c->GetId() == id) return c.get();
  }
  return nullptr;
}

// GetStatic and GetButton cast the result on the strength of the type tag alone, so a control
// constructed with ControlType::Button must really be a Button.
Control* Dialog::GetControl(int id, ControlType type) const {
  for (const auto& c : controls) {
    if (c->GetId() == id && c->GetType() == type) return c.get();
  }
  return nullptr;
}

Static* Dialog::GetStatic(int id) const { return static_cast<Static*>(GetControl(id, ControlType::Static)); }
Button* Dialog::GetButton(int id) const { return static_cast<Button*>(GetControl(id, ControlType::Button)); }

void Dialog::Render(float elapsed) {
  if (!resources) return;
  Canvas& canvas = resources->GetCanvas();
  canvas.Begin();
  for (const auto& c : controls) {
    if (c->IsVisible()) c->Render(canvas, elapsed);
  }
  canvas.End();
}

// Walks backwards through the drawing order, so the control drawn on top is found first. Statics
// are passed over and do not block a button beneath them.
Control* Dialog::HitTest(int x, int y) const {
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    const Control* c = it->get();
    if (c->IsInteractive() && c->IsVisible() && c->IsEnabled() && c->GetRect().Contains(x, y)) return it->get();
  }
  return nullptr;
}

// Does nothing when no button is held, so the mouse capture is left as it is then.
void Dialog::ReleasePress() {
  if (!pressedButton) return;
  pressedButton->pressed = false;
  pressedButton = nullptr;
  if (resources) resources->SetMouseCapture(false);
}

void Dialog::SetInputEnabled(bool enabled) {
  // Once input is off MsgProc ignores the button-up message, so a press in progress has to end
  // here or the button would stay down with the mouse captured.
  if (inputEnabled && !enabled) ReleasePress();
  inputEnabled = enabled;
}

bool Dialog::MsgProc(const platform::WindowMessage& message) {
  if (!inputEnabled) return false;
  using namespace platform;
  const uint32_t msg = message.msg;
  if (msg == WM_MOUSEMOVE || IsMouseButtonMessage(msg) || (msg >= WM_XBUTTONDOWN && msg <= WM_MOUSEHWHEEL)) {
    // Control rectangles are relative to the origin: with originX = 100, a message at 130 becomes
    // 30.
    const int x = message.x - originX;
    const int y = message.y - originY;
    if (msg != WM_MOUSEWHEEL && msg != WM_MOUSEHWHEEL) {
      mouseX = x;
      mouseY = y;
    }
    if (msg == WM_MOUSEMOVE) return false;
    if (msg == WM_LBUTTONUP && pressedButton) {
      Button* button = pressedButton;
      // The press and the capture end before the callback runs, so the callback already sees the
      // button released and may hide or disable it.
      ReleasePress();
      // Letting go outside the button cancels the click, but the message still counts as handled
      // because the press began here.
      if (button->IsVisible() && button->IsEnabled() && button->GetRect().Contains(x, y)) {
        SendEvent(kEventButtonClicked, button);
      }
      return true;
    }
    Control* hit = HitTest(x, y);
    if (hit) return hit->HandleMouse(message, x, y);
    // A left press on no control ends any focus (the editor's attribute
    // editing stops when the user clicks elsewhere); the press goes on.
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
      if (s_focus) ClearFocus();
    }
    return false;
  }
  if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) {
    Control* focus = s_focus;
    // The focus may lie in another dialog; only its owner passes keys on, so one message offered
    // to several dialogs is not typed twice.
    if (focus && focus->dialog == this && focus->IsVisible() && focus->IsEnabled()) {
      return focus->HandleKeyboard(message);
    }
  }
  return false;
}

Control* Dialog::GetFocus() { return s_focus; }

void Dialog::ClearFocus() {
  Control* old = s_focus;
  // Cleared before OnFocusOut is called below, so that handler finds no focus and a nested
  // ClearFocus cannot notify the same control again.
  s_focus = nullptr;
  for (Dialog* d : LiveDialogs()) {
    if (d->pressedButton) {
      // ReleasePress also gives up the capture; the other branch covers the old focus owner's
      // dialog when no button is held there.
      d->ReleasePress();
    } else if (d->resources && old && old->dialog == d) {
      d->resources->SetMouseCapture(false);
    }
  }
  if (old) old->OnFocusOut();
}

// Null takes the focus away without touching held buttons, unlike ClearFocus. The new control is
// already set when the old one gets OnFocusOut.
void Dialog::RequestFocus(Control* control) {
  if (control == s_focus) return;
  if (control && (control->dialog != this || !control->CanHaveFocus())) return;
  Control* old = s_focus;
  s_focus = control;
  if (old) old->OnFocusOut();
  if (control) control->OnFocusIn();
}

bool Dialog::MoveFocus(int direction) {
  const int n = static_cast<int>(controls.size());
  int current = -1;
  for (int i = 0; i < n; ++i) {
    if (controls[i].get() == s_focus) current = i;
  }
  const int step = direction < 0 ? -1 : 1;
  // With no focus in this dialog the search starts just outside the list, so the first step lands
  // on an end: for three controls going back, (3 - 1 + 3) % 3 = 2.
  int i = current >= 0 ? current : (step > 0 ? -1 : n);
  // At most n steps, the last of which returns to the current control; if that is the only
  // focusable one it keeps the focus and the answer is still true.
  for (int tries = 0; tries < n; ++tries) {
    i = (i + step + n) % n;
    if (controls[i]->CanHaveFocus()) {
      RequestFocus(controls[i].get());
      return true;
    }
  }
  return false;
}

bool Dialog::ActivateFocus() {
  Control* focus = s_focus;
  if (!focus || focus->dialog != this || focus->GetType() != ControlType::Button || !focus->CanHaveFocus()) {
    return false;
  }
  SendEvent(kEventButtonClicked, focus);
  return true;
}

// Computed afresh on each call, so hiding or moving a control changes the result without a mouse
// move.
Control* Dialog::GetMouseOver() const { return HitTest(mouseX, mouseY); }

int Dialog::MeasureText(int fontIndex, std::string_view text) const {
  if (!resources) return 0;
  FontSet& fonts = resources->Fonts();
  const int handle = GetFontHandle(fontIndex);
  const std::string stripped = StripControlCharacters(text);
  std::string_view rest = stripped;
  int widest = 0;
  while (true) {
    const std::size_t nl = rest.find('\n');
    // When nl is npos, substr takes all that is left, which makes the last line need no special
    // case.
    const std::string_view line = rest.substr(0, nl);
    if (!line.empty()) widest = std::max(widest, fonts.MeasureLine(handle, line));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return widest;
}

void Dialog::DrawTextColored(int fontIndex, const Rect& rect, std::string_view text, float r, float g, float b,
                             float a) {
  const uint32_t argb = PackArgb(r, g, b, a);
  if ((argb >> 24) == 0 || !resources) return;
  Rect moved = rect;
  moved.x += originX;
  moved.y += originY;
  const std::string stripped = StripControlCharacters(text);
  FontSet& fonts = resources->Fonts();
  const int handle = GetFontHandle(fontIndex);
  // The lines are views into the local stripped text, so they may be read only until this function
  // returns.
  LayoutText(fonts, handle, stripped, kFormatClipped, moved, layout);
  Canvas& canvas = resources->GetCanvas();
  canvas.Begin();
  for (const TextLine& line : layout) {
    if (!line.text.empty()) canvas.DrawLine(handle, line.text, line.x, line.y, argb, &moved);
  }
  canvas.End();
}

void Dialog::SendEvent(int event, Control* control) {
  // An event without a control carries the id -1.
  if (callback) callback(event, control ? control->GetId() : -1, control);
}

}  // namespace ui
