#include "engine/render/overlay_font.h"

#include <algorithm>
#include <string>

#include "engine/core/game_message_window.h"
#include "engine/render/font_files.h"
#include "engine/render/game_render.h"
#include "engine/render/screen_text.h"
#include "platform/ui/ttf_fonts.h"

namespace {

// The overlay's face, built in; a local file of this name replaces it.
constexpr const char* kOverlayFace = "Arial";

// Calls fn for each visual line of text: split at '\n', other control
// characters dropped (they draw nothing).
template <typename Fn>
void ForEachVisualLine(std::string_view text, std::string& scratch, Fn&& fn) {
  scratch.clear();
  for (char c : text) {
    if (c == '\n') {
      fn(std::string_view(scratch));
      scratch.clear();
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      scratch += c;
    }
  }
  fn(std::string_view(scratch));
}

// The overlay font over its own font set of the program's font files, its
// lines drawn through ScreenText (one cached texture per line, drawn as a
// screen-space quad tinted with the line colour).
class TtfTextFont : public TextFont {
 public:
  TtfTextFont(std::unique_ptr<ui::TtfFontSet> fonts_, int font_)
      : fonts(std::move(fonts_)), font(font_), text(*fonts) {}

  bool MeasureText(std::string_view s, int& width, int& height) override {
    width = 0;
    int count = 0;
    ForEachVisualLine(s, scratch, [&](std::string_view line) {
      if (!line.empty()) width = std::max(width, fonts->MeasureLine(font, line));
      ++count;
    });
    height = count * TextHelper::kLineHeight;
    return true;
  }

  bool DrawText(std::string_view s, int x, int y, uint32_t deviceColor) override {
    if (!g_render || !g_render->GetDevice()) return false;
    bool ok = true;
    int lineY = y;
    ForEachVisualLine(s, scratch, [&](std::string_view line) {
      if (ok && !line.empty()) ok = text.DrawLine(font, line, x, lineY, deviceColor, nullptr);
      lineY += TextHelper::kLineHeight;
    });
    return ok;
  }

  void Begin() override { text.Begin(); }
  void End() override { text.End(); }

 private:
  std::unique_ptr<ui::TtfFontSet> fonts;
  int font;
  ScreenText text;
  std::string scratch;
};

}  // namespace

int FindArialPointSize() {
  return ui::FindPointSizeForHeight(FindFontFile(ui::FontFileForFace(kOverlayFace), false),
                                    TextHelper::kLineHeight);
}

std::unique_ptr<TextFont> CreateArialFont() {
  auto fonts = std::make_unique<ui::TtfFontSet>(ProgramFontSource());
  fonts->SetErrorSink([](const std::string&) {});  // said once below
  const int font = fonts->AddFont(kOverlayFace, TextHelper::kLineHeight);
  if (!fonts->IsAvailable(font)) {
    GameMessageWindow::GetInstance().PrintfError("Could not open the overlay font \"%s\".",
                                                 ui::FontFileForFace(kOverlayFace).c_str());
    return nullptr;
  }
  return std::make_unique<TtfTextFont>(std::move(fonts), font);
}
