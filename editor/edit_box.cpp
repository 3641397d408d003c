/*
 * Edits one line of text held as code points, so caret and scroll positions count code points and
 * not bytes. Window messages reach HandleKeyboard and HandleMouse, which change value, caret and
 * firstVisible; text edits end in Changed, which hands the UTF-8 form to SetText and raises the
 * change event. Render draws from that state. The methods keep 0 <= firstVisible <= caret <=
 * value.size(), which the substr call in Render depends on.
 */
#include "editor/edit_box.h"

#include <algorithm>
#include <cmath>

#include "platform/text_input.h"

namespace {

// A code point standing for one byte that is not part of valid UTF-8.
constexpr char32_t kRawByteBase = 0xDC80;

// The raw-byte test has to come first: U+DC80..U+DCFF would otherwise take the three-byte branch
// and not come back as the byte it was read from.
void AppendUtf8(std::string& out, char32_t c) {
  // U+DC80..U+DCFF: the raw byte 0x80..0xFF it was decoded from.
  if (c >= kRawByteBase && c <= kRawByteBase + 0x7F) {
    out += static_cast<char>(0x80 + (c - kRawByteBase));
    return;
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC, for example, splits into 0x02, 0x02 and 0x2C and comes out as E2 82 AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::u32string DecodeUtf8Lossless(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (b < 0x80) {
      out += b;
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      length = 2, c = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3, c = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4, c = b & 0x07, minimum = 0x10000;
    }
    // A byte that cannot start a sequence leaves length at 0, and a sequence cut off by the end of
    // the text fails the size test; both end up as raw bytes.
    bool valid = length > 0 && i + length <= s.size();
    for (int k = 1; valid && k < length; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
    if (valid) {
      out += c;
      i += length;
    } else {
      // b is at least 0x80 here, since ASCII was taken above; 0xFF gives U+DCFF. Only this one
      // byte is consumed, because the next one may start a valid character.
      out += kRawByteBase + (b - 0x80);
      ++i;
    }
  }
  return out;
}

std::string EncodeUtf8Lossless(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

EditBox::EditBox(int id_) : ui::Control(ui::ControlType::EditBox, id_) { format = ui::kFormatClipped; }

void EditBox::SetValue(std::string_view utf8) {
  value = DecodeUtf8Lossless(utf8);
  caret = static_cast<int>(value.size());
  firstVisible = 0;
  allSelected = false;
  // Goes to SetText directly and not through Changed, so this method sends no change event itself.
  SetText(GetValue());
}

void EditBox::SetCaret(int position) {
  caret = std::clamp(position, 0, static_cast<int>(value.size()));
  firstVisible = std::min(firstVisible, caret);
}

void EditBox::Changed() {
  // The text is updated before the event, so a handler that reads the box gets the new value.
  SetText(GetValue());
  if (dialog) dialog->SendEvent(ui::kEventEditBoxChange, this);
}

void EditBox::ReplaceAll(std::u32string_view with) {
  value.assign(with);
  caret = static_cast<int>(value.size());
  firstVisible = 0;
  allSelected = false;
}

// Measures with control characters stripped, as Render draws the text, so that caret and clicks
// line up with it.
int EditBox::TextWidth(std::size_t from, std::size_t to) const {
  if (!dialog || !dialog->GetResources() || to <= from) return 0;
  const std::string piece = EncodeUtf8Lossless(std::u32string_view(value).substr(from, to - from));
  return dialog->GetResources()->Fonts().MeasureLine(dialog->GetFontHandle(font),
                                                    ui::StripControlCharacters(piece));
}

void EditBox::ScrollToCaret() {
  const int inner = rect.w - 2 * (border + spacing);
  // A caret left of the view becomes its left edge. One too far right drops code points from the
  // left until the text up to it fits, at the latest when firstVisible reaches the caret.
  if (caret < firstVisible) firstVisible = caret;
  while (firstVisible < caret && TextWidth(firstVisible, caret) > inner) ++firstVisible;
}

bool EditBox::HandleMouse(const platform::WindowMessage& message, int x, int) {
  using namespace platform;
  if (message.msg != WM_LBUTTONDOWN && message.msg != WM_LBUTTONDBLCLK) {
    return message.msg == WM_LBUTTONUP || message.msg == WM_RBUTTONDOWN || message.msg == WM_RBUTTONUP;
  }
  if (dialog) dialog->RequestFocus(this);
  // The caret goes to the character boundary nearest the click.
  const int left = rect.x + border + spacing;
  int best = firstVisible;
  int bestDistance = std::abs(x - left);
  // Boundaries at 0, 10 and 20 pixels and a click at 14 give distances 14, 4 and 6, so the second
  // wins. On a tie the left one stays, as the comparison is strict.
  for (int i = firstVisible + 1; i <= static_cast<int>(value.size()); ++i) {
    const int d = std::abs(x - (left + TextWidth(firstVisible, i)));
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  caret = best;
  allSelected = false;
  blink = 0.0f;
  return true;
}

bool EditBox::HandleKeyboard(const platform::WindowMessage& message) {
  using namespace platform;
  const int n = static_cast<int>(value.size());
  if (message.msg == WM_CHAR) {
    const char32_t c = message.ch;
    blink = 0.0f;
    switch (c) {
      case 1:  // Ctrl+A
        allSelected = true;
        return true;
      case 3:  // Ctrl+C
        SetClipboardText(GetValue());
        return true;
      case 24:  // Ctrl+X
        SetClipboardText(GetValue());
        ReplaceAll({});
        Changed();
        return true;
      case 22: {  // Ctrl+V
        std::u32string paste = DecodeUtf8Lossless(GetClipboardText());
        // Dropping control characters, line breaks among them, keeps the value on one line.
        paste.erase(std::remove_if(paste.begin(), paste.end(), [](char32_t p) { return p < 0x20 || p == 0x7F; }),
                    paste.end());
        // ReplaceAll also sets the caret to 0, so the insertion below has a valid position in the
        // emptied text.
        if (allSelected) ReplaceAll({});
        value.insert(static_cast<std::size_t>(caret), paste);
        caret += static_cast<int>(paste.size());
        ScrollToCaret();
        Changed();
        return true;
      }
      case 8:  // Backspace
        if (allSelected) {
          ReplaceAll({});
        } else if (caret > 0) {
          // The caret steps back first, so the code point to its left is erased: at caret 3, index
          // 2 goes.
          value.erase(static_cast<std::size_t>(--caret), 1);
        }
        ScrollToCaret();
        Changed();
        return true;
      case 13:
        if (dialog) dialog->SendEvent(ui::kEventEditBoxString, this);
        return true;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) return false;  // Escape and other controls go on
    if (allSelected) ReplaceAll({});
    value.insert(value.begin() + caret, c);
    ++caret;
    ScrollToCaret();
    Changed();
    return true;
  }
  if (message.msg == WM_KEYDOWN) {
    bool moved = true;
    switch (message.vk) {
      case VK_LEFT: caret = std::max(caret - 1, 0); break;
      case VK_RIGHT: caret = std::min(caret + 1, n); break;
      case VK_HOME: caret = 0; break;
      case VK_END: caret = n; break;
      case VK_DELETE:
        if (allSelected) {
          ReplaceAll({});
        } else if (caret < n) {
          value.erase(static_cast<std::size_t>(caret), 1);
        }
        ScrollToCaret();
        Changed();
        return true;
      default: moved = false; break;
    }
    if (moved) {
      // Moving the caret drops the selection, so the next typed character inserts instead of
      // replacing the text.
      allSelected = false;
      blink = 0.0f;
      ScrollToCaret();
      return true;
    }
  }
  return false;
}

void EditBox::OnFocusIn() {
  blink = 0.0f;
  platform::StartTextInput();
}

void EditBox::OnFocusOut() {
  allSelected = false;
  platform::StopTextInput();
}

void EditBox::Render(ui::Canvas& canvas, float elapsed) {
  if (!dialog || !dialog->GetResources()) return;
  // Typing, moving, clicking and gaining the focus reset blink to 0, the visible part of the
  // cycle, so the caret shows at once.
  blink += elapsed;
  ui::Rect r = rect;
  r.x += dialog->GetX();
  r.y += dialog->GetY();
  canvas.FillRect(r, kBackground);
  // One outline per pixel of border, each a pixel further in, hence the 2 * i off width and
  // height.
  for (int i = 0; i < border; ++i) {
    canvas.OutlineRect({r.x + i, r.y + i, r.w - 2 * i, r.h - 2 * i}, textColor);
  }
  const int inset = border + spacing;
  const ui::Rect inner{r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset};
  ui::FontSet& fonts = dialog->GetResources()->Fonts();
  const int handle = dialog->GetFontHandle(font);
  const int lineHeight = fonts.LineHeight(handle);
  const int y = inner.y + (inner.h - lineHeight) / 2;
  if (allSelected && !value.empty()) {
    canvas.FillRect({inner.x, inner.y, std::min(TextWidth(firstVisible, value.size()), inner.w), inner.h},
                    kSelectionColor);
  }
  // The cut is made in code points before encoding, so it cannot fall inside a character's bytes.
  const std::string shown =
      ui::StripControlCharacters(EncodeUtf8Lossless(std::u32string_view(value).substr(firstVisible)));
  if (!shown.empty()) canvas.DrawLine(handle, shown, inner.x, y, textColor, &inner);
  // The caret blinks at 2 Hz while the box has the focus.
  if (HasFocus() && std::fmod(blink, 1.0f) < 0.5f) {
    const int x = inner.x + TextWidth(firstVisible, caret);
    if (x < inner.x + inner.w) canvas.FillRect({x, inner.y, 2, inner.h}, textColor);
  }
}
